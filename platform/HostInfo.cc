/*
 * Reports the machine's first IPv4 address and first usable hardware address as UTF-16 text. The
 * address comes from resolving the host name, the hardware address from the interface list, and
 * asciiToWide widens the formatted text.
 */
#include "platform/HostInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace quillon {

namespace {

std::u16string asciiToWide(const char* text) {
    std::u16string out;
    // Each byte becomes one unit unchanged, which fits only ASCII input such as the dotted and
    // hexadecimal forms built here.
    for (; *text != '\0'; ++text) out.push_back(static_cast<unsigned char>(*text));
    return out;
}

}  // namespace

std::u16string GetLocalIP() {
    char name[128] = {};
    // The last byte stays zero as a terminator, since gethostname need not write one when the name
    // is cut short.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0 || list == nullptr) return {};
    std::u16string text;
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
        char dotted[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, dotted, sizeof dotted)) text = asciiToWide(dotted);
        // Only the first IPv4 entry is tried; if inet_ntop fails, the result stays empty rather
        // than trying the next one.
        break;
    }
    freeaddrinfo(list);
    return text;
}

std::u16string GetMacAddress() {
    static const char16_t kNoAdapter[] = u"11-22-33-44-AA";
    ifaddrs* list = nullptr;
    // When the interface list cannot be read, the fixed fallback text is returned, as when no
    // adapter qualifies.
    if (getifaddrs(&list) != 0) return kNoAdapter;
    std::u16string text = kNoAdapter;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        // Only AF_PACKET entries carry a link-layer address; the same interface's IP entries are
        // skipped here.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_PACKET) continue;
        // A loopback device is no adapter; one that is switched off (down)
        // does not answer, like a disabled adapter.
        if ((i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP)) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        // Only six-byte addresses count, and an all-zero one is skipped as having none.
        if (link->sll_halen != 6) continue;
        const unsigned char* m = link->sll_addr;
        if ((m[0] | m[1] | m[2] | m[3] | m[4] | m[5]) == 0) continue;
        // 18 bytes hold six pairs, five dashes and the terminator: 12 + 5 + 1.
        char formatted[18];
        std::snprintf(formatted, sizeof formatted, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1],
                      m[2], m[3], m[4], m[5]);
        text = asciiToWide(formatted);
        break;
    }
    freeifaddrs(list);
    return text;
}

}  // namespace quillon
