// The one line that describes an item to the player (the inventory's and the
// store's tips): its name and its introduction, in the player's language.
#pragma once

#include <string>

namespace itemtext {

// The item's name from the item texts (else `fallbackName`), then, when the
// texts have one, its introduction after a colon: "Apple: A fresh apple" in
// English, "苹果:新鲜的苹果" in Chinese.
std::wstring infoLine(int itemId, const std::wstring& fallbackName);

} // namespace itemtext
