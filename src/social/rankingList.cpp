/*
 * Asks the server for one of three ranking boards, turns the binary reply into scrollable rows and
 * shows the player's own rank and accumulated value. start must run first: it finds the engine and
 * network services and registers the reply callbacks. openPanel builds the window, then
 * selectBoard records the chosen board and sends its request. The reply comes back through
 * onBoard, which replaces the rows by way of readEntries, makeBoard and creatRanklist. Touches
 * enter at eventTouch, where a click leaves its action in pending_ to run after the widget has
 * returned; what is left over scrolls the rows.
 */
#include "social/rankingList.h"

#include "core/config/DataFiles.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "net/WireReader.h"
#include "social/FamilyRecords.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetSupport.h"

#include <IGUIElement.h>

#include <algorithm>

namespace ranking {

// Splits the payload into fixed records: id at byte 0, name at 4 to 35, level at 36, value at 40.
// With 100 bytes, n is 2 and the last 12 bytes are dropped. Null data or a payload under 44 bytes
// gives an empty list.
std::vector<RankEntry> readEntries(const void* data, int len)
{
    std::vector<RankEntry> out;
    if (!data || len < RankEntry::kSize)
        return out;
    const int n = len / RankEntry::kSize;
    const auto* base = static_cast<const unsigned char*>(data);
    for (int i = 0; i < n; ++i) {
        const unsigned char* p = base + i * RankEntry::kSize;
        WireReader r(p, RankEntry::kSize);
        RankEntry e;
        e.id = r.i32();
        e.name = family::gbkField(p + 4, 32);
        // The name was read straight from p + 4, so the reader still stands before it and must
        // step over it to reach the level.
        r.skip(32);
        e.level = r.i32();
        e.value = r.i32();
        out.push_back(std::move(e));
    }
    return out;
}

Board makeBoard(const std::vector<RankEntry>& received, int ownId)
{
    Board board;
    for (std::size_t i = 0; i < received.size(); ++i) {
        RankEntry e = received[i];
        if (e.name.empty())
            e.name = std::to_string(e.id);
        // The rank is the position in the reply, taken before the filter below: for values 9, 0, 5
        // with the own id on the third, ownRank is 3 although only two rows are kept.
        if (e.id == ownId)
            board.ownRank = static_cast<int>(i) + 1;
        if (e.value != 0)
            board.rows.push_back(std::move(e));
    }
    return board;
}

} // namespace ranking

using ranking::RankEntry;

namespace {

struct BoardDef {
    const wchar_t* tab;      // normal and pressed picture
    const wchar_t* tabLight; // lit picture
    const wchar_t* request;
    const wchar_t* reply;
    int visitKind; // 1 a home, 2 a family territory
};

// The index here is also the BoardKind value, the tab's id and board_, so the order must match the
// enum. start listens for each reply name and selectBoard sends the request name.
const BoardDef kBoards[3] = {
    {L"家园点赞1.png", L"家园点赞2.png", L"获取家园点赞排行榜", L"家园点赞排行榜", 1},
    {L"家族点赞1.png", L"家族点赞2.png", L"获取家族点赞排行榜", L"家族点赞排行榜", 2},
    {L"家族功勋1.png", L"家族功勋2.png", L"获取家族功勋排行榜", L"家族功勋排行榜", 2},
};

} // namespace

rankingList::rankingList() = default;

rankingList::~rankingList()
{
    *alive_ = false;
    // The pictures and texts belong to the engine's GUI, so they are only taken down while the
    // same engine is still registered. The two hooks are cleared first because closePanel would
    // otherwise call them.
    if (engine_ && Plug::find(svc::gEngine) == engine_) {
        onPanelOpen = nullptr;
        setHudVisible = nullptr;
        closePanel();
    }
}

void rankingList::start()
{
    // A second call would register every callback again.
    if (started_)
        return;
    started_ = true;
    engine_ = Plug::find(svc::gEngine);
    net_ = Plug::find(svc::NetClient);
    if (engine_)
        engine_->getScreenScale(scaleX_, scaleY_);
    myRankText_ = localText(L"set.榜外");
    myValueText_ = L"0";
    if (!net_)
        return;
    // The callbacks capture this and may be called after the object is gone. The weak pointer
    // expires together with alive_, so such a late call does nothing.
    std::weak_ptr<bool> life = alive_;
    net_->regNetCallback(
        L"个人家园点赞数",
        [this, life](void* data, int len) {
            if (!life.expired())
                onOwnHomeLikes(data, len);
        },
        0);
    // The two family values arrive as text and are shown as they come, while the home likes above
    // arrive as a binary record.
    for (const wchar_t* name : {L"个人家族功勋数", L"个人家族点赞数"})
        net_->regJsonCallback(name, [this, life](const wchar_t* context) {
            if (!life.expired())
                showValue(context ? context : L"");
        });
    // b is captured by value, so each callback tells onBoard which board its reply belongs to.
    for (int b = 0; b < 3; ++b)
        net_->regNetCallback(
            kBoards[b].reply,
            [this, life, b](void* data, int len) {
                if (!life.expired())
                    onBoard(b, data, len);
            },
            0);
}

