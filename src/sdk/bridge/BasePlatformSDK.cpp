/*
 * Verifies logins and creates payment orders through a middleware reached over HTTP. init reads
 * the addresses and keys; _doLoginVerify sends a signed request, and its answer sets the platform
 * id and session before the callbacks run. pay signs with that platform id, so a login should come
 * first, and the order it receives is handed to _doPay. A request object keeps itself alive until
 * it is answered, and the SDK ignores answers that arrive after its own destruction.
 */
#include "sdk/bridge/BasePlatformSDK.h"

#include "sdk/core/DeviceIDTool.h"
#include "sdk/core/Screens.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/util/Base64.h"
#include "sdk/util/StringHashes.h"
#include "sdk/util/JsonReply.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

// ---- SDKUtils

std::string SDKUtils::encodeBase64String(const std::string& text) { return sdk::base64::encode(text); }

// Text that cannot be decoded gives an empty string, the same result as decoding empty text.
std::string SDKUtils::decodeBase64String(const std::string& text)
{
    return sdk::base64::decode(text).value_or(std::string());
}

std::string SDKUtils::encryptMD5String(const std::string& text) { return sdk::encrypto::md5(text); }

std::string SDKUtils::UrlEncode(const std::string& text) { return sdk::UrlEncodeDecode::URLEncodedString(text); }

std::string SDKUtils::getMac() { return sdk::DeviceIDTool::getIDFA(); }

std::string SDKUtils::getBundleId() { return "cubeclient"; }

// ---- HttpRequest

namespace {

// Created at the first call and then shared by every HttpRequest that is constructed without a
// transport of its own.
std::shared_ptr<sdk::I_HttpTransport> sharedTransport()
{
    static std::shared_ptr<sdk::I_HttpTransport> transport = std::make_shared<sdk::CurlTransport>();
    return transport;
}

// Accepts a string or a number, so an id sent as 12 or as "12" gives the same text. Missing keys
// and other types give an empty string.
std::string textOf(const nlohmann::json& obj, const char* key)
{
    auto it = obj.find(key);
    if (it == obj.end())
        return std::string();
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number())
        return it->dump();
    return std::string();
}

// A missing body, broken JSON or a value that is not an object all become an empty object, so
// callers can search for keys without further checks.
nlohmann::json parseObject(const std::string* body)
{
    if (!body)
        return nlohmann::json::object();
    auto j = sdk::parseJson(*body);
    return j && j->is_object() ? std::move(*j) : nlohmann::json::object();
}

// The base address without a trailing slash, then the fixed path.
std::string endpoint(std::string base, const char* path)
{
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + path;
}

} // namespace

HttpRequest::HttpRequest(std::shared_ptr<sdk::I_HttpTransport> transport)
    : transport_(transport ? std::move(transport) : sharedTransport())
{}

void HttpRequest::start(const std::string& url)
{
    // The address may carry a token or a signature: it is not logged.
    sdk::sdkLog("Start request");
    sdk::HttpRequest request;
    request.url = url;
    // Taking the handler out makes it good for one start and breaks the cycle in which the request
    // holds a handler that holds the request. The transport's callback now owns that reference,
    // which keeps this object alive until the answer.
    Handler done = std::move(handler);
    handler = nullptr;
    transport_->send(request, [this, done](sdk::HttpReply reply) {
        // A response with an error status still completed: its body counts.
        const bool completed = reply.ok || reply.errorCode == sdk::kHttpBadStatus;
        sdk::sdkLog(completed ? "Request success" : "Request failed!");
        if (done)
            done(completed, completed ? &reply.body : nullptr, this);
    });
}

// ---- BasePlatformSDK

BasePlatformSDK::BasePlatformSDK() { init(); }

// Besides loading the configuration it clears the listener and the session, so a listener has to
// be set after this call. initSDK resets only the platform id and the channel.
void BasePlatformSDK::init()
{
    // One middleware address per installation: the configuration file of a
    // test installation names the test middleware.
    const auto config = sdk::sdkConfig();
    loginVerifyUrl = endpoint(config->middlewareUrl, "/login");
    payRequestUrl = endpoint(config->middlewareUrl, "/pay");
    appId = config->appId;
    appKey = config->appKey;
    gameId = config->gameId;
    gameKey = config->gameKey;
    platformId.reset();
    channelId = kChannel;
    listener.reset();
    m_session.reset();
}

void BasePlatformSDK::initSDK()
{
    platformId.reset();
    channelId = kChannel;
}

void BasePlatformSDK::retryLoginVerify()
{
    // Copies, because _doLoginVerify takes references and assigns to these same two members.
    const std::string accountId = verifyAccountId_, token = verifyToken_;
    _doLoginVerify(accountId, token);
}

void BasePlatformSDK::_doLoginVerify(const std::string& accountId, const std::string& token)
{
    verifyAccountId_ = accountId;
    verifyToken_ = token;
    // The fields are joined without separators and in a fixed order, with gameKey last. The key
    // enters only the hash and is not part of the address.
    const std::string sign = SDKUtils::encryptMD5String(channelId + appId + gameId + accountId + gameKey);
    auto e = SDKUtils::UrlEncode;
    const std::string url = loginVerifyUrl + "?channel=" + e(channelId) + "&appid=" + e(appId) +
                            "&gameid=" + e(gameId) + "&uid=" + e(accountId) + "&name=&sessionid=" + e(token) +
                            "&extra=&extra2=&sign=" + e(sign);
    sdk::sdkLog("login verify");
    showLoadingView();
    auto request = std::make_shared<HttpRequest>(transport_);
    // Expires together with this object, so the handler can test it before touching this.
    std::weak_ptr<int> life = alive_;
    request->handler = [this, life, request](bool ok, const std::string* body, HttpRequest*) mutable {
        request.reset(); // the request lives until its answer
        if (!life.expired())
            onVerifyReply(ok, body);
    };
    request->start(url);
}

