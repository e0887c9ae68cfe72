// Short effects: each a few lines of synthesis with its own seed, so every
// file is distinct and the same on every build.
#include "Generators.h"

#include <string>

namespace soundgen {

namespace {

// ---- building blocks ------------------------------------------------------

// Filtered noise burst through a band-pass around `hz`.
Buf noiseBurst(Rng& rng, double len, double hz, double q, double attack, double decay)
{
    Buf b(size_t(frames(len)));
    // One filter serves the whole burst because it carries its state from sample to sample, so it
    // must stay outside the loop.
    BandPass bp;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = timeOf(int(i));
        b[i] = float(bp.run(rng.bipolar(), hz, q) * ad(t, attack, decay));
    }
    return b;
}

// A struck body: a few decaying partials over a fundamental.
Buf knock(double len, double f0, std::initializer_list<std::pair<double, double>> partials, double decay)
{
    Buf b(size_t(frames(len)));
    // Each partial is a pair of frequency ratio and gain with an oscillator of its own, added onto
    // a buffer that starts at zero.
    for (auto [ratio, gain] : partials) {
        Osc o;
        for (size_t i = 0; i < b.size(); ++i) {
            double t = timeOf(int(i));
            // Dividing the decay by the ratio makes higher partials die sooner: stepWood's 0.06 s
            // becomes about 0.022 s at ratio 2.76 and 0.011 s at 5.4. A ratio must therefore not
            // be zero.
            b[i] += float(gain * o.sine(f0 * ratio) * ad(t, 0.002, decay / ratio));
        }
    }
    return b;
}

// A voiced sound: a sawtooth on a pitch contour through two formants, like a
// vowel. `pitch` and `amp` are functions of time.
template <class Pitch, class Amp>
Buf voice(Rng& rng, double len, Pitch pitch, Amp amp, double f1, double f2, double breath)
{
    Buf b(size_t(frames(len)));
    Osc o;
    // Both formant filters hear the same source side by side, so each needs its own state.
    BandPass a, c;
    OnePole lp;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = timeOf(int(i));
        double src = o.saw(pitch(t)) + breath * rng.bipolar();
        double v = a.run(src, f1, 4) + 0.6 * c.run(src, f2, 6);
        // `pitch` and `amp` are each called exactly once per sample, in time order. A caller may
        // therefore pass a function that advances an oscillator on every call, as the sheep's
        // tremolo does.
        b[i] = float(lp.low(v, 4000) * amp(t));
    }
    return b;
}

// Crunchy grains: many tiny noise clicks scattered over `len`.
Buf grains(Rng& rng, double len, int count, double hz, double q, double grainLen, double decay)
{
    Buf out(size_t(frames(len)), 0.0f);
    for (int g = 0; g < count; ++g) {
        // The power above 1 crowds the grains towards the start: a draw of 0.5 gives 0.33, so in a
        // 0.22 s sound that grain begins at about 0.05 s instead of 0.077 s.
        double at = len * 0.7 * std::pow(rng.uniform(), 1.6);
        // Later grains are also quieter, so `decay` shapes the whole cloud while grainLen shapes
        // the single click.
        double gain = rng.range(0.3, 1.0) * std::exp(-at / decay);
        Buf grain = noiseBurst(rng, grainLen, hz * rng.range(0.8, 1.25), q, 0.0005, grainLen / 4);
        mixInto(out, grain, at, gain);
    }
    // Holds the result to `len` whatever mixing did to the buffer. The last grain ends by 0.7 *
    // len + grainLen, for grass 0.154 + 0.012 = 0.166 s of 0.22 s, so nothing is cut while
    // grainLen stays below 0.3 * len.
    out.resize(size_t(frames(len)));
    return out;
}

// The last step of every effect. Generators may mix layers at any level, since only `peak` decides
// how loud the file is. The buffer comes by value, so these changes stay out of the caller's copy.
void finish(const Emit& emit, const std::string& rel, Buf b, double peak)
{
    normalise(b, peak);
    fadeEdges(b);
    emit(rel, b, 1);
}

// ---- footsteps ---------------------------------------------------------------

