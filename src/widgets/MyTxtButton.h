// A text that acts as a button (names in lists, links). It has no image
// element: the text's own rectangle is what a touch must hit, and it clicks
// on the press.
#pragma once

#include "widgets/PanelImg.h"

#include <array>

class I_Text;

class MyTxtButton : public TxtButton {
public:
    // Free for the owning panel, which fills and reads them (a row's id and record).
    int number = 0;
    std::array<unsigned char, 80> record{};

    // The text under `parent`, rectangle (0, 0, 0, 0) until setRect.
    void create(const wchar_t* text, I_GUIImage* parent);

    void setRect(Rect2D rect) override;
    // Inside: clicks (true) on the press and uses the lift without a click.
    bool eventTouch(bool down, float x, float y) override;
    void remove() override;

    Rect2D getRect();
    int getTextWidth();
    void setColor(int a, int r, int g, int b);
    void setFontSize(int size);

private:
    I_Text* text_ = nullptr;
};
