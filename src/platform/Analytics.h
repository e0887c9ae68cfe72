// Usage analytics: the game starts it at launch with its ids; this build keeps
// the calls for inspection and sends nothing anywhere.
#pragma once

#include <string>
#include <vector>

namespace platform {

class Analytics {
public:
    static void start(const std::string& appId, const std::string& channelId);
    static void setAccount(const std::string& account);
    // The calls so far, as "start <appId> <channelId>" and "account <id>".
    static std::vector<std::string> calls();
};

} // namespace platform
