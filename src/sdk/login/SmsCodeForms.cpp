/*
 * Holds the non-template helpers of the SMS-code forms: texts for reply codes, length checks in
 * UTF-16 units and reading a text field.
 */
#include "sdk/login/SmsCodeForms.h"

#include "sdk/core/ReplyCodes.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/util/Utf16.h"

namespace sdk::smsforms {

std::string replyText(std::int64_t code, std::initializer_list<std::pair<std::int64_t, const char*>> rows,
                      const std::string& other)
{
    if (auto shared = sharedReplyText(code))
        return *shared;
    // Rows are tried in the order given, so the first of two rows with one code wins. Rows hold
    // untranslated text; `other` is returned as it came.
    for (const auto& [c, text] : rows)
        if (c == code)
            return tr(text);
    return other;
}

std::string withCode(const std::string& prefix, std::int64_t code) { return prefix + std::to_string(code); }

bool isCodeLength(const std::string& code) { return utf::utf16Length(code) == kCodeLength; }

bool isPasswordLength(const std::string& password)
{
    const std::size_t n = utf::utf16Length(password);
    return n >= 6 && n <= 16;
}

std::string fieldText(const ViewController& screen, const char* name)
{
    auto field = screen.outlet<TextField>(name);
    return field ? field->text : std::string();
}

} // namespace sdk::smsforms
