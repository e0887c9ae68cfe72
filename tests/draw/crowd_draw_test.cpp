// Creatures and other players end to end: the real network client, map layer,
// creature manager and player manager against the protocol test peer. The
// peer serves a small world and announces a crowd of creatures and players
// around the player, then moves it; the screenshot (test-output/crowd.png)
// must show a figure where each one stands. Also reports the frame time with
// 50 creatures and 20 players in view.
// And another player up close: announced in front of the camera (and not yet
// moved), it stands as a person, a head with a face (skin, dark eyes, hair
// above), a body, arms and legs down to the ground, in its plain clothes, with
// its name over its head (test-output/avatar.png).
#include "EngineScene.h"
#include "WorldDraw.h"

#include "engine/spirit/I_Spirit.h"
#include "net/NetSubInterfaces.h"
#include "player/PlayerMgr.h"
#include "player/SpiritMgr.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace irr;

namespace {

using namespace drawtest;

// How many pixels of the 9 x 9 patch around `at` differ between the pictures.
int changedAround(video::IImage* a, video::IImage* b, core::position2di at)
{
    int n = 0;
    for (int y = at.Y - 4; y <= at.Y + 4; ++y)
        for (int x = at.X - 4; x <= at.X + 4; ++x)
            if (x >= 0 && y >= 0 && x < 640 && y < 480 &&
                distance(a->getPixel(u32(x), u32(y)), b->getPixel(u32(x), u32(y))) > 30)
                ++n;
    return n;
}

class CrowdDraw : public drawtest::WorldDraw {};

} // namespace

