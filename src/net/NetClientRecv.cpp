// The server-to-client messages with a fixed decoder: the proc table. Every
// payload here has passed the size rules of IncomingCheck, so a handler reads
// only inside it.
#include "net/NetClient.h"

#include "core/text/TextConv.h"
#include "net/I_ChunkSink.h"
#include "net/I_Zlibs.h"
#include "net/NetLog.h"
#include "net/WireReader.h"

#include <cstring>

namespace {

pos_t<int> readPos(WireReader& r)
{
    pos_t<int> p;
    p.x = r.i32();
    p.y = r.i32();
    p.z = r.i32();
    return p;
}

// Reads the first four bytes whatever the payload's length, so it fits only messages that hold at
// least an i32.
std::int32_t firstI32(const void* p)
{
    WireReader r(p, 4);
    return r.i32();
}

} // namespace

// The callback members are tested when a message arrives, not when the table is built, so they may
// be set or replaced after this call. The map entry message is registered apart, in
// regOnEnterMapInfo.
void NetClient::installDecoders()
{
    dispatcher_.on(ServerMsg::LoginReply, [this](void* p, int) {
        if (firstI32(p) == 0)
            loginAsked_ = sendJson(L"login", account_);
        else
            showMismatch(L"");
    });
    dispatcher_.on(ServerMsg::ReconnectReply, [this](void* p, int) {
        // Zero means the version was accepted, and only then does the account stored by login() go
        // out again. loginAsked_ takes the result of the send, so it stays false when the command
        // could not be sent.
        if (firstI32(p) == 0) {
            relogin_ = true;
            loginAsked_ = sendJson(L"relogin", account_);
        } else {
            showMismatch(L"");
        }
    });
    dispatcher_.on(ServerMsg::NoChunk, [this](void* p, int len) {
        WireReader r(p, len);
        const int x = r.i16(), y = r.i16(), z = r.i16();
        // The request is settled before the sink is tested, so it counts as answered even when
        // nobody listens for chunks.
        chunkAnswered({short(x), short(y), short(z)});
        if (chunkSink)
            chunkSink->onNoChunk(x, y, z);
    });
    dispatcher_.on(ServerMsg::ChunkData, [this](void* p, int len) { onRecvChunkData(p, len); });
    dispatcher_.on(ServerMsg::CubesPlaced, [this](void* p, int) {
        // The count fills bytes 0 to 3 and the packed records start at byte 4. The listener gets a
        // pointer into the payload, not a copy.
        if (onCubesInserted)
            onCubesInserted(reinterpret_cast<ins_cube*>(static_cast<char*>(p) + 4), firstI32(p));
    });
    dispatcher_.on(ServerMsg::CubePlaced, [this](void* p, int len) {
        if (onCubeInserted)
            onCubeInserted(WireReader(p, len).record<ins_cube>());
    });
    dispatcher_.on(ServerMsg::ChatLine, [this](void* p, int) {
        if (!onTalk)
            return;
        // Receivers read the text through the record's pointer slot.
        char* text = static_cast<char*>(p) + 88;
        // The slot is bytes 80 to 87, behind 16 header bytes and the 64-byte name. memcpy writes
        // it without requiring the payload to be aligned for a pointer.
        std::memcpy(static_cast<char*>(p) + 80, &text, sizeof text);
        onTalk(static_cast<message_talk*>(p));
    });
    dispatcher_.on(ServerMsg::CubeRemoved, [this](void* p, int len) {
        WireReader r(p, len);
        const pos_t<int> pos = readPos(r);
        if (onCubeRemoved)
            onCubeRemoved(pos);
    });
    dispatcher_.on(ServerMsg::AvatarState, [this](void* p, int len) {
        if (onAvatarState)
            onAvatarState(WireReader(p, len).record<ObjStat>());
    });
    dispatcher_.on(ServerMsg::ArrowShot, [this](void* p, int len) {
        if (onShot)
            onShot(WireReader(p, len).record<shootArrowInfo>());
    });
    dispatcher_.on(ServerMsg::PlayerHurt, [this](void* p, int) {
        if (onPlayerHurt)
            onPlayerHurt(firstI32(p));
    });
    dispatcher_.on(ServerMsg::JsonCommand, [this](void* p, int len) { dispatchJson(p, len); });
    // The batch is split into single ItemRecord messages, so a listener for one record also
    // receives those that arrive together.
    dispatcher_.on(ServerMsg::ItemRecords,
                   [this](void* p, int) { deliverBatch(ServerMsg::ItemRecord, p, sizeof(Prop)); });
    dispatcher_.on(ServerMsg::ExperienceGained, [this](void* p, int) {
        if (onExperienceGained)
            onExperienceGained(firstI32(p));
    });
    dispatcher_.on(ServerMsg::DroppedItems,
                   [this](void* p, int) { deliverBatch(ServerMsg::DroppedItem, p, sizeof(DropItem)); });
    dispatcher_.on(ServerMsg::GiftCodeResult, [this](void* p, int) {
        if (onGiftCodeBack)
            onGiftCodeBack(firstI32(p));
    });
    dispatcher_.on(ServerMsg::ProtectedLots, [this](void* p, int) {
        if (onProtectedLots)
            onProtectedLots(static_cast<const ProtectedLot*>(p));
    });
    dispatcher_.on(ServerMsg::ResultCode, [this](void* p, int) {
        if (onMsgBack)
            onMsgBack(firstI32(p));
    });
    dispatcher_.on(ServerMsg::FurnaceFire, [this](void* p, int len) {
        WireReader r(p, len);
        const pos_t<int> pos = readPos(r);
        const int state = r.i32();
        if (onFurnaceFire)
            onFurnaceFire(pos, state);
    });
    dispatcher_.on(ServerMsg::PlayerDied, [this](void* p, int) {
        if (onPlayerDied)
            onPlayerDied(static_cast<Msg_player_die*>(p));
    });
    dispatcher_.on(ServerMsg::UnreadRecords, [this](void* p, int len) {
        // Records are 52 bytes each: a payload of 104 bytes gives a count of 2, and the division
        // drops an incomplete tail.
        if (onUnreadRecords)
            onUnreadRecords(p, len / 52);
    });
    dispatcher_.on(ServerMsg::SetPlayerPos, [this](void* p, int len) {
        WireReader r(p, len);
        const int playerId = r.i32();
        // The position starts at byte 8: the id takes bytes 0 to 3 and the next four are passed
        // over.
        r.skip(4);
        const pos_t<int> pos = readPos(r);
        if (onPlayerPosSet)
            onPlayerPosSet(pos, playerId);
    });
    dispatcher_.on(ServerMsg::OnlineRewards, [this](void* p, int len) {
        if (onOnlineRewards)
            onOnlineRewards(static_cast<OnlineReward*>(p), len / int(sizeof(OnlineReward)));
    });
    dispatcher_.on(ServerMsg::OnlineRewardGranted, [this](void* p, int) {
        if (onOnlineRewardGranted)
            onOnlineRewardGranted(firstI32(p));
    });
    dispatcher_.on(ServerMsg::ServerHeartbeat, [this](void*, int) { dispatcher_.fireText(L"服务器心跳", L""); });
    dispatcher_.on(ServerMsg::Named, [this](void* p, int len) { onNamedMessage(p, len); });
}

