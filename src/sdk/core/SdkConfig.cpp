#include "sdk/core/SdkConfig.h"

#include "sdk/core/SdkLog.h"
#include "sdk/util/JsonReply.h"

#include "base/Platform.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <mutex>

namespace sdk {

namespace {

std::string text(const nlohmann::json& j, const char* key)
{
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag(const nlohmann::json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number_integer())
        return jsonInteger(*it).value_or(0) != 0;
    if (it->is_string()) {
        const std::string s = it->get<std::string>();
        return s == "YES" || s == "true" || s == "1";
    }
    return false;
}

void fromEnv(std::string& value, const char* name)
{
    if (const char* v = std::getenv(name); v && *v)
        value = v;
}

std::mutex g_mutex;
std::shared_ptr<const SdkConfig> g_config;

} // namespace

std::optional<SdkConfig> SdkConfig::parse(const std::string& json)
{
    const nlohmann::json j = parseJson(json).value_or(nlohmann::json());
    if (!j.is_object())
        return std::nullopt;
    SdkConfig c;
    c.debug = flag(j, "SDK_Debug");
    c.appId = text(j, "APPID");
    c.appKey = text(j, "APPKEY");
    c.gameId = text(j, "GAMEID");
    c.gameKey = text(j, "GAMEKEY");
    c.jailBreak = flag(j, "IsJailBreak");
    c.logUrl = text(j, "LOGURL");
    c.apiTestUrl = text(j, "APITestURL");
    if (auto it = j.find("APIURLs"); it != j.end() && it->is_array())
        for (const auto& u : *it)
            if (u.is_string())
                c.apiUrls.push_back(u.get<std::string>());
    c.middlewareUrl = text(j, "MiddlewareURL");
    c.landingUrl = text(j, "LandingURL");
    c.accountUrl = text(j, "AccountURL");
    c.serviceUrl = text(j, "ServiceURL");
    c.servicePhone = text(j, "ServicePhone");
    c.registerUrl = text(j, "RegisterURL");
    return fromEnvironment(std::move(c));
}

SdkConfig SdkConfig::fromEnvironment(SdkConfig c)
{
    fromEnv(c.appId, "CUBECLIENT_SDK_APPID");
    fromEnv(c.appKey, "CUBECLIENT_SDK_APPKEY");
    fromEnv(c.gameId, "CUBECLIENT_SDK_GAMEID");
    fromEnv(c.gameKey, "CUBECLIENT_SDK_GAMEKEY");
    return c;
}

std::shared_ptr<const SdkConfig> sdkConfig()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_config) {
        const char* env = std::getenv("CUBECLIENT_SDK_CONFIG");
        const std::string path =
            env && *env ? std::string(env) : platform::getResourceDir() + "/config/sdk_config.json";
        std::string bytes;
        std::optional<SdkConfig> c;
        if (platform::readWholeFile(path, bytes))
            c = SdkConfig::parse(bytes);
        if (!c) {
            sdkLog("the SDK configuration file is missing or malformed");
            c = SdkConfig::fromEnvironment(SdkConfig());
        }
        g_config = std::make_shared<const SdkConfig>(std::move(*c));
    }
    return g_config;
}

void setSdkConfig(std::shared_ptr<const SdkConfig> config)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_config = std::move(config);
}

} // namespace sdk
