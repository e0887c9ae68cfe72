// Dropped items: the model table, how drops appear, rest, fall and expire,
// which of them a stop asks for, and the pickup that the server confirms.
#include "PlayerFixture.h"

#include "engine/sound/I_Sound.h"
#include "player/DropRecover.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <irrlicht.h>

#include <limits>
#include <set>
#include <sstream>

using namespace playertest;
using namespace irr;

namespace {

class CountSound : public testsupport::NullSound {
public:
    std::vector<int> played;
    void playById(int id) override { played.push_back(id); }
};

DropItem drop(int id, int x, int y, int z, int item = 4001, int count = 1)
{
    DropItem d;
    d.dropId = id;
    d.x = x;
    d.y = y;
    d.z = z;
    d.itemId = item;
    d.count = count;
    return d;
}

boost::property_tree::wptree xml(const std::wstring& text)
{
    std::wistringstream in(text);
    boost::property_tree::wptree t;
    boost::property_tree::read_xml(in, t);
    return t;
}

} // namespace

class DropTest : public Player {
protected:
    void SetUp() override
    {
        Player::SetUp();
        drops = std::make_unique<DropRecover>(block.device);
        drops->getPlayerPos = [this] { return playerPos; };
        drops->sendPickup = [this](int id, int count) { asked.emplace_back(id, count); };
        drops->getItemDef = [](int id, SItem& out) {
            if (id != 4001)
                return false;
            out.id = id;
            return true;
        };
        drops->getCubeAt = [this](int x, int y, int z) { return map.getCube(x, y, z); };
        drops->log = [this](const std::wstring& l) { logLines.push_back(l); };
        drops->init();
    }
    void TearDown() override
    {
        drops.reset();
        Player::TearDown();
    }
    // Solid ground with its top at y = 1000 over x and z in 0..2000.
    void ground()
    {
        scene::ISceneManager* smgr = block.device->getSceneManager();
        scene::ISceneNode* box = smgr->addCubeSceneNode(2000, nullptr, -1, core::vector3df(1000, 0, 1000));
        box->updateAbsolutePosition();
        scene::ITriangleSelector* sel = smgr->createTriangleSelectorFromBoundingBox(box);
        block.worldSelector->addTriangleSelector(sel);
        sel->drop();
    }
    // Scene nodes of drops: children of the root other than the camera.
    int shownNodes()
    {
        int n = 0;
        for (scene::ISceneNode* c : block.device->getSceneManager()->getRootSceneNode()->getChildren())
            if (c->getType() == scene::ESNT_CUBE || c->getType() == scene::ESNT_ANIMATED_MESH)
                ++n;
        return n;
    }
    void key(int code, bool down)
    {
        SEvent e;
        e.EventType = EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = EKEY_CODE(code);
        e.KeyInput.Char = wchar_t(code);
        e.KeyInput.PressedDown = down;
        e.KeyInput.Shift = false;
        e.KeyInput.Control = false;
        block.device->postEventFromUser(e);
    }

    pos_t<int> playerPos{0, 0, 0};
    std::vector<std::pair<int, int>> asked;
    std::unique_ptr<DropRecover> drops;
};

TEST(DropMeshTable, AMissingTextureLosesOnlyItsOwnEntry)
{
    const auto table = xml(L"<Tools><a ID='5101' MeshPath='m/a.X' TextPath='t/a.png'/>"
                           L"<b ID='5102' MeshPath='m/b.X' TextPath='t/gone.png'/>"
                           L"<c><ID>5103</ID><MeshPath>m/c.X</MeshPath><TextPath>t/c.png</TextPath></c>"
                           L"<d ID='x' TextPath='t/a.png'/></Tools>");
    const std::set<std::wstring> present = {L"/r/t/a.png", L"/r/t/c.png"};
    const DropMeshTable t =
        readDropMeshes(table, L"/r/", [&](const std::wstring& p) { return present.count(p) > 0; });

    ASSERT_EQ(2u, t.meshes.size());
    EXPECT_EQ(L"/r/m/a.X", t.meshes.at(5101).meshPath);
    EXPECT_EQ(L"/r/t/c.png", t.meshes.at(5103).texturePath) << "entries after the missing one still load";
    ASSERT_EQ(2u, t.skipped.size());
    EXPECT_EQ(L"缺少资源; /r/t/gone.png", t.skipped[0]);
}

TEST_F(DropTest, ADropIsShownOnlyWhenItHasAModelOrADefinition)
{
    drops->addDrop(drop(1, 500, 1000, 500));
    drops->addDrop(drop(2, 500, 1000, 500, 9999));
    EXPECT_EQ(1u, drops->drops().size());
    EXPECT_EQ(4001, drops->getDropItemId(1));
    EXPECT_EQ(-1, drops->getDropItemId(2)) << "neither a model nor a definition: not remembered";
    DropItem out;
    ASSERT_TRUE(drops->getDrop(1, out));
    EXPECT_EQ(500, out.x);
    EXPECT_EQ(1, shownNodes());
}