// Inflates into chunkBuffer_, which every chunk record shares, so the sink must take what it needs
// before the next record overwrites it.
void NetClient::onRecvChunkData(void* payload, int len)
{
    // The output is capped at the buffer: a larger or corrupt stream fails.
    int out = kChunkBufferSize;
    // out goes in as the buffer's capacity and comes back as the inflated length, which the
    // position test and the sink both rely on.
    if (!zlib_ || !zlib_->uncompress(chunkBuffer_.get(), &out, payload, len)) {
        netLog(L"game server: a chunk record that does not inflate into its buffer dropped");
        return;
    }
    // The record's own position answers its request: format 7 after its
    // format byte, format 6 two bytes later.
    const auto* b = reinterpret_cast<const unsigned char*>(chunkBuffer_.get());
    // The three shorts need six bytes from that offset, so format 7 takes at least 7 bytes of
    // output and format 6 at least 9. An unknown format or a shorter record settles no request,
    // yet still goes to the sink.
    const int at = b[0] == 7 ? 1 : b[0] == 6 ? 3 : -1;
    if (at > 0 && out >= at + 6) {
        // Joins low byte first and then restores the sign: bytes FF FF become 65535 and, as a
        // short, -1.
        auto i16 = [b](int k) { return short(std::uint16_t(b[k] | (b[k + 1] << 8))); };
        chunkAnswered({i16(at), i16(at + 2), i16(at + 4)});
    }
    if (chunkSink)
        chunkSink->onChunkRecord(chunkBuffer_.get(), out);
}

