#include "sdk/core/SdkTexts.h"

#include "base/Platform.h"
#include "sdk/core/SdkLog.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace sdk {

namespace {

std::mutex g_mutex;
std::optional<std::map<std::string, std::string>> g_texts;
std::set<std::string> g_reported;
const std::string g_empty;

std::map<std::string, std::string> load()
{
    std::map<std::string, std::string> texts;
    std::string bytes;
    const std::string path = platform::getResourceDir() + "/DodevResource.bundle/Texts.json";
    if (!platform::readWholeFile(path, bytes)) {
        sdkLog("the SDK's text table is missing");
        return texts;
    }
    const auto j = nlohmann::json::parse(bytes, nullptr, false);
    if (!j.is_object()) {
        sdkLog("the SDK's text table is malformed");
        return texts;
    }
    for (const auto& [key, value] : j.items())
        if (value.is_string())
            texts.emplace(key, value.get<std::string>());
    return texts;
}

} // namespace

const std::string& sdkText(const std::string& key)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_texts)
        g_texts = load();
    if (auto it = g_texts->find(key); it != g_texts->end())
        return it->second;
    if (g_reported.insert(key).second)
        sdkLog("the SDK's text table has no \"" + key + "\"");
    return g_empty;
}

void reloadSdkTexts()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_texts.reset();
    g_reported.clear();
}

} // namespace sdk
