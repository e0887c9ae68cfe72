// A goods cell "StoreGoodsItem": the three texts around a goods icon in a
// goods grid (the item's name above it, the batch size at its lower right
// corner, the price below it). The stores make one per shown goods item with
// Plug::createPrivate. Main thread only.
#pragma once

#include "engine/gui/Rect2D.h"

class I_GUIImage;

class I_StoreGoodsItem {
public:
    // Builds the texts under `parent` around `iconRect` (pixels relative to
    // parent), hidden, at the design scale `scale`; the cell keeps `icon`,
    // which its owner made. The name is the item text of the data centre, or
    // `fallbackName` when it has none for the id.
    virtual void create(I_GUIImage* icon, int itemId, const wchar_t* fallbackName, int batchSize, int price,
                        I_GUIImage* parent, Rect2D iconRect, float scale) = 0;
    // For a light page (the family store's parchment) in place of the dark
    // store's white: the name and the price in the panels' dark ink, the
    // batch size white on a dark patch over the icon's corner. After create.
    virtual void useLightPageInk() = 0;
    // The icon and the three texts.
    virtual void setVisible(bool visible) = 0;
    // Removes the icon and the texts.
    virtual void remove() = 0;
    virtual ~I_StoreGoodsItem() = default;
};
