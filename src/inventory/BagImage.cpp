/*
 * Draws inventory cells and decides which touches hit them. setItem copies an item into the cell
 * and builds its pictures over the hit area, which is the rectangle of the overlay or the
 * selection frame, so setRect has to come first. Touches arrive in outer coordinates and are
 * brought into the cell's own by subtracting the parents' corners. In a withItemOnly cell the
 * background's visibility doubles as the sign that clicks are accepted. The cell owns its item
 * copy and its texture, while its pictures are taken down through remove().
 */
#include "inventory/BagImage.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/gui/I_Texture.h"
#include "inventory/InventoryWindows.h"
#include "inventory/PhoneKnapsack.h"

namespace {

I_gEngine* engine() { return Plug::find(svc::gEngine); }

float scaleX() { return PhoneKnapsack::layout().scaleX; }
float scaleY() { return PhoneKnapsack::layout().scaleY; }

using inventory::makeImage;

I_Text* makeLabel(const std::wstring& text, I_GUIImage* parent, Rect2D rect)
{
    // The colour is read when the label is made, so a later change to countColour reaches new
    // labels alone.
    const auto& c = BagImageBase::countColour;
    return inventory::makeText(text, parent, rect, c[0], c[1], c[2], c[3]);
}

void shiftY(I_GUIImage* image, int d)
{
    if (!image)
        return;
    Rect2D r = image->getRect();
    r.y1 += d;
    r.y2 += d;
    image->setRect(r);
}

// The edges are outside: with x from 10 to 20, both 10 and 20 miss. An all-zero rectangle
// therefore can't be hit.
bool inside(const Rect2D& r, float px, float py) { return r.x1 < px && px < r.x2 && r.y1 < py && py < r.y2; }

} // namespace

std::array<int, 4> BagImageBase::countColour = {255, 255, 255, 255};

std::wstring knapsackPictureFolder()
{
    PlugContext* ctx = Plug::context();
    // Without an engine block the path has no media folder in front and is just the relative part.
    const EngineBlock* block = ctx ? ctx->engineBlock : nullptr;
    return std::wstring(block ? block->uiMediaPath : L"") + L"phoneUI/Knapsack/";
}

// ---- BagImageBase

BagImageBase::~BagImageBase()
{
    if (texture_)
        delete texture_;
}

I_GUIImage* BagImageBase::parentImage() const
{
    // The panel is looked up again on every call, so images made later follow whatever
    // getPanelImage returns then. A panel code without a lookup function gives null.
    if (panelCode == -1)
        return parent;
    return getPanelImage ? getPanelImage(panelCode) : nullptr;
}

Rect2D BagImageBase::rectOf(I_GUIImage* image) { return image ? image->getRect() : Rect2D{}; }

void BagImageBase::hide(I_GUIImage* image)
{
    if (image)
        image->setVisible(false);
}

void BagImageBase::removeImage(I_GUIImage*& image)
{
    if (image)
        image->remove();
    // The caller's pointer is cleared through the reference, so removing the same image twice does
    // nothing the second time.
    image = nullptr;
}

I_GUIImage* BagImageBase::createImage(const std::wstring& path)
{
    I_gEngine* e = engine();
    if (!e)
        return nullptr;
    if (!texture_)
        texture_ = e->createTexture();
    // The picture is loaded before the image is created, so a failed load leaves no empty image in
    // the GUI. The texture is kept for the next call.
    if (!texture_ || !texture_->load(path.c_str()))
        return nullptr;
    I_GUIImage* image = e->createGUIImage(parentImage());
    if (!image)
        return nullptr;
    image->setImage(texture_);
    image->setScaleImage(true);
    image->setVisible(false);
    return image;
}

void BagImageBase::setRect(Pos2d a, Pos2d b)
{
    const Rect2D r{a.x, a.y, b.x, b.y};
    if (selectFrame)
        selectFrame->setRect(r);
    if (overlay)
        overlay->setRect(r);
}

void BagImageBase::getRect(Rect2D& out)
{
    out = Rect2D{};
    if (selectFrame)
        out = selectFrame->getRect();
    // Read last so that the overlay wins when both frames exist.
    if (overlay)
        out = overlay->getRect();
}

