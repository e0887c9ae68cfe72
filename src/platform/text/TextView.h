// The text view that text fields are made of: on the phone a native view with
// the system keyboard, here an element of the game's GUI (IrrTextView), and in
// tests a scripted double. Its text is UTF-8, like the native view's.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

struct RectF {
    double x = 0, y = 0, width = 0, height = 0; // points
};

struct ColorF {
    float r = 0, g = 0, b = 0, a = 1;
};

// Told about editing; runs on the main thread.
class TextViewDelegate {
public:
    virtual void textViewDidBeginEditing() = 0;
    // A proposed insertion at the caret (a typed key, a paste, "\n" for the
    // return key); false keeps it out of the text.
    virtual bool shouldChangeText(const std::string& replacement) = 0;

protected:
    ~TextViewDelegate() = default;
};

class TextView {
public:
    virtual ~TextView() = default;

    virtual void setDelegate(TextViewDelegate* delegate) = 0;
    virtual void setScrollEnabled(bool enabled) = 0;
    virtual void setTextColor(ColorF color) = 0;
    virtual void setBackgroundColor(ColorF color) = 0;
    virtual void setTextAlignment(long long alignment) = 0; // 0 left, 1 centre, 2 right
    virtual void setReturnKeyType(long long type) = 0;
    virtual void setKeyboardAppearance(long long appearance) = 0;
    // An empty name is the system font.
    virtual void setFont(const std::string& name, int pointSize) = 0;
    virtual void setKeyboardType(long long type) = 0;
    virtual void setEditable(bool editable) = 0;
    virtual void setText(const std::string& utf8) = 0;
    virtual std::string text() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual void becomeFirstResponder() = 0;
    virtual void resignFirstResponder() = 0;
};

// Makes the text views of text fields, as children of the game's main view.
using TextViewFactory = std::function<std::unique_ptr<TextView>(const RectF& frame)>;

// Replaces the factory (tests install a scripted double); empty restores the
// default, which builds an IrrTextView on the engine block's device.
void setTextViewFactory(TextViewFactory factory);
std::unique_ptr<TextView> makeTextView(const RectF& frame);

// Pixels per point of the main screen: 1 on the desktop.
double mainScreenScale();

// True while a text field has the keyboard. On the phone typed keys never
// reach the game; here the event receiver keeps them from the game's key
// handlers while this is true.
bool textFieldHasFocus();
// Fields of another kind (the publisher SDK's edit boxes) say through this
// whether one of them has the keyboard; an empty probe removes it.
void setOtherTextFocusProbe(std::function<bool()> probe);

// Whether a key event belongs to a text field rather than to the game: every
// key while a field has the keyboard, and the lift of the Esc whose press
// took the keyboard away from a field (that Esc does nothing else).
bool textFieldTakesKey(bool escape, bool pressedDown);

// Layers over the game that Esc closes before any of the game's keys hear it
// (the publisher SDK's screens, above them its floating menu). On an Esc
// press the takers are asked from the highest `level` down; a taker closes
// its topmost and answers true, or answers true for a modal layer with
// nothing Esc may close, or false when it shows nothing. An empty taker
// leaves its level.
void setEscapeTaker(int level, std::function<bool()> taker);
// Whether this Esc event is such a layer's: a press a taker took, or the lift
// of one. It then goes nowhere else.
bool layerTakesEscape(bool pressedDown);

} // namespace platform