// Fires each record of a counted batch as a message of its own. With 20-byte records and a count
// of 3, they are taken at payload bytes 4, 24 and 44.
void NetClient::deliverBatch(ServerMsg recordId, void* payload, int recordSize)
{
    const std::int32_t n = firstI32(payload);
    char* rec = static_cast<char*>(payload) + 4;
    // The count was checked against the payload; records go out in place.
    for (std::int32_t i = 0; i < n; ++i, rec += recordSize)
        dispatcher_.fire(recordId, rec, recordSize);
}

void NetClient::onNamedMessage(void* payload, int len)
{
    // i32 nameLen, name, NUL, 4 bytes, i32 dataLen, data
    const char* p = static_cast<const char*>(payload);
    // 13 bytes is the smallest message: two lengths of 4, the NUL and the 4 bytes after it, with
    // both name and data empty.
    if (!p || len < 13)
        return;
    WireReader r(p, len);
    const std::int32_t nameLen = r.i32();
    // The sum is made in 64 bits because a nameLen close to the i32 maximum would overflow in 32
    // and could pass the test.
    if (nameLen < 0 || std::int64_t(nameLen) + 13 > len) {
        netLog(L"game server: named message with a bad name length dropped");
        return;
    }
    // Steps over the name, its NUL and the 4 bytes that follow, which leaves the reader on
    // dataLen.
    r.skip(nameLen + 5);
    const std::int32_t dataLen = r.i32();
    // A name of 4 bytes with 8 bytes of data needs 25. Extra bytes at the end are accepted, and
    // sendNamedMsg itself leaves 19 of them.
    if (r.bad() || dataLen < 0 || std::int64_t(nameLen) + 13 + dataLen > len) {
        netLog(L"game server: named message with a bad data length dropped");
        return;
    }
    // The name ends at its NUL, which lies inside the name field or right after it.
    const std::string gbk(p + 4, strnlen(p + 4, std::size_t(nameLen)));
    dispatcher_.fireNamed(gbkToWide(gbk), const_cast<char*>(p) + 13 + nameLen, dataLen);
}

void NetClient::regOnEnterMapInfo(std::function<void(const MapInitInfor*)> fn)
{
    if (!fn)
        return;
    dispatcher_.on(ServerMsg::MapEntry, [this, fn](void* p, int) {
        // The listener gets the saved copy, so its pointer stays good after the payload is gone,
        // until the next map entry overwrites the contents.
        std::memcpy(&savedMapEntry_, p, sizeof savedMapEntry_);
        fn(&savedMapEntry_);
    });
}

void NetClient::regOnRegisterPlayer(std::function<void(const void*)> fn)
{
    // The length is not passed on, so the listener has to know the layout of the data it is given.
    if (fn)
        dispatcher_.add(
            L"注册结果", [fn](void* d, int) { fn(d); }, 0);
}

void NetClient::regOnChangeName(std::function<void(const void*)> fn)
{
    if (fn)
        dispatcher_.add(
            L"改名结果", [fn](void* d, int) { fn(d); }, 0);
}
