/*
 * Runs the creatures the server announces: a map owns the live ones, lod_ holds raw pointers to
 * them for ranking, and pending_ keeps deleted ones for a few seconds. init() must run before
 * creatures are added, as it loads the model descriptions and sets the hook that lists a new
 * sprite. From then on timers refresh visibility by chunk, rank by distance and empty pending_,
 * while the engine's time event updates the live creatures. A sprite must leave lod_ before it is
 * destroyed.
 */
#include "player/SpiritMgr.h"

#include "base/WorldBounds.h"
#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_EventReceiver.h"
#include "engine/UserEvents.h"
#include "engine/spirit/I_Spirit.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

PLUG_REGISTER_MODULE(SpiritMgr, I_SpiritMgr)

namespace {

// A cube is 100 units wide: (250, 1999, 100) lies in cube (2, 19, 1).
pos_t<int> chunkCube(pos_t<int> p) { return {p.x / 100, p.y / 100, p.z / 100}; }

} // namespace

SpiritMgr::SpiritMgr() : env_(engineFigureEnv()), timers_(Plug::find(svc::TimerFactory))
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const PlugContext* ctx = Plug::context();
    if (ctx && ctx->engineBlock && ctx->engineBlock->eventReceiver) {
        // The handler is not unregistered in the destructor, so it holds a weak pointer and does
        // nothing once the manager is gone.
        std::weak_ptr<int> life = life_;
        ctx->engineBlock->eventReceiver->regUserEvent([this, life](int kind, int) {
            if (kind == userevent::TimeElapsed && !life.expired())
                tick();
            return false;
        });
    }
    setUp();
}

SpiritMgr::SpiritMgr(FigureEnv env, I_TimerFactory* timers) : env_(std::move(env)), timers_(timers) { setUp(); }

SpiritMgr::~SpiritMgr()
{
    // Comes first so that a timer callback or time event arriving from here on finds the life
    // expired.
    life_.reset();
    for (auto* timer : {&visibilityTimer_, &lodTimer_, &deleteTimer_, &idleQuietTimer_})
        if (*timer)
            (*timer)->remove();
}

void SpiritMgr::setUp()
{
    chunkShown = [](pos_t<int> cube) {
        I_MapLayer* map = Plug::find(svc::MapLayer);
        // Without a map layer each chunk counts as shown, so creatures are not hidden.
        return !map || map->isChunkShown(cube);
    };
    localPlayerId = [] {
        I_DataCenter* data = Plug::find(svc::DataCenter);
        return data ? int(data->getLocPlayerInfo().playerId) : 0;
    };
    taskEvent = [](int kind, int id, int count) {
        if (I_UI* ui = Plug::find(svc::UI))
            ui->onTaskEvent(kind, id, count, nullptr);
    };
    visibilityTimer_ = makeTimer(
        3000, [this] { visibilityPass(); }, true);
    spiritAN_ = readFullModelCount(L"set.model.spirit_AN", 10);
    lodTimer_ = makeTimer(
        3000, [this] { updateLod(); }, true);
    deleteTimer_ = makeTimer(
        1000, [this] { deletePass(); }, true);
    // Created stopped: moveSpirits() starts it when an idle sound plays, and its firing allows the
    // next one.
    idleQuietTimer_ = makeTimer(
        10000, [this] { idleBlocked_ = false; }, false);
}

std::shared_ptr<I_Timer> SpiritMgr::makeTimer(int ms, std::function<void()> fn, bool started)
{
    // With no factory the timers stay null, hence the tests in the destructor and in
    // moveSpirits().
    if (!timers_)
        return nullptr;
    std::shared_ptr<I_Timer> timer = timers_->createTimer();
    if (!timer)
        return nullptr;
    std::weak_ptr<int> life = life_;
    // The work passed in captures the manager, so it runs only while the life token exists.
    timer->setCallback(
        [life, fn] {
            if (!life.expired())
                fn();
        },
        "SpiritMgr");
    timer->setInterval(ms);
    if (started)
        timer->start();
    return timer;
}

