// The item in the hand, first-person: the tool table, the model each item
// shows (the generated hand, the held cube with the item's icon, the hoe),
// the hand actions and their loop on the engine clock, and the eating
// sequence on the timers, all on the real model wrapper over the null driver.
#include "PlayerFixture.h"

#include "engine/spirit/I_Spirit.h"
#include "player/HandTool.h"
#include "player/LieWen.h"
#include "support/TestSupport.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <irrlicht.h>

#include <sstream>

using namespace playertest;

namespace {

// Parses wide text into a tree whose top node holds the root element as a child, here Tools.
// Malformed text throws, which fails the test that passed it.
boost::property_tree::wptree xmlTree(const std::wstring& xml)
{
    std::wistringstream in(xml);
    boost::property_tree::wptree t;
    boost::property_tree::read_xml(in, t);
    return t;
}

TEST(HandToolTable, TriplesReadUpToTheFirstPartThatIsNoNumber)
{
    struct Case {
        const wchar_t* text;
        float x, y, z;
    } cases[] = {
        {L"1,2,3", 1, 2, 3}, {L"1.5,-2,0.25", 1.5f, -2, 0.25f},
        {L"7,x,3", 7, 0, 0}, {L"7", 7, 0, 0},
        {L"", 0, 0, 0},      {L"a,2,3", 0, 0, 0},
        {L"4,5", 4, 5, 0},   {L"1,2,3,9", 1, 2, 3},
        {L"4,,6", 4, 0, 0},
    };
    for (const Case& c : cases) {
        // The fill of 9 shows that components after the stop are written as 0 and not left alone.
        // For "7,x,3" reading ends at x, so the 3 is not taken either and the result is 7, 0, 0;
        // an empty part ends it the same way.
        float v[3] = {9, 9, 9};
        parseTriple(c.text, v);
        SCOPED_TRACE(wideToUtf8(c.text));
        EXPECT_FLOAT_EQ(c.x, v[0]);
        EXPECT_FLOAT_EQ(c.y, v[1]);
        EXPECT_FLOAT_EQ(c.z, v[2]);
    }
}

TEST(HandToolTable, AnEntryWithoutItsTextureIsSkippedAloneAndLaterIdsReplaceEarlierOnes)
{
    // Five entries leave three tools: 5000 appears twice and counts once, and 5002 has no texture.
    // The fs, fe, fc and as beside the Wave element set the tool's own start, end, current frame
    // and speed (3, 4, 5 and 24), apart from the frames inside Wave.
    const auto table = xmlTree(
        L"<Tools>"
        L"<tool><ID>4001</ID><MeshPath>h.X</MeshPath><TextPath>h.png</TextPath><Pos>1,2,3</Pos>"
        L"<Wave><CurrentFrame>2</CurrentFrame><StartFrame>1</StartFrame><EndFrame>10</EndFrame></Wave><fs>3</fs>"
        L"<fe>4</fe><fc>5</fc><as>24</as></tool>"
        L"<tool><ID>5000</ID><MeshPath>a.X</MeshPath><TextPath>a.png</TextPath></tool>"
        L"<tool><ID>5000</ID><MeshPath>b.X</MeshPath><TextPath>b.png</TextPath></tool>"
        L"<tool><ID>5002</ID><MeshPath>c.X</MeshPath><TextPath>gone.png</TextPath></tool>"
        L"<tool><ID>5012</ID><MeshPath>d.X</MeshPath><TextPath>d.png</TextPath></tool>"
        L"</Tools>");
    const HandToolTable t =
        readHandTools(table, L"/r/", [](const std::wstring& p) { return p != L"/r/gone.png"; });
    ASSERT_EQ(3u, t.tools.size()) << "5002 has no texture: it alone is left out";
    EXPECT_EQ(0u, t.tools.count(5002));
    EXPECT_EQ(L"/r/d.X", t.tools.at(5012).meshPath) << "the entry after it is read";
    ASSERT_EQ(1u, t.skipped.size());
    EXPECT_NE(std::wstring::npos, t.skipped[0].find(L"gone.png"));
    EXPECT_NE(std::wstring::npos, t.skipped[0].find(L"5002"));
    const ToolDef& hand = t.tools.at(4001);
    EXPECT_EQ(L"/r/h.X", hand.meshPath);
    EXPECT_FLOAT_EQ(3, hand.pos[2]);
    EXPECT_EQ(3, hand.startFrame);
    EXPECT_EQ(4, hand.endFrame);
    EXPECT_EQ(5, hand.currentFrame);
    EXPECT_EQ(24, hand.animationSpeed);
    ASSERT_EQ(3u, hand.actions.size()) << "all three actions exist";
    EXPECT_EQ(2, hand.actions.at(L"Wave").currentFrame);
    EXPECT_EQ(10, hand.actions.at(L"Wave").endFrame);
    EXPECT_EQ(0, hand.actions.at(L"Eat").endFrame) << "a missing action reads as frames 0";
    EXPECT_EQ(L"/r/b.X", t.tools.at(5000).meshPath) << "the later element wins";
}

// The game's own tool table and generated models.
class HandToolOnEngine : public Player {
protected:
    void SetUp() override
    {
        Player::SetUp();
        std::string built = testsupport::resourceDir();
        if (built.empty())
            built = testsupport::defaultResources();
        // The root has to be set before HandTool is built: the tests find its table filled and the
        // bare hand showing with no further call.
        platform::setResourceRoot(built + "/");
        root = utf8ToWide(built + "/");
        smgr = engine->device()->getSceneManager();
        hand = new HandTool(smgr, engine.get());
        // Hung under the root node so that frames(), which animates from the root, reaches it.
        hand->setParent(smgr->getRootSceneNode());
    }
    void TearDown() override
    {
        // remove() takes the node out of the scene and drop() gives back the reference from new;
        // both happen before the base fixture is taken down.
        hand->remove();
        hand->drop();
        Player::TearDown();
    }
    irr::scene::IAnimatedMeshSceneNode* model()
    {
        // Asked anew on each call, since setItem may put another spirit in place of the one shown;
        // null when there is none.
        I_Spirit* s = hand->getSpirit();
        return s ? static_cast<irr::scene::IAnimatedMeshSceneNode*>(s->getNode()) : nullptr;
    }
    std::string texture()
    {
        // Needs a model, which callers assert first; a material without a texture gives an empty
        // path.
        irr::video::ITexture* t = model()->getMaterial(0).getTexture(0);
        return t ? t->getName().getPath().c_str() : "";
    }
    // Engine frames every 20 ms, as the device's clock would give them.
    void frames(int ms)
    {
        // One animation per started 20 ms: frames(80) animates four times. The clock keeps its
        // value between calls, so each call goes on from the one before; it is separate from
        // run(), which drives the timers.
        for (int t = 0; t < ms; t += 20) {
            engineMs += 20;
            smgr->getRootSceneNode()->OnAnimate(engineMs);
        }
    }

