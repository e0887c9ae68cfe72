/*
 * Builds and drives a scrolling list window with selectable rows, an OK button and a scroll bar
 * whose thumb is sized to the content. ListUi::init must run first: it takes the scale from the
 * screen size and makes the pictures, and setItem then adds rows to the content pane. Mouse events
 * become touches in onMouse, and onTouch offers each one to a running thumb drag, the buttons, the
 * scroll column and the rows, in that order. A row handles its own taps and reaches the window
 * through the callbacks given to it in setItem. Thumb movement goes through scrollThumb into
 * scrollContent, which holds the pane's offset within its limits.
 */
#include "app/start/ListUi.h"

#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/gui/I_Texture.h"
#include "base/Platform.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetSupport.h"

#include <irrlicht.h>

#include <algorithm>
#include <cmath>

// These three are shared by all ListUi objects. lastThumbY_ is measured from the top of the inner
// picture, while lastContentY_ is a plain screen coordinate, so the two cannot be exchanged.
bool ListUi::thumbDragging_ = false;
int ListUi::lastThumbY_ = 0;
int ListUi::lastContentY_ = 0;

namespace {

std::wstring listPicture(const wchar_t* name) { return widgets::uiMediaPath() + L"服务器/" + name; }

I_Texture* loadTexture(const std::wstring& path)
{
    I_gEngine* engine = widgets::engine();
    I_Texture* texture = engine ? engine->createTexture() : nullptr;
    if (texture)
        texture->load(path.c_str());
    return texture;
}

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
void removeImage(I_GUIImage*& image)
{
    if (image)
        image->remove();
    image = nullptr;
}

} // namespace

// ---------------------------------------------------------------- ListItem

ListItem::~ListItem() { remove(); }

void ListItem::init(I_GUIImage* pane, Rect2D rect)
{
    PanelImg::loadFile(listPicture(L"字框.png"), pane);
    setRect(rect);
    setScaleImage(true);
    setVisible(true);
    // Both pictures are loaded up front so that select only has to swap them on the element.
    normal_ = loadTexture(listPicture(L"字框.png"));
    selected_ = loadTexture(listPicture(L"字框2.png"));
    watch_.restart();
    click = [this](bool up) { onClick(up); };
}

void ListItem::setText(int i, const std::wstring& text, float sx, float sy)
{
    index = i;
    I_gEngine* engine = widgets::engine();
    if (!engine || !element_)
        return;
    // Centres an 18-unit line in a 44-unit row: at scale 1 the top is 22 - 9 = 13. The rectangle
    // is relative to the row's own element, so the text moves with the row when the pane scrolls.
    const int top = static_cast<int>(44.f * sy / 2.f - 18.f * sy / 2.f);
    const Rect2D rect{static_cast<int>(50 * sx), top, static_cast<int>(400 * sx), static_cast<int>(44 * sy)};
    text_ = engine->createText(text.c_str(), rect, element_);
    if (text_) {
        text_->setFontSize(22);
        text_->setOverrideColor(255, 255, 255, 255);
    }
}

void ListItem::select(bool selected)
{
    selectedShown_ = selected;
    if (element_)
        element_->setImage(selected ? selected_ : normal_);
}

std::wstring ListItem::text() const
{
    // getText is checked for null as well, because building a std::wstring from a null pointer is
    // undefined.
    return text_ && text_->getText() ? std::wstring(text_->getText()) : std::wstring();
}

// Takes the text away before the row picture that is its parent. The pointers are nulled, so the
// destructor may run this again after an explicit call.
void ListItem::remove()
{
    if (text_)
        text_->remove();
    text_ = nullptr;
    PanelImg::remove();
    // Only our wrappers go: the pictures stay in the driver for the other rows.
    delete normal_;
    delete selected_;
    normal_ = selected_ = nullptr;
}

// Acts on one half of a tap only. A first tap, or one that comes after kDoubleTapMs, selects the
// row and restarts the watch; a second one in time calls choose with the row's index.
void ListItem::onClick(bool up)
{
    if (up)
        return;
    // The window opens with a first tap, not when the row is made: a tap
    // right after the list appears only selects.
    const int ms = static_cast<int>(watch_.elapsed() * 1000.0);
    if (tapped_ && ms <= kDoubleTapMs) {
        // Clearing the flag ends the pair, so a quick third tap counts as a first tap again
        // instead of choosing twice.
        tapped_ = false;
        if (choose)
            choose(index);
        return;
    }
    tapped_ = true;
    watch_.restart();
    // The other rows are cleared before this one is marked, since deselectAll also clears this
    // row.
    if (deselectAll)
        deselectAll();
    select(true);
}

