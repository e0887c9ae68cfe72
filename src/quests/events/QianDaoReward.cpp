/*
 * Keeps the daily sign-in records the server sends and, while the panel is open, shows them as a
 * grid with one button that claims what is due. start() fixes the sizes and registers two network
 * callbacks: one replaces days_ and sets the side button's blink, the other reports a claim's
 * result and repaints the cells. showPanel() is the way in and out: opening builds the widgets
 * from the days_ already held and asks the server for fresh ones, closing asks again and drops the
 * widgets. The widgets live in parts_, and the raw pointers beside it are valid just while the
 * panel is built.
 */
#include "quests/events/QianDaoReward.h"

#include "base/SItem.h"
#include "core/plug/ModuleRegistrar.h"
#include "core/data/I_DataCenter.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Texture.h"
#include "engine/gui/I_Text.h"
#include "net/I_NetClient.h"
#include "net/WireReader.h"
#include "widgets/ORButton.h"
#include "widgets/UIButton.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>

namespace {

constexpr int kKeyU = 85;

// Without a context or an engine block this answers false, so the server's own reward name is then
// shown.
bool english()
{
    auto* ctx = Plug::context();
    return ctx && ctx->engineBlock && ctx->engineBlock->language != 0;
}

// The server names a day's reward in Chinese: in English the money is named
// by our texts and an item by its row of the item texts, as the store and
// the online rewards name them; what neither knows keeps the server's name.
std::wstring rewardName(const events::CheckInDay& d)
{
    const std::wstring sent = gbkToWide(d.name);
    if (!english())
        return sent;
    if (d.kind == 2) {
        const std::wstring money = events::localText(L"set.金币");
        return money.empty() ? sent : money;
    }
    if (auto* data = Plug::find(svc::DataCenter)) {
        const ItemText t = data->getItemText(d.itemId);
        // A missing or empty item name falls through to the name the server sent.
        if (t.name && *t.name)
            return t.name;
    }
    return sent;
}

} // namespace

// The flag goes down before the widgets do, so a network callback or a click that still holds the
// weak pointer finds it false and leaves this object alone.
QianDaoReward::~QianDaoReward()
{
    *alive_ = false;
    parts_.clear();
}

void QianDaoReward::start()
{
    if (I_gEngine* eng = widgets::engine()) {
        float sx = 1.0f, sy = 1.0f;
        eng->getScreenScale(sx, sy);
        // The smaller scale serves both axes, so the panel keeps its proportions: scales 1.5 and
        // 1.2 give 1.2, and the design width 1002 becomes 1202 after truncation. Without an
        // engine, scale 1 and 1280 by 720 stay in force.
        m_ = std::min(sx, sy);
        eng->getScreenSize(screenW_, screenH_);
    }
    auto s = [this](int v) { return static_cast<int>(static_cast<float>(v) * m_); };
    panelW_ = s(1002);
    panelH_ = s(623);
    closeSize_ = s(90);
    cellW_ = s(180);
    cellH_ = s(190);
    font_ = s(20);
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    // The callbacks can outlive this object, so they hold the flag weakly and test it before
    // touching any member.
    std::weak_ptr<bool> life = alive_;
    net->regNetCallback(
        L"每日签到数据",
        [this, life](void* data, int len) {
            if (!life.expired() && *life.lock())
                onCheckInData(data, len);
        },
        0);
    net->regNetCallback(
        L"day_checkin_state",
        [this, life](void* data, int len) {
            if (!life.expired() && *life.lock())
                onCheckInState(data, len);
        },
        0);
}

void QianDaoReward::blink(bool on)
{
    if (sideButtonBlink)
        sideButtonBlink(on);
}

bool QianDaoReward::hasClaimable() const
{
    return std::any_of(days_.begin(), days_.end(),
                       [](const events::CheckInDay& d) { return d.available && !d.claimed; });
}

void QianDaoReward::onCheckInData(const void* data, int len)
{
    days_ = events::readCheckInDays(data, len);
    blink(hasClaimable());
}

void QianDaoReward::onCheckInState(const void* data, int len)
{
    // The result is a four-byte code; shorter messages are dropped, and codes other than 0 and 1
    // do nothing.
    if (!data || len < 4)
        return;
    WireReader r(data, 4);
    const int code = r.i32();
    if (code == 1) {
        if (showTip)
            showTip(events::localText(L"set.领取失败").c_str(), 3000, nullptr);
    } else if (code == 0) {
        if (showTip)
            showTip(events::localText(L"set.领取成功").c_str(), 3000, nullptr);
        // The answer names no day, so a success repaints every day that was open to claim. Days
        // count from 1 and cells from 0: day 3 is cell 2. The records in days_ keep their flags
        // until the server sends them anew.
        for (const events::CheckInDay& d : days_)
            if (d.available && !d.claimed)
                markCellClaimed(d.day - 1);
    }
}

