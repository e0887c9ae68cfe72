// `myNetWork`: the signed client of the publisher's web API. A request is a
// JSON object of texts holding "path" and "method"; the client adds
// "version" "1000", writes it as compact JSON, percent-escapes it, signs the
// escaped text with MD5 of APPKEY + APPID + text, and sends it by GET or POST
// to the base URL in use, moving on to the next of the three when a transfer
// fails. A base URL that cannot be resolved or reached is left at once and
// quietly; when none of those tried could be, the request fails as "not
// connected" (-1009), with one notice. Replies come back on the main thread
// as (reply or nothing, "code").
// Requests carry tokens and password digests: only method and path are logged.
#pragma once

#include "sdk/core/HttpTransport.h"
#include "sdk/core/SdkConfig.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

struct NetError {
    int code = 0; // an HttpError
    std::string text;
};

class myNetWork {
public:
    using Fields = nlohmann::json;
    using FinishBlock = std::function<void(const std::optional<nlohmann::json>& reply, std::int64_t code)>;
    using FailureBlock = std::function<void(const NetError& error)>;

    static constexpr const char* kVersion = "1000";
    static constexpr long kTimeoutMs = 5000;
    // A request refused before sending: no application id or key.
    static constexpr int kNotConfigured = -2;

    // The shared client: the SDK's configuration and a libcurl transport.
    static myNetWork& sharedManager();
    // Replaces the shared client (tests); null makes a new one on next use.
    static void setSharedManager(std::shared_ptr<myNetWork> client);

    myNetWork(const SdkConfig& config, std::shared_ptr<I_HttpTransport> transport);

    void networkWithGetParam(Fields fields, FinishBlock finish, FailureBlock failure);
    void networkWithLoadingWithGetParam(Fields fields, FinishBlock finish, FailureBlock failure);
    void networkWithPostParam(Fields fields, FinishBlock finish, FailureBlock failure);

    // Moves to the next base URL; true when the one that failed was the last.
    bool shouldHostResolveStop();

    // The signed form of the fields: the compact JSON, its escaping, the sign.
    struct Signed {
        std::string json, data, sign;
    };
    Signed signFields(const Fields& fields) const;
    std::string getMD5(const std::string& escaped) const;
    // The whole GET address of the fields at the current base URL.
    std::string getUrl(const Fields& fields) const;

    // A JSON object, or nothing ("json解析失败" logged for text that is no JSON).
    static std::optional<nlohmann::json> dictionaryWithJsonString(const std::string& text);
    // "code" of a reply as an integer: numbers, and texts by their leading integer.
    static std::int64_t codeOf(const nlohmann::json& reply);
    // The text a screen shows for a shared reply code.
    static std::string codeText(std::int64_t code);
    // Form encoding: pairs sorted by key, every byte but letters, digits and "-._~" escaped.
    static std::string formEncode(const Fields& fields);

    const std::string& apiUrl() const { return apiUrl_; }
    std::int64_t indexHostUrl() const { return indexHostUrl_; }
    const std::vector<std::string>& arrayHostUrl() const { return arrayHostUrl_; }

private:
    enum class Kind { Get, LoadingGet, Post };
    // How the attempts of one request went so far.
    struct Attempts {
        bool onlyUnreachable = true; // every failure so far: no name or no connection
    };
    void send(Kind kind, Fields fields, FinishBlock finish, FailureBlock failure, Attempts attempts);
    bool configured() const { return !appID_.empty() && !appKey_.empty(); }

    std::shared_ptr<I_HttpTransport> transport_;
    std::string appID_, appKey_;
    std::string apiUrl_, apiPath_, mMethod_;
    std::int64_t indexHostUrl_ = 0;
    std::vector<std::string> arrayHostUrl_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace sdk