TEST_F(CrowdDraw, CreaturesAndPlayersTheServerAnnouncesStandInTheWorld)
{
    useFreshUserFolder();
    runTasksFromRender();
    block_.engine = &engine_;
    ASSERT_TRUE(openWindow(L"crowd test")) << "no OpenGL window (is DISPLAY set?)";
    smgr_->setAmbientLight(video::SColorf(1, 1, 1));
    driver_->setFog(kSky, video::EFT_FOG_LINEAR, 8000.f, 16000.f, 0.f, false, false);
    scene::ICameraSceneNode* cam = makeCamera();
    cam->setInputReceiverEnabled(false);

    // An 8 x 8-chunk world; the player stands above its middle.
    ASSERT_NO_FATAL_FAILURE(connect({"--serve", "--world", "8", "--place", "6450", "7300", "6450"}));

    MapLayer& layer = makeLayer(3, cam, true);
    layer.init();
    auto* render = dynamic_cast<Render*>(layer.render());
    ASSERT_NE(nullptr, render);

    // The managers as the world makes and wires them.
    SpiritMgr spirits;
    spirits.cameraPosHook = [cam] { return cam->getAbsolutePosition(); };
    spirits.init();
    PlayerMgr players;
    players.init();
    I_SCENE* sceneMsgs = client_->getScene();
    ASSERT_NE(nullptr, sceneMsgs);
    sceneMsgs->regOnSpiritEnter([&](int id, int type, pos_t<int> p) { spirits.addSpirit(id, type, p); });
    sceneMsgs->regOnRecvMulSpiritMove([&](SpriteMove* list, int n) { spirits.moveSpirits(list, n); });
    sceneMsgs->regOnSpiritLeave([&](int id) { spirits.onSpiritLeave(id); });
    sceneMsgs->regOnPlayerEnter([&](playerEnterInfo e) { players.onPlayerEnter(e); });
    sceneMsgs->regOnPlayerLeave([&](int id) { players.onPlayerLeave(id); });
    sceneMsgs->regOnRecvMulPos([&](playerPos* list, int n) {
        for (int i = 0; i < n; ++i) {
            playerPos p;
            std::memcpy(&p, reinterpret_cast<const char*>(list) + std::size_t(i) * sizeof p, sizeof p);
            players.movePlayer(p);
        }
    });
    client_->getBackPack()->regOnPlayerCurEquipChange(
        [&](int id, int slot, int item) { players.onPlayerHold(id, slot, item); });

    core::vector3df centre(6450, 6800, 6450);
    client_->onPlayerPosSet = [&](pos_t<int> at, int) {
        cam->setPosition(core::vector3df(float(at.x) - 800, 7500, float(at.z) - 800));
        cam->setTarget(core::vector3df(float(at.x), 6500, float(at.z)));
        cam->updateAbsolutePosition();
        centre = core::vector3df(float(at.x), 6400, float(at.z));
        layer.FirstLeapToPos(at, 0);
    };
    std::vector<double> frameMs;
    auto frame = [&] {
        const auto t0 = Clock::now();
        engine_.drawFrame();
        const core::vector3df p = cam->getAbsolutePosition();
        render->publishCamera(p.X, p.Z);
        layer.eventUser(9, 0);
        engine_.postUserEvent(2, 16);
        timers_.update();
        main_.runAll();
        frameMs.push_back(msSince(t0));
    };
    ASSERT_TRUE(enterMap(frame)) << "the first load never ended";
    for (int i = 0; i < 60; ++i)
        frame();
    video::IImage* empty = engine_.createScreenShot();
    ASSERT_NE(nullptr, empty);

    // The crowd, standing on the ground around the player.
    peer_->command("crowd 12 6 6450 -1 6450");
    ASSERT_TRUE(peer_->waitFor([](const nlohmann::json& e) { return e.value("what", "") == "crowd"; },
                               int(kShortMs), frame));
    bool arrived = false;
    for (auto t0 = Clock::now(); !arrived && msSince(t0) < kShortMs;) {
        frame();
        arrived = spirits.find(1011) && players.find(2005) && players.find(2005)->getPosition().X != 0;
    }
    ASSERT_TRUE(arrived) << "the crowd never reached the managers";
    for (int i = 0; i < 30; ++i)
        frame();
    video::IImage* crowd = engine_.createScreenShot();
    ASSERT_NE(nullptr, crowd);
    keep(crowd, "crowd.png");

    // Every figure shows where it stands: its patch differs from the empty scene.
    scene::ISceneCollisionManager* coll = smgr_->getSceneCollisionManager();
    int shown = 0, inView = 0;
    auto check = [&](const core::vector3df& feet, float height) {
        const core::position2di at =
            coll->getScreenCoordinatesFrom3DPosition(feet + core::vector3df(0, height, 0), cam);
        if (at.X < 5 || at.Y < 5 || at.X > 635 || at.Y > 475)
            return;
        ++inView;
        if (changedAround(empty, crowd, at) >= 8)
            ++shown;
    };
    for (int id = 1000; id < 1012; ++id) {
        AnimalSprite* s = spirits.find(id);
        ASSERT_NE(nullptr, s);
        EXPECT_TRUE(s->current()->isVisible()) << id;
        check(s->current()->getPosition(), 20);
    }
    for (int id = 2000; id < 2006; ++id)
        check(players.getPlayerPos(id), 0); // a player's model stands on its hips
    std::printf("crowd: %d of %d figures in view show in the picture\n", shown, inView);
    EXPECT_GE(inView, 14);
    // A figure in a hollow between higher columns may be out of sight.
    EXPECT_GE(shown * 4, inView * 3) << "test-output/crowd.png";
    empty->drop();
    crowd->drop();

    // The crowd walks: the creatures leave their places, the players glide.
    const core::vector3df before = spirits.find(1000)->current()->getPosition();
    const core::vector3df playerBefore = players.getPlayerPos(2000);
    peer_->command("crowd move 150");
    bool moved = false;
    for (auto t0 = Clock::now(); !moved && msSince(t0) < kShortMs;) {
        frame();
        moved = spirits.find(1000)->current()->getPosition().X > before.X + 100 &&
                players.getPlayerPos(2000).X > playerBefore.X + 100;
    }
    EXPECT_TRUE(moved);

    // The frame time with 50 creatures and 20 players in view.
    peer_->command("crowd leave");
    peer_->command("crowd 50 20 6450 -1 6450");
    for (auto t0 = Clock::now(); !(spirits.find(1049) && players.find(2019)) && msSince(t0) < kShortMs;)
        frame();
    ASSERT_TRUE(spirits.find(1049) && players.find(2019));
    for (int i = 0; i < 30; ++i)
        frame();
    frameMs.clear();
    for (int i = 0; i < 200; ++i) {
        if (i % 20 == 0)
            peer_->command("crowd move 20");
        frame();
    }
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : sorted)
        sum += v;
    std::printf("frame with 50 creatures and 20 players in view (Xvfb, Mesa): mean %.2f ms, median %.2f ms, "
                "95th percentile %.2f ms\n",
                sum / double(sorted.size()), sorted[sorted.size() / 2], sorted[sorted.size() * 95 / 100]);
}

