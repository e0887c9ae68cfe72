// A renderer that records what the map side asks of it.
#pragma once

#include "engine/render/I_Render.h"
#include "base/Pos.h"

#include <vector>

// Appends the arguments of four calls to public vectors in call order, for a test to inspect after
// driving the map; the other overrides do nothing or return a fixed answer. Nothing here empties
// the vectors, so entries add up over the object's life.
class FakeRender : public I_Render {
public:
    std::vector<pos_t<short>> brightened, removed;
    // Plain pointers that do not keep a chunk alive: compare them, but do not dereference one
    // after its chunk is gone.
    std::vector<I_Chunk*> selectorsAdded, selectorsRemoved;

    void init() override {}
    void renderChunk(pos_t<short>, bool) override {}
    void updateCube(std::uint64_t, std::int32_t, pos_t<short>) override {}
    void refreshCube(std::uint64_t, std::int32_t, pos_t<short>, std::int32_t) override {}
    void removeSelectors(I_Chunk* c) override { selectorsRemoved.push_back(c); }
    void addSelectors(I_Chunk* c) override { selectorsAdded.push_back(c); }
    bool isBusy() override { return false; }
    void setChunkState(pos_t<short>, std::int32_t) override {}
    void clearChunkState() override {}
    std::int32_t getCubeCollision(std::int32_t) override { return 0; }
    void removeChunk(pos_t<short> p) override { removed.push_back(p); }
    void justBright(pos_t<short> p) override { brightened.push_back(p); }
    // The task is destroyed without being run.
    bool postTask(std::function<void()>) override { return false; }
    void pause() override {}
    void resume() override {}
    void setLight(std::int32_t, bool, std::int32_t, std::int32_t, std::int32_t) override {}
    std::int32_t getLight() override { return 0; }
    bool getCubeBox(std::int32_t, std::int32_t, irr::core::vector3df&, irr::core::vector3df&) override
    {
        // Both output vectors keep the values the caller passed in.
        return false;
    }
};
