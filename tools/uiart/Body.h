// The pictures of the player's body on screen: the status panel in the
// upper-left corner (background, faces, bars, fly and walk icons, the
// attribute popup) and the hurt, death and revive screens.
#pragma once

#include <string>

namespace uiart {

class Fonts;

// The status panel and its popup under `bin`; `folder` is the language
// folder ("chinese", "english"). False when a file could not be written.
bool drawStatusPanel(const std::string& bin, const std::string& folder, bool english, Fonts& fonts);
// The hurt flash, the death picture, the revive pictures and the countdown
// numbers, which are the same in every language.
bool drawDeathScreens(const std::string& bin, Fonts& fonts);

} // namespace uiart
