// Path lengths shared by the start-up checks and the file loaders.
#pragma once

#include <cstddef>

namespace pathlimits {

// Longest UTF-8 path handed to the engine and the data-file loader.
constexpr std::size_t kEnginePathBytes = 250;

} // namespace pathlimits
