#include "obd_sim_fixture.h"

using namespace mer::obd;
using namespace mer::sim;
using obd_test::SimCarTest;

namespace elm327_test {
class Elm327Start : public SimCarTest {};
}  // namespace elm327_test
using elm327_test::Elm327Start;

TEST_F(Elm327Start, WakesAndFindsCanCar) {
    const ObdSession s = run(elm.start());
    EXPECT_EQ(s.banner, QStringLiteral("ELM327 v1.5"));
    EXPECT_TRUE(s.can);
    EXPECT_EQ(s.protocol, QStringLiteral("AUTO, ISO 15765-4 (CAN 11/500)"));
    EXPECT_FALSE(s.simulated);
    EXPECT_EQ(adapter.log(),
              (QStringList{"ATZ", "ATE0", "ATL0", "ATS1", "ATH1", "ATSP0", "ATI", "0100", "ATDPN", "ATDP"}));
    EXPECT_TRUE(adapter.settings().headers);
    EXPECT_FALSE(adapter.settings().echo);

    // Starting again repeats the whole reset.
    adapter.clearLog();
    adapter.setBanner(QStringLiteral("ELM327 v1.5 (Mervane Simulator)"));
    const ObdSession again = run(elm.start(false));
    EXPECT_TRUE(again.simulated);
    EXPECT_TRUE(again.can);
    EXPECT_FALSE(again.protocol);
    EXPECT_EQ(adapter.log(), (QStringList{"ATZ", "ATE0", "ATL0", "ATS1", "ATH1", "ATSP0", "ATI"}));
}

TEST_F(Elm327Start, OtherBuses) {
    const std::vector<std::tuple<SimCar, bool, QString>> cars = {
        {SimCar::can29(), true, "AUTO, ISO 15765-4 (CAN 29/500)"},
        {SimCar::kLine(), false, "AUTO, ISO 9141-2"},
        {SimCar::kLine(protocol::kwpFast), false, "AUTO, ISO 14230-4 (KWP FAST)"},
    };
    for (const auto& [c, can, name] : cars) {
        car() = c;
        const ObdSession s = run(elm.start());
        EXPECT_EQ(s.can, can) << name.toStdString();
        EXPECT_EQ(s.protocol, name);
    }
}

TEST_F(Elm327Start, ResetAnswerMustNameAChip) {
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"\n\nELM327 v1.5", std::nullopt},
        {"stn1110 v4.2", std::nullopt},
        {"OBDLink MX", std::nullopt},
        {"?", "?"},
        {"BLE ready", "BLE ready"},
    };
    for (const auto& [reset, failure] : cases) {
        adapter.answerWith(QStringLiteral("ATZ"), reset, 1);
        adapter.clearLog();
        if (!failure) {
            run(elm.wake());
            EXPECT_GT(adapter.exchanges(), 1);
            continue;
        }
        const auto e = this->failure(elm.wake());
        EXPECT_EQ(e.code(), QStringLiteral("not_adapter"));
        EXPECT_EQ(e.detail(), *failure);
        EXPECT_EQ(adapter.log(), QStringList{"ATZ"});  // nothing configured after a failed reset
    }
}

TEST_F(Elm327Start, BannerLines) {
    // An adapter that says OK to ATE0 and goes on echoing.
    adapter.answerWith(QStringLiteral("ATE0"), QStringLiteral("OK"));
    const std::vector<std::pair<QString, QString>> cases = {
        {"ATI\nELM327 v2.1", "ELM327 v2.1"},
        {"ELM327 v1.5\n\nOBDLink MX r2", "ELM327 v1.5 OBDLink MX r2"},
        {"ati\n  STN2120  ", "STN2120"},
    };
    for (const auto& [ati, banner] : cases) {
        adapter.answerWith(QStringLiteral("ATI"), ati, 1);
        EXPECT_EQ(run(elm.wake()), banner);
    }
}

TEST_F(Elm327Start, ProtocolNumberDecidesCan) {
    run(elm.wake());
    const std::vector<std::pair<QString, bool>> cases = {{"A6", true}, {"A3", false}, {"A", false}, {"7", true},
                                                         {"AB", true}, {"AC", true},  {"AA", false}, {"9\n", true},
                                                         {"A8", true}, {"A5", false}};
    for (const auto& [dpn, can] : cases) {
        adapter.answerWith(QStringLiteral("ATDPN"), dpn, 1);
        EXPECT_EQ(run(elm.findVehicle()).can, can) << dpn.toStdString();
    }
    adapter.answerWith(QStringLiteral("ATDP"), QStringLiteral("  \n ISO 9141-2 \n\n"), 1);
    EXPECT_EQ(run(elm.findVehicle()).protocol, QStringLiteral("ISO 9141-2"));
    // A blank answer is a stray prompt's, not the command's: it waits for its
    // own answer, and times out when none comes.
    adapter.answerWith(QStringLiteral("ATDP"), QStringLiteral(" "), 1);
    EXPECT_EQ(failure(elm.findVehicle()).toString(), QStringLiteral("ObdException(timeout: ATDP)"));
}

TEST_F(Elm327Start, NoVehicle) {
    car().ignitionOn = false;
    auto e = failure(elm.start());
    EXPECT_EQ(e.toString(), QStringLiteral("ObdException(no_vehicle: UNABLE TO CONNECT)"));
    EXPECT_EQ(adapter.log().last(), QStringLiteral("0100"));  // no protocol questions after it

    car() = SimCar::kLine();
    car().ignitionOn = false;
    EXPECT_EQ(failure(elm.start()).toString(), QStringLiteral("ObdException(no_vehicle: BUS INIT ERROR)"));

    car().ignitionOn = true;
    adapter.answerWith(QStringLiteral("0100"), QStringLiteral("SEARCHING...\nNO DATA"), 1);
    EXPECT_EQ(failure(elm.start()).toString(), QStringLiteral("ObdException(no_vehicle: NO DATA)"));
}

TEST_F(Elm327Start, TimeLimits) {
    // The reset may take 6 seconds, the search 15, other commands 4.
    const std::vector<std::pair<QString, rt::Micros>> hangs = {
        {"ATZ", rt::seconds(6)}, {"ATH1", rt::seconds(4)}, {"0100", rt::seconds(15)}, {"ATDP", rt::seconds(4)}};
    for (const auto& [command, limit] : hangs) {
        adapter.hangOn(command, 1);
        const rt::Instant before = clock.now();
        const auto e = failure(elm.start());
        EXPECT_EQ(e.code(), QStringLiteral("timeout"));
        EXPECT_EQ(e.detail(), command);
        EXPECT_EQ(clock.now() - before, limit) << command.toStdString();
        run(elm.at(QStringLiteral("ATI")));  // catches up with the late answer before the next round
    }
}
