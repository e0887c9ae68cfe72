// The daily sign-in "QianDaoReward" (key U, the side bar's sign-in button): a
// grid of up to eight day cells from the server's day records ("每日签到数据",
// asked for with "select_all_day_checkIn_data" at every opening and closing)
// and one claim button that sends "get_day_checkIn_reward" for every day that
// is available and not yet claimed; "day_checkin_state" answers. The side
// button blinks while a day is available. The UI makes the one instance, fills
// the hooks and calls start once. Main thread only.
#pragma once

#include "contracts/I_HudPanel.h"

#include <functional>

struct SItem;

class I_QianDaoReward : public I_HudPanel {
public:
    // Hooks the UI fills; an empty hook is not called.
    std::function<void(bool panelOpen)> cameraLock;
    std::function<void(bool visible)> hudVisible;
    std::function<void(const wchar_t* text, int ms, void* colour)> showTip;
    std::function<bool(int itemId, SItem& out)> itemLookupHook;
    std::function<void(bool blink)> sideButtonBlink;

    // Scales and the two server handlers; once.
    virtual void start() = 0;
};
