/*
 * Implements an editable text field for the Irrlicht GUI and decides who gets the keyboard while
 * one is in use. Events come in through OnEvent, keys go on to onKey, and typed or pasted text
 * passes through propose, where onChange can refuse it. Focus events keep g_focused up to date,
 * which the platform functions read to tell whether a field takes the keys. Two flags remember who
 * took an Esc press, so that the matching release goes to the same place.
 */
#include "platform/text/TextFieldElement.h"

#include "core/text/TextConv.h"
#include "platform/text/TextView.h"

#include <algorithm>
#include <map>
#include <vector>

using namespace irr;

namespace {
const TextFieldElement* g_focused = nullptr;
// A static inside a function is built at first use, so the probe can be set during the start-up of
// other code too.
std::function<bool()>& otherProbe()
{
    static std::function<bool()> probe;
    return probe;
}
bool g_escapeHeld = false; // an Esc press left a field: its lift is the field's too
std::map<int, std::function<bool()>>& escapeTakers()
{
    static std::map<int, std::function<bool()>> takers;
    return takers;
}
bool g_layerEscapeHeld = false; // a layer took an Esc press: its lift is the layer's too
} // namespace

// One taker per level: a second one replaces the first, and an empty function removes the entry.
void platform::setEscapeTaker(int level, std::function<bool()> taker)
{
    if (taker)
        escapeTakers()[level] = std::move(taker);
    else
        escapeTakers().erase(level);
}

// Asks the takers from the highest level down and stops at the first that returns true. With
// levels 1 and 5, level 1 is asked only if 5 declines. A release asks nobody: it reports whether
// the last press was taken and clears the flag.
bool platform::layerTakesEscape(bool pressedDown)
{
    if (!pressedDown) {
        const bool held = g_layerEscapeHeld;
        g_layerEscapeHeld = false;
        return held;
    }
    // A copy: a taker may close the layer that registered it.
    const auto takers = escapeTakers();
    for (auto it = takers.rbegin(); it != takers.rend(); ++it)
        if (it->second && it->second()) {
            g_layerEscapeHeld = true;
            return true;
        }
    return false;
}

bool platform::textFieldHasFocus() { return g_focused != nullptr || (otherProbe() && otherProbe()()); }

void platform::setOtherTextFocusProbe(std::function<bool()> probe) { otherProbe() = std::move(probe); }

bool platform::textFieldTakesKey(bool escape, bool pressedDown)
{
    // The press has already removed the focus, so without the flag the release would look as if it
    // belonged to no field. It is consumed once.
    if (escape && !pressedDown && g_escapeHeld) {
        g_escapeHeld = false;
        return true;
    }
    return textFieldHasFocus();
}

TextFieldElement::TextFieldElement(gui::IGUIEnvironment* env, gui::IGUIElement* parent,
                                   const core::rect<s32>& rect)
    : IGUIElement(gui::EGUIET_ELEMENT, env, parent, -1, rect)
{
    setTabStop(true);
    clipboard = [env]() -> std::string {
        // The clipboard call may yield null, from which a std::string must not be built, so null
        // becomes an empty string.
        const c8* text = env && env->getOSOperator() ? env->getOSOperator()->getTextFromClipboard() : nullptr;
        return text ? text : "";
    };
}

TextFieldElement::~TextFieldElement()
{
    // Otherwise g_focused would point to a destroyed field and textFieldHasFocus would stay true.
    if (g_focused == this)
        g_focused = nullptr;
    if (font_)
        font_->drop();
}

// Replaces the text without asking onChange and puts the caret at the end.
void TextFieldElement::setValue(const std::wstring& text)
{
    value_ = text;
    caret_ = value_.size();
}

void TextFieldElement::setFont(gui::IGUIFont* font)
{
    // The new font is grabbed before the old one is dropped: if both are the same object, dropping
    // first could destroy it.
    if (font)
        font->grab();
    if (font_)
        font_->drop();
    font_ = font;
}

void TextFieldElement::setColors(video::SColor text, video::SColor background)
{
    textColor_ = text;
    background_ = background;
}

bool TextFieldElement::isFocused() const
{
    return Environment && Environment->hasFocus(const_cast<TextFieldElement*>(this));
}