// ---- replies

void rankingList::onOwnHomeLikes(const void* data, int len)
{
    // The value sits at offset 40 of one entry: a shorter payload has none.
    const std::vector<RankEntry> own = ranking::readEntries(data, len);
    if (own.empty()) {
        datafiles::report(L"ranking: \"个人家园点赞数\" of " + std::to_wstring(len) +
                          L" bytes is shorter than one entry and is ignored");
        return;
    }
    showValue(std::to_wstring(own.front().value));
}

// The text is kept even when no panel is open, and createBoardPanel draws it at the next opening.
void rankingList::showValue(const std::wstring& text)
{
    myValueText_ = text;
    if (valueText_)
        valueText_->setText(myValueText_.c_str());
}

void rankingList::onBoard(int kind, const void* data, int len)
{
    // A late answer for another board than the one chosen would show its
    // rows under the wrong tab, with visits of the wrong kind.
    if (kind != board_) {
        datafiles::report(L"ranking: a board reply for another board than the one shown is ignored");
        return;
    }
    // The home board lists player ids and the two family boards list family ids, so the own entry
    // must be looked up by the matching one.
    const int ownId = kind == ranking::HomeLikes ? myPlayerId_ : myFamilyId_;
    const ranking::Board board = ranking::makeBoard(ranking::readEntries(data, len), ownId);
    myRankText_ = board.ownRank > 0 ? std::to_wstring(board.ownRank) : localText(L"set.榜外");
    entries_ = board.rows;
    // Must be set before creatRanklist, which leaves out the visit button on the row with this id.
    selfId_ = ownId;
    // A second answer replaces the rows of the first rather than adding to them.
    clearRows();
    creatRanklist();
}

// ---- opening, boards, closing

Rect2D rankingList::scaled(const Rect2D& design) const { return widgets::scaled(design, scaleX_, scaleY_); }

std::wstring rankingList::image(const std::wstring& file) const { return widgets::uiMediaPath() + L"排行/" + file; }

