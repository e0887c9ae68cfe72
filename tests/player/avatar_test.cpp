// Other players' avatars on recording model doubles: the equipment tables,
// one avatar's model, moves, dress, held items and lying down, and the
// manager's entries, level of detail and names.
#include "FigureFixture.h"

#include "base/SItem.h"
#include "core/config/JmlCodec.h"
#include "player/EquipTables.h"
#include "player/PlayerMgr.h"
#include "player/PlayerModel.h"

#include <cstring>
#include <limits>
#include <memory>

using namespace figuretest;

namespace {

// Builds small XML tables and announcements, feeds them to the equipment tables, to single avatars
// and to the avatar manager, and reads the outcome from the recording doubles. AvatarTest writes
// the files; a test then loads the tables or animations it depends on before it dresses or lays
// down an avatar. PlayerMgrTest adds a manager whose outside calls are hooks, started by make().
// The equipment tables live outside the avatars, so the fixture clears them before and after each
// test. Expected heights rest on two offsets: an announced y puts the feet 80 below it and the
// name plate 45 above it.
std::string toolEntry(int id, const std::string& texture, const std::string& pos, const std::string& extra = "")
{
    return "<tool><ID>" + std::to_string(id) + "</ID><MeshPath>media/obj/tools/" + std::to_string(id) +
           ".X</MeshPath><TextPath>" + texture + "</TextPath><equipPos>" + pos +
           "</equipPos><equipRot>0,90,0</equipRot>" + extra + "</tool>";
}

// Mesh and texture are bare file names because a set's pieces are looked up in the 装备 folder,
// unlike a held item's paths, which start at the root. The fixed position 1,2,3 is what the dress
// test later finds on the joint.
std::string piece(const std::string& joint, const std::string& mesh, const std::string& texture = "p.png")
{
    return "<piece><MeshPath>" + mesh + "</MeshPath><TextPath>" + texture + "</TextPath><bodypart>" + joint +
           "</bodypart><equipPos>1,2,3</equipPos><equipRot>4,5,6</equipRot><equipScale>1,1,1</equipScale></piece>";
}

std::string matchItem(int id, const std::string& pieces)
{
    return "<item><ID>" + std::to_string(id) + "</ID><EquipInfo>" + pieces + "</EquipInfo></item>";
}

playerEnterInfo enter(int id, const char* name, int sex = 1, pos_t<int> pos = {0, 0, 0})
{
    playerEnterInfo e;
    e.playerId = id;
    // strncpy fills the rest of the field with zeros, so a name shorter than the field is always
    // terminated; keep test names below its size.
    std::strncpy(e.name, name, sizeof e.name);
    e.sex = sex;
    e.pos = pos;
    return e;
}

class AvatarTest : public FigureFixture {
protected:
    void SetUp() override
    {
        FigureFixture::SetUp();
        equip::clear();
        file("tex.png", "x");
        file("media/obj/tools/装备/p.png", "x");
        // Three animations with separate frame ranges, so a start frame alone tells which one
        // plays: 0 is 站, 10 is 走 and 20 is 躺.
        file("media/obj/renwu/renwu.xml",
             "<m><animat_1><name>站</name><start>0</start><end>9</end><fps>10</fps></animat_1>"
             "<animat_2><name>走</name><start>10</start><end>19</end><fps>20</fps></animat_2>"
             "<animat_3><name>躺</name><start>20</start><end>29</end><fps>5</fps></animat_3></m>");
    }
    void TearDown() override
    {
        equip::clear();
        FigureFixture::TearDown();
    }
    // Tools.jml is stored encoded, so the text is transformed in place before it is written and
    // the loader has to decode it. match.xml below is written as plain XML.
    void tools(const std::string& entries)
    {
        std::string bytes = "<Tools>" + entries + "</Tools>";
        jml::transform(bytes);
        file("config/Tools/Tools.jml", bytes);
    }
    void match(const std::string& items) { file("config/Tools/match.xml", "<Tools>" + items + "</Tools>"); }
    // The common wardrobe: 4001 is a held tool, 5000 supplies the placement used for held cubes,
    // 6502 and 6614 are two-piece sets that serve as defaults, and 3001 covers three joints. The
    // files must be written before loadEquipTables, which reads them.
    void standardTables()
    {
        tools(toolEntry(4001, "tex.png", "0,10,5") + toolEntry(5000, "tex.png", "7,8,9"));
        match(matchItem(6502, piece("tui", "a.X") + piece("jiao", "b.X")) +
              matchItem(6614, piece("tui", "c.X") + piece("jiao", "d.X")) +
              matchItem(3001, piece("shen", "e.X") + piece("tui", "f.X") + piece("jiao", "g.X")));
        PlayerModel::loadEquipTables(wroot());
    }
    // Loads player 9 at the announced origin, so by the 80 offset its feet start at y -80. Tests
    // that depend on distance place it again first.
    std::unique_ptr<PlayerModel> avatar(int sex = 1)
    {
        auto m = std::make_unique<PlayerModel>(world.env(wroot()));
        m->load(enter(9, "walker", sex));
        return m;
    }
    // An unchecked downcast: it holds only because the models are created through the world's
    // environment, which hands out FakeSpirit doubles.
    static FakeSpirit* fake(I_Spirit* s) { return static_cast<FakeSpirit*>(s); }
};

TEST_F(AvatarTest, TheTablesReadEntriesInOrderAndSkipOnlyThoseMissingATexture)
{
    // Three kinds of entry: a complete one, one with a letter as its middle number, and one with
    // neither mesh nor vectors. Each has a texture that exists, so all three must be kept.
    tools(toolEntry(4001, "tex.png", "0,10,5") + toolEntry(4002, "tex.png", "1,x,3") +
          "<tool><ID>4003</ID><TextPath>tex.png</TextPath></tool>");
    match(matchItem(3001, piece("shen", "e.X") + piece("tui", "f.X") + piece("jiao", "g.X")));
    PlayerModel::loadEquipTables(wroot());
    const EquipInfo* held = equip::heldItem(4001);
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(vector3df(0, 10, 5), vector3df(held->equipPos[0], held->equipPos[1], held->equipPos[2]));
    EXPECT_EQ(wroot() + L"media/obj/tools/4001.X", held->meshPath);
    EXPECT_EQ(wroot() + L"tex.png", held->texturePath);
    // Malformed and absent vectors read 0 and the load goes on.
    ASSERT_NE(nullptr, equip::heldItem(4002));
    // In "1,x,3" only the bad component becomes 0; the numbers on both sides of it keep their
    // places.
    EXPECT_EQ(vector3df(1, 0, 3), vector3df(equip::heldItem(4002)->equipPos[0], equip::heldItem(4002)->equipPos[1],
                                            equip::heldItem(4002)->equipPos[2]));
    ASSERT_NE(nullptr, equip::heldItem(4003));
    EXPECT_EQ(0.f, equip::heldItem(4003)->equipRot[1]);

    const auto* set = equip::equipSet(3001);
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(3u, set->size());
    EXPECT_EQ(L"shen", (*set)[0].bodypart);
    // The pieces keep the file's order: shen, tui, jiao at indexes 0, 1 and 2.
    EXPECT_EQ(L"jiao", (*set)[2].bodypart);
    EXPECT_EQ(wroot() + L"media/obj/tools/装备/g.X", (*set)[2].meshPath);

    // A held item or a set whose texture is missing is skipped alone, and logged.
    equip::clear();
    // The bad entry stands between two good ones, so the checks on 4001 and 4003 show that loading
    // continues past it.
    tools(toolEntry(4001, "tex.png", "0,0,0") + toolEntry(4002, "gone.png", "0,0,0") +
          toolEntry(4003, "tex.png", "0,0,0"));
    // Only the second piece of 6502 lacks its texture. Its first piece is fine, yet the whole set
    // must go, while 3001 after it is still read.
    match(matchItem(6502, piece("tui", "a.X") + piece("jiao", "b.X", "gone.png")) +
          matchItem(3001, piece("shen", "e.X") + piece("tui", "f.X") + piece("jiao", "g.X")));
    // The predicate replaces the look at the disk: it answers true for a texture that exists, and
    // here only gone.png does not.
    const std::vector<std::wstring> skipped =
        equip::load(wroot(), [](const std::wstring& p) { return p.find(L"gone.png") == std::wstring::npos; });
    EXPECT_NE(nullptr, equip::heldItem(4001));
    EXPECT_EQ(nullptr, equip::heldItem(4002));
    EXPECT_NE(nullptr, equip::heldItem(4003));
    EXPECT_EQ(nullptr, equip::equipSet(6502)) << "half a set is not worn";
    ASSERT_NE(nullptr, equip::equipSet(3001));
    EXPECT_EQ(3u, equip::equipSet(3001)->size());
    ASSERT_EQ(2u, skipped.size());
    // The report lists held items before sets, so 4002 comes first and 6502 second.
    EXPECT_NE(std::wstring::npos, skipped[0].find(L"4002"));
    EXPECT_NE(std::wstring::npos, skipped[1].find(L"6502"));
}

TEST_F(AvatarTest, VectorTextsReadThreeNumbersAndZeroForTheRest)
{
    struct Case {
        const wchar_t* text;
        vector3df v;
    } cases[] = {{L"0,10,5", {0, 10, 5}},  {L"1.5,-2,3,9", {1.5f, -2, 3}}, {L"", {0, 0, 0}},
                 {L"4", {4, 0, 0}},        {L"a,b,c", {0, 0, 0}},          {L",,7", {0, 0, 7}},
                 {L"nan,inf,2", {0, 0, 2}}};
    for (const Case& c : cases) {
        // Filled with 9 beforehand, so a component that parseVector leaves unwritten would differ
        // from the expected 0. In the cases, a fourth number is dropped, empty fields still count
        // as places (",,7" gives 0, 0, 7), and nan and inf read as 0.
        float out[3] = {9, 9, 9};
        equip::parseVector(c.text, out);
        EXPECT_EQ(c.v, vector3df(out[0], out[1], out[2])) << std::string(c.text, c.text + std::wcslen(c.text));
    }
}

TEST_F(AvatarTest, TheModelsTextureFollowsTheSex)
{
    struct Case {
        int sex;
        const wchar_t* texture;
    } cases[] = {{0, L"renwu.png"}, {1, L"renwu.png"}, {2, L"renwu_nv.png"}, {3, nullptr}};
    // Sex 0 shares the texture of 1, and 2 has its own. For 3, a value outside these, no texture
    // may be set at all, which is why the test counts entries instead of comparing a path.
    for (const Case& c : cases) {
        auto m = avatar(c.sex);
        FakeSpirit* full = fake(m->fullModel());
        if (c.texture)
            EXPECT_EQ(wroot() + L"media/obj/renwu/" + c.texture, full->textures[0]) << c.sex;
        else
            EXPECT_EQ(0u, full->textures.count(0)) << "untextured";
        EXPECT_EQ(wroot() + L"media/obj/renwu/renwu.X", full->mesh);
        EXPECT_EQ(wroot() + L"media/obj/renwu/renwu2.X", fake(m->reducedModel())->mesh);
        EXPECT_TRUE(full->st.visible);
        EXPECT_FALSE(fake(m->reducedModel())->st.visible);
        EXPECT_EQ(L"type:player,id:9", full->st.name);
        EXPECT_EQ(L"walker", m->name);
    }
}

// An announced player stands where the announcement puts it, with its name
// over it at once; only far from the camera is the name hidden.
TEST_F(AvatarTest, AnAnnouncedPlayerStandsWhereItIsWithItsNameOverIt)
{
    struct Case {
        pos_t<int> at;
        bool named;
    } cases[] = {{{1000, 6580, 1000}, true}, {{1000, 6580, 3900}, true}, {{1000, 6580, 4100}, false}};
    // The camera is level with the avatar's feet (6580 - 80 = 6500), so only z separates them:
    // 3900 is 2900 away and keeps the name, 4100 is 3100 away and loses it. The limit lies between
    // the two.
    world.camera = {1000, 6500, 1000};
    for (const Case& c : cases) {
        PlayerModel m(world.env(wroot()));
        m.load(enter(9, "walker", 1, c.at));
        const vector3df feet(float(c.at.x), float(c.at.y - 80), float(c.at.z));
        EXPECT_EQ(feet, fake(m.fullModel())->st.pos);
        EXPECT_EQ(feet, fake(m.reducedModel())->st.pos);
        auto* tag = static_cast<FakeText*>(m.nameTag());
        EXPECT_EQ(L"walker", tag->text);
        EXPECT_EQ(vector3df(float(c.at.x), float(c.at.y + 45), float(c.at.z)), tag->st.pos);
        EXPECT_EQ(c.named, tag->isVisible()) << c.at.z;
    }
}

// Walks one avatar through steps that depend on each other: from x 1000 to 1250 is 250 and glides,
// from 1250 to 1600 is 350 and snaps, and the third stays at 1600 and only turns, which still
// counts as a glide. The yaw is the heading minus 90, so 180 gives 90. Reordering the cases
// changes the distances.
TEST_F(AvatarTest, PositionsGlideWhenNearAndSnapWhenFar)
{
    auto m = avatar();
    m->setPos(1000, 6580, 1000); // the model stands at 6500
    // Switched on by hand, so that the hidden plate at the end can only be the work of move().
    m->nameTag()->setVisible(true);
    struct Case {
        int x, heading;
        const char* how;
        float yaw;
    } cases[] = {{1250, 90, "glide 200", 0}, {1600, 0, "snap", -90}, {1600, 180, "glide 200", 90}};
    for (const Case& c : cases) {
        FakeSpirit* full = fake(m->fullModel());
        // The record is emptied before each case because the whole list is compared, not just its
        // last entry. Both models are brought to rest as well, so that a new step starts where the
        // last one ended.
        full->moves.clear();
        full->arrive();
        fake(m->reducedModel())->arrive();
        playerPos r;
        r.playerId = 9;
        r.action = 2;
        r.x = c.x;
        r.y = 6580;
        r.z = 1000;
        r.heading = c.heading;
        m->move(r);
        if (std::string(c.how) == "snap") {
            EXPECT_EQ(std::vector<std::string>{"drop"}, full->moves);
            EXPECT_EQ(vector3df(float(c.x), 6500, 1000), full->st.pos);
        } else {
            EXPECT_EQ(std::vector<std::string>{c.how}, full->moves);
        }
        EXPECT_EQ(vector3df(0, c.yaw, 0), full->st.rot);
        // The plate is at its new place at once, even while the model still glides there: 6580 +
        // 45 = 6625.
        EXPECT_EQ(vector3df(float(c.x), 6625, 1000), static_cast<FakeText*>(m->nameTag())->st.pos);
        EXPECT_EQ(L"走", m->action());
        EXPECT_TRUE(full->loop);
    }
    // Far from the camera the plate is hidden.
    world.camera = {9000, 6500, 1000};
    playerPos r;
    r.x = 1600, r.y = 6580, r.z = 1000, r.action = 1;
    m->move(r);
    EXPECT_FALSE(m->nameTag()->isVisible());
    EXPECT_EQ(L"站", m->action());
}

// Follows the joints through a change of clothes and of held items. Slot 1 emptied with item 0
// falls back to a default set that depends on the sex, slot 0 takes a set from the table, and slot
// -1 is the hand. The doubles keep each joint's history, so taking off shows as an empty mesh
// before the new one.
TEST_F(AvatarTest, EmptiedSlotsTakeTheDefaultPiecesAndHandsHoldItems)
{
    standardTables();
    auto m = avatar(2);
    FakeSpirit* full = fake(m->fullModel());
    m->equip(1, 0, 2);
    EXPECT_EQ((std::vector<std::wstring>{L"", wroot() + L"media/obj/tools/装备/c.X"}), full->joints["tui"])
        << "6502's pieces come off, 6614's go on";
    // A default piece wears the texture for the avatar's sex and not the p.png of its table entry;
    // 3001 below keeps its own.
    EXPECT_EQ(wroot() + L"media/obj/tools/装备/人装备/renwu_nv.png", full->jointTexture["jiao"]);
    EXPECT_EQ(vector3df(1, 2, 3), full->jointPos["jiao"]);

    m->equip(0, 3001, 2);
    EXPECT_EQ(wroot() + L"media/obj/tools/装备/e.X", full->lastJoint("shen"));
    EXPECT_EQ(wroot() + L"media/obj/tools/装备/p.png", full->jointTexture["shen"]) << "its own texture";

    m->equip(-1, 4001, 2);
    EXPECT_EQ(wroot() + L"media/obj/tools/4001.X", full->lastJoint("you_shou"));
    EXPECT_EQ(vector3df(0, 10, 5), full->jointPos["you_shou"]);
    EXPECT_EQ(vector3df(0, 90, 0), full->jointRot["you_shou"]);

    SItem dirt;
    std::wcscpy(dirt.iconPath, L"/icons/3.png");
    // The environment is copied and given its item lookup before the avatar is built from it. The
    // lookup reads dirt by reference, so dirt is declared before the avatar and outlives it.
    FigureEnv env = world.env(wroot());
    env.itemDef = [&](int id, SItem& out) {
        if (id != 3)
            return false;
        out = dirt;
        return true;
    };
    PlayerModel holder(env);
    holder.load(enter(10, "digger"));
    FakeSpirit* hand = fake(holder.fullModel());
    // Item 3 is not in the held-item table, so the item lookup decides: it is held as a cube with
    // its icon as the texture, placed by entry 5000 at 7,8,9.
    holder.equip(-1, 3, 1);
    EXPECT_EQ(wroot() + L"media/obj/tools/fangkuai/Cube.X", hand->lastJoint("you_shou"));
    EXPECT_EQ(L"/icons/3.png", hand->jointTexture["you_shou"]);
    EXPECT_EQ(vector3df(7, 8, 9), hand->jointPos["you_shou"]) << "the placement of any cube";
    holder.equip(-1, 4, 1); // unknown to the item table: unchanged
    EXPECT_EQ(wroot() + L"media/obj/tools/fangkuai/Cube.X", hand->lastJoint("you_shou"));
    holder.equip(-1, 0, 1);
    EXPECT_EQ(L"", hand->lastJoint("you_shou")) << "an empty hand";
    // Slot -2 does not exist and is ignored: the hand is still the one joint this avatar has
    // touched.
    holder.equip(-2, 0, 1);
    EXPECT_EQ(1u, hand->joints.size());
}

// The second and third numbers of the state are the maximum and the current value. Zero or less
// lays the avatar down, and while it lies moves are dropped; 50 of 100 is not enough to get up,
// 100 of 100 is.
TEST_F(AvatarTest, ZeroStateLaysTheAvatarDownUntilItIsFullAgain)
{
    // Without the loaded table the start frame 20 checked below would have no source: it is the
    // start of 躺 in the fixture's renwu.xml.
    PlayerModel::loadAnimations(wroot(), L"renwu");
    auto m = avatar();
    m->onObjStat({9, 100, 0, 0});
    EXPECT_TRUE(m->lying());
    EXPECT_EQ(L"躺", m->action());
    EXPECT_EQ(20, fake(m->fullModel())->first);
    EXPECT_EQ(std::vector<int>{2}, world.sounds);
    m->onObjStat({9, 100, -5, 0});
    EXPECT_EQ(std::vector<int>{2}, world.sounds) << "the death sound once";
    playerPos r;
    r.x = 100;
    m->move(r);
    EXPECT_TRUE(fake(m->fullModel())->moves.empty()) << "a lying avatar does not move";
    m->onObjStat({9, 100, 50, 0});
    EXPECT_TRUE(m->lying());
    m->onObjStat({9, 100, 100, 0});
    EXPECT_FALSE(m->lying());
    m->move(r);
    EXPECT_FALSE(fake(m->fullModel())->moves.empty());

    world.mapReady = false;
    world.sounds.clear();
    m->onObjStat({9, 100, 0, 0});
    EXPECT_TRUE(world.sounds.empty()) << "no sound before the map is shown";
}

class PlayerMgrTest : public AvatarTest {
protected:
    // Called by each test and not from SetUp, so that a test can first write the option file the
    // manager reads. The hooks are in place before init() runs. The text hook puts brackets around
    // the key, which makes a looked-up text easy to tell from a player's own name.
    void make()
    {
        mgr = std::make_unique<PlayerMgr>(world.env(wroot()));
        mgr->timerHook = [this] { return timers.createTimer(); };
        mgr->localPlayerId = [] { return 1; };
        mgr->addNearby = [this](int id, const std::wstring& name, int level) {
            nearby.push_back(std::to_wstring(id) + L" " + name + L" " + std::to_wstring(level));
        };
        mgr->text = [](const wchar_t* key) { return std::wstring(L"[") + key + L"]"; };
        mgr->init();
    }
    // The model in use, which may be the full or the reduced one; comparing it with full() shows
    // the level of detail. Both helpers dereference find(id) unchecked, so the player must be
    // known.
    FakeSpirit* current(int id) { return static_cast<FakeSpirit*>(mgr->find(id)->current()); }
    FakeSpirit* full(int id) { return static_cast<FakeSpirit*>(mgr->find(id)->fullModel()); }

