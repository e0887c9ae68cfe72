// The server list of the start screen: a framed window with a scrollable
// column of rows (state word and server name), a scroll bar with up and down
// buttons and a draggable thumb, and an OK button. A row is chosen by a
// double tap, or by selecting it and pressing OK. Sizes follow a 1280 x 720
// design, scaled to the screen measured at init.
#pragma once

#include "core/util/high_resolution_timer.h"
#include "engine/xEvent.h"
#include "app/start/I_ServerListUI.h"
#include "widgets/PanelImg.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class I_GUIImage;
class I_Text;
class I_Texture;
class UIButton;

// One row: its frame picture (normal or selected) with the text on it.
class ListItem : public PanelImg {
public:
    // Two presses on a row within this long choose it.
    static constexpr int kDoubleTapMs = 219;

    ListItem() = default;
    ~ListItem() override;

    // The normal frame in `rect` of the content pane; the selected frame is
    // loaded for later; the double-tap watch starts.
    void init(I_GUIImage* pane, Rect2D rect);
    void setText(int index, const std::wstring& text, float sx, float sy);
    void select(bool selected);
    bool isSelected() const { return selectedShown_; }
    std::wstring text() const;
    void remove() override;
    // The row's click: acts on the press (up false), ignores the release.
    void onClick(bool up);

    int index = 0;
    std::function<bool(int)> choose;
    std::function<void()> deselectAll;

private:
    I_Texture* normal_ = nullptr;
    I_Texture* selected_ = nullptr;
    I_Text* text_ = nullptr;
    bool selectedShown_ = false;
    util::high_resolution_timer watch_;
    bool tapped_ = false; // a first tap started the double-tap window
};

class ListUi : public I_ServerListUI {
public:
    ListUi();
    ~ListUi() override;
    ListUi(const ListUi&) = delete;
    ListUi& operator=(const ListUi&) = delete;

    // The choice callback: called with the chosen row.
    std::function<bool(int index)> onChoose;
    // The settings button opens the options dialog through this; without it
    // the window has no settings button.
    std::function<void()> openSettings;

    void init(I_GUIImage* parent, int selected);
    void setItem(int index, bool flag, std::wstring text) override;
    void setVisible(bool visible);
    bool isVisible();
    // Screen coordinates; true when the window used the touch.
    bool onTouch(bool pressed, bool moving, float x, float y);
    bool onMouse(const xEvent::xMouseInput& mouse);
    void release();

    int selected() const { return selected_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int contentOffset() const { return offset_; }
    int contentHeight() const { return contentHeight_; }
    int thumbPosition() const { return thumbPos_; }
    int thumbLength() const { return thumbLen_; }
    // A row's rectangle on the screen, its text and its frame (for tests and screenshots).
    Rect2D rowScreenRect(int index);
    std::wstring rowText(int index) const;
    bool rowSelected(int index) const;
    Rect2D okScreenRect();
    UIButton* settingsButton() const { return settings_.get(); }

private:
    void createBG(I_GUIImage* parent);
    void scrollThumb(int d);
    void scrollContent(int d);
    void placeThumb();
    int scaledX(double n) const { return static_cast<int>(n * sx_); }
    int scaledY(double n) const { return static_cast<int>(n * sy_); }

    int width_ = 0;
    int height_ = 0;
    float sx_ = 1.f;
    float sy_ = 1.f;
    int bgX_ = 0;
    int bgY_ = 0;
    int visible_ = 0; // V: the visible height of the rows
    int button_ = 0;  // B: the scroll buttons' size
    int unit_ = 0;    // E: the row spacing unit

    I_GUIImage* background_ = nullptr;
    I_GUIImage* inner_ = nullptr;
    I_GUIImage* content_ = nullptr;
    I_GUIImage* track_ = nullptr;
    I_GUIImage* thumb_ = nullptr;
    std::unique_ptr<UIButton> up_;
    std::unique_ptr<UIButton> down_;
    std::unique_ptr<UIButton> ok_;
    std::unique_ptr<UIButton> settings_;
    std::vector<std::unique_ptr<ListItem>> rows_;

    int offset_ = 0;
    int contentHeight_ = 0;
    int thumbPos_ = 0;
    int thumbLen_ = 0;
    int selected_ = -1;
    bool mouseDown_ = false;

    // One window exists at a time; its drags are kept for the process.
    static bool thumbDragging_;
    static int lastThumbY_;
    static int lastContentY_;
};
