// libFuzzer target: one received frame body through the game-server client's
// parser, its size rules and every decoder, with receivers that read all that
// their records promise (so the sanitizer sees a length or count that lies).
#include "net/NetClient.h"
#include "fuzz/FuzzDefaults.h"
#include "support/ChunkDoubles.h"

#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class FuzzClient : public NetClient {
public:
    FuzzClient()
    {
        init();
        serverKey_ = L"s127_0_0_1-4000"; // as start() names a server; no link is made
        showTip_ = nullptr;
        for (int id = 0; id < 256; ++id)
            dispatcher_.on(static_cast<ServerMsg>(id), [this](void* d, int n) { touch(d, n); });
        regNetCallback(
            L"钱币数量同步", [this](void* d, int n) { touch(d, n); }, 0);
        regNetCallback(
            L"a", [this](void* d, int n) { touch(d, n); }, 3);
        chunks_.record = [this](const char* d, int n) { touch(d, n); };
        chunkSink = &chunks_;
        onCubesInserted = [this](ins_cube* c, int n) { touch(c, n * int(sizeof *c)); };
        onTalk = [this](message_talk* m) {
            const char* text = m->text;
            touch(m->name, int(strnlen(m->name, sizeof m->name)));
            touch(text, int(std::strlen(text)));
        };
        onProtectedLots = [this](const ProtectedLot* l) {
            touch(l->regions(), l->count * int(sizeof(ProtectedRegion)));
        };
        onPlayerDied = [this](Msg_player_die* d) { touch(d, sizeof *d); };
        onUnreadRecords = [this](const void* r, int n) { touch(r, n * 52); };
        onOnlineRewards = [this](OnlineReward* r, int n) { touch(r, n * int(sizeof *r)); };
        regOnRecvMulPos([this](playerPos* p, int n) { touch(p, n * int(sizeof *p)); });
        regOnRecvMulSpiritMove([this](SpriteMove* m, int n) { touch(m, n * int(sizeof *m)); });
        regOnBillBoardContentInit([this](const BillBoardContent* b) { touch(b->text(), b->length); });
        regOnVisitorLog([this](int, playerInfo* p) { touch(p->name, int(std::strlen(p->name))); });
        regOnPlayerEnter([this](playerEnterInfo p) { touch(p.name, int(std::strlen(p.name))); });
        regOnBoxInit([this](const BoxInfo* b) { touch(b, sizeof *b); });
        regOnKnapsackProp([this](const Prop* p) { touch(p, sizeof *p); });
        regOnEnterMapInfo([this](const MapInitInfor* m) { touch(m, sizeof *m); });
    }
    // A refusal ends a session; every input starts a fresh one.
    void reset() { state_ = LinkState::Connected; }
    void touch(const void* d, int n)
    {
        // Reading every byte lets the sanitizer see a length that lies.
        const unsigned char* p = static_cast<const unsigned char*>(d);
        for (int i = 0; i < n; ++i)
            sink_ ^= p[i];
    }
    unsigned sink_ = 0;
    testsupport::ChunkSinkFns chunks_;
};

} // namespace

// Any frame body the transport hands over.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::prepend(argc, argv, {"-max_len=512000"});
    // A user id from the server is kept in the option file of the writable folder.
    static std::string dir = "/tmp/cubeclient-net-fuzz-XXXXXX";
    if (!::mkdtemp(dir.data()))
        std::abort();
    std::atexit([] { std::filesystem::remove_all(dir); });
    const std::wstring wide = utf8ToWide(dir + "/");
    std::wcsncpy(Plug::context()->writableDir, wide.c_str(), 511);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzClient client;
    client.reset();
    // An exact-size copy, as the transport hands it over.
    std::vector<char> frame(data, data + size);
    client.parseMsg(frame.empty() ? nullptr : frame.data(), static_cast<int>(frame.size()));
    return 0;
}
