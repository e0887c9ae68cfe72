// Wide resource paths become the narrow UTF-8 paths Irrlicht takes; the
// engine never sees more than 250 bytes of a path.
#pragma once

#include <string>

namespace engine {

constexpr int kEnginePathMaxBytes = 250;

// The UTF-8 form of a wide path, cut at a character boundary within 250 bytes;
// empty for a null path.
std::string toEnginePath(const wchar_t* path);

} // namespace engine
