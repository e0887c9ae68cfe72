// The main quests' logic: the tables, the progress each event kind makes, the
// bag recount, the task line and reward texts, the claim and its tip, and the
// description's wrap rule.
#include "QuestFixture.h"

#include "core/config/JmlCodec.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace questtest;

namespace {

void writeJml(const std::string& path, std::string xml)
{
    jml::transform(xml);
    std::ofstream(path, std::ios::binary) << xml;
}

struct Event {
    int kind, id, count;
    const char* name;
};

} // namespace

TEST_F(QuestTest, TheShippedChainHasItsTablesNamesAndPictures)
{
    // A dozen and more tasks, every kind a player meets on the way.
    ASSERT_GE(task_->tasks.size(), 12u);
    std::set<int> kinds;
    for (const auto& [id, t] : task_->tasks) {
        kinds.insert(t.type);
        EXPECT_FALSE(t.description.empty()) << id;
        EXPECT_GT(t.itemNum, 0) << id;
    }
    EXPECT_EQ((std::set<int>{0, 1, 2, 3, 4, 5, 6}), kinds);
    EXPECT_EQ(2, task_->tasks.at(101).type);
    EXPECT_EQ(L"狼", task_->monsterNames.at(2));
    EXPECT_EQ(L"幽暗森林", task_->copyNames.at(L"forest01"));
    EXPECT_EQ(L"勇者竞技场", task_->activityCopyNames.at(L"arena01"));
    // The English chain has the same rows.
    Task en;
    en.loadTables(utf8ToWide(testsupport::resourceDir()) + L"/config/", true);
    ASSERT_EQ(task_->tasks.size(), en.tasks.size());
    for (const auto& [id, t] : task_->tasks) {
        EXPECT_EQ(t.type, en.tasks.at(id).type) << id;
        EXPECT_EQ(t.itemId, en.tasks.at(id).itemId) << id;
        EXPECT_NE(t.description, en.tasks.at(id).description) << id;
    }
    for (const char* lang : {"chinese", "english"})
        for (const char* pic : {"任务.png", "完成任务.png", "完成任务2.png", "透明1.png", "透明2.png"}) {
            std::ifstream in(testsupport::resourceDir() + "/media/ui/" + lang + "/任务/" + pic, std::ios::binary);
            char sig[4] = {};
            in.read(sig, 4);
            EXPECT_EQ(std::string("\x89PNG", 4), std::string(sig, 4)) << lang << "/" << pic;
        }
}

TEST_F(QuestTest, TablesReadMissingNumbersAsZeroAndAMissingAwardAsNone)
{
    const std::string dir = testsupport::makeTempDir() + "/";
    writeJml(dir + "maintask.jml",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><task>"
             "<a id=\"1\" type=\"2\" item_id=\"5\" item_num=\"x3\" award_exp=\"7\" description=\"d1\"/>"
             "<b id=\"2\" type=\"5\" item_num=\"1\" copy_code=\"c1\" award_id=\"6\" award_num=\"2\"/>"
             "<a id=\"1\" type=\"6\" item_id=\"9\" item_num=\"4\" award_id=\"-1\" description=\"again\"/></task>");
    writeJml(dir + "maintask_en.jml", "<?xml version=\"1.0\"?><task><a id=\"1\" type=\"3\"/></task>");
    writeJml(dir + "monster.jml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><monster><m id=\"4\" name=\"羊\"/></monster>");
    writeJml(dir + "terrain_copy.jml",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><terrain><c id=\"1\" copy_code=\"c1\" copy_name=\"洞\"/></terrain>");
    writeJml(dir + "activity.jml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><r><copy_code>a1</copy_code>"
                                   "<name>场</name><other>x</other></r></root>");
    Task t;
    t.loadTables(utf8ToWide(dir), false);
    ASSERT_EQ(2u, t.tasks.size());
    EXPECT_EQ(6, t.tasks[1].type) << "a repeated id overwrites the row";
    EXPECT_EQ(L"again", t.tasks[1].description);
    EXPECT_EQ(0, t.tasks[2].itemId) << "missing";
    EXPECT_EQ(L"c1", t.tasks[2].copyCode);
    EXPECT_EQ(6, t.tasks[2].awardId);
    EXPECT_EQ(L"洞", t.copyNames[L"c1"]);
    EXPECT_EQ(L"场", t.activityCopyNames[L"a1"]);
    EXPECT_EQ(L"羊", t.monsterNames[4]);

    writeJml(dir + "maintask.jml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><task>"
                                   "<a id=\"7\" type=\"2\" item_id=\"5\" item_num=\"x3\" award_exp=\"7\"/></task>");
    delete block_.configCache; // the file changed under the same name
    block_.configCache = nullptr;
    Task bare;
    bare.loadTables(utf8ToWide(dir), false);
    ASSERT_EQ(1u, bare.tasks.count(7));
    EXPECT_EQ(0, bare.tasks[7].itemNum) << "not a number";
    EXPECT_EQ(-1, bare.tasks[7].awardId) << "a row without a reward item has none, not item 0";
    // The texts of such a task: experience only, in the panel and in the tip.
    task_->tasks = bare.tasks;
    fillHooks();
    EXPECT_EQ(L"经验7\u3000\u3000", task_->buildRewardText(7));
    task_->setActive(1);
    task_->setCurrentTask(7);
    task_->refreshTaskText();
    ASSERT_TRUE(task_->claimable()) << "0 of 0 is done";
    ASSERT_TRUE(task_->showPanel(true));
    task_->completeTask();
    EXPECT_EQ(L"获得经验值x7", task_->rewardTip());
}

