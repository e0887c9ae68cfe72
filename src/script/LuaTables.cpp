// The six tables the scripts see: Core, Player, Sound, Node, Map and Ui.
//
// Every function is a C closure whose first upvalue is the host. Lua raises
// its errors with longjmp, which skips C++ destructors, so each function's
// body runs in a *_impl that pushes its error text and returns -1; only after
// it has returned (and its locals are gone) does `lua_error` run. Table
// fields are read raw, so no metamethod can raise while a body holds memory.
#include "script/LuaTables.h"

#include "base/oCube.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/sound/I_Sound.h"
#include "script/LuaApi.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <exception>
#include <string>
#include <vector>

namespace {

// The closure keeps its own copy of the host pointer as upvalue 1, taken when setFunction bound
// it. A script that later overwrites the global "mLuaApi" does not change what this returns.
LuaApi* hostOf(lua_State* L) { return static_cast<LuaApi*>(lua_touserdata(L, lua_upvalueindex(1))); }

// Leaves the message on top of the stack and returns -1 for the body to pass on; guarded does the
// raising. Calling lua_error here would jump over the destructors of the body's locals.
int fail(lua_State* L, const char* text)
{
    lua_pushstring(L, text);
    return -1;
}

// Error texts with Chinese in them travel as GBK, like every script text.
int failText(lua_State* L, const wchar_t* text)
{
    // The converted string may be destroyed at the return because Lua copies the bytes it is
    // given.
    const std::string gbk = wideToGbk(text);
    lua_pushlstring(L, gbk.data(), gbk.size());
    return -1;
}

// Turns a body into the lua_CFunction that Lua calls. A result of 0 or more is the number of
// values returned to the script, and a negative one means that the error value is on top of the
// stack.
template <int (*Impl)(lua_State*)>
int guarded(lua_State* L)
{
    int r;
    // No C++ exception may travel through Lua's C frames, so both handlers turn it into an error
    // text. The text is pushed inside the handler, while the exception object still exists.
    try {
        r = Impl(L);
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
        r = -1;
    } catch (...) {
        lua_pushstring(L, "<API : LuaApi> unexpected failure");
        r = -1;
    }
    // lua_error takes the top stack value as the error and does not come back; the return only
    // gives the expression a type. It stands outside the try block, after the body and any
    // exception object are gone.
    return r < 0 ? lua_error(L) : r;
}

// Tables, nil and booleans give an empty string, and the length is kept so zero bytes survive.
// lua_tolstring rewrites a number on the stack as a string, so this must not be used on a key
// during a lua_next walk.
std::string toString(lua_State* L, int index)
{
    std::size_t n = 0;
    const char* s = lua_tolstring(L, index, &n);
    return s ? std::string(s, n) : std::string();
}

// A missing field or one that is not a number reads as 0. Pushing the key moves a relative table
// index down by one, so -1 becomes -2, while an absolute index stays as it is.
int rawInt(lua_State* L, int table, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, table < 0 ? table - 1 : table);
    const int v = int(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return v;
}

// Lua truth applies: only nil and false, and so a missing field, give false. A field holding the
// number 0 reads as true.
bool rawBool(lua_State* L, int table, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, table < 0 ? table - 1 : table);
    const bool v = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return v;
}

// A coordinate that is absent becomes 0, so {x=5} is read as (5, 0, 0) and not refused.
pos_t<int> rawPos(lua_State* L, int table)
{
    return {rawInt(L, table, "x"), rawInt(L, table, "y"), rawInt(L, table, "z")};
}

// Needs the global "mLuaApi" to be set already, since its current value becomes the upvalue.
// lua_pushcclosure swaps that value for the closure, leaving one extra entry on the stack, hence
// the shift of a relative table index.
void setFunction(lua_State* L, int table, const char* name, lua_CFunction fn)
{
    lua_getglobal(L, "mLuaApi");
    lua_pushcclosure(L, fn, 1);
    lua_setfield(L, table < 0 ? table - 1 : table, name);
}

