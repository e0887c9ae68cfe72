/*
 * Lists the addresses of the machine's interfaces and picks the IPv4 address to report. localIPv4
 * takes a fresh list on each call and passes it to firstIPv4 with the chosen interface name, which
 * comes from a mutex-guarded setting or else from the environment.
 */
#include "platform/NetInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
// Empty until a name is set. Setting "" is a choice as well: it keeps the environment from being
// asked.
std::optional<std::string> g_interfaceName;

} // namespace

std::vector<InterfaceEntry> listInterfaces()
{
    std::vector<InterfaceEntry> entries;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return entries;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        InterfaceEntry e;
        e.name = a->ifa_name ? a->ifa_name : "";
        e.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        e.up = (a->ifa_flags & IFF_UP) != 0;
        // An interface may come without an address, so the pointer is tested first; such an entry
        // is still listed, with ipv4 false.
        e.ipv4 = a->ifa_addr && a->ifa_addr->sa_family == AF_INET;
        if (e.ipv4) {
            char text[INET_ADDRSTRLEN] = {0};
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                e.address = text;
            else
                e.ipv4 = false;
        }
        entries.push_back(std::move(e));
    }
    ::freeifaddrs(list);
    return entries;
}

std::optional<std::string> firstIPv4(const std::vector<InterfaceEntry>& entries, const std::string& name)
{
    for (const auto& e : entries) {
        if (!e.ipv4 || e.loopback)
            continue;
        // A named interface is taken even when it is down; the up flag decides only when no name
        // is given.
        if (name.empty() ? e.up : e.name == name)
            return e.address;
    }
    return std::nullopt;
}

void setNetworkInterfaceName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_interfaceName = name;
}

std::string networkInterfaceName()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_interfaceName)
            return *g_interfaceName;
    }
    const char* env = std::getenv("CUBECLIENT_NET_INTERFACE");
    return env ? env : "";
}

std::optional<std::string> localIPv4() { return firstIPv4(listInterfaces(), networkInterfaceName()); }

} // namespace platform
