/*
 * Shows an announcement board with formatted text and a close button, and runs the waiting
 * callbacks when it closes. show() clears the old elements, builds new ones through initialize()
 * and fills in the text that formatText() has cut into entries. start() connects the board to
 * touch and key input, both of which can lead to close(). The element pointers double as the open
 * state: they are null while the board is closed, and the input handlers test them.
 */
#include "ui/hud/Billboard.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "engine/I_EventReceiver.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetSupport.h"

#include <cwctype>

namespace {

// The limit holds for numbered items, "|" items and plain lines alike; what follows the tenth is
// dropped.
constexpr std::size_t kMaxEntries = 10;

// Spaces at every `perLine` characters, `wraps` of them, each only while its
// place lies within the entry as it was: the text element breaks lines there.
std::wstring spaceWrap(std::wstring entry, std::size_t measured, int charWidth, int boxWidth)
{
    if (charWidth <= 0 || boxWidth <= 0)
        return entry;
    // With a box of 100, characters of 20 and a measured length of 12, perLine is 5 and wraps is
    // 12 * 20 / 100 = 2, so spaces go in at 5 and 10. The second place is counted in the text that
    // already holds the first space.
    const std::size_t perLine = static_cast<std::size_t>(boxWidth / charWidth);
    const std::size_t wraps = measured * static_cast<std::size_t>(charWidth) / static_cast<std::size_t>(boxWidth);
    if (perLine == 0)
        return entry; // not one character fits: nothing to break at
    const std::size_t original = entry.size();
    for (std::size_t k = 1; k <= wraps; ++k) {
        const std::size_t at = k * perLine;
        if (at >= original)
            break;
        entry.insert(at, L" ");
    }
    return entry;
}

// Each character of `separators` splits on its own. Without skipEmpty, empty parts are kept, the
// last one included: "a||" split at "|" gives "a" and two empty parts.
std::vector<std::wstring> split(const std::wstring& text, const std::wstring& separators, bool skipEmpty)
{
    std::vector<std::wstring> parts;
    std::wstring current;
    for (wchar_t c : text) {
        if (separators.find(c) != std::wstring::npos) {
            if (!skipEmpty || !current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!skipEmpty || !current.empty())
        parts.push_back(current);
    return parts;
}

// The head up to and including the first colon (either width), and the rest.
void splitHead(const std::wstring& text, std::wstring& head, std::wstring& body)
{
    // Without a colon the head is empty and the whole text counts as the body.
    const std::size_t colon = text.find_first_of(L":：");
    if (colon == std::wstring::npos) {
        head.clear();
        body = text;
        return;
    }
    head = text.substr(0, colon + 1);
    body = text.substr(colon + 1);
}

} // namespace

// A leading digit picks the style and is removed; without one the style is 0. Style 1 numbers its
// items anew, style 2 indents the parts between "|", and style 0 takes plain lines.
// "1Tasks:1、A2、B" becomes "Tasks: ", then "1、", a tab and "A", then "2、", a tab and "B", each item
// ending its line. Styles 3 to 9 give an empty text.
std::wstring Billboard::formatText(const std::wstring& text, int charWidth, int boxWidth)
{
    int style = 0;
    std::wstring body = text;
    if (!body.empty() && body[0] >= L'0' && body[0] <= L'9') {
        style = body[0] - L'0';
        body.erase(0, 1);
    }
    std::wstring out;
    if (style == 1 || style == 2) {
        std::wstring head, rest;
        splitHead(body, head, rest);
        out = head + L" ";
        // The old numbers act as separators here and vanish as empty parts, which is why the loop
        // writes its own.
        const std::vector<std::wstring> items =
            style == 1 ? split(rest, L"0123456789、", true) : split(rest, L"|", false);
        for (std::size_t i = 0; i < items.size() && i < kMaxEntries; ++i) {
            const std::wstring entry =
                style == 1 ? std::to_wstring(i + 1) + L"、\t" + items[i] + L"\n" : L"\t" + items[i] + L"\n";
            out += spaceWrap(entry, entry.size(), charWidth, boxWidth);
        }
    } else if (style == 0) {
        std::size_t made = 0;
        for (const std::wstring& line : split(body, L"\n", true)) {
            if (made++ == kMaxEntries)
                break;
            const std::wstring entry = line + L"\n";
            // A digit is about half as wide as a wide character.
            std::size_t digits = 0;
            for (wchar_t c : entry)
                digits += (c >= L'0' && c <= L'9') ? 1 : 0;
            // Two digits count as one character: "12345" with its line end has 6 characters and 5
            // digits, so it measures 6 - 2 = 4.
            const std::size_t measured = entry.size() - (digits >= 2 ? digits / 2 : 0);
            out += spaceWrap(entry, measured, charWidth, boxWidth);
        }
    }
    return out;
}

Billboard::Billboard() = default;

Billboard::~Billboard()
{
    *alive_ = false;
    // The elements are touched only while an engine is still there to own them.
    if (widgets::engine())
        removeElements();
}

void Billboard::start()
{
    PlugContext* ctx = Plug::context();
    EngineBlock* block = ctx ? ctx->engineBlock : nullptr;
    if (!block || !block->eventReceiver)
        return;
    // The handlers capture this, so they test the weak flag first and do nothing once the board
    // has been destroyed.
    std::weak_ptr<bool> life = alive_;
    block->eventReceiver->regTouchEvent(
        [this, life](const xEvent::xTouchInput& t) { return !life.expired() && *life.lock() && eventTouch(t); },
        1);
    // Esc closes the board as its button does (on the lift, as every window).
    block->eventReceiver->regKeyEvent([this, life](const xEvent::xKeyInput& k) {
        if (!life.expired() && *life.lock() && k.Key == 27 && !k.PressedDown && backgroundImage_)
            close();
        return false;
    });
}

bool Billboard::eventTouch(const xEvent::xTouchInput& t)
{
    if (!backgroundImage_ || !closeButton_)
        return false;
    // A move counts as still pressed; every other touch event is passed on as a lift.
    const bool down = t.Event == xEvent::TOUCH_PRESSED_DOWN || t.Event == xEvent::TOUCH_MOVED;
    return closeButton_->eventTouch(down, static_cast<float>(t.X), static_cast<float>(t.Y));
}

void Billboard::show(const wchar_t* text, std::function<void()> done)
{
    // A second announcement while the board is open replaces the first one's
    // elements: left on screen, they could never be closed.
    removeElements();
    retired_.reset();
    // Callbacks add up: if a second announcement replaces an open one, both callbacks run at the
    // next close(), in the order they came.
    if (done)
        onClose_.push_back(std::move(done));
    initialize();
    if (!bodyText_)
        return;
    // The box and the character width must be read before setText() replaces the sample character
    // that initialize() put there.
    const Rect2D box = bodyText_->getRect();
    const int charWidth = bodyText_->getTextWidth(); // of "中" at the body's size
    bodyText_->setText(formatText(text ? text : L"", charWidth, box.x2 - box.x1).c_str());
}

void Billboard::initialize()
{
    I_gEngine* eng = widgets::engine();
    if (!eng)
        return;
    backgroundImage_ = widgets::makeImage(backgroundPath, nullptr);
    if (!backgroundImage_)
        return;
    backgroundImage_->setRect({boardX, boardY, boardX + boardWidth, boardY + boardHeight});
    backgroundImage_->setScaleImage(true);
    backgroundImage_->setVisible(true);

    // The mask's edges are worked out from the board's size without boardX and boardY, because the
    // mask is the board's child. At scaleX 1 it keeps 80 pixels free on the left and on the right.
    const int maskX2 = boardWidth - static_cast<int>(80 * scaleX);
    const int maskY2 = boardHeight - buttonHeight - static_cast<int>(40 * scaleY);
    maskImage_ = widgets::makeImage(maskPath, backgroundImage_);
    maskImage_->setRect({static_cast<int>(80 * scaleX), static_cast<int>(62 * scaleY), maskX2, maskY2});
    maskImage_->setScaleImage(true);

    const int padX = static_cast<int>(20 * scaleX), padY = static_cast<int>(20 * scaleY);
    // These edges count from the mask's corner. maskX2 still contains the mask's own left offset
    // of 80, which 4 * padX = 80 takes off at scale 1, so the text ends at the mask's right edge.
    bodyText_ = eng->createText(L"中", {padX, padY, maskX2 - 4 * padX, maskY2 - 6 * padY}, maskImage_);
    // Enlarges the default size by 20 / 14, multiplying first to keep the integer division exact
    // where it can be: 14 gives 20. The result is kept because close() releases the font by this
    // size.
    bodyFontSize_ = bodyText_->getFontSize() * 20 / 14;
    bodyText_->setFontSize(bodyFontSize_);
    bodyText_->setOverrideColor(255, 255, 255, 255);
    bodyText_->setWordWrap(wordWrap);

    closeButton_ = std::make_unique<UIButton>();
    closeButton_->loadFile(buttonPath, buttonPressedPath, backgroundImage_);
    // The button is centred across the board, with a gap of one button height left below it.
    const int x1 = (boardWidth - buttonWidth) / 2;
    const int y2 = boardHeight - buttonHeight;
    closeButton_->setRect({x1, y2 - buttonHeight, x1 + buttonWidth, y2});
    closeButton_->setScaleImage(true);
    closeButton_->showPressed(false);
    std::weak_ptr<bool> life = alive_;
    closeButton_->click = [this, life](bool) {
        if (!life.expired())
            close();
    };
}

// Children go before their parents, the background last. Clearing each pointer makes a repeated
// call harmless and tells the input handlers that the board is closed.
void Billboard::removeElements()
{
    if (closeButton_) {
        closeButton_->remove();
        closeButton_.reset();
    }
    if (bodyText_) {
        bodyText_->remove();
        bodyText_ = nullptr;
    }
    if (maskImage_) {
        maskImage_->remove();
        maskImage_ = nullptr;
    }
    if (backgroundImage_) {
        backgroundImage_->remove();
        backgroundImage_ = nullptr;
    }
}

void Billboard::close()
{
    // The click runs inside the button's own touch handling: the button goes
    // after it has returned, not while its code still runs.
    retired_ = std::move(closeButton_);
    if (retired_)
        retired_->remove();
    removeElements();
    std::vector<std::function<void()>> callbacks;
    // The list is emptied before the calls, so each callback runs once, and one added meanwhile
    // goes into the fresh list instead of the one being walked.
    callbacks.swap(onClose_);
    for (auto& callback : callbacks)
        callback();
    // Comes after removeElements(), so the text that used the font has already gone.
    if (I_gEngine* eng = widgets::engine())
        eng->releaseFont(bodyFontSize_);
}
