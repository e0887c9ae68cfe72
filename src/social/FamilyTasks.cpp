// The family task page: the day's progress, the current task and its reward,
// the countdown to the next free refresh, the free and the paid refresh (with
// its confirmation popup) and the hand-in, which first counts the bag. The
// server decides every step; its replies rebuild this page.
#include "social/Family.h"

#include "core/plug/Plug.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "contracts/I_Knapsack.h"
#include "contracts/I_PropsPurchase.h"
#include "widgets/UIButton.h"

using namespace family;

namespace {

// The value of taskState_ once the day's tasks are used up; createTaskPage() sets it from the
// counters.
constexpr int kAllDone = 3;

// The numbers are not padded: 12 minutes and 30 seconds read "12:30", 5 minutes and 7 seconds
// "5:7".
std::wstring countdown(const std::wstring& label, int minutes, int seconds)
{
    return label + L" " + std::to_wstring(minutes) + L":" + std::to_wstring(seconds);
}

} // namespace

// Rewrites the line in place, without rebuilding the page. Pages for states 0 and 3 create no
// countdown line, hence the check.
void Family::setRefreshTime(int minutes, int seconds)
{
    if (refreshText_)
        refreshText_->setText(countdown(localText(L"set.下次免费刷新"), minutes, seconds).c_str());
}

void Family::createTaskPage()
{
    if (!refreshTimeAsked_) {
        // The first visit asks for the countdown; its answer builds the page.
        sendNamed(L"获取刷新时间");
        refreshTimeAsked_ = true;
        return;
    }
    opened();
    const std::wstring dir = L"家族活动/家族任务/";
    taskPage_ = addImage(nullptr, dir + L"任务.png", centeredRect(452, 397));
    I_GUIImage* page = taskPage_;
    addText(localText(L"set.今天家族任务") + L" " + std::to_wstring(tasksDone_) + L"/" + std::to_wstring(tasksPerDay_),
            {110, 72, 390, 125}, page, 6, 24);
    // The day's count overrides whatever state was stored. This must come before the switch and
    // the buttons, since both choose by taskState_.
    if (tasksDone_ >= tasksPerDay_)
        taskState_ = kAllDone;
    // The line starts at 0:0 and shows the real time once setRefreshTime() is called.
    auto countdownLine = [&] {
        refreshText_ = addText(countdown(localText(L"set.下次免费刷新"), 0, 0), {113, 352, 357, 390}, page, 6, 18);
    };
    // State 0 means no task yet, 1 a task in hand, 2 a task handed in and waiting for a refresh, 3
    // the whole day done. Only 1 and 2 show the countdown.
    switch (taskState_) {
    case 0:
        addText(localText(L"set.没有任务请点击刷新领取任务"), {40, 134, 390, 206}, page, 6, 18);
        break;
    case 1:
        addText(localText(L"set.家族建设急需材料") + taskItemName_ + L" * " + std::to_wstring(taskItemCount_) + L" ,",
                {100, 134, 390, 206}, page, 6, 18);
        addText(localText(L"set.快去找来上交家族换取丰厚奖励吧"), {70, 174, 390, 206}, page, 6, 18);
        addText(localText(L"set.任务奖励功勋") + L" " + std::to_wstring(taskReward_), {30, 250, 357, 283}, page, 6, 20);
        countdownLine();
        break;
    case 2:
        addText(localText(L"set.本次任务已完成请点击刷新"), {100, 134, 390, 206}, page, 6, 18);
        countdownLine();
        break;
    case kAllDone:
        addText(localText(L"set.今天的任务已全部完成感谢您的奉献"), {40, 134, 390, 206}, page, 6, 18);
        break;
    default:
        break;
    }

    const Rect2D refresh{59, 288, 169, 342}, handIn{260, 288, 370, 342};
    // With the day done, both buttons keep one picture for pressed and unpressed and merely
    // explain themselves, staying silent while the refresh popup is up.
    if (taskState_ == kAllDone) {
        addButton(page, dir + L"立即刷新3.png", dir + L"立即刷新3.png", refresh, [this] {
            if (!refreshPopup_)
                tip(L"set.今日任务已完成不能继续刷新");
        });
        addButton(page, dir + L"完成任务3.png", dir + L"完成任务3.png", handIn, [this] {
            if (!refreshPopup_)
                tip(L"set.今日任务已完成不能继续完成");
        });
    } else {
        if (freeRefreshReady_) {
            addButton(page, dir + L"免费刷新1.png", dir + L"免费刷新2.png", refresh, [this] {
                // The state is moved to 1 at the tap, ahead of any answer. The ready flag is
                // dropped and a new countdown requested after the refresh request has gone out.
                taskState_ = 1;
                sendNamed(L"免费刷新家族任务");
                freeRefreshReady_ = false;
                sendNamed(L"获取刷新时间");
            });
        } else {
            addButton(page, dir + L"立即刷新1.png", dir + L"立即刷新2.png", refresh, [this] {
                // The lambda reads taskState_ at the tap, so a change since the button was made is
                // respected.
                if (taskState_ == kAllDone)
                    tip(L"set.今日任务已完成不能继续刷新");
                else
                    createRefreshPage();
            });
        }
        addButton(page, dir + L"完成任务1.png", dir + L"完成任务2.png", handIn, [this] {
            // While the refresh popup is open the hand-in button below it must not act.
            if (refreshPopup_)
                return;
            if (taskState_ != 1) {
                tip(L"set.请先刷新领取任务");
                return;
            }
            I_Knapsack* bag = Plug::find(svc::Knapsack);
            // A bag that cannot be found counts as too few items. Holding exactly taskItemCount_
            // is enough.
            if (!bag || bag->getItemCount(taskItemId_) < taskItemCount_) {
                tip(L"set.任务所需条件不足请仔细查阅");
                return;
            }
            std::string data(4, '\0');
            // The task id travels as four bytes, lowest first: 258 is sent as 02 01 00 00. Going
            // through an unsigned type keeps the shift free of sign bits.
            for (int i = 0; i < 4; ++i)
                data[static_cast<std::size_t>(i)] =
                    static_cast<char>((static_cast<std::uint32_t>(taskId_) >> (8 * i)) & 0xFF);
            sendNamed(L"申请完成家族任务", data);
        });
    }
    addCloseButton(page, {380, -16, 470, 74}, [this] { showPage(2); });
}

