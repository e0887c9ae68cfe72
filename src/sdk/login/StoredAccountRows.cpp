/*
 * Turns a stored account record into the values and the label an account list shows, with absent
 * keys read as 0 or "".
 */
#include "sdk/login/StoredAccountRows.h"

#include "sdk/core/SdkTexts.h"

namespace sdk::accountrows {

std::int64_t intOf(const platform::PlistValue& rec, const char* key)
{
    const auto* v = rec.find(key);
    return v ? v->asInteger() : 0;
}

std::string textOf(const platform::PlistValue& rec, const char* key)
{
    const auto* v = rec.find(key);
    return v ? v->text() : std::string();
}

std::string rowLabel(const platform::PlistValue& rec)
{
    const std::string nick = textOf(rec, "vz_thirdnickname");
    // The first match wins: an account with both mobile and e-mail bound is labelled by its
    // mobile. A QQ or Weibo account without a nickname falls through to the guest label.
    if (intOf(rec, "vz_isbind") == 1)
        return tr(" 手机:") + textOf(rec, "vz_mobile");
    if (intOf(rec, "vz_isbindemail") == 1)
        return tr(" 邮箱:") + textOf(rec, "vz_email");
    if (intOf(rec, "vz_usertype") == 5 && !nick.empty())
        return "  QQ:" + nick;
    if (intOf(rec, "vz_usertype") == 4 && !nick.empty())
        return tr(" 微博:") + nick;
    return tr(" 游客:") + textOf(rec, "vz_accountname");
}

} // namespace sdk::accountrows
