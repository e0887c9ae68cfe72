/*
 * Builds pictures and buttons in a fixed starting state, so that a dialog needs one call for each.
 * Loading comes first in each maker, because placing, scaling and showing act on the elements it
 * creates. makePicture hands back an engine element or null, whereas the button makers return an
 * object the caller owns, even when its images could not be made.
 */
#include "widgets/WidgetMakers.h"

#include "engine/gui/I_GUIImage.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetSupport.h"

namespace widgets {

Rect2D scaled(const Rect2D& design, float scaleX, float scaleY)
{
    // The cut is towards zero: at 1.5, 101 becomes 151 and -3 becomes -4.
    auto sx = [scaleX](int v) { return static_cast<int>(static_cast<float>(v) * scaleX); };
    auto sy = [scaleY](int v) { return static_cast<int>(static_cast<float>(v) * scaleY); };
    return Rect2D{sx(design.x1), sy(design.y1), sx(design.x2), sy(design.y2)};
}

I_GUIImage* makePicture(const std::wstring& path, I_GUIImage* parent, const Rect2D& rect, bool shown)
{
    I_GUIImage* picture = makeImage(path, parent);
    if (!picture)
        return nullptr;
    picture->setRect(rect);
    picture->setScaleImage(true);
    picture->setVisible(shown);
    return picture;
}

std::unique_ptr<UIButton> makeButton(const std::wstring& normal, const std::wstring& pressed, I_GUIImage* parent,
                                     const Rect2D& rect, bool shown)
{
    auto b = std::make_unique<UIButton>();
    b->loadFile(normal, pressed, parent);
    b->setRect(rect);
    b->setScaleImage(true);
    b->showPressed(false);
    // Reaches the normal picture only, as UIButton keeps PanelImg's setVisible; the pressed one
    // stays hidden from the call above.
    b->setVisible(shown);
    return b;
}

std::unique_ptr<LightButton> makeLightButton(const std::wstring& normal, const std::wstring& pressed,
                                             const std::wstring& light, I_GUIImage* parent, const Rect2D& rect,
                                             int id)
{
    auto b = std::make_unique<LightButton>();
    b->loadFile(normal, pressed, light, parent);
    b->setRect(rect);
    b->setScaleImage(true);
    b->showPressed(false);
    b->setLight(false);
    b->setVisible(true);
    b->id = id;
    return b;
}

} // namespace widgets
