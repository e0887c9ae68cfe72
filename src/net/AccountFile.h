#pragma once

#include <map>
#include <string>

// Small files of the data folder that keep something for each account that
// played here, one line per account, keyed by the account the game server's
// login named.
namespace accountfile {

// The data folder's file of this name; "" while there is no data folder.
std::string path(const char* name);

// The game server's login account as one word of such a file; "" when there
// is none to keep by (not signed in, or an account with white space in it).
std::string account();

// Each account's line of the file: the account -> the rest of its line (the
// words after the account, one space between them). Lines of one word are
// skipped; a missing file reads as none.
std::map<std::string, std::string> read(const std::string& path);

// The file written whole and private (0600), "<account> <rest>" a line.
void write(const std::string& path, const std::map<std::string, std::string>& lines);

} // namespace accountfile
