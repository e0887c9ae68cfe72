/*
 * Holds the one wallet client in use, which walletClient creates on demand as the unavailable one
 * and setWalletClient replaces.
 */
#include "sdk/pay/WalletClient.h"

#include "sdk/core/Dispatch.h"

namespace sdk {

namespace {
std::shared_ptr<I_WalletClient>& slot()
{
    static std::shared_ptr<I_WalletClient> s;
    return s;
}
} // namespace

void UnavailableWalletClient::payOrder(const std::string&, const std::string&,
                                       std::function<void(const nlohmann::json&)> done)
{
    // The lambda keeps its own copy of the callback, since this call may return before it runs.
    if (done)
        dispatch()->toMain([done] { done(nlohmann::json{{"resultStatus", 4000}, {"memo", "not available"}}); });
}

std::shared_ptr<I_WalletClient> walletClient()
{
    auto& s = slot();
    if (!s)
        s = std::make_shared<UnavailableWalletClient>();
    return s;
}

// Setting null brings the unavailable client back at the next walletClient call.
void setWalletClient(std::shared_ptr<I_WalletClient> client) { slot() = std::move(client); }

} // namespace sdk
