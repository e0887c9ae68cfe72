// The sound generator's two halves: effects (numbered sounds, hits, digs,
// footsteps) and the background music.
#pragma once

#include "Synth.h"

#include <functional>
#include <string>

namespace soundgen {

// Receives one finished sound: a path under media/sound/ (UTF-8), samples at
// kRate (interleaved when stereo) and the channel count.
using Emit = std::function<void(const std::string& rel, const Buf& pcm, int channels)>;

void makeEffects(const Emit& emit);
void makeMusic(const Emit& emit);

} // namespace soundgen
