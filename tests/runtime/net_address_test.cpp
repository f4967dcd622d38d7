/*
 * Checks which texts parse as an IP address and how the result is classed, first over a fixed
 * table and then over the addresses the machine reports for itself. Both tests go through
 * rt::IpAddress::parse, whose empty result means the text was refused, so each looks at that
 * before reading the value.
 */
#include "runtime/net_address.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

TEST(IpAddress, OnlyLiteralAddressesReadAndEachIsClassed) {
    // The defaults suit a refused text, so such a row gives only its text and false.
    struct Case {
        const char* text;
        bool reads;
        bool v6 = false;
        bool loopback = false;
        bool linkLocal = false;
        const char* written = nullptr;  // as written back, when it reads
    };
    const Case cases[] = {
        {"127.0.0.1", true, false, true, false, "127.0.0.1"},
        {"127.200.3.4", true, false, true, false, "127.200.3.4"},
        {"192.168.0.10", true, false, false, false, "192.168.0.10"},
        {"169.254.7.1", true, false, false, true, "169.254.7.1"},
        {"::1", true, true, true, false, "::1"},
        {"0:0:0:0:0:0:0:1", true, true, true, false, "::1"},
        {"::ffff:127.0.0.1", true, true, true, false, "::ffff:127.0.0.1"},
        {"FE80::1", true, true, false, true, "fe80::1"},
        {"2001:db8::5", true, true, false, false, "2001:db8::5"},
        // Names, short and padded forms, brackets, ports and zones are no
        // literal address: a resolver may send a name anywhere.
        {"localhost", false}, {"127.1", false}, {"127.0.0.01", false}, {" 127.0.0.1", false},
        {"[::1]", false}, {"127.0.0.1:80", false}, {"fe80::1%eth0", false}, {"", false},
        {"256.0.0.1", false}, {"camera.local", false}, {"1.2.3.4.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto a = rt::IpAddress::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(a.has_value(), c.reads);
        // A refused row stops here, since it has no address to read and its `written` is null.
        if (!a) continue;
        EXPECT_EQ(a->v6, c.v6);
        EXPECT_EQ(a->isLoopback(), c.loopback);
        EXPECT_EQ(a->isLinkLocal(), c.linkLocal);
        EXPECT_EQ(a->toString(), QString::fromLatin1(c.written));
    }
    // The first octet is the highest byte: 10, 1, 2, 3 become 0A 01 02 03. The mapped form gives
    // the same number although it counts as v6; a plain v6 address gives none.
    EXPECT_EQ(rt::IpAddress::parse(u"10.1.2.3")->ipv4(), 0x0A010203u);
    EXPECT_EQ(rt::IpAddress::parse(u"::ffff:10.1.2.3")->ipv4(), 0x0A010203u);
    EXPECT_FALSE(rt::IpAddress::parse(u"2001:db8::5")->ipv4());
}

TEST(IpAddress, TheMachinesOwnAddressesAreNeitherLoopbackNorLinkLocal) {
    // An empty list passes with nothing checked.
    for (const QString& own : rt::ownAddresses()) {
        SCOPED_TRACE(own.toStdString());
        const auto a = rt::IpAddress::parse(own);
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->isLoopback());
        EXPECT_FALSE(a->isLinkLocal());
    }
}

}  // namespace
