// The facade pays through the store purchase flow: registered when the program starts.
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/pay/QXIAPHelper.h"

namespace sdk {
namespace {

class IapPayFlow : public I_StorePayFlow {
public:
    void requestOrderID(const ViewControllerPtr& view, const std::string& productId,
                        const std::string& extraData) override
    {
        QXIAPHelper::sharedIAPHelper().requestOrderID(view, productId, extraData);
    }
};

const bool registered = [] {
    QuenrixPlatform::setDefaultStorePayFlowMaker([] { return std::make_shared<IapPayFlow>(); });
    return true;
}();

} // namespace
} // namespace sdk
