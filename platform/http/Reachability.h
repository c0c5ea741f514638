#pragma once
// Whether the device can reach a network, and how. The codes are the ones the framework hands
// to scripts: 0 through a local-area network, 1 only through the carrier's data network, 2 no
// network at all. A desktop has no carrier network: any usable interface counts as a
// local-area network.

#include <string>
#include <vector>

namespace http {

enum class NetworkState : int {
    LocalAreaNetwork = 0,
    CarrierDataNetwork = 1,
    NotReachable = 2,
};

// One address of one interface, as the operating system lists it.
struct InterfaceAddress {
    std::string name;
    unsigned flags = 0;      // IFF_* bits
    int family = 0;          // AF_INET, AF_INET6, or another family (such as AF_PACKET)
    bool linkLocal = false;  // an IPv6 address that cannot leave the link (fe80::/10)
};

// The state that a list of interface addresses gives: a local-area network when some
// interface is up and running, is not the loopback and has an IPv4 address or an IPv6 address
// beyond the link; otherwise not reachable. Pure; any thread.
NetworkState NetworkStateOf(const std::vector<InterfaceAddress>& addresses);

// The addresses of this machine's interfaces now (getifaddrs); empty when they cannot be
// listed. Any thread.
std::vector<InterfaceAddress> ListInterfaceAddresses();

// NetworkStateOf(ListInterfaceAddresses()). Any thread; takes a system call, so callers that
// ask every frame should keep the answer for a while.
NetworkState GetNetworkState();

}  // namespace http
