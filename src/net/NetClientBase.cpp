/*
 * Stores the functions other modules register as handlers in dispatcher_, where each handler cuts
 * its arguments out of one server message and passes them on. Binary messages are keyed by a
 * ServerMsg id and read at fixed byte offsets; text commands are keyed by name and carry a decimal
 * number or a key and value. Typed registrations ignore an empty function, so a handler calls its
 * captured copy unchecked. Properties take one step more, through properties_, which maps a key to
 * its functions.
 */
#include "net/NetClientBase.h"

#include "net/JsonText.h"
#include "net/WireReader.h"

#include <climits>
#include <cstring>
#include <cwchar>

namespace {

// Payloads reach id handlers only after their size was checked against the
// record (see IncomingCheck), so these reads stay inside them.
template <class T>
T copyOf(const void* p)
{
    // The bytes are copied rather than read through a cast pointer because p may not be aligned
    // for T; T must be trivially copyable.
    T out{};
    std::memcpy(static_cast<void*>(&out), p, sizeof(T));
    return out;
}

pos_t<int> posAt(const void* p, int offset)
{
    // Three 32-bit fields in the order x, y, z take 12 bytes, so offset 8 covers bytes 8 to 19.
    WireReader r(static_cast<const char*>(p) + offset, 12);
    pos_t<int> pos;
    pos.x = r.i32();
    pos.y = r.i32();
    pos.z = r.i32();
    return pos;
}

int i32At(const void* p, int offset)
{
    WireReader r(static_cast<const char*>(p) + offset, 4);
    return r.i32();
}

} // namespace

// Writes out only on success, so the caller's earlier value survives null, empty, sign-only or
// non-digit text and numbers outside int range.
bool parseDecimal(const wchar_t* text, int& out)
{
    if (!text || !*text)
        return false;
    const wchar_t* s = text;
    bool negative = false;
    if (*s == L'+' || *s == L'-')
        negative = *s++ == L'-';
    if (!*s)
        return false;
    long long v = 0;
    for (; *s; ++s) {
        if (*s < L'0' || *s > L'9')
            return false;
        v = v * 10 + (*s - L'0');
        // The limit is one above INT_MAX so that "-2147483648" gets through to become INT_MIN,
        // while "2147483648" passes here and fails the range check below. Stopping here also keeps
        // a long digit string from overflowing v.
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

void NetClientBase::regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int id)
{
    if (!name)
        return;
    dispatcher_.add(name, std::move(fn), id);
}

void NetClientBase::unregNetCallback(const wchar_t* name, int id)
{
    if (!name)
        return;
    dispatcher_.remove(name, id);
}

void NetClientBase::regOnCubeChanged(std::function<void(const modif_cube*)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::CubeChanged, [fn](void* p, int) { fn(static_cast<const modif_cube*>(p)); });
}

void NetClientBase::regOnPropertyInit(const wchar_t* key, std::function<void(const wchar_t*)> fn)
{
    if (!key || !fn)
        return;
    properties_[key].push_back(std::move(fn));
    // One dispatching handler for all keys, so a property runs once per command.
    if (!propertyHandlerInstalled_) {
        // The handler looks the key up when a command arrives, so keys registered later need no
        // handler of their own.
        propertyHandlerInstalled_ = true;
        dispatcher_.addText(L"synproperty", [this](const wchar_t* context) { dispatchProperty(context); });
    }
}

void NetClientBase::dispatchProperty(const wchar_t* context)
{
    std::wstring key, val;
    if (!netjson::readMembers(context, {{L"key", &key}, {L"val", &val}}))
        return;
    // find rather than operator[], so that unknown keys sent by the server add no entries to the
    // map.
    auto it = properties_.find(key);
    if (it == properties_.end())
        return;
    // Copies: a handler may register further properties while this runs.
    const std::vector<std::function<void(const wchar_t*)>> list = it->second;
    // val is a local string, so the pointer holds only during the call.
    for (const auto& f : list)
        f(val.c_str());
}

// --- I_BACK_PACK ---

void NetClientBase::regOnBoxInit(std::function<void(const BoxInfo*)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::ContainerState, [fn](void* p, int) { fn(static_cast<const BoxInfo*>(p)); });
}

void NetClientBase::regOnItemDrop(std::function<void(DropItem)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::DroppedItem, [fn](void* p, int) { fn(copyOf<DropItem>(p)); });
}

