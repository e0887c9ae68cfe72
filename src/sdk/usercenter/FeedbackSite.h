// The publisher's sites as the user centre opens them: their addresses come
// from "AppWebSite" by site type (Base64 "url"), and open in the player's
// browser (https only, http only to this machine; started without a shell).
// The feedback site also carries the game's user information, each value
// percent-encoded. Main thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace sdk {

class View;

namespace site {
constexpr const char* kZone = "1";
constexpr const char* kForum = "2";
constexpr const char* kFeedback = "3";
} // namespace site

// Asks "AppWebSite" for a site's address; `done` gets the decoded address on
// code 1 (the empty text when "url" is missing or undecodable), `failed` a
// transport failure; other codes call neither.
void requestSiteAddress(const char* type, bool withVersion, std::function<void(const std::string& url)> done,
                        std::function<void()> failed);

class FeedbackSite {
public:
    // Requests the address and opens it; "网络访问出错!" for 1 s when the
    // request fails.
    static void open();
    // The address with the game's user information appended (values escaped).
    static std::string withGameUserInfo(const std::string& url, const std::optional<nlohmann::json>& info);
};

// Opens an address in the browser with the loading overlay on the page's
// view meanwhile; false (nothing shown) for an address that is no openable
// URL, `onFail` when the browser could not be started.
bool openWebPage(const std::string& url, const View* page, std::function<void()> onFail);

} // namespace sdk