// The count label's box is the anchor moved by nearly its own size, which leaves its top left
// corner near the anchor's bottom right. At scale 1 an anchor of (100, 100) to (160, 160) gives w
// = h = 57 and a countRect of (129, 137) to (217, 217).
void BagImageBase::setLayout(Pos2d outerTL, Pos2d outerBR, Pos2d innerTL, Pos2d innerBR, Pos2d anchorTL,
                             Pos2d anchorBR)
{
    outerRect = {outerTL.x, outerTL.y, outerBR.x, outerBR.y};
    innerRect = {innerTL.x, innerTL.y, innerBR.x, innerBR.y};
    const int w = anchorBR.x - anchorTL.x - int(scaleX() * 3);
    const int h = anchorBR.y - anchorTL.y - int(scaleY() * 3);
    countRect = {anchorTL.x - int(scaleX() * 28) + w, anchorTL.y - int(scaleY() * 20) + h, anchorBR.x + w,
                 anchorBR.y + h};
}

// Picks the element the touch is measured from: the alternative panel if its code is set and
// found, positionParent if no such code is set, else the images' parent. A code that is set but
// not found skips positionParent.
Rect2D BagImageBase::touchOffset() const
{
    if (altPanelCode != -1 && getPanelImage)
        if (I_GUIImage* alt = getPanelImage(altPanelCode))
            return alt->getRect();
    if (altPanelCode == -1 && positionParent)
        return positionParent->getRect();
    return rectOf(parentImage());
}

bool BagImageBase::eventTouch(bool pressed, float x, float y)
{
    // Done before the hit test, so a touch that misses also takes away the cell's old selection.
    hide(selectFrame);
    hide(overlay);
    const Rect2D p = touchOffset();
    const Rect2D q = withItemOnly ? rectOf(parentImage()) : Rect2D{};
    Rect2D r;
    getRect(r);
    // With p.x1 = 200 and q.x1 = 50, a touch at x = 300 is tested as 50. The second offset counts
    // for withItemOnly cells and is zero otherwise.
    if (!inside(r, x - float(p.x1) - float(q.x1), y - float(p.y1) - float(q.y1)))
        return false;
    sPostEvent ev{std::uint8_t(pressed ? 1 : 0), index, 0.0f, 0.0f, -1};
    const bool background = baseImage && baseImage->isVisible();
    if ((background || !withItemOnly) && onClick && !pressed) {
        if (selectFrame)
            selectFrame->setVisible(true);
        onClick(ev);
    }
    // A hit is reported even when no click was sent, as on a press or in a withItemOnly cell whose
    // background is hidden.
    return true;
}

void BagImageBase::destroyImages()
{
    // Goes through the virtual method, so a cell with an item drops that item's pictures too while
    // the item itself stays.
    releaseItemImages();
    removeImage(selectFrame);
    removeImage(overlay);
    removeImage(extraImage);
    removeImage(baseImage);
}

// ---- BagImage

BagImage::~BagImage()
{
    // The images belong to the GUI, which may already be gone: only the copy is ours.
    delete item_;
}

// Pads with spaces to three places: 7 gives "  7", 42 gives " 42", 150 stays as it is. An item
// that shows no number still gets the spaces, and -1 gives an empty text.
std::wstring BagImage::countText(std::int32_t n) const
{
    if (n == -1)
        return L"";
    const bool number = (item_ && item_->stackable) || withItemOnly;
    std::wstring t = number ? std::to_wstring(n) : L"";
    // As unsigned, a negative count becomes huge and gets no padding.
    const auto u = std::uint32_t(n);
    if (u < 10)
        t = L"  " + t;
    else if (u <= 99)
        t = L" " + t;
    return t;
}

std::wstring BagImage::durabilityPicture(std::int32_t maxDurability, std::int32_t durability)
{
    // Whole percent, with a maximum of 0 replaced by 1 to avoid dividing by zero. 45 of 60 is 75
    // percent and gives mark 4; exactly 80 is still 4, since each limit belongs to the mark below.
    const int p = (100 * durability) / (maxDurability == 0 ? 1 : maxDurability);
    const int mark = p > 80 ? 5 : p > 60 ? 4 : p > 40 ? 3 : p > 20 ? 2 : p > 5 ? 1 : 0;
    return L"耐久度/耐久度" + std::to_wstring(mark) + L".png";
}

