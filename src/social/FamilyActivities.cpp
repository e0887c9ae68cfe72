// The activities tab: the family activities as a strip of cards (picture,
// name, description, the family level they open at and a button), dragged
// sideways; the button leads to the family tasks or the family store.
#include "social/Family.h"

#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "contracts/I_PropsPurchase.h"
#include "contracts/I_StoreGoodsItem.h"
#include "widgets/TextFit.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"

using namespace family;

// Rows are appended to activities_, so a second call without clearSubPages in between would show
// every activity twice.
void Family::loadActivityTable()
{
    for (ActivityRow& row : readActivityTable(tablePath(L"familyActivity.jml", language()), language()))
        activities_.push_back(std::move(row));
}

void Family::createImageActivity()
{
    opened();
    const float t = scale_;
    auto tv = [t](int v) { return static_cast<int>(t * static_cast<float>(v)); };
    activityPage_ = addImage(nullptr, L"家族活动/家族活动背景.png", centeredRect(1218, 623));
    if (!activityPage_)
        return;
    listBackground_ = widgets::makePicture(listBackgroundPath(), activityPage_, {tv(75), tv(67), tv(1088), tv(579)}, true);
    // Drops only the records; the widgets they point to are removed elsewhere.
    cards_.clear();
    for (std::size_t j = 0; j < activities_.size(); ++j) {
        const ActivityRow& a = activities_[j];
        const ActivityCard c = activityCard(static_cast<int>(j), t);
        Card card;
        card.card = addImage(listBackground_, L"家族活动/活动背景.png", c.card);
        addImage(card.card, L"家族活动/" + a.imagePath, c.picture);
        // The level (white on the dark list, above the card's top) and the name
        // each on one line across the card's width, in smaller type where a
        // language's words need it; the description broken at the box's
        // width (Latin words whole).
        auto oneLine = [](I_Text* t, int size) {
            if (!t)
                return;
            t->setWordWrap(false);
            t->setTextAlignment(2, 2);
            widgets::fitFontSize(t, size);
        };
        // The level's own box may be narrower than the card, so the text gets the card's full
        // width around the same centre. It hangs on listBackground_, not on the card, and so has
        // to be moved separately when dragging.
        const int cx = (c.level.x1 + c.level.x2) / 2;
        card.level = addTextAt(std::to_wstring(a.minGrade) + localText(L"set.级家族开启"),
                               {cx - c.width / 2, c.level.y1, cx + c.width / 2, c.card.y1}, listBackground_, 0, 22);
        oneLine(card.level, 22);
        oneLine(addTextAt(a.name, {tv(8), tv(14), c.width - tv(8), tv(14) + tv(40)}, card.card, 6, 22), 22);
        const int f = tv(16);
        std::wstring describe;
        // Line breaks from the table are dropped first, since wrapText sets new ones for a width
        // of 16 times the type size. At scale 1 that is 16 * 16 = 256, the same width as the box,
        // 8 * f to each side of the card's middle.
        for (wchar_t ch : a.describe)
            if (ch != L'\n')
                describe += ch;
        addTextAt(widgets::wrapText(describe, 16 * f, f),
                  {c.width / 2 - 8 * f, tv(418) - tv(91), c.width / 2 + 8 * f,
                   tv(418) - tv(91) + static_cast<int>(70 * scaleY_)},
                  card.card, 6, f);
        std::wstring normal, pressed;
        std::function<void()> action;
        // The level is tested before the kind: at family level 3 a row with minGrade 4 is locked
        // whatever its aid, and one with minGrade 3 is open.
        if (familyLevel_ < a.minGrade) {
            normal = pressed = L"家族活动/未开启.png";
            action = [] {};
        } else if (a.aid == 0) {
            normal = L"家族活动/做任务1.png";
            pressed = L"家族活动/做任务2.png";
            action = [this] {
                if (shown(storePage_))
                    return;
                showPage(2);
                createTaskPage();
            };
        } else if (a.aid == 1) {
            normal = L"家族活动/购买物品1.png";
            pressed = L"家族活动/购买物品2.png";
            action = [this] {
                // Only sends the request; the store page is not built here.
                if (!shown(taskPage_))
                    sendNamed(L"获取家族商城出售物品");
            };
        } else if (a.aid == 2) {
            normal = L"家族活动/敬请期待1.png";
            pressed = L"家族活动/敬请期待2.png";
            action = [] {};
        }
        // An open activity with an aid outside 0 to 2 leaves action empty and gets no button. An
        // empty lambda still counts as set, so locked cards and aid 2 show a button that does
        // nothing.
        if (action)
            card.button = addButtonAt(activityButtons_, listBackground_, normal, pressed, c.button, action);
        cards_.push_back(card);
    }
    updateCardScrollBounds();
}

