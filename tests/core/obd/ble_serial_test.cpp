#include "lib/core/obd/link/ble_serial.h"

#include <gtest/gtest.h>

using namespace mer::obd;

namespace {

BleChar ch(int s, int c, const char* service, const char* id, bool write, bool quick, bool notify) {
    auto b = BleChar::of(rt::Json{{"s", s}, {"c", c}, {"service", service}, {"id", id}, {"write", write},
                                  {"quick", quick}, {"notify", notify}});
    EXPECT_TRUE(b);
    return *b;
}

std::vector<std::pair<int, int>> answerTake(const std::vector<BleSerial>& pairs) {
    std::vector<std::pair<int, int>> out;
    for (const auto& p : pairs) out.emplace_back(p.answer.c, p.take.c);
    return out;
}

}  // namespace

TEST(BleSerial, LongIds) {
    EXPECT_EQ(longId(QStringLiteral(" FFE1 ")), QStringLiteral("0000ffe1-0000-1000-8000-00805f9b34fb"));
    EXPECT_EQ(longId(QStringLiteral("0000FFE1")), QStringLiteral("0000ffe1-0000-1000-8000-00805f9b34fb"));
    EXPECT_EQ(longId(QStringLiteral("E7810A71-73AE-499D-8C15-FAA9AEF0C3F2")),
              QStringLiteral("e7810a71-73ae-499d-8c15-faa9aef0c3f2"));
    EXPECT_EQ(longId(QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST(BleSerial, CharacteristicDescriptions) {
    const auto b = BleChar::of(rt::Json::parse(R"({"s":1,"c":2,"service":"FFF0","id":"fff1","notify":true,"write":1})"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->service, QStringLiteral("0000fff0-0000-1000-8000-00805f9b34fb"));
    EXPECT_TRUE(b->notify);
    EXPECT_FALSE(b->write);  // only the boolean true counts
    for (const char* bad : {R"({"c":2})", R"({"s":1})", R"({"s":"1","c":2})", R"({"s":1,"c":2.5})", R"([1,2])"})
        EXPECT_FALSE(BleChar::of(rt::Json::parse(bad))) << bad;
}

TEST(BleSerial, KnownLayouts) {
    // ffe1 both notifies and takes writes: row 3, one pair (ffe1, ffe1).
    EXPECT_EQ(answerTake(serialPairs({ch(1, 10, "ffe0", "ffe1", true, false, true)})),
              (std::vector<std::pair<int, int>>{{10, 10}}));
    // ffe1 only notifies, ffe2 is writable: row 4.
    EXPECT_EQ(answerTake(serialPairs({ch(1, 10, "ffe0", "ffe1", false, false, true),
                                      ch(1, 11, "ffe0", "FFE2 ", false, true, false)})),
              (std::vector<std::pair<int, int>>{{10, 11}}));
    // Several known services: one pair per row, in table order, whatever the listing order.
    const auto pairs = serialPairs({ch(3, 30, "6e400001-b5a3-f393-e0a9-e50e24dcca9e",
                                       "6E400003-B5A3-F393-E0A9-E50E24DCCA9E", false, false, true),
                                    ch(3, 31, "6e400001-b5a3-f393-e0a9-e50e24dcca9e",
                                       "6e400002-b5a3-f393-e0a9-e50e24dcca9e", true, false, false),
                                    ch(2, 20, "fff0", "fff1", false, false, true),
                                    ch(2, 21, "fff0", "fff2", true, false, false)});
    EXPECT_EQ(answerTake(pairs), (std::vector<std::pair<int, int>>{{20, 21}, {30, 31}}));
    // A notifying answer with nothing writable beside it gives no pair at all.
    EXPECT_TRUE(serialPairs({ch(1, 10, "fff0", "fff1", false, false, true), ch(1, 11, "fff0", "fff2", false, false, false)})
                    .empty());
}

TEST(BleSerial, FallbackSkipsStandardServicesAndStopsAtFour) {
    // Device information (180a) is a standard service; 18f0 is not.
    const auto pairs = serialPairs({ch(1, 1, "180a", "2a29", true, false, true), ch(2, 2, "18f0", "aaaa", true, false, true)});
    EXPECT_EQ(answerTake(pairs), (std::vector<std::pair<int, int>>{{2, 2}}));

    std::vector<BleChar> six;
    for (int s = 1; s <= 6; ++s) {
        six.push_back(ch(s, s * 10, "abcd", "0001", false, false, true));
        six.push_back(ch(s, s * 10 + 1, "abcd", "0002", true, false, false));
    }
    EXPECT_EQ(answerTake(serialPairs(six)), (std::vector<std::pair<int, int>>{{10, 11}, {20, 21}, {30, 31}, {40, 41}}));
    EXPECT_TRUE(serialPairs({ch(1, 1, "abcd", "0001", false, false, false)}).empty());
}
