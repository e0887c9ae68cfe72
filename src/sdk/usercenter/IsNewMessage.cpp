#include "sdk/usercenter/IsNewMessage.h"

#include "sdk/core/NotificationCenter.h"
#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/ReplyCodes.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"

namespace sdk {

std::string IsNewMessage::failureText(std::int64_t code)
{
    if (auto shared = sharedReplyText(code))
        return *shared;
    switch (code) {
    case 5:
        return tr("token不存在");
    case 6:
        return tr("token过期");
    default:
        return otherErrorText(code);
    }
}

void IsNewMessage::isMessage()
{
    auto& users = VZUserData::sharedUserData();
    const std::string name = users.getUserDataForStringKey("vz_accountname");
    nlohmann::json request = {{"token", users.getUserByAccountName(name).token},
                              {"method", "44"},
                              {"path", "api/v1/GetHasMsg.ashx"}};
    myNetWork::sharedManager().networkWithGetParam(
        std::move(request),
        [name](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            if (code != 1) {
                QXWidgetLayerDesigner::GetInstance().SimpleDialog(failureText(code));
                return;
            }
            std::int64_t hasmsg = 0;
            if (auto it = reply->find("hasmsg"); it != reply->end()) {
                nlohmann::json probe = {{"code", *it}};
                hasmsg = myNetWork::codeOf(probe); // numbers and numeric texts alike
            }
            sdkLog(hasmsg == 1 ? "有新消息啊!" : "没有新消息!");
            VZUserData::sharedUserData().setUserDataForLocalDataIntegerKey(name, "vz_msg",
                                                                          hasmsg == 1 ? kUnread : kNone, "");
            NotificationCenter::defaultCenter().post(kNotification);
        },
        [](const NetError&) {});
}

} // namespace sdk
