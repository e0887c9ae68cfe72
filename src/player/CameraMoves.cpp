// The camera controller's moves: where the player is put by the server (a
// placement, a revival, a leap to another map) or by goto, and the waits for
// the ground of the new place. One state (CameraEx::Move) says where a move
// stands; every transition is made here.
//
// Besides its state (Walking, Held, MovingTo, Leaping, Arriving) a move
// carries (CameraEx::Moves):
//   leapDue       MovingTo: a leap's end waits behind the goto and comes with it
//   clearing      Leaping: the old map is still being cleared
//   placed        Leaping: the server placed the player during the leap
//   gotoLoadOwed  any state: the map layer's next end of a load is goto's own
//   noClip        any state: a command took the body off; no hold and no fresh body
//   told          the start screen shows the wait (the loading words, the watch
//                 on the server's silence); entering Walking takes it off
// Places are in world units (a cube is 100 wide), except goto's cube.
// "Flying" is move mode 1, without gravity; "a fresh body" is the collision
// body made anew at rest at the eye (never with noClip); "welcome" is the
// start screen's loading picture.
//
// What each event does in each state:
//
// | event               | state              | what the controller does
// |---------------------|--------------------|----------------------------------------------------------------
// | placement           | Walking            | eye and last good place at the place; before the camera starts
// | (placeAt)           |                    | nothing more; with the map ready and the place's chunk not
// |                     |                    | shown: Held, the wait told (with noClip neither); else a fresh
// |                     |                    | body
// |                     | Held               | eye and last good place at the place; Held on
// |                     | MovingTo           | goto gives way: Walking, welcome off, goto's mode and body back;
// |                     |                    | then as Walking
// |                     | MovingTo, leapDue  | Arriving at the place, flying, a fresh body there: the leap's
// |                     |                    | end waits for the placed area, its frames counted anew
// |                     | Leaping            | eye and last good place at the place, a fresh body there
// |                     |                    | (flying), placed: the leap ends there (its area, its column)
// |                     | Arriving           | eye and last good place at the place, a fresh body there
// |                     |                    | (flying); the end waits for the placed area, its frames
// |                     |                    | counted anew
// | goto (gotoCube)     | any                | MovingTo to the cube: flying, body off, eye over the cube,
// |                     |                    | welcome on, the map layer loads around it, gotoLoadOwed, the
// |                     |                    | wait told, a first look at its area
// |                     | Walking, Held      | leapDue off
// |                     | MovingTo           | leapDue kept; the later cube wins
// |                     | Leaping, Arriving  | leapDue: the leap's end waits behind goto; clearing and placed
// |                     |                    | off
// | leap (LeapNewMap)   | Leaping, clearing  | ignored: the first target wins
// |                     | Walking            | Leaping to the target, clearing: welcome on, the wait told,
// |                     |                    | "isloding" 0, flying (walking after it), the old map cleared;
// |                     |                    | gotoLoadOwed and placed off
// |                     | Held               | a fresh body, then as Walking
// |                     | MovingTo           | goto given up: its body back, leapDue off; then as Walking
// |                     | Leaping            | (cleared) Leaping anew, as Walking
// |                     | Arriving           | the waiting end given up: Leaping anew, as Walking
// | old map cleared     | Leaping            | clearing off; unless placed, eye at (target x, 15000, target z)
// | (leapCleared)       |                    | and the last good place dropped; the map layer loads around the
// |                     |                    | target
// |                     | MovingTo           | a goto came meanwhile: the map layer loads its area again
// |                     | Walking, Held,     | nothing
// |                     | Arriving           |
// | load done           | any, gotoLoadOwed  | goto's own load: gotoLoadOwed off, nothing more
// | (onLeapMapDone)     | Walking, Leaping   | Arriving at the leap target (the place, if placed), in the mode
// |                     |                    | it is in (flying after a leap), the wait told, a first look at
// |                     |                    | its area
// |                     | Held               | a fresh body, then as Walking
// |                     | MovingTo           | leapDue; a look at goto's area
// |                     | Arriving           | waits on; a look at its area
// | area ready, or the  | MovingTo           | down onto the top cube of goto's column (the height kept over
// | wait run out        |                    | none); goto's mode and body back; Walking; welcome off; with
// | (arrivalPass: each  |                    | leapDue the leap's end too, without its landing
// | frame, kMaxWait-    | Arriving           | Walking; the leap's end: the walking mode, the landing on the
// | Passes looks at     |                    | top cube of the area's column with a fresh body (the height kept
// | most at one area,   |                    | over none), welcome off, the game shown, the map ready,
// | counted from the    |                    | "isloding" 1, onLeapDone
// | move or placement   |                    |
// | that set it)        |                    |
// |                     | Walking, Held,     | nothing
// |                     | Leaping            |
// | tick (every 50 ms,  | Walking            | flying: the stored move direction dropped; the push out of
// | once the camera     |                    | cubes, the footsteps; with the map ready: Held at the last good
// | starts, not while   |                    | place while the chunk under the eye is not shown (not with
// | dead)               |                    | noClip), else the special cubes and the border
// |                     | Held               | at the last good place while the chunk is not shown; once it
// |                     |                    | is, Walking with a fresh body, then as Walking
// |                     | Leaping            | as Walking, never Held: with the map ready, while the chunk
// |                     |                    | under the eye is not shown, the eye is set back to the last good
// |                     |                    | place (none yet: where the eye is), Leaping on, the body on;
// |                     |                    | with the map not ready (the world clears it for the leap) only
// |                     |                    | the push out of cubes moves the eye
// |                     | MovingTo, Arriving | nothing: the player stays where the move put it
//
// A revival reaches the controller as a goto (main world, homes) or as a
// placement (copies).
#include "player/CameraEx.h"

