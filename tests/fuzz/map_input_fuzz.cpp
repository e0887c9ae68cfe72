// libFuzzer target: what the server hands the map (chunk records, no-chunk
// answers) and the permission checkers (region lists). The first byte picks one.
#include "base/I_Chunk.h"
#include "world/Map.h"
#include "world/PermissionChecker.h"
#include "fuzz/FuzzDefaults.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

short i16(const std::uint8_t* p) { return short(p[0] | (p[1] << 8)); }

} // namespace

// The selector byte and a whole record of either format.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::prepend(argc, argv, {"-max_len=262144"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Map* map = new Map(); // no timer factory is published: records are parsed at once
    if (size < 1 || size > std::size_t(INT_MAX))
        return 0;
    const std::uint8_t* body = data + 1;
    const int len = int(size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::vector<std::uint8_t> copy(body, body + len);
        map->onChunkRecord(reinterpret_cast<const char*>(copy.data()), len);
        if (len >= 7) {
            // Whatever was stored lies inside the grid; give it back.
            const int at = body[0] == 6 ? 3 : 1;
            if (len >= at + 6) {
                const short x = i16(body + at), y = i16(body + at + 2), z = i16(body + at + 4);
                if (I_Chunk* c = map->getChunk(x, y, z)) {
                    if (!Map::inGrid(x, z) || y != 0)
                        std::abort();
                    map->resetChunk({x, y, z});
                    c->release();
                }
            }
        }
        break;
    }
    case 1:
        if (len >= 6) {
            map->onNoChunk(i16(body), i16(body + 2), i16(body + 4));
            if (map->getCube(i16(body) * 16, 5, i16(body + 4) * 16) == nullptr)
                std::abort();
            map->resetChunk({i16(body), i16(body + 2), i16(body + 4)});
        }
        break;
    default: {
        std::vector<std::int32_t> list((std::size_t(len) + 3) / 4 + 1);
        std::memcpy(list.data(), body, std::size_t(len));
        HomeChecker home;
        CopyChecker copy;
        home.loadRegions(list.data(), len);
        copy.loadRegions(list.data(), len);
        home.check({1, 2, 3});
        copy.check({1, 2, 3});
        break;
    }
    }
    return 0;
}
