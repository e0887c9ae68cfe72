/*
 * Holds two optional "HOST:PORT" overrides as text, checked by the same parser before they are
 * stored. The globals have no lock, so set them before other threads read them.
 */
#include "platform/ServerAddress.h"

#include <cctype>

namespace platform {
namespace {

std::string g_center;
std::string g_announcement;

bool setOverride(std::string& slot, const std::string& hostPort)
{
    std::string host;
    int port = 0;
    // An empty text skips the parser and so clears the slot.
    if (!hostPort.empty() && !parseHostPort(hostPort, host, port))
        return false;
    slot = hostPort;
    return true;
}

} // namespace

bool parseHostPort(const std::string& text, std::string& host, int& port)
{
    const std::size_t colon = text.rfind(':');
    // The colon and port may take 6 characters, as in ":65535", so value stays at or below 99999
    // and cannot overflow.
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || text.size() - colon > 6)
        return false;
    int value = 0;
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    // Written only after every check, so a refused text leaves host and port untouched.
    host = text.substr(0, colon);
    port = value;
    return true;
}

bool setCenterServerOverride(const std::string& hostPort) { return setOverride(g_center, hostPort); }

bool centerServerOverride(std::string& host, int& port)
{
    return !g_center.empty() && parseHostPort(g_center, host, port);
}

bool setAnnouncementServerOverride(const std::string& hostPort) { return setOverride(g_announcement, hostPort); }

std::string announcementServerOverride() { return g_announcement; }

} // namespace platform