Buf stepGrass(Rng& rng, double v)
{
    Buf b = grains(rng, 0.22, 40, 3800 * v, 1.2, 0.012, 0.06);
    mixInto(b, noiseBurst(rng, 0.2, 2500 * v, 0.7, 0.01, 0.05), 0, 0.6);
    return b;
}

// The knock gives the pitch and draws nothing from rng; the much shorter noise click, mixed in
// louder than the knock, gives the hard contact.
Buf stepStone(Rng& rng, double v)
{
    Buf b = knock(0.16, 140 * v, {{1, 1.0}, {2.3, 0.3}}, 0.035);
    mixInto(b, noiseBurst(rng, 0.08, 1800 * v, 1.5, 0.001, 0.012), 0, 1.4);
    return b;
}

// Low-pass then high-pass leaves a band of noise from 200 Hz up to 1300 * v. Only the upper limit
// follows the foot's pitch.
Buf stepSand(Rng& rng, double v)
{
    Buf b(size_t(frames(0.25)));
    OnePole lp, hp;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = timeOf(int(i));
        double n = hp.high(lp.low(rng.bipolar(), 1300 * v), 200);
        b[i] = float(n * ad(t, 0.03, 0.07));
    }
    return b;
}

Buf stepWood(Rng& rng, double v)
{
    Buf b = knock(0.2, 190 * v, {{1, 1.0}, {2.76, 0.45}, {5.4, 0.15}}, 0.06);
    mixInto(b, noiseBurst(rng, 0.05, 900 * v, 2, 0.001, 0.01), 0, 0.8);
    return b;
}

// Coarser than grass: 28 grains of 20 ms against 40 of 12 ms, and lower in pitch.
Buf stepGravel(Rng& rng, double v) { return grains(rng, 0.22, 28, 2200 * v, 2.5, 0.02, 0.08); }

Buf stepWater(Rng& rng, double v)
{
    Buf b(size_t(frames(0.3)));
    BandPass bp;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = timeOf(int(i));
        b[i] = float(bp.run(rng.bipolar(), glide(t, {{0, 700 * v}, {0.12, 1900 * v}}), 1.8) * ad(t, 0.015, 0.07));
    }
    // A couple of bubbles rising in pitch.
    for (int k = 0; k < 2; ++k) {
        // The two draws sit in separate declarators, which run left to right. As arguments of one
        // call their order would be up to the compiler, and the sound could differ between builds.
        double at = rng.range(0.04, 0.15), f = rng.range(500, 800) * v;
        Buf bubble(size_t(frames(0.05)));
        Osc o;
        for (size_t i = 0; i < bubble.size(); ++i) {
            double t = timeOf(int(i));
            // The pitch climbs by 30 percent over the bubble's 0.05 s, for example from 600 to 780
            // Hz.
            bubble[i] = float(o.sine(f * (1 + 6 * t)) * ad(t, 0.002, 0.012));
        }
        mixInto(b, bubble, at, 0.5);
    }
    // A bubble starts by 0.15 s and lasts 0.05 s, so it is over by 0.2 s and this only guarantees
    // the length.
    b.resize(size_t(frames(0.3)));
    return b;
}

Buf stepSnow(Rng& rng, double v)
{
    // Packed snow: soft, muffled noise that crunches in small uneven steps.
    Buf b(size_t(frames(0.24)));
    // Two equal low-passes in a row cut the highs more steeply than one; the third filter is for
    // the gate alone.
    OnePole lp1, lp2, smooth;
    double gate = 1;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = timeOf(int(i));
        // A new loudness step every 60 samples, the first included, so the starting value of
        // `gate` is never heard. About 55 percent of the steps are loud (0.5 to 1), the rest
        // nearly shut at 0.15.
        if (i % 60 == 0)
            gate = rng.uniform() < 0.55 ? rng.range(0.5, 1.0) : 0.15;
        double n = lp2.low(lp1.low(rng.bipolar(), 1900 * v), 1900 * v);
        // The gate is smoothed before use, because bare jumps between its steps would click.
        b[i] = float(n * smooth.low(gate, 400) * ad(t, 0.02, 0.07));
    }
    return b;
}

