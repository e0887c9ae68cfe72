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

std::int32_t firstI32(const void* p)
{
    WireReader r(p, 4);
    return r.i32();
}

} // namespace

bool NetClient::initProcFun()
{
    auto& t = procTable_;
    t[5] = [this](void* p, int) {
        if (firstI32(p) == 0)
            sendJson(L"login", account_);
        else
            showMismatch(L"");
    };
    t[29] = [this](void* p, int) {
        if (firstI32(p) == 0) {
            relogin_ = true;
            sendJson(L"relogin", account_);
        } else {
            showMismatch(L"");
        }
    };
    t[130] = [this](void* p, int len) {
        WireReader r(p, len);
        const int x = r.i16(), y = r.i16(), z = r.i16();
        if (chunkSink)
            chunkSink->onNoChunk(x, y, z);
    };
    t[129] = [this](void* p, int len) { onRecvChunkData(p, len); };
    t[142] = [this](void* p, int) {
        if (onCubesInserted)
            onCubesInserted(reinterpret_cast<ins_cube*>(static_cast<char*>(p) + 4), firstI32(p));
    };
    t[138] = [this](void* p, int len) {
        if (onCubeInserted)
            onCubeInserted(WireReader(p, len).record<ins_cube>());
    };
    t[173] = [this](void* p, int) {
        if (!onTalk)
            return;
        // Receivers read the text through the record's pointer slot.
        char* text = static_cast<char*>(p) + 88;
        std::memcpy(static_cast<char*>(p) + 80, &text, sizeof text);
        onTalk(static_cast<message_talk*>(p));
    };
    t[139] = [this](void* p, int len) {
        WireReader r(p, len);
        const pos_t<int> pos = readPos(r);
        if (onCubeRemoved)
            onCubeRemoved(pos);
    };
    t[157] = [this](void* p, int len) {
        if (onMsg157)
            onMsg157(WireReader(p, len).record<ObjStat>());
    };
    t[156] = [this](void* p, int len) {
        if (onShot)
            onShot(WireReader(p, len).record<shootArrowInfo>());
    };
    t[159] = [this](void* p, int) {
        if (onMsg159)
            onMsg159(firstI32(p));
    };
    t[160] = [this](void* p, int len) { dispatchJson(p, len); };
    t[162] = [this](void* p, int) { deliverBatch(161, p, sizeof(Prop)); };
    t[210] = [this](void* p, int) {
        if (onMsg210)
            onMsg210(firstI32(p));
    };
    t[180] = [this](void* p, int) { deliverBatch(175, p, sizeof(DropItem)); };
    t[177] = [this](void* p, int) {
        if (onGiftCodeBack)
            onGiftCodeBack(firstI32(p));
    };
    t[176] = [this](void* p, int) {
        if (onMsg176)
            onMsg176(static_cast<const ProtectedLot*>(p));
    };
    t[181] = [this](void* p, int) {
        if (onMsgBack)
            onMsgBack(firstI32(p));
    };
    t[140] = [this](void* p, int len) {
        WireReader r(p, len);
        const pos_t<int> pos = readPos(r);
        const int state = r.i32();
        if (onMsg140)
            onMsg140(pos, state);
    };
    t[190] = [this](void* p, int) {
        if (onMsg190)
            onMsg190(static_cast<Msg_player_die*>(p));
    };
    t[220] = [this](void* p, int len) {
        if (onMsg220)
            onMsg220(p, len / 52);
    };
    t[133] = [this](void* p, int len) {
        WireReader r(p, len);
        const int playerId = r.i32();
        r.skip(4);
        const pos_t<int> pos = readPos(r);
        if (onMsg133)
            onMsg133(pos, playerId);
    };
    t[230] = [this](void* p, int len) {
        if (onMsg230)
            onMsg230(static_cast<OnlineReward*>(p), len / int(sizeof(OnlineReward)));
    };
    t[231] = [this](void* p, int) {
        if (onMsg231)
            onMsg231(firstI32(p));
    };
    t[191] = [this](void*, int) { dispatcher_.fireText(L"服务器心跳", L""); };
    t[38] = [this](void* p, int len) { onNamedMessage(p, len); };
    return true;
}

void NetClient::onRecvChunkData(void* payload, int len)
{
    // The output is capped at the buffer: a larger or corrupt stream fails.
    int out = kChunkBufferSize;
    if (!zlib_ || !zlib_->uncompress(chunkBuffer_.get(), &out, payload, len)) {
        netLog(L"game server: a chunk record that does not inflate into its buffer dropped");
        return;
    }
    if (chunkSink)
        chunkSink->onChunkRecord(chunkBuffer_.get(), out);
}

void NetClient::deliverBatch(int recordId, void* payload, int recordSize)
{
    const std::int32_t n = firstI32(payload);
    char* rec = static_cast<char*>(payload) + 4;
    // The count was checked against the payload; records go out in place.
    for (std::int32_t i = 0; i < n; ++i, rec += recordSize)
        dispatcher_.fireId(recordId, rec, recordSize);
}

void NetClient::onNamedMessage(void* payload, int len)
{
    // i32 nameLen, name, NUL, 4 bytes, i32 dataLen, data
    const char* p = static_cast<const char*>(payload);
    if (!p || len < 13)
        return;
    WireReader r(p, len);
    const std::int32_t nameLen = r.i32();
    if (nameLen < 0 || std::int64_t(nameLen) + 13 > len) {
        netLog(L"game server: named message with a bad name length dropped");
        return;
    }
    r.skip(nameLen + 5);
    const std::int32_t dataLen = r.i32();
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
    dispatcher_.addId(183, [this, fn](void* p, int) {
        std::memcpy(&savedMapEntry_, p, sizeof savedMapEntry_);
        fn(&savedMapEntry_);
    });
}

void NetClient::regOnRegisterPlayer(std::function<void(const void*)> fn)
{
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
