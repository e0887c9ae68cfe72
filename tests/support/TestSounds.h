// Writes small sound files for the audio tests and measures rendered mixes.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace testsupport {

struct Tone {
    int rate = 44100;
    int channels = 1;
    int frames = 4410;
    double freq = 440.0;
    double left = 0.25; // amplitude of channel 0 (the only one when mono)
    double right = 0.25;
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
};

// Makes parent folders as needed; true when the file was written.
inline bool writeTone(const std::string& path, const Tone& t)
{
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0700);
    SF_INFO info{};
    info.samplerate = t.rate;
    info.channels = t.channels;
    info.format = t.format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<float> buf(size_t(t.frames) * t.channels);
    for (int i = 0; i < t.frames; ++i) {
        double s = std::sin(2.0 * M_PI * t.freq * i / t.rate);
        buf[size_t(i) * t.channels] = float(s * t.left);
        if (t.channels > 1)
            buf[size_t(i) * t.channels + 1] = float(s * t.right);
        for (int c = 2; c < t.channels; ++c)
            buf[size_t(i) * t.channels + c] = float(s * 0.1);
    }
    bool ok = sf_writef_float(f, buf.data(), t.frames) == t.frames;
    sf_close(f);
    return ok;
}

// Root mean square of one channel of an interleaved stereo mix.
inline double channelRms(const std::vector<std::int16_t>& mix, int channel)
{
    double sum = 0;
    size_t n = mix.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        double v = mix[i * 2 + channel];
        sum += v * v;
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

inline size_t nonZeroSamples(const std::vector<std::int16_t>& mix)
{
    size_t n = 0;
    for (auto s : mix)
        n += s != 0;
    return n;
}

} // namespace testsupport
