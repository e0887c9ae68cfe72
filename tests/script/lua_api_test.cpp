// The script host: start-up globals, node events, the Core tick, the queue of
// script edits, commands, mods, and what it refuses (errors outside scripts,
// late registrations, shapes past the renderer's room, folders outside the
// script folder, compiled chunks).
#include "ScriptFixture.h"

using namespace scripttest;

namespace {

// Every callback writes what it was given into the global "seen".
const char* RecordingNode = R"(
local function pos(p) return p.x .. "," .. p.y .. "," .. p.z end
Node.register_node(300, {
  on_create = function(p, id) seen = "create " .. pos(p) .. " " .. id end,
  on_remove = function(p, id) seen = "remove " .. pos(p) .. " " .. id end,
  on_ready_insert = function(p, id, pl) seen = "ready " .. pos(p) .. " " .. id .. " " .. pos(pl); return answer end,
  on_rightclick_action = function(p, id) seen = "tap " .. pos(p) .. " " .. id; return answer end,
  on_round_insert_action = function(c, s, cid, sid) seen = "round+ " .. pos(c) .. " " .. pos(s) .. " " .. cid .. " " .. sid end,
  on_round_remove_action = function(c, s, cid, sid) seen = "round- " .. pos(c) .. " " .. pos(s) .. " " .. cid .. " " .. sid end,
})
Node.register_node(301, {is_trans = true})
)";

} // namespace

