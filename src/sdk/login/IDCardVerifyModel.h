// `IDCardVerifyModel`: the real-name verification levels the initialisation
// reply announces (registration, quick login, account and token login), the
// gate each sign-in path applies with them, and the verification request
// "BindIdentity". Main thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

class IDCardVerifyModel {
public:
    static IDCardVerifyModel& sharedInstance();

    // The levels live on the facade, whose initialisation sets them.
    std::uint64_t regVerifyLev() const;
    std::uint64_t qLoginVerifyLev() const;
    std::uint64_t loginVerifyLel() const;
    void setRegVerifyLev(std::uint64_t v);
    void setQLoginVerifyLev(std::uint64_t v);
    void setLoginVerifyLel(std::uint64_t v);

    enum class Gate { Through, Form };
    // After a sign-in: level 0 lets the player through; any other level asks
    // for the form unless the account is verified (isIdVerify 1). A level the
    // paths do not know counts as one that asks.
    static Gate gate(std::uint64_t level, std::int64_t isIdVerify);

    // Sends "BindIdentity" with the current account's token and
    // {"idnum", "idname"}; exactly one callback runs when a reply arrives
    // (none on a network failure). The failure callback gets the reply with
    // its "message" decoded (Utils::replaceUnicode), or the generic text
    // with the code when it has no message.
    void VerifyWithParams(const nlohmann::json& params, std::function<void()> succ,
                          std::function<void(const nlohmann::json&)> fail);

    // Back to the state at start (tests).
    void reset();
};

} // namespace sdk
