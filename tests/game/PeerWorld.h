// What the end-to-end world tests against the protocol test peer share: a
// renderer whose chunks are done as soon as they are handed over, the
// program's own modules found before a test lends its doubles, and the real
// map layer drawing through that renderer.
#pragma once

#include "core/plug/Plug.h"
#include "world/FakeRender.h"
#include "world/I_MapLayer.h"
#include "world/MapLayer.h"

#include <cstdint>
#include <memory>

namespace worldgame {

class InstantRender : public FakeRender {
public:
    int light = -1;
    void renderChunk(pos_t<short> p, bool) override
    {
        if (report)
            report->onChunkRendered(p);
    }
    void setLight(std::int32_t level, bool, std::int32_t, std::int32_t, std::int32_t) override { light = level; }
    std::int32_t getLight() override { return light; }
};

// The renderer the map layer draws through; a test points it at its own and
// clears it in TearDown.
inline InstantRender*& theRender()
{
    static InstantRender* r = nullptr;
    return r;
}

// The program's own module of that name.
struct RealModule {
    explicit RealModule(const char* name) { Plug::g_manager->findModule(name, &create, &free); }
    Plug::CreateModuleFn create = nullptr;
    Plug::FreeModuleFn free = nullptr;
};

// Create and free functions of the real map layer drawing through theRender().
inline void* newInstantMapLayer()
{
    auto* layer = new MapLayer();
    layer->makeRenderer = [] { return std::shared_ptr<I_Render>(theRender(), [](I_Render*) {}); };
    return static_cast<void*>(static_cast<I_MapLayer*>(layer));
}

inline void freeInstantMapLayer(void* p) { delete static_cast<I_MapLayer*>(p); }

} // namespace worldgame
