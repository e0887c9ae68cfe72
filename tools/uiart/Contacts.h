// The contacts screen's and the team screen's pictures, each button with
// its pressed look (the dungeon vote uses the home's confirmation box).
#pragma once

#include <string>

namespace uiart {

class Fonts;

// Writes them under `bin` for one language folder; false when a file could not be written.
bool drawContacts(const std::string& bin, const std::string& folder, Fonts& fonts, bool english);

} // namespace uiart
