/*
 * Samples the camera on a timer and sends the player's position, rotation and state when any of
 * them has changed. The camera reader and the sender are callables, so the same logic runs on the
 * engine's services or on ones handed in. Each tick reads the camera, derives moving or standing
 * from x and z, compares with the last reading and sends a record on a difference. startTimer sets
 * it going.
 */
#include "world/UpdateInfo.h"

#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "net/I_NetClient.h"
#include "net/NetLog.h"
#include "net/NetSubInterfaces.h"

PLUG_REGISTER_MODULE(UpdateInfo, I_UpdateInfo)

namespace {

bool readEngineCamera(I_Camera*& camera, float pos[3], float rot[3])
{
    // While there is no camera, each call looks again and leaves pos and rot unwritten.
    if (!camera) {
        // Looked up once it exists, then kept: the facade owns it for the program's life.
        I_gEngine* engine = Plug::find(svc::gEngine);
        camera = engine ? engine->getCamera() : nullptr;
        if (!camera)
            return false;
    }
    const irr::core::vector3df p = camera->getPosition();
    const irr::core::vector3df r = camera->getRotation();
    pos[0] = p.X, pos[1] = p.Y, pos[2] = p.Z;
    rot[0] = r.X, rot[1] = r.Y, rot[2] = r.Z;
    return true;
}

bool sendThroughClient(I_SCENE*& scene, const void* record)
{
    if (!scene) {
        I_NetClient* client = Plug::find(svc::NetClient);
        scene = client ? client->getScene() : nullptr;
        if (!scene)
            return false;
    }
    return scene->sendPlayerState(record);
}

} // namespace

UpdateInfo::UpdateInfo()
{
    // The found pointer sits in a shared slot, so copies of the std::function use the same one and
    // the lambda can fill it without being mutable.
    auto camera = std::make_shared<I_Camera*>(nullptr);
    camera_ = [camera](float pos[3], float rot[3]) { return readEngineCamera(*camera, pos, rot); };
    auto scene = std::make_shared<I_SCENE*>(nullptr);
    send_ = [scene](const void* record) { return sendThroughClient(*scene, record); };
    makeTimer(Plug::find(svc::TimerFactory));
}

UpdateInfo::UpdateInfo(I_TimerFactory* timers, CameraReader camera, StateSender send)
    : camera_(std::move(camera)), send_(std::move(send))
{
    makeTimer(timers);
}

UpdateInfo::~UpdateInfo()
{
    // The callback holds a bare this, so the timer is stopped before the members go.
    if (timer_)
        timer_->stop();
    timer_.reset();
}

void UpdateInfo::makeTimer(I_TimerFactory* timers)
{
    // Without a timer, startTimer and stopTimer do nothing.
    if (!timers) {
        netLog(L"player state: no timer factory, no updates");
        return;
    }
    timer_ = timers->createTimer();
    timer_->setInterval(kIntervalMs);
    timer_->setCallback([this] { onTimer(); }, "");
}

void UpdateInfo::startTimer()
{
    if (timer_)
        timer_->start();
}

void UpdateInfo::stopTimer()
{
    if (timer_)
        timer_->stop();
}

std::array<std::int32_t, 8> UpdateInfo::record(const float pos[3], const float rot[3], int state)
{
    // The casts cut toward zero and the 90 comes off afterwards: a rot[1] of 135.7 gives 135 - 90
    // = 45.
    return {0,
            state,
            static_cast<std::int32_t>(pos[0]),
            static_cast<std::int32_t>(pos[1]),
            static_cast<std::int32_t>(pos[2]),
            static_cast<std::int32_t>(rot[0]),
            static_cast<std::int32_t>(rot[1]) - 90,
            static_cast<std::int32_t>(rot[2])};
}

void UpdateInfo::onTimer()
{
    float pos[3], rot[3];
    if (!camera_ || !camera_(pos, rot))
        return;
    // Moving is any change of x or z; a height change alone (a jump, a fall) is not.
    if (pos[0] != lastPos_[0] || pos[2] != lastPos_[2]) {
        stillTicks_ = 0;
        state_ = 2;
    } else if (state_ == 2) {
        // The old count is tested, so it sees 0, 1, 2, 3 and the fourth still tick turns state 2
        // into 1, about 200 ms after the last move. Short stops thus don't flicker.
        if (stillTicks_++ >= 3) {
            stillTicks_ = 0;
            state_ = 1;
        }
    }
    // Height and rotation count here, so a jump or a turn is sent even though it is not moving.
    bool same = state_ == lastState_;
    for (int i = 0; i < 3; ++i)
        same = same && pos[i] == lastPos_[i] && rot[i] == lastRot_[i];
    if (same)
        return;
    // Stored before the send, whose result is not used: the same reading is not sent again on the
    // next tick.
    for (int i = 0; i < 3; ++i) {
        lastPos_[i] = pos[i];
        lastRot_[i] = rot[i];
    }
    lastState_ = state_;
    const auto rec = record(pos, rot, state_);
    if (send_)
        send_(rec.data());
}
