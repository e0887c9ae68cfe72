/*
 * Keeps the real-name levels and sends the verification request. The levels are not stored here:
 * getters and setters pass straight through to the platform facade, so a change made on either
 * side is seen on both. gate() is a pure decision on a level and an account's state, while
 * VerifyWithParams() takes the current account's token, sends the identity and turns the reply
 * into one of two callbacks.
 */
#include "sdk/login/IDCardVerifyModel.h"

#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/ReplyCodes.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/util/Utils.h"

namespace sdk {

IDCardVerifyModel& IDCardVerifyModel::sharedInstance()
{
    static IDCardVerifyModel model; // made once, thread-safe
    return model;
}

namespace {
QuenrixPlatform& facade() { return QuenrixPlatform::sharedUserData(); }
} // namespace

// The facade side is handled as signed, this side as unsigned: a level of -1 would come out as a
// huge number, which gate() treats like any other nonzero level.
std::uint64_t IDCardVerifyModel::regVerifyLev() const { return static_cast<std::uint64_t>(facade().regVerifyLev); }
std::uint64_t IDCardVerifyModel::qLoginVerifyLev() const
{
    return static_cast<std::uint64_t>(facade().qLoginVerifyLev);
}
std::uint64_t IDCardVerifyModel::loginVerifyLel() const
{
    return static_cast<std::uint64_t>(facade().loginVerifyLev);
}
void IDCardVerifyModel::setRegVerifyLev(std::uint64_t v) { facade().regVerifyLev = static_cast<std::int64_t>(v); }
void IDCardVerifyModel::setQLoginVerifyLev(std::uint64_t v)
{
    facade().qLoginVerifyLev = static_cast<std::int64_t>(v);
}
void IDCardVerifyModel::setLoginVerifyLel(std::uint64_t v)
{
    facade().loginVerifyLev = static_cast<std::int64_t>(v);
}
void IDCardVerifyModel::reset()
{
    setRegVerifyLev(0);
    setQLoginVerifyLev(0);
    setLoginVerifyLel(0);
}

// Level 2 with isIdVerify 0 gives Form, and with isIdVerify 1 Through. An isIdVerify of 2 still
// gives Form, as 1 alone counts as verified.
IDCardVerifyModel::Gate IDCardVerifyModel::gate(std::uint64_t level, std::int64_t isIdVerify)
{
    if (level == 0 || isIdVerify == 1)
        return Gate::Through;
    return Gate::Form;
}

void IDCardVerifyModel::VerifyWithParams(const nlohmann::json& params, std::function<void()> succ,
                                         std::function<void(const nlohmann::json&)> fail)
{
    // A missing or non-text value becomes an empty string and is sent as such; checking the input
    // is left to the caller.
    auto text = [&](const char* key) {
        auto it = params.is_object() ? params.find(key) : params.end();
        return it != params.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto& users = VZUserData::sharedUserData();
    const std::string token =
        users.getUserByAccountName(users.getUserDataForStringKey("vz_accountname")).token;
    nlohmann::json request = {{"token", token},
                              {"idcardnum", text("idnum")},
                              {"idcardname", text("idname")},
                              {"method", "50"},
                              {"path", "api/v1/BindIdentity.ashx"}};
    myNetWork::sharedManager().networkWithLoadingWithGetParam(
        std::move(request),
        [succ, fail](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            // Success depends on the code alone; the body is not looked at.
            if (code == 1) {
                if (succ)
                    succ();
                return;
            }
            // The reply is const, so the message is replaced in a copy. A missing or non-object
            // reply becomes an empty object, which lets the failure callback count on a "message"
            // in every case.
            nlohmann::json copy = reply && reply->is_object() ? *reply : nlohmann::json::object();
            auto it = copy.find("message");
            copy["message"] = it != copy.end() && it->is_string() ? Utils::replaceUnicode(it->get<std::string>())
                                                                  : otherErrorText(code);
            if (fail)
                fail(copy);
        },
        [](const NetError&) {});
}

} // namespace sdk
