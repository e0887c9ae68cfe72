// One creature on recording model doubles: loading and its pick handle,
// moves, actions and their reactions, light and the head that follows the camera.
#include "FigureFixture.h"

#include "player/AnimalSprite.h"

#include <memory>

using namespace figuretest;

namespace {

// Drives a real AnimalSprite whose models, sounds, delayed calls, camera and dice come from the
// fixture's world, then reads back what the fakes recorded. Each test builds its creature through
// make, acts on it with move, playAction, update or setLight, and compares the full and reduced
// models where both must agree. Time does not pass by itself: a test calls runDelayed, clears a
// busy flag or invokes a turn's done callback to go on. The sprite borrows desc from the fixture,
// which therefore has to outlive every creature.
class CreatureTest : public FigureFixture {
protected:
    void SetUp() override
    {
        FigureFixture::SetUp();
        // Gives each action its own frame range, so a start frame identifies the action. Since
        // C++17 the right side is evaluated before the subscript inserts the key, so with an empty
        // map the first action gets 0 to 9, the second 10 to 19 and the last 70 to 79.
        for (const wchar_t* a : {L"站", L"站住", L"走", L"跑", L"跳", L"死亡", L"被打", L"攻击"})
            desc.anims[a] = AnimRange{int(desc.anims.size()) * 10, int(desc.anims.size()) * 10 + 9, 20};
    }
    // Desc, OnInit and cameraPos are set before init runs. The camera is read through the lambda
    // at each call, so a test may move it after the creature exists.
    std::unique_ptr<AnimalSprite> make(int type, pos_t<int> at = {1000, 6500, 1000})
    {
        auto s = std::make_unique<AnimalSprite>(world.env());
        s->desc = &desc;
        s->OnInit = [](AnimalSprite* c) {
            c->setHighModel(true);
            return true;
        };
        s->cameraPos = [this] { return world.camera; };
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(s->init(7, type, at));
        return s;
    }
    // The casts are unchecked and rely on world.env() supplying FakeSpirit models.
    FakeSpirit* full(AnimalSprite& s) { return static_cast<FakeSpirit*>(s.fullModel()); }
    FakeSpirit* reduced(AnimalSprite& s) { return static_cast<FakeSpirit*>(s.reducedModel()); }

