// `VZControl`: builders of the SDK's controls with the looks its screens
// share, and the date and text-size helpers that go with them.
#pragma once

#include "sdk/core/Controls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sdk {

class VZControl {
public:
    static std::shared_ptr<Label> createLabelWithFrame(const Rect& frame, int fontSize, const std::string& text);
    // `action` runs on a touch that lifts inside the button.
    static std::shared_ptr<Button> createButtonWithFrame(const Rect& frame, const std::string& imageName,
                                                         std::function<void(Button&)> action,
                                                         const std::string& title);
    static std::shared_ptr<ImageView> createImageViewWithFrame(const Rect& frame, ImagePtr image);
    static std::shared_ptr<View> viewWithFrame(const Rect& frame);
    static std::shared_ptr<TextField> createTextFieldWithFrame(const Rect& frame, const std::string& placeholder,
                                                               bool passWord, std::shared_ptr<View> leftImageView,
                                                               std::shared_ptr<View> rightImageView, double fontSize);
    static std::shared_ptr<TextField> createTextFieldWithFrame(const Rect& frame, const std::string& placeholder,
                                                               bool passWord, std::shared_ptr<View> leftImageView,
                                                               std::shared_ptr<View> rightImageView, double fontSize,
                                                               const std::string& backgRoundImageName);
    static std::shared_ptr<ScrollView> makeScrollViewWithFrame(const Rect& frame, const Size& contentSize);
    static std::shared_ptr<PageControl> makePageControlWithFram(const Rect& frame);
    // The thumb is always the picture "qiu"; the image argument is not used.
    static std::shared_ptr<Slider> makeSliderWithFrame(const Rect& frame, const std::string& image);

    // "HH:mm" and "yyyy-MM-dd HH:mm:ss" in local time.
    static std::string stringFromDateWithHourAndMinute(std::int64_t secondsSince1970);
    static std::string stringDateWithTimeInterval(std::string_view seconds);

    // Height of the text laid out in `width` in the system font of the size, plus 5.
    static double textHeightWithString(std::string_view text, double width, int fontSize);
    // How texts are measured: (text, width, font size) -> laid-out size. The
    // game window's host sets the game font's; without it, an estimate.
    using TextMeasure = std::function<Size(std::string_view, double, double)>;
    static void setTextMeasure(TextMeasure measure);
    static Size estimateTextSize(std::string_view text, double width, double fontSize);

    // "%d" of the text's integer value plus one.
    static std::string addOneByIntegerString(std::string_view text);

    static void createOrangeButton(Button& b);
    static void createBlueButton(Button& b);
    static ImagePtr createImageWithColor(const Color& c);

    // The top inset for content; this system has the layout of 64.
    static int isIOS7();
};

} // namespace sdk
