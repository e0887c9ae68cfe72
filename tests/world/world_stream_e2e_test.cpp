// The streamed world on the null driver: the same road as the drawing test
// (network client, map layer, renderer, test peer) without any GL cost, so
// its figures show what the load and the stream cost in themselves.
#include "support/StreamedWorld.h"

#include <gtest/gtest.h>

using namespace streamtest;

TEST(WorldStreamE2e, TheFirstLoadShowsTheKeptSquareAndTheWalkStreamsOnTheNullDriver)
{
    StreamedWorld w;
    ASSERT_TRUE(w.startEngine(irr::video::EDT_NULL));
    ASSERT_TRUE(w.connect());
    ASSERT_TRUE(w.firstLoad()) << "the first load never ended";
    w.load.print();
    // Every chunk of the square was attached, none of them more than twice.
    EXPECT_EQ(81u, w.load.chunks);
    EXPECT_LE(w.load.builds, 2 * 81);
    for (int x = 8; x <= 16; ++x)
        for (int z = 8; z <= 16; ++z)
            EXPECT_TRUE(w.layer->updater()->isChunkShown({short(x), 0, short(z)})) << x << "," << z;
    EXPECT_TRUE(w.block.threadedRender);

    ASSERT_TRUE(w.settle());
    w.walk(6000, 430.f).print();
    // Two and a half chunks along x: the square has followed the camera.
    const int camCx = int(w.cam->getPosition().X) / 1600;
    std::printf("walked to chunk x %d; %zu chunks shown\n", camCx, w.layer->updater()->shownCount());
    EXPECT_GE(camCx, 13);
    // Standing still, the square around the camera fills in.
    auto squareShown = [&] {
        for (int x = camCx - 4; x <= camCx + 4; ++x)
            for (int z = 8; z <= 16; ++z)
                if (!w.layer->updater()->isChunkShown({short(x), 0, short(z)}))
                    return false;
        return true;
    };
    for (auto t0 = Clock::now(); !squareShown() && msSince(t0) < kLongMs;)
        w.frame();
    EXPECT_TRUE(squareShown());
}
