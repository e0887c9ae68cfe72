// The game-server receive path without a socket: a stream of mixed frames is
// cut as the link cuts it, queued and pumped by the transport, parsed and
// dispatched by the client; and the inflation of one chunk record.
#include "net/I_ChunkSink.h"
#include "net/I_Zlibs.h"
#include "net/NetClient.h"
#include "net/TcpLayer.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string le32(int v)
{
    const unsigned u = static_cast<unsigned>(v);
    return {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
}

std::string utf16(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += {char(c & 0xFF), char((c >> 8) & 0xFF)};
    return out + std::string(2, '\0');
}

std::string message(int id, const std::string& payload)
{
    return std::string(1, char(id)) + le32(int(payload.size())) + payload;
}

// Frames as a busy game server sends them: moves, cube changes, items, named
// messages, and now and then a large record.
std::vector<std::string> mixedBodies()
{
    std::vector<std::string> out;
    const std::string name = wideToGbk(L"钱币数量同步");
    for (int i = 0; i < 100; ++i) {
        out.push_back(message(141, le32(4) + std::string(4 * 32, char(i)))); // player positions
        out.push_back(message(166, le32(3) + std::string(3 * 44, char(i)))); // creature moves
        out.push_back(message(143, std::string(21, char(i))));               // cube change
        out.push_back(message(161, std::string(20, char(i))));               // item record
        out.push_back(message(38, le32(int(name.size())) + name + std::string(5, '\0') + le32(4) + le32(i) +
                                      std::string(19, '\0')));
        out.push_back(message(191, "")); // server heartbeat
        out.push_back(message(173, std::string(2, '\0') + le32(i) + le32(0) + le32(1) + std::string(2, '\0') +
                                       "walker" + std::string(58 + 8, '\0') + "hello there" +
                                       std::string(1, '\0')));
        if (i % 4 == 0)
            out.push_back(message(160, utf16(L"{\"cmdType\":\"服务器时间\",\"context\":\"12:00\"}")));
        if (i % 10 == 0)
            out.push_back(message(220, std::string(52 * 40, char(i)))); // a larger record array
    }
    return out;
}

struct Counters {
    std::int64_t ids = 0;
    std::int64_t named = 0;
};

class OpenClient : public NetClient {
public:
    using NetClient::dispatcher_;
};

void BM_ReceivePath(benchmark::State& state)
{
    const auto bodies = mixedBodies();
    std::string stream;
    for (const auto& b : bodies)
        stream += le32(int(b.size())) + b;

    OpenClient client;
    client.init();
    Counters c;
    // The registrations the world and the panels make for this traffic.
    client.regOnRecvMulPos([&c](playerPos* p, int n) { c.ids += n + p[0].heading; });
    client.regOnRecvMulSpiritMove([&c](SpriteMove* m, int n) { c.ids += n + m[0].speed; });
    client.regOnCubeChanged([&c](const modif_cube* m) { c.ids += m->type; });
    client.regOnKnapsackProp([&c](const Prop* p) { c.ids += p->count; });
    client.onUnreadRecords = [&c](const void*, int n) { c.ids += n; };
    client.onTalk = [&c](message_talk* m) { c.ids += m->senderId; };
    client.regJsonCallback(L"服务器时间", [&c](const wchar_t* t) { c.named += t[0]; });
    client.regNetCallback(
        L"钱币数量同步", [&c](void*, int) { ++c.named; }, 0);

    TcpLayer layer; // never connected: the benchmark plays the link's part
    layer.receiveCallback = [&client](char* d, int n) { client.parseMsg(d, n); };
    I_NetEvent& link = layer;

    for (auto _ : state) {
        // Cut the stream into frames as the link does, then pump it empty.
        std::size_t pos = 0;
        while (pos + 4 <= stream.size()) {
            std::int32_t len;
            std::memcpy(&len, stream.data() + pos, 4);
            link.onReceive(stream.data() + pos + 4, len);
            pos += 4 + std::size_t(len);
        }
        while (layer.queuedFrames() > 0)
            layer.update();
    }
    benchmark::DoNotOptimize(c.ids + c.named);
    state.SetItemsProcessed(state.iterations() * std::int64_t(bodies.size()));
    state.SetBytesProcessed(state.iterations() * std::int64_t(stream.size()));
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations() * bodies.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceivePath);

// A chunk of 16 x 160 x 16 five-byte cubes: ground layers, caves, ores, air;
// `noisy` also scatters data values and light as a built-over chunk has them.
std::vector<unsigned char> chunkRecord(bool noisy)
{
    std::vector<unsigned char> chunk;
    chunk.reserve(16 * 160 * 16 * 5);
    std::uint32_t seed = 12345;
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 160; ++y)
            for (int z = 0; z < 16; ++z) {
                seed = seed * 1103515245u + 12345u;
                const int ground = 60 + int((x * 7 + z * 3) % 9);
                int type = 0;
                if (y < ground - 4)
                    type = (seed >> 16) % 40 == 0 ? 14 + int((seed >> 8) % 3) : 1; // stone, some ore
                else if (y < ground)
                    type = 3; // soil
                else if (y == ground)
                    type = 2; // grass
                if (type && (seed >> 20) % 50 == 0)
                    type = 0; // a cave pocket
                int light = y > ground ? 15 : 0;
                int data = 0;
                if (noisy) {
                    light = int((seed >> 12) % 16);
                    data = int((seed >> 4) % 16);
                }
                chunk.push_back(type ? 1 : 0);
                chunk.push_back(static_cast<unsigned char>(type & 0xFF));
                chunk.push_back(static_cast<unsigned char>(type >> 8));
                chunk.push_back(static_cast<unsigned char>(data));
                chunk.push_back(static_cast<unsigned char>(light << 4));
            }
    return chunk;
}

