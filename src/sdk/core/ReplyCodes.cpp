/*
 * Looks reply-code texts up through tr on each call; a caller can fall back to otherErrorText when
 * sharedReplyText returns nullopt.
 */
#include "sdk/core/ReplyCodes.h"

#include "sdk/core/SdkTexts.h"

namespace sdk {

std::optional<std::string> sharedReplyText(std::int64_t code)
{
    switch (code) {
    case 2:
        return tr("appid不存在");
    case 3:
        return tr("签名错误");
    case 4:
        return tr("消息版本不匹配");
    default:
        return std::nullopt;
    }
}

std::string otherErrorText(std::int64_t code) { return tr("其他错误,Error Code:") + std::to_string(code); }

} // namespace sdk
