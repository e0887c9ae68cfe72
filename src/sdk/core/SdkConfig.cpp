/*
 * Reads the SDK's configuration once and keeps it, with the reason it was refused, under one
 * mutex. sdkConfig finds the path, readConfigFile fetches the bytes, and parseChecked runs a
 * Reader over the JSON, which notes the first bad key instead of stopping; the environment's four
 * values go in last. A refused file is cached as a configuration holding at most those four
 * values, so it is not read again until setSdkConfig is given null. parse and sdkConfigTextProblem
 * go through the same parseChecked but leave the shared state alone.
 */
#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkConfigProblem.h"

#include "sdk/util/JsonReply.h"

#include "base/Platform.h"
#include "core/config/DataFiles.h"
#include "core/text/TextConv.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace sdk {

namespace {

// Reads the keys of one configuration text; the first problem found is kept.
class Reader {
public:
    // Keeps a reference, not a copy: the JSON must outlive the Reader.
    explicit Reader(const nlohmann::json& j) : j_(j) {}

    // A missing or null key gives "" without a problem; another kind of value gives "" too but
    // records one, so the caller can go on reading.
    std::string text(const char* key)
    {
        auto it = j_.find(key);
        if (it == j_.end() || it->is_null())
            return std::string();
        if (!it->is_string()) {
            fail(std::string("\"") + key + "\" is not a text");
            return std::string();
        }
        return it->get<std::string>();
    }

    // Strings match by exact spelling, so "yes" is recorded as a problem, and so is the number
    // 1.0, which is no integer.
    bool flag(const char* key)
    {
        auto it = j_.find(key);
        if (it == j_.end() || it->is_null())
            return false;
        if (it->is_boolean())
            return it->get<bool>();
        if (it->is_number_integer())
            return jsonInteger(*it).value_or(0) != 0;
        if (it->is_string()) {
            const std::string s = it->get<std::string>();
            if (s == "YES" || s == "true" || s == "1")
                return true;
            if (s == "NO" || s == "false" || s == "0" || s.empty())
                return false;
        }
        fail(std::string("\"") + key + "\" is not a yes or no");
        return false;
    }

    // An address: https anywhere, or http to this machine; the landing
    // address, where this program listens, http to this machine only.
    std::string url(const char* key, bool loopbackOnly = false)
    {
        std::string value = text(key);
        checkUrl(key, value, loopbackOnly);
        return value;
    }

    void checkUrl(const std::string& name, const std::string& value, bool loopbackOnly)
    {
        if (value.empty())
            return;
        const std::string why = urlProblem(value, loopbackOnly);
        if (!why.empty())
            fail("\"" + name + "\" " + why);
    }

    void fail(const std::string& why)
    {
        // Later problems are dropped, so the order in which parseChecked reads the keys decides
        // which one is reported.
        if (problem.empty())
            problem = why;
    }

    std::string problem;

private:
    static bool loopback(const std::string& host)
    {
        return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
    }

    // Answers "" for an address that may be used, else the words that follow the key's name in the
    // message. Scheme "HTTP" with authority "LocalHost:8080" becomes "http" and "localhost", which
    // passes with or without loopbackOnly.
    static std::string urlProblem(const std::string& url, bool loopbackOnly)
    {
        for (char c : url)
            if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
                return "holds a space or a control character";
        const std::size_t colon = url.find("://");
        std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::string rest = colon == std::string::npos ? std::string() : url.substr(colon + 3);
        std::string authority = rest.substr(0, rest.find_first_of("/?#"));
        // The part before an '@' is not the host: cutting "localhost:x@host" at its first ':'
        // below would take "localhost" for it.
        if (authority.find('@') != std::string::npos)
            return "carries a user name";
        std::string host;
        // An IPv6 host has colons of its own, so it is cut after its bracket: "[::1]:80" gives
        // "[::1]". Without a closing bracket the host stays empty and neither accepting test below
        // passes.
        if (!authority.empty() && authority[0] == '[')
            host = authority.substr(0, authority.find(']') == std::string::npos ? 0 : authority.find(']') + 1);
        else
            host = authority.substr(0, authority.find(':'));
        std::transform(host.begin(), host.end(), host.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (scheme == "http" && loopback(host))
            return std::string();
        // Http to this machine has already passed, so loopbackOnly refuses the rest, https to
        // localhost included.
        if (loopbackOnly)
            return "is not an http address on this machine";
        if (scheme == "https" && !host.empty())
            return std::string();
        return "is neither an https address nor an http address on this machine";
    }

    const nlohmann::json& j_;
};

void fromEnv(std::string& value, const char* name)
{
    // A variable set to nothing counts as unset and leaves the value as it was.
    if (const char* v = std::getenv(name); v && *v)
        value = v;
}

// Largest configuration file read; a bigger one is no configuration of ours.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

std::mutex g_mutex;
std::shared_ptr<const SdkConfig> g_config;
std::string g_problem; // why the file in use cannot be (under g_mutex)

// The file whole, or why it cannot be read.
bool readConfigFile(const std::string& path, std::string& bytes, std::string& why)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        why = "it is missing";
        return false;
    }
    if (!fs::is_regular_file(st)) {
        why = "it is not a file";
        return false;
    }
    // The size is asked before reading, so an oversized file is never loaded for its message. The
    // limit is inclusive: 65536 bytes pass, 65537 do not.
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
        why = ec ? "its size cannot be read"
                 : "it holds " + std::to_string(size) + " bytes, more than " +
                       std::to_string(kMaxFileBytes);
        return false;
    }
    // Checked again after reading, as the file may have grown since its size was taken.
    if (!platform::readWholeFile(path, bytes) || bytes.size() > kMaxFileBytes) {
        why = "it cannot be read";
        return false;
    }
    return true;
}

