// Calm background tracks: a soft pad on a four-chord loop, a quiet bass, a
// bell-like pentatonic melody and, for one track, a plucked arpeggio, with a
// ping-pong echo. The melody is a seeded random walk, so every build makes the
// same tracks.
#include "Generators.h"

#include <array>
#include <string>
#include <vector>

namespace soundgen {

namespace {

struct Chord {
    int root; // semitones above the tonic
    bool minor;
};

struct Track {
    const char* file;
    double tonic; // Hz
    bool minorKey;
    int bpm;
    std::array<Chord, 4> chords; // one per bar, looped
    int bars;
    std::uint32_t seed;
    bool arpeggio;
};

const Track kTracks[] = {
    {"bgm/morning.ogg", 261.63, false, 72, {{{0, false}, {9, true}, {5, false}, {7, false}}}, 12, 11, false},
    {"bgm/evening.ogg", 220.00, true, 60, {{{0, true}, {8, false}, {3, false}, {10, false}}}, 10, 23, false},
    {"bgm/meadow.ogg", 174.61, false, 84, {{{0, false}, {5, false}, {9, true}, {7, false}}}, 14, 37, true},
};

double freqOf(double tonic, int semis) { return tonic * std::pow(2.0, semis / 12.0); }

// Stereo buffer helpers: interleaved L R.
void addStereo(Buf& st, const Buf& mono, double at, double gain, double pan)
{
    // Equal-power pan, -1 left .. 1 right.
    double a = (pan + 1) * kPi / 4;
    double gl = gain * std::cos(a), gr = gain * std::sin(a);
    size_t start = size_t(frames(at));
    if (st.size() < (start + mono.size()) * 2)
        st.resize((start + mono.size()) * 2, 0.0f);
    for (size_t i = 0; i < mono.size(); ++i) {
        st[(start + i) * 2] += float(mono[i] * gl);
        st[(start + i) * 2 + 1] += float(mono[i] * gr);
    }
}

Buf padNote(double f, double len)
{
    Buf b(size_t(frames(len + 1.2)));
    Osc o1, o2;
    OnePole lp;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = timeOf(int(i));
        double v = o1.tri(f) + 0.5 * o2.tri(f * 1.003); // a slight detune breathes
        b[i] = float(lp.low(v, 1100) * asr(t, 0.9, len, 1.2));
    }
    return b;
}

Buf bellNote(double f, double len)
{
    Buf b(size_t(frames(len + 1.0)));
    Osc o1, o2, o3;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = timeOf(int(i));
        double v = o1.sine(f) + 0.3 * o2.sine(2 * f) * std::exp(-t / 0.25) + 0.08 * o3.sine(3 * f);
        b[i] = float(v * ad(t, 0.008, 0.55));
    }
    return b;
}

Buf bassNote(double f, double len)
{
    Buf b(size_t(frames(len)));
    Osc o;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = timeOf(int(i));
        b[i] = float(o.sine(f) * asr(t, 0.03, len - 0.25, 0.2));
    }
    return b;
}

Buf pluck(Rng& rng, double f, double len)
{
    Buf b(size_t(frames(len)));
    Osc o;
    OnePole lp;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = timeOf(int(i));
        double v = o.tri(f) + 0.02 * rng.bipolar();
        b[i] = float(lp.low(v, 2500) * ad(t, 0.004, 0.18));
    }
    return b;
}

bool inChord(int semis, const Chord& c)
{
    int pc = ((semis - c.root) % 12 + 12) % 12;
    return pc == 0 || pc == 7 || pc == (c.minor ? 3 : 4);
}

Buf renderTrack(const Track& tr)
{
    Rng rng(tr.seed);
    const double beat = 60.0 / tr.bpm, bar = 4 * beat;
    const std::array<int, 5> scale =
        tr.minorKey ? std::array<int, 5>{0, 3, 5, 7, 10} : std::array<int, 5>{0, 2, 4, 7, 9};
    auto semisOf = [&](int idx) { return scale[size_t(idx % 5)] + 12 * (idx / 5); };

    Buf st;
    const double lead = 0.5; // a moment of quiet before the first chord
    int mel = 5;             // melody index: the tonic an octave up
    for (int b = 0; b < tr.bars; ++b) {
        const Chord& c = tr.chords[size_t(b % 4)];
        double t0 = lead + b * bar;
        const int third = c.minor ? 3 : 4;
        const int voices[3] = {c.root - 12, c.root - 12 + third, c.root - 12 + 7};
        for (int v = 0; v < 3; ++v)
            addStereo(st, padNote(freqOf(tr.tonic, voices[v]), bar), t0, 0.10, -0.5 + 0.5 * v);
        for (int half = 0; half < 2; ++half)
            addStereo(st, bassNote(freqOf(tr.tonic, c.root - 24), 2 * beat), t0 + half * 2 * beat, 0.14, 0.0);

        if (tr.arpeggio) {
            const int arp[8] = {0, 7, 12, third + 12, 7, 12, third, 7};
            for (int k = 0; k < 8; ++k)
                addStereo(st, pluck(rng, freqOf(tr.tonic, c.root + arp[k]), beat), t0 + k * beat / 2, 0.07, 0.55);
        }

        // Melody: the first bar of every four and the last bar rest or hold,
        // the others walk the scale in quarters and halves.
        bool closing = b == tr.bars - 1;
        double t = 0;
        while (t < 4 - 1e-9) {
            double len = (rng.uniform() < 0.35 || t >= 3) ? 1.0 : (rng.uniform() < 0.5 ? 2.0 : 1.0);
            len = std::min(len, 4 - t);
            if (closing) {
                mel = 5;
                len = 4;
            } else if (rng.uniform() < 0.18 && t > 0) {
                t += len; // a rest
                continue;
            } else {
                int stepTo = mel + int(rng.next() % 5) - 2;
                mel = std::clamp(stepTo, 3, 10);
                // Strong beats land on a chord tone.
                if (t == 0 || t == 2)
                    for (int d = 0; d < 3 && !inChord(semisOf(mel), c); ++d)
                        mel += (mel > 6) ? -1 : 1;
            }
            addStereo(st, bellNote(freqOf(tr.tonic, semisOf(mel)), len * beat * 0.9), t0 + t * beat, 0.22, -0.2);
            t += len;
        }
    }

    // Ping-pong echo three quarters of a beat later: soft and wide.
    size_t d = size_t(frames(beat * 0.75));
    Buf wet(st.size() + d * 8, 0.0f);
    st.resize(wet.size(), 0.0f);
    for (size_t i = d; i < st.size() / 2; ++i) {
        wet[i * 2] = float(0.3 * st[(i - d) * 2 + 1] + 0.35 * wet[(i - d) * 2 + 1]);
        wet[i * 2 + 1] = float(0.3 * st[(i - d) * 2] + 0.35 * wet[(i - d) * 2]);
    }
    for (size_t i = 0; i < st.size(); ++i)
        st[i] += wet[i];

    // Fade in and out so tracks join quietly.
    size_t n = st.size() / 2, in = size_t(frames(1.0)), out = size_t(frames(2.5));
    for (size_t i = 0; i < n; ++i) {
        double g = 1;
        if (i < in)
            g = double(i) / double(in);
        if (i + out > n)
            g = std::min(g, double(n - i) / double(out));
        st[i * 2] *= float(g);
        st[i * 2 + 1] *= float(g);
    }
    return st;
}

} // namespace

void makeMusic(const Emit& emit)
{
    for (const Track& tr : kTracks) {
        Buf st = renderTrack(tr);
        normalise(st, 0.5);
        emit(tr.file, st, 2);
    }
}

} // namespace soundgen
