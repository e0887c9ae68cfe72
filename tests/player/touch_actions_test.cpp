// The gestures' mouse events on the local player: a long press digs the
// picked cube through the crack stages, a tap places the held cube on the
// picked face, releases stop, a drag swallows a press until the finger
// lifts, and the stage time follows the cube's hardness and the tool's power.
#include "PlayerFixture.h"

#include "contracts/I_Knapsack.h"
#include "core/util/high_resolution_timer.h"
#include "engine/input/PostInput.h"
#include "player/HandTool.h"
#include "player/LieWen.h"

#include <cstdio>

#include <irrlicht.h>

using namespace playertest;

namespace {

// An inventory whose cube type 1 is a box with a password.
class LockedBoxes : public testsupport::NullBag {
public:
    bool addContainer(pos_t<int>, int) override { return true; }
    bool consumeSelectedItem() override { return true; }
    bool isPasswordBox(int type) override { return type == 1; }
};

// An inventory whose item 7001 is food.
class Larder : public LockedBoxes {
public:
    bool isFood(int id) override { return id == 7001; }
    bool isPasswordBox(int) override { return false; }
};

class TouchActions : public Player {
protected:
    void SetUp() override
    {
        Player::SetUp();
        // A one-triangle selection frame: while it shows, a cube is picked.
        file("media/obj/线框/线框.X", "xof 0303txt 0032\nMesh frame {\n 3;\n 0.0;0.0;0.0;,\n 100.0;0.0;0.0;,\n"
                                      " 0.0;100.0;0.0;;\n 1;\n 3;0,1,2;;\n}\n");
        for (int id : {1, 2, 3, 5001, 5003, 7001})
            file("media/icon/true_life/" + std::to_string(id) + ".png");
        items("<kind id=\"1\" Type=\"1\" 硬度=\"400\" icon=\"1.png\"/>"
              "<kind id=\"2\" Type=\"1\" 硬度=\"1\" icon=\"2.png\"/>"
              "<kind id=\"3\" Type=\"1\" 硬度=\"2\" icon=\"3.png\"/>"
              "<kind id=\"5001\" Type=\"5\" 破坏力=\"0\" icon=\"5001.png\"><破坏加成><a id=\"2\" "
              "力度=\"0\"/></破坏加成></kind>"
              "<kind id=\"5003\" Type=\"5\" 破坏力=\"50\" icon=\"5003.png\"><破坏加成><a id=\"1\" "
              "力度=\"150\"/></破坏加成></kind>"
              "<kind id=\"7001\" Type=\"1\" icon=\"7001.png\"/>");
        make();
        enterMap(0);
        // Every point on the screen looks at the cube (10, 5, 10), from above.
        player->pickSource = [this](int x, int y, PickHit& out) {
            if (x < 0 || y < 0 || !aimed)
                return false;
            out.cube = {1000, 500, 1000};
            out.face = 4;
            out.onScreen = true;
            return true;
        };
        map.put(10, 5, 10, 1);
        eye(1050, 900, 1050);
    }
    void mouse(int code, int x = 640, int y = 360)
    {
        xEvent::xMouseInput m;
        m.Event = code;
        m.X = x;
        m.Y = y;
        player->onMouse(m);
    }
    // Engine frames every 20 ms (the crack runs on the engine's clock) and
    // the timers on the hand-driven clock, together.
    void play(int ms)
    {
        for (int t = 0; t < ms; t += 20) {
            frameMs += 20;
            engine->device()->getSceneManager()->getRootSceneNode()->OnAnimate(frameMs);
            run(20);
        }
    }
    // The stages reported to the progress picture; a hidden report counts as -1.
    std::vector<int> stages() const
    {
        std::vector<int> s;
        for (const auto& p : ui.progress)
            s.push_back(p[3] ? p[2] : -1);
        return s;
    }
    int digs() const
    {
        int n = 0;
        for (const std::string& c : map.calls)
            n += c.rfind("dig ", 0) == 0;
        return n;
    }

