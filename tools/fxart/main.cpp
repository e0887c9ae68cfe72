// fxart: draws the particle pictures of the resource tree (flame, snow, rain, arrow trail,
// air bubbles) and the under-water overlay (media/water.png), deterministically.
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
            img->setPixel(x, y,
                          video::SColor(a, static_cast<u32>(std::lround(r * 255.0f)),
                                        static_cast<u32>(std::lround(g * 255.0f)),
                                        static_cast<u32>(std::lround(b * 255.0f))));
        }
    }
    return img;
}

// The weather and bubble pictures are JPEG (no alpha): they are drawn
// additively, so brightness over black is all there is.
video::IImage* blank(video::IVideoDriver* driver, int w, int h)
{
    video::IImage* img = driver->createImage(video::ECF_R8G8B8, core::dimension2d<u32>(w, h));
    img->fill(video::SColor(255, 0, 0, 0));
    return img;
}

u32 level(float v) { return static_cast<u32>(std::lround(clamp01(v) * 255.0f)); }

// snow: a soft round flake, 32 x 32.
video::IImage* drawSnow(video::IVideoDriver* driver)
{
    const int n = 32;
    video::IImage* img = blank(driver, n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (x + 0.5f) / n * 2.0f - 1.0f, v = (y + 0.5f) / n * 2.0f - 1.0f;
            const float d = std::sqrt(u * u + v * v);
            const float b = clamp01(1.0f - d) * clamp01(1.0f - d) * 1.6f;
            img->setPixel(x, y, video::SColor(255, level(b), level(b), level(b * 1.05f)));
        }
    return img;
}

// particlered: the glow of an arrow's trail, 32 x 32: a warm red spot, white
// hot at its centre, fading to black (drawn by adding its colour).
video::IImage* drawRedGlow(video::IVideoDriver* driver)
{
    const int n = 32;
    video::IImage* img = blank(driver, n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (x + 0.5f) / n * 2.0f - 1.0f, v = (y + 0.5f) / n * 2.0f - 1.0f;
            const float d = std::sqrt(u * u + v * v);
            const float b = clamp01(1.0f - d);
            const float core = b * b * b;
            img->setPixel(x, y, video::SColor(255, level(b * 1.2f), level(b * 0.25f + core * 0.8f),
                                              level(b * 0.15f + core * 0.6f)));
        }
    return img;
}

// rain: a thin falling streak, bluish, 32 x 32.
video::IImage* drawRain(video::IVideoDriver* driver)
{
    const int n = 32;
    video::IImage* img = blank(driver, n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (x + 0.5f) / n * 2.0f - 1.0f, v = (y + 0.5f) / n * 2.0f - 1.0f;
            const float across = clamp01(1.0f - std::fabs(u) / 0.12f);
            const float along = clamp01(1.0f - std::fabs(v) / 0.95f);
            const float b = across * std::sqrt(along);
            img->setPixel(x, y, video::SColor(255, level(b * 0.7f), level(b * 0.8f), level(b)));
        }
    return img;
}

// airbubbles: a bright ring with a highlight, 32 x 32.
video::IImage* drawBubble(video::IVideoDriver* driver)
{
    const int n = 32;
    video::IImage* img = blank(driver, n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (x + 0.5f) / n * 2.0f - 1.0f, v = (y + 0.5f) / n * 2.0f - 1.0f;
            const float d = std::sqrt(u * u + v * v);
            const float ring = clamp01(1.0f - std::fabs(d - 0.75f) / 0.15f);
            const float hu = u + 0.35f, hv = v + 0.35f;
            const float shine = clamp01(1.0f - std::sqrt(hu * hu + hv * hv) / 0.2f);
            const float b = ring * 0.8f + shine;
            img->setPixel(x, y, video::SColor(255, level(b * 0.8f), level(b * 0.95f), level(b)));
        }
    return img;
}

// water.png: the overlay stretched over the screen while the eye is under
// water, 256 x 256. A see-through blue, deeper towards the bottom, with soft
// bands of light as the surface ripples above.
video::IImage* drawWater(video::IVideoDriver* driver)
{
    const int n = 256;
    video::IImage* img = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(n, n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
            const float ripple = 0.5f + 0.5f * std::sin(u * 18.0f + std::sin(v * 7.0f) * 2.0f);
            const float light = ripple * (1.0f - v) * 0.25f;
            const float a = 0.38f + 0.22f * v;
            img->setPixel(x, y,
                          video::SColor(level(a), level(0.08f + light * 0.6f), level(0.28f + light),
                                        level(0.55f + light * 0.8f)));
        }
    return img;
}

bool write(video::IVideoDriver* driver, video::IImage* img, const std::string& path)
{
    const bool ok = driver->writeImageToFile(img, path.c_str(), 95);
    img->drop();
    if (!ok)
        std::fprintf(stderr, "fxart: cannot write %s\n", path.c_str());
    return ok;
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
    bool ok = write(driver, drawFlame(driver), dir + "/火苗.png");
    ok = write(driver, drawSnow(driver), dir + "/snow.jpg") && ok;
    ok = write(driver, drawRain(driver), dir + "/rain.jpg") && ok;
    ok = write(driver, drawBubble(driver), dir + "/airbubbles.jpg") && ok;
    ok = write(driver, drawRedGlow(driver), dir + "/particlered.png") && ok;
    ok = write(driver, drawWater(driver), std::string(argv[1]) + "/media/water.png") && ok;
    device->drop();
    return ok ? 0 : 1;
}
