// The family screen's pictures: the list, information and members pages, the
// founding, confirmation and member-operation dialogs, the page and tab
// buttons, the rows and the per-row action buttons, each with its pressed look.
#pragma once

#include <string>

namespace uiart {

class Fonts;

// Writes them under `bin` for one language folder; false when a file could not be written.
bool drawFamily(const std::string& bin, const std::string& folder, Fonts& fonts, bool english);

} // namespace uiart