void SpiritMgr::loadModel(const std::wstring& name, ModelDesc& desc)
{
    loadModelDesc(modelDescPath(env_.root, name), 9, desc);
}

bool SpiritMgr::isShown(AnimalSprite* s) { return !chunkShown || chunkShown(chunkCube(s->getPos())); }

void SpiritMgr::init()
{
    for (int type = 1; type <= 6; ++type) {
        ModelDesc desc;
        loadModel(AnimalSprite::getTypeName(type), desc);
        modelDescs_[type] = desc;
    }
    OnSpriteInit = [this](AnimalSprite* s) {
        s->cameraPos = cameraPosHook;
        s->desc = &modelDescs_[s->type()];
        s->setLight(env_.skyLight ? env_.skyLight() : 100);
        // Distance 0 means not yet measured: moveSpirits() plays no idle sound for the creature
        // until updateLod() has given it a real distance.
        lod_[s->id()] = LodEntry{s->id(), 0.f, s};
        s->setHighModel(true);
        // Hides the newcomer at once if its chunk is not shown; visibilityPass() might come only
        // three seconds later.
        if (!isShown(s) && s->current())
            s->current()->setVisible(false);
        return true;
    };
}

void SpiritMgr::addSpirit(int id, int type, pos_t<int> pos)
{
    // A second announcement of a live id is ignored; replacing the sprite would destroy the one
    // lod_ points to.
    if (type < 1 || type > 6 || creatures_.count(id) || !worldbounds::unitsInWorld(pos))
        return;
    auto sprite = std::make_unique<AnimalSprite>(env_);
    sprite->cameraPos = cameraPosHook;
    sprite->OnInit = OnSpriteInit;
    sprite->desc = &modelDescs_[type];
    if (!sprite->init(id, type, pos)) {
        lod_.erase(id); // a refusing hook may have listed it
        return;
    }
    AnimalSprite* s = sprite.get();
    creatures_[id] = std::move(sprite);
    s->playAction(std::wstring(L"站"));
}

void SpiritMgr::moveSpirits(SpriteMove* moves, int count)
{
    if (!moves)
        return;
    for (int i = 0; i < count; ++i) {
        // The records lie in the received frame as sent, not aligned: copy each out.
        SpriteMove m;
        std::memcpy(&m, reinterpret_cast<const char*>(moves) + std::size_t(i) * sizeof m, sizeof m);
        auto it = creatures_.find(m.id);
        const auto inWorld = [](const std::int32_t* p) { return worldbounds::unitsInWorld(p[0], p[1], p[2]); };
        // A record for an unknown creature, or with an end off the world, is skipped alone; the
        // rest of the batch still applies.
        if (it == creatures_.end() || !inWorld(m.start) || !inWorld(m.target))
            continue;
        SpriteMoveRequest r;
        for (int k = 0; k < 3; ++k) {
            r.start[k] = float(m.start[k]);
            r.target[k] = float(m.target[k]);
        }
        r.speed = m.speed;
        r.state = m.state;
        it->second->move(r);
        auto lod = lod_.find(m.id);
        // The distance dates from the last updateLod(): -1 is hidden, 0 is unmeasured, and from
        // 2000 on is too far to hear. idleBlocked_ is shared, so one creature's sound silences the
        // others as well.
        if (lod != lod_.end() && lod->second.dist > 0 && lod->second.dist < 2000 && !idleBlocked_) {
            const bool played = it->second->playIdleSound();
            // A sound that played blocks further ones and starts the ten-second timer that lifts
            // the block. If none played, the block stays off and the timer is stopped.
            idleBlocked_ = played;
            if (idleQuietTimer_) {
                if (played)
                    idleQuietTimer_->start();
                else
                    idleQuietTimer_->stop();
            }
        }
    }
}

