// The sky box drawn by OpenGL (under Xvfb): each picture hangs where the
// picture tool means it to, so the six join without a seam; the built day
// pictures show a blue sky over the horizon, and a low sky level turns them
// into the dark starry night and back (screenshots test-output/sky_*.png).
#include "EngineScene.h"
#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "engine/gEngine.h"
#include "skyart/SkyFaces.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace irr;

namespace {

struct View {
    float yaw, pitch; // degrees; yaw 0 looks along +z, 90 along +x
};

// Looking at the horizon where two sides meet, along the top's and the down
// face's edges and corners, and nearly straight up and down.
const View kViews[] = {{0, 0},   {45, 0},   {135, 0},   {225, 0},   {315, 0},   {0, 45},
                       {90, 45}, {180, 45}, {270, 45},  {45, 35},   {225, 60},  {30, 85},
                       {0, -45}, {90, -45}, {180, -45}, {270, -45}, {135, -35}, {300, -85}};

core::vector3df along(View v)
{
    const float yaw = v.yaw * core::DEGTORAD, pitch = v.pitch * core::DEGTORAD;
    return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

std::string describe(View v)
{
    return "yaw " + std::to_string(int(v.yaw)) + " pitch " + std::to_string(int(v.pitch));
}

int brightest(video::SColor c) { return int(std::max({c.getRed(), c.getGreen(), c.getBlue()})); }

int jump(video::SColor a, video::SColor b)
{
    return std::abs(int(a.getRed()) - int(b.getRed())) + std::abs(int(a.getGreen()) - int(b.getGreen())) +
           std::abs(int(a.getBlue()) - int(b.getBlue()));
}

// Counts over a band of rows of a shot.
struct Band {
    int pixels = 0, blue = 0, bright = 0;
    long luminance = 0;
    int meanLuminance() const { return pixels ? int(luminance / pixels) : 0; }
};

Band measure(video::IImage* shot, u32 y0, u32 y1)
{
    Band b;
    const u32 w = shot->getDimension().Width;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = 0; x < w; ++x) {
            const video::SColor c = shot->getPixel(x, y);
            ++b.pixels;
            b.luminance += c.getLuminance();
            // Blue sky: blue leads clearly; grey, the untextured box, does not.
            if (c.getBlue() > c.getRed() + 40 && c.getBlue() > c.getGreen() + 10)
                ++b.blue;
            if (brightest(c) > 150)
                ++b.bright;
        }
    return b;
}

class SkyDraw : public drawtest::EngineScene {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openScene(L"sky test"));
        driver_ = engine.device()->getVideoDriver();
        cam->setFarValue(20000.f);
    }

    // The sky box of the six pictures in this folder, as the game adds it.
    void addSky(const std::wstring& folder, const wchar_t* ext)
    {
        std::wstring p[6];
        for (int i = 0; i < 6; ++i) {
            std::string name = sky::kFaces[i].file;
            p[i] = folder + utf8ToWide(name.substr(0, name.size() - 4)) + ext;
        }
        engine.addSkyBox({p[0].c_str(), p[1].c_str(), p[2].c_str(), p[3].c_str(), p[4].c_str(), p[5].c_str()});
        ASSERT_NE(nullptr, engine.skyBox());
    }
    // A shot of the view; kept as test-output/<name> when one is given.
    video::IImage* shot(View v, const char* name = nullptr)
    {
        cam->setTarget(along(v) * 100.f);
        cam->updateAbsolutePosition();
        for (int i = 0; i < 2; ++i)
            engine.drawFrame();
        video::IImage* image = engine.createScreenShot();
        if (image && name)
            driver_->writeImageToFile(image, (testsupport::outputDir() + "/" + name).c_str());
        return image;
    }
    core::vector3df ray(int x, int y)
    {
        const core::line3df l =
            engine.device()->getSceneManager()->getSceneCollisionManager()->getRayFromScreenCoordinates(
                core::position2di(x, y), cam);
        return l.getVector().normalize();
    }

    video::IVideoDriver* driver_ = nullptr;
};

} // namespace

// Pictures whose every pixel holds its own direction (x, y, z as red, green,
// blue): wherever the camera looks, the sky it sees must hold the direction
// of the ray through that pixel. A face turned, mirrored or swapped with
// another shows another direction there.
TEST_F(SkyDraw, EveryFaceHangsWhereTheToolDrawsIt)
{
    const std::string folder = testsupport::makeTempDir() + "/";
    const int n = 128;
    for (const sky::Face& f : sky::kFaces) {
        video::IImage* img = driver_->createImage(video::ECF_R8G8B8, core::dimension2du(n, n));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const sky::Vec d = sky::direction(f, (x + 0.5f) / n, (y + 0.5f) / n);
                auto channel = [](float c) { return u32(std::lround((c + 1) * 127.5f)); };
                img->setPixel(u32(x), u32(y), video::SColor(255, channel(d.x), channel(d.y), channel(d.z)));
            }
        const std::string name = std::string(f.file).replace(std::string(f.file).size() - 3, 3, "png");
        ASSERT_TRUE(driver_->writeImageToFile(img, (folder + name).c_str()));
        img->drop();
    }
    addSky(utf8ToWide(folder), L".png");
    // Full emissive white: the sky shows its pictures' own colours.
    for (u32 i = 0; i < engine.skyBox()->getMaterialCount(); ++i)
        engine.skyBox()->getMaterial(i).EmissiveColor = video::SColor(255, 255, 255, 255);

    for (const View& v : kViews) {
        video::IImage* image = shot(v, v.yaw == 45 && v.pitch == 35 ? "sky_directions.png" : nullptr);
        ASSERT_NE(nullptr, image);
        int wrong = 0;
        std::string first;
        for (int y = 8; y < 480; y += 24)
            for (int x = 8; x < 640; x += 24) {
                const video::SColor c = image->getPixel(u32(x), u32(y));
                core::vector3df seen(c.getRed() / 127.5f - 1, c.getGreen() / 127.5f - 1, c.getBlue() / 127.5f - 1);
                seen.normalize();
                const core::vector3df want = ray(x, y);
                const float degrees = std::acos(std::min(1.f, seen.dotProduct(want))) * core::RADTODEG;
                if (degrees > 3.f && wrong++ == 0)
                    first = "(" + std::to_string(x) + "," + std::to_string(y) + ") off by " +
                            std::to_string(int(degrees)) + " degrees";
            }
        image->drop();
        EXPECT_EQ(0, wrong) << describe(v) << ": " << first;
    }
}