void setInteger(lua_State* L, int table, const char* name, int value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, table < 0 ? table - 1 : table, name);
}

// The tick stops the timer when it finds the queue empty, so every push starts it again. Edits
// leave in the order they came; without a timer they just wait in the queue.
void startBlockOps(LuaApi* host, const BlockOp& op)
{
    ScriptState& s = host->scriptState();
    s.blockOps.push_back(op);
    if (s.blockOpTimer)
        s.blockOpTimer->start();
}

// ---- Core

// A mod folder is named relative to the script folder and stays inside it.
bool modDirAllowed(const std::string& dir)
{
    // An embedded zero byte is refused because C file functions would end the path there and open
    // something other than the text that was checked.
    if (dir.empty() || dir[0] == '/' || dir[0] == '\\' || dir.find('\0') != std::string::npos)
        return false;
    // Walks the segments between slashes of either kind. "a/../b" gives "a" and then "..", which
    // is refused, while "a..b" is one segment and passes. A trailing slash yields one last empty
    // segment before start passes the size.
    std::size_t start = 0;
    while (start <= dir.size()) {
        std::size_t end = dir.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = dir.size();
        if (dir.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

// Arguments are read from the end: the last is the mod's name, the one before it the folder. The
// mod's init.lua runs to its end inside this call, so whatever it registers is there when the
// caller continues.
int registerMod_impl(lua_State* L)
{
    const int n = lua_gettop(L);
    if (n < 2)
        return fail(L, "<function : Core.show_register_mod> It requires two parameters");
    LuaApi* host = hostOf(L);
    const std::string name = toString(L, n);
    std::string dir = toString(L, n - 1);
    if (!modDirAllowed(dir))
        return fail(
            L, "<function : Core.register_mod> A mod folder must be a relative path inside the script folder");
    // Reduces "mods/a//" to "mods/a" so that exactly one slash is added below. It cannot empty the
    // string, since modDirAllowed refused a leading slash.
    while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    const std::string folder = host->getScriptDir() + dir + "/";
    // Stored before the mod runs, so its own init.lua can already ask get_modpath for the folder.
    // emplace keeps the first folder when a name is used twice, though the second folder's
    // init.lua still runs.
    host->scriptState().modDirs.emplace(name, folder);
    if (host->runFile(folder + "init.lua"))
        return 0;
    lua_pushfstring(L, "Mod : \"%s\" load failure!!", name.c_str());
    return -1;
}

int showMessageBox_impl(lua_State* L)
{
    const int n = lua_gettop(L);
    if (n == 0)
        return fail(L, "<function : Core.show_message_box> Obtaining parameter is empty");
    (void)gbkToWide(toString(L, n)); // shown nowhere
    return 0;
}

int showMessageChat_impl(lua_State* L)
{
    const int n = lua_gettop(L);
    if (n == 0)
        return fail(L, "<function : Core.show_message_chatform> Obtaining parameter is empty");
    (void)toString(L, n);
    return 0;
}

// A name that was not registered gives an empty string, not nil or an error, so scripts must
// compare with "".
int getModpath_impl(lua_State* L)
{
    const int n = lua_gettop(L);
    if (n == 0)
        return fail(L, "<function : Core.get_modpath> Obtaining parameter is empty");
    const auto& dirs = hostOf(L)->scriptState().modDirs;
    auto it = dirs.find(toString(L, n));
    const std::string dir = it == dirs.end() ? std::string() : it->second;
    lua_pushlstring(L, dir.data(), dir.size());
    return 1;
}

int showMessageTips_impl(lua_State* L)
{
    int n = lua_gettop(L);
    if (n == 0)
        return fail(L, "<function : Core.show_message_tips> Obtaining parameter is empty");
    int ms = 3000;
    // With two or more arguments the last is the duration in milliseconds, and popping it brings
    // the text to the top. For ("hi", 500), ms becomes 500 and n becomes 1; for ("hi") the 3000
    // stays.
    if (n >= 2) {
        ms = int(lua_tointeger(L, n));
        lua_pop(L, 1);
        --n;
    }
    const std::wstring text = gbkToWide(toString(L, n));
    if (I_UI* ui = Plug::find(svc::UI))
        ui->showTip(text.c_str(), ms, nullptr);
    return 0;
}

int registerCmd_impl(lua_State* L)
{
    if (lua_gettop(L) != 2)
        return fail(L, "<function : Core.register_cmd> Parameters error");
    // Numbers are let through because Lua converts them to strings. Other types are stopped here,
    // as lua_tolstring would return null for them.
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER)
        return failText(L, L"<function : Core.register_cmd> 第一个参数应该是一个字符串");
    std::size_t len = 0;
    // The pointer belongs to the Lua string in slot 1 and is valid only while that value stays on
    // the stack, so the argument is not popped before the key is built.
    const char* name = lua_tolstring(L, 1, &len);
    if (len == 0)
        return failText(L, L"<function : Core.register_cmd> 无效的命令注册，因为命令长度为0");
    if (!lua_isfunction(L, 2))
        return failText(L, L"<function : Core.register_cmd> 最后一个参数应该是一个函数");
    lua_getglobal(L, "core_cmd_table_oeAza");
    if (!lua_istable(L, -1))
        return fail(L, "<API : Core> not find table \"core_cmd_table_oeAza\"");
    // The command "tp" is stored under "cmd_tp". lua_concat replaces the two strings by one key,
    // the function is copied above it, and lua_rawset then finds the table at -3. Registering a
    // name again replaces the earlier function.
    lua_pushstring(L, "cmd_");
    lua_pushlstring(L, name, len);
    lua_concat(L, 2);
    lua_pushvalue(L, 2);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 0;
}

// ---- Map

struct BlockArgs {
    // The defaults stand for arguments a script leaves out: a call with only a position and an id
    // places direction 0 and sub id 0.
    pos_t<int> pos;
    int id = 0;
    int direction = 0;
    int subId = 0;
};

// 1: read, 0: id 0 (nothing to do), -1: error pushed.
int readBlockArgs(lua_State* L, const char* fn, BlockArgs& a)
{
    // Peels the optional arguments off the top so that the position table ends up last. With (pos,
    // 5, 2, 1), subId takes 1, direction 2 and id 5, and n falls from 4 to 1, the slot of the
    // table.
    int n = lua_gettop(L);
    if (n <= 1) {
        lua_pushfstring(L, "<function : Map.%s> It requires two parameters", fn);
        return -1;
    }
    if (n == 4) {
        a.subId = int(lua_tointeger(L, 4));
        lua_pop(L, 1);
        --n;
    }
    if (n == 3) {
        a.direction = int(lua_tointeger(L, 3));
        lua_pop(L, 1);
        --n;
    }
    a.id = int(lua_tointeger(L, n));
    lua_pop(L, 1);
    --n;
    // Tested before the table is looked at, so a call with id 0 ends without an error and without
    // a return value, whatever its first argument is.
    if (a.id == 0)
        return 0;
    if (!lua_istable(L, n)) {
        lua_pushfstring(L, "<function : Map.%s> The first table error", fn);
        return -1;
    }
    a.pos = rawPos(L, n);
    return 1;
}

// The direction is cut to its low byte: 256 becomes 0 and -1 becomes 255. The sub id travels in
// the data field.
ins_cube cubeOf(const BlockArgs& a)
{
    ins_cube q;
    q.x = a.pos.x;
    q.y = a.pos.y;
    q.z = a.pos.z;
    q.type = a.id;
    q.direction = std::uint8_t(a.direction & 0xFF);
    q.data = a.subId;
    return q;
}

// The script's true means that the edit was queued, not that the cube is in the world yet; the
// tick applies it later. A 0 from readBlockArgs passes through as "no return values", a -1 as an
// error.
int queuePlacement(lua_State* L, const char* fn, bool lookFirst)
{
    BlockArgs a;
    const int r = readBlockArgs(L, fn, a);
    if (r <= 0)
        return r;
    // insert_block takes only a cell that can be read and holds type 0; a missing layer or cube
    // answers false. add_block skips this look and leaves placeFlag at 0.
    if (lookFirst) {
        I_MapLayer* layer = Plug::find(svc::MapLayer);
        const oCube* q = layer ? layer->getCube(a.pos.x, a.pos.y, a.pos.z) : nullptr;
        if (!q || q->type() != 0) {
            lua_pushboolean(L, 0);
            return 1;
        }
    }
    BlockOp op;
    op.cube = cubeOf(a);
    op.placeFlag = lookFirst ? 1 : 0;
    op.kind = BlockOp::Insert;
    startBlockOps(hostOf(L), op);
    lua_pushboolean(L, 1);
    return 1;
}

int insertBlock_impl(lua_State* L) { return queuePlacement(L, "insert_block", true); }
int addBlock_impl(lua_State* L) { return queuePlacement(L, "add_block", false); }

// Works at once through the host's modifyCube hook instead of the queue, so it can overtake edits
// still waiting there. The result is the hook's own answer, or false when no hook is set.
int modifBlock_impl(lua_State* L)
{
    BlockArgs a;
    const int r = readBlockArgs(L, "modif_block", a);
    if (r <= 0)
        return r;
    LuaApi* host = hostOf(L);
    const bool ok = host->modifyCube && host->modifyCube(a.pos, a.id, a.direction, a.subId);
    lua_pushboolean(L, ok);
    return 1;
}

int insertMoreBlock_impl(lua_State* L)
{
    const int n = lua_gettop(L);
    if (n == 0)
        return fail(L, "<function : Map.insert_more_block> Obtaining parameter is empty");
    // All arguments are checked before any is used, so one wrong type among many tables leaves the
    // world untouched.
    for (int i = n; i >= 1; --i)
        if (!lua_istable(L, i))
            return failText(L, L"<function : Map.insert_more_block> 存在错误参数类型");
    std::vector<ins_cube> list;
    // Runs from the last argument to the first, so the list is in reverse order and list.front()
    // below is the last argument whose id is not 0. Entries with id 0 are dropped.
    for (int i = n; i >= 1; --i) {
        BlockArgs a;
        a.pos = rawPos(L, i);
        a.id = rawInt(L, i, "id");
        a.direction = rawInt(L, i, "direction");
        a.subId = rawInt(L, i, "sub_id");
        if (a.id != 0)
            list.push_back(cubeOf(a));
    }
    LuaApi* host = hostOf(L);
    // The whole list goes to the hook in one call, past the queue. An empty list is handed over
    // too, and only the guide notice is held back for it.
    const bool ok = host->insertCubes && host->insertCubes(list.data(), int(list.size()));
    if (ok && !list.empty()) {
        I_UI* ui = Plug::find(svc::UI);
        if (ui && ui->onGuideAction)
            ui->onGuideAction(list.front().type);
    }
    lua_pushboolean(L, ok);
    return 1;
}

// remove_block and delete_block share this path and differ only in the kind stored with the edit.
// Neither returns a value, so a script cannot tell a queued removal from a skipped one.
int queueRemoval(lua_State* L, const char* fn, int kind)
{
    const int n = lua_gettop(L);
    if (n == 0) {
        lua_pushfstring(L, "<function : Map.%s> Obtaining parameter is empty", fn);
        return -1;
    }
    if (!lua_istable(L, n)) {
        lua_pushfstring(L, "<function : Map.%s> The first table error", fn);
        return -1;
    }
    const pos_t<int> p = rawPos(L, n);
    // An empty or unreadable cell is skipped silently. Without a map layer nothing can be checked
    // and the edit is queued anyway, unlike insert_block, which refuses in that case.
    if (I_MapLayer* layer = Plug::find(svc::MapLayer)) {
        const oCube* q = layer->getCube(p.x, p.y, p.z);
        if (!q || q->type() == 0)
            return 0;
    }
    BlockOp op;
    op.cube.x = p.x;
    op.cube.y = p.y;
    op.cube.z = p.z;
    op.kind = kind;
    startBlockOps(hostOf(L), op);
    return 0;
}

int removeBlock_impl(lua_State* L) { return queueRemoval(L, "remove_block", BlockOp::Remove); }
int deleteBlock_impl(lua_State* L) { return queueRemoval(L, "delete_block", BlockOp::Delete); }

int getNode_impl(lua_State* L)
{
    const int n = lua_gettop(L);
    if (n == 0)
        return fail(L, "<function : Map.get_node> Obtaining parameter is empty");
    if (!lua_istable(L, n))
        return fail(L, "<function : Map.get_node> The table error");
    I_MapLayer* layer = Plug::find(svc::MapLayer);
    if (!layer)
        return fail(L, "<function : Map.get_node> MapLayer not create");
    // The position is copied out first, because lua_settop(L, 0) then drops the argument table.
    const pos_t<int> p = rawPos(L, n);
    lua_settop(L, 0);
    const oCube* q = layer->getCube(p.x, p.y, p.z);
    // A cell that cannot be read, or whose cube is not present, reports id 0, and is_trans is then
    // asked for id 0. With no cube at all the other fields fall to 0 and false, so scripts receive
    // a full table in each case.
    const int id = q && q->present() ? q->type() : 0;
    lua_createtable(L, 0, 5);
    setInteger(L, -1, "id", id);
    setInteger(L, -1, "sub_id", q ? q->subId() : 0);
    setInteger(L, -1, "direction", q ? q->direction() : 0);
    lua_pushboolean(L, q && q->directBeam());
    lua_setfield(L, -2, "is_direct_beam");
    lua_pushboolean(L, hostOf(L)->isTrans(id));
    lua_setfield(L, -2, "is_trans");
    return 1;
}

// ---- Node

const char* const CallbackFields[6] = {
    "on_create",           "on_ready_insert", "on_remove", "on_round_remove_action", "on_round_insert_action",
    "on_rightclick_action"};

int registerNode_impl(lua_State* L)
{
    if (lua_gettop(L) != 2)
        return fail(L, "<function : Node.register_node> It requires two parameters");
    const int id = int(lua_tointeger(L, 1));
    ScriptState& s = hostOf(L)->scriptState();
    if (s.sealed)
        return fail(L, "<function : Node.register_node> Nodes are registered only while the start scripts run");
    // A second registration is an error and the first one stays as it was; no field of the new
    // table is read.
    if (s.nodes.count(id)) {
        lua_pushfstring(L, "<function : Node.register_node> Node:%d Repeat registration!!", id);
        return -1;
    }
    if (!lua_istable(L, 2))
        return fail(L, "<function : Node.register_node> Parameter should exist a table, but does not actually");
    NodeProps props;
    props.isLight = rawBool(L, 2, "is_light");
    props.lightLevel = props.isLight ? rawInt(L, 2, "light_level") : 0;
    props.isTrans = rawBool(L, 2, "is_trans");
    s.nodes[id] = props;
    // CallbackFields and LuaApi::CallbackTables are matched by position, so their orders must
    // agree. For node 7, on_create lands in func_on_create under "f_7". A field that is not a
    // function is passed over without an error.
    for (int k = 0; k < 6; ++k) {
        lua_pushstring(L, CallbackFields[k]);
        lua_rawget(L, 2);
        if (lua_isfunction(L, -1)) {
            lua_getglobal(L, LuaApi::CallbackTables[k]);
            if (lua_istable(L, -1)) {
                lua_pushfstring(L, "f_%d", id);
                // With the callback table and the key above it, the function sits at -3, and its
                // copy becomes the value. lua_rawset removes key and copy, and the two pops below
                // remove the table and the original.
                lua_pushvalue(L, -3);
                lua_rawset(L, -3);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    return 0;
}

// The position of a name is the face number stored in the record, so reordering this list would
// renumber the faces.
const char* const FaceNames[6] = {"front", "back", "left", "right", "top", "bottom"};

// 0: read; -1: error pushed.
int readFace(lua_State* L, int faceTable, int face, SubNodeShape& shape)
{
    SubNodeFace& f = shape.record.faces[face];
    f.present = 1;
    f.face = face;
    f.hide = rawBool(L, faceTable, "hide");
    f.clear = rawBool(L, faceTable, "clear");
    std::vector<float>& verts = shape.vertices[face];
    std::vector<std::uint16_t>& inds = shape.indices[face];

    lua_pushstring(L, "ver");
    lua_rawget(L, faceTable);
    if (lua_istable(L, -1)) {
        const int ver = lua_gettop(L);
        // lua_next needs the previous key on top at each step, so the loop body must pop the value
        // and nothing more. Vertices are numbered from 0 in the order this walk yields them.
        lua_pushnil(L);
        while (lua_next(L, ver)) {
            // One vertex is nine floats: p fills 0 to 2, t fills 7 and 8, and 3 to 6 stay 0. With
            // p={0,100,0} and no t the row is 0,100,0,0,0,0,0,-1,-1. An entry that is not a table
            // still adds a default row, so later indices keep their meaning.
            float v[9] = {0, 0, 0, 0, 0, 0, 0, -1, -1};
            if (lua_istable(L, -1)) {
                const int vt = lua_gettop(L);
                lua_pushstring(L, "p");
                lua_rawget(L, vt);
                if (lua_istable(L, -1))
                    for (int a = 0; a < 3; ++a) {
                        lua_rawgeti(L, -1, a + 1);
                        v[a] = float(lua_tonumber(L, -1));
                        lua_pop(L, 1);
                    }
                lua_pop(L, 1);
                lua_pushstring(L, "t");
                lua_rawget(L, vt);
                if (lua_istable(L, -1))
                    for (int a = 0; a < 2; ++a) {
                        lua_rawgeti(L, -1, a + 1);
                        v[7 + a] = float(lua_tonumber(L, -1));
                        lua_pop(L, 1);
                    }
                lua_pop(L, 1);
            }
            verts.insert(verts.end(), v, v + 9);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    const long long vertexCount = static_cast<long long>(verts.size() / 9);

    lua_pushstring(L, "ind");
    lua_rawget(L, faceTable);
    if (lua_istable(L, -1)) {
        const int ind = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, ind)) {
            // Indices count from 0: with 36 floats there are 4 vertices, so 0 to 3 pass and 4 is
            // refused. The value is popped before the test, which leaves the key on top for
            // lua_next.
            const long long i = static_cast<long long>(lua_tointeger(L, -1));
            lua_pop(L, 1);
            // Indices are stored in 16 bits and the mesher reads vertices by them.
            if (i < 0 || i >= vertexCount || i > 0xFFFF) {
                // Drops the key and the "ind" table before the message is pushed.
                lua_pop(L, 2);
                lua_pushfstring(
                    L, "<function : Node.register_subNode> Face \"%s\": index %d is not one of its %d vertices",
                    FaceNames[face], int(i), int(vertexCount));
                return -1;
            }
            inds.push_back(std::uint16_t(i));
        }
    }
    lua_pop(L, 1);
    // The pointers are taken only after both arrays have finished growing, since a push_back may
    // move their storage. The vectors must not be changed afterwards. An empty array is recorded
    // as null with count 0.
    f.vertices = verts.empty() ? nullptr : verts.data();
    f.vertexCount = std::int32_t(vertexCount);
    f.indices = inds.empty() ? nullptr : inds.data();
    f.indexCount = std::int32_t(inds.size());
    return 0;
}

int registerSubNode_impl(lua_State* L)
{
    if (lua_gettop(L) != 3)
        return fail(L, "<function : Node.register_subNode> It requires three parameters");
    const int id = int(lua_tointeger(L, 1));
    const int subId = int(lua_tointeger(L, 2));
    ScriptState& s = hostOf(L)->scriptState();
    if (s.sealed)
        return fail(
            L, "<function : Node.register_subNode> Sub nodes are registered only while the start scripts run");
    auto node = s.subNodes.find(id);
    if (node != s.subNodes.end() && node->second.count(subId))
        return failText(L, L"<function : Node.register_subNode> 存在重复注册，中断所有脚本");
    if (node != s.subNodes.end() && node->second.size() >= std::size_t(I_LuaApi::MaxSubNodes)) {
        lua_pushfstring(L, "<function : Node.register_subNode> Node:%d already has %d sub nodes", id,
                        I_LuaApi::MaxSubNodes);
        return -1;
    }
    if (!lua_istable(L, 3)) {
        // This may raise straight out of the body, past guarded, so it has to stay ahead of the
        // make_unique below, whose memory a jump would leak.
        lua_getfield(L, 3, FaceNames[0]); // Lua's own indexing error
        return 0;
    }
    // Built aside and stored only when all faces have been read. An index error in any face
    // returns early, the unique_ptr frees the shape, and the registry is unchanged.
    auto shape = std::make_unique<SubNodeShape>();
    shape->record.id = id;
    shape->record.subIndex = subId;
    for (int face = 0; face < 6; ++face) {
        // The number is written for absent faces too; their other fields keep the record's
        // defaults.
        shape->record.faces[face].face = face;
        lua_pushstring(L, FaceNames[face]);
        lua_rawget(L, 3);
        if (lua_istable(L, -1) && readFace(L, lua_gettop(L), face, *shape) < 0)
            return -1;
        lua_pop(L, 1);
    }
    // Moving the unique_ptr leaves the shape at its address, so the face pointers into its vectors
    // remain valid.
    s.subNodes[id][subId] = std::move(shape);
    lua_settop(L, 0);
    return 0;
}

// ---- Player

int playerPosition_impl(lua_State* L)
{
    // Looked up at every call: the camera may be made or re-made after the first one.
    I_gEngine* engine = Plug::find(svc::gEngine);
    // With no engine or camera the script still gets a table, filled with zeros, so it can index
    // the result without a nil check.
    I_Camera* camera = engine ? engine->getCamera() : nullptr;
    const irr::core::vector3df p = camera ? camera->getPosition() : irr::core::vector3df(0, 0, 0);
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, p.X);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, p.Y);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, p.Z);
    lua_setfield(L, -2, "z");
    return 1;
}

// Only x and y are returned; reading z from the result gives nil.
int playerRotation_impl(lua_State* L)
{
    I_gEngine* engine = Plug::find(svc::gEngine);
    I_Camera* camera = engine ? engine->getCamera() : nullptr;
    const irr::core::vector3df r = camera ? camera->getRotation() : irr::core::vector3df(0, 0, 0);
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, r.X);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, r.Y);
    lua_setfield(L, -2, "y");
    return 1;
}

