// The end of every successful login of the sign-in screens: the flow's toast,
// the account stored as the current one, user state 3, the message check,
// the real-name gate with the flow's level, then the end of the sign-in (or
// the real-name form pushed). Main thread only.
#pragma once

#include "sdk/login/BestViewController.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace sdk {

struct LoginFlow {
    enum class Level { QuickLogin, Login, Register, None };
    std::string toast;         // empty: none
    Level level = Level::None; // None: no gate
    bool animated = true;      // the container's dismissal
    std::int64_t userType = 0; // 0: the reply's
};

enum class LoginOutcome { SignedIn, FormShown };

// The level of the flow from the shared model (0 for None).
std::uint64_t verifyLevel(LoginFlow::Level level);

LoginOutcome completeLogin(BestViewController& screen, const nlohmann::json& reply, const LoginFlow& flow);

} // namespace sdk