void BagImage::setItem(const BagItem& item)
{
    if (!item_)
        item_ = new BagItem();
    // The incoming item's image pointers belong to whoever held it, so this cell's own are put
    // back after the copy. Otherwise releasing this cell would act on another cell's pictures.
    const BagItemImages keep = item_->images;
    *item_ = item;
    item_->images = keep;
    buildItemImages(true);
    empty = false;
    if (index >= 0 && withItemOnly && baseImage)
        baseImage->setVisible(true);
}

// Makes the item's pictures at the current hit area. item_ is used unchecked, so callers must make
// sure it is set. setItem asks for the shade; createItemImages does not.
void BagImage::buildItemImages(bool withShade)
{
    BagItem& it = *item_;
    BagItemImages& im = it.images;
    I_GUIImage* under = parentImage();
    const std::wstring folder = knapsackPictureFolder();
    Rect2D r;
    getRect(r);
    im.icon = makeImage(it.iconPath2, under, r, true);
    if (it.hasDurability) {
        // The bar takes the left fifth of the cell: x from 100 to 160 gives 100 to 112. It must
        // exist before setDurability, which returns when there is no bar to draw on.
        im.durability =
            makeImage(folder + L"耐久度/耐久度.png", under, {r.x1, r.y1, r.x1 + (r.x2 - r.x1) / 5, r.y2}, true);
        setDurability(it.maxDurability, it.durability);
    }
    const std::wstring t = countText(it.count);
    // anyMaterial both asks for a mask by itself and selects a different picture. A count of -1 is
    // masked like 0.
    if (it.count < 1 && (withItemOnly || maskWhenEmpty || it.anyMaterial))
        im.mask = makeImage(folder + (it.anyMaterial ? L"zhezhao2.png" : L"zhezhao.png"), under, r, true);
    // The shade is made even when hidden, so setShadeVisible has an image to switch on later.
    if (withShade)
        im.shade = makeImage(folder + L"zhezhao.png", under, r, it.shadeShown != 0);
    im.count = makeLabel(t, under,
                         {r.x2 - int(scaleX() * 28), r.y2 - int(scaleY() * 20), 2 * r.x2 - r.x1, 2 * r.y2 - r.y1});
    if (im.count && withShade)
        im.count->setVisible(it.count != 0);
}

// Changes the bar's picture and leaves the numbers stored in the item alone. If the picture
// doesn't load, the old one stays.
void BagImage::setDurability(std::int32_t maxDurability, std::int32_t durability)
{
    if (!item_ || !item_->images.durability)
        return;
    I_gEngine* e = engine();
    I_Texture* t = e ? e->createTexture() : nullptr;
    if (!t)
        return;
    if (t->load((knapsackPictureFolder() + durabilityPicture(maxDurability, durability)).c_str()))
        item_->images.durability->setImage(t);
    delete t;
}

// item_ may be null here, because destroyImages calls this for empty cells as well.
void BagImage::releaseItemImages() { inventory::releaseItemImages(item_); }

void BagImage::createItemImages()
{
    if (!item_)
        return;
    buildItemImages(false);
    empty = false;
    if (index >= 0 && withItemOnly && baseImage)
        baseImage->setVisible(true);
}

void BagImage::clearItem()
{
    if (!item_)
        return;
    // Must come before the delete, since the image pointers are stored inside the item.
    releaseItemImages();
    delete item_;
    item_ = nullptr;
    empty = true;
    if (index >= 0 && withItemOnly && baseImage)
        baseImage->setVisible(false);
}

// An empty cell leaves `out` untouched. The copy carries this cell's image pointers, which setItem
// ignores when the copy is given to another cell.
void BagImage::copyItem(BagItem& out)
{
    if (item_)
        out = *item_;
}

// Updates the number and the label's text with no lower or upper limit. The mask and the label's
// visibility stay as they were built.
void BagImage::addCount(std::int32_t delta)
{
    if (!item_)
        return;
    item_->count += delta;
    if (item_->images.count)
        item_->images.count->setText(countText(item_->count).c_str());
}

