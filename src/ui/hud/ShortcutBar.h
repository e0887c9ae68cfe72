// The bottom strip of the HUD: the hotbar of nine item cells (one page per
// world state) with its selection frame and slide arrows, and the bars around
// it: experience under it, oxygen above it, the eat and return-home progress
// bar, the caption of the selected item, the experience-gain text and the
// hunger and thirst warnings. It knows items only by id, kind, name, icon,
// count and durability; the inventory decides what lies in each cell.
#pragma once

#include "engine/gui/Rect2D.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class I_gEngine;
class I_GUIImage;
class I_LiteMsg;
class I_Text;
class I_Timer;
class I_TimerFactory;

class ShortcutBar {
public:
    static constexpr int kCells = 9;

    struct Slot {
        int index = 0;
        int itemId = -1;
        int kind = 0;
        std::wstring name;
        std::wstring icon;
        I_GUIImage* image = nullptr;
        I_GUIImage* durability = nullptr;
        I_Text* count = nullptr;
    };
    struct Page {
        Slot slots[kCells];
        int heldId = -1;
        int heldKind = 0;
        std::wstring heldName;
        std::wstring heldIcon;
    };
    // Design sizes (1280 x 720), scaled once by start on tall screens. The
    // window shows four and a half cells: the half cell at an edge tells the
    // player that the strip goes on.
    struct Layout {
        int stripW = 848, cellH = 86, windowW = 423, iconSize = 54, pad = 6, spacing = 40;
        int iconLeft = 15, iconTop = 10, countBox = 18, oxygenW = 240, oxygenH = 34;
        int expW = 423, expH = 17, bottom = 19, progressW = 366, progressH = 15, arrowW = 74, arrowH = 54;
    };

    ShortcutBar() = default;
    ~ShortcutBar();
    ShortcutBar(const ShortcutBar&) = delete;
    ShortcutBar& operator=(const ShortcutBar&) = delete;

    // Set by the UI module.
    std::function<void(int kind, int itemId)> onHeldItem;
    std::function<void()> onBackDone;
    std::function<void(int)> onEatDone;
    std::function<void(const wchar_t* text, int ms)> showTip;

    void start();
    void createPage(int state);
    void setPage(int state);
    void relayout(int width, int height);
    void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    void getBarSizes(int& a, int& b) const;

    void setShortcutSlot(int index, int itemId, int kind, int durability, const wchar_t* name, const wchar_t* icon,
                         bool fill);
    void setShortcutCount(int index, int count);
    void setShortcutItem(int itemId, int kind, const wchar_t* name, const wchar_t* icon, bool fill);
    int getShortcutIndex() const { return selected_; }

    // down: press or move; false: lift. True when the hotbar used the touch.
    bool onTouch(bool down, float x, float y);

    void showOxygenBar();
    void resetOxygenBar();
    Rect2D getOxygenBarRect() const;
    void moveOxygenFill(int dx);
    bool isOxygenBarShown() const;

    void setExp(int current, int needed);
    void showExpGain(int amount);
    void Onhunger(int kind);

    void createBackBar(bool show);
    bool cancelBackBar();
    void showEatBar(bool show, int value);
    void hideEatBar();

    // For tests and the drawing checks.
    const Page* currentPage() const;
    int currentState() const { return current_; }
    const Layout& layout() const { return lay_; }
    // Where the bar begins on the screen with its back arrow (0 before start).
    int leftEdge() const;
    I_GUIImage* window() const { return window_; }
    I_GUIImage* strip() const { return strip_; }
    I_GUIImage* frame() const { return frame_; }
    I_GUIImage* leftArrow() const { return arrowL_; }
    I_GUIImage* rightArrow() const { return arrowR_; }
    I_GUIImage* expMask() const { return expMask_; }
    I_GUIImage* backBar() const { return backBg_; }
    I_GUIImage* eatBar() const { return eatBg_; }
    I_Text* caption() const { return caption_; }
    I_Text* warning() const { return warning_; }
    I_Text* expText() const { return expText_; }
    int backStep() const { return backStep_; }
    int eatStep() const { return eatStep_; }

    // The durability mark's picture for a percentage; empty for none.
    static std::wstring durabilityPicture(int percent);
    // The count text of a cell.
    static std::wstring countText(int count, int kind);
    // Where a released strip rests: on a half cell, toward the strip's start,
    // never right of 0 nor past the last rest (lastRest).
    static int snapStrip(int x, int stripW);
    // The last resting place: the strip's last cells whole, the one before
    // them halved at the window's start.
    static int lastRest(int stripW);

private:
    void createImages();
    void hideCaption();
    bool arrowTouch(bool down, float x, float y);
    bool slideTouch(bool down, float x, float y);
    bool selectTouch(float x, float y);
    void updateArrows(bool visible);
    void setPicture(I_GUIImage* image, const std::wstring& path);
    void showPage(Page& page, bool shown);
    // Where an arrow slides the strip: four cells on (or back), stopping at
    // the last rest (or at 0), so that each cell is shown whole on the way.
    int arrowStep(bool forward) const;
    void placeWarning();
    void placeLikeCaption(I_Text* text, int width);
    int scaled(int v) const;
    void backTick();
    void eatTick();
    void removeEatImages();
    std::wstring text(const wchar_t* key) const;

    I_gEngine* engine_ = nullptr;
    I_LiteMsg* bus_ = nullptr;
    I_TimerFactory* timers_ = nullptr;
    std::map<int, Page> pages_;
    int current_ = 0;
    std::wstring emptyCell_;
    std::wstring folder_; // the hotbar pictures
    I_GUIImage* window_ = nullptr;
    I_GUIImage* strip_ = nullptr;
    I_GUIImage* frame_ = nullptr;
    I_GUIImage* arrowL_ = nullptr;
    I_GUIImage* arrowR_ = nullptr;
    I_Text* caption_ = nullptr;
    I_Text* warning_ = nullptr;
    I_Text* expText_ = nullptr;
    I_GUIImage* oxygen_ = nullptr;
    I_GUIImage* oxygenBg_ = nullptr;
    I_GUIImage* oxygenFill_ = nullptr;
    I_GUIImage* expBg_ = nullptr;
    I_GUIImage* expMask_ = nullptr;
    I_GUIImage* expFill_ = nullptr;
    I_GUIImage* backBg_ = nullptr;
    I_GUIImage* backFill_ = nullptr;
    int backStep_ = 1;
    bool backDone_ = false;
    std::shared_ptr<I_Timer> backTimer_;
    I_GUIImage* eatBg_ = nullptr;
    I_GUIImage* eatFill_ = nullptr;
    int eatStep_ = 1;
    bool eatDone_ = false;
    std::shared_ptr<I_Timer> eatTimer_;
    int eatValue_ = -1;
    std::int64_t eatStartMs_ = 0; // when the running eat bar began (monotonic ms)
    int width_ = 1280, height_ = 720;
    float scale_ = 1.0f;
    int iconShift_ = 0, countLift_ = 0, frameExtra_ = 6;
    Layout lay_;
    int selected_ = 0;
    int anchor_ = 0, dragStart_ = 0, stripAtPress_ = 0;
    bool dragged_ = false;
    std::shared_ptr<I_Timer> expTimer_;
    int expTicks_ = 0;
    bool visible_ = false;
    int captionHide_ = 0, warningHide_ = 0;
    bool started_ = false;
};