void BM_ChunkInflate(benchmark::State& state)
{
    auto z = Plug::createPrivate(mod::Zlibs);
    const auto chunk = chunkRecord(state.range(0) != 0);
    std::vector<char> packed(chunk.size() + 1024);
    int packedLen = int(packed.size());
    z->compress(packed.data(), &packedLen, chunk.data(), int(chunk.size()));
    std::vector<char> out(NetClient::kChunkBufferSize);
    for (auto _ : state) {
        int outLen = int(out.size());
        if (!z->uncompress(out.data(), &outLen, packed.data(), packedLen))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * std::int64_t(chunk.size()));
    state.counters["packed_bytes"] = packedLen;
}
BENCHMARK(BM_ChunkInflate)->Arg(0)->Arg(1);

// From a chunk frame's arrival to the chunk in the map's hands: the parser,
// the inflation into the client's buffer and the receiver's copy.
void BM_ChunkFrameToHandOff(benchmark::State& state)
{
    auto z = Plug::createPrivate(mod::Zlibs);
    std::vector<unsigned char> record = {7, 1, 0, 0, 0, 2, 0};
    const auto cubes = chunkRecord(state.range(0) != 0);
    record.insert(record.end(), cubes.begin(), cubes.end());
    std::vector<char> packed(record.size() + 1024);
    int packedLen = int(packed.size());
    z->compress(packed.data(), &packedLen, record.data(), int(record.size()));
    const std::string frame = message(129, std::string(packed.data(), std::size_t(packedLen)));
    std::string buffer = frame;

    NetClient client;
    client.init();
    std::vector<char> chunk(record.size());
    std::int64_t delivered = 0;
    struct Sink : I_ChunkSink {
        std::vector<char>& chunk;
        std::int64_t& delivered;
        Sink(std::vector<char>& c, std::int64_t& d) : chunk(c), delivered(d) {}
        void onChunkRecord(const char* data, int len) override
        {
            std::memcpy(chunk.data(), data, std::min(std::size_t(len), chunk.size()));
            ++delivered;
        }
        void onNoChunk(int, int, int) override {}
    } sink(chunk, delivered);
    client.chunkSink = &sink;
    for (auto _ : state) {
        client.parseMsg(&buffer[0], int(buffer.size()));
        benchmark::DoNotOptimize(chunk.data());
    }
    if (delivered != std::int64_t(state.iterations()))
        state.SkipWithError("a chunk was not delivered");
    state.SetItemsProcessed(state.iterations());
    state.counters["frame_bytes"] = double(frame.size());
}
BENCHMARK(BM_ChunkFrameToHandOff)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
