// Small file helpers shared by the option files, the data-file loader and the
// engine wrappers that open files by wide path.
#pragma once

#include "base/PathLimits.h"

#include <cstddef>
#include <string>

namespace datafiles {

// Longest UTF-8 path handed to the engine and the data-file loader.
constexpr std::size_t kEnginePathBytes = pathlimits::kEnginePathBytes;
// Longest UTF-8 path of an option file.
constexpr std::size_t kOptionPathBytes = 4095;

// Converts a wide path to UTF-8. Refuses (false) a null or empty path, one that
// does not convert whole, or one longer than `maxBytes`: a cut path would open
// another file.
bool toUtf8Path(const wchar_t* path, std::size_t maxBytes, std::string& out);

// Largest option file or data table read whole; anything bigger is no table of ours.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// Reads a regular file whole; false for a missing file, a folder, a file over
// kMaxFileBytes or a read error.
bool readRegularFile(const std::string& path, std::string& bytes);

// When `path` is a symbolic link to nothing (its target is missing), true
// with the link's target in `target`.
bool danglingLink(const std::string& path, std::string& target);

// Moves a damaged file aside, where it is kept for inspection and no longer
// read: "<file>.bad", then "<file>.bad.2", "<file>.bad.3", ... (earlier copies
// stay). The name it now has, or "" when it is still in place.
std::string moveAside(const std::string& path);

// Sends a diagnostic line to the engine block's log when one is installed,
// and always to standard error.
void report(const std::wstring& text);

} // namespace datafiles
