// The fight module's mouse handling and the bare hand: what a press reaches,
// what the punch hits within its reach, the messages and the second of rest.
#include "FightFixture.h"

#include "player/EmptyWeapon.h"

using namespace fighttest;

namespace {

// Kinds of mouse events the touch controls post.
enum { PressLong = 0, PressTap = 1, ReleaseLong = 3, ReleaseTap = 4, Move = 6, Aim = 14 };

class Hand : public Fight {
protected:
    void SetUp() override
    {
        Fight::SetUp();
        fight->Start();
        hold(1, 5); // a cube, not a weapon
    }
};

} // namespace

TEST_F(Hand, APunchReportsWhatItHitsAndRestsOnlyAfterAHit)
{
    Creature wolf(journal, 77);
    Creature bird(journal, 78, /*kind*/ 3);
    const Creature gone(journal, 79);
    std::string goneName = gone.nodeName();
    struct Case {
        std::string what;
        std::function<std::string()> name;
        float z;      // the box's centre ahead of the camera
        bool outside; // of the safe zone
        bool answer;  // the press is consumed
        std::vector<std::string> sent;
    } cases[] = {
        {"creature", [&] { return wolf.nodeName(); }, 300, true, true, {"creature 77 被打", "msg22 77"}},
        {"creature of another kind", [&] { return bird.nodeName(); }, 300, true, false, {}},
        {"player outside the safe zone",
         [] { return std::string("type:player,id:42"); },
         300,
         true,
         true,
         {"msg20 42"}},
        {"player inside the safe zone", [] { return std::string("type:player,id:42"); }, 300, false, true, {}},
        {"marker without a kind", [] { return std::string("type:cow"); }, 300, true, false, {}},
        {"name without a marker", [] { return std::string("wall"); }, 300, true, false, {}},
        {"number that does not parse", [] { return std::string("type:player,id:4x"); }, 300, true, false, {}},
        {"creature too far", [&] { return wolf.nodeName(); }, 460, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        irr::scene::ISceneNode* node = box(c.name(), 0, 0, c.z);
        outside = c.outside;
        journal.take();
        EXPECT_EQ(c.answer, press());
        std::vector<std::string> expected = {"cancelEatBar"};
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        expected.insert(expected.end(), {"hand Wave", "state 4"});
        EXPECT_EQ(expected, journal.take());
        EXPECT_EQ(!c.answer, fight->hand()->ready()) << "only a hit rests the hand";
        run(1100);
        EXPECT_TRUE(fight->hand()->ready());
        node->remove();
    }
    // A handle that no creature holds any more is not followed.
    irr::scene::ISceneNode* node = box(goneName, 0, 0, 300);
    pick::release(gone.handle);
    EXPECT_FALSE(press());
    EXPECT_FALSE(journal.has("msg22 79"));
    node->remove();
}

TEST_F(Hand, WithinASecondOfAHitEveryPressIsTakenAndDoesNothing)
{
    Creature wolf(journal, 5);
    box(wolf.nodeName(), 0, 0, 200);
    ASSERT_TRUE(press());
    journal.take();
    run(990);
    EXPECT_TRUE(press()) << "the press never reaches digging or placing";
    EXPECT_EQ(std::vector<std::string>{"cancelEatBar"}, journal.take()) << "not even the hand moves";
    run(100); // the delayed call runs once the second has passed
    EXPECT_TRUE(press());
    EXPECT_TRUE(journal.has("msg22 5"));
}

TEST_F(Hand, ThePunchFollowsTheFingerAndWithoutAimTheView)
{
    Creature left(journal, 1), ahead(journal, 2);
    box(left.nodeName(), -300, 0, 0);
    box(ahead.nodeName(), 0, 0, 300);
    // No aim event yet: the ray end is zero and the punch goes where the camera looks.
    EXPECT_EQ(posge(), fight->rayEnd());
    ASSERT_TRUE(press());
    EXPECT_TRUE(journal.has("msg22 2"));
    run(1100);
    journal.take();

    // The finger on the left edge of the screen: the ray through it reaches the box on the left.
    camera->setTarget(-100, 0, 0);
    engine->drawFrame();
    EXPECT_FALSE(mouse(Aim, 640, 360));
    EXPECT_NE(posge(), fight->rayEnd());
    ASSERT_TRUE(press());
    EXPECT_TRUE(journal.has("msg22 1"));
    EXPECT_FALSE(journal.has("msg22 2"));

    // An aim point off the screen keeps the last ray end.
    const posge kept = fight->rayEnd();
    mouse(Aim, -1, -1);
    EXPECT_EQ(kept, fight->rayEnd());
}

// A drag is the finger's travel (the aim points that come with the moves),
// whatever turn the moves themselves ask for; it lasts until the finger lifts.
TEST_F(Hand, AFingerMovedBeyondFortyPixelsDragsAndADraggingPressIsNoPunch)
{
    struct Case {
        int dx, dy; // the finger's travel
        int turn;   // the second move's offset from the screen centre
        bool drag;
    } cases[] = {{40, 40, 0, false}, {41, 0, 0, true}, {0, -41, 0, true}, {-40, 0, 0, false},
                 {3, 0, 300, false}, {41, 0, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + " turn " + std::to_string(c.turn));
        mouse(Aim, 500, 300);
        EXPECT_FALSE(mouse(Move, 640, 360));
        EXPECT_FALSE(fight->dragging()) << "the first move only records the press point";
        mouse(Aim, 500 + c.dx, 300 + c.dy);
        EXPECT_FALSE(mouse(Move, 640 + c.turn, 360 - c.turn));
        EXPECT_EQ(c.drag, fight->dragging());
        release();
        EXPECT_FALSE(fight->dragging());
    }

    Creature wolf(journal, 9);
    box(wolf.nodeName(), 0, 0, 200);
    auto drag = [this] {
        mouse(Aim, 100, 100);
        mouse(Move, 640, 360);
        mouse(Aim, 200, 100);
        mouse(Move, 700, 360);
    };
    drag();
    journal.take();
    EXPECT_TRUE(press()) << "a dragging press is taken";
    EXPECT_EQ(std::vector<std::string>{"cancelEatBar"}, journal.take()) << "and it is no punch";
    release();
    // A drag posts no release; the finger's lift (aim at -1, -1) ends it.
    drag();
    mouse(Aim, -1, -1);
    EXPECT_FALSE(fight->dragging());
    journal.take();
    press();
    EXPECT_TRUE(journal.has("hand Wave")) << "the next press punches";
}

TEST_F(Hand, WhileDeadEveryEventStopsHereAndReleasesOfNonWeaponsPassOn)
{
    Creature wolf(journal, 3);
    box(wolf.nodeName(), 0, 0, 200);
    fightUI.dead = true;
    for (int event : {0, 1, 3, 4, 6, 14, 2})
        EXPECT_TRUE(mouse(event)) << event;
    EXPECT_TRUE(journal.take().empty());

    fightUI.dead = false;
    EXPECT_FALSE(mouse(ReleaseTap));
    EXPECT_FALSE(mouse(2)) << "other events are not the fight module's";
    EXPECT_TRUE(journal.take().empty());
}

TEST_F(Hand, SelectWeaponAnswersTheWeaponOfAKind)
{
    EXPECT_EQ(static_cast<I_WeaponBase*>(fight->hand()), fight->selectWeapon(1));
    EXPECT_EQ(nullptr, fight->selectWeapon(0));
    EXPECT_EQ(nullptr, fight->selectWeapon(4));
    fight->stop();
    EXPECT_EQ(nullptr, fight->hand());
    EXPECT_FALSE(press());
}

TEST_F(Hand, TheHandlerLeftInTheEventReceiverOutlivesTheModule)
{
    fight->registMouseEvent();
    Creature wolf(journal, 4);
    box(wolf.nodeName(), 0, 0, 200);
    fight.reset();
    irr::SEvent e{};
    e.EventType = irr::EET_MOUSE_INPUT_EVENT;
    e.MouseInput.Event = irr::EMIE_LMOUSE_PRESSED_DOWN;
    engine->device()->postEventFromUser(e);
    EXPECT_FALSE(journal.has("msg22 4"));
}
