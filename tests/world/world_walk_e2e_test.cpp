// A long walk through the streamed world on the null driver: the real network
// client, map layer and renderer against the test peer. The camera walks 100
// chunks in a line; the chunks it leaves behind are unloaded, so the count of
// live chunks stays within the map's request square and the chunks released
// waiting for the render thread, however far it walks, the mesh nodes of the
// unloaded chunks go with them, and walking back asks the server for the
// chunks again.
#include "engine/render/BigSceneNode.h"
#include "support/StreamedWorld.h"
#include "world/Chunk.h"
#include "world/Map.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace streamtest;

TEST(WorldWalkE2e, ChunksLeftBehindAreUnloadedSoTheLiveCountStaysBounded)
{
    StreamedWorld w;
    ASSERT_TRUE(w.startEngine(irr::video::EDT_NULL));
    // 140 chunks along x; the walk starts over chunk (12, 12) and ends over chunk (112, 12).
    ASSERT_TRUE(w.connect(140, 19250));
    ASSERT_TRUE(w.firstLoad()) << "the first load never ended";
    ASSERT_TRUE(w.settle());

    // The square the map asks for: the view range (7) plus 6 on a side. Chunks
    // out of it wait at most for the release step (one per tick).
    const int range = 7;
    const int window = (range + 6) * (range + 6);
    const int startLive = Chunk::liveCount();
    const int startNodes = irr::scene::BigSceneNode::liveCount();
    const double startMb = platform::getResidentMemoryMB().value_or(0);
    std::printf("after the first load: %d live chunks, %d mesh nodes, %.0f MB resident\n", startLive, startNodes,
                startMb);

    int maxLive = 0, maxLiveLate = 0, maxNodesLate = 0;
    double quarterMb = 0;
    const int chunks = 100;
    const float speed = 1200.f; // units a second: a brisk run, three quarters of a chunk
    const int startCx = int(w.cam->getPosition().X) / 1600;
    while (int(w.cam->getPosition().X) / 1600 < startCx + chunks) {
        w.walk(1000, speed);
        const int walked = int(w.cam->getPosition().X) / 1600 - startCx;
        const int live = Chunk::liveCount();
        maxLive = std::max(maxLive, live);
        const int nodes = irr::scene::BigSceneNode::liveCount();
        if (walked >= 20) {
            maxLiveLate = std::max(maxLiveLate, live);
            maxNodesLate = std::max(maxNodesLate, nodes);
        }
        if (walked >= 25 && quarterMb == 0)
            quarterMb = platform::getResidentMemoryMB().value_or(0);
        Map* map = dynamic_cast<Map*>(w.layer->map());
        const MapInfo& win = w.layer->updater()->window();
        std::printf("  walked %d chunks: %d live, %d nodes, %d received, link %d, pending %zu busy %d window "
                    "%d,%d %dx%d\n",
                    walked, live, nodes, w.chunksReceived, int(w.client.linkState()), map ? map->pendingCount() : 0,
                    map ? int(map->requestBusy()) : -1, win.x, win.z, win.width, win.depth);
        std::fflush(stdout);
    }
    const double endMb = platform::getResidentMemoryMB().value_or(0);
    std::printf("walked %d chunks: at most %d live chunks (%d after the first 20 chunks), a window of %d; "
                "at most %d mesh nodes after the first 20 chunks; resident %.0f MB after 25 chunks, %.0f MB at "
                "the end\n",
                chunks, maxLive, maxLiveLate, window, maxNodesLate, quarterMb, endMb);
    // The request window, its unloaded-later margin and what waits for release.
    EXPECT_LE(maxLiveLate, 2 * window) << "chunks behind the walk are kept";
    // The shown square stays as large as it was after the first load; the
    // walk meshed some 900 chunks more, whose nodes would outnumber these
    // many times had they stayed.
    EXPECT_LE(maxNodesLate, 2 * startNodes) << "the meshes of unloaded chunks stay";

    // Back the way it came: the chunks there were unloaded, so they are asked for and received again.
    const int before = w.chunksReceived;
    w.walk(8000, -speed);
    std::printf("walking back 6 chunks asked for %d chunks\n", w.chunksReceived - before);
    EXPECT_GE(w.chunksReceived - before, 3 * (range + 2)) << "the chunks behind were never unloaded";
}