void BagImage::setItemVisible(bool visible)
{
    if (!item_)
        return;
    if (item_->images.icon)
        item_->images.icon->setVisible(visible);
    if (item_->images.count)
        item_->images.count->setVisible(visible);
}

void BagImage::setShadeVisible(bool visible)
{
    if (item_ && item_->images.shade)
        item_->images.shade->setVisible(visible);
}

// Puts the pictures back at the stored layout rectangles, which undoes any shift made by moveBy.
void BagImage::syncPosition()
{
    if (item_) {
        if (item_->images.icon)
            item_->images.icon->setRect(innerRect);
        if (item_->images.mask)
            item_->images.mask->setRect(innerRect);
        if (item_->images.count)
            item_->images.count->setRect(countRect);
    }
    if (selectFrame)
        selectFrame->setRect(innerRect);
    if (overlay)
        overlay->setRect(innerRect);
    if (baseImage)
        baseImage->setRect(outerRect);
}

bool BagImage::moveBy(float dy)
{
    // The fraction is dropped, not saved up: 0.6 moves nothing and -1.7 moves by -1. The stored
    // rectangles don't change.
    const int d = int(dy);
    if (selectFrame) {
        shiftY(selectFrame, d);
        if (overlay)
            overlay->setRect(selectFrame->getRect());
    }
    shiftY(baseImage, d);
    if (item_) {
        BagItemImages& im = item_->images;
        shiftY(im.icon, d);
        if (im.count) {
            Rect2D r = im.count->getRect();
            r.y1 += d;
            r.y2 += d;
            im.count->setRect(r);
        }
        shiftY(im.mask, d);
        if (item_->hasDurability)
            shiftY(im.durability, d);
    }
    return true;
}

// ---- the desktop windows' cells

namespace {

// The desktop cells measure against positionParent, else the fixed parent.
Rect2D desktopOffset(I_GUIImage* positionParent, I_GUIImage* parent)
{
    I_GUIImage* by = positionParent ? positionParent : parent;
    return by ? by->getRect() : Rect2D{};
}

} // namespace

bool BagImageWin32::eventTouch(bool pressed, float x, float y)
{
    hide(selectFrame);
    hide(overlay);
    const Rect2D p = desktopOffset(positionParent, parent);
    const Rect2D q = withItemOnly ? rectOf(parentImage()) : Rect2D{};
    // The background is the hit area here, so a cell without a baseImage gets a zero rectangle and
    // is never hit.
    const Rect2D r = rectOf(baseImage);
    if (!inside(r, x - float(p.x1) - float(q.x1), y - float(p.y1) - float(q.y1)))
        return false;
    sPostEvent ev{std::uint8_t(pressed ? 1 : 0), index, x, y, -1};
    if (onTouchInside)
        onTouchInside(ev);
    // Read after onTouchInside, so a handler that fills or clears the cell decides whether the
    // click follows. Both callbacks get the same event object, and changes made by the first are
    // seen by the second.
    const bool background = baseImage && baseImage->isVisible();
    if ((background || !withItemOnly) && onClick && !pressed) {
        if (selectFrame)
            selectFrame->setVisible(true);
        onClick(ev);
    }
    return true;
}

bool ButtonImageWin32::eventTouch(bool pressed, float x, float y)
{
    hide(selectFrame);
    hide(overlay);
    const Rect2D p = desktopOffset(positionParent, parent);
    const Rect2D q = withItemOnly ? rectOf(parentImage()) : Rect2D{};
    const Rect2D r = rectOf(baseImage);
    if (!inside(r, x - float(p.x1) - float(q.x1), y - float(p.y1) - float(q.y1)))
        return false;
    sPostEvent ev{std::uint8_t(pressed ? 1 : 0), index, x, y, -1};
    const bool background = baseImage && baseImage->isVisible();
    // Unlike the item cells, a button shows its selection frame on the press too; the click still
    // waits for the release.
    if (background || !withItemOnly) {
        if (selectFrame)
            selectFrame->setVisible(true);
        if (onClick && !pressed)
            onClick(ev);
    }
    return true;
}
