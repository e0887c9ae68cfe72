/*
 * Builds X motion, button and key events by hand and sends them to the game window over the
 * device's own display connection. Each send ends in XSync, so on return the server has handled it
 * and an event the window selects for waits in the queue pending() counts. Without a display,
 * sends do nothing and pending() gives 0.
 */
#include "XInput.h"

#include <irrlicht.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xinput {

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

} // namespace

Sender::Sender(irr::IrrlichtDevice* device)
{
    if (!device || !device->getVideoDriver())
        return;
    const irr::video::SExposedVideoData& data = device->getVideoDriver()->getExposedVideoData();
    display_ = data.OpenGLLinux.X11Display;
    window_ = static_cast<unsigned long>(data.OpenGLLinux.X11Window);
    // A display without a window cannot be sent to, so display_ alone decides valid() and guards
    // every send.
    if (!window_)
        display_ = nullptr;
}

void Sender::move(int x, int y, bool leftHeld)
{
    if (!display_)
        return;
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.display = dpy(display_);
    e.xmotion.window = window_;
    e.xmotion.root = DefaultRootWindow(dpy(display_));
    // X times are milliseconds; one counter serves all kinds of event, so the first sent carries
    // 1010, the next 1020.
    e.xmotion.time = time_ += 10;
    e.xmotion.x = x;
    e.xmotion.y = y;
    e.xmotion.x_root = x;
    e.xmotion.y_root = y;
    e.xmotion.state = leftHeld ? Button1Mask : 0;
    e.xmotion.same_screen = True;
    XSendEvent(dpy(display_), window_, False, PointerMotionMask, &e);
    XSync(dpy(display_), False);
}

void Sender::button(int x, int y, unsigned button, bool down)
{
    if (!display_)
        return;
    XEvent e{};
    e.xbutton.type = down ? ButtonPress : ButtonRelease;
    e.xbutton.display = dpy(display_);
    e.xbutton.window = window_;
    e.xbutton.root = DefaultRootWindow(dpy(display_));
    e.xbutton.time = time_ += 10;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.x_root = x;
    e.xbutton.y_root = y;
    e.xbutton.button = button;
    // X reports the buttons as they were just before the event: a left press carries 0, its
    // release Button1Mask.
    e.xbutton.state = down ? 0 : (button == 1 ? Button1Mask : 0);
    e.xbutton.same_screen = True;
    XSendEvent(dpy(display_), window_, False, down ? ButtonPressMask : ButtonReleaseMask, &e);
    XSync(dpy(display_), False);
}

void Sender::key(unsigned long keysym, bool down, bool shift)
{
    if (!display_)
        return;
    XEvent e{};
    e.xkey.type = down ? KeyPress : KeyRelease;
    e.xkey.display = dpy(display_);
    e.xkey.window = window_;
    e.xkey.root = DefaultRootWindow(dpy(display_));
    e.xkey.time = time_ += 10;
    // Key events carry a keycode, so the symbol goes through the display's keyboard mapping.
    e.xkey.keycode = XKeysymToKeycode(dpy(display_), static_cast<KeySym>(keysym));
    e.xkey.state = shift ? ShiftMask : 0;
    e.xkey.same_screen = True;
    XSendEvent(dpy(display_), window_, False, down ? KeyPressMask : KeyReleaseMask, &e);
    XSync(dpy(display_), False);
}

int Sender::pending() const { return display_ ? XPending(dpy(display_)) : 0; }

} // namespace xinput
