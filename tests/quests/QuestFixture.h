// The main quests on a real engine facade over the null driver: the task
// module with the game's own tables, texts that are their keys (without
// "set."), the shipped item names, a bag whose counts the test sets and a
// network client that keeps the claims.
#pragma once

#include "../ui/WidgetFixture.h"

#include "base/SItem.h"
#include "core/data/DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "engine/gui/I_Text.h"
#include "quests/MainTask.h"
#include "support/ModuleDoubles.h"
#include "support/NetDoubles.h"
#include "widgets/UIButton.h"

#include <boost/property_tree/ptree.hpp>

#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace questtest {

using testsupport::ScopedPublish;

class CountBag : public testsupport::NullBag {
public:
    std::map<int, int> counts;
    int getItemCount(int item) override { return counts.count(item) ? counts[item] : 0; }
};

class ClaimNet : public testsupport::RecordingNet {
public:
    std::vector<int> claims;
    std::wstring account; // the signed-in account; "" for none
    std::wstring loginAccount() const override { return account; }
    bool completeMainTask(int id) override
    {
        claims.push_back(id);
        return true;
    }
};

// The row of a task for the tests' own ids.
inline TaskInfo row(int type, int item, int num, int awardId = -1, int awardNum = 0, int exp = 10, int money = 0,
                    std::wstring copy = L"")
{
    TaskInfo t;
    t.type = type;
    t.itemId = item;
    t.itemNum = num;
    t.awardId = awardId;
    t.awardNum = awardNum;
    t.awardExp = exp;
    t.awardMoney = money;
    t.copyCode = std::move(copy);
    t.description = L"描述";
    return t;
}

class QuestTest : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang_)));
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::Knapsack, static_cast<I_Knapsack*>(&bag_)));
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&net_)));
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::StartUI, static_cast<I_StartUI*>(&server_)));
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data_)));
        task_ = std::make_unique<Task>();
        task_->start();
    }
    void TearDown() override
    {
        task_.reset();
        scopes_.clear();
        delete block_.configCache; // the tables went through the block's cache
        block_.configCache = nullptr;
        WidgetTest::TearDown();
    }
    // The hooks the UI fills: item definitions by id, and what the others were called with.
    void fillHooks()
    {
        task_->itemLookupHook = [](int id, SItem& out) {
            out.id = id;
            std::swprintf(out.name, SItem::NameChars, L"item%d", id);
            return true;
        };
        task_->hudVisible = [this](bool v) { hud.push_back(v); };
        task_->showTip = [this](const wchar_t* t, int ms, void*) { tips.push_back({t, ms}); };
        task_->startNewbieGuide = [this] { ++guides; };
    }
    void runFor(int ms)
    {
        for (int t = 0; t < ms; t += 100) {
            clock_.advanceMs(100);
            timers_.update();
        }
    }
    std::wstring line() { return task_->lineText() ? task_->lineText()->getText() : L"(none)"; }
    static bool tap(UIButton* b, Task& t)
    {
        if (!b)
            return false;
        const Rect2D r = b->getImage()->getAbsoluteRect();
        const float x = (r.x1 + r.x2) / 2.0f, y = (r.y1 + r.y2) / 2.0f;
        const bool pressed = t.eventTouch(true, x, y);
        return t.eventTouch(false, x, y) && pressed;
    }

    testsupport::KeyTexts lang_;
    CountBag bag_;
    ClaimNet net_;
    testsupport::ChosenServer server_; // the game server chosen from the list
    DataCenter data_;
    std::vector<std::unique_ptr<ScopedPublish>> scopes_;
    std::unique_ptr<Task> task_;
    std::vector<bool> hud;
    std::vector<std::pair<std::wstring, int>> tips;
    int guides = 0;
};

} // namespace questtest
