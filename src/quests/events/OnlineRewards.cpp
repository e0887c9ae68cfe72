/*
 * Keeps the list of rewards for time spent online, counts the minutes between server updates and
 * shows a scrolling panel with a claim button per row. A server list replaces the rows and the
 * minute count, and a timer then adds a minute per tick, turning rows claimable as their
 * thresholds are met. Claims are sent together with a request for a fresh list, and claims_ with
 * listsAhead_ matches each claim to the list that settles it. Panel widgets live in parts_ from
 * openPanel to releasePanel, while rows and claims last independently of the panel.
 */
#include "quests/events/OnlineRewards.h"

#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/plug/ModuleRegistrar.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/I_NetClient.h"
#include "widgets/ORButton.h"
#include "widgets/UIButton.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kKeyR = 82;

bool english()
{
    auto* ctx = Plug::context();
    return ctx && ctx->engineBlock && ctx->engineBlock->language != 0;
}

int rowId(const OnlineReward& r) { return r.head[0]; }
int required(const OnlineReward& r) { return r.head[1]; }

} // namespace

// The timer is stopped and removed here, and its callback also tests alive_, so a tick that still
// comes through does nothing.
OnlineRewards::~OnlineRewards()
{
    *alive_ = false;
    parts_.clear();
    if (timer_) {
        timer_->stop();
        timer_->remove();
    }
}

// Works out the panel's measures once, so it must run before the panel opens. At scale 1 the frame
// is 697 by 667, the list's background 570 by 556, a row 69 high and the font 18.
void OnlineRewards::start()
{
    if (I_gEngine* eng = widgets::engine()) {
        eng->getScreenScale(sx_, sy_);
        eng->getScreenSize(screenW_, screenH_);
    }
    m_ = std::min(sx_, sy_);
    auto h = [this](double v) { return static_cast<int>(v * sx_); };
    auto v = [this](double d) { return static_cast<int>(d * sy_); };
    g1_ = h(697);
    g2_ = v(667);
    g3_ = h(570);
    g4_ = v(556);
    d_ = v(10);
    r_ = v(5);
    rh_ = v(69);
    f_ = h(18);
    t_ = h(23.4);
    close_ = static_cast<int>(90 * m_);
    if (I_TimerFactory* timers = widgets::timers()) {
        timer_ = timers->createTimer();
        timer_->setInterval(60000);
        std::weak_ptr<bool> life = alive_;
        timer_->setCallback(
            [this, life] {
                if (!life.expired() && *life.lock())
                    onMinuteTick();
            },
            "");
    }
    // What was asked on a link that went down is never answered: its
    // bookkeeping starts again with the next link.
    if (auto* net = Plug::find(svc::NetClient)) {
        std::weak_ptr<bool> life = alive_;
        net->regLinkEvent([this, life](I_NetClient::LinkEvent event) {
            if (life.expired() || !*life.lock())
                return;
            if (event == I_NetClient::LinkEvent::Lost || event == I_NetClient::LinkEvent::Replaced) {
                listsAhead_ = 0;
                claims_.clear();
            }
        });
    }
}

// listsAhead_ counts lists asked for and not yet received. It grows only when the request was
// really sent, as claims are matched by this count.
void OnlineRewards::requestRewards()
{
    if (auto* net = Plug::find(svc::NetClient))
        if (net->selectOnlineReward())
            ++listsAhead_;
}

void OnlineRewards::blink(bool on)
{
    if (sideButtonBlink)
        sideButtonBlink(on);
}

void OnlineRewards::startTimer()
{
    if (timer_)
        timer_->start();
    timerRunning_ = true;
}

void OnlineRewards::stopTimer()
{
    if (timer_)
        timer_->stop();
    timerRunning_ = false;
}

bool OnlineRewards::hasClaimable() const
{
    return std::any_of(rows_.begin(), rows_.end(),
                       [this](const OnlineReward& r) { return minutes_ >= required(r) && !r.received; });
}

