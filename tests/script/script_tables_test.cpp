// The script tables: arguments, results, effects and error texts of Core,
// Map, Node, Player and Sound as scripts call them.
#include "ScriptFixture.h"

#include "engine/camera/I_Camera.h"

using namespace scripttest;

namespace {

// Runs Lua snippets in the script host and compares what comes back by two ways: Lua globals, read
// with global(), and what the map, UI and sound objects of the fixture recorded. start() runs the
// start script, where registrations have to sit, and run() makes the later calls. Queued edits
// show up in edits only after runMs() has let time pass, while modify and batch edits are there as
// soon as the call returns. Publishing a null module for a scope shows what the functions do
// without it.
struct ErrorCase {
    const char* call;
    const wchar_t* message;
};

// The texts are compared whole, including function names that differ from the one called:
// Core.register_mod reports itself as Core.show_register_mod, for example. Row order matters,
// since each row is matched to its message by index. The rows that expect a repeated registration
// of 300 rely on the two registrations at the head of the test's script.
const ErrorCase ErrorCases[] = {
    {"Core.register_mod('a')", L"<function : Core.show_register_mod> It requires two parameters"},
    {"Core.register_mod('mods/none', 'none')", L"Mod : \"none\" load failure!!"},
    {"Core.show_message_box()", L"<function : Core.show_message_box> Obtaining parameter is empty"},
    {"Core.get_modpath()", L"<function : Core.get_modpath> Obtaining parameter is empty"},
    {"Core.show_message_tips()", L"<function : Core.show_message_tips> Obtaining parameter is empty"},
    {"Core.show_message_chat()", L"<function : Core.show_message_chatform> Obtaining parameter is empty"},
    {"Core.register_cmd('a')", L"<function : Core.register_cmd> Parameters error"},
    {"Core.register_cmd({}, print)", L"<function : Core.register_cmd> 第一个参数应该是一个字符串"},
    {"Core.register_cmd('', print)", L"<function : Core.register_cmd> 无效的命令注册，因为命令长度为0"},
    {"Core.register_cmd('a', 1)", L"<function : Core.register_cmd> 最后一个参数应该是一个函数"},
    {"Map.insert_block({})", L"<function : Map.insert_block> It requires two parameters"},
    {"Map.insert_block(1, 5)", L"<function : Map.insert_block> The first table error"},
    {"Map.add_block({})", L"<function : Map.add_block> It requires two parameters"},
    {"Map.add_block('p', 5, 1)", L"<function : Map.add_block> The first table error"},
    {"Map.modif_block()", L"<function : Map.modif_block> It requires two parameters"},
    {"Map.modif_block(nil, 5, 1, 2)", L"<function : Map.modif_block> The first table error"},
    {"Map.insert_more_block()", L"<function : Map.insert_more_block> Obtaining parameter is empty"},
    {"Map.insert_more_block({}, 3)", L"<function : Map.insert_more_block> 存在错误参数类型"},
    {"Map.remove_block()", L"<function : Map.remove_block> Obtaining parameter is empty"},
    {"Map.remove_block({}, 1)", L"<function : Map.remove_block> The first table error"},
    {"Map.delete_block()", L"<function : Map.delete_block> Obtaining parameter is empty"},
    {"Map.delete_block(2)", L"<function : Map.delete_block> The first table error"},
    {"Map.get_node()", L"<function : Map.get_node> Obtaining parameter is empty"},
    {"Map.get_node(3)", L"<function : Map.get_node> The table error"},
    {"Node.register_node(5)", L"<function : Node.register_node> It requires two parameters"},
    {"Node.register_node(300, {})", L"<function : Node.register_node> Node:300 Repeat registration!!"},
    {"Node.register_node(5, 1)",
     L"<function : Node.register_node> Parameter should exist a table, but does not actually"},
    {"Node.register_sub_node(5, 1)", L"<function : Node.register_subNode> It requires three parameters"},
    {"Node.register_sub_node(300, 2, {})", L"<function : Node.register_subNode> 存在重复注册，中断所有脚本"},
    {"Sound.play_game_sound()", L"<function : Sound.play_game_sound> Obtaining parameter is empty"},
    {"Sound.play_sound_file()", L"<function : Sound.play_sound_file> Obtaining parameter is empty"},
    {"Sound.play_sound_file({})", L"<function : Sound.play_sound_file> Parameter type is incorrect"},
};

} // namespace

