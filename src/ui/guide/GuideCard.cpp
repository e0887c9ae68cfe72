#include "ui/guide/GuideCard.h"

#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>

GuideCard::~GuideCard()
{
    if (Plug::find(svc::gEngine))
        hide(); // else the GUI went with the engine
}

void GuideCard::show(const std::wstring& picture)
{
    if (picture.empty()) {
        hide();
        return;
    }
    if (image_ && picture == picture_)
        return;
    hide();
    I_gEngine* eng = Plug::find(svc::gEngine);
    if (!eng)
        return;
    image_ = widgets::makeImage(widgets::uiMediaPath() + picture, nullptr);
    image_->setScaleImage(true);
    picture_ = picture;
    place();
    image_->setVisible(shown_);
}

void GuideCard::fit(int left, int right, int spareTop, int spareRight)
{
    if (left == left_ && right == right_ && spareTop == spareTop_ && spareRight == spareRight_)
        return;
    left_ = left;
    right_ = right;
    spareTop_ = spareTop;
    spareRight_ = spareRight;
    place();
}

void GuideCard::place()
{
    if (!image_)
        return;
    int w = 1280, h = 720;
    if (I_gEngine* eng = Plug::find(svc::gEngine))
        eng->getScreenSize(w, h);
    // The pictures are drawn at 512 x 384; the card takes 280 x 210 of the
    // 1280 x 720 design, right of the status panel, its position line and
    // the task line, left of the side bar (from 625), above the direction pad.
    const float m = std::min(w / 1280.0f, h / 720.0f);
    const int full = static_cast<int>(280 * m);
    int cw = full;
    int x = static_cast<int>(200 * m);
    int y = static_cast<int>(10 * m);
    if (right_ > left_ || spareRight_ > 0) {
        x = std::max(x, left_);
        cw = std::max(0, std::min(cw, right_ - x));
        // The step's words are drawn in the picture, in type that grows too
        // small to read soon below the card's own size.
        if (cw * 10 < full * 9 && spareRight_ > 0) {
            cw = full;
            x = spareRight_ - full;
            y = spareTop_;
        }
    }
    const int ch = cw * 3 / 4;
    image_->setRect({x, y, x + cw, y + ch});
}

void GuideCard::hide()
{
    picture_.clear();
    if (!image_)
        return;
    image_->setVisible(false);
    image_->remove();
    image_ = nullptr;
}

void GuideCard::setShown(bool shown)
{
    shown_ = shown;
    if (image_)
        image_->setVisible(shown);
}

bool GuideCard::covers(float x, float y) const
{
    if (!image_ || !shown_)
        return false;
    const Rect2D r = image_->getRect();
    return x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
}
