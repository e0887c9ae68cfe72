// What the sound module takes from the rest of the program: the user's
// volumes, a repeating timer, randomness and the wall clock. The defaults use
// the option file, the shared timer factory and the C library; tests swap them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct SoundHooks {
    // Reads the effect and music volumes (option values) of the user options.
    std::function<void(int* sounds, int* music)> readVolumes;
    // Starts a repeating timer; it runs until the returned handle is dropped.
    // An empty handle means no timer could be made.
    std::function<std::shared_ptr<void>(int intervalMs, std::function<void()> fn)> startTimer;
    // Re-seeds and draws from the random source (draws are >= 0).
    std::function<void()> seedRandom;
    std::function<int()> random;
    // Wall-clock milliseconds, for the spacing of footsteps.
    std::function<std::int64_t()> nowMs;
};

SoundHooks defaultSoundHooks();

// The volumes both the module and its footstep players apply.
struct SoundLevels {
    float sound = 1.0f;
    float music = 1.0f;
};
