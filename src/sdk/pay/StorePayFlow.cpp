// The facade pays through the store purchase flow: registered when the program
// starts. The facade makes the flow when its initialisation is answered, and
// the flow makes the purchase helper then, so that the helper observes the
// payment queue (and settles what earlier runs left in it) before the player
// can pay for anything.
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/pay/QXIAPHelper.h"

namespace sdk {
namespace {

class IapPayFlow : public I_StorePayFlow {
public:
    IapPayFlow() { QXIAPHelper::sharedIAPHelper(); }
    void requestOrderID(const ViewControllerPtr& view, const std::string& productId,
                        const std::string& extraData) override
    {
        QXIAPHelper::sharedIAPHelper().requestOrderID(view, productId, extraData);
    }
    void reportOpenPurchases() override { QXIAPHelper::sharedIAPHelper().reportOpenPurchases(); }
    bool finishPaid(const std::string& transactionId) override
    {
        return QXIAPHelper::sharedIAPHelper().finishPaid(transactionId);
    }
};

const bool registered = [] {
    QuenrixPlatform::setDefaultStorePayFlowMaker([] { return std::make_shared<IapPayFlow>(); });
    return true;
}();

} // namespace
} // namespace sdk