// The built pictures as the game shows them: a blue sky above the horizon
// with no edge showing where faces meet; at sky level 5 the night's dark sky
// with stars and a darker ground, and the day again when the level rises.
TEST_F(SkyDraw, DayPicturesAndTheNightAtALowSkyLevel)
{
    addSky(utf8ToWide(root) + L"media/sky/default/", L".jpg");
    engine.setSkyLight(90);

    // Two sides meet in the middle of this view, the top a little above.
    const View seam{45, 10};
    video::IImage* day = shot(seam, "sky_day.png");
    ASSERT_NE(nullptr, day);
    const Band upper = measure(day, 0, 160);
    std::printf("day, upper third: %d%% blue, mean luminance %d\n", upper.blue * 100 / upper.pixels,
                upper.meanLuminance());
    EXPECT_GT(upper.blue, upper.pixels * 6 / 10);
    day->drop();

    // No edge anywhere: neighbouring pixels differ little, across seams too.
    int largest = 0;
    for (const View& v : kViews) {
        // Kept: a corner where the top and two sides meet.
        video::IImage* image = shot(v, v.yaw == 45 && v.pitch == 35 ? "sky_day_corner.png" : nullptr);
        ASSERT_NE(nullptr, image);
        int worst = 0;
        core::position2di at;
        for (u32 y = 0; y + 1 < 480; ++y)
            for (u32 x = 0; x + 1 < 640; ++x) {
                const video::SColor c = image->getPixel(x, y);
                const int d = std::max(jump(c, image->getPixel(x + 1, y)), jump(c, image->getPixel(x, y + 1)));
                if (d > worst) {
                    worst = d;
                    at = core::position2di(int(x), int(y));
                }
            }
        image->drop();
        largest = std::max(largest, worst);
        EXPECT_LE(worst, 40) << describe(v) << ": a step of " << worst << " at (" << at.X << "," << at.Y << ")";
    }

    std::printf("day, largest step between neighbouring pixels: %d\n", largest);

    engine.setSkyLight(5);
    video::IImage* night = shot({45, 20}, "sky_night.png");
    ASSERT_NE(nullptr, night);
    const Band sky = measure(night, 0, 240);
    std::printf("night, upper half: mean luminance %d, %d star pixels\n", sky.meanLuminance(), sky.bright);
    EXPECT_LT(sky.meanLuminance(), 40);
    EXPECT_GT(sky.bright, 10) << "no stars";
    EXPECT_LT(sky.bright, sky.pixels / 50) << "more light than stars";
    night->drop();
    video::IImage* ground = shot({0, -80});
    ASSERT_NE(nullptr, ground);
    const Band below = measure(ground, 0, 480);
    EXPECT_LT(below.meanLuminance(), sky.meanLuminance());
    EXPECT_EQ(0, below.bright);
    ground->drop();

    engine.setSkyLight(90);
    video::IImage* again = shot(seam);
    ASSERT_NE(nullptr, again);
    const Band back = measure(again, 0, 160);
    EXPECT_GT(back.blue, back.pixels * 6 / 10);
    again->drop();
}

// Far things fade into the sky at the horizon: a cube beyond the fog's end
// takes the colour of the sky beside it, by day and by night, instead of
// standing out as a flat pale shape (screenshots test-output/sky_fog_*.png).
TEST_F(SkyDraw, FarThingsFadeIntoTheSkyAtTheHorizon)
{
    addSky(utf8ToWide(root) + L"media/sky/default/", L".jpg");
    scene::IMeshSceneNode* cube = engine.device()->getSceneManager()->addCubeSceneNode(400.f, nullptr, -1,
                                                                                        {0.f, 0.f, 3000.f});
    ASSERT_NE(nullptr, cube);
    cube->setMaterialFlag(video::EMF_LIGHTING, false);
    cube->setMaterialFlag(video::EMF_FOG_ENABLE, true);
    for (int level : {90, 60, 5}) {
        SCOPED_TRACE(level);
        engine.setSkyLight(level);
        engine.setFog(200.f, 1000.f, 0.f);
        video::IImage* image = shot({0, 0}, level == 90 ? "sky_fog_day.png" : level == 5 ? "sky_fog_night.png" : nullptr);
        ASSERT_NE(nullptr, image);
        // The cube's middle against the sky just beside it, on the horizon.
        const video::SColor far = image->getPixel(320, 240), sky = image->getPixel(40, 236);
        std::printf("level %d: cube %d,%d,%d sky %d,%d,%d\n", level, far.getRed(), far.getGreen(), far.getBlue(),
                    sky.getRed(), sky.getGreen(), sky.getBlue());
        EXPECT_LT(jump(far, sky), 60) << "the far cube stands out against the sky";
        image->drop();
    }
    cube->remove();
}
