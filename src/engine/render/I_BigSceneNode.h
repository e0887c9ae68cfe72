// The handle other modules hold on a chunk scene node: take one cube out of
// it, or draw the dig crack on one face of a cube. Main thread only, once the
// node is in the scene.
#pragma once

#include <cstdint>

class I_BigSceneNode {
public:
    virtual void release() = 0;
    // xy: x in the low 32 bits, y in the high 32 bits (engine units).
    virtual bool delCube(std::uint64_t xy, std::int32_t z) = 0;
    // stage 1-10; face 0-5 (5 counts as 4: top and bottom both crack).
    virtual void showCrack(std::uint64_t xy, std::int32_t z, const wchar_t* texture, std::int32_t stage,
                           std::int32_t face) = 0;

protected:
    ~I_BigSceneNode() = default; // a scene node: released, never deleted through here
};