// ------------------------------------------------------------------ ListUi

ListUi::ListUi() = default;

ListUi::~ListUi() { release(); }

void ListUi::init(I_GUIImage* parent, int selected)
{
    selected_ = selected;
    if (I_gEngine* engine = widgets::engine())
        engine->getScreenSize(width_, height_);
    // The layout numbers are written for a 1280 x 720 screen; at 1920 x 1080 both factors are 1.5.
    sx_ = static_cast<float>(width_) / 1280.f;
    sy_ = static_cast<float>(height_) / 720.f;
    createBG(parent);
}

void ListUi::createBG(I_GUIImage* parent)
{
    I_gEngine* engine = widgets::engine();
    if (!engine)
        return;
    // The visible height is the difference of two scaled edges, not a scaled difference, so it
    // matches the inner picture's rectangle exactly despite rounding. At scale 1 it is 613 - 55 =
    // 558.
    visible_ = scaledY(613) - scaledY(55);
    button_ = scaledY(22);
    unit_ = scaledY(5);
    const int B = button_, V = visible_;

    bgX_ = width_ / 2 - scaledX(561) / 2;
    bgY_ = height_ / 2 - scaledY(679) / 2;
    background_ = widgets::makeImage(listPicture(L"背景.png"), parent);
    background_->setRect({bgX_, bgY_, width_ / 2 + scaledX(561) / 2, height_ / 2 + scaledY(679) / 2});
    background_->setScaleImage(true);
    background_->setVisible(false);

    inner_ = widgets::makeImage(listPicture(L"内景.png"), background_);
    inner_->setRect({scaledX(31), scaledY(55), scaledX(530), scaledY(613)});
    inner_->setScaleImage(true);
    inner_->setVisible(false);

    content_ = engine->createGUIImage(inner_);
    offset_ = 0;
    contentHeight_ = V;
    content_->setRect({0, 0, scaledX(530), V});
    thumbPos_ = B;
    thumbLen_ = 5 * B;

    const int X = scaledX(530) - scaledX(31);
    track_ = widgets::makeImage(listPicture(L"ScrollBar/长条.png"), inner_);
    track_->setRect({X - B, 0, X, V});
    track_->setScaleImage(true);

    thumb_ = widgets::makeImage(listPicture(L"ScrollBar/拉动按钮.png"), track_);
    thumb_->setScaleImage(true);
    placeThumb();

    down_ = std::make_unique<UIButton>();
    down_->loadFile(listPicture(L"ScrollBar/按钮下2.png"), listPicture(L"ScrollBar/按钮下1.png"), track_);
    down_->setRect({0, V - B, B, V});
    down_->setScaleImage(true);
    down_->setVisible(true);
    down_->click = [this](bool) { scrollThumb(thumbLen_); };

    up_ = std::make_unique<UIButton>();
    up_->loadFile(listPicture(L"ScrollBar/按钮上2.png"), listPicture(L"ScrollBar/按钮上1.png"), track_);
    up_->setRect({0, 0, B, B});
    up_->setScaleImage(true);
    up_->setVisible(true);
    up_->click = [this](bool) { scrollThumb(-thumbLen_); };

    ok_ = std::make_unique<UIButton>();
    ok_->loadFile(listPicture(L"确定1.png"), listPicture(L"确定2.png"), background_);
    ok_->setRect({scaledX(227), scaledY(620), scaledX(332), scaledY(670)});
    ok_->setScaleImage(true);
    ok_->setVisible(false);
    // Reads selected_ and onChoose at the time of the click, so a later selection or callback
    // counts. A negative selection means that nothing is chosen, and the click is ignored.
    ok_->click = [this](bool) {
        if (selected_ >= 0 && onChoose)
            onChoose(selected_);
    };

    // The settings button is made only if openSettings is already set, so the callback has to be
    // assigned before init.
    if (openSettings) {
        settings_ = std::make_unique<UIButton>();
        const std::wstring media = utf8ToWide(platform::resourceRoot()) + L"media/";
        settings_->loadFile(media + L"setting1.png", media + L"setting2.png", background_);
        // Round whatever the window's proportions, and inside the window's
        // right edge, which clips what hangs over it.
        const int gear = std::min(scaledX(64), scaledY(64));
        settings_->setRect({scaledX(559) - gear, 0, scaledX(559), gear});
        settings_->setScaleImage(true);
        settings_->setVisible(true);
        settings_->click = [this](bool) {
            if (openSettings)
                openSettings();
        };
    }
}

