// Footsteps by ground material: banks of step sounds, a map from cube type to
// bank, each bank played in turn, steps at least 400 ms apart.
#pragma once

#include "engine/sound/I_StepSound.h"
#include "engine/sound/SoundHooks.h"
#include "platform/audio/AudioKit.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class StepSound final : public I_StepSound {
public:
    static constexpr std::int64_t kMinStepMs = 400;

    // Loads every bank from root + "media/sound/step/" (root is UTF-8 with a
    // trailing "/").
    StepSound(std::shared_ptr<audio::System> system, const std::string& root,
              std::shared_ptr<const SoundLevels> levels);

    bool playStep(int cubeType) override;
    int init() override { return 1; }
    void release() override {}

private:
    struct Bank {
        std::vector<audio::Sound*> sounds; // in file order; null where a file did not load
        int next = 0;
    };

    std::shared_ptr<audio::System> system_;
    audio::Channel channel_;
    std::int64_t lastStepMs_ = 0; // monotonic milliseconds of the last accepted step
    std::map<int, std::shared_ptr<Bank>> banks_;
    std::shared_ptr<const SoundLevels> levels_;
};
