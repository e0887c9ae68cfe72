/*
 * Appends each start and account call as text to one process-wide list, with a single mutex held
 * around each access.
 */
#include "platform/Analytics.h"

#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
std::vector<std::string> g_calls;
} // namespace

void Analytics::start(const std::string& appId, const std::string& channelId)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.push_back("start " + appId + " " + channelId);
}

void Analytics::setAccount(const std::string& account)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.push_back("account " + account);
}

std::vector<std::string> Analytics::calls()
{
    // The copy is made under the lock, so callers can read it while other threads append.
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}

} // namespace platform