bool TextFieldElement::OnEvent(const SEvent& event)
{
    // A handler may remove this field while it runs.
    grab();
    // Done before the enabled and visible test, so a field that was disabled or hidden still gives
    // up g_focused. The caller is compared because events of child elements can arrive here too.
    if (event.EventType == EET_GUI_EVENT && event.GUIEvent.Caller == this) {
        if (event.GUIEvent.EventType == gui::EGET_ELEMENT_FOCUSED)
            g_focused = this;
        else if (event.GUIEvent.EventType == gui::EGET_ELEMENT_FOCUS_LOST && g_focused == this)
            g_focused = nullptr;
    }
    bool handled = false;
    if (isEnabled() && IsVisible) {
        switch (event.EventType) {
        case EET_GUI_EVENT:
            if (event.GUIEvent.Caller == this && event.GUIEvent.EventType == gui::EGET_ELEMENT_FOCUSED &&
                editable_ && onBeginEditing) {
                auto begin = onBeginEditing; // the handler may clear it
                begin();
            }
            break;
        case EET_KEY_INPUT_EVENT:
            handled = isFocused() && onKey(event.KeyInput);
            break;
        case EET_MOUSE_INPUT_EVENT:
            if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN) {
                if (!isFocused())
                    Environment->setFocus(this);
                handled = true;
            }
            break;
        default:
            break;
        }
    }
    if (!handled)
        handled = IGUIElement::OnEvent(event);
    drop();
    return handled;
}

// Returns true if the key is used up. Deleting and moving the caret act directly; only inserted
// text goes through propose and so through onChange.
bool TextFieldElement::onKey(const SEvent::SKeyInput& key)
{
    if (!key.PressedDown)
        return false;
    if (key.Key == KEY_ESCAPE) {
        // Esc leaves the field first; the panel under it stays open.
        if (Environment)
            Environment->removeFocus(this);
        g_escapeHeld = true;
        return true;
    }
    // A read-only field swallows the other keys but lets Tab through, so the focus can still move
    // on.
    if (!editable_)
        return key.Key != KEY_TAB;
    switch (key.Key) {
    case KEY_RETURN:
        propose(L"\n");
        return true;
    case KEY_BACK:
        if (caret_ > 0) {
            value_.erase(caret_ - 1, 1);
            --caret_;
        }
        return true;
    case KEY_DELETE:
        if (caret_ < value_.size())
            value_.erase(caret_, 1);
        return true;
    case KEY_LEFT:
        if (caret_ > 0)
            --caret_;
        return true;
    case KEY_RIGHT:
        if (caret_ < value_.size())
            ++caret_;
        return true;
    case KEY_HOME:
        caret_ = 0;
        return true;
    case KEY_END:
        caret_ = value_.size();
        return true;
    default:
        break;
    }
    if (key.Control && key.Key == KEY_KEY_V) {
        std::wstring wide = utf8ToWide(clipboard ? clipboard() : std::string());
        if (!wide.empty()) {
            pastePending_ = false;
            propose(wide);
        } else {
            // The clipboard may deliver its text later, so OnPostRender keeps asking. A deadline
            // of 0 means not set yet, since the frame time is known only there.
            pastePending_ = true;
            pasteDeadline_ = 0;
        }
        return true;
    }
    if (key.Control || key.Key == KEY_TAB)
        return false;
    // Leaves out control characters, which lie below 32 or at 127.
    if (key.Char >= 32 && key.Char != 127) {
        propose(std::wstring(1, key.Char));
        return true;
    }
    return false;
}

// Inserts at the caret unless onChange returns false. With "abc" and the caret at 1, "X" gives
// "aXbc" and the caret moves to 2.
void TextFieldElement::propose(const std::wstring& text)
{
    auto change = onChange; // the handler may clear it, or free the field's owner
    if (change && !change(text))
        return;
    // Checked after the handler, which may have changed the text.
    if (caret_ > value_.size())
        caret_ = value_.size();
    value_.insert(caret_, text);
    caret_ += text.size();
}

