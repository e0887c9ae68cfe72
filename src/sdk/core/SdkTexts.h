// The publisher's own words the SDK's screens show (its currency, its account
// brand, the titles of its agreements): "DodevResource.bundle/Texts.json" of
// the resource tree, one JSON object of texts by key, read once. A key the
// file lacks gives "" (logged once per key), so a missing table shows gaps,
// never another publisher's name.
#pragma once

#include <string>

namespace sdk {

namespace textkey {
inline constexpr const char* CurrencyName = "CurrencyName";         // the publisher currency
inline constexpr const char* AccountBrand = "AccountBrand";         // the account system's name
inline constexpr const char* AccountAgreement = "AccountAgreement"; // the account agreement's title
inline constexpr const char* ServiceAgreement = "ServiceAgreement"; // the service agreement's title
} // namespace textkey

const std::string& sdkText(const std::string& key);
// Reads the file again on the next use (tests that change the resource tree).
void reloadSdkTexts();

} // namespace sdk
