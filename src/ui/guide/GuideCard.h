// The newbie guide's card: the current step's picture near the top of the
// screen, between the status panel and the side bar, while the guide runs;
// replaced as steps are done and gone after the last.
#pragma once

#include <string>

class I_GUIImage;

class GuideCard {
public:
    ~GuideCard();
    // The step picture (relative to the UI media folder); empty hides the card.
    void show(const std::wstring& picture);
    void hide();
    // Shown or kept out of sight (under the windows) while a step is up.
    void setShown(bool shown);
    // Lays the card between x = left and x = right (screen pixels): at its
    // design place when that is free, else moved right and, when the room is
    // a little narrower than the card, made smaller with its picture's
    // proportions. Where less room is left (under nine tenths of its size,
    // its words would shrink past easy reading), the card goes whole to the
    // spare place given instead: its
    // top at y = spareTop, its right edge at x = spareRight (none: 0, 0).
    void fit(int left, int right, int spareTop = 0, int spareRight = 0);
    // Whether the card is on screen at (x, y): it takes the touches there.
    bool covers(float x, float y) const;
    I_GUIImage* image() const { return image_; }
    const std::wstring& picture() const { return picture_; }

private:
    void place();

    I_GUIImage* image_ = nullptr;
    std::wstring picture_;
    bool shown_ = true;
    int left_ = 0, right_ = 0; // the room fit gave; 0, 0: the design place
    int spareTop_ = 0, spareRight_ = 0;
};
