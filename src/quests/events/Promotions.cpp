/*
 * Shows the promotions panel, whose one filled section is the level race: rows arrive by network
 * message, rest in race_ and become widgets when the panel is built. start() must run first, as it
 * reads the screen scale and registers the two network handlers. A claim sends the row's index and
 * queues it, and answers are matched to the queue in order. parts_ owns the widgets, while the
 * vectors and pointers here merely borrow them and must be emptied whenever parts_ is cleared.
 * Layout numbers are design units that sc() turns into pixels.
 */
#include "quests/events/Promotions.h"

#include "base/SItem.h"
#include "core/plug/ModuleRegistrar.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/I_NetClient.h"
#include "widgets/ORButton.h"
#include "widgets/UIButton.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kKeyY = 89;
constexpr int kKindLevelRace = 3;
const wchar_t* const kRow = L"活动/累计充值/";

// The panel's pictures lie in the UI picture folder itself.
std::wstring uiFolder(const std::wstring& name) { return widgets::uiMediaPath() + name; }

} // namespace

// The flag drops before the widgets go, so a callback fired during teardown finds it false and
// leaves the half-destroyed object alone.
Promotions::~Promotions()
{
    *alive_ = false;
    parts_.clear();
}

void Promotions::start()
{
    if (I_gEngine* eng = widgets::engine()) {
        float sx = 1.0f, sy = 1.0f;
        eng->getScreenScale(sx, sy);
        // Taking the smaller scale for both axes keeps the panel's proportions and lets it fit the
        // tighter side of the screen.
        m_ = std::min(sx, sy);
        eng->getScreenSize(screenW_, screenH_);
    }
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    // The handlers may be called after this object has gone, so they hold a weak pointer to the
    // flag and test it before using `this`.
    std::weak_ptr<bool> life = alive_;
    net->regJsonCallback(L"全民冲级_领取结果", [this, life](const wchar_t* text) {
        if (!life.expired() && *life.lock())
            onClaimResult(text);
    });
    net->regNetCallback(
        L"全民冲级",
        [this, life](void* data, int len) {
            if (!life.expired() && *life.lock())
                onLevelRaceData(data, len);
        },
        0);
}

// The floor of 12 keeps text readable on small screens: a scale of 0.5 would give 10, so 12 is
// used.
int Promotions::fontSize() const { return std::max(12, static_cast<int>(20 * m_)); }

// Edges are scaled and truncated one by one, so two rectangles sharing a design edge still share
// it in pixels. At 0.75 an edge of 155 becomes 116 in both.
Rect2D Promotions::sc(const Rect2D& r) const
{
    auto s = [this](int v) { return static_cast<int>(static_cast<float>(v) * m_); };
    return {s(r.x1), s(r.y1), s(r.x2), s(r.y2)};
}

I_Text* Promotions::makeText(const std::wstring& text, const Rect2D& design, I_GUIImage* parent, int preset,
                             bool centred)
{
    I_Text* t = parts_.text(text, sc(design), parent, fontSize());
    if (!t)
        return nullptr;
    t->setColorStyle(preset);
    if (centred)
        t->setTextAlignment(2, 2);
    texts_.push_back(t);
    return t;
}

// Acts on the release of Y, so holding the key down does not flip the panel repeatedly. The result
// is false even after toggling, which leaves the key to other listeners.
bool Promotions::onKey(const xEvent::xKeyInput& key)
{
    if (key.Key != kKeyY || key.PressedDown)
        return false;
    if (open_)
        closePanel();
    else
        openPanel();
    return false;
}

void Promotions::openPanel()
{
    if (open_)
        return;
    createUI();
    open_ = true;
    events::holdGame(cameraLock, hudVisible, true);
}

