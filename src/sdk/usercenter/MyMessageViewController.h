// `MyMessageViewController`: the player's messages, a page the web API
// serves at a signed address ("api/v1/msg/Index.ashx" with the token and the
// time inside the signed data), opened in the user's browser. The address
// carries the token: it is never logged. Main thread only.
#pragma once

#include "sdk/core/Screens.h"

#include <cstdint>
#include <string>

namespace sdk {

struct SdkConfig;

class MyMessageViewController : public ViewController {
public:
    void viewDidLoad() override;
    // Builds the address and opens it; the address.
    std::string getWithParams();
    static std::string messageUrl(const std::string& apiUrl, const std::string& appID, const std::string& appKey,
                                  const std::string& token, const std::string& time);
    // The page's base address: the web API client's, else the configured
    // test or production one.
    static std::string baseUrl(const std::string& clientApiUrl, const SdkConfig& config);
    void createUIurl(const std::string& url);
    void backButtonClick();
    void pageClose();

    std::string appID, appKey, apiUrl;
    bool opened = false;
};

} // namespace sdk
