// The on-screen controls on a real engine over the null driver (1280 x 720):
// touches are injected into the engine's event receiver, the keys and mouse
// events the controls post through the device are recorded, and the gesture
// and stick timers run on the manual clock.
#pragma once

#include "core/plug/PlugContext.h"
#include "ui/WidgetFixture.h"
#include "ui/controls/OnScreenControls.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace controlstest {

struct Key {
    int key;
    bool pressed;
    bool operator==(const Key& o) const { return key == o.key && pressed == o.pressed; }
};

struct Mouse {
    int code, x, y;
    bool operator==(const Mouse& o) const { return code == o.code && x == o.x && y == o.y; }
};

inline std::ostream& operator<<(std::ostream& os, const Key& k)
{
    return os << "{" << k.key << (k.pressed ? " down" : " up") << "}";
}
inline std::ostream& operator<<(std::ostream& os, const Mouse& m)
{
    return os << "{" << m.code << " @" << m.x << "," << m.y << "}";
}

class ControlsTest : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        PlugContext* ctx = Plug::context();
        std::wcsncpy(oldWritable_, ctx->writableDir, 511);
        const std::string dir = testsupport::makeTempDir() + "/";
        const std::wstring wdir(dir.begin(), dir.end());
        std::wcsncpy(ctx->writableDir, wdir.c_str(), 511);
        userOptions_ = dir + "user_option.xml";
        block_.eventReceiver->regKeyEvent([this](const xEvent::xKeyInput& k) {
            keys.push_back({k.Key, k.PressedDown});
            return false;
        });
        block_.eventReceiver->regMouseEvent(
            [this](const xEvent::xMouseInput& m) {
                mice.push_back({m.Event, m.X, m.Y});
                return false;
            },
            0);
    }
    void TearDown() override
    {
        controls.reset();
        std::wcsncpy(Plug::context()->writableDir, oldWritable_, 511);
        WidgetTest::TearDown();
    }

    // Stores the scheme choice, then starts the controls.
    void start(int operatorMethod = 1)
    {
        std::ofstream(userOptions_) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<set><operatorMethod>"
                                    << operatorMethod << "</operatorMethod></set>\n";
        controls = std::make_unique<OnScreenControls>();
        controls->start();
        if (cameraStart)
            controls->onCameraStart(); // as the game does once the player is in the world
    }
    bool cameraStart = true;

    void touch(int event, int x, int y, unsigned long long id = 0)
    {
        xEvent::xTouchInput t;
        t.ID = id;
        t.Event = event;
        t.X = x;
        t.Y = y;
        engine_->receiver().onTouch(t);
    }
    void down(int x, int y, unsigned long long id = 0) { touch(xEvent::TOUCH_PRESSED_DOWN, x, y, id); }
    void move(int x, int y, unsigned long long id = 0) { touch(xEvent::TOUCH_MOVED, x, y, id); }
    void up(int x, int y, unsigned long long id = 0) { touch(xEvent::TOUCH_LEFT_UP, x, y, id); }

    // Advances the clock in 5 ms steps, running due timers at each.
    void runFor(int ms)
    {
        for (int t = 0; t < ms; t += 5) {
            clock_.advanceMs(5);
            timers_.update();
        }
    }

    std::vector<int> mouseCodes() const
    {
        std::vector<int> codes;
        for (const Mouse& m : mice)
            codes.push_back(m.code);
        return codes;
    }

    std::unique_ptr<OnScreenControls> controls;
    std::vector<Key> keys;
    std::vector<Mouse> mice;
    std::string userOptions_;
    wchar_t oldWritable_[512] = {0};
};

} // namespace controlstest
