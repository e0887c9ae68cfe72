// The player's touch and mouse input: the gestures' mouse events become
// picking, digging over time with the crack, placing the held cube, and the
// item actions (operate, eat, containers, doors and signs, tilling, planting,
// filling from water).
#include "player/LocPlayer.h"

#include "base/CubeTypes.h"
#include "base/ItemIds.h"
#include "base/oCube.h"
#include "core/EngineBlock.h"
#include "core/config/I_SaveOption.h"
#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_LuaApi.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/input/I_TxtInput.h"
#include "engine/input/PostInput.h"
#include "engine/node/I_MeshSec.h"
#include "engine/sound/I_Sound.h"
#include "engine/xEvent.h"
#include "base/Platform.h"
#include "contracts/I_Knapsack.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "player/HandTool.h"
#include "player/LieWen.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"
#include "world/I_UpdateInfo.h"

#include <irrlicht.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int kEatMs = 2000; // the hand's eating sequence

// A cube is 100 world units wide, so the minimum corner {300, 400, 500} becomes cube {3, 4, 5}.
// The map calls take cube coordinates, while pickedCube_, placeAt() and isClearOfPlayer() work in
// world units; mixing the two hits the wrong cube.
pos_t<int> cubeOf(pos_t<int> units) { return {units.x / 100, units.y / 100, units.z / 100}; }

void setState2(int state)
{
    if (auto* info = Plug::find(svc::UpdateInfo))
        info->setState2(state);
}

} // namespace

// Both releases end here, the use release through eventMouse() and the dig release through
// handleMouse(), because eating is in both handler lists. eatPending_ makes sure that one eat is
// settled only once.
void LocPlayer::stopEating()
{
    // Asked before stopEat(), which may change the answer. When the hand was still eating, the bar
    // is left to it and not hidden a second time below.
    const bool handHidesBar = eatingHand_ && eatingHand_->eating();
    if (eatingHand_)
        eatingHand_->stopEat();
    if (!eatPending_)
        return;
    // The lift ends the eat: a hold as long as the eat bar eats, timed by the
    // clock from the press (a busy machine's frames count for nothing), even
    // when the bar's last step has not come yet; a shorter one eats nothing.
    eatPending_ = false;
    auto* ui = Plug::find(svc::UI);
    if (ui && !handHidesBar)
        ui->hideEatBar();
    // With a press at 10000 ms, a release at 12000 eats the item and one at 11999 only shows the
    // tip. eatingItem_ is used rather than the held item, which may have changed during the hold.
    if (util::steadyMillis() - eatPressMs_ >= kEatMs) {
        onUseItem(eatingItem_);
        return;
    }
    if (ui)
        ui->showTip(text(L"set.终止操作"), 3000, nullptr);
}

// With a selection frame its visibility is the pick state, so hiding the frame also drops the
// pick; picked_ serves only when there is no frame.
bool LocPlayer::cubePicked() { return selectFrame_ ? selectFrame_->isVisible() : picked_; }

void LocPlayer::pickAt(int x, int y)
{
    PickHit h;
    const bool hit = pickSource && pickSource(x, y, h);
    for (int i = 0; i < 3; ++i)
        hitPoint_[i] = h.hit[i];
    // A miss stores {0, 0, 0}, which looks like a real cube. Code that uses pickedCube_ must
    // therefore ask cubePicked() first.
    pickedCube_ = hit ? h.cube : pos_t<int>{0, 0, 0};
    pickedFace_ = h.face;
    // Updated even when no cube was hit, since fillFromWater() needs only the direction of the
    // look. When the ray end is unknown the previous one stays.
    if (h.onScreen)
        std::memcpy(rayEnd_, h.rayEnd, sizeof rayEnd_);
    picked_ = hit;
    if (lieWen_)
        lieWen_->target = pickedCube_;
    if (!selectFrame_)
        return;
    if (hit) {
        // Corner 0 and scale 1 stand for a full cube. They are set again after a failed
        // getCubeBox(), in case the call had already written to them.
        float a[3] = {0, 0, 0}, b[3] = {1, 1, 1};
        if (!mapLayer_ || !mapLayer_->getCubeBox(pickedCube_, a, b)) {
            a[0] = a[1] = a[2] = 0;
            b[0] = b[1] = b[2] = 1;
        }
        // Shaped cubes: the frame takes the box's size and corner.
        selectFrame_->setPosition(float(pickedCube_.x) + a[0], float(pickedCube_.y) + a[1],
                                  float(pickedCube_.z) + a[2]);
        selectFrame_->setScale(b[0], b[1], b[2]);
    }
    selectFrame_->setVisible(hit);
}

