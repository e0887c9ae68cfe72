// SDK screens drawn in the game window (under Xvfb): the player's mouse and
// keys through the window's own receiver or, as the window system delivers
// them, through the X server; pixel rectangles of the screens' views; and the
// grounds the SDK screen tests stand on: the sign-in screens on scripted
// replies, or pages on their own main queue with no web API.
#pragma once

#include "PanelDraw.h"
#include "XInput.h"

#include "sdk/SdkScreenFixture.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/GuiScreenHost.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/BGViewController.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <chrono>
#include <memory>
#include <string>

namespace sdkdraw {

inline Rect2D rectOf(const irr::core::recti& r)
{
    return {r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X, r.LowerRightCorner.Y};
}

// The SDK's colours as drawn: its orange buttons, its dark texts, its red marks.
inline bool orange(irr::video::SColor c)
{
    return c.getRed() > 200 && c.getGreen() > 90 && c.getGreen() < 160 && c.getBlue() < 60;
}
inline bool dark(irr::video::SColor c) { return c.getRed() < 120 && c.getGreen() < 120 && c.getBlue() < 120; }
inline bool red(irr::video::SColor c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }

// The edit box that takes the keys, when it is one.
inline irr::gui::IGUIEditBox* focusedBox(irr::IrrlichtDevice* device)
{
    irr::gui::IGUIElement* f = device->getGUIEnvironment()->getFocus();
    return f && f->getType() == irr::gui::EGUIET_EDIT_BOX ? static_cast<irr::gui::IGUIEditBox*>(f) : nullptr;
}

class SdkDraw : public drawtest::PanelDraw {
protected:
    using PanelDraw::PanelDraw;

    void mouse(irr::EMOUSE_INPUT_EVENT kind, irr::core::position2di at)
    {
        irr::SEvent e{};
        e.EventType = irr::EET_MOUSE_INPUT_EVENT;
        e.MouseInput.Event = kind;
        e.MouseInput.X = at.X;
        e.MouseInput.Y = at.Y;
        engine_.receiver().OnEvent(e);
    }
    // A left click at the point, or in the middle of the rectangle.
    void click(irr::core::position2di at)
    {
        mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, at);
        mouse(irr::EMIE_LMOUSE_LEFT_UP, at);
        afterClick();
    }
    void click(const irr::core::recti& r) { click(r.getCenter()); }
    // A key pressed and released, as the window posts it.
    void type(wchar_t ch, irr::EKEY_CODE key)
    {
        for (bool down : {true, false}) {
            irr::SEvent e{};
            e.EventType = irr::EET_KEY_INPUT_EVENT;
            e.KeyInput.Key = key;
            e.KeyInput.Char = ch;
            e.KeyInput.PressedDown = down;
            engine_.device()->postEventFromUser(e);
        }
    }
    virtual void afterClick() {}

    // ---- the window system's mouse and keys, sent through the X server

    xinput::Sender& xserver()
    {
        if (!xserver_)
            xserver_ = std::make_unique<xinput::Sender>(engine_.device());
        return *xserver_;
    }
    // Frames until the engine has read every event sent (a loaded X server
    // may take its time), then what follows input.
    void readEvents()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do
            engine_.drawFrame();
        while (xserver().pending() > 0 && std::chrono::steady_clock::now() < deadline);
        afterClick();
    }
    void xClick(irr::core::position2di at)
    {
        xserver().move(at.X, at.Y, false);
        xserver().button(at.X, at.Y, 1, true);
        xserver().button(at.X, at.Y, 1, false);
        readEvents();
    }
    void xClick(const irr::core::recti& r) { xClick(r.getCenter()); }
    // The left button held from one point to the other, in steps.
    void xDrag(irr::core::position2di from, irr::core::position2di to, int steps = 8)
    {
        xserver().move(from.X, from.Y, false);
        xserver().button(from.X, from.Y, 1, true);
        for (int i = 1; i <= steps; ++i)
            xserver().move(from.X + (to.X - from.X) * i / steps, from.Y + (to.Y - from.Y) * i / steps, true);
        xserver().button(to.X, to.Y, 1, false);
        readEvents();
    }
    // Wheel notches at the point: positive away from the player (up the list).
    void xWheel(irr::core::position2di at, int notches)
    {
        xserver().move(at.X, at.Y, false);
        for (int i = 0; i < (notches < 0 ? -notches : notches); ++i)
            for (bool down : {true, false})
                xserver().button(at.X, at.Y, notches > 0 ? 4 : 5, down);
        readEvents();
    }
    // Keys pressed and released in turn: ASCII letters and digits, or key symbols.
    void xType(const std::string& ascii)
    {
        for (char c : ascii)
            for (bool down : {true, false})
                xserver().key(static_cast<unsigned char>(c), down);
        readEvents();
    }
    void xReturn()
    {
        for (bool down : {true, false})
            xserver().key(xinput::Sender::kReturn, down);
        readEvents();
    }
    // Tab, or Shift+Tab: Shift pressed, Tab pressed and released with it held, Shift released.
    void xTab(bool shift = false)
    {
        if (shift)
            xserver().key(xinput::Sender::kShiftLeft, true);
        for (bool down : {true, false})
            xserver().key(xinput::Sender::kTab, down, shift);
        if (shift)
            xserver().key(xinput::Sender::kShiftLeft, false, true);
        readEvents();
    }

private:
    std::unique_ptr<xinput::Sender> xserver_;
};

// The sign-in screens in the window on the scripted web API of
// `sdktest::SdkScreens`; each click is followed by a turn of the main queue.
class SdkScreensDraw : public SdkDraw, public sdktest::SdkScreens {
protected:
    using SdkDraw::SdkDraw;

    void TearDown() override
    {
        sdk::setScreenHost(nullptr);
        gui.reset();
        SdkDraw::TearDown();
    }
    void afterClick() override { dispatch->runMain(); }
    // The container presented in the window as the facade presents it, the
    // window's host made the screen host; null when it cannot be made.
    std::shared_ptr<sdk::BGViewController> presentContainerInWindow(bool isNewLogin = true)
    {
        gui = std::make_shared<sdk::GuiScreenHost>(dispatch, engine_.device(), block_.eventReceiver);
        sdk::setScreenHost(gui);
        return presentContainerOn(*gui, isNewLogin);
    }
    template <class T> std::shared_ptr<T> shown() const { return std::dynamic_pointer_cast<T>(gui->topScreen()); }

    std::shared_ptr<sdk::GuiScreenHost> gui;
};

// SDK pages in the window on a main queue of their own, installed for the
// test; what a test sets of the web API and the screen host is put back.
class SdkPagesDraw : public SdkDraw {
protected:
    using SdkDraw::SdkDraw;

    void SetUp() override
    {
        SdkDraw::SetUp();
        sdk::setDispatch(dispatch);
    }
    void TearDown() override
    {
        sdk::setScreenHost(nullptr);
        sdk::myNetWork::setSharedManager(nullptr);
        sdk::setSdkConfig(nullptr);
        sdk::setDispatch(nullptr);
        SdkDraw::TearDown();
    }
    // No web API: requests fail at once and change nothing.
    static void withoutWebApi(const sdk::SdkConfig& config = {})
    {
        sdk::setSdkConfig(std::make_shared<const sdk::SdkConfig>(config));
        sdk::myNetWork::setSharedManager(nullptr);
    }

    std::shared_ptr<sdk::ManualDispatch> dispatch = std::make_shared<sdk::ManualDispatch>();
};

} // namespace sdkdraw