TEST_F(QuestTest, EachEventKindCountsOnlyItsOwnTarget)
{
    struct Case {
        const char* what;
        TaskInfo task;
        int start; // progress before the events
        std::vector<Event> events;
        int progress;
        bool claimable;
    };
    const Case cases[] = {
        {"place: the fifth plank completes", row(2, 8001, 5), 4, {{2, 8001, 1, nullptr}}, 5, true},
        {"place: past the amount", row(2, 8001, 5), 4, {{2, 8001, 1, nullptr}, {2, 8001, 1, nullptr}}, 6, true},
        {"place: another item", row(2, 8001, 5), 0, {{2, 5, 1, nullptr}}, 0, false},
        {"kill: the creature kind", row(3, 2, 3), 0, {{3, 2, 1, nullptr}, {3, 4, 1, nullptr}}, 1, false},
        {"use: the item", row(6, 6101, 1), 0, {{6, 6101, 1, nullptr}}, 1, true},
        {"a kill while the task is a use", row(6, 6101, 1), 0, {{3, 6101, 1, nullptr}}, 0, false},
        {"kind 7 is no kind", row(6, 6101, 1), 0, {{7, 6101, 1, nullptr}}, 0, false},
        {"newbie guide: any id", row(0, 0, 2), 0, {{0, 0, 1, nullptr}, {0, 14, 1, nullptr}}, 2, true},
        {"copy: a map jump outside a copy", row(5, 0, 1, -1, 0, 10, 0, L"forest01"), 0, {{5, -1, 0, nullptr}}, 0,
         false},
        {"copy: another copy", row(5, 0, 1, -1, 0, 10, 0, L"forest01"), 0, {{5, -1, 1, "cave01"}}, 0, false},
        {"copy: entered, and not twice", row(5, 0, 1, -1, 0, 10, 0, L"forest01"), 0,
         {{5, -1, 1, "forest01"}, {5, -1, 1, "forest01"}}, 1, true},
        {"copy: the code compared as GBK bytes", row(5, 0, 1, -1, 0, 10, 0, L"森林"), 0, {{5, -1, 1, "\xc9\xad\xc1\xd6"}},
         1, true},
    };
    fillHooks();
    task_->copyNames[L"森林"] = L"森林副本";
    task_->setActive(1);
    // Each case follows the last on the same task module, as tasks follow
    // each other: a task replaced while claimable leaves the next one undone.
    for (const Case& c : cases) {
        task_->tasks[900] = c.task;
        task_->setCurrentTask(900);
        task_->refreshTaskText();
        for (int i = 0; i < c.start; ++i)
            task_->onTaskEvent(c.task.type, c.task.itemId, 1, nullptr);
        for (const Event& e : c.events)
            task_->onTaskEvent(e.kind, e.id, e.count, e.name);
        EXPECT_EQ(c.progress, task_->progress()) << c.what;
        EXPECT_EQ(c.claimable, task_->claimable()) << c.what;
        const std::wstring text = line();
        const bool done = text.size() >= 3 && text.compare(text.size() - 3, 3, L"已完成") == 0;
        EXPECT_EQ(c.claimable, done) << c.what << ": " << wideToUtf8(text);
        task_->setCurrentTask(-1); // the next case starts afresh
        task_->refreshTaskText();
    }
}

