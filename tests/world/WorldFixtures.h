// Shared set-up of the map tests: a hand-driven clock, a published timer
// factory and renderer, an engine block, and chunk records built by the chunk
// itself.
#pragma once

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/timer/TimerFactory.h"
#include "support/ManualClock.h"
#include "support/ScopedPublish.h"
#include "world/Chunk.h"
#include "world/FakeRender.h"

#include <functional>
#include <string>
#include <vector>

namespace worldtest {

using testsupport::ScopedPublish;

// The engine block of one test: posted tasks are kept until run.
class Engine {
public:
    Engine()
    {
        ctx_ = Plug::context();
        saved_ = ctx_->engineBlock;
        ctx_->engineBlock = &block;
        block.postTask = [this](std::function<void()> t) { tasks.push_back(std::move(t)); };
        block.log = [this](const wchar_t* text) { logged.push_back(text); };
    }
    ~Engine() { ctx_->engineBlock = saved_; }
    void runTasks()
    {
        auto now = std::move(tasks);
        tasks.clear();
        for (auto& t : now)
            t();
    }
    EngineBlock block;
    std::vector<std::function<void()>> tasks;
    std::vector<std::wstring> logged;

private:
    PlugContext* ctx_;
    EngineBlock* saved_;
};

struct Clocked {
    testsupport::ManualClock clock;
    TimerFactory timers;
    ScopedPublish publishTimers{svc::TimerFactory, &timers};

    // Runs the timer factory a few ticks so that every due delayed call runs.
    void tick(int times = 20)
    {
        for (int i = 0; i < times; ++i) {
            clock.advanceMs(1);
            timers.update();
        }
    }
};

inline std::vector<char> record(short cx, short cz, int fillType = 0)
{
    auto* c = new Chunk(); // released, so the live-chunk count stays as it was
    c->setPos({cx, 0, cz});
    if (fillType)
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z) {
                oCube* q = c->getCube(x, 0, z);
                q->setFlag(oCube::Present, true);
                q->setType(fillType);
            }
    std::vector<char> out(chunkfmt::Format7Size);
    c->serialize(out.data());
    c->release();
    return out;
}

inline Chunk* chunkAt(short cx, short cz)
{
    auto* c = new Chunk();
    c->setPos({cx, 0, cz});
    return c;
}

} // namespace worldtest