#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/camera/I_Camera.h"
#include "net/I_NetClient.h"
#include "net/I_StartUI.h"
#include "base/oCube.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"

#include <cstring>

namespace {

constexpr int kTopLayer = 159;
constexpr int kLowestLayer = 3;

} // namespace

// ---- state

void CameraEx::enter(Move next)
{
    moves_.state = next;
    if (next != Move::Walking || !moves_.told)
        return;
    moves_.told = false;
    if (startUI_)
        startUI_->showGroundWait(false);
}

void CameraEx::tellWait()
{
    if (moves_.told)
        return;
    moves_.told = true;
    if (startUI_)
        startUI_->showGroundWait(true);
}

void CameraEx::awaitArea(Move next, pos_t<int> area)
{
    enter(next);
    moves_.area = area;
    moves_.clearing = false;
    moves_.placed = false;
    moves_.passes = 0;
    tellWait();
}

void CameraEx::takeBodyOff()
{
    moves_.noClip = true;
    // The body is off for good, until goto or the movement test puts it back.
    if (moves_.state == Move::Held)
        enter(Move::Walking);
}

// ---- the body

void CameraEx::hold()
{
    // Only a walking player is held: a move keeps the player where it put it.
    if (moves_.state != Move::Walking || moves_.noClip)
        return;
    if (I_Camera* cam = camera()) {
        cam->disableCollision();
        enter(Move::Held);
    }
}

void CameraEx::releaseHold()
{
    if (moves_.state != Move::Held)
        return;
    enter(Move::Walking);
    // A new body: it starts at rest where the player is held, with the
    // gravity of the mode.
    newBody(camera());
}

void CameraEx::newBody(I_Camera* cam)
{
    if (!cam)
        return;
    if (map_)
        map_->updateCollision();
    cam->refreshCollision();
}

bool CameraEx::tickMoves(bool groundMissing)
{
    // The chunk under the eye is not shown yet: wait at the last good place
    // (or where the server put the player), held there without gravity, so
    // that no fall builds up into ground that has not arrived.
    if (groundMissing) {
        hold();
        setEye(savedPos_);
        return false;
    }
    releaseHold();
    return true;
}

int CameraEx::groundLayer(int cx, int cz)
{
    if (!map_)
        return -1;
    for (int layer = kTopLayer; layer >= kLowestLayer; --layer) {
        const oCube* c = map_->getCube(cx, layer, cz);
        if (c && c->present())
            return layer;
    }
    return -1;
}

// ---- placement

