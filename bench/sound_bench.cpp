// The sound module's hot paths: an effect that is already loaded (the common
// case in play), the first load of a file, and the mixer pulling a busy mix.
#include "engine/sound/FModSound.h"
#include "base/Platform.h"
#include "platform/audio/AudioKit.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct LoopbackSound {
    LoopbackSound()
    {
        audio::setDefaultOutput(audio::Output::Loopback);
        platform::setResourceRoot(platform::getResourceDir() + "/");
        sound = std::make_unique<FModSound>();
        sound->setSoundVolume(50);
    }
    ~LoopbackSound() { audio::setDefaultOutput(audio::Output::Device); }
    std::unique_ptr<FModSound> sound;
};

void BM_PlayCachedEffect(benchmark::State& state)
{
    LoopbackSound ls;
    ls.sound->playById(4);
    for (auto _ : state)
        ls.sound->playById(4);
}
BENCHMARK(BM_PlayCachedEffect);

void BM_LoadStepFile(benchmark::State& state)
{
    LoopbackSound ls;
    std::string path = platform::getResourceDir() + "/media/sound/step/grass1.ogg";
    for (auto _ : state) {
        audio::Sound* s = nullptr;
        ls.sound->audioSystem()->createSound(path.c_str(), 0, &s);
        if (s)
            s->release();
    }
}
BENCHMARK(BM_LoadStepFile);

// Mixing 10 ms of output with all 32 channels looping.
void BM_MixAllChannels(benchmark::State& state)
{
    audio::setDefaultOutput(audio::Output::Loopback);
    std::shared_ptr<audio::System> sys;
    audio::createSystem(&sys);
    sys->init(FModSound::kChannels, 0);
    std::string path = platform::getResourceDir() + "/media/sound/bgm/morning.ogg";
    audio::Sound* music = nullptr;
    sys->createSound(path.c_str(), 0, &music);
    for (int i = 0; music && i < FModSound::kChannels; ++i) {
        audio::Channel ch;
        sys->playSound(music, &ch);
        ch.setMode(audio::MODE_LOOP_NORMAL);
    }
    std::vector<std::int16_t> buf(441 * 2);
    for (auto _ : state)
        sys->renderLoopback(buf.data(), 441);
    audio::setDefaultOutput(audio::Output::Device);
}
BENCHMARK(BM_MixAllChannels);

} // namespace
