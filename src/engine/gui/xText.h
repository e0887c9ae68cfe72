/*
 * Lets callers handle an engine static text through I_Text without the engine's headers, as its
 * types are only forward-declared here. A wrapper is made with new and lives until remove.
 */
#pragma once

#include "engine/gui/I_Text.h"

#include <functional>

namespace irr {
class IrrlichtDevice;
namespace gui {
class IGUIStaticText;
}
} // namespace irr

// I_Text on an engine static text. `engineFontSize` answers the engine's GUI
// font size; without it the wrapper's own size is reported.
class xText final : public I_Text {
public:
    xText(irr::gui::IGUIStaticText* element, irr::IrrlichtDevice* device,
          std::function<int()> engineFontSize = {});

    void setText(const wchar_t* text) override;
    void setVisible(bool visible) override;
    void setRect(Rect2D rect) override;
    void setOverrideColor(int a, int r, int g, int b) override;
    void setBackgroundColor(int a, int r, int g, int b) override;
    void move(int dx, int dy) override;
    void remove() override;
    Rect2D getRect() override;
    void setFontSize(int size) override;
    int getFontSize() override;
    void setWordWrap(bool wrap) override;
    void setTextRestrainedInside(bool restrained) override;
    int getTextWidth() override;
    int getTextHeight() override;
    void setTextAlignment(int horizontal, int vertical) override;
    void bringToFront() override;
    const wchar_t* getText() override;
    void setColorStyle(int style) override;

    irr::gui::IGUIStaticText* element() const;

private:
    // Private, so that the object ends through remove: a local xText or a delete from outside does
    // not compile.
    ~xText() = default;

    irr::IrrlichtDevice* device_;
    // 0 until setFontSize is called; values of 0 or below make getFontSize turn to engineFontSize_
    // if there is one.
    int fontSize_ = 0;
    // Called at each such query, not once, so whatever it captures must live as long as the
    // wrapper.
    std::function<int()> engineFontSize_;
};
