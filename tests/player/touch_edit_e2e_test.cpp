// Digging and placing by touches, end to end: touches injected into the
// engine's event receiver pass the on-screen controls, become the gestures'
// mouse events, reach the local player on the real map layer and network
// client, and the protocol test peer receives the edits and echoes them; a
// placed sign's written text goes to the peer, which keeps and echoes it.
#include "PlayerFixture.h"

#include "engine/camera/I_Camera.h"
#include "engine/input/I_TxtFrame.h"
#include "engine/node/I_TextSec.h"
#include "player/LieWen.h"
#include "ui/controls/OnScreenControls.h"
#include "world/LayerFixture.h"
#include "world/MapUpdate.h"

#include <irrlicht.h>

#include <chrono>
#include <cstring>
#include <cwchar>
#include <thread>
#include <fstream>

using namespace layertest;

namespace {

struct TouchEdits : Layer {
    void SetUp() override
    {
        Layer::SetUp();
        loadAround(10, 10, 2);
        layer->updater()->init(7, {int(camX), int(camY), int(camZ)});
        Plug::publish(svc::MapLayer, static_cast<I_MapLayer*>(layer.get())); // put back by publishLayer

        gEngine::useDriver(irr::video::EDT_NULL);
        gfx = std::make_unique<gEngine>();
        ASSERT_TRUE(gfx->init(1280, 720, L"test", false));
        engine.block.engine = gfx.get();
        publishEngine = std::make_unique<ScopedPublish>(svc::gEngine, static_cast<I_gEngine*>(gfx.get()));

        // The stick scheme is already chosen: no dialog.
        PlugContext* ctx = Plug::context();
        std::wcsncpy(oldWritable, ctx->writableDir, 511);
        const std::string dir = testsupport::makeTempDir() + "/";
        std::ofstream(dir + "user_option.xml") << "<set><operatorMethod>1</operatorMethod></set>";
        std::wcsncpy(ctx->writableDir, std::wstring(dir.begin(), dir.end()).c_str(), 511);

        player = std::make_unique<playertest::OpenPlayer>();
        player->start();
        player->pickSource = [this](int x, int y, PickHit& out) {
            if (x < 0 || y < 0)
                return false;
            out.cube = aimedAt;
            out.face = 4;
            out.onScreen = true;
            return true;
        };
        controls = std::make_unique<OnScreenControls>();
        controls->start();
        gfx->postUserEvent(10, 0);                            // the game starts: the player takes the mouse events
        feed(183, nettest::le32(0) + std::string(136, '\0')); // the main world
        ASSERT_TRUE(sent().empty());
    }
    void TearDown() override
    {
        controls.reset();
        player.reset();
        publishEngine.reset();
        std::wcsncpy(Plug::context()->writableDir, oldWritable, 511);
        Layer::TearDown();
        gfx.reset();
        gEngine::useDriver(irr::video::EDT_OPENGL);
    }
    void feed(int id, const std::string& payload)
    {
        std::string body = nettest::body(id, payload);
        client.parseMsg(body.data(), int(body.size()));
    }
    void touch(int event, int x, int y)
    {
        xEvent::xTouchInput t;
        t.Event = event;
        t.X = x;
        t.Y = y;
        gfx->receiver().onTouch(t);
    }
    // Engine frames and timers together, in 20 ms steps, with the posted tasks
    // and the network client's pump that ends every game frame.
    void play(int ms)
    {
        for (int t = 0; t < ms; t += 20) {
            frameMs += 20;
            gfx->device()->getSceneManager()->getRootSceneNode()->OnAnimate(frameMs);
            run(20, 20);
            engine.runTasks();
            client.update();
        }
    }
    // The peer's answer to what the client sent, the client pumped meanwhile
    // (frames held back behind a burst leave from its pump).
    std::optional<nlohmann::json> served(const char* what)
    {
        return peer.waitFor(
            [what](const nlohmann::json& e) { return e.value("ev", "") == "served" && e.value("what", "") == what; },
            nettest::kWaitMs, [this] { client.update(); });
    }

