/*
 * Draws and drives the hotbar: a strip of item cells sliding inside a narrower window, plus the
 * held item's name and the bars and lines for oxygen, experience, hunger, eating and the way home.
 * start finds the services and builds the elements, relayout places them, and setPage makes a
 * state's cells on first use; until then the cell setters do nothing. A touch passes from onTouch
 * through the arrows and the slide to the pick of a cell, which tells the backpack and reports
 * through onHeldItem. Timers and delayed calls hide the texts and step the progress bars.
 */
#include "ui/hud/ShortcutBar.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/msg/I_LiteMsg.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "core/util/high_resolution_timer.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/gui/I_Texture.h"
#include "engine/sound/I_Sound.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kEatSound = 21;
constexpr int kBackSteps = 41; // the return-home bar fills in 40 steps of 100 ms
constexpr int kEatSteps = 21;  // the eat bar empties in 20 steps
constexpr int kCaptionPad = 16; // the held item's band reaches past its name

// v x s rounded to the nearest whole pixel, halves going down.
int scaleRound(int v, float s)
{
    const double x = static_cast<double>(v) * s;
    // trunc cuts toward zero, so a negative product gets no extra pixel: -2.7 becomes -2. At scale
    // 1.5 a value of 5 gives 7.5 and stays 7; at 1.6 a value of 3 gives 4.8 and becomes 5.
    const double whole = std::trunc(x);
    return static_cast<int>(whole) + (x - whole > 0.5 ? 1 : 0);
}

bool strictlyInside(const Rect2D& r, int x, int y) { return r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2; }

EngineBlock* engineBlock()
{
    auto* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

template <class T>
void removeElement(T*& element)
{
    if (element)
        element->remove();
    element = nullptr;
}

} // namespace

ShortcutBar::~ShortcutBar()
{
    // The factory may have gone first at shutdown, its delayed calls with it.
    if (timers_ && Plug::find(svc::TimerFactory) == timers_) {
        // Both calls capture this; one left pending would run on a destroyed bar.
        timers_->cancelDelayCall(captionHide_);
        timers_->cancelDelayCall(warningHide_);
    }
    backTimer_.reset();
    eatTimer_.reset();
    expTimer_.reset();
    // The elements go with the GUI when the engine goes first.
    if (!engine_ || Plug::find(svc::gEngine) != engine_)
        return;
    // Children go before their parents: the cells hang on strip_, and in the list below each fill
    // comes before its background and strip_ before window_.
    for (auto& entry : pages_)
        for (Slot& s : entry.second.slots) {
            removeElement(s.count);
            removeElement(s.durability);
            removeElement(s.image);
        }
    removeEatImages();
    for (I_GUIImage** image : {&backFill_, &backBg_, &expFill_, &expMask_, &expBg_, &oxygenFill_, &oxygenBg_,
                               &oxygen_, &arrowL_, &arrowR_, &frame_, &strip_, &window_})
        removeElement(*image);
    for (I_Text** t : {&caption_, &warning_, &expText_})
        removeElement(*t);
}

