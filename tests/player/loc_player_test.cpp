// The local player module: its start, the modules it makes, the game start,
// the held item, the cube edit hooks with their script notifications, the
// edit permission and safe zone, the server contexts and the timers.
#include "PlayerFixture.h"

#include "engine/UserEvents.h"
#include "inventory/PhoneKnapsack.h"

#include <algorithm>
#include <cstdio>

using namespace playertest;

namespace {

// A mesh file the engine loads, so the selection frame has a node.
const char* TinyMesh = "xof 0303txt 0032\nMesh frame {\n 3;\n 0.0;0.0;0.0;,\n 100.0;0.0;0.0;,\n 0.0;100.0;0.0;;\n"
                       " 1;\n 3;0,1,2;;\n}\n";

// Matches a substring of one line, so a test fixes only the part of the wording it names, not a
// prefix or how often the line was logged.
bool logged(const std::vector<std::wstring>& lines, const std::wstring& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::wstring& l) { return l.find(part) != std::wstring::npos; });
}

} // namespace

// Gives each test a resource tree with a small item table, but makes no player. Tests call make()
// or ready() themselves, so they can first remove a file, replace a module or register a message.
class LocPlayerTest : public Player {
protected:
    // The table and icons must be on disk before make(), because that is when the player loads its
    // definitions. A file changed later in a test counts only if make() has not yet run.
    void SetUp() override
    {
        Player::SetUp();
        file("media/obj/线框/线框.X", TinyMesh);
        // Kind 4001 has no Type attribute, and that is what makes it unplaceable in these tests.
        // Ids 6, 8 and 777 must stay undefined, since other tests use them as unknown items.
        items("<kind id='1' name='石头' icon='1.png' Type='1' 硬度='30'/>"
              "<kind id='5' name='木板' icon='5.png' Type='1'/>"
              "<kind id='3101' name='入口' icon='3101.png' Type='1'/>"
              "<kind id='4001' name='手' icon='4001.png'/>"
              "<kind id='4002' name='熔炉' icon='4002.png' Type='1'/>"
              "<kind id='9000' name='水桶' icon='9000.png' Type='1'/>");
        // A kind whose icon file is missing is left out of the loaded table, so an id added above
        // needs its picture here too.
        for (const char* icon : {"1", "5", "3101", "4001", "4002", "9000"})
            file(std::string("media/icon/true_life/") + icon + ".png");
    }
    // Holds an item and enters the main world, where every edit is allowed.
    void ready(int held = 5)
    {
        // The item can be chosen only once the player exists. The records are cleared last, so a
        // test that begins with ready() sees just the calls, script lines and tips it causes
        // itself.
        make();
        player->setCurItem(held);
        enterMap(0);
        map.calls.clear();
        scriptJournal().lines.clear();
        engineTips.clear(); // the engine's own notices (no font in this resource tree)
    }
    // Returns the journal by reference, so told().clear() empties the real record between the
    // steps of a test.
    std::vector<std::string>& told() { return scriptJournal().lines; }
};

// Follows the wiring in both directions: hooks that the inventory and script modules use to call
// the player, then what is left of those hooks after the player is destroyed.
TEST_F(LocPlayerTest, MakesAndPublishesItsInventoryAndScriptModule)
{
    make();
    auto* knapsack = Plug::find(svc::Knapsack);
    ASSERT_NE(nullptr, knapsack);
    ASSERT_NE(nullptr, Plug::find(svc::LuaApi));
    EXPECT_EQ(1, scriptJournal().inits);
    auto* script = Plug::find(svc::LuaApi);
    EXPECT_TRUE(script->insertCube && script->removeCube && script->modifyCube && script->insertCubes);

    // The inventory's hooks reach the player.
    ASSERT_TRUE(knapsack->getItemDef && knapsack->onCurItem && knapsack->onItemDrop);
    // The hooks are called through the published interface, as the inventory would call them.
    // getItemDef looks the id up in the player's table, and onCurItem ends in the same held item
    // that getCurItem() returns.
    EXPECT_EQ(5, knapsack->getItemDef(5)->id);
    knapsack->onCurItem(4002);
    EXPECT_EQ(4002, player->getCurItem().id);

    enterMap(0);
    EXPECT_TRUE(map.allowed({1, 1, 1}));

    // Gone with the player: nothing left to call into it.
    const int mapInits = ui.mapInits;
    // The count is taken before the reset because the map entry above has already raised it. The
    // entry sent after the reset must leave it unchanged, which shows that the handler no longer
    // acts.
    player.reset();
    EXPECT_EQ(nullptr, Plug::find(svc::Knapsack));
    EXPECT_EQ(nullptr, Plug::find(svc::LuaApi));
    // The map's permission hook stays set after the player is gone and answers false. Leaving it
    // empty would fail here, and a hook still using the dead player would read freed memory.
    ASSERT_TRUE(map.OnOptCube);
    EXPECT_FALSE(map.OnOptCube({1, 1, 1})) << "the map refuses edits once the player is gone";
    // What it registered with modules that keep registrations does nothing now.
    enterMap(0);
    command(L"地图安全区设定", L"{\"size\":0}");
    command(L"被击退", L"{\"x\":1,\"y\":2,\"z\":3}");
    engine->postUserEvent(userevent::MapFirstLoadDone, 0);
    EXPECT_FALSE(block.mapReady);
    EXPECT_EQ(mapInits, ui.mapInits);
}

