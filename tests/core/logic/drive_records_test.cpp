/*
 * Reads monitor settings and drive records from JSON, writes them back and compares the two.
 * Settings are forgiving: a missing or wrongly typed value falls back to its default, and a number
 * out of range is pulled to the nearest limit. A record is refused when its vehicle is missing,
 * while lesser faults cost just the value or alert concerned.
 */
#include "lib/core/drive/drive_record.h"
#include "lib/core/drive/monitor_config.h"

#include "runtime/time.h"

#include <gtest/gtest.h>

namespace mer {
namespace {

rt::Json dj(const char* text) { return rt::Json::parse(text); }

TEST(MonitorConfig, DefaultsClampsAndAdapters) {
    const MonitorConfig none = MonitorConfig::of(dj("null"));
    EXPECT_EQ(none, MonitorConfig{});
    EXPECT_EQ(none.coolantWarn, 108);
    EXPECT_EQ(none.port, 35000);
    EXPECT_FALSE(none.hasAdapter());

    // The warning level is held between 95 and 125, so 140 becomes 125 and 90 becomes 95.
    EXPECT_EQ(MonitorConfig::of(dj(R"({"coolantWarn":140})")).coolantWarn, 125);
    EXPECT_EQ(MonitorConfig::of(dj(R"({"coolantWarn":90})")).coolantWarn, 95);
    // Text is not converted. 100 would be within the limits, yet as a string it gives way to the
    // default of 108.
    EXPECT_EQ(MonitorConfig::of(dj(R"({"coolantWarn":"100"})")).coolantWarn, 108);
    EXPECT_EQ(MonitorConfig::of(dj(R"({"coolantWarn":97})")).coolantWarn, 97);
    EXPECT_TRUE(MonitorConfig::of(dj(R"({"sound":"no"})")).sound);
    EXPECT_FALSE(MonitorConfig::of(dj(R"({"sound":false})")).sound);
    EXPECT_FALSE(MonitorConfig::of(dj(R"({"withShift":"true"})")).withShift);
    // 23.0 is a floating-point number in JSON and is refused; the integer 23 is taken.
    EXPECT_EQ(MonitorConfig::of(dj(R"({"port":23.0})")).port, 35000);
    EXPECT_EQ(MonitorConfig::of(dj(R"({"port":23})")).port, 23);

    // Wi-Fi counts as set up even with an empty host, which leaves ":35000" as the label. The
    // Bluetooth kinds need an address, and it also serves as the label when the name is empty.
    const auto wifi = MonitorConfig::of(dj(R"({"via":"wifi","host":""})"));
    EXPECT_TRUE(wifi.hasAdapter());
    EXPECT_EQ(wifi.adapter(), ":35000");
    EXPECT_FALSE(MonitorConfig::of(dj(R"({"via":"bt"})")).hasAdapter());
    const auto bt = MonitorConfig::of(dj(R"({"via":"ble","address":"AA:BB","name":""})"));
    EXPECT_TRUE(bt.hasAdapter());
    EXPECT_EQ(bt.adapter(), "AA:BB");

    MonitorConfig c = bt;
    c.speedLimit = 120;
    EXPECT_EQ(MonitorConfig::of(c.toJson()), c);
    // Pins the number of keys written, so adding or dropping a setting shows up here.
    EXPECT_EQ(c.toJson().size(), 11u);
}

TEST(DriveRecords, RoundTripAndTolerantReading) {
    DriveRecord d;
    d.id = "d1";
    d.vehicleId = "v1";
    d.start = rt::utcTime(2024, 3, 5, 8, 0, 0, 250000);
    d.end = rt::utcTime(2024, 3, 5, 9, 0);
    // Saved with one decimal: 12.345 comes back as 12.3 and 1.06 as 1.1. Times keep their fraction
    // of a second.
    d.km = 12.345;
    d.liters = 1.06;
    d.minutes = 55;
    d.maxCoolantC = 104;
    d.minVolt = 13.8;
    d.alerts = {{AlertKind::code, false, std::nullopt, QString("P0300"), d.end},
                {AlertKind::voltLow, true, Num(12.1), std::nullopt, d.start}};
    const rt::Json j = d.toJson();
    // Two ways of saying nothing: the simulated mark is left out when false, while an unset value
    // is written as null.
    EXPECT_FALSE(j.contains("sim"));
    EXPECT_TRUE(j.at("o").is_null());
    const auto back = DriveRecord::of(j);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->start, d.start);
    EXPECT_EQ(back->km, 12.3);
    EXPECT_EQ(back->liters, 1.1);
    EXPECT_EQ(back->alerts, d.alerts);
    d.simulated = true;
    EXPECT_EQ(d.toJson().at("sim"), true);

    // Has an id and both times but no vehicle, and that alone makes the record unreadable.
    EXPECT_FALSE(DriveRecord::of(dj(R"({"id":"x","a":"2024-03-05T08:00:00Z","b":"2024-03-05T09:00:00Z"})")));
    const auto odd = DriveRecord::of(dj(R"({"id":"x","v":"v","a":"2024-03-05T08:00:00Z","b":"2024-03-05T09:00:00Z",
        "m":12.9,"c":"104","x":[{"kind":"nope","at":"2024-03-05T08:00:00Z"},{"kind":"oil","level":"warn","value":126,"at":"2024-03-05T08:00:00Z"}]})"));
    ASSERT_TRUE(odd);
    // The fraction is cut off, not rounded: 12.9 minutes become 12. The coolant given as text is
    // dropped, and of the two alerts the one with an unknown kind is skipped while the other
    // survives.
    EXPECT_EQ(odd->minutes, 12);
    EXPECT_EQ(odd->maxCoolantC, std::nullopt);
    ASSERT_EQ(odd->alerts.size(), 1u);
    EXPECT_EQ(odd->alerts[0].kind, AlertKind::oil);
    EXPECT_FALSE(odd->alerts[0].urgent);
    EXPECT_EQ(toString(AlertKind::coolantFast), "AlertKind.coolantFast");
    EXPECT_EQ(toString(MonitorPhase::retrying), "MonitorPhase.retrying");
    EXPECT_EQ(alertKindKey(AlertKind::fuelLow), "fuel_low");
}

}  // namespace
}  // namespace mer
