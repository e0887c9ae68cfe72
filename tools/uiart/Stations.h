// The cooking pot's and the furnace's pictures: their panels, eleven fire
// pictures and eleven progress pictures each, and the close switch.
#pragma once

#include <string>

namespace uiart {

// Writes them under `bin` for one language folder; false when a file could not be written.
bool drawStations(const std::string& bin, const std::string& folder);

} // namespace uiart
