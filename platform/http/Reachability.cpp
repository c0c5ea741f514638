/*
 * Turns the operating system's interface list into a single reachability answer. GetNetworkState
 * takes a new snapshot on each call and passes it to a decision function that makes no system call
 * itself, so the rules also work on lists built by hand.
 */
#include "platform/http/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <utility>

namespace http {

NetworkState NetworkStateOf(const std::vector<InterfaceAddress>& addresses) {
    constexpr unsigned kUsable = IFF_UP | IFF_RUNNING;
    for (const InterfaceAddress& address : addresses) {
        // Both bits must be set: an interface that is up but not running gives a masked value
        // other than kUsable and is skipped.
        if ((address.flags & kUsable) != kUsable || (address.flags & IFF_LOOPBACK) != 0) continue;
        if (address.family == AF_INET) return NetworkState::LocalAreaNetwork;
        if (address.family == AF_INET6 && !address.linkLocal) {
            return NetworkState::LocalAreaNetwork;
        }
    }
    return NetworkState::NotReachable;
}

std::vector<InterfaceAddress> ListInterfaceAddresses() {
    std::vector<InterfaceAddress> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return result;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        InterfaceAddress address;
        address.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        address.flags = entry->ifa_flags;
        // An interface without an address has a null ifa_addr. AF_UNSPEC then matches neither IP
        // family, which also keeps the IPv6 branch below from reading through the null pointer.
        address.family = entry->ifa_addr != nullptr ? entry->ifa_addr->sa_family : AF_UNSPEC;
        if (address.family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            address.linkLocal = IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr);
        }
        result.push_back(std::move(address));
    }
    ::freeifaddrs(list);
    return result;
}

NetworkState GetNetworkState() {
    return NetworkStateOf(ListInterfaceAddresses());
}

}  // namespace http
