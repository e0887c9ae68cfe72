/*
 * Helpers for numbers in text, styled text, the clipboard, device facts and bundled images. The
 * styling overloads all end in applyStyles, which locates parts through cutoffPostion and appends
 * runs; those taking a font add a run over the whole text. The clipboard writer is the one piece
 * of changeable shared state and is guarded by a mutex. The other functions work from their
 * arguments or from what the platform and engine report.
 */
#include "sdk/util/Tools.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/util/high_resolution_timer.h"
#include "engine/I_gEngine.h"
#include "platform/DeviceInfo.h"
#include "platform/UrlOpener.h"
#include "sdk/core/DeviceIDTool.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/util/Utf16.h"

#include <irrlicht.h>

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <mutex>
#include <random>

namespace sdk {

// Gives -1 for a character that is no hex digit, so callers must test the result before using it.
int hexDigitValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A') + 10;
    return -1;
}

// Skips white space, takes one optional sign and stops at the first non-digit: " -42x" gives -42.
// Text without leading digits gives 0, which cannot be told from a real zero.
std::int64_t longLongValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int d = text[i] - '0';
        // Tested before multiplying, because signed overflow is undefined. The digits of 2^63 stop
        // here as well, so with a minus sign they give LLONG_MIN, which is exact.
        if (v > (LLONG_MAX - d) / 10)
            return negative ? LLONG_MIN : LLONG_MAX;
        v = v * 10 + d;
    }
    return negative ? -v : v;
}

// Clamps to 32 bits instead of cutting off the upper bits: "3000000000" gives INT_MAX.
std::int32_t intValue(std::string_view text)
{
    const std::int64_t v = longLongValue(text);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<std::int32_t>(v);
}

