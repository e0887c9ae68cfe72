/*
 * Runs the script side of the game: init() builds one Lua state, fills its tables and runs
 * init.lua, after which cube events, typed commands and timer ticks call functions the scripts
 * left in global tables. An event goes from its on... method into a Dispatch record, through
 * dispatch() and protectedCall() to dispatchProtected(), and its answer comes back in that record.
 * Light, transparency and sub node queries read the registries in state_ and leave Lua alone. Cube
 * edits queued in state_->blockOps leave through blockOpTick(), one per tick. init() has to come
 * before startTimer() and before a script can run.
 */
#include "script/LuaApi.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "script/LuaTables.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <fstream>
#include <iterator>

PLUG_REGISTER_MODULE(LuaApi, I_LuaApi)

namespace {

// Gives null when no timer factory is registered, so callers test the pointer before using the
// timer.
std::shared_ptr<I_Timer> makeTimer(int ms, std::function<void()> tick)
{
    I_TimerFactory* factory = Plug::find(svc::TimerFactory);
    std::shared_ptr<I_Timer> t = factory ? factory->createTimer() : nullptr;
    if (t) {
        t->setInterval(ms);
        t->setCallback(std::move(tick), "");
    }
    return t;
}

// Leaves one new table on the stack, usable directly as a call argument. Each lua_setfield pops
// the value just pushed, which is why the table is at -2 each time.
void pushPos(lua_State* L, pos_t<int> p)
{
    lua_createtable(L, 0, 3);
    lua_pushinteger(L, p.x);
    lua_setfield(L, -2, "x");
    lua_pushinteger(L, p.y);
    lua_setfield(L, -2, "y");
    lua_pushinteger(L, p.z);
    lua_setfield(L, -2, "z");
}

// The error value on top of the stack as text ("" when it is neither string nor number).
std::string errorText(lua_State* L)
{
    std::size_t n = 0;
    const char* s = lua_isstring(L, -1) ? lua_tolstring(L, -1, &n) : nullptr;
    return s ? std::string(s, n) : std::string();
}

// Run through protectedCall(), so a Lua error in a builder comes back as false there and init()
// stops before init.lua.
int buildTables(lua_State* L)
{
    scripttables::buildCore(L);
    scripttables::buildPlayer(L);
    scripttables::buildSound(L);
    scripttables::buildNode(L);
    scripttables::buildMap(L);
    scripttables::buildUi(L);
    return 0;
}

// A script command, split before the protected call so that nothing there owns memory.
struct Command {
    // Both pointers reach into the line given to runCmd() and are not terminated, so the lengths
    // have to go with them. They hold only during that call.
    const char* name;
    std::size_t nameLength;
    const char* args;
    std::size_t argsLength;
    bool result;
};

// lua_cpcall hands its data pointer over as a light userdata at index 1. The answer goes back
// through the record, since lua_cpcall discards whatever the function returns.
int commandProtected(lua_State* L)
{
    auto* c = static_cast<Command*>(lua_touserdata(L, 1));
    lua_getglobal(L, "core_cmd_table_oeAza");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "<API : Core> not find table \"core_cmd_table_oeAza\"");
        return lua_error(L);
    }
    // Builds the key from prefix and name: for the command "time" it is "cmd_time". lua_concat
    // replaces both strings with one, so the table is at -2 for the lookup.
    lua_pushstring(L, "cmd_");
    lua_pushlstring(L, c->name, c->nameLength);
    lua_concat(L, 2);
    lua_gettable(L, -2);
    if (!lua_isfunction(L, -1))
        return 0;
    lua_pushlstring(L, c->args, c->argsLength);
    // A command that fails has not run: its error is reported, not taken as its answer.
    if (lua_pcall(L, 1, 1, 0) != 0)
        return lua_error(L);
    // Lua truth applies: nil and false give false, while the number 0 gives true.
    c->result = lua_toboolean(L, -1) != 0;
    return 0;
}

int coreTickProtected(lua_State* L)
{
    // A missing table is raised as an error and logged by protectedCall() on each tick; a table
    // without the function is passed over silently.
    lua_getglobal(L, "Core");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "not find table \"Core\"");
        return lua_error(L);
    }
    lua_getfield(L, -1, "process_time_out_func");
    if (lua_isfunction(L, -1))
        lua_pcall(L, 0, 0, 0); // a failing tick is dropped; the next one runs again
    return 0;
}

} // namespace

