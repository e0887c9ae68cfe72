/*
 * Builds the bar from three nested pictures and shows progress by sliding the full-width fill to
 * the right inside the mask. create() must come before layout() and setValue(), which do nothing
 * without their pictures.
 */
#include "app/start/LoadingBar.h"

#include "engine/gui/I_GUIImage.h"
#include "widgets/WidgetSupport.h"

namespace {

I_GUIImage* picture(const wchar_t* path, I_GUIImage* parent, Rect2D rect)
{
    I_GUIImage* image = widgets::makeImage(path ? path : L"", parent);
    if (image) {
        image->setRect(rect);
        image->setScaleImage(true);
        image->setVisible(true);
    }
    return image;
}

} // namespace

void LoadingBar::create(const wchar_t* background, const wchar_t* mask, const wchar_t* fill, int w, int h)
{
    remove();
    w_ = w;
    h_ = h;
    background_ = picture(background, nullptr, {0, 0, w, h});
    mask_ = picture(mask, background_, {6, 3, w - 6, h - 3});
    // Starts wholly left of the mask, its right edge at 0, so no progress shows.
    fill_ = picture(fill, mask_, {-(w - 12), 3, 0, h - 9});
    max = 100;
    last_ = -1;
}

void LoadingBar::layout(int screenW, int screenH)
{
    if (!background_)
        return;
    const int x = (screenW - w_) / 2;
    // With h_ 24 on a 720-high screen, the top is 720 - 60 = 660.
    const int y = screenH - static_cast<int>(2.5 * h_);
    background_->setRect({x, y, x + w_, y + h_});
}

void LoadingBar::setValue(int value)
{
    if (last_ == max || !fill_)
        return;
    last_ = value;
    // The product is widened to avoid int overflow; w_ 886, value 50 and max 100 give 437.
    const int right = static_cast<int>(static_cast<long long>(value) * (w_ - 12) / max);
    const Rect2D r = fill_->getRect();
    fill_->setRect({right - (r.x2 - r.x1), r.y1, right, r.y2});
}

void LoadingBar::setVisible(bool visible)
{
    if (background_)
        background_->setVisible(visible);
}

bool LoadingBar::isVisible() const { return background_ && background_->isVisible(); }

void LoadingBar::rect(int& x1, int& y1, int& x2, int& y2) const
{
    const Rect2D r = background_ ? background_->getRect() : Rect2D{};
    x1 = r.x1;
    y1 = r.y1;
    x2 = r.x2;
    y2 = r.y2;
}

int LoadingBar::fillRight() const { return fill_ ? fill_->getRect().x2 : 0; }

void LoadingBar::remove()
{
    // Children go before their parents; nulling each pointer makes a repeated call harmless.
    for (I_GUIImage** image : {&fill_, &mask_, &background_}) {
        if (*image)
            (*image)->remove();
        *image = nullptr;
    }
}