void QianDaoReward::markCellClaimed(int cell)
{
    // Only cells that are shown: the panel may have closed, and a day may lie
    // outside the grid.
    if (!open_ || cell < 0 || cell >= static_cast<int>(cells_.size()) || !cells_[std::size_t(cell)].background)
        return;
    I_gEngine* eng = widgets::engine();
    if (!eng)
        return;
    const std::wstring path = events::uiPicture(L"每日签到/2.png");
    if (I_Texture* tex = eng->createTexture()) {
        if (tex->load(path.c_str()))
            cells_[std::size_t(cell)].background->setImage(tex);
        delete tex; // the element keeps its own reference to the picture
    }
    cellPictures_[std::size_t(cell)] = L"每日签到/2.png";
}

void QianDaoReward::requestDays()
{
    if (auto* net = Plug::find(svc::NetClient))
        net->sendNamedMsg(L"select_all_day_checkIn_data", nullptr, 0);
}

bool QianDaoReward::onKey(const xEvent::xKeyInput& key)
{
    return events::panelKey(key, kKeyU, open_, [this](bool open) { showPanel(open); });
}

// Asking for the state the panel is already in returns early, so the widgets are not built twice
// and holdGame is called once per change.
void QianDaoReward::showPanel(bool open)
{
    if (open) {
        if (open_)
            return;
        open_ = true;
        openPanel();
        requestDays();
        // This must follow openPanel(), which creates the claim button greyed out and disabled;
        // here it is switched on if a day is due.
        refreshHint();
        events::holdGame(cameraLock, hudVisible, true);
        return;
    }
    if (!open_)
        return;
    blink(hasClaimable());
    requestDays();
    open_ = false;
    releasePanel();
    events::holdGame(cameraLock, hudVisible, false);
}

// True means the button was switched on by this very call. With nothing due, no button, or a
// button already claimable, it changes nothing and returns false.
bool QianDaoReward::refreshClaimable()
{
    if (!hasClaimable() || !claimButton_ || claimButton_->getState() == ORButton::Claimable)
        return false;
    claimButton_->setStateGet();
    claimButton_->enabled = true;
    return true;
}

void QianDaoReward::refreshHint() { blink(open_ ? refreshClaimable() : hasClaimable()); }

void QianDaoReward::claimAll()
{
    if (claimButton_)
        claimButton_->setStateUnmet(); // stays enabled, as before the answer
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    for (const events::CheckInDay& d : days_) {
        if (!d.available || d.claimed)
            continue;
        const std::int32_t day = d.day;
        // The day goes out as four bytes, lowest first, whatever the machine's own byte order: day
        // 258 is sent as 2, 1, 0, 0.
        unsigned char payload[4] = {static_cast<unsigned char>(day & 0xFF), static_cast<unsigned char>((day >> 8) & 0xFF),
                                    static_cast<unsigned char>((day >> 16) & 0xFF),
                                    static_cast<unsigned char>((day >> 24) & 0xFF)};
        net->sendNamedMsg(L"get_day_checkIn_reward", payload, 4);
    }
}

void QianDaoReward::openPanel()
{
    const int x = (screenW_ - panelW_) / 2, y = (screenH_ - panelH_) / 2;
    background_ = parts_.picture(events::uiPicture(L"每日签到/签到奖励背景.png"), nullptr,
                                 {x, y, x + panelW_, y + panelH_});
    // open_ is already true here, so without a background the panel counts as open but has no
    // buttons or cells; the touch code therefore tests each button pointer.
    if (!background_)
        return;
    std::weak_ptr<bool> life = alive_;
    auto alive = [life] { return !life.expired() && *life.lock(); };
    auto s = [this](int v) { return static_cast<int>(static_cast<float>(v) * m_); };

    auto close = std::make_unique<UIButton>();
    close->loadFile(events::uiPicture(L"开关/未点击.png"), events::uiPicture(L"开关/点击.png"), background_);
    close->setRect({panelW_ - closeSize_, -s(15), panelW_, -s(15) + closeSize_});
    close->hangOverEdge();
    close->setScaleImage(true);
    close->showPressed(false);
    close->click = [this, alive](bool down) {
        if (!down && alive())
            showPanel(false);
    };
    closeButton_ = parts_.keep(std::move(close));

    // Centred over the claim button, in one line where it fits.
    const std::wstring footer = events::localText(L"set.坚持每天登陆游戏奖励会越来越好");
    const int footerW = std::min(panelW_ - s(40), widgets::textWidth(footer, font_) + 4);
    // 502 is the middle of the claim button, which spans 424 to 580. At scale 1 a footer 304 wide
    // starts at 350 and ends at 654.
    const int fx = s(502) - footerW / 2;
    if (I_Text* tip = parts_.text(widgets::wrapText(footer, footerW, font_), {fx, s(482), fx + footerW, s(510)},
                                  background_, font_))
        tip->setOverrideColor(255, 255, 255, 255);

    auto claim = std::make_unique<ORButton>();
    claim->loadFile(events::uiPicture(L"每日签到/领取奖励1.png"), events::uiPicture(L"每日签到/领取奖励2.png"),
                    events::uiPicture(L"每日签到/不能领取.png"), events::uiPicture(L"每日签到/不能领取.png"), 0,
                    background_);
    claim->setRect({s(424), s(510), s(580), s(580)});
    claim->setScaleImage(true);
    claim->setStateUnmet();
    claim->enabled = false;
    claim->click = [this, alive](bool down) {
        if (!down && alive())
            claimAll();
    };
    claimButton_ = parts_.keep(std::move(claim));
    buildDayGrid();
}

