// The weather planes: the field of emitters, the roof test, the weather
// names the server may send and the weather message itself.
#include "PlayerFixture.h"
#include "PlayerPeek.h"

#include "player/PlaneParticle.h"

#include <irrlicht.h>

#include <fstream>
#include <iterator>

using namespace playertest;
using namespace irr;

namespace {

// A node without a texture gives an empty string, so a search for a file name in it fails the
// check instead of crashing the test.
std::string textureOf(scene::ISceneNode* n)
{
    video::ITexture* t = n->getMaterial(0).getTexture(0);
    return t ? std::string(t->getName().getPath().c_str()) : std::string();
}

// Where an emitter stands in the world, from the field's node down.
core::vector3df worldPos(const PlaneParticle& field, scene::ISceneNode* e)
{
    // Irrlicht builds an absolute position from the parent's stored one, so the order is field,
    // block, emitter. No frame is drawn here to refresh them, and any other order could leave a
    // stale parent in the sum.
    field.node()->updateAbsolutePosition();
    e->getParent()->updateAbsolutePosition();
    e->updateAbsolutePosition();
    return e->getAbsolutePosition();
}

std::vector<scene::IParticleSystemSceneNode*> emitters(const PlaneParticle& field)
{
    std::vector<scene::IParticleSystemSceneNode*> out;
    for (RegionBlock* b : field.blocks())
        out.insert(out.end(), b->emitters().begin(), b->emitters().end());
    return out;
}

} // namespace

