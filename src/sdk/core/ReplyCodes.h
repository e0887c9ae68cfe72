// The reply-code texts every request of the publisher web API shares: codes
// 2, 3 and 4 read the same on every screen, and a code without a text of its
// own reads "其他错误,Error Code:<code>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sdk {

// "appid不存在", "签名错误" or "消息版本不匹配" for 2, 3, 4; nothing for any other code.
std::optional<std::string> sharedReplyText(std::int64_t code);

// "其他错误,Error Code:" followed by the code in decimal.
std::string otherErrorText(std::int64_t code);

} // namespace sdk
