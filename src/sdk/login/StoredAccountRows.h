// Reading a stored account record ("userData.plist") for the sign-in screens'
// account lists.
#pragma once

#include "platform/PropertyList.h"

#include <cstdint>
#include <string>

namespace sdk::accountrows {

// The record's value of `key`: 0 or "" when absent.
std::int64_t intOf(const platform::PlistValue& rec, const char* key);
std::string textOf(const platform::PlistValue& rec, const char* key);

// A list row's label by how the account is bound: mobile, e-mail, QQ, Weibo,
// else the guest account's name.
std::string rowLabel(const platform::PlistValue& rec);

} // namespace sdk::accountrows
