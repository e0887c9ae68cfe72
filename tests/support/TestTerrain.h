// A small generated world for meshing tests, drawing tests and benchmarks:
// rolling grass hills over dirt and stone, a pond, a hill with a cave dug
// into its south face, and a lamp. Cubes are flagged as the server sends them
// (present, opaque, open to the sky from above, listed where a face shows).
#pragma once

#include "world/Chunk.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace testterrain {

enum Kind { Air = 0, Stone = 1, Grass = 2, Dirt = 3, Bedrock = 7, Water = 8, Sand = 12, Lamp = 60 };

constexpr int WaterLevel = 58;

class World {
public:
    World() { fallback.b[0] = oCube::Present; } // the map's answer where nothing is loaded
    ~World()
    {
        for (auto& kv : chunks)
            kv.second->release();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Chunk* at(int cx, int cz)
    {
        auto it = chunks.find({cx, cz});
        return it == chunks.end() ? nullptr : it->second;
    }

    oCube* cube(int x, int y, int z)
    {
        if (x < 0 || z < 0 || y < 0 || y >= 160)
            return &fallback;
        Chunk* c = at(x / 16, z / 16);
        return c ? c->getCube(x % 16, y, z % 16) : &fallback;
    }

    // Empty chunks (all air) at chunk coordinates; flags are left to the caller.
    Chunk* addEmpty(int cx, int cz)
    {
        auto* c = new Chunk();
        c->setPos({short(cx), 0, short(cz)});
        chunks[{cx, cz}] = c;
        return c;
    }

    static int groundHeight(int x, int z)
    {
        double h = 61 + 3.0 * std::sin(x * 0.23) + 2.0 * std::cos(z * 0.19) + 1.5 * std::sin((x + z) * 0.11);
        // A hill north of the start, centred at (24, 40).
        const double dx = (x - 24) / 14.0, dz = (z - 40) / 10.0;
        const double d = dx * dx + dz * dz;
        if (d < 1.0)
            h += 14.0 * (1.0 - d);
        // A pond south-west of the hill.
        const double px = (x - 12) / 5.0, pz = (z - 16) / 4.0;
        if (px * px + pz * pz < 1.0)
            h = std::min(h, 55.0);
        return int(h);
    }

    // The cave: a room dug into the hill's south face, open towards -z.
    static bool inCave(int x, int y, int z)
    {
        return x >= 20 && x <= 27 && y >= 61 && y <= 64 && z >= 30 && z <= 44;
    }

    // Generates n x n chunks from chunk (0, 0), then flags them.
    void generate(int n)
    {
        for (int cx = 0; cx < n; ++cx)
            for (int cz = 0; cz < n; ++cz) {
                Chunk* c = addEmpty(cx, cz);
                for (int lx = 0; lx < 16; ++lx)
                    for (int lz = 0; lz < 16; ++lz) {
                        const int x = cx * 16 + lx, z = cz * 16 + lz;
                        const int h = groundHeight(x, z);
                        for (int y = 0; y < 160; ++y) {
                            int t = Air;
                            if (y == 0)
                                t = Bedrock;
                            else if (y < h - 3)
                                t = Stone;
                            else if (y < h)
                                t = Dirt;
                            else if (y == h)
                                t = h > WaterLevel ? Grass : Sand;
                            else if (y <= WaterLevel)
                                t = Water;
                            if (inCave(x, y, z))
                                t = Air;
                            set(c->getCube(lx, y, lz), t);
                        }
                    }
            }
        // A lamp on the ground beside the pond, and one just inside the cave's mouth.
        placeLamp(18, 24);
        set(cube(20, 61, 32), Lamp);
        flag();
    }

    void placeLamp(int x, int z) { set(cube(x, groundHeight(x, z) + 1, z), Lamp); }

    static void set(oCube* q, int t)
    {
        std::memset(q->b, 0, 5);
        if (t == Air)
            return;
        q->setType(t);
        q->setFlag(oCube::Present, true);
        q->setFlag(oCube::Opaque, t != Water);
    }

    // Open to the sky from above (water lets light through), and listed where
    // a face borders air or water.
    void flag()
    {
        for (auto& kv : chunks) {
            Chunk* c = kv.second;
            const pos_t<short> p = c->getPos();
            for (int lx = 0; lx < 16; ++lx)
                for (int lz = 0; lz < 16; ++lz) {
                    bool open = true;
                    for (int y = 159; y >= 0; --y) {
                        oCube* q = c->getCube(lx, y, lz);
                        q->setFlag(oCube::DirectBeam, open);
                        if (q->present() && q->type() != Water)
                            open = false;
                    }
                    for (int y = 0; y < 160; ++y) {
                        oCube* q = c->getCube(lx, y, lz);
                        q->setFlag(oCube::HasExtra,
                                   q->present() && exposed(p.x * 16 + lx, y, p.z * 16 + lz, q->type()));
                    }
                }
        }
    }

    // The extra records of the listed cubes, as the light computation re-lists them.
    void makeExtras()
    {
        for (auto& kv : chunks) {
            Chunk* c = kv.second;
            const pos_t<short> p = c->getPos();
            for (int x = 0; x < 16; ++x)
                for (int y = 0; y < 160; ++y)
                    for (int z = 0; z < 16; ++z)
                        if (c->getCube(x, y, z)->hasExtra()) {
                            ChunkExtra e;
                            e.x = (p.x * 16 + x) * 100;
                            e.y = y * 100;
                            e.z = (p.z * 16 + z) * 100;
                            e.state = std::int16_t(c->getCube(x, y, z)->type());
                            c->setExtra(&e);
                        }
        }
    }

    bool exposed(int x, int y, int z, int type)
    {
        const int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const auto& s : d) {
            const int nx = x + s[0], ny = y + s[1], nz = z + s[2];
            if (ny < 0 || ny >= 160)
                continue;
            if (nx < 0 || nz < 0 || !at(nx / 16, nz / 16))
                continue; // the world's edge: the server would know what lies there
            const oCube* n = cube(nx, ny, nz);
            if (!n->present() || (!n->opaque() && n->type() != type))
                return true;
        }
        return false;
    }

    std::map<std::pair<int, int>, Chunk*> chunks;
    oCube fallback{};
};

} // namespace testterrain