void Promotions::closePanel()
{
    if (!open_)
        return;
    // The borrowed pointers are dropped before parts_.clear() removes their widgets, so none is
    // left dangling. This may run from the close button's own click, which works because parts_
    // keeps the retired button object alive until its next clear.
    open_ = false;
    dragging_ = false;
    buttons_.clear();
    rowButtons_.clear();
    claimButtons_.clear();
    rowFrames_.clear();
    bars_.clear();
    texts_.clear();
    parts_.clear();
    noEventButton_ = nullptr;
    background_ = listArea_ = infoArea_ = nullptr;
    tabCount_ = 0;
    events::holdGame(cameraLock, hudVisible, false);
}

void Promotions::createUI()
{
    if (background_)
        return;
    const Rect2D size = sc({0, 0, 1165, 623});
    // Centres the panel: at scale 1 on a 1280 by 720 screen, x is (1280 - 1165) / 2 = 57 and y is
    // (720 - 623) / 2 = 48.
    const int x = (screenW_ - size.x2) / 2, y = (screenH_ - size.y2) / 2;
    background_ = parts_.picture(uiFolder(L"活动/活动背景2.png"), nullptr,
                                 {x, y, x + size.x2, y + size.y2});
    if (!background_)
        return;
    std::weak_ptr<bool> life = alive_;
    auto close = std::make_unique<UIButton>();
    close->loadFile(uiFolder(L"playerAttributes/open.png"), uiFolder(L"playerAttributes/close.png"),
                    background_);
    close->setRect(sc({1101, 0, 1165, 64}));
    close->setScaleImage(true);
    close->showPressed(false);
    close->click = [this, life](bool down) {
        if (!down && !life.expired() && *life.lock())
            closePanel();
    };
    buttons_.push_back(parts_.keep(std::move(close)));

    auto none = std::make_unique<UIButton>();
    none->loadFile(uiFolder(L"活动/当前无活动.png"), uiFolder(L"活动/当前无活动.png"), background_);
    none->setRect(sc({80, 80, 225, 155}));
    none->setScaleImage(true);
    none->showPressed(false);
    // Left out of buttons_, so eventTouch never offers it a touch. It stays visible when there are
    // no rows, and createButton hides it once a tab is made.
    noEventButton_ = parts_.keep(std::move(none));

    if (!race_.rows.empty()) {
        createButton(kKindLevelRace);
        createInfo();
        createList();
    }
}

void Promotions::createButton(int kind)
{
    if (noEventButton_) {
        noEventButton_->setVisible(false);
        noEventButton_ = nullptr; // removed with the panel
    }
    static const wchar_t* const pictures[][2] = {
        {L"活动/首冲奖励1.png", L"活动/首冲奖励2.png"},
        {L"活动/累计充值1.png", L"活动/累计充值2.png"},
        {L"活动/全民冲击1.png", L"活动/全民冲击2.png"},
    };
    // `kind` is 1-based and picks the picture pair at kind - 1, so anything outside 1 to 3 must
    // stop here before the array is read.
    if (kind < 1 || kind > 3)
        return;
    const int t = tabCount_;
    auto tab = std::make_unique<UIButton>();
    tab->loadFile(uiFolder(pictures[kind - 1][0]), uiFolder(pictures[kind - 1][1]), background_);
    // Tabs stack downwards by 100 design units in order of creation, not by kind: the first spans
    // y 80 to 155, a second would span 180 to 255.
    tab->setRect(sc({80, 80 + 100 * t, 225, 155 + 100 * t}));
    tab->setScaleImage(true);
    tab->showPressed(false);
    std::weak_ptr<bool> life = alive_;
    tab->click = [this, life, kind](bool down) {
        // Only the level race tab reacts, and only while no list exists. createUI already builds
        // the list, so this builds it when that earlier attempt gave none.
        if (!down && kind == kKindLevelRace && !life.expired() && *life.lock() && !listArea_)
            createList();
    };
    buttons_.push_back(parts_.keep(std::move(tab)));
    ++tabCount_;
}

