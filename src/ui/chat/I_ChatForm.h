// The chat lines of the six channels and the rules for sending: the world
// channel costs a horn item, every channel that can be written to has a
// cooldown. The module never talks to the network itself: the UI fills the
// hooks, feeds it every received line and forwards the chat window's requests.
// Everything here runs on the main thread.
#pragma once

#include <functional>

class I_ChatForm {
public:
    // Channels by index.
    enum Channel { World = 0, Family = 1, Team = 2, Current = 3, System = 4, General = 5, ChannelCount = 6 };

    // Sends the text on the selected channel.
    std::function<void(const wchar_t*)> sendHook;
    // A tip for the player (the UI shows it only while the chat window is open).
    std::function<void(const wchar_t* text, int ms)> tipHook;
    // The player has no horn item; called with its id.
    std::function<void(int itemId)> missingItemHook;
    // Where the HUD to the right of the default place begins (the hotbar with
    // its back arrow), 0 for nothing there: the lines end before it.
    std::function<int()> rightLimit;

    // Places the lists at the rectangle (all zero with place: the default place
    // in the lower left); the first call makes the lists.
    virtual void init(int x1, int y1, int x2, int y2, bool place) = 0;
    // A received line (sender label and text) into its channel and the general one.
    virtual void addText(const wchar_t* text, int channel) = 0;
    // Shows the list of a channel (0 to 5); a negative channel hides every list.
    virtual void selectChannel(int channel) = 0;
    virtual int getChannel() = 0;
    // Timers, labels and input handlers; once, after the hooks are filled.
    virtual void createChannels() = 0;
    // A typed text on the selected channel, if the channel's rules allow it.
    virtual void sendText(const wchar_t* text) = 0;
    // The lists to the default place of the current screen size.
    virtual void onWinsizeChange() = 0;
    virtual void setRect(int x1, int y1, int x2, int y2) = 0;
    // Shows the selected channel's list, or hides every list.
    virtual void setVisible(bool show) = 0;

    virtual ~I_ChatForm() = default;
};
