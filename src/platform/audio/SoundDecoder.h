// Reads a whole sound file into 16-bit PCM for the audio kit.
#pragma once

#include "platform/audio/AudioKit.h"

#include <cstdint>
#include <vector>

namespace audio {

struct DecodedSound {
    std::vector<std::int16_t> samples; // interleaved
    int channels = 0;
    int rate = 0;
    int frames() const { return channels ? int(samples.size() / channels) : 0; }
};

// Sound files can be edited by the user, so lengths are capped.
constexpr int kMaxRate = 192000;
constexpr long kMaxSamples = 32L * 1024 * 1024; // 64 MiB of PCM

// OK, ERR_FILE_NOT_FOUND (cannot open) or ERR_FILE_BAD (undecodable, more than
// two channels, odd rate, empty or over the cap).
Result decodeSoundFile(const char* path, DecodedSound& out);

} // namespace audio
