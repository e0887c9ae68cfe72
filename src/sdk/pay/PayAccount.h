// What the pay pages share: the signed-in account, its shown name and the
// code texts of the balance request.
#pragma once

#include "sdk/core/VZUserData.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sdk::pay {

// The stored account of the name under "vz_accountname" (empty when none).
VZUserInfo currentAccount();
// Its mobile when bound, else its account name.
std::string shownName(const VZUserInfo& u);
// "%ld" and the publisher currency's name.
std::string coinText(std::int64_t coins);
// The integer of a reply value: numbers within range, and texts by their
// leading integer; nothing for a missing, out-of-range or other value.
std::optional<std::int64_t> integerOf(const nlohmann::json* v);

} // namespace sdk::pay
