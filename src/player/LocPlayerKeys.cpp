// The player's keys and the two movement extras hanging off them: climbing
// ladders while W is held, and the flight time the server grants with the
// double tap that switches flying on and off on home maps.
#include "player/LocPlayer.h"

#include "base/oCube.h"
#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/UserEvents.h"
#include "engine/camera/I_Camera.h"
#include "engine/xEvent.h"
#include "net/I_NetClient.h"
#include "base/CubeTypes.h"
#include "contracts/I_CameraEx.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"
#include "world/I_UpdateInfo.h"

#include <cstring>

namespace {

enum Key : int {
    KeySpace = 32,
    KeyA = 65,
    KeyB = 66,
    KeyD = 68,
    KeyS = 83,
    KeyW = 87,
    KeyLeftShift = 160,
    KeyRightShift = 161,
};

// Each tick lifts the camera by kClimbStep, so at full timer rate a climb makes 500 units, or five
// cubes, per second.
constexpr int kClimbStepMs = 10;
constexpr float kClimbStep = 5;
constexpr int kStateBKey = 7;

} // namespace

// Never takes the key: every path returns false. Only the movement keys reach the second ladder
// check and the posted event; B and unlisted keys leave before that.
bool LocPlayer::eventKey(const xEvent::xKeyInput& key)
{
    checkLadder();
    switch (key.Key) {
    case KeyB:
        if (auto* info = Plug::find(svc::UpdateInfo))
            info->setState2(kStateBKey);
        return false;
    case KeyW:
        // Made at the first W event and then reused. makeTimer() may give nothing, hence the
        // checks around start and stop.
        if (!wKeyTimer_)
            wKeyTimer_ = makeTimer(kClimbStepMs, guarded([this] { climbLadder(); }));
        if (key.PressedDown) {
            // A held key can report several presses; wHeld_ lets only the first one start the
            // timer.
            if (!wHeld_) {
                wHeld_ = true;
                if (wKeyTimer_)
                    wKeyTimer_->start();
            }
        } else {
            if (wKeyTimer_)
                wKeyTimer_->stop();
            wHeld_ = false;
        }
        break;
    case KeySpace:
    case KeyA:
    case KeyD:
    case KeyS:
    case KeyLeftShift:
    case KeyRightShift:
        break;
    default:
        return false;
    }
    checkLadder();
    if (engine_)
        engine_->postUserEvent(key.PressedDown ? userevent::MoveKeyPressed : userevent::MoveKeyReleased, 0);
    return false;
}

// The tick while W is held. It lifts the camera in or just above a ladder, and also when the
// nearest ladder cube is two below, so that the climb carries on past the top.
void LocPlayer::climbLadder()
{
    I_Camera* cam = engine_ ? engine_->getCamera() : nullptr;
    if (!cam || !mapLayer_)
        return;
    auto p = cam->getPosition();
    const pos_t<int> c{int(p.X) / 100, int(p.Y) / 100, int(p.Z) / 100};
    const int here = cubeType(c);
    const int below = cubeType({c.x, c.y - 1, c.z});
    if (here == cubetype::Ladder || (here == cubetype::Empty && below == cubetype::Ladder)) {
        cam->clearMoveDir();
        p.Y += kClimbStep;
        // Pull onto the ladder's middle line, across the wall it hangs on.
        const oCube* under = mapLayer_->getCube(c.x, c.y - 1, c.z);
        // The direction comes from the cube below the camera, and 0 is used when there is none.
        // With direction 0 in cube Z 3, a camera at Z 370 is pulled to 350, while one at 330
        // stays. Direction 1 works the other way round, and 2 and 3 do the same along X.
        const int dir = under ? under->direction() : 0;
        const int mz = int(p.Z) % 100, mx = int(p.X) % 100;
        if ((dir == 0 && mz > 50) || (dir == 1 && mz < 50))
            p.Z = float(c.z * 100 + 50);
        else if ((dir == 2 && mx > 50) || (dir == 3 && mx < 50))
            p.X = float(c.x * 100 + 50);
    } else if (here == cubetype::Empty && cubeType({c.x, c.y - 2, c.z}) == cubetype::Ladder) {
        // Past the ladder's top there is only the lift; no pull toward the middle line is needed.
        cam->clearMoveDir();
        p.Y += kClimbStep;
    }
    cam->setPosition(p.X, p.Y, p.Z);
}