namespace persondraw {

bool skin(video::SColor c)
{
    return c.getRed() > 170 && c.getGreen() > 130 && c.getBlue() > 95 && c.getRed() > c.getBlue() + 40;
}
bool dark(video::SColor c) { return c.getRed() < 60 && c.getGreen() < 60 && c.getBlue() < 60; }
bool red(video::SColor c) { return c.getRed() > 180 && c.getGreen() < 80 && c.getBlue() < 80; }
bool green(video::SColor c)
{
    return c.getGreen() > 100 && c.getGreen() > c.getRed() + 40 && c.getGreen() > c.getBlue() + 20;
}

class AvatarDraw : public drawtest::EngineScene {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openScene(L"avatar test"));
        engine.setSkyLight(90);
    }
    // How many pixels of the rectangle pass the test.
    template <typename Test>
    static int count(video::IImage* image, core::recti r, Test test)
    {
        int n = 0;
        for (int y = r.UpperLeftCorner.Y; y < r.LowerRightCorner.Y; ++y)
            for (int x = r.UpperLeftCorner.X; x < r.LowerRightCorner.X; ++x)
                if (test(image->getPixel(u32(x), u32(y))))
                    ++n;
        return n;
    }
};

TEST_F(AvatarDraw, AnotherPlayerIsAPersonWithItsNameOverItFromItsAnnouncement)
{
    // The camera at a standing player's eyes looks at another player's eyes,
    // three cubes ahead; the ground (the camera's feet) lies 175 below.
    cam->setPosition({0, 0, 0});
    cam->setTarget({0, -40, 300});
    cam->updateAbsolutePosition();
    PlayerMgr players;
    players.init();
    video::IImage* empty = shot(nullptr);
    ASSERT_NE(nullptr, empty);

    playerEnterInfo e;
    e.playerId = 7;
    std::strncpy(e.name, "Ada", sizeof e.name);
    e.sex = 1;
    e.pos = {0, 0, 300}; // its eyes, level with the camera's
    players.onPlayerEnter(e);
    PlayerModel* ada = players.find(7);
    ASSERT_NE(nullptr, ada);
    video::IImage* person = shot("avatar.png");
    ASSERT_NE(nullptr, person);

    // Where the parts fall on the screen.
    scene::ISceneCollisionManager* coll = engine.device()->getSceneManager()->getSceneCollisionManager();
    auto screen = [&](float y) { return coll->getScreenCoordinatesFrom3DPosition({0, y, 300}, cam); };
    const core::position2di top = screen(10), eyes = screen(-12), chin = screen(-40), hips = screen(-95),
                            feet = screen(-175), name = screen(45);
    const int half = (chin.Y - top.Y) / 2 + 2; // the head is about as wide as it is high
    const core::recti head(eyes.X - half, top.Y, eyes.X + half, chin.Y);
    EXPECT_GT(count(person, head, skin), head.getArea() / 4) << "a face of skin";
    const core::recti eyeRow(eyes.X - half, eyes.Y - half / 3, eyes.X + half, eyes.Y + half / 3);
    EXPECT_GT(count(person, eyeRow, dark), 4) << "eyes in it";
    EXPECT_GT(count(person, core::recti(head.UpperLeftCorner.X, top.Y - half, head.LowerRightCorner.X, top.Y + 2),
                    [](video::SColor c) { return !skin(c); }),
              0);
    // The shirt (the plain clothes' green) from the chin to the hips, arms of
    // skin at its sides, legs down to the ground.
    const core::recti body(eyes.X - half, chin.Y + 2, eyes.X + half, hips.Y);
    EXPECT_GT(count(person, body, green), body.getArea() / 2) << "a body in its shirt";
    const int arm = half * 2;
    const core::recti hands(eyes.X - 2 * arm, hips.Y - (hips.Y - chin.Y) / 3, eyes.X + 2 * arm, hips.Y + 4);
    EXPECT_GT(count(person, hands, skin), 8) << "hands at the ends of the arms";
    const core::recti legs(eyes.X - half, hips.Y + 4, eyes.X + half, feet.Y - 2);
    EXPECT_GT(count(person, legs,
                    [&](video::SColor c) {
                        return c != empty->getPixel(u32(legs.getCenter().X), u32(legs.getCenter().Y));
                    }),
              legs.getArea() / 2)
        << "legs down to the ground";
    // Its name, red, above the head.
    const core::recti plate(name.X - 60, name.Y - 20, name.X + 60, name.Y + 20);
    EXPECT_LT(plate.LowerRightCorner.Y, top.Y + 4) << "the name over the head";
    EXPECT_GT(count(person, plate, red), 10) << "the name from the announcement on";
    empty->drop();
    person->drop();
}

} // namespace persondraw
