/*
 * Gives the widgets their shared helpers: service lookup, picture elements, text measuring and
 * fitting, and the touch test. Services and the engine block are fetched anew on each call, so
 * nothing here holds a stale pointer, and the lookups give null or an empty path until those
 * exist. Wrapping and measuring use the same font measure, so their widths agree.
 */
#include "widgets/WidgetSupport.h"
#include "widgets/TextFit.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/font/TextWrap.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/gui/I_Texture.h"

#include <algorithm>

namespace widgets {

I_gEngine* engine() { return Plug::find(svc::gEngine); }

I_TimerFactory* timers() { return Plug::find(svc::TimerFactory); }

std::wstring uiMediaPath()
{
    PlugContext* ctx = Plug::context();
    return (ctx && ctx->engineBlock) ? std::wstring(ctx->engineBlock->uiMediaPath) : std::wstring();
}

I_GUIImage* makeImage(const std::wstring& path, I_GUIBase* parent)
{
    I_gEngine* eng = engine();
    if (!eng)
        return nullptr;
    I_GUIImage* image = eng->createGUIImage(parent);
    if (!image)
        return nullptr;
    // Without a texture object the element is still returned, just with no picture set.
    if (I_Texture* texture = eng->createTexture()) {
        texture->load(path.c_str());
        image->setImage(texture);
        // The element holds its own reference to the picture; the wrapper is
        // only the loader. (release() would also drop the driver's cached copy.)
        delete texture;
    }
    return image;
}

namespace {
irr::IrrlichtDevice* device()
{
    PlugContext* ctx = Plug::context();
    return (ctx && ctx->engineBlock) ? ctx->engineBlock->device : nullptr;
}
} // namespace

std::wstring wrapText(const std::wstring& text, int width, int fontSize)
{
    return textwrap::wrap(text, width, textwrap::fontMeasure(device(), fontSize));
}

int textWidth(const std::wstring& text, int fontSize) { return textwrap::fontMeasure(device(), fontSize)(text); }

// Shrinks the font one step at a time until the text fits its rectangle, and leaves the text at
// the size returned. `smallest` is returned even if the text does not fit: from 20 down to 12, at
// most nine sizes are tried.
int fitFontSize(I_Text* text, int size, int smallest)
{
    if (!text)
        return 0;
    const Rect2D r = text->getRect();
    int s = std::max(size, smallest);
    for (;; --s) {
        text->setFontSize(s);
        if (s <= smallest || (text->getTextWidth() <= r.x2 - r.x1 && text->getTextHeight() <= r.y2 - r.y1))
            return s;
    }
}

Rect2D parentRect(I_GUIImage* parent) { return parent ? parent->getRect() : Rect2D{}; }

// With the parent's x1 at 100 and `rect` from 10 to 50, x = 110 becomes 10 and misses, while 111
// becomes 11 and hits.
bool inside(const Rect2D& parent, const Rect2D& rect, float x, float y)
{
    const float px = x - static_cast<float>(parent.x1);
    const float py = y - static_cast<float>(parent.y1);
    return static_cast<float>(rect.x1) < px && px < static_cast<float>(rect.x2) &&
           static_cast<float>(rect.y1) < py && py < static_cast<float>(rect.y2);
}

} // namespace widgets
