// The main quests' pictures: the task panel, its complete button (normal and
// pressed) and the task line's transparent button, under "任务/".
#pragma once

#include <string>

namespace uiart {

class Fonts;
struct Out;

void drawQuests(Out& out, Fonts& fonts, const std::string& folder, bool english);

} // namespace uiart
