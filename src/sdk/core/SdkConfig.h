// The SDK's configuration: "config/sdk_config.json" of the resource tree (or
// the file CUBECLIENT_SDK_CONFIG names). The keys: "SDK_Debug", "APPID",
// "APPKEY", "GAMEID", "GAMEKEY", "IsJailBreak", "LOGURL", "APITestURL",
// "APIURLs" (three), "MiddlewareURL", "LandingURL" (where third-party sign-ins land: a loopback
// http address the client listens on), "AccountURL" (the account web site), and the publisher's
// customer service and account site: "ServiceURL", "ServicePhone", "RegisterURL". The environment's
// CUBECLIENT_SDK_APPID, CUBECLIENT_SDK_APPKEY, CUBECLIENT_SDK_GAMEID and
// CUBECLIENT_SDK_GAMEKEY take the place of the file's values. Keys are
// secrets: never log them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

struct SdkConfig {
    bool debug = false;
    std::string appId, appKey, gameId, gameKey;
    bool jailBreak = false;
    std::string logUrl;
    std::string apiTestUrl;
    std::vector<std::string> apiUrls;
    std::string middlewareUrl;
    std::string landingUrl;
    std::string accountUrl;
    std::string serviceUrl, servicePhone, registerUrl;

    // The file's text read, then the environment; nothing when it is no JSON object.
    static std::optional<SdkConfig> parse(const std::string& json);
    static SdkConfig fromEnvironment(SdkConfig c);
};

// The process's configuration, read once (an empty one when the file is
// missing or malformed, logged).
std::shared_ptr<const SdkConfig> sdkConfig();
// Replaces it (tests); null reads the file again on the next use.
void setSdkConfig(std::shared_ptr<const SdkConfig> config);

} // namespace sdk