void footsteps(const Emit& emit)
{
    struct Bank {
        const char* name;
        int count;
        Buf (*make)(Rng&, double);
    };
    const Bank banks[] = {{"grass", 6, stepGrass}, {"stone", 6, stepStone},   {"sand", 5, stepSand},
                          {"wood", 6, stepWood},   {"gravel", 4, stepGravel}, {"water", 4, stepWater},
                          {"snow", 4, stepSnow}};
    // Seeds run on through all banks, 100 to 134 for the 35 files here. Adding a file or a bank in
    // the middle shifts the seeds of everything after it and so changes those sounds; a bank added
    // at the end leaves the others alone.
    std::uint32_t seed = 100;
    for (const Bank& bank : banks)
        for (int n = 1; n <= bank.count; ++n) {
            Rng rng(seed++);
            // Each file of a bank is a slightly different foot: pitch varies.
            double v = 0.88 + 0.06 * ((n * 5) % bank.count);
            finish(emit, std::string("step/") + bank.name + std::to_string(n) + ".ogg", bank.make(rng, v), 0.45);
        }
}

// ---- hits, digging, placing -------------------------------------------------------

void hitsAndDigs(const Emit& emit)
{
    for (int n = 1; n <= 4; ++n) {
        // Seeded per file, so a change to one hit cannot alter the next.
        Rng rng(200 + n);
        double f = 150 + 18 * n;
        Buf b(size_t(frames(0.2)));
        Osc o;
        OnePole lp;
        for (size_t i = 0; i < b.size(); ++i) {
            double t = timeOf(int(i));
            // The body drops to 40 percent of its pitch within 0.09 s, for the first file from 168
            // to about 67 Hz, while the noise slap fades four times as fast.
            double body = o.sine(glide(t, {{0, f}, {0.09, f * 0.4}})) * ad(t, 0.002, 0.06);
            double slap = lp.low(rng.bipolar(), 2500) * ad(t, 0.001, 0.015);
            b[i] = float(body + 0.8 * slap);
        }
        // Emit takes UTF-8 paths, so this source must be stored and compiled as UTF-8 for the
        // Chinese names to come out right.
        finish(emit, "GameSound/打击/打击" + std::to_string(n) + ".ogg", b, 0.7);
    }

    // The three digging sounds share this generator, so their order matters: another grain in the
    // gravel would change the noise in the stone and the wood.
    Rng rng(300);
    finish(emit, "dig/gravel2.ogg", grains(rng, 0.3, 45, 1800, 2, 0.025, 0.12), 0.6);

    Buf stone = noiseBurst(rng, 0.22, 2600, 2.5, 0.001, 0.03);
    mixInto(stone, knock(0.22, 1100, {{1, 1.0}, {1.6, 0.5}}, 0.05), 0, 0.5);
    finish(emit, "dig/stone4.ogg", stone, 0.6);

    Buf wood = knock(0.28, 220, {{1, 1.0}, {2.76, 0.5}, {5.4, 0.2}}, 0.08);
    mixInto(wood, noiseBurst(rng, 0.04, 1200, 2, 0.001, 0.008), 0, 0.7);
    finish(emit, "dig/wood1.ogg", wood, 0.65);
}

// ---- numbered effects ----------------------------------------------------------