// global() gives strings and numbers as text and only the type name for a table or userdata, so
// the checks against "table" and "userdata" prove that a value of that type exists, not what it
// holds.
TEST_F(ScriptHost, StartsWithItsGlobalsAndTables)
{
    start("");
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ("/", global("DIR_DELIM"));
    EXPECT_EQ(root_ + "script/", global("SCRIPT_PATH"));
    EXPECT_EQ(root_ + "script/", api->getScriptDir());
    EXPECT_EQ(root_, global("ROOT_PATH"));
    EXPECT_EQ(root_ + "media/", global("MEDIA_PATH"));
    EXPECT_EQ(root_ + "config/", global("CONFIG_PATH"));
    EXPECT_EQ("userdata", global("mLuaApi"));
    for (const char* t : {"Core", "Map", "Node", "Player", "Sound", "Ui", "core_cmd_table_oeAza", "func_on_create",
                          "func_on_remove", "func_on_round_remove_action", "func_on_round_insert_action",
                          "func_on_rightclick_action", "func_on_ready_insert"})
        EXPECT_EQ("table", global(t)) << t;
    // One string carries all the facts because global() reads a single global. n counts the
    // entries of Ui, so "100 0" means a cube size of 100 and a Ui table with nothing in it; 0 to 5
    // are then the sound constants in the order listed. A missing constant would be nil,
    // table.concat would raise on it, and run() would answer false.
    ASSERT_TRUE(run(R"(
      local n = 0
      for _ in pairs(Ui) do n = n + 1 end
      facts = table.concat({Core.CUBE_SIZE, n, Sound.Sound_GongJian, Sound.Sound_Jian, Sound.Sound_ManDie,
                            Sound.Sound_GongJianHit, Sound.Sound_Pickup, Sound.Sound_Lang,
                            type(string), type(io), type(os), type(debug), type(package), type(math)}, " ")
    )"));
    EXPECT_EQ("100 0 0 1 2 3 4 5 table table table table table table", global("facts"));
}

TEST_F(ScriptHost, BrokenStartScriptsAreReportedAndTheGameGoesOn)
{
    // init() is called directly because start() would write the file first. Reading errors() also
    // clears the log, so each part below counts only its own messages.
    api->init(); // no init.lua at all
    auto e = errors();
    ASSERT_EQ(1u, e.size());
    EXPECT_NE(std::wstring::npos, e[0].find(L"init.lua"));

    // The hooks that SetUp put on the first LuaApi do not carry over to this one. That is enough
    // here since these scripts edit no cubes; a test that does would have to set them again.
    api = std::make_unique<LuaApi>();
    start("Node.register_node(5, {is_trans = true})\nlocal x = = 1");
    e = errors();
    ASSERT_EQ(1u, e.size());
    EXPECT_NE(std::wstring::npos, e[0].find(L"init.lua:2:")) << e[0];
    EXPECT_FALSE(api->isTrans(5)) << "a script that does not compile runs nothing";

    api = std::make_unique<LuaApi>();
    // This script compiles and fails while running: node 5 is registered before the error and
    // stays, node 6 comes after it and is never reached.
    start(
        "Node.register_node(5, {is_trans = true})\nerror('stop here')\nNode.register_node(6, {is_trans = true})");
    e = errors();
    ASSERT_EQ(1u, e.size());
    EXPECT_NE(std::wstring::npos, e[0].find(L"stop here"));
    EXPECT_TRUE(api->isTrans(5));
    EXPECT_FALSE(api->isTrans(6));
}

TEST_F(ScriptHost, NodeEventsReachTheNodesCallbackWithItsArguments)
{
    // Node 300 has all six callbacks and node 301 none. The global "answer" is not set yet, so the
    // two callbacks that return it give nil for now.
    start(RecordingNode);
    ASSERT_TRUE(errors().empty());
    struct Case {
        std::function<bool()> call;
        const char* seen;
        // For create, remove and the two round events true means that a callback was found and
        // called, although it returns nothing. For ready insert and right click it is the
        // callback's own answer, so a nil answer gives false even though the script ran.
        bool result;
    };
    const Case cases[] = {
        {[&] { return api->onCreate(300, 1, 2, 3); }, "create 1,2,3 300", true},
        {[&] { return api->onRemove(300, -4, 5, 6); }, "remove -4,5,6 300", true},
        {[&] { return api->onReadyInsert(300, 1, 2, 3, 7, 8, 9); }, "ready 1,2,3 300 7,8,9", false},
        {[&] { return api->onRightClick(300, 1, 2, 3); }, "tap 1,2,3 300", false},
        {[&] {
             // The callback belongs to the second id, 300, while 5 is only passed along as the
             // first; the script receives both positions and both ids in the same order as the
             // call.
             return api->onRoundInsert(5, 300, {1, 2, 3}, {1, 3, 3});
         },
         "round+ 1,2,3 1,3,3 5 300", true},
        {[&] {
             return api->onRoundRemove(5, 300, {1, 2, 3}, {0, 2, 3});
         },
         "round- 1,2,3 0,2,3 5 300", true},
        // Not registered, or registered without that callback: no script runs.
        {[&] { return api->onCreate(302, 1, 2, 3); }, "nil", false},
        {[&] { return api->onCreate(301, 1, 2, 3); }, "nil", false},
        {[&] {
             // Node 300 does have this callback, but here it stands in first place. The lookup
             // goes by the second id, 301, which has none, so nothing runs.
             return api->onRoundInsert(300, 301, {1, 2, 3}, {1, 3, 3});
         },
         "nil", false},
    };
    for (const Case& c : cases) {
        // Clearing "seen" before each case keeps the text of the case before from passing for this
        // one, and lets "nil" show that no script ran.
        ASSERT_TRUE(run("seen = nil"));
        EXPECT_EQ(c.result, c.call()) << c.seen;
        EXPECT_EQ(c.seen, global("seen"));
    }
    // The two events with an answer take the callback's.
    ASSERT_TRUE(run("answer = 1"));
    // The callbacks look up the global "answer" when they are called, so setting it after
    // registration is enough. It is the number 1, which Lua counts as true.
    EXPECT_TRUE(api->onReadyInsert(300, 1, 2, 3, 0, 0, 0));
    EXPECT_TRUE(api->onRightClick(300, 1, 2, 3));
    EXPECT_TRUE(errors().empty());
}

TEST_F(ScriptHost, AFailingCallbackIsCaughtAndTheStackKept)
{
    start(R"(
      Node.register_node(9, {
        on_create = function() error("broken create") end,
        on_ready_insert = function() error("broken ready") end,
        on_rightclick_action = function() error("broken tap") end,
      }))");
    lua_State* L = api->luaState();
    // The height is taken before the three failing calls. The state lives as long as the host, so
    // a message left behind by each failure would pile up on its stack.
    const int top = lua_gettop(L);
    EXPECT_TRUE(api->onCreate(9, 0, 0, 0)) << "dispatched";
    // The message stands where the answer goes: the placement is stopped, the tap taken.
    EXPECT_TRUE(api->onReadyInsert(9, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(api->onRightClick(9, 0, 0, 0));
    EXPECT_EQ(top, lua_gettop(L));
}

// A global table replaced by a script used to end the program from Lua's
// panic handler at the next event: now the call answers false and the error
// goes to the log.
TEST_F(ScriptHost, AMissingGlobalTableFailsTheCallNotTheProgram)
{
    struct Case {
        const char* replace;
        std::function<bool()> call;
        const wchar_t* error;
    };
    // The replacements are a number, nil, a string and a boolean, so the host has to test for a
    // table and not just for nil. Indexing a string, for one, raises nothing in Lua and would slip
    // through.
    const Case cases[] = {
        {"func_on_create = 1", [&] { return api->onCreate(300, 0, 0, 0); },
         L"<API : Node> not find table \"func_on_create\""},
        {"func_on_remove = nil", [&] { return api->onRemove(300, 0, 0, 0); },
         L"<API : Node> not find table \"func_on_remove\""},
        {"func_on_ready_insert = 'x'", [&] { return api->onReadyInsert(300, 0, 0, 0, 0, 0, 0); },
         L"<API : Node> not find table \"func_on_ready_insert\""},
        {"func_on_rightclick_action = true", [&] { return api->onRightClick(300, 0, 0, 0); },
         L"<API : Node> not find table \"func_on_rightclick_action\""},
        {"func_on_round_insert_action = nil", [&] { return api->onRoundInsert(1, 300, {}, {}); },
         L"<API : Node> not find table \"func_on_round_insert_action\""},
        {"func_on_round_remove_action = nil", [&] { return api->onRoundRemove(1, 300, {}, {}); },
         L"<API : Node> not find table \"func_on_round_remove_action\""},
        {"core_cmd_table_oeAza = nil", [&] { return api->runCmd("x"); },
         L"<API : Core> not find table \"core_cmd_table_oeAza\""},
    };
    for (const Case& c : cases) {
        // Each case gets a new host, because a table replaced by one case would stay replaced for
        // the next.
        api = std::make_unique<LuaApi>();
        start(RecordingNode);
        ASSERT_TRUE(run(c.replace));
        lua_State* L = api->luaState();
        const int top = lua_gettop(L);
        EXPECT_FALSE(c.call()) << c.replace;
        // Comparing the whole list asks for exactly one message per call. errors() has already cut
        // off the log's "[LuaAPI ERROR] " prefix.
        EXPECT_EQ(std::vector<std::wstring>{c.error}, errors()) << c.replace;
        EXPECT_EQ(top, lua_gettop(L));
    }
}

TEST_F(ScriptHost, TheCoreTickRunsEvery50MsOnceStarted)
{
    // The counter goes up before the error is raised, so "ticks" counts calls, the failing second
    // one included.
    start(R"(
      ticks = 0
      Core.process_time_out_func = function()
        ticks = ticks + 1
        if ticks == 2 then error("a bad tick") end
      end)");
    runMs(200);
    EXPECT_EQ("0", global("ticks")) << "not before the first map load";
    api->startTimer();
    runMs(49);
    EXPECT_EQ("0", global("ticks"));
    runMs(1);
    EXPECT_EQ("1", global("ticks"));
    // The clock stood at 50 ms after the first tick, so these 100 ms hold the ticks at 100 (which
    // raises) and at 150, and the count reaches 3.
    runMs(100);
    EXPECT_EQ("3", global("ticks")) << "a failing tick does not stop the next";
    EXPECT_TRUE(errors().empty()) << "a failing tick is dropped";

    // With no function set a tick has nothing to call. It must stay silent and still take off the
    // stack whatever it pushed while looking.
    ASSERT_TRUE(run("Core.process_time_out_func = nil"));
    lua_State* L = api->luaState();
    const int top = lua_gettop(L);
    runMs(100);
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_TRUE(errors().empty());

    ASSERT_TRUE(run("Core = 5"));
    // The earlier runs since the start add up to 250 ms, so 50 ms more hold exactly one tick and
    // exactly one error is expected.
    runMs(50);
    EXPECT_EQ(std::vector<std::wstring>{L"not find table \"Core\""}, errors());
    EXPECT_EQ(top, lua_gettop(L));
}

TEST_F(ScriptHost, QueuedEditsRunOnePerTickInOrderThenTheTimerStops)
{
    start("");
    // The recording hooks change nothing in the map, so this cube is still there when the later
    // delete of the same position runs.
    map.put(1, 1, 1, 4);
    ASSERT_TRUE(run(R"(
      Map.remove_block({x = 1, y = 1, z = 1})
      Map.add_block({x = 2, y = 3, z = 4}, 7, 1, 2)
      Map.delete_block({x = 1, y = 1, z = 1})
    )"));
    EXPECT_TRUE(edits.empty()) << "queued, not run";
    // One queued edit runs per 5 ms, so three steps of 5 ms drain the three edits in the order the
    // script made them. Remove and delete reach the same hook and differ only in its dig flag.
    runMs(5);
    EXPECT_EQ(std::vector<std::string>{"remove 1,1,1"}, edits);
    runMs(5);
    ASSERT_EQ(2u, edits.size());
    EXPECT_EQ("insert 2,3,4 t7 d1 v2", edits[1]);
    runMs(5);
    ASSERT_EQ(3u, edits.size());
    EXPECT_EQ("delete 1,1,1", edits[2]);
    hookAnswer = false; // a failed edit is dropped, not retried
    ASSERT_TRUE(run("Map.add_block({x = 0, y = 0, z = 0}, 8)"));
    // The hook records an edit before it answers, so the failed one still adds a fourth entry. 30
    // ms is room for six runs, and a retry would show as a fifth.
    runMs(30);
    EXPECT_EQ(4u, edits.size());
}

TEST_F(ScriptHost, CommandsRunByTheirNameWithTheRestOfTheLine)
{
    // The table's keys are "cmd_" followed by the command's name. The entry set by hand under the
    // bare "cmd_" is therefore the command whose name is empty, which a line with a leading space
    // reaches.
    start(R"(
      Core.register_cmd("say", function(a) said = "[" .. a .. "]"; return true end)
      Core.register_cmd("quiet", function(a) said = "quiet" end)
      Core.register_cmd("bad", function(a) error("bad command") end)
      core_cmd_table_oeAza["cmd_"] = function(a) said = "empty name [" .. a .. "]"; return 1 end
    )");
    struct Case {
        const char* line;
        bool result;
        const char* said;
    };
    // The line is cut at its first space only: "say hello  there " passes "hello  there " with the
    // double and the trailing space kept. "say" alone passes an empty string and not nil, which
    // the script could not join. "quiet" runs but returns nothing, so the result is false.
    const Case cases[] = {
        {"say hello  there ", true, "[hello  there ]"}, {"say", true, "[]"},           {"quiet x", false, "quiet"},
        {" lead", true, "empty name [lead]"},           {"nobody here", false, "nil"}, {"", false, "nil"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run("said = nil"));
        EXPECT_EQ(c.result, api->runCmd(c.line)) << c.line;
        EXPECT_EQ(c.said, global("said")) << c.line;
    }
    EXPECT_TRUE(errors().empty());
    // Unlike the node events with an answer, where the error message itself counts as true, a
    // failing command gives false and its message goes to the log.
    EXPECT_FALSE(api->runCmd("bad")) << "a command that fails is not an answer";
    auto e = errors();
    ASSERT_EQ(1u, e.size());
    EXPECT_NE(std::wstring::npos, e[0].find(L"bad command"));
}

TEST_F(ScriptHost, AModKeepsTheFolderOfItsFirstLoad)
{
    start("");
    write("a/m.lua", "loads = (loads or 0) + 1");
    write("b/m.lua", "loads = (loads or 0) + 1");
    EXPECT_TRUE(api->loadMod(root_ + "script/a/m.lua", "m"));
    // The second load under the same name does run its file, which is why "loads" reaches 2, but
    // the folder stored for "m" stays the first one.
    EXPECT_TRUE(api->loadMod(root_ + "script/b/m.lua", "m"));
    EXPECT_EQ("2", global("loads"));
    ASSERT_TRUE(run("where = Core.get_modpath('m')"));
    EXPECT_EQ(root_ + "script/a/", global("where"));
    EXPECT_FALSE(api->loadMod(root_ + "script/none.lua", "none"));
    EXPECT_EQ(1u, errors().size());
}

TEST_F(ScriptHost, LightAndTransparencyComeFromTheRegisteredNodes)
{
    // Node 8 gives is_trans as the number 1, which counts as true, and its light level is ignored
    // because is_light is false. Node 10, asked for below, is never registered and gets the
    // defaults, no light and not transparent.
    start(R"(
      Node.register_node(7, {light_level = 12})
      Node.register_node(8, {is_light = false, light_level = 12, is_trans = 1})
      Node.register_node(9, {is_light = true, light_level = 3})
    )");
    EXPECT_EQ(0, api->getLightLevel(7)) << "no light without is_light";
    EXPECT_EQ(0, api->getLightLevel(8));
    EXPECT_EQ(3, api->getLightLevel(9));
    EXPECT_EQ(0, api->getLightLevel(10));
    EXPECT_FALSE(api->isTrans(7));
    EXPECT_TRUE(api->isTrans(8));
    EXPECT_FALSE(api->isTrans(10));
}

TEST_F(ScriptHost, SubNodesComeInSubIdOrderWithinTheCallersRoom)
{
    // Shape 3 is registered before shape 1, so the order checked below can only come from sorting
    // by sub id. The last vertex is the number 7, to see what becomes of an entry that is not a
    // table.
    start(R"(
      local quad = {ver = {{p = {0, 0, 0}}, {p = {0, 1, 0}, t = {2, 3}}, {p = {1, 1, 0}}, 7},
                    ind = {0, 1, 2, 0, 2, 3}, hide = true}
      Node.register_sub_node(40, 3, {top = quad})
      Node.register_sub_node(40, 1, {front = quad, bottom = {clear = 1}})
    )");
    ASSERT_TRUE(errors().empty());
    SubNodeRecord out[I_LuaApi::MaxSubNodes];
    // The odd start value shows whether the call wrote the count; below, 9 must survive a call
    // that finds no shapes.
    std::int32_t count = -1;
    ASSERT_TRUE(api->getSubNodes(40, out, I_LuaApi::MaxSubNodes, &count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(40, out[0].id);
    EXPECT_EQ(1, out[0].subIndex);
    EXPECT_EQ(3, out[1].subIndex);
    const SubNodeFace& front = out[0].faces[0];
    EXPECT_TRUE(front.present && front.hide && !front.clear);
    ASSERT_EQ(4, front.vertexCount);
    // A vertex takes nine floats, with the position at the start and the t pair at offsets 7 and
    // 8. The second vertex begins at 9, so its y is at 10 and its t at 16 and 17; the fourth
    // begins at 27.
    EXPECT_EQ(1.f, front.vertices[9 + 1]) << "second vertex y";
    EXPECT_EQ(2.f, front.vertices[9 + 7]);
    EXPECT_EQ(3.f, front.vertices[9 + 8]);
    EXPECT_EQ(-1.f, front.vertices[7]) << "no t: the face's own coordinates";
    EXPECT_EQ(0.f, front.vertices[27]) << "a vertex that is no table sits at the corner";
    ASSERT_EQ(6, front.indexCount);
    EXPECT_EQ(3, front.indices[5]);
    EXPECT_TRUE(out[0].faces[5].present && out[0].faces[5].clear && out[0].faces[5].vertexCount == 0);
    // Shape 1 gave only front and bottom, slots 0 and 5, so slot 4 stays absent here, while shape
    // 3 fills it with its top face.
    EXPECT_FALSE(out[0].faces[4].present);
    EXPECT_EQ(4, out[1].faces[4].face);

    count = -1;
    ASSERT_TRUE(api->getSubNodes(40, out, 1, &count));
    EXPECT_EQ(1, count) << "never more than the room given";
    count = 9;
    EXPECT_FALSE(api->getSubNodes(41, out, I_LuaApi::MaxSubNodes, &count));
    EXPECT_EQ(9, count);
}

// The renderer has room for 256 shapes of a node, and the mesher reads
// vertices by the 16-bit indices: both are checked when a shape is registered.
TEST_F(ScriptHost, ShapesPastTheRoomOrWithStrayIndicesAreRefused)
{
    // pcall puts the error message in the second variable, so a refusal does not stop the start
    // script or reach the log. With three vertices the valid indices are 0 to 2. Cut to 16 bits,
    // 65536 would become 0 and look valid, and -1 would become 65535, so the check must come
    // before the narrowing.
    start(R"(
      for s = 1, 256 do Node.register_sub_node(50, s, {}) end
      ok, e257 = pcall(Node.register_sub_node, 50, 257, {})
      local quad = {ver = {{}, {}, {}}}
      ok, past = pcall(Node.register_sub_node, 51, 0, {left = {ver = quad.ver, ind = {0, 1, 3}}})
      ok, wrap = pcall(Node.register_sub_node, 51, 1, {left = {ver = quad.ver, ind = {65536}}})
      ok, neg = pcall(Node.register_sub_node, 51, 2, {left = {ver = quad.ver, ind = {-1}}})
      ok, fine = pcall(Node.register_sub_node, 51, 3, {left = {ver = quad.ver, ind = {0, 1, 2}}})
    )");
    ASSERT_TRUE(errors().empty());
    EXPECT_EQ("<function : Node.register_subNode> Node:50 already has 256 sub nodes", global("e257"));
    EXPECT_EQ("<function : Node.register_subNode> Face \"left\": index 3 is not one of its 3 vertices",
              global("past"));
    EXPECT_NE(std::string::npos, global("wrap").find("index 65536"));
    EXPECT_NE(std::string::npos, global("neg").find("index -1"));
    EXPECT_EQ("nil", global("fine"));
    std::vector<SubNodeRecord> out(I_LuaApi::MaxSubNodes);
    std::int32_t count = 0;
    ASSERT_TRUE(api->getSubNodes(50, out.data(), I_LuaApi::MaxSubNodes, &count));
    EXPECT_EQ(256, count);
    ASSERT_TRUE(api->getSubNodes(51, out.data(), I_LuaApi::MaxSubNodes, &count));
    EXPECT_EQ(1, count) << "only the sound shape was kept";
    // The kept shape is the one registered as 3; the refused 0, 1 and 2 left no partial record
    // behind.
    EXPECT_EQ(3, out[0].subIndex);
}

// The light and render threads read the registries without a lock once the
// game runs: a script running later (a timer, a command) cannot change them.
TEST_F(ScriptHost, RegistrationsAfterTheStartScriptsAreRefused)
{
    start("Node.register_node(5, {is_trans = true})");
    // Registering a command this late is still allowed, only nodes and shapes are closed. The
    // command is there to try a registration from a later call into the script, without a pcall
    // around it.
    ASSERT_TRUE(run(R"(
      ok, late_node = pcall(Node.register_node, 6, {is_trans = true})
      ok, late_shape = pcall(Node.register_sub_node, 5, 0, {})
      Core.register_cmd("late", function() Node.register_node(7, {is_light = true, light_level = 1}) return true end)
    )"));
    EXPECT_EQ("<function : Node.register_node> Nodes are registered only while the start scripts run",
              global("late_node"));
    EXPECT_EQ("<function : Node.register_subNode> Sub nodes are registered only while the start scripts run",
              global("late_shape"));
    EXPECT_FALSE(api->runCmd("late"));
    EXPECT_EQ(1u, errors().size());
    EXPECT_FALSE(api->isTrans(6));
    EXPECT_EQ(0, api->getLightLevel(7));
    SubNodeRecord out[1];
    std::int32_t count = 0;
    // Node 5 was registered in time but its shape was not, so it has no shapes to give, while its
    // transparency below still holds.
    EXPECT_FALSE(api->getSubNodes(5, out, 1, &count));
    EXPECT_TRUE(api->isTrans(5));
}

// Core.register_mod loads dir + "/init.lua": only folders inside the script folder.
TEST_F(ScriptHost, ModsLoadOnlyFromInsideTheScriptFolder)
{
    // The path climbs out of the script folder into the resource root, so the file really exists
    // there. A refusal below is then due to the path and not to a missing file.
    write("../outside/init.lua", "escaped = true");
    write("mods/ok/init.lua", "loaded = (loaded or '') .. 'ok'");
    start("");
    // Backslashes pass through two string readers, C++ and then Lua, so four here become one in
    // the script and the share starts with two. "mods/ok/.." would still end inside the script
    // folder, yet it is refused as well.
    const std::string refused[] = {"../outside",      "mods/../../outside",      "..\\\\outside",
                                   root_ + "outside", "\\\\\\\\server\\\\share", "",
                                   "mods/ok/.."};
    for (const std::string& dir : refused) {
        ASSERT_TRUE(run("ok, e = pcall(Core.register_mod, '" + dir + "', 'm')"));
        EXPECT_EQ("<function : Core.register_mod> A mod folder must be a relative path inside the script folder",
                  global("e"))
            << dir;
    }
    EXPECT_EQ("nil", global("escaped"));
    // The folder is accepted with and without a closing slash, and each call runs its init.lua,
    // hence "okok". The stored path ends in one slash either way.
    ASSERT_TRUE(run(
        "Core.register_mod('mods/ok', 'ok') Core.register_mod('mods/ok/', 'ok2') where = Core.get_modpath('ok')"));
    EXPECT_EQ("okok", global("loaded"));
    EXPECT_EQ(root_ + "script/mods/ok/", global("where"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(ScriptHost, CompiledChunksAreNotLoaded)
{
    start("");
    const std::string compiled = root_ + "script/mods/bin/init.lua";
    // This write is for its folders: io.open creates the file but not the directories above it.
    // The chunk below then overwrites the file with the binary form of a function.
    write("mods/bin/init.lua", "");
    ASSERT_TRUE(run("local f = io.open('" + compiled +
                    "', 'wb') f:write(string.dump(function() ran = true end)) f:close()"));
    EXPECT_FALSE(api->runFile(compiled));
    auto e = errors();
    ASSERT_EQ(1u, e.size());
    EXPECT_NE(std::wstring::npos, e[0].find(L"precompiled chunks are not loaded"));
    // Loading as a mod meets the same refusal, but the script gets the mod loader's own message.
    // The reason goes to the log, which is emptied below so that the last part counts only its own
    // error.
    ASSERT_TRUE(run("ok, e = pcall(Core.register_mod, 'mods/bin', 'bin')"));
    EXPECT_EQ("Mod : \"bin\" load failure!!", global("e"));
    EXPECT_EQ("nil", global("ran"));
    errors();

    // A first line starting with '#' is skipped, as the standard loader does.
    write("hash.lua", "#!/usr/bin/lua\nran = 'text'\nerror('line')");
    EXPECT_FALSE(api->runFile(root_ + "script/hash.lua"));
    EXPECT_EQ("text", global("ran"));
    e = errors();
    ASSERT_EQ(1u, e.size());
    EXPECT_NE(std::wstring::npos, e[0].find(L"hash.lua:3:")) << e[0];
}