// Gives an empty string when the language service is absent or returns null for the key.
std::wstring rankingList::localText(const wchar_t* key) const
{
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

void rankingList::openPanel()
{
    if (isOpen_)
        closePanel();
    // No board is chosen yet: any tab then counts as a change in selectBoard, and onBoard drops
    // replies until one is picked.
    board_ = -1;
    // The panel comes first, since the tabs and the close button are its children and
    // creatRankButton does nothing without it.
    createBoardPanel();
    creatRankButton();
    isOpen_ = true;
    if (onPanelOpen)
        onPanelOpen(true);
    if (setHudVisible)
        setHudVisible(false);
}

void rankingList::createBoardPanel()
{
    if (!engine_)
        return;
    int sw = 1280, sh = 720;
    engine_->getScreenSize(sw, sh);
    // The board is designed as 1218 x 623 and centred: on a 1280 x 720 screen at scale 1 its
    // corner lands at (31, 48).
    const int w = static_cast<int>(1218 * scaleX_), h = static_cast<int>(623 * scaleY_);
    const int x1 = (sw - w) / 2, y1 = (sh - h) / 2;
    panel_ = widgets::makePicture(image(L"排行榜.png"), nullptr, {x1, y1, x1 + w, y1 + h}, true);
    // Type at the screen's smaller scale, so that it keeps to the board.
    const float m = std::min(scaleX_, scaleY_);
    auto text = [this, m](const std::wstring& t, const Rect2D& r, int designSize, int style) {
        I_Text* x = engine_->createText(t.c_str(), scaled(r), panel_);
        if (x) {
            const int size = std::max(10, static_cast<int>(static_cast<float>(designSize) * m));
            x->setFontSize(size);
            x->setColorStyle(style);
            // A label longer than its place (English) reaches further right
            // rather than breaking into lines its place has no room for.
            const Rect2D at = x->getRect();
            const int width = widgets::textWidth(t, size);
            if (width > at.x2 - at.x1)
                x->setRect({at.x1, at.y1, at.x1 + width + 2, at.y2});
        }
        return x;
    };
    // A value starts after its label's words, at the design's place or later.
    auto after = [this](I_Text* label, I_Text* value) {
        if (!label || !value)
            return;
        const Rect2D l = label->getRect(), v = value->getRect();
        // Example at scale 1: a label at 320 whose words are 200 wide ends at 522, so its value
        // moves from 460 to 532. A label that fits ends at 450 and leaves the value at 460.
        const int x = std::max(v.x1, l.x2 + static_cast<int>(10 * scaleX_));
        value->setRect({x, v.y1, std::max(x + 1, v.x2), v.y2});
    };
    text(localText(L"set.名称"), {320, 80, 385, 115}, 28, 3);
    text(localText(L"set.等级"), {485, 80, 550, 115}, 28, 3);
    text(localText(L"set.累计"), {660, 80, 725, 115}, 28, 3);
    text(localText(L"set.排名"), {840, 80, 905, 115}, 28, 0);
    I_Text* rankLabel = text(localText(L"set.我的排名"), {320, 500, 450, 530}, 28, 0);
    I_Text* valueLabel = text(localText(L"set.当前累计"), {770, 500, 900, 530}, 28, 0);
    text(localText(L"set.部分排行数据每周将重置"), {730, 550, 1000, 575}, 14, 0);
    // Room for a rank or the words for none, up to the next label.
    rankText_ = text(myRankText_, {460, 500, 765, 530}, 28, 0);
    valueText_ = text(myValueText_, {900, 500, 1100, 530}, 28, 0);
    after(rankLabel, rankText_);
    after(valueLabel, valueText_);
}

void rankingList::creatRankButton()
{
    if (!engine_ || !panel_)
        return;
    const Rect2D tabRects[3] = {{80, 85, 235, 160}, {80, 185, 235, 265}, {80, 285, 235, 365}};
    std::weak_ptr<bool> life = alive_;
    for (int b = 0; b < 3; ++b) {
        auto tab = widgets::makeLightButton(image(kBoards[b].tab), image(kBoards[b].tab), image(kBoards[b].tabLight),
                                            panel_, scaled(tabRects[b]), b);
        // Only the release records the action.
        tab->click = [this, b](bool down) {
            if (!down)
                pending_ = [this, b] { selectBoard(b, false); };
        };
        tabs_.push_back(std::move(tab));
    }
    // Over the board's upper right corner, round at any screen's scale.
    const int W = panel_->getRect().x2 - panel_->getRect().x1;
    const int side = static_cast<int>(86 * std::min(scaleX_, scaleY_));
    // At scale 1 the panel is 1218 wide, so the button spans x 1150 to 1236 and y -15 to 71, which
    // is 18 past the right edge and 15 above the top. One side length from the smaller scale keeps
    // it square.
    const int right = W + static_cast<int>(18 * scaleX_), top = -static_cast<int>(15 * scaleY_);
    closeButton_ = widgets::makeButton(image(L"../phoneUI/开关/未点击.png"), image(L"../phoneUI/开关/点击.png"), panel_,
                                       {right - side, top, right, top + side}, true);
    closeButton_->hangOverEdge();
    closeButton_->click = [this](bool down) {
        if (!down)
            pending_ = [this] { closePanel(); };
    };
}

void rankingList::showHomeLikeRank()
{
    for (auto& tab : tabs_)
        tab->lightIf(ranking::HomeLikes);
    selectBoard(ranking::HomeLikes, true);
}

void rankingList::showFamilyMeritRank()
{
    for (auto& tab : tabs_)
        tab->lightIf(ranking::FamilyMerit);
    selectBoard(ranking::FamilyMerit, true);
}

// The range check also guards the index into kBoards. With `always` the board is requested again
// even if it is the one shown.
void rankingList::selectBoard(int board, bool always)
{
    if (board < 0 || board > 2 || (!always && board == board_))
        return;
    // Set before the request goes out, because onBoard compares each reply with it.
    board_ = board;
    entries_.clear();
    clearRows();
    visitKind_ = kBoards[board].visitKind;
    if (net_)
        net_->sendNamedMsg(kBoards[board].request, nullptr, 0);
    // The entries are empty here, so this only refreshes the rank text and makes sure the list
    // picture exists; the rows follow with the reply.
    creatRanklist();
}

// Takes each button out of the GUI before its owner is destroyed. A drag in progress ends too,
// since it was moving the rows that are now gone.
void rankingList::clearRows()
{
    for (Row& row : rows_) {
        row.button->setVisible(false);
        row.button->remove();
    }
    rows_.clear();
    dragging_ = false;
}

// The rows lie on the dark list picture: light letters.
constexpr int kRowTextStyle = 0;

// Appends to rows_ without emptying it, so callers clear the rows first. Without a panel it draws
// nothing, which is the case for a reply that arrives after closing.
void rankingList::creatRanklist()
{
    if (rankText_)
        rankText_->setText(myRankText_.c_str());
    if (!panel_ || !engine_)
        return;
    // Made once per opening and kept when the board changes; closePanel removes it.
    if (!listArea_)
        listArea_ = widgets::makePicture(widgets::uiMediaPath() + L"phoneUI/Knapsack/KnapsackPreViewBG.png", panel_,
                                         scaled({250, 130, 1150, 475}), true);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const RankEntry& e = entries_[i];
        // Each entry takes 50 design units: the third has y = 100, with its visit button from 105
        // to 145 inside the row's 100 to 150.
        const int y = 50 * static_cast<int>(i);
        const int id = e.id;
        if (id != selfId_) {
            Row visitRow;
            visitRow.button = std::make_unique<SelectButtonWithTxt>();
            visitRow.button->loadFile(image(L"参观领地1.png"), image(L"参观领地2.png"), listArea_);
            visitRow.button->setRect(scaled({700, y + 5, 764, y + 45}));
            visitRow.button->setScaleImage(true);
            visitRow.button->showPressed(false);
            visitRow.button->click = [this, id](bool down) {
                if (!down)
                    pending_ = [this, id] { visit(id); };
            };
            visitRow.id = id;
            visitRow.visit = true;
            // The visit button goes in ahead of its row. The row covers the same spot and
            // eventTouch stops at the first button that takes the touch, so the other order would
            // let the row swallow the click.
            rows_.push_back(std::move(visitRow));
        }
        Row row;
        row.button = std::make_unique<SelectButtonWithTxt>();
        row.button->loadFile(image(L"分割线1.png"), image(L"分割线1.png"), listArea_);
        row.button->setRect(scaled({0, y, 900, y + 50}));
        row.button->setScaleImage(true);
        row.button->showPressed(false);
        row.button->addText(gbkToWide(e.name).c_str(), {50, 10, 200, 40}, 24, scaleX_, scaleY_, kRowTextStyle);
        row.button->addText(std::to_wstring(e.level).c_str(), {250, 10, 300, 40}, 24, scaleX_, scaleY_, kRowTextStyle);
        row.button->addText(std::to_wstring(e.value).c_str(), {410, 10, 550, 40}, 24, scaleX_, scaleY_, kRowTextStyle);
        row.button->addText(std::to_wstring(i + 1).c_str(), {600, 10, 650, 40}, 24, scaleX_, scaleY_, kRowTextStyle);
        row.id = id;
        rows_.push_back(std::move(row));
    }
    if (!rows_.empty()) {
        const Rect2D area = listArea_->getRect();
        // Resting limits for dragRows. At scale 1 the list is 345 high; if the first entry has a
        // visit button, rowTop_ is 5 and rowBottom_ 340, and if it is the player's own row they
        // are 0 and 345.
        rowTop_ = rows_.front().button->getRect().y1;
        rowBottom_ = (area.y2 - area.y1) - rowTop_;
    }
}

