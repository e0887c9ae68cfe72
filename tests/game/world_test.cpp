// The world module: the game start, the connection and login, the placement,
// the first load, the server handlers, the hooks, commands, options,
// application events and day light.
#include "core/config/UserOptions.h"
#include "game/WorldFixture.h"

#include <cstdint>
#include <ICameraSceneNode.h>

namespace worldgame {

namespace {

// The object goes out as the bytes it holds in memory, so the size passed must cover the whole of
// it; for the two players of message 141 that is the size of the array, not of one element.
std::string payloadOf(const void* p, std::size_t size) { return nettest::bytesOf(p, size); }

// The read stops at the end of the field even when no terminator is found, so a name that fills
// the field can still be compared.
std::string gbkName(const LocPlayerInfo& info)
{
    return std::string(info.name, strnlen(info.name, sizeof info.name));
}

} // namespace

// ---- the game start

TEST_F(WorldTest, StartCreatesAndWiresTheModulesInOrderThenConnects)
{
    start();

    const auto& j = d.journal;
    // Only the relative order counts: other calls may stand between these in the journal. The
    // map's init comes before the connection, so the map layer is set up before the server can
    // send a placement.
    const std::vector<std::string> order = {"CameraEx::start",
                                            "LocPlayer::start",
                                            "SpiritMgr::init",
                                            "PlayerMgr::init",
                                            "NetClient::init",
                                            "FightBase::Start",
                                            "MapLayer::init 7",
                                            "LocPlayer::setCurItem 4001",
                                            "NetClient::start game.test 4321"};
    // Starting from -1 lets the first call stand at index 0. The check for a found call is an
    // ASSERT, because going on with a negative index would make the later order checks
    // meaningless.
    int last = -1;
    for (const auto& call : order) {
        const int at = j.indexOf(call);
        ASSERT_GE(at, 0) << call;
        EXPECT_GT(at, last) << call << " out of order";
        last = at;
    }
    EXPECT_TRUE(bool(engine->isCubePassable));
    EXPECT_TRUE(bool(engine->onPlayerFall));
    EXPECT_NE(nullptr, Plug::find(svc::DataCenter));
    EXPECT_NE(nullptr, Plug::find(svc::MapLayer));
    EXPECT_NE(nullptr, Plug::find(svc::UpdateInfo));
    EXPECT_NE(nullptr, Plug::find(svc::CameraEx));
    EXPECT_NE(nullptr, Plug::find(svc::OptCube));
    EXPECT_NE(nullptr, Plug::find(svc::LocPlayer));
    // The published service must be the fixture's own map layer; otherwise the hooks checked below
    // would sit on an object that the world does not use.
    EXPECT_EQ(static_cast<I_MapLayer*>(&d.map), Plug::find(svc::MapLayer));
    EXPECT_TRUE(bool(d.ui.selectItemHook) && bool(d.ui.renameHook) && bool(d.ui.closeHook));
    EXPECT_TRUE(bool(d.fight.getCurItem) && bool(d.fight.isOutOfSafeZone));
    EXPECT_TRUE(bool(d.map.onFirstLoadDone) && bool(d.map.onLeapDone));

    // The map layer's leap hook reaches the camera controller.
    d.map.onLeapDone();
    EXPECT_TRUE(j.has("CameraEx::onLeapMapDone"));

    // The first load's bus message is answered with the items update.
    int updates = 0;
    bus.regMsg(
        L"_msg_world_items_update", [&](boost::any&) { ++updates; }, 0, false, nullptr);
    boost::any empty;
    // The id is looked up by the message's name. It is 0 as long as nobody listens, as the start
    // without the fight module shows, so this send also depends on the world having registered its
    // handler.
    bus.sendMsg(bus.getMsgId(L"_msg_game_camera_start"), empty);
    EXPECT_EQ(1, updates);

    // A second start does nothing: there is one game per process.
    start("other.test", 1);
    EXPECT_EQ(1, j.count("NetClient::start game.test 4321"));
    EXPECT_FALSE(j.has("NetClient::start other.test 1"));
}

TEST_F(WorldTest, TheEngineHooksAreSetBeforeTheCameraIsMade)
{
    // The hooks are sampled while the camera starts, since a look after start() could not tell
    // which came first. The flag begins as false, so the test also fails if the camera is never
    // started.
    bool set = false;
    d.camera.onStart = [&] { set = bool(engine->isCubePassable) && bool(engine->onPlayerFall); };
    start();
    EXPECT_TRUE(set);
}

TEST_F(WorldTest, WithoutTheFightModuleTheMapIsNotStartedAndNothingConnects)
{
    // This must be set before start(), which looks for the module while it wires the others. The
    // network client's init comes earlier in the order, so it is still in the journal, while the
    // map's init and the connection are not.
    d.fightMissing = true;
    start();
    EXPECT_TRUE(d.journal.has("NetClient::init"));
    EXPECT_FALSE(d.journal.has("MapLayer::init 7"));
    EXPECT_FALSE(d.journal.has("NetClient::start game.test 4321"));
    EXPECT_EQ(0, bus.getMsgId(L"_msg_game_camera_start")); // nobody listens for it
}

TEST(WorldGame, OptionsSetTheViewRangeAndThePlayMode)
{
    struct Case {
        const char* options;
        const char* mapInit;
        bool localMap, netMode;
    };
    // The map gets the option less 2: 9 gives 7 and 5 gives 3. The local map option sets the two
    // play mode flags opposite to each other; without an options file both stay false and the map
    // gets 0.
    const Case cases[] = {
        {"<visibility>9</visibility><is_local_map>0</is_local_map>", "MapLayer::init 7", false, true},
        {"<visibility>5</visibility><is_local_map>1</is_local_map>", "MapLayer::init 3", true, false},
        {nullptr, "MapLayer::init 0", false, false}, // no options file: nothing changes
    };
    for (const auto& c : cases) {
        // Each case needs a new Game, because a second start on the same one does nothing.
        Game g;
        if (c.options)
            g.userOptions(c.options);
        else
            std::remove((g.docs_ + "user_option.xml").c_str());
        useroptions::open(); // read at start-up, as the program does
        g.start();
        EXPECT_TRUE(g.d.journal.has(c.mapInit)) << c.mapInit;
        EXPECT_EQ(c.localMap, g.block.localMap) << c.mapInit;
        EXPECT_EQ(c.netMode, g.block.netMode) << c.mapInit;
    }
}

// A view range the game cannot be played with (the player's file says -7, or
// nothing) is the shipped one when the world starts: the map asks for ground.
TEST(WorldGame, AViewRangeOutOfRangeOrMissingIsTheShippedOne)
{
    // The first text holds a number outside the range, the second has no visibility entry at all;
    // both must end at the same value.
    for (const char* options : {"<visibility>-7</visibility>", "<language>en</language>"}) {
        Game g;
        g.userOptions(options);
        g.start();
        EXPECT_TRUE(g.d.journal.has("MapLayer::init 3")) << options; // the shipped 5, less 2
    }
}

// The fog is clear near the player and closed where the streamed ground may
// end: the shown square reaches (view range + 1) / 2 chunks (1600 units each)
// past the player's own chunk, at least one.
TEST(WorldGame, TheFogClosesWhereTheShownGroundMayEnd)
{
    struct Case {
        const char* options;
        float start, end;
    };
    // View range 3 gives (3 + 1) / 2 = 2 chunks, so the fog closes at 2 * 1600 = 3200. In each row
    // it begins at two fifths of that distance: 0.4 * 3200 = 1280. View range 1 gives one chunk,
    // hence 640 and 1600.
    const Case cases[] = {
        {"<visibility>5</visibility>", 1280, 3200}, // view range 3
        {"<visibility>9</visibility>", 2560, 6400}, // 7
        {"<visibility>3</visibility>", 640, 1600},  // 1
        {"<visibility>0</visibility>", 1280, 3200}, // out of range: the shipped 5
    };
    for (const auto& c : cases) {
        Game g;
        g.userOptions(c.options);
        useroptions::open();
        g.start();
        irr::video::SColor colour;
        irr::video::E_FOG_TYPE type;
        irr::f32 start = 0, end = 0, density = 0;
        bool pixel = false, range = false;
        // The values are read back from the video driver, which is what the scene is drawn with.
        // The driver fills in the variables through references, so the zeros set above would fail
        // the comparison if no fog had been set.
        g.engine->device()->getVideoDriver()->getFog(colour, type, start, end, density, pixel, range);
        EXPECT_FLOAT_EQ(c.start, start) << c.options;
        EXPECT_FLOAT_EQ(c.end, end) << c.options;
    }
}

// ---- connection, login and heartbeat

TEST(WorldGame, ConnectionOutcomeDecidesLoginAndHeartbeat)
{
    struct Case {
        const char* what;
        bool connected;
        bool numberThrows;
        const char* account;
        std::vector<std::string> states;
        bool login;
    };
    // In the row with the bad number the success is shown first and the failure after it, because
    // the number is only asked for once the connection stands. The list of states is therefore
    // compared in order, not just by its last entry.
    const std::vector<Case> cases = {
        {"connected", true, false, "player1", {"StartUI::showConnectState 1"}, true},
        {"refused", false, false, "player1", {"StartUI::showConnectState 0"}, false},
        // The start screen's number is no number: no login, and the player sees a failed connection.
        {"bad number",
         true,
         true,
         "player1",
         {"StartUI::showConnectState 1", "StartUI::showConnectState 0"},
         false},
        {"no account", true, false, "", {"StartUI::showConnectState 1"}, false},
    };
    for (const auto& c : cases) {
        Game g;
        g.userOptions(std::string("<角色名>小明</角色名><main_account>") + c.account + "</main_account>");
        // Both the options and this switch must be in place before the connection outcome arrives,
        // because the login follows within that call.
        g.d.startScreen.numberThrows = c.numberThrows;
        g.start();
        g.client.onConnect(c.connected);
        EXPECT_EQ(c.states, g.d.journal.starting("StartUI::showConnectState")) << c.what;
        EXPECT_EQ(c.login, g.d.journal.has("NetClient::login 10086")) << c.what;
        // Counting by the prefix also catches a login sent with another number, which the check
        // for 10086 alone would let through.
        EXPECT_EQ(c.login ? 1u : 0u, g.d.journal.starting("NetClient::login").size()) << c.what;

        // The heartbeat comes every 5 seconds after the login: none by 4990 ms, the first by 5010
        // ms and the second by 10010 ms. Without a login the count must stay 0 through the same
        // time.
        g.frames(4990);
        EXPECT_EQ(0, g.d.journal.count("NetClient::sendCmd 心跳")) << c.what;
        g.frames(20);
        EXPECT_EQ(c.login ? 1 : 0, g.d.journal.count("NetClient::sendCmd 心跳")) << c.what;
        g.frames(5000);
        EXPECT_EQ(c.login ? 2 : 0, g.d.journal.count("NetClient::sendCmd 心跳")) << c.what;
    }
}

// ---- placement and start point

TEST_F(WorldTest, PlacementMovesTheCameraRecordsThePlayerAndStartsTheFirstLoad)
{
    start();
    client.onConnect(true);
    // This value is set before the placement to show that recording the player in the shared store
    // keeps it: the shared record must hold 1 next to the new player id.
    dataCenter()->setLocPlayerExtra(1);
    int announced = 0;
    bus.regMsg(
        L"_msg_locPlayerId", [&](boost::any& a) { announced = get<int>(a); }, 0, false, nullptr);

    client.place(77, 12050, 8070, 330);

    const irr::core::vector3df cam = engine->getCamera()->getPosition();
    EXPECT_FLOAT_EQ(12050.f, cam.X);
    EXPECT_FLOAT_EQ(8070.f, cam.Y);
    EXPECT_FLOAT_EQ(330.f, cam.Z);
    const pos_t<int> startPos = world->getStartPos();
    // A cube is 100 units wide and the start point counts whole cubes: 12050 gives 120, 8070 gives
    // 80 and 330 gives 3. The camera and the first load keep the exact units.
    EXPECT_EQ((pos_t<int>{120, 80, 3}), startPos);

    EXPECT_EQ(77, world->localPlayerInfo().playerId);
    EXPECT_EQ(wideToGbk(L"小明"), gbkName(world->localPlayerInfo()));
    const LocPlayerInfo shared = dataCenter()->getLocPlayerInfo();
    EXPECT_EQ(77, shared.playerId);
    EXPECT_EQ(1, shared.extra);
    EXPECT_EQ(wideToGbk(L"小明"), gbkName(shared));
    EXPECT_TRUE(d.journal.has("MapLayer::FirstLeapToPos 12050 8070 330 77"));
    EXPECT_EQ(77, announced);
    // The camera controller holds the player there until its ground is shown.
    EXPECT_TRUE(d.journal.has("CameraEx::placeAt 12050 8070 330"));
}

TEST_F(WorldTest, AnEmptyRoleNameStillStartsTheFirstLoad)
{
    // These options leave out the role name but keep the account, so the login still goes through
    // and only the name is empty when the placement comes.
    userOptions("<main_account>player1</main_account>");
    start();
    client.onConnect(true);
    client.place(5, 100, 200, 300);
    EXPECT_EQ("", gbkName(world->localPlayerInfo()));
    EXPECT_TRUE(d.journal.has("MapLayer::FirstLeapToPos 100 200 300 5"));
}

TEST_F(WorldTest, ALongRoleNameIsCutAtACharacterBoundaryIntoItsField)
{
    // 40 two-byte characters are 80 GBK bytes; 35 of them fill 70 of the 71 bytes.
    std::string name;
    for (int i = 0; i < 40; ++i)
        name += "龙";
    userOptions("<角色名>" + name + "</角色名><main_account>player1</main_account>");
    start();
    client.onConnect(true);
    client.place(5, 100, 200, 300);
    const LocPlayerInfo info = dataCenter()->getLocPlayerInfo();
    EXPECT_EQ(wideToGbk(std::wstring(35, L'龙')), gbkName(info));
    // The text may take bytes 0 to 70. A 36th character would need bytes 70 and 71, so it is left
    // out whole and byte 70 is already zero, rather than holding half a character.
    EXPECT_EQ('\0', info.name[70]);
}

TEST(WorldRules, RoleNameFieldsEndOnACharacterBoundaryWithinSeventyOneBytes)
{
    struct Case {
        std::wstring name;
        std::string field;
    };
    // The limit is 71 bytes of text. One letter plus 35 two-byte characters makes 1 + 70 = 71 and
    // fits exactly; two letters plus 35 would make 72, so only 34 stay and the field ends at 2 +
    // 68 = 70.
    const std::vector<Case> cases = {
        {L"", ""},
        {L"小明", wideToGbk(L"小明")},
        {std::wstring(100, L'a'), std::string(71, 'a')},
        {std::wstring(40, L'龙'), wideToGbk(std::wstring(35, L'龙'))},
        {L"a" + std::wstring(40, L'龙'), "a" + wideToGbk(std::wstring(35, L'龙'))}, // exactly 71
        {L"ab" + std::wstring(40, L'龙'), "ab" + wideToGbk(std::wstring(34, L'龙'))},
    };
    for (const auto& c : cases) {
        char field[72];
        // The field is filled with a letter first, so that a terminator can only be there if the
        // function wrote it. Its 72 bytes are the 71 of text and the closing zero.
        std::memset(field, 'x', sizeof field);
        worldrules::roleNameField(c.name, field);
        EXPECT_EQ(c.field, std::string(field, strnlen(field, sizeof field))) << wideToUtf8(c.name);
        EXPECT_EQ('\0', field[71]);
    }
}

TEST_F(WorldTest, APlacementOutsideTheWorldIsDropped)
{
    start();
    client.onConnect(true);
    client.place(77, 12050, 8070, 330);
    const pos_t<int> before = world->getStartPos();
    // The good placement above has already started a first load. Its entry is cleared here so that
    // the check at the end sees only what the bad placements caused.
    d.journal.calls.clear();
    // Each used to reach the camera, and the start point's float-to-int conversion.
    const pos_t<int> outside[] = {{INT32_MAX, 8000, 8000}, {INT32_MIN, 8000, 8000}, {8000, INT32_MAX, 8000},
                                  {8000, INT32_MIN, 8000}, {8000, 8000, INT32_MAX}, {8000, 8000, INT32_MIN},
                                  {-1, 8000, 8000},        {1600001, 8000, 8000}};
    for (const pos_t<int>& p : outside) {
        // These come with player id 78 instead of 77, so a placement that was dropped only in part
        // would show up in the local player's record as well as in the camera or the start point.
        client.place(78, p.x, p.y, p.z);
        EXPECT_FLOAT_EQ(12050.f, engine->getCamera()->getPosition().X) << p.x << "," << p.y << "," << p.z;
    }
    EXPECT_EQ(before, world->getStartPos());
    EXPECT_EQ(77, world->localPlayerInfo().playerId);
    EXPECT_TRUE(d.journal.starting("MapLayer::FirstLeapToPos").empty());
}

TEST_F(WorldTest, TheStartPointIsTheCameraInWholeCubesTowardZero)
{
    start();
    engine->getCamera()->setPosition(150.7f, 820.2f, 99.9f);
    world->setStartPos(nullptr);
    // Each coordinate is divided by 100 and cut: 150.7 gives 1, 820.2 gives 8 and 99.9 gives 0. A
    // null argument means that the point is taken from the camera.
    EXPECT_EQ((pos_t<int>{1, 8, 0}), world->getStartPos());
    // This is beyond the largest 32-bit int (2147483647), so converting it would have no defined
    // result. The start point must keep its former value instead.
    engine->getCamera()->setPosition(3.0e9f, 820.2f, 99.9f);
    world->setStartPos(nullptr);
    EXPECT_EQ((pos_t<int>{1, 8, 0}), world->getStartPos()) << "a camera off the world leaves the start point";
    const pos_t<int> given{3, 4, 5};
    // A point passed in is already in whole cubes and is stored as it is, without the division
    // that the camera's position goes through.
    world->setStartPos(&given);
    EXPECT_EQ(given, world->getStartPos());
}

// ---- the first load

TEST_F(WorldTest, TheFirstLoadSwitchesOnInputFightingUpdatesMusicAndEntersTheScene)
{
    start();
    d.journal.calls.clear();
    d.map.onFirstLoadDone();
    const std::vector<std::string> expected = {"Knapsack::RegisterEvent",       "FightBase::registMouseEvent",
                                               "LocPlayer::onMapFirstLoadDone", "UpdateInfo::setState 1",
                                               "UpdateInfo::startTimer",        "Sound::playBgm"};
    // The whole journal is compared, so the order counts and an additional call fails the test
    // too. The command for entering the scene is not among these calls, because it is sent later.
    EXPECT_EQ(expected, d.journal.calls);
    // The scene is entered 3 seconds after the first load: nothing has been sent by 2990 ms, and
    // exactly one command has gone out by 3030 ms.
    frames(2990);
    EXPECT_FALSE(d.journal.has("NetClient::sendCmd 进入游戏场景 手机"));
    frames(40);
    EXPECT_EQ(1, d.journal.count("NetClient::sendCmd 进入游戏场景 手机"));
}

TEST(WorldGame, TheDeveloperDayClockRunsOnlyWhenTheDeveloperSettingIsOn)
{
    for (bool developer : {false, true}) {
        Game g;
        // The setting must be in the configuration before start(). The key combination is
        // registered and enabled either way; what differs is whether its function does anything.
        g.d.conf.info.develop = developer;
        g.start();
        g.d.map.onFirstLoadDone();
        ASSERT_EQ(1u, g.d.keys.combos.size());
        const Keys::Combo& c = g.d.keys.combos[0];
        EXPECT_TRUE(c.enabled);
        EXPECT_EQ(0x11, c.key1);
        EXPECT_EQ(0x26, c.key2);
        EXPECT_TRUE(c.down1 && c.down2);
        EXPECT_EQ(0, c.key3);
        EXPECT_EQ(0.0, c.interval);

        g.d.ui.tips.clear();
        // Press number k, counted from 0, shows k half hours: the press at index 47 shows 23.5,
        // and the one at index 48 is back at 0.0. That is why 49 presses are needed to see the day
        // wrap.
        for (int i = 0; i < 49; ++i)
            c.fn();
        if (!developer) {
            EXPECT_TRUE(g.d.ui.tips.empty());
            // The light still has the value -1, which shows that the presses set no light at all,
            // not even the one for midnight.
            EXPECT_EQ(-1, g.d.map.light);
            continue;
        }
        ASSERT_EQ(49u, g.d.ui.tips.size());
        EXPECT_EQ(L"重设模拟时间：0.0", g.d.ui.tips[0]);
        EXPECT_EQ(L"重设模拟时间：0.5", g.d.ui.tips[1]);
        EXPECT_EQ(L"重设模拟时间：1.0", g.d.ui.tips[2]);
        EXPECT_EQ(L"重设模拟时间：23.5", g.d.ui.tips[47]);
        EXPECT_EQ(L"重设模拟时间：0.0", g.d.ui.tips[48]); // 48 presses make a day
        EXPECT_EQ(80, g.d.map.light);                     // midnight
    }
}

// ---- server handlers

TEST_F(WorldTest, PlayerAndCreatureMessagesReachTheirManagers)
{
    start();
    using nettest::le32;
    playerPos two[2];
    two[0].playerId = 7;
    two[0].x = 600;
    two[1].playerId = 8;
    two[1].x = 900;
    playerEnterInfo enter;
    enter.playerId = 9;
    SpriteMove move;
    move.id = 20;
    struct Case {
        int id;
        std::string payload;
        std::vector<std::string> calls;
    };
    // Messages 141 and 166 carry a count before their array of records; with a count of 0 no
    // manager is called. Each journal is compared whole, so a message that also reached a second
    // manager would fail.
    const std::vector<Case> cases = {
        {141,
         le32(2) + payloadOf(two, sizeof two),
         {"PlayerMgr::movePlayer 7 600", "PlayerMgr::movePlayer 8 900"}},
        {141, le32(0), {}},
        {134, payloadOf(&enter, sizeof enter), {"PlayerMgr::onPlayerEnter 9"}},
        {136, le32(9), {"PlayerMgr::onPlayerLeave 9"}},
        {158, le32(9), {"PlayerMgr::onPlayerOffline 9"}},
        {164, le32(20) + le32(4) + le32(800) + le32(6500) + le32(810), {"SpiritMgr::addSpirit 20 4 800 6500 810"}},
        {166, le32(1) + payloadOf(&move, sizeof move), {"SpiritMgr::moveSpirits 1 20"}},
        {165, le32(20), {"SpiritMgr::onSpiritLeave 20"}},
        {168, le32(20) + le32(77) + le32(0), {"SpiritMgr::onSpiritDied 20 77"}},
        {163, le32(9) + le32(2) + le32(4001), {"PlayerMgr::onPlayerHold 9 2 4001"}},
        {157, le32(9) + le32(100) + le32(0) + le32(0), {"PlayerMgr::onObjStat 9 0"}},
    };
    for (const auto& c : cases) {
        d.journal.calls.clear();
        client.deliver(c.id, c.payload);
        EXPECT_EQ(c.calls, d.journal.calls) << "message " << c.id;
    }

    struct Json {
        const wchar_t* cmd;
        const wchar_t* context;
        std::vector<std::string> calls;
    };
    // The context holds its quotes with backslashes before them, because it travels as a JSON
    // string inside another JSON text. The numbers within it are strings too and have to be
    // converted before they reach the manager.
    const std::vector<Json> texts = {
        {L"视野中其他玩家属性",
         L"{\\\"playerId\\\":\\\"9\\\",\\\"familyName\\\":\\\"山\\\",\\\"playerLv\\\":\\\"3\\\"}",
         {"PlayerMgr::onPlayerInfo 9 山 3"}},
        {L"hunger", L"42", {"UI::setHunger 42"}},
        {L"hunger", L"full", {}}, // not a number: left alone
        {L"断线", L"", {}}, // a server's text, not the link's loss
    };
    for (const auto& t : texts) {
        d.journal.calls.clear();
        client.json(t.cmd, t.context);
        EXPECT_EQ(t.calls, d.journal.calls) << wideToUtf8(t.cmd);
    }
    // The link's loss, as the network client sees it.
    d.journal.calls.clear();
    // The text command of the same meaning in the table above changes nothing; only this call from
    // the network client clears the creatures.
    client.OnDisconnectDeal();
    EXPECT_EQ(std::vector<std::string>{"SpiritMgr::clearSpirits"}, d.journal.calls);
}

// The hunger timer asks the server for a change of -5 and the network client
// hands the request to the "hunger" listeners at once: the world must not
// take the change for the new value (that starved the player after a minute).
TEST_F(WorldTest, OurOwnHungerChangeIsNoHungerValue)
{
    start();
    client.live = true;
    d.journal.calls.clear();
    client.changeProperty(L"hunger", L"-5");
    // The full comparison is the point here: a call that put -5 on the hunger display would be a
    // second entry and fail. Only the server's answer below carries a value to show.
    EXPECT_EQ(std::vector<std::string>{"NetClient::changeProperty hunger -5"}, d.journal.calls);
    d.journal.calls.clear();
    client.json(L"hunger", L"95"); // the server's answer
    EXPECT_EQ(std::vector<std::string>{"UI::setHunger 95"}, d.journal.calls);
}

TEST_F(WorldTest, ACreatureAttacksTheLocalPlayerOrAPlayerTheManagerHolds)
{
    placed(0, 12000, 8000, 13000);
    d.players.where[9] = posge(500, 600, 700);
    struct Case {
        const wchar_t* context;
        std::vector<std::string> calls;
    };
    // The first id is the creature and the second its victim. Id 77 is the local player and gives
    // the place set by placed(); id 9 gives the position the player manager holds; id 10 is known
    // to neither, so no attack is played.
    const std::vector<Case> cases = {
        {L"{\\\"id1\\\":\\\"20\\\",\\\"id2\\\":\\\"77\\\"}", {"SpiritMgr::spiritAttack 20 12000 8000 13000"}},
        {L"{\\\"id1\\\":\\\"21\\\",\\\"id2\\\":\\\"9\\\"}", {"SpiritMgr::spiritAttack 21 500 600 700"}},
        {L"{\\\"id1\\\":\\\"22\\\",\\\"id2\\\":\\\"10\\\"}", {}}, // not in view
    };
    for (const auto& c : cases) {
        d.journal.calls.clear();
        client.json(L"hurtByAnim", c.context);
        EXPECT_EQ(c.calls, d.journal.calls);
    }
}

TEST_F(WorldTest, AnotherPlayersArrowFliesFromTheThrownWeapon)
{
    start();
    shootArrowInfo shot;
    // The end point and the rotation have negative parts, so the expected text also shows that the
    // signs survive the way through the message.
    shot.start[0] = 100, shot.start[1] = 200, shot.start[2] = 300;
    shot.end[0] = 400, shot.end[1] = 500, shot.end[2] = -600;
    shot.rotation[0] = 10, shot.rotation[1] = -20, shot.rotation[2] = 0;
    shot.ammoType = 3;
    d.journal.calls.clear();
    client.deliver(156, payloadOf(&shot, sizeof shot));
    EXPECT_EQ(
        (std::vector<std::string>{"FightBase::selectWeapon 3", "showShot 3 100 200 300 400 500 -600 10 -20 0"}),
        d.journal.calls);

    // The weapon is still selected by its ammunition type, but without a bow there is nothing to
    // shoot from, so no shot may follow.
    d.fight.hasBow = false;
    d.journal.calls.clear();
    client.deliver(156, payloadOf(&shot, sizeof shot));
    EXPECT_EQ((std::vector<std::string>{"FightBase::selectWeapon 3"}), d.journal.calls);
}

TEST_F(WorldTest, ALeapHidesThePlayersClearsTheCreaturesAndBuildsAtOnce)
{
    start();
    // Threaded rendering is switched on first, so that the check after the message proves that the
    // leap switches it off.
    block.threadedRender = true;
    d.journal.calls.clear();
    client.deliver(169, nettest::le32(3200) + nettest::le32(7000) + nettest::le32(4800));
    EXPECT_FALSE(block.threadedRender);
    EXPECT_EQ((std::vector<std::string>{"CameraEx::LeapNewMap 3200 7000 4800", "PlayerMgr::hideAll",
                                        "SpiritMgr::clearSpirits"}),
              d.journal.calls);

    // A leap off the world goes nowhere.
    d.journal.calls.clear();
    // Besides the two extremes of the integer, -1 is just outside the world's edge. The y and z
    // values are those of the good leap, so only x can be the reason for dropping the message.
    for (std::int32_t x : {INT32_MIN, INT32_MAX, -1})
        client.deliver(169, nettest::le32(x) + nettest::le32(7000) + nettest::le32(4800));
    EXPECT_TRUE(d.journal.calls.empty());
}

TEST_F(WorldTest, ACopyPlacesItsEntryCubeOrTellsThatNoneIsFree)
{
    start();
    CopyMapInfo info;
    info.pos = {40, 65, 41};
    d.journal.calls.clear();
    // The leading number tells whether the copy could be made. With 0 the position that follows is
    // not used: the player gets a tip and the current cube type stays at 1.
    client.deliver(170, nettest::le32(0) + payloadOf(&info, sizeof info));
    EXPECT_EQ((std::vector<std::string>{"UI::showTip 无法创建副本当前服务器器副本已满 3000"}), d.journal.calls);
    EXPECT_EQ(1, d.cubes.type);

    d.journal.calls.clear();
    // With 1 the cube type is chosen first and the cube is inserted after it, at the position from
    // the message: 40, 65, 41 with type 3101 and the remaining fields 0.
    client.deliver(170, nettest::le32(1) + payloadOf(&info, sizeof info));
    EXPECT_EQ((std::vector<std::string>{"OptCube::setCurCubeType 3101", "MapLayer::insertCube sound 12"}),
              d.journal.calls);
    ASSERT_EQ(1u, d.map.inserted.size());
    const ins_cube& c = d.map.inserted[0];
    // Packed fields are copied before gtest takes them by reference.
    EXPECT_EQ((std::vector<int>{40, 65, 41, 3101, 0, 0, 0, 0}),
              (std::vector<int>{c.x, c.y, c.z, c.type, c.direction, c.data, c.flag1, c.flag2}));
}

TEST_F(WorldTest, TheDeathTextNamesTheCause)
{
    start();
    d.players.names[7] = L"walker";
    d.spirits.names[20] = L"狼";
    d.player.items[4001] = L"石剑";
    struct Case {
        int cause, id;
        const wchar_t* text; // null: nothing shown
    };
    // Causes 1 to 3 look up the id as a player, a creature or an item. An unknown player or
    // creature gets a general name, while an unknown item leaves the name and the verb out. Causes
    // 4 to 7 ignore the id, and 0 and 8 show nothing.
    const Case cases[] = {
        {1, 7, L"您被  walker杀死了！ "},
        {1, 8, L"您被  set.远方玩家杀死了！ "},
        {2, 20, L"您被  狼杀死了！ "},
        {2, 21, L"您被  动物杀死了！ "},
        {3, 4001, L"您被  石剑杀死了！ "},
        {3, 9999, L"您被  ！ "},
        {4, 0, L"您渴死了！ "},
        {5, 0, L"您饿死了！ "},
        {6, 0, L"您摔死了！ "},
        {7, 0, L"您淹死了！ "},
        {8, 0, nullptr},
        {0, 0, nullptr},
    };
    for (const auto& c : cases) {
        d.journal.calls.clear();
        // The marker makes a text that was never shown differ from one that was shown empty.
        d.ui.deathText = L"(none)";
        client.deliver(190, nettest::le32(c.cause) + nettest::le32(c.id));
        EXPECT_EQ(c.text ? c.text : L"(none)", d.ui.deathText) << "cause " << c.cause;
    }
}

TEST(WorldGame, ARevivalReturnsThePlayerByTheKindOfMap)
{
    struct Case {
        int mapType;
        const char* command;
    };
    // The revival place 1234, 870, -99 becomes 12, 8, 0 in whole cubes. The -99 is cut toward
    // zero; rounding down would give -1, which lies outside the world.
    const Case cases[] = {
        {0, "KeyState::sendKeyCmd goto,12|8|0"},     // the revival place, in whole cubes
        {1, "KeyState::sendKeyCmd goto,120|80|130"}, // a home: back to the start point
        {3, "KeyState::sendKeyCmd goto,120|80|130"},
    };
    for (const auto& c : cases) {
        Game g;
        g.placed(c.mapType);
        g.engine->setCursorVisible(true);
        // The camera's input is switched off beforehand, so that it can be seen to stay off for
        // another player's revival and to come back for the player's own.
        g.activeCamera()->setInputReceiverEnabled(false);

        // Another player's revival changes nothing.
        g.d.journal.calls.clear();
        g.client.revive(78, 1234, 870, -99);
        EXPECT_TRUE(g.d.journal.calls.empty());
        EXPECT_FALSE(g.activeCamera()->isInputReceiverEnabled());

        g.client.revive(77, 1234, 870, -99);
        EXPECT_EQ((std::vector<std::string>{"UI::onRevive", c.command}), g.d.journal.calls) << c.mapType;
        EXPECT_TRUE(g.activeCamera()->isInputReceiverEnabled());
    }
}

TEST_F(WorldTest, ARevivalInACopyWaitsFlyingUntilTheAreaIsReady)
{
    placed(2);
    int frameEvents = 0;
    // User event 9 marks a drawn frame. Counting it shows whether the handler runs frames of its
    // own while it waits.
    block.eventReceiver->regUserEvent([&](int id, int) {
        frameEvents += id == 9;
        return false;
    });
    int asked = 0;
    // The area becomes ready on the fifth question, and only if the question is about the revival
    // place. The counter is raised before the comparison, so each question counts whatever the
    // answer.
    d.map.areaReady = [&](int x, int z) { return ++asked == 5 && x == 4000 && z == 5000; };
    d.camera.mode = MoveRun;
    d.journal.calls.clear();

    client.revive(77, 4000, 7000, 5000);

    // The handler draws no frame and pumps nothing: the game's frames end the wait.
    EXPECT_EQ(0, frameEvents);
    EXPECT_EQ(0, taskRuns);
    EXPECT_TRUE(world->revivalWaiting());
    // The player is held at the place and put into flying before the area is ready, so there is no
    // fall through ground that is not there yet. The welcome screen covers the wait.
    EXPECT_EQ((std::vector<std::string>{"UI::onRevive", "CameraEx::placeAt 4000 7000 5000", "StartUI::showWelcome 1",
                                        "CameraEx::setMoveMode 1"}),
              d.journal.calls);
    const irr::core::vector3df cam = engine->getCamera()->getPosition();
    EXPECT_FLOAT_EQ(4000.f, cam.X);
    EXPECT_FLOAT_EQ(5000.f, cam.Z);

    frames(30); // three frames
    // The handler asks once itself and each 10 ms frame asks once more: 1 + 3 = 4. The next frame
    // asks for the fifth time, gets a yes and ends the wait.
    EXPECT_EQ(4, asked);
    EXPECT_TRUE(world->revivalWaiting());
    frames(10);
    EXPECT_EQ(5, asked);
    EXPECT_FALSE(world->revivalWaiting());
    ASSERT_GE(d.journal.calls.size(), 2u);
    // The mode restored is the one the player had before the revival, here running, and not a
    // fixed default.
    EXPECT_EQ((std::vector<std::string>{"StartUI::showWelcome 0", "CameraEx::setMoveMode 2"}),
              std::vector<std::string>(d.journal.calls.end() - 2, d.journal.calls.end()));
    frames(100);
    EXPECT_EQ(5, asked) << "nothing waits any more";
}

TEST_F(WorldTest, ARevivalWaitThatNeverEndsStopsAfterItsLimit)
{
    placed(2);
    int asked = 0;
    d.map.areaReady = [&](int, int) {
        ++asked;
        return false;
    };
    client.revive(77, 4000, 7000, 5000);
    // The handler has asked once already, so kRevivalPasses - 2 frames bring the count to one
    // below the limit and the wait still runs. One more frame reaches the limit and ends it,
    // though the area never became ready.
    frames(10 * (World::kRevivalPasses - 2));
    EXPECT_TRUE(world->revivalWaiting());
    EXPECT_EQ(MoveFly, d.camera.mode);
    frames(10);
    EXPECT_EQ(World::kRevivalPasses, asked);
    EXPECT_FALSE(world->revivalWaiting());
    EXPECT_EQ(MoveWalk, d.camera.mode);
    EXPECT_TRUE(d.journal.has("StartUI::showWelcome 0"));
}

TEST_F(WorldTest, ARevivalWhileOneWaitsTakesItsPlace)
{
    placed(2);
    d.camera.mode = MoveSwim;
    // Only the last revival's place ever becomes ready. If the wait went on asking about an
    // earlier one, it could not end in the single frame given below.
    d.map.areaReady = [&](int x, int z) { return x == 9000 && z == 9100; };
    d.journal.calls.clear();
    int frameEvents = 0;
    block.eventReceiver->regUserEvent([&](int id, int) {
        frameEvents += id == 9;
        return false;
    });

    // Revivals as fast as the server sends them: each replaces the last.
    for (int i = 0; i < 50; ++i)
        client.revive(77, 4000 + i, 7000, 5000);
    EXPECT_EQ(0, frameEvents) << "a revival drew frames inside the handler";
    client.revive(77, 9000, 7000, 9100);
    frames(10);

    // One wait, ended at the latest place, the mode from before the first revival restored.
    EXPECT_EQ(1, d.journal.count("StartUI::showWelcome 1"));
    EXPECT_EQ(1, d.journal.count("StartUI::showWelcome 0"));
    EXPECT_EQ(1, d.journal.count("CameraEx::setMoveMode 1"));
    // The earlier mode may be saved only when the wait begins. A later revival already finds the
    // player flying; saving the mode again then would leave the player in flight after the wait.
    EXPECT_EQ(MoveSwim, d.camera.mode);
    const irr::core::vector3df cam = engine->getCamera()->getPosition();
    EXPECT_FLOAT_EQ(9000.f, cam.X);
    EXPECT_FLOAT_EQ(9100.f, cam.Z);
    EXPECT_EQ("CameraEx::placeAt 9000 7000 9100", d.journal.starting("CameraEx::placeAt").back());
    EXPECT_FALSE(world->revivalWaiting());
}

TEST_F(WorldTest, TheServerClockSetsTheDayLight)
{
    start();
    struct Case {
        const wchar_t* time;
        int sky, chunks;
    };
    // The sky never goes below 6, so times 0 and 72, whose level is 0, give a sky light of 6 and a
    // chunk darkness of 80. Time 18 gives 62, and (100 - 62) * 0.9 = 34.2 is cut to 34.
    const Case cases[] = {
        {L"18", 62, 34},
        {L"36", 100, 0},
        {L"0", 6, 80},
        {L"72", 6, 80},
    };
    for (const auto& c : cases) {
        d.journal.calls.clear();
        client.json(L"服务器时间", c.time);
        EXPECT_EQ(c.sky, engine->getSkyLight()) << wideToUtf8(c.time);
        EXPECT_EQ(
            (std::vector<std::string>{"SpiritMgr::setAllLight " + n(c.sky), "PlayerMgr::setAllLight " + n(c.sky),
                                      "MapLayer::setLight " + n(c.chunks) + " 255 255 255"}),
            d.journal.calls)
            << wideToUtf8(c.time);
    }
    d.journal.calls.clear();
    // A time that is not a plain number is dropped whole. Reading just its leading 12 would have
    // set the lights again and filled the journal.
    client.json(L"服务器时间", L"12:00");
    EXPECT_TRUE(d.journal.calls.empty());
    EXPECT_EQ(6, engine->getSkyLight());
}

TEST(WorldRules, DayLightFollowsTheServerClockAndDarkensTheChunks)
{
    // The level here is the bare one, without the lower limit of 6 that the sky light gets. It is
    // 0 up to 12, has risen to 62 at 18 and is full from 27 to 36; 72 gives the same as 0.
    const std::pair<int, int> levels[] = {{18, 62}, {36, 100}, {0, 0}, {72, 0}, {6, 0}, {12, 0}, {27, 100}};
    for (auto [t, level] : levels)
        EXPECT_EQ(level, worldrules::serverTimeLevel(t)) << t;
    // The darkness is nine tenths of what the level lacks to 100, cut to a whole number and capped
    // at 80. Level 12 gives 79.2 and so 79, level 11 gives 80.1 and so 80, and level 6 would give
    // 84.6 but stops at 80.
    const std::pair<int, int> darkness[] = {{100, 0}, {50, 45}, {6, 80}, {10, 80}, {11, 80}, {12, 79}};
    for (auto [level, c] : darkness)
        EXPECT_EQ(c, worldrules::chunkDarkness(level)) << level;
}

// ---- hooks

TEST_F(WorldTest, TheUiHooksAnswerFromThePlayerAndTheManagers)
{
    start();
    SItem sword;
    sword.id = 4005;
    d.ui.selectItemHook(sword);
    EXPECT_TRUE(d.journal.has("LocPlayer::setCurItem 4005"));

    d.ui.hurtHook(); // not placed yet: nobody to hurt
    EXPECT_FALSE(d.journal.has("NetClient::hitPlayer 77"));

    client.onConnect(true);
    client.place(77, 100, 200, 300);
    d.ui.hurtHook();
    EXPECT_TRUE(d.journal.has("NetClient::hitPlayer 77"));
    // With the network mode off and the local map on there is no server to take the hit, so the
    // same hook shows the hurt on the screen directly.
    block.netMode = false;
    block.localMap = true;
    d.ui.hurtHook();
    EXPECT_TRUE(d.journal.has("UI::showHurt"));

    int id = 0;
    // The hook returns the name and hands back the player's id through its argument, which is why
    // the id starts at 0 here.
    EXPECT_EQ(std::wstring(L"小明"), d.ui.localPlayerHook(id));
    EXPECT_EQ(77, id);
    d.players.names[7] = L"walker";
    EXPECT_EQ(std::wstring(L"walker"), d.ui.playerNameHook(7));
    EXPECT_EQ(std::wstring(L"set.远方玩家"), d.ui.playerNameHook(8));

    d.player.items[4001] = L"石剑";
    SItem info;
    d.ui.itemInfoHook(4001, info);
    EXPECT_EQ(std::wstring(L"石剑"), info.name);

    // A new name is the world's at once; the shared store keeps the placement's.
    d.ui.renameHook(L"大明");
    EXPECT_EQ(L"大明", world->roleName());
    EXPECT_EQ(wideToGbk(L"大明"), gbkName(world->localPlayerInfo()));
    EXPECT_EQ(wideToGbk(L"小明"), gbkName(dataCenter()->getLocPlayerInfo()));
    EXPECT_EQ(std::wstring(L"大明"), d.ui.localPlayerHook(id));

    // The count outlives the test's body: the world sends the message again as it goes.
    auto closes = std::make_shared<int>(0);
    bus.regMsg(
        L"_msg_client_close", [closes](boost::any&) { ++*closes; }, 0, false, nullptr);
    d.ui.closeHook();
    EXPECT_EQ(1, *closes);
    EXPECT_TRUE(d.journal.has("LocPlayer::stop"));
}

TEST_F(WorldTest, TheFightAndCreatureHooksAnswerFromThePlayerAndTheCamera)
{
    start();
    d.player.current.id = 4009;
    EXPECT_EQ(4009, d.fight.getCurItem().id);
    wchar_t wave[] = L"Wave";
    d.fight.playHandAction(wave);
    EXPECT_TRUE(d.journal.has("LocPlayer::playHandAction Wave"));
    EXPECT_FALSE(d.fight.isOutOfSafeZone());
    d.player.outOfSafeZone = true;
    EXPECT_TRUE(d.fight.isOutOfSafeZone());

    // No item in this test has that name, and -1 says so; 0 would be easy to take for an item's
    // id.
    EXPECT_EQ(-1, d.spirits.itemIdHook(L"石剑"));
    engine->getCamera()->setPosition(10, 20, 30);
    EXPECT_EQ(posge(10, 20, 30), d.spirits.cameraPosHook());
}

TEST_F(WorldTest, ACubeIsPassableWhenItsKindHasNoCollision)
{
    start();
    // Only kind 1 is given a collision value. Kind 8 has none set, and the hook must take that as
    // passable.
    d.map.collision[1] = 1;
    d.map.cube.setType(1);
    EXPECT_FALSE(engine->isCubePassable(3, 4, 5));
    d.map.cube.setType(8);
    EXPECT_TRUE(engine->isCubePassable(3, 4, 5));
}

TEST_F(WorldTest, AFallHurtsByItsHeight)
{
    start();
    struct Case {
        int fall, hp;
        const char* sent; // null: nothing
    };
    // Below 500 nothing is lost; 500 and 550 cost 20, 650 costs 60 and 750 costs 120, even with
    // only 80 left. From 800 on the health decides: 80 and 50 are left with 1, while 40 loses the
    // full 200. The 6 after the comma is the cause of death for a fall.
    const Case cases[] = {
        {499, 80, nullptr},  {500, 80, "-20,6"}, {550, 80, "-20,6"},  {650, 80, "-60,6"},
        {750, 80, "-120,6"}, {800, 80, "-79,6"}, {800, 40, "-200,6"}, {2000, 50, "-49,6"},
    };
    dataCenter()->setValueB(200);
    for (const auto& c : cases) {
        d.journal.calls.clear();
        dataCenter()->setValueA(c.hp);
        engine->onPlayerFall(c.fall, 0);
        const auto sent = d.journal.starting("NetClient::changeProperty");
        if (c.sent)
            EXPECT_EQ(std::vector<std::string>{std::string("NetClient::changeProperty hp ") + c.sent}, sent)
                << c.fall;
        else
            EXPECT_TRUE(sent.empty()) << c.fall;
    }
    // Neither a flying nor a dead player is hurt.
    d.journal.calls.clear();
    d.camera.mode = MoveFly;
    engine->onPlayerFall(900, 0);
    // The mode goes back to walking before the player is marked dead, so that the second fall can
    // only be ignored because of the death.
    d.camera.mode = MoveWalk;
    d.ui.dead = true;
    engine->onPlayerFall(900, 0);
    EXPECT_TRUE(d.journal.starting("NetClient::changeProperty").empty());
}

// ---- application events

TEST_F(WorldTest, SoundEventsMuteAndRestoreTheUsersVolumes)
{
    start();
    d.journal.calls.clear();
    engine->postUserEvent(4, 0); // nothing was muted
    EXPECT_TRUE(d.journal.calls.empty());
    engine->postUserEvent(3, 0);
    EXPECT_EQ((std::vector<std::string>{"Sound::setMusicVolume 0", "Sound::setSoundVolume 0"}), d.journal.calls);
    d.journal.calls.clear();
    engine->postUserEvent(4, 0);
    // The volumes must be remembered when event 3 mutes them, since by now both are 0. Restoring
    // uses up what was remembered, so the event 4 that follows changes nothing.
    EXPECT_EQ((std::vector<std::string>{"Sound::setMusicVolume 40", "Sound::setSoundVolume 30"}), d.journal.calls);
    d.journal.calls.clear();
    engine->postUserEvent(4, 0);
    EXPECT_TRUE(d.journal.calls.empty());
}

TEST_F(WorldTest, MovementKeysSetTheStateAndMakeThirsty)
{
    start();
    engine->postUserEvent(6, 0);
    EXPECT_TRUE(d.journal.has("UpdateInfo::setState2 1"));

    // The journal is not cleared between presses, so this returns the total so far: the same
    // number twice means that the later press was free.
    auto press = [&] {
        engine->postUserEvent(7, 0);
        return d.journal.count("UI::changeThirst -1");
    };
    EXPECT_EQ(0, press()); // the first press of the game costs nothing
    EXPECT_TRUE(d.journal.has("UpdateInfo::setState2 2"));
    EXPECT_EQ(1, d.journal.count("UI::cancelEatBar"));
    clock.advanceMs(10000);
    EXPECT_EQ(1, press()); // after a long pause
    clock.advanceMs(1000);
    EXPECT_EQ(1, press()); // 1 s later: free
    // This press comes 2999 ms after the last one that cost something, yet it is free, because the
    // pause is measured from the last press of either kind.
    clock.advanceMs(1999);
    EXPECT_EQ(1, press());
    clock.advanceMs(2000);
    EXPECT_EQ(2, press()); // 2 s after the last press
}

TEST(WorldGame, TheSafeZoneNoticeComesOnceForEachChangeInTheMainWorldOnly)
{
    for (int mapType : {0, 1, 2}) {
        Game g;
        g.placed(mapType);
        g.d.ui.tips.clear();
        // A second inside the zone must bring no notice. The 3 seconds outside are long enough for
        // repeated checks, which must still tell the change only once.
        g.frames(1000);
        g.d.player.outOfSafeZone = true;
        g.frames(3000);
        g.d.player.outOfSafeZone = false;
        g.frames(2000);
        if (mapType == 0)
            EXPECT_EQ((std::vector<std::wstring>{L"您已经离开安全区", L"您已经进入安全区"}), g.d.ui.tips);
        else
            EXPECT_TRUE(g.d.ui.tips.empty()) << mapType;
    }
}

TEST(WorldGame, TheSafeZoneStateStartsInsideSoArrivingOutsideTellsTheLeavingOnce)
{
    Game g;
    // The player is outside before the placement, so the very first check already finds a state
    // that differs from the assumed start inside.
    g.d.player.outOfSafeZone = true;
    g.placed(0);
    g.d.ui.tips.clear();
    g.frames(3000);
    EXPECT_EQ((std::vector<std::wstring>{L"您已经离开安全区"}), g.d.ui.tips) << "the first check outside tells it";

    // The map's first load is no new start: the state told stays.
    g.d.ui.tips.clear();
    ASSERT_TRUE(bool(g.d.map.onFirstLoadDone));
    g.d.map.onFirstLoadDone();
    g.frames(2000);
    EXPECT_TRUE(g.d.ui.tips.empty());
    g.d.player.outOfSafeZone = false;
    g.frames(2000);
    EXPECT_EQ((std::vector<std::wstring>{L"您已经进入安全区"}), g.d.ui.tips);
}

// ---- commands

TEST_F(WorldTest, BuyOpensOnlyAnHttpsLink)
{
    start();
    struct Case {
        const char* link;
        bool opened;
    };
    // The scheme may be in capitals and a port is allowed. Refused are other schemes, a link
    // without a host, a space, a user name before the host, and a host that begins with a hyphen.
    const Case cases[] = {
        {"https://shop.example.com/pay?item=3", true},
        {"HTTPS://shop.example.com", true},
        {"https://shop.example.com:8443", true},
        {"http://shop.example.com/pay", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https://shop.example.com/a b", false},
        {"https://user@shop.example.com/", false},
        {"https://-bad.example.com/", false},
        {"", false},
    };
    PurchasePage page;
    // The page is published only for this scope; the next test runs the same command with no page
    // published.
    ScopedPublish publishPage(svc::CBUI, static_cast<I_CBUI*>(&page));
    for (const auto& c : cases) {
        page.opened.clear();
        // The file is written anew after the start for each case, so the command has to read the
        // link when it runs and not keep one from earlier.
        writeDoc("buy.xml", std::string("<set><buy_link>") + c.link + "</buy_link></set>");
        d.keys.run(L"buy");
        EXPECT_EQ(c.opened ? 1u : 0u, page.opened.size()) << c.link;
        // The second condition keeps a failed count above from turning into a read of an empty
        // list.
        if (c.opened && !page.opened.empty())
            EXPECT_EQ(utf8ToWide(c.link), page.opened[0]);
    }
}

TEST_F(WorldTest, BuyWithoutAPurchasePageDoesNothing)
{
    start();
    writeDoc("buy.xml", "<set><buy_link>https://shop.example.com</buy_link></set>");
    d.keys.run(L"buy");
    d.keys.run(L"debugmode");
    d.keys.run(L"cam_pos");
    EXPECT_EQ(1u, d.keys.commands.count(L"cam_pos"));
    EXPECT_EQ(1u, d.keys.commands.count(L"debugmode"));
}

// ---- the end

TEST_F(WorldTest, ClosingAnnouncesTheEndAndAGoneWorldIgnoresLateMessages)
{
    placed(0);
    int closes = 0;
    bus.regMsg(
        L"_msg_client_close", [&](boost::any&) { ++closes; }, 0, false, nullptr);
    // The world ends inside the test's body, while the counter the listener refers to still
    // exists.
    world.reset();
    EXPECT_EQ(1, closes);
    EXPECT_TRUE(d.journal.has("LocPlayer::stop"));
    d.journal.calls.clear();
    // Each line takes another way in: a revival, a server text, an application event and the
    // engine's fall hook. All of them stay callable after the world is gone, so none may reach it
    // or the modules through it.
    client.revive(77, 1, 2, 3);
    client.json(L"服务器时间", L"18");
    engine->postUserEvent(7, 0);
    engine->onPlayerFall(900, 0);
    EXPECT_TRUE(d.journal.calls.empty());
}

} // namespace worldgame
