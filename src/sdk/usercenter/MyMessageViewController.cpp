/*
 * Sends the signed-in player to the message page in the browser as soon as the screen loads.
 * `getWithParams` gathers the app id, the key, the base address and the stored account's token,
 * `messageUrl` turns them into a signed address, and `createUIurl` hands that to the platform's
 * opener. The outcome stays in `opened` and in the status label. The screen shows no messages
 * itself, and both its buttons pop it.
 */
#include "sdk/usercenter/MyMessageViewController.h"

#include "platform/UrlOpener.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/util/StringHashes.h"
#include "sdk/util/Utils.h"

#include <nlohmann/json.hpp>

namespace sdk {

namespace {
[[maybe_unused]] const bool kRegistered =
    (registerScreen("MyMessageViewController", [] { return std::make_shared<MyMessageViewController>(); }), true);
} // namespace

void MyMessageViewController::viewDidLoad()
{
    title = tr("我的消息");
    onTap(*this, "backButton", &MyMessageViewController::backButtonClick);
    onTap(*this, "closeButton", &MyMessageViewController::pageClose);
    getWithParams();
}

std::string MyMessageViewController::baseUrl(const std::string& clientApiUrl, const SdkConfig& config)
{
    if (!clientApiUrl.empty())
        return clientApiUrl;
    if (config.debug)
        return config.apiTestUrl;
    // `front()` on an empty list is undefined, so no production address gives an empty base. A
    // base needs its closing slash, because `messageUrl` appends the path directly.
    return config.apiUrls.empty() ? std::string() : config.apiUrls.front();
}

std::string MyMessageViewController::messageUrl(const std::string& api, const std::string& id, const std::string& key,
                                                const std::string& token, const std::string& time)
{
    const nlohmann::json params = {
        {"token", token}, {"time", time}, {"method", "45"}, {"path", "api/v1/msg/Index.ashx"}, {"version", "1000"}};
    // Bytes that are not valid UTF-8 are replaced in the dump; the default handler would throw.
    const std::string data =
        Utils::encodeToPercentEscapeString(params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // The hash covers the data in its escaped form, exactly as the address carries it, so escaping
    // has to come first. The id is hashed raw and escaped only in the address.
    const std::string sign = encrypto::md5(key + id + data);
    return api + "api/v1/msg/Index.ashx?appid=" + Utils::encodeToPercentEscapeString(id) + "&data=" + data +
           "&sign=" + sign;
}

std::string MyMessageViewController::getWithParams()
{
    auto config = sdkConfig();
    appID = config->appId;
    appKey = config->appKey;
    apiUrl = baseUrl(myNetWork::sharedManager().apiUrl(), *config);
    auto& users = VZUserData::sharedUserData();
    const std::string token = users.getUserByAccountName(users.getUserDataForStringKey("vz_accountname")).token;
    const std::string url = messageUrl(apiUrl, appID, appKey, token, Utils::getcurentTimer());
    createUIurl(url);
    return url;
}

void MyMessageViewController::createUIurl(const std::string& url)
{
    // A missing opener counts as not opened, and the label then shows the failure text.
    auto opener = platform::urlOpener();
    opened = opener && opener->open(url);
    // Only whether it opened: the address carries the token.
    sdkLog(opened ? "message page opened in the browser" : "message page could not be opened");
    if (auto l = outlet<Label>("statusLabel"))
        l->text = opened ? tr("消息已在浏览器中打开") : tr("无法打开浏览器");
}

void MyMessageViewController::backButtonClick()
{
    if (host())
        host()->pop(true);
}

void MyMessageViewController::pageClose()
{
    if (host())
        host()->pop(true);
}

} // namespace sdk
