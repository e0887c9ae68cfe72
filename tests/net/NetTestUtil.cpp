/*
 * Gives the network tests a port and a frame size taken from the running system, and builds
 * message bytes, with body() resting on le32() and utf16z() on le16().
 */
#include "net/NetTestUtil.h"

#include <algorithm>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nettest {

// Binding to port 0 lets the kernel pick a free port, which getsockname() reads back; a failure of
// either gives 0.
int closedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

std::size_t stallingFrameSize()
{
    std::size_t wmemMin = 0, wmemDefault = 0, wmemMax = 4u << 20;
    std::ifstream("/proc/sys/net/ipv4/tcp_wmem") >> wmemMin >> wmemDefault >> wmemMax;
    // A 32 MiB maximum gives 2 * 32 + 4 = 68 MiB. If the file cannot be opened, the preset 4 MiB
    // gives 12, raised to the floor of 16.
    return std::min<std::size_t>(std::max<std::size_t>(16u << 20, 2 * wmemMax + (4u << 20)), 512u << 20);
}

std::string le32(int v)
{
    const unsigned u = static_cast<unsigned>(v);
    return {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
}

std::string le16(int v)
{
    const unsigned u = static_cast<unsigned>(v);
    return {char(u & 0xFF), char((u >> 8) & 0xFF)};
}

std::string bytesOf(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

std::string utf16z(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += le16(static_cast<int>(c));
    out += le16(0);
    return out;
}

// The length counts the payload alone: body(7, "ab") is 07 02 00 00 00 61 62.
std::string body(int id, const std::string& payload)
{
    return std::string(1, char(id)) + le32(static_cast<int>(payload.size())) + payload;
}

} // namespace nettest
