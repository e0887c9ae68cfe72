/*
 * Keeps the avatars of remote players in a map by id, with a parallel list of raw pointers to them
 * for ranking by distance. Entry builds an avatar or revives a known one; later events look the
 * avatar up by id and do nothing when it is unknown. A timer started in init() ranks the visible
 * avatars by distance from the camera and gives the nearest ones the full model. The map owns the
 * avatars, so code that destroys one must also drop its list entry, or the next ranking follows a
 * dangling pointer.
 */
#include "player/PlayerMgr.h"

#include "base/WorldBounds.h"
#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/node/I_TextSec.h"
#include "engine/spirit/I_Spirit.h"
#include "contracts/I_UI.h"

#include <algorithm>

PLUG_REGISTER_MODULE(PlayerMgr, I_PlayerMgr)

PlayerMgr::PlayerMgr() : env_(engineFigureEnv()) { setUp(); }

PlayerMgr::PlayerMgr(FigureEnv env) : env_(std::move(env)) { setUp(); }

PlayerMgr::~PlayerMgr()
{
    // Expires the weak pointer held by the timer callback, so a callback that still fires does not
    // touch a destroyed manager.
    life_.reset();
    if (lodTimer_)
        lodTimer_->remove();
}

void PlayerMgr::setUp()
{
    // The services are looked up at call time, so one registered after this manager is still
    // found. Without a data centre the id is 0.
    localPlayerId = [] {
        I_DataCenter* data = Plug::find(svc::DataCenter);
        return data ? int(data->getLocPlayerInfo().playerId) : 0;
    };
    addNearby = [](int id, const std::wstring& name, int level) {
        if (I_UI* ui = Plug::find(svc::UI))
            ui->addNearbyPlayer(id, name.c_str(), level);
    };
    // Falls back to the key itself when the service or the translation is absent.
    text = [](const wchar_t* key) {
        I_MultiLanguage* lang = Plug::find(svc::MultiLanguage);
        const wchar_t* t = lang ? lang->getText(key) : nullptr;
        return std::wstring(t ? t : key);
    };
}

void PlayerMgr::init()
{
    PlayerModel::loadEquipTables(env_.root);
    PlayerModel::loadAnimations(env_.root, L"renwu");
    playerAN_ = readFullModelCount(L"set.model.player_AN", 6);
    std::shared_ptr<I_Timer> timer;
    // A set hook decides alone: if it returns null there is no timer, and the factory is not
    // asked.
    if (timerHook)
        timer = timerHook();
    else if (I_TimerFactory* timers = Plug::find(svc::TimerFactory))
        timer = timers->createTimer();
    if (timer) {
        std::weak_ptr<int> life = life_;
        timer->setCallback(
            [this, life] {
                if (!life.expired())
                    updateLod();
            },
            "PlayerMgr");
        timer->setInterval(3000);
        timer->start();
    }
    lodTimer_ = timer;
}

PlayerModel* PlayerMgr::find(int id)
{
    auto it = players_.find(id);
    return it == players_.end() ? nullptr : it->second.get();
}

void PlayerMgr::onPlayerEnter(playerEnterInfo e)
{
    // A place off the world is no avatar to show (and its offsets would overflow).
    if (!worldbounds::unitsInWorld(e.pos))
        return;
    PlayerModel* known = find(e.playerId);
    // An avatar that is unknown or was never loaded is built anew; a loaded one, perhaps hidden by
    // onPlayerLeave, is reused further down.
    if (!known || !known->loaded()) {
        if (e.playerId < 0)
            return;
        auto model = std::make_unique<PlayerModel>(env_);
        model->load(e);
        // load() uses the sex just for the texture and does not store it; onPlayerHold needs it
        // later for the clothes.
        model->sex = e.sex;
        // Taken before the move below, which leaves the unique_ptr null.
        PlayerModel* m = model.get();
        // An unloaded avatar it replaces must not stay listed.
        lod_.erase(std::remove_if(lod_.begin(), lod_.end(), [&](const LodEntry& l) { return l.id == e.playerId; }),
                   lod_.end());
        players_[e.playerId] = std::move(model);
        lod_.push_back(LodEntry{e.playerId, false, 0.f, m});
        // Empty slots are passed on too: item 0 makes equip() put on the default clothes of that
        // slot.
        for (int slot = 0; slot < 10; ++slot)
            m->equip(slot, e.equipment[slot], e.sex);
        for (I_Spirit* s : {m->fullModel(), m->reducedModel()})
            if (s)
                s->createTriangleSelector();
        m->setLight(env_.skyLight ? env_.skyLight() : 100);
        return;
    }
    // A glide still under way would carry the avatar off from the position set next.
    for (I_Spirit* s : {known->fullModel(), known->reducedModel()})
        if (s)
            s->removeAnimators();
    known->setPos(e.pos.x, e.pos.y, e.pos.z);
    if (known->current())
        known->current()->setVisible(true);
    if (known->nameTag())
        known->nameTag()->setVisible(true);
    wchar_t wide[40] = {0};
    // One byte more than the 32 copied, so the name ends in a NUL even when it fills the field.
    char gbk[33] = {0};
    std::copy(e.name, e.name + 32, gbk);
    gbkToWcs(gbk, wide, int(sizeof wide));
    known->name = wide;
    known->setNameTag(known->name);
    for (I_Spirit* s : {known->fullModel(), known->reducedModel()})
        if (s)
            s->setLoopMode(false);
}

