// `StoryboardFactory`: the SDK's three storyboards, each made once, from the
// resource folder "DodevResource.bundle"; `UrlEncodeDecode`: the URL escaping
// pair of the web pages.
#pragma once

#include "sdk/core/Screens.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

class StoryboardFactory {
public:
    static std::shared_ptr<const Storyboard> getDODEVStoryboard();
    static std::shared_ptr<const Storyboard> getUserCenterStoryboard();
    static std::shared_ptr<const Storyboard> getPayCenterStoryboard();
    // The resource folder, looked up at every call; nothing when it is missing.
    static std::optional<std::string> getResourceBundle();
    // The screen of a storyboard by name ("DODEV", "UserCenter", "PayCenter").
    static ViewControllerPtr instantiate(const std::string& storyboard, const std::string& identifier);
};

class UrlEncodeDecode {
public:
    // Every byte but ASCII letters, digits and "-._~" percent-escaped (so
    // "!*'();:@&=+$,/?%#[]" are escaped too).
    static std::string URLEncodedString(std::string_view text);
    // Every "%XX" replaced by its byte; a "%" without two hex digits stays.
    static std::string URLDecodedString(std::string_view text);
};

} // namespace sdk