// Replaces what is known with the server's list. The timer stops first and starts again at the
// end, so the next local minute is counted from this update; with an empty list it stays stopped.
void OnlineRewards::onRewardList(const OnlineReward* rows, int count)
{
    stopTimer();
    rows_.clear();
    if (rows && count > 0)
        rows_.assign(rows, rows + count);
    // A claim the server has not granted (no 231 before the list asked for
    // right after it, and that list has the row unclaimed) was refused: the
    // server answers a refusal with nothing else. A list that comes earlier
    // answers an earlier request, before this claim's own answer.
    listsAhead_ = std::max(0, listsAhead_ - 1);
    bool refused = false;
    for (Claim& c : claims_) {
        // With one list already under way, a claim is stored with listsToGo 2: the first list
        // takes it to 1 and is passed over, the second takes it to 0 and settles it.
        if (--c.listsToGo > 0)
            continue;
        auto row = std::find_if(rows_.begin(), rows_.end(), [&c](const OnlineReward& r) { return rowId(r) == c.id; });
        refused = refused || (row != rows_.end() && !row->received);
    }
    claims_.erase(std::remove_if(claims_.begin(), claims_.end(), [](const Claim& c) { return c.listsToGo <= 0; }),
                  claims_.end());
    // Must come before the panel is refreshed and the blink decided, since both compare minutes_
    // with the rows.
    if (!rows_.empty())
        minutes_ = rows_.front().head[2];
    if (open_)
        showServerRows();
    if (refused && showTip)
        showTip(events::localText(L"set.领取失败").c_str(), 3000, nullptr);
    if (rows_.empty()) {
        // Nothing to count towards and nothing due.
        blink(false);
        return;
    }
    blink(hasClaimable());
    startTimer();
}

void OnlineRewards::showServerRows()
{
    // The open panel shows the server's word: its minutes, its claimed rows.
    if (rowButtons_.size() != rows_.size()) {
        // Buttons and rows are paired by index, so a different number of rows needs a new panel.
        // The old one is released first, or its widgets would remain beside the new ones.
        releasePanel();
        openPanel();
        return;
    }
    if (minutesText_)
        minutesText_->setText((std::to_wstring(minutes_) + events::localText(L"set.分钟")).c_str());
    for (std::size_t i = 0; i < rows_.size(); ++i)
        showRowState(rowButtons_[i], rows_[i]);
}

// The time test comes first, so a row whose minutes are not reached shows as unmet even if it is
// marked received. With 60 required, 59 is unmet and 60 can be claimed.
void OnlineRewards::showRowState(ORButton* b, const OnlineReward& r) const
{
    b->enabled = false;
    if (minutes_ < required(r)) {
        b->setStateUnmet();
    } else if (r.received) {
        b->setStateGot();
    } else {
        b->setStateGet();
        b->enabled = true;
    }
}

// Sends the claim, then asks for a list, in that order, so that the list reflects the outcome. An
// older entry for the same id is removed, so a repeated claim is judged once, by its newest list.
void OnlineRewards::claim(int id)
{
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    net->getOnlineReward(id);
    // The list after the claim: the server's count and its claimed rows tell
    // whether it paid (it grants with 231 and refuses without a word).
    if (net->selectOnlineReward())
        ++listsAhead_;
    claims_.erase(std::remove_if(claims_.begin(), claims_.end(), [id](const Claim& c) { return c.id == id; }),
                  claims_.end());
    claims_.push_back({id, listsAhead_});
}

void OnlineRewards::setOnlineTime(int minutes)
{
    if (rows_.empty())
        return;
    stopTimer();
    minutes_ = minutes;
    blink(hasClaimable());
    startTimer();
}

// Counts one minute locally. While the panel is open the side button blinks only on a tick that
// turns a row claimable; closing the panel works the blink out afresh from the rows.
void OnlineRewards::onMinuteTick()
{
    ++minutes_;
    bool due = false;
    if (open_) {
        if (minutesText_)
            minutesText_->setText((std::to_wstring(minutes_) + events::localText(L"set.分钟")).c_str());
        due = refreshClaimable();
    } else {
        due = hasClaimable();
    }
    blink(due);
}

ORButton* OnlineRewards::buttonOf(int id) const
{
    for (ORButton* b : rowButtons_)
        if (b->getId() == id)
            return b;
    return nullptr;
}

// Returns whether a button changed, not whether something is claimable: buttons already in that
// state are passed over, so a second call in the same minute gives false.
bool OnlineRewards::refreshClaimable()
{
    bool changed = false;
    for (const OnlineReward& r : rows_) {
        if (minutes_ < required(r) || r.received)
            continue;
        ORButton* b = buttonOf(rowId(r));
        if (!b || b->getState() == ORButton::Claimable)
            continue;
        b->setStateGet();
        b->enabled = true;
        changed = true;
    }
    return changed;
}