// Takes the first card's present position as the resting one, so it must run before any drag. The
// right limit mirrors the left margin: a list 1000 wide with the first card at 20 gives 980.
void Family::updateCardScrollBounds()
{
    if (cards_.empty() || !cards_.front().card || !listBackground_)
        return;
    const Rect2D area = listBackground_->getRect();
    cardLeft_ = cards_.front().card->getRect().x1;
    cardRight_ = (area.x2 - area.x1) - cardLeft_;
}

void Family::moveActivityCard(std::size_t i, int dx)
{
    if (i >= cards_.size())
        return;
    Card& c = cards_[i];
    if (c.card)
        c.card->move(dx, 0);
    if (c.level)
        c.level->move(dx, 0);
    if (c.button) {
        Rect2D r = c.button->getRect();
        r.x1 += dx;
        r.x2 += dx;
        c.button->setRect(r);
    }
}

// Called with down true while the press lasts and false on release. The first call inside the list
// only notes x, later ones move the cards by the difference, and the release pulls an overshot
// strip back to its limits.
bool Family::dragActivityList(bool down, float x, float y)
{
    if (!activityPage_ || cards_.empty() || !listBackground_ || shown(storePage_) || shown(taskPage_) ||
        shown(refreshPopup_) || (purchase_ && purchase_->isOpen()))
        return false;
    auto moveAll = [this](int dx) {
        for (std::size_t i = 0; i < cards_.size(); ++i)
            moveActivityCard(i, dx);
    };
    if (down) {
        const Rect2D a = listBackground_->getRect();
        if (x <= a.x1 || x >= a.x2 || y <= a.y1 || y >= a.y2)
            return false;
        if (!cardDragging_) {
            cardDragging_ = true;
            lastX_ = x;
            return true;
        }
        moveAll(static_cast<int>(x - lastX_));
        lastX_ = x;
        return true;
    }
    if (!cardDragging_)
        return false;
    cardDragging_ = false;
    const int left = cards_.front().card ? cards_.front().card->getRect().x1 : cardLeft_;
    const int right = cards_.back().card ? cards_.back().card->getRect().x2 : cardRight_;
    if (left > cardLeft_) {
        moveAll(cardLeft_ - left);
        return true;
    }
    // A missing first card makes left equal cardLeft_, so the unchecked use of that card below is
    // never reached.
    if (left != cardLeft_ && right < cardRight_) {
        moveAll(cardRight_ - right);
        const int now = cards_.front().card->getRect().x1;
        // A strip shorter than the list ends at its left limit. With limits 20 and 980, cards
        // dragged to -80..520 first move to 380..980, then back to 20..620.
        if (now > cardLeft_)
            moveAll(cardLeft_ - now);
        return true;
    }
    return false;
}

// Buttons and cells go before the pages they sit on. With activityPage_ null and cards_ empty,
// dragActivityList ignores input until the page is rebuilt, which needs loadActivityTable again.
void Family::clearSubPages()
{
    for (auto* group : {&activityButtons_, &buyButtons_})
        for (auto& b : *group)
            b->remove();
    activityButtons_.clear();
    buyButtons_.clear();
    cards_.clear();
    for (auto& cell : goodsCells_)
        cell->remove();
    goodsCells_.clear();
    activities_.clear();
    storeEntries_.clear();
    meritText_ = nullptr; // among the texts, removed with them
    refreshText_ = nullptr;
    cardDragging_ = false;
    if (purchase_)
        purchase_->closePopup();
    // Holds the members' addresses, so that each pointer itself can be set to null.
    for (I_GUIImage** image : {&refreshPopup_, &taskPage_, &storePage_, &activityPage_})
        if (*image) {
            (*image)->remove();
            *image = nullptr;
        }
}
