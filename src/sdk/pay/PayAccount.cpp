#include "sdk/pay/PayAccount.h"

#include "sdk/core/SdkTexts.h"
#include "sdk/util/Tools.h"

namespace sdk::pay {

VZUserInfo currentAccount()
{
    auto& users = VZUserData::sharedUserData();
    return users.getUserByAccountName(users.getUserDataForStringKey("vz_accountname"));
}

std::string shownName(const VZUserInfo& u) { return u.isBind == 1 ? u.mobile : u.accountName; }

std::string coinText(std::int64_t coins)
{
    return std::to_string(coins) + (sdkEnglish() ? " " : "") + sdkText(textkey::CurrencyName);
}

std::int64_t integerOf(const nlohmann::json* v)
{
    if (!v)
        return 0;
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    if (v->is_number_float())
        return static_cast<std::int64_t>(v->get<double>());
    if (v->is_string())
        return longLongValue(v->get<std::string>());
    return 0;
}

} // namespace sdk::pay
