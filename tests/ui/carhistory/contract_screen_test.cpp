// The deposit receipt and sale paper: what the form sends, what it refuses
// before sending, how it fills itself in, and a failed file.
#include "lib/ui/carhistory/contract_screen.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "runtime/time.h"
#include "tests/ui/carhistory/history_fixture.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::FakeAnswer;
using mtest::HistoryRig;
using mtest::texts;

// Keeps the body of each request for the paper and replies with whatever answer holds at that
// moment, so a test sets answer before it taps the button. Refused requests are kept as well,
// because the body is stored before the reply.
struct ContractRig : HistoryRig {
    ContractRig() {
        h.service.routes["POST /contracts/sale.pdf"] = [this](const rt::HttpRequest& q) {
            sent.push_back(rt::parseJson(q.body.toStdString()));
            return answer;
        };
    }
    // The key sits on the whole field, so the typed text is read from the editable part inside it.
    QString field(const char* name) { return t.text(find::descendant(find::byKey("ct-" + QString::fromLatin1(name)), find::byType<tk::EditableText>())); }
    void type(const char* name, const QString& text) { t.enterText(find::byKey("ct-" + QString::fromLatin1(name)), text); }
    // A clause that reports no selection state reads as unticked.
    bool ticked(const char* clause) {
        return t.selected(find::byKey("ct-term-" + QString::fromLatin1(clause))).value_or(false);
    }

    std::vector<rt::Json> sent;
    FakeAnswer answer = FakeAnswer::status(200, QByteArrayLiteral("%PDF-1.4\n"), {{"Content-Type", "application/pdf"}});
};

TEST(ContractScreen, SendsTheFilledFormAndSharesTheFile) {
    ContractRig r;
    r.show(std::make_shared<mer::ContractScreen>(mer::ContractScreenArgs{.car = QStringLiteral("Kia Rio"), .currency = QStringLiteral("EUR"),
                                                                           .year = 2019, .price = 7499.6}));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.field("car"), QStringLiteral("Kia Rio"));
    EXPECT_EQ(r.field("year"), QStringLiteral("2019"));
    EXPECT_EQ(r.field("km"), QString());  // an opener's car: the current car's odometer is not used
    // The opener's price of 7499.6 is rounded to a whole figure, not cut down to 7499.
    EXPECT_EQ(r.field("price"), QStringLiteral("7500"));
    // The opener's currency joins the two usual ones until another is chosen.
    EXPECT_TRUE(r.t.selected(find::byKey("ct-currency-EUR")).value_or(false));
    r.t.tap(find::byKey("ct-currency-USD"));
    r.t.pump();
    EXPECT_FALSE(r.t.exists(find::byKey("ct-currency-EUR")));

    // Kind 1 is the sale paper, sent as "sale" and also used in the file's name; kind 0 is the
    // deposit receipt.
    r.t.tap(find::byKey("ct-kind-1"));
    r.type("seller", QStringLiteral("  Ali Kareem "));
    r.type("sellerPhone", QStringLiteral("0770 123 4567"));
    r.type("km", QStringLiteral("88000"));
    r.type("paid", QStringLiteral("7500"));  // as much as the price is fine
    // Blanks alone count as empty, so "known" must be missing from the body expected below. The
    // seller's name loses its outer spaces in the same way.
    r.type("known", QStringLiteral("   "));
    // Clauses: one unticked and ticked again goes last; the two transfer
    // costs exclude each other.
    for (const char* clause : {"papers_clean", "papers_clean", "transfer_cost_seller", "transfer_cost_buyer"}) {
        // Tapping papers_clean twice moves it behind the other ticked clauses. Ticking the buyer's
        // cost then drops the seller's, which gives the order of the terms expected below.
        r.t.tap(find::byKey("ct-term-" + QString::fromLatin1(clause)));
        r.t.pump();
    }
    r.t.pump();
    EXPECT_FALSE(r.ticked("transfer_cost_seller"));
    EXPECT_TRUE(r.ticked("transfer_cost_buyer"));
    // The language of the paper is chosen apart from that of the page, which stays English, and is
    // sent as the locale.
    r.t.tap(find::byKey("ct-lang-ckb"));

    // Today comes from the app's clock, so the day belongs to the month the picker shows when it
    // opens. The 15th exists in every month, and the month is padded to two digits, March giving
    // "03".
    const rt::LocalDate today = rt::localDate(r.h.app->clock().now());
    const QString day = QStringLiteral("%1-%2-15").arg(today.year).arg(today.month, 2, 10, QLatin1Char('0'));
    r.t.tap(find::byKey("ct-handover"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("day-" + day));
    r.t.tap(find::byKey("picker-ok"));
    r.t.pumpAndSettle();

    r.t.tap(find::byKey("ct-make"));
    r.t.pumpAndSettle();
    ASSERT_EQ(r.sent.size(), 1u);
    // Year, odometer and amounts are expected as numbers although they were typed as text. The
    // terms are a list, so their order is part of the comparison.
    const rt::Json want = {{"kind", "sale"},        {"locale", "ckb"},   {"seller", "Ali Kareem"},
                           {"sellerPhone", "0770 123 4567"},                {"car", "Kia Rio"},
                           {"year", 2019},          {"odometerKm", 88000}, {"price", 7500},
                           {"paid", 7500},          {"currency", "USD"}, {"handoverOn", day.toStdString()},
                           {"terms", {"fines_seller", "inspect_first", "no_hidden", "papers_clean", "transfer_cost_buyer"}}};
    EXPECT_EQ(r.sent[0].dump(), want.dump());
    ASSERT_EQ(r.fakes->share->files.size(), 1u);
    EXPECT_EQ(r.fakes->share->files[0].name, QStringLiteral("Mervane-sale.pdf"));
    EXPECT_EQ(r.fakes->share->files[0].mimeType, QStringLiteral("application/pdf"));
    EXPECT_TRUE(r.t.enabled(find::byKey("ct-make")));
}