TEST_F(QuestTest, TheTaskLineNamesKindTargetAndProgress)
{
    fillHooks();
    task_->setActive(1);
    task_->tasks[901] = row(2, 5, 5);
    task_->setCurrentTask(901);
    task_->refreshTaskText();
    EXPECT_EQ(L"任务摆放木板 0/5", line()) << "the item's own name from the item texts";
    EXPECT_EQ(L"点击查看任务描述", std::wstring(task_->hintText()->getText()));
    task_->tasks[902] = row(3, 2, 3);
    task_->setCurrentTask(902);
    task_->refreshTaskText();
    EXPECT_EQ(L"任务击杀狼 0/3", line());
    task_->tasks[903] = row(3, 99, 3);
    task_->setCurrentTask(903);
    task_->refreshTaskText();
    EXPECT_EQ(L"任务", line()) << "a creature without a name: no text";
    task_->tasks[904] = row(5, 0, 1, -1, 0, 10, 0, L"arena01");
    task_->setCurrentTask(904);
    task_->refreshTaskText();
    EXPECT_EQ(L"任务完成勇者竞技场副本 0/1", line()) << "an activity copy when no dungeon copy has the code";
    task_->tasks[905] = row(0, 0, 1);
    task_->setCurrentTask(905);
    task_->refreshTaskText();
    EXPECT_EQ(1, guides) << "a newbie task starts the guide";
    EXPECT_EQ(L"任务请完成新手任务", line());

    // A task the table does not hold: line and panel go; events still count
    // against the last known kind and item, and the texts stay empty.
    task_->setCurrentTask(999);
    task_->refreshTaskText();
    EXPECT_EQ(nullptr, task_->lineText());
    EXPECT_FALSE(task_->showPanel(true));
    EXPECT_FALSE(task_->showTaskText(true));
    EXPECT_FALSE(task_->eventTouch(true, 100, 170));
    task_->onTaskEvent(0, 0, 1, nullptr);
    EXPECT_EQ(1, task_->progress());
    EXPECT_EQ(L"", task_->buildTaskLine(999));
}

TEST_F(QuestTest, BagTasksFollowTheBagEverySecondUntilTheClaimOrAnotherKind)
{
    fillHooks();
    task_->setActive(1);
    task_->tasks[910] = row(1, 14, 10);
    task_->tasks[911] = row(2, 5, 5);
    task_->tasks[912] = row(4, 19, 1);
    bag_.counts[14] = 12;
    task_->setCurrentTask(910);
    task_->refreshTaskText();
    EXPECT_EQ(12, task_->progress()) << "counted at once";
    EXPECT_TRUE(task_->claimable());
    EXPECT_EQ(L"任务收集原木 12/10已完成", line());
    bag_.counts[14] = 9;
    runFor(1000);
    EXPECT_EQ(9, task_->progress());
    EXPECT_FALSE(task_->claimable()) << "a bag count can fall below the amount again";
    EXPECT_EQ(L"任务收集原木 9/10", line());

    // The server replaces the task without a claim: the new place task's
    // count is its own, not the bag's every second.
    task_->setCurrentTask(911);
    task_->refreshTaskText();
    EXPECT_FALSE(task_->recounting());
    task_->onTaskEvent(2, 5, 1, nullptr);
    runFor(3000);
    EXPECT_EQ(1, task_->progress());
    EXPECT_EQ(L"任务摆放木板 1/5", line());

    // A craft task counts the bag too; its claim stops the count.
    bag_.counts[19] = 1;
    task_->setCurrentTask(912);
    task_->refreshTaskText();
    EXPECT_TRUE(task_->recounting());
    ASSERT_TRUE(task_->showPanel(true));
    task_->completeTask();
    EXPECT_FALSE(task_->recounting());
    bag_.counts[19] = 0;
    runFor(2000);
    EXPECT_EQ(1, task_->progress());
}

