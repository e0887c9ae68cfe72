// skyart: draws the sky box pictures, deterministically.
//   skyart <Bin folder> <Latin font> <Chinese font>
// media/sky/default/ holds the day: blue, lighter towards the horizon, a few
// soft white clouds and a pale land below; media/sky/default/night/ the night:
// dark blue with small stars over a darker land. Both are drawn as colours
// of the viewing direction, so the six faces meet without a seam.
#include "common/Canvas.h"
#include "common/PictureTool.h"
#include "skyart/SkyFaces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

using namespace uiart;
using sky::Vec;

namespace {

constexpr int kSize = 512;

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
float smoothstep(float a, float b, float x)
{
    const float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

// Smooth 3D value noise in 0..1, and a few octaves of it.
float lattice(int x, int y, int z)
{
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(z) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xFFFFu) / 65535.0f;
}

float noise(Vec p)
{
    const float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    const int x = int(fx), y = int(fy), z = int(fz);
    auto ease = [](float t) { return t * t * (3 - 2 * t); };
    const float tx = ease(p.x - fx), ty = ease(p.y - fy), tz = ease(p.z - fz);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    float plane[2];
    for (int k = 0; k < 2; ++k) {
        const float a = lerp(lattice(x, y, z + k), lattice(x + 1, y, z + k), tx);
        const float b = lerp(lattice(x, y + 1, z + k), lattice(x + 1, y + 1, z + k), tx);
        plane[k] = lerp(a, b, ty);
    }
    return lerp(plane[0], plane[1], tz);
}

float fbm(Vec p)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < 5; ++i) {
        sum += amp * noise(p);
        norm += amp;
        amp *= 0.5f;
        p = p * 2.03f + Vec{17.1f, 5.3f, 9.7f};
    }
    return sum / norm;
}

struct Palette {
    Rgba zenith, horizon, land, down;
};

const Palette kDay{hex(0x2F6CC8), hex(0xB9D6F0), hex(0xD6DFE6), hex(0xC2CBD2)};
const Palette kNight{hex(0x03071A), hex(0x122452), hex(0x0B1430), hex(0x04070F)};

// The colour of the clear sky and the land below it in direction d.
Rgba backdrop(const Palette& p, Vec d)
{
    if (d.y >= 0)
        return mix(p.horizon, p.zenith, std::pow(d.y, 0.55f));
    // Below the horizon: the horizon's light fades into the land, which is
    // one colour well before the down face begins (at 35 degrees down).
    const Rgba land = mix(p.land, p.down, smoothstep(0.05f, 0.45f, -d.y));
    return mix(p.horizon, land, smoothstep(0.0f, 0.06f, -d.y));
}

// How much cloud lies in direction d, 0..1: soft patches, none near the
// horizon or below it.
float cloud(Vec d)
{
    const float n = fbm(d * 2.6f + Vec{3.7f, 0.0f, 1.3f});
    return smoothstep(0.56f, 0.74f, n) * smoothstep(0.04f, 0.22f, d.y);
}

Rgba daySky(Vec d)
{
    const float c = cloud(d);
    // Clouds are white on top, a little grey where they are thick.
    const Rgba white = mix(hex(0xFFFFFF), hex(0xDCE3EA), smoothstep(0.6f, 1.0f, c));
    return mix(backdrop(kDay, d), white, 0.92f * c);
}

Canvas face(const sky::Face& f, Rgba (*colour)(Vec))
{
    Canvas c(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            c.set(x, y, colour(sky::direction(f, (x + 0.5f) / kSize, (y + 0.5f) / kSize)));
    return c;
}

// A small deterministic random source for the stars.
struct Random {
    std::uint32_t s;
    float next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(s >> 8) / float(1u << 24);
    }
};

struct Star {
    Vec dir;
    float radius, brightness;
    Rgba tint;
};

// Stars spread evenly over the sky above the horizon; a star near an edge is
// drawn on every face it reaches, so it is whole across the seam.
void drawStars(Canvas& c, const sky::Face& f)
{
    Random rnd{0x5EEDu};
    for (int i = 0; i < 1400; ++i) {
        const float y = rnd.next(), a = rnd.next() * 6.2831853f;
        const float r = std::sqrt(std::max(0.0f, 1 - y * y));
        const float size = rnd.next(), light = rnd.next(), hue = rnd.next();
        const Star s{{r * std::cos(a), y, r * std::sin(a)},
                     0.6f + 0.9f * size * size,
                     0.45f + 0.55f * light,
                     hue < 0.2f   ? hex(0xFFE7C0)
                     : hue > 0.8f ? hex(0xC8D8FF)
                                  : hex(0xFFFFFF)};
        if (s.dir.y < 0.03f)
            continue;
        float u, v;
        if (!sky::project(f, s.dir, u, v))
            continue;
        const float px = u * kSize, py = v * kSize;
        if (px < -4 || py < -4 || px > kSize + 4 || py > kSize + 4)
            continue;
        Rgba tint = s.tint;
        tint.a = s.brightness * smoothstep(0.03f, 0.25f, s.dir.y);
        c.circle(px, py, s.radius, tint);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return runPictureTool("skyart", argc, argv, [](Out& out, Fonts&) {
        const std::string day = "media/sky/default/", night = day + "night/";
        for (const sky::Face& f : sky::kFaces) {
            out.save(face(f, daySky), day + f.file);
            Canvas dark = face(f, [](Vec d) { return backdrop(kNight, d); });
            drawStars(dark, f);
            out.save(dark, night + f.file);
        }
    });
}