    // Declared in the derived fixture, so it is destroyed before the base fixture's members, such
    // as the world its avatars draw on.
    std::unique_ptr<PlayerMgr> mgr;
    std::vector<std::wstring> nearby;
};

// Eight avatars compete for six full models. Ids 2 to 9 stand at x 800 to 3600 with their feet
// level with the camera, so 2 to 7 win and 8 and 9 get the reduced model. Two more avatars stand
// closer but must not use up a place, or 7 would lose its own.
TEST_F(PlayerMgrTest, TheNearestAvatarsUseTheFullModel)
{
    file("docs/user_option.xml", "<set><model><player_AN>0</player_AN></model></set>");
    make();
    EXPECT_EQ(6, mgr->playerAN()) << "0 becomes 6";
    for (int id = 2; id <= 9; ++id) {
        mgr->onPlayerEnter(enter(id, "p"));
        playerPos r;
        r.playerId = id;
        r.x = id * 400; // farther with every id; a snap from the origin
        r.y = 80;
        mgr->movePlayer(r);
    }
    mgr->onPlayerEnter(enter(20, "here", 1, {0, 80, 0})); // at the origin, where the camera is
    // Its feet are only 80 from the camera, so it would be first in line if hidden avatars were
    // counted.
    mgr->onPlayerEnter(enter(21, "gone"));
    mgr->onPlayerLeave(21);
    // Put on the reduced model by hand: if the pass treated distance 0 as nearest, it would switch
    // this avatar back to the full one.
    mgr->find(20)->setHighModel(false);
    runFor(3000);
    for (int id = 2; id <= 9; ++id) {
        EXPECT_EQ(id <= 7, current(id) == full(id)) << id;
        // Swapping models must leave the one now in use visible, whichever it is.
        EXPECT_TRUE(current(id)->st.visible) << id;
    }
    EXPECT_NE(current(20), full(20)) << "distance 0 keeps its model";
    EXPECT_EQ(current(21), full(21)) << "a hidden avatar takes no part";
    EXPECT_FALSE(current(21)->st.visible);
}

// Leaving only hides an avatar: its entry and its models stay, and moves for it are ignored.
// Entering again shows the same models at the new place with the new name, so the number of
// spirits made must not grow.
TEST_F(PlayerMgrTest, EnterLeaveAndEnterAgainReusesTheAvatar)
{
    make();
    mgr->onPlayerEnter(enter(5, "walker", 1, {100, 180, 100}));
    const std::size_t made = world.spirits.size();
    FakeSpirit* model = full(5);
    EXPECT_TRUE(model->selector);
    EXPECT_EQ(L"walker", mgr->getPlayerName(5));
    mgr->onPlayerLeave(5);
    EXPECT_FALSE(model->st.visible);
    EXPECT_FALSE(mgr->find(5)->nameTag()->isVisible());
    playerPos r;
    r.playerId = 5;
    r.x = 900;
    mgr->movePlayer(r);
    EXPECT_TRUE(model->moves.empty()) << "a hidden avatar keeps its place";

    mgr->onPlayerEnter(enter(5, "walker2", 1, {700, 880, 700}));
    EXPECT_EQ(made, world.spirits.size()) << "no new avatar";
    EXPECT_TRUE(model->st.visible);
    EXPECT_TRUE(mgr->find(5)->nameTag()->isVisible());
    EXPECT_EQ(vector3df(700, 800, 700), model->st.pos);
    EXPECT_FALSE(model->loop);
    EXPECT_EQ(L"walker2", static_cast<FakeText*>(mgr->find(5)->nameTag())->text);
    EXPECT_EQ(vector3df(700, 800, 700), mgr->getPlayerPos(5));
}

// Unlike leaving, going offline drops the entry and takes both models and the plate out of the
// scene. It must also leave the level-of-detail list, which would otherwise refer to an avatar
// that is gone.
TEST_F(PlayerMgrTest, GoingOfflineRemovesTheAvatarFromTheScene)
{
    make();
    mgr->onPlayerEnter(enter(5, "walker"));
    mgr->onPlayerOffline(5);
    EXPECT_EQ(nullptr, mgr->find(5));
    ASSERT_EQ(2u, world.spirits.size());
    EXPECT_TRUE(world.spirits[0]->st.removed && world.spirits[1]->st.removed);
    ASSERT_EQ(1u, world.texts.size());
    EXPECT_TRUE(world.texts[0]->st.removed) << "the name plate goes too";
    EXPECT_EQ(0u, mgr->lodCount());
}

TEST_F(PlayerMgrTest, OfflineTwiceBeforeAPassLeavesNoEntryOfADeletedAvatar)
{
    make();
    mgr->onPlayerEnter(enter(5, "walker", 1, {300, 80, 0}));
    mgr->onPlayerOffline(5);
    mgr->onPlayerEnter(enter(5, "walker", 1, {300, 80, 0}));
    mgr->onPlayerOffline(5);
    mgr->onPlayerEnter(enter(6, "other", 1, {400, 80, 0}));
    // Called directly instead of through the timer, so no pass runs between the two rounds of
    // entering and going offline. Of 5, 5 and 6 only 6 may remain listed; the return of 5 then
    // makes two.
    mgr->updateLod(); // reads every listed avatar: none may be deleted
    EXPECT_EQ(1u, mgr->lodCount());
    mgr->onPlayerEnter(enter(5, "back", 1, {300, 80, 0}));
    EXPECT_EQ(2u, mgr->lodCount());
    EXPECT_EQ(L"back", mgr->getPlayerName(5));
}

// The server's coordinates are checked before any offset is added to them.
TEST_F(PlayerMgrTest, PlacesOffTheWorldAreIgnored)
{
    make();
    // The extremes of int are where an offset would overflow: low - 80 and far + 45 do not fit. A
    // check made after the arithmetic would come too late.
    const int low = std::numeric_limits<int>::min(), far = std::numeric_limits<int>::max();
    for (const pos_t<int>& p : {pos_t<int>{100, low, 100}, pos_t<int>{low, 80, 100}, pos_t<int>{100, far, far}})
        mgr->onPlayerEnter(enter(7, "far", 1, p));
    EXPECT_EQ(nullptr, mgr->find(7)) << "no avatar off the world";

    mgr->onPlayerEnter(enter(5, "walker", 1, {100, 180, 100}));
    // The second entry takes the path for a player already known, and the third shows that a bad
    // place on that path leaves the feet at 180 - 80 = 100.
    mgr->onPlayerEnter(enter(5, "walker", 1, {100, 180, 100})); // known: placed
    mgr->onPlayerEnter(enter(5, "walker", 1, {100, low, 100}));
    FakeSpirit* model = full(5);
    EXPECT_EQ(vector3df(100, 100, 100), model->st.pos) << "an entry off the world keeps the avatar's place";
    model->moves.clear();
    playerPos r;
    r.playerId = 5;
    // One bad coordinate is enough to drop the whole move, and -1 already lies off the world.
    for (const pos_t<int>& p : {pos_t<int>{100, low, 100}, pos_t<int>{far, 180, 100}, pos_t<int>{100, 180, -1}}) {
        r.x = p.x;
        r.y = p.y;
        r.z = p.z;
        mgr->movePlayer(r);
    }
    EXPECT_TRUE(model->moves.empty());
    EXPECT_EQ(vector3df(100, 100, 100), model->st.pos);
    // Any heading turns the avatar.
    r.x = 100;
    r.y = 180;
    r.z = 100;
    r.heading = low;
    mgr->movePlayer(r);
    // The heading becomes a float before 90 is taken off; in int the subtraction would overflow at
    // this value.
    EXPECT_FLOAT_EQ(float(low) - 90.f, model->st.rot.Y);
}

TEST_F(PlayerMgrTest, NamesPositionsAndAttributesOfKnownPlayersOnly)
{
    make();
    EXPECT_EQ(L"[set.远方玩家]", mgr->getPlayerName(3));
    EXPECT_EQ(vector3df(0, 0, 0), mgr->getPlayerPos(3));
    mgr->onPlayerInfo(3, L"山", 4);
    mgr->onPlayerHold(3, -1, 4001);
    mgr->onObjStat({3, 100, 0, 0});
    mgr->onPlayerLeave(3);
    mgr->onPlayerOffline(3);
    EXPECT_TRUE(nearby.empty());
    EXPECT_TRUE(world.spirits.empty());

    mgr->onPlayerEnter(enter(-4, "ghost"));
    EXPECT_TRUE(world.spirits.empty()) << "a negative id is ignored";

    mgr->onPlayerEnter(enter(3, "walker"));
    FakeText* tag = static_cast<FakeText*>(mgr->find(3)->nameTag());
    // The 山 sent before the player entered was not kept: the plate shows the bare name until the
    // information comes again.
    EXPECT_EQ(L"walker", tag->text);
    mgr->onPlayerInfo(3, L"山", 4);
    EXPECT_EQ(L"<山>walker", tag->text);
    // The nearby list gets the plain name and the level, without the prefix shown on the plate.
    EXPECT_EQ(std::vector<std::wstring>{L"3 walker 4"}, nearby);

    world.sky = 0;
    mgr->setAllLight(89);
    EXPECT_NEAR(0.794f, full(3)->brightness, 0.001f);
    mgr->hideAll();
    EXPECT_FALSE(current(3)->st.visible);
    EXPECT_FALSE(tag->isVisible());
}

} // namespace
