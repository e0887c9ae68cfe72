#include "quests/store/StoreGoodsItem.h"

#include "core/data/I_DataCenter.h"
#include "core/plug/ModuleRegistrar.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <string>

void StoreGoodsItem::create(I_GUIImage* icon, int itemId, const wchar_t* fallbackName, int batchSize, int price,
                            I_GUIImage* parent, Rect2D r, float scale)
{
    remove();
    icon_ = icon;
    I_gEngine* eng = widgets::engine();
    if (!eng)
        return;
    std::wstring name = fallbackName ? fallbackName : L"";
    if (auto* data = Plug::find(svc::DataCenter)) {
        const ItemText t = data->getItemText(itemId);
        if (t.id != -1 && t.name && *t.name)
            name = t.name;
    }
    auto make = [&](const std::wstring& text, Rect2D rect, int size) {
        I_Text* x = eng->createText(text.c_str(), rect, parent);
        x->setOverrideColor(255, 255, 251, 240);
        x->setFontSize(size);
        x->setVisible(false);
        return x;
    };
    // The name centred over the icon, between the card's top rim (40 design
    // pixels above the icon) and the icon, within the card's width: the
    // icons stand 203 design pixels apart, the cards (124 wide) 201.5, so an
    // icon sits up to 3.5 off its card's middle and the name takes 112. A
    // longer name takes smaller type, and only where one line cannot hold it
    // even then, two lines.
    name_ = make(name, r, 16);
    const int room = static_cast<int>(40 * scale), cx = (r.x1 + r.x2) / 2, half = static_cast<int>(56 * scale);
    name_->setRect({cx - half, r.y1 - room, cx + half, r.y1});
    name_->setTextAlignment(2, 1);
    // Drawn and measured line by line (the font draws a "\n" of an unwrapped
    // text as nothing, and measures the text as one line).
    name_->setWordWrap(true);
    bool fitted = false;
    for (const bool wrapped : {false, true})
        for (int size = 16; !fitted && size >= widgets::kSmallestFont; --size) {
            if (!wrapped && widgets::textWidth(name, size) > 2 * half)
                continue;
            name_->setText((wrapped ? widgets::wrapText(name, 2 * half, size) : name).c_str());
            name_->setFontSize(size);
            fitted = name_->getTextWidth() <= 2 * half && name_->getTextHeight() <= room;
        }
    if (!fitted) {
        // Too long for the card in any type: the smallest, in as many lines as it takes.
        name_->setText(widgets::wrapText(name, 2 * half, widgets::kSmallestFont).c_str());
        name_->setFontSize(widgets::kSmallestFont);
    }
    // The batch size in the icon's lower right corner, right-aligned so that
    // a number of several digits grows to the left instead of being cut.
    batch_ = make(std::to_wstring(batchSize),
                  {r.x2 - static_cast<int>(40 * scale), r.y2 - static_cast<int>(17 * scale), r.x2, r.y2}, 14);
    batch_->setTextAlignment(1, 1);
    price_ = make(std::to_wstring(price),
                  {r.x1 + (r.x2 - r.x1) / 2, r.y2 + static_cast<int>(13 * scale), r.x2 + static_cast<int>(13 * scale),
                   r.y2 + static_cast<int>(40 * scale)},
                  20);
}

void StoreGoodsItem::useLightPageInk()
{
    for (I_Text* t : {name_, price_})
        if (t)
            t->setColorStyle(6);
    if (!batch_)
        return;
    // The patch only as wide as the number, in the icon's corner.
    Rect2D r = batch_->getRect();
    const int pad = std::max(2, (r.y2 - r.y1) / 5);
    r.x1 = std::max(r.x1, r.x2 - batch_->getTextWidth() - 2 * pad);
    batch_->setRect(r);
    batch_->setBackgroundColor(200, 40, 28, 18);
}

void StoreGoodsItem::setVisible(bool visible)
{
    if (icon_)
        icon_->setVisible(visible);
    for (I_Text* t : {name_, batch_, price_})
        if (t)
            t->setVisible(visible);
}

void StoreGoodsItem::remove()
{
    for (I_Text** t : {&name_, &batch_, &price_})
        if (*t) {
            (*t)->remove();
            *t = nullptr;
        }
    if (icon_) {
        icon_->remove();
        icon_ = nullptr;
    }
}

PLUG_REGISTER_MODULE(StoreGoodsItem, I_StoreGoodsItem)
