#include "engine/input/KeyState.h"

#include "core/EngineBlock.h"
#include "core/config/I_Config.h"
#include "core/plug/Plug.h"
#include "engine/I_EventReceiver.h"
#include "engine/UserEvents.h"

#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cstdlib>
#include <cwchar>
#include <iterator>

PLUG_REGISTER_MODULE(KeyState, I_KeyState)

namespace {

constexpr double kDoubleKeySeconds = 0.1;
// Engine key codes of the two modifiers the bindings name, and of their sides.
constexpr int kShift = 16, kControl = 17;
constexpr int kLeftShift = 160, kRightShift = 161, kLeftControl = 162, kRightControl = 163;

} // namespace

void KeyState::init()
{
    if (initialised_)
        return;
    initialised_ = true;
    PlugContext* ctx = Plug::context();
    engineBlock_ = ctx ? ctx->engineBlock : nullptr;
    // Typed commands are a developer's console: off unless the build says otherwise.
    if (auto* config = Plug::find(svc::Config))
        typedCommandsAllowed_ = config->getConf() && config->getConf()->develop;
    if (engineBlock_ && engineBlock_->eventReceiver) {
        engineBlock_->eventReceiver->regUserEvent([this](int id, int value) { return onUserEvent(id, value); });
        engineBlock_->eventReceiver->regKeyEvent([this](const xEvent::xKeyInput& k) { return onKey(k); });
    }
    // Ends at once, saving nothing, as the console command always has.
    regKeyCmd(L"shutdown", [](const wchar_t*) { std::_Exit(0); });
}

bool KeyState::windowFocused() const
{
    irr::IrrlichtDevice* device = engineBlock_ ? engineBlock_->device : nullptr;
    // The null driver has no window to lose the keyboard.
    if (!device || !device->getVideoDriver() || device->getVideoDriver()->getDriverType() == irr::video::EDT_NULL)
        return true;
    return device->isWindowFocused();
}

bool KeyState::downLocked(int key) const { return held_.count(key) || unread_.count(key); }

bool KeyState::isKeyDown(int key)
{
    std::lock_guard<std::mutex> lock(heldMutex_);
    if (downLocked(key))
        return true;
    // The window reports the left and right keys; the bindings ask for either.
    switch (key) {
    case kShift:
        return downLocked(kLeftShift) || downLocked(kRightShift);
    case kControl:
        return downLocked(kLeftControl) || downLocked(kRightControl);
    default:
        return false;
    }
}

void KeyState::regKeyCmd(const wchar_t* name, std::function<void(const wchar_t*)> handler)
{
    if (!name)
        return;
    std::lock_guard<std::mutex> lock(commandMutex_);
    commands_[name].push_back(std::move(handler));
}

void KeyState::sendKeyCmd(const wchar_t* text)
{
    if (!text)
        return;
    const std::wstring whole(text);
    const size_t comma = whole.find(L',');
    const std::wstring name = comma == std::wstring::npos ? whole : whole.substr(0, comma);
    const std::wstring args = comma == std::wstring::npos ? whole : whole.substr(comma + 1);

    std::vector<std::function<void(const wchar_t*)>> handlers;
    {
        std::lock_guard<std::mutex> lock(commandMutex_);
        auto it = commands_.find(name);
        if (it == commands_.end())
            return;
        handlers = it->second;
    }
    for (auto& handler : handlers)
        if (handler)
            handler(args.c_str());
}

bool KeyState::sendTypedCmd(const wchar_t* typed)
{
    if (!typed || !typedCommandsAllowed_)
        return false;
    if (std::wcsncmp(typed, L"c/", 2) != 0 || typed[2] == L'\0')
        return false;
    sendKeyCmd(typed + 2);
    return true;
}

void KeyState::regKeyCombo(std::function<void()> callback, bool enabled, int key1, bool down1, int key2,
                           bool down2, int key3, bool down3, int key4, bool down4, double intervalSeconds)
{
    if (key1 == 0)
        return;
    KeyCombo c;
    c.callback = std::move(callback);
    c.enabled = enabled;
    c.intervalSeconds = intervalSeconds;
    c.key[0] = key1;
    c.key[1] = key2;
    c.key[2] = key3;
    c.key[3] = key4;
    c.down[0] = down1;
    c.down[1] = down2;
    c.down[2] = down3;
    c.down[3] = down4;
    std::lock_guard<std::mutex> lock(comboMutex_);
    combos_.push_back(std::move(c));
}