// A dead player's events are all taken here. Otherwise the item handlers go first, and the general
// digging and placing in handleMouse() runs only when none of them took the event.
bool LocPlayer::onMouse(const xEvent::xMouseInput& m)
{
    auto* ui = Plug::find(svc::UI);
    if (ui && ui->isDead())
        return true;
    if (eventMouse(m))
        return true;
    handleMouse(m);
    return false;
}

bool LocPlayer::eventMouse(const xEvent::xMouseInput& m)
{
    // Built at the first mouse event and then kept; the handlers read the held item and the pick
    // anew at each press.
    if (digList_.empty() && useList_.empty())
        buildItemHandlers();
    const std::vector<std::function<bool(int)>>* list = nullptr;
    switch (m.Event) {
    // The release returns false, so that handleMouse() still stops the place timer.
    case mouseevent::RightUp:
        stopEating();
        return false;
    case mouseevent::RightDown:
        list = &useList_;
        break;
    case mouseevent::LeftDown:
        list = &digList_;
        break;
    default:
        return false;
    }
    // The first handler that returns true ends the search, so the order in the lists is a
    // priority.
    for (const auto& handler : *list)
        if (handler(heldItem_.id))
            return true;
    return false;
}

void LocPlayer::handleMouse(const xEvent::xMouseInput& m)
{
    switch (m.Event) {
    case mouseevent::LeftDown: // dig press
        // A press during a drag only ends the drag; no dig starts and the dig timer stays off.
        if (drag_.dragging()) {
            drag_.lift();
            return;
        }
        playHandAction(L"Wave");
        digClock_.restart();
        if (cubePicked()) {
            // The first step runs at once instead of waiting for the timer, whose ticks then
            // repeat digStep() while the button is held.
            digStep();
            digging_ = true;
            if (digTimer_)
                digTimer_->start();
        }
        return;
    case mouseevent::RightDown: // use press
        // Unlike the dig press, this one goes on after ending a drag: it places at once, and the
        // place timer then repeats it.
        if (drag_.dragging())
            drag_.lift();
        preInsertCube();
        if (placeTimer_)
            placeTimer_->start();
        return;
    case mouseevent::LeftUp: // dig release
        pickAt(-1, -1);
        stopEating();
        if (digTimer_)
            digTimer_->stop();
        // digging_ must still hold the old value here, as it tells whether this press had started
        // a crack; it is cleared only afterwards.
        if (lieWen_ && digging_)
            lieWen_->stopCrack();
        digging_ = false;
        if (auto* ui = Plug::find(svc::UI))
            ui->showDigProgress(0, 0, 0, false);
        if (lieWen_)
            lieWen_->lastStep = 0;
        setState2(1);
        drag_.lift();
        return;
    case mouseevent::RightUp: // use release
        if (placeTimer_)
            placeTimer_->stop();
        setState2(1);
        drag_.forgetPress();
        return;
    case mouseevent::Moved: // move
        // Uses the point of the last Aim event, not this event's own coordinates.
        drag_.move(aimPoint_[0], aimPoint_[1]);
        return;
    case mouseevent::Aim:
        // Kept for the Moved events, and picked at once so that the frame and the crack target
        // follow the aim.
        aimPoint_[0] = m.X;
        aimPoint_[1] = m.Y;
        pickAt(m.X, m.Y);
        drag_.aim(m.X, m.Y);
        return;
    default:
        return;
    }
}