void CameraEx::placeAt(pos_t<int> pos)
{
    const Vec at{static_cast<float>(pos.x), static_cast<float>(pos.y), static_cast<float>(pos.z)};
    if (moves_.state == Move::MovingTo) {
        // A goto still waiting gives way to the server's later place.
        if (moves_.leapDue) {
            // The end of a leap behind it now waits for the placed area as a
            // leap's end waits: flying, without gravity, until the ground is
            // there. goto's own end (the walking mode, the body) is the
            // leap's end now.
            moves_.leapDue = false;
            moves_.state = Move::Arriving;
            moves_.noClip = false;
            if (I_Camera* cam = camera())
                cam->clearMoveDir();
        } else {
            enter(Move::Walking);
            if (startUI_)
                startUI_->showWelcome(false);
            endGoto();
        }
    }
    if (moves_.state == Move::Arriving) {
        // The end of a leap waits for the placed area and lands in its
        // column. Its wait is a new one: the frames spent on the area given
        // up count for nothing, or the player could be let fall a frame
        // after it was placed, over ground that had no time to come.
        moves_.area = pos;
        moves_.passes = 0;
    } else if (moves_.state == Move::Leaping) {
        // The place is where the leap ends.
        leapTarget_ = pos;
        moves_.placed = true;
    }
    setEye(at);
    savedPos_ = at;
    if (moves_.state == Move::Arriving || moves_.state == Move::Leaping) {
        // It hangs at the place, flying: a fresh body there, never swept
        // from where it was through whatever lies between.
        if (!moves_.noClip)
            if (I_Camera* cam = camera()) {
                cam->disableCollision();
                newBody(cam);
            }
        return;
    }
    if (!started_)
        return;
    if (block_ && block_->mapReady && map_ && !map_->isChunkShown({pos.x / 100, pos.y / 100, pos.z / 100})) {
        hold();
        if (moves_.state == Move::Held)
            tellWait();
        return;
    }
    // A placement is no walk: the body starts afresh at the new place instead
    // of being swept there from the last one, where any ground in between
    // would stop it short.
    if (moves_.state != Move::Held && !moves_.noClip)
        if (I_Camera* cam = camera()) {
            cam->disableCollision();
            newBody(cam);
        }
}

// ---- goto

void CameraEx::gotoCube(pos_t<int> cube)
{
    const int x = cube.x, y = cube.y, z = cube.z;
    // A leap still loading, or its end still waiting, ends with this move.
    const bool leapDue = moves_.state == Move::Leaping || moves_.state == Move::Arriving ||
                         (moves_.state == Move::MovingTo && moves_.leapDue);
    restoreMode_ = MoveWalk;
    setMoveMode(MoveFly);
    if (I_Camera* cam = camera())
        cam->disableCollision(); // the body is off for the move; its end puts it back
    const float cx = x * 100.f + 50.f, cz = z * 100.f + 50.f;
    setEye({cx, y * 100.f, cz});

    // The map layer's completion call for this load is ours to ignore.
    moves_.gotoLoadOwed = true;
    if (map_)
        map_->leapToPos(x * 100, z * 100);
    if (startUI_)
        startUI_->showWelcome(true);

    // Nothing waits here: the frames of the game loop end the move once the
    // area is there. A goto that comes while an earlier move waits (the
    // server may revive the player again and again) takes its place.
    moves_.leapDue = leapDue;
    awaitArea(Move::MovingTo, {x * 100, y * 100, z * 100});
    arrivalPass();
}

void CameraEx::endGoto()
{
    I_Camera* cam = camera();
    if (cam)
        cam->clearMoveDir();
    setMoveMode(restoreMode_);
    newBody(cam);
    moves_.noClip = false;
}

// ---- leap

void CameraEx::LeapNewMap(pos_t<int> target)
{
    if (moves_.state == Move::Leaping && moves_.clearing)
        return; // the first target wins while the old map is being cleared
    // The leap takes the place of a move still waiting: its body comes back
    // (the leap hangs in flight without gravity), and the map layer's next
    // completion is the leap's own.
    if (moves_.state == Move::MovingTo) {
        newBody(camera());
        moves_.noClip = false;
    }
    releaseHold();
    moves_.state = Move::Leaping;
    moves_.clearing = true;
    moves_.placed = false;
    moves_.leapDue = false;
    moves_.gotoLoadOwed = false;
    leapTarget_ = target;
    if (startUI_)
        startUI_->showWelcome(true);
    tellWait();
    if (net_)
        net_->changeProperty(L"isloding", L"0");
    restoreMode_ = MoveWalk;
    setMoveMode(MoveFly); // no gravity while the new map loads

    std::weak_ptr<char> life = life_;
    auto cleared = [this, life] {
        if (!life.expired())
            leapCleared();
    };
    if (map_)
        map_->clearMap(cleared);
    else
        cleared();
    if (life.expired())
        return;
    if (I_Camera* cam = camera())
        cam->clearMoveDir();
}