// Without a UI service the answer is 0, which a script cannot tell from a real value of 0.
int playerHp_impl(lua_State* L)
{
    I_UI* ui = Plug::find(svc::UI);
    lua_pushinteger(L, ui ? ui->getHp() : 0);
    return 1;
}

int playerHunger_impl(lua_State* L)
{
    I_UI* ui = Plug::find(svc::UI);
    lua_pushinteger(L, ui ? ui->getHunger() : 0);
    return 1;
}

// ---- Sound

int playGameSound_impl(lua_State* L)
{
    // The service is looked up before the arguments, so without sound even an empty call returns
    // quietly. A value that is not a number converts to 0 and plays id 0.
    I_Sound* sound = Plug::find(svc::Sound);
    if (!sound)
        return 0;
    const int n = lua_gettop(L);
    if (n == 0)
        return fail(L, "<function : Sound.play_game_sound> Obtaining parameter is empty");
    sound->playById(int(lua_tointeger(L, n)));
    return 0;
}

int playSoundFile_impl(lua_State* L)
{
    I_Sound* sound = Plug::find(svc::Sound);
    if (!sound)
        return 0;
    const int n = lua_gettop(L);
    if (n == 0)
        return fail(L, "<function : Sound.play_sound_file> Obtaining parameter is empty");
    if (lua_type(L, n) != LUA_TSTRING && lua_type(L, n) != LUA_TNUMBER)
        return fail(L, "<function : Sound.play_sound_file> Parameter type is incorrect");
    const std::wstring path = gbkToWide(toString(L, n));
    sound->playFile(path.c_str());
    return 0;
}

} // namespace