// One step of a held dig. It returns false only when the picked cube's type has no item
// definition; having no cube picked counts as a normal step.
bool LocPlayer::digStep()
{
    if (!cubePicked())
        return true;
    if (lieWen_) {
        irr::scene::ISceneManager* smgr = lieWen_->getSceneManager();
        if (smgr && lieWen_->getParent() != smgr->getRootSceneNode())
            lieWen_->setParent(smgr->getRootSceneNode()); // the hand tool goes along
        lieWen_->startCrack(float(pickedCube_.x), float(pickedCube_.y), float(pickedCube_.z));
    }
    // The type is read from the map at every step, so a cube that was replaced during the hold is
    // judged by its new definition.
    const pos_t<int> c = cubeOf(pickedCube_);
    const SItem* def = items_.find(cubeType(c));
    if (!def)
        return false;
    if (def->id < itemid::FirstTool || def->id > itemid::LastTool)
        if (auto* sound = Plug::find(svc::Sound))
            sound->playDig(0);
    int mapType = 0;
    if (auto* data = Plug::find(svc::DataCenter))
        mapType = data->getMapInitInfo().mapType;
    // These two tools dig at once, but only on map types 1 and 3, the ones onFlyTap() treats as
    // home maps.
    const bool homeTool = (mapType == 1 || mapType == 3) &&
                          (heldItem_.id == itemid::HomeDigTool || heldItem_.id == itemid::HomeDigTool2);
    // Instant digging wins over the hardness. Hardness 1 is done at the first step, and hardness 2
    // removes the cube directly, without the thirst charge of finishDig(). Any other hardness has
    // to wait until the crack reports that it is finished.
    if (instantDig_ || homeTool) {
        if (lieWen_)
            lieWen_->stopCrack();
        finishDig(hitPoint_[0], hitPoint_[1], hitPoint_[2]);
    } else if (def->hardness == 1) {
        finishDig(hitPoint_[0], hitPoint_[1], hitPoint_[2]);
    } else if (def->hardness == 2) {
        removeDugCube();
    } else if (lieWen_ && lieWen_->finished) {
        // The flag is used up even when the cube does not match. If the crack finished on {3, 4,
        // 5} while the player now aims at {3, 4, 6}, nothing is dug, so a turn of the view cannot
        // carry the work over to another cube.
        lieWen_->finished = false;
        const pos_t<int> f = LieWen::finishedCube;
        if (f.x == c.x && f.y == c.y && f.z == c.z)
            finishDig(hitPoint_[0], hitPoint_[1], hitPoint_[2]);
    }
    return true;
}

std::wstring LocPlayer::passwordBoxCode()
{
    // A private option object is loaded at each call, so a changed file takes effect with the next
    // box. Without the module the code is empty and preInsertCube() shows no tip.
    auto options = Plug::createPrivate(mod::SaveOption);
    if (!options)
        return L"";
    options->load((utf8ToWide(platform::resourceRoot()) + L"config/option.xml").c_str());
    return options->getString(L"set.passwordBox.initialCode");
}

bool LocPlayer::preInsertCube()
{
    auto* ui = Plug::find(svc::UI);
    // Only items of type 1 go on to placing; with anything else, or an empty hand of another type,
    // the press is just a wave.
    if (heldItem_.type != 1) {
        playHandAction(L"Wave");
        return true;
    }
    pos_t<int> p{0, 0, 0};
    if (!getInsertPos(p))
        return true;
    // Checked before the map is touched, since a cube set into the body would leave the player
    // stuck.
    if (!isClearOfPlayer(p)) {
        if (ui)
            ui->showTip(text(L"set.距离太近容易卡住不能放下"), 3000, nullptr);
        playHandAction(L"Error");
        return true;
    }
    // Read before the item is consumed, because using up the last one may change heldItem_, and
    // the sign and password box checks below still need the id.
    const int id = heldItem_.id;
    if (!placeAt(p))
        return true;
    playHandAction(L"Wave");
    if (ui)
        ui->onTaskEvent(2, id, 1, nullptr);
    // Reached only after placeAt() succeeded, so a refused cube costs no item and registers no
    // container.
    if (knapsack_) {
        knapsack_->addContainer(cubeOf(p), id);
        knapsack_->consumeSelectedItem();
    }
    if (id == cubetype::Sign) {
        // Set before waiting for the text, as it names the sign that the typed text belongs to.
        signPos_ = cubeOf(p);
        awaitTypedSignText();
    }
    if (knapsack_ && knapsack_->isPasswordBox(id) && ui) {
        // The starting code is a setting, and the server decides what opens
        // a box; the tip only tells the player what the setting says.
        const std::wstring code = passwordBoxCode();
        if (!code.empty()) {
            const std::wstring tip = std::wstring(text(L"set.密码箱初始密码")) + code;
            ui->showTip(tip.c_str(), 3000, nullptr);
        }
    }
    return true;
}

