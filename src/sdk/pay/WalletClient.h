// The external wallet payment client of the recharge centre: the page hands
// it the payment text with the scheme through which the wallet comes back to
// the app, and gets back a result dictionary with the integer "resultStatus"
// (9000 paid, 4000 failed, 6001 cancelled, 6002 network error, 8000 in
// progress). There is no wallet app on Linux: the client in use says it is
// not available, and the page tells the player so instead of starting a
// payment. Tests put a double in its place.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace sdk {

class I_WalletClient {
public:
    virtual bool isAvailable() const = 0;
    // `done` runs once, on the main thread.
    virtual void payOrder(const std::string& orderText, const std::string& fromScheme,
                          std::function<void(const nlohmann::json& result)> done) = 0;
    virtual ~I_WalletClient() = default;
};

// Linux: no wallet; a payment handed to it ends at once as failed (4000).
class UnavailableWalletClient : public I_WalletClient {
public:
    bool isAvailable() const override { return false; }
    void payOrder(const std::string&, const std::string&, std::function<void(const nlohmann::json&)> done) override;
};

std::shared_ptr<I_WalletClient> walletClient();
void setWalletClient(std::shared_ptr<I_WalletClient> client);

} // namespace sdk
