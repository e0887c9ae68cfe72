// The main-loop tick of the local player (user event 2): the weather field
// follows the eye, ladders and water switch the movement mode, the oxygen
// and drinking timers start in water, the bubbles run while in water, and
// the debug display is refreshed.
#include "player/LocPlayer.h"

#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/UserEvents.h"
#include "engine/camera/I_Camera.h"
#include "player/AirBubbles.h"
#include "base/CubeTypes.h"
#include "player/DebugDisplay.h"
#include "contracts/I_CameraEx.h"
#include "contracts/I_UI.h"
#include "player/PlaneParticle.h"
#include "world/I_MapLayer.h"

bool LocPlayer::eventUser(int id, int)
{
    if (id != userevent::TimeElapsed)
        return false;
    I_Camera* cam = camera_ ? camera_ : (engine_ ? engine_->getCamera() : nullptr);
    if (selectFrame_) {
        const float picked[3] = {float(pickedCube_.x), float(pickedCube_.y), float(pickedCube_.z)};
        float eye[3] = {0, 0, 0};
        if (cam) {
            const auto e = cam->getPosition();
            eye[0] = e.X, eye[1] = e.Y, eye[2] = e.Z;
        }
        debug_->update(picked, eye, 0.f); // no hand model yet: frame 0
    }
    if (!cam)
        return false;
    const auto p = cam->getPosition();
    if (planes_->visible) {
        planes_->setPos(p);
        planes_->moveNode();
        planes_->update();
    }
    if (!mapLayer_)
        return false;
    const pos_t<int> c{int(p.X) / 100, int(p.Y) / 100, int(p.Z) / 100};
    const int here = cubeType(c);
    const int below = cubeType({c.x, c.y - 1, c.z});
    auto* body = Plug::find(svc::CameraEx);
    int mode = body ? body->getMoveMode() : MoveWalk;
    auto setMode = [&](int m) {
        if (body)
            body->setMoveMode(m);
        mode = m;
    };

    if (below == cubetype::Ladder) {
        if (mode != MoveFly && mode != MoveClimb)
            setMode(MoveClimb);
    } else if (mode == MoveClimb) {
        setMode(MoveWalk);
    }

    inWater_ = false;
    const bool headIn = here == cubetype::Water;
    if (headIn || below == cubetype::Water) {
        // The bubbles run from entering the water until leaving it.
        inWater_ = bubbles_->start() == 1;
        if (engine_)
            engine_->postUserEvent(userevent::InWater, inWater_ ? 1 : 0);
        auto* ui = Plug::find(svc::UI);
        if (mode != MoveFly && mode != MoveSwim) {
            setMode(MoveSwim);
            // The oxygen runs on from the first water (it refills on land):
            // started again at every entry, it would begin its wait anew
            // each time, and a swimmer bobbing in and out at the surface
            // would never breathe.
            if (oxygenTimer_ && !oxygenRunning_) {
                oxygenTimer_->start();
                oxygenRunning_ = true;
            }
            startDrinking();
            if (ui)
                ui->showOxygenBar();
        }
        if (headIn) {
            if (ui)
                ui->showOxygenBar(); // the air runs out while the head is under

            if (engine_)
                engine_->postUserEvent(userevent::InWater, inWater_ ? 1 : 0);
            // Hold the body where it floats.
            const auto q = cam->getPosition();
            const pos_t<int> k{int(q.X) / 100, int(q.Y) / 100, int(q.Z) / 100};
            const int t = cubeType(k);
            if (t == cubetype::Water || (t == cubetype::Empty && cubeType({k.x, k.y - 1, k.z}) == cubetype::Water))
                cam->setMoveDir(q.X, q.Y, q.Z);
        } else if (engine_) {
            engine_->postUserEvent(userevent::InWater, 0);
        }
        return false;
    }
    if (mode == MoveSwim)
        setMode(MoveWalk);
    stopDrinking();
    if (engine_)
        engine_->postUserEvent(userevent::InWater, 0);
    bubbles_->stop();
    return false;
}

void LocPlayer::toggleDebugDisplay() { debug_->show(!debug_->shown()); }