// Walks from the camera along the look, one cube length per step, and tests five points including
// the camera's own. From cube position 2.5 straight along X these are 2.5 to 6.5, cubes 2 to 6.
// Any cube that is neither empty nor water blocks the way.
bool LocPlayer::fillFromWater()
{
    I_Camera* cam = engine_ ? engine_->getCamera() : nullptr;
    if (!cam || !mapLayer_)
        return false;
    const auto e = cam->getPosition();
    irr::core::vector3df dir(rayEnd_[0] - e.X, rayEnd_[1] - e.Y, rayEnd_[2] - e.Z);
    // The look has no direction when the ray end equals the camera position, so there is nothing
    // to walk along.
    if (dir.getLengthSQ() == 0.f)
        return false;
    dir.normalize();
    irr::core::vector3df s(e.X / 100, e.Y / 100, e.Z / 100);
    for (int i = 0; i < 5; ++i) {
        const int t = cubeType({int(s.X), int(s.Y), int(s.Z)});
        if (t == cubetype::Water) {
            auto* net = Plug::find(svc::NetClient);
            auto* ui = Plug::find(svc::UI);
            if (net && net->getBackPack()) {
                // Bytes 2 and 3 hold the hotbar index and bytes 4 to 7 hold -1; the first two stay
                // zero. memcpy writes them in the machine's own byte order.
                unsigned char record[8] = {0};
                const std::uint16_t index = std::uint16_t(ui ? ui->getShortcutIndex() : 0);
                const std::int32_t none = -1;
                std::memcpy(record + 2, &index, sizeof index);
                std::memcpy(record + 4, &none, sizeof none);
                net->getBackPack()->useUpHotbarItem(record);
            }
            return true;
        }
        if (t != 0)
            return false;
        s += dir;
    }
    return false;
}