// Used for both the panel's rows and the tip after a claim. An item id of -1 marks an empty slot;
// without a data centre or a known name only the count is shown, as in "x5".
std::wstring OnlineRewards::formatRewardText(const OnlineReward& row) const
{
    std::wstring text;
    // Each reward a word group of its own, so lines break between them.
    auto add = [&text](const std::wstring& piece) {
        if (!text.empty())
            text += L'\u3000';
        text += piece;
    };
    auto* data = Plug::find(svc::DataCenter);
    for (int k = 0; k < 5; ++k) {
        // Copies: the packed record's fields may not be aligned for a reference.
        const int item = row.items[k][0], count = row.items[k][1];
        if (item == -1)
            continue;
        std::wstring name;
        if (data) {
            const ItemText t = data->getItemText(item);
            if (t.name)
                name = t.name;
        }
        // "苹果x5", "Apple x5".
        add(name + (english() ? L" x" : L"x") + std::to_wstring(count));
    }
    if (row.experience != 0)
        add(events::localText(L"set.经验x") + std::to_wstring(row.experience));
    if (row.money != 0)
        add(events::localText(L"set.美刀x") + std::to_wstring(row.money));
    if (row.points != 0)
        add(events::localText(L"set.积分x") + std::to_wstring(row.points));
    return text;
}

// Handles the server's grant. Removing the claim here keeps the list that follows from reporting
// it as refused.
void OnlineRewards::onRewardClaimed(int id)
{
    auto row = std::find_if(rows_.begin(), rows_.end(), [id](const OnlineReward& r) { return rowId(r) == id; });
    claims_.erase(std::remove_if(claims_.begin(), claims_.end(), [id](const Claim& c) { return c.id == id; }),
                  claims_.end());
    if (row == rows_.end())
        return; // not a row we hold
    // Read before the row is marked, so that a repeated grant for the same row shows no second
    // tip.
    const bool fresh = !row->received;
    // The server granted it: it is claimed whether or not its button shows,
    // so the side button stops asking for it.
    row->received = 1;
    if (ORButton* b = buttonOf(id)) {
        b->enabled = false;
        b->setStateGot();
    }
    if (fresh && showTip)
        showTip((events::localText(L"set.获得") + formatRewardText(*row)).c_str(), 3000, nullptr);
    if (!open_)
        blink(hasClaimable());
}

bool OnlineRewards::onKey(const xEvent::xKeyInput& key)
{
    return events::panelKey(key, kKeyR, open_, [this](bool open) { showPanel(open); });
}

// Requests for the state already in force return early, which keeps each hold of the game paired
// with one release.
void OnlineRewards::showPanel(bool open)
{
    if (open) {
        if (open_)
            return;
        open_ = true;
        openPanel();
        events::holdGame(cameraLock, hudVisible, true);
        return;
    }
    if (!open_)
        return;
    blink(hasClaimable());
    open_ = false;
    releasePanel();
    events::holdGame(cameraLock, hudVisible, false);
}