    ScopedPublish publishLayer{svc::MapLayer, static_cast<I_MapLayer*>(nullptr)};
    std::unique_ptr<gEngine> gfx;
    std::unique_ptr<ScopedPublish> publishEngine;
    std::unique_ptr<playertest::OpenPlayer> player;
    std::unique_ptr<OnScreenControls> controls;
    wchar_t oldWritable[512] = {0};
    pos_t<int> aimedAt{16800, 6300, 17000}; // the ground's top cube (168, 63, 170)
    irr::u32 frameMs = 50000;
};

} // namespace

TEST_F(TouchEdits, ATapPlacesAndALongPressDigsAndThePeerEchoesBoth)
{
    player->setCurItem(1);
    ASSERT_EQ(1, player->getCurItem().type) << "the build's item table: stone is a cube";

    // A tap on the ground: the held cube goes on top of it.
    touch(xEvent::TOUCH_PRESSED_DOWN, 800, 300);
    play(60);
    touch(xEvent::TOUCH_LEFT_UP, 801, 300);
    auto placed = served("insert echo"); // the peer took message 12 and echoed it (138)
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(168, placed->value("x", -1));
    EXPECT_EQ(64, placed->value("y", -1));
    EXPECT_EQ(170, placed->value("z", -1));
    EXPECT_TRUE(layer->getCube(168, 64, 170)->present());

    // A long press on another ground cube: the crack runs its stages on the
    // engine's clock, and the next dig step removes the cube.
    aimedAt = {16800, 6300, 17200};
    touch(xEvent::TOUCH_PRESSED_DOWN, 700, 300);
    play(300);
    ASSERT_NE(nullptr, player->lieWen_);
    EXPECT_TRUE(player->lieWen_->running()) << "the long press started the crack";
    for (int t = 0; t < 8000 && layer->getCube(168, 63, 172)->present(); t += 200)
        play(200);
    touch(xEvent::TOUCH_LEFT_UP, 700, 300);
    EXPECT_FALSE(layer->getCube(168, 63, 172)->present()) << "the cube was dug";
    auto dug = served("dig echo"); // message 13, echoed as 139
    ASSERT_TRUE(dug.has_value());
    EXPECT_EQ(168, dug->value("x", -1));
    EXPECT_EQ(63, dug->value("y", -1));
    EXPECT_EQ(172, dug->value("z", -1));
    EXPECT_EQ(172, LieWen::finishedCube.z);
}

