/*
 * Runs a window of event cards on a strip that can be dragged sideways. Opening it asks the server
 * for the open events and builds the frame; the card table is read while the entry list is still
 * empty and kept from then on. The reply fills times and counts into entries with the same aid,
 * and cards are then rebuilt for the entries that have times. Touches go through eventTouch, which
 * tells press, move and release apart for the buttons and the strip. Closing drops the widgets but
 * keeps the entries.
 */
#include "quests/events/Activity.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/config/ConfigLoader.h"
#include "core/plug/ModuleRegistrar.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/I_NetClient.h"
#include "quests/events/EventRecords.h"
#include "widgets/UIButton.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <boost/property_tree/ptree.hpp>

namespace {

constexpr int kKeyH = 72;

EngineBlock* engineBlock()
{
    auto* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

void logLine(const std::wstring& line)
{
    if (EngineBlock* block = engineBlock(); block && block->log)
        block->log(line.c_str());
}

std::unique_ptr<UIButton> button(const std::wstring& normal, const std::wstring& pressed, I_GUIImage* parent,
                                 const Rect2D& rect)
{
    auto b = std::make_unique<UIButton>();
    b->loadFile(normal, pressed, parent);
    b->setRect(rect);
    b->setScaleImage(true);
    b->showPressed(false);
    return b;
}

} // namespace

// Shifts the parts that hang on inner_: the card, the label above it and the button below it.
// Emblem, name, description and count are children of the card, placed relative to it, so they are
// left out.
void ActivityItem::moveBy(int dx)
{
    if (card)
        card->move(dx, 0);
    if (timeLabel)
        timeLabel->move(dx, 0);
    if (stateButton) {
        Rect2D r = stateButton->getRect();
        stateButton->setRect({r.x1 + dx, r.y1, r.x2 + dx, r.y2});
    }
}

// Clears the widgets but keeps the table data and the server's times. The pointers are nulled at
// once because hasCard and the touch loop decide by them what can be used; a second call finds
// nothing to do.
void ActivityItem::dropCard()
{
    if (parts)
        parts->clear();
    card = emblem = nullptr;
    timeLabel = nameText = descText = remainingText = nullptr;
    stateButton = nullptr;
}

// alive_ turns false first, so a callback that fires while the widgets go away returns without
// using this object. Cards go before parts_, because they hang on inner_, which parts_ holds.
CActivity::~CActivity()
{
    *alive_ = false;
    for (auto& item : items_)
        item->dropCard();
    parts_.clear();
}

bool CActivity::english() const
{
    EngineBlock* block = engineBlock();
    return block && block->language != 0;
}

// Must run before the first opening: the layout is written for scale 1 and multiplied by the
// scales read here. Without an engine the defaults stay, scale 1 on 1280 by 720.
void CActivity::start()
{
    if (I_gEngine* eng = widgets::engine()) {
        eng->getScreenScale(sx_, sy_);
        eng->getScreenSize(screenW_, screenH_);
    }
    if (auto* net = Plug::find(svc::NetClient)) {
        std::weak_ptr<bool> life = alive_;
        // The destructor does not take this handler back, so it carries a weak pointer and drops
        // the reply once the flag is false or gone.
        net->regNetCallback(
            L"获取所有活动",
            [this, life](void* data, int len) {
                if (!life.expired() && *life.lock())
                    onActivities(data, len);
            },
            0);
    }
}

bool CActivity::onKey(const xEvent::xKeyInput& key)
{
    return events::panelKey(key, kKeyH, open_, [this](bool open) { open ? openPanel() : closePanel(); });
}

void CActivity::openPanel()
{
    if (open_ || inInstance_)
        return;
    // Set before the request goes out, since onActivities drops a reply while open_ is false.
    open_ = true;
    if (auto* net = Plug::find(svc::NetClient))
        net->selectOpenActivity();
    createBGImage();
    events::holdGame(cameraLock, hudVisible, true);
}

// The guard keeps the release of the game paired with its hold. dragging_ is cleared so that the
// next opening does not take its first press for a move.
void CActivity::closePanel()
{
    if (!open_)
        return;
    for (auto& item : items_)
        item->dropCard();
    parts_.clear();
    window_ = inner_ = nullptr;
    closeButton_ = pointsButton_ = nullptr;
    open_ = false;
    dragging_ = false;
    events::holdGame(cameraLock, hudVisible, false);
}

// At scale 1 on 1280 by 720, windowRect_ becomes {31, 49, 1249, 671}. If the frame picture fails,
// no child is built and inner_ stays null, which the card and drag code tests for.
void CActivity::createBGImage()
{
    const int w = sx(1218), h = sy(623);
    windowRect_ = {screenW_ / 2 - w / 2, screenH_ / 2 - h / 2, screenW_ / 2 + w / 2, screenH_ / 2 + h / 2};
    window_ = parts_.picture(events::uiPicture(L"活动/背景.png"), nullptr, windowRect_);
    if (!window_)
        return;
    innerRect_ = {sx(73), sy(0), sx(1089), sy(578)};
    inner_ = parts_.picture(events::uiPicture(L"活动/透明.png"), window_, innerRect_);
    std::weak_ptr<bool> life = alive_;
    auto alive = [life] { return !life.expired() && *life.lock(); };
    closeButton_ = parts_.keep(button(events::uiPicture(L"开关/未点击.png"), events::uiPicture(L"开关/点击.png"),
                                      window_, {sx(1175) - side(88), sy(-15), sx(1175), sy(-15) + side(88)}));
    closeButton_->hangOverEdge();
    closeButton_->click = [this, alive](bool down) {
        if (!down && alive())
            closePanel();
    };
    // The points are earned here and spent in the store's points page.
    pointsButton_ = parts_.keep(button(events::uiPicture(L"活动/积分.png"), events::uiPicture(L"活动/积分2.png"),
                                       window_, {sx(1098), sy(260), sx(1211), sy(323)}));
    pointsButton_->click = [this, alive](bool down) {
        if (down || !alive())
            return;
        closePanel();
        if (openStore)
            openStore(kStorePagePoints);
    };
    // Entries outlive a closed window, so the language choice is made only when the table is read,
    // not at each opening.
    if (items_.empty()) {
        const std::wstring root = utf8ToWide(platform::resourceRoot());
        loadActivityTable(root + (english() ? L"config/activity_en.jml" : L"config/activity.jml"));
    }
}

// Measures again after each step down. At 10 it stops even if the text is still too wide, and a
// starting size of 10 or less comes back unchanged.
int CActivity::fitSize(const std::wstring& text, int width, int size)
{
    while (size > 10 && widgets::textWidth(text, size) > width)
        --size;
    return size;
}

void CActivity::loadActivityTable(const std::wstring& path)
{
    namespace pt = boost::property_tree;
    const pt::wptree table = loadConfigFile(path.c_str());
    const auto root = table.get_child_optional(L"root");
    if (!root)
        return;
    for (const auto& entry : *root) {
        if (entry.first == L"<xmlattr>" || entry.first == L"<xmlcomment>")
            continue;
        const pt::wptree& row = entry.second;
        auto item = std::make_unique<ActivityItem>();
        try {
            item->aid = row.get<int>(L"aid", 0);
        } catch (const pt::ptree_error&) {
            continue; // an aid that is not a number names no activity
        }
        // A row without an aid reads as 0 and is kept. Leaving out negative ids also keeps -1 free
        // as selectedAid_'s mark for no choice.
        if (item->aid < 0)
            continue;
        item->name = row.get<std::wstring>(L"name", L"");
        item->description = row.get<std::wstring>(L"describe", L"");
        item->imagePath = row.get<std::wstring>(L"imagePath", L"");
        item->parts = std::make_unique<events::PanelParts>();
        items_.push_back(std::move(item));
    }
}

// Merges a reply into the table entries, then rebuilds the cards. A record whose aid is not in the
// table is skipped, and an entry the reply does not name keeps its earlier times and count.
void CActivity::onActivities(const void* data, int len)
{
    if (!open_)
        return;
    for (const events::ActivityRecord& rec : events::readActivities(data, len)) {
        for (auto& item : items_) {
            if (item->aid != rec.aid)
                continue;
            events::ActivityTime start, end;
            // Each byte one character, as sent.
            const std::wstring s(rec.start.begin(), rec.start.end()), e(rec.end.begin(), rec.end.end());
            // Both texts must parse before either is stored, so a new start never stands beside an
            // old end. A failed pair hides the card through hasTimes.
            if (events::ActivityTime::parse(s, start) && events::ActivityTime::parse(e, end)) {
                item->start = start;
                item->end = end;
                item->hasTimes = true;
            } else {
                item->hasTimes = false;
                logLine(L"activity " + std::to_wstring(rec.aid) + L": unreadable time \"" + s + L"\" - \"" + e +
                        L"\"");
            }
            item->remaining = rec.remaining;
            break;
        }
    }
    createImageActivity();
}

// One clock reading serves the whole strip, so its cards agree on the moment. index counts cards,
// not table rows: with times on rows 0 and 2, row 2 takes place 1 and leaves no gap.
void CActivity::createImageActivity()
{
    if (!inner_)
        return;
    const events::ActivityTime now = events::ActivityTime::now();
    int index = 0;
    for (auto& item : items_) {
        // Dropped before the test, so an entry whose times became unreadable loses its old card
        // too.
        item->dropCard();
        if (!item->hasTimes)
            continue;
        buildCard(*item, index++, now);
    }
}

// Lays out card i in inner_'s coordinates. At scale 1 a card is 288 wide with a gap of 53, so card
// 0 spans 23 to 311 and card 1 spans 364 to 652; top is 311 - 204 = 107 and bottom is 515.
void CActivity::buildCard(ActivityItem& item, int i, const events::ActivityTime& now)
{
    events::PanelParts& parts = *item.parts;
    const int cw = 2 * (sx(288) / 2), gap = sx(53), left = sx(23);
    const int top = sy(623) / 2 - sy(409) / 2, bottom = sy(623) / 2 + sy(409) / 2;
    const int x1 = left + i * (cw + gap);
    const int c = x1 + cw / 2;
    item.card = parts.picture(events::uiPicture(L"活动/活动背景.png"), inner_, {x1, top, x1 + cw, bottom});
    if (!item.card)
        return;
    // The emblem is a square picture: it keeps its shape on a screen of
    // other proportions (the smaller of the two scales).
    const int pw = std::min(sx(256), sy(256)), ph = pw;
    const int py = (bottom - top) / 2 - sy(30) - ph / 2;
    item.emblem = parts.picture(events::uiPicture(item.imagePath), item.card,
                                {cw / 2 - pw / 2, py, cw / 2 - pw / 2 + pw, py + ph});

    // The time on one line above the card (smaller where it would be wider
    // than the card), the name on one line at the card's top.
    const std::wstring label = item.start.toLabel() + L" — " + item.end.toLabel();
    const int labelSize = fitSize(label, cw, 24);
    const int labelW = widgets::textWidth(label, labelSize);
    item.timeLabel = parts.text(label, {c - labelW / 2, top - labelSize - sy(8), c + labelW / 2 + 2, top - sy(4)},
                                inner_, labelSize);
    if (item.timeLabel)
        item.timeLabel->setOverrideColor(255, 207, 163, 139);
    const int nameSize = fitSize(item.name, cw - sx(16), 24);
    const int nameW = widgets::textWidth(item.name, nameSize);
    item.nameText = parts.text(item.name, {cw / 2 - nameW / 2, sy(10), cw / 2 + nameW / 2 + 2, sy(10) + nameSize + 4},
                               item.card, nameSize);
    if (item.nameText)
        item.nameText->setOverrideColor(255, 21, 111, 48);
    // The description's lines above the remaining count, which sits on the
    // card's last line, right-aligned.
    const int small = std::max(10, sx(16));
    const Rect2D descRect{sx(16), sy(315), sx(272), sy(398)};
    const std::wstring left_ = events::localText(L"set.剩余次数") +
                               (item.remaining == -1 ? std::wstring(L"∞") : std::to_wstring(item.remaining));
    const int leftW = widgets::textWidth(left_, small);
    const int lineH = small + small / 4;
    const int descW = descRect.x2 - descRect.x1;
    // One line is kept back for the count. At scale 1 a line is 16 + 4 = 20 high and the field 83,
    // so 83 / 20 - 1 = 3 description lines remain.
    const int descLines = std::max(1, (descRect.y2 - descRect.y1) / lineH - 1);
    std::wstring desc = widgets::wrapText(item.description, descW, small);
    // Cuts at line break number descLines: with 3 lines allowed, the third break and what follows
    // it go. Shorter text passes unchanged.
    for (std::size_t at = 0, n = 0; (at = desc.find(L'\n', at)) != std::wstring::npos; ++at)
        if (++n == std::size_t(descLines)) {
            desc.erase(at);
            break;
        }
    item.descText = parts.text(desc, {descRect.x1, descRect.y1, descRect.x2, descRect.y2 - lineH}, item.card, small);
    if (item.descText)
        item.descText->setOverrideColor(255, 142, 88, 60);
    item.remainingText =
        parts.text(left_, {descRect.x2 - leftW - 2, descRect.y2 - lineH, descRect.x2, descRect.y2}, item.card, small);
    if (item.remainingText)
        item.remainingText->setOverrideColor(255, 255, 0, 0);

    const int cy = bottom + top / 2 - sy(20), half = sy(73) / 2, hw = sx(130) / 2;
    const Rect2D rect{c - hw, cy - half, c + hw, cy + half};
    std::wstring normal, pressed;
    // The start counts as inside and the end as outside: for 20:30:00 to 21:00:00, enter shows
    // from 20:30:00 and ended from 21:00:00 sharp. The state is settled when the card is built and
    // does not move on with the clock.
    if (now.isBefore(item.start)) {
        item.state = ActivityItem::State::NotStarted;
        normal = L"活动/未开始.png";
        pressed = L"活动/未开始2.png";
    } else if (now.isNotBefore(item.end)) {
        item.state = ActivityItem::State::Ended;
        normal = L"活动/已结束.png";
        pressed = L"活动/已结束2.png";
    } else {
        item.state = ActivityItem::State::Enter;
        normal = L"活动/进入.png";
        pressed = L"活动/进入2.png";
    }
    item.stateButton = parts.keep(button(events::uiPicture(normal), events::uiPicture(pressed), inner_, rect));
    if (item.state == ActivityItem::State::Enter) {
        std::weak_ptr<bool> life = alive_;
        // Acts on release, with the id that touchRows stored just before it passed the touch on.
        item.stateButton->click = [this, life](bool down) {
            if (down || life.expired() || !*life.lock() || selectedAid_ == -1)
                return;
            if (auto* net = Plug::find(svc::NetClient))
                net->addToActivityCopy(selectedAid_);
            closePanel();
        };
    }
}

// The first down starts a drag and is offered to the buttons; further downs are moves, which only
// shift the strip and are reported as not consumed. The up snaps the strip first, so the buttons
// are tested at their final places.
bool CActivity::eventTouch(bool down, float x, float y)
{
    if (!open_)
        return false;
    if (down && !dragging_) {
        dragging_ = true;
        lastX_ = x;
        return touchRows(true, x, y);
    }
    if (down) {
        dragRows(true, x, y);
        return false;
    }
    dragging_ = false;
    dragRows(false, x, y);
    return touchRows(false, x, y);
}

bool CActivity::touchRows(bool down, float x, float y)
{
    if (!open_)
        return false;
    if (closeButton_ && closeButton_->eventTouch(down, x, y))
        return true;
    if (!open_)
        return true;
    if (pointsButton_ && pointsButton_->eventTouch(down, x, y))
        return true;
    const float rx = x - float(windowRect_.x1), ry = y - float(windowRect_.y1);
    // closePanel drops the cards but leaves items_ itself alone, so this loop's iterator holds
    // even when a click closes the window.
    for (auto& item : items_) {
        if (!item->stateButton)
            continue;
        selectedAid_ = item->aid;
        if (item->stateButton->eventTouch(down, rx, ry))
            return true;
        if (!open_)
            return true; // the enter button closed the window
    }
    return false;
}

void CActivity::dragRows(bool moving, float x, float y)
{
    if (!open_ || !inner_)
        return;
    if (moving) {
        if (x == lastX_)
            return;
        // Only the middle half of the strip's height takes drags: at scale 1, q is 578 / 4 = 144,
        // so the band runs from 144 to 434.
        const int q = (innerRect_.y2 - innerRect_.y1) / 4;
        const float zx1 = float(windowRect_.x1 + innerRect_.x1), zx2 = float(windowRect_.x1 + innerRect_.x2);
        const float zy1 = float(windowRect_.y1 + innerRect_.y1 + q), zy2 = float(windowRect_.y1 + innerRect_.y2 - q);
        if (x < zx1 || x > zx2 || y < zy1 || y > zy2)
            return;
        const int dx = static_cast<int>(x - lastX_);
        for (auto& item : items_)
            if (item->hasCard())
                item->moveBy(dx);
        lastX_ = x;
        return;
    }
    if (items_.empty() || !items_.front()->hasCard() || !items_.back()->hasCard())
        return;
    const int first = items_.front()->card->getRect().x1;
    int dx = 0;
    // A strip whose left end is inside the view goes back to 0: first at 50 gives dx = -50.
    // Otherwise the last card may not stop short of the right edge: at scale 1 four cards span
    // 1311, so first at -400 puts last at 911, and dx = 1016 - 911 = 105.
    if (first >= 0) {
        dx = -first;
    } else {
        const int last = items_.back()->card->getRect().x2;
        const int width = innerRect_.x2 - innerRect_.x1;
        if (last <= width)
            dx = width - last;
    }
    if (dx != 0)
        for (auto& item : items_)
            if (item->hasCard())
                item->moveBy(dx);
}

PLUG_REGISTER_MODULE(CActivity, I_CActivity)
