#pragma once

#include <map>
#include <string>

// Small files of the data folder that keep something one line per key: the
// key is the line's first word. Files that keep something for each character
// that played here key a line by two words instead, "<account> <server>": a
// character is an account on one game server, the account the game server's
// login named on the server the player chose from the list.
namespace accountfile {

// The data folder's file of this name; "" while there is no data folder.
std::string path(const char* name);

// The game server's login account as one word of such a file; "" when there
// is none to keep by (not signed in, or an account with white space in it).
std::string account();

// A game server's name from the server list as one word of such a file: "@"
// and the name in UTF-8, its white space, control characters and "%" written
// "%XX" (two upper-case hex digits of the byte); "" for an empty name.
std::string serverWord(const std::wstring& name);

// The game server chosen on the start screen's list as one word; "" before
// any choice.
std::string server();

// The signed-in character's key, "<account> <server>"; "" when either is
// missing: nothing is kept then.
std::string character();

// Each key's line of the file: the first word -> the rest of its line (the
// words after it, one space between them). Lines of one word are skipped; a
// missing file reads as none.
std::map<std::string, std::string> read(const std::string& path);

// Each character's line of the file: "<account> <server>" -> the rest of its
// line. Lines whose second word is no server word (the older form
// "<account> <what is kept>" named no server: whose it was is not known) and
// lines with nothing after the key are skipped.
std::map<std::string, std::string> readCharacters(const std::string& path);

// The file written whole and private (0600), "<key> <rest>" a line.
void write(const std::string& path, const std::map<std::string, std::string>& lines);

} // namespace accountfile
