// `VZPostLog`: the record of the purchase in progress (order, product, the
// signed-in account's id, the application id) and its post, with a caller's
// mark, to the publisher's pay-record server as a form POST. Every value is
// form-encoded, so an order id holding "&" or "=" stays one field. The
// answer and any failure are ignored. Main thread only.
#pragma once

#include "sdk/core/HttpTransport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace sdk {

class VZPostLog {
public:
    static constexpr const char* kDefaultUrl = "http://payrecord.sdk.invalid:8080/payrecord";
    static constexpr long kTimeoutMs = 10000;

    static VZPostLog& sharedLog();
    // Forgets the shared log (tests: the next use reads the configuration again).
    static void resetShared();

    // The transport is the SDK's libcurl one unless given.
    explicit VZPostLog(std::shared_ptr<I_HttpTransport> transport = nullptr);

    // Chooses the server: the configuration's "LOGURL", else the default.
    void setAppIdAndAppKey();
    void setLogData(const std::string& order, const std::string& product, const std::string& userId);
    void postLogDataId(std::int64_t mark);
    // The form body the post sends.
    std::string body(std::int64_t mark) const;

    std::optional<std::string> order, product, userId, appId;
    std::string PostLogUrl;

private:
    std::shared_ptr<I_HttpTransport> transport_;
};

} // namespace sdk