// Lives on the stack of the calling on... method and holds plain values only, so a Lua error that
// jumps out of the protected call skips no destructor.
struct LuaApi::Dispatch {
    Event event;
    int id;                   // the node whose callback runs
    int changedId;            // neighbour events: the cube that changed
    pos_t<int> first, second; // the cube (or the changed cube) and the player (or the neighbour)
    bool result;
};

LuaApi::LuaApi() : state_(std::make_unique<ScriptState>()) {}

LuaApi::~LuaApi()
{
    // The timers go before the state because their callbacks capture this and use its members.
    coreTimer_.reset();
    state_->blockOpTimer.reset();
    if (L_)
        lua_close(L_);
}

std::string LuaApi::getScriptDir() { return std::string(platform::resourceRoot()) + "script" + "/"; }

void LuaApi::runTest() { loadMod(getScriptDir() + "test" + "/" + "test.lua", "test"); }

void LuaApi::init()
{
    // A second call does nothing, even if the first one stopped after creating the state.
    if (L_)
        return;
    L_ = luaL_newstate();
    if (!L_) {
        reportError("LuaAPI ERROR", "no memory for the script state");
        return;
    }
    luaL_openlibs(L_);
    const std::string root = platform::resourceRoot();
    // The scripts get a bare pointer that Lua does not own; it holds as long as the state because
    // the destructor closes the state itself.
    lua_pushlightuserdata(L_, this);
    lua_setglobal(L_, "mLuaApi");
    lua_newtable(L_);
    lua_setglobal(L_, "Core");
    lua_pushstring(L_, "/");
    lua_setglobal(L_, "DIR_DELIM");
    lua_pushstring(L_, getScriptDir().c_str());
    lua_setglobal(L_, "SCRIPT_PATH");
    lua_pushstring(L_, root.c_str());
    lua_setglobal(L_, "ROOT_PATH");
    lua_pushstring(L_, (root + "media" + "/").c_str());
    lua_setglobal(L_, "MEDIA_PATH");
    lua_pushstring(L_, (root + "config" + "/").c_str());
    lua_setglobal(L_, "CONFIG_PATH");

    // The callbacks capture this, so neither timer may fire after this object is gone. makeTimer()
    // may give null, which startTimer() and blockOpTick() check for.
    coreTimer_ = makeTimer(50, [this] { coreTick(); });
    state_->blockOpTimer = makeTimer(5, [this] { blockOpTick(); });
    if (!protectedCall(&buildTables, this))
        return;
    runFile(getScriptDir() + "init.lua");
    // The light and render threads read the registries from now on, without a lock.
    state_->sealed = true;
}

void LuaApi::startTimer()
{
    if (coreTimer_)
        coreTimer_->start();
}

bool LuaApi::loadMod(const std::string& file, const std::string& name)
{
    const std::size_t cut = file.find_last_of("/\\");
    const std::string dir = cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
    // Stored before the file runs, so the directory is already known while the mod loads. emplace
    // keeps the first directory when a name comes twice. For "mods/a/init.lua" the directory is
    // "mods/a/", with its separator; a bare file name gives an empty one.
    state_->modDirs.emplace(name, dir);
    return runFile(file);
}

// Leaves one value on the stack either way: the compiled function on true, the error message on
// false. runFile() relies on this to report both kinds of failure alike.
bool LuaApi::loadChunk(lua_State* L, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        lua_pushfstring(L, "cannot open %s", path.c_str());
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A first line starting with '#' is skipped as the standard loader does; its
    // newline stays, so line numbers hold.
    std::size_t start = 0;
    if (!text.empty() && text[0] == '#') {
        start = text.find('\n');
        if (start == std::string::npos)
            start = text.size();
    }
    // Compiled chunks bypass the compiler's checks and can break the interpreter.
    if (text.size() > start && text[start] == LUA_SIGNATURE[0]) {
        lua_pushfstring(L, "%s: precompiled chunks are not loaded", path.c_str());
        return false;
    }
    // The leading "@" tells Lua the chunk name is a file name, so messages show the path rather
    // than quoted source.
    const std::string chunkName = "@" + path;
    return luaL_loadbuffer(L, text.data() + start, text.size() - start, chunkName.c_str()) == 0;
}