void combat(const Emit& emit)
{
    // Shared by the bow release, the arrow strike and the whoosh, in that order. The arpeggio and
    // the pop draw nothing from it.
    Rng rng(400);
    // Bow release: a plucked string (Karplus-Strong), low and short.
    {
        // The length of the delay line sets the pitch: one trip round it is one period, so about
        // 98 Hz.
        int period = kRate / 98;
        std::vector<double> line(static_cast<size_t>(period));
        for (double& s : line)
            s = rng.bipolar();
        Buf b(size_t(frames(0.45)));
        size_t k = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            size_t next = (k + 1) % line.size();
            double s = line[k];
            // Each value played is replaced by the average of itself and its neighbour, slightly
            // reduced: 0.8 beside 0.4 becomes 0.994 * 0.6 = 0.596. Averaging dulls the tone with
            // every trip round the line and the factor makes it fade.
            line[k] = 0.994 * 0.5 * (line[k] + line[next]);
            k = next;
            b[i] = float(s);
        }
        finish(emit, "damage/sheji.ogg", b, 0.6);
    }
    // Arrow striking: a dull thunk.
    {
        Buf b = knock(0.18, 260, {{1, 1.0}, {2.1, 0.4}}, 0.03);
        mixInto(b, noiseBurst(rng, 0.05, 1500, 1, 0.001, 0.01), 0, 1.0);
        finish(emit, "damage/jian.ogg", b, 0.65);
    }
    // Death: a soft falling minor arpeggio.
    {
        // Starts empty and takes its length from the mixing. The notes begin at 0, 0.18 and 0.36 s
        // and overlap, so the last one ends at 0.96 s.
        Buf b;
        const double notes[] = {392.0, 311.1, 261.6};
        for (int i = 0; i < 3; ++i) {
            Buf n(size_t(frames(0.6)));
            Osc o;
            for (size_t j = 0; j < n.size(); ++j) {
                double t = timeOf(int(j));
                n[j] = float(o.tri(notes[i]) * ad(t, 0.01, 0.18));
            }
            mixInto(b, n, 0.18 * i);
        }
        finish(emit, "damage/siwang.ogg", b, 0.55);
    }
    // Shooting an arrow: a whoosh falling in pitch.
    {
        Buf b(size_t(frames(0.35)));
        BandPass bp;
        for (size_t i = 0; i < b.size(); ++i) {
            double t = timeOf(int(i));
            b[i] = float(bp.run(rng.bipolar(), glide(t, {{0, 3200}, {0.35, 700}}), 3) * ad(t, 0.06, 0.08));
        }
        finish(emit, "damage/shejian.ogg", b, 0.55);
    }
    // Item pop: a quick rising blip.
    {
        Buf b(size_t(frames(0.12)));
        Osc o;
        for (size_t i = 0; i < b.size(); ++i) {
            double t = timeOf(int(i));
            b[i] = float(o.sine(glide(t, {{0, 420}, {0.05, 1250}})) * ad(t, 0.003, 0.03));
        }
        finish(emit, "random/pop.ogg", b, 0.6);
    }
}

