// Loading an animated figure: a Spirit parses its mesh file afresh (each
// figure owns its vertex colours), against a node on the cached mesh.
#include "core/EngineBlock.h"
#include "engine/node/MeshSec.h"
#include "engine/spirit/Spirit.h"
#include "base/Platform.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <string>

using namespace irr;

namespace {

// Opens a device on the null driver and builds the figure's path, which both benchmarks then load
// in a loop. One times making, loading and removing a Spirit, the other adding and removing a mesh
// node. Everything made in a round is removed in that round, so the scene does not grow and the
// device can be dropped last.
struct NullScene {
    NullScene()
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_NULL;
        p.LoggingLevel = ELL_NONE;
        device = createDeviceEx(p);
        block.device = device;
        const std::string path = platform::getResourceDir() + "/media/test_figure/figure.x";
        figure.assign(path.begin(), path.end());
    }
    ~NullScene() { device->drop(); }

    IrrlichtDevice* device = nullptr;
    EngineBlock block;
    std::wstring figure;
};

void BM_SpiritLoadOwnMesh(benchmark::State& state)
{
    NullScene scene;
    for (auto _ : state) {
        auto* s = new Spirit(scene.block, {});
        if (!s->load(scene.figure.c_str())) {
            state.SkipWithError("the test figure did not load");
            // A Spirit that failed to load still has to be removed before the loop is left.
            s->remove();
            break;
        }
        s->remove();
    }
}
BENCHMARK(BM_SpiritLoadOwnMesh);

void BM_NodeOnCachedMesh(benchmark::State& state)
{
    NullScene scene;
    scene::ISceneManager* smgr = scene.device->getSceneManager();
    for (auto _ : state) {
        // The device is new for each run, so the first round has to read the file before later
        // ones can reuse the mesh.
        scene::IAnimatedMeshSceneNode* node = engine::addMeshNodeFromFile(smgr, scene.figure.c_str());
        if (!node) {
            state.SkipWithError("the test figure did not load");
            break;
        }
        node->remove();
    }
}
BENCHMARK(BM_NodeOnCachedMesh);

} // namespace