bool LuaApi::runFile(const std::string& path)
{
    if (!L_)
        return false;
    const int top = lua_gettop(L_);
    // The load has to come first, since lua_pcall runs the function it left on top. On failure of
    // either, the message is on top for errorText(), so the stack is reset only after the report.
    if (loadChunk(L_, path) && lua_pcall(L_, 0, 0, 0) == 0) {
        lua_settop(L_, top);
        return true;
    }
    reportError("LuaAPI ERROR", errorText(L_));
    lua_settop(L_, top);
    return false;
}

void LuaApi::reportError(const std::string& title, const std::string& message)
{
    // Both parts are taken as GBK bytes. With no context, engine block or log function the message
    // is dropped.
    const std::wstring text = L"[" + gbkToWide(title) + L"] " + gbkToWide(message);
    PlugContext* ctx = Plug::context();
    EngineBlock* block = ctx ? ctx->engineBlock : nullptr;
    if (block && block->log)
        block->log(text.c_str());
}

// Calls fn with data as its only argument and restores the stack height on both paths. A Lua error
// raised in fn ends here as a log line and false instead of reaching Lua's panic handler, so code
// that may raise belongs inside fn.
bool LuaApi::protectedCall(int (*fn)(lua_State*), void* data)
{
    if (!L_)
        return false;
    const int top = lua_gettop(L_);
    const bool ok = lua_cpcall(L_, fn, data) == 0;
    if (!ok)
        reportError("LuaAPI ERROR", errorText(L_));
    lua_settop(L_, top);
    return ok;
}

int LuaApi::dispatchProtected(lua_State* L)
{
    auto* d = static_cast<Dispatch*>(lua_touserdata(L, 1));
    // The event value picks the table name, so Event and CallbackTables have to change together.
    const char* table = CallbackTables[d->event];
    lua_getglobal(L, table);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushfstring(L, "<API : Node> not find table \"%s\"", table);
        return lua_error(L);
    }
    // Callbacks are keyed by node id as text: node 12 is looked up as "f_12". Without such a
    // function the result stays false, as dispatch() set it.
    lua_pushfstring(L, "f_%d", d->id);
    lua_gettable(L, -2);
    if (!lua_isfunction(L, -1))
        return 0;
    // The counts must match what the chosen case pushes, because lua_pcall takes exactly that many
    // values off the stack above the function.
    int args = 2, results = 0;
    switch (d->event) {
    case Create:
    case Remove:
        pushPos(L, d->first);
        lua_pushinteger(L, d->id);
        break;
    case RightClick:
        pushPos(L, d->first);
        lua_pushinteger(L, d->id);
        results = 1;
        break;
    case ReadyInsert:
        pushPos(L, d->first);
        lua_pushinteger(L, d->id);
        pushPos(L, d->second);
        args = 3;
        results = 1;
        break;
    case RoundRemove:
    case RoundInsert:
        // If node 5 changed beside node 9, f_9 gets the changed cube, its own cube, 5 and 9, in
        // that order.
        pushPos(L, d->first);
        pushPos(L, d->second);
        lua_pushinteger(L, d->changedId);
        lua_pushinteger(L, d->id);
        args = 4;
        break;
    }
    // A failing callback leaves its message where the result goes: it reads as
    // true, so a broken on_ready_insert stops the placement rather than letting it through.
    lua_pcall(L, args, results, 0);
    // Events without a result report true once a callback was found and called, even if it failed.
    // For the other two, nil or false from the script gives false.
    d->result = results == 0 || lua_toboolean(L, -1) != 0;
    return 0;
}

bool LuaApi::dispatch(Dispatch& d)
{
    // Ids missing from the registry are turned away before Lua is entered.
    if (!state_->nodes.count(d.id) || !L_)
        return false;
    d.result = false;
    return protectedCall(&LuaApi::dispatchProtected, &d) && d.result;
}

