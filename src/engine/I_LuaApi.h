// What the renderer and the light computation ask of the script interface
// about cube kinds that scripts register as nodes: transparency, light level
// and extra geometry (sub-nodes). Asked once per cube type; callers cache.
#pragma once

#include <cstdint>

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

    virtual bool isTrans(std::int32_t type) = 0;
    virtual std::int32_t getLightLevel(std::int32_t type) = 0;
    // Copies the type's sub-nodes into out (room for MaxSubNodes records) in
    // ascending key order; false when there are none.
    virtual bool getSubNodes(std::int32_t type, SubNodeRecord* out, std::int32_t* count) = 0;
    virtual ~I_LuaApi() = default;
};
