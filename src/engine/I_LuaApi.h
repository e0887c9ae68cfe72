// The script interface "LuaApi". What the renderer and the light computation
// ask of it about cube kinds that scripts register as nodes: transparency,
// light level and extra geometry (sub-nodes), asked once per cube type
// (callers cache). What the local player tells it about cube edits, and the
// cube-edit hooks through which the scripts' table "Map" edits the world.
#pragma once

#include "base/Pos.h"

#include <cstdint>
#include <functional>
#include <string>

struct ins_cube; // a cube insertion request (net/NetRecords.h)

struct SubNodeFace {
    std::uint8_t present = 0;
    std::uint8_t hide = 0;
    std::uint8_t clear = 0;
    std::int32_t face = 0;           // 0 front, 1 back, 2 left, 3 right, 4 top, 5 bottom
    const float* vertices = nullptr; // nine floats each: x, y, z (cube units), 4 unused, u, v (atlas cells)
    std::int32_t vertexCount = 0;
    const std::uint16_t* indices = nullptr; // each below vertexCount
    std::int32_t indexCount = 0;
};

struct SubNodeRecord {
    std::int32_t id = 0; // the node (cube kind)
    std::int32_t subIndex = 0;
    SubNodeFace faces[6];
};

class I_LuaApi {
public:
    // Most sub-node shapes one node may have; the renderer's table has room for this many.
    static constexpr int MaxSubNodes = 256;

    // Cube edits of the script table "Map", filled by the local player; each
    // answers whether the map took the edit. Cube coordinates.
    std::function<bool(ins_cube, bool)> insertCube;
    std::function<bool(pos_t<int>, bool)> removeCube;
    std::function<bool(pos_t<int>, int type, int direction, int data)> modifyCube;
    std::function<bool(const ins_cube*, int)> insertCubes; // a batch, no notifications

    // Safe from any thread once the start scripts have run: they only read
    // what the scripts registered, which is fixed from then on.
    virtual bool isTrans(std::int32_t type) = 0;
    virtual std::int32_t getLightLevel(std::int32_t type) = 0;
    // Copies at most `capacity` of the type's sub-nodes into out in ascending
    // sub id order and sets count; false (out and count untouched) when there are none.
    virtual bool getSubNodes(std::int32_t type, SubNodeRecord* out, std::int32_t capacity,
                             std::int32_t* count) = 0;

    // The script host's side. The bodies are the answers of a host that runs
    // no scripts: nothing is taken over and nobody is told.
    virtual void runTest() {}
    virtual void init() {}       // runs the start scripts
    virtual void startTimer() {} // the script timer, once the first map load is done
    virtual std::string getScriptDir() { return {}; }
    virtual bool loadMod(const std::string& file, const std::string& name)
    {
        (void)file, (void)name;
        return false;
    }
    virtual bool runFile(const std::string& path)
    {
        (void)path;
        return false;
    }
    // The node events. Each answers false when no script node of that id is
    // registered or it has no callback of that kind.
    virtual bool onCreate(int id, int x, int y, int z) { return (void)id, (void)x, (void)y, (void)z, false; }
    // Asked before the player places a cube; true when a script took the placement over.
    virtual bool onReadyInsert(int id, int x, int y, int z, int px, int py, int pz)
    {
        return (void)id, (void)x, (void)y, (void)z, (void)px, (void)py, (void)pz, false;
    }
    virtual bool onRemove(int id, int x, int y, int z) { return (void)id, (void)x, (void)y, (void)z, false; }
    // The neighbour `self` (of kind selfId) of a cube removed or placed at `changed`.
    virtual bool onRoundRemove(int changedId, int selfId, pos_t<int> changed, pos_t<int> self)
    {
        return (void)changedId, (void)selfId, (void)changed, (void)self, false;
    }
    virtual bool onRoundInsert(int changedId, int selfId, pos_t<int> changed, pos_t<int> self)
    {
        return (void)changedId, (void)selfId, (void)changed, (void)self, false;
    }
    // True when a script handled the tap.
    virtual bool onRightClick(int id, int x, int y, int z) { return (void)id, (void)x, (void)y, (void)z, false; }
    // A script command: its name, a blank, its argument text.
    virtual bool runCmd(const std::string& line)
    {
        (void)line;
        return false;
    }
    virtual ~I_LuaApi() = default;
};