TEST_F(LocPlayerTest, WithoutInventoryOrScriptsItSaysSoAndStillEdits)
{
    // Both module names must be replaced before ready(), since make() is where the player asks for
    // them. The scoped objects last to the end of the test.
    ScopedModule noInventory("PhoneKnapsack", nullptr, nullptr);
    ScopedModule noScripts("LuaApi", nullptr, nullptr);
    ready();
    EXPECT_TRUE(logged(logLines, L"\"PhoneKnapsack\" missing"));
    EXPECT_TRUE(logged(logLines, L"\"LuaApi\" missing"));
    EXPECT_EQ(nullptr, Plug::find(svc::Knapsack));
    EXPECT_EQ(nullptr, Plug::find(svc::LuaApi));

    map.put(3, 5, 4, 1);
    EXPECT_TRUE(player->placeAt({250, 380, 199}));
    EXPECT_TRUE(player->digHook_({300, 500, 400}));
    player->pickedCube_ = {300, 500, 400};
    // removeDugCube() takes a visible selection frame as the sign that a cube is picked. Without
    // this line it would return before reaching the map, and the second dig would be absent.
    player->selectFrame_->setVisible(true);
    player->removeDugCube();
    // Positions are in units of 100 per cube and are divided down: {250, 380, 199} becomes cube
    // 2,3,1. The two equal dig lines come from digHook_ and from removeDugCube(), which both end
    // in the same map call.
    EXPECT_EQ((std::vector<std::string>{"insert 2,3,1 t5 d0 flags", "dig 3,5,4 sound", "dig 3,5,4 sound"}),
              map.calls);
    player->onMapFirstLoadDone(); // the game start without an inventory
    EXPECT_TRUE(block.mapReady);
}

TEST_F(LocPlayerTest, TheGameStartsOnceTheFirstMapLoadIsDone)
{
    int cameraStarts = 0;
    // Registered before make(), so a camera start sent too early, while the player is being made,
    // would be counted as well and break the expected single start.
    messages.regMsg(
        L"_msg_game_camera_start", [&](boost::any&) { ++cameraStarts; }, 0, false, nullptr);
    make();
    auto* knapsack = dynamic_cast<PhoneKnapsack*>(Plug::find(svc::Knapsack));
    ASSERT_NE(nullptr, knapsack);
    EXPECT_FALSE(knapsack->started());
    EXPECT_FALSE(block.mapReady);
    EXPECT_FALSE(block.threadedRender);
    // The same question has two answers around the game start: false while there is no camera,
    // then true once there is one but no map has been entered and so no checker exists.
    EXPECT_FALSE(player->isOutOfSafeZone()) << "no camera before the game start";
    EXPECT_FALSE(ui.onUseItem);

    player->onMapFirstLoadDone();
    EXPECT_TRUE(knapsack->started());
    EXPECT_TRUE(block.mapReady);
    // Without it the collision callback never tests the cubes underfoot and
    // chunk builds never leave the main thread.
    EXPECT_TRUE(block.threadedRender) << "the arrival is done";
    EXPECT_EQ(1, cameraStarts);
    EXPECT_EQ(1, scriptJournal().timers);
    EXPECT_TRUE(player->isOutOfSafeZone()) << "no checker yet: outside every safe zone";

    ASSERT_TRUE(ui.onUseItem) << "the eat bar's report is wired";

    player->stop(); // changes nothing
    EXPECT_TRUE(block.mapReady);
}

