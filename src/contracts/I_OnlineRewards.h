// The online-time rewards "OnlineRewards" (key R, the side bar's reward
// button): rows of rewards unlocked by minutes online today, counted on by a
// one-minute timer from what the server last said (message 230 and the JSON
// "onlineTime"); a claim per row ("get_online_reward"), confirmed by message
// 231. The side button blinks while a row is due. The UI makes the one
// instance, fills the hooks, binds the messages, calls start once and asks for
// the rows when the game view starts. Main thread only.
#pragma once

#include "contracts/I_HudPanel.h"
#include "net/NetRecords.h"

#include <functional>

class I_OnlineRewards : public I_HudPanel {
public:
    // Hooks the UI fills; an empty hook is not called.
    std::function<void(bool panelOpen)> cameraLock;
    std::function<void(bool visible)> hudVisible;
    std::function<void(const wchar_t* text, int ms, void* colour)> showTip;
    std::function<void(bool blink)> sideButtonBlink;

    // Scales and the stopped minute timer; once.
    virtual void start() = 0;
    // Asks the server for the rows ("select_online_reward").
    virtual void requestRewards() = 0;
    // Message 230: the rows replace those held (none: nothing is due).
    virtual void onRewardList(const OnlineReward* rows, int count) = 0;
    // Message 231: the server granted the row with that id.
    virtual void onRewardClaimed(int id) = 0;
    // "onlineTime": the minutes online today as the server counts them.
    virtual void setOnlineTime(int minutes) = 0;
};
