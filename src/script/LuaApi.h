// The script host "LuaApi": one Lua 5.1 state with the tables Core, Player,
// Sound, Node, Map and Ui, the start script "init.lua" and its mods, node
// events from the player's cube edits, script commands and the scripts' edits
// applied one per tick. Every call into Lua is protected: a script error, also
// one the host raises, is reported to the log and the call answers false.
#pragma once

#include "engine/I_LuaApi.h"
#include "script/ScriptState.h"

#include <memory>
#include <string>

struct lua_State;
class I_Timer;

class LuaApi : public I_LuaApi {
public:
    LuaApi();
    ~LuaApi() override;
    LuaApi(const LuaApi&) = delete;
    LuaApi& operator=(const LuaApi&) = delete;

    void runTest() override;
    void init() override;
    void startTimer() override;
    std::string getScriptDir() override;
    bool loadMod(const std::string& file, const std::string& name) override;
    bool runFile(const std::string& path) override;
    bool onCreate(int id, int x, int y, int z) override;
    bool onReadyInsert(int id, int x, int y, int z, int px, int py, int pz) override;
    bool onRemove(int id, int x, int y, int z) override;
    bool onRoundRemove(int changedId, int selfId, pos_t<int> changed, pos_t<int> self) override;
    bool onRoundInsert(int changedId, int selfId, pos_t<int> changed, pos_t<int> self) override;
    bool onRightClick(int id, int x, int y, int z) override;
    std::int32_t getLightLevel(std::int32_t id) override;
    bool isTrans(std::int32_t id) override;
    bool getSubNodes(std::int32_t id, SubNodeRecord* out, std::int32_t capacity, std::int32_t* count) override;
    bool runCmd(const std::string& line) override;

    // The global tables that hold the node callbacks, by event, under "f_" + node id.
    static constexpr const char* CallbackTables[6] = {"func_on_create",
                                                      "func_on_ready_insert",
                                                      "func_on_remove",
                                                      "func_on_round_remove_action",
                                                      "func_on_round_insert_action",
                                                      "func_on_rightclick_action"};

    // For the script tables.
    ScriptState& scriptState() { return *state_; }
    lua_State* luaState() { return L_; }
    // Loads one file as a chunk onto the stack (precompiled chunks refused);
    // false with the message on the stack otherwise.
    bool loadChunk(lua_State* L, const std::string& path);
    // "[title] message" to the log, the message taken as GBK.
    void reportError(const std::string& title, const std::string& message);
    // The block-operation tick: applies the first queued edit, or stops the timer.
    void blockOpTick();

private:
    enum Event { Create, ReadyInsert, Remove, RoundRemove, RoundInsert, RightClick };
    struct Dispatch;
    static int dispatchProtected(lua_State* L);
    bool dispatch(Dispatch& d);
    bool protectedCall(int (*fn)(lua_State*), void* data);
    void coreTick();

    std::shared_ptr<I_Timer> coreTimer_;
    lua_State* L_ = nullptr;
    std::unique_ptr<ScriptState> state_;
};
