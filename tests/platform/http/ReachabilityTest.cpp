/*
 * Tests how the network state is worked out from a list of interface addresses. The table passes
 * hand-made lists, so it covers combinations that the test machine may not have. The last test
 * takes the live answer and compares it with a second look at the kernel through ioctl. That
 * comparison runs one way only, since the helper sees IPv4 alone while the state may also rest on
 * a global IPv6 address.
 */
#include "platform/http/Reachability.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace http {
namespace {

// Both bits must be set, so a masked value is compared with the whole mask: IFF_UP is 0x1 and
// IFF_RUNNING 0x40, and an interface with 0x1 alone fails against 0x41.
constexpr unsigned kUpRunning = IFF_UP | IFF_RUNNING;

struct StateCase {
    const char* name;
    std::vector<InterfaceAddress> addresses;
    NetworkState expected;
};

class HttpNetworkStateOfTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(HttpNetworkStateOfTest, UsableNonLoopbackInterfaceMeansLocalAreaNetwork) {
    EXPECT_EQ(NetworkStateOf(GetParam().addresses), GetParam().expected);
}

// The last field of an address marks it as link-local and decides between the two IPv6 cases: the
// same eth0 counts with false and not with true. An AF_PACKET entry carries no IP address, so it
// does not count even on a running interface.
INSTANTIATE_TEST_SUITE_P(
    Interfaces, HttpNetworkStateOfTest,
    ::testing::Values(StateCase{"None", {}, NetworkState::NotReachable},
                      StateCase{"LoopbackOnly",
                                {{"lo", kUpRunning | IFF_LOOPBACK, AF_INET, false},
                                 {"lo", kUpRunning | IFF_LOOPBACK, AF_INET6, false}},
                                NetworkState::NotReachable},
                      StateCase{"EthernetWithIpv4",
                                {{"eth0", kUpRunning, AF_INET, false}},
                                NetworkState::LocalAreaNetwork},
                      StateCase{"EthernetWithGlobalIpv6",
                                {{"eth0", kUpRunning, AF_INET6, false}},
                                NetworkState::LocalAreaNetwork},
                      StateCase{"LinkLocalIpv6Only",
                                {{"eth0", kUpRunning, AF_INET6, true}},
                                NetworkState::NotReachable},
                      StateCase{"NoAddressOnlyLinkLayer",
                                {{"eth0", kUpRunning, AF_PACKET, false}},
                                NetworkState::NotReachable},
                      StateCase{"UpButNotRunning",
                                {{"eth0", IFF_UP, AF_INET, false}},
                                NetworkState::NotReachable},
                      StateCase{"RunningButDown",
                                {{"eth0", IFF_RUNNING, AF_INET, false}},
                                NetworkState::NotReachable},
                      StateCase{"OneUsableAmongOthers",
                                {{"lo", kUpRunning | IFF_LOOPBACK, AF_INET, false},
                                 {"wlan0", IFF_UP, AF_INET, false},
                                 {"eth1", kUpRunning, AF_INET, false}},
                                NetworkState::LocalAreaNetwork}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(HttpNetworkStateTest, CodesAreTheScriptFacingOnes) {
    EXPECT_EQ(static_cast<int>(NetworkState::LocalAreaNetwork), 0);
    EXPECT_EQ(static_cast<int>(NetworkState::CarrierDataNetwork), 1);
    EXPECT_EQ(static_cast<int>(NetworkState::NotReachable), 2);
}

// Asks the kernel by another route (SIOCGIFCONF lists the IPv4 interfaces) whether some
// non-loopback interface is up and running with an IPv4 address.
bool KernelListsUsableIpv4Interface() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Without a socket the answer is false, which makes the caller skip its comparison instead of
    // failing.
    if (fd < 0) return false;
    std::vector<ifreq> requests(64);
    ifconf config{};
    // Going in, this is the buffer size in bytes, room for 64 entries. The kernel overwrites it
    // with the number of bytes it filled, from which the entry count is derived.
    config.ifc_len = static_cast<int>(requests.size() * sizeof(ifreq));
    config.ifc_req = requests.data();
    bool usable = false;
    if (::ioctl(fd, SIOCGIFCONF, &config) == 0) {
        const auto count = static_cast<std::size_t>(config.ifc_len) / sizeof(ifreq);
        for (std::size_t i = 0; i < count; ++i) {
            // A copy, because the ioctl writes the flags into the same union that holds the
            // address; the name in it selects the interface.
            ifreq flags = requests[i];
            if (::ioctl(fd, SIOCGIFFLAGS, &flags) != 0) continue;
            // ifr_flags is a signed short. Going through unsigned short keeps a set top bit from
            // spreading: 0x8041 stays 0x8041 instead of becoming 0xFFFF8041.
            const unsigned bits = static_cast<unsigned short>(flags.ifr_flags);
            if ((bits & kUpRunning) == kUpRunning && (bits & IFF_LOOPBACK) == 0) usable = true;
        }
    }
    ::close(fd);
    return usable;
}

TEST(HttpNetworkStateTest, DesktopAnswerAgreesWithTheKernel) {
    const NetworkState state = GetNetworkState();
    ASSERT_TRUE(state == NetworkState::LocalAreaNetwork || state == NetworkState::NotReachable);
    // No carrier network exists on a desktop; an IPv4 interface in use means a local network.
    if (KernelListsUsableIpv4Interface()) {
        EXPECT_EQ(state, NetworkState::LocalAreaNetwork);
    }
    bool listedLoopback = false;
    for (const InterfaceAddress& address : ListInterfaceAddresses()) {
        if ((address.flags & IFF_LOOPBACK) != 0) listedLoopback = true;
    }
    EXPECT_TRUE(listedLoopback) << "getifaddrs should list the loopback interface";
}

}  // namespace
}  // namespace http
