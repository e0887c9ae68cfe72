// The SDK's controls: views, labels, buttons, text fields and the rest, as
// plain objects that the screens set and a screen host draws (the game
// window's GUI host) or records (the headless host in tests). Frames are in
// points; colours are red, green, blue and opacity from 0 to 1. Main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    // From 0-255 components, opacity 1.
    static Color rgb255(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1.f}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color lightGray() { return {2 / 3.f, 2 / 3.f, 2 / 3.f, 1}; }
    static Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static Color yellow() { return {1, 1, 0, 1}; }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color& o) const { return !(*this == o); }
};

struct Size {
    double width = 0, height = 0;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

// The system font of a size in points.
struct Font {
    double size = 17;
    bool operator==(const Font& o) const { return size == o.size; }
};

// A picture: a named one of the resources, a picture file, or a filled colour.
struct Image {
    std::string name;
    std::string file;
    std::optional<Color> fill;
    Size size;
};
using ImagePtr = std::shared_ptr<const Image>;

// A range of UTF-16 units, as text ranges are counted; location npos = none.
struct TextRange {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t location = npos;
    std::size_t length = 0;
    bool found() const { return location != npos; }
};

// A text with runs of attributes over ranges of it.
struct AttributedText {
    struct Run {
        TextRange range;
        std::optional<Color> foreground;
        std::optional<Font> font;
        std::optional<double> lineSpacing;
        bool underline = false;
    };
    std::string text; // UTF-8
    std::vector<Run> runs;
};

enum class TextAlignment { Left, Center, Right };
enum class ControlState { Normal, Highlighted, Disabled, Selected };

class View {
public:
    virtual ~View() = default;
    Rect frame;
    std::optional<Color> backgroundColor;
    double cornerRadius = 0;
    std::optional<Color> borderColor;
    double borderWidth = 0;
    bool clipsToBounds = false;
    bool userInteractionEnabled = true;
    bool hidden = false;
    int tag = 0;
    // The view's transform: a turn about its centre, in radians.
    double rotation = 0;
    std::vector<std::shared_ptr<View>> subviews;
};

class Label : public View {
public:
    std::string text;
    std::optional<AttributedText> attributedText;
    Font font;
    Color textColor = Color::black();
    TextAlignment alignment = TextAlignment::Left;
    int numberOfLines = 1; // 0: as many as the text needs
    bool wordWrap = false;
    bool adjustsFontSizeToFitWidth = false;
};

class Button : public View {
public:
    // The title of a state; a state without one shows the normal state's.
    void setTitle(const std::string& title, ControlState state) { titles_[state] = title; }
    std::string title(ControlState state = ControlState::Normal) const;
    void setTitleColor(const Color& c, ControlState state) { titleColors_[state] = c; }
    std::optional<Color> titleColor(ControlState state = ControlState::Normal) const;
    void setBackgroundImage(ImagePtr image, ControlState state) { backgrounds_[state] = std::move(image); }
    ImagePtr backgroundImage(ControlState state = ControlState::Normal) const;

    // A touch that lifts inside the button, while it takes touches.
    void touchUpInside();

    Font titleFont{15};
    // Shown in place of the title when set (underlined links).
    std::optional<AttributedText> attributedTitle;
    std::function<void(Button&)> onTouchUpInside;

private:
    std::map<ControlState, std::string> titles_;
    std::map<ControlState, Color> titleColors_;
    std::map<ControlState, ImagePtr> backgrounds_;
};

class ImageView : public View {
public:
    ImagePtr image;
};

class TextField : public View {
public:
    enum class Keyboard { Default, Email, Number, Phone };
    enum class ViewMode { Never, WhileEditing, Always };

    std::string text;
    std::string placeholder;
    TextAlignment alignment = TextAlignment::Left;
    bool secureTextEntry = false;
    Keyboard keyboard = Keyboard::Default;
    bool autoCapitalize = true;
    ViewMode clearButtonMode = ViewMode::Never;
    bool verticallyCentred = false;
    std::shared_ptr<View> leftView;
    ViewMode leftViewMode = ViewMode::Never;
    std::shared_ptr<View> rightView;
    ViewMode rightViewMode = ViewMode::Never;
    Font font;
    Color textColor = Color::black();
    ImagePtr background;

    // Asked before a typed change replaces a range of the text (UTF-16
    // units); false refuses it (the screen may then set the text itself).
    std::function<bool(TextRange range, const std::string& replacement)> shouldChangeCharacters;
    // The most characters (UTF-16 units) typing leaves in the field; 0: no limit.
    std::size_t maxLength = 0;
    // Typing: the text becomes `newText` unless the screen refuses the change
    // or it is longer than maxLength.
    void typed(const std::string& newText);
};

class ScrollView : public View {
public:
    Size contentSize;
    bool pagingEnabled = false;
    bool showsHorizontalIndicator = true;
    bool showsVerticalIndicator = true;
    bool scrollsToTop = true;
};

class PageControl : public View {
public:
    int numberOfPages = 0;
    int currentPage = 0;
};

class Slider : public View {
public:
    float minimumValue = 0, maximumValue = 1, value = 0;
    ImagePtr thumbImage;
    Color minimumTrackColor = Color::black();
    Color maximumTrackColor = Color::gray();
    bool continuous = true;
    bool enabled = true;
};

} // namespace sdk