void CameraEx::leapCleared()
{
    if (moves_.state == Move::MovingTo) {
        // A goto came while the old map was cleared: its load starts again
        // on the empty map.
        if (map_)
            map_->leapToPos(moves_.area.x, moves_.area.z);
        return;
    }
    if (moves_.state != Move::Leaping)
        return;
    moves_.clearing = false;
    const pos_t<int> target = leapTarget_;
    if (!moves_.placed) {
        setEye({static_cast<float>(target.x), 15000.f, static_cast<float>(target.z)});
        savedPos_ = Vec{};
    }
    if (map_)
        map_->leapToPos(target.x, target.z);
}

void CameraEx::onLeapMapDone()
{
    if (moves_.gotoLoadOwed) {
        moves_.gotoLoadOwed = false; // the completion of goto's own load
        return;
    }
    // The rest waits for the area around the target in the frames to come;
    // a goto still waiting keeps its own area.
    switch (moves_.state) {
    case Move::MovingTo:
        moves_.leapDue = true;
        break;
    case Move::Arriving:
        break;
    case Move::Held:
        releaseHold();
        [[fallthrough]];
    case Move::Walking:
    case Move::Leaping:
        awaitArea(Move::Arriving, leapTarget_);
        break;
    }
    arrivalPass();
}

// ---- the waits

void CameraEx::arrivalPass()
{
    if (!arriving())
        return;
    const int passes = ++moves_.passes;
    const pos_t<int> area = moves_.area;
    if (map_ && !map_->isAreaReady(area.x, area.z) && passes < kMaxWaitPasses)
        return;
    arrive();
}

void CameraEx::arrive()
{
    const Moves m = moves_;
    const bool leap = m.state == Move::Arriving || m.leapDue;
    moves_.leapDue = false;
    if (m.state == Move::MovingTo) {
        // goto's area is its cube's corner: the column is exact.
        const int x = m.area.x / 100, z = m.area.z / 100;
        const float cx = x * 100.f + 50.f, cz = z * 100.f + 50.f;
        const int layer = groundLayer(x, z);
        if (layer >= 0)
            setEye({cx, layer * 100.f + 600.f, cz});
        if (!leap && startUI_)
            startUI_->showWelcome(false);
        endGoto();
    }
    enter(Move::Walking);
    // Where the move ended is the place to wait at should its ground go.
    savedPos_ = eye();
    if (leap)
        finishLeap(m.state == Move::MovingTo, m.area);
}

void CameraEx::finishLeap(bool dropped, pos_t<int> column)
{
    // The player hangs in flight until the ground is there; only then does
    // the walking mode (and its gravity) come back.
    setMoveMode(restoreMode_);
    if (!dropped) {
        // Onto the ground of the column where the player lands: the leap's
        // target, or the place the server put the player meanwhile.
        const int layer = groundLayer(column.x / 100, column.z / 100);
        if (layer >= 0) {
            Vec p = eye();
            p.y = static_cast<float>(layer * 100 + 600);
            setEye(p);
            savedPos_ = p;
            // A landing is no walk: the body starts afresh over the ground,
            // never swept there from where the leap hung (through whatever
            // lies between, as a place moved during the wait would be).
            if (!moves_.noClip)
                if (I_Camera* cam = camera()) {
                    cam->disableCollision();
                    newBody(cam);
                }
        }
    }
    if (startUI_) {
        startUI_->showWelcome(false);
        startUI_->finishStart(false);
    }
    if (ui_)
        ui_->setHudVisible(true);
    if (block_) {
        block_->mapReady = true;
        block_->threadedRender = true; // as at the game start: the arrival is done
    }
    if (net_)
        net_->changeProperty(L"isloding", L"1");

    std::weak_ptr<char> life = life_;
    if (onLeapDone) {
        auto hook = onLeapDone; // the hook may replace itself, or end us
        hook();
        if (life.expired())
            return;
    }
    if (timers_)
        timers_->addDelayCall(
            [this, life] {
                if (!life.expired() && ui_)
                    ui_->onTaskEvent(5, -1, 0, nullptr); // entered a map
            },
            5000);

    if (!data_)
        return;
    const MapInitInfor record = data_->getMapInitInfo();
    int id = 0;
    if (record.mapType == 1 && ui_) {
        std::memcpy(&id, reinterpret_cast<const unsigned char*>(&record) + 4, sizeof id);
        ui_->showHomePraise(id);
    } else if (record.mapType == 3 && ui_) {
        std::memcpy(&id, reinterpret_cast<const unsigned char*>(&record) + 100, sizeof id);
        ui_->showFamilyPraise(id);
    }
}