void NetClientBase::regOnPickupItem(std::function<void(int)> fn)
{
    if (!fn)
        return;
    // Text that isn't a whole decimal number never reaches fn: "12" calls it with 12, "12a" is
    // dropped.
    dispatcher_.addText(L"物品拾取", [fn](const wchar_t* text) {
        int v = 0;
        if (parseDecimal(text, v))
            fn(v);
    });
}

void NetClientBase::regOnKnapsackProp(std::function<void(const Prop*)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::ItemRecord, [fn](void* p, int) { fn(static_cast<const Prop*>(p)); });
}

void NetClientBase::regOnPlayerCurEquipChange(std::function<void(int, int, int)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::HeldItemChanged,
                       [fn](void* p, int) { fn(i32At(p, 0), i32At(p, 4), i32At(p, 8)); });
}

// --- I_SCENE ---

void NetClientBase::regOnLocPlayerPos(std::function<void(pos_t<int>, int)> fn)
{
    // The int passed second is the record's first field, and the position starts at byte 8; bytes
    // 4 to 7 aren't used.
    if (fn)
        dispatcher_.on(ServerMsg::LocalPlayerPos, [fn](void* p, int) { fn(posAt(p, 8), i32At(p, 0)); });
}

void NetClientBase::regOnLeapNewMap(std::function<void(pos_t<int>)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::LeapToPos, [fn](void* p, int) { fn(posAt(p, 0)); });
}

void NetClientBase::regOnCreateCopyMap(std::function<void(bool, CopyMapInfo)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::CopyMapCreated, [fn](void* p, int) {
            // Any nonzero first byte counts as true. The record starts at byte 4, so bytes 1 to 3
            // are skipped.
            fn(*static_cast<const char*>(p) != 0, copyOf<CopyMapInfo>(static_cast<const char*>(p) + 4));
        });
}

void NetClientBase::regOnVisitorLog(std::function<void(int, playerInfo*)> fn)
{
    // The int lies at byte 80, while the playerInfo pointer is the start of the same payload, not
    // a copy.
    if (fn)
        dispatcher_.on(ServerMsg::VisitorLog,
                       [fn](void* p, int) { fn(i32At(p, 80), static_cast<playerInfo*>(p)); });
}

void NetClientBase::regOnPlayerEnter(std::function<void(playerEnterInfo)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::PlayerEnter, [fn](void* p, int) { fn(copyOf<playerEnterInfo>(p)); });
}

void NetClientBase::regOnPlayerLeave(std::function<void(int)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::PlayerLeave, [fn](void* p, int) { fn(i32At(p, 0)); });
}

void NetClientBase::regOnRecvMulPos(std::function<void(playerPos*, int)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::PlayerMoves, [fn](void* p, int) {
            // The count sits in the first 4 bytes and the records follow. fn gets a pointer into
            // the payload, so it must copy what it keeps.
            fn(reinterpret_cast<playerPos*>(static_cast<char*>(p) + 4), i32At(p, 0));
        });
}

void NetClientBase::regOnSpiritEnter(std::function<void(int, int, pos_t<int>)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::CreatureEnter,
                       [fn](void* p, int) { fn(i32At(p, 0), i32At(p, 4), posAt(p, 8)); });
}

void NetClientBase::regOnSpiritLeave(std::function<void(int)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::CreatureLeave, [fn](void* p, int) { fn(i32At(p, 0)); });
}

void NetClientBase::regOnRecvMulSpiritMove(std::function<void(SpriteMove*, int)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::CreatureMoves, [fn](void* p, int) {
            fn(reinterpret_cast<SpriteMove*>(static_cast<char*>(p) + 4), i32At(p, 0));
        });
}

void NetClientBase::regOnSpiritDied(std::function<void(SpiritDied)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::CreatureDied, [fn](void* p, int) { fn(copyOf<SpiritDied>(p)); });
}

void NetClientBase::regOnOffLine(std::function<void(int)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::PlayerOffline, [fn](void* p, int) { fn(i32At(p, 0)); });
}

void NetClientBase::regOnItemVanish(std::function<void(int)> fn)
{
    if (!fn)
        return;
    dispatcher_.addText(L"物品消失", [fn](const wchar_t* text) {
        int v = 0;
        if (parseDecimal(text, v))
            fn(v);
    });
}

void NetClientBase::regOnBillBoardContentInit(std::function<void(const BillBoardContent*)> fn)
{
    if (fn)
        dispatcher_.on(ServerMsg::SignText, [fn](void* p, int) { fn(static_cast<const BillBoardContent*>(p)); });
}
