// Sign texts on the local player: the server's texts (message 185) become
// hidden text nodes, the once-a-second pass places and shows the ones the
// player can read (distance, the sign's facing, wall signs from anywhere),
// and the typed text is committed, cut to 20 characters, for the sign being
// written.
#include "PlayerFixture.h"

#include "engine/node/I_TextSec.h"

#include <cstdint>

#include <irrlicht.h>

using namespace playertest;

namespace {

class SignTexts : public Player {
protected:
    void SetUp() override
    {
        Player::SetUp();
        make();
    }
    // A sign cube: its direction (0..3) and whether it hangs on a wall.
    void sign(int x, int y, int z, int direction, bool wall)
    {
        map.put(x, y, z, 1008);
        oCube& q = map.cubes[{x, y, z}];
        q.setDirection(direction);
        q.setSubId(wall ? 1 : 0);
    }
    void serverText(pos_t<int> c, const std::string& gbk)
    {
        feed(185, nettest::le32(0) + nettest::le32(c.x) + nettest::le32(c.y) + nettest::le32(c.z) +
                      nettest::le32(int(gbk.size())) + gbk);
    }
    I_TextSec* node(pos_t<int> c)
    {
        auto it = player->signs_.find(c);
        return it == player->signs_.end() ? nullptr : it->second;
    }
    void look(float yaw) { camera->setRotation(0, yaw, 0); }
};

TEST_F(SignTexts, AServerTextMakesAHiddenNodeThatThePassPlacesInFrontOfTheSign)
{
    struct Case {
        int direction;
        bool wall;
        float x, z; // offsets from the sign cube's corner
        float yaw;  // a view that reads a standing sign of that direction
    } cases[] = {
        {0, false, 50, 90, 0},  {0, true, 50, 50, 0},  {1, false, 50, 10, 180}, {1, true, 50, 50, 180},
        {2, false, 90, 50, 90}, {2, true, 50, 50, 90}, {3, false, 10, 50, 270}, {3, true, 50, 50, 270},
    };
    int x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + (c.wall ? " wall" : " standing"));
        const pos_t<int> at{x, 5, 7};
        x += 2;
        sign(at.x, at.y, at.z, c.direction, c.wall);
        serverText(at, "\xc4\xe3\xba\xc3"); // "hello" in GBK
        I_TextSec* t = node(at);
        ASSERT_NE(nullptr, t);
        EXPECT_FALSE(t->isVisible()) << "hidden until the next pass";
        eye(at.x * 100.f, 550, at.z * 100.f);
        look(c.yaw);
        run(1000);
        EXPECT_TRUE(t->isVisible());
        EXPECT_EQ(irr::core::vector3df(at.x * 100 + c.x, 550, at.z * 100 + c.z), t->getPosition());
    }
}

TEST_F(SignTexts, OnlyReadableSignsShow)
{
    sign(10, 5, 7, 1, false); // standing, faces the views of yaw 135..225
    sign(20, 5, 7, 1, true);  // on a wall
    serverText({10, 5, 7}, "a");
    serverText({20, 5, 7}, "b");
    I_TextSec* standing = node({10, 5, 7});
    I_TextSec* onWall = node({20, 5, 7});
    ASSERT_TRUE(standing && onWall);
    struct Case {
        float ex, ey, ez, yaw;
        bool standingShown, wallShown;
    } cases[] = {
        {1000, 500, 700 + 1000, 180, true, false}, // exactly 1000 from the standing sign
        {1000, 500, 700 + 1001, 180, false, false},
        {1000, 500, 700 + 1000, 90, false, false}, // looking the other way
        {2000, 500, 700 + 600, 90, false, true},   // a wall sign reads from any side
        {2000, 500, 700 + 600, 300, false, true},
        {2000, 500, 700 + 1200, 300, false, false}, // too far
        {1000, 500, 700, 200, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ez) + " yaw " + std::to_string(c.yaw));
        eye(c.ex, c.ey, c.ez);
        look(c.yaw);
        run(1000);
        EXPECT_EQ(c.standingShown, standing->isVisible());
        EXPECT_EQ(c.wallShown, onWall->isVisible());
    }

    map.cubes.erase({20, 5, 7}); // the sign is dug away
    run(1000);
    EXPECT_FALSE(onWall->isVisible());
    EXPECT_TRUE(standing->isVisible());
}

TEST_F(SignTexts, ASecondTextForTheSameSignKeepsItsNodeInPlace)
{
    sign(10, 5, 7, 0, false);
    serverText({10, 5, 7}, "old");
    eye(1000, 500, 700);
    run(1000);
    I_TextSec* t = node({10, 5, 7});
    ASSERT_NE(nullptr, t);
    const irr::core::vector3df placed = t->getPosition();
    serverText({10, 5, 7}, "new");
    serverText({10, 5, 7}, ""); // an empty text changes nothing
    EXPECT_EQ(1u, player->signs_.size());
    EXPECT_EQ(t, node({10, 5, 7}));
    EXPECT_EQ(placed, t->getPosition());
    EXPECT_TRUE(t->isVisible());
}

TEST_F(SignTexts, TextsForPlacesOutsideTheWorldAreDropped)
{
    // Each of these used to be scaled to engine units (x 100) as it came.
    const pos_t<int> outside[] = {
        {INT32_MIN, 5, 7},  {INT32_MAX, 5, 7}, {10, INT32_MIN, 7}, {10, INT32_MAX, 7}, {10, 5, INT32_MIN},
        {10, 5, INT32_MAX}, {-1, 5, 7},        {16000, 5, 7},      {10, 160, 7},       {10, -1, 7},
    };
    for (const pos_t<int>& c : outside) {
        serverText(c, "x");
        EXPECT_EQ(nullptr, node(c)) << c.x << "," << c.y << "," << c.z;
    }
    EXPECT_TRUE(player->signs_.empty());
    run(1000); // the readable pass has nothing to place
    serverText({15999, 159, 15999}, "edge");
    EXPECT_NE(nullptr, node({15999, 159, 15999})) << "the last cube of the world still takes a text";
}

TEST_F(SignTexts, ATypedTextIsCommittedOnlyForTheSignBeingWritten)
{
    EXPECT_FALSE(player->setSignText(L"no sign")) << "nothing is being written";
    EXPECT_TRUE(player->signs_.empty());

    player->signPos_ = {3, 4, 5};
    EXPECT_TRUE(player->setSignText(L""));
    EXPECT_TRUE(player->signs_.empty()) << "an empty text makes no node";
    EXPECT_EQ(-1, player->signPos_.x) << "but ends the writing";

    player->signPos_ = {3, 4, 5};
    EXPECT_TRUE(player->setSignText(L"0123456789abcdefghijKLMNO"));
    EXPECT_EQ(1u, player->signs_.size());
    EXPECT_EQ(-1, player->signPos_.x);
    EXPECT_FALSE(player->setSignText(L"again")) << "one commit per sign";
}

} // namespace
