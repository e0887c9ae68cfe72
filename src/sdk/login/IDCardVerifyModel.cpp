#include "sdk/login/IDCardVerifyModel.h"

#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/ReplyCodes.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/util/Tools.h"
#include "sdk/util/Utf16.h"
#include "sdk/util/JsonReply.h"

namespace sdk {

namespace {

std::optional<std::uint64_t> levelOf(const nlohmann::json& v)
{
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>();
    if (auto n = jsonInteger(v))
        return static_cast<std::uint64_t>(*n);
    return std::nullopt;
}

} // namespace

IDCardVerifyModel& IDCardVerifyModel::sharedInstance()
{
    static IDCardVerifyModel model; // made once, thread-safe
    return model;
}

void IDCardVerifyModel::setFromInitReply(const nlohmann::json& reply)
{
    if (!reply.is_object())
        return;
    auto take = [&](const char* key, std::uint64_t& level) {
        auto it = reply.find(key);
        if (it == reply.end())
            return;
        if (auto v = levelOf(*it))
            level = *v;
    };
    std::uint64_t reg = regVerifyLev(), quick = qLoginVerifyLev(), login = loginVerifyLel();
    take("regverifylevel", reg);
    take("quickloginverifylevel", quick);
    take("loginverifylevel", login);
    setRegVerifyLev(reg);
    setQLoginVerifyLev(quick);
    setLoginVerifyLel(login);
}

namespace {
QuenrixPlatform& facade() { return QuenrixPlatform::sharedUserData(); }
} // namespace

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

IDCardVerifyModel::Gate IDCardVerifyModel::gate(std::uint64_t level, std::int64_t isIdVerify)
{
    if (level == 0 || isIdVerify == 1)
        return Gate::Through;
    return Gate::Form;
}

void IDCardVerifyModel::VerifyWithParams(const nlohmann::json& params, std::function<void()> succ,
                                         std::function<void(const nlohmann::json&)> fail)
{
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
            if (code == 1) {
                if (succ)
                    succ();
                return;
            }
            nlohmann::json copy = reply && reply->is_object() ? *reply : nlohmann::json::object();
            std::optional<std::string> message;
            if (auto it = copy.find("message"); it != copy.end() && it->is_string())
                message = replaceUnicode(it->get<std::string>());
            copy["message"] = message ? *message : otherErrorText(code);
            if (fail)
                fail(copy);
        },
        [](const NetError&) {});
}

std::optional<std::string> IDCardVerifyModel::replaceUnicode(std::string_view text)
{
    auto units = utf::toUtf16(text);
    if (!units)
        return std::nullopt;
    const std::u16string& u = *units;
    std::u16string out;
    out.reserve(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (u[i] == '\\' && i + 1 < u.size() && (u[i + 1] == 'u' || u[i + 1] == 'U')) {
            if (i + 5 >= u.size())
                return std::nullopt;
            unsigned value = 0;
            for (std::size_t k = i + 2; k < i + 6; ++k) {
                const int d = hexDigitValue(u[k]);
                if (d < 0)
                    return std::nullopt;
                value = value * 16 + static_cast<unsigned>(d);
            }
            out += static_cast<char16_t>(value);
            i += 5;
            continue;
        }
        out += u[i];
    }
    // Every surrogate must be one half of a pair.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char16_t c = out[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= out.size() || out[i + 1] < 0xDC00 || out[i + 1] > 0xDFFF)
                return std::nullopt;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
    }
    std::string s = utf::fromUtf16(out);
    std::string result;
    result.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 4, "\\r\\n") == 0) {
            result += '\n';
            i += 3;
        } else {
            result += s[i];
        }
    }
    return result;
}

} // namespace sdk