TEST_F(LocPlayerTest, TheHeldItemFollowsTheDefinitions)
{
    make();
    EXPECT_EQ(0, player->getCurItem().id) << "all zero before the first choice";
    player->setCurItem(4002);
    EXPECT_EQ(4002, player->getCurItem().id);
    EXPECT_EQ(1, player->getCurItem().type);
    EXPECT_EQ(std::wstring(L"熔炉"), player->getCurItem().name);
    ASSERT_TRUE(g_heldItemIconSource);
    EXPECT_EQ(utf8ToWide(root_) + L"media/icon/true_life/4002.png", g_heldItemIconSource());

    // An unknown id is ignored, while -1 is accepted as holding nothing. It resets only type and
    // id, so the name of the last item remains and code must test the id, not the name, to see
    // whether something is held.
    player->setCurItem(777); // no definition: the held item stays
    EXPECT_EQ(4002, player->getCurItem().id);
    player->setCurItem(-1);
    EXPECT_EQ(0, player->getCurItem().type);
    EXPECT_EQ(-1, player->getCurItem().id);
    EXPECT_EQ(std::wstring(L"熔炉"), player->getCurItem().name) << "only kind and id change";

    EXPECT_EQ(-1, player->getItemIdByName(L"熔炉"));
    // A failed lookup must not write to the output. The preset 55 would be lost if getItem()
    // cleared or filled the item before it knew that the id exists.
    SItem out;
    out.id = 55;
    EXPECT_FALSE(player->getItem(6, out));
    EXPECT_EQ(55, out.id);

    // The inventory asks for ids it does not know: the definition of id 1,
    // and the table does not grow.
    auto* knapsack = Plug::find(svc::Knapsack);
    // Comparing the pointers shows that both unknown ids share the one stored definition of id 1.
    // Inserting a default entry for each would give two addresses and make getItem(6) succeed
    // afterwards.
    SItem* a = knapsack->getItemDef(6);
    SItem* b = knapsack->getItemDef(8);
    EXPECT_EQ(a, b);
    EXPECT_EQ(1, a->id);
    EXPECT_FALSE(player->getItem(6, out));
}

TEST_F(LocPlayerTest, AMissingIconLosesOnlyItsEntry)
{
    // The removal has to come after SetUp() wrote the file and before make() reads the table. 3101
    // stands in the middle of the table, so the later ids 4002 and 9000 show that loading goes on
    // past the bad entry.
    std::remove((root_ + "media/icon/true_life/3101.png").c_str());
    make();
    SItem s;
    EXPECT_FALSE(player->getItem(3101, s));
    EXPECT_TRUE(player->getItem(4002, s)) << "entries after it load";
    EXPECT_TRUE(player->getItem(9000, s));
    EXPECT_TRUE(logged(logLines, L"缺少资源 " + utf8ToWide(root_) + L"media/icon/true_life/3101.png"));
}

TEST_F(LocPlayerTest, TheInsertPositionIsNextToThePickedFace)
{
    make();
    // Faces map to steps of 100: 0 is -z, 1 is +z, 2 is -x, 3 is +x, 4 is +y and 5 is -y. For
    // example {300, 200, 500} with face 4 gives y 200 + 100 = 300. Face 6 matches none, and a
    // picked cube with a coordinate at or below 0 is refused without writing the output.
    struct Case {
        pos_t<int> picked;
        int face;
        bool ok;
        pos_t<int> out;
    } cases[] = {
        {{300, 200, 500}, 4, true, {300, 300, 500}},
        {{300, 200, 500}, 0, true, {300, 200, 400}},
        {{300, 200, 500}, 1, true, {300, 200, 600}},
        {{300, 200, 500}, 2, true, {200, 200, 500}},
        {{300, 200, 500}, 3, true, {400, 200, 500}},
        {{300, 200, 500}, 5, true, {300, 100, 500}},
        {{300, 200, 500}, 6, false, {}},
        {{0, 200, 500}, 4, false, {}},
        {{300, -100, 500}, 0, false, {}},
    };
    for (const Case& c : cases) {
        player->pickedCube_ = c.picked;
        player->pickedFace_ = c.face;
        pos_t<int> out;
        EXPECT_EQ(c.ok, player->getInsertPos(out)) << str(c.picked) << " face " << c.face;
        EXPECT_EQ(c.ok ? c.out : pos_t<int>{}, out);
    }
    // The result depends on what the caller passes in. With face 6 a zeroed position gives false
    // in the table above, while {1, 1, 1} comes back unchanged with true, so a caller must start
    // from a zeroed position to rely on the answer.
    pos_t<int> kept{1, 1, 1};
    player->pickedFace_ = 6;
    EXPECT_TRUE(player->getInsertPos(kept));
    EXPECT_EQ((pos_t<int>{1, 1, 1}), kept);
}