void OnlineRewards::openPanel()
{
    // Centred, but no lower than its close switch needs to hang whole over
    // its top edge: the line under the list (今日已在线) then stays clear of
    // the tips at the screen's foot.
    const int x = (screenW_ - g1_) / 2, y = std::min((screenH_ - g2_) / 2, static_cast<int>(15 * m_));
    frame_ = parts_.picture(events::uiPicture(L"在线奖励/在线奖励.png"), nullptr, {x, y, x + g1_, y + g2_});
    if (!frame_)
        return;
    // Hidden until everything is in place, so that a half-built panel is not drawn.
    frame_->setVisible(false);
    std::weak_ptr<bool> life = alive_;
    auto close = std::make_unique<UIButton>();
    close->loadFile(events::uiPicture(L"开关/未点击.png"), events::uiPicture(L"开关/点击.png"), frame_);
    const int c15 = static_cast<int>(15 * m_);
    close->setRect({g1_ - close_, -c15, g1_, -c15 + close_});
    close->hangOverEdge();
    close->setScaleImage(true);
    close->showPressed(false);
    close->click = [this, life](bool down) {
        if (!down && !life.expired() && *life.lock())
            showPanel(false);
    };
    closeButton_ = parts_.keep(std::move(close));

    // At scale 1 the background starts at 63, 10 + 55 = 65 inside the frame and ends at 621; the
    // line with today's minutes is centred in what is left below it, from 632 to 655.
    const int bx = (g1_ - g3_) / 2, by = static_cast<int>(10 * sy_) + (g2_ - g4_) / 2;
    I_GUIImage* background = parts_.picture(events::uiPicture(L"在线奖励/背景.png"), frame_, {bx, by, bx + g3_, by + g4_});
    // Under the list: the window's title is drawn across its top.
    const int ly = by + g4_ + (g2_ - by - g4_ - t_) / 2;
    const std::wstring today = events::localText(L"set.今日已在线");
    const int todayW = widgets::textWidth(today, f_) + f_ / 2;
    if (I_Text* label = parts_.text(today, {bx, ly, bx + todayW, ly + t_}, frame_, f_))
        label->setOverrideColor(255, 255, 255, 255);
    minutesText_ = parts_.text(std::to_wstring(minutes_) + events::localText(L"set.分钟"),
                               {bx + todayW, ly, bx + todayW + 8 * f_, ly + t_}, frame_, f_);
    if (minutesText_)
        minutesText_->setOverrideColor(255, 0, 255, 0);
    I_GUIImage* inner = parts_.picture(events::uiPicture(L"在线奖励/透明.png"), background, {d_, d_, g3_ - d_, g4_ - d_});
    const int n = static_cast<int>(rows_.size());
    const int listW = g3_ - 2 * d_;
    // The list moves as one piece: rows and claim buttons are its children, so dragList has to
    // shift only this rectangle.
    list_ = parts_.picture(events::uiPicture(L"在线奖励/透明.png"), inner, {0, 0, listW, n * (rh_ + d_)});
    const int gap = f_ / 2;
    const std::wstring label = events::localText(L"set.累计在线");
    const int labelW = widgets::textWidth(label, f_);
    const int buttonX = r_ + static_cast<int>(420 * sx_);
    for (int i = 0; i < n; ++i) {
        const OnlineReward& r = rows_[std::size_t(i)];
        const int top = i * (rh_ + r_);
        // The row strip stays inside the list.
        I_GUIImage* row = parts_.picture(events::uiPicture(L"在线奖励/条框.png"), list_, {r_, top, listW - r_, top + rh_});
        // Label, minutes and rewards side by side, each after the ink of the
        // one before; the rewards wrap before the claim button.
        const int ty = (rh_ - t_) / 2;
        int x = r_;
        if (I_Text* t = parts_.text(label, {x, ty, x + labelW + gap, ty + t_}, row, f_))
            t->setOverrideColor(255, 255, 255, 255);
        x += labelW + gap;
        const std::wstring minutes = std::to_wstring(required(r)) + events::localText(L"set.分钟");
        const int minutesW = widgets::textWidth(minutes, f_);
        if (I_Text* t = parts_.text(minutes, {x, ty, x + minutesW + gap, ty + t_}, row, f_))
            t->setOverrideColor(255, 0, 255, 0);
        x += minutesW + 2 * gap;
        const int rewardsW = std::max(f_, buttonX - gap - x);
        const std::wstring rewards = widgets::wrapText(formatRewardText(r), rewardsW, f_);
        const int lines = 1 + static_cast<int>(std::count(rewards.begin(), rewards.end(), L'\n'));
        // Centres the wrapped lines in the row: at scale 1 two lines start at (69 - 46) / 2 = 11.
        // Four lines would be 92 high, so they start at 0 and the box ends at the row's 69.
        const int ry = std::max(0, (rh_ - lines * t_) / 2);
        if (I_Text* t = parts_.text(rewards, {x, ry, x + rewardsW, std::min(rh_, ry + lines * t_)}, row, f_)) {
            t->setOverrideColor(255, 255, 255, 255);
            rowTexts_.push_back(t);
        }
        auto b = std::make_unique<ORButton>();
        b->loadFile(events::uiPicture(L"在线奖励/领取.png"), events::uiPicture(L"在线奖励/领取2.png"),
                    events::uiPicture(L"在线奖励/已领取.png"), events::uiPicture(L"在线奖励/未满足.png"), rowId(r), list_);
        const int bxr = buttonX, byr = top + static_cast<int>(7 * sy_);
        b->setRect({bxr, byr, bxr + static_cast<int>(105 * sx_), byr + static_cast<int>(58 * sy_)});
        b->setScaleImage(true);
        showRowState(b.get(), r);
        // The click keeps the id by value, since a new server list replaces rows_ while this
        // button may still be in use.
        const int id = rowId(r);
        b->click = [this, life, id](bool down) {
            if (!down && !life.expired() && *life.lock())
                claim(id);
        };
        rowButtons_.push_back(parts_.keep(std::move(b)));
    }
    const Rect2D fr = frame_->getRect();
    // The screen position of the inner picture, in whose coordinates the list's rectangle is
    // given. At scale 1 on 1280 by 720 it is 291 + 63 + 10 = 364 across and 15 + 65 + 10 = 90
    // down.
    originX_ = fr.x1 + bx + d_;
    originY_ = fr.y1 + by + d_;
    frame_->setVisible(true);
}

