/*
 * Turns address literals into bytes and back, sorts them into loopback and link-local, and lists
 * the addresses of the machine's interfaces. The bytes stay in network order throughout, as
 * inet_pton writes them and the socket structures hold them. The tests go through ipv4() first, so
 * that an IPv6 address mapping an IPv4 one is judged by the IPv4 rules.
 */
#include "runtime/net_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace rt {

std::optional<IpAddress> IpAddress::parse(QStringView text) {
    // 45 characters is the longest IPv6 text: six groups of four digits with their colons (30) and
    // a full dotted IPv4 tail (15).
    if (text.isEmpty() || text.size() > 45) return std::nullopt;
    const QByteArray latin = text.toLatin1();
    IpAddress a;
    if (inet_pton(AF_INET, latin.constData(), a.bytes.data()) == 1) return a;
    if (inet_pton(AF_INET6, latin.constData(), a.bytes.data()) == 1) {
        a.v6 = true;
        return a;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> IpAddress::ipv4() const {
    const std::uint8_t* b = bytes.data();
    if (v6) {
        static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (std::memcmp(b, kMapped, 12) != 0) return std::nullopt;
        b += 12;
    }
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

bool IpAddress::isLoopback() const {
    // ipv4() is empty only for an IPv6 address that maps none, so the comparison below never sees
    // an IPv4 address.
    if (const auto v4 = ipv4()) return (*v4 >> 24) == 127;
    static constexpr std::uint8_t kOne[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::memcmp(bytes.data(), kOne, 16) == 0;
}

bool IpAddress::isLinkLocal() const {
    if (const auto v4 = ipv4()) return (*v4 >> 16) == 0xA9FE;
    // A /10 prefix covers the first byte and the top two bits of the second, so fe80 through febf
    // match.
    return bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80;
}

QString IpAddress::toString() const {
    char out[INET6_ADDRSTRLEN] = {};
    if (!inet_ntop(v6 ? AF_INET6 : AF_INET, bytes.data(), out, sizeof out)) return {};
    return QString::fromLatin1(out);
}

bool isLoopbackHost(QStringView host) {
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
    const auto address = IpAddress::parse(host);
    return address && address->isLoopback();
}

QStringList ownAddresses() {
    ifaddrs* list = nullptr;
    // A failure gives an empty list, the same as a machine with no address to show.
    if (getifaddrs(&list) != 0) return {};
    QStringList v4, v6;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface may have an entry without an address, so the pointer is tested before its
        // family is read.
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        IpAddress a;
        if (i->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            std::memcpy(a.bytes.data(), &in->sin_addr, 4);
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            const auto* in = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            std::memcpy(a.bytes.data(), &in->sin6_addr, 16);
            a.v6 = true;
        } else {
            continue;
        }
        // The flag above speaks for the interface; this drops addresses by their own value, on
        // whatever interface they stand.
        if (a.isLoopback() || a.isLinkLocal()) continue;
        (a.v6 ? v6 : v4) << a.toString();
    }
    freeifaddrs(list);
    return v4 + v6;
}

}  // namespace rt
