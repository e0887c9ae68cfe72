// The start screen: signs the player in, shows the server list and hands the
// chosen server to the client driver. Created by GameMain; start runs once
// the window is open, pumpOnce is the driver's frame until the game starts.
#pragma once

#include <functional>
#include <string>

class I_StartUI {
public:
    // Installed by the client driver before the start screen runs.
    std::function<void(char* host, int port)> onEnterGame;
    std::function<void(std::function<void()> done)> onShowNotice;

    virtual void start() = 0;
    // The welcome picture over the whole screen (the camera shows it while it
    // leaps to another map), or hides it.
    virtual void showWelcome(bool show) = 0;
    // The game-server connection's outcome on the status line.
    virtual void showConnectState(bool connected) = 0;
    // One tick before the game: timers, one engine frame, a short sleep.
    virtual bool pumpOnce() = 0;
    // false: removes the loading bar and its tip.
    virtual void finishStart(bool keep) = 0;
    // The number under which the player signs in to the game server.
    virtual int getServerNo() = 0;
    // The name of the game server last chosen from the list, as the central
    // server sent it; "" before any choice.
    virtual std::wstring chosenServer() const { return std::wstring(); }
    // In the game, a move waits for its ground (true) or has it (false):
    // while it waits the loading words show, and a game server that says
    // nothing for as long as at the start is told, with 重试 and 退出.
    virtual void showGroundWait(bool) {}
    virtual ~I_StartUI() = default;
};