// The configuration of the text, or why it cannot be used.
std::optional<SdkConfig> parseChecked(const std::string& json, std::string* why)
{
    // Text that does not parse becomes a null value, which the object test below refuses along
    // with lists and plain values.
    const nlohmann::json j = parseJson(json).value_or(nlohmann::json());
    if (!j.is_object()) {
        if (why)
            *why = "it is not a JSON object";
        return std::nullopt;
    }
    Reader r(j);
    SdkConfig c;
    c.debug = r.flag("SDK_Debug");
    c.appId = r.text("APPID");
    c.appKey = r.text("APPKEY");
    c.gameId = r.text("GAMEID");
    c.gameKey = r.text("GAMEKEY");
    c.jailBreak = r.flag("IsJailBreak");
    c.logUrl = r.url("LOGURL");
    c.apiTestUrl = r.url("APITestURL");
    if (auto it = j.find("APIURLs"); it == j.end() || !it->is_array() || it->empty()) {
        r.fail("\"APIURLs\" is not a list of the web API's addresses");
    } else {
        for (const auto& u : *it) {
            if (!u.is_string()) {
                r.fail("\"APIURLs\" holds something else than a text");
                continue;
            }
            c.apiUrls.push_back(u.get<std::string>());
            r.checkUrl("APIURLs", c.apiUrls.back(), false);
        }
    }
    c.middlewareUrl = r.url("MiddlewareURL");
    c.landingUrl = r.url("LandingURL", true);
    c.accountUrl = r.url("AccountURL");
    c.serviceUrl = r.url("ServiceURL");
    c.servicePhone = r.text("ServicePhone");
    c.registerUrl = r.url("RegisterURL");
    // Looked at only once the keys are all read: a single problem refuses the whole text, and
    // nothing gathered in c is used.
    if (!r.problem.empty()) {
        if (why)
            *why = r.problem;
        return std::nullopt;
    }
    // The environment comes after the checks, so it cannot stand in for a refused value: an
    // "APPID" that is a number fails even when its variable is set.
    return SdkConfig::fromEnvironment(std::move(c));
}

} // namespace

std::optional<SdkConfig> SdkConfig::parse(const std::string& json) { return parseChecked(json, nullptr); }

std::string sdkConfigTextProblem(const std::string& json)
{
    std::string why;
    // The configuration itself is thrown away; only whether there was one counts.
    return parseChecked(json, &why) ? std::string() : why;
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
    // Held through the whole first read, so threads arriving together wait and share one result.
    // The mutex is not recursive: nothing called below may come back to sdkConfig.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_config) {
        const char* env = std::getenv("CUBECLIENT_SDK_CONFIG");
        const std::string path =
            env && *env ? std::string(env) : platform::getResourceDir() + "/config/sdk_config.json";
        std::string bytes, why;
        std::optional<SdkConfig> c;
        if (readConfigFile(path, bytes, why))
            c = parseChecked(bytes, &why);
        g_problem.clear();
        if (!c) {
            // Named on the terminal, as a damaged option file is: nobody
            // signs in until the file is mended.
            const std::string line = "SDK configuration " + path + " cannot be used (" + why +
                                     "); signing in is not possible until it is mended";
            datafiles::report(utf8ToWide(line));
            // Callers get a configuration even now, never null: defaults plus whatever the
            // environment names. Storing it below also keeps the file from being read and reported
            // on each call.
            c = SdkConfig::fromEnvironment(SdkConfig());
            g_problem = why;
        }
        g_config = std::make_shared<const SdkConfig>(std::move(*c));
    }
    return g_config;
}

// Holders of the earlier pointer keep their configuration unchanged; only later calls of sdkConfig
// see the new one.
void setSdkConfig(std::shared_ptr<const SdkConfig> config)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_config = std::move(config);
    g_problem.clear();
}

std::string sdkConfigProblem()
{
    // Fills g_problem if the file has not been read yet. It takes g_mutex itself, so it must come
    // before the lock below.
    sdkConfig();
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_problem;
}

// Set it only once a configuration is in place: a first read afterwards would overwrite it with
// its own finding.
void setSdkConfigProblem(std::string problem)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_problem = std::move(problem);
}

} // namespace sdk