std::string BasePlatformSDK::makeSession(const std::string& channel, const std::string& appId,
                                         const std::string& platformId, const std::string& loginTime,
                                         const std::string& sign)
{
    // ordered_json keeps the keys in the order written here, where the plain json type would sort
    // them. The indented text is then encoded as Base64.
    nlohmann::ordered_json session = {
        {"channel", channel}, {"appid", appId},         {"platformid", platformId}, {"name", ""},
        {"avatar", ""},       {"sex", ""},              {"nick", ""},               {"logintime", loginTime},
        {"cpinfo", ""},       {"sign", sign},
    };
    return SDKUtils::encodeBase64String(session.dump(2));
}

void BasePlatformSDK::onVerifyReply(bool success, const std::string* body)
{
    hideLoadingView();
    const nlohmann::json reply = success ? parseObject(body) : nlohmann::json::object();
    // Only a code of 1 counts as success; a missing or unreadable code ends as 0 and fails.
    // contains comes first because operator[] on a const object requires the key to exist.
    if (!success || !reply.contains("code") || sdk::jsonInteger(reply["code"]).value_or(0) != 1) {
        sdk::sdkLog("登陆验证失败!!!!");
        if (listener)
            listener->onLoginFail();
        _loginVerifyFailed();
        return;
    }
    sdk::sdkLog("登陆验证成功!!!!");
    // State is filled in before any callback runs, so onConect and the listener can already start
    // a payment with the new platform id.
    platformId = textOf(reply, "platformid");
    signedInAccount = verifyAccountId_;
    m_session = makeSession(channelId, appId, *platformId, textOf(reply, "logintime"), textOf(reply, "sign"));
    // The session carries the middleware's signature: it is not logged.
    sdk::sdkLog("login success");
    if (onConect) {
        auto done = onConect; // the completion may replace itself
        done();
    }
    if (listener)
        listener->onLoginSuccess(channelId, *platformId, gameId);
    _loginVerified();
}

void BasePlatformSDK::pay(int priceFen, int count, const std::string& productIdIn, const std::string& productNameIn,
                          const std::string& cpRecord, const std::string& roleIdIn, const std::string& roleNameIn,
                          const std::string& serverIdIn)
{
    productAmount = priceFen;
    productNumber = count;
    productId = productIdIn;
    productName = productNameIn;
    roleId = roleIdIn;
    roleName = roleNameIn;
    serverId = serverIdIn;
    // Without a verified login this is empty, and the request is still sent with an empty
    // platformid.
    const std::string pid = platformId.value_or(std::string());
    const std::string sign = SDKUtils::encryptMD5String(channelId + appId + gameId + pid + productIdIn + gameKey);
    // Already URL-encoded here, since Base64 can contain +, / and =. It is appended below without
    // e(), as a second pass would turn each % into %25.
    const std::string cpinfo = SDKUtils::UrlEncode(SDKUtils::encodeBase64String(cpRecord));
    auto e = SDKUtils::UrlEncode;
    const std::string url = payRequestUrl + "?channel=" + e(channelId) + "&appid=" + e(appId) + "&gameid=" +
                            e(gameId) + "&platformid=" + e(pid) + "&productid=" + e(productIdIn) +
                            "&productcount=" + std::to_string(count) + "&originalmoney=" +
                            std::to_string(priceFen) + "&money=" + std::to_string(priceFen) + "&cpinfo=" + cpinfo +
                            "&sign=" + e(sign);
    sdk::sdkLog("payrequest");
    auto request = std::make_shared<HttpRequest>(transport_);
    std::weak_ptr<int> life = alive_;
    request->handler = [this, life, request](bool ok, const std::string* body, HttpRequest*) mutable {
        request.reset();
        if (!life.expired())
            onOrderReply(ok, body);
    };
    request->start(url);
}

void BasePlatformSDK::onOrderReply(bool success, const std::string* body)
{
    if (!success) {
        sdk::sdkLog("中间件订单获取失败");
        if (listener)
            listener->onPayFail("");
        clearPayment();
        _payOrderFailed();
        return;
    }
    const nlohmann::json reply = parseObject(body);
    // The order must be a JSON string that is not empty; a number counts as no order.
    const auto it = reply.find("order");
    const std::string got = it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
    if (got.empty()) {
        sdk::sdkLog("中间件订单获取失败!!");
        _payOrderFailed();
        return;
    }
    order = got;
    sdk::sdkLog("中间件订单获取成功 order: " + order);
    // _doPay runs before the product and role fields are cleared, so it can still read them. The
    // order, the amount and the count stay set afterwards.
    _doPay();
    clearPayment();
}

void BasePlatformSDK::clearPayment()
{
    productId.reset();
    productName.reset();
    cp.reset();
    roleId.reset();
    roleName.reset();
    serverId.reset();
}

void BasePlatformSDK::showLoadingView()
{
    // One overlay per verification, with the spinner, until the answer.
    if (auto host = sdk::screenHost())
        host->showOverlay(nullptr, "", true, 0);
}

void BasePlatformSDK::hideLoadingView()
{
    if (auto host = sdk::screenHost())
        host->hideOverlays(nullptr);
}

void BasePlatformSDK::exitSDK()
{
    // The listener hears of the exit before it is released. Answers that come later find none and
    // reach only the hooks, such as _loginVerified.
    if (listener)
        listener->onExit();
    listener.reset();
}
