// Key commands: named text commands ("name,arguments") for the debug console
// and other modules, key combinations polled once per drawn frame, and double
// key presses. Created by GameMain; init runs when the game starts and hooks
// the engine's input. Registrations are kept for the life of the module.
#pragma once

#include <functional>

class I_KeyState {
public:
    virtual void init() = 0;
    // This platform keeps no key state: every key reads as up.
    virtual bool isKeyDown(int key) = 0;
    // Handlers run in registration order and may themselves register or send commands.
    virtual void regKeyCmd(const wchar_t* name, std::function<void(const wchar_t*)> handler) = 0;
    virtual void sendKeyCmd(const wchar_t* text) = 0;
    virtual void regKeyCombo(std::function<void()> callback, bool enabled, int key1, bool down1, int key2,
                             bool down2, int key3, bool down3, int key4, bool down4, double intervalSeconds) = 0;
    virtual void regDoubleKey(std::function<void()> callback, int key) = 0;
    // Text the player typed on this machine: "c/" followed by a command runs that
    // command when the developer setting allows typed commands. True when it ran.
    // Text from anywhere else (the network above all) never goes through here.
    virtual bool sendTypedCmd(const wchar_t* typed) = 0;
    virtual ~I_KeyState() = default;
};
