// Draws the ten dig-crack stages laid over a cube's face while it is dug:
// 64 x 64 pictures, transparent but for dark cracks that spread from the
// centre, each stage holding the previous one's cracks and more.
// Usage: crackgen <out dir>   (writes 1.png .. 10.png)
#include "common/PngWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Size = 64;

struct Picture {
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(Size * Size * 4, 0);
    void dot(int x, int y, std::uint8_t shade, std::uint8_t alpha)
    {
        if (x < 0 || y < 0 || x >= Size || y >= Size)
            return;
        std::uint8_t* p = &rgba[std::size_t(y * Size + x) * 4];
        p[0] = p[1] = p[2] = shade;
        p[3] = alpha;
    }
};

bool write(const std::string& path, const Picture& pic)
{
    return writeRgbaPng(path.c_str(), Size, Size, pic.rgba.data());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: crackgen <out dir>\n");
        return 2;
    }
    // Eight cracks leave the centre at fixed angles; every stage lets each of
    // them run a few pixels further, wandering by a fixed pseudo-random walk.
    Picture pic;
    double x[8], y[8], a[8];
    for (int k = 0; k < 8; ++k) {
        x[k] = y[k] = Size / 2.0;
        a[k] = k * 0.785398 + 0.3;
    }
    std::uint32_t seed = 12345;
    for (int stage = 1; stage <= 10; ++stage) {
        for (int k = 0; k < 8; ++k)
            for (int step = 0; step < 4; ++step) {
                seed = seed * 1664525u + 1013904223u;
                a[k] += (double((seed >> 8) % 100) - 50.0) / 120.0;
                x[k] += std::cos(a[k]);
                y[k] += std::sin(a[k]);
                pic.dot(int(x[k]), int(y[k]), 25, 230);
                pic.dot(int(x[k]) + 1, int(y[k]), 50, 150);
            }
        if (!write(std::string(argv[1]) + "/" + std::to_string(stage) + ".png", pic)) {
            std::fprintf(stderr, "crackgen: cannot write stage %d\n", stage);
            return 1;
        }
    }
    return 0;
}