// rowButtons_ and rowTexts_ only point at widgets held by parts_, so they are emptied with it. The
// drag state is reset too, so that the next panel starts with no drag under way.
void OnlineRewards::releasePanel()
{
    rowButtons_.clear();
    rowTexts_.clear();
    parts_.clear();
    frame_ = list_ = nullptr;
    closeButton_ = nullptr;
    minutesText_ = nullptr;
    lastY_ = startY_ = 0;
    moved_ = false;
}

// The list sees a touch first. A down inside it is consumed there, so the row buttons get just the
// release, and not even that after a drag; scrolling across a claim button therefore claims
// nothing.
bool OnlineRewards::eventTouch(bool down, float x, float y)
{
    if (!open_)
        return false;
    if (dragList(down, x, y))
        return true;
    if (closeButton_ && closeButton_->eventTouch(down, x, y))
        return true;
    if (!open_)
        return true;
    const float rx = x - float(originX_), ry = y - float(originY_);
    for (ORButton* b : rowButtons_)
        if (b->eventTouch(down, rx, ry))
            return true;
    return false;
}

// Follows the finger while down and settles the list on release. lastY_ at 0 means that no drag is
// under way; leaving the list while down puts it back to 0, so coming in again starts a new drag.
bool OnlineRewards::dragList(bool down, float x, float y)
{
    if (!list_)
        return false;
    const int s = r_ + rh_, hs = s / 2;
    const Rect2D lr = list_->getRect();
    const int listH = lr.y2 - lr.y1;
    const float rx = x - float(originX_), ry = y - float(originY_);
    const int iy = static_cast<int>(ry);
    if (down) {
        if (!(rx > float(lr.x1) && rx < float(lr.x2) && ry > float(lr.y1) && ry < float(lr.y2))) {
            lastY_ = startY_ = 0;
            return false;
        }
        if (lastY_ == 0) {
            lastY_ = startY_ = iy;
            moved_ = false;
            return true;
        }
        const int newTop = (iy - lastY_) + lr.y1;
        lastY_ = iy;
        // Measured from where the drag began, not from the last move, so slow drags count too.
        // Less than 11 still passes as a tap.
        if (std::abs(startY_ - iy) >= 11)
            moved_ = true;
        // Lets the list overshoot by half a row at either end. At scale 1 with ten rows, listH is
        // 790, so newTop may lie from -270 to 36. A list much shorter than the view cannot meet
        // both conditions and stays put.
        if (newTop < hs && newTop + listH > g4_ - hs)
            list_->setRect({lr.x1, newTop, lr.x2, newTop + listH});
        return true;
    }
    // Division drops the fraction toward zero, so the list settles on a whole row: at scale 1,
    // -100 / 74 * 74 gives -74. A list that ends too high is then aligned to the bottom, and the
    // last test brings a positive top back to 0, which also covers lists shorter than the view.
    int top = (lr.y1 / s) * s;
    if (listH + top <= g4_ - hs)
        top = g4_ - listH;
    if (top >= 0)
        top = 0;
    list_->setRect({lr.x1, top, lr.x2, top + listH});
    lastY_ = 0;
    // Copied before the reset, as the result tells eventTouch whether this release ended a drag.
    const bool swallowed = moved_;
    moved_ = false;
    return swallowed;
}

// Gives an empty rectangle while the panel is closed or its frame could not be made.
Rect2D OnlineRewards::screenRect()
{
    return open_ && frame_ ? frame_->getAbsoluteRect() : Rect2D{};
}

PLUG_REGISTER_MODULE(OnlineRewards, I_OnlineRewards)