TEST(WeatherName, OnlyPlainShortNamesPass)
{
    // The length limit is held from both sides, 32 passing and 33 failing. The last name is given
    // its length, 6, because a plain literal would end at the zero and arrive as the valid name
    // "rain".
    struct Case {
        std::wstring name;
        bool ok;
    } cases[] = {
        {L"rain", true},      {L"snow_2", true},
        {L"A", true},         {std::wstring(32, L'x'), true},
        {L"", false},         {std::wstring(33, L'x'), false},
        {L"../rain", false},  {L"a/b", false},
        {L"rain.png", false}, {L"雪", false},
        {L" rain", false},    {std::wstring(L"rain\0x", 6), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ok, PlaneParticle::isWeatherName(c.name)) << std::string(c.name.begin(), c.name.end());
}

class WeatherTest : public Player {
protected:
    void SetUp() override
    {
        // The pictures are written before make(), since the planes carry snow.jpg from the start.
        Player::SetUp();
        // The build's own pictures, so that the engine has real images to load.
        picture("snow", "snow");
        picture("rain", "rain");
        // A sun picture does exist, so "sun" hides the planes by its name and not for want of a
        // file, unlike "hail" below.
        picture("sun", "snow");
        make();
    }
    void picture(const std::string& as, const std::string& from)
    {
        std::ifstream in(testsupport::resourceDir() + "/media/icon/particle/" + from + ".jpg", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << from;
        file("media/icon/particle/" + as + ".jpg", bytes);
    }
    PlaneParticle& planes() { return Peek::planes(*player); }
    // Both the node's own state and the field's flag must be on, so a test expecting hidden planes
    // passes when either is off.
    bool shown() { return planes().node()->isVisible() && planes().visible; }
};

TEST_F(WeatherTest, TheFieldIsNineBlocksOfFourEmittersAroundTheEye)
{
    EXPECT_FALSE(planes().node()->isVisible()) << "hidden from the start";
    ASSERT_EQ(9u, planes().blocks().size());
    const auto all = emitters(planes());
    ASSERT_EQ(36u, all.size());
    for (auto* e : all)
        EXPECT_NE(std::string::npos, textureOf(e).find("media/icon/particle/snow.jpg")) << textureOf(e);

    // The field's corner lies 300 before the eye in X and Z: 1000 - 300 = 700 and 2000 - 300 =
    // 1700. The last block starts 400 further and its last emitter another 100, giving 1200 and
    // 2200. Emitters hang 100 above the given height, at 600.
    planes().setPos({1000, 500, 2000});
    planes().moveNode();
    // The box starts inside out, so the first point added replaces both edges and no made-up
    // corner stays in the result.
    core::aabbox3df span(core::vector3df(1e9f), core::vector3df(-1e9f));
    for (auto* e : all)
        span.addInternalPoint(worldPos(planes(), e));
    EXPECT_EQ(core::vector3df(700, 600, 1700), span.MinEdge);
    EXPECT_EQ(core::vector3df(1200, 600, 2200), span.MaxEdge);
}

TEST_F(WeatherTest, ARoofHidesTheEmittersUnderItOnly)
{
    // A roof over x 50..150 at height 800..900. With the eye at 0 the blocks start at
    // x -300, -100 and 100, their emitters 0 and 100 further: only the last
    // block's origin is covered, and of its emitters only the column at 100.
    scene::ISceneManager* smgr = block.device->getSceneManager();
    // A unit cube scaled about its centre: Z runs from -1000 to 1000, beyond the field's -300 to
    // 200, so X alone decides what is covered.
    scene::ISceneNode* roof = smgr->addCubeSceneNode(1, nullptr, 1, core::vector3df(100, 850, 0),
                                                     core::vector3df(), core::vector3df(100, 100, 2000));
    roof->updateAbsolutePosition();
    scene::ITriangleSelector* sel = smgr->createTriangleSelectorFromBoundingBox(roof);
    roof->setTriangleSelector(sel);
    // The node holds its own reference after setTriangleSelector; this gives up the one from the
    // create call.
    sel->drop();

    // Position first, then the move, then update(), so that the roof is tested against the places
    // where the emitters now stand.
    planes().setPos({0, 500, 0});
    planes().moveNode();
    planes().update();
    for (auto* e : emitters(planes())) {
        const float x = worldPos(planes(), e).X;
        // The columns stand at -300, -200, -100, 0, 100 and 200, and only 100 falls within 50 to
        // 150.
        EXPECT_EQ(x < 50 || x > 150, e->isVisible()) << "emitter at x " << x;
    }

    roof->remove();
    // The roof test has to run again here and bring hidden emitters back.
    planes().update();
    for (auto* e : emitters(planes()))
        EXPECT_TRUE(e->isVisible()) << "open sky: all show";
}

TEST_F(WeatherTest, TheServersWeatherShowsOrHidesThePlanes)
{
    // A file that exists outside the picture folder must not be reachable by name.
    file("secret.jpg");
    // "rain" comes before every name that hides, so each of those must turn shown planes off
    // rather than find them hidden already. Three steps up from media/icon/particle lead to the
    // folder where secret.jpg was written.
    struct Case {
        std::wstring name;
        bool shows;
    } cases[] = {
        {L"rain", true}, {L"sun", false},
        {L"rain", true}, {L"hail", false}, // no hail.jpg
        {L"rain", true}, {L"../../../secret", false},
        {L"rain", true}, {L"", false},
    };
    for (const Case& c : cases) {
        command(L"天气改变", c.name);
        EXPECT_EQ(c.shows, shown()) << std::string(c.name.begin(), c.name.end());
        if (c.shows)
            for (auto* e : emitters(planes()))
                EXPECT_NE(std::string::npos, textureOf(e).find("media/icon/particle/rain.jpg"));
    }
}

TEST_F(WeatherTest, ShownPlanesFollowTheEyeEveryTick)
{
    command(L"天气改变", L"rain");
    ASSERT_TRUE(shown());
    // The eye moves without a new weather message, so the tick alone must carry the field along:
    // 5000 - 300 = 4700 and 9000 - 300 = 8700.
    eye(5000, 7000, 9000);
    Peek::tick(*player);
    EXPECT_EQ(core::vector3df(4700, 7000, 8700), planes().node()->getPosition());

    command(L"天气改变", L"sun");
    // Had the hidden field followed, it would stand at -200 in X and Z.
    eye(100, 7000, 100);
    Peek::tick(*player);
    EXPECT_EQ(core::vector3df(4700, 7000, 8700), planes().node()->getPosition()) << "hidden planes stay put";
}