// Each handler gets the held item's id and returns true to take the press, which also keeps
// handleMouse() from digging or placing. False passes the press to the next handler.
void LocPlayer::buildItemHandlers()
{
    auto operate = [this](int id) {
        if (id != itemid::OperateTool || !cubePicked())
            return false;
        if (auto* net = Plug::find(svc::NetClient))
            net->operateCube(cubeOf(pickedCube_));
        playHandAction(L"Wave");
        return true;
    };
    auto eat = [this](int id) {
        // The press is taken without eating, so on the dig side no dig starts. On the use side
        // plant comes earlier in the list and has had its chance by then.
        if (id == itemid::FirstSeed)
            return true;
        if (!knapsack_ || !knapsack_->isFood(id))
            return false;
        eatingItem_ = id; // what the full eat bar reports
        eatPending_ = true;
        // Timed from the press behind the gesture: a long press is known only
        // some frames after the button went down.
        const std::int64_t now = util::steadyMillis();
        const std::int64_t pressed = engine::gesturePressMs();
        // A press time that is missing or lies in the future is replaced by now. With a press at
        // 9700 and the gesture known at 10000, the 300 ms already count and a release at 11700
        // eats.
        eatPressMs_ = pressed > 0 && pressed <= now ? pressed : now;
        if (lieWen_) {
            eatingHand_ = lieWen_->handTool();
            eatingHand_->playAction(L"Eat");
            eatingHand_->eatState();
        }
        if (auto* ui = Plug::find(svc::UI))
            ui->showEatBar(kEatMs);
        return true;
    };
    // The picked cube when the player may act on it; a refusal that asks for
    // a permission shows its dialog.
    auto permittedPick = [this](pos_t<int>& c) -> const oCube* {
        if (!mapLayer_ || !cubePicked())
            return nullptr;
        c = cubeOf(pickedCube_);
        const oCube* q = mapLayer_->getCube(c.x, c.y, c.z);
        if (!q)
            return nullptr;
        // 1 allows the action and 3 asks for a permission through the dialog; other answers refuse
        // silently.
        const int allowed = checkPermission(checker_, c);
        if (allowed == 3)
            if (auto* ui = Plug::find(svc::UI))
                ui->permissionDialog(1);
        return allowed == 1 ? q : nullptr;
    };
    auto openContainer = [this, permittedPick](int) {
        pos_t<int> c{0, 0, 0};
        const oCube* q = permittedPick(c);
        // A cube that is no container returns false and so goes on to rightClick.
        if (!q || !knapsack_ || !knapsack_->openContainer(c, q->type()))
            return false;
        pickAt(-1, -1);
        return true;
    };
    auto rightClick = [this, permittedPick](int) {
        pos_t<int> c{0, 0, 0};
        const oCube* q = permittedPick(c);
        if (!q)
            return false;
        // Copied before the script runs, because the click may change the cube. The door sound
        // therefore follows the state before the click: 20 for the closed door types, 19 for the
        // open ones.
        const int type = q->type();
        if (script_ && script_->onRightClick(type, c.x, c.y, c.z)) {
            pickAt(-1, -1);
            if (auto* sound = Plug::find(svc::Sound)) {
                if (type == cubetype::DoorLower || type == cubetype::DoorUpper)
                    sound->playById(20);
                else if (type == cubetype::OpenDoorLower || type == cubetype::OpenDoorUpper)
                    sound->playById(19);
            }
            return true;
        }
        // The editor opens only for a sign whose click the script did not take.
        if (type == cubetype::Sign) {
            openSignEditor(c);
            return true;
        }
        return false;
    };
    auto till = [this](int id) {
        if (!cubePicked() || !hoeItems_.count(id) || !mapLayer_)
            return false;
        const pos_t<int> c = cubeOf(pickedCube_);
        const int t = cubeType(c);
        if (t != cubetype::Grass && t != cubetype::Dirt)
            return false;
        // hasWaterNearby() takes world units, unlike cubeType() above. Water within two cubes at
        // the same height makes the soil wet from the start.
        const int soil = hasWaterNearby(float(pickedCube_.x), float(pickedCube_.y), float(pickedCube_.z))
                             ? cubetype::WetFarmland
                             : cubetype::Farmland;
        mapLayer_->modifyCube(c, soil, 0, 0);
        playHandAction(L"Wave");
        return true;
    };
    auto plant = [this](int id) {
        if (!cubePicked() || heldItem_.type != 1 || id < itemid::FirstSeed || id > itemid::LastSapling)
            return false;
        const pos_t<int> c = cubeOf(pickedCube_);
        const int t = cubeType(c);
        const bool seed = id <= itemid::LastSeed, sapling = id >= itemid::FirstSapling;
        const oCube* above = mapLayer_ ? mapLayer_->getCube(c.x, c.y + 1, c.z) : nullptr;
        // No cube record above counts as free, just like one that is not present.
        const bool aboveFree = !above || !above->present();
        if (seed && (t != cubetype::Farmland && t != cubetype::WetFarmland))
            return false;
        // A sapling on the wrong ground takes the press, which keeps preInsertCube() from placing
        // it there as an ordinary cube. A seed returns false instead and leaves the press to the
        // later handlers.
        if (sapling && t != cubetype::Grass && t != cubetype::Dirt)
            return true;
        // With the space above occupied, a seed again passes the press on and a sapling takes it.
        if ((seed || sapling) && !aboveFree)
            return !seed;
        // One cube above the picked one, in world units: a pick at Y 300 plants at Y 400.
        const pos_t<int> target{pickedCube_.x, pickedCube_.y + 100, pickedCube_.z};
        if (isClearOfPlayer(target)) {
            if (auto* ui = Plug::find(svc::UI))
                ui->onTaskEvent(2, id, 1, nullptr);
            if (placeAt(target))
                playHandAction(L"Wave");
        } else {
            if (auto* ui = Plug::find(svc::UI))
                ui->showTip(text(L"set.距离太近容易卡住不能放下"), 3000, nullptr);
            playHandAction(L"Error");
        }
        return true;
    };
    auto fillBottle = [this](int id) { return id == itemid::Bottle && fillFromWater(); };
    auto fillBucket = [this](int id) { return id == itemid::Bucket && fillFromWater(); };
    digList_ = {operate, eat};
    // plant stands before eat, which would otherwise take the first seed. eat is in both lists, so
    // either button can start it.
    useList_ = {openContainer, rightClick, till, plant, eat, fillBottle, fillBucket};
}
