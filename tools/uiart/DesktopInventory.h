// The desktop inventory's pictures: the bag, cooking-pot, furnace and chest
// windows with their cells, close button, tooltip frame, fire and progress
// frames (media/icon/bags/), and the equipment window's (playerAttributes/
// of each language folder).
#pragma once

#include <string>

namespace uiart {

// The language-free pictures under media/icon/bags/.
bool drawDesktopBags(const std::string& bin);
// The equipment window's pictures for one language folder.
bool drawDesktopEquipment(const std::string& bin, const std::string& folder);

} // namespace uiart
