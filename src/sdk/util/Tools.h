// The SDK's text and device toolbox: ranges, coloured texts, the pasteboard,
// short number forms, generated user names, the device description and
// identifier, outside addresses and the SDK's picture resources.
#pragma once

#include "sdk/core/Controls.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

// The leading 32-bit integer of a text: white space skipped, a sign, digits;
// clamped at the 32-bit limits; 0 when there is none.
std::int32_t intValue(std::string_view text);
// The same with 64 bits.
std::int64_t longLongValue(std::string_view text);
// The value of one hexadecimal digit (either case); -1 for anything else.
int hexDigitValue(char32_t c);

namespace Tools {

// The first occurrence of `part` in `text`, in UTF-16 units; not found for "".
TextRange cutoffPostion(std::string_view text, std::string_view part);

// A copy of the text whose first occurrence of each part gets the colour.
AttributedText getAttributedColornstringWithArray(std::string_view text, const std::vector<std::string>& parts,
                                                  const Color& color);
// The same, then the font over the whole text.
AttributedText getAttributedColornstringWithArray(std::string_view text, const std::vector<std::string>& parts,
                                                  const Color& color, const Font& font);

// One entry of the described form: the first occurrence of `string` gets
// the colour and font given, and a line spacing when above 0.
struct TextStyle {
    std::optional<std::string> string;
    std::optional<Color> color;
    std::optional<Font> font;
    std::int64_t linespacing = 0;
};
AttributedText getAttributedColornstringWithArray(std::string_view text, const std::vector<TextStyle>& styles);
AttributedText getAttributedColornstringWithArray(std::string_view text, const std::vector<TextStyle>& styles,
                                                  const Font& font);
AttributedText getAttributedColornstringWithArrayOtherFont(std::string_view text,
                                                           const std::vector<TextStyle>& styles);

// Puts the text on the clipboard (the game window's, unless replaced).
void copyStringTopasteboard(std::string_view text);
void setPasteboardWriter(std::function<void(const std::string&)> writer);

// "%d亿" above 100000000, "%d万" from 10001, else "%d" (of the text's 32-bit value).
std::string numberconversion(std::string_view text);

// The device id of DeviceIDTool.
std::string getDeviceIdentifier();

// "muv" and the digits of (seconds + r mod 9) without their first three.
std::string randomUserName();
std::string randomUserName(std::int64_t secondsSince1970, std::uint32_t r);

// What the device description is made of. The name is never the machine's
// host name or the user's: on this system it is the model.
struct DeviceFacts {
    std::string name, model, localizedModel, systemName, systemVersion;
    double widthPx = 0, heightPx = 0;
};
DeviceFacts currentDeviceFacts();
std::string getDeviceInfo();
std::string getDeviceInfo(const DeviceFacts& facts);

// Whether the address can be opened (an allowed scheme and a browser opener).
bool isInstallationApp(std::string_view url);
void installApp(std::string_view url);

// The SDK's picture folder "QuenrixResource.bundle" in the resource tree;
// nothing when it is missing.
std::optional<std::string> getResourceBundle();
// The picture "<name>.png" of that folder; null when the name is no plain
// file name or there is no such picture.
ImagePtr getResourceImageWithName(std::string_view name);

} // namespace Tools

} // namespace sdk
