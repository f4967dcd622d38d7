#pragma once
// IP address literals and the machine's own addresses, read with the C
// library: the start needs them without the network stack's libraries (the
// network module, runtime/net.h, loads those at first use).
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace rt {

struct IpAddress {
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{};  // an IPv4 address in the first four

    // A literal address: dotted IPv4 ("192.168.1.7") or IPv6 ("::1",
    // "fe80::1"), without brackets, port or zone. Nothing else reads as one.
    static std::optional<IpAddress> parse(QStringView text);
    // The IPv4 address, or the one an IPv6 address maps ("::ffff:a.b.c.d").
    std::optional<std::uint32_t> ipv4() const;
    bool isLoopback() const;   // 127.0.0.0/8, ::1 and its mapped form
    bool isLinkLocal() const;  // 169.254.0.0/16, fe80::/10
    QString toString() const;
};

// True for a host name that cannot leave this machine: "localhost" itself
// (any case) and the literal loopback addresses. A "*.localhost" name is
// resolved by whatever resolver the system has, which may send it anywhere.
bool isLoopbackHost(QStringView host);

// The addresses of the machine's interfaces that are up, but for loopback
// interfaces and loopback and link-local addresses, IPv4 first.
QStringList ownAddresses();

}  // namespace rt
