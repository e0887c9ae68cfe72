// Our own scripts of the resource tree ("script/init.lua" and its mods) run
// on the host: the kinds they register, the door, the garden and the commands.
#include "ScriptFixture.h"

#include <sys/stat.h>

using namespace scripttest;

namespace {

class ShippedScripts : public ScriptHost {
protected:
    void SetUp() override
    {
        ScriptHost::SetUp();
        platform::setResourceRoot(testsupport::resourceDir() + "/");
        api->init();
    }
    bool exists(const std::wstring& path)
    {
        struct stat st {};
        return ::stat(wideToUtf8(path).c_str(), &st) == 0;
    }
};

} // namespace

TEST_F(ShippedScripts, RegisterTheGamesKindsWithoutErrors)
{
    EXPECT_TRUE(errors().empty());
    // Water, leaves, glass, ice and the plants let light through.
    for (int id : {8, 18, 20, 28, 9000, 6, 31, 32, 33, 34, 82, 83})
        EXPECT_TRUE(api->isTrans(id)) << id;
    for (int id : {1, 2, 5, 61})
        EXPECT_FALSE(api->isTrans(id)) << id;
    const std::pair<int, int> lights[] = {{40, 1}, {59, 1}, {60, 1}, {61, 2}, {85, 2}, {1, 0}, {8, 0}};
    for (const auto& l : lights)
        EXPECT_EQ(l.second, api->getLightLevel(l.first)) << l.first;

    // The torch's stick: every face replaced by a quad of its own.
    SubNodeRecord out[I_LuaApi::MaxSubNodes];
    std::int32_t count = 0;
    ASSERT_TRUE(api->getSubNodes(61, out, I_LuaApi::MaxSubNodes, &count));
    ASSERT_EQ(1, count);
    for (const SubNodeFace& f : out[0].faces) {
        EXPECT_TRUE(f.present && f.clear && !f.hide);
        EXPECT_EQ(4, f.vertexCount);
        EXPECT_EQ(6, f.indexCount);
        for (int v = 0; v < f.vertexCount; ++v) {
            EXPECT_GE(f.vertices[v * 9 + 0], 0.4375f);
            EXPECT_LE(f.vertices[v * 9 + 1], 0.625f);
            EXPECT_EQ(-1.f, f.vertices[v * 9 + 7]);
        }
    }
}

TEST_F(ShippedScripts, ADoorTakesItsUpperHalfAndOpensWithATap)
{
    // No room above: the placement is taken over (refused) with a tip.
    map.put(10, 21, 10, 1);
    EXPECT_TRUE(api->onReadyInsert(1000, 10, 20, 10, 10, 20, 12));
    ASSERT_EQ(1u, ui.tips.size());
    EXPECT_EQ(L"门的上方没有空间", ui.tips[0].first);
    EXPECT_FALSE(api->onReadyInsert(1000, 11, 20, 10, 10, 20, 12));

    map.put(11, 20, 10, 1000, oCube::Present, 2);
    EXPECT_TRUE(api->onCreate(1000, 11, 20, 10));
    runMs(10);
    EXPECT_EQ(std::vector<std::string>{"insert 11,21,10 t1001 d2 v0"}, edits);

    edits.clear();
    EXPECT_TRUE(api->onRightClick(1000, 11, 20, 10));
    EXPECT_EQ((std::vector<std::string>{"modify 11,20,10 t1002 d2 v0", "modify 11,21,10 t1003 d2 v0"}), edits);
    ASSERT_EQ(1u, sound.files.size());
    EXPECT_TRUE(exists(sound.files[0])) << "the door's sound is in the build: " << wideToUtf8(sound.files[0]);

    // Digging the lower half takes the upper one.
    edits.clear();
    map.put(11, 21, 10, 1003);
    EXPECT_TRUE(api->onRoundRemove(1002, 1003, {11, 20, 10}, {11, 21, 10}));
    EXPECT_TRUE(api->onRoundRemove(1, 1003, {12, 21, 10}, {11, 21, 10})) << "a side neighbour does not count";
    runMs(20);
    EXPECT_EQ(std::vector<std::string>{"remove 11,21,10"}, edits);
    EXPECT_TRUE(errors().empty());
}

TEST_F(ShippedScripts, TheGardenGrowsTreesAndCaneNearThePlayer)
{
    int guided = 0;
    ui.onGuideAction = [&](int id) { guided = id; };
    EXPECT_TRUE(api->onCreate(6, 3, 30, 4));
    EXPECT_TRUE(api->runCmd("grow"));
    ASSERT_GE(edits.size(), 2u);
    EXPECT_EQ("modify 3,30,4 t14 d0 v0", edits[0]);
    EXPECT_EQ("batch 3,33,4:14/0/0 3,32,4:14/0/0 3,31,4:14/0/0", edits[1]);
    EXPECT_EQ(14, guided) << "the guide hears of the trunk";
    runMs(5 * 17 + 5);
    EXPECT_EQ(2u + 17u, edits.size()) << "the crown, one leaf a tick";
    EXPECT_EQ(std::vector<int>{4}, sound.ids);

    // Nothing left to grow: the message box.
    edits.clear();
    EXPECT_TRUE(api->runCmd("grow"));
    EXPECT_TRUE(edits.empty());

    // Cane grows on the Core tick while the player (camera at 0, 0, 0) is near.
    map.put(5, 30, 5, 82);
    EXPECT_TRUE(api->onCreate(82, 5, 30, 5));
    api->startTimer();
    for (int t = 0; t < 600; ++t)
        runMs(50);
    EXPECT_EQ(std::vector<std::string>{"batch 5,31,5:82/0/0"}, edits);
    EXPECT_EQ(82, guided);
    EXPECT_TRUE(errors().empty());
}

TEST_F(ShippedScripts, WheatOnlyOnFarmlandAndFarmlandCoveredTurnsToDirt)
{
    map.put(1, 9, 1, 84);
    EXPECT_FALSE(api->onReadyInsert(83, 1, 10, 1, 0, 0, 0));
    EXPECT_TRUE(api->onReadyInsert(83, 2, 10, 1, 0, 0, 0));
    ASSERT_EQ(1u, ui.tips.size());
    EXPECT_EQ(L"小麦只能种在耕地上", ui.tips[0].first);

    EXPECT_TRUE(api->onRoundInsert(83, 84, {1, 10, 1}, {1, 9, 1}));
    EXPECT_TRUE(edits.empty());
    EXPECT_TRUE(api->onRoundInsert(1, 84, {1, 10, 1}, {1, 9, 1}));
    EXPECT_EQ(std::vector<std::string>{"modify 1,9,1 t3 d0 v0"}, edits);
}

TEST_F(ShippedScripts, WhereAmIReportsThePlayer)
{
    ui.hp = 20;
    EXPECT_TRUE(api->runCmd("whereami"));
    EXPECT_TRUE(errors().empty());
}