    ModelDesc desc;
};

TEST_F(CreatureTest, LoadsTwoHiddenModelsNamedAfterAHandleThatEndsWithTheCreature)
{
    auto wolf = make(2);
    ASSERT_EQ(2u, world.spirits.size());
    EXPECT_EQ(L"/res/media/obj/狼/狼.X", full(*wolf)->mesh);
    EXPECT_EQ(L"/res/media/obj/狼/狼2.X", reduced(*wolf)->mesh);
    for (FakeSpirit* m : {full(*wolf), reduced(*wolf)}) {
        EXPECT_EQ(L"/res/media/obj/狼/狼.png", m->textures[0]);
        EXPECT_FALSE(m->lighting);
        EXPECT_TRUE(m->selector);
        EXPECT_EQ(&world.root, m->st.parent);
        EXPECT_EQ(L"type:standard,obj:" + std::to_wstring(wolf->pickHandle()), m->st.name);
    }
    EXPECT_FALSE(reduced(*wolf)->st.visible) << "the full model is current after init";
    EXPECT_TRUE(full(*wolf)->st.visible);

    PickEntry e;
    // Fatal on failure, since the lines below dereference e.target.
    ASSERT_TRUE(pick::find(wolf->pickHandle(), e));
    EXPECT_EQ(pick::KindCreature, e.kind);
    EXPECT_EQ(7, e.target->pickId());
    e.target->playAction(L"被打");
    EXPECT_EQ(L"被打", wolf->action());

    // Copied out because the creature is gone when the old handle is looked up again.
    const long long handle = wolf->pickHandle();
    auto second = make(3);
    EXPECT_NE(handle, second->pickHandle());
    wolf.reset();
    EXPECT_FALSE(pick::find(handle, e)) << "a deleted creature's number is no hit";
    EXPECT_FALSE(pick::find(0, e));
    EXPECT_FALSE(pick::find(-5, e));
    // The world keeps the fakes after their creature dies: 0 and 1 belonged to the wolf, 2 is the
    // first model of the second creature.
    EXPECT_TRUE(world.spirits[0]->st.removed && world.spirits[1]->st.removed) << "its nodes leave the scene";
    EXPECT_FALSE(world.spirits[2]->st.removed);
}

TEST_F(CreatureTest, MovesTakeTheirTimeAndAction)
{
    // Durations are in milliseconds: 1000 units at 200 a second give 5000. Height counts as
    // distance too, as the run with dx 0 shows: 50 units at 100 a second give 500. The jump covers
    // about 1001.8 units, some 5009 ms, and a tenth of that is recorded as 500.
    struct Case {
        int fromY, toY, dx, state, speed;
        const wchar_t* action; // null: nothing plays
        const char* walk;      // null: no move
    } cases[] = {
        {6500, 6500, 1000, 1, 200, L"走", "walk 5000"},
        {100, 160, 1000, 1, 200, L"跳", "walk 500"},   // a jump takes a tenth
        {100, 150, 0, 2, 100, L"跑", "walk 500"},      // 50 up is no jump
        {6500, 6500, 1000, 1, 0, nullptr, nullptr},    // no speed: ignored
        {6500, 6500, 500, 0, 2000, L"站住", "walk 0"}, // faster than 1000 a second: at once
        {-2147483647 - 1, 6500, 1000, 1, 200, nullptr, nullptr}, // from off the world: ignored
        {6500, 2147483647, 1000, 1, 200, nullptr, nullptr},      // to off the world: ignored
    };
    for (const Case& c : cases) {
        auto s = make(3, {0, c.fromY, 0});
        // Drops anything init recorded, so the count below covers this move alone.
        full(*s)->moves.clear();
        SpriteMoveRequest r;
        r.start[1] = float(c.fromY);
        r.target[0] = float(c.dx);
        // As a float, 2147483647 rounds up to 2147483648, one more than an int can hold; that is
        // what makes the last row's target off the world.
        r.target[1] = float(c.toY);
        r.speed = c.speed;
        r.state = c.state;
        s->move(r);
        SCOPED_TRACE(std::to_string(c.fromY) + " to " + std::to_string(c.toY));
        // A new creature has no action yet, so an ignored move must leave the name empty.
        EXPECT_EQ(c.action ? c.action : L"", s->action());
        if (c.walk) {
            ASSERT_EQ(1u, full(*s)->moves.size());
            EXPECT_EQ(c.walk, full(*s)->moves[0]);
            EXPECT_EQ(full(*s)->moves, reduced(*s)->moves);
        } else {
            EXPECT_TRUE(full(*s)->moves.empty());
        }
    }
}

TEST_F(CreatureTest, ADeadStateEndsItsLifeAndLaterActionsPlayNothing)
{
    // 9 and -1 stand for states outside the known ones; they must end the same way as 5.
    for (int state : {9, -1, 5}) {
        auto s = make(6);
        SpriteMoveRequest r;
        r.target[0] = 100;
        r.speed = 100;
        r.state = state;
        EXPECT_EQ(L"死亡", AnimalSprite::getActionName(r));
        EXPECT_EQ(5, r.state) << "written back";
        // getActionName has just changed the state to 5, so the raw value is restored for move to
        // handle itself.
        r.state = state;
        s->move(r);
        EXPECT_FALSE(s->alive());
        EXPECT_EQ(L"死亡精灵", full(*s)->st.name) << "no longer a hit target";
        EXPECT_FALSE(full(*s)->loop) << "the death plays once and holds";
        s->playAction(std::wstring(L"走"));
        EXPECT_EQ(L"死亡", s->action());
    }
}

TEST_F(CreatureTest, LoopingActionsAreNotRestartedOthersAre)
{
    auto s = make(4);
    s->playAction(std::wstring(L"走"));
    EXPECT_EQ(desc.anims[L"走"].start, full(*s)->first);
    EXPECT_TRUE(full(*s)->loop);
    // No range starts at -1, so the marker survives only if the action is not started again.
    full(*s)->first = -1;
    s->playAction(std::wstring(L"走"));
    EXPECT_EQ(-1, full(*s)->first) << "a walk is not restarted";

    s->playAction(std::wstring(L"站住"));
    full(*s)->first = -1;
    s->playAction(std::wstring(L"站住"));
    EXPECT_EQ(desc.anims[L"站住"].start, full(*s)->first) << "standing still starts again";
    EXPECT_FALSE(full(*s)->loop);

    s->playAction(std::wstring(L"飞")); // not in the description
    EXPECT_EQ(L"站住", s->action());
}

TEST_F(CreatureTest, AHitTintsBothModelsCriesAndHoldsTheIdleStand)
{
    auto pig = make(3);
    pig->playAction(std::wstring(L"走"));
    pig->playAction(std::wstring(L"被打"));
    for (FakeSpirit* m : {full(*pig), reduced(*pig)}) {
        EXPECT_EQ(L"/res/media/icon/true_life/3.png", m->textures[1]);
        EXPECT_EQ(9, m->materialType);
        EXPECT_EQ(1, m->busy);
    }
    EXPECT_EQ(std::vector<int>{-1}, world.sounds) << "the hit sound at once";
    pig->update();
    EXPECT_EQ(L"被打", pig->action()) << "busy: no idle stand";

    // The two delays are run separately to show that the cry comes at 400 ms while the tint stays
    // until 800 ms.
    world.runDelayed(400);
    EXPECT_EQ((std::vector<int>{-1, 14}), world.sounds) << "the pig's hurt cry after 400 ms";
    EXPECT_EQ(9, full(*pig)->materialType);
    world.runDelayed(800);
    for (FakeSpirit* m : {full(*pig), reduced(*pig)}) {
        EXPECT_EQ(L"", m->textures[1]);
        EXPECT_EQ(14, m->materialType);
        m->busy = 0; // the busy period ends
    }
    pig->update();
    EXPECT_EQ(L"站", pig->action());

    // A creature deleted before its delayed calls run is not touched by them.
    pig->playAction(std::wstring(L"被打"));
    pig.reset();
    // Runs past both the 400 and the 800 ms delay. Nothing is asserted here; a call reaching the
    // deleted creature would show as a crash or in a memory checker.
    world.runDelayed(1000);
}

TEST_F(CreatureTest, TheAttackTurnsTowardTheCameraWithItsSound)
{
    world.camera = {1500, 6500, 1000};
    auto wolf = make(2);
    wolf->playAction(std::wstring(L"攻击"));
    ASSERT_EQ(1u, full(*wolf)->bodyTurns.size());
    const Turn& t = full(*wolf)->bodyTurns[0];
    EXPECT_EQ(500, t.ms);
    EXPECT_EQ(world.camera, t.to);
    EXPECT_TRUE(bool(t.done)) << "a turn with an end of its own is not followed by a move";
    EXPECT_EQ(std::vector<int>{17}, world.sounds);
}

TEST_F(CreatureTest, AnIdleHeadFollowsTheCameraWithinReach)
{
    // Types 1, 2 and 3 put the yaw in the third component, while type 6 splits it over the second
    // and third. Yaw 80 is held at 45, but 120 gives up and returns the neutral rotation, as does
    // a distance of 700.
    struct Case {
        int type;
        float yaw; // the camera's direction; the body faces 0
        float camDist;
        vector3df head; // where the head turns
    } cases[] = {
        {1, 30, 300, {0, -90, 30}},  {3, 30, 300, {0, 20, 30}},  {6, 30, 300, {90, -30, 110}},
        {3, 120, 300, {0, 20, 0}},   {1, 120, 300, {0, -90, 0}}, {6, 30, 700, {90, 0, 90}},
        {2, -30, 300, {0, 20, -30}}, {2, 80, 300, {0, 20, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 1000 + int(c.yaw) + int(c.camDist) * 10);
        world.camera = {1000 + c.camDist, 6500, 1000};
        auto s = make(c.type);
        // The direction comes from this canned result, not from the camera position, which only
        // sets the distance.
        full(*s)->calc[1] = c.yaw;
        s->update(); // idle: stands, then looks
        const vector3df head(s->headRotation()[0], s->headRotation()[1], s->headRotation()[2]);
        EXPECT_EQ(c.head, head);
        // A head already at its neutral rotation may record no turn, so the models are checked
        // only when one exists.
        const bool turned = !full(*s)->headTurns.empty();
        if (turned) {
            EXPECT_EQ(c.head, full(*s)->headTurns.back().to);
            EXPECT_EQ(c.head, reduced(*s)->headTurns.back().to);
        }
    }
}

TEST_F(CreatureTest, TheHeadTurnsOnceAtATimeAndTheBodyMayFollow)
{
    world.camera = {1300, 6500, 1000};
    auto s = make(3);
    full(*s)->calc[1] = 30;
    s->update();
    s->update();
    ASSERT_EQ(1u, full(*s)->headTurns.size()) << "one turn at a time";
    // Set before done is called, because the roll happens inside that callback.
    world.dice = 3;
    full(*s)->headTurns[0].done();
    ASSERT_EQ(1u, full(*s)->bodyTurns.size()) << "a roll divisible by 3 turns the body";
    EXPECT_EQ(1000, full(*s)->bodyTurns[0].ms);

    // Walking returns the head to its neutral rotation.
    SpriteMoveRequest r;
    r.target[0] = 1500;
    r.speed = 100;
    r.state = 1;
    s->move(r);
    s->update();
    EXPECT_EQ(vector3df(0, 20, 0), full(*s)->headTurns.back().to);
    EXPECT_EQ(200, full(*s)->headTurns.back().ms);
}

TEST_F(CreatureTest, LightFollowsTheSkyLevel)
{
    auto s = make(5);
    // Below 90 the values fit 0.3 + level / 180: level 89 gives 0.3 + 0.4944 = 0.7944. At 90 the
    // brightness jumps to 1.2 and stays there.
    for (auto [level, brightness] : {std::pair{0, 0.3f}, {89, 0.7944f}, {90, 1.2f}, {100, 1.2f}}) {
        s->setLight(level);
        EXPECT_NEAR(brightness, full(*s)->brightness, 0.001) << level;
        EXPECT_NEAR(brightness, reduced(*s)->brightness, 0.001) << level;
    }
}

TEST_F(CreatureTest, TypesAndTheirNames)
{
    std::vector<std::wstring> names;
    EXPECT_EQ(
        6, AnimalSprite::forEachType([&](int t, const wchar_t* n) { names.push_back(std::to_wstring(t) + n); }));
    EXPECT_EQ((std::vector<std::wstring>{L"1黄鸡", L"2狼", L"3猪", L"4羊", L"5牛", L"6野人"}), names);
    // A number outside 1 to 6 gets the general name.
    EXPECT_EQ(L"动物", AnimalSprite::getTypeName(0));
    // Without a callback the types are merely counted.
    EXPECT_EQ(6, AnimalSprite::forEachType(nullptr));
}

} // namespace
