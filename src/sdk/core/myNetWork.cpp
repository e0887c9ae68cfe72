/*
 * Sends the SDK's signed requests and hands the replies to callbacks. The three public calls
 * differ only in the `Kind` they pass to `send`, which signs the fields, gives the request to the
 * transport and, on a failure, calls itself again with the next base URL. The base URL in use
 * belongs to the client and not to a request, so a later request starts from the one the last
 * ended on. Callers get either `finish` with the parsed reply and its code, or `failure`.
 */
#include "sdk/core/myNetWork.h"

#include "sdk/core/Dispatch.h"
#include "sdk/core/ReplyCodes.h"
#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/util/StringHashes.h"
#include "sdk/util/Tools.h"
#include "sdk/util/Utils.h"
#include "sdk/util/JsonReply.h"

#include <mutex>

namespace sdk {

namespace {

std::mutex g_sharedMutex;
std::shared_ptr<myNetWork> g_shared;

// Strings come without quotes and other values as JSON text, so 5 becomes "5". Invalid UTF-8 is
// replaced, where a plain `dump` would throw.
std::string fieldText(const nlohmann::json& v)
{
    if (v.is_string())
        return v.get<std::string>();
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string textOr(const nlohmann::json& fields, const char* key)
{
    auto it = fields.find(key);
    return it != fields.end() ? fieldText(*it) : std::string();
}

} // namespace

// Built from the configuration at first use. The reference holds only until `setSharedManager`
// puts another client in.
myNetWork& myNetWork::sharedManager()
{
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    if (!g_shared)
        g_shared = std::make_shared<myNetWork>(*sdkConfig(), std::make_shared<CurlTransport>());
    return *g_shared;
}

// Passing null makes the next `sharedManager` call build a new client.
void myNetWork::setSharedManager(std::shared_ptr<myNetWork> client)
{
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    g_shared = std::move(client);
}

myNetWork::myNetWork(const SdkConfig& config, std::shared_ptr<I_HttpTransport> transport)
    : transport_(std::move(transport)), appID_(config.appId), appKey_(config.appKey)
{
    if (appID_.empty())
        sdkLog("Error:AppID is nil");
    if (appKey_.empty())
        sdkLog("Error:appKey is nil");
    if (config.debug || config.apiUrls.empty())
        arrayHostUrl_.assign(3, config.apiTestUrl);
    else
        arrayHostUrl_ = config.apiUrls;
    apiUrl_ = arrayHostUrl_[0];
}

// Moves to the next base URL and returns true when it has wrapped round to the first. With three
// URLs, index 0 goes to 1 and 1 to 2, both false; 2 goes back to 0 and returns true.
bool myNetWork::shouldHostResolveStop()
{
    const std::int64_t n = static_cast<std::int64_t>(arrayHostUrl_.size());
    const std::int64_t i = indexHostUrl_;
    indexHostUrl_ = (i + 1) % n;
    apiUrl_ = arrayHostUrl_[static_cast<std::size_t>(indexHostUrl_)];
    return i + 1 == n;
}

// The order of key, id and escaped data is part of the signature.
std::string myNetWork::getMD5(const std::string& escaped) const { return encrypto::md5(appKey_ + appID_ + escaped); }

// Works on a copy, so the added "version" is in the signed data but not in the caller's fields.
// The digest covers the escaped text, not the raw JSON.
myNetWork::Signed myNetWork::signFields(const Fields& fields) const
{
    Fields d = fields.is_object() ? fields : Fields::object();
    const std::string method = textOr(d, "method");
    d["version"] = kVersion;
    d["method"] = method;
    Signed s;
    s.json = d.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    s.data = Utils::encodeToPercentEscapeString(s.json);
    s.sign = getMD5(s.data);
    return s;
}

// Escapes keys and values: {"b": 2, "a": "x y"} gives "a=x%20y&b=2".
std::string myNetWork::formEncode(const Fields& fields)
{
    std::string out;
    if (!fields.is_object())
        return out;
    for (auto it = fields.begin(); it != fields.end(); ++it) { // nlohmann's objects iterate in key order
        if (!out.empty())
            out += '&';
        out += UrlEncodeDecode::URLEncodedString(it.key());
        out += '=';
        out += UrlEncodeDecode::URLEncodedString(fieldText(it.value()));
    }
    return out;
}

// `s.data` is already escaped and goes in as it is. The caller's fields then follow a second time
// as plain parameters, with "path" and "method" among them if given.
std::string myNetWork::getUrl(const Fields& fields) const
{
    const Fields f = fields.is_object() ? fields : Fields::object();
    const Signed s = signFields(f);
    std::string url = apiUrl_ + textOr(f, "path") + "?appid=" + Utils::encodeToPercentEscapeString(appID_) +
                      "&data=" + s.data + "&sign=" + s.sign;
    const std::string own = formEncode(f);
    if (!own.empty())
        url += "&" + own;
    return url;
}

std::optional<nlohmann::json> myNetWork::dictionaryWithJsonString(const std::string& text)
{
    auto j = parseJson(text);
    if (!j) {
        sdkLog("json解析失败：the reply is no JSON text, or nested too deep");
        return std::nullopt;
    }
    // Valid JSON that is no object, such as an array, is refused too, but without a log line.
    if (!j->is_object())
        return std::nullopt;
    return j;
}

std::int64_t myNetWork::codeOf(const nlohmann::json& reply)
{
    auto it = reply.find("code");
    if (it == reply.end())
        return 0;
    // A code out of range reads as no code: a failed request.
    return jsonInteger(*it).value_or(0);
}

std::string myNetWork::codeText(std::int64_t code)
{
    // The shared texts win; the cases below are reached only for codes they do not cover.
    if (auto shared = sharedReplyText(code))
        return *shared;
    switch (code) {
    case 5:
        return tr("token不存在");
    case 6:
        return tr("token过期");
    case 7:
        return tr("虚拟物品不存在");
    default:
        return otherErrorText(code);
    }
}

void myNetWork::networkWithGetParam(Fields fields, FinishBlock finish, FailureBlock failure)
{
    send(Kind::Get, std::move(fields), std::move(finish), std::move(failure), Attempts{});
}

void myNetWork::networkWithLoadingWithGetParam(Fields fields, FinishBlock finish, FailureBlock failure)
{
    send(Kind::LoadingGet, std::move(fields), std::move(finish), std::move(failure), Attempts{});
}

void myNetWork::networkWithPostParam(Fields fields, FinishBlock finish, FailureBlock failure)
{
    send(Kind::Post, std::move(fields), std::move(finish), std::move(failure), Attempts{});
}

void myNetWork::send(Kind kind, Fields fields, FinishBlock finish, FailureBlock failure, Attempts attempts)
{
    if (!fields.is_object())
        fields = Fields::object();
    mMethod_ = textOr(fields, "method");
    apiPath_ = textOr(fields, "path");
    if (!configured()) {
        // Unsigned requests would only be refused: fail at once (set-up logged why).
        dispatch()->toMain([failure] {
            if (failure)
                failure({kNotConfigured, "the application id or key is missing"});
        });
        return;
    }
    HttpRequest req;
    req.timeoutMs = kTimeoutMs;
    if (kind == Kind::Post) {
        const Signed s = signFields(fields);
        // Uses the raw JSON, because `formEncode` escapes it; `s.data` would be escaped twice.
        Fields q = {{"appid", appID_}, {"data", s.json}, {"sign", s.sign}};
        req.post = true;
        req.url = apiUrl_ + apiPath_ + "/";
        req.body = formEncode(q);
        req.contentType = "application/x-www-form-urlencoded; charset=utf-8";
    } else {
        req.url = getUrl(fields);
    }
    sdkLog(std::string(req.post ? "POST " : "GET ") + apiPath_);
    if (kind == Kind::LoadingGet)
        QXWidgetLayerDesigner::GetInstance().showMessage("", nullptr);

    // The callback holds a plain `this`, so it checks this weak pointer before touching any
    // member.
    std::weak_ptr<int> alive = alive_;
    transport_->send(std::move(req), [this, alive, kind, fields, finish, failure,
                                      attempts](HttpReply reply) mutable {
        if (alive.expired())
            return;
        if (kind == Kind::LoadingGet)
            QXWidgetLayerDesigner::GetInstance().hideHUDForView(nullptr);
        if (reply.ok) {
            auto r = dictionaryWithJsonString(reply.body);
            // A reply that is no JSON object still goes to `finish`, without a value and with code
            // 0, so `finish` must check for that.
            if (finish)
                finish(r, r ? codeOf(*r) : 0);
            return;
        }
        // A name that does not resolve or a connection refused fails at once:
        // the next base URL is tried without a word, and when every one
        // tried failed so, the player is told once that there is no network.
        const bool unreachable = reply.errorCode == kHttpCannotFindHost || reply.errorCode == kHttpCannotConnect;
        // One failure of another sort clears this for the rest of the tries, and the final error
        // then keeps its own code.
        attempts.onlyUnreachable = attempts.onlyUnreachable && unreachable;
        // With no connection at all, the left side ends the request and the base URL is not moved
        // on.
        const bool last = reply.errorCode == kHttpNotConnected || shouldHostResolveStop();
        if (kind == Kind::LoadingGet && (!unreachable || last))
            QXWidgetLayerDesigner::GetInstance().showAlertViewMessage(tr("网络连接失败!"), nullptr);
        if (last) {
            NetError e{reply.errorCode, reply.errorText};
            // The code changes but the transport's error text is kept.
            if (attempts.onlyUnreachable)
                e.code = kHttpNotConnected;
            if (failure)
                failure(e);
            return;
        }
        // Builds and signs the request again, now with the new `apiUrl_`; `attempts` carries the
        // result so far.
        send(kind, fields, finish, failure, attempts);
    });
}

} // namespace sdk