void TextFieldElement::OnPostRender(u32 timeMs)
{
    // Keeps the field alive until the end, as propose may run a handler that removes it.
    grab();
    if (pastePending_) {
        // The wait starts at the first frame after the key: seen at 5000 ms, it ends with the
        // first frame later than 6000. That last frame still pastes if the text has arrived.
        if (pasteDeadline_ == 0)
            pasteDeadline_ = timeMs + 1000;
        std::wstring wide = utf8ToWide(clipboard ? clipboard() : std::string());
        if (!wide.empty() || timeMs > pasteDeadline_ || !isFocused() || !editable_)
            pastePending_ = false;
        if (!wide.empty() && isFocused() && editable_)
            propose(wide);
    }
    IGUIElement::OnPostRender(timeMs);
    drop();
}

void TextFieldElement::draw()
{
    if (!IsVisible)
        return;
    video::IVideoDriver* driver = Environment->getVideoDriver();
    gui::IGUIFont* font = font_ ? font_ : Environment->getSkin()->getFont();
    if (background_.getAlpha() > 0)
        driver->draw2DRectangle(background_, AbsoluteRect, &AbsoluteClippingRect);
    if (!font)
        return;

    // Lay the text out in lines: at line breaks and where a line would
    // overflow the field; the caret's line stays in view.
    const s32 width = AbsoluteRect.getWidth() - 4;
    const s32 lineHeight = static_cast<s32>(font->getDimension(L"").Height);
    // One pass over the text, so that a long paste costs little per frame.
    std::vector<std::pair<size_t, size_t>> lines; // [begin, end) in value_
    size_t begin = 0;
    s32 lineWidth = 0;
    wchar_t one[2] = {0, 0};
    // Runs one step past the last character to close the final line, so an empty text still yields
    // the line [0, 0) for the caret.
    for (size_t i = 0; i <= value_.size(); ++i) {
        if (i == value_.size() || value_[i] == L'\n') {
            lines.emplace_back(begin, i);
            begin = i + 1;
            lineWidth = 0;
            continue;
        }
        one[0] = value_[i];
        const s32 w = static_cast<s32>(font->getDimension(one).Width);
        // With a width of 100 and characters 30 wide, "abcd" breaks before "d", as 90 + 30 is too
        // much. The test i > begin leaves at least one character on a line, even one wider than
        // the field.
        if (i > begin && lineWidth + w > width) {
            lines.emplace_back(begin, i);
            begin = i;
            lineWidth = 0;
        }
        lineWidth += w;
    }
    size_t caretLine = 0;
    // At a wrap the caret fits both the end of one line and the start of the next; the later one
    // wins.
    for (size_t l = 0; l < lines.size(); ++l)
        if (caret_ >= lines[l].first && caret_ <= lines[l].second)
            caretLine = l;
    const s32 visibleLines = lineHeight > 0 ? std::max(1, (AbsoluteRect.getHeight() - 4) / lineHeight) : 1;
    const size_t first = caretLine >= static_cast<size_t>(visibleLines) ? caretLine + 1 - visibleLines : 0;

    const bool focused = isFocused();
    s32 y = AbsoluteRect.UpperLeftCorner.Y + 2;
    for (size_t l = first; l < lines.size() && y < AbsoluteRect.LowerRightCorner.Y; ++l, y += lineHeight) {
        std::wstring line = value_.substr(lines[l].first, lines[l].second - lines[l].first);
        const s32 lineWidth = static_cast<s32>(font->getDimension(line.c_str()).Width);
        s32 x = AbsoluteRect.UpperLeftCorner.X + 2;
        if (alignment_ == 1)
            x += (width - lineWidth) / 2;
        else if (alignment_ == 2)
            x += width - lineWidth;
        font->draw(line.c_str(), core::rect<s32>(x, y, x + lineWidth + 1, y + lineHeight), textColor_, false,
                   false, &AbsoluteClippingRect);
        if (focused && l == caretLine) {
            // The caret's place is the width of the text before it on its line, added to x, so it
            // follows the alignment.
            std::wstring before = value_.substr(lines[l].first, caret_ - lines[l].first);
            const s32 cx = x + static_cast<s32>(font->getDimension(before.c_str()).Width);
            driver->draw2DRectangle(textColor_, core::rect<s32>(cx, y + 1, cx + 1, y + lineHeight - 1),
                                    &AbsoluteClippingRect);
        }
    }
    IGUIElement::draw();
}