TEST_F(TouchEdits, EditsMadeWhileTheServerReadsNothingForTwoSecondsAllArriveInOrder)
{
    player->setCurItem(1);
    // The server stops reading while the link is busy: a large frame fills
    // the socket's buffers and forty more the link's queue.
    ASSERT_TRUE(peer.take("stall"));
    const auto held = std::chrono::steady_clock::now();
    std::vector<char> big(nettest::stallingFrameSize(), 'q');
    ASSERT_TRUE(client.sendNamedMsg(L"big", big.data(), int(big.size())));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(client.sendCmd(L"心跳", nullptr));

    // A tap places, a long press digs, another tap places: each shows at once.
    touch(xEvent::TOUCH_PRESSED_DOWN, 800, 300);
    play(60);
    touch(xEvent::TOUCH_LEFT_UP, 801, 300);
    ASSERT_TRUE(layer->getCube(168, 64, 170)->present());
    aimedAt = {16800, 6300, 17200};
    touch(xEvent::TOUCH_PRESSED_DOWN, 700, 300);
    for (int t = 0; t < 8000 && layer->getCube(168, 63, 172)->present(); t += 200)
        play(200);
    touch(xEvent::TOUCH_LEFT_UP, 700, 300);
    ASSERT_FALSE(layer->getCube(168, 63, 172)->present());
    aimedAt = {16800, 6300, 17400};
    play(300); // a while after the dig, so the tap is no dig step
    touch(xEvent::TOUCH_PRESSED_DOWN, 800, 300);
    play(60);
    touch(xEvent::TOUCH_LEFT_UP, 801, 300);
    ASSERT_TRUE(layer->getCube(168, 64, 174)->present());
    EXPECT_GE(client.backlogFrames(), 3u) << "the full link took the edits";

    // Two seconds of the game going on (the frame loop pumps the client)
    // before the server reads again.
    while (std::chrono::steady_clock::now() - held < std::chrono::seconds(2)) {
        play(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    peer.command("resume");
    std::vector<std::string> edits;
    auto edit = [&](const char* what) {
        return peer.waitFor(
            [&](const nlohmann::json& e) {
                const std::string ev = e.value("ev", ""), w = e.value("what", "");
                if (ev != "served" || (w != "insert echo" && w != "dig echo"))
                    return false;
                edits.push_back(w + " " + std::to_string(e.value("x", -1)) + "," + std::to_string(e.value("y", -1)) +
                                "," + std::to_string(e.value("z", -1)));
                return w == what;
            },
            30000, [this] { play(20); });
    };
    ASSERT_TRUE(edit("insert echo"));
    ASSERT_TRUE(edit("dig echo"));
    ASSERT_TRUE(edit("insert echo"));
    EXPECT_EQ((std::vector<std::string>{"insert echo 168,64,170", "dig echo 168,63,172", "insert echo 168,64,174"}),
              edits);
    EXPECT_EQ(0u, client.backlogFrames());
}

TEST_F(TouchEdits, APlacedSignTakesTheWrittenTextAndThePeerEchoesIt)
{
    ASSERT_NE(nullptr, gfx->createCamera());
    auto pump = [this] {
        client.update();
        play(20);
    };
    auto signText = [&](int x) {
        return peer.waitFor(
            [x](const nlohmann::json& e) {
                return e.value("ev", "") == "served" && e.value("what", "") == "sign" && e.value("x", -1) == x;
            },
            30000, pump);
    };
    auto nodeAt = [this](pos_t<int> c) -> I_TextSec* {
        auto it = player->signs_.find(c);
        return it == player->signs_.end() ? nullptr : it->second;
    };

    // A tap places the held sign; the text typed for it goes to the server,
    // cut to 20 characters, and the server's echo shows on the sign.
    player->setCurItem(1008);
    touch(xEvent::TOUCH_PRESSED_DOWN, 800, 300);
    play(60);
    touch(xEvent::TOUCH_LEFT_UP, 801, 300);
    ASSERT_TRUE(served("insert echo").has_value());
    const pos_t<int> at{168, 64, 170};
    ASSERT_EQ(1008, layer->getCube(at.x, at.y, at.z)->type());
    EXPECT_TRUE(player->setSignText(L"告示牌上的字一二三四五六七八九十甲乙丙丁戊己庚辛壬"));
    auto echoed = signText(168);
    ASSERT_TRUE(echoed.has_value()) << "the peer kept and echoed the text";
    EXPECT_EQ("告示牌上的字一二三四五六七八九十甲乙丙丁", echoed->value("text", ""));
    EXPECT_EQ(64, echoed->value("y", -1));
    EXPECT_EQ(170, echoed->value("z", -1));
    ASSERT_NE(nullptr, nodeAt(at));

    // Standing in front of it, the next pass shows the text.
    player->setCurItem(-1);
    I_Camera* cam = gfx->getCamera();
    cam->setPosition(16850, 6450, 16850);
    cam->setRotation(0, 0, 0); // facing the way a sign of direction 0 faces
    for (int t = 0; t < 3000 && !nodeAt(at)->isVisible(); t += 20)
        play(20);
    EXPECT_TRUE(nodeAt(at)->isVisible());

    // A tap on the sign with nothing placeable in hand opens the editor; its
    // Return sends the new text, and the same node takes the echo.
    aimedAt = {16800, 6400, 17000};
    touch(xEvent::TOUCH_PRESSED_DOWN, 800, 300);
    play(60);
    touch(xEvent::TOUCH_LEFT_UP, 801, 300);
    ASSERT_NE(nullptr, player->signFrame_) << "the sign editor opened";
    I_TextSec* node = nodeAt(at);
    player->signFrame_->onTxtDone(L"welcome");
    auto again = signText(168);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ("welcome", again->value("text", ""));
    EXPECT_EQ(node, nodeAt(at));
    EXPECT_EQ(1u, player->signs_.size());

    // A text the server sends on its own makes a node of its own.
    peer.command("sign 160 64 160 路口");
    ASSERT_TRUE(signText(160).has_value());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!nodeAt({160, 64, 160}) && std::chrono::steady_clock::now() < deadline) {
        pump();
        std::this_thread::yield();
    }
    EXPECT_NE(nullptr, nodeAt({160, 64, 160}));
}

TEST_F(TouchEdits, TheServerDecidesAChestsCodeAndJudgesEveryCodeSent)
{
    // The peer starts every chest with its own setting's code, 0000; the
    // client only ever sends what the player typed.
    std::vector<std::pair<std::string, int>> replies;
    for (const wchar_t* name : {L"检查箱子密码", L"修改箱子密码", L"修改箱子密码_强制"})
        client.regNetCallback(
            name,
            [&replies, name](void* data, int length) {
                std::int32_t result = -1;
                if (data && length >= 4)
                    std::memcpy(&result, data, 4);
                replies.emplace_back(wideToUtf8(name), result);
            },
            9301);
    // The answer to the latest request: the peer's verdict, then its reply
    // on the wire, waited for on the real clock.
    size_t answered = 0;
    auto judged = [&] {
        auto e = peer.waitFor(
            [](const nlohmann::json& e) {
                return e.value("ev", "") == "served" && e.value("what", "") == "box code";
            },
            30000,
            [this] {
                client.update();
                play(20);
            });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (e && replies.size() <= answered && std::chrono::steady_clock::now() < deadline) {
            client.update();
            play(20);
            std::this_thread::yield();
        }
        if (!e || replies.size() <= answered)
            return -2;
        return replies[answered++].second;
    };

    // Two chests placed by taps, each opened by a tap with nothing in hand.
    std::vector<int> ids;
    for (int z : {170, 172}) {
        aimedAt = {16800, 6300, z * 100};
        player->setCurItem(4003);
        touch(xEvent::TOUCH_PRESSED_DOWN, 800, 300);
        play(60);
        touch(xEvent::TOUCH_LEFT_UP, 801, 300);
        ASSERT_TRUE(served("insert echo").has_value());
        ASSERT_EQ(4003, layer->getCube(168, 64, z)->type());
        player->setCurItem(-1);
        aimedAt = {16800, 6400, z * 100};
        touch(xEvent::TOUCH_PRESSED_DOWN, 800, 300);
        play(60);
        touch(xEvent::TOUCH_LEFT_UP, 801, 300);
        auto box = served("box");
        ASSERT_TRUE(box.has_value()) << "the tap opened the chest";
        ids.push_back(box->value("id", 0));
    }
    ASSERT_NE(ids[0], ids[1]);

    I_BACK_PACK* bag = client.getBackPack();
    const std::int32_t start[4] = {0, 0, 0, 0}, guess[4] = {5, 2, 1, 8}, mine[4] = {4, 7, 1, 1};
    EXPECT_EQ(0, (bag->checkBoxPassword(ids[0], guess), judged())) << "no built-in code opens a chest";
    EXPECT_EQ(1, (bag->checkBoxPassword(ids[0], start), judged())) << "the server's starting code does";
    EXPECT_EQ(0, (bag->changeBoxPassword(ids[0], guess, mine), judged())) << "a change needs the right code";
    EXPECT_EQ(1, (bag->changeBoxPassword(ids[0], start, mine), judged()));
    EXPECT_EQ(0, (bag->checkBoxPassword(ids[0], start), judged())) << "the old code no longer opens it";
    EXPECT_EQ(1, (bag->checkBoxPassword(ids[0], mine), judged()));
    EXPECT_EQ(0, (bag->checkBoxPassword(ids[1], mine), judged())) << "another chest keeps its own code";
    EXPECT_EQ(1, (bag->checkBoxPassword(ids[1], start), judged()));
    EXPECT_EQ(0, (bag->checkBoxPassword(12345, start), judged())) << "a chest the server never opened";
    EXPECT_EQ(1, (bag->changeBoxPassword(ids[0], nullptr, nullptr), judged())) << "the forced reset";
    EXPECT_EQ(1, (bag->checkBoxPassword(ids[0], start), judged()));
    client.unregNetCallback(L"检查箱子密码", 9301);
    client.unregNetCallback(L"修改箱子密码", 9301);
    client.unregNetCallback(L"修改箱子密码_强制", 9301);
}