// Gives an empty string when the language service is absent or returns null for the key, so
// callers can use the result unchecked.
std::wstring ShortcutBar::text(const wchar_t* key) const
{
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

int ShortcutBar::scaled(int v) const { return scaleRound(v, scale_); }

void ShortcutBar::setPicture(I_GUIImage* image, const std::wstring& path)
{
    if (!image || !engine_)
        return;
    if (I_Texture* texture = engine_->createTexture()) {
        texture->load(path.c_str());
        image->setImage(texture);
        delete texture; // the element keeps its own reference
    }
}

// The order matters: services, then the scale, then lay_ and the picture paths, and last
// createImages, which reads them. Without an engine it returns early and the elements stay null,
// so onTouch, setVisible and relayout have nothing to work on.
void ShortcutBar::start()
{
    engine_ = Plug::find(svc::gEngine);
    bus_ = Plug::find(svc::LiteMsg);
    timers_ = Plug::find(svc::TimerFactory);
    if (!engine_)
        return;
    engine_->getScreenSize(width_, height_);
    // Lower screens keep the member defaults. From here on the scale is the height over 720: 1080
    // gives 1.5 and a countLift_ of 3, 1440 gives 2 and 4.
    if (height_ >= 1080) {
        scale_ = static_cast<float>(height_) / 720.0f;
        iconShift_ = 6;
        countLift_ = static_cast<int>(2 * scale_);
        frameExtra_ = 0;
    }
    const int margin = static_cast<int>(scale_); // the two margins grow by whole steps only
    Layout d;
    lay_.stripW = scaled(d.stripW);
    lay_.cellH = scaled(d.cellH);
    lay_.windowW = scaled(d.windowW);
    lay_.iconSize = scaled(d.iconSize);
    lay_.pad = static_cast<int>(d.pad * scale_);
    lay_.spacing = static_cast<int>(d.spacing * scale_);
    lay_.iconLeft = d.iconLeft * margin;
    lay_.iconTop = d.iconTop * margin;
    lay_.countBox = static_cast<int>(d.countBox * scale_);
    lay_.oxygenW = scaled(d.oxygenW);
    lay_.oxygenH = scaled(d.oxygenH);
    lay_.expW = scaled(d.expW);
    lay_.expH = scaled(d.expH);
    lay_.bottom = scaled(d.bottom);
    lay_.progressW = scaled(d.progressW);
    lay_.progressH = scaled(d.progressH);
    lay_.arrowW = scaled(d.arrowW);
    lay_.arrowH = scaled(d.arrowH);

    emptyCell_ = utf8ToWide(platform::resourceRoot()) + L"media/icon/_.png";
    folder_ = widgets::uiMediaPath() + L"phoneUI/菜单栏/";
    window_ = engine_->createGUIImage(nullptr);
    window_->setRect({0, 0, lay_.windowW, lay_.cellH});
    window_->setVisible(false);
    createImages();
    // Until the first camera start the window stays hidden unless setVisible shows it; the strip
    // and the frame inside wait for setVisible in any case.
    if (bus_)
        bus_->regMsg(
            L"_msg_game_camera_start",
            [this](boost::any&) {
                if (window_)
                    window_->setVisible(true);
            },
            0, false, nullptr);
    started_ = true;
}

void ShortcutBar::createImages()
{
    const std::wstring ui = widgets::uiMediaPath();
    // A child of window_, so its x is relative to the window. The cells and the frame hang on the
    // strip and move with it, so a slide changes just this rectangle.
    strip_ = widgets::makeImage(folder_ + L"shortcut.png", window_);
    strip_->setRect({0, 0, lay_.stripW, lay_.cellH});
    strip_->setScaleImage(true);
    strip_->setVisible(false);

    caption_ = engine_->createText(L"", {0, 0, lay_.stripW, lay_.cellH}, nullptr);
    caption_->setFontSize(18);
    // Light on a dark band: readable over the world and over the hotbar.
    caption_->setOverrideColor(255, 255, 251, 240);
    caption_->setBackgroundColor(170, 20, 28, 36);
    caption_->setTextAlignment(2, 2);
    caption_->setVisible(false);

    frame_ = widgets::makeImage(folder_ + L"Selkuan.png", strip_);
    frame_->setRect({6, 0, lay_.cellH + frameExtra_ + scaleRound(iconShift_, scale_), lay_.cellH});
    frame_->setScaleImage(true);
    frame_->setVisible(false);

    // oxygen_ carries the bar: the background and the fill are its children, and showOxygenBar and
    // resetOxygenBar switch the visibility of this element alone.
    oxygen_ = widgets::makeImage(ui + L"hp/氧气/氧气透明.png", nullptr);
    oxygen_->setRect({0, 0, lay_.oxygenW, lay_.oxygenH});
    oxygen_->setScaleImage(true);
    oxygen_->setVisible(false);
    oxygenBg_ = widgets::makeImage(ui + L"hp/氧气/氧气底图.png", oxygen_);
    oxygenBg_->setScaleImage(true);
    oxygenFill_ = widgets::makeImage(ui + L"hp/氧气/氧气.png", oxygen_);
    oxygenFill_->setScaleImage(true);

    arrowL_ = widgets::makeImage(folder_ + L"滑动箭头左.png", nullptr);
    arrowR_ = widgets::makeImage(folder_ + L"滑动箭头右.png", nullptr);
    for (I_GUIImage* a : {arrowL_, arrowR_}) {
        a->setRect({0, 0, lay_.arrowW, scaled(55)});
        a->setScaleImage(true);
        a->setVisible(false);
    }
    resetOxygenBar();

    expBg_ = widgets::makeImage(ui + L"hp/经验值/经验值背景.png", nullptr);
    expBg_->setRect({0, 0, lay_.expW, lay_.expH});
    expBg_->setScaleImage(true);
    expBg_->setVisible(false);
    expMask_ = widgets::makeImage(ui + L"hp/经验值/透明.png", expBg_);
    expMask_->setRect({0, 0, lay_.expW, lay_.expH});
    expMask_->setScaleImage(true);
    expFill_ = widgets::makeImage(ui + L"hp/经验值/经验值.png", expMask_);
    expFill_->setRect({0, 0, lay_.expW, lay_.expH});
    expFill_->setScaleImage(true);
    setExp(0, 1);

    expText_ = engine_->createText(L"", {0, 0, lay_.stripW, lay_.cellH}, nullptr);
    expText_->setFontSize(18);
    expText_->setVisible(false);
    if (timers_) {
        expTimer_ = timers_->createTimer();
        expTimer_->setInterval(1000);
        expTimer_->setCallback(
            [this] {
                // showExpGain sets the count to 0, so the fourth tick hides the line, about four
                // seconds after the gain.
                if (++expTicks_ > 3) {
                    expText_->setVisible(false);
                    expTimer_->stop();
                }
            },
            "hotbar experience text");
    }
}

// Builds the cells of one state, all hidden until showPage reveals them. A second call for the
// same state returns at once and so keeps its items. strip_ and lay_ must be ready.
void ShortcutBar::createPage(int state)
{
    if (!engine_ || pages_.count(state))
        return;
    Page& page = pages_[state];
    // Cells start one pitch apart, while an icon's box is wider than the bare icon by a pad on
    // each side. With icon 40, spacing 10 and pad 3, the boxes are 46 wide and start 50 apart.
    const int pitch = lay_.iconSize + lay_.spacing;
    const int iconW = lay_.iconSize + 2 * lay_.pad;
    const int countBottom = lay_.cellH - scaleRound(countLift_, scale_) - 9;
    for (int i = 0; i < kCells; ++i) {
        Slot& s = page.slots[i];
        s.index = i;
        const int x1 = iconShift_ + lay_.iconLeft + i * pitch;
        const Rect2D icon{x1, lay_.iconTop, x1 + iconW, lay_.cellH - lay_.iconTop};
        s.image = widgets::makeImage(emptyCell_, strip_);
        s.image->setRect(icon);
        s.image->setScaleImage(true);
        s.image->setVisible(false);
        s.durability = widgets::makeImage(emptyCell_, strip_);
        // The durability mark takes the left fifth of the icon's box, 9 pixels of 46.
        s.durability->setRect({icon.x1, icon.y1, icon.x1 + iconW / 5, icon.y2});
        s.durability->setScaleImage(true);
        s.durability->setVisible(false);
        const int cx = lay_.iconLeft + i * pitch + lay_.iconSize;
        s.count = engine_->createText(L"", {cx - lay_.pad - 12, countBottom - lay_.countBox, cx + 12, countBottom},
                                      strip_);
        s.count->setFontSize(16);
        s.count->setTextAlignment(1, 1); // right-aligned, centred
        s.count->setVisible(false);
    }
}

void ShortcutBar::showPage(Page& page, bool shown)
{
    for (Slot& s : page.slots) {
        if (s.image)
            s.image->setVisible(shown);
        if (s.durability)
            s.durability->setVisible(shown);
        if (s.count)
            s.count->setVisible(shown);
    }
}

// Swaps the current state's cells for those of another, which keep their items while hidden. The
// listener is told what the new page holds, since each page has its own held item. With the state
// unchanged, the same cells are shown again and reported again.
void ShortcutBar::setPage(int state)
{
    if (!engine_)
        return;
    auto it = pages_.find(current_);
    if (it != pages_.end())
        showPage(it->second, false);
    createPage(state);
    current_ = state;
    Page& page = pages_[state];
    showPage(page, true);
    if (onHeldItem)
        onHeldItem(page.heldKind, page.heldId);
}

// Null until setPage has made a page.
const ShortcutBar::Page* ShortcutBar::currentPage() const
{
    auto it = pages_.find(current_);
    return it == pages_.end() ? nullptr : &it->second;
}

// Centres a text in the band right above the hotbar, two font heights tall plus a pixel. Set the
// text first, since callers take the width from it; the caption adds its padding to that width.
void ShortcutBar::placeLikeCaption(I_Text* t, int width)
{
    const int fs = t->getFontSize();
    const int x = (width_ - width) / 2;
    t->setRect(
        {x, height_ - lay_.cellH - 2 * fs - lay_.bottom, x + width, height_ - lay_.cellH - lay_.bottom + 1});
}

void ShortcutBar::placeWarning()
{
    // Above the oxygen bar, which lies above the band of the held item's
    // name and of the eat and return bars: it covers none of them.
    const int fs = warning_->getFontSize(), tw = warning_->getTextWidth();
    const int x = (width_ - tw) / 2;
    // This is the oxygen bar's top edge as relayout sets it. With height 720, cellH 60, oxygenH 20
    // and bottom 10 it is 720 - 60 - 40 - 10 = 610, and font size 18 puts the line's top at 574.
    const int y2 = height_ - lay_.cellH - 2 * lay_.oxygenH - lay_.bottom;
    warning_->setRect({x, y2 - 2 * fs, x + tw, y2});
}

void ShortcutBar::relayout(int w, int h)
{
    if (!window_)
        return;
    const int m = lay_.bottom, ch = lay_.cellH, ww = lay_.windowW;
    const int wx = (w - ww) / 2;
    window_->setRect({wx, h - ch - m + 1, wx + ww, h - m});
    // The width comes from the present text, so a new text needs a new placement; selectTouch
    // makes it through placeLikeCaption.
    const int tw = caption_->getTextWidth() + kCaptionPad, fs = caption_->getFontSize();
    caption_->setRect({(w - tw) / 2, h - ch - 2 * fs - m, (w - tw) / 2 + tw, h - ch - m + 1});
    const int ox = (w - lay_.oxygenW) / 2;
    oxygen_->setRect(
        {ox, height_ - ch - 2 * lay_.oxygenH - m, ox + lay_.oxygenW, height_ - ch - lay_.oxygenH - m});
    // The arrows are 54 pixels tall, centred on the window's height and set against its outer
    // edges, so their touches fall outside the window.
    const int ay1 = h - ch / 2 - m - 27, ay2 = h - ch / 2 - m + 27;
    arrowL_->setRect({wx - lay_.arrowW, ay1, wx, ay2});
    arrowR_->setRect({wx + ww, ay1, wx + ww + lay_.arrowW, ay2});
    const int ex = (w - lay_.expW) / 2;
    expBg_->setRect({ex, h - m - 2, ex + lay_.expW, h - 2});
}

// The flag is kept even before start, since onTouch and Onhunger read it. The oxygen bar, the
// caption, the experience text and the eat and return bars are left as they are.
void ShortcutBar::setVisible(bool visible)
{
    visible_ = visible;
    if (!window_)
        return;
    window_->setVisible(visible);
    frame_->setVisible(visible);
    strip_->setVisible(visible);
    updateArrows(visible);
    expBg_->setVisible(visible);
    if (!visible && warning_)
        warning_->setVisible(false); // the hunger and thirst line goes with the HUD
}

void ShortcutBar::getBarSizes(int& a, int& b) const
{
    a = scaleRound(240, scale_);
    b = scaleRound(240, scale_);
}

// 1 to 5 percent gives mark 0, 60 gives 3, 61 gives 4, and 81 or more gives 5. At 0 or below the
// name is empty, which setShortcutSlot turns into the blank cell picture.
std::wstring ShortcutBar::durabilityPicture(int percent)
{
    if (percent <= 0)
        return std::wstring();
    int mark = 0;
    if (percent >= 81)
        mark = 5;
    else if (percent >= 61)
        mark = 4;
    else if (percent >= 41)
        mark = 3;
    else if (percent >= 21)
        mark = 2;
    else if (percent >= 6)
        mark = 1;
    return L"耐久度" + std::to_wstring(mark) + L".png";
}

// 7 gets a leading blank, 12 stands as it is, and 0 gives an empty string. A tool with a count of
// 3 keeps just the blank.
std::wstring ShortcutBar::countText(int count, int kind)
{
    std::wstring out = (count >= 1 && count <= 9) ? L" " : L"";
    // Tools and weapons (kinds 5 and 6) never show a number.
    if (count != 0 && kind != 5 && kind != 6)
        out += std::to_wstring(count);
    return out;
}

// Fills one cell of the current page. An index outside the cells means the hand and goes to
// setShortcutItem, the one path here that uses fill. The count text is left alone: call
// setShortcutCount afterwards, as it reads the kind stored here.
void ShortcutBar::setShortcutSlot(int index, int itemId, int kind, int durability, const wchar_t* name,
                                  const wchar_t* icon, bool fill)
{
    if (index < 0 || index >= kCells) {
        setShortcutItem(itemId, kind, name, icon, fill);
        return;
    }
    auto it = pages_.find(current_);
    if (it == pages_.end())
        return;
    Slot& s = it->second.slots[index];
    s.itemId = itemId;
    // Any id below 1 blanks the cell, but the id is stored as given. The fill in setShortcutItem
    // looks for an id below 0, so a cell set to 0 does not count as free there.
    if (itemId < 1) {
        s.kind = 0;
        s.name.clear();
        s.icon.clear();
        setPicture(s.image, emptyCell_);
        setPicture(s.durability, emptyCell_);
        return;
    }
    s.kind = kind;
    s.name = name ? name : L"";
    s.icon = icon ? icon : L"";
    setPicture(s.image, s.icon);
    const std::wstring mark = durabilityPicture(durability);
    setPicture(s.durability,
               mark.empty() ? emptyCell_ : widgets::uiMediaPath() + L"phoneUI/Knapsack/耐久度/" + mark);
}

void ShortcutBar::setShortcutCount(int index, int count)
{
    auto it = pages_.find(current_);
    if (it == pages_.end() || index < 0 || index >= kCells)
        return;
    Slot& s = it->second.slots[index];
    if (!s.count)
        return;
    s.count->setText(countText(count, s.kind).c_str());
    s.count->setOverrideColor(255, 255, 255, 255);
}

// Records what the hand holds on the current page and tells onHeldItem. With fill set, the item
// also goes into the first cell whose id is below 0; if there is none, the cells stay as they are.
void ShortcutBar::setShortcutItem(int itemId, int kind, const wchar_t* name, const wchar_t* icon, bool fill)
{
    auto it = pages_.find(current_);
    if (it == pages_.end())
        return;
    Page& page = it->second;
    page.heldId = itemId;
    page.heldKind = kind;
    // An id or a kind below 1 is an empty hand (kind 0: an arrow); food and
    // materials are held through their kind-table rows (an apple is kind 2).
    if (itemId < 1 || kind < 1) {
        page.heldName.clear();
        page.heldIcon.clear();
        if (onHeldItem)
            onHeldItem(0, -1);
        return;
    }
    page.heldName = name ? name : L"";
    page.heldIcon = icon ? icon : L"";
    if (onHeldItem)
        onHeldItem(kind, itemId);
    if (!fill)
        return;
    for (Slot& s : page.slots)
        if (s.itemId < 0) {
            s.itemId = itemId;
            s.kind = kind;
            s.name = page.heldName;
            s.icon = page.heldIcon;
            setPicture(s.image, s.icon);
            break;
        }
}

// The first step that takes the touch ends it. down is true for a press and for each move.
// slideTouch takes presses and moves inside the window and the lift that ends a drag, so a cell is
// picked when a finger lifts without having dragged.
bool ShortcutBar::onTouch(bool down, float x, float y)
{
    if (!visible_ || !window_)
        return false;
    if (arrowTouch(down, x, y))
        return true;
    if (slideTouch(down, x, y))
        return true;
    return selectTouch(x, y);
}

bool ShortcutBar::selectTouch(float x, float y)
{
    auto it = pages_.find(current_);
    if (it == pages_.end())
        return false;
    const int xi = static_cast<int>(x), yi = static_cast<int>(y);
    const Rect2D win = window_->getRect(), strip = strip_->getRect();
    // Cells slid out of view keep their rectangles, so without this test a touch beside the window
    // could pick one of them.
    if (!strictlyInside(win, xi, yi))
        return false;
    for (Slot& s : it->second.slots) {
        const Rect2D icon = s.image->getRect();
        // Icon rectangles are relative to the strip, so both offsets come off. With the window at
        // 400 and the strip at -100, a touch at 520 is 220 on the strip. The strip's y is 0, so
        // the window's y is enough.
        if (!strictlyInside(icon, xi - win.x1 - strip.x1, yi - win.y1))
            continue;
        selected_ = s.index;
        if (auto* net = Plug::find(svc::NetClient))
            if (I_BACK_PACK* pack = net->getBackPack())
                pack->useProp(s.index);
        // The held item's name, as its row in the item table gives it.
        caption_->setText(s.name.c_str());
        placeLikeCaption(caption_, caption_->getTextWidth() + kCaptionPad);
        caption_->setVisible(true);
        if (timers_) {
            // Without the cancel, the call from an earlier pick would hide the new name too soon.
            timers_->cancelDelayCall(captionHide_);
            captionHide_ = timers_->addDelayCall([this] { caption_->setVisible(false); }, 4000);
        }
        // With fill false no cell is written, so the pointers into s stay valid while
        // setShortcutItem copies from them.
        setShortcutItem(s.itemId, s.kind, s.name.c_str(), s.icon.c_str(), false);
        // The frame keeps its size, centred on the cell's icon.
        const Rect2D f = frame_->getRect();
        const int fw = f.x2 - f.x1, fh = f.y2 - f.y1;
        // A frame 69 wide over an icon box 46 wide at x 100 starts at 100 - 11 = 89.
        const int fx = icon.x1 - (fw - (icon.x2 - icon.x1)) / 2;
        const int fy = icon.y1 - (fh - (icon.y2 - icon.y1)) / 2;
        frame_->setRect({fx, fy, fx + fw, fy + fh});
        return true;
    }
    return false;
}

// Slides the strip under a finger. anchor_ is the finger's last x, and 0 means no press: a point
// strictly inside a window that starts at 0 or further right cannot have x 0. dragStart_ keeps the
// first x, to tell a drag from a tap.
bool ShortcutBar::slideTouch(bool down, float x, float y)
{
    const int xi = static_cast<int>(x), yi = static_cast<int>(y);
    const Rect2D win = window_->getRect();
    if (down) {
        // A finger that leaves the window ends its slide; if it comes back while still down, it
        // counts as a new press.
        if (!strictlyInside(win, xi, yi)) {
            anchor_ = 0;
            dragStart_ = 0;
            return false;
        }
        if (anchor_ == 0) {
            anchor_ = dragStart_ = xi;
            stripAtPress_ = strip_->getRect().x1;
            dragged_ = false;
            return true;
        }
        const Rect2D strip = strip_->getRect();
        // The strip moves twice as far as the finger: at -100, a finger going from 500 to 490 puts
        // it at -120. anchor_ follows each move, so the distance is the one since the last event.
        const float newX = static_cast<float>(strip.x1) + 2.0f * (x - static_cast<float>(anchor_));
        anchor_ = xi;
        // Measured from the press and kept once set: from 500, reaching 510 is still a tap, while
        // 511 is a drag even if the finger returns.
        if (std::abs(dragStart_ - xi) >= 11)
            dragged_ = true;
        // The strip may overshoot either end by less than this, 36 pixels for a cell height of 60.
        // A move that would go further is dropped, not cut short.
        const float limit = static_cast<float>(3 * (lay_.cellH / 5));
        if (newX < limit && newX + lay_.stripW > static_cast<float>(lay_.windowW) - limit) {
            const int nx = static_cast<int>(newX);
            strip_->setRect({nx, 0, lay_.stripW + nx, lay_.cellH});
            updateArrows(true);
        }
        return true;
    }
    // A press and lift that was no drag is a tap: the strip goes back to
    // where it rested (a finger that shook a few pixels right would else
    // snap it a half cell back), so the cell under the finger is the one it picks.
    const int nx = dragged_ || anchor_ == 0 ? snapStrip(strip_->getRect().x1, lay_.stripW) : stripAtPress_;
    strip_->setRect({nx, 0, lay_.stripW + nx, lay_.cellH});
    updateArrows(visible_);
    anchor_ = 0;
    const bool dragged = dragged_;
    dragged_ = false;
    return dragged;
}

// Gives the resting x for a strip lying at x1: a multiple of half a cell, at most 0. The division
// cuts toward zero, so the strip snaps to the right. For 900 pixels and nine cells h is 50: -130
// rests at -100, and 30 at 0.
int ShortcutBar::snapStrip(int x1, int stripW)
{
    const int h = stripW / 18; // half a cell
    if (h <= 0)
        return 0;
    int x = (x1 / h) * h;
    if (x > 0)
        x = 0;
    // In that example -470 first gives -450, which leaves 450 pixels, no more than the window
    // shows. It goes back to -400, the same end that lastRest finds.
    if (x + stripW <= h + 4 * (stripW / kCells)) // the window: four and a half cells
        x += h;
    return x;
}

// The furthest left the strip may rest, reached in half cells from 0. It must agree with
// snapStrip, or an arrow and a drag would stop at different ends.
int ShortcutBar::lastRest(int stripW)
{
    const int h = stripW / 18;
    if (h <= 0)
        return 0;
    int x = 0;
    while (x - h + stripW > h + 4 * (stripW / kCells))
        x -= h;
    return x;
}

int ShortcutBar::arrowStep(bool forward) const
{
    // For a 900-pixel strip the step is 400. Going forward from -200 would reach -600 and is held
    // at -400; going back would reach 200 and is held at 0.
    const int step = 8 * (lay_.stripW / 18); // four cells, in half cells
    const int x = strip_->getRect().x1;
    return forward ? std::max(lastRest(lay_.stripW), x - step) : std::min(0, x + step);
}

int ShortcutBar::leftEdge() const
{
    return width_ > 0 ? (width_ - lay_.windowW) / 2 - lay_.arrowW : 0;
}

bool ShortcutBar::arrowTouch(bool down, float x, float y)
{
    // A shown arrow is a button: its lift slides the strip four cells that way.
    const int xi = static_cast<int>(x), yi = static_cast<int>(y);
    for (I_GUIImage* arrow : {arrowL_, arrowR_}) {
        if (!arrow || !arrow->isVisible() || !strictlyInside(arrow->getRect(), xi, yi))
            continue;
        // A press or a move on the arrow is taken too but does nothing, so it cannot start a
        // slide.
        if (!down) {
            const int nx = arrowStep(arrow == arrowR_);
            strip_->setRect({nx, 0, lay_.stripW + nx, lay_.cellH});
            updateArrows(visible_);
        }
        return true;
    }
    return false;
}

// The arrows depend on where the strip lies, so this has to run after each change of the strip's
// rectangle.
void ShortcutBar::updateArrows(bool visible)
{
    if (!arrowL_ || !arrowR_)
        return;
    if (!visible) {
        arrowL_->setVisible(false);
        arrowR_->setVisible(false);
        return;
    }
    const int x = strip_->getRect().x1;
    arrowL_->setVisible(x < 0);
    arrowR_->setVisible(x + lay_.stripW / 18 + 4 * (lay_.stripW / kCells) - 5 > 0);
}

void ShortcutBar::showOxygenBar()
{
    if (oxygen_)
        oxygen_->setVisible(true);
}

bool ShortcutBar::isOxygenBarShown() const { return oxygen_ && oxygen_->isVisible(); }

void ShortcutBar::resetOxygenBar()
{
    if (!oxygen_)
        return;
    oxygenBg_->setRect({0, 0, lay_.oxygenW, lay_.oxygenH});
    oxygenFill_->setRect({0, 0, lay_.oxygenW, lay_.oxygenH});
    oxygen_->setVisible(false);
}

// The background starts at 0, 0 inside oxygen_, so this tells the bar's size, not its place on the
// screen.
Rect2D ShortcutBar::getOxygenBarRect() const { return oxygenBg_ ? oxygenBg_->getRect() : Rect2D{}; }

// Moves add up from call to call until resetOxygenBar puts the fill back.
void ShortcutBar::moveOxygenFill(int dx)
{
    if (oxygenFill_)
        oxygenFill_->move(dx, 0);
}

void ShortcutBar::setExp(int current, int needed)
{
    if (!expMask_)
        return;
    // A level the table lacks has nothing to fill toward: the bar shows full.
    double ratio = needed == 0 ? 1.0 : static_cast<double>(current) / static_cast<double>(needed);
    if (ratio < 0.0)
        ratio = 0.0;
    if (ratio > 1.0)
        ratio = 1.0;
    // The mask goes left by k and the fill inside it right by k, so the fill stands still on the
    // bar while the mask's right edge marks the level. At 25 of 100 and a width of 400, k is 300:
    // the mask spans -300 to 100 and the fill still begins at 0 on the bar.
    const int k = static_cast<int>((1.0 - ratio) * lay_.expW);
    expMask_->setRect({-k, 0, lay_.expW - k, lay_.expH});
    expFill_->setRect({k, 0, lay_.expW + k, lay_.expH});
}

// A gain while the line is still up replaces its text and starts the count of ticks again.
void ShortcutBar::showExpGain(int amount)
{
    if (!expText_)
        return;
    const std::wstring line = text(L"set.获得经验") + L" " + std::to_wstring(amount);
    expText_->setText(line.c_str());
    expText_->setWordWrap(false);
    placeLikeCaption(expText_, expText_->getTextWidth());
    expText_->setVisible(true);
    expTicks_ = 0;
    if (expTimer_)
        expTimer_->start();
}

// Shows a line about food (kinds 0 and 1) or water (2 and 3) for three seconds. The text element
// is made on the first call. Any other kind leaves the text as it was, yet the line is shown.
void ShortcutBar::Onhunger(int kind)
{
    if (!engine_)
        return;
    if (!warning_) {
        const std::wstring first = text(L"set.如果没有食物我就要饿死了");
        warning_ = engine_->createText(first.c_str(), {0, 0, 10, 10}, nullptr);
        warning_->setFontSize(18);
        warning_->setOverrideColor(255, 255, 251, 240);
        warning_->setWordWrap(false); // one line over the bar, placed for each text
    }
    EngineBlock* block = engineBlock();
    // A line of the HUD: not over a window that hides the HUD.
    if (!block || !block->mapReady || !visible_) {
        warning_->setVisible(false);
        return;
    }
    static const wchar_t* const keys[] = {L"set.如果没有食物我就要饿死了", L"set.我饿了需要找点食物",
                                          L"set.我已经脱水请及时补充水量", L"set.我已经有点口渴了"};
    if (kind >= 0 && kind < 4)
        warning_->setText(text(keys[kind]).c_str());
    placeWarning();
    warning_->setVisible(true);
    if (timers_) {
        timers_->cancelDelayCall(warningHide_);
        warningHide_ = timers_->addDelayCall([this] { warning_->setVisible(false); }, 3000);
    }
}

void ShortcutBar::hideCaption()
{
    // The eat and return bars lie in the band of the held item's name: the
    // name gives way to them.
    if (caption_)
        caption_->setVisible(false);
    if (timers_)
        timers_->cancelDelayCall(captionHide_);
}

// False does nothing, since cancelBackBar is what takes the bar down. A call while the bar is
// visible changes nothing either, so its progress is kept.
void ShortcutBar::createBackBar(bool show)
{
    if (!show || !engine_)
        return;
    const std::wstring dir = widgets::uiMediaPath() + L"家园/回城/";
    if (!backBg_) {
        backBg_ = widgets::makeImage(dir + L"底图.png", nullptr);
        backBg_->setScaleImage(true);
        const int x = (width_ - lay_.progressW) / 2;
        const int y2 = height_ - lay_.cellH - lay_.bottom - 15;
        backBg_->setRect({x, y2 - 15, x + lay_.progressW, y2});
        backBg_->setVisible(false);
    }
    if (backBg_->isVisible())
        return; // already on its way home
    backBg_->setVisible(true);
    hideCaption();
    if (!backFill_) {
        backFill_ = widgets::makeImage(dir + L"条.png", backBg_);
        backFill_->setScaleImage(true);
    }
    backFill_->setVisible(true);
    // Nine pixels a step. Starting from step 1, this draws 9 pixels, the ticks draw steps 2 to 40,
    // up to 360, and the tick after that ends the bar: 40 ticks, about four seconds.
    backFill_->setRect({0, 0, backStep_ * 9, lay_.progressH});
    ++backStep_;
    if (!backTimer_ && timers_) {
        backTimer_ = timers_->createTimer();
        backTimer_->setInterval(100);
        backTimer_->setCallback([this] { backTick(); }, "return-home bar");
    }
    if (backTimer_)
        backTimer_->start();
}

void ShortcutBar::backTick()
{
    if (backStep_ >= kBackSteps) {
        // Set first, so that cancelBackBar gives no message about a stopped action; it clears the
        // flag again. The callback runs last, with the bar already down, so it can start a new
        // one.
        backDone_ = true;
        cancelBackBar();
        if (onBackDone)
            onBackDone();
        return;
    }
    backFill_->setRect({0, 0, backStep_ * 9, lay_.progressH});
    ++backStep_;
}

// Ends the bar, finished or not, and sets it up for the next run; the images are kept for reuse.
// False means that no bar was showing.
bool ShortcutBar::cancelBackBar()
{
    if (!backBg_ || !backBg_->isVisible())
        return false;
    if (backFill_)
        backFill_->setRect({0, 0, 0, 0});
    if (!backDone_ && showTip)
        showTip(text(L"set.终止操作").c_str(), 3000);
    backStep_ = 1;
    backDone_ = false;
    backBg_->setVisible(false);
    if (backFill_)
        backFill_->setVisible(false);
    if (backTimer_)
        backTimer_->stop();
    return true;
}

void ShortcutBar::removeEatImages()
{
    removeElement(eatFill_);
    removeElement(eatBg_);
}

// A call during a running bar starts over: the old images go, and onEatDone is not called for the
// old value. False does nothing; hideEatBar ends a bar.
void ShortcutBar::showEatBar(bool show, int value)
{
    if (!show || !engine_)
        return;
    if (eatTimer_)
        eatTimer_->stop();
    removeEatImages();
    hideCaption();
    eatStep_ = 1;
    eatDone_ = false;
    const std::wstring dir = widgets::uiMediaPath() + L"家园/回城/";
    eatBg_ = widgets::makeImage(dir + L"底图.png", nullptr);
    eatBg_->setScaleImage(true);
    const int x = (width_ - lay_.progressW) / 2;
    const int y2 = height_ - lay_.cellH - lay_.bottom - 15;
    eatBg_->setRect({x, y2 - 15, x + lay_.progressW, y2});
    eatFill_ = widgets::makeImage(dir + L"条.png", eatBg_);
    eatFill_->setScaleImage(true);
    eatFill_->setRect({0, 0, lay_.progressW, lay_.progressH});
    eatValue_ = value;
    eatStartMs_ = util::steadyMillis();
    if (!eatTimer_ && timers_) {
        eatTimer_ = timers_->createTimer();
        eatTimer_->setInterval(100);
        eatTimer_->setCallback([this] { eatTick(); }, "eat bar");
    }
    if (eatTimer_)
        eatTimer_->start();
    if (auto* sound = Plug::find(svc::Sound))
        sound->playById(kEatSound);
}

void ShortcutBar::eatTick()
{
    // One step every 100 ms by the clock since the bar began: a tick that
    // comes late (a busy machine's long frame) takes the steps it missed, so
    // the bar runs its two seconds whatever the frames.
    const std::int64_t due = (util::steadyMillis() - eatStartMs_) / 100;
    if (due < eatStep_)
        return;
    bool chew = false;
    int shown = eatStep_;
    // At 350 ms with eatStep_ at 2, due is 3: steps 2 and 3 are taken and the fill loses 54
    // pixels. Steps 5, 10, 15 and 20 ask for the sound, which plays once per tick even if several
    // were caught up.
    for (; eatStep_ <= due && eatStep_ < kEatSteps; ++eatStep_) {
        shown = eatStep_;
        chew = chew || eatStep_ % 5 == 0;
    }
    if (chew)
        if (auto* sound = Plug::find(svc::Sound))
            sound->playById(kEatSound);
    // First true 2100 ms after the start. The bar is taken down before the callback, so a bar that
    // the callback starts is not removed here.
    if (due >= kEatSteps) {
        eatDone_ = true;
        const int value = eatValue_;
        hideEatBar();
        if (onEatDone)
            onEatDone(value);
        return;
    }
    if (eatFill_)
        eatFill_->setRect({0, 0, lay_.progressW - 18 * shown, lay_.progressH});
}

// Ends the bar early without calling onEatDone. The next showEatBar builds new images but uses the
// same timer again.
void ShortcutBar::hideEatBar()
{
    eatStep_ = 1;
    eatDone_ = false;
    if (eatTimer_)
        eatTimer_->stop();
    removeEatImages();
}
