// Records that travel to the game server as they lie in memory: packed,
// little-endian (the client only runs on little-endian machines).
#pragma once

#include <cstdint>

#pragma pack(push, 1)

// A cube position (int) or a chunk position (short).
template <class T>
struct pos_t {
    T x = 0;
    T y = 0;
    T z = 0;
};
static_assert(sizeof(pos_t<int>) == 12, "cube position is 12 bytes on the wire");
static_assert(sizeof(pos_t<short>) == 6, "chunk position is 6 bytes on the wire");

// A cube insertion request.
struct ins_cube {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t type = 0;
    std::uint8_t flag1 = 0; // terrain flags from the cube-kind table
    std::uint8_t flag2 = 0;
    std::uint8_t direction = 0;
    std::int32_t data = 0;
};
static_assert(sizeof(ins_cube) == 23, "ins_cube is 23 bytes on the wire");

// A change of a cube's type, direction or data.
struct modif_cube {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t type = 0;
    std::uint8_t direction = 0;
    std::int32_t data = 0;
};
static_assert(sizeof(modif_cube) == 21, "modif_cube is 21 bytes on the wire");

// An arrow shot: start, landing point, the shooter's rotation, flight length, ammo.
struct shootArrowInfo {
    std::int32_t start[3] = {0, 0, 0};
    std::int32_t end[3] = {0, 0, 0};
    std::int32_t rotation[3] = {0, 0, 0};
    std::int32_t flightLength = 0;
    std::int32_t ammoType = 0;
};
static_assert(sizeof(shootArrowInfo) == 44, "shootArrowInfo is 44 bytes on the wire");

// A chat line header; the text follows it on the wire, and `text` refers to it
// in memory (its wire value has no meaning).
struct message_talk {
    std::uint16_t head = 0;
    std::int32_t senderId = 0;
    std::int32_t reserved = 0;
    std::int32_t channel = 0;
    std::uint16_t textLen = 0; // text length + 1
    char name[64] = {0};       // GBK, NUL-terminated within the field
    const char* text = nullptr; // GBK, NUL-terminated
};
static_assert(sizeof(message_talk) == 88, "message_talk header is 88 bytes on the wire");

// The dungeon-copy record: bytes 4 to 15 the cube position.
struct CopyMapInfo {
    std::int32_t head = 0;
    pos_t<int> pos;
    std::uint8_t rest[64] = {0};
};
static_assert(sizeof(CopyMapInfo) == 80, "CopyMapInfo is 80 bytes on the wire");

// An inventory slot as the move messages name it.
struct ItemPos {
    std::uint16_t kind = 0;
    std::uint16_t slot = 0;
    std::int32_t containerId = 0;
};
static_assert(sizeof(ItemPos) == 8, "ItemPos is 8 bytes on the wire");

#pragma pack(pop)
