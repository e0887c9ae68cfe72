/*
 * Reads a sound file into memory as 16-bit samples through libsndfile, checking the format before
 * reading and the length while reading, and fills the result only after everything has succeeded.
 */
#include "platform/audio/SoundDecoder.h"

#include <sndfile.h>

#include <sys/stat.h>

namespace audio {

Result decodeSoundFile(const char* path, DecodedSound& out)
{
    if (!path || !*path)
        return ERR_INVALID_PARAM;
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return ERR_FILE_NOT_FOUND;

    SF_INFO info{};
    SNDFILE* f = sf_open(path, SFM_READ, &info);
    if (!f)
        return ERR_FILE_BAD;
    if (info.channels < 1 || info.channels > 2 || info.samplerate < 1 || info.samplerate > kMaxRate) {
        sf_close(f);
        return ERR_FILE_BAD;
    }

    // The header's frame count is a hint only; read until the end, under the cap.
    std::vector<std::int16_t> pcm;
    // The cap counts samples, so stereo gets half the frames: 33554432 for mono, 16777216 for
    // stereo.
    const long maxFrames = kMaxSamples / info.channels;
    if (info.frames > 0 && info.frames <= maxFrames)
        pcm.reserve(size_t(info.frames) * info.channels);
    std::int16_t block[4096 * 2];
    const sf_count_t blockFrames = 4096;
    bool tooLong = false;
    for (;;) {
        sf_count_t got = sf_readf_short(f, block, blockFrames);
        if (got <= 0)
            break;
        // Tested before the insert, so the vector never grows past the cap; a file of exactly the
        // maximum length still passes.
        if (long(pcm.size() / info.channels) + got > maxFrames) {
            tooLong = true;
            break;
        }
        pcm.insert(pcm.end(), block, block + got * info.channels);
    }
    sf_close(f);
    if (tooLong || pcm.empty())
        return ERR_FILE_BAD;

    out.samples = std::move(pcm);
    out.channels = info.channels;
    out.rate = info.samplerate;
    return OK;
}

} // namespace audio
