// libFuzzer target: the SDK's readers of texts from the publisher's servers
// and of its stored files. The first byte picks one: 0 Base64 (decoded, and
// re-encoded when it decodes), 1 a reply text read as JSON, 2 markup
// stripping and the emoji and special-character filters, 3 Unicode escapes,
// 4 the validators, 5 a property list. The rest is the input.
#include "platform/PropertyList.h"
#include "sdk/util/Base64.h"
#include "sdk/util/TextFilters.h"
#include "sdk/util/Utils.h"
#include "sdk/util/Validators.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
    case 0:
        if (auto bytes = sdk::base64::decode(text)) {
            // What decodes encodes to the same bytes again.
            if (sdk::base64::decode(sdk::base64::encode(*bytes)) != bytes)
                std::abort();
        }
        sdk::Utils::textFromBase64String(text);
        break;
    case 1:
        sdk::Tools::getResponseDictionary(text);
        break;
    case 2:
        sdk::Tools::filtration(text, text);
        sdk::Extension::containsEmoji(text);
        sdk::Extension::deleteSpecialChar(text);
        sdk::Tools::isIncludeSpecialCharact(text);
        break;
    case 3:
        sdk::Utils::replaceUnicode(text);
        break;
    case 4:
        sdk::Tools::validateEmail(text);
        sdk::Tools::isMobile(text);
        sdk::Tools::isVaildUserName(text);
        sdk::Tools::isValidIdCardNUm(text);
        sdk::Tools::isValidIdCardName(text);
        sdk::Tools::isChineseWord(text);
        sdk::Tools::isPureInt(text);
        break;
    case 5:
        if (auto v = platform::parsePlist(text)) {
            // What reads writes back and reads as the same tree.
            if (platform::parsePlist(platform::plistToBinary(*v)) != v)
                std::abort();
        }
        break;
    }
    return 0;
}
