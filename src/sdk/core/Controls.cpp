/*
 * Answers what a button shows in a given state and applies touches and typing to the controls. The
 * getters share one fallback to the normal state; typing is reduced to the one range that changed,
 * so a screen can judge it before the text is replaced.
 */
#include "sdk/core/Controls.h"

namespace sdk {

std::string Button::title(ControlState state) const
{
    auto it = titles_.find(state);
    if (it == titles_.end())
        it = titles_.find(ControlState::Normal);
    return it == titles_.end() ? std::string() : it->second;
}

std::optional<Color> Button::titleColor(ControlState state) const
{
    auto it = titleColors_.find(state);
    if (it == titleColors_.end())
        it = titleColors_.find(ControlState::Normal);
    return it == titleColors_.end() ? std::nullopt : std::optional<Color>(it->second);
}

ImagePtr Button::backgroundImage(ControlState state) const
{
    auto it = backgrounds_.find(state);
    if (it == backgrounds_.end())
        it = backgrounds_.find(ControlState::Normal);
    return it == backgrounds_.end() ? nullptr : it->second;
}

void Button::touchUpInside()
{
    if (!userInteractionEnabled || hidden)
        return;
    // A copy: the handler may replace itself.
    auto handler = onTouchUpInside;
    if (handler)
        handler(*this);
}

namespace {

// Counts each character at its lead byte and skips continuation bytes: one unit for a sequence of
// up to three bytes, two for a four-byte one, a surrogate pair in UTF-16.
std::size_t utf16Units(const std::string& s, std::size_t from, std::size_t to)
{
    std::size_t n = 0;
    for (std::size_t i = from; i < to; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80)
            n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

} // namespace

void TextField::typed(const std::string& newText)
{
    if (newText == text)
        return;
    // Too long a text is refused whole, not cut, and the screen is not asked.
    if (maxLength > 0 && utf16Units(newText, 0, newText.size()) > maxLength)
        return;
    if (!shouldChangeCharacters) {
        text = newText;
        return;
    }
    // The changed middle: what is left after the common start and end,
    // cut at character boundaries.
    std::size_t pre = 0;
    while (pre < text.size() && pre < newText.size() && text[pre] == newText[pre])
        ++pre;
    // "é" to "è" shares the byte C3, so pre is 1 and steps back to 0; the screen gets range {0, 1}
    // and the whole "è".
    while (pre > 0 && (static_cast<unsigned char>(text[pre]) & 0xC0) == 0x80)
        --pre;
    std::size_t suf = 0;
    // Bounded by what the common start left over: "aa" to "aaa" gives pre 2 and suf 0, so an
    // insertion of "a" at 2.
    while (suf < text.size() - pre && suf < newText.size() - pre &&
           text[text.size() - 1 - suf] == newText[newText.size() - 1 - suf])
        ++suf;
    while (suf > 0 && text.size() - suf < text.size() &&
           (static_cast<unsigned char>(text[text.size() - suf]) & 0xC0) == 0x80)
        --suf;
    TextRange range{utf16Units(text, 0, pre), utf16Units(text, pre, text.size() - suf)};
    const std::string replacement = newText.substr(pre, newText.size() - suf - pre);
    if (shouldChangeCharacters(range, replacement))
        text = newText;
}

} // namespace sdk
