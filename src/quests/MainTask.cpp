/*
 * Runs the main quest chain on the client. start comes first, since it reads the tables and screen
 * sizes and creates the recount timer. setCurrentTask then copies the table row's target into the
 * cur fields and restores a kept count, and refreshTaskText brings it to the screen. Progress
 * arrives through onTaskEvent, or through the recount timer for tasks counted from the bag, and a
 * changed count ends in updateTexts. That redraw calls buildTaskLine, which also decides
 * claimable_, the flag completeTask needs before it sends the claim and prepares the reward tip.
 */
#include "quests/MainTask.h"

#include "base/Platform.h"
#include "base/SItem.h"
#include "core/EngineBlock.h"
#include "core/config/ConfigLoader.h"
#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/ModuleRegistrar.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "contracts/I_Knapsack.h"
#include "net/AccountFile.h"
#include "net/I_NetClient.h"

#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <sstream>

namespace {

EngineBlock* engineBlock()
{
    auto* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

// Gives an empty string when the language service or the text is missing, so callers can join the
// result without a check.
std::wstring T(const wchar_t* key)
{
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

// A table's integer attribute: a missing or non-numeric one gives `fallback`.
int intAttr(const boost::property_tree::wptree& row, const wchar_t* path, int fallback = 0)
{
    auto v = row.get_optional<std::wstring>(path);
    if (!v)
        return fallback;
    const wchar_t* s = v->c_str();
    wchar_t* end = nullptr;
    // wcstoll reports overflow only through errno and does not clear it on success, so an old
    // error would make a good number look bad.
    errno = 0;
    const long long n = std::wcstoll(s, &end, 10);
    while (end && (*end == L' ' || *end == L'\t'))
        ++end;
    // The whole value must be a number that fits an int: "12 " gives 12, while "12x" and
    // 3000000000 give the fallback.
    if (end == s || !end || *end != L'\0' || errno != 0 || n < INT_MIN || n > INT_MAX)
        return fallback;
    return static_cast<int>(n);
}

std::wstring textAttr(const boost::property_tree::wptree& row, const wchar_t* path)
{
    return row.get<std::wstring>(path, L"");
}

// The property tree lists a node's attributes and comments among its children under these two
// names, so a loop over the rows has to pass over them.
bool isRow(const std::wstring& name) { return name != L"<xmlattr>" && name != L"<xmlcomment>"; }

} // namespace

PLUG_REGISTER_MODULE(Task, I_Task)

Task::Task() = default;

Task::~Task()
{
    *alive_ = false;
    // A tick runs recountItems, which may redraw the texts, so the timer is let go before the
    // displays are closed.
    recountTimer_.reset();
    if (!Plug::find(svc::gEngine))
        return; // the GUI went with the engine
    closeTaskText();
    closeTaskPanel();
}

bool Task::english() const
{
    // Without an engine block this is false, which selects the Chinese task table and the Chinese
    // wrapping of the description.
    EngineBlock* block = engineBlock();
    return block && block->language == 1;
}

void Task::start()
{
    // Without an engine the defaults stay: scale 1 on a 1280 by 720 screen.
    if (I_gEngine* eng = Plug::find(svc::gEngine)) {
        eng->getScreenScale(scaleX_, scaleY_);
        eng->getScreenSize(screenW_, screenH_);
    }
    // The close switch takes its side from the smaller scale, so it stays square when the two
    // scales differ. The other sizes follow their own axis and lose the fraction: at scaleX_ 1.5
    // the button width 107 becomes 160.
    m_ = std::min(scaleX_, scaleY_);
    pw_ = static_cast<int>(494 * scaleX_);
    ph_ = static_cast<int>(494 * scaleY_);
    bw_ = static_cast<int>(107 * scaleX_);
    bh_ = static_cast<int>(54 * scaleY_);
    s_ = static_cast<int>(90 * m_);
    f_ = static_cast<int>(18 * scaleX_);
    dw_ = static_cast<int>(394 * scaleX_);
    dh_ = static_cast<int>(273 * scaleY_);
    gx_ = static_cast<int>(20 * scaleX_);
    gy_ = static_cast<int>(20 * scaleY_);

    loadTables(utf8ToWide(platform::resourceRoot()) + L"config/", english());

    if (auto* timers = Plug::find(svc::TimerFactory)) {
        recountTimer_ = timers->createTimer();
        recountTimer_->setInterval(1000);
        // The callback captures a bare this, so it also carries a weak pointer that expires with
        // the Task; a tick that comes later does nothing.
        std::weak_ptr<bool> life = alive_;
        recountTimer_->setCallback(
            [this, life] {
                if (!life.expired())
                    recountItems();
            },
            "");
        // The timer rests until startRecount, because only kinds 1 and 4 are counted from the bag.
        recountTimer_->stop();
    }
}

// Adds to the maps without clearing them: a row with a known key replaces the earlier one, and a
// file without the expected root element changes nothing.
void Task::loadTables(const std::wstring& dir, bool inEnglish)
{
    using boost::property_tree::wptree;
    const std::wstring taskFile = dir + (inEnglish ? L"maintask_en.jml" : L"maintask.jml");
    const wptree main = loadConfigFile(taskFile.c_str());
    if (auto root = main.get_child_optional(L"task"))
        for (const auto& [name, row] : *root) {
            if (!isRow(name))
                continue;
            TaskInfo t;
            t.type = intAttr(row, L"<xmlattr>.type");
            t.itemId = intAttr(row, L"<xmlattr>.item_id");
            t.itemNum = intAttr(row, L"<xmlattr>.item_num");
            // A row without a reward item has none (not item 0).
            t.awardId = intAttr(row, L"<xmlattr>.award_id", -1);
            t.awardNum = intAttr(row, L"<xmlattr>.award_num");
            t.awardExp = intAttr(row, L"<xmlattr>.award_exp");
            t.awardMoney = intAttr(row, L"<xmlattr>.award_money");
            if (row.get_child_optional(L"<xmlattr>.copy_code"))
                t.copyCode = textAttr(row, L"<xmlattr>.copy_code");
            t.description = textAttr(row, L"<xmlattr>.description");
            tasks[intAttr(row, L"<xmlattr>.id")] = t;
        }
    const wptree monsters = loadConfigFile((dir + L"monster.jml").c_str());
    if (auto root = monsters.get_child_optional(L"monster"))
        for (const auto& [name, row] : *root)
            if (isRow(name))
                monsterNames[intAttr(row, L"<xmlattr>.id")] = textAttr(row, L"<xmlattr>.name");
    const wptree copies = loadConfigFile((dir + L"terrain_copy.jml").c_str());
    if (auto root = copies.get_child_optional(L"terrain"))
        for (const auto& [name, row] : *root)
            if (isRow(name))
                copyNames[textAttr(row, L"<xmlattr>.copy_code")] = textAttr(row, L"<xmlattr>.copy_name");
    // This table holds its values in child elements, not in attributes, hence the paths without
    // the attribute prefix.
    const wptree activities = loadConfigFile((dir + L"activity.jml").c_str());
    if (auto root = activities.get_child_optional(L"root"))
        for (const auto& [name, row] : *root)
            if (isRow(name))
                activityCopyNames[row.get<std::wstring>(L"copy_code", L"")] = row.get<std::wstring>(L"name", L"");
}

// Null for an id that is not in the table. The pointer leads into the tasks map, so it must not be
// kept after its row is erased.
const TaskInfo* Task::current() const
{
    auto it = tasks.find(curTaskId_);
    return it == tasks.end() ? nullptr : &it->second;
}

void Task::setActive(int active)
{
    active_ = active != 0;
    if (!active_)
        return;
    if (hudShown_ && !panelOpen_)
        openTaskText();
    refreshTaskText();
}

// ---- the count kept with the account
//
// The server names the current task at every map entry and every start, and
// its messages carry no count: the count of a task counted from game events
// (placing, killing, copies, using) lives here, per account and game server
// (the same account on another server of the list is another character,
// whose task may have the same id), in the data folder ("task_progress.txt":
// one line per character, "<account> <server> <task id> <count>", the server
// as accountfile::serverWord writes it).

namespace {

const char* const kKeptCountFile = "task_progress.txt";

std::string keptCountPath() { return accountfile::path(kKeptCountFile); }

} // namespace

std::map<std::string, std::pair<int, int>> Task::readKeptCounts(const std::string& path)
{
    std::map<std::string, std::pair<int, int>> kept;
    for (const auto& [who, line] : accountfile::readCharacters(path)) {
        std::istringstream words(line);
        long long task = 0, count = 0;
        std::string rest;
        // A line must hold two numbers and nothing more: "12 5" is task 12 with count 5, while "12
        // 5 x" and "12 -1" are skipped. Skipped lines are not in the map that keepCount writes
        // back.
        if (!(words >> task >> count) || (words >> rest) || task < INT_MIN || task > INT_MAX || count < 0 ||
            count > INT_MAX)
            continue; // not a line of ours
        kept[who] = {static_cast<int>(task), static_cast<int>(count)};
    }
    return kept;
}

int Task::keptCount(int taskId) const
{
    const std::string who = accountfile::character();
    if (who.empty())
        return 0;
    const auto kept = readKeptCounts(keptCountPath());
    auto it = kept.find(who);
    // A character has one entry, for its latest task, so a count kept for another id reads as 0.
    return it != kept.end() && it->second.first == taskId ? it->second.second : 0;
}

void Task::keepCount()
{
    const std::string who = accountfile::character();
    const std::string path = keptCountPath();
    if (who.empty() || path.empty() || curTaskId_ == -1)
        return;
    // A negative count is stored as 0, since readKeptCounts would reject the line.
    const std::pair<int, int> now{curTaskId_, std::max(progress_, 0)};
    if (who == keptAccount_ && now == keptNow_)
        return;
    // The lines of all characters are handed to the write together, so the others are read first
    // and carried over.
    auto kept = readKeptCounts(path);
    keptAccount_ = who;
    keptNow_ = now;
    auto it = kept.find(who);
    if (it != kept.end() && it->second == now)
        return;
    kept[who] = now;
    std::map<std::string, std::string> lines;
    for (const auto& [character, entry] : kept)
        lines[character] = std::to_string(entry.first) + " " + std::to_string(entry.second);
    accountfile::write(path, lines);
}

void Task::setCurrentTask(int taskId)
{
    curTaskId_ = taskId;
    progress_ = 0;
    // A new task starts undone: the last one's claimable state would show the
    // complete button on it until its own count got there (the server may
    // replace a task without a claim).
    claimable_ = false;
    if (const TaskInfo* t = current()) {
        curKind_ = t->type;
        curItemId_ = t->itemId;
        curItemNum_ = t->itemNum;
        // A bag count left running by a task the server replaced unclaimed
        // would overwrite the new task's progress every second.
        if (curKind_ != 1 && curKind_ != 4)
            stopRecount();
        // What was counted of this task before the map entry or the start
        // goes on. A bag count is taken from the bag again, and the newbie
        // guide tells its own steps again as it resumes.
        if (curKind_ != 0 && curKind_ != 1 && curKind_ != 4)
            progress_ = keptCount(taskId);
        // Must follow the restore above: run earlier, it would store the 0 set at the top over the
        // kept count. For a new task it replaces the previous task's entry.
        keepCount();
    }
    // The tip completeTask prepared is held until the server names a task, and the flag is cleared
    // first so that it shows once.
    if (rewardTipPending_) {
        rewardTipPending_ = false;
        if (showTip)
            showTip(rewardTip_.c_str(), 3000, nullptr);
    }
}

void Task::refreshTaskText()
{
    if (!active_)
        return;
    if (!hasCurrent()) {
        closeTaskPanel();
        closeTaskText();
        return;
    }
    if (curKind_ == 0) {
        if (startNewbieGuide)
            startNewbieGuide();
    } else if (curKind_ == 1 || curKind_ == 4) {
        // Bag tasks start their recount here, not in setCurrentTask. The id and count are
        // placeholders, as that branch reads neither.
        onTaskEvent(curKind_, -1, 0, nullptr);
    }
    // Passing the present state changes no display but redraws the one that is open. This covers a
    // bag count that did not change, for which recountItems draws nothing.
    showPanel(panelOpen_);
}

// Events of another kind than the current task's are dropped. Kinds 2, 3 and 6 must also match the
// target id, and their count is not capped, so a line may read 12/10.
void Task::onTaskEvent(int kind, int id, int count, const char* name)
{
    if (curTaskId_ == -1 || kind != curKind_ || kind < 0 || kind > 6)
        return;
    const TaskInfo* t = current();
    switch (kind) {
    case 0:
        progress_ += count;
        break;
    case 1:
    case 4:
        // Returns before keepCount: the bag itself holds this count, so it is taken afresh instead
        // of stored.
        startRecount();
        recountItems();
        return;
    case 2:
    case 3:
    case 6:
        if (id != curItemId_)
            return;
        progress_ += count;
        break;
    case 5: {
        if (!name || !t)
            return;
        // The event names the copy in GBK, so the table's wide code is converted to compare. An
        // event that would overshoot is dropped whole: at 2 of 3, a count of 2 adds nothing.
        if (wideToGbk(t->copyCode) != name || progress_ + count > curItemNum_)
            return;
        progress_ += count;
        break;
    }
    default:
        return;
    }
    keepCount();
    updateTexts();
}

void Task::startRecount()
{
    recounting_ = true;
    if (recountTimer_)
        recountTimer_->start();
}

void Task::stopRecount()
{
    recounting_ = false;
    if (recountTimer_)
        recountTimer_->stop();
}

// Sets progress instead of adding to it, so it can fall when items leave the bag. Without a bag
// service the count is 0.
void Task::recountItems()
{
    auto* bag = Plug::find(svc::Knapsack);
    const int n = bag ? bag->getItemCount(curItemId_) : 0;
    if (n == progress_)
        return;
    progress_ = n;
    updateTexts();
}

// The hook fills the item record for the table's id, and the text is then looked up by the id in
// that record.
std::wstring Task::itemName(int itemId)
{
    SItem item{};
    if (itemLookupHook)
        itemLookupHook(itemId, item);
    if (auto* data = Plug::find(svc::DataCenter)) {
        const ItemText text = data->getItemText(item.id);
        if (text.name)
            return text.name;
    }
    return std::wstring();
}

// Has a side effect: it sets claimable_ from progress_, which belongs to the current task, so it
// should be given the current id. updateTexts calls it before it shows or hides the complete
// button. The early returns for an unknown target leave claimable_ as it was.
std::wstring Task::buildTaskLine(int taskId)
{
    auto it = tasks.find(taskId);
    if (it == tasks.end())
        return std::wstring();
    const TaskInfo& t = it->second;
    std::wstring line;
    switch (t.type) {
    case 0:
        line = T(L"set.请完成新手任务");
        break;
    case 1:
    case 2:
    case 4:
    case 6: {
        // Indexed by task kind. The null entries are kinds that have their own case, so a kind
        // added to this case needs a label here.
        static const wchar_t* const labels[] = {nullptr, L"set.收集", L"set.摆放", nullptr, L"set.合成", nullptr,
                                                L"set.使用"};
        line = T(labels[t.type]) + itemName(t.itemId);
        break;
    }
    case 3: {
        auto name = monsterNames.find(t.itemId);
        if (name == monsterNames.end())
            return std::wstring();
        line = T(L"set.击杀") + name->second;
        break;
    }
    case 5: {
        auto name = copyNames.find(t.copyCode);
        // The terrain table's name goes first and the activity table is the second choice; with
        // neither there is no line.
        const std::wstring* copy = name != copyNames.end() ? &name->second : nullptr;
        if (!copy) {
            auto activity = activityCopyNames.find(t.copyCode);
            if (activity == activityCopyNames.end())
                return std::wstring();
            copy = &activity->second;
        }
        line = T(L"set.完成") + *copy + T(L"set.副本");
        break;
    }
    default:
        return std::wstring();
    }
    if (t.type != 0)
        line += L" " + std::to_wstring(progress_) + L"/" + std::to_wstring(t.itemNum);
    // A required amount of 0 is met at once. For kinds not counted from the bag the flag is only
    // raised here; setCurrentTask and completeTask lower it.
    if (progress_ >= t.itemNum) {
        line += T(L"set.已完成");
        claimable_ = true;
    } else if (t.type == 1 || t.type == 4) {
        claimable_ = false; // a bag count can fall again
    }
    return line;
}

std::wstring Task::buildRewardText(int taskId)
{
    auto it = tasks.find(taskId);
    if (it == tasks.end())
        return std::wstring();
    const TaskInfo& t = it->second;
    std::wstring text = T(L"set.经验") + std::to_wstring(t.awardExp) + L"\u3000\u3000";
    // Both -1 and 0 mean no item. The item ends its row, so money goes on the next one; without an
    // item, money follows the experience on the same row.
    if (t.awardId > 0)
        text += T(L"set.物品") + itemName(t.awardId) + L"x" + std::to_wstring(t.awardNum) + L"\n";
    if (t.awardMoney != 0)
        text += T(L"set.美刀") + std::to_wstring(t.awardMoney);
    return text;
}

void Task::completeTask()
{
    if (!panelOpen_ || !claimable_)
        return;
    if (auto* net = Plug::find(svc::NetClient))
        net->completeMainTask(curTaskId_);
    // The HUD comes back first, as in onCloseTap, because showPanel puts the task line back only
    // while hudShown_ is set.
    if (curTaskId_ == 107 && hudVisible) {
        hudVisible(true);
        showPanel(false);
    }
    // Further ticks would go on changing the progress of a task already claimed.
    if (curKind_ == 1 || curKind_ == 4)
        stopRecount();
    // The tip is put together now, while the claimed task is still current; setCurrentTask
    // replaces the id before it shows the tip.
    const TaskInfo* t = current();
    rewardTip_ = T(L"set.获得经验值x") + std::to_wstring(t ? t->awardExp : 0);
    if (t && t->awardId > 0) {
        SItem item{};
        if (itemLookupHook)
            itemLookupHook(t->awardId, item);
        rewardTip_ += L"\u3000" + std::wstring(item.name) + L"x" + std::to_wstring(t->awardNum);
    }
    if (t && t->awardMoney != 0)
        rewardTip_ += L"\u3000" + T(L"set.美刀") + std::to_wstring(t->awardMoney);
    // Cleared after showPanel, whose redraw runs buildTaskLine and would raise the flag again.
    claimable_ = false;
    rewardTipPending_ = true;
}
