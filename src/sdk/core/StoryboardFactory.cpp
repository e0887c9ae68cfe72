/*
 * Gives out the SDK's storyboards and screens, and escapes or unescapes text for URLs. The getters
 * and `instantiate` all end in `made`, which keeps one shared `Storyboard` per name for the life
 * of the process. The two URL functions share nothing with that cache and work on their argument
 * alone.
 */
#include "sdk/core/StoryboardFactory.h"

#include "base/Platform.h"
#include "sdk/util/Tools.h"

#include <mutex>
#include <sys/stat.h>

namespace sdk {

namespace {

std::shared_ptr<const Storyboard> made(const char* name)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Storyboard>> boards;
    std::lock_guard<std::mutex> lock(mutex);
    // `operator[]` puts in a null pointer for a new name, which the test below fills. The lock
    // covers both steps, so two threads asking for one name get the same object.
    auto& b = boards[name];
    if (!b)
        b = std::make_shared<Storyboard>(name, platform::getResourceDir() + "/DodevResource.bundle");
    return b;
}

} // namespace

std::shared_ptr<const Storyboard> StoryboardFactory::getDODEVStoryboard() { return made("DODEV"); }
std::shared_ptr<const Storyboard> StoryboardFactory::getUserCenterStoryboard() { return made("UserCenter"); }
std::shared_ptr<const Storyboard> StoryboardFactory::getPayCenterStoryboard() { return made("PayCenter"); }

std::optional<std::string> StoryboardFactory::getResourceBundle()
{
    const std::string path = platform::getResourceDir() + "/DodevResource.bundle";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return path;
}

ViewControllerPtr StoryboardFactory::instantiate(const std::string& storyboard, const std::string& identifier)
{
    std::shared_ptr<const Storyboard> b;
    // Names match exactly, including case; an unknown one leaves `b` null and the result is null.
    if (storyboard == "DODEV")
        b = getDODEVStoryboard();
    else if (storyboard == "UserCenter")
        b = getUserCenterStoryboard();
    else if (storyboard == "PayCenter")
        b = getPayCenterStoryboard();
    return b ? b->instantiateViewControllerWithIdentifier(identifier) : nullptr;
}

std::string UrlEncodeDecode::URLEncodedString(std::string_view text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative `char` shifted right by 4 would index before `hex`. A space
    // (0x20) becomes "%20".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string UrlEncodeDecode::URLDecodedString(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length is tested before the digits are read. "%41" becomes "A", and "+" stays "+".
        if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
            hexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            // Skips both digits so they are not read again: "%2541" gives "%41", not "A".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace sdk