    std::wstring root;
    irr::scene::ISceneManager* smgr = nullptr;
    HandTool* hand = nullptr;
    irr::u32 engineMs = 50000;
};

TEST_F(HandToolOnEngine, EachItemShowsItsModelUnderTheCamera)
{
    ASSERT_EQ(1u, hand->tools().count(HandTool::kHand)) << "the game's table has the bare hand";
    ASSERT_NE(nullptr, model()) << "the bare hand shows from the start";
    EXPECT_EQ(HandTool::kHand, hand->shownId());
    EXPECT_EQ(engine->getCamera()->getNode(), model()->getParent()) << "the model moves with the view";
    EXPECT_GE(model()->getMesh()->getFrameCount(), 40u) << "the hand has the actions' frames";

    const std::wstring icon = root + L"media/icon/true_life/1000.png";
    hand->iconSource = [&icon] { return icon.c_str(); };
    struct Case {
        int item;
        int shown;
        const char* textureEnd; // the texture's path ends so
    } cases[] = {
        {-5, HandTool::kHand, "shou.png"},
        {0, HandTool::kHand, "shou.png"},
        {4001, HandTool::kHand, "shou.png"},
        {123, HandTool::kGeneric, "1000.png"}, // any cube: the held item's icon
        {5002, 5002, "锄.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        hand->setItem(c.item);
        EXPECT_EQ(c.shown, hand->shownId());
        ASSERT_NE(nullptr, model());
        const std::string t = texture();
        // Compares just the end of the path. The min keeps the start index from running below zero
        // when the path is shorter than the expected end, which then shows as a plain mismatch.
        EXPECT_EQ(std::string(c.textureEnd), t.substr(t.size() - std::min(t.size(), std::strlen(c.textureEnd))))
            << t;
        const ToolDef& def = hand->tools().at(c.shown);
        EXPECT_EQ(irr::core::vector3df(def.pos[0], def.pos[1], def.pos[2]), model()->getPosition());
        EXPECT_TRUE(model()->getMaterial(0).Lighting);
        EXPECT_FALSE(model()->getLoopMode()) << "the rest pose does not loop";
    }
    // Five changes of item leave a single child under the camera, so each new model has to replace
    // the last one.
    EXPECT_EQ(1u, engine->getCamera()->getNode()->getChildren().getSize()) << "the old models are gone";
}

// A cube is held by the sheet of its sides, so that its front alone shows
// the front of the placed cube (a furnace's fire door); a picture with clear
// parts stays a flat card.
TEST_F(HandToolOnEngine, ACubeIsHeldByItsSidesAndAPlantAsAFlatCard)
{
    std::wstring icon;
    // Captured by reference: each case assigns the path before it calls setItem, so the picture of
    // that case is the one handed out.
    hand->iconSource = [&icon] { return icon.c_str(); };
    struct Case {
        int item;
        const wchar_t* icon;
        const char* textureEnd;
    } cases[] = {
        {4002, L"4002.png", "cube_sides/4002.png"},
        {5, L"5.png", "cube_sides/5.png"},
        {6, L"6.png", "true_life/6.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        icon = root + L"media/icon/true_life/" + c.icon;
        hand->setItem(c.item);
        ASSERT_NE(nullptr, model());
        const std::string t = texture();
        EXPECT_EQ(std::string(c.textureEnd), t.substr(t.size() - std::min(t.size(), std::strlen(c.textureEnd))))
            << t;
    }
    EXPECT_EQ(L"media/obj/tools/fangkuai/CubeSides.X", cubeSidesMesh(L"media/obj/tools/fangkuai/Cube.X"));
    EXPECT_EQ(L"", cubeSidesPicture(L"media/icon/ui_true_life/4002.png"));
}

TEST_F(HandToolOnEngine, ActionsPlayOnceFromTheirFrameAndUnknownNamesDoNothing)
{
    const HandAction wave = hand->tools().at(HandTool::kHand).actions.at(L"Wave");
    ASSERT_LT(wave.startFrame, wave.endFrame);
    hand->playAction(L"Wave");
    EXPECT_EQ(wave.startFrame, model()->getStartFrame());
    EXPECT_EQ(wave.endFrame, model()->getEndFrame());
    EXPECT_FLOAT_EQ(float(wave.currentFrame), model()->getFrameNr());
    EXPECT_FALSE(model()->getLoopMode());
    // Moved to the end so that the restart shows; otherwise the frame would still be the one just
    // set.
    model()->setCurrentFrame(float(wave.endFrame));
    hand->playAction(L"Wave");
    EXPECT_FLOAT_EQ(float(wave.currentFrame), model()->getFrameNr()) << "playing it again restarts it";

    hand->playAction(L"Dance");
    EXPECT_EQ(wave.startFrame, model()->getStartFrame()) << "a name no tool has changes nothing";
    EXPECT_EQ(wave.endFrame, model()->getEndFrame());
}

TEST_F(HandToolOnEngine, ARenewedLoopEndsAboutATenthOfASecondAfterTheLastRenewal)
{
    hand->playAction(L"Wave");
    // Ten rounds make 200 ms, twice the time a loop survives alone, so it is the renewal that
    // keeps it going.
    for (int i = 0; i < 10; ++i) {
        hand->loopAction();
        frames(20);
        ASSERT_TRUE(model()->getLoopMode()) << "renewed every frame, it keeps looping";
    }
    // The last round already ran a 20 ms frame after its loopAction, so the clock is 100 ms past
    // that call here and 140 ms past it after the next step.
    frames(80);
    EXPECT_TRUE(model()->getLoopMode()) << "80 ms after the last renewal";
    frames(40);
    EXPECT_FALSE(model()->getLoopMode()) << "past 100 ms the running pass is the last";
}

TEST_F(HandToolOnEngine, EatingLastsTwoSecondsAndAStopEndsItAtOnce)
{
    hand->playAction(L"Eat");
    hand->eatState();
    ASSERT_TRUE(hand->eating());
    // Checked on both sides of the limit: 1900 ms is 19 ticks, still eating, and 2100 ms lies past
    // the twentieth.
    run(1900);
    EXPECT_TRUE(hand->eating());
    run(200);
    EXPECT_FALSE(hand->eating()) << "20 ticks of 100 ms";
    EXPECT_EQ(0, ui.eatBarsHidden) << "a sequence that ran out leaves the bar to itself";

    hand->playAction(L"Eat");
    hand->eatState();
    run(500);
    // Set by hand so that the check after stopEat proves the loop was turned off there and was not
    // off already.
    model()->setLoopMode(true);
    hand->stopEat();
    EXPECT_FALSE(hand->eating());
    EXPECT_EQ(1, ui.eatBarsHidden);
    EXPECT_FALSE(model()->getLoopMode()) << "the animation stops looping at once";
    run(3000);
    EXPECT_EQ(1, ui.eatBarsHidden) << "the stopped timer stays stopped";

    hand->eatState();
    hand->setItem(5002);
    EXPECT_FALSE(hand->eating()) << "an item change ends eating";
}

TEST_F(HandToolOnEngine, WhileEatingTheLoopChewsPastTheLift)
{
    const HandAction eat = hand->tools().at(HandTool::kHand).actions.at(L"Eat");
    hand->playAction(L"Eat");
    hand->eatState();
    // Ten frames in, past the lift. One tick then moves the start of the loop to startFrame + 3
    // and the position to currentFrame + 3, so the opening three frames are not repeated: a start
    // of 20 would become 23. frames() is not called here, so the position is just what the tick
    // set.
    model()->setCurrentFrame(float(eat.startFrame + 10));
    run(100);
    EXPECT_EQ(eat.startFrame + 3, model()->getStartFrame());
    EXPECT_FLOAT_EQ(float(eat.currentFrame + 3), model()->getFrameNr());
    EXPECT_TRUE(model()->getLoopMode());
}

} // namespace
