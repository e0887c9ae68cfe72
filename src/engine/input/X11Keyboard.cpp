// X11's headers define None, Status, Bool... as macros: the engine's key codes
// come first, and no other engine header follows them.
#include "engine/input/X11Keyboard.h"

#include <Keycodes.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <vector>

namespace {

// Set by the handler while a question is asked: a window that went away
// between two requests answers with an error, which must not end the game.
bool g_failed = false;

int noteError(Display*, XErrorEvent*)
{
    g_failed = true;
    return 0;
}

// Errors in its life are noted, not reported; the handler before comes back.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* d) : display_(d)
    {
        g_failed = false;
        previous_ = XSetErrorHandler(noteError);
    }
    ~ErrorTrap()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    bool failed()
    {
        XSync(display_, False);
        return g_failed;
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

// The X key symbols of an engine key code: a modifier without a side is either.
std::pair<KeySym, KeySym> symbols(int key)
{
    using namespace irr;
    if (key >= KEY_KEY_A && key <= KEY_KEY_Z)
        return {XK_a + KeySym(key - KEY_KEY_A), NoSymbol};
    if (key >= KEY_KEY_0 && key <= KEY_KEY_9)
        return {XK_0 + KeySym(key - KEY_KEY_0), NoSymbol};
    if (key >= KEY_NUMPAD0 && key <= KEY_NUMPAD9)
        return {XK_KP_0 + KeySym(key - KEY_NUMPAD0), NoSymbol};
    if (key >= KEY_F1 && key <= KEY_F12)
        return {XK_F1 + KeySym(key - KEY_F1), NoSymbol};
    switch (key) {
    case KEY_SHIFT:
        return {XK_Shift_L, XK_Shift_R};
    case KEY_CONTROL:
        return {XK_Control_L, XK_Control_R};
    case KEY_MENU:
        return {XK_Alt_L, XK_Alt_R};
    case KEY_LSHIFT:
        return {XK_Shift_L, NoSymbol};
    case KEY_RSHIFT:
        return {XK_Shift_R, NoSymbol};
    case KEY_LCONTROL:
        return {XK_Control_L, NoSymbol};
    case KEY_RCONTROL:
        return {XK_Control_R, NoSymbol};
    case KEY_LMENU:
        return {XK_Alt_L, NoSymbol};
    case KEY_RMENU:
        return {XK_Alt_R, NoSymbol};
    case KEY_SPACE:
        return {XK_space, NoSymbol};
    case KEY_RETURN:
        return {XK_Return, XK_KP_Enter};
    case KEY_ESCAPE:
        return {XK_Escape, NoSymbol};
    case KEY_TAB:
        return {XK_Tab, NoSymbol};
    case KEY_BACK:
        return {XK_BackSpace, NoSymbol};
    case KEY_LEFT:
        return {XK_Left, NoSymbol};
    case KEY_RIGHT:
        return {XK_Right, NoSymbol};
    case KEY_UP:
        return {XK_Up, NoSymbol};
    case KEY_DOWN:
        return {XK_Down, NoSymbol};
    case KEY_HOME:
        return {XK_Home, NoSymbol};
    case KEY_END:
        return {XK_End, NoSymbol};
    case KEY_PRIOR:
        return {XK_Prior, NoSymbol};
    case KEY_NEXT:
        return {XK_Next, NoSymbol};
    case KEY_INSERT:
        return {XK_Insert, NoSymbol};
    case KEY_DELETE:
        return {XK_Delete, NoSymbol};
    case KEY_OEM_3:
        return {XK_grave, NoSymbol};
    case KEY_OEM_1:
        return {XK_semicolon, NoSymbol};
    case KEY_OEM_2:
        return {XK_slash, NoSymbol};
    case KEY_OEM_4:
        return {XK_bracketleft, NoSymbol};
    case KEY_OEM_5:
        return {XK_backslash, NoSymbol};
    case KEY_OEM_6:
        return {XK_bracketright, NoSymbol};
    case KEY_OEM_7:
        return {XK_apostrophe, NoSymbol};
    case KEY_PLUS:
        return {XK_equal, NoSymbol};
    case KEY_MINUS:
        return {XK_minus, NoSymbol};
    case KEY_COMMA:
        return {XK_comma, NoSymbol};
    case KEY_PERIOD:
        return {XK_period, NoSymbol};
    default:
        return {NoSymbol, NoSymbol};
    }
}

// The window and its ancestors up to the root, the root last; empty on an error.
std::vector<Window> lineage(Display* d, Window w)
{
    std::vector<Window> out;
    while (w != 0) {
        out.push_back(w);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count))
            return {};
        if (children)
            XFree(children);
        if (w == root)
            break;
        w = parent;
    }
    return out;
}

} // namespace

X11Keyboard::X11Keyboard(unsigned long window) : window_(window)
{
    if (window_)
        display_ = XOpenDisplay(nullptr);
}

X11Keyboard::~X11Keyboard()
{
    if (display_)
        XCloseDisplay(static_cast<Display*>(display_));
}

bool X11Keyboard::pointerOverWindow(unsigned long top)
{
    auto* d = static_cast<Display*>(display_);
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask))
        return false; // on another screen
    return child == top;
}

bool X11Keyboard::hasKeyboard()
{
    if (!display_)
        return true;
    auto* d = static_cast<Display*>(display_);
    // The keys as they stand now, for every keyState of this look.
    XQueryKeymap(d, keys_);
    ErrorTrap trap(d);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus == None)
        return false;
    const std::vector<Window> ours = lineage(d, window_);
    if (ours.size() < 2 || trap.failed())
        return true;                          // the window is not known to the server (yet): no answer
    const Window top = ours[ours.size() - 2]; // the ancestor that is the root's child
    // Keys go to the pointer's window when the focus is the pointer's, or
    // holds the game's window (the root, a window manager's frame).
    if (focus == PointerRoot)
        return pointerOverWindow(top);
    for (std::size_t i = 1; i < ours.size(); ++i)
        if (ours[i] == focus)
            return pointerOverWindow(top);
    // Otherwise they go to the focus: the game's window or one inside it.
    const std::vector<Window> focusLine = lineage(d, focus);
    if (trap.failed())
        return true;
    for (Window w : focusLine)
        if (w == window_)
            return true;
    return false;
}

const std::pair<unsigned, unsigned>& X11Keyboard::codes(int key)
{
    auto it = codes_.find(key);
    if (it != codes_.end())
        return it->second;
    auto* d = static_cast<Display*>(display_);
    const auto [a, b] = symbols(key);
    const unsigned ca = a != NoSymbol ? XKeysymToKeycode(d, a) : 0;
    const unsigned cb = b != NoSymbol ? XKeysymToKeycode(d, b) : 0;
    return codes_[key] = {ca, cb};
}

int X11Keyboard::keyState(int key)
{
    if (!display_)
        return -1;
    const auto& [a, b] = codes(key);
    if (a == 0 && b == 0)
        return -1;
    const auto down = [&](unsigned code) { return code != 0 && code < 256 && (keys_[code / 8] >> (code % 8)) & 1; };
    return down(a) || down(b) ? 1 : 0;
}
