/*
 * Small stateless helpers for the pay pages: each call reads the stored account afresh, or turns a
 * coin count or loosely typed reply value into display text or a checked integer.
 */
#include "sdk/pay/PayAccount.h"

#include "sdk/core/SdkTexts.h"
#include "sdk/util/Tools.h"
#include "sdk/util/JsonReply.h"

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

std::optional<std::int64_t> integerOf(const nlohmann::json* v)
{
    // Booleans are refused before jsonInteger sees them, so true cannot count as an amount.
    if (!v || v->is_boolean())
        return std::nullopt;
    return jsonInteger(*v);
}

} // namespace sdk::pay
