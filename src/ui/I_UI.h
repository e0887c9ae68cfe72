// The in-game user interface: owns and starts every HUD panel. Created by
// GameMain; start runs when the game starts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class I_UI {
public:
    virtual void start() = 0;
    // Shows the announcement; runs `done` when the player closes it.
    virtual void showBillboard(std::wstring text, std::function<void()> done) = 0;
    // A centred tip for ms milliseconds; argb null for the default colour.
    virtual void showTip(const wchar_t* text, int ms, const std::uint32_t* argb) = 0;
    // The death screen is up.
    virtual bool isDead() = 0;
    virtual void setHudVisible(bool visible) = 0;
    // Task progress: kind 2 an item placed, 3 a creature killed, 5 a map
    // entered after a leap (id -1), 6 an item eaten; name may be null.
    virtual void onTaskEvent(int kind, int id, int count, const wchar_t* name) = 0;
    // The like button of the visited home or family territory.
    virtual void showHomePraise(int id) = 0;
    virtual void showFamilyPraise(int id) = 0;
    // Hunger += delta, at most 100.
    virtual void changeHunger(int delta) = 0;
    virtual ~I_UI() = default;
};
