#include "EngineFixture.h"

#include "core/text/TextConv.h"

#include <vector>

using namespace irr;
using irr::core::vector3df;

TEST_F(EngineFixture, InitPublishesTheDeviceAndFramesPostUserEventOne)
{
    EXPECT_EQ(0, engine_->getFontSize());
    ASSERT_TRUE(open());
    EXPECT_EQ(engine_->device(), block_.device);
    EXPECT_EQ(static_cast<I_EventReceiver*>(&engine_->receiver()), block_.eventReceiver);
    EXPECT_NE(nullptr, block_.worldSelector);
    EXPECT_EQ(14, engine_->getFontSize());
    int w = 0, h = 0;
    engine_->getScreenSize(w, h);
    EXPECT_EQ(1280, w); // the size the interface is designed for, when none is configured
    EXPECT_EQ(720, h);

    std::vector<std::pair<int, int>> events;
    block_.eventReceiver->regUserEvent([&](int id, int v) {
        events.emplace_back(id, v);
        return false;
    });
    EXPECT_TRUE(engine_->drawFrame());
    ASSERT_TRUE(static_cast<bool>(block_.drawFrame));
    block_.drawFrame();
    EXPECT_EQ(2, pumps_); // every frame first delivers platform events
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 0}, {1, 0}}), events);

    EXPECT_FALSE(engine_->postUserEvent(9, 42));
    EXPECT_EQ(std::make_pair(9, 42), events.back());

    // A closed window stops frames, posts no user event 1 and ends the program.
    events.clear();
    engine_->device()->closeDevice();
    EXPECT_FALSE(engine_->drawFrame());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(platform::quitRequested());
}

TEST_F(EngineFixture, ScreenSizeAndScaleFollowTheConfiguredSize)
{
    ASSERT_TRUE(open(640, 360));
    int w = 0, h = 0;
    engine_->getScreenSize(w, h);
    EXPECT_EQ(640, w);
    EXPECT_EQ(360, h);
    float sx = 0, sy = 0;
    engine_->getScreenScale(sx, sy);
    EXPECT_FLOAT_EQ(0.5f, sx);
    EXPECT_FLOAT_EQ(0.5f, sy);
}

TEST_F(EngineFixture, WithoutADeviceNothingIsPublishedAndFramesFail)
{
    gEngine::useDriver(video::EDT_DIRECT3D9); // not built into this engine
    EXPECT_FALSE(open());
    EXPECT_EQ(nullptr, block_.device);
    EXPECT_FALSE(engine_->drawFrame());
    int w = -1, h = -1;
    engine_->getScreenSize(w, h);
    EXPECT_EQ(-1, w);
    vector3df hit;
    bool flag = true;
    core::vector3di cube;
    int face = -1;
    EXPECT_FALSE(engine_->pickCube(hit, flag, cube, face));
    EXPECT_FALSE(flag);
}

namespace {

using irr::core::vector3df;

// A cube of edge 100 occupying [x, x+100) x [y, y+100) x [z, z+100), pickable.
void addCube(scene::ISceneManager* smgr, int x, int y, int z, s32 id = 1)
{
    scene::IMeshSceneNode* node =
        smgr->addCubeSceneNode(100.f, nullptr, id, vector3df(x + 50.f, y + 50.f, z + 50.f));
    node->updateAbsolutePosition();
    scene::ITriangleSelector* sel = smgr->createTriangleSelector(node->getMesh(), node);
    node->setTriangleSelector(sel);
    sel->drop();
}

} // namespace

