/*
 * Builds the controls the SDK's screens use and offers small helpers for dates, numbers and text
 * size. Each builder returns a new shared object with its common settings filled in, which the
 * caller may go on changing. Text height comes from a replaceable measuring function, or from
 * `estimateTextSize` when none is set. That function is the only state kept here, and
 * `g_measureMutex` guards it.
 */
#include "sdk/core/VZControl.h"

#include "sdk/util/Tools.h"
#include "sdk/util/Utf16.h"
#include "sdk/util/Utils.h"

#include <cmath>
#include <mutex>

namespace sdk {
namespace {

// Guards `g_measure` and is held just long enough to replace or copy it.
std::mutex g_measureMutex;
VZControl::TextMeasure g_measure;

// An empty name gives null rather than an image without a name, so the builders can pass an
// optional picture name straight through. Only the name is recorded; no picture is loaded here.
ImagePtr namedImage(const std::string& name)
{
    if (name.empty())
        return nullptr;
    auto image = std::make_shared<Image>();
    image->name = name;
    return image;
}

} // namespace

std::shared_ptr<Label> VZControl::createLabelWithFrame(const Rect& frame, int fontSize, const std::string& text)
{
    auto l = std::make_shared<Label>();
    l->frame = frame;
    l->numberOfLines = 0;
    l->alignment = TextAlignment::Left;
    l->backgroundColor = Color::clear();
    l->font = Font{static_cast<double>(fontSize)};
    l->wordWrap = true;
    l->textColor = Color::black();
    l->adjustsFontSizeToFitWidth = true;
    l->text = text;
    return l;
}

// Title and picture are set for the normal state only. `createOrangeButton` and `createBlueButton`
// set the highlighted background, so either can be applied afterwards without losing this picture.
std::shared_ptr<Button> VZControl::createButtonWithFrame(const Rect& frame, const std::string& imageName,
                                                         std::function<void(Button&)> action, const std::string& title)
{
    auto b = std::make_shared<Button>();
    b->frame = frame;
    b->setTitle(title, ControlState::Normal);
    b->setBackgroundImage(namedImage(imageName), ControlState::Normal);
    b->onTouchUpInside = std::move(action);
    return b;
}

std::shared_ptr<ImageView> VZControl::createImageViewWithFrame(const Rect& frame, ImagePtr image)
{
    auto v = std::make_shared<ImageView>();
    v->frame = frame;
    v->image = std::move(image);
    // Set explicitly here, while `viewWithFrame` sets nothing but the frame.
    v->userInteractionEnabled = true;
    return v;
}

std::shared_ptr<View> VZControl::viewWithFrame(const Rect& frame)
{
    auto v = std::make_shared<View>();
    v->frame = frame;
    return v;
}

// `passWord` changes only whether the entry is hidden; the email keyboard and the lack of
// auto-capitals apply to each field. The left view shows at all times, the right one only during
// editing, as does the clear button.
std::shared_ptr<TextField> VZControl::createTextFieldWithFrame(const Rect& frame, const std::string& placeholder,
                                                               bool passWord, std::shared_ptr<View> leftImageView,
                                                               std::shared_ptr<View> rightImageView, double fontSize)
{
    auto f = std::make_shared<TextField>();
    f->frame = frame;
    f->placeholder = placeholder;
    f->alignment = TextAlignment::Left;
    f->secureTextEntry = passWord;
    f->keyboard = TextField::Keyboard::Email;
    f->autoCapitalize = false;
    f->clearButtonMode = TextField::ViewMode::WhileEditing;
    f->verticallyCentred = true;
    f->leftView = std::move(leftImageView);
    f->leftViewMode = TextField::ViewMode::Always;
    f->rightView = std::move(rightImageView);
    f->rightViewMode = TextField::ViewMode::WhileEditing;
    f->font = Font{fontSize};
    f->textColor = Color::black();
    return f;
}

std::shared_ptr<TextField> VZControl::createTextFieldWithFrame(const Rect& frame, const std::string& placeholder,
                                                               bool passWord, std::shared_ptr<View> leftImageView,
                                                               std::shared_ptr<View> rightImageView, double fontSize,
                                                               const std::string& backgRoundImageName)
{
    // The shorter overload does all the common set-up, so a change to the shared look belongs
    // there. An empty picture name leaves the background null.
    auto f = createTextFieldWithFrame(frame, placeholder, passWord, std::move(leftImageView),
                                      std::move(rightImageView), fontSize);
    f->background = namedImage(backgRoundImageName);
    return f;
}

std::shared_ptr<ScrollView> VZControl::makeScrollViewWithFrame(const Rect& frame, const Size& contentSize)
{
    auto s = std::make_shared<ScrollView>();
    s->frame = frame;
    s->contentSize = contentSize;
    // Scrolling goes page by page, with no indicators to show the position;
    // `makePageControlWithFram` builds a control that can show it.
    s->pagingEnabled = true;
    s->showsHorizontalIndicator = false;
    s->showsVerticalIndicator = false;
    s->scrollsToTop = false;
    return s;
}

std::shared_ptr<PageControl> VZControl::makePageControlWithFram(const Rect& frame)
{
    auto p = std::make_shared<PageControl>();
    p->frame = frame;
    // Fixed at two pages with the first one current; a screen with another number must set it
    // after this call.
    p->numberOfPages = 2;
    p->currentPage = 0;
    return p;
}

std::shared_ptr<Slider> VZControl::makeSliderWithFrame(const Rect& frame, const std::string&)
{
    auto s = std::make_shared<Slider>();
    s->frame = frame;
    // Values run from 0 to 1, so a caller with another range has to scale.
    s->minimumValue = 0;
    s->maximumValue = 1;
    s->thumbImage = namedImage("qiu");
    s->maximumTrackColor = Color::gray();
    s->minimumTrackColor = Color::yellow();
    s->continuous = true;
    s->enabled = true;
    return s;
}

// Takes seconds, not milliseconds: in a UTC zone 3661 gives "01:01".
std::string VZControl::stringFromDateWithHourAndMinute(std::int64_t secondsSince1970)
{
    return formatLocalTime(secondsSince1970, "%H:%M");
}

// The seconds come as text and are parsed first; "3661" in a UTC zone gives "1970-01-01 01:01:01".
std::string VZControl::stringDateWithTimeInterval(std::string_view seconds)
{
    return formatLocalTime(longLongValue(seconds), "%Y-%m-%d %H:%M:%S");
}

// Walks the code points once, tracking the pen position `x`, the line count and the widest line.
// With width 30 and size 20, two wide characters need 20 + 20 = 40, so the second starts a new
// line and the result is 20 wide and 2 * 24 = 48 high.
Size VZControl::estimateTextSize(std::string_view text, double width, double fontSize)
{
    // Wide (CJK) characters take the font size, others a little over half;
    // lines break where the next character would pass the width.
    const double lineHeight = std::ceil(fontSize * 1.2);
    const auto cps = utf::toCodePoints(text);
    // Text that cannot be converted to code points is measured like empty text, as nothing.
    if (!cps || cps->empty())
        return {0, 0};
    // Text that is not empty has at least one line, and a newline at the end adds another: "a\n"
    // counts as two.
    int lines = 1;
    double x = 0, widest = 0;
    for (char32_t c : *cps) {
        if (c == '\n') {
            ++lines;
            x = 0;
            continue;
        }
        const double advance = c >= 0x1100 ? fontSize : fontSize * 0.55;
        // `x > 0` lets a character wider than the whole width stay on its line instead of leaving
        // a blank line before it. A width of zero or less turns wrapping off, so only newlines
        // break.
        if (x > 0 && width > 0 && x + advance > width) {
            ++lines;
            x = 0;
        }
        x += advance;
        // Taken after each character, because `x` goes back to 0 at a break and the length of the
        // finished line would be lost.
        widest = std::max(widest, x);
    }
    return {widest, lines * lineHeight};
}

// An empty function brings the estimate back.
void VZControl::setTextMeasure(TextMeasure measure)
{
    std::lock_guard<std::mutex> lock(g_measureMutex);
    g_measure = std::move(measure);
}

double VZControl::textHeightWithString(std::string_view text, double width, int fontSize)
{
    // Copied under the lock and called outside it, so a slow measure does not block others and one
    // that calls `setTextMeasure` does not deadlock.
    TextMeasure measure;
    {
        std::lock_guard<std::mutex> lock(g_measureMutex);
        measure = g_measure;
    }
    const Size s = measure ? measure(text, width, fontSize) : estimateTextSize(text, width, fontSize);
    // The 5 is added to empty text too, which the estimate makes 0 high. One line at size 14 is
    // estimated at ceil(16.8) = 17, giving 22.
    return s.height + 5;
}

// "41" gives "42" and "2147483647" gives "2147483648".
std::string VZControl::addOneByIntegerString(std::string_view text)
{
    // In 64 bits, so the largest 32-bit value does not wrap to the smallest.
    return std::to_string(static_cast<std::int64_t>(intValue(text)) + 1);
}

// Restyles an existing button in place: white title, and an orange fill while pressed. The normal
// background is left as it was.
void VZControl::createOrangeButton(Button& b)
{
    b.setTitleColor(Color::white(), ControlState::Normal);
    b.setBackgroundImage(createImageWithColor(Color::rgb255(201, 88, 13)), ControlState::Highlighted);
}

void VZControl::createBlueButton(Button& b)
{
    b.setTitleColor(Color::white(), ControlState::Normal);
    b.setBackgroundImage(createImageWithColor(Color::rgb255(81, 155, 34)), ControlState::Highlighted);
}

// The reverse of `namedImage`: no name, only a fill colour and a small size.
ImagePtr VZControl::createImageWithColor(const Color& c)
{
    auto image = std::make_shared<Image>();
    image->fill = c;
    image->size = {1.5, 1.5};
    return image;
}

// Returns a number of layout units, not a yes or no, so a test of it as a condition is always
// true.
int VZControl::isIOS7() { return 64; }

} // namespace sdk
