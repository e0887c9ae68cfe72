#include "sdk/core/ReplyCodes.h"

namespace sdk {

std::optional<std::string> sharedReplyText(std::int64_t code)
{
    switch (code) {
    case 2:
        return "appid不存在";
    case 3:
        return "签名错误";
    case 4:
        return "消息版本不匹配";
    default:
        return std::nullopt;
    }
}

std::string otherErrorText(std::int64_t code) { return "其他错误,Error Code:" + std::to_string(code); }

} // namespace sdk