// Uses the same test as the first case of climbLadder(), but leaves out a ladder two cubes below.
void LocPlayer::checkLadder()
{
    I_Camera* cam = engine_ ? engine_->getCamera() : nullptr;
    if (!cam || !mapLayer_)
        return;
    const auto p = cam->getPosition();
    const pos_t<int> c{int(p.X) / 100, int(p.Y) / 100, int(p.Z) / 100};
    const int here = cubeType(c);
    if (here == cubetype::Ladder || (here == cubetype::Empty && cubeType({c.x, c.y - 1, c.z}) == cubetype::Ladder))
        cam->setMoveDir(p.X, p.Y, p.Z);
}

void LocPlayer::registFlyRecEvent()
{
    // Runs even without a network module, so setting up the timer does not depend on the server
    // connection.
    flyTimer();
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    net->regNetCallback(L"飞行", guarded([this](void* data, int len) {
                            std::int32_t seconds = 0;
                            if (!data || len < int(sizeof seconds))
                                return; // too short: not a flight time
                            // Copied out of the raw message, which need not be aligned for an
                            // integer; bytes after the first four are ignored.
                            std::memcpy(&seconds, data, sizeof seconds);
                            onFlyTime(seconds);
                        }),
                        0);
}

// Each message replaces the remaining time. 125 seconds show as 2 and 5, and stopping the timer
// before the restart begins the countdown afresh.
void LocPlayer::onFlyTime(int seconds)
{
    flySeconds_ = seconds;
    auto* ui = Plug::find(svc::UI);
    if (ui)
        ui->showFlyTime(seconds / 60, seconds % 60);
    if (flyTimer_)
        flyTimer_->stop();
    // No time left takes the permission away and puts a flying player back to walking. A positive
    // time only allows flying; the double tap still has to switch it on.
    if (seconds < 1) {
        flyAllowed_ = false;
        if (flying_) {
            flying_ = false;
            if (auto* cam = Plug::find(svc::CameraEx))
                cam->setMoveMode(MoveWalk);
        }
    } else {
        if (flyTimer_)
            flyTimer_->start();
        flyAllowed_ = true;
    }
    if (ui)
        ui->setFlyState(flyAllowed_, flying_);
}

// Returns 1 only when this tap switched flying. Without the data module the map type is -1, which
// is no home map, so the tap does nothing.
int LocPlayer::onFlyTap()
{
    auto* data = Plug::find(svc::DataCenter);
    const int mapType = data ? data->getMapInitInfo().mapType : -1;
    const bool home = mapType == 1 || mapType == 3;
    if (!home || !flyAllowed_)
        return 0;
    // Started before the window is checked, so a first tap begins the wait for a second;
    // endFlyTaps() stops it again when the wait is over.
    if (tapTimer_)
        tapTimer_->start();
    if (!endFlyTaps())
        return 0;
    flying_ = !flying_;
    if (auto* ui = Plug::find(svc::UI))
        ui->setFlyState(flyAllowed_, flying_);
    if (auto* cam = Plug::find(svc::CameraEx))
        cam->setMoveMode(flying_ ? MoveFly : MoveWalk);
    return 1;
}

// Judges the ticks since the first tap: 3 to 5 make a double tap, so 4 switches flying. With fewer
// than 3, count and timer run on, and a later tap can still hit the window.
bool LocPlayer::endFlyTaps()
{
    if (tapTicks_ >= 3 && tapTicks_ <= 5) {
        tapTicks_ = 0;
        if (tapTimer_)
            tapTimer_->stop();
        return true;
    }
    // Too late for a double tap: the count goes back to 0 and the tap switches nothing.
    if (tapTicks_ >= 6) {
        if (tapTimer_)
            tapTimer_->stop();
        tapTicks_ = 0;
    }
    return false;
}