TEST_F(LocPlayerTest, PlacingNeedsAPlaceableItemAndAFreeOrWaterTarget)
{
    ready(4001); // not a cube
    // True here means that the request was dealt with, not that a cube was placed: the map gets no
    // call and the player sees a tip instead. Callers can't take the return value as proof of an
    // edit.
    EXPECT_TRUE(player->placeAt({250, 380, 199}));
    EXPECT_TRUE(map.calls.empty());
    EXPECT_EQ(std::vector<std::wstring>{L"set.请选择物品"}, engineTips);

    player->setCurItem(5);
    EXPECT_FALSE(player->placeAt({0, 380, 199})) << "positions at or below 0 are not placed";
    EXPECT_TRUE(player->placeAt({250, 380, 199}));
    // Type 8 is water, the one occupant shown to be replaceable. The position {400, 400, 400} is
    // cube 4,4,4, and the insert goes straight to the map with no dig first.
    map.put(4, 4, 4, 8);
    EXPECT_TRUE(player->placeAt({400, 400, 400})) << "water gives way";
    map.put(5, 5, 5, 1);
    EXPECT_FALSE(player->placeAt({500, 500, 500})) << "any other cube blocks";
    EXPECT_EQ((std::vector<std::string>{"insert 2,3,1 t5 d0 flags", "insert 4,4,4 t5 d0 flags"}), map.calls);
}

TEST_F(LocPlayerTest, ScriptsMayTakeOverAPlacement)
{
    // Two conversions show in the single script line: item 9000 is announced as cube type 8, and
    // the picked position {700, 800, 900} as cube 7,8,9. A script that takes over makes placeAt()
    // return true with the map untouched.
    ready(9000);
    player->pickedCube_ = {700, 800, 900};
    scriptJournal().takeOver = true;
    EXPECT_TRUE(player->placeAt({250, 380, 199}));
    EXPECT_TRUE(map.calls.empty());
    EXPECT_EQ(std::vector<std::string>{"ready 8 2,3,1 picked 7,8,9"}, told()) << "9000 is announced as water";
}

TEST_F(LocPlayerTest, FurnacesFaceTheWayThePlayerLooks)
{
    ready(4002);
    // The upper edge belongs to each range: above 45 up to 135 gives 2, above 135 up to 225 gives
    // 1, above 225 up to 315 gives 3, and the rest gives 0. The codes do not rise with the angle,
    // so 135 gives 2 but 135.5 gives 1.
    const struct Case {
        float yaw;
        int direction;
    } cases[] = {{0, 0}, {45, 0}, {45.5f, 2}, {135, 2}, {135.5f, 1}, {225, 1}, {226, 3}, {315, 3}, {316, 0}};
    // The same target can be used for each angle because this test map records an accepted insert
    // without storing the cube. Clearing the calls keeps at(0) on the placement just made.
    for (const Case& c : cases) {
        map.calls.clear();
        camera->setRotation(0, c.yaw, 0);
        ASSERT_TRUE(player->placeAt({250, 380, 199}));
        EXPECT_EQ("insert 2,3,1 t4002 d" + std::to_string(c.direction) + " flags", map.calls.at(0)) << c.yaw;
    }
    player->setCurItem(5);
    map.calls.clear();
    camera->setRotation(0, 135, 0);
    player->placeAt({250, 380, 199});
    EXPECT_EQ("insert 2,3,1 t5 d0 flags", map.calls.at(0)) << "other items have no direction";
}

