// The events panel "Promotions" (key Y): the running level race (全民冲级)
// with its title, time and description and a scrolling list of reward rows,
// each with the player's progress and a claim button. The server pushes the
// event ("全民冲级") and decides every claim ("全民冲级_领取" answered by
// "全民冲级_领取结果"). The UI makes the one instance, fills the hooks, calls
// start once and routes keys, touches and Esc to it. Main thread only.
#pragma once

#include "contracts/I_HudPanel.h"

#include <functional>

struct SItem;

class I_Promotions : public I_HudPanel {
public:
    // Hooks the UI fills; an empty hook is not called.
    std::function<void(bool panelOpen)> cameraLock;
    std::function<void(bool visible)> hudVisible;
    std::function<void(const wchar_t* text, int ms, void* colour)> showTip;
    // The item definition of an id; false when there is none.
    std::function<bool(int itemId, SItem& out)> itemLookupHook;

    // Registers the two server handlers; once.
    virtual void start() = 0;
};
