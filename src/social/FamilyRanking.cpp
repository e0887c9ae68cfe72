// The contribution ranking of the family's members (this week's, the current
// and the all-time merit, sorted by the header touched, with the "↓" mark),
// its way to the family-merit board, and the list of the newest family events.
#include "social/Family.h"

#include "core/text/TextConv.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"

#include <algorithm>

using namespace family;

// Reorders merits_ itself, largest value first: key 0 is the week, 1 the current merit, anything
// else the total. Equal values go by smaller playerId, so weeks of 50, 80 and 50 for ids 9, 4 and
// 2 give the order 4, 2, 9.
void Family::sortMerits(int key)
{
    auto value = [key](const FamilyMerit& m) { return key == 0 ? m.week : key == 1 ? m.current : m.total; };
    std::stable_sort(merits_.begin(), merits_.end(), [&](const FamilyMerit& a, const FamilyMerit& b) {
        if (value(a) != value(b))
            return value(a) > value(b);
        return a.playerId < b.playerId;
    });
}

// Rebuilds the page so that its rows follow the new order of merits_. The arrow is placed last,
// because createBillboardPage makes a new, hidden one. The header rectangle is in the page's
// design pixels.
void Family::showBillboardPage(const Rect2D& header)
{
    closePanel();
    createBillboardPage();
    if (sortArrow_) {
        sortArrow_->setRect(scaledXY(header));
        sortArrow_->setVisible(true);
    }
}

// Draws merits_ in the order it finds them and does no sorting itself.
void Family::createBillboardPage()
{
    opened();
    const std::wstring dir = L"家族信息/家族排行/";
    rankPage_ = addImage(nullptr, dir + L"家族排行.png", centeredRect(708, 677));
    addCloseButton(rankPage_, {630, -10, 721, 80}, [this] { showPage(0); });
    // The name and ID headings react to no touch; only the three merit columns sort.
    addButton(rankPage_, dir + L"昵称1.png", dir + L"昵称2.png", {26, 94, 199, 136}, [] {});
    addButton(rankPage_, dir + L"玩家ID1.png", dir + L"玩家ID2.png", {199, 94, 358, 136}, [] {});
    struct Header {
        const wchar_t* name;
        Rect2D rect;
        int key;
    };
    for (const Header& h : {Header{L"本周贡献", {358, 94, 457, 136}, 0}, Header{L"当前贡献", {457, 94, 556, 136}, 1},
                            Header{L"历史贡献", {556, 94, 655, 136}, 2}}) {
        // Copied for the handler, because the temporary headers end with the loop, long before a
        // touch.
        const Rect2D rect = h.rect;
        const int key = h.key;
        addButton(rankPage_, dir + h.name + L"1.png", dir + h.name + L"2.png", rect, [this, key, rect] {
            sortMerits(key);
            showBillboardPage(rect);
        });
    }
    addButton(rankPage_, dir + L"家族功勋排名1.png", dir + L"家族功勋排名2.png", {241, 597, 445, 664}, [this] {
        // The panel closes even when openRanking is not set.
        closePanel();
        if (openRanking)
            openRanking();
    });

    if (rankPage_)
        listBackground_ = widgets::makePicture(listBackgroundPath(), rankPage_, scaledXY({30, 136, 654, 584}), true);
    clearRows();
    if (listBackground_)
        listBackground_->removeChildren();
    for (std::size_t i = 0; i < merits_.size() && listBackground_; ++i) {
        const FamilyMerit& m = merits_[i];
        const int t = 71 * static_cast<int>(i);
        Row& row = addRow(listBackground_, L"成员列表/条框1.png", L"成员列表/条框2.png", {0, t + 2, 624, t + 70},
                          m.playerId, std::string(), true, nullptr);
        // Replaces the rectangle addRow was given; the cells likewise use scale_ in both
        // directions instead of scaleX_ and scaleY_.
        row.button->setRect(scaledMin({0, t + 2, 624, t + 70}));
        // x1 and x2 count from the row's left edge, 30 into the page: the week's cell at 328
        // starts at 358, exactly under its heading.
        const auto cell = [&](const std::wstring& text, int x1, int x2) {
            row.button->addCenteredText(text.c_str(), {x1, 0, x2, 60}, 22, scale_, scale_);
        };
        cell(gbkToWide(m.name), 0, 182);
        cell(std::to_wstring(m.playerId), 182, 328);
        cell(std::to_wstring(m.week), 328, 427);
        cell(std::to_wstring(m.current), 427, 536);
        cell(std::to_wstring(m.total), 536, 625);
    }
    // Has no size and stays hidden until showBillboardPage gives it a header's place, so a page
    // opened without a sort shows no mark.
    sortArrow_ = addText(L"\u2193", {0, 0, 0, 0}, rankPage_, 2, 20);
    if (sortArrow_)
        sortArrow_->setVisible(false);
    updateRowScrollBounds();
}

// Needs the memberPage_ of createMemButton, and draws events_ in the order stored. The rows get id
// 0 and no handler, since an event stands for no player.
void Family::createClanEvent()
{
    if (!memberPage_)
        return;
    addText(localText(L"set.最近") + L" " + std::to_wstring(events_.size()) + L" " + localText(L"set.条家族事件"),
            {550, 81, 810, 111}, memberPage_, 0, 24);
    listBackground_ = widgets::makePicture(listBackgroundPath(), memberPage_, scaledXY({257, 118, 1078, 430}), true);
    // Runs before the check, so rows of an earlier list are cleared even when no new area could be
    // made.
    clearRows();
    if (!listBackground_)
        return;
    listBackground_->removeChildren();
    int i = 0;
    for (const std::string& event : events_) {
        const int t = 71 * i++;
        Row& row = addRow(listBackground_, L"成员列表/条框1.png", L"成员列表/条框2.png", {5, t + 11, 815, t + 70}, 0,
                          std::string(), true, nullptr);
        row.button->addText(gbkToWide(event).c_str(), {8, 13, 802, 60}, 18, scaleX_, scaleY_);
    }
    updateRowScrollBounds();
}