TEST_F(EngineFixture, PickCubeFindsTheCubeAndFaceAlongTheView)
{
    ASSERT_TRUE(open());
    ASSERT_NE(nullptr, engine_->createCamera());
    scene::ICameraSceneNode* cam = engine_->cameraNode();
    ASSERT_NE(nullptr, cam);
    EXPECT_EQ(cam, scene()->getActiveCamera());

    addCube(scene(), 0, 100, 0);      // ground: top face at 200
    addCube(scene(), 0, 300, 0);      // ceiling: bottom face at 300
    addCube(scene(), 400, 100, 0);    // a wall across x: faces at 400 and 500
    addCube(scene(), 0, 100, 400);    // a wall across z: faces at 400 and 500
    addCube(scene(), 800, 100, 0, 3); // pickable by the mask but not a chunk node
    addCube(scene(), 799700, 100, 799700); // far out, where a float carries 1/16 of a unit

    struct Case {
        const char* name;
        vector3df from, to;
        bool hit;
        int face;
        core::vector3di cube;
    };
    const Case cases[] = {
        {"down onto the ground", {30, 250, 70}, {30, 0, 70}, true, 4, {0, 100, 0}},
        {"up at the ceiling", {30, 250, 70}, {30, 1000, 70}, true, 5, {0, 300, 0}},
        {"towards +x", {250, 150, 30}, {1000, 150, 30}, true, 2, {400, 100, 0}},
        {"towards -x", {650, 150, 30}, {0, 150, 30}, true, 3, {400, 100, 0}},
        {"towards +z", {30, 150, 250}, {30, 150, 1000}, true, 0, {0, 100, 400}},
        {"towards -z", {30, 150, 650}, {30, 150, 0}, true, 1, {0, 100, 400}},
        {"beyond 500 units", {30, 250, 70}, {30, 1000, 70} /* replaced below */, false, -1, {}},
        {"a node that is not a chunk", {750, 150, 30}, {1000, 150, 30}, false, -1, {}},
        // The hit lies a hundredth of a unit short of the face's edge, on the
        // face; rounded, it sits on the edge, beside the air beyond.
        {"far out, beside a face's edge", {799810, 150, 800100}, {799799.99f, 150, 799800}, true, 1,
         {799700, 100, 799700}},
    };
    for (const auto& c : cases) {
        vector3df from = c.from, to = c.to;
        if (std::string(c.name) == "beyond 500 units")
            from = vector3df(30, 900, 70), to = vector3df(30, 2000, 70);
        cam->setPosition(from);
        cam->updateAbsolutePosition();
        cam->setTarget(to);
        vector3df hit(1, 1, 1);
        bool flag = true;
        core::vector3di cube(-1, -1, -1);
        int face = -1;
        EXPECT_EQ(c.hit, engine_->pickCube(hit, flag, cube, face)) << c.name;
        EXPECT_FALSE(flag) << c.name;
        if (c.hit) {
            EXPECT_EQ(c.face, face) << c.name;
            EXPECT_EQ(c.cube, cube) << c.name;
        } else if (std::string(c.name) == "beyond 500 units") {
            EXPECT_EQ(vector3df(0, 0, 0), hit) << c.name;
        }
    }
}

TEST_F(EngineFixture, PickCubeAtRefusesPointsOffTheScreen)
{
    ASSERT_TRUE(open(640, 360));
    engine_->createCamera();
    scene::ICameraSceneNode* cam = engine_->cameraNode();
    addCube(scene(), 0, 100, 0);
    cam->setPosition(vector3df(50, 250, 50));
    cam->updateAbsolutePosition();
    cam->setTarget(vector3df(50.5f, 0, 50.2f));
    cam->OnAnimate(0); // settle the view matrices the screen ray is built from
    cam->render();

    vector3df hit, end;
    bool flag = true;
    core::vector3di cube;
    int face = -1;
    EXPECT_TRUE(engine_->pickCubeAt(hit, flag, cube, face, 320, 180, end));
    EXPECT_EQ(4, face);
    EXPECT_EQ(core::vector3di(0, 100, 0), cube);
    EXPECT_LT(end.Y, 0.f); // the screen ray's far end lies beyond the ground

    for (auto xy : {std::make_pair(-1, 0), std::make_pair(641, 0), std::make_pair(0, 361)})
        EXPECT_FALSE(engine_->pickCubeAt(hit, flag, cube, face, xy.first, xy.second, end));
    // The screen's far corner still counts as on the screen.
    end = vector3df(0, 0, 0);
    engine_->pickCubeAt(hit, flag, cube, face, 640, 360, end);
    EXPECT_NE(vector3df(0, 0, 0), end);
}

