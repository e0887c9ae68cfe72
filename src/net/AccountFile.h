#pragma once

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

} // namespace accountfile
