// The pictures of the events panel (活动/ and 活动/累计充值/ in the UI folder,
// the reward icons in media/ui/common/), the activities window (phoneUI/活动/),
// the online-time rewards (phoneUI/在线奖励/), the daily sign-in
// (phoneUI/每日签到/) and the store's banknote (phoneUI/商城/钞票.png).
#pragma once

#include <string>

namespace uiart {

class Fonts;
struct Out;

void drawEvents(Out& out, Fonts& fonts, const std::string& folder, bool english);
// Pictures without words, once for both languages.
void drawEventIcons(Out& out, Fonts& fonts);

} // namespace uiart