TEST_F(QuestTest, TheClaimSendsTheIdAndTheNextTaskShowsTheRewardTip)
{
    task_->setActive(1);
    task_->tasks[920] = row(2, 5, 1, 6101, 3, 20, 15);
    task_->setCurrentTask(920);
    task_->refreshTaskText();
    task_->onTaskEvent(2, 5, 1, nullptr);
    ASSERT_TRUE(task_->claimable());
    task_->completeTask();
    EXPECT_TRUE(net_.claims.empty()) << "only from the open panel";
    // No hooks filled: none is called.
    ASSERT_TRUE(task_->showPanel(true));
    task_->completeTask();
    EXPECT_EQ(std::vector<int>{920}, net_.claims);
    EXPECT_FALSE(task_->claimable());
    EXPECT_TRUE(task_->rewardTipPending());
    task_->completeTask();
    EXPECT_EQ(1u, net_.claims.size()) << "claimed once";
    task_->setCurrentTask(920);
    EXPECT_FALSE(task_->rewardTipPending());

    fillHooks();
    task_->setCurrentTask(920);
    task_->refreshTaskText();
    task_->onTaskEvent(2, 5, 1, nullptr);
    task_->completeTask();
    EXPECT_EQ(L"获得经验值x20\u3000item6101x3\u3000美刀15", task_->rewardTip());
    EXPECT_EQ(L"经验20\u3000\u3000物品苹果x3\n美刀15", task_->buildRewardText(920));
    EXPECT_TRUE(task_->isOpen()) << "any task but 107 leaves the panel open";
    EXPECT_TRUE(hud.empty());
    EXPECT_TRUE(tips.empty()) << "the tip waits for the next task";
    task_->setCurrentTask(920); // the same id again: progress starts over
    EXPECT_EQ(0, task_->progress());
    ASSERT_EQ(1u, tips.size());
    EXPECT_EQ(task_->rewardTip(), tips[0].first);
    EXPECT_EQ(3000, tips[0].second);

    // Task 107 closes the panel and brings the HUD back.
    task_->tasks[107] = row(6, 6101, 1);
    task_->setCurrentTask(107);
    task_->refreshTaskText();
    task_->onTaskEvent(6, 6101, 1, nullptr);
    task_->completeTask();
    EXPECT_EQ(std::vector<bool>{true}, hud);
    EXPECT_FALSE(task_->isOpen());
}

