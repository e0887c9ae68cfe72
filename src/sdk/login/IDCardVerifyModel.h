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
    // The three levels from a successful initialisation reply: each key that
    // is present sets its level ("regverifylevel", "quickloginverifylevel",
    // "loginverifylevel"); a missing one leaves it.
    void setFromInitReply(const nlohmann::json& reply);

    enum class Gate { Through, Form };
    // After a sign-in: level 0 lets the player through; any other level asks
    // for the form unless the account is verified (isIdVerify 1). A level the
    // paths do not know counts as one that asks.
    static Gate gate(std::uint64_t level, std::int64_t isIdVerify);

    // Sends "BindIdentity" with the current account's token and
    // {"idnum", "idname"}; exactly one callback runs when a reply arrives
    // (none on a network failure). The failure callback gets the reply with
    // its "message" decoded, or the generic text with the code when it has
    // none that decodes.
    void VerifyWithParams(const nlohmann::json& params, std::function<void()> succ,
                          std::function<void(const nlohmann::json&)> fail);

    // Decodes the server's "\uXXXX" (and "\UXXXX") escapes, surrogate pairs
    // joined, then turns each literal "\r\n" into a line feed. Nothing when
    // an escape is malformed, a surrogate stands alone or the text is no UTF-8.
    static std::optional<std::string> replaceUnicode(std::string_view text);

    // Back to the state at start (tests).
    void reset();
};

} // namespace sdk