void animals(const Emit& emit)
{
    const std::string g = "GameSound/";
    // Wolf: long howls, short yelps, barks.
    for (int n = 1; n <= 2; ++n) {
        // Seeds here are spaced by animal and kind of sound, 501 onwards, so new files must stay
        // below the next group's number.
        Rng rng(500 + n);
        double base = n == 1 ? 330 : 290;
        Buf b(size_t(frames(1.8)));
        // Tone, second harmonic and vibrato each keep their own phase and cannot share an
        // oscillator.
        Osc o, h, vib;
        OnePole lp;
        for (size_t i = 0; i < b.size(); ++i) {
            double t = timeOf(int(i));
            double f = glide(t, {{0, base}, {0.35, base * 1.55}, {1.3, base * 1.45}, {1.8, base * 1.1}});
            // Vibrato of 1.2 percent either way, about 6 Hz at the top of the first howl (330 *
            // 1.55 = 511 Hz).
            f *= 1 + 0.012 * vib.sine(5.2);
            double v = o.sine(f) + 0.2 * h.sine(2 * f) + 0.05 * rng.bipolar();
            b[i] = float(lp.low(v, 2500) * asr(t, 0.25, 1.35, 0.45));
        }
        // A held tone sounds louder than a burst of the same peak.
        finish(emit, g + "狼/嚎叫" + std::to_string(n) + ".ogg", b, 0.38);
    }
    for (int n = 1; n <= 3; ++n) {
        Rng rng(510 + n);
        double f0 = 880 + 70 * n;
        Buf b = voice(
            rng, 0.28,
            [f0](double t) {
                return glide(t, {{0, f0}, {0.28, f0 * 0.6}});
            },
            [](double t) { return ad(t, 0.01, 0.08); }, 1100, 2400, 0.1);
        finish(emit, g + "狼/被打声" + std::to_string(n) + ".ogg", b, 0.6);
    }
    for (int n = 1; n <= 3; ++n) {
        Rng rng(520 + n);
        double f0 = 170 + 15 * n;
        // Half as much noise as voice, five times the yelp's share, roughens the bark.
        Buf b = voice(
            rng, 0.32,
            [f0](double t) {
                return glide(t, {{0, f0 * 1.3}, {0.1, f0}});
            },
            [](double t) { return ad(t, 0.006, 0.09); }, 650, 1500, 0.5);
        finish(emit, g + "狼/攻击" + std::to_string(n) + ".ogg", b, 0.65);
    }

    // Chicken: clucks and a squawk.
    for (int n = 1; n <= 3; ++n) {
        Rng rng(530 + n);
        Buf b;
        // Two, three and four clucks for files 1 to 3.
        int clucks = 1 + n;
        for (int c = 0; c < clucks; ++c) {
            double f0 = rng.range(620, 760);
            Buf one = voice(
                rng, 0.09,
                [f0](double t) {
                    return glide(t, {{0, f0 * 1.2}, {0.09, f0}});
                },
                [](double t) { return ad(t, 0.004, 0.025); }, 900, 2300, 0.05);
            // The spacing is drawn anew for each cluck and multiplied by its index, which makes
            // the rhythm uneven. Neighbours can overlap: the second may start at 0.16 s and the
            // third at 0.22 s, while a cluck lasts 0.09 s.
            mixInto(b, one, c * rng.range(0.11, 0.16));
        }
        finish(emit, g + "鸡/声音" + std::to_string(n) + ".ogg", b, 0.55);
    }
    for (int n = 1; n <= 2; ++n) {
        Rng rng(540 + n);
        double f0 = 1150 + 80 * n;
        Buf b = voice(
            rng, 0.3,
            [f0](double t) {
                return glide(t, {{0, f0}, {0.08, f0 * 1.15}, {0.3, f0 * 0.7}});
            },
            [](double t) { return ad(t, 0.005, 0.1); }, 1400, 3000, 0.2);
        finish(emit, g + "鸡/被打声" + std::to_string(n) + ".ogg", b, 0.55);
    }

    // Sheep: bleats with a quick tremolo.
    auto bleat = [&](Rng& rng, double f0, double len) {
        // A fresh tremolo for each bleat, advanced by `voice` once per sample. Capturing it by
        // reference is fine because `voice` finishes before this function returns. It swings the
        // loudness between 0.3 and 1.
        Osc trem;
        return voice(
            rng, len, [f0](double t) { return f0 * (1 + 0.04 * std::sin(2 * kPi * 3 * t)); },
            [&trem, len](double t) {
                return asr(t, 0.04, len * 0.75, len * 0.25) * (0.65 + 0.35 * trem.sine(17));
            },
            700, 1800, 0.08);
    };
    for (int n = 1; n <= 3; ++n) {
        Rng rng(550 + n);
        finish(emit, g + "羊/声音" + std::to_string(n) + ".ogg", bleat(rng, 240 + 20 * n, 0.75), 0.55);
    }
    for (int n = 1; n <= 2; ++n) {
        Rng rng(560 + n);
        finish(emit, g + "羊/被打声" + std::to_string(n) + ".ogg", bleat(rng, 380 + 30 * n, 0.35), 0.55);
    }

    // Pig: grunts and a squeal.
    {
        // The grunts draw first and the squeal continues the same sequence, so changing the number
        // or length of grunts changes the squeal's breath too.
        Rng rng(570);
        Buf b;
        for (int c = 0; c < 3; ++c) {
            Buf one = voice(
                rng, 0.14,
                [](double t) {
                    return glide(t, {{0, 120}, {0.14, 95}});
                },
                [](double t) { return ad(t, 0.01, 0.04); }, 480, 1100, 0.6);
            // Grunts of 0.14 s every 0.17 s leave 0.03 s of silence between them.
            mixInto(b, one, c * 0.17);
        }
        finish(emit, g + "猪/声音.ogg", b, 0.6);
        Buf squeal = voice(
            rng, 0.5,
            [](double t) {
                return glide(t, {{0, 620}, {0.2, 1100}, {0.5, 720}});
            },
            [](double t) { return asr(t, 0.02, 0.35, 0.15); }, 1200, 2600, 0.1);
        finish(emit, g + "猪/被打声.ogg", squeal, 0.55);
    }

    // Cow: a long moo; short hurt moos.
    {
        Rng rng(580);
        Buf b = voice(
            rng, 1.4,
            [](double t) {
                return glide(t, {{0, 100}, {0.5, 128}, {1.4, 92}});
            },
            [](double t) { return asr(t, 0.15, 1.05, 0.35); }, 520, 900, 0.05);
        finish(emit, g + "牛/声音.ogg", b, 0.6);
    }
    for (int n = 1; n <= 3; ++n) {
        // Seeds 586 to 588; a fifth file would reach 590, which the savage uses.
        Rng rng(585 + n);
        double f0 = 140 + 12 * n;
        Buf b = voice(
            rng, 0.45,
            [f0](double t) {
                return glide(t, {{0, f0 * 1.2}, {0.45, f0 * 0.85}});
            },
            [](double t) { return asr(t, 0.03, 0.3, 0.15); }, 600, 1000, 0.1);
        finish(emit, g + "牛/被打声" + std::to_string(n) + ".ogg", b, 0.6);
    }

    // Savage: a low call, a grunt when hit, a shout when attacking.
    {
        // One generator for all three sounds, so their order and lengths are part of the result.
        Rng rng(590);
        Buf call = voice(
            rng, 0.75,
            [](double t) {
                return glide(t, {{0, 130}, {0.3, 150}, {0.75, 120}});
            },
            [](double t) { return asr(t, 0.05, 0.55, 0.2); }, 730, 1090, 0.05);
        finish(emit, g + "野人/声音.ogg", call, 0.6);
        Buf oof = voice(
            rng, 0.3,
            [](double t) {
                return glide(t, {{0, 190}, {0.3, 120}});
            },
            [](double t) { return ad(t, 0.005, 0.09); }, 500, 900, 0.3);
        finish(emit, g + "野人/被打声.ogg", oof, 0.6);
        Buf shout = voice(
            rng, 0.45,
            [](double t) {
                return glide(t, {{0, 180}, {0.1, 230}, {0.45, 170}});
            },
            [](double t) { return asr(t, 0.01, 0.3, 0.14); }, 800, 1200, 0.35);
        finish(emit, g + "野人/攻击声.ogg", shout, 0.65);
    }
}

