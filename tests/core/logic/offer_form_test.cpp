// The workshop's offer form: the amount rule after normalisation, the visit
// times it keeps and the body it sends.
#include "lib/core/buyer/offer_form.h"

#include "runtime/time.h"

#include <gtest/gtest.h>

namespace mer {
namespace {

// The two functions work as a pair: the first tidies the text and the second judges the result.
// Tidying turns Arabic and Persian digits into ASCII, trims the ends and drops separators that
// group thousands. Text that does not fit is left visible for the check to refuse, so "12,5" keeps
// its comma.
TEST(OfferForm, AmountsAreNormalisedThenChecked) {
    struct Case {
        // The typed text is UTF-16 because several rows hold non-Latin digits; fromUtf16 without a
        // length reads up to the terminating zero.
        const char16_t* typed;
        const char* normal;
        bool ok;
    };
    const Case cases[] = {
        {u"250000", "250000", true},
        {u"1,250,000", "1250000", true},
        {u"١٬٢٥٠٬٠٠٠", "1250000", true},          // Arabic-Indic digits, Arabic thousands separators
        {u"۱۵۰ ۰۰۰", "150 000", false},            // Persian digits, a blank inside
        {u"12,5", "12,5", false},                  // a decimal comma is refused, not read as 125
        {u" 75.5 ", "75.5", true},
        {u"75.25", "75.25", true},
        {u"75.255", "75.255", false},              // three decimals
        {u"75.", "75.", false},
        {u".5", ".5", false},
        {u"123456789012", "123456789012", true},   // twelve digits
        {u"1234567890123", "1234567890123", false}, // thirteen
        {u"", "", false},
        {u"12a", "12a", false},
        {u"-5", "-5", false},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        // Adds the typed text to a failure message, since both expectations are shared by the
        // whole table.
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(normalOfferAmount(typed), QString::fromUtf8(c.normal));
        EXPECT_EQ(offerAmountOk(normalOfferAmount(typed)), c.ok);
    }
}

// The return value tells whether the slot was added. The second slot is earlier than the first, so
// the final comparison also proves that insertion keeps the list in order.
TEST(OfferForm, SlotsAreFutureOnlyHeldOnceAndSorted) {
    const rt::Instant now = *rt::parseIso(QStringLiteral("2026-03-01T10:00:00Z"));
    std::vector<rt::Instant> times;
    const auto at = [](const char* iso) { return *rt::parseIso(QString::fromLatin1(iso)); };
    EXPECT_TRUE(addOfferSlot(times, at("2026-03-03T09:00:00Z"), now));
    EXPECT_TRUE(addOfferSlot(times, at("2026-03-02T14:30:00Z"), now));
    EXPECT_FALSE(addOfferSlot(times, at("2026-03-02T14:30:00Z"), now)) << "held once";
    EXPECT_FALSE(addOfferSlot(times, at("2026-03-01T09:00:00Z"), now)) << "passed today";
    EXPECT_FALSE(addOfferSlot(times, now, now)) << "the present moment is not after it";
    EXPECT_EQ(times, (std::vector<rt::Instant>{at("2026-03-02T14:30:00Z"), at("2026-03-03T09:00:00Z")}));
}

// Comparing the dumped text also fixes the order of the keys. The blank note and the empty high
// amount are left out altogether, not sent as empty texts.
TEST(OfferForm, TheBodyCarriesWhatWasGivenInUtc) {
    OfferForm form;
    form.low = QStringLiteral("١٢٠٬٠٠٠");
    form.currency = QStringLiteral("USD");
    form.time = QStringLiteral("  two hours ");
    form.note = QStringLiteral("   ");
    // Given out of order and in different zones: 12:00+03:00 is 09:00Z on 3 March, so it is
    // written second.
    form.visits = {*rt::parseIso(QStringLiteral("2026-03-03T12:00:00+03:00")), *rt::parseIso(QStringLiteral("2026-03-02T08:00:00Z"))};
    const auto body = form.body();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->dump(),
              R"({"low":"120000","currency":"USD","time":"two hours","slots":["2026-03-02T08:00:00Z","2026-03-03T09:00:00Z"]})");

    form.high = QStringLiteral("90,000");  // lower than the low amount: sent as it is
    EXPECT_EQ((*form.body())["high"], "90000");
    form.high = QStringLiteral("9.999");
    EXPECT_FALSE(form.body()) << "a high amount that is given must keep the rule";
    // The high amount is cleared first, so that the next refusal can come only from the low one.
    form.high.clear();
    form.low = QStringLiteral("about 100");
    EXPECT_FALSE(form.body());
    form.low = QStringLiteral("100");
    // Without visits the key stays in the body with an empty list, unlike the optional texts.
    form.visits.clear();
    EXPECT_EQ((*form.body())["slots"], rt::Json::array());
}

}  // namespace
}  // namespace mer