TEST_F(EngineFixture, SkyBoxLightsAndDayNightSwitch)
{
    ASSERT_TRUE(open());
    engine_->addSkyBox({L"t.jpg", L"d.jpg", L"l.jpg", L"r.jpg", L"f.jpg", L"b.jpg"});
    scene::ISceneNode* first = engine_->skyBox();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(100, first->getID());
    EXPECT_EQ(video::SColor(0, 0xAA, 0xAA, 0xAA), first->getMaterial(0).EmissiveColor);
    ASSERT_NE(nullptr, engine_->skyLight());
    EXPECT_EQ(video::ELT_DIRECTIONAL, engine_->skyLight()->getLightType());
    EXPECT_FLOAT_EQ(1.5f, engine_->skyLight()->getLightData().DiffuseColor.r);
    // The sky light shines straight down.
    engine_->skyLight()->updateAbsolutePosition();
    vector3df dir(0, 0, 1);
    engine_->skyLight()->getAbsoluteTransformation().rotateVect(dir);
    EXPECT_NEAR(-1.f, dir.Y, 1e-4f);

    struct Step {
        int level;
        bool rebuilt;
        unsigned emissive;
        float light;
    };
    const Step steps[] = {
        {50, true, 85, 0.75f},  // first day sky replaces the start one
        {60, false, 102, 0.9f}, // still day: no rebuild
        {6, true, 170, 0.09f},  // night
        {7, true, 11, 0.105f},  // day again
        {0, true, 170, 0.09f},  // level 0 counts as 0.06
    };
    for (const auto& s : steps) {
        scene::ISceneNode* before = engine_->skyBox();
        engine_->setSkyLight(s.level);
        EXPECT_EQ(s.level, engine_->getSkyLight());
        EXPECT_EQ(s.rebuilt, before != engine_->skyBox()) << s.level;
        EXPECT_EQ(video::SColor(0, s.emissive, s.emissive, s.emissive),
                  engine_->skyBox()->getMaterial(5).EmissiveColor)
            << s.level;
        EXPECT_NEAR(s.light, engine_->skyLight()->getLightData().DiffuseColor.g, 1e-5f) << s.level;
    }
    // Each switch replaces the sky box: one stays in the scene.
    core::array<scene::ISceneNode*> skies;
    scene()->getSceneNodesFromType(scene::ESNT_SKY_BOX, skies);
    EXPECT_EQ(1u, skies.size());
}

TEST_F(EngineFixture, RenderModeOneBuildsTheSkyWithoutLights)
{
    ASSERT_TRUE(open());
    block_.renderMode = 1;
    engine_->addSkyBox({L"t.jpg", L"d.jpg", L"l.jpg", L"r.jpg", L"f.jpg", L"b.jpg"});
    EXPECT_NE(nullptr, engine_->skyBox());
    EXPECT_EQ(nullptr, engine_->skyLight());
    engine_->setSkyLight(3); // no light to colour: only the sky changes
    EXPECT_EQ(3, engine_->getSkyLight());
}