void KeyState::regDoubleKey(std::function<void()> callback, int key)
{
    if (key == 0)
        return;
    std::lock_guard<std::mutex> lock(doubleKeyMutex_);
    auto& entry = doubleKeys_[key];
    if (!entry)
        entry = std::make_unique<DoubleKeyState>();
    entry->handlers.connect(0, std::move(callback));
}

bool KeyState::onUserEvent(int id, int)
{
    if (id != userevent::SceneDrawn) // polled once per drawn frame
        return false;
    // A key let go while a text field or another window had the keyboard
    // sends the game no release: nothing reads as held from then on. The
    // window's loss of the keyboard counts when it happens, not while it
    // lasts: on an X server without a window manager the window is never
    // told it has the keyboard, yet its keys come all the same.
    const bool focused = windowFocused();
    const bool lostFocus = hadFocus_ && !focused;
    hadFocus_ = focused;
    if (engineBlock_ && (engineBlock_->textInputActive || lostFocus)) {
        std::lock_guard<std::mutex> lock(heldMutex_);
        held_.clear();
        unread_.clear();
    }
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(comboMutex_);
        count = combos_.size(); // combinations added by a callback wait for the next poll
    }
    // Combinations are only ever appended, so an index stays valid across the
    // unlocked callback.
    for (std::size_t n = 0; n < count; ++n) {
        std::function<void()> callback;
        {
            std::lock_guard<std::mutex> lock(comboMutex_);
            KeyCombo& c = combos_[n];
            if (!c.fresh && c.stopwatch.elapsed() < c.intervalSeconds)
                continue;
            bool wanted = true;
            for (int i = 0; i < 4 && wanted; ++i)
                if (i == 0 || c.key[i] != 0)
                    wanted = isKeyDown(c.key[i]) == c.down[i];
            if (!wanted)
                continue;
            callback = c.callback;
        }
        if (callback)
            callback();
        std::lock_guard<std::mutex> lock(comboMutex_);
        combos_[n].stopwatch.restart(); // the next interval counts from the callback's end
        combos_[n].fresh = false;
    }
    // This poll has read one press of each key; a second press made before
    // it is read at the next.
    std::lock_guard<std::mutex> lock(heldMutex_);
    for (auto it = unread_.begin(); it != unread_.end();)
        it = --it->second > 0 ? std::next(it) : unread_.erase(it);
    return false;
}

bool KeyState::onKey(const xEvent::xKeyInput& key)
{
    {
        std::lock_guard<std::mutex> lock(heldMutex_);
        // A press of a key already held is the key's repeat, no new press.
        if (key.PressedDown && held_.insert(key.Key).second)
            ++unread_[key.Key];
        else if (!key.PressedDown)
            held_.erase(key.Key);
    }
    DoubleKeyState* fire = nullptr;
    {
        std::lock_guard<std::mutex> lock(doubleKeyMutex_);
        auto it = doubleKeys_.find(key.Key);
        if (it == doubleKeys_.end())
            return false;
        fire = step(*it->second, key.PressedDown) ? it->second.get() : nullptr;
    }
    // Entries are never removed, and the signal may be called while another
    // thread connects to it.
    if (fire)
        fire->handlers();
    return false;
}

bool KeyState::step(DoubleKeyState& k, bool press)
{
    switch (k.state) {
    case 0:
        if (press) {
            k.state = 1;
            k.stopwatch.restart();
        }
        break;
    case 1:
        if (press)
            k.stopwatch.restart(); // key repeat while held
        else
            k.state = 2;
        break;
    default:
        if (k.stopwatch.elapsed() > kDoubleKeySeconds) {
            k.state = 0; // too late: this event does not start a new sequence
        } else if (press) {
            k.state = 0;
            return true;
        }
        break;
    }
    return false;
}