void household(const Emit& emit)
{
    const std::string g = "GameSound/";
    // Only the closing door's noise draws from this one; the opening door needs no noise and each
    // eating sound seeds its own.
    Rng rng(600);
    // Door opening: a short creak, then the latch.
    {
        Buf b(size_t(frames(0.7)));
        Osc o, wob;
        BandPass bp;
        for (size_t i = 0; i < b.size(); ++i) {
            double t = timeOf(int(i));
            // The creak tightens slowly, from 70 to 87.5 Hz over 0.7 s, with a wobble of 6 Hz
            // either way.
            double f = 70 + 25 * t + 6 * wob.sine(7);
            b[i] = float(bp.run(o.saw(f), 900, 5) * asr(t, 0.08, 0.45, 0.15));
        }
        mixInto(b, knock(0.12, 600, {{1, 1.0}, {2.2, 0.4}}, 0.02), 0, 0.5);
        finish(emit, g + "门声/开门声.ogg", b, 0.55);
    }
    // Door closing: a wooden thud.
    {
        Buf b = knock(0.35, 95, {{1, 1.0}, {2.76, 0.5}, {4.1, 0.2}}, 0.09);
        mixInto(b, noiseBurst(rng, 0.06, 700, 1.2, 0.001, 0.015), 0, 0.8);
        finish(emit, g + "门声/关门声.ogg", b, 0.65);
    }
    // Eating: two or three crunchy bites.
    for (int n = 1; n <= 3; ++n) {
        Rng r(610 + n);
        Buf b;
        // Gives 3, 2 and 3 bites for files 1 to 3. Bites last 0.16 s and start every 0.2 s, so
        // they stay apart.
        int bites = 1 + (n % 2) + 1;
        for (int k = 0; k < bites; ++k)
            mixInto(b, grains(r, 0.16, 22, 2600 + 300 * n, 1.5, 0.015, 0.05), k * 0.2);
        finish(emit, g + "吃东西/eat" + std::to_string(n) + ".ogg", b, 0.5);
    }
}

} // namespace

// The groups share no generator and their seeds do not overlap, so their order here affects only
// the order in which files are emitted.
void makeEffects(const Emit& emit)
{
    footsteps(emit);
    hitsAndDigs(emit);
    combat(emit);
    animals(emit);
    household(emit);
}

} // namespace soundgen
