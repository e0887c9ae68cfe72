// Files only their owner may read: the secure store, the preference suites
// and the SDK's property lists. Written whole and atomically with mode 0600;
// read only when they are regular files of this user.
#pragma once

#include <string>

namespace platform {

enum class FileRead {
    Ok,
    Absent,     // no such file
    Unreadable, // there, but not ours, not a regular file, or not readable
};

// Reads the whole file without following a symbolic link at its name. A file
// of ours that others may read is first narrowed to 0600.
FileRead readPrivateFile(const std::string& path, std::string& bytes, std::size_t maxBytes = 16u << 20);

// Writes a temporary file of mode 0600 beside `path` and renames it over it.
bool writePrivateFile(const std::string& path, const std::string& bytes);

// Creates the folder (and missing parents, 0700) and checks that it is a real
// folder of this user that nobody else may enter; a folder of ours with wider
// rights is narrowed to 0700. False when it cannot be made private.
bool ensurePrivateDir(const std::string& dir);

// What keeps ensurePrivateDir from making the folder private, in words for
// the player ("" when nothing does): it also writes a file in it and takes
// it away again.
std::string privateDirProblem(const std::string& dir);

// Creates the folder and missing parents (0700) without changing the rights
// of one that is there; true when it is a folder.
bool ensureDir(const std::string& dir);

// A name that stays a single file name inside its folder: letters, digits,
// '.', '_' and '-', at most 128 characters, not starting with a dot.
bool isPlainFileName(const std::string& s);

} // namespace platform
