// Wide resource paths become the narrow UTF-8 paths Irrlicht takes, by the
// same rule as the data-file loader: at most 250 bytes, never cut.
#pragma once

#include <string>

namespace engine {

// The UTF-8 form of a wide path; empty for a null or empty path, one that does
// not convert whole, or one longer than 250 bytes (a cut path would open
// another file).
std::string toEnginePath(const wchar_t* path);

} // namespace engine
