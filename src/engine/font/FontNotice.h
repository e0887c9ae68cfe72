// Tells the player that the game font could not be opened. The engine facade
// installs the localisation lookup and the way to show the text; until then
// the key itself goes to the standard error stream.
#pragma once

#include <functional>
#include <string>

namespace fontnotice {

using Localize = std::function<std::wstring(const wchar_t* key)>;
using Show = std::function<void(const std::wstring& text)>;

void setHooks(Localize localize, Show show);

// The localised text of "set.游戏暂不支持中文路径请重新安装", shown once per call.
void missingFont(const std::string& path);

// The key looked up for that notice.
extern const wchar_t* const kMissingFontKey;

} // namespace fontnotice