namespace Tools {
namespace {

// Guards g_pasteWriter; hold it for reading as well as for setting.
std::mutex g_pasteMutex;
std::function<void(const std::string&)> g_pasteWriter;

// Each style marks the first occurrence of its string only. Styles without a string, or whose
// string is empty or not in the text, add no run.
void applyStyles(AttributedText& out, const std::vector<TextStyle>& styles)
{
    for (const auto& style : styles) {
        if (!style.string)
            continue;
        AttributedText::Run run;
        run.range = cutoffPostion(out.text, *style.string);
        if (!run.range.found())
            continue;
        run.foreground = style.color;
        run.font = style.font;
        if (style.linespacing > 0)
            run.lineSpacing = static_cast<double>(style.linespacing);
        out.runs.push_back(run);
    }
}

// Call it after the styles are applied: its run is appended last and its length is taken from the
// finished text.
void wholeFont(AttributedText& out, const Font& font)
{
    AttributedText::Run run;
    run.range = {0, utf::utf16Length(out.text)};
    run.font = font;
    out.runs.push_back(run);
}

// Refusing separators and a leading dot keeps the path built from the name directly inside the
// bundle directory.
bool plainFileName(std::string_view name)
{
    if (name.empty() || name.size() > 128 || name[0] == '.')
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\' || c == 0x7F)
            return false;
    return true;
}

} // namespace

// Searches by bytes but answers in UTF-16 units, the measure wholeFont uses too. For "é=1" and the
// part "1" the byte offset is 3, yet the range starts at 2 and has length 1.
TextRange cutoffPostion(std::string_view text, std::string_view part)
{
    if (part.empty())
        return {};
    const std::size_t at = text.find(part);
    if (at == std::string_view::npos)
        return {};
    return {utf::utf16Length(text.substr(0, at)), utf::utf16Length(part)};
}

AttributedText getAttributedColornstringWithArray(std::string_view text, const std::vector<std::string>& parts,
                                                  const Color& color)
{
    std::vector<TextStyle> styles;
    for (const auto& p : parts)
        styles.push_back({p, color, std::nullopt, 0});
    return getAttributedColornstringWithArray(text, styles);
}

AttributedText getAttributedColornstringWithArray(std::string_view text, const std::vector<std::string>& parts,
                                                  const Color& color, const Font& font)
{
    AttributedText out = getAttributedColornstringWithArray(text, parts, color);
    wholeFont(out, font);
    return out;
}

AttributedText getAttributedColornstringWithArray(std::string_view text, const std::vector<TextStyle>& styles)
{
    AttributedText out;
    out.text = std::string(text);
    applyStyles(out, styles);
    return out;
}

AttributedText getAttributedColornstringWithArray(std::string_view text, const std::vector<TextStyle>& styles,
                                                  const Font& font)
{
    AttributedText out = getAttributedColornstringWithArray(text, styles);
    wholeFont(out, font);
    return out;
}

// Adds no run for the whole text; fonts come from the individual styles.
AttributedText getAttributedColornstringWithArrayOtherFont(std::string_view text,
                                                           const std::vector<TextStyle>& styles)
{
    return getAttributedColornstringWithArray(text, styles);
}

void copyStringTopasteboard(std::string_view text)
{
    std::function<void(const std::string&)> writer;
    {
        // The writer is copied under the lock and called after its release, so it may itself call
        // setPasteboardWriter without a deadlock.
        std::lock_guard<std::mutex> lock(g_pasteMutex);
        writer = g_pasteWriter;
    }
    if (writer) {
        writer(std::string(text));
        return;
    }
    // Reached when no writer is set. Any link of this chain may be null, and then the text is not
    // copied.
    PlugContext* ctx = Plug::context();
    EngineBlock* block = ctx ? ctx->engineBlock : nullptr;
    if (block && block->device && block->device->getGUIEnvironment() &&
        block->device->getGUIEnvironment()->getOSOperator())
        block->device->getGUIEnvironment()->getOSOperator()->copyToClipboard(std::string(text).c_str());
}

// An empty function brings back the engine's clipboard.
void setPasteboardWriter(std::function<void(const std::string&)> writer)
{
    std::lock_guard<std::mutex> lock(g_pasteMutex);
    g_pasteWriter = std::move(writer);
}

// Integer division drops the remainder: 25999 gives "2万" and 250000000 gives "2亿". Both limits are
// exclusive, so 10000 stays in digits and 100000000 gives "10000万". Negative numbers are written
// out unchanged.
std::string numberconversion(std::string_view text)
{
    const std::int32_t v = intValue(text);
    if (v > 100000000)
        return tr("{0}亿", std::to_string(v / 100000000));
    if (v >= 10001)
        return tr("{0}万", std::to_string(v / 10000));
    return std::to_string(v);
}

std::string getDeviceIdentifier() { return DeviceIDTool().getDeviceID(); }

// Drops the first three digits of the shifted time: 1700000005 with r = 13 adds 4, giving
// 1700000009 and "muv0000009". Time and random number are parameters, so the result is repeatable.
std::string randomUserName(std::int64_t secondsSince1970, std::uint32_t r)
{
    const std::string digits = std::to_string(secondsSince1970 + static_cast<std::int64_t>(r % 9));
    return "muv" + (digits.size() > 3 ? digits.substr(3) : std::string());
}

std::string randomUserName()
{
    util::WallTime now;
    util::readWallClock(now);
    std::random_device rd;
    return randomUserName(now.sec, static_cast<std::uint32_t>(rd()));
}

// The three name fields share the model. Without an engine the size keeps the defaults of
// DeviceFacts.
DeviceFacts currentDeviceFacts()
{
    const platform::SystemFacts sys = platform::systemFacts();
    DeviceFacts f;
    f.model = sys.model;
    f.localizedModel = sys.model;
    f.name = sys.model;
    f.systemName = sys.systemName;
    f.systemVersion = sys.systemVersion;
    if (auto* engine = Plug::find(svc::gEngine)) {
        int w = 0, h = 0;
        engine->getScreenSize(w, h);
        f.widthPx = w;
        f.heightPx = h;
    }
    return f;
}

std::string getDeviceInfo(const DeviceFacts& f)
{
    char size[64];
    // "%.f" prints no decimals, so a width of 1920 becomes "width:1920".
    std::snprintf(size, sizeof size, "width:%.f;height:%.f", f.widthPx, f.heightPx);
    std::string text = "DeviceName:" + f.name + ";DeviceModel:" + f.model + ";localizedModel:" + f.localizedModel +
                       ";systemName:" + f.systemName + ";systemVersion:" + f.systemVersion + ";" + size;
    // Done after joining, so spaces inside the names and versions are replaced too.
    for (char& c : text)
        if (c == ' ')
            c = '~';
    return text;
}

std::string getDeviceInfo() { return getDeviceInfo(currentDeviceFacts()); }

bool isInstallationApp(std::string_view url) { return platform::urlOpener()->canOpen(std::string(url)); }

void installApp(std::string_view url)
{
    auto opener = platform::urlOpener();
    if (opener->canOpen(std::string(url)))
        opener->open(std::string(url));
}

// Checks the directory on every call and keeps no result, so a bundle that appears later is found.
std::optional<std::string> getResourceBundle()
{
    const std::string path = platform::getResourceDir() + "/QuenrixResource.bundle";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return path;
}

// Returns an image that carries its name and path; no pixels are read here. A bad name, a missing
// bundle or anything but a regular file gives null, so callers must check.
ImagePtr getResourceImageWithName(std::string_view name)
{
    if (!plainFileName(name))
        return nullptr;
    const auto bundle = getResourceBundle();
    if (!bundle)
        return nullptr;
    const std::string file = *bundle + "/" + std::string(name) + ".png";
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    auto image = std::make_shared<Image>();
    image->name = std::string(name);
    image->file = file;
    return image;
}

} // namespace Tools

} // namespace sdk
