#pragma once

#include <map>
#include <string>

// Small files of the data folder that keep something for each character that
// played here, one line per character: a character is an account on one game
// server, keyed by the account the game server's login named and the game
// server the client connected to ("<account> <server> <what is kept>").
namespace accountfile {

// The data folder's file of this name; "" while there is no data folder.
std::string path(const char* name);

// The game server's login account as one word of such a file; "" when there
// is none to keep by (not signed in, or an account with white space in it).
std::string account();

// The game server connected to as one word of such a file ("s" + its host
// with dots made "_" + "-" + its port); "" before any, or with white space.
std::string server();

// The key of the signed-in character's line, "<account> <server>"; "" when
// either is missing: nothing is kept then.
std::string key();

// Each character's line of the file: "<account> <server>" -> the rest of its
// line (the words after them, one space between). Lines whose second word
// names no game server (the older form "<account> <what is kept>", which
// said nothing of the server) and lines with nothing after the key are
// skipped; a missing file reads as none.
std::map<std::string, std::string> read(const std::string& path);

// The file written whole and private (0600), "<account> <server> <rest>" a line.
void write(const std::string& path, const std::map<std::string, std::string>& lines);

} // namespace accountfile
