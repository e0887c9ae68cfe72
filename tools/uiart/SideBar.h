// The side bar's buttons, the hold buttons (jump, fly up, fly down), the exit
// dialog's buttons and the reconnecting notice's turning loading bar.
#pragma once

#include "common/Canvas.h"

#include <string>

namespace uiart {

// Writes them under `bin` in the language folder `folder`; labels in English
// when `english`. False when a file could not be written.
bool drawSideBar(const std::string& bin, Fonts& fonts, const std::string& folder, bool english);

} // namespace uiart
