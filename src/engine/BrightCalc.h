#pragma once

#include "engine/I_BrightCalc.h"
#include "base/oCube.h"

#include <memory>
#include <vector>

class BrightCalc : public I_BrightCalc {
public:
    BrightCalc();
    ~BrightCalc() override;
    void init() override;
    void calcBright(I_Chunk* chunk) override;
    void addChunk(I_Chunk* chunk) override;
    void calcPending() override;

    void setCancelFlag(const std::atomic<bool>* flag) override;
    void setCubeFn(CubeFn fn) override;
    void setChunkFn(ChunkFn fn) override;
    void setScriptApi(I_LuaApi* api) override;

    // The per-type answers of the script interface are kept for the process;
    // a new script set (and the tests) start again from nothing.
    static void forgetScriptAnswers();

private:
    struct Region;
    struct Work;
    void lightBatch(const std::vector<I_Chunk*>& batch);
    void calcCore(const std::vector<I_Chunk*>& batch, Region& region);

    const std::atomic<bool>* cancel_ = nullptr;
    CubeFn cubeFn_;
    ChunkFn chunkFn_;
    I_LuaApi* api_ = nullptr;
    std::vector<ChunkRef> pending_;
    oCube fallback_{{1, 0, 0, 0, 0}};
    std::unique_ptr<Work> work_; // lists kept between computations, so a batch allocates nothing
};
