// Opens the game's engine in a real OpenGL window (under Xvfb), draws the sky
// box and a row of cubes, colours the cube picked at the view's centre, and
// checks the screenshot the engine makes of that frame.
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/gEngine.h"
#include "base/Platform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <string>
#include <sys/stat.h>

using namespace irr;

namespace {

// Any two of these differ by more than 24 in some channel, the default tolerance of near(), so a
// pixel can match only one of them.
const video::SColor kSkyTop(255, 40, 90, 200);
const video::SColor kSkySide(255, 110, 170, 240);
const video::SColor kSkyDown(255, 60, 50, 40);
const video::SColor kCube(255, 40, 160, 60);
const video::SColor kPicked(255, 220, 40, 30);

// The file name's ending picks the format. JPEG loses a little colour even at quality 95, one
// reason the checks compare with a tolerance.
void writeSolid(video::IVideoDriver* driver, const std::string& path, video::SColor c)
{
    video::IImage* img = driver->createImage(video::ECF_R8G8B8, core::dimension2du(64, 64));
    img->fill(c);
    ASSERT_TRUE(driver->writeImageToFile(img, path.c_str(), 95)) << path;
    img->drop();
}

// Takes the cube's lowest corner, while the node sits at its centre: corner (0, 0, 600) gives
// centre (50, 50, 650). The id 1 is the bit the ray search in the test asks for.
scene::IMeshSceneNode* addCube(scene::ISceneManager* smgr, int x, int y, int z)
{
    scene::IMeshSceneNode* node =
        smgr->addCubeSceneNode(100.f, nullptr, 1, core::vector3df(x + 50.f, y + 50.f, z + 50.f));
    // Without lighting the vertex colours reach the screen as they are.
    node->setMaterialFlag(video::EMF_LIGHTING, false);
    smgr->getMeshManipulator()->setVertexColors(node->getMesh(), kCube);
    // Brings the node's transformation up to date now, as otherwise it would wait for the next
    // drawn frame.
    node->updateAbsolutePosition();
    scene::ITriangleSelector* sel = smgr->createTriangleSelector(node->getMesh(), node);
    node->setTriangleSelector(sel);
    // The node holds its own reference to the selector, so this releases only the creator's.
    sel->drop();
    return node;
}

bool near(video::SColor a, video::SColor b, int tolerance = 24)
{
    // The channels are unsigned, so they are cast before subtracting; 40 - 60 would otherwise wrap
    // to a huge number.
    return std::abs(int(a.getRed()) - int(b.getRed())) <= tolerance &&
           std::abs(int(a.getGreen()) - int(b.getGreen())) <= tolerance &&
           std::abs(int(a.getBlue()) - int(b.getBlue())) <= tolerance;
}

std::string describe(video::SColor c)
{
    return std::to_string(c.getRed()) + "," + std::to_string(c.getGreen()) + "," + std::to_string(c.getBlue());
}

} // namespace