// Seven days, cell 5: row 1, column 1, and three cells in that row, so it takes the shorter-row
// form and starts at 415, 280. Either form gives a cell of 180 by 190.
Rect2D QianDaoReward::cellPlace(int i, int count)
{
    const int r = i / 4, c = i % 4;
    // A row of four fills the width; a shorter last row is centred. (Counted
    // from the row's first cell: eight days make two full rows.)
    const int left = count - 4 * r;
    if (left >= 4)
        return {115 + 200 * c, 80 + 210 * r, 295 + 200 * c, 270 + 210 * r};
    return {215 + 200 * c, 80 + 200 * r, 395 + 200 * c, 270 + 200 * r};
}

void QianDaoReward::buildDayGrid()
{
    // The row rule is that of cellPlace(), written out again, so a change to one must be made in
    // the other. It goes by the full count rather than the shown one: with nine days the second
    // row still counts as full. Scaling comes last and truncates: 415 at scale 1.5 becomes 622.
    const int count = static_cast<int>(days_.size());
    const int shown = std::min(count, kMaxCells);
    for (int i = 0; i < shown; ++i) {
        const int r = i / 4, c = i % 4;
        const bool full = count - 4 * r >= 4;
        const float x = full ? float(115 + 200 * c) : float(215 + 200 * c);
        const float y = full ? float(80 + 210 * r) : float(80 + 200 * r);
        buildDayCell(i, static_cast<int>(x * m_), static_cast<int>(y * m_));
    }
}

void QianDaoReward::buildDayCell(int i, int x, int y)
{
    const events::CheckInDay& d = days_[std::size_t(i)];
    auto s = [this](int v) { return static_cast<int>(static_cast<float>(v) * m_); };
    DayCell cell;
    const std::wstring picture = d.claimed ? L"每日签到/2.png" : L"每日签到/1.png";
    cell.background = parts_.picture(events::uiPicture(picture), background_, {0, 0, cellW_, cellH_});
    if (!cell.background)
        return;
    cell.background->move(x, y);
    std::wstring icon;
    if (d.kind == 2) {
        icon = events::uiPicture(L"商城/钞票.png");
    } else if (itemLookupHook) {
        // The icon path stays empty when the lookup fails or no hook is set, and the cell is then
        // built without an icon.
        SItem def{};
        if (itemLookupHook(d.itemId, def))
            icon = def.iconPath2;
    }
    if (!icon.empty())
        cell.icon = parts_.picture(icon, cell.background, {s(45), s(60), s(115), s(130)});
    // The number shown is the cell's place in the list plus one, not the record's own day.
    const std::wstring label = events::withNumber(events::localText(L"set.签到第N天"), i + 1);
    cell.label = parts_.text(label, {s(45), s(20), s(260), s(70)}, cell.background, font_);
    cell.name = parts_.text(rewardName(d), {s(40), s(140), s(160), s(190)}, cell.background, font_);
    if (cell.name) { // a longer English name on one line in a smaller letter, within its place
        cell.name->setWordWrap(false);
        widgets::fitFontSize(cell.name, font_);
    }
    cell.count = parts_.text(std::to_wstring(d.count), {s(100), s(112), s(480), s(162)}, cell.background, font_);
    for (I_Text* t : {cell.label, cell.name, cell.count})
        if (t)
            t->setOverrideColor(255, 255, 255, 255);
    // Both lists grow together, so one index finds a cell and the picture it shows;
    // markCellClaimed() relies on that.
    cells_.push_back(cell);
    cellPictures_.push_back(picture);
}

// The cells and the three pointers refer to widgets held by parts_, so they are dropped along with
// it; eventTouch() and refreshClaimable() read a null pointer as no button.
void QianDaoReward::releasePanel()
{
    cells_.clear();
    cellPictures_.clear();
    parts_.clear();
    background_ = nullptr;
    closeButton_ = nullptr;
    claimButton_ = nullptr;
}

bool QianDaoReward::eventTouch(bool down, float x, float y)
{
    if (!open_)
        return false;
    if (closeButton_ && closeButton_->eventTouch(down, x, y))
        return true;
    // The close button's click may just have shut the panel and cleared claimButton_. The touch
    // then counts as used, so it does not pass on to whatever lies beneath.
    if (!open_)
        return true;
    return claimButton_ && claimButton_->eventTouch(down, x, y);
}

PLUG_REGISTER_MODULE(QianDaoReward, I_QianDaoReward)
