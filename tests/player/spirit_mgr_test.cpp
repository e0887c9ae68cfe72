// The creature manager on recording model doubles: announcements, level of
// detail, idle-call rationing, chunk visibility, leaving and deletion, deaths,
// and its options and model descriptions.
#include "core/config/UserOptions.h"
#include "FigureFixture.h"

#include "player/SpiritMgr.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <set>

using namespace figuretest;

namespace {

// Drives the creature manager through server-style announcements, moves, departures and deaths,
// and reads the results from recording doubles. The fixture writes the model descriptions to disk,
// then make() builds a manager whose hooks read the test's own camera, hidden chunks and task
// list. Tests change that shared state and either advance the clock with runFor() or call a pass
// directly. Each creature has two models, and full() and current() tell which one is in use.
// SetUp() has to come before make(), and make() before any use of the manager.
class SpiritMgrTest : public FigureFixture {
protected:
    void SetUp() override
    {
        FigureFixture::SetUp();
        // All the species share one description, so the expected numbers do not depend on the
        // type. The z_3ds value of 30 becomes the upward offset: a creature announced at y 200
        // stands at 230.
        for (const char* name : {"黄鸡", "狼", "猪", "羊", "牛", "野人"})
            file(std::string("media/obj/") + name + "/" + name + ".xml",
                 "<m><x_3ds>1</x_3ds><y_3ds>2</y_3ds><z_3ds>30</z_3ds>"
                 "<animat_1><name>站</name><start>0</start><end>10</end><fps>12</fps></animat_1>"
                 "<animat_2><name>走</name><start>11</start><end>20</end><fps>24</fps></animat_2>"
                 "<animat_3><name>死亡</name><start>21</start><end>30</end><fps>12</fps></animat_3>"
                 "<animat_4><name>攻击</name><start>31</start><end>40</end><fps>12</fps></animat_4></m>");
    }
    void make(bool init = true)
    {
        mgr = std::make_unique<SpiritMgr>(world.env(wroot()), &timers);
        // The hooks are in place before init() runs. They look at the fixture on each call, so a
        // test can move the camera or hide a chunk after the manager has been built.
        mgr->cameraPosHook = [this] { return world.camera; };
        // Chunks are matched by x and z only, and a chunk counts as shown unless a test has listed
        // it.
        mgr->chunkShown = [this](pos_t<int> c) { return hiddenChunks.count({c.x, c.z}) == 0; };
        mgr->localPlayerId = [] { return 77; };
        mgr->taskEvent = [this](int kind, int id, int count) { tasks.push_back({kind, id, count}); };
        if (init)
            mgr->init();
    }
    // Dereferences what find() returns, so the id must belong to a present creature. A test that
    // needs the model after a departure has to fetch the pointer first.
    FakeSpirit* full(int id) { return static_cast<FakeSpirit*>(mgr->find(id)->fullModel()); }
    FakeSpirit* current(int id) { return static_cast<FakeSpirit*>(mgr->find(id)->current()); }
    std::string options() { return readAll(root + "docs/user_option.xml"); }
    static std::string readAll(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Sends a single move record with state 1 and speed 100; the fields not set here keep the
    // defaults of SpriteMove.
    void moveOne(int id, int x, int z)
    {
        SpriteMove m;
        m.id = id;
        m.state = 1;
        m.speed = 100;
        m.target[0] = x;
        m.target[2] = z;
        mgr->moveSpirits(&m, 1);
    }

    std::unique_ptr<SpiritMgr> mgr;
    std::set<std::pair<int, int>> hiddenChunks;
    std::vector<std::vector<int>> tasks;
};

TEST_F(SpiritMgrTest, AnnouncedCreaturesAppearOnceWithTheirDescription)
{
    make();
    // Types 0 and 7 lie just outside the known range of 1 to 6, so neither announcement may create
    // a model.
    mgr->addSpirit(1, 0, {100, 200, 300});
    mgr->addSpirit(2, 7, {100, 200, 300});
    EXPECT_EQ(nullptr, mgr->find(1));
    EXPECT_EQ(nullptr, mgr->find(2));
    EXPECT_TRUE(world.spirits.empty());

    // Even with the sky light at 0 the creature is not black: the brightness expected below is
    // 0.3.
    world.sky = 0;
    mgr->addSpirit(3, 2, {100, 200, 300});
    AnimalSprite* wolf = mgr->find(3);
    ASSERT_NE(nullptr, wolf);
    EXPECT_EQ(vector3df(100, 230, 300), full(3)->st.pos) << "offsetUp of the description";
    EXPECT_EQ(L"站", wolf->action());
    EXPECT_EQ(12, full(3)->fps);
    EXPECT_TRUE(full(3)->loop);
    EXPECT_NEAR(0.3f, full(3)->brightness, 0.001f) << "the sky light of the moment";
    EXPECT_EQ(L"狼", mgr->getSpiritName(3));
    EXPECT_EQ(L"动物", mgr->getSpiritName(4));

    const std::size_t made = world.spirits.size();
    // The repeat carries another type and place, so a replaced creature would show up as type 5 or
    // as extra models.
    mgr->addSpirit(3, 5, {0, 0, 0});
    EXPECT_EQ(made, world.spirits.size()) << "a second announcement changes nothing";
    EXPECT_EQ(2, mgr->find(3)->type());
}

TEST_F(SpiritMgrTest, WithoutInitEveryCreatureIsDroppedAndNothingLeaks)
{
    make(false);
    mgr->addSpirit(3, 2, {100, 200, 300});
    EXPECT_EQ(nullptr, mgr->find(3));
    // Both models had already been created when the creature was refused, so both must be removed
    // again.
    ASSERT_EQ(2u, world.spirits.size());
    EXPECT_TRUE(world.spirits[0]->st.removed && world.spirits[1]->st.removed);
    EXPECT_EQ(0u, mgr->lodCount());
}

TEST_F(SpiritMgrTest, TheNearestVisibleCreaturesUseTheFullModel)
{
    file("docs/user_option.xml", "<set><model><spirit_AN>10</spirit_AN></model></set>");
    make();
    EXPECT_EQ(10, mgr->spiritAN());
    for (int id = 1; id <= 16; ++id)
        mgr->addSpirit(id, 3, {id * 100, 0, 0}); // farther with every id
    // Creature 16 stands at x 1600, which is key 16 here: the position divided by 100.
    hiddenChunks.insert({16, 0});
    runFor(3000); // visibility and level of detail
    EXPECT_FALSE(current(16)->st.visible);
    EXPECT_EQ(full(16), current(16)) << "a hidden creature keeps its model";
    for (int id = 1; id <= 15; ++id) {
        EXPECT_TRUE(current(id)->st.visible) << id;
        EXPECT_EQ(id <= 10, current(id) == full(id)) << id;
    }
    // The camera walks to the far end: the nearest are now the others.
    world.camera = {2000, 0, 0};
    // From x 2000 the ten nearest shown creatures are 6 to 15, at 1400 down to 500 units. Creature
    // 16 is nearer still, but it is hidden and must not use up one of the ten places; otherwise 6
    // would lose its full model.
    mgr->updateLod();
    for (int id = 1; id <= 15; ++id)
        EXPECT_EQ(id > 5, current(id) == full(id)) << id;
}

TEST_F(SpiritMgrTest, OnlyNearCreaturesCallAndOneCallSilencesTheRest)
{
    make();
    mgr->addSpirit(1, 1, {500, 0, 0});
    mgr->addSpirit(2, 2, {2500, 0, 0});
    mgr->addSpirit(3, 4, {0, 0, 600});
    mgr->updateLod();
    world.idleRoll = 10;
    // A move is what gives a creature the chance to call. The distant one stays silent and does
    // not start the quiet time either, since the next move still produces a sound.
    moveOne(2, 2600, 0);
    EXPECT_TRUE(world.sounds.empty()) << "2500 units away: never";
    moveOne(1, 600, 0);
    EXPECT_EQ(std::vector<int>{6}, world.sounds) << "the chicken calls";
    EXPECT_TRUE(mgr->idleCallBlocked());
    moveOne(3, 0, 700);
    EXPECT_EQ(std::vector<int>{6}, world.sounds) << "quiet until the quiet timer fires";
    runFor(10000);
    EXPECT_FALSE(mgr->idleCallBlocked());
    world.idleRoll = 17;
    moveOne(3, 0, 800);
    EXPECT_EQ((std::vector<int>{6, 7}), world.sounds);

    world.sounds.clear();
    // Lets the quiet time started by the last call run out, so that only the failed roll can
    // explain the silence.
    runFor(10000);
    world.idleRoll = 3; // a failed roll
    moveOne(1, 700, 0);
    moveOne(3, 0, 900);
    EXPECT_TRUE(world.sounds.empty());
}

TEST_F(SpiritMgrTest, ALeavingCreatureVanishesAtOnceAndIsDeletedSecondsLater)
{
    make();
    mgr->addSpirit(5, 3, {100, 0, 100});
    // The model and the pick handle are taken now because find() returns null as soon as the
    // creature leaves.
    FakeSpirit* model = full(5);
    const long long handle = mgr->find(5)->pickHandle();
    mgr->onSpiritLeave(5);
    EXPECT_FALSE(model->st.visible);
    EXPECT_EQ(nullptr, mgr->find(5));
    EXPECT_EQ(0u, mgr->lodCount());
    moveOne(5, 900, 900);
    EXPECT_TRUE(model->moves.empty()) << "a move for it is ignored";
    mgr->onSpiritLeave(5); // twice: nothing more

    // Deletion passes come a second apart: after five the creature is still pending, and the sixth
    // removes it.
    runFor(5000);
    EXPECT_EQ(1u, mgr->pendingCount());
    EXPECT_FALSE(model->st.removed);
    runFor(1000);
    EXPECT_EQ(0u, mgr->pendingCount()) << "deleted on the sixth pass";
    EXPECT_TRUE(world.spirits[0]->st.removed && world.spirits[1]->st.removed) << "its nodes are gone";
    // The old handle must stop resolving, or a pick could still lead to the deleted creature.
    PickEntry e;
    EXPECT_FALSE(pick::find(handle, e));

    mgr->addSpirit(5, 4, {0, 0, 0});
    ASSERT_NE(nullptr, mgr->find(5)) << "the id may come again";
    EXPECT_EQ(4, mgr->find(5)->type());
}

TEST_F(SpiritMgrTest, OnlyTheLocalPlayersKillsCountAsTaskProgress)
{
    make();
    mgr->addSpirit(1, 2, {0, 0, 0});
    mgr->addSpirit(2, 2, {0, 0, 0});
    // The record holds the creature, its killer and the number passed on to the task event. Killer
    // 12 is not the local player 77, so the creature dies without an event.
    mgr->onSpiritDied({1, 12, 400});
    EXPECT_TRUE(tasks.empty());
    EXPECT_FALSE(mgr->find(1)->alive());
    EXPECT_EQ(L"死亡", mgr->find(1)->action());
    mgr->onSpiritDied({2, 77, 401});
    EXPECT_EQ((std::vector<std::vector<int>>{{3, 401, 1}}), tasks);
    // The killer is the local player, yet creature 9 does not exist, so no progress is reported.
    mgr->onSpiritDied({9, 77, 402});
    EXPECT_EQ(1u, tasks.size()) << "an unknown id changes nothing";
    EXPECT_NE(nullptr, mgr->find(2)) << "the dead stay until they leave";

    world.camera = {300, 0, 0};
    mgr->addSpirit(3, 6, {0, 0, 0});
    mgr->spiritAttack(3, 1, 2, 3);
    EXPECT_EQ(L"攻击", mgr->find(3)->action());
    EXPECT_EQ(18, world.sounds.back());
}

TEST_F(SpiritMgrTest, TheFullModelCountOptionFallsBackToTenAndIsSaved)
{
    // Covers a stored zero, a missing entry and an empty file; each must give 10 and write it
    // back.
    for (const char* stored : {"<set><model><spirit_AN>0</spirit_AN></model></set>", "<set/>", ""}) {
        file("docs/user_option.xml", stored);
        // Reloads the options from the file just written, so each round starts from its own stored
        // text.
        useroptions::open(); // as start-up loads the file once
        make();
        EXPECT_EQ(10, mgr->spiritAN()) << stored;
        EXPECT_NE(std::string::npos, options().find("<spirit_AN>10</spirit_AN>")) << stored;
    }
}

TEST_F(SpiritMgrTest, ClearingRemovesEveryCreatureFromTheScene)
{
    make();
    mgr->addSpirit(1, 1, {0, 0, 0});
    mgr->addSpirit(2, 2, {0, 0, 0});
    // One creature is already waiting for deletion, so clearing has to empty the pending list as
    // well as the live one.
    mgr->onSpiritLeave(2);
    mgr->clearSpirits();
    EXPECT_EQ(nullptr, mgr->find(1));
    EXPECT_EQ(0u, mgr->pendingCount());
    for (auto& s : world.spirits)
        EXPECT_TRUE(s->st.removed);
    mgr->setAllLight(50);
    // The timers belong to the fixture and outlive the manager, so its callbacks must not run once
    // it is gone.
    mgr.reset();
    runFor(3000); // timers of a deleted manager do nothing
}

TEST_F(SpiritMgrTest, ModelDescriptionsReadNamesUpToTheFirstGap)
{
    // The second entry reuses the first one's name and replaces its range of 1 to 2 with 4 to 5.
    // The fourth is never reached, which leaves a single animation.
    file("media/obj/x/x.xml", "<m><z_3ds>-5</z_3ds>"
                              "<animat_1><name>站</name><start>1</start><end>2</end><fps>3</fps></animat_1>"
                              "<animat_2><name>站</name><start>4</start><end>5</end><fps>6</fps></animat_2>"
                              "<animat_4><name>走</name><start>7</start><end>8</end><fps>9</fps></animat_4></m>");
    make(false);
    ModelDesc d;
    mgr->loadModel(L"x", d);
    EXPECT_EQ(-5, d.offsetUp);
    ASSERT_EQ(1u, d.anims.size()) << "animat_3 is missing: the list ends there";
    EXPECT_EQ(4, d.anims[L"站"].start) << "a repeated name keeps the later range";
    ModelDesc none;
    // A description that does not exist leaves the offset at 0 and the list empty.
    mgr->loadModel(L"nothing", none);
    EXPECT_EQ(0, none.offsetUp);
    EXPECT_TRUE(none.anims.empty());
}

} // namespace

namespace {

// Move records come straight out of a received frame, at any alignment.
TEST_F(SpiritMgrTest, MoveRecordsAreReadWhereverTheFramePutsThem)
{
    make();
    mgr->addSpirit(4, 5, {0, 0, 0});
    SpriteMove m;
    m.id = 4;
    m.state = 2;
    m.speed = 100;
    m.target[0] = 300;
    // The buffer is aligned to 8 and the first record starts one byte in, so its address is
    // certain to be odd.
    alignas(8) char frame[1 + 2 * sizeof m] = {};
    std::memcpy(frame + 1, &m, sizeof m);
    m.target[0] = 600;
    std::memcpy(frame + 1 + sizeof m, &m, sizeof m);
    mgr->moveSpirits(reinterpret_cast<SpriteMove*>(frame + 1), 2);
    // The time is distance / speed in milliseconds: 300 units at speed 100 take 3000, and 600 take
    // 6000. Both walks are measured from x 0.
    EXPECT_EQ((std::vector<std::string>{"walk 3000", "walk 6000"}), full(4)->moves);
}

// The server's coordinates are checked before any arithmetic on them, and a
// walk across the whole world at the slowest speed takes the longest time an
// int holds.
TEST_F(SpiritMgrTest, PlacesOffTheWorldAreIgnoredAndTheLongestWalkIsCapped)
{
    make();
    const int low = std::numeric_limits<int>::min(), far = std::numeric_limits<int>::max();
    mgr->addSpirit(9, 5, {low, 0, 0});
    mgr->addSpirit(9, 5, {0, far, 0});
    EXPECT_EQ(nullptr, mgr->find(9));
    mgr->addSpirit(4, 5, {0, 0, 0});
    SpriteMove m;
    m.id = 4;
    m.state = 1;
    m.speed = 1;
    // Puts one coordinate at a time off the world: the target too high, the target too low, then
    // the start too low. Each is set back to 0 before the next axis, so no other bad value can
    // cause the refusal.
    for (int k = 0; k < 3; ++k) {
        m.target[k] = far;
        mgr->moveSpirits(&m, 1);
        m.target[k] = low;
        mgr->moveSpirits(&m, 1);
        m.target[k] = 0;
        m.start[k] = low;
        mgr->moveSpirits(&m, 1);
        m.start[k] = 0;
    }
    EXPECT_TRUE(full(4)->moves.empty());
    // The diagonal is about 2262742 units, which at speed 1 would take some 2262742000 ms. That is
    // more than the int maximum of 2147483647, so the walk is given that maximum.
    m.target[0] = m.target[2] = 1600000;
    mgr->moveSpirits(&m, 1);
    EXPECT_EQ(std::vector<std::string>{"walk " + std::to_string(far)}, full(4)->moves);
}

} // namespace
