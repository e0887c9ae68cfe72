// Records that travel between the client and the game server as they lie in
// memory: packed, little-endian (the client only runs on little-endian
// machines). Received records are handed to other modules unchanged; GBK text
// fields are NUL-terminated within the field by the time anyone reads them.
#pragma once

#include "base/Pos.h"

#include <cstdint>

#pragma pack(push, 1)

// Positions are the world's (cube or engine units as int, chunks as short).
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

// The most text bytes a chat line carries: a 2048-byte line less its 90 fixed
// bytes. Senders cut their text to it; a longer received text is cut too.
constexpr int kChatLineMaxText = 1958;

// A chat line header; the text follows it on the wire, and `text` refers to it
// in memory (its wire value has no meaning).
struct message_talk {
    std::uint16_t head = 0;
    std::int32_t senderId = 0;
    std::int32_t reserved = 0;
    std::int32_t channel = 0;
    std::uint16_t textLen = 0;  // text length + 1
    char name[64] = {0};        // GBK, NUL-terminated within the field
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

// --- records the server sends ---

// An item in a slot (messages 161, 162).
struct Prop {
    std::int16_t kind = 0; // 1 furnace, 2 cooking pot, 3 crafting result, 5 chest, else a box type or the bag
    std::int16_t slot = 0;
    std::int32_t containerId = 0;
    std::int32_t itemId = 0;
    std::int32_t count = 0;
    std::int32_t extra = 0; // durability
};
static_assert(sizeof(Prop) == 20, "Prop is 20 bytes on the wire");

// A dropped item lying in the world (messages 175, 180); engine units.
struct DropItem {
    std::int32_t dropId = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t itemId = 0;
    std::int32_t count = 0;
    std::int32_t unused = 0;
};
static_assert(sizeof(DropItem) == 28, "DropItem is 28 bytes on the wire");

// The state of a container (message 182).
struct BoxInfo {
    std::int32_t containerId = 0;
    std::int32_t kind = 0;
    std::uint8_t ovenState[20] = {0}; // read by the furnace and cooking-pot panels
    std::int32_t chestState = 0;
};
static_assert(sizeof(BoxInfo) == 32, "BoxInfo is 32 bytes on the wire");

// Another player coming into view (message 134).
struct playerEnterInfo {
    std::int32_t playerId = 0;
    char name[32] = {0}; // GBK
    std::int32_t equipment[10] = {0};
    std::int32_t sex = 0;
    pos_t<int> pos; // engine units
};
static_assert(sizeof(playerEnterInfo) == 92, "playerEnterInfo is 92 bytes on the wire");

// One other player's position and action (array in message 141).
struct playerPos {
    std::int32_t playerId = 0;
    std::int32_t action = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t unused1 = 0;
    std::int32_t heading = 0; // degrees
    std::int32_t unused2 = 0;
};
static_assert(sizeof(playerPos) == 32, "playerPos is 32 bytes on the wire");

// A player avatar's life (message 157).
struct ObjStat {
    std::int32_t playerId = 0;
    std::int32_t full = 0;
    std::int32_t current = 0;
    std::int32_t unused = 0;
};
static_assert(sizeof(ObjStat) == 16, "ObjStat is 16 bytes on the wire");

// One creature move (array in message 166).
struct SpriteMove {
    std::int32_t id = 0;
    std::int32_t unused1 = 0;
    std::int32_t state = 0; // 0 stand, 1 walk, 2 run, 3 fly, 4 swim, 5 dead
    std::int32_t speed = 0;
    std::int32_t start[3] = {0, 0, 0};
    std::int32_t target[3] = {0, 0, 0};
    std::int32_t unused2 = 0;
};
static_assert(sizeof(SpriteMove) == 44, "SpriteMove is 44 bytes on the wire");

// A creature died (message 168).
struct SpiritDied {
    std::int32_t id = 0;
    std::int32_t killerId = 0;
    std::int32_t taskKey = 0;
};
static_assert(sizeof(SpiritDied) == 12, "SpiritDied is 12 bytes on the wire");

// The local player died (message 190).
struct Msg_player_die {
    std::int32_t cause = 0;   // 1 player, 2 creature, 3 item, 4 thirst, 5 hunger, 6 fall, 7 drowning
    std::uint32_t killer = 0; // player, creature or item id by cause
};
static_assert(sizeof(Msg_player_die) == 8, "Msg_player_die is 8 bytes on the wire");

// One protected region; `ProtectedLot::count` of them follow the count.
struct ProtectedRegion {
    std::int32_t id = 0;
    std::int32_t min[3] = {0, 0, 0};
    std::int32_t max[3] = {0, 0, 0};
};
static_assert(sizeof(ProtectedRegion) == 28, "a protected region is 28 bytes on the wire");

// The regions of the permission checkers (message 176): the count, then the
// regions (the client has checked that they all lie in the payload).
struct ProtectedLot {
    std::int32_t count = 0;
    const ProtectedRegion* regions() const { return reinterpret_cast<const ProtectedRegion*>(this + 1); }
};
static_assert(sizeof(ProtectedLot) == 4, "the protected-lot count is 4 bytes on the wire");

// A home visitor log entry (message 184, followed by the i32 kind).
struct playerInfo {
    std::int32_t playerId = 0;
    char name[76] = {0}; // GBK
};
static_assert(sizeof(playerInfo) == 80, "playerInfo is 80 bytes on the wire");

// One online-reward row (array in message 230).
struct OnlineReward {
    std::int32_t head[3] = {0, 0, 0};
    std::int32_t experience = 0;
    std::int32_t money = 0;
    std::int32_t points = 0;
    std::int32_t items[5][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}; // item id (-1 none), count
    std::uint8_t received = 0;
};
static_assert(sizeof(OnlineReward) == 65, "OnlineReward is 65 bytes on the wire");

// The text of a sign cube (message 185): `length` bytes of GBK text follow the
// header (the client has checked that they lie in the payload).
struct BillBoardContent {
    std::int32_t unused = 0;
    pos_t<int> cube;
    std::int32_t length = 0;
    const char* text() const { return reinterpret_cast<const char*>(this + 1); }
};
static_assert(sizeof(BillBoardContent) == 20, "the sign-text header is 20 bytes on the wire");

// Result codes taken from the payload as they are: the gift-code exchange
// (message 177: 1 done, 2 bag full, 3 no such code, 4 used already) and an
// action's result (message 181: low 16 bits the kind, high 16 bits a detail).
using GiftCodeBackState = std::int32_t;
using MsgBackCode = std::int32_t;

// The equipment window's attribute record; the client never produces one.
struct LocPlyAtt;

#pragma pack(pop)