TEST(TaskWrap, LinesOfTheBoxWidthAndSpacesByLanguage)
{
    struct Case {
        const char* what;
        std::wstring text;
        bool chinese;
        std::wstring wrapped;
    };
    const std::wstring fifty(50, L'字');
    const Case cases[] = {
        {"50 Chinese characters: 21, 21, 8", fifty, true,
         std::wstring(21, L'字') + L"\n" + std::wstring(21, L'字') + L"\n" + std::wstring(8, L'字')},
        {"a space in Chinese becomes the break", L"ab cd", true, L"ab\ncd"},
        {"a space in English stays", L"ab cd", false, L"ab cd"},
        {"English words of up to 20 letters: no breaks",
         L"abcdefghijklmnopqrstu abcdefghijklmnopqrst abcdefghijklmnopqrst", false,
         L"abcdefghijklmnopqrstu abcdefghijklmnopqrst abcdefghijklmnopqrst"},
        {"a longer English word is cut", std::wstring(23, L'a'), false, std::wstring(21, L'a') + L"\naa"},
        {"empty", L"", true, L""},
        {"a closing mark never starts a line: the character it closes goes down with it",
         std::wstring(21, L'字') + L"，好", true, std::wstring(20, L'字') + L"\n字，好"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.wrapped, Task::wrapText(c.text, 394, 18, c.chinese)) << c.what;
    // At most 1023 characters, breaks included.
    EXPECT_EQ(1023u, Task::wrapText(std::wstring(5000, L'字'), 394, 18, true).size());
    EXPECT_EQ(L"a\nb", Task::wrapText(L"ab", 5, 18, true)) << "a box narrower than a character: one a line";
}

TEST_F(QuestTest, TheCountMadeIsKeptWithTheAccountOnItsServerAcrossEntriesAndStarts)
{
    // The server names the task again at every map entry and start, with no
    // count: what the player counted stays, for that account on that game
    // server of the list alone (the same account on another server is another
    // character, whose task may have the same id).
    PlugContext* ctx = Plug::context();
    std::wstring saved = ctx->writableDir;
    const std::string dir = testsupport::makeTempDir() + "/";
    std::wcsncpy(ctx->writableDir, utf8ToWide(dir).c_str(), 511);
    fillHooks();
    task_->tasks[920] = row(2, 5, 5);
    task_->tasks[922] = row(1, 6001, 4);
    net_.account = L"101";
    server_.name = L"本地世界";
    task_->setActive(1);
    task_->setCurrentTask(920);
    for (int i = 0; i < 6; ++i)
        task_->onTaskEvent(2, 5, 1, nullptr);
    ASSERT_EQ(6, task_->progress());

    struct Step {
        const char* what;
        const wchar_t* account;
        const wchar_t* server;
        bool newStart; // a new Task, as after the program started again
        int task;
        int progress;
    };
    const Step steps[] = {
        {"a map entry names it again", L"101", L"本地世界", false, 920, 6},
        {"a new start", L"101", L"本地世界", true, 920, 6},
        {"another account has its own count", L"202", L"本地世界", false, 920, 0},
        {"and the first its own again", L"101", L"本地世界", true, 920, 6},
        {"the same account on another server of the list", L"101", L"新手村", true, 920, 0},
        {"a name that differs only by a space", L"101", L"本地 世界", true, 920, 0},
        {"back on the first server", L"101", L"本地世界", true, 920, 6},
        {"a bag task counts the bag, not the kept count", L"101", L"本地世界", false, 922, 3},
        {"a task handed out anew starts at 0", L"101", L"本地世界", false, 920, 0},
    };
    bag_.counts[6001] = 3;
    for (const Step& s : steps) {
        net_.account = s.account;
        server_.name = s.server;
        if (s.newStart) {
            task_ = std::make_unique<Task>();
            task_->start();
            fillHooks();
            task_->tasks[920] = row(2, 5, 5);
            task_->tasks[922] = row(1, 6001, 4);
            task_->setActive(1);
        }
        task_->setCurrentTask(s.task);
        task_->refreshTaskText();
        EXPECT_EQ(s.progress, task_->progress()) << s.what;
    }
    // The other server's character counts the same task on its own: its
    // count is not the first server's, nor the first's its.
    server_.name = L"新手村";
    task_->setCurrentTask(920);
    for (int i = 0; i < 2; ++i)
        task_->onTaskEvent(2, 5, 1, nullptr);
    server_.name = L"本地世界";
    task_->setCurrentTask(920);
    for (int i = 0; i < 3; ++i)
        task_->onTaskEvent(2, 5, 1, nullptr);
    for (auto [server, count] : {std::pair{L"新手村", 2}, {L"本地世界", 3}}) {
        server_.name = server;
        task_ = std::make_unique<Task>();
        task_->start();
        fillHooks();
        task_->tasks[920] = row(2, 5, 5);
        task_->setActive(1);
        task_->setCurrentTask(920);
        EXPECT_EQ(count, task_->progress()) << "a new start on " << wideToUtf8(server);
    }

    // The newbie task is counted by its guide, which tells its steps again
    // as it resumes at the entry: nothing kept is added to them.
    task_->tasks[923] = row(0, 0, 2);
    task_->setCurrentTask(923);
    task_->onTaskEvent(0, -1, 1, nullptr);
    task_->setCurrentTask(923);
    EXPECT_EQ(0, task_->progress());

    // The file: one line per account and server; lines of no use are passed
    // over, and so are lines of the older form, which named no server (whose
    // they were is not known, and another server's count is not this one's);
    // without an account or a chosen server nothing is kept.
    std::ofstream(dir + "task_progress.txt") << "101 @本地世界 920 4\nnonsense\n101 920 7\n202 @本地世界 920 -3\n"
                                                "303 @本地世界 x 1\n404 @本地世界 920 2 more\n505 920 2\n";
    net_.account = L"101";
    task_->setCurrentTask(920);
    EXPECT_EQ(4, task_->progress());
    EXPECT_EQ((std::map<std::string, std::pair<int, int>>{{"101 @本地世界", {920, 4}}}),
              Task::readKeptCounts(dir + "task_progress.txt"));
    net_.account = L"505";
    task_->setCurrentTask(920);
    EXPECT_EQ(0, task_->progress()) << "an older line names no server";
    for (auto [account, server] : {std::pair{L"", L"本地世界"}, {L"101", L""}}) {
        net_.account = account;
        server_.name = server;
        task_->onTaskEvent(2, 5, 1, nullptr);
    }
    EXPECT_EQ(4, Task::readKeptCounts(dir + "task_progress.txt").at("101 @本地世界").second);
    std::wcsncpy(ctx->writableDir, saved.c_str(), 511);
}