TEST_F(EngineFixture, ImagesAndTheTextureCache)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(nullptr, engine_->createScreenShot()); // the null driver has no picture
    engine_->writeImage(nullptr, L"/nowhere.png", 0, 0);

    video::IImage* img = driver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(64, 32));
    img->fill(video::SColor(255, 200, 10, 10));
    img->grab(); // one reference for each writeImage, which drops only its own
    img->grab();
    const std::wstring full = utf8ToWide(root_) + L"full.png";
    const std::wstring small = utf8ToWide(root_) + L"图.png";
    engine_->writeImage(img, full.c_str(), 0, 0);
    engine_->writeImage(img, small.c_str(), 16, 8);
    EXPECT_EQ(1, img->getReferenceCount());
    img->drop();

    video::IImage* back = driver()->createImageFromFile((root_ + "图.png").c_str());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(core::dimension2du(16, 8), back->getDimension());
    EXPECT_EQ(200u, back->getPixel(4, 4).getRed());
    back->drop();

    // Removing a cached texture makes the next load read the file again.
    const io::path path = (root_ + "full.png").c_str();
    video::ITexture* tex = driver()->getTexture(path);
    ASSERT_NE(nullptr, tex);
    engine_->removeTexture(full.c_str());
    EXPECT_EQ(nullptr, driver()->findTexture(path));
    EXPECT_NE(nullptr, driver()->getTexture(path));
    engine_->removeTexture(L"/no/such/file.png");
}

TEST_F(EngineFixture, RayTestHitsPickableNodesOnly)
{
    ASSERT_TRUE(open());
    addCube(scene(), 200, 0, 0, 5);
    addCube(scene(), 0, 0, 200, 2); // bit 0 clear: never tested
    vector3df hit, pos;
    EXPECT_TRUE(engine_->rayTest(hit, vector3df(0, 50, 50), pos, 1000, 0, 0));
    EXPECT_NEAR(200.f, hit.X, 1e-3f);
    EXPECT_EQ(vector3df(250, 50, 50), pos);
    EXPECT_FALSE(engine_->rayTest(hit, vector3df(50, 50, 0), pos, 0, 0, 1000));
    EXPECT_FALSE(engine_->rayTest(hit, vector3df(0, 50, 50), pos, 100, 0, 0)); // too short
}

// The desktop's mouse is the finger the game aims with: no screen hides it.
TEST_F(EngineFixture, ThePointerStaysVisibleWhenAScreenAsksToHideIt)
{
    ASSERT_TRUE(open());
    irr::gui::ICursorControl* cursor = engine_->device()->getCursorControl();
    ASSERT_NE(nullptr, cursor);
    for (bool wanted : {false, true, false}) {
        engine_->setCursorVisible(wanted);
        EXPECT_TRUE(cursor->isVisible()) << wanted;
    }
}

TEST_F(EngineFixture, ReservedOperationsAndFog)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(nullptr, engine_->getNull());
    EXPECT_EQ(nullptr, engine_->getCamera());
    engine_->releaseFont(14);
    engine_->removeParticleEffect(3);
    engine_->showTestEffect(); // its files are not part of the game's resources
    video::SColor fog;
    video::E_FOG_TYPE type;
    f32 start, end, density;
    bool pixel, range;
    // Without a span the fog keeps the last one: at first one for a five-chunk view.
    struct Case {
        float start, end, expectStart, expectEnd;
    };
    for (const Case& c : {Case{0, 0, 1280, 3200}, Case{2560, 6400, 2560, 6400}, Case{0, 0, 2560, 6400},
                          Case{900, 900, 2560, 6400}}) {
        engine_->setFog(c.start, c.end, 0);
        driver()->getFog(fog, type, start, end, density, pixel, range);
        // The sky's horizon at the day's full level (the sky box's pictures
        // dimmed as the box draws them): far things fade into the sky.
        EXPECT_EQ(video::SColor(255, 0xB9 * 170 / 255, 0xD6 * 170 / 255, 0xF0 * 170 / 255), fog);
        EXPECT_EQ(video::EFT_FOG_LINEAR, type);
        EXPECT_FLOAT_EQ(c.expectStart, start) << c.start << " " << c.end;
        EXPECT_FLOAT_EQ(c.expectEnd, end) << c.start << " " << c.end;
        EXPECT_TRUE(range);
        EXPECT_FALSE(pixel);
    }
}
