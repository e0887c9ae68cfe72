// The one front of the world map for the rest of the game: cube edits under
// the edit filter, cube and box queries, light, crack overlays, chunk
// refreshes and leaps to another place. The world module creates it as
// "MapLayer", sets the public members and calls init, which builds and wires
// the map, the map updater, the renderer, the cube operations, the edit queue
// and the network client's map callbacks. Main thread only.
#pragma once

#include "net/NetRecords.h"
#include "base/Pos.h"

#include <functional>

struct oCube;

class I_MapLayer {
public:
    // Edit filter, asked with the cube position before each edit; false
    // refuses it. The local player installs its permission test. While it is
    // empty every edit is refused.
    std::function<bool(pos_t<int>)> OnOptCube;
    int visibility = 0; // view range in chunks
    std::function<void()> onFirstLoadDone;
    std::function<void()> onLeapDone; // the load after a leap has finished

    virtual void init() = 0;
    virtual void FirstLeapToPos(pos_t<int> position, int ignored) = 0;
    virtual void clearMap(std::function<void()> done) = 0;
    virtual bool digCube(pos_t<int> cube, bool flag) = 0;
    virtual bool insertCube(const ins_cube* record, bool sound, bool flag) = 0;
    virtual void renderChunk(int cx, int cy, int cz) = 0;
    // Local only (nothing is sent); false when the filter refuses any position.
    virtual bool digCubes(const pos_t<int>* list, int count) = 0;
    virtual bool insertCubes(const ins_cube* list, int count) = 0;
    // For reading; outside the world or without a loaded chunk, the map's
    // shared constant record (Map::getCube).
    virtual const oCube* getCube(int x, int y, int z) = 0;
    // False when the position is outside the world or the filter refuses it;
    // nothing is changed or sent then.
    virtual bool modifyCube(pos_t<int> cube, int type, std::uint8_t direction, int data) = 0;
    virtual void leapToPos(int x, int z) = 0;
    virtual void emptyHook(int) = 0;
    virtual int getCubeCollision(int type) = 0;
    virtual bool isChunkShown(pos_t<int> cube) = 0;
    // Puts the collision data of the drawn ground around the camera in the
    // world now (a timer otherwise follows the camera every 600 ms): a body
    // started at a new place stands on that ground from its first step.
    virtual void updateCollision() = 0;
    virtual bool isAreaReady(int x, int z) = 0;
    virtual void setLight(int level, bool tinted, int r, int g, int b) = 0;
    virtual int getLight() = 0;
    // Engine-unit position; a is the box corner, b its size in cubes.
    virtual bool getCubeBox(pos_t<int> units, float* a, float* b) = 0;
    // faceTexture gives the crack picture of a (remapped) face.
    virtual void showCrack(pos_t<int> cube, int face, int stage,
                           std::function<const wchar_t*(int)> faceTexture) = 0;
    virtual ~I_MapLayer() = default;
};