TEST_F(LocPlayerTest, ASuccessfulEditTellsTheScriptsAboutItAndItsNeighbours)
{
    // Three of the six neighbours of cube 2,3,1 are filled and the others stay empty. Scripts hear
    // "ready" before the edit and "create" after it, then one "round" line for each filled
    // neighbour, in the order -x, +z, +y.
    ready(5);
    map.put(1, 3, 1, 2); // -x
    map.put(2, 3, 2, 3); // +z
    map.put(2, 4, 1, 1); // +y
    EXPECT_TRUE(player->placeAt({250, 380, 199}));
    EXPECT_EQ((std::vector<std::string>{"ready 5 2,3,1 picked 0,0,0", "create 5 2,3,1", "round+ 5 n2 1,3,1",
                                        "round+ 5 n3 2,3,2", "round+ 5 n1 2,4,1"}),
              told());

    // A refused edit tells nobody.
    told().clear();
    // "ready" is sent before the map is asked, so it appears even for a refused placement. A
    // refused dig has no such announcement and leaves no line at all.
    map.answer = false;
    EXPECT_FALSE(player->placeAt({250, 380, 199}));
    EXPECT_FALSE(player->digHook_({200, 300, 200}));
    EXPECT_EQ(std::vector<std::string>{"ready 5 2,3,1 picked 0,0,0"}, told());

    // Removing an empty cube the map accepts: no removal notice, but the walk.
    told().clear();
    map.answer = true;
    // Cube 2,3,1 is still empty, as the test map stored nothing. The removed type is therefore 0,
    // which suppresses the "remove" line but not the walk over the neighbours.
    EXPECT_TRUE(player->digHook_({200, 300, 100}));
    EXPECT_EQ((std::vector<std::string>{"round- 0 n2 1,3,1", "round- 0 n3 2,3,2", "round- 0 n1 2,4,1"}), told());
    told().clear();
    // Here the cube holds type 2, so the removal is told. Its own neighbours are empty, which
    // leaves the walk nothing to report.
    EXPECT_TRUE(player->digHook_({100, 300, 100}));
    EXPECT_EQ((std::vector<std::string>{"remove 2 1,3,1"}), told());
}

TEST_F(LocPlayerTest, TheScriptsCubeHooksAnswerWhatTheMapDid)
{
    ready();
    auto* script = Plug::find(svc::LuaApi);
    // A change to type 0 is no change.
    EXPECT_FALSE(script->modifyCube({1, 2, 3}, 0, 1, 1));
    // Type 0 is turned away before the map is asked. The refused change to type 9 does reach the
    // map, which is why "modify" is listed twice below although only one change succeeded.
    EXPECT_TRUE(map.calls.empty());
    // The filter refuses: false, and nobody is told.
    map.answer = false;
    EXPECT_FALSE(script->modifyCube({1, 2, 3}, 9, 2, 1));
    EXPECT_TRUE(told().empty());
    map.answer = true;
    EXPECT_TRUE(script->modifyCube({1, 2, 3}, 9, 2, 1));
    EXPECT_EQ(std::vector<std::string>{"create 9 1,2,3"}, told()) << "no neighbour walk for a change";
    EXPECT_EQ((std::vector<std::string>{"modify 1,2,3 t9 d2 v1", "modify 1,2,3 t9 d2 v1"}), map.calls);

    told().clear();
    map.calls.clear();
    // Cube 6,7,8 is the +y neighbour of the insert at 6,6,8, so it gives the "round+" line. These
    // hooks take cube coordinates, unlike placeAt() and digHook_, which take units of 100.
    map.put(6, 7, 8, 1);
    ins_cube q;
    q.x = 6;
    q.y = 6;
    q.z = 8;
    q.type = 5;
    EXPECT_TRUE(script->insertCube(q, false));
    EXPECT_TRUE(script->removeCube({6, 7, 8}, true));
    // A batch is handed to the map as one call, and the scripts hear nothing about its cubes: the
    // told lines end with the removal before it.
    ins_cube list[2] = {q, q};
    EXPECT_TRUE(script->insertCubes(list, 2));
    EXPECT_EQ((std::vector<std::string>{"insert 6,6,8 t5 d0", "dig 6,7,8 sound", "insertCubes 2"}), map.calls);
    EXPECT_EQ((std::vector<std::string>{"create 5 6,6,8", "round+ 5 n1 6,7,8", "remove 1 6,7,8"}), told());
}