// Family boards send a network request, the home board enters the map "Home" with the id as text.
// The screen closes in either case, which destroys the clicked button, so this has to run through
// pending_.
void rankingList::visit(int id)
{
    if (visitKind_ == 2) {
        sendFamilyVisit(id);
    } else if (visitKind_ == 1 && net_) {
        if (I_SCENE* scene = net_->getScene())
            scene->enterMap(L"Home", std::to_wstring(id).c_str());
    }
    closePanel();
}

void rankingList::sendFamilyVisit(int id)
{
    if (net_) {
        const std::string request = family::FamilyRequest{id, 0, 0}.bytes();
        net_->sendNamedMsg(L"enter_family_home", request.data(), static_cast<int>(request.size()));
    }
}

// Also runs when nothing is open; the hooks are then called all the same, and the rest finds
// nothing to remove.
void rankingList::closePanel()
{
    if (onPanelOpen)
        onPanelOpen(false);
    if (setHudVisible)
        setHudVisible(true);
    if (closeButton_) {
        closeButton_->remove();
        closeButton_.reset();
    }
    clearRows();
    entries_.clear();
    for (auto& tab : tabs_)
        tab->remove();
    tabs_.clear();
    // The list picture is a child of the panel, so it goes first.
    for (I_GUIImage** image : {&listArea_, &panel_})
        if (*image) {
            (*image)->setVisible(false);
            (*image)->remove();
            *image = nullptr;
        }
    // Both texts are children of the panel and go with it. showValue and creatRanklist test these
    // pointers before writing to them.
    rankText_ = valueText_ = nullptr;
    isOpen_ = false;
}

