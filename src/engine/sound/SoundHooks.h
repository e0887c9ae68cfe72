// The random source of the sound module (which music track, which variant of
// an effect). The default is the C library's, seeded with the time; tests put
// in their own draws.
#pragma once

#include <functional>

struct SoundHooks {
    std::function<void()> seedRandom;
    std::function<int()> random; // draws are >= 0
};

SoundHooks defaultSoundHooks();

// The volumes both the module and its footstep players apply.
struct SoundLevels {
    float sound = 1.0f;
    float music = 1.0f;
};
