#pragma once

#include "world/I_UpdateInfo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class I_Timer;
class I_TimerFactory;

class UpdateInfo : public I_UpdateInfo {
public:
    static constexpr int kIntervalMs = 50;

    // Fills the eye position and the rotation (degrees); false when there is no camera yet.
    using CameraReader = std::function<bool(float pos[3], float rot[3])>;
    using StateSender = std::function<bool(const void* record32)>;

    // The shared "TimerFactory", the engine's camera and the "NetClient" from the registry.
    UpdateInfo();
    // Tests and tools hand in their own.
    UpdateInfo(I_TimerFactory* timers, CameraReader camera, StateSender send);
    ~UpdateInfo() override;
    UpdateInfo(const UpdateInfo&) = delete;
    UpdateInfo& operator=(const UpdateInfo&) = delete;

    void setState(int state) override { state_ = state; }
    void startTimer() override;
    void stopTimer() override;
    void setState2(int state) override { state_ = state; }

    void onTimer();
    int state() const { return state_; }

    // The message-7 record of a camera reading and a state.
    static std::array<std::int32_t, 8> record(const float pos[3], const float rot[3], int state);

private:
    void makeTimer(I_TimerFactory* timers);

    int state_ = 0;
    std::shared_ptr<I_Timer> timer_;
    float lastPos_[3] = {0, 0, 0};
    float lastRot_[3] = {0, 0, 0};
    int lastState_ = 0;
    int stillTicks_ = 0;
    CameraReader camera_;
    StateSender send_;
};
