// The newbie guide: its start, its step check and the steps of the guide table.
#include "ScriptFixture.h"

#include "ui/guide/NewbieGuide.h"

using namespace scripttest;

namespace {

// Drives CNewbieGuide with step lists made by hand, from a table written on the spot and from the
// shipped one. A block id enters through checkStep or through a script's batch insert, and what
// the guide then tells its step callback is kept as Report values and compared in order. The last
// test only loads the shipped table and opens its pictures.
struct Report {
    int kind, id, count;
    bool named;
    bool operator==(const Report& o) const
    {
        return kind == o.kind && id == o.id && count == o.count && named == o.named;
    }
};

std::shared_ptr<GuideStep> waitingFor(int id)
{
    auto s = std::make_shared<GuideStep>();
    s->condition = std::make_shared<GuideCondition>(GuideCondition{0, id});
    return s;
}

} // namespace

TEST(NewbieGuide, StartsEmptyAndReportsItsStartOnce)
{
    CNewbieGuide g;
    EXPECT_EQ(1024, g.designWidth);
    EXPECT_EQ(768, g.designHeight);
    EXPECT_FALSE(g.active);
    EXPECT_TRUE(g.steps.empty());
    g.begin(); // no callback: nothing to report to
    std::vector<Report> reports;
    // Reduces the name pointer to whether one came, so reports compare by value and hold no
    // pointer past the call.
    g.stepCallback = [&](int k, int i, int c, const char* n) { reports.push_back({k, i, c, n != nullptr}); };
    g.begin();
    EXPECT_EQ((std::vector<Report>{{0, 0, 1, false}}), reports);
}

TEST(NewbieGuide, OnlyTheCurrentStepsIdCompletesIt)
{
    struct Case {
        bool active;
        std::vector<std::shared_ptr<GuideStep>> steps;
        int id;
        bool done;
    };
    // Besides the plain match, an inactive guide, an empty list and a step given no condition must
    // stay undone, the last even for id 0. Id 12 of the second step does not count while the first
    // still waits for 5.
    const Case cases[] = {
        {true, {waitingFor(12)}, 12, true},
        {true, {waitingFor(12)}, 13, false},
        {false, {waitingFor(12)}, 12, false},
        {true, {}, 12, false},
        {true, {std::make_shared<GuideStep>()}, 0, false},
        {true, {waitingFor(5), waitingFor(12)}, 12, false},
    };
    for (const Case& c : cases) {
        CNewbieGuide g;
        g.active = c.active;
        g.steps.assign(c.steps.begin(), c.steps.end());
        g.checkStep(c.id);
        EXPECT_EQ(c.done, g.stepDone) << c.id;
    }
}

TEST_F(ScriptHost, TheGuideFollowsItsTableThroughTheScriptsBlocks)
{
    const std::string table = root_ + "guide.xml";
    // The unnamed stream closes at the end of this statement, so the table is complete on disk
    // before the guide loads it.
    std::ofstream(table) << "<guide><step id=\"1\" block=\"14\" picture=\"phoneUI/guide/step1.png\"/>"
                            "<step id=\"2\" block=\"82\" picture=\"phoneUI/guide/step2.png\"/></guide>";
    std::vector<Report> reports;
    auto guide = startNewbieGuide(
        ui,
        [&](int k, int i, int c, const char* n) {
            reports.push_back({k, i, c, n != nullptr});
        },
        utf8ToWide(table));
    ASSERT_TRUE(guide->active);
    ASSERT_EQ(2u, guide->steps.size());
    EXPECT_EQ(L"phoneUI/guide/step1.png", guide->current()->picture);
    EXPECT_EQ((std::vector<Report>{{0, 0, 1, false}}), reports);

    start("");
    ASSERT_TRUE(run("Map.insert_more_block({id = 82})")); // not this step's block
    EXPECT_EQ(1u, reports.size());
    // Arguments are handed on last first, so the 14 in front is not the block the guide goes by;
    // the swapped call below completes the step.
    ASSERT_TRUE(run("Map.insert_more_block({id = 14}, {id = 5})"));
    EXPECT_EQ(1u, reports.size()) << "the first block handed to the map is 5";
    ASSERT_TRUE(run("Map.insert_more_block({id = 5}, {id = 14})"));
    EXPECT_EQ((std::vector<Report>{{0, 0, 1, false}, {0, 1, 1, false}}), reports);
    EXPECT_EQ(L"phoneUI/guide/step2.png", guide->current()->picture);
    ASSERT_TRUE(run("Map.insert_more_block({id = 82})"));
    EXPECT_EQ(3u, reports.size());
    EXPECT_FALSE(guide->active) << "after the last step";
    EXPECT_EQ(nullptr, guide->current());
}

TEST(NewbieGuide, TheShippedTableAndPicturesExist)
{
    const std::string bin = testsupport::resourceDir() + "/";
    CNewbieGuide g;
    ASSERT_EQ(2, g.loadSteps(utf8ToWide(bin + "config/newbie_guide.xml")));
    for (const auto& step : g.steps)
        for (const char* lang : {"chinese/", "english/"}) {
            const std::string path = bin + "media/ui/" + lang + wideToUtf8(step->picture);
            std::ifstream in(path, std::ios::binary);
            // Zeroed, so a missing or short file compares unequal instead of leaving uninitialised
            // bytes to compare.
            char sig[4] = {};
            in.read(sig, 4);
            EXPECT_EQ(std::string("\x89PNG", 4), std::string(sig, 4)) << path;
        }
}
