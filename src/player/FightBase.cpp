/*
 * Start() builds the three weapons on one shared scene, and registMouseEvent() routes mouse input
 * to eventMouse(). An Aim event stores the screen point and the far end of its ray; the next press
 * uses that ray end for the sword or hand, while the bow asks for the point through a callback.
 * useCurWeapon() picks the weapon from the item held at that moment, not from selectWeapon().
 */
#include "player/FightBase.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "engine/I_EventReceiver.h"
#include "engine/xEvent.h"
#include "player/EmptyWeapon.h"
#include "player/FightScene.h"
#include "player/MeleeWeapon.h"
#include "player/ThrownWeapon.h"
#include "contracts/I_UI.h"

PLUG_REGISTER_MODULE(FightBase, I_FightBase)

namespace {
EngineBlock* engineBlock() { return Plug::context() ? Plug::context()->engineBlock : nullptr; }
} // namespace

FightBase::FightBase(std::unique_ptr<FightScene> scene) : scene_(std::move(scene))
{
    if (!scene_)
        scene_ = std::make_unique<EngineFightScene>(engineBlock());
}

FightBase::~FightBase()
{
    *alive_ = false; // the registered mouse handler outlives us in the event receiver
    // The weapons were given the raw scene pointer, so they are deleted here, before the scene_
    // member is destroyed.
    stop();
}

void FightBase::Start()
{
    // hand_ is created last and marks a finished start; a second Start() does nothing until stop()
    // has nulled it.
    if (hand_)
        return;
    bow_ = new ThrownWeapon(scene_.get());
    sword_ = new MeleeWeapon(scene_.get());
    hand_ = new EmptyWeapon(scene_.get());
    // The member is read at each call, so a handler set after Start() still counts; with none set
    // the answer is false.
    for (WeaponBase* w :
         {static_cast<WeaponBase*>(bow_), static_cast<WeaponBase*>(sword_), static_cast<WeaponBase*>(hand_)})
        w->isOutOfSafeZone = [this] { return isOutOfSafeZone && isOutOfSafeZone(); };
    bow_->init();
    sword_->init();
    hand_->init();
    if (I_UI* u = Plug::find(svc::UI)) {
        // The UI may keep this callback longer than the module lives, so the token is checked
        // before any member is touched. After stop() the null bow_ answers false.
        std::weak_ptr<bool> alive = alive_;
        u->isBowDrawing = [this, alive] {
            auto token = alive.lock();
            return token && *token && bow_ && bow_->isDrawing();
        };
    }
    bind(bow_, true);
    bind(sword_, false);
    bind(hand_, false);
}

void FightBase::bind(WeaponBase* w, bool touchPoint)
{
    if (touchPoint)
        w->getTouchPoint = [this](int& x, int& y) {
            x = aim_[0];
            y = aim_[1];
        };
    w->isDragging = [this] { return drag_.dragging(); };
    w->playHandAction = [this](wchar_t* name) {
        if (playHandAction)
            playHandAction(name);
    };
}

void FightBase::stop()
{
    // Cleared first because it points at one of the weapons deleted below.
    current_ = nullptr;
    // Takes the member by reference, so the pointer itself becomes null and a second stop() is
    // harmless.
    auto drop = [](auto*& w) {
        if (!w)
            return;
        w->release();
        delete w;
        w = nullptr;
    };
    drop(bow_);
    drop(sword_);
    drop(hand_);
}

I_WeaponBase* FightBase::selectWeapon(int kind)
{
    switch (kind) {
    case 3:
        current_ = bow_;
        break;
    case 2:
        current_ = sword_;
        break;
    case 1:
        current_ = hand_;
        break;
    default:
        current_ = nullptr;
    }
    return current_;
}

void FightBase::registMouseEvent()
{
    EngineBlock* block = engineBlock();
    if (!block || !block->eventReceiver)
        return;
    std::weak_ptr<bool> alive = alive_;
    block->eventReceiver->regMouseEvent(
        [this, alive](const xEvent::xMouseInput& m) {
            auto token = alive.lock();
            return token && *token && eventMouse(m);
        },
        // Ahead of the local player's digging and placing (priority 3),
        // whichever of the two registers first.
        2);
}

I_UI* FightBase::ui()
{
    // The lookup happens once and even a null answer is kept, so the UI has to be registered
    // before the first mouse event.
    if (!uiLooked_) {
        ui_ = Plug::find(svc::UI);
        uiLooked_ = true;
    }
    return ui_;
}

bool FightBase::eventMouse(const xEvent::xMouseInput& m)
{
    I_UI* u = ui();
    // While the player is dead each event counts as handled, and neither the aim nor the drag
    // state changes.
    if (u && u->isDead())
        return true;
    switch (m.Event) {
    case mouseevent::LeftDown:
    case mouseevent::RightDown:
        return useCurWeapon(true);
    case mouseevent::LeftUp:
    case mouseevent::RightUp:
        // The gate is lifted before the weapon runs, so a weapon that asks isDragging sees the
        // state after the release.
        drag_.lift();
        return useCurWeapon(false);
    case mouseevent::Moved:
        // A move is measured at the last Aim point, not at the event's own coordinates.
        drag_.move(aim_[0], aim_[1]);
        return false;
    case mouseevent::Aim:
        aim_[0] = m.X;
        aim_[1] = m.Y;
        pickAt(m.X, m.Y);
        drag_.aim(m.X, m.Y);
        return false;
    default:
        return false;
    }
}

void FightBase::pickAt(int x, int y) { scene_->rayEndAt(x, y, rayEnd_); }

// Items of type 6 go to the bow first and to the sword when the bow declines the press; any other
// item punches with the hand. Only the bow acts on a release.
bool FightBase::useCurWeapon(bool down)
{
    held_ = getCurItem ? getCurItem() : SItem{};
    if (held_.type == 6) {
        if (!down)
            return bow_ && bow_->useWeaponUp(held_.id);
        if (I_UI* u = ui())
            u->cancelEatBar();
        if (bow_ && bow_->useWeaponPress(held_.id))
            return true;
        return sword_ && sword_->useWeaponDown(held_.id, rayEnd_);
    }
    if (!down)
        return false;
    if (I_UI* u = ui())
        u->cancelEatBar();
    return hand_ && hand_->useWeaponDown(held_.id, rayEnd_);
}
