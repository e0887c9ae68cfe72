// The script host on its own: a real LuaApi on a private resource root whose
// scripts each test writes, recording stand-ins for the map layer, the UI and
// the sound module, the cube-edit hooks recorded, timers on a hand-driven
// clock and the log (where script errors go) kept.
#pragma once

#include "base/oCube.h"
#include "core/text/TextConv.h"
#include "engine/EngineFixture.h"
#include "engine/sound/I_Sound.h"
#include "net/NetRecords.h"
#include "script/LuaApi.h"
#include "support/ModuleDoubles.h"
#include "support/ScopedPublish.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"
#include "world/WorldFixtures.h"

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace scripttest {

using testsupport::ScopedPublish;

inline std::string str(pos_t<int> p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

// Single cubes by position; positions in `unloaded` have no cube to give.
class CubeMap : public testsupport::NullMapLayer {
public:
    std::map<std::tuple<int, int, int>, oCube> cubes;
    std::set<std::tuple<int, int, int>> unloaded;

    void put(int x, int y, int z, int type, std::uint8_t flags = oCube::Present, int direction = 0, int data = 0)
    {
        oCube c{};
        c.b[0] = flags;
        c.setDirection(direction);
        c.setType(type);
        c.setData(std::uint16_t(data));
        cubes[{x, y, z}] = c;
    }
    const oCube* getCube(int x, int y, int z) override
    {
        if (unloaded.count({x, y, z}))
            return nullptr;
        auto it = cubes.find({x, y, z});
        if (it != cubes.end())
            return &it->second;
        return NullMapLayer::getCube(x, y, z);
    }
};

class RecUI : public testsupport::NullUI {
public:
    std::vector<std::pair<std::wstring, int>> tips;
    int hp = 0, hunger = 0;
    void showBillboard(std::wstring, std::function<void()> done) override { done(); }
    void showTip(const wchar_t* text, int ms, const std::uint32_t*) override { tips.push_back({text, ms}); }
    int getHp() override { return hp; }
    int getHunger() override { return hunger; }
};

class RecSound : public testsupport::NullSound {
public:
    std::vector<int> ids;
    std::vector<std::wstring> files;
    void playById(int id) override { ids.push_back(id); }
    void playFile(const wchar_t* path) override { files.push_back(path); }
};

class ScriptHost : public EngineFixture, public worldtest::Clocked {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        block_.log = [this](const wchar_t* line) { log.push_back(line); };
        api = std::make_unique<LuaApi>();
        api->insertCube = [this](ins_cube q, bool flag) {
            edits.push_back("insert " + str({q.x, q.y, q.z}) + " t" + std::to_string(q.type) + " d" +
                            std::to_string(q.direction) + " v" + std::to_string(q.data) + (flag ? " place" : ""));
            return hookAnswer;
        };
        api->removeCube = [this](pos_t<int> p, bool dig) {
            edits.push_back((dig ? "delete " : "remove ") + str(p));
            return hookAnswer;
        };
        api->modifyCube = [this](pos_t<int> p, int id, int dir, int data) {
            edits.push_back("modify " + str(p) + " t" + std::to_string(id) + " d" + std::to_string(dir) + " v" +
                            std::to_string(data));
            return hookAnswer;
        };
        api->insertCubes = [this](const ins_cube* list, int n) {
            std::string s = "batch";
            for (int i = 0; i < n; ++i)
                s += " " + str({list[i].x, list[i].y, list[i].z}) + ":" + std::to_string(list[i].type) + "/" +
                     std::to_string(list[i].direction) + "/" + std::to_string(list[i].data);
            edits.push_back(s);
            return hookAnswer;
        };
    }
    void TearDown() override
    {
        api.reset();
        EngineFixture::TearDown();
    }

    // Writes a file under the script folder.
    void write(const std::string& rel, const std::string& text)
    {
        const std::string path = root_ + "script/" + rel;
        for (std::size_t i = root_.size(); i < path.size(); ++i)
            if (path[i] == '/')
                ::mkdir(path.substr(0, i).c_str(), 0755);
        std::ofstream(path, std::ios::binary) << text;
    }
    // Writes "init.lua" and starts the host.
    void start(const std::string& initLua)
    {
        write("init.lua", initLua);
        api->init();
    }
    // Runs a chunk in the host's state (after start), as a script file would.
    bool run(const std::string& chunk)
    {
        write("chunk.lua", chunk);
        return api->runFile(root_ + "script/chunk.lua");
    }
    // A global of the script state as text ("nil" when it is not set).
    std::string global(const char* name)
    {
        lua_State* L = api->luaState();
        lua_getglobal(L, name);
        std::size_t n = 0;
        const char* text = lua_isstring(L, -1) ? lua_tolstring(L, -1, &n) : nullptr;
        std::string out = text                   ? std::string(text, n)
                          : lua_isboolean(L, -1) ? std::string(lua_toboolean(L, -1) ? "true" : "false")
                                                 : std::string(lua_typename(L, lua_type(L, -1)));
        lua_pop(L, 1);
        return out;
    }
    // Script errors reported since the last call.
    std::vector<std::wstring> errors()
    {
        std::vector<std::wstring> out;
        for (const auto& l : log)
            if (l.rfind(L"[LuaAPI ERROR] ", 0) == 0)
                out.push_back(l.substr(15));
        log.clear();
        return out;
    }
    // Runs the shared timers for `ms` milliseconds, a millisecond at a time.
    void runMs(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            clock.advanceMs(1);
            timers.update();
        }
    }

    CubeMap map;
    RecUI ui;
    RecSound sound;
    ScopedPublish publishMap{svc::MapLayer, static_cast<I_MapLayer*>(&map)};
    ScopedPublish publishUI{svc::UI, static_cast<I_UI*>(&ui)};
    ScopedPublish publishSound{svc::Sound, static_cast<I_Sound*>(&sound)};
    std::unique_ptr<LuaApi> api;
    std::vector<std::string> edits;
    bool hookAnswer = true;
    std::vector<std::wstring> log;
};

} // namespace scripttest