void Promotions::createInfo()
{
    infoArea_ = parts_.picture(events::uiPicture(L"Knapsack/KnapsackPreViewBG.png"), background_,
                               sc({250, 70, 1090, 215}));
    if (!infoArea_)
        return;
    // The server's texts; those the tables know are shown in the player's
    // language.
    makeText(events::knownText(utf8ToWide(race_.title)), {20, 0, 700, 30}, infoArea_, 3, true);
    makeText(events::localText(L"set.活动时间") + events::knownText(utf8ToWide(race_.time)), {20, 28, 820, 56},
             infoArea_, 3, false);
    // Wrapping needs the width in pixels, as the font size is in pixels too, hence the scaled
    // copy. At scale 1 the lines may be 820 - 20 - 2 = 798 wide.
    const Rect2D about = sc({20, 60, 820, 140});
    const std::wstring description =
        widgets::wrapText(events::localText(L"set.活动描述") + events::knownText(utf8ToWide(race_.description)),
                          about.x2 - about.x1 - 2, fontSize());
    makeText(description, {20, 60, 820, 140}, infoArea_, 3, false);
}

void Promotions::createList()
{
    if (listArea_ || !background_)
        return;
    listArea_ = parts_.picture(events::uiPicture(L"Knapsack/KnapsackPreViewBG.png"), background_,
                               sc({250, 215, 1090, 580}));
    if (!listArea_)
        return;
    for (std::size_t i = 0; i < race_.rows.size(); ++i) {
        // `k` stays the row's index in race_.rows even when an earlier frame could not be made and
        // was skipped. The claim sent to the server depends on that index, so it must not be
        // replaced by a position in rowFrames_.
        const int k = static_cast<int>(i);
        I_GUIImage* frame = parts_.picture(uiFolder(std::wstring(kRow) + L"条框.png"), listArea_,
                                           sc({5, 5 + 97 * k, 830, 100 + 97 * k}));
        if (!frame)
            continue;
        createChildOne(race_.rows[i], frame, k);
        rowFrames_.push_back(frame);
    }
    if (rowFrames_.empty())
        return;
    // The resting limits for dragging come from the first frame as built, so they include the
    // pixel truncation. The bottom limit leaves the same margin as the top: at scale 1 the area is
    // 365 high and the top is 5, so the bottom is 360.
    listTop_ = rowFrames_.front()->getRect().y1;
    const Rect2D area = listArea_->getRect();
    listBottom_ = (area.y2 - area.y1) - listTop_;
}

