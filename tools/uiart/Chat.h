// The chat pictures: the chat window (background, dialog area, channel tabs,
// input frame, emoticon button), the ticker's strip and the like button.
#pragma once

#include <string>

namespace uiart {

class Fonts;

// Writes them under `bin` for one language folder ("chinese", "english").
// False when a file could not be written.
bool drawChat(const std::string& bin, Fonts& fonts, const std::string& folder, bool english);

} // namespace uiart