void Family::createRefreshPage()
{
    // One popup at a time: a second tap on the refresh button must not stack another over it.
    if (refreshPopup_)
        return;
    opened();
    const std::wstring dir = L"家族活动/家族任务/立即刷新/";
    refreshPopup_ = addImage(nullptr, dir + L"立即刷新背景.png", centeredRect(384, 305));
    addText(localText(L"set.消耗") + L" " + std::to_wstring(refreshCost_) + L" " + localText(L"set.美刀可立即刷新"),
            {90, 80, 384, 283}, refreshPopup_, 6, 20);
    addText(localText(L"set.但不会重置免费刷新倒计时"), {80, 120, 384, 283}, refreshPopup_, 6, 20);
    addButton(refreshPopup_, dir + L"确定.png", dir + L"确定2.png", {60, 180, 169, 234}, [this] {
        // Having exactly the price is enough. With less, the panel closes before the recharge
        // store opens, and no request is sent.
        if (coins_ < refreshCost_) {
            tip(L"set.美刀不足快去充值吧");
            closePanel();
            if (openStore)
                openStore(kStorePageRecharge);
            return;
        }
        // Only the state changes here; coins_ is not reduced at the tap.
        taskState_ = 1;
        sendNamed(L"付费刷新家族任务");
    });
    addButton(refreshPopup_, dir + L"取消.png", dir + L"取消2.png", {207, 180, 316, 234}, [this] {
        // Cancelling goes back through page 2 and then builds the task page anew, instead of
        // removing just the popup.
        showPage(2);
        createTaskPage();
    });
}
