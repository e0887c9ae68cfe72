// The pictures of the options dialog (frame, close and rename buttons, name
// box, method slots and tick, start-point and help buttons, help page) and of
// the new player's registration screen (frame, confirm and random buttons,
// sex boxes and portraits).
#pragma once

#include <string>

namespace uiart {

class Fonts;

// Writes them under `bin` for one language folder; false when a file could not be written.
bool drawSettings(const std::string& bin, Fonts& fonts, const std::string& folder, bool english);

} // namespace uiart