void SpiritMgr::delSpirit(int id)
{
    auto it = creatures_.find(id);
    if (it != creatures_.end()) {
        AnimalSprite* s = it->second.get();
        // Hidden now, since the object itself lives on in pending_ for some seconds.
        if (s->current())
            s->current()->setVisible(false);
        s->setAlive(false);
        // Ownership moves out before the map entry is erased; the other way round the erase would
        // destroy the sprite at once.
        pending_.push_back(PendingDelete{0, std::move(it->second)});
        creatures_.erase(it);
    }
    lod_.erase(id);
}

void SpiritMgr::onSpiritDied(SpiritDied died)
{
    auto it = creatures_.find(died.id);
    if (it == creatures_.end())
        return;
    // The task event goes out only when the local player made the kill.
    if (localPlayerId && died.killerId == localPlayerId() && taskEvent)
        taskEvent(3, died.taskKey, 1);
    // The creature stays in the map to play its death; delSpirit() is what removes it.
    it->second->playAction(std::wstring(L"死亡"));
}

void SpiritMgr::spiritAttack(int id, float, float, float)
{
    if (AnimalSprite* s = find(id))
        s->playAction(std::wstring(L"攻击"));
}

void SpiritMgr::setAllLight(int level)
{
    for (auto& c : creatures_)
        c.second->setLight(level);
}

std::wstring SpiritMgr::getSpiritName(int id)
{
    AnimalSprite* s = find(id);
    return s ? AnimalSprite::getTypeName(s->type()) : std::wstring(L"动物");
}

void SpiritMgr::clearSpirits()
{
    // The raw pointers go before the sprites they point to. Sprites awaiting deletion are dropped
    // here without their delay.
    lod_.clear();
    pending_.clear();
    creatures_.clear();
}

AnimalSprite* SpiritMgr::find(int id)
{
    auto it = creatures_.find(id);
    return it == creatures_.end() ? nullptr : it->second.get();
}

void SpiritMgr::updateLod()
{
    const posge cam = cameraPosHook ? cameraPosHook() : posge(0, 0, 0);
    std::vector<LodEntry*> measured;
    for (auto& e : lod_) {
        I_Spirit* model = e.second.sprite ? e.second.sprite->current() : nullptr;
        if (!model || !model->isVisible()) {
            // Also keeps a hidden creature from making idle sounds in moveSpirits(), which wants a
            // distance above 0.
            e.second.dist = -1;
            continue;
        }
        e.second.dist = model->getPosition().getDistanceFrom(cam);
        // Sorting pointers leaves lod_ itself untouched; they stay valid because nothing is added
        // or erased during the pass.
        measured.push_back(&e.second);
    }
    std::stable_sort(measured.begin(), measured.end(),
                     [](const LodEntry* a, const LodEntry* b) { return a->dist < b->dist; });
    int i = 0;
    for (LodEntry* e : measured) {
        if (e->dist < 0)
            continue;
        // With spiritAN_ at 10, the ten nearest visible creatures get the full model and the
        // eleventh the reduced one.
        e->sprite->setHighModel(i < spiritAN_);
        ++i;
    }
}

void SpiritMgr::visibilityPass()
{
    for (auto& c : creatures_) {
        I_Spirit* model = c.second->current();
        // Showing a creature again here lets the next updateLod() measure and rank it.
        if (model)
            model->setVisible(isShown(c.second.get()));
    }
}

void SpiritMgr::deletePass()
{
    for (auto it = pending_.begin(); it != pending_.end();) {
        // The count is compared before it is raised: a new entry passes with 0 to 4 and is erased
        // on its sixth pass, some five to six seconds after delSpirit(). erase() returns the next
        // entry, so the loop must not advance as well.
        if (it->ticks++ >= 5)
            it = pending_.erase(it);
        else
            ++it;
    }
}

void SpiritMgr::tick()
{
    // Sprites in pending_ are no longer updated.
    for (auto& c : creatures_)
        c.second->update();
}
