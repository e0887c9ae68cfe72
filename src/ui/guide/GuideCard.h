// The newbie guide's card: the current step's picture at the top centre of
// the screen while the guide runs, replaced as steps are done and gone after
// the last.
#pragma once

#include <string>

class I_GUIImage;

class GuideCard {
public:
    ~GuideCard();
    // The step picture (relative to the UI media folder); empty hides the card.
    void show(const std::wstring& picture);
    void hide();
    I_GUIImage* image() const { return image_; }
    const std::wstring& picture() const { return picture_; }

private:
    I_GUIImage* image_ = nullptr;
    std::wstring picture_;
};
