// Tells the player that the game font could not be opened: the text is looked
// up in the localisation module and shown as a tip (and written to the log and
// the standard error stream).
#pragma once

#include <string>

namespace fontnotice {

// Shows the localised text of "set.游戏暂不支持中文路径请重新安装" (the key
// itself when the table has none).
void missingFont(const std::string& path);

// The key looked up for that notice.
extern const wchar_t* const kMissingFontKey;

} // namespace fontnotice
