// The script interface "LuaApi". What the renderer and the light computation
// ask of it about cube kinds that scripts register as nodes: transparency,
// light level and extra geometry (sub-nodes), asked once per cube type
// (callers cache). What the local player tells it about cube edits, and the
// cube-edit hooks through which the scripts' table "Map" edits the world.
#pragma once

#include "base/Pos.h"

#include <cstdint>
#include <functional>

struct ins_cube; // a cube insertion request (net/NetRecords.h)

struct SubNodeFace {
    std::uint8_t present = 0;
    std::uint8_t hide = 0;
    std::uint8_t clear = 0;
    std::int32_t face = 0; // 0 front, 1 back, 2 left, 3 right, 4 top, 5 bottom
    const float* vertices = nullptr; // nine floats each: x, y, z (cube units), 4 unused, u, v (atlas cells)
    std::int32_t vertexCount = 0;
    const std::uint16_t* indices = nullptr;
    std::int32_t indexCount = 0;
};

struct SubNodeRecord {
    std::int32_t unused = 0;
    std::int32_t subIndex = 0;
    SubNodeFace faces[6];
};

class I_LuaApi {
public:
    static constexpr int MaxSubNodes = 256;

    // Cube edits of the script table "Map", filled by the local player; each
    // answers whether the map took the edit. Cube coordinates.
    std::function<bool(ins_cube, bool)> insertCube;
    std::function<bool(pos_t<int>, bool)> removeCube;
    std::function<bool(pos_t<int>, int type, int direction, int data)> modifyCube;
    std::function<bool(const ins_cube*, int)> insertMoreCube; // no notifications

    virtual bool isTrans(std::int32_t type) = 0;
    virtual std::int32_t getLightLevel(std::int32_t type) = 0;
    // Copies the type's sub-nodes into out (room for MaxSubNodes records) in
    // ascending key order; false when there are none.
    virtual bool getSubNodes(std::int32_t type, SubNodeRecord* out, std::int32_t* count) = 0;

    // The script host's side. The bodies are the answers of a host that runs
    // no scripts: nothing is taken over and nobody is told.
    virtual void init() {}       // runs the start scripts
    virtual void startTimer() {} // the script timer, once the first map load is done
    // Asked before the player places a cube; true when a script placed it instead.
    virtual bool onReadyInsert(int id, int x, int y, int z, int pickedX, int pickedY, int pickedZ)
    {
        (void)id, (void)x, (void)y, (void)z, (void)pickedX, (void)pickedY, (void)pickedZ;
        return false;
    }
    virtual void onCreate(int id, int x, int y, int z) { (void)id, (void)x, (void)y, (void)z; }
    virtual void onRemove(int id, int x, int y, int z) { (void)id, (void)x, (void)y, (void)z; }
    // A neighbour n of a placed or removed cube at (x, y, z) is told.
    virtual void onRoundInsert(int id, int neighbourId, int x, int y, int z, int nx, int ny, int nz)
    {
        (void)id, (void)neighbourId, (void)x, (void)y, (void)z, (void)nx, (void)ny, (void)nz;
    }
    virtual void onRoundRemove(int id, int neighbourId, int x, int y, int z, int nx, int ny, int nz)
    {
        (void)id, (void)neighbourId, (void)x, (void)y, (void)z, (void)nx, (void)ny, (void)nz;
    }
    // False when no script node of that type is registered.
    virtual bool onRightClick(int type, int x, int y, int z)
    {
        (void)type, (void)x, (void)y, (void)z;
        return false;
    }
    virtual ~I_LuaApi() = default;
};
