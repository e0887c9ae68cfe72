// The texts of the SDK's screens in the game's language (the option
// "language" of user_option.xml, as the engine block carries it: Chinese, or
// English for "en"): "DodevResource.bundle/Texts.json" of the resource tree,
// read once. Its "words" are the publisher's own words (its currency, its
// account brand, the titles of its agreements) by key, each with a Chinese
// and an English row; its "texts" give the English row of every Chinese text
// the screens show (scene files and code alike), keyed by the Chinese text.
// A word the file lacks gives "" (logged once per key), so a missing table
// shows gaps, never another publisher's name; a text without an English row
// stays Chinese. Texts from the publisher's server never pass through here.
#pragma once

#include <string>

namespace sdk {

namespace textkey {
inline constexpr const char* CurrencyName = "CurrencyName";         // the publisher currency
inline constexpr const char* AccountBrand = "AccountBrand";         // the account system's name
inline constexpr const char* AccountAgreement = "AccountAgreement"; // the account agreement's title
inline constexpr const char* ServiceAgreement = "ServiceAgreement"; // the service agreement's title
} // namespace textkey

// Whether the text has a Chinese letter (or Chinese punctuation); texts
// without one (numbers, names, marks such as "×") read alike in both languages.
bool hasChineseLetter(const std::string& text);
// True when the game runs in English.
bool sdkEnglish();
// The publisher's word of that key in the game's language.
const std::string& sdkText(const std::string& key);
// A text of the screens in the game's language: the Chinese text itself, or
// in English its English row (the Chinese text when the table has none). A
// format's conversions stand in both rows alike; "{Key}" in either row
// stands for the publisher's word of that key.
std::string tr(const std::string& chinese);
// The same with "{0}" in the text filled with `value` (a number, a name).
std::string tr(const std::string& chinese, const std::string& value);
// Reads the file again on the next use (tests that change the resource tree).
void reloadSdkTexts();

} // namespace sdk
