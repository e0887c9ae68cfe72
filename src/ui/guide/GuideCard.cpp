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
    int w = 1280, h = 720;
    eng->getScreenSize(w, h);
    // The pictures are drawn at 512 x 384; the card takes 320 x 240 of the
    // 1280 x 720 design, below the top edge.
    const float m = std::min(w / 1280.0f, h / 720.0f);
    const int cw = static_cast<int>(320 * m), ch = static_cast<int>(240 * m);
    const int x = (w - cw) / 2, y = static_cast<int>(16 * m);
    image_ = widgets::makeImage(widgets::uiMediaPath() + picture, nullptr);
    image_->setScaleImage(true);
    image_->setRect({x, y, x + cw, y + ch});
    image_->setVisible(true);
    picture_ = picture;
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
