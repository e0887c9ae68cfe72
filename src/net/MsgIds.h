// Every message id of the game-server protocol that this client sends
// (ClientMsg) or handles (ServerMsg), named after what the message carries.
// The value is the id byte at the front of the frame; 5, 29 and 38 exist in
// both directions. NetClient sends through sendMsg(ClientMsg, ...) and keeps
// one handler table keyed by ServerMsg (MsgDispatcher).
#pragma once

#include <cstdint>

enum class ClientMsg : std::uint8_t {
    RequestChunk = 2,       // i16 x, y, z of a chunk
    LoginVersion = 5,       // i32 protocol version; the server answers ServerMsg::LoginReply
    PlayerState = 7,        // the 32-byte player-state record
    Heartbeat = 11,         // empty
    PlaceCube = 12,         // one ins_cube, heard (EditSound::Heard)
    DigCube = 13,           // pos_t<int> of the cube, heard
    PlaceCubes = 15,        // i32 count, count ins_cube, heard
    DigCubeSilent = 18,     // pos_t<int> of the cube, silent (EditSound::Silent)
    ShootArrow = 19,        // shootArrowInfo
    HitPlayer = 20,         // i32 id of the player a weapon hit
    JsonCommand = 21,       // UTF-16 JSON text of {"cmdType", "context"}
    HitCreature = 22,       // i32 id of the creature a weapon hit
    ChangeCube = 23,        // modif_cube
    CreateCopyMap = 26,     // 80-byte CopyMapInfo: a dungeon copy at a cube
    EnterCopyMap = 27,      // 80-byte CopyMapInfo; all zero: back to the main map
    ReconnectVersion = 29,  // i32 protocol version; answered by ServerMsg::ReconnectReply
    ChatLine = 30,          // message_talk header and its text
    OperateCube = 33,       // pos_t<int> of the cube the player operates
    AskHomePermission = 34, // i32 0, i32 id of the home's owner
    PlaceCubeSilent = 35,   // one ins_cube, silent
    PlaceCubesSilent = 36,  // i32 count, count ins_cube, silent
    SignText = 37,          // the text written on a sign cube
    Named = 38,             // a named message: GBK name and data
    UseUpHotbarItem = 178,  // u16 0, u16 hotbar slot, i32 -1
    CraftItem = 179,        // item, recipe, materials
};

enum class ServerMsg : std::uint8_t {
    LoginReply = 5,            // i32 status of ClientMsg::LoginVersion; 0 lets the login go out
    ReconnectReply = 29,       // i32 status of ClientMsg::ReconnectVersion
    Named = 38,                // a named message: GBK name and data
    ChunkData = 129,           // one zlib stream of a chunk
    NoChunk = 130,             // i16 x, y, z of a chunk the server does not have
    LocalPlayerPos = 132,      // i32 player id, 4 bytes, pos_t<int>: the local player's place
    SetPlayerPos = 133,        // i32 player id, 4 bytes, pos_t<int>: a position set for a player
    PlayerEnter = 134,         // playerEnterInfo: another player came into view
    PlayerLeave = 136,         // i32 player id
    CubePlaced = 138,          // one ins_cube placed by someone else
    CubeRemoved = 139,         // pos_t<int>
    FurnaceFire = 140,         // pos_t<int>, i32 state: a furnace's fire on or off
    PlayerMoves = 141,         // i32 count, count playerPos
    CubesPlaced = 142,         // i32 count, count ins_cube
    CubeChanged = 143,         // modif_cube
    ArrowShot = 156,           // shootArrowInfo of another player's arrow
    AvatarState = 157,         // ObjStat of a player's avatar
    PlayerOffline = 158,       // i32 player id
    PlayerHurt = 159,          // i32 player id
    JsonCommand = 160,         // UTF-16 JSON text
    ItemRecord = 161,          // one Prop
    ItemRecords = 162,         // i32 count, count Prop: each delivered as ItemRecord
    HeldItemChanged = 163,     // i32 player id, i32 slot, i32 item id
    CreatureEnter = 164,       // i32 id, i32 type, pos_t<int>
    CreatureLeave = 165,       // i32 id
    CreatureMoves = 166,       // i32 count, count SpriteMove
    CreatureDied = 168,        // SpiritDied
    LeapToPos = 169,           // pos_t<int>: the local player jumps there
    CopyMapCreated = 170,      // flag, 3 bytes, CopyMapInfo
    ChatLine = 173,            // message_talk and its text
    DroppedItem = 175,         // one DropItem
    ProtectedLots = 176,       // ProtectedLot: the permission checkers' regions
    GiftCodeResult = 177,      // i32 GiftCodeBackState
    DroppedItems = 180,        // i32 count, count DropItem: each delivered as DroppedItem
    ResultCode = 181,          // i32 MsgBackCode of an action
    ContainerState = 182,      // BoxInfo
    MapEntry = 183,            // MapInitInfor of the map just entered
    VisitorLog = 184,          // playerInfo, i32 kind: a home visitor-log entry
    SignText = 185,            // BillBoardContent
    PlayerDied = 190,          // Msg_player_die: the local player died
    ServerHeartbeat = 191,     // nothing read
    ExperienceGained = 210,    // i32 amount
    UnreadRecords = 220,       // 52-byte records that no module reads
    OnlineRewards = 230,       // OnlineReward rows, count = length / 65
    OnlineRewardGranted = 231, // i32 reward key
};

// The central server's protocol (CenSvrClient), same framing: what the client
// sends and what it reads.
enum class CenterMsg : std::uint8_t {
    RequestServerList = 2, // "0"
    SdkSignIn = 3,         // the SDK session record (_login3sdkRequest)
    Text = 4,              // a NUL-terminated text
    PasswordSignIn = 5,    // 256-byte account name, the password's MD5 hex digest
    Zipped = 6,            // a named, compressed record
    ServerList = 65,       // i32 count, count GSinfo
    SignInAnswer = 66,     // _login3sdkCallBack
    AccountNumber = 67,    // i32 account number, scrambled
};

// The id byte of a message.
constexpr int msgByte(ClientMsg id) { return static_cast<int>(id); }
constexpr int msgByte(ServerMsg id) { return static_cast<int>(id); }
constexpr int msgByte(CenterMsg id) { return static_cast<int>(id); }

// Which of its two messages a cube edit goes out as: heard (PlaceCube,
// DigCube, PlaceCubes) or silent (PlaceCubeSilent, DigCubeSilent,
// PlaceCubesSilent). The player's own edits are heard; a script chooses.
enum class EditSound : std::uint8_t { Heard, Silent };
