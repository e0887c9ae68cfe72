// The heads-up pictures: the hotbar strip, its selection frame and arrows,
// the oxygen, experience and progress bars, the dig-progress rings, the aim
// and the durability marks.
#pragma once

#include <string>

namespace uiart {

// Writes them under `bin`; `folder` is the language folder ("chinese", "english").
// False when a file could not be written.
bool drawHud(const std::string& bin, const std::string& folder);
// Pictures that are the same in every language (the empty cell).
bool drawHudShared(const std::string& bin);

} // namespace uiart