void PlayerMgr::onPlayerLeave(int id)
{
    // The avatar stays in the map and the list, so re-entry can show it again without loading;
    // onPlayerOffline is what deletes it.
    if (PlayerModel* m = find(id))
        m->setVisible(false);
}

void PlayerMgr::onPlayerOffline(int id)
{
    auto it = players_.find(id);
    if (it == players_.end())
        return;
    it->second->hide();
    // The entry goes with the avatar, at once: a later pass must not reach a deleted avatar.
    PlayerModel* gone = it->second.get();
    lod_.erase(std::remove_if(lod_.begin(), lod_.end(), [&](const LodEntry& l) { return l.model == gone; }),
               lod_.end());
    players_.erase(it);
}

void PlayerMgr::movePlayer(const playerPos& pos)
{
    if (!worldbounds::unitsInWorld(pos.x, pos.y, pos.z))
        return;
    PlayerModel* m = find(pos.playerId);
    // Hidden avatars do not follow position records; re-entry places them afresh.
    if (m && m->loaded() && !m->lying() && m->current() && m->current()->isVisible())
        m->move(pos);
}

void PlayerMgr::onPlayerHold(int id, int slot, int itemId)
{
    if (PlayerModel* m = find(id))
        m->equip(slot, itemId, m->sex);
}

void PlayerMgr::onPlayerInfo(int id, const wchar_t* familyName, int level)
{
    PlayerModel* m = find(id);
    if (!m || !m->loaded())
        return;
    // Must precede setNameTag(), which builds the plate from the family name and the player name.
    m->familyName = familyName ? familyName : L"";
    m->setNameTag(m->name);
    if (addNearby)
        addNearby(id, m->name, level);
}

std::wstring PlayerMgr::getPlayerName(int id)
{
    PlayerModel* m = find(id);
    if (m)
        return m->name;
    return text ? text(L"set.远方玩家") : std::wstring();
}

posge PlayerMgr::getPlayerPos(int id)
{
    PlayerModel* m = find(id);
    // An unknown player yields the origin, which a caller cannot tell from an avatar standing
    // there.
    return m ? m->getPosition() : posge(0, 0, 0);
}

void PlayerMgr::onObjStat(ObjStat stat)
{
    if (PlayerModel* m = find(stat.playerId))
        m->onObjStat(stat);
}

void PlayerMgr::hideAll()
{
    for (auto& p : players_)
        p.second->hide();
}

void PlayerMgr::setAllLight(int level)
{
    for (auto& p : players_)
        p.second->setLight(level);
}

void PlayerMgr::updateLod()
{
    const posge cam = env_.cameraPos ? env_.cameraPos() : posge(0, 0, 0);
    const int self = localPlayerId ? localPlayerId() : 0;
    lod_.erase(std::remove_if(lod_.begin(), lod_.end(), [](const LodEntry& l) { return l.removed; }), lod_.end());
    for (LodEntry& l : lod_) {
        if (l.id == self)
            continue;
        I_Spirit* current = l.model->current();
        // -1 marks a hidden avatar. The local player's entry, skipped above, keeps the 0 it was
        // created with.
        l.dist = current && current->isVisible() ? current->getPosition().getDistanceFrom(cam) : -1.f;
    }
    std::stable_sort(lod_.begin(), lod_.end(),
                     [](const LodEntry& a, const LodEntry& b) { return a.dist < b.dist; });
    int i = 0;
    for (LodEntry& l : lod_) {
        // Entries at 0 or below sort first and use up no place. With playerAN_ at 2 and distances
        // -1, 0, 50, 90, 400, the avatars at 50 and 90 get the full model and the one at 400 the
        // reduced one.
        if (l.dist <= 0)
            continue;
        l.model->setHighModel(i < playerAN_);
        ++i;
    }
}
