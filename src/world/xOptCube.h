#pragma once

#include "world/I_xOptCube.h"
#include "base/PosOrder.h"
#include "base/oCube.h"

#include <set>

class xOptCube : public I_xOptCube {
public:
    using ChunkSet = std::set<pos_t<short>, ChunkPosLess>;

    void init() override;
    bool removeCube(pos_t<int> cube) override;
    bool putCube(ins_cube record) override;
    bool removeCubes(pos_t<int>* list, int count) override;
    bool putCubes(ins_cube* list, int count) override;

    // Adds the chunks beside (x, y, z) that a change there can show in: the
    // east/west and north/south neighbours (and the corner between them) when
    // the cube lies within 5 cubes of that border. The cube's own chunk is not added.
    static void markNeighbours(ChunkSet& set, int x, int y, int z);

private:
    struct EditSet {
        ChunkSet chunks;
        std::function<void(pos_t<short>)> onChanged;
        std::function<void()> hook;
        void report();
    };
    // A cube that lives in a loaded chunk; the map's shared fallback record
    // is never one of these, so it is never written.
    struct Site {
        I_Chunk* chunk = nullptr;
        oCube* cube = nullptr;
        explicit operator bool() const { return cube != nullptr; }
    };

    Site site(int x, int y, int z);
    Site site(pos_t<int> p) { return site(p.x, p.y, p.z); }
    oCube read(const Site& s);
    int exposeNeighbour(pos_t<int> n);
    bool enclosed(pos_t<int> p);
    bool writeCube(const ins_cube& record);
    void settleRemoved(pos_t<int> p, const Site& s);

    EditSet removeSet_;
    EditSet putSet_;
};
