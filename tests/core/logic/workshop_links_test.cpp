/*
 * Checks how loosely typed JSON and pasted text become typed values. Single values go through the
 * readers for text, whole numbers and times, plain strings go through the phone, mail, code and
 * invite helpers, and whole objects go through the of() functions of the link records. Each case
 * is literal text, mostly parsed by js, and is compared directly with the expected field. The
 * tests share no state, so they can run in any order. A value of the wrong type usually reads as
 * absent or as a default, but a list field given a non-list throws FormatError.
 */
#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/workshop/lenient.h"
#include "lib/core/workshop/shop_links.h"

#include "runtime/time.h"

#include <gtest/gtest.h>

namespace mer {
namespace {

rt::Json js(const char* text) { return rt::Json::parse(text); }

// The link records read texts with jNonEmpty and whole numbers with jTruncated.
TEST(Lenient, TextWholeAndTime) {
    // Emptiness goes by length without trimming, so a single space is kept as text.
    EXPECT_EQ(jNonEmpty(js(R"("")")), std::nullopt);
    EXPECT_EQ(jNonEmpty(js(R"(" ")")), QString(" "));
    for (const char* other : {"0", "true", "[]", "{}", "null"}) EXPECT_EQ(jNonEmpty(js(other)), std::nullopt) << other;

    // The fraction is cut towards zero: -7.9 gives -7, where rounding down would give -8.
    EXPECT_EQ(jTruncated(js("7.9")), 7);
    EXPECT_EQ(jTruncated(js("-7.9")), -7);
    EXPECT_EQ(jTruncated(js("3.0")), 3);
    EXPECT_EQ(jTruncated(js("12")), 12);
    EXPECT_EQ(jTruncated(js(R"("7")")), std::nullopt);
    EXPECT_EQ(jTruncated(js("true")), std::nullopt);
    EXPECT_EQ(jTruncated(js("null")), std::nullopt);

    const auto z = readTime(js(R"("2024-03-05T10:00:00Z")"));
    // This must stop the test on failure, because two empty optionals compare equal and the checks
    // against z would then pass with nothing parsed.
    ASSERT_TRUE(z);
    EXPECT_EQ(readTime(js(R"("2024-03-05T13:00:00+03:00")")), z);
    EXPECT_EQ(readTime(js(R"("20240305T100000Z")")), z);
    EXPECT_EQ(readTime(js(R"("2024-03-05 10Z")")), z);
    // A date without a zone means local midnight, so the expected value is built in local time and
    // holds in whatever zone the test runs.
    EXPECT_EQ(readTime(js(R"("2024-03-05")")), rt::localTime(2024, 3, 5));
    for (const char* bad : {R"("")", R"("soon")", "1709632800", "null"}) EXPECT_EQ(readTime(js(bad)), std::nullopt) << bad;
}

TEST(Lenient, DigitsPhonesMailsCodesInvites) {
    EXPECT_EQ(latinDigits(QString::fromUtf16(u"\u0660\u0661-\u0662\u0663")), "01-23");
    EXPECT_EQ(latinDigits(QString::fromUtf16(u"\u06F0\u06F1\u06F2\u06F3")), "0123");

    EXPECT_TRUE(isPhone("+964 (770) 123-4567"));
    EXPECT_TRUE(isPhone(QString::fromUtf16(u"\u0660\u0667\u0667\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667")));
    // Both ends of the length are checked: 5 digits are too few, and 16 after a plus or 19 with a
    // leading 00 are too many. The accepted numbers above have 13 and 11.
    EXPECT_FALSE(isPhone("12345"));
    EXPECT_FALSE(isPhone("+1234567890123456"));
    EXPECT_FALSE(isPhone("0012345678901234567"));

    EXPECT_TRUE(isEmail("  ali@example.test \n"));
    EXPECT_FALSE(isEmail("ali@example"));
    EXPECT_FALSE(isEmail("ali baba@example.test"));
    EXPECT_FALSE(isEmail("ali@@example.test"));

    // Numbers and addresses pasted with no-break, narrow and figure spaces.
    struct Blank {
        const char16_t* phone;
        const char16_t* email;
    };
    for (const Blank& b : {Blank{u"+964\u00A0770\u00A0123\u00A04567", u"ali\u00A0baba@example.test"},
                           Blank{u"+964\u202F770\u202F1234567", u"ali@exa\u202Fmple.test"},
                           Blank{u"0770\u2007123\u20074567", u"ali@example.te\u2007st"}}) {
        // The same blank counts as a separator in a phone number but makes a mail address invalid.
        EXPECT_TRUE(isPhone(QString::fromUtf16(b.phone))) << QString::fromUtf16(b.phone).toStdString();
        EXPECT_FALSE(isEmail(QString::fromUtf16(b.email))) << QString::fromUtf16(b.email).toStdString();
    }

    // The lower-case p0300 is raised and merges with its repeat, U0100x fails because a letter
    // follows the code, and the full stop after B1A2F does no harm.
    EXPECT_EQ(codesIn("p0300 then P0300, U0100x and B1A2F."), (QStringList{"P0300", "B1A2F"}));

    const QString code(40, u'a');
    EXPECT_EQ(shopInviteOf("mervane://shop/" + code), code);
    EXPECT_EQ(shopInviteOf("https://example.test/c/" + code + "?x=1"), code);
    EXPECT_EQ(shopInviteOf("mervane://shop/" + code + "b"), std::nullopt);
    EXPECT_EQ(shopInviteOf("mervane://shop/" + code.left(39)), std::nullopt);
}

TEST(ShopLinks, OwnerSide) {
    auto s = MyShops::of(js(R"({"personNo":"12345678","shops":[{"id":3,"shop":"Ali","cars":[{"id":1,"name":"Kia"},7]}],
        "looks":[{"shop":"Ali","at":"2024-03-05T10:00:00Z"}]})"));
    EXPECT_EQ(s.shownNo(), "1234 5678");
    EXPECT_TRUE(s.shareRepairs);
    ASSERT_EQ(s.shops.size(), 1u);
    EXPECT_EQ(s.shops[0].shop, Garage{});
    EXPECT_EQ(s.shops[0].cars.size(), 1u);
    EXPECT_EQ(s.looks.at(0).shop, "Ali");
    // Sharing is on by default and needs a real JSON false to turn off. Each v is raw JSON, so the
    // quoted one arrives as text.
    for (const char* v : {"null", R"("false")", "0"}) {
        EXPECT_TRUE(MyShops::of(js((std::string(R"({"shareRepairs":)") + v + "}").c_str())).shareRepairs) << v;
    }
    EXPECT_FALSE(MyShops::of(js(R"({"shareRepairs":false})")).shareRepairs);
    EXPECT_EQ(MyShops::of(js(R"({"personNo":"1234567"})")).shownNo(), "1234567");
    EXPECT_EQ(MyShops::of(js("{}")).shownNo(), "");
    EXPECT_FALSE(ShopLink::of(js(R"({"faults":"true"})")).faults);
    EXPECT_THROW(MyShops::of(js(R"({"shops":{}})")), FormatError);

    const auto r = ShopRepair::of(js(R"({"bill":"t","total":12.5,"km":100.7})"));
    EXPECT_EQ(r.currency, "IQD");
    EXPECT_EQ(r.total, Num(12.5));
    EXPECT_EQ(r.km, 100);
}

TEST(ShopLinks, CasesAndOffers) {
    EXPECT_EQ(ShopCase::of(js(R"({"car":{"year":2016,"years":"2015-2017"}})")).carYears, QString("2016"));
    // A fractional year is not truncated to 2016 here; it is passed over and the years text is
    // used.
    EXPECT_EQ(ShopCase::of(js(R"({"car":{"year":2016.5,"years":"2015-2017"}})")).carYears, QString("2015-2017"));
    EXPECT_EQ(ShopCase::of(js(R"({"car":{}})")).carYears, std::nullopt);
    const auto c = ShopCase::of(js(R"({"shop":"Ali","codes":[{"code":"P0300","cleared":true}],
        "messages":[{"text":"hi"}],"offers":[{"slots":["2024-03-05T10:00:00Z","soon",5],"low":"10"}]})"));
    EXPECT_EQ(c.kind, "ask");
    EXPECT_EQ(c.status, "new");
    EXPECT_FALSE(c.shop);
    EXPECT_TRUE(c.codes.at(0).gone);
    EXPECT_EQ(c.messages.at(0).from, "note");
    ASSERT_EQ(c.offers.size(), 1u);
    // Of the three slots only the first is a time: "soon" does not parse and 5 is not text. Bad
    // entries are skipped without failing the offer.
    EXPECT_EQ(c.offers[0].slotTimes.size(), 1u);
    EXPECT_EQ(c.offers[0].low, Num());
    EXPECT_EQ(c.offers[0].high, Num());
    EXPECT_THROW(CaseOffer::of(js(R"({"slots":"x"})")), FormatError);
}

TEST(ShopLinks, WorkshopSide) {
    const auto p = PastRepair::of(js(R"({"by":"owner","work":[{"name":"Oil"},{"name":"Pads","qty":2.5}]})"));
    EXPECT_TRUE(p.byOwner);
    EXPECT_EQ(p.work.at(0).qty, Num(1));
    EXPECT_EQ(p.work.at(1).qty, Num(2.5));
    EXPECT_FALSE(PastRepair::of(js(R"({"by":"shop"})")).byOwner);

    auto j = PlaceJob::of(js(R"({"status":"working","complaint":"p0300 shakes","found":"P0300 and P0171","tell":"x"})"));
    EXPECT_TRUE(j.open());
    // Codes come from both the complaint and the found text, and P0300, present in both, is listed
    // once.
    EXPECT_EQ(j.codes(), (QStringList{"P0300", "P0171"}));
    EXPECT_FALSE(j.tellText);
    for (const char* st : {"delivered", "", "closed"}) {
        j.status = st;
        EXPECT_FALSE(j.open()) << st;
    }
    EXPECT_TRUE(PlaceJob::of(js("{}")).codes().isEmpty());

    const auto h = PlaceHome::of(js(R"({"counts":{"asks":2,"late":1.5},"today":[{"n":3,"total":1500}]})"));
    EXPECT_EQ(h.asks, 2);
    EXPECT_EQ(h.late, 1);
    EXPECT_EQ(h.today.at(0).currency, "IQD");
    EXPECT_TRUE(PlacePerson::of(js("{}")).shares);
    EXPECT_EQ(PlaceAsk::of(js(R"({"id":4,"card":"C-1"})")).card, "C-1");
}

}  // namespace
}  // namespace mer