// Each wrong call raises its own text, in GBK like every script text; the
// error texts are run inside the start script, before registrations close.
TEST_F(ScriptHost, WrongCallsRaiseTheirTexts)
{
    // Registers node 300 and its sub node 2 once, so that the table's rows for them are the second
    // attempt and fail as repeats. messages is a global because the blocks added below each append
    // to it.
    std::string script = "Node.register_node(300, {})\nNode.register_sub_node(300, 2, {})\nmessages = {}\n";
    // The pcall lets the script go on after each failure. A call that wrongly succeeds still adds
    // an entry, 'no error', so the later messages keep their index and only the faulty row fails.
    for (const ErrorCase& c : ErrorCases)
        script += std::string("do local ok, e = pcall(function() ") + c.call +
                  " end) messages[#messages + 1] = ok and 'no error' or e end\n";
    // One string carries all messages out through a single global; this works only as long as no
    // text has a line break of its own.
    script += "result = table.concat(messages, '\\n')\n";
    start(script);
    // Errors caught by pcall are not in this list. The unreadable init.lua is reported here in
    // addition to the "load failure" text that register_mod raises.
    const auto e = errors();
    ASSERT_EQ(1u, e.size()) << "the missing mod's file is reported as the loader's error";
    EXPECT_NE(std::wstring::npos, e[0].find(L"mods/none/init.lua"));
    const std::wstring all = gbkToWide(global("result"));
    std::vector<std::wstring> got;
    std::size_t from = 0;
    for (std::size_t nl; (nl = all.find(L'\n', from)) != std::wstring::npos; from = nl + 1)
        got.push_back(all.substr(from, nl - from));
    // The loop stops at the last line break, so the final message, which has none after it, is
    // added here.
    got.push_back(all.substr(from));
    // Stops the test on a wrong count, because the loop below indexes ErrorCases by the position
    // in got.
    ASSERT_EQ(std::size(ErrorCases), got.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(ErrorCases[i].message, got[i]) << ErrorCases[i].call;
}

TEST_F(ScriptHost, ErrorsNeedTheirModules)
{
    start("");
    {
        // Hides the map until the end of this block; the argument is a valid table, so the error
        // can only come from the missing module.
        ScopedPublish noMap{svc::MapLayer, static_cast<I_MapLayer*>(nullptr)};
        ASSERT_TRUE(run("ok, e = pcall(Map.get_node, {x = 1})"));
        EXPECT_EQ("<function : Map.get_node> MapLayer not create", global("e"));
    }
    // Without a sound module the sound functions do nothing, also when called wrongly.
    ScopedPublish noSound{svc::Sound, static_cast<I_Sound*>(nullptr)};
    // Both calls raise an error when a sound module is there, as ErrorCases shows; here both
    // pcalls have to succeed.
    ASSERT_TRUE(run("ok = pcall(Sound.play_game_sound) and pcall(Sound.play_sound_file, {})"));
    EXPECT_EQ("true", global("ok"));
}

TEST_F(ScriptHost, PlacementsReadTheirOptionalArgumentsFromTheEnd)
{
    start("");
    // Gives the cases an occupied cell at 5,5,5 and an unloaded one at 6,6,6; 1,50,1 stays free.
    map.put(5, 5, 5, 1);
    map.unloaded.insert({6, 6, 6});
    struct Case {
        const char* call;
        const char* result; // what the call gives
        const char* queued; // the edit it queues, "" for none
    };
    // With two arguments the last is the id, with three the direction, with four the sub id.
    // Direction 258 arrives as 2, that is 258 - 256. Numbers may come as strings, and a missing z
    // counts as 0. Id 0 ends the call with no result before the table is looked at, which is why
    // 'ignored' raises no error. insert_block refuses occupied and unloaded cells with false,
    // while add_block overwrites 5,5,5 and its edit lacks the "place" mark.
    const Case cases[] = {
        {"Map.insert_block({x = 1, y = 50, z = 1}, 0)", "none", ""},
        {"Map.insert_block({x = 1, y = 50, z = 1}, 9)", "true", "insert 1,50,1 t9 d0 v0 place"},
        {"Map.insert_block({x = 1, y = 50, z = 1}, 9, 2)", "true", "insert 1,50,1 t9 d2 v0 place"},
        {"Map.insert_block({x = 1, y = 50, z = 1}, 9, 2, 5)", "true", "insert 1,50,1 t9 d2 v5 place"},
        {"Map.insert_block({x = 1, y = 50, z = 1}, 9, 258)", "true", "insert 1,50,1 t9 d2 v0 place"},
        {"Map.insert_block({x = '2', y = 50}, '9')", "true", "insert 2,50,0 t9 d0 v0 place"},
        // Three arguments: the last is the direction and the table stands where the id goes.
        {"Map.insert_block('ignored', {x = 1, y = 50, z = 1}, 9)", "none", ""},
        {"Map.insert_block({x = 5, y = 5, z = 5}, 9)", "false", ""},
        {"Map.insert_block({x = 6, y = 6, z = 6}, 9)", "false", ""},
        {"Map.add_block({x = 5, y = 5, z = 5}, 9, 1)", "true", "insert 5,5,5 t9 d1 v0"},
        {"Map.add_block({x = 6, y = 6, z = 6}, 0)", "none", ""},
        {"Map.remove_block({x = 5, y = 5, z = 5})", "none", "remove 5,5,5"},
        {"Map.delete_block({x = 5, y = 5, z = 5})", "none", "delete 5,5,5"},
        {"Map.remove_block({x = 1, y = 1, z = 1})", "none", ""},
        {"Map.delete_block({x = 6, y = 6, z = 6})", "none", ""},
    };
    for (const Case& c : cases) {
        edits.clear();
        // Collecting the results in a table tells a call that gives nothing, where #r is 0, from
        // one that gives false.
        ASSERT_TRUE(run(std::string("local r = {") + c.call + "} result = #r == 0 and 'none' or tostring(r[1])"));
        EXPECT_EQ(c.result, global("result")) << c.call;
        // The call has only queued its edit; without this wait edits would still be empty.
        runMs(10);
        EXPECT_EQ(c.queued, edits.empty() ? std::string() : edits[0]) << c.call;
    }
    ScopedPublish noMap{svc::MapLayer, static_cast<I_MapLayer*>(nullptr)};
    edits.clear();
    // Without a map the two functions part ways: insert_block cannot look at the cell and gives
    // false, while remove_block skips its check for an empty cell and still queues.
    ASSERT_TRUE(run("Map.remove_block({x = 1, y = 1, z = 1}) r = Map.insert_block({x = 1, y = 1, z = 1}, 4)"));
    EXPECT_EQ("false", global("r"));
    runMs(10);
    EXPECT_EQ(std::vector<std::string>{"remove 1,1,1"}, edits) << "without a map the removal is queued anyway";
}

TEST_F(ScriptHost, ModifyAndBatchEditsRunAtOnce)
{
    start("");
    int guided = 0, guidedId = 0;
    // Direction 300 passes through whole here, unlike the 258 that insert_block cuts to 2. No
    // runMs() is needed before edits is read.
    ASSERT_TRUE(run("r = Map.modif_block({x = 1, y = 2, z = 3}, 9, 300, 4)"));
    EXPECT_EQ(std::vector<std::string>{"modify 1,2,3 t9 d300 v4"}, edits);
    EXPECT_EQ("true", global("r"));
    // The result is the map's own answer, so a refusal reaches the script as false.
    hookAnswer = false;
    ASSERT_TRUE(run("r = Map.modif_block({x = 1, y = 2, z = 3}, 9)"));
    EXPECT_EQ("false", global("r"));

    const char* batch =
        "r = Map.insert_more_block({x = 1, id = 4}, {x = 2, id = 5, direction = 1, sub_id = 2}, {x = 3, id = %d})";
    char line[200];
    struct Case {
        int lastId;
        bool answer;
        bool guideHook;
        const char* batch;
        int guided; // the id the guide was told, 0 when not told
    };
    // The list goes to the map in reverse, and entries with id 0 are left out. The guide hears the
    // id of the first entry that remains: 6 from the full list, 5 when the last argument has id 0.
    // It hears nothing when the map refuses, and a missing hook must do no harm.
    const Case cases[] = {
        {6, true, true, "batch 3,0,0:6/0/0 2,0,0:5/1/2 1,0,0:4/0/0", 6},
        {0, true, true, "batch 2,0,0:5/1/2 1,0,0:4/0/0", 5},
        {6, false, true, "batch 3,0,0:6/0/0 2,0,0:5/1/2 1,0,0:4/0/0", 0},
        {6, true, false, "batch 3,0,0:6/0/0 2,0,0:5/1/2 1,0,0:4/0/0", 0},
    };
    for (const Case& c : cases) {
        edits.clear();
        guided = guidedId = 0;
        hookAnswer = c.answer;
        // Clears the hook of the case before, which would otherwise still count in the case
        // without one.
        ui.onGuideAction = nullptr;
        if (c.guideHook)
            ui.onGuideAction = [&](int id) {
                ++guided;
                guidedId = id;
            };
        std::snprintf(line, sizeof line, batch, c.lastId);
        ASSERT_TRUE(run(line));
        EXPECT_EQ(std::vector<std::string>{c.batch}, edits);
        EXPECT_EQ(c.answer ? "true" : "false", global("r"));
        EXPECT_EQ(c.guided, guidedId);
        EXPECT_EQ(c.guided ? 1 : 0, guided);
    }
    // All ids 0: the map is still asked, with an empty list, and the guide is not told.
    edits.clear();
    guided = 0;
    hookAnswer = true;
    ui.onGuideAction = [&](int) { ++guided; };
    // An entry without an id counts as id 0 and is dropped.
    ASSERT_TRUE(run("r = Map.insert_more_block({x = 1})"));
    EXPECT_EQ(std::vector<std::string>{"batch"}, edits);
    EXPECT_EQ(0, guided);
}

TEST_F(ScriptHost, GetNodeReadsTheCubeRecord)
{
    start("Node.register_node(20, {is_trans = true})");
    // Of the 0x3A7 stored here only 7 comes back as sub_id; the upper digits 3 and A are not part
    // of it.
    map.put(1, 1, 1, 20, oCube::Present | oCube::DirectBeam, 5, 0x3A7);
    map.put(2, 1, 1, 20, 0, 3, 2); // type set, present bit clear
    map.unloaded.insert({3, 1, 1});
    // table.concat raises an error on nil, so this also shows that id, sub_id and direction are
    // there even for an unloaded cell.
    const char* read =
        "local n = Map.get_node({x = %d, y = 1, z = 1}) r = table.concat({n.id, n.sub_id, n.direction, "
        "tostring(n.is_direct_beam), tostring(n.is_trans)}, ' ')";
    char line[300];
    // Cube 2 has its present bit clear: its id reads as 0 and it loses is_trans with it, yet
    // sub_id 2 and direction 3 are still given. An unloaded cell and an empty one both read as
    // zeros.
    const std::pair<int, const char*> cases[] = {
        {1, "20 7 5 true true"},
        {2, "0 2 3 false false"},
        {3, "0 0 0 false false"},
        {4, "0 0 0 false false"},
    };
    for (const auto& c : cases) {
        std::snprintf(line, sizeof line, read, c.first);
        ASSERT_TRUE(run(line));
        EXPECT_EQ(c.second, global("r")) << c.first;
    }
}

TEST_F(ScriptHost, RegisterNodeStoresItsCallbacksByNodeId)
{
    // Callbacks land in one global table per event under the key "f_" plus the node id, so node 12
    // is found at f_12.
    start(R"(
      local f = function() end
      Node.register_node(12, {on_create = f, on_remove = 5, on_rightclick_action = f,
                              on_ready_insert = f, on_round_insert_action = f, on_round_remove_action = f})
      stored = tostring(func_on_create.f_12 == f) .. tostring(func_on_remove.f_12) ..
               tostring(func_on_rightclick_action.f_12 == f) .. tostring(func_on_ready_insert.f_12 == f) ..
               tostring(func_on_round_insert_action.f_12 == f) .. tostring(func_on_round_remove_action.f_12 == f)
      -- A failing registration keeps what it did before the failure.
      ok = pcall(Node.register_sub_node, 13, 0, 7)
    )");
    // The nil stands for on_remove = 5: a value that is no function is skipped without failing the
    // registration.
    EXPECT_EQ("truenil"
              "true"
              "true"
              "true"
              "true",
              global("stored"));
    EXPECT_EQ("false", global("ok")) << "faces that are no table raise Lua's own error";
}

TEST_F(ScriptHost, CoreFunctionsShowTipsAndKeepModFolders)
{
    // The mod asks for its own folder while its init.lua runs, so register_mod has to record the
    // folder before it runs the file.
    write("mods/farm/init.lua", "farm = Core.get_modpath('farm')");
    // The decimal escapes are the GBK bytes of 测试; the raw string leaves them for Lua to decode.
    start(R"(
      Core.show_message_tips("\178\226\202\212")
      Core.show_message_tips("x", 500)
      Core.show_message_tips(1, 2, "y", "250")
      Core.register_mod("mods/farm", "farm")
      nobody = Core.get_modpath("nobody")
      local r = {Core.show_message_box("a"), Core.show_message_chat("b"), Core.show_message_tips("c")}
      given = #r
    )");
    ASSERT_TRUE(errors().empty());
    using Tip = std::pair<std::wstring, int>;
    // A lone text lasts 3000. Otherwise the last two arguments are text and time, so (1, 2, "y",
    // "250") shows y for 250, the time given as a string. The tip c comes from the call inside the
    // table r.
    const std::vector<Tip> tips = {{L"测试", 3000}, {L"x", 500}, {L"y", 250}, {L"c", 3000}};
    EXPECT_EQ(tips, ui.tips);
    EXPECT_EQ(root_ + "script/mods/farm/", global("farm"));
    EXPECT_EQ("", global("nobody"));
    EXPECT_EQ("0", global("given")) << "they give nothing";

    ScopedPublish noUI{svc::UI, static_cast<I_UI*>(nullptr)};
    EXPECT_TRUE(run("Core.show_message_tips('nobody sees this')"));
}

TEST_F(ScriptHost, SoundsPlayByIdAndByFile)
{
    // play_game_sound also takes its last argument, so ('x', 3) plays 3. \195\197 is 门 in GBK, and
    // the number 7 is accepted as the file name "7", whereas a table is refused.
    start(R"(
      Sound.play_game_sound(Sound.Sound_Lang)
      Sound.play_game_sound('x', 3)
      Sound.play_sound_file(MEDIA_PATH .. "sound/\195\197.ogg")
      Sound.play_sound_file(7)
    )");
    ASSERT_TRUE(errors().empty());
    EXPECT_EQ((std::vector<int>{5, 3}), sound.ids);
    const std::vector<std::wstring> files = {utf8ToWide(root_) + L"media/sound/门.ogg", L"7"};
    EXPECT_EQ(files, sound.files);
}

TEST_F(ScriptHost, PlayerReadsTheUiAndTheCurrentCamera)
{
    ASSERT_TRUE(open());
    block_.engine = engine_.get();
    ScopedPublish publishEngine{svc::gEngine, static_cast<I_gEngine*>(engine_.get())};
    start("");
    // Kept as one chunk and run again after each change, so a value cached from an earlier call
    // would show as a stale result.
    const char* read = R"(
      local p, r = Player.get_player_position(), Player.get_player_rotation()
      seen = table.concat({p.x, p.y, p.z, r.x, r.y, Player.get_player_HP(), Player.get_player_hunger()}, " "))";
    ASSERT_TRUE(run(read));
    EXPECT_EQ("0 0 0 0 0 0 0", global("seen")) << "no camera yet";

    // A camera made after the first call is seen, and so is one made anew.
    I_Camera* camera = engine_->createCamera();
    ASSERT_NE(nullptr, camera);
    camera->setPosition(150, 6500, -250);
    camera->setRotation(10, 270, 0);
    ui.hp = 17;
    ui.hunger = 80;
    ASSERT_TRUE(run(read));
    EXPECT_EQ("150 6500 -250 10 270 17 80", global("seen"));
    // The second camera becomes the current one, and position and rotation must follow it although
    // the first was already read.
    I_Camera* again = engine_->createCamera();
    ASSERT_NE(nullptr, again);
    again->setPosition(300, 200, 100);
    again->setRotation(0, 90, 0);
    ASSERT_TRUE(run(read));
    EXPECT_EQ("300 200 100 0 90 17 80", global("seen"));

    ScopedPublish noUI{svc::UI, static_cast<I_UI*>(nullptr)};
    // The sum works only if both calls give numbers, as Lua raises an error when adding nil; so
    // both must give 0 without a UI.
    ASSERT_TRUE(run("hp = Player.get_player_HP() + Player.get_player_hunger()"));
    EXPECT_EQ("0", global("hp"));
}