void ListUi::placeThumb()
{
    if (thumb_)
        thumb_->setRect({0, thumbPos_, button_, thumbPos_ + thumbLen_});
}

// Adds a row at slot i and resizes the thumb to fit. A negative i, or a call before the pane
// exists, is ignored. A repeated i does not replace the earlier row but adds another at the same
// place.
void ListUi::setItem(int i, bool, std::wstring text)
{
    if (!content_ || i < 0)
        return;
    const int B = button_, E = unit_, V = visible_;
    // The height only grows, so rows may come in any order. At scale 1 (B = 22, E = 5), i = 20
    // gives 2 * (5 + 27 * 22) = 1198.
    contentHeight_ = std::max(contentHeight_, 2 * (E + (B + E) * (i + 2)));
    // The thumb gets the track between the arrows divided by the number of pages, rounded up: 1198
    // / 558 gives 3 pages and (558 - 44) / 3 = 171. With one page it fills the track and cannot
    // move. It is never shorter than an arrow button.
    const double pages = std::ceil(static_cast<double>(contentHeight_) / V);
    thumbLen_ = std::max(B, static_cast<int>(static_cast<double>(V - 2 * B) / pages));
    placeThumb();

    const int left = scaledX(41) - scaledX(31);
    // A row's bottom is the next row's top: at scale 1, row 0 spans 20 to 74 and row 1 spans 74 to
    // 128.
    const int top = 2 * (scaledY(65) - scaledY(55) + (B + E) * i);
    const int bottom = 2 * (scaledY(65) - scaledY(55) + (B + E) * (i + 1));
    auto row = std::make_unique<ListItem>();
    row->init(content_, {left, top, left + scaledX(479), bottom});
    row->setText(i, text, sx_, sy_);
    row->deselectAll = [this] {
        for (auto& r : rows_)
            r->select(false);
    };
    // The row takes onChoose as it is now, so it must be set before the rows are added.
    row->choose = onChoose;
    if (i == selected_)
        row->select(true);
    rows_.push_back(std::move(row));
}

void ListUi::setVisible(bool visible)
{
    if (background_)
        background_->setVisible(visible);
    if (inner_)
        inner_->setVisible(visible);
    if (ok_)
        ok_->setVisible(visible);
}

bool ListUi::isVisible() { return background_ && background_->isVisible(); }

void ListUi::scrollThumb(int d)
{
    const int old = thumbPos_;
    // Keeps the thumb between the two arrows. When it fills the track both limits equal button_,
    // so it stays put.
    thumbPos_ = std::min(visible_ - button_ - thumbLen_, std::max(button_, thumbPos_ + d));
    placeThumb();
    // A thumb that cannot move moves nothing (its travel may be zero).
    if (thumbPos_ == old)
        return;
    const int travel = visible_ - thumbLen_ - 2 * button_;
    if (travel <= 0)
        return;
    // The sign turns round because the content moves up as the thumb goes down. With height 1198,
    // thumb 171 and travel 343, moving the thumb from 22 to 193 gives -171 * 1198 / 343, cut to
    // -597.
    scrollContent(static_cast<int>(static_cast<double>(old - thumbPos_) * contentHeight_ / travel));
}

void ListUi::scrollContent(int d)
{
    // The offset runs from 0 at the top down to visible_ - contentHeight_, for example 558 - 1198
    // = -640. The lower limit is never above 0, because contentHeight_ starts at visible_ and only
    // grows.
    offset_ = std::max(visible_ - contentHeight_, std::min(0, offset_ + d));
    if (content_)
        content_->setRect({0, offset_, scaledX(530), offset_ + contentHeight_});
}

