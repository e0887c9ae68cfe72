// The family store: six goods the server offers for merit, in a 2 x 3 grid,
// some behind a family level; bought through the store's purchase popup on
// its family page, whose confirm the server answers.
#include "social/Family.h"

#include "base/SItem.h"
#include "core/plug/Plug.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "contracts/I_PropsPurchase.h"
#include "contracts/I_StoreGoodsItem.h"
#include "widgets/TextFit.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"

using namespace family;

namespace {

constexpr int kSlots = 6;

} // namespace

// Rows are appended in file order and storeEntries_ is not emptied first, so a second call would
// double them. The pages match entry n to slot n by position, not by aid.
void Family::loadStoreTable()
{
    for (StoreRow& row : readStoreTable(tablePath(L"familyStore.jml", language())))
        storeEntries_.push_back(std::move(row));
}

void Family::createStorePage()
{
    opened();
    const std::wstring dir = L"家族活动/家族商城/";
    storePage_ = addImage(nullptr, dir + L"家族商会.png", centeredRect(649, 656));
    I_GUIImage* page = storePage_;
    meritText_ = addText(std::to_wstring(merit_), {58, 40, 116, 77}, page, 0, 20);
    if (I_Text* note = addText(localText(L"set.每个整点家族维护后刷新物资"), {40, 588, 609, 628}, page, 6, 18))
        note->setTextAlignment(2, 2); // one line across the page's foot
    addCloseButton(page, {574, 0, 664, 90}, [this] {
        if (purchase_ && purchase_->isOpen())
            purchase_->closePopup();
        showPage(2);
    });
    // The buttons and cards need a page to hang on and an engine; without either, the page ends
    // here with no goods.
    if (!page || !engine_)
        return;
    for (int n = 0; n < kSlots; ++n) {
        // Slots fill row by row: slot 4 gives r = 1 and c = 1, so its button starts at design x 79
        // + 194 = 273 and y 282 + 267 = 549.
        const int r = n / 3, c = n % 3;
        if (n >= static_cast<int>(storeEntries_.size()))
            break;
        const Rect2D rect = scaledXY({79 + 194 * c, 282 + 267 * r, 165 + 194 * c, 331 + 267 * r});
        // Below the slot's level the same picture serves for both button states and a tap only
        // shows a tip. A family level equal to minLv already gets the working button, whose
        // handler carries no slot number: buySelectedGoods() relies on selectedSlot_.
        if (familyLevel_ < storeEntries_[static_cast<std::size_t>(n)].minLv)
            addButtonAt(buyButtons_, page, dir + L"购买3.png", dir + L"购买3.png", rect,
                        [this] { tip(L"set.提升家族等级后就可以买了"); });
        else
            addButtonAt(buyButtons_, page, dir + L"购买1.png", dir + L"购买2.png", rect, [this] { buySelectedGoods(); });
    }
    // Goods and level rows come from separate lists that may differ in length, so each is checked
    // by itself: a slot can show a gate without goods, or goods without a gate.
    for (int n = 0; n < kSlots; ++n) {
        const int r = n / 3, c = n % 3;
        if (n < static_cast<int>(storeGoods_.size())) {
            const FamilyGoods& g = storeGoods_[static_cast<std::size_t>(n)];
            SItem* def = getItemDef ? getItemDef(g.itemId) : nullptr;
            // The definition must carry the id that was asked for; otherwise the slot gets no icon
            // and no cell.
            if (def && def->id == g.itemId) {
                const Rect2D iconRect = scaledXY({88 + 194 * c, 155 + 268 * r, 154 + 194 * c, 221 + 268 * r});
                I_GUIImage* icon = widgets::makePicture(def->iconPath2, page, iconRect, true);
                if (auto cell = Plug::createPrivate(mod::StoreGoodsItem)) {
                    cell->create(icon, g.itemId, def->name, g.count, g.price, page, iconRect, scale_);
                    cell->useLightPageInk(); // the store's parchment
                    cell->setVisible(true);
                    goodsCells_.push_back(std::move(cell));
                } else if (icon) {
                    // Without a cell to go with it, the picture would stay on the page alone, so
                    // it is taken off again.
                    icon->remove();
                }
            }
        }
        // The level gate on one line above the card, in smaller type where needed.
        if (n < static_cast<int>(storeEntries_.size()))
            if (I_Text* gate = addText(storeEntries_[static_cast<std::size_t>(n)].minLvText,
                                       {62 + 194 * c, 84 + 268 * r, 182 + 194 * c, 116 + 268 * r}, page, 6, 20)) {
                gate->setWordWrap(false);
                gate->setTextAlignment(2, 2);
                widgets::fitFontSize(gate, 20);
            }
    }
}

void Family::buySelectedGoods()
{
    if (!purchase_ || purchase_->isOpen())
        return;
    // The buttons are made from storeEntries_, which may be longer than storeGoods_, so the slot
    // is checked against the goods before indexing.
    if (selectedSlot_ < 0 || selectedSlot_ >= static_cast<int>(storeGoods_.size()))
        return;
    const FamilyGoods& g = storeGoods_[static_cast<std::size_t>(selectedSlot_)];
    SItem* def = getItemDef ? getItemDef(g.itemId) : nullptr;
    // An unknown item still opens the popup, with an empty name.
    const wchar_t* name = def && def->id == g.itemId ? def->name : L"";
    // The popup takes the slot counted from 1: selectedSlot_ 0 is passed as 1.
    purchase_->CreatePopup(kStorePageFamily, selectedSlot_ + 1, g.goodsId, g.price, merit_, name, nullptr);
}
