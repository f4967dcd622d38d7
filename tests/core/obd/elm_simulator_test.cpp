// The simulated adapter's own formats, where the OBD layers rely on them
// looking like the chip's.
#include "lib/core/obd/protocol/obd_answers.h"
#include "tests/support/elm_sim_adapter.h"

#include <gtest/gtest.h>

using namespace mer::sim;

namespace elm_simulator_test {
QString say(ElmSimAdapter& a, const char* command) { return QString::fromLatin1(a.handle(QString::fromLatin1(command)).bytes); }
}  // namespace elm_simulator_test
using elm_simulator_test::say;

TEST(ElmSimulator, FormatsFollowTheSettings) {
    ElmSimAdapter a(SimCar::can11());
    EXPECT_EQ(say(a, "ATZ"), QStringLiteral("ATZ\r\r\rELM327 v1.5\r\r>"));
    EXPECT_EQ(say(a, "0100"), QStringLiteral("0100\rSEARCHING...\r41 00 9E 1A 98 01\r41 00 80 00 00 00\r\r>"));
    say(a, "ATE0");
    say(a, "ATH1");
    EXPECT_EQ(say(a, "010D"), QStringLiteral("7E8 03 41 0D 00 00 00 00 00\r\r>"));
    say(a, "ATS0");
    EXPECT_EQ(say(a, "010D"), QStringLiteral("7E803410D0000000000\r\r>"));
    say(a, "ATS1");
    say(a, "ATH0");
    // Without headers a long answer is shown the chip's way: length, then numbered lines.
    EXPECT_EQ(say(a, "0902"), QStringLiteral("014\r0: 49 02 01 57 56 57\r1: 5A 5A 5A 31 4B 5A 41\r"
                                             "2: 57 30 30 30 30 30 31\r\r>"));
    say(a, "ATL1");
    EXPECT_EQ(say(a, "ATRV"), QStringLiteral("12.6V\r\n\r\n>"));
    EXPECT_EQ(say(a, "AT XYZ"), QStringLiteral("?\r\n\r\n>"));
    EXPECT_EQ(say(a, "ATSP6"), QStringLiteral("OK\r\n\r\n>"));
    EXPECT_EQ(say(a, "ATDPN"), QStringLiteral("6\r\n\r\n>"));
    EXPECT_EQ(a.log().last(), QStringLiteral("ATDPN"));
    EXPECT_EQ(a.log()[a.log().size() - 3], QStringLiteral("ATXYZ"));  // logged without blanks
}

TEST(ElmSimulator, AddressingAndFlowControl) {
    SimCar car = SimCar::can11();
    SimUnit cluster(QStringLiteral("cluster"), QStringLiteral("77E"), QStringLiteral("714"));
    cluster.functional = false;
    cluster.vin(QStringLiteral("WVWZZZ1KZAW000001"));
    cluster.pendingFirst[QStringLiteral("22F190")] = 1;
    car.add(cluster);
    ElmSimAdapter a(std::move(car));
    for (const char* c : {"ATZ", "ATE0", "ATH1", "0100", "ATSH714"}) say(a, c);
    // Automatic flow control goes to 776, where the cluster does not listen: only the first frame.
    QString answer = say(a, "22F190");
    EXPECT_EQ(answer, QStringLiteral("77E 03 7F 22 78 00 00 00 00\r77E 10 14 62 F1 90 57 56 57\r\r>"));
    say(a, "ATFCSH714");
    say(a, "ATFCSM1");
    answer = say(a, "22F190");
    const auto map = mer::obd::obdPayloads(answer, true);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.find(QStringLiteral("77E"))->size(), 20u);
    // An unknown identifier addressed on its own is refused; a filter for another unit hears nothing.
    EXPECT_EQ(say(a, "22ABCD"), QStringLiteral("77E 03 7F 22 31 00 00 00 00\r\r>"));
    say(a, "ATCRA7E8");
    EXPECT_EQ(say(a, "22ABCD"), QStringLiteral("NO DATA\r\r>"));
    EXPECT_TRUE(a.notReadOnly().isEmpty());
    a.handle(QStringLiteral("04"));
    a.handle(QStringLiteral("2E F1 90 00"));
    EXPECT_EQ(a.notReadOnly(), (QStringList{"04", "2EF19000"}));
}
