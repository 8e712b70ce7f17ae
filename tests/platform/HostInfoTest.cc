// Host information, checked against what the system's own tools report:
// getent (the resolver) for the address, /sys/class/net for the adapters.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "platform/HostInfo.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

std::string narrow(const std::u16string& w) {
    return std::string(w.begin(), w.end());
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

TEST(HostInfo, LocalIpIsTheFirstIPv4AddressOfTheHostName) {
    char name[256] = {};
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    const auto r = test::runCommand({"getent", "ahostsv4", name});
    const std::string ip = narrow(GetLocalIP());
    if (r.exitCode != 0) {
        EXPECT_EQ(ip, "");  // the name does not resolve
        return;
    }
    std::istringstream first(r.out);
    std::string expected;
    first >> expected;
    EXPECT_EQ(ip, expected);
    EXPECT_TRUE(test::isDigitGroups(ip, '.', 4, 1, 3)) << ip;
}

TEST(HostInfo, MacAddressOfTheFirstAdapterOrTheFixedText) {
    // The first adapter by interface index that is up, is not a loopback
    // device and has a six-byte, non-zero address.
    std::map<int, std::string> adapters;
    std::error_code ec;
    for (const auto& dev : std::filesystem::directory_iterator("/sys/class/net", ec)) {
        const auto read = [&](const char* leaf) {
            std::error_code e;
            return std::filesystem::exists(dev.path() / leaf, e)
                       ? trimmed(test::readFile(dev.path() / leaf))
                       : std::string();
        };
        if (read("addr_len") != "6") continue;
        const std::string flags = read("flags");
        if (flags.empty()) continue;
        const unsigned long bits = std::stoul(flags, nullptr, 16);
        if ((bits & 0x8) || !(bits & 0x1)) continue;  // IFF_LOOPBACK, IFF_UP
        std::string mac = read("address");
        if (mac == "00:00:00:00:00:00" || mac.empty()) continue;
        std::replace(mac.begin(), mac.end(), ':', '-');
        std::transform(mac.begin(), mac.end(), mac.begin(), ::toupper);
        adapters[std::stoi(read("ifindex"))] = mac;
    }
    const std::string mac = narrow(GetMacAddress());
    if (adapters.empty()) {
        EXPECT_EQ(mac, "11-22-33-44-AA");
    } else {
        EXPECT_EQ(mac, adapters.begin()->second);
        EXPECT_TRUE(test::isDigitGroups(mac, '-', 6, 2, 2, true)) << mac;
    }
}

}  // namespace
}  // namespace quillon
