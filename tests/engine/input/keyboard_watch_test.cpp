// The key watch on the real engine (null driver): W comes as the window
// sends it, the camera walks while the game holds it, and a keyboard double
// answers what the X server would. Frames are drawn at a set time, 20 ms apart.
#include "engine/EngineFixture.h"

#include "engine/input/KeyboardWatch.h"
#include "engine/input/PostInput.h"
#include "engine/xEvent.h"

#include <memory>
#include <vector>

namespace {

// What the keyboard shows at a frame.
struct BoardState {
    bool ours; // keys typed now come to the game's window
    int w;     // W: 1 down, 0 up, -1 not known
};

class BoardDouble : public I_KeyboardProbe {
public:
    explicit BoardDouble(BoardState& now) : now_(now) {}
    bool hasKeyboard() override { return now_.ours; }
    int keyState(int key) override { return key == irr::KEY_KEY_W ? now_.w : -1; }

private:
    BoardState& now_;
};

class KeyWatch : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(open());
        engine_->setKeyboardProbe(std::make_unique<BoardDouble>(board_));
        engine_->createCamera();
        engine_->receiver().regKeyEvent([this](const xEvent::xKeyInput& k) {
            if (k.Key == irr::KEY_KEY_W)
                wEvents_.push_back(k.PressedDown);
            return false;
        });
        engine_->device()->getTimer()->stop();
        frame({true, 0});
    }
    void TearDown() override
    {
        while (engine_ && engine_->device()->getTimer()->isStopped())
            engine_->device()->getTimer()->start();
        EngineFixture::TearDown();
    }

    // W as the window gives it.
    void windowKey(bool down)
    {
        irr::SEvent e{};
        e.EventType = irr::EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = irr::KEY_KEY_W;
        e.KeyInput.PressedDown = down;
        e.KeyInput.Char = L'w';
        engine_->device()->postEventFromUser(e);
    }
    // One frame with the keyboard as `b` shows it; true when the camera walked in it.
    bool frame(BoardState b)
    {
        board_ = b;
        now_ += 20;
        engine_->device()->getTimer()->setTime(now_);
        const auto before = engine_->cameraNode()->getPosition();
        engine_->drawFrame();
        return engine_->cameraNode()->getPosition() != before;
    }

    BoardState board_{true, 0};
    irr::u32 now_ = 1000;
    std::vector<bool> wEvents_; // W's presses (true) and releases the game's keys got
};

struct WatchCase {
    const char* what;
    std::vector<BoardState> after; // the frames after the press
    bool letGo;
};

class KeyWatchCases : public KeyWatch, public ::testing::WithParamInterface<WatchCase> {};

// A W pressed in the game window, then frames as the keyboard shows them;
// after them W's own release comes (when the keyboard has it again), and a
// second press and release in the game.
TEST_P(KeyWatchCases, LetsGoOnlyWhatTheKeyboardNoLongerHolds)
{
    const WatchCase& c = GetParam();
    windowKey(true);
    for (const BoardState& b : c.after)
        frame(b);
    const bool walking = frame(c.after.back());
    EXPECT_EQ(walking, !c.letGo);
    EXPECT_EQ(wEvents_, c.letGo ? std::vector<bool>({true, false}) : std::vector<bool>({true}));

    // The key's own release, late: it ends the walk once, whoever ends it first.
    windowKey(false);
    frame({true, 0});
    EXPECT_FALSE(frame({true, 0})) << "stands";
    EXPECT_EQ(wEvents_, std::vector<bool>({true, false})) << "one release in all";

    // A press and release in the game: a walk, and its end.
    windowKey(true);
    EXPECT_TRUE(frame({true, 1}));
    windowKey(false);
    frame({true, 0});
    EXPECT_FALSE(frame({true, 0}));
    EXPECT_EQ(wEvents_, std::vector<bool>({true, false, true, false}));
}

INSTANTIATE_TEST_SUITE_P(
    Keyboards, KeyWatchCases,
    ::testing::Values(
        WatchCase{"let go while another window had the keyboard, which came back",
                  {{true, 1}, {false, 1}, {true, 0}},
                  true},
        WatchCase{"let go in another window that keeps the keyboard", {{true, 1}, {false, 0}, {false, 0}}, true},
        WatchCase{"the keyboard gone to another window with W still down", {{true, 1}, {false, 1}}, true},
        WatchCase{"the keyboard gone before the window's first look", {{false, 1}}, true},
        WatchCase{"let go between two frames, its release lost", {{true, 1}, {true, 0}}, true},
        WatchCase{"held", {{true, 1}, {true, 1}, {true, 1}}, false},
        WatchCase{
            "a press a program sent to the window, never down on the keyboard", {{true, 0}, {true, 0}}, false},
        WatchCase{"a key the keyboard does not tell", {{true, -1}, {true, -1}}, false}),
    [](const ::testing::TestParamInfo<WatchCase>& info) { return "WatchCase" + std::to_string(info.index); });

// The game's own keys (the on-screen stick, the HUD's buttons) are no
// keyboard's: the watch leaves them alone.
TEST_F(KeyWatch, KeysTheGamePostsAreLeftAlone)
{
    engine::postKeyEvent(engine_->device(), irr::KEY_KEY_W, true);
    EXPECT_TRUE(frame({false, 0}));
    EXPECT_TRUE(frame({false, 0})) << "the stick's W walks on";
    engine::postKeyEvent(engine_->device(), irr::KEY_KEY_W, false);
    frame({false, 0});
    EXPECT_FALSE(frame({false, 0}));
    EXPECT_EQ(wEvents_, std::vector<bool>({true, false}));
}

} // namespace
