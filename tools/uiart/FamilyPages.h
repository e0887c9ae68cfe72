// The pictures of the ranking boards and of the family's secondary pages:
// the contribution ranking, the expansion dialog, the donation cards, the
// activity cards, the task page with its refresh popup and the family store.
#pragma once

#include <string>

namespace uiart {

class Fonts;

// Writes them under `bin` for one language folder; false when a file could not be written.
bool drawFamilyPages(const std::string& bin, const std::string& folder, Fonts& fonts, bool english);

} // namespace uiart