void Promotions::createChildOne(const events::ConditionItem& row, I_GUIImage* frame, int index)
{
    const std::wstring dir = kRow;
    makeText(events::withNumber(events::localText(L"set.等级达到N级"), row.target), {20, 30, 230, 60}, frame, 3, true);
    parts_.picture(uiFolder(dir + L"进度条底框.png"), frame, sc({20, 68, 230, 90}));
    // The product is widened so that a large `current` times 100 cannot overflow, and a zero
    // target skips the division. The cap keeps the bar inside its frame once the target is passed.
    // With 20 of 50, p is 40 and the bar's right edge is 20 + 207 * 40 / 100 = 102.
    int p = row.target == 0 ? 0 : static_cast<int>(static_cast<long long>(row.current) * 100 / row.target);
    p = std::min(p, 100);
    const int right = 20 + 207 * p / 100;
    I_GUIImage* bar = parts_.picture(uiFolder(dir + L"进度条.png"), frame, sc({23, 71, right, 87}));
    // No progress (a target of 0, or a level below 2 per cent of it) ends the
    // bar left of where it starts: nothing to draw.
    if (bar && right <= 23)
        bar->setVisible(false);
    bars_.push_back(bar);
    makeText(std::to_wstring(row.current) + L"/" + std::to_wstring(row.target), {20, 68, 230, 90}, frame, 3, true);

    for (int r = 0; r < 3; ++r) {
        const int u = 312 + 99 * r;
        const Rect2D slot{u, 10, u + 79, 89};
        parts_.picture(uiFolder(dir + L"物品框.png"), frame, sc(slot));
        const int kind = row.reward[r][0], item = row.reward[r][1], amount = row.reward[r][2];
        if (amount <= 0)
            continue; // an empty reward slot
        std::wstring icon;
        if (kind == 0)
            icon = widgets::uiMediaPath() + L"../common/Icon_金币.png";
        else if (kind == 1)
            icon = widgets::uiMediaPath() + L"../common/Icon_美刀.png";
        else if (kind == 3)
            icon = widgets::uiMediaPath() + L"../common/Icon_经验.png";
        else if (kind == 2 && itemLookupHook) {
            SItem def{};
            if (itemLookupHook(item, def) && def.iconPath2[0])
                icon = def.iconPath2;
        }
        // A kind without a picture, or an item whose lookup fails, still shows its slot frame and
        // count.
        if (!icon.empty())
            parts_.picture(icon, frame, sc(slot));
        // The count in the slot's lower right corner, however many digits.
        if (I_Text* count = makeText(std::to_wstring(amount), {u + 2, 63, u + 77, 89}, frame, 0, false))
            count->setTextAlignment(1, 2);
    }

    const Rect2D rect{670, 25, 770, 75};
    std::weak_ptr<bool> life = alive_;
    auto plain = [&](const std::wstring& normal, const std::wstring& pressed, int state) {
        auto b = std::make_unique<UIButton>();
        b->loadFile(normal, pressed, frame);
        b->setRect(sc(rect));
        b->setScaleImage(true);
        b->showPressed(false);
        // States -1 (target not reached) and 1 (already claimed) make the button inert. Any other
        // state passed in sends a claim for this row.
        b->click = [this, life, state, index](bool down) {
            if (!down && state != -1 && state != 1 && !life.expired() && *life.lock())
                claim(index);
        };
        rowButtons_.push_back(parts_.keep(std::move(b)));
    };
    // Progress is tested before the state, so a row short of its target is grey whatever state the
    // server sent. Only state 0 gets the button whose look onClaimResult can change.
    if (row.current < row.target)
        plain(uiFolder(dir + L"灰色领取.png"), uiFolder(dir + L"灰色领取.png"), -1);
    else if (row.state == 0)
        claimButton(index, rect, frame);
    else if (row.state == 1)
        plain(uiFolder(dir + L"已领取.png"), uiFolder(dir + L"已领取2.png"), 1);
    else
        plain(L"", L"", row.state);
}

void Promotions::claimButton(int index, const Rect2D& rect, I_GUIImage* frame)
{
    const std::wstring dir = kRow;
    auto b = std::make_unique<ORButton>();
    // The row index doubles as the button's id, by which onClaimResult finds the button again.
    b->loadFile(uiFolder(dir + L"领取.png"), uiFolder(dir + L"领取2.png"),
                uiFolder(dir + L"已领取.png"), uiFolder(dir + L"灰色领取.png"), index, frame);
    b->setRect(sc(rect));
    b->setScaleImage(true);
    b->setStateGet();
    b->enabled = true;
    std::weak_ptr<bool> life = alive_;
    b->click = [this, life, index](bool down) {
        if (!down && !life.expired() && *life.lock())
            claim(index);
    };
    claimButtons_.push_back(parts_.keep(std::move(b)));
}

void Promotions::claim(int index)
{
    auto* net = Plug::find(svc::NetClient);
    // The index is queued only if the command was sent. An entry without a coming answer would
    // shift every later answer onto the wrong row.
    if (net && net->sendCmd(L"全民冲级_领取", std::to_wstring(index).c_str()))
        claimsSent_.push_back(index);
}

void Promotions::onLevelRaceData(const void* data, int len)
{
    // Parsed into a local first, so a failed read cannot leave race_ half overwritten.
    events::LevelRace race;
    if (!events::readLevelRace(data, len, race))
        return; // too short for the head: what is held stays
    race_ = std::move(race);
    hasRace_ = true;
    claimsSent_.clear(); // answers to claims on the old rows mean nothing now
}

