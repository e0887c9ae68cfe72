// Buttons with a normal and a pressed picture. The pressed picture is a
// sibling of the button's element under the same parent, hidden unless the
// button is pressed (owners also show it as a "selected" mark).
#pragma once

#include "widgets/PanelImg.h"

class I_Text;

class UIButton : public PanelImg {
public:
    // The normal picture as the element, then the pressed one, hidden.
    void loadFile(const std::wstring& normal, const std::wstring& pressed, I_GUIImage* parent);
    using PanelImg::loadFile;

    void setRect(Rect2D rect) override;
    // Draws whole where it hangs over its parent's edge (a close button on a
    // window's corner) instead of being cut off there.
    void hangOverEdge();
    // A press inside shows the pressed picture and is used without a click;
    // a lift inside hides it and clicks (false), wherever the press began; a
    // touch outside hides it and is not used.
    bool eventTouch(bool down, float x, float y) override;
    void setScaleImage(bool scale) override;
    void remove() override;

    void showPressed(bool shown);
    bool isPressedVisible();
    Rect2D getRect();

protected:
    static void show(I_GUIImage* image, bool shown);
    static void drop(I_GUIImage*& image);

    I_GUIImage* pressed_ = nullptr;
};

// Keeps the pressed picture after the lift as a mark until the owner hides it;
// a touch outside changes nothing.
class ClickButton : public UIButton {
public:
    bool eventTouch(bool down, float x, float y) override;
};

// Clicks true on the press (and every move) inside and false on the lift, so
// the owner can hold an action while the finger stays on it.
class JumpButton : public UIButton {
public:
    bool eventTouch(bool down, float x, float y) override;
};

class SelectButton : public UIButton {};

// A button with captions hung under its element.
class SelectButtonWithTxt : public UIButton {
public:
    // A caption at `rect` (design pixels of the button, each coordinate times
    // its scale, truncated) with that font size and word wrap; a colour style
    // of the text (I_Text::setColorStyle) when `colorStyle` is not negative.
    void addText(const wchar_t* text, Rect2D rect, int fontSize, float scaleX, float scaleY, int colorStyle = -1);
    // The same caption centred in the scaled rectangle on its measured size; a
    // caption wider than the rectangle starts left of it.
    void addCenteredText(const wchar_t* text, Rect2D rect, int fontSize, float scaleX, float scaleY);
    // A caption on one line, in smaller type where its words need it to stay
    // within the rectangle (a column of a row), centred on its height; null
    // without an engine.
    I_Text* addFittedText(const wchar_t* text, Rect2D rect, int fontSize, float scaleX, float scaleY);
};
