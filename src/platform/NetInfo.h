// Network information: the machine's interfaces and the local IPv4 address
// the SDK reports with its requests.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct InterfaceEntry {
    std::string name;
    bool ipv4 = false;
    bool loopback = false;
    bool up = false;
    std::string address; // dotted decimal for IPv4 entries
};

// One entry per address of every interface (getifaddrs).
std::vector<InterfaceEntry> listInterfaces();

// The address of the first IPv4 entry that is not loopback and is named
// `name`; with an empty name, of the first such entry that is up. Nothing
// when there is none.
std::optional<std::string> firstIPv4(const std::vector<InterfaceEntry>& entries, const std::string& name);

// The interface whose address the SDK reports: set here, else the
// environment's CUBECLIENT_NET_INTERFACE, else "" (the first one up).
void setNetworkInterfaceName(const std::string& name);
std::string networkInterfaceName();

// firstIPv4 of this machine for networkInterfaceName().
std::optional<std::string> localIPv4();

} // namespace platform
