#pragma once

#include "world/I_OptCube.h"
#include "world/I_xOptCube.h"

#include <memory>

// The removal part of the cube operations.
class DelCube {
public:
    void init(const OptCubeContext& context);
    bool removeCube(pos_t<int> cube);
    bool removeCubes(pos_t<int>* list, int count);

private:
    OptCubeContext context_;
    std::shared_ptr<I_xOptCube> writer_;
};

// The placement part: fills in each record's shadow and opaque flags from the
// cube-kind table and writes it.
class InsertCube {
public:
    struct KindFlags {
        std::uint8_t shadow = 0;
        std::uint8_t opaque = 0;
    };

    void init(const OptCubeContext& context);
    bool insertCube(int x, int y, int z, ins_cube* record);
    bool insertCubeList(ins_cube* list, int count);
    void setCurCubeType(int type) { curCubeType_ = type; }
    int curCubeType() const { return curCubeType_; }

    // From "config/terrain.jml", read once for the process.
    static KindFlags kindFlags(int type);

private:
    OptCubeContext context_;
    std::shared_ptr<I_xOptCube> writer_;
    int curCubeType_ = 12;
};

class OptCube : public I_OptCube {
public:
    bool init(OptCubeContext* context) override;
    bool delCube(pos_t<int> cube) override;
    void delCubeArea(pos_t<int> cube, int kind) override;
    bool delCubeList(pos_t<int>* list, int count) override;
    bool insertCube(int x, int y, int z, ins_cube* record) override;
    bool insertCubeAtWorld(pos_t<int> units) override;
    bool insertCubeList(ins_cube* list, int count) override;
    void setCurCubeType(int type) override;
    int getCurCubeType() override;

private:
    OptCubeContext context_;
    DelCube del_;
    InsertCube insert_;
    std::shared_ptr<I_xOptCube> spare_; // made by init like the parts', used by no operation
};
