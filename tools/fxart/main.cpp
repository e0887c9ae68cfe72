// fxart: draws the particle pictures of the resource tree, deterministically.
//   fxart <Bin folder>
// Particles are drawn additively, so black is see-through and brightness is
// the whole look: a flame is a warm teardrop, white-yellow in the middle.
#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>

using namespace irr;

namespace {

void makeDirs(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0755);
    }
}

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// 火苗: the flame of a burning furnace, 64 x 64.
video::IImage* drawFlame(video::IVideoDriver* driver)
{
    const int n = 64;
    video::IImage* img = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(n, n));
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // A teardrop: round at the bottom, narrowing towards the top.
            const float u = (x + 0.5f) / n * 2.0f - 1.0f;
            const float v = (y + 0.5f) / n * 2.0f - 1.0f; // -1 top, 1 bottom
            const float width = 0.35f + 0.45f * clamp01((v + 1.0f) / 1.6f);
            const float dx = u / width;
            const float dy = v > 0.3f ? (v - 0.3f) / 0.6f : (v - 0.3f) / 1.3f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float heat = clamp01(1.0f - d);
            const float core = clamp01(1.0f - d * 2.2f);
            const float r = clamp01(heat * 1.6f);
            const float g = clamp01(heat * heat * 1.3f + core * 0.5f);
            const float b = clamp01(core * core * 0.9f);
            const u32 a = static_cast<u32>(std::lround(heat * 255.0f));
            img->setPixel(x, y, video::SColor(a, static_cast<u32>(std::lround(r * 255.0f)),
                                              static_cast<u32>(std::lround(g * 255.0f)),
                                              static_cast<u32>(std::lround(b * 255.0f))));
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fxart <Bin folder>\n");
        return 2;
    }
    SIrrlichtCreationParameters p;
    p.DriverType = video::EDT_NULL;
    p.LoggingLevel = ELL_NONE;
    IrrlichtDevice* device = createDeviceEx(p);
    if (!device)
        return 1;
    video::IVideoDriver* driver = device->getVideoDriver();

    const std::string dir = std::string(argv[1]) + "/media/icon/particle";
    makeDirs(dir);
    video::IImage* flame = drawFlame(driver);
    const std::string path = dir + "/火苗.png";
    const bool ok = driver->writeImageToFile(flame, path.c_str());
    flame->drop();
    device->drop();
    if (!ok) {
        std::fprintf(stderr, "fxart: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
