// Draws the ten dig-crack stages laid over a cube's face while it is dug:
// 64 x 64 pictures, transparent but for dark cracks that spread from the
// centre, each stage holding the previous one's cracks and more.
// Usage: crackgen <out dir>   (writes 1.png .. 10.png)
#include <png.h>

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
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, Size, Size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < Size; ++y)
        png_write_row(png, const_cast<png_bytep>(&pic.rgba[std::size_t(y * Size * 4)]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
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
