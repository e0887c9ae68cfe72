// The start screen's loading bar: a background, a mask inside it and a fill
// that slides in from the left as the map loads.
#pragma once

class I_GUIImage;

class LoadingBar {
public:
    LoadingBar() = default;
    ~LoadingBar() { remove(); }
    LoadingBar(const LoadingBar&) = delete;
    LoadingBar& operator=(const LoadingBar&) = delete;

    // Pictures by full path, each scaled and shown; the bar is w x h pixels.
    void create(const wchar_t* background, const wchar_t* mask, const wchar_t* fill, int w, int h);
    // Centred near the bottom of a W x H screen.
    void layout(int screenW, int screenH);
    // Nothing happens once the bar has reached its maximum.
    void setValue(int value);
    void setVisible(bool visible);
    bool isVisible() const;
    void remove();

    int max = 100;
    int value() const { return last_; }
    int width() const { return w_; }
    int height() const { return h_; }
    // The background's rectangle on the screen (x1, y1, x2, y2).
    void rect(int& x1, int& y1, int& x2, int& y2) const;
    // The fill's right edge inside the mask.
    int fillRight() const;

private:
    I_GUIImage* background_ = nullptr;
    I_GUIImage* mask_ = nullptr;
    I_GUIImage* fill_ = nullptr;
    int w_ = 0;
    int h_ = 0;
    int last_ = -1;
};