TEST_F(LocPlayerTest, BeforeAnyMapEntryEveryEditIsRefusedSilently)
{
    // Without a map entry there is no checker to ask. The refusal must stay silent because tips
    // and dialogs belong to a known kind of map.
    make();
    player->setCurItem(5);
    EXPECT_FALSE(player->placeAt({250, 380, 199}));
    EXPECT_FALSE(map.allowed({1, 1, 1}));
    EXPECT_TRUE(ui.tips.empty());
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(LocPlayerTest, SafeZonesOfTheMainWorldRefuseEditsInsideTheirBounds)
{
    ready();
    eye(-50, 300, 250);
    player->onMapFirstLoadDone();
    // Both corners belong to the zone: x 20 and z 20 are refused while x 21 is allowed. The bounds
    // are cube coordinates, not units of 100.
    command(L"地图安全区设定", L"{\"size\":1,\"item0\":{\"start\":{\"x\":10,\"y\":0,\"z\":10},"
                               L"\"end\":{\"x\":20,\"y\":159,\"z\":20}}}");
    EXPECT_FALSE(map.allowed({15, 60, 15}));
    EXPECT_TRUE(map.allowed({21, 60, 15}));
    EXPECT_FALSE(map.allowed({20, 60, 20}));
    EXPECT_TRUE(ui.tips.empty());

    EXPECT_TRUE(player->isOutOfSafeZone());
    // A zone may be a single cube, with start equal to end. The eye's x of -50 divided by 100 is
    // cut toward zero and gives 0; rounding down would give -1 and put the eye outside.
    command(L"地图安全区设定", L"{\"size\":1,\"item0\":{\"start\":{\"x\":0,\"y\":3,\"z\":2},"
                               L"\"end\":{\"x\":0,\"y\":3,\"z\":2}}}");
    EXPECT_FALSE(player->isOutOfSafeZone()) << "the eye at (-50, 300, 250) is in cube (0, 3, 2)";

    // A malformed list changes nothing, not even its well-formed first item.
    command(L"地图安全区设定", L"{\"size\":2,\"item0\":{\"start\":{\"x\":30,\"y\":0,\"z\":30},"
                               L"\"end\":{\"x\":40,\"y\":159,\"z\":40}}}");
    EXPECT_TRUE(map.allowed({35, 60, 35}));
    EXPECT_TRUE(logged(logLines, L"safe zones not understood"));

    // The next map entry of the same kind empties the checker.
    PermissionChecker* before = player->checker_.get();
    enterMap(0);
    EXPECT_EQ(before, player->checker_.get());
    EXPECT_TRUE(map.allowed({15, 60, 15}));
}

TEST_F(LocPlayerTest, HomesAndCopiesFollowTheirLotsAndPermissions)
{
    make();
    LocPlayerInfo me{};
    me.playerId = 7;
    data.setLocPlayerInfo(&me);
    // One lot with id 12, from corner 0,0,0 to corner 9,159,9. Cube 5,60,5 is therefore inside it
    // and 50,60,50 outside, the two probes used below.
    const std::string lot12 = nettest::le32(1) + nettest::le32(12) + nettest::le32(0) + nettest::le32(0) +
                              nettest::le32(0) + nettest::le32(9) + nettest::le32(159) + nettest::le32(9);

    // The second argument is the owner. It is compared with the local player's id 7, set above, to
    // choose between the tips for one's own home and for a visit. Type 3 has its own tip whoever
    // the owner is.
    enterMap(1, 7); // player 7 at home
    EXPECT_EQ(1, ui.mapInits);
    EXPECT_EQ(1, data.getMapInitInfo().mapType);
    EXPECT_FALSE(map.allowed({50, 60, 50}));
    enterMap(1, 8); // visiting player 8
    EXPECT_FALSE(map.allowed({50, 60, 50}));
    enterMap(3, 8); // a family home
    EXPECT_FALSE(map.allowed({50, 60, 50}));
    EXPECT_EQ((std::vector<std::wstring>{L"set.没有该区域的修改权限请在家园界面内进行家园扩张/3000",
                                         L"set.家园主人的土地权限尚未扩张此处/3000",
                                         L"set.该区域还没有扩充请在家族页面扩充/3000"}),
              ui.tips);

    // Inside a lot that isn't permitted, the refusal opens a dialog instead of a tip. Adding
    // permit 12 opens the lot at once, and removing it brings the refusal and a second dialog
    // back.
    feed(176, lot12);
    EXPECT_FALSE(map.allowed({5, 60, 5}));
    EXPECT_EQ(std::vector<int>{1}, ui.dialogs);
    ui.onPermitAdded(12);
    EXPECT_TRUE(map.allowed({5, 60, 5}));
    ui.onPermitRemoved(12);
    EXPECT_FALSE(map.allowed({5, 60, 5}));
    EXPECT_EQ((std::vector<int>{1, 1}), ui.dialogs);

    // The world names the player: its own home id is always permitted.
    boost::any id = 12;
    messages.sendMsg(messages.getMsgId(L"_msg_locPlayerId"), id);
    EXPECT_TRUE(map.allowed({5, 60, 5}));
    // The handler must check the type held by the boost::any. Casting this string to int by value
    // would throw out of sendMsg() and fail the test.
    boost::any wrong = std::string("12");
    messages.sendMsg(messages.getMsgId(L"_msg_locPlayerId"), wrong); // not an int: ignored

    // A dungeon copy: nothing inside its lots.
    enterMap(2);
    feed(176, lot12);
    EXPECT_FALSE(map.allowed({5, 60, 5}));
    EXPECT_TRUE(map.allowed({50, 60, 50}));

    // Unknown map types are the main world.
    for (int type : {5, -1}) {
        enterMap(type);
        EXPECT_EQ(0, player->checker_->kind()) << type;
    }
}

TEST_F(LocPlayerTest, KnockBackMovesTheEyeOneCubeAwayWhenThereIsRoom)
{
    ready();
    player->onMapFirstLoadDone();
    // The eye is in cube x 7, z 4. The hit at 500,500 lies below it in x and above it in z, so the
    // eye goes to x (7 + 1) * 100 = 800 and z (4 - 1) * 100 = 300, the cube's corner rather than
    // its middle.
    eye(750, 250, 450);
    command(L"被击退", L"{\"x\":500,\"y\":300,\"z\":500}");
    auto e = camera->getPosition();
    EXPECT_FLOAT_EQ(800, e.X);
    EXPECT_FLOAT_EQ(300, e.Y);
    EXPECT_FLOAT_EQ(300, e.Z);

    // A solid cube in the way, or a context that does not read whole: no move.
    eye(750, 250, 450);
    // This is the target cube of the move above. It is cleared again before the two broken
    // contexts, so that only the missing or non-numeric z can be what stops those moves.
    map.put(8, 3, 3, 1);
    command(L"被击退", L"{\"x\":500,\"y\":300,\"z\":500}");
    map.cubes.clear();
    command(L"被击退", L"{\"x\":500,\"y\":300}");
    command(L"被击退", L"{\"x\":500,\"y\":300,\"z\":\"near\"}");
    e = camera->getPosition();
    EXPECT_FLOAT_EQ(750, e.X);
    EXPECT_FLOAT_EQ(450, e.Z);

    // A hit from straight ahead in x: no sideways step in x.
    command(L"被击退", L"{\"x\":750,\"y\":0,\"z\":0}");
    e = camera->getPosition();
    EXPECT_FLOAT_EQ(700, e.X);
    EXPECT_FLOAT_EQ(500, e.Z);
}

TEST_F(LocPlayerTest, ADigChargesThirstByItsLength)
{
    ready();
    // Thirst is taken in whole steps, the first one falling between 3900 and 4000 ms. Shorter digs
    // still send a report, with 0, so the expected list has one entry in every case.
    const struct Case {
        int ms;
        int thirst;
    } cases[] = {{500, 0}, {950, 0}, {3900, 0}, {4000, -1}, {10000, -3}};
    for (const Case& c : cases) {
        ui.thirst.clear();
        // The length runs from the previous finishDig(), so this call only sets the starting
        // point. Its own charge covers an unrelated span and is thrown away before the clock
        // moves.
        player->finishDig(0, 0, 0); // restarts the dig clock
        ui.thirst.clear();
        clock.advanceMs(c.ms);
        player->finishDig(0, 0, 0);
        EXPECT_EQ(std::vector<int>{c.thirst}, ui.thirst) << c.ms;
        EXPECT_DOUBLE_EQ(c.ms, player->lastDigMs_);
    }
}

TEST_F(LocPlayerTest, RemovingTheDugCubeNeedsAPickAndNotifiesTheInventoryAndScripts)
{
    ready();
    map.put(3, 5, 4, 1);
    player->pickedCube_ = {300, 500, 400};
    player->removeDugCube();
    EXPECT_TRUE(map.calls.empty()) << "nothing picked";

    // The picked position alone isn't enough, as the first call showed. The removal hides the
    // frame again, so a second call without a new pick does nothing.
    player->selectFrame_->setVisible(true);
    player->removeDugCube();
    EXPECT_EQ(std::vector<std::string>{"dig 3,5,4 sound"}, map.calls);
    EXPECT_FALSE(player->selectFrame_->isVisible());
    EXPECT_EQ(std::string("remove 1 3,5,4"), told().at(0));
}

TEST_F(LocPlayerTest, TheBodyAndWaterTests)
{
    make();
    eye(1050, 575, 1050); // the centre of cube (10, 4, 10)'s column, at eye height
    // The limits are inclusive. A cube starting at x 1080 is 30 from the eye at 1050 and still
    // touches the body; 1081 is clear. On the low side a cube at z 919 ends at 1019, short of 1050
    // - 30 = 1020. Upwards the limit is 575 + 125 = 700.
    const struct Case {
        pos_t<int> cube;
        bool clear;
    } cases[] = {
        {{1000, 400, 1000}, false}, {{1080, 400, 1000}, false}, {{1081, 400, 1000}, true},
        {{1000, 400, 919}, true},   {{1000, 700, 1000}, false}, {{1000, 701, 1000}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.clear, player->isClearOfPlayer(c.cube)) << str(c.cube);

    EXPECT_FALSE(player->hasWaterNearby(1050, 450, 1050));
    // The point 1050, 450, 1050 is in cube 10,4,10, and the search reaches two cubes each way in x
    // and z, so 12,4,8 is its far corner. From x 650, cube 6, it ends at 8 and misses.
    map.put(12, 4, 8, 8);
    EXPECT_TRUE(player->hasWaterNearby(1050, 450, 1050));
    EXPECT_FALSE(player->hasWaterNearby(1050, 550, 1050)) << "only at the point's height";
    EXPECT_FALSE(player->hasWaterNearby(650, 450, 1050)) << "x 4..8 only";
}

TEST_F(LocPlayerTest, FlightTimeCountsDownAndEndsFlying)
{
    ready();
    // 90 seconds less one tick is shown as 1:29. Each tick sends the time and then the state, so
    // at the end the last two entries are 0:0 and the landing. Seconds aren't padded with a zero.
    player->flySeconds_ = 90;
    player->flyAllowed_ = true;
    player->flying_ = true;
    player->flyTimer_->start();
    run(1000);
    EXPECT_EQ((std::vector<std::string>{"1:29", "allowed flying"}), ui.fly);
    run(89 * 1000);
    ASSERT_GE(ui.fly.size(), 2u);
    EXPECT_EQ("0:0", ui.fly[ui.fly.size() - 2]);
    EXPECT_EQ("grounded", ui.fly.back());
    EXPECT_EQ(std::vector<int>{0}, cameraEx.modes);
    EXPECT_FALSE(player->flying_);
    const std::size_t shown = ui.fly.size();
    run(3000);
    EXPECT_EQ(shown, ui.fly.size()) << "the timer stopped";
}

TEST_F(LocPlayerTest, TheTapTimerStopsAtItsSeventhTick)
{
    ready();
    player->tapTimer_->start();
    // One second is longer than seven ticks take, so a timer that failed to stop itself would
    // leave a higher count.
    run(1000);
    EXPECT_EQ(7, player->tapTicks_);
}

TEST_F(LocPlayerTest, OxygenFallsUnderWaterAndRefillsAbove)
{
    ready();
    map.put(5, 5, 5, 8);
    eye(550, 550, 550);
    player->oxygenTimer_->start();
    // Under water one unit is lost every 2000 ms, giving two in 4000 ms.
    run(4000);
    EXPECT_EQ((std::vector<int>{-1, -1}), ui.oxygen);
    eye(550, 750, 550); // surfaced
    ui.oxygen.clear();
    // Surfacing does not restart the running interval, so the first refill waits the full 2000 ms.
    // That tick then switches to 1000 ms, and the next 2000 ms bring two more refills.
    run(1990);
    EXPECT_TRUE(ui.oxygen.empty()) << "the next tick still comes 2000 ms after the last";
    run(10);
    EXPECT_EQ(std::vector<int>{1}, ui.oxygen);
    run(2000);
    EXPECT_EQ((std::vector<int>{1, 1, 1}), ui.oxygen);

    player->drinkTimer_->start();
    ui.thirst.clear();
    run(3000);
    EXPECT_EQ((std::vector<int>{3, 3, 3}), ui.thirst);
}

TEST_F(LocPlayerTest, ALeapEndsFlying)
{
    ready();
    player->flying_ = true;
    player->flyAllowed_ = true;
    // The camera reports the end of a leap through this hook. It takes away flying but not the
    // permission, so the report reads "allowed" and a later double tap could start flying again.
    ASSERT_TRUE(cameraEx.onLeapDone);
    cameraEx.onLeapDone();
    EXPECT_FALSE(player->flying_);
    EXPECT_EQ(std::vector<std::string>{"allowed"}, ui.fly);
    EXPECT_EQ(std::vector<int>{0}, cameraEx.modes);
}
