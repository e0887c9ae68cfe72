#pragma once

#include "world/ChunkFeed.h"
#include "world/I_MapLayer.h"
#include "world/Vice.h"

#include <memory>

struct EngineBlock;
class I_Map;
class I_NetClient;
class I_OptCube;
class I_Render;
class I_Timer;
class I_TimerFactory;
class MapUpdate;

class MapLayer : public I_MapLayer {
public:
    static constexpr int PassMs = 2000;    // the render pass once the world is loaded
    static constexpr int LoadPassMs = 10;  // while a load runs: about once a frame, for it ends only at a pass
    MapLayer();
    ~MapLayer() override;

    void init() override;
    void FirstLeapToPos(pos_t<int> position, int ignored) override;
    void clearMap(std::function<void()> done) override;
    bool digCube(pos_t<int> cube, bool flag) override;
    bool insertCube(const ins_cube* record, bool sound, bool flag) override;
    void renderChunk(int cx, int cy, int cz) override;
    bool digCubes(const pos_t<int>* list, int count) override;
    bool insertCubes(const ins_cube* list, int count) override;
    const oCube* getCube(int x, int y, int z) override;
    bool modifyCube(pos_t<int> cube, int type, std::uint8_t direction, int data) override;
    void leapToPos(int x, int z) override;
    void emptyHook(int) override {}
    int getCubeCollision(int type) override;
    bool isChunkShown(pos_t<int> cube) override;
    void updateCollision() override;
    bool isAreaReady(int x, int z) override;
    void setLight(int level, bool tinted, int r, int g, int b) override;
    int getLight() override;
    bool getCubeBox(pos_t<int> units, float* a, float* b) override;
    void showCrack(pos_t<int> cube, int face, int stage, std::function<const wchar_t*(int)> faceTexture) override;

    // Set before init to replace the engine camera (engine units) for the
    // map, the updater and the edit queue.
    std::function<bool(float& x, float& y, float& z)> cameraPosition;
    // Set before init to supply the renderer; the default follows the
    // user option "set.gEngine".
    std::function<std::shared_ptr<I_Render>()> makeRenderer;

    // The per-frame handler (user event 9 and the others).
    bool eventUser(int id, int value);
    void onCubeChanged(const modif_cube* m);

    Vice& vice() { return *vice_; }
    ChunkFeed& feed() { return *feed_; }
    I_Map* map() { return map_; }
    MapUpdate* updater() { return updater_.get(); }
    I_Render* render() { return render_.get(); }
    bool leaping() const { return leaping_; }

private:
    void onMapLoaded();
    std::shared_ptr<I_Render> defaultRenderer();
    bool allowed(pos_t<int> cube);

    bool leaping_ = false;
    I_TimerFactory* timers_ = nullptr;
    std::shared_ptr<I_Timer> renderPassTimer_;
    I_Map* map_ = nullptr;
    std::shared_ptr<MapUpdate> updater_;
    std::shared_ptr<I_Render> render_;
    I_OptCube* optCube_ = nullptr;
    I_NetClient* net_ = nullptr;
    std::unique_ptr<Vice> vice_;
    std::unique_ptr<ChunkFeed> feed_;
    std::shared_ptr<I_Map> mapOwner_;
    EngineBlock* block_ = nullptr;
    std::shared_ptr<MapLayer*> self_;
};
