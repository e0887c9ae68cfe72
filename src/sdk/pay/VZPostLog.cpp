/*
 * Collects the details of one purchase and posts them as a form. The constructor picks the server
 * address, setLogData stores the order, product and user, and postLogDataId builds the body from
 * them and sends it. The shared log is made on first use and keeps its address and application id
 * until resetShared drops it.
 */
#include "sdk/pay/VZPostLog.h"

#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/StoryboardFactory.h"

namespace sdk {

namespace {

std::unique_ptr<VZPostLog>& slot()
{
    static std::unique_ptr<VZPostLog> s;
    return s;
}

std::string field(const std::optional<std::string>& v)
{
    // An unset value goes out as the literal text (null), so its field still appears in the body.
    return v ? UrlEncodeDecode::URLEncodedString(*v) : std::string("(null)");
}

} // namespace

VZPostLog& VZPostLog::sharedLog()
{
    auto& s = slot();
    if (!s)
        s = std::make_unique<VZPostLog>();
    return *s;
}

void VZPostLog::resetShared() { slot().reset(); }

VZPostLog::VZPostLog(std::shared_ptr<I_HttpTransport> transport) : transport_(std::move(transport))
{
    setAppIdAndAppKey();
}

void VZPostLog::setAppIdAndAppKey()
{
    // An address already set wins, so a second call does not pick up a changed configuration.
    if (!PostLogUrl.empty())
        return;
    PostLogUrl = sdkConfig()->logUrl;
    if (PostLogUrl.empty())
        PostLogUrl = kDefaultUrl;
}

void VZPostLog::setLogData(const std::string& o, const std::string& p, const std::string& u)
{
    order = o;
    product = p;
    userId = u;
    // The id is looked up only while none is held; an empty one leaves appId unset, so the next
    // call tries again.
    if (!appId) {
        const std::string id = sdkConfig()->appId;
        if (id.empty())
            sdkLog("Error:AppID is nil");
        else
            appId = id;
    }
}

std::string VZPostLog::body(std::int64_t mark) const
{
    return "mark=" + std::to_string(mark) + "&order=" + field(order) + "&product=" + field(product) +
           "&userId=" + field(userId) + "&appId=" + field(appId);
}

void VZPostLog::postLogDataId(std::int64_t mark)
{
    if (!transport_)
        transport_ = std::make_shared<CurlTransport>();
    HttpRequest r;
    r.post = true;
    r.url = PostLogUrl;
    r.body = body(mark);
    r.contentType = "application/x-www-form-urlencoded; charset=utf-8";
    r.timeoutMs = kTimeoutMs;
    transport_->send(std::move(r), [](HttpReply) {});
}

} // namespace sdk