void Promotions::onClaimResult(const wchar_t* text)
{
    if (claimsSent_.empty())
        return;
    // The answer names no row, so it belongs to the oldest open claim: after claims on rows 2 and
    // 0, the first answer settles row 2. The entry is removed before the text is judged, so even
    // an unknown answer uses up its place and later ones stay aligned.
    const int index = claimsSent_.front();
    claimsSent_.pop_front();
    const std::wstring result = text ? text : L"";
    const bool granted = result == L"成功" || result == L"已领取";
    const bool failed = result == L"失败";
    if (!granted && !failed)
        return;
    // The stored row is updated as well as the button, so a panel closed and reopened shows the
    // reward as claimed. With the panel closed claimButtons_ is empty and this is the only change.
    if (granted && index >= 0 && index < static_cast<int>(race_.rows.size()))
        race_.rows[std::size_t(index)].state = 1;
    for (ORButton* b : claimButtons_) {
        if (b->getId() != index)
            continue;
        if (granted) {
            b->setStateGot();
            b->enabled = false;
        } else {
            b->setStateGet();
        }
    }
}

bool Promotions::eventTouch(bool down, float x, float y)
{
    if (!open_)
        return false;
    // A tap on the close button empties buttons_ while this loop is running, so the loop has to be
    // left at once when a touch is taken.
    for (UIButton* b : buttons_)
        if (b->eventTouch(down, x, y))
            return true;
    if (listArea_ && background_ && listArea_->isVisible()) {
        const Rect2D bg = background_->getRect(), list = listArea_->getRect();
        // Row buttons take the touch relative to the list's corner, so both parent offsets come
        // off. With the background at (57, 48) and the list at (250, 215) inside it, a touch at
        // (1000, 300) becomes (693, 37).
        const float rx = x - float(bg.x1) - float(list.x1), ry = y - float(bg.y1) - float(list.y1);
        for (UIButton* b : rowButtons_)
            if (b->eventTouch(down, rx, ry))
                return true;
        for (ORButton* b : claimButtons_) {
            // Set before the button handles the touch, so it is current during the click.
            // Afterwards it names the last button tried, whether or not that one was hit.
            claimIndex_ = b->getId();
            if (b->eventTouch(down, rx, ry))
                return true;
        }
    }
    dragList(down, static_cast<int>(x), static_cast<int>(y));
    return false;
}

void Promotions::moveRows(int dy)
{
    for (I_GUIImage* f : rowFrames_)
        f->move(0, dy);
}

bool Promotions::dragList(bool down, int x, int y)
{
    if (rowFrames_.empty() || !listArea_)
        return false;
    if (down) {
        const Rect2D a = listArea_->getAbsoluteRect();
        if (x <= a.x1 || x >= a.x2 || y <= a.y1 || y >= a.y2)
            return false;
        // The first touch inside only records its position; later ones move the rows by the change
        // in y. A point outside the list returns above without touching lastDragY_, so on re-entry
        // the rows make up the whole distance at once.
        if (dragging_)
            moveRows(y - lastDragY_);
        dragging_ = true;
        lastDragY_ = y;
        return true;
    }
    if (!dragging_)
        return false;
    dragging_ = false;
    // d is how far the first row sits above its resting place. A negative d means the list was
    // pulled down and leaves a gap on top, so it goes straight back.
    const int d = listTop_ - rowFrames_.front()->getRect().y1;
    if (d < 0) {
        moveRows(d);
        return true;
    }
    if (d == 0)
        return false;
    // g is the gap under the last row; with none the list may rest where it was dropped. Five rows
    // at scale 1 end at 488, so dragged up by 200 they end at 288, and g = 360 - 288 = 72 brings
    // them down to the limit.
    const int g = listBottom_ - rowFrames_.back()->getRect().y2;
    if (g <= 0)
        return false;
    moveRows(g);
    // A list shorter than its area would be pushed below the top by that step, so it is pulled
    // back. Three rows dragged up by 50 end at 244, move down 116 to put the first at 71, then
    // return by -66 to 5.
    const int over = listTop_ - rowFrames_.front()->getRect().y1;
    if (over < 0)
        moveRows(over);
    return true;
}

PLUG_REGISTER_MODULE(Promotions, I_Promotions)
