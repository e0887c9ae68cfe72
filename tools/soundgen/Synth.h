// Small synthesis kit for the sound generator: a seeded noise source,
// oscillators, envelopes and simple filters over float buffers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace soundgen {

using Buf = std::vector<float>;

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

inline int frames(double seconds) { return int(seconds * kRate + 0.5); }
inline double timeOf(int i) { return double(i) / kRate; }

// Deterministic noise: every sound seeds its own.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : s_(seed ? seed : 0x9e3779b9u) {}
    std::uint32_t next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    double uniform() { return (next() >> 8) * (1.0 / 16777216.0); } // [0, 1)
    double bipolar() { return uniform() * 2.0 - 1.0; }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    std::uint32_t s_;
};

// A phase accumulator, so pitch may glide without clicks.
class Osc {
public:
    double step(double freq)
    {
        phase_ += freq / kRate;
        phase_ -= std::floor(phase_);
        return phase_;
    }
    double sine(double freq) { return std::sin(2 * kPi * step(freq)); }
    double tri(double freq)
    {
        double p = step(freq);
        return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    }
    double saw(double freq) { return 2 * step(freq) - 1; }
    // Soft square: a clipped sine, milder than a true square.
    double square(double freq) { return std::tanh(3 * std::sin(2 * kPi * step(freq))); }

private:
    double phase_ = 0;
};

// Attack-decay shape: rises linearly over `attack`, then falls exponentially
// with time constant `decay` (seconds).
inline double ad(double t, double attack, double decay)
{
    if (t < 0)
        return 0;
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Attack-sustain-release over a note of `len` seconds.
inline double asr(double t, double attack, double len, double release)
{
    if (t < 0 || t > len + release)
        return 0;
    double a = t < attack ? t / attack : 1.0;
    return t > len ? a * (1 - (t - len) / release) : a;
}

// Linear glide through (time, value) points; flat outside them.
inline double glide(double t, std::initializer_list<std::pair<double, double>> pts)
{
    auto it = pts.begin();
    if (t <= it->first)
        return it->second;
    for (auto prev = it++; it != pts.end(); prev = it++)
        if (t <= it->first) {
            double u = (t - prev->first) / (it->first - prev->first);
            return prev->second + u * (it->second - prev->second);
        }
    return (pts.end() - 1)->second;
}

class OnePole {
public:
    // Low-pass with cut-off `hz`.
    double low(double x, double hz)
    {
        double a = 1 - std::exp(-2 * kPi * hz / kRate);
        y_ += a * (x - y_);
        return y_;
    }
    double high(double x, double hz) { return x - low(x, hz); }

private:
    double y_ = 0;
};

// Resonant band-pass (constant peak gain), retunable per sample.
class BandPass {
public:
    double run(double x, double hz, double q)
    {
        double w = 2 * kPi * std::min(hz, kRate * 0.45) / kRate;
        double alpha = std::sin(w) / (2 * q);
        double a0 = 1 + alpha;
        double b0 = alpha / a0, b2 = -alpha / a0;
        double a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
        double y = b0 * x + b2 * x2_ - a1 * y1_ - a2 * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Scales a buffer so its loudest sample is `peak`.
inline void normalise(Buf& b, double peak)
{
    float m = 0;
    for (float v : b)
        m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float& v : b)
            v = float(v * peak / m);
}

// Short fades at both ends, so no sound starts or stops with a click.
inline void fadeEdges(Buf& b, double seconds = 0.004)
{
    int n = std::min<int>(frames(seconds), int(b.size()) / 2);
    for (int i = 0; i < n; ++i) {
        float g = float(i) / float(n);
        b[size_t(i)] *= g;
        b[b.size() - 1 - size_t(i)] *= g;
    }
}

// Adds `src` into `dst` starting at `at` seconds, growing dst as needed.
inline void mixInto(Buf& dst, const Buf& src, double at, double gain = 1.0)
{
    size_t start = size_t(frames(at));
    if (dst.size() < start + src.size())
        dst.resize(start + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i)
        dst[start + i] += float(src[i] * gain);
}

} // namespace soundgen
