// The goods cell (see I_StoreGoodsItem.h).
#pragma once

#include "contracts/I_StoreGoodsItem.h"

class I_Text;

class StoreGoodsItem : public I_StoreGoodsItem {
public:
    // The caller makes the icon beforehand and passes it in, as storeUI::rebuildCells does.
    void create(I_GUIImage* icon, int itemId, const wchar_t* fallbackName, int batchSize, int price,
                I_GUIImage* parent, Rect2D iconRect, float scale) override;
    void useLightPageInk() override;
    void setVisible(bool visible) override;
    void remove() override;

    I_GUIImage* icon() const { return icon_; }
    I_Text* nameText() const { return name_; }
    I_Text* batchText() const { return batch_; }
    I_Text* priceText() const { return price_; }

private:
    // All four pointers start null, so the accessors above return null until something sets them.
    I_GUIImage* icon_ = nullptr;
    I_Text* name_ = nullptr;
    I_Text* batch_ = nullptr;
    I_Text* price_ = nullptr;
};