// The result tells whether the touch was taken; a hidden window takes none. The coordinates are
// screen positions, made relative to the inner picture where the scroll bar and the rows need it.
bool ListUi::onTouch(bool pressed, bool moving, float x, float y)
{
    if (!background_ || !background_->isVisible())
        return false;
    const float top = static_cast<float>(bgY_ + scaledY(55));
    const float bottom = static_cast<float>(bgY_ + scaledY(613));

    // A running drag comes before every hit test, so the thumb keeps following the pointer outside
    // the column until the release.
    if (thumbDragging_) {
        thumbDragging_ = pressed;
        if (!pressed || !moving)
            return true;
        const int ty = static_cast<int>(y - top);
        scrollThumb(ty - lastThumbY_);
        lastThumbY_ = ty;
        return true;
    }

    if (ok_ && ok_->eventTouch(pressed, x, y))
        return true;
    if (settings_ && settings_->eventTouch(pressed, x, y))
        return true;

    const float columnRight = static_cast<float>(bgX_ + scaledX(530));
    const float innerLeft = static_cast<float>(bgX_ + scaledX(31));
    // Tested before the rows because they reach under the scroll column: at scale 1 a row ends at
    // 489 inside the inner picture, while the column starts at 499 - 22 = 477.
    if (x > columnRight - button_ && x < columnRight && y > top && y < bottom) {
        const int ty = static_cast<int>(y - top);
        lastThumbY_ = ty;
        if (ty < button_ || ty > visible_ - button_) {
            const float bx = x - innerLeft;
            // Both arrows see every touch here: one that misses it drops its
            // pressed look.
            const bool upTook = up_ && up_->eventTouch(pressed, bx, static_cast<float>(ty));
            const bool downTook = down_ && down_->eventTouch(pressed, bx, static_cast<float>(ty));
            const bool taken = upTook || downTook;
            if (taken || !pressed)
                return taken;
        }
        // Only a press acts on the track: a click is a press and a release,
        // and must page once.
        if (!pressed || moving)
            return false;
        if (ty > thumbPos_ && ty < thumbPos_ + thumbLen_) {
            thumbDragging_ = true;
            return true;
        }
        // A press beside the thumb moves it by its own length towards the pointer.
        scrollThumb(ty < thumbPos_ ? -thumbLen_ : thumbLen_);
        return false;
    }

    if (x > innerLeft && x < columnRight && y > top && y < bottom) {
        if (pressed && moving) {
            scrollContent(static_cast<int>(y) - lastContentY_);
            lastContentY_ = static_cast<int>(y);
            return true;
        }
        // A press stores its position here so that the first move after it scrolls by the distance
        // from the press, not from an older touch.
        lastContentY_ = static_cast<int>(y);
        // Rows hit-test against the content pane, which already carries the
        // scroll offset: the point is given relative to the inner picture.
        for (auto& row : rows_) {
            if (row->eventTouch(!pressed, x - innerLeft, y - top)) {
                selected_ = row->index;
                break;
            }
        }
        return true;
    }
    return false;
}

bool ListUi::onMouse(const xEvent::xMouseInput& mouse)
{
    const float x = static_cast<float>(mouse.X), y = static_cast<float>(mouse.Y);
    switch (mouse.Event) {
    case irr::EMIE_LMOUSE_PRESSED_DOWN:
        mouseDown_ = true;
        return onTouch(true, false, x, y);
    case irr::EMIE_MOUSE_MOVED:
        // Moves count only while the left button is held, so hovering neither scrolls nor drags.
        return mouseDown_ && onTouch(true, true, x, y);
    case irr::EMIE_LMOUSE_LEFT_UP:
        mouseDown_ = false;
        return onTouch(false, false, x, y);
    default:
        return false;
    }
}

// The index here, and in rowText and rowSelected, is the position in rows_, the order of adding.
// It matches the number given to setItem only if rows were added as 0, 1, 2 and so on.
Rect2D ListUi::rowScreenRect(int index)
{
    if (index < 0 || index >= rowCount() || !rows_[std::size_t(index)]->getImage())
        return {};
    return rows_[std::size_t(index)]->getImage()->getAbsoluteRect();
}

std::wstring ListUi::rowText(int index) const
{
    return index >= 0 && index < rowCount() ? rows_[std::size_t(index)]->text() : std::wstring();
}

bool ListUi::rowSelected(int index) const
{
    return index >= 0 && index < rowCount() && rows_[std::size_t(index)]->isSelected();
}

Rect2D ListUi::okScreenRect() { return ok_ && ok_->getImage() ? ok_->getImage()->getAbsoluteRect() : Rect2D{}; }

void ListUi::release()
{
    // Children before their parents: removing a parent frees its children's elements.
    rows_.clear();
    for (auto* button : {&up_, &down_, &ok_, &settings_}) {
        if (*button)
            (*button)->remove();
        button->reset();
    }
    removeImage(thumb_);
    removeImage(track_);
    removeImage(content_);
    removeImage(inner_);
    removeImage(background_);
}
