// The window system's events reach the game as on the phone: losing focus and
// iconifying pause it, focus back resumes it, closing the window ends the program.
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "engine/gEngine.h"
#include "platform/App.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

using namespace irr;

namespace {

// Runs `step` until the condition holds, for at most a minute: X events
// travel through the server, which a loaded machine may take its time with.
template <class Step, class F>
bool until(Step step, F condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        step();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Frames until the condition holds.
template <class F>
bool framesUntil(gEngine& engine, F condition)
{
    return until([&] { engine.drawFrame(); }, condition);
}

} // namespace

TEST(WindowEvents, FocusIconifyAndCloseReachTheLifecycle)
{
    EngineBlock block;
    Plug::context()->engineBlock = &block;
    gEngine engine;
    engine.setRunLoopPump([] {});
    ASSERT_TRUE(engine.init(320, 240, L"window events", false));
    const video::SExposedVideoData& data = engine.device()->getVideoDriver()->getExposedVideoData();
    Display* dpy = static_cast<Display*>(data.OpenGLLinux.X11Display);
    const Window win = static_cast<Window>(data.OpenGLLinux.X11Window);
    ASSERT_NE(nullptr, dpy);

    platform::setActive(true);
    platform::resetQuit();
    ASSERT_TRUE(framesUntil(engine, [&] {
        XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
        XFlush(dpy);
        return engine.device()->isWindowFocused();
    }));
    EXPECT_TRUE(platform::isActive());

    // Focus to the root window: the game pauses, and resumes with focus back.
    XSetInputFocus(dpy, DefaultRootWindow(dpy), RevertToNone, CurrentTime);
    XFlush(dpy);
    EXPECT_TRUE(framesUntil(engine, [] { return !platform::isActive(); }));
    XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
    XFlush(dpy);
    EXPECT_TRUE(framesUntil(engine, [] { return platform::isActive(); }));

    // While paused the main loop draws no frames: the window is still watched
    // and the game resumes when focus comes back.
    XSetInputFocus(dpy, DefaultRootWindow(dpy), RevertToNone, CurrentTime);
    XFlush(dpy);
    ASSERT_TRUE(framesUntil(engine, [] { return !platform::isActive(); }));
    XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
    XFlush(dpy);
    // What the paused main loop still runs: the run loop, where the window
    // watch has the window polled.
    EXPECT_TRUE(until([] { platform::pumpRunLoop(); }, [] { return platform::isActive(); }));

    // Iconified: background, then foreground again when mapped.
    XIconifyWindow(dpy, win, DefaultScreen(dpy));
    XUnmapWindow(dpy, win); // no window manager under Xvfb: unmap as one would
    XFlush(dpy);
    EXPECT_TRUE(framesUntil(engine, [] { return !platform::isActive(); }));
    EXPECT_TRUE(engine.device()->isWindowMinimized());
    XMapWindow(dpy, win);
    XFlush(dpy);
    EXPECT_TRUE(framesUntil(engine, [] { return platform::isActive(); }));

    // The window manager's close button: the frame stops and the program ends.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = win;
    close.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", True);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, win, False, NoEventMask, &close);
    XFlush(dpy);
    EXPECT_TRUE(framesUntil(engine, [] { return platform::quitRequested(); }));
    EXPECT_FALSE(engine.drawFrame());

    platform::resetQuit();
    platform::setActive(true);
    Plug::context()->engineBlock = nullptr;
}
