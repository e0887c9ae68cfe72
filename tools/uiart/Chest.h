// The chest's pictures: its panel, the safe's panel with the keypad (twelve
// keys, confirm and clear, each with a pressed look), the lock and unlock
// icons, and the small yes/no dialog the code reset asks with.
#pragma once

#include <string>

namespace uiart {

class Fonts;

// Writes them under `bin` for one language folder; false when a file could not be written.
bool drawChest(const std::string& bin, const std::string& folder, Fonts& fonts, bool english);

} // namespace uiart
