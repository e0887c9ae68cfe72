// The in-game user interface: owns and starts every HUD panel. Created by
// GameMain; start runs when the game starts.
#pragma once

#include <functional>
#include <string>

class I_UI {
public:
    virtual void start() = 0;
    // Shows the announcement; runs `done` when the player closes it.
    virtual void showBillboard(std::wstring text, std::function<void()> done) = 0;
    virtual ~I_UI() = default;
};
