// Chunk decode and light computation on generated terrain.
#include "engine/BrightCalc.h"
#include "engine/I_LuaApi.h"
#include "world/Chunk.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

// A 5 x 5 patch of rolling terrain: stone, dirt, grass, sand and water by the
// shore, trees with leaves, a cave tunnel and a few lamps, with directBeam and
// the extra-record mark set as the cube operations would set them.
class Terrain {
public:
    static constexpr int N = 5;

    Terrain()
    {
        defaultCube_.b[0] = 1;
        for (int cz = 0; cz < N; ++cz)
            for (int cx = 0; cx < N; ++cx) {
                auto* c = new Chunk();
                c->setPos({short(cx + 10), 0, short(cz + 10)});
                chunks_[cz * N + cx] = c;
                fill(c);
            }
        for (Chunk* c : chunks_)
            marks(c);
    }
    ~Terrain()
    {
        for (Chunk* c : chunks_)
            c->release();
    }

    Chunk* at(int cx, int cz) const
    {
        cx -= 10;
        cz -= 10;
        if (cx < 0 || cz < 0 || cx >= N || cz >= N)
            return nullptr;
        return chunks_[cz * N + cx];
    }

    oCube* cube(int x, int y, int z)
    {
        if (x < 0 || z < 0 || y < 0 || y >= 160)
            return &defaultCube_;
        Chunk* c = at(x / 16, z / 16);
        return c ? c->getCube(x % 16, y, z % 16) : &defaultCube_;
    }

    void wire(BrightCalc& calc)
    {
        calc.setCubeFn([this](int x, int y, int z) { return cube(x, y, z); });
        calc.setChunkFn([this](pos_t<short> p) { return ChunkRef::share(at(p.x, p.z)); });
    }

private:
    static void put(oCube* q, int type, bool opaque = true)
    {
        q->setFlag(oCube::Present, true);
        q->setFlag(oCube::Opaque, opaque);
        q->setType(type);
    }

    static void fill(Chunk* c)
    {
        const pos_t<short> p = c->getPos();
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z) {
                const int wx = p.x * 16 + x, wz = p.z * 16 + z;
                const int h =
                    70 + int(8 * std::sin(wx * 0.11) + 6 * std::cos(wz * 0.07) + 3 * std::sin((wx + wz) * 0.23));
                for (int y = 0; y <= h; ++y)
                    put(c->getCube(x, y, z), y == 0 ? 7 : (y < h - 3 ? 1 : (y < h ? 3 : (h < 66 ? 12 : 2))));
                for (int y = h + 1; y <= 66; ++y)
                    put(c->getCube(x, y, z), 8, false); // water up to the shore line
                // A winding cave tunnel under the hills.
                const int caveZ = 8 + int(5 * std::sin(wx * 0.2));
                if (std::abs((wz % 16) - caveZ) <= 1)
                    for (int y = 40; y <= 43; ++y)
                        std::memset(c->getCube(x, y, z)->b, 0, 5);
                if (x == 8 && z == caveZ % 16)
                    put(c->getCube(x, 40, z), 61, false); // a torch in the cave
                if (h >= 72 && (wx * 7 + wz * 13) % 53 == 0)
                    tree(c, x, h + 1, z);
            }
    }

    static void tree(Chunk* c, int x, int y, int z)
    {
        for (int k = 0; k < 5 && y + k < 160; ++k)
            put(c->getCube(x, y + k, z), 14);
        for (int dx = -2; dx <= 2; ++dx)
            for (int dz = -2; dz <= 2; ++dz)
                for (int dy = 3; dy <= 5; ++dy) {
                    const int lx = x + dx, lz = z + dz, ly = y + dy;
                    if (lx < 0 || lz < 0 || lx > 15 || lz > 15 || ly > 159 || (dx == 0 && dz == 0 && dy < 5))
                        continue;
                    oCube* q = c->getCube(lx, ly, lz);
                    if (!q->present())
                        put(q, 18, false);
                }
    }

    // directBeam down to the first blocking cube, and the extra mark on every
    // cube that shows a face.
    static void marks(Chunk* c)
    {
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z) {
                bool open = true;
                for (int y = 159; y >= 0; --y) {
                    oCube* q = c->getCube(x, y, z);
                    q->setFlag(oCube::DirectBeam, open);
                    if (q->present() && q->type() != 20)
                        open = false;
                }
            }
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 160; ++y)
                for (int z = 0; z < 16; ++z) {
                    oCube* q = c->getCube(x, y, z);
                    if (!q->present())
                        continue;
                    bool shows = false;
                    const int n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
                    for (const auto& d : n) {
                        const int nx = x + d[0], ny = y + d[1], nz = z + d[2];
                        if (nx < 0 || nz < 0 || nx > 15 || nz > 15 || ny < 0 || ny > 159)
                            continue;
                        if (!c->getCube(nx, ny, nz)->opaque())
                            shows = true;
                    }
                    q->setFlag(oCube::HasExtra, shows);
                }
    }

    Chunk* chunks_[N * N] = {};
    oCube defaultCube_{{0, 0, 0, 0, 0}};
};

class NoScript : public I_LuaApi {
public:
    bool isTrans(std::int32_t t) override { return t == 18; }
    std::int32_t getLightLevel(std::int32_t) override { return 0; }
    bool getSubNodes(std::int32_t, SubNodeRecord*, std::int32_t, std::int32_t*) override { return false; }
};

void BM_DecodeFormat7(benchmark::State& state)
{
    Terrain t;
    std::vector<char> bytes(chunkfmt::Format7Size);
    t.at(12, 12)->serialize(bytes.data());
    Chunk c;
    for (auto _ : state)
        benchmark::DoNotOptimize(c.deserialize(bytes.data(), int(bytes.size())));
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeFormat7);

// Light a square batch of side n around the middle of the patch, its
// neighbours loaded; items are chunks, so 1 / items_per_second is the time per chunk.
void BM_LightBatch(benchmark::State& state)
{
    const int side = int(state.range(0));
    Terrain t;
    NoScript script;
    BrightCalc calc;
    calc.setScriptApi(&script);
    t.wire(calc);
    const int first = 12 - side / 2;
    for (auto _ : state) {
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x)
                calc.addChunk(t.at(first + x, first + z));
        calc.calcPending();
    }
    state.counters["chunks"] = side * side;
    // A fingerprint of the result (every light byte of the batch and its
    // neighbours, by position), so that a faster computation shows it lights the same.
    double print = 0;
    for (int z = first - 1; z <= first + side; ++z)
        for (int x = first - 1; x <= first + side; ++x)
            if (Chunk* c = t.at(x, z))
                for (int i = 0; i < 16 * 160 * 16; ++i)
                    print += double(c->getCube(0, 0, 0)[i].b[4]) * double((i * 7919 + x * 31 + z * 17) % 1009);
    state.counters["light_print"] = print;
    state.SetItemsProcessed(state.iterations() * side * side); // chunks per second
}
BENCHMARK(BM_LightBatch)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace
