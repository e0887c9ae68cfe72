/*
 * Gets site addresses from the server and opens web pages through the platform's URL opener.
 * requestSiteAddress fetches and decodes one address; FeedbackSite::open adds the player's game
 * details to it as a query and opens the result. openWebPage takes a ready address and shows a
 * loading message on the page while it opens.
 */
#include "sdk/usercenter/FeedbackSite.h"

#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/myNetWork.h"
#include "sdk/util/Utils.h"

#include "platform/UrlOpener.h"

namespace sdk {

namespace {

std::string valueText(const nlohmann::json& v)
{
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_null())
        return "";
    // Numbers, booleans and nested values become their JSON text, so the number 12 gives 12.
    return v.dump();
}

} // namespace

void requestSiteAddress(const char* type, bool withVersion, std::function<void(const std::string& url)> done,
                        std::function<void()> failed)
{
    nlohmann::json fields = {{"type", type}, {"method", "34"}, {"path", "api/v1/AppWebSite.ashx"}};
    if (withVersion)
        fields["version"] = myNetWork::kVersion;
    myNetWork::sharedManager().networkWithGetParam(
        std::move(fields),
        [done](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            // Any code but 1 ends here with neither callback run; failed is for transfer errors
            // only.
            if (code != 1 || !reply)
                return;
            std::string url;
            // A missing, non-text or undecodable address becomes an empty one, and done still runs
            // with it.
            if (auto it = reply->find("url"); it != reply->end() && it->is_string())
                url = Utils::textFromBase64String(it->get<std::string>()).value_or("");
            if (done)
                done(url);
        },
        [failed](const NetError&) {
            if (failed)
                failed();
        });
}

std::string FeedbackSite::withGameUserInfo(const std::string& url, const std::optional<nlohmann::json>& info)
{
    if (!info || !info->is_object())
        return url;
    auto v = [&](const char* key) {
        auto it = info->find(key);
        // A missing key keeps its parameter in the query, with an empty value.
        return Utils::encodeToPercentEscapeString(it == info->end() ? std::string() : valueText(*it));
    };
    return url + "?pid=" + v("pid") + "&ptid=0&stid=0&gid=" + v("gid") + "&gsid=" + v("gsid") + "&rid=" + v("rid") +
           "&rname=" + v("rname") + "&rnamecode=utf8";
}

void FeedbackSite::open()
{
    requestSiteAddress(
        site::kFeedback, true,
        [](const std::string& url) {
            // The game details are read when the reply arrives, not when open was called.
            const std::string address = withGameUserInfo(url, QuenrixPlatform::sharedUserData().gameUserInfo);
            if (!platform::urlOpener()->open(address))
                sdkLog("feedback site not opened");
        },
        [] { QXWidgetLayerDesigner::GetInstance().showAlertViewMessage(tr("网络访问出错!"), nullptr); });
}

bool openWebPage(const std::string& url, const View* page, std::function<void()> onFail)
{
    // False is returned only for a refused address; an opener that fails is reported through
    // onFail, and the answer is still true.
    if (!platform::isOpenableUrl(url)) {
        sdkLog("web page address refused");
        return false;
    }
    auto& looks = QXWidgetLayerDesigner::GetInstance();
    looks.showMessage(tr("正在加载.."), page);
    if (platform::urlOpener()->open(url)) {
        looks.hideHUDForView(page);
    } else if (onFail) {
        // Runs with the loading message still showing, as only a successful opening hides it here.
        onFail();
    }
    return true;
}

} // namespace sdk
