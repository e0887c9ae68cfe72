// The creature manager "SpiritMgr": see contracts/I_SpiritMgr.h. It owns every
// creature, hands them the server's records, keeps their light, hides those
// whose chunk is not shown, draws the nearest with the full model, rations
// the idle calls and deletes departed creatures a few seconds after they left.
#pragma once

#include "base/Pos.h"
#include "player/AnimalSprite.h"
#include "player/FigureEnv.h"
#include "contracts/I_SpiritMgr.h"
#include "player/ModelDesc.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class I_Timer;
class I_TimerFactory;

class SpiritMgr : public I_SpiritMgr {
public:
    // On the engine, the shared timer factory and the user options.
    SpiritMgr();
    // For tests: any env and timer factory (null: no timers run).
    SpiritMgr(FigureEnv env, I_TimerFactory* timers);
    ~SpiritMgr() override;
    SpiritMgr(const SpiritMgr&) = delete;
    SpiritMgr& operator=(const SpiritMgr&) = delete;

    // Filled with the map layer, the shared store and the UI; tests replace them.
    std::function<bool(pos_t<int> cube)> chunkShown;
    std::function<int()> localPlayerId;
    std::function<void(int kind, int id, int count)> taskEvent;

    void init() override;
    void addSpirit(int id, int type, pos_t<int> pos) override;
    void moveSpirits(SpriteMove* moves, int count) override;
    void onSpiritLeave(int id) override { delSpirit(id); }
    void onSpiritDied(SpiritDied died) override;
    void spiritAttack(int id, float x, float y, float z) override;
    void setAllLight(int level) override;
    std::wstring getSpiritName(int id) override;
    void clearSpirits() override;

    void delSpirit(int id);
    void updateLod();
    void visibilityPass();
    void deletePass();
    // Every creature's tick (user event 2).
    void tick();
    void loadModel(const std::wstring& name, ModelDesc& desc);

    AnimalSprite* find(int id);
    std::size_t pendingCount() const { return pending_.size(); }
    std::size_t lodCount() const { return lod_.size(); }
    int spiritAN() const { return spiritAN_; }
    bool idleCallBlocked() const { return idleBlocked_; }

    std::function<bool(AnimalSprite*)> OnSpriteInit = [](AnimalSprite*) { return false; };

private:
    struct LodEntry {
        int id = 0;
        float dist = -1;
        AnimalSprite* sprite = nullptr;
    };
    struct PendingDelete {
        int ticks = 0;
        std::unique_ptr<AnimalSprite> sprite;
    };

    void setUp();
    std::shared_ptr<I_Timer> makeTimer(int ms, std::function<void()> fn, bool started);
    bool isShown(AnimalSprite* s);

    FigureEnv env_;
    I_TimerFactory* timers_ = nullptr;
    std::map<int, std::unique_ptr<AnimalSprite>> creatures_;
    std::map<int, LodEntry> lod_;
    std::vector<PendingDelete> pending_;
    std::map<int, ModelDesc> modelDescs_;
    int spiritAN_ = 10;
    bool idleBlocked_ = false;
    std::shared_ptr<I_Timer> visibilityTimer_, lodTimer_, deleteTimer_, idleQuietTimer_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