bool LuaApi::onCreate(int id, int x, int y, int z)
{
    Dispatch d{Create, id, 0, {x, y, z}, {}, false};
    return dispatch(d);
}

bool LuaApi::onReadyInsert(int id, int x, int y, int z, int px, int py, int pz)
{
    Dispatch d{ReadyInsert, id, 0, {x, y, z}, {px, py, pz}, false};
    return dispatch(d);
}

bool LuaApi::onRemove(int id, int x, int y, int z)
{
    Dispatch d{Remove, id, 0, {x, y, z}, {}, false};
    return dispatch(d);
}

bool LuaApi::onRoundRemove(int changedId, int selfId, pos_t<int> changed, pos_t<int> self)
{
    // The two ids swap places here: Dispatch takes the node whose callback runs first, then the
    // changed one.
    Dispatch d{RoundRemove, selfId, changedId, changed, self, false};
    return dispatch(d);
}

bool LuaApi::onRoundInsert(int changedId, int selfId, pos_t<int> changed, pos_t<int> self)
{
    Dispatch d{RoundInsert, selfId, changedId, changed, self, false};
    return dispatch(d);
}

bool LuaApi::onRightClick(int id, int x, int y, int z)
{
    Dispatch d{RightClick, id, 0, {x, y, z}, {}, false};
    return dispatch(d);
}

std::int32_t LuaApi::getLightLevel(std::int32_t id)
{
    auto it = state_->nodes.find(id);
    return it != state_->nodes.end() && it->second.isLight ? it->second.lightLevel : 0;
}

bool LuaApi::isTrans(std::int32_t id)
{
    auto it = state_->nodes.find(id);
    return it != state_->nodes.end() && it->second.isTrans;
}

// Copies at most capacity records and still returns true when more exist: five sub nodes with
// capacity 3 give count 3. On false, out and count are left untouched.
bool LuaApi::getSubNodes(std::int32_t id, SubNodeRecord* out, std::int32_t capacity, std::int32_t* count)
{
    auto it = state_->subNodes.find(id);
    if (it == state_->subNodes.end() || it->second.empty() || !out || !count || capacity <= 0)
        return false;
    std::int32_t n = 0;
    for (const auto& kv : it->second) {
        if (n == capacity)
            break;
        out[n++] = kv.second->record;
    }
    *count = n;
    return true;
}

bool LuaApi::runCmd(const std::string& line)
{
    if (line.empty() || !L_)
        return false;
    // Only the first blank splits: "give 7 2" yields the name "give" and the arguments "7 2".
    // Without a blank, argsAt equals the line's size and the arguments are an empty string.
    const std::size_t blank = line.find(' ');
    const std::size_t nameLength = blank == std::string::npos ? line.size() : blank;
    const std::size_t argsAt = blank == std::string::npos ? line.size() : blank + 1;
    Command c{line.data(), nameLength, line.data() + argsAt, line.size() - argsAt, false};
    return protectedCall(&commandProtected, &c) && c.result;
}

void LuaApi::coreTick() { protectedCall(&coreTickProtected, this); }

void LuaApi::blockOpTick()
{
    ScriptState& s = *state_;
    // The timer stops itself on the first tick that finds the queue empty, so whoever queues an
    // edit later has to start it again. Three queued edits take three ticks, and the fourth stops
    // it.
    if (s.blockOps.empty()) {
        if (s.blockOpTimer)
            s.blockOpTimer->stop();
        return;
    }
    // Copied rather than referenced, because pop_front() destroys the element.
    const BlockOp op = s.blockOps.front();
    s.blockOps.pop_front(); // taken off first: a failed edit is not retried
    const pos_t<int> p{op.cube.x, op.cube.y, op.cube.z};
    // Delete and Remove differ only in the flag given to removeCube. When the hook for an edit is
    // not set, that edit is dropped.
    switch (op.kind) {
    case BlockOp::Insert:
        if (insertCube)
            insertCube(op.cube, op.placeFlag != 0);
        break;
    case BlockOp::Delete:
        if (removeCube)
            removeCube(p, true);
        break;
    case BlockOp::Remove:
        if (removeCube)
            removeCube(p, false);
        break;
    }
}