TEST(EngineDraw, SkyBoxAndPickedCubesReachTheScreenshot)
{
    EngineBlock block;
    // The context keeps a bare pointer to this local block, which is why the test clears it at the
    // end.
    Plug::context()->engineBlock = &block;
    const std::string root = testsupport::makeTempDir() + "/";
    platform::setResourceRoot(root);

    gEngine engine;
    engine.setRunLoopPump([] {});
    ASSERT_TRUE(engine.init(640, 480, L"立方 draw test", false)) << "no OpenGL window (is DISPLAY set?)";
    video::IVideoDriver* driver = engine.device()->getVideoDriver();
    scene::ISceneManager* smgr = engine.device()->getSceneManager();
    ASSERT_EQ(video::EDT_OPENGL, driver->getDriverType());

    const std::string sky = root + "sky/";
    ::mkdir(sky.c_str(), 0700);
    writeSolid(driver, sky + "top.jpg", kSkyTop);
    writeSolid(driver, sky + "down.jpg", kSkyDown);
    for (const char* side : {"left", "right", "front", "back"})
        writeSolid(driver, sky + side + ".jpg", kSkySide);
    const std::wstring w = utf8ToWide(sky);
    // The sky box is given bare character pointers, so these strings need names that keep them
    // alive through the call.
    const std::wstring top = w + L"top.jpg", down = w + L"down.jpg", left = w + L"left.jpg",
                       right = w + L"right.jpg", front = w + L"front.jpg", back = w + L"back.jpg";
    engine.addSkyBox({top.c_str(), down.c_str(), left.c_str(), right.c_str(), front.c_str(), back.c_str()});
    // Full emissive white so the sky shows its pictures' own colours.
    for (u32 i = 0; i < engine.skyBox()->getMaterialCount(); ++i)
        engine.skyBox()->getMaterial(i).EmissiveColor = video::SColor(255, 255, 255, 255);

    // A row of cubes on the ground in front of the camera, which looks slightly down.
    for (int x = -400; x <= 400; x += 200)
        addCube(smgr, x, 0, 600);
    engine.createCamera();
    scene::ICameraSceneNode* cam = engine.cameraNode();
    cam->setInputReceiverEnabled(false); // the test, not the mouse, aims the camera
    // Level with the middle cube's centre in x and aimed at (50, 50, 650), the view's central ray
    // meets the front face at (50, 62.5, 600), well inside its edges.
    cam->setPosition(core::vector3df(50, 150, 250));
    cam->updateAbsolutePosition();
    cam->setTarget(core::vector3df(50, 50, 650));

    // A frame comes before the pick so that the camera's view is worked out from its new position
    // and target.
    ASSERT_TRUE(engine.drawFrame());
    core::vector3df hit;
    bool flag = true;
    core::vector3di cube;
    // Starts at a value no check accepts, so a face left unset cannot pass as 0.
    int face = -1;
    ASSERT_TRUE(engine.pickCube(hit, flag, cube, face));
    // The pick reports the cube's lowest corner in world units, the same numbers addCube() was
    // given.
    EXPECT_EQ(core::vector3di(0, 0, 600), cube);
    EXPECT_EQ(0, face); // the front face, towards the camera
    // The line runs one percent past the hit, about 3.6 units, so that it ends inside the cube's
    // box and not on its surface.
    scene::ISceneNode* picked = smgr->getSceneCollisionManager()->getSceneNodeFromRayBB(
        core::line3df(cam->getAbsolutePosition(), hit + (hit - cam->getAbsolutePosition()) * 0.01f), 1);
    ASSERT_NE(nullptr, picked);
    // Each cube node has its own mesh, so only the picked one changes colour.
    smgr->getMeshManipulator()->setVertexColors(static_cast<scene::IMeshSceneNode*>(picked)->getMesh(), kPicked);

    ASSERT_TRUE(engine.drawFrame());
    video::IImage* shot = engine.createScreenShot();
    ASSERT_NE(nullptr, shot);
    const std::string file = testsupport::outputDir() + "/engine_draw.png";
    driver->writeImageToFile(shot, file.c_str());
    std::printf("screenshot: %s\n", file.c_str());

    const core::dimension2du size = shot->getDimension();
    ASSERT_EQ(core::dimension2du(640, 480), size);
    // The camera is not turned sideways and the front faces share one depth, so this row crosses
    // all the cubes in view at the same height. The count of green below reads the same row.
    const video::SColor centre = shot->getPixel(320, 240 + 20);
    const video::SColor topRow = shot->getPixel(320, 5);
    EXPECT_TRUE(near(centre, kPicked)) << describe(centre);
    // Either sky picture may fill the top row, depending on how far up the view reaches.
    EXPECT_TRUE(near(topRow, kSkySide) || near(topRow, kSkyTop)) << describe(topRow);
    // The neighbours of the picked cube keep their own colour.
    int green = 0;
    // Every fourth column is read, 160 samples in all, so more than 10 hits stand for over 40
    // pixels of unpicked cube.
    for (u32 x = 0; x < size.Width; x += 4)
        if (near(shot->getPixel(x, 240 + 20), kCube))
            ++green;
    EXPECT_GT(green, 10);
    shot->drop();

    // Under water the overlay tints the whole frame.
    ::mkdir((root + "media").c_str(), 0700);
    video::IImage* water = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(256, 256));
    water->fill(video::SColor(128, 0, 0, 255));
    driver->writeImageToFile(water, (root + "media/water.png").c_str());
    water->drop();
    // The picture has to be on disk before this event turns the overlay on and the next frame
    // draws it.
    engine.postUserEvent(11, 1);
    ASSERT_TRUE(engine.drawFrame());
    shot = engine.createScreenShot();
    ASSERT_NE(nullptr, shot);
    driver->writeImageToFile(shot, (testsupport::outputDir() + "/engine_draw_water.png").c_str());
    const video::SColor tinted = shot->getPixel(320, 240 + 20);
    // An alpha of 128 mixes about half of each colour: red 220 falls to 110, green 40 to 20, and
    // blue 30 becomes 15 + 128, about 142.
    EXPECT_TRUE(near(tinted, video::SColor(255, 110, 20, 142), 30)) << describe(tinted);
    shot->drop();
    Plug::context()->engineBlock = nullptr;
}