TEST(ContractScreen, RefusesBadFiguresBeforeAskingAndKeepsTheFormWhenTheFileFails) {
    ContractRig r;
    // A car name made of blanks counts as missing, so its error is expected in each pass below.
    r.show(std::make_shared<mer::ContractScreen>(mer::ContractScreenArgs{.car = QStringLiteral("  ")}));
    r.t.pumpAndSettle();
    const QString required = texts().validationRequired();
    // A price of 0 is refused like an empty one. Paying 1001 of 1000 is too much, while the test
    // above pays exactly the price and passes. An empty optional means that the field shows no
    // error.
    const struct {
        const char* price;
        const char* paid;
        std::optional<QString> priceError, paidError;
    } cases[] = {
        {"", "", required, std::nullopt},
        {"0", "", required, std::nullopt},
        {"1000", "1001", std::nullopt, texts().ctTooMuch()},
    };
    // The same form is used throughout, so the last pass also shows that the earlier price error
    // goes away once the price is good.
    for (const auto& c : cases) {
        r.type("price", QString::fromLatin1(c.price));
        r.type("paid", QString::fromLatin1(c.paid));
        r.t.tap(find::byKey("ct-make"));
        r.t.pumpAndSettle();
        EXPECT_EQ(r.t.errorText(find::byKey("ct-price")), c.priceError) << c.price;
        EXPECT_EQ(r.t.errorText(find::byKey("ct-paid")), c.paidError) << c.paid;
        EXPECT_EQ(r.t.errorText(find::byKey("ct-car")), std::optional(required));
    }
    EXPECT_TRUE(r.sent.empty());

    // A refused file: one snack, nothing shared, the form as typed; an empty
    // paid field and year are left out of the body.
    r.type("car", QStringLiteral("Camry"));
    // The price of 1000 is still there from the last case; with the car named and the paid field
    // empty the form is complete and is sent.
    r.type("paid", QString());
    r.answer = FakeAnswer::status(500, QByteArrayLiteral("{}"));
    r.t.tap(find::byKey("ct-make"));
    r.t.pumpAndSettle();
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_FALSE(r.sent[0].contains("paid"));
    EXPECT_FALSE(r.sent[0].contains("year"));
    // No kind was chosen, so the body carries the default one.
    EXPECT_EQ(r.sent[0]["kind"], "deposit");
    EXPECT_EQ(r.t.snackText(), texts().inspPdfFailed());
    EXPECT_TRUE(r.fakes->share->files.empty());
    EXPECT_EQ(r.field("car"), QStringLiteral("Camry"));
    EXPECT_EQ(r.t.errorText(find::byKey("ct-car")), std::nullopt);
    EXPECT_TRUE(r.t.enabled(find::byKey("ct-make")));
}

TEST(ContractScreen, FromTheToolsTakesTheCurrentCar) {
    // No paper is made here, so the plain rig is enough and the field reader is written out below.
    HistoryRig r;
    r.carOnService({{"id", "v1"}, {"usageCountry", "IQ"}, {"odometerKm", 123456},
                    {"unknownVariant", {{"makeText", "Lada"}, {"modelText", "Niva"}, {"year", 2011}}}});
    r.show(std::make_shared<mer::ContractScreen>());
    r.t.pumpAndSettle();
    const auto field = [&](const char* name) {
        return r.t.text(find::descendant(find::byKey("ct-" + QString::fromLatin1(name)), find::byType<tk::EditableText>()));
    };
    const mer::Vehicle car = r.h.app->currentVehicle().value();
    EXPECT_EQ(field("car"), mer::vehicleModelLineIn(QStringLiteral("en"), texts(), r.h.app->catalog().bundle(), car));
    // The line above compares with the same helper that titles cars elsewhere; this one pins the
    // actual words, so the two cannot be wrong together.
    EXPECT_TRUE(field("car").startsWith(u"Lada Niva"));
    EXPECT_EQ(field("km"), QStringLiteral("123456"));
    EXPECT_EQ(field("year"), QString());  // the car's year is not taken
    // With no opener the form starts in dinars, in the page's language and as a deposit receipt.
    EXPECT_TRUE(r.t.selected(find::byKey("ct-currency-IQD")).value_or(false));
    EXPECT_TRUE(r.t.selected(find::byKey("ct-lang-en")).value_or(false));
    EXPECT_TRUE(r.t.selected(find::byKey("ct-kind-0")).value_or(false));
}

}  // namespace
