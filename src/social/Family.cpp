/*
 * Runs the family panel: server replies are decoded into members, and pages are built from those
 * members when they are shown. start() registers the replies; showPage() first tears everything
 * down with closePanel() and then builds one tab anew. eventTouch() offers a touch to the widgets
 * in a fixed order, and their clicks are stored and run after the widget's own handler has
 * returned, because an action may destroy the button that raised it. pageGeneration_ goes up with
 * each teardown, which lets a late reply be told from one the present page asked for.
 */
#include "social/Family.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/config/ConfigLoader.h"
#include "core/config/DataFiles.h"
#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "contracts/I_Knapsack.h"
#include "contracts/I_PropsPurchase.h"
#include "contracts/I_StoreGoodsItem.h"
#include "net/I_NetClient.h"
#include "net/WireReader.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetSupport.h"

#include <IGUIElement.h>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

using namespace family;

namespace {

constexpr int kTipMs = 3000;
// The event list holds this many at most; the oldest are dropped first.
constexpr std::size_t kMaxEvents = 50;

// The tip of each result code of "family_state_msg"; null: an empty tip.
const wchar_t* const kStateTips[34] = {
    L"set.操作成功",
    L"set.已递交加入申请请等待族长审批",
    L"set.加入家族",
    L"set.成功踢出",
    L"set.你被踢出家族",
    L"set.你已退出家族",
    L"set.家族已转让",
    L"set.领地扩充成功",
    L"set.捐款成功",
    L"set.捐款失败",
    L"set.公告已更改",
    L"set.更新成功",
    L"set.等级不足",
    L"set.你已加入家族",
    L"set.名字重复",
    nullptr,
    nullptr,
    L"set.没有找到家族",
    L"set.不是族长",
    L"set.不是成员",
    L"set.金额不足以捐献",
    L"set.家族人数已满",
    L"set.拒绝了你的申请",
    L"set.Max",
    L"set.物品数量不足",
    L"set.非法字符串",
    L"set.不是长老管理员",
    L"set.长老管理员人数已满",
    L"set.无法修改职位，可能该职位已经是最高或者该职位是最低",
    L"set.更新职位成功",
    nullptr,
    nullptr,
    nullptr,
    L"set.美刀不足",
};

// The tips of "家族任务状态机" codes 1 to 10 (0 has a text of its own).
const wchar_t* const kTaskTips[11] = {
    nullptr,
    L"set.任务失败",
    L"set.不是当前任务",
    L"set.任务物品不足",
    L"set.玩家没有家族",
    L"set.家族任务刷新成功",
    L"set.免费刷新时间未到",
    L"set.美刀不足",
    L"set.时间异常",
    L"set.完成全部任务",
    L"set.隔天任务更新",
};

EngineBlock* block()
{
    // Null while no plug context is set, so callers must test the result.
    auto* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

} // namespace

Family::Family() = default;

Family::~Family()
{
    *alive_ = false;
    // A pending delayed call would otherwise come back to an object that is gone.
    if (delayedRows_ != 0)
        if (auto* timers = Plug::find(svc::TimerFactory))
            timers->cancelDelayCall(delayedRows_);
    if (refreshTimer_)
        refreshTimer_->remove();
    // The widgets hold engine wrappers; with the engine still there, the page
    // elements go with them.
    if (engine_ && Plug::find(svc::gEngine) == engine_) {
        // Cleared first because closePanel() calls both, and their owner should get no calls from
        // an object being destroyed.
        onPanelOpen = nullptr;
        setHudVisible = nullptr;
        closePanel();
    }
}

void Family::start()
{
    // A second call would register the replies again and replace the purchase dialog.
    if (started_)
        return;
    started_ = true;
    engine_ = Plug::find(svc::gEngine);
    net_ = Plug::find(svc::NetClient);
    if (engine_) {
        engine_->getScreenScale(scaleX_, scaleY_);
        // The smaller of the two scales is for things that must keep their proportions, such as
        // square buttons; pages stretch by both.
        scale_ = std::min(scaleX_, scaleY_);
    }
    registerReplies();
    boards_.start();
    purchase_ = Plug::createPrivate(mod::PropsPurchase);
    if (purchase_) {
        // The dialog keeps this callback, so it holds a weak reference to alive_ and does nothing
        // once that has gone with this object.
        std::weak_ptr<bool> life = alive_;
        purchase_->showTip = [this, life](const wchar_t* text, int ms, const void* colour) {
            if (!life.expired() && showTip)
                showTip(text, ms, colour);
        };
    }
}

void Family::registerReplies()
{
    if (!net_)
        return;
    // The net client keeps the callbacks registered here, so each one carries this weak reference
    // and tests it before it touches the object.
    std::weak_ptr<bool> life = alive_;
    // Binds a reply name to a member function that takes the raw payload and its length.
    auto named = [this, life](const wchar_t* name, void (Family::*fn)(const void*, int)) {
        net_->regNetCallback(
            name,
            [this, life, fn](void* data, int len) {
                if (!life.expired())
                    (this->*fn)(data, len);
            },
            0);
    };
    auto json = [this, life](const wchar_t* name, std::function<void(const wchar_t*)> fn) {
        net_->regJsonCallback(name, [life, fn](const wchar_t* context) {
            if (!life.expired())
                fn(context);
        });
    };
    named(L"get_player_family", &Family::onFamilyReply);
    named(L"家族其他属性", &Family::onOtherAttributes);
    named(L"family_state_msg", &Family::onStateMessage);
    named(L"家族任务状态机", &Family::onTaskState);
    named(L"家族任务数据", &Family::onTaskData);
    named(L"任务刷新剩余时间", &Family::onRefreshTime);
    named(L"get_all_family", &Family::onAllFamilies);
    named(L"get_family_member", &Family::onMembers);
    named(L"get_apply_player", &Family::onApplicants);
    named(L"get_family_home_exp_items", &Family::onExpandItems);
    named(L"钱币数量同步", &Family::onCoins);
    named(L"updataFeats", &Family::onFeats);
    named(L"家族所有事件", &Family::onAllEvents);
    named(L"donateMg", &Family::onDonations);
    json(L"家族事件", [this](const wchar_t* text) { onEvent(text); });
    named(L"家族所有成员功勋", &Family::onMerits);
    net_->regNetCallback(
        L"家族商城出售物品",
        [this, life](void* data, int len) {
            // The same handler serves both store replies; the flag tells an answer that opens the
            // store from an update that renews it only where it shows.
            if (!life.expired())
                onStoreGoods(data, len, false);
        },
        0);
    net_->regNetCallback(
        L"家族商城更新",
        [this, life](void* data, int len) {
            if (!life.expired())
                onStoreGoods(data, len, true);
        },
        0);
    json(L"功勋不足", [this](const wchar_t*) { tip(L"set.功勋不足"); });
    json(L"购买成功", [this](const wchar_t*) { tip(L"set.购买成功"); });
    json(L"家族等级不足", [this](const wchar_t*) { tip(L"set.家族等级不足"); });
    json(L"没有物品", [this](const wchar_t*) { tip(L"set.没有物品"); });
}

// ---- replies

bool Family::fits(const wchar_t* name, int len, int need)
{
    // Longer replies pass, since only the first need bytes are read. Shorter ones are reported and
    // the handler leaves its members as they were.
    if (len >= need)
        return true;
    datafiles::report(std::wstring(L"family: reply \"") + name + L"\" of " + std::to_wstring(len) +
                      L" bytes is shorter than its " + std::to_wstring(need) + L" and is ignored");
    return false;
}

void Family::onFamilyReply(const void* data, int len)
{
    FamilyInfo info;
    // The size is tested before readInfo(), and the members change only after both have succeeded,
    // so a bad reply leaves the earlier family in place.
    if (!fits(L"get_player_family", len, FamilyInfo::kSize) || !readInfo(data, len, info))
        return;
    if (setHudVisible)
        setHudVisible(false);
    myFamily_ = info;
    familyId_ = info.id;
    // An id of 0 or less stands for a player without a family.
    onPlayerFamily(info.id > 0);
}

void Family::onOtherAttributes(const void* data, int len)
{
    // An empty reply is dropped without a report; one of 1 to 11 bytes is reported by fits().
    if (len <= 0 || !fits(L"家族其他属性", len, 12))
        return;
    WireReader r(data, len);
    // The first four bytes are passed over; level and merit are the second and third integers.
    r.skip(4);
    familyLevel_ = r.i32();
    familyMerit_ = r.i32();
}

void Family::onStateMessage(const void* data, int len)
{
    if (!fits(L"family_state_msg", len, 4))
        return;
    WireReader r(data, len);
    const int code = r.i32();
    // The bound must match the length of kStateTips. An unknown code and a null entry both end in
    // an empty tip.
    const wchar_t* key = code >= 0 && code < 34 ? kStateTips[code] : nullptr;
    tip(key ? key : L"");
    // A removed member or a handed-over leadership changes the member list, so that page is built
    // anew.
    if (code == 3 || code == 6) {
        showPage(1);
    } else if (code == 24 && buyInStore) {
        I_Knapsack* bag = Plug::find(svc::Knapsack);
        // Works on a copy, so the loop stays valid if buyInStore changes expandItems_.
        const std::vector<ExpandItem> needed = expandItems_;
        for (const ExpandItem& item : needed)
            if (!bag || bag->getItemCount(item.itemId) < item.count)
                buyInStore(item.itemId);
    }
}

void Family::onTaskState(const void* data, int len)
{
    if (!fits(L"家族任务状态机", len, 4))
        return;
    WireReader r(data, len);
    const int code = r.i32();
    // Keeps the index into kTaskTips below within its 11 entries.
    if (code < 0 || code > 10)
        return;
    if (code == 0) {
        // The reward comes from the last task data received, not from this message.
        tipText(localText(L"set.任务成功获得功勋") + L" " + std::to_wstring(taskReward_));
        taskState_ = 2;
        ++tasksDone_;
        // Tested before showPage(), which tears the old task page down; afterwards the answer
        // would be lost.
        if (shown(taskPage_)) {
            showPage(2);
            createTaskPage();
        }
        return;
    }
    tip(kTaskTips[code]);
    if (code == 10) {
        // A new day: the old task is forgotten, its countdown stopped and the free refresh made
        // available.
        taskId_ = taskItemId_ = taskItemCount_ = 0;
        taskItemName_.clear();
        if (auto* dc = Plug::find(svc::DataCenter))
            if (const wchar_t* name = dc->getItemText(0).name)
                taskItemName_ = name;
        if (refreshTimer_)
            refreshTimer_->stop();
        taskState_ = 0;
        freeRefreshReady_ = true;
        if (shown(taskPage_)) {
            showPage(2);
            createTaskPage();
        }
    }
}

void Family::onTaskData(const void* data, int len)
{
    // With several records in one reply the last one stands, as each overwrites the same members.
    for (const FamilyTaskData& t : readTasks(data, len)) {
        taskId_ = t.taskId;
        taskItemId_ = t.itemId;
        taskItemCount_ = t.count;
        taskReward_ = t.reward;
        refreshCost_ = t.refreshCost;
        taskItemName_.clear();
        // The name stays empty when the data centre is missing or has none for this item.
        if (auto* dc = Plug::find(svc::DataCenter))
            if (const wchar_t* name = dc->getItemText(t.itemId).name)
                taskItemName_ = name;
        tasksDone_ = t.doneToday;
        taskState_ = 1;
        tasksPerDay_ = t.perDay;
    }
    // Without one whole record the loop has changed nothing, so the page is left alone. It is also
    // left alone unless the refresh time has been asked for.
    if (len >= FamilyTaskData::kSize && refreshTimeAsked_) {
        showPage(2);
        createTaskPage();
    }
}

void Family::onRefreshTime(const void* data, int len)
{
    if (!fits(L"任务刷新剩余时间", len, 4))
        return;
    WireReader r(data, len);
    // Kept even if no timer can be made, in which case there is no countdown and no page is opened
    // here.
    refreshSecondsLeft_ = r.i32();
    auto* timers = Plug::find(svc::TimerFactory);
    if (!timers)
        return;
    // The old timer goes before a new one is made; two running together would count the seconds
    // down twice as fast.
    if (refreshTimer_)
        refreshTimer_->remove();
    refreshTimer_ = timers->createTimer();
    // One tick each second, to match refreshTick(), which takes one second off per call.
    refreshTimer_->setInterval(1000);
    std::weak_ptr<bool> life = alive_;
    refreshTimer_->setCallback(
        [this, life] {
            if (!life.expired())
                refreshTick();
        },
        "");
    refreshTimer_->start();
    if (refreshTimeAsked_) {
        showPage(2);
        createTaskPage();
    }
}

void Family::refreshTick()
{
    --refreshSecondsLeft_;
    // 125 seconds are shown as 2 minutes and 5 seconds.
    setRefreshTime(refreshSecondsLeft_ / 60, refreshSecondsLeft_ % 60);
    if (refreshSecondsLeft_ <= 0) {
        refreshSecondsLeft_ = 0;
        if (refreshTimer_)
            refreshTimer_->stop();
        // At zero the next refresh is free, and an open task page is rebuilt to show it.
        freeRefreshReady_ = true;
        if (shown(taskPage_)) {
            showPage(2);
            createTaskPage();
        }
    }
}

void Family::onAllFamilies(const void* data, int len)
{
    // The whole list is replaced, so families that are no longer in the reply disappear.
    families_ = readFamilies(data, len);
    sortFamilies(families_);
    DisplayInterface_n();
}

void Family::onMembers(const void* data, int len)
{
    members_ = readMembers(data, len);
    sortMembers(members_);
    // Only a page that lists the members shows them; others keep them for later.
    if (listShown_ == PlayerList::InfoMembers)
        DisplayMemberlist(infoPage_);
    else if (listShown_ == PlayerList::Members)
        ShuaxinManagerList();
}

void Family::onApplicants(const void* data, int len)
{
    applicants_ = readMembers(data, len);
    // The list opens from the page that asked for it, or is renewed where it shows.
    if (applicantsAsked_ != pageGeneration_ && listShown_ != PlayerList::Applicants)
        return;
    // Marks the request as answered, so a second reply cannot open the list again on its account.
    applicantsAsked_ = -1;
    // Everything is taken down before the list is built. memberPage_ is read after the builders
    // have run, because closePanel() has set it to null.
    closePanel();
    createMemButton();
    createApplyListPage();
    createChangeButton(memberPage_);
    createLightButton(memberPage_);
    for (auto& tab : tabButtons_)
        tab->lightIf(1);
    for (auto& tab : memberTabs_)
        tab->lightIf(1);
}

void Family::onExpandItems(const void* data, int len)
{
    expandItems_ = readExpandItems(data, len);
    DisplayExpand();
}

void Family::onCoins(const void* data, int len)
{
    if (!fits(L"钱币数量同步", len, 4))
        return;
    WireReader r(data, len);
    coins_ = r.i32();
}

void Family::onFeats(const void* data, int len)
{
    // An empty reply is passed over without a report.
    if (len == 0 || !fits(L"updataFeats", len, 4))
        return;
    WireReader r(data, len);
    merit_ = r.i32();
    // The number on an open page is changed in place, with no rebuild.
    if (meritText_)
        meritText_->setText(std::to_wstring(merit_).c_str());
}

void Family::onAllEvents(const void* data, int len)
{
    // A reply shorter than one 128-byte field keeps the events already held.
    if (len < 128)
        return;
    // The whole list, newest first: a reply replaces what an earlier one brought.
    events_.clear();
    // Each text goes to the front, so A, B, C from the server are held as C, B, A.
    for (std::string& text : readEvents(data, len))
        events_.push_front(std::move(text));
    while (events_.size() > kMaxEvents)
        events_.pop_back();
}

void Family::onDonations(const void* data, int len)
{
    for (const DonationState& state : readDonations(data, len))
        for (DonateRow& row : donations_)
            if (row.aid + 1 == state.donationId)
                row.blocked = !state.open;
    // The page is built once every question of this opening is answered;
    // answers beyond them (or with none asked) only update the entries.
    if (donationQuestions_ <= 0)
        return;
    // Counts replies, not the records in them: with three questions asked, the third reply builds
    // the page. closePanel() resets both counters, so answers to a closed opening build nothing.
    if (++donationReplies_ >= donationQuestions_) {
        donationQuestions_ = donationReplies_ = 0;
        createDouatePage();
    }
}

void Family::onEvent(const wchar_t* text)
{
    // Stored in the same GBK form as the events of the full list, cut at the field's 128 bytes and
    // then at the first zero byte.
    const std::string field = gbkFieldBytes(text ? text : L"", 128);
    events_.push_front(field.substr(0, field.find('\0')));
    while (events_.size() > kMaxEvents)
        events_.pop_back();
}

void Family::onMerits(const void* data, int len)
{
    if (len <= 0)
        return;
    merits_ = readMerits(data, len);
    sortMerits(0);
    // The page opens if the present page asked for the merits, or is renewed where it already
    // shows; otherwise the sorted list is just kept.
    if (meritsAsked_ != pageGeneration_ && !shown(rankPage_))
        return;
    meritsAsked_ = -1;
    showBillboardPage({358, 95, 457, 136});
}

void Family::onStoreGoods(const void* data, int len, bool update)
{
    if (len <= 0)
        return;
    // Stored before the page is tested, so an update that finds the store closed is not lost.
    storeGoods_ = readGoods(data, len);
    if (update && !shown(storePage_))
        return; // the goods wait for the next opening
    // Opens the activity tab first and then the store on top of it; showPage() would tear the
    // store down if it came second.
    showPage(2);
    loadStoreTable();
    createStorePage();
}

// A null or empty key still calls showTip, with an empty text.
void Family::tip(const wchar_t* key) { tipText(key && *key ? localText(key) : std::wstring()); }

void Family::tipText(const std::wstring& text)
{
    if (showTip)
        showTip(text.c_str(), kTipMs, nullptr);
}

std::wstring Family::localText(const wchar_t* key) const
{
    // Without the language service, or for a key it has no text for, the result is empty and not
    // the key itself.
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

// ---- requests

void Family::sendNamed(const wchar_t* name, const std::string& data)
{
    // No data is sent as a null pointer with length 0. Without a net client the request is
    // dropped.
    if (net_)
        net_->sendNamedMsg(name, data.empty() ? nullptr : data.data(), static_cast<int>(data.size()));
}

void Family::sendRequest(const wchar_t* name, const FamilyRequest& request) { sendNamed(name, request.bytes()); }

// ---- opening and closing

void Family::opened()
{
    if (onPanelOpen)
        onPanelOpen(true);
    if (setHudVisible)
        setHudVisible(false);
    isOpen_ = true;
}

void Family::onPlayerFamily(bool hasFamily)
{
    if (onPanelOpen)
        onPanelOpen(true);
    // A player without a family gets no page here; the list of all families is asked for, and
    // onAllFamilies() shows it.
    if (hasFamily)
        showPage(0);
    else
        sendNamed(L"select_all_family");
    // Set last because showPage() goes through closePanel(), which clears it, and eventTouch()
    // ignores touches while it is false.
    isOpen_ = true;
}

void Family::showPage(int tab)
{
    // The page pointers are null after this, so each branch reads its own only once the builder
    // has run.
    closePanel();
    I_GUIImage* page = nullptr;
    if (tab == 0) {
        creataeInfoPage();
        page = infoPage_;
    } else if (tab == 1) {
        createMemButton();
        createManagerListPage();
        page = memberPage_;
    } else if (tab == 2) {
        loadActivityTable();
        createImageActivity();
        page = activityPage_;
    }
    createChangeButton(page);
    createLightButton(page);
    // lightIf() gets the number of the open tab, so the tab button with that id is the one to
    // light.
    for (auto& button : tabButtons_)
        button->lightIf(tab);
}

void Family::clearRows()
{
    for (Row& row : rows_)
        if (row.button)
            row.button->remove();
    rows_.clear();
    // A drag cannot outlive the rows it was moving.
    dragging_ = false;
}

void Family::closePanel()
{
    if (onPanelOpen)
        onPanelOpen(false);
    if (setHudVisible)
        setHudVisible(true);
    // Requests noted under the old number no longer match, so their replies do not open a list on
    // the next page.
    ++pageGeneration_;
    listShown_ = PlayerList::None;
    chosenOnPage_ = false;
    // Texts, buttons and rows go before the page pictures they were made on, so none is removed
    // after its parent.
    for (I_Text* t : texts_)
        t->remove();
    texts_.clear();
    for (auto& b : pageButtons_)
        b->remove();
    pageButtons_.clear();
    clearRows();
    // Unlike the plain buttons, the tab groups are vectors of their own, since eventTouch() has to
    // light each group separately.
    for (auto* group : {&tabButtons_, &memberTabs_}) {
        for (auto& b : *group)
            b->remove();
        group->clear();
    }
    // These pointers do not own what they point to; left as they were, they would dangle.
    noticeText_ = nullptr; // one of the texts
    sortArrow_ = nullptr;
    for (auto& b : donationButtons_)
        b->remove();
    donationButtons_.clear();
    donations_.clear();
    // An opening given up halfway must not leave its count for the next one.
    donationQuestions_ = donationReplies_ = 0;
    inputEcho_ = nullptr;
    onlineText_ = nullptr;
    onlineLabel_ = nullptr;
    clearSubPages();
    for (I_GUIImage** image : {&operatePage_, &listRowsArea_, &memberRowsArea_, &listBackground_, &listPage_,
                               &memberPage_, &buildDialog_, &promptPage_, &expandDialog_, &donatePage_,
                               &rankPage_, &infoPage_})
        if (*image) {
            (*image)->remove();
            *image = nullptr;
        }
    // The name field loses its text as well; the notice field is hidden and keeps what was typed.
    nameField_.setText(L"");
    nameField_.setVisible(false);
    noticeField_.setVisible(false);
    isOpen_ = false;
}

// ---- touches

std::function<void(bool)> Family::deferred(std::function<void()> action)
{
    // Gives a click handler that acts on the lift alone and stores the action in pending_;
    // eventTouch() runs it when the button's own code has finished.
    return [this, action = std::move(action)](bool down) {
        if (!down && action)
            pending_ = action;
    };
}

bool Family::runPending()
{
    // Taken out and cleared before the call, so an action that leads to another touch or click
    // finds no old entry. The true returned lets eventTouch() report the touch as taken in one
    // step.
    std::function<void()> action = std::move(pending_);
    pending_ = nullptr;
    if (action)
        action();
    return true;
}

I_GUIImage* Family::rowsArea() const
{
    // The order sets which list moves when several areas exist: the list background first, then
    // the member rows, then the family rows.
    if (listBackground_)
        return listBackground_;
    if (memberRowsArea_)
        return memberRowsArea_;
    return listRowsArea_;
}

bool Family::eventTouch(bool down, float x, float y)
{
    if (!isOpen_)
        return false;
    // An action left over from an earlier touch must not run with this one.
    pending_ = nullptr;
    // Kept because a lift clears the flag below, while dragRowList() at the end still needs it to
    // bring the rows back into place.
    const bool wasDragging = dragging_;
    if (!down)
        dragging_ = false; // a lift that a button takes ends any drag of the rows
    for (auto* group : {&donationButtons_, &pageButtons_})
        for (auto& b : *group)
            if (b->eventTouch(down, x, y))
                return runPending();
    for (std::size_t slot = 0; slot < buyButtons_.size(); ++slot) {
        // Set before the touch is passed on, so the buy action finds the slot it was raised from.
        selectedSlot_ = static_cast<int>(slot);
        if (buyButtons_[slot]->eventTouch(down, x, y))
            return runPending();
    }
    for (auto* group : {&tabButtons_, &memberTabs_})
        for (auto& b : *group) {
            // Read before the touch: on a lift the action may rebuild the page and destroy this
            // button.
            const int id = b->id;
            if (!b->eventTouch(down, x, y))
                continue;
            if (!down) {
                runPending();
                // Walks the group afresh after the action, so the tab is lit on the buttons that
                // exist now.
                for (auto& lit : *group)
                    lit->lightIf(id);
            }
            return true;
        }
    if (purchase_ && purchase_->eventTouch(down, x, y))
        return true;
    // The pressed look of the last touch is taken from each row; a row chosen below on the list
    // page gets it back.
    for (Row& row : rows_)
        row.button->showPressed(false);
    if (activityPage_) {
        // The activity list gets the point relative to its own page, worked out before x and y are
        // shifted for the rows.
        const Rect2D r = activityPage_->getRect();
        dragActivityList(down, x - static_cast<float>(r.x1), y - static_cast<float>(r.y1));
    }

    // Into the frame of the page shown: the last of these that exists.
    for (I_GUIImage* page : {rankPage_, storePage_, activityPage_, memberPage_, infoPage_, listPage_})
        if (page) {
            // The order of the list decides: the first page in it that exists gives the frame, and
            // the break keeps the point from being shifted twice. From here on x and y are in page
            // coordinates.
            const Rect2D r = page->getRect();
            x -= static_cast<float>(r.x1);
            y -= static_cast<float>(r.y1);
            break;
        }
    bool taken = false;
    for (Row& row : rows_) {
        // Copied out first, so the choice can be stored even if the button's handler changes the
        // rows.
        const int id = row.id;
        const std::string text = row.text;
        const bool isRow = row.isRow;
        UIButton* button = row.button.get();
        if (!button->eventTouch(down, x, y))
            continue;
        // Set before any stored action runs, since actions read the chosen id and text.
        selectedId_ = id;
        selectedText_ = text;
        if (listPage_ && isRow) {
            chosenOnPage_ = true;
            button->showPressed(true);
        }
        taken = true;
        break;
    }
    // Activity buttons come last and are left out while the purchase dialog is open over them.
    if (!taken && !(purchase_ && purchase_->isOpen()) && !activityButtons_.empty()) {
        for (auto& b : activityButtons_)
            if (b->eventTouch(down, x, y)) {
                taken = true;
                break;
            }
    }
    // Brings back the drag that the lift switched off above; no button has ended the touch on the
    // way here.
    dragging_ = wasDragging || (down && dragging_);
    dragRowList(down, x, y);
    // Comes after the drag, so that dragRowList() still finds its rows.
    if (pending_)
        runPending(); // the rows may be gone now
    return taken;
}

void Family::moveRows(int dy)
{
    // Moves all rows by the same amount and keeps their spacing.
    for (Row& row : rows_) {
        Rect2D r = row.button->getRect();
        r.y1 += dy;
        r.y2 += dy;
        row.button->setRect(r);
    }
}

bool Family::dragRowList(bool down, float x, float y)
{
    if (!(listPage_ || infoPage_ || memberPage_ || listBackground_) || rows_.empty())
        return false;
    I_GUIImage* area = rowsArea();
    if (!area)
        return false;
    if (down) {
        const Rect2D a = area->getRect();
        const bool inArea = a.x1 < x && x < a.x2 && a.y1 < y && y < a.y2;
        // A point outside the area moves nothing but leaves the drag alive, so it goes on when the
        // finger returns.
        if (!inArea)
            return false;
        // The first point of a drag only sets the reference; rows move from the second point on.
        if (!dragging_) {
            dragging_ = true;
            lastY_ = y;
            return true;
        }
        moveRows(static_cast<int>(y - lastY_));
        lastY_ = y;
        return true;
    }
    if (!dragging_)
        return false;
    dragging_ = false;
    const int top = rows_.front().button->getRect().y1;
    const int bottom = rows_.back().button->getRect().y2;
    bool moved = false;
    // Pulled below the starting place: the first row goes back to rowTop_.
    if (top > rowTop_) {
        moveRows(rowTop_ - top);
        moved = true;
    } else if (top != rowTop_ && bottom < rowBottom_) {
        // Scrolled too far up: with rowBottom_ 300 and the last row ending at 250, all rows move
        // down by 50.
        moveRows(rowBottom_ - bottom);
        const int now = rows_.front().button->getRect().y1;
        // A list shorter than its area would now hang at the lower edge. With rowTop_ 10, rows
        // from -20 to 70 first go to 210 and then back by 200, to start at 10.
        if (now > rowTop_)
            moveRows(rowTop_ - now);
        moved = true;
    }
    return moved;
}

void Family::updateRowScrollBounds()
{
    I_GUIImage* area = rowsArea();
    if (!area || rows_.empty())
        return;
    const Rect2D a = area->getRect();
    // To be called while the rows stand where they were built, since the present top of the first
    // one becomes the resting place.
    rowTop_ = rows_.front().button->getRect().y1;
    // The same margin is kept below as above: an area 400 high with its first row at 10 gives 390.
    rowBottom_ = (a.y2 - a.y1) - rowTop_;
}

// ---- widget helpers

Rect2D Family::centeredRect(int w, int h) const
{
    // Used when there is no engine to ask.
    int sw = 1280, sh = 720;
    if (engine_)
        engine_->getScreenSize(sw, sh);
    // On a 1280 by 720 screen at scale 1, a box of 400 by 300 runs from (440, 210) to (840, 510).
    const int x1 = static_cast<int>((static_cast<float>(sw) - static_cast<float>(w) * scaleX_) / 2);
    const int y1 = static_cast<int>((static_cast<float>(sh) - static_cast<float>(h) * scaleY_) / 2);
    return Rect2D{x1, y1, x1 + static_cast<int>(static_cast<float>(w) * scaleX_),
                  y1 + static_cast<int>(static_cast<float>(h) * scaleY_)};
}

Rect2D Family::scaledXY(const Rect2D& design) const { return widgets::scaled(design, scaleX_, scaleY_); }
Rect2D Family::scaledMin(const Rect2D& design) const { return widgets::scaled(design, scale_, scale_); }

std::wstring Family::familyPath(const std::wstring& file) const { return widgets::uiMediaPath() + L"家族/" + file; }

std::wstring Family::listBackgroundPath() const
{
    return widgets::uiMediaPath() + L"phoneUI/Knapsack/KnapsackPreViewBG.png";
}

I_GUIImage* Family::addImage(I_GUIImage* parent, const std::wstring& file, const Rect2D& screenRect)
{
    return widgets::makePicture(familyPath(file), parent, screenRect, true);
}

UIButton* Family::addButton(I_GUIImage* parent, const std::wstring& normal, const std::wstring& pressed,
                            const Rect2D& design, std::function<void()> action)
{
    if (!engine_)
        return nullptr;
    auto b = widgets::makeButton(familyPath(normal), familyPath(pressed), parent, scaledXY(design), true);
    // The action goes through deferred(), so it may close the page this button belongs to.
    b->click = deferred(std::move(action));
    pageButtons_.push_back(std::move(b));
    // pageButtons_ owns the button; the pointer is good until closePanel() clears the list.
    return pageButtons_.back().get();
}

UIButton* Family::addCloseButton(I_GUIImage* parent, const Rect2D& design, std::function<void()> action)
{
    const Rect2D r = scaledXY(design);
    // Uses the smaller scale for both sides, so the cross stays square on a stretched page. The 1
    // by 1 place below is replaced by setRect().
    const int side = int(float(design.x2 - design.x1) * scale_);
    UIButton* b = addButton(parent, L"../phoneUI/开关/未点击.png", L"../phoneUI/开关/点击.png", {0, 0, 1, 1},
                            std::move(action));
    if (!b)
        return nullptr;
    // Keeps the upper right corner of the design: with r from (1800, 30) to (1920, 120) and a side
    // of 90, the button starts at (1830, 30).
    b->setRect({r.x2 - side, r.y1, r.x2, r.y1 + side});
    b->hangOverEdge();
    return b;
}

LightButton* Family::addLightButton(std::vector<std::unique_ptr<LightButton>>& group, I_GUIImage* parent,
                                    const std::wstring& normal, const std::wstring& pressed, const Rect2D& design,
                                    int id, std::function<void()> action)
{
    if (!engine_)
        return nullptr;
    auto b = widgets::makeLightButton(familyPath(normal), familyPath(pressed), familyPath(pressed), parent,
                                      scaledXY(design), id);
    // As with the plain buttons, the click is stored; eventTouch() lights the group after the
    // action.
    b->click = deferred(std::move(action));
    group.push_back(std::move(b));
    return group.back().get();
}

I_Text* Family::addText(const std::wstring& text, const Rect2D& design, I_GUIBase* parent, int colourStyle,
                        int fontSize)
{
    if (!engine_)
        return nullptr;
    // On the pages' pictures, which stretch with the screen on each axis.
    const Rect2D rect = scaledXY(design);
    I_Text* t = engine_->createText(text.c_str(), rect, parent);
    if (!t)
        return nullptr;
    // A label in a box of one line, wider than its place (English), takes
    // smaller type.
    if (text.find(L'\n') == std::wstring::npos && rect.y2 - rect.y1 < 2 * fontSize)
        widgets::fitFontSize(t, fontSize);
    else
        t->setFontSize(fontSize);
    t->setColorStyle(colourStyle);
    // Listed here so that closePanel() removes it with the page.
    texts_.push_back(t);
    return t;
}

UIButton* Family::addButtonAt(std::vector<std::unique_ptr<UIButton>>& group, I_GUIImage* parent,
                              const std::wstring& normal, const std::wstring& pressed, const Rect2D& screenRect,
                              std::function<void()> action)
{
    if (!engine_)
        return nullptr;
    // Takes a place already in screen pixels, so no scale is applied, and the caller names the
    // group that owns the button.
    auto b = widgets::makeButton(familyPath(normal), familyPath(pressed), parent, screenRect, true);
    b->click = deferred(std::move(action));
    group.push_back(std::move(b));
    return group.back().get();
}

I_Text* Family::addTextAt(const std::wstring& text, const Rect2D& screenRect, I_GUIBase* parent, int colourStyle,
                          int fontSize)
{
    if (!engine_)
        return nullptr;
    I_Text* t = engine_->createText(text.c_str(), screenRect, parent);
    if (!t)
        return nullptr;
    // Takes the size as given, without the fitting that addText() does for single lines.
    t->setFontSize(fontSize);
    t->setColorStyle(colourStyle);
    texts_.push_back(t);
    return t;
}

void Family::addPlayerColumns(Row& row, const family::FamilyMember& m, const wchar_t* postKey,
                              const int (&columns)[8], std::vector<I_Text*>& shortOnes)
{
    // Each column's words within it, in smaller type where needed (the type
    // stays while the columns narrow with the screen).
    auto column = [&](const std::wstring& text, int i) {
        // The array holds a left and a right edge for each of four columns; column 2 uses entries
        // 4 and 5.
        return row.button->addFittedText(text.c_str(), {columns[2 * i], 10, columns[2 * i + 1], 60}, 24, scaleX_,
                                         scaleY_);
    };
    column(gbkToWide(m.name), 0);
    // The short columns are collected so that the caller can give them one common size with
    // sameType(); the name keeps its own.
    shortOnes.push_back(column(L"LV" + std::to_wstring(m.level), 1));
    if (postKey)
        shortOnes.push_back(column(localText(postKey), 2));
    // Stays in the last column even when there is no post to show, so the rows line up.
    shortOnes.push_back(column(localText(m.offline ? L"set.离线" : L"set.在线"), 3));
}

void Family::sameType(const std::vector<I_Text*>& texts)
{
    // 0 means no text seen yet. Sizes of 24, 18 and 22 all become 18; null entries are passed
    // over.
    int size = 0;
    for (I_Text* t : texts)
        if (t)
            size = size ? std::min(size, t->getFontSize()) : t->getFontSize();
    for (I_Text* t : texts)
        if (t)
            t->setFontSize(size);
}

bool Family::shown(I_GUIImage* page) const { return page && page->isVisible(); }

int Family::language() const
{
    EngineBlock* b = block();
    // 0 stands in when the engine block cannot be reached.
    return b ? b->language : 0;
}

Family::Row& Family::addRow(I_GUIImage* area, const std::wstring& normal, const std::wstring& pressed,
                            const Rect2D& design, int id, std::string text, bool isRow, std::function<void()> action)
{
    Row row;
    row.button = std::make_unique<SelectButtonWithTxt>();
    row.button->loadFile(familyPath(normal), familyPath(pressed), area);
    row.button->setRect(scaledXY(design));
    row.button->setScaleImage(true);
    row.button->showPressed(false);
    row.button->setVisible(true);
    // Rows without an action still take touches, which is how eventTouch() learns the chosen id
    // and text.
    if (action)
        row.button->click = deferred(std::move(action));
    row.id = id;
    row.text = std::move(text);
    row.isRow = isRow;
    rows_.push_back(std::move(row));
    // The row belongs to rows_, and clearRows() ends the reference.
    return rows_.back();
}

std::vector<std::wstring> Family::rowTexts(std::size_t row) const
{
    std::vector<std::wstring> out;
    // An index past the end, like a row without a picture, gives an empty list.
    if (row >= rows_.size())
        return out;
    I_GUIImage* image = rows_[row].button->getImage();
    if (!image)
        return out;
    for (irr::gui::IGUIElement* child : image->guiElement()->getChildren())
        out.push_back(child->getText());
    return out;
}

bool Family::haveChosenFamily()
{
    // Set by eventTouch() when a row of the list page is touched and cleared by closePanel(), so a
    // choice does not carry over to the next page.
    if (chosenOnPage_)
        return true;
    tip(L"set.请先选择一个家族");
    return false;
}

PLUG_REGISTER_MODULE(Family, I_Family)