// ---- touches

bool rankingList::eventTouch(bool down, float x, float y)
{
    if (!isOpen_)
        return false;
    // Drops an action left from an earlier touch, so that finish runs only what this touch
    // recorded.
    pending_ = nullptr;
    auto finish = [this] {
        // The action is moved to a local first, so pending_ is already empty while it runs.
        std::function<void()> action = std::move(pending_);
        pending_ = nullptr;
        if (action)
            action();
        return true;
    };
    if (closeButton_ && closeButton_->eventTouch(down, x, y))
        return finish();
    for (auto& tab : tabs_)
        if (tab->eventTouch(down, x, y)) {
            const int id = tab->id;
            // The light follows the press at once, while the board itself changes on the release.
            for (auto& lit : tabs_)
                lit->lightIf(id);
            return finish();
        }
    // Rows and list are placed relative to the panel, so its corner is subtracted: with the panel
    // at (31, 48), a touch at (300, 200) becomes (269, 152).
    float rx = x, ry = y;
    if (panel_) {
        const Rect2D p = panel_->getRect();
        rx -= static_cast<float>(p.x1);
        ry -= static_cast<float>(p.y1);
    }
    bool taken = false;
    for (Row& row : rows_)
        if (row.button->eventTouch(down, rx, ry)) {
            row.button->showPressed(true);
            taken = true;
            break;
        }
    if (pending_)
        return finish(); // a visit closes the screen: no drag after it
    dragRows(down, rx, ry);
    return taken;
}

void rankingList::moveRows(int dy)
{
    for (Row& row : rows_) {
        Rect2D r = row.button->getRect();
        r.y1 += dy;
        r.y2 += dy;
        row.button->setRect(r);
    }
}

// While the finger is down, the first touch inside the list only notes its height and later ones
// move the rows by the difference. The release is handled wherever it happens, and puts rows
// dragged too far back to their limits.
bool rankingList::dragRows(bool down, float x, float y)
{
    if (!listArea_ || rows_.empty())
        return false;
    if (down) {
        const Rect2D a = listArea_->getRect();
        if (x < a.x1 || x > a.x2 || y < a.y1 || y > a.y2)
            return false;
        if (!dragging_) {
            dragging_ = true;
            lastY_ = static_cast<int>(y);
        } else {
            moveRows(static_cast<int>(y) - lastY_);
            lastY_ = static_cast<int>(y);
        }
        return true;
    }
    if (!dragging_)
        return false;
    dragging_ = false;
    const int top = rows_.front().button->getRect().y1;
    const int bottom = rows_.back().button->getRect().y2;
    // Pulled down past the start: the first row returns to its resting place.
    if (top > rowTop_) {
        moveRows(rowTop_ - top);
        return true;
    }
    // Pushed up past the end. With ten rows and limits 5 and 340, a drag of -200 leaves the top at
    // -195 and the bottom at 300, so the rows move down by 40.
    if (top < rowTop_ && bottom < rowBottom_) {
        moveRows(rowBottom_ - bottom);
        const int now = rows_.front().button->getRect().y1;
        // A list shorter than the area would now hang at the bottom. Three rows dragged by -20 are
        // moved by 210, which puts the top at 195, and this brings it back to 5.
        if (now > rowTop_)
            moveRows(rowTop_ - now);
        return true;
    }
    return false;
}

// i counts buttons in rows_, not entries: an entry with a visit button takes two places, the visit
// button first, and creatRanklist adds no texts to that one. Past the end the result is empty.
std::vector<std::wstring> rankingList::rowTexts(std::size_t i) const
{
    std::vector<std::wstring> out;
    if (i >= rows_.size())
        return out;
    if (I_GUIImage* img = rows_[i].button->getImage())
        for (irr::gui::IGUIElement* child : img->guiElement()->getChildren())
            out.push_back(child->getText());
    return out;
}