namespace scripttables {

// Needs the global table "Core" to exist, unlike the other builders, which create theirs. The
// command table is made anew, so running this again would drop the commands registered so far.
void buildCore(lua_State* L)
{
    lua_getglobal(L, "Core");
    setInteger(L, -1, "CUBE_SIZE", 100);
    setFunction(L, -1, "register_mod", &guarded<registerMod_impl>);
    setFunction(L, -1, "show_message_box", &guarded<showMessageBox_impl>);
    setFunction(L, -1, "get_modpath", &guarded<getModpath_impl>);
    setFunction(L, -1, "show_message_tips", &guarded<showMessageTips_impl>);
    setFunction(L, -1, "show_message_chat", &guarded<showMessageChat_impl>);
    setFunction(L, -1, "register_cmd", &guarded<registerCmd_impl>);
    lua_pop(L, 1);
    lua_newtable(L);
    lua_setglobal(L, "core_cmd_table_oeAza");
}

void buildPlayer(lua_State* L)
{
    lua_newtable(L);
    setFunction(L, -1, "get_player_position", &guarded<playerPosition_impl>);
    setFunction(L, -1, "get_player_HP", &guarded<playerHp_impl>);
    setFunction(L, -1, "get_player_hunger", &guarded<playerHunger_impl>);
    setFunction(L, -1, "get_player_rotation", &guarded<playerRotation_impl>);
    lua_setglobal(L, "Player");
}

void buildSound(lua_State* L)
{
    lua_newtable(L);
    setFunction(L, -1, "play_game_sound", &guarded<playGameSound_impl>);
    setFunction(L, -1, "play_sound_file", &guarded<playSoundFile_impl>);
    // The position of a name is the id that play_game_sound passes to playById, so
    // Sound.Sound_Pickup is 4. The order must not change.
    const char* names[6] = {"Sound_GongJian",    "Sound_Jian",   "Sound_ManDie",
                            "Sound_GongJianHit", "Sound_Pickup", "Sound_Lang"};
    for (int i = 0; i < 6; ++i)
        setInteger(L, -1, names[i], i);
    lua_setglobal(L, "Sound");
}

void buildNode(lua_State* L)
{
    lua_newtable(L);
    setFunction(L, -1, "register_node", &guarded<registerNode_impl>);
    setFunction(L, -1, "register_sub_node", &guarded<registerSubNode_impl>);
    lua_setglobal(L, "Node");
    // registerNode_impl skips a callback when its table is missing, so these must exist before any
    // script registers a node. Building them again empties them.
    for (const char* table : LuaApi::CallbackTables) {
        lua_newtable(L);
        lua_setglobal(L, table);
    }
}

void buildMap(lua_State* L)
{
    lua_newtable(L);
    setFunction(L, -1, "insert_block", &guarded<insertBlock_impl>);
    setFunction(L, -1, "add_block", &guarded<addBlock_impl>);
    setFunction(L, -1, "modif_block", &guarded<modifBlock_impl>);
    setFunction(L, -1, "insert_more_block", &guarded<insertMoreBlock_impl>);
    setFunction(L, -1, "remove_block", &guarded<removeBlock_impl>);
    setFunction(L, -1, "delete_block", &guarded<deleteBlock_impl>);
    setFunction(L, -1, "get_node", &guarded<getNode_impl>);
    lua_setglobal(L, "Map");
}

// The table has no functions; it exists so that a script indexing Ui gets nil for a field instead
// of an error.
void buildUi(lua_State* L)
{
    lua_newtable(L);
    lua_setglobal(L, "Ui");
}

} // namespace scripttables
