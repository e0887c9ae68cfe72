// A button of a group of which one is lit (tabs, choices): a light picture
// marks the chosen one.
#pragma once

#include "widgets/UIButton.h"

class LightButton : public UIButton {
public:
    // Identifies the button within its group; set by the owner.
    int id = 0;

    // As UIButton's, then the light picture under the same parent, hidden.
    void loadFile(const std::wstring& normal, const std::wstring& pressed, const std::wstring& light,
                  I_GUIImage* parent);
    using UIButton::loadFile;

    void setLight(bool lit);
    // Lit when `which` is this button's id, dark otherwise: called on every
    // button of a group, it lights exactly one.
    void lightIf(int which);

    // The light picture goes with the button's own two.
    void remove() override;
    void setRect(Rect2D rect) override;
    // A lit button uses a press without change; a dark one shows its pressed
    // picture but lets the press go on to later receivers. A lift inside
    // lights it and clicks.
    bool eventTouch(bool down, float x, float y) override;
    void setScaleImage(bool scale) override;

protected:
    I_GUIImage* light_ = nullptr;
};
