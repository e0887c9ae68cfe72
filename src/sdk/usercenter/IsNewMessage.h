// `IsNewMessage`: after each sign-in, asks the web API ("GetHasMsg") whether
// the signed-in account has unread messages, keeps the answer on the stored
// account ("vz_msg": 60 unread, 61 none) and posts "tongzhiIsNewMessage".
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace sdk {

class IsNewMessage {
public:
    static constexpr const char* kNotification = "tongzhiIsNewMessage";
    static constexpr std::int64_t kUnread = 60;
    static constexpr std::int64_t kNone = 61;

    static void isMessage();
    // The notice a refused check shows.
    static std::string failureText(std::int64_t code);
};

} // namespace sdk