    bool aimed = true;
    irr::u32 frameMs = 100000;
};

TEST_F(TouchActions, ALongPressCracksTheCubeStageByStageThenDigsIt)
{
    mouse(mouseevent::Aim);
    mouse(0);
    ASSERT_TRUE(player->lieWen_->running());
    EXPECT_EQ(400, player->lieWen_->stageTime()); // hardness 400, bare hand
    play(3000);
    EXPECT_EQ(0, digs()) << "still cracking";
    play(1500); // stage 10 after 8 to 9 stage times, the dig at the next 500 ms step
    // Stage 0 comes with the press, before the digging flag is set: hidden.
    // The dig step that completes the dig starts the stopped crack once more
    // (stage 0) before the cube goes.
    EXPECT_EQ((std::vector<int>{-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}), stages());
    ASSERT_EQ(10u, map.cracks.size());
    EXPECT_EQ("10,5,10 f4 s1", map.cracks.front());
    EXPECT_EQ("10,5,10 f4 s10", map.cracks.back());
    EXPECT_EQ(std::vector<std::string>{"dig 10,5,10 sound"}, map.calls);
    EXPECT_EQ(10, LieWen::finishedCube.x);

    // Held still, the press digs nothing more until a move picks again.
    map.calls.clear();
    play(2000);
    EXPECT_TRUE(map.calls.empty());
}

TEST_F(TouchActions, ReleasingStopsTheCrackAndTheNextPressStartsOver)
{
    mouse(mouseevent::Aim);
    mouse(0);
    play(1000);
    mouse(3);
    EXPECT_FALSE(player->lieWen_->running());
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_EQ((std::array<int, 4>{0, 0, 0, 0}), ui.progress.back()) << "the progress picture is hidden";
    EXPECT_EQ(std::vector<std::string>{"0,0,0"}, map.rerendered) << "the solid cube's chunk is drawn afresh";
    play(3000);
    EXPECT_EQ(0, digs());

    ui.progress.clear();
    mouse(mouseevent::Aim);
    mouse(0);
    play(20);
    EXPECT_EQ((std::vector<int>{-1, 1}), stages()) << "stage 0, then 1 at the next frame";
}

TEST_F(TouchActions, SoftCubesGoAtThePress)
{
    // Hardness 1: a completed dig with its thirst charge; hardness 2: removed without it.
    map.put(10, 5, 10, 2);
    mouse(mouseevent::Aim);
    mouse(0);
    EXPECT_EQ(1, digs());
    EXPECT_EQ(1u, ui.thirst.size());
    mouse(3);

    map.calls.clear();
    map.put(10, 5, 10, 3);
    mouse(mouseevent::Aim);
    mouse(0);
    EXPECT_EQ(1, digs());
    EXPECT_EQ(1u, ui.thirst.size());
    mouse(3);
}

TEST_F(TouchActions, APressWithNothingPickedDigsNothing)
{
    aimed = false;
    mouse(mouseevent::Aim);
    mouse(0);
    play(5000);
    EXPECT_EQ(0, digs());
    EXPECT_FALSE(player->lieWen_->running());
}

TEST_F(TouchActions, ATapPlacesTheHeldCubeOnThePickedFace)
{
    player->setCurItem(1);
    mouse(mouseevent::Aim);
    mouse(1);
    mouse(4);
    mouse(mouseevent::Aim, -1, -1);
    EXPECT_EQ(std::vector<std::string>{"insert 10,6,10 t1 d0 flags"}, map.calls);
    EXPECT_EQ((std::vector<int>{2, 1, 1}), ui.tasks);
    play(1000);
    EXPECT_EQ(1u, map.calls.size()) << "the release stopped the repeats";

    // A use press held without release places again every 300 ms.
    map.calls.clear();
    mouse(mouseevent::Aim);
    mouse(1);
    play(650);
    mouse(4);
    EXPECT_EQ(3u, map.calls.size());
}

TEST_F(TouchActions, PlacingIntoThePlayerIsRefusedWithATip)
{
    player->setCurItem(1);
    eye(1050, 650, 1050); // the new cube (10, 6, 10) would hold the eye
    mouse(mouseevent::Aim);
    mouse(1);
    mouse(4);
    EXPECT_TRUE(map.calls.empty());
    ASSERT_EQ(1u, ui.tips.size());
    EXPECT_EQ(L"set.距离太近容易卡住不能放下/3000", ui.tips[0]);
}

// A drag is the finger's travel between the aim points of one gesture, not
// the turn its moves ask for; a dig press during it is swallowed once, and
// the finger's lift (a drag posts no release) ends it.
TEST_F(TouchActions, AFingerThatTravelsFortyPixelsDragsAndSwallowsADigPressUntilItLifts)
{
    const struct {
        int travel, turn;
        bool swallowed;
    } cases[] = {{40, 0, false}, {41, 0, true}, {-41, 0, true}, {4, 300, false}};
    for (const auto& c : cases) {
        map.calls.clear();
        map.put(10, 5, 10, 2);
        mouse(mouseevent::Aim, 600, 360);
        mouse(6, 640, 360);
        mouse(mouseevent::Aim, 600 + c.travel, 360);
        mouse(6, 640 + c.turn, 360);
        mouse(0);
        EXPECT_EQ(c.swallowed ? 0 : 1, digs()) << c.travel << " " << c.turn;
        mouse(3);
    }

    map.calls.clear();
    map.put(10, 5, 10, 2);
    mouse(mouseevent::Aim, 600, 360);
    mouse(6, 640, 360);
    mouse(mouseevent::Aim, 700, 360);
    mouse(6, 900, 360);
    mouse(mouseevent::Aim, -1, -1);
    mouse(mouseevent::Aim, 640, 360); // the next gesture
    mouse(0);
    EXPECT_EQ(1, digs()) << "a dig press after the drag's lift digs";
    mouse(3);
}

TEST_F(TouchActions, StageTimeFollowsHardnessAndToolPower)
{
    map.put(10, 5, 11, 2);
    const struct {
        int item;
        pos_t<int> cube;
        int ms;
    } cases[] = {
        {-1, {1000, 500, 1000}, 400},   // stone (hardness 400), bare hand (100)
        {5003, {1000, 500, 1000}, 200}, // 50 + 150 against stone
        {5003, {1000, 500, 1100}, 2},   // no bonus against grass (hardness 1)
        {5001, {1000, 500, 1100}, 2},   // power 0: digs as the slowest real tool (50)
        {5001, {1000, 500, 1000}, 800},
    };
    for (const auto& c : cases) {
        player->setCurItem(c.item);
        EXPECT_EQ(c.ms, player->lieWen_->stageTimeFor(c.cube)) << c.item << " " << str(c.cube);
    }
}

TEST_F(TouchActions, ANewPasswordBoxTellsTheCodeOfTheSettingOnly)
{
    ScopedModule boxes(
        "PhoneKnapsack", [] { return static_cast<void*>(static_cast<I_Knapsack*>(new LockedBoxes)); },
        [](void* p) { delete static_cast<I_Knapsack*>(p); });
    const struct {
        const char* option; // the option file's content; null: no file
        std::vector<std::wstring> tips;
    } cases[] = {
        {"<set><passwordBox><initialCode>4321</initialCode></passwordBox></set>",
         {L"set.密码箱初始密码4321/3000"}},
        {"<set><passwordBox><initialCode></initialCode></passwordBox></set>", {}},
        {nullptr, {}},
    };
    for (const auto& c : cases) {
        std::remove((root_ + "config/option.xml").c_str());
        if (c.option)
            file("config/option.xml", c.option);
        player.reset();
        make();
        enterMap(0);
        player->pickSource = [](int, int, PickHit& out) {
            out.cube = {1000, 500, 1000};
            out.face = 4;
            return true;
        };
        player->setCurItem(1);
        ui.tips.clear();
        map.calls.clear();
        mouse(mouseevent::Aim);
        mouse(1);
        mouse(4);
        EXPECT_EQ(1u, map.calls.size()) << "placed";
        EXPECT_EQ(c.tips, ui.tips) << (c.option ? c.option : "no option file");
    }
}

TEST_F(TouchActions, HoldingFoodATapEatsAndTheReleaseStopsItAtOnce)
{
    ScopedModule larder(
        "PhoneKnapsack", [] { return static_cast<void*>(static_cast<I_Knapsack*>(new Larder)); },
        [](void* p) { delete static_cast<I_Knapsack*>(p); });
    player.reset();
    make();
    enterMap(0);
    player->pickSource = [](int, int, PickHit& out) {
        out.cube = {1000, 500, 1000};
        out.face = 4;
        return true;
    };
    HandTool* hand = player->lieWen_->handTool();
    player->setCurItem(7001);
    mouse(mouseevent::Aim);
    mouse(1);
    EXPECT_TRUE(hand->eating());
    EXPECT_EQ(std::vector<int>{2000}, ui.eatBars);
    mouse(4);
    EXPECT_FALSE(hand->eating()) << "the tap's release ends it at once";
    EXPECT_EQ(1, ui.eatBarsHidden);
    EXPECT_TRUE(map.calls.empty()) << "food is eaten, not placed";

    // A long press eats while it is held; its release stops it.
    mouse(0);
    EXPECT_TRUE(hand->eating());
    play(1000);
    EXPECT_TRUE(hand->eating());
    mouse(3);
    EXPECT_FALSE(hand->eating());
    EXPECT_EQ(2, ui.eatBarsHidden);
    EXPECT_EQ(0, digs());

    // An eat bar that runs full hands back what it was shown with (its length
    // in ms); the task events hear of the item eaten.
    player->onMapFirstLoadDone(); // the game start wires the eat bar's report
    ui.tasks.clear();
    mouse(0);
    ASSERT_TRUE(ui.onUseItem);
    ui.onUseItem(ui.eatBars.back());
    EXPECT_EQ((std::vector<int>{6, 7001, 1}), ui.tasks);
}

TEST_F(TouchActions, AHoldAsLongAsTheEatBarEatsByTheClockOfThePressAndTheLift)
{
    ScopedModule larder(
        "PhoneKnapsack", [] { return static_cast<void*>(static_cast<I_Knapsack*>(new Larder)); },
        [](void* p) { delete static_cast<I_Knapsack*>(p); });
    player.reset();
    make();
    enterMap(0);
    player->onMapFirstLoadDone(); // the game start wires the eat bar's report
    player->setCurItem(7001);
    const std::vector<int> ate{6, 7001, 1};
    const std::wstring calledOff = L"set.终止操作/3000";

    struct Case {
        const char* name;
        int before;   // ms from the finger's press to the long press's event
        int held;     // ms from that event to the lift
        int frames;   // timer runs over the hold: few on a busy machine
        bool eaten;
    };
    const Case cases[] = {
        {"two seconds in one long frame", 0, 2000, 1, true},
        {"two seconds in short frames", 0, 2000, 200, true},
        {"the press counts from the finger, not the gesture", 240, 1760, 3, true},
        {"a longer hold, few frames", 600, 2500, 2, true},
        {"a moment short", 0, 1990, 1, false},
        {"short, the gesture late", 700, 1200, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.tasks.clear();
        ui.tips.clear();
        engine::setGesturePressMs(util::steadyMillis());
        clock.advanceMs(c.before);
        const std::size_t bars = ui.eatBars.size();
        mouse(mouseevent::LeftDown);
        ASSERT_EQ(bars + 1, ui.eatBars.size()) << "the eat began";
        for (int f = 0; f < c.frames; ++f) {
            clock.advanceMs(c.held / c.frames);
            timers.update();
        }
        clock.advanceMs(c.held % c.frames);
        mouse(mouseevent::LeftUp);
        EXPECT_EQ(c.eaten ? ate : std::vector<int>{}, ui.tasks);
        EXPECT_EQ(c.eaten ? std::vector<std::wstring>{} : std::vector<std::wstring>{calledOff}, ui.tips)
            << "a hold too short says so";
    }

    // The bar that runs full eats once: the lift after it eats nothing more,
    // and an eat another item called off is not eaten by its lift.
    ui.tasks.clear();
    ui.tips.clear();
    engine::setGesturePressMs(util::steadyMillis());
    mouse(mouseevent::LeftDown);
    clock.advanceMs(2100);
    ui.onUseItem(ui.eatBars.back());
    mouse(mouseevent::LeftUp);
    EXPECT_EQ(ate, ui.tasks);
    EXPECT_TRUE(ui.tips.empty());

    ui.tasks.clear();
    engine::setGesturePressMs(util::steadyMillis());
    mouse(mouseevent::LeftDown);
    player->setCurItem(7001);
    clock.advanceMs(2500);
    mouse(mouseevent::LeftUp);
    EXPECT_TRUE(ui.tasks.empty());
}

TEST_F(TouchActions, EveryStageThrowsThreePiecesOffThePickedFace)
{
    auto pieces = [this] {
        std::vector<irr::scene::ISceneNode*> out;
        for (irr::scene::ISceneNode* n : engine->device()->getSceneManager()->getRootSceneNode()->getChildren())
            if (n->getType() == irr::scene::ESNT_CUBE)
                out.push_back(n);
        return out;
    };
    mouse(mouseevent::Aim);
    mouse(0); // from above (face 4): the first stage at once
    auto thrown = pieces();
    ASSERT_EQ(3u, thrown.size());
    for (irr::scene::ISceneNode* p : thrown) {
        const irr::core::vector3df at = p->getPosition();
        // Around the top face's centre, 130 above the cube's base.
        EXPECT_NEAR(1050, at.X, 35 + 10);
        EXPECT_NEAR(1050, at.Z, 35 + 10);
        EXPECT_GE(at.Y, 500 + 130 - 7.5f - 2.5f);
        EXPECT_LE(at.Y, 500 + 130 - 2.5f + 2.5f + 1.5f);
        EXPECT_FALSE(p->getMaterial(0).Lighting);
        EXPECT_EQ(2u, p->getAnimators().getSize()) << "it falls and goes";
    }
    play(20);
    EXPECT_EQ(6u, pieces().size()) << "three more at the next stage";
    mouse(3);

    map.cubes.erase({10, 5, 10}); // nothing solid there: no pieces
    map.put(10, 5, 10, 0);
    map.cubes[{10, 5, 10}].setFlag(oCube::Present, false);
    const size_t before = pieces().size();
    mouse(mouseevent::Aim);
    mouse(0);
    play(400);
    EXPECT_EQ(before, pieces().size());
}

} // namespace