// The server's coordinates are checked before any offset is added to them.
TEST_F(DropTest, ADropOffTheWorldIsNotShown)
{
    const int far = std::numeric_limits<int>::max(), low = std::numeric_limits<int>::min();
    for (const pos_t<int>& p : {pos_t<int>{500, low, 500}, pos_t<int>{500, far, 500}, pos_t<int>{low, 1000, 500},
                                pos_t<int>{500, 1000, far}, pos_t<int>{-1, 1000, 500}})
        drops->addDrop(drop(1, p.x, p.y, p.z));
    EXPECT_TRUE(drops->drops().empty());
    EXPECT_EQ(0, shownNodes());
    drops->addDrop(drop(1, 0, 0, 0));
    EXPECT_EQ(1u, drops->drops().size()) << "the world's corner is in it";
}

TEST_F(DropTest, TheSameDropIdAgainReplacesTheOldNode)
{
    drops->addDrop(drop(7, 500, 1000, 500));
    scene::ISceneNode* first = drops->drops().at(7).node;
    first->grab();
    drops->addDrop(drop(7, 800, 1000, 800));
    EXPECT_EQ(nullptr, first->getParent()) << "the first node left the scene";
    first->drop();
    EXPECT_EQ(1, shownNodes());
    EXPECT_EQ(800, drops->drops().at(7).pos.x);
}

TEST_F(DropTest, AStopAsksForEveryDropWithinReachInIdOrder)
{
    playerPos = {1000, 1000, 1000};
    drops->addDrop(drop(9, 1300, 1000, 1000, 4001, 3)); // exactly 300 away
    drops->addDrop(drop(4, 1000, 1000, 700, 4001, 2));  // 300 the other way
    drops->addDrop(drop(5, 1301, 1000, 1000));          // 301: too far

    struct Case {
        int code;
        bool down;
        bool asks;
    } cases[] = {{'W', true, false}, {'W', false, true}, {'E', false, false}, {'A', false, true},
                 {'S', false, true}, {'D', false, true}, {'D', true, false}};
    for (const Case& c : cases) {
        asked.clear();
        key(c.code, c.down);
        if (c.asks)
            EXPECT_EQ((std::vector<std::pair<int, int>>{{4, 2}, {9, 3}}), asked) << char(c.code);
        else
            EXPECT_TRUE(asked.empty()) << char(c.code) << " down " << c.down;
    }
}

// The reach is measured to the body, from the feet (175 below the eyes) up
// to the eyes: the drop of a floor cube dug two cubes ahead lies 301 from
// the eyes, at the player's feet.
TEST_F(DropTest, ADropInAHoleDugTwoCubesAheadIsWithinReach)
{
    playerPos = {1050, 1175, 1050};                      // standing on the cube below y = 1000
    drops->addDrop(drop(1, 1250, 950, 1050, 4001, 1));  // the cube two ahead, one down, dug
    drops->addDrop(drop(2, 1050, 1450, 1050, 4001, 1)); // 275 above the eyes: within
    drops->addDrop(drop(3, 1050, 700, 1050, 4001, 1));  // 300 below the feet: within
    drops->addDrop(drop(4, 1050, 699, 1050, 4001, 1));  // 301 below the feet: too far
    key('W', false);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}}), asked);
}

// Where the collision data has no ground under a drop for a while (a chunk
// built again after a dig, or out of its range around the camera) but the
// map holds ground there, the drop stays: it goes only over nothing.
TEST_F(DropTest, ADropStaysOverGroundTheCollisionDataLacksForAWhile)
{
    map.put(30, 8, 30, 1);
    drops->addDrop(drop(1, 3050, 950, 3050)); // in the hole above the cube
    drops->addDrop(drop(2, 5050, 950, 5050)); // nothing below
    run(1000);
    ASSERT_EQ(1u, drops->drops().size());
    EXPECT_EQ(str({3050, 950, 3050}), str(drops->drops().at(1).pos));
}

TEST_F(DropTest, DropsFallToTheGroundRestOnItOrVanishOverNothing)
{
    ground();
    map.put(5, 10, 5, 1);
    map.put(6, 10, 6, 1);
    drops->addDrop(drop(1, 550, 1500, 550));   // over the ground, far above it: falls
    drops->addDrop(drop(2, 650, 1100, 650));   // 100 above solid ground: rests
    drops->addDrop(drop(3, 5000, 1500, 5000)); // nothing below
    run(1000);

    ASSERT_EQ(2u, drops->drops().size());
    EXPECT_EQ(str({550, 1000, 550}), str(drops->drops().at(1).pos));
    EXPECT_EQ(str({650, 1100, 650}), str(drops->drops().at(2).pos));
    EXPECT_EQ(0u, drops->drops().count(3));
}

TEST_F(DropTest, ADropExpiresOnTheFifthExpiryTick)
{
    ground();
    map.put(5, 10, 5, 1);
    drops->addDrop(drop(1, 550, 1050, 550)); // resting on the ground
    run(24990);
    EXPECT_EQ(1u, drops->drops().size());
    run(20);
    EXPECT_TRUE(drops->drops().empty());
}

TEST_F(DropTest, CollectingPlaysThePickupAndForgetsTheDrop)
{
    CountSound sound;
    ScopedPublish publishSound{svc::Sound, static_cast<I_Sound*>(&sound)};
    drops->addDrop(drop(3, 500, 1000, 500));
    drops->collectDrop(8); // not held
    EXPECT_TRUE(sound.played.empty());
    drops->collectDrop(3);
    EXPECT_EQ(std::vector<int>{4}, sound.played);
    EXPECT_TRUE(drops->drops().empty());
    drops->removeDrop(3); // gone already: nothing happens
}
