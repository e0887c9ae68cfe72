/*
 * Keeps the settings of one text field and passes them on to a platform text view. Most setters
 * store their value and also apply it to the view if there is one, so they work before and after
 * creatTextFrame, which applies the stored values to a new view. The view reports back through the
 * delegate calls, where a typed newline ends the editing and sends the text to the callback.
 */
#include "platform/text/CGUIText.h"

#include "core/text/TextConv.h"

#include <vector>

namespace {

// Converts pixels to points: at scale 2, a width of 200 becomes 100. A scale of zero or less
// counts as 1, which avoids a division by zero.
platform::RectF toPoints(const RECT_IOS& r, double scale)
{
    if (scale <= 0)
        scale = 1;
    return platform::RectF{r.x / scale, r.y / scale, r.width / scale, r.height / scale};
}

} // namespace

CGUIText::CGUIText(const RECT_IOS& rect, double scale) : m_rect(toPoints(rect, scale)), _scale(scale) {}

// Marks the shared flag first, so a shouldChangeText still on the stack knows that its object is
// gone, then detaches itself from the view.
CGUIText::~CGUIText()
{
    *alive_ = false;
    if (_textView)
        _textView->setDelegate(nullptr);
}

void CGUIText::creatTextFrame() { creatTextFrame(platform::makeTextView(m_rect)); }

// The old view is detached before it is replaced. The new one gets its delegate last, after the
// settings, so this object receives no delegate calls while they are applied.
void CGUIText::creatTextFrame(std::unique_ptr<platform::TextView> view)
{
    if (_textView)
        _textView->setDelegate(nullptr);
    _textView = std::move(view);
    if (!_textView)
        return;
    _textView->setScrollEnabled(m_scrollEnable);
    _textView->setTextColor(m_txtColor);
    _textView->setBackgroundColor(m_color);
    _textView->setTextAlignment(m_textAlignment);
    _textView->setReturnKeyType(m_returnkeyType);
    _textView->setKeyboardAppearance(m_keyboardAppearance);
    _textView->setFont(m_txtFontName, m_fontSize);
    _textView->setKeyboardType(m_keyboardType);
    _textView->setEditable(m_editAble);
    _textView->setDelegate(this);
}

void CGUIText::setFontSize(int size)
{
    m_fontSize = size;
    if (_textView)
        _textView->setFont("", size);
}

void CGUIText::setFontName(const std::string& name)
{
    m_txtFontName = name;
    if (_textView)
        _textView->setFont(name, m_fontSize);
}

void CGUIText::setFontColor(float r, float g, float b, float a)
{
    m_txtColor = platform::ColorF{r, g, b, a};
    if (_textView)
        _textView->setTextColor(m_txtColor);
}

void CGUIText::setBackGroundColor(float r, float g, float b, float a)
{
    m_color = platform::ColorF{r, g, b, a};
    if (_textView)
        _textView->setBackgroundColor(m_color);
}

void CGUIText::setvisible(bool visible)
{
    if (_textView)
        _textView->setHidden(!visible);
}

void CGUIText::setEditAble(bool editable)
{
    m_editAble = editable;
    if (_textView)
        _textView->setEditable(editable);
}

void CGUIText::setScrollEnable(bool enabled)
{
    m_scrollEnable = enabled;
    if (_textView)
        _textView->setScrollEnabled(enabled);
}

void CGUIText::setKeyboardAppearance(long long v)
{
    m_keyboardAppearance = v;
    if (_textView)
        _textView->setKeyboardAppearance(v);
}

void CGUIText::setTextReturnKeyType(long long v)
{
    m_returnkeyType = v;
    if (_textView)
        _textView->setReturnKeyType(v);
}

void CGUIText::setTextUIKeyboardType(long long v)
{
    m_keyboardType = v;
    if (_textView)
        _textView->setKeyboardType(v);
}

void CGUIText::setTextAlignment(long long v)
{
    m_textAlignment = v;
    if (_textView)
        _textView->setTextAlignment(v);
}

void CGUIText::setposition(const RECT_IOS& rect) { m_rect = toPoints(rect, _scale); }

// The text lives in the view alone; without a view the call has no effect and getText returns an
// empty string.
void CGUIText::setText(const std::string& utf8)
{
    if (_textView)
        _textView->setText(utf8);
}

std::string CGUIText::getText() const { return _textView ? _textView->text() : std::string(); }

void CGUIText::becomeFirstResponder()
{
    if (_textView)
        _textView->becomeFirstResponder();
}

void CGUIText::resignFirstResponder()
{
    if (_textView)
        _textView->resignFirstResponder();
}

void CGUIText::textViewDidBeginEditing()
{
    if (m_clearOnBeginEditing && _textView)
        _textView->setText("");
}

// Text other than a single newline is allowed unchanged. A newline is never inserted: it closes
// the keyboard focus, stores the text and runs the callback.
bool CGUIText::shouldChangeText(const std::string& replacement)
{
    if (replacement != "\n")
        return true;
    if (!_textView)
        return false;
    _textView->resignFirstResponder();
    // _txt keeps the whole text; only the copy for the callback is cut.
    _txt = _textView->text();
    // At most 1023 characters reach the callback; the cut never splits one.
    std::vector<wchar_t> wide(1024);
    utf8ToWcs(_txt.c_str(), static_cast<int>(_txt.size()), wide.data(),
              static_cast<int>(wide.size() * sizeof(wchar_t)));
    // The callback may free the text field that owns this controller.
    std::shared_ptr<bool> alive = alive_;
    if (m_OnTxtDone) {
        // Called through a copy, as the callback may replace or destroy m_OnTxtDone while it runs.
        auto onDone = m_OnTxtDone;
        onDone(wide.data());
    }
    // *alive has to be tested first, since the members can be read only if this object still
    // exists.
    if (*alive && m_clearOnEndEditing && _textView)
        _textView->setText("");
    return false;
}
