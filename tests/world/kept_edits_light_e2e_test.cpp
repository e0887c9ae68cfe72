// Cubes a player placed in an earlier run come back inside the chunks the
// server sends, with the server's flags as it kept them. The map lights such
// a chunk like any other: the faces of a kept tower that open to the sky get
// the light of the open sky over the ground around it, not a shade of their
// own until something next to them changes. The real network client, map
// layer and renderer against the protocol test peer, on the null driver.
#include "support/StreamedWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

using namespace streamtest;

namespace {

// The peer's plain ground: columns of cubes 0 .. height - 1.
int groundHeight(int x, int z) { return 60 + (x * 7 + z * 3) % 5 + (x / 5 + z / 7) % 3; }

} // namespace

TEST(KeptEditsLight, AKeptTowerOpensToTheSkyLikeTheGroundAroundIt)
{
    // Five planks stacked on the ground at (200, 200), near where the player
    // arrives, kept by the peer from an earlier run.
    const int x = 200, z = 200, base = groundHeight(x, z), top = base + 4;
    const std::string world = testsupport::makeTempDir() + "/world.json";
    {
        std::ofstream f(world);
        f << "{\"version\": 1, \"edits\": [";
        for (int y = base; y <= top; ++y)
            f << (y > base ? ", " : "") << "[" << x << ", " << y << ", " << z << ", 5]";
        f << "]}";
    }
    StreamedWorld w;
    ASSERT_TRUE(w.startEngine(irr::video::EDT_NULL));
    ASSERT_TRUE(w.connect(24, 19250, {"--keep", world}));
    ASSERT_TRUE(w.firstLoad()) << "the first load never ended";
    ASSERT_TRUE(w.settle());
    for (int y = base; y <= top; ++y)
        ASSERT_TRUE(w.layer->getCube(x, y, z)->present()) << "the kept plank at height " << y;

    // The server marks the highest cube of each column as the one the sky
    // falls on: the ground's grass nearby, and the kept tower's top plank,
    // not the grass the tower stands on.
    const std::pair<int, int> columns[] = {{203, 203}, {196, 204}, {205, 197}};
    for (const auto& [cx, cz] : columns) {
        const int h = groundHeight(cx, cz);
        EXPECT_TRUE(w.layer->getCube(cx, h - 1, cz)->directBeam()) << "the ground's top at " << cx << ", " << cz;
        EXPECT_FALSE(w.layer->getCube(cx, h, cz)->present());
    }
    EXPECT_TRUE(w.layer->getCube(x, top, z)->directBeam()) << "the kept tower's top plank";
    EXPECT_FALSE(w.layer->getCube(x, base - 1, z)->directBeam()) << "the grass under the kept tower";

    // So the air across the top plank's four sides lies next to the open sky,
    // and the air over it three steps round the plank's edge (the light of
    // open sky does not fall through air the server left unmarked).
    const struct {
        int dx, dy, dz;
        const char* face;
        int level;
    } faces[] = {{1, 0, 0, "east", 1}, {-1, 0, 0, "west", 1}, {0, 0, 1, "south", 1}, {0, 0, -1, "north", 1},
                 {0, 1, 0, "top", 3}};
    for (const auto& f : faces) {
        const oCube* air = w.layer->getCube(x + f.dx, top + f.dy, z + f.dz);
        ASSERT_FALSE(air->present()) << f.face;
        EXPECT_EQ(f.level, air->skyLight()) << "the light on the kept plank's " << f.face << " face";
    }
}
