/*
 * Loads a bank of numbered step files for each ground material at construction, then plays them in
 * turn as the player walks. playStep applies the time limit first and only then looks up the bank
 * by cube type. The cube types of one material share a bank and so its place in the turn, while
 * the channel and the time limit are common to all materials.
 */
#include "engine/sound/StepSound.h"

#include "core/util/high_resolution_timer.h"

#include <initializer_list>

namespace {

struct Material {
    const char* name;
    // Files count from 1: 6 for grass means grass1.ogg to grass6.ogg.
    int files;
    std::initializer_list<int> cubeTypes;
};

// Ground materials, their number of step files and the cube types that use them.
const Material kMaterials[] = {
    {"grass", 6, {2, 18, 31}},
    {"stone", 6, {4,    10,   20,   53,   54,   55,   56,   57,   78,   3030, 3031, 3032,
                  3033, 3034, 3500, 3504, 3505, 3508, 3510, 3511, 3512, 3513, 3514, 3550}},
    {"sand", 5, {12, 13}},
    {"wood", 6, {5, 14, 15, 16, 17, 19, 3041, 3043, 3044, 3045, 3401, 3403, 3404}},
    {"gravel", 4, {3, 82, 877}},
    {"water", 4, {8, 878}},
    {"snow", 4, {7}},
};

} // namespace

StepSound::StepSound(std::shared_ptr<audio::System> system, const std::string& root,
                     std::shared_ptr<const SoundLevels> levels)
    : system_(std::move(system)), levels_(std::move(levels))
{
    for (const Material& m : kMaterials) {
        auto bank = std::make_shared<Bank>();
        for (int n = 1; n <= m.files; ++n) {
            std::string path = root + "media/sound/step/" + m.name + std::to_string(n) + ".ogg";
            audio::Sound* sound = nullptr;
            if (system_)
                system_->createSound(path.c_str(), audio::MODE_DEFAULT, &sound);
            // Pushed even when null, so that no bank is empty and playStep can index it without a
            // check.
            bank->sounds.push_back(sound);
        }
        for (int type : m.cubeTypes)
            banks_[type] = bank;
    }
}

bool StepSound::playStep(int cubeType)
{
    const std::int64_t now = util::steadyMillis();
    if (now - lastStepMs_ < kMinStepMs)
        return false;
    // An unmapped type still uses up the interval.
    lastStepMs_ = now;

    auto it = banks_.find(cubeType);
    if (it == banks_.end())
        return false;
    Bank& bank = *it->second;
    audio::Sound* sound = bank.sounds[size_t(bank.next)];
    if (system_ && sound && system_->playSound(sound, &channel_) == audio::OK)
        channel_.setVolume(levels_->sound);
    // Moves on even if nothing was heard; the four gravel files go 0, 1, 2, 3, 0.
    bank.next = bank.next + 1 == int(bank.sounds.size()) ? 0 : bank.next + 1;
    return true;
}
