// Vehicle titles, model lines and variant lines, with the catalog's fallbacks.
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "tests/support/qt_printers.h"
#include "toolkit/testing/tester.h"
#include "toolkit/widgets.h"

#include <functional>
#include <gtest/gtest.h>

namespace vehicle_titles_test {

using mer::CatalogBundle;
using mer::Vehicle;
using rt::Json;

// These two marks print as nothing, so an expected text that lacks one looks the same as the
// actual text in a failure message.
const QString LRI = QStringLiteral("\u2066");
const QString PDI = QStringLiteral("\u2069");
// Wraps a text in a left-to-right isolate, so that digits, dashes and ids keep their order inside
// an Arabic line. Each opening mark needs its closing one, or the isolate would run on to the end
// of the paragraph.
QString iso(const QString& s) { return LRI + s + PDI; }

// The catalog the expected texts rest on, gaps included: the model "orphan" names a make that is
// not listed, the variant "lost-model" names a model that is not listed, and market "XX" has no
// entry. Filling in one of these takes the matching fallback case away.
CatalogBundle catalog() {
    return CatalogBundle::fromJson(rt::parseJson(std::string_view(R"({
      "revision": 1,
      "markets": [{"code": "GCC", "names": {"en": "Gulf", "ar": "الخليج"}}],
      "makes": [{"id": "toyota", "names": {"en": "Toyota", "ar": "تويوتا"}}],
      "models": [
        {"id": "camry", "makeId": "toyota", "names": {"en": "Camry", "ar": "كامري"}, "family": {"en": "Mid"}},
        {"id": "orphan", "makeId": "gone", "names": {"en": "Orphan"}}
      ],
      "variants": [
        {"id": "camry-gcc", "modelId": "camry", "trim": {"en": "GLE", "ar": "جي إل إي"}, "yearFrom": 2018,
         "yearTo": 2021, "powertrain": "hev", "market": "GCC"},
        {"id": "camry-bare", "modelId": "camry", "powertrain": "diesel"},
        {"id": "camry-xx", "modelId": "camry", "yearFrom": 2015, "yearTo": 2015, "powertrain": "ice", "market": "XX"},
        {"id": "lost-model", "modelId": "nowhere", "yearTo": 2019, "powertrain": "bev"},
        {"id": "orphan-v", "modelId": "orphan"}
      ]
    })")));
}

Vehicle vehicle(const char* json) { return Vehicle::fromJson(rt::parseJson(std::string_view(json))); }

// Each test gets a fresh fixture, and so its own bundle and English table. The three line helpers
// share one shape and default to English.
class TitlesTest : public ::testing::Test {
public:
    QString title(const Vehicle& v, const char* lang = "en") {
        // The table is a temporary that lives until the whole return expression is done, which is
        // long enough because the call gives back a QString of its own.
        return mer::vehicleTitleIn(QString::fromLatin1(lang), *table(lang), bundle, v);
    }
    QString modelLine(const Vehicle& v, const char* lang = "en") {
        return mer::vehicleModelLineIn(QString::fromLatin1(lang), *table(lang), bundle, v);
    }
    QString variantLine(const Vehicle& v, const char* lang = "en") {
        return mer::vehicleVariantLineIn(QString::fromLatin1(lang), *table(lang), bundle, v);
    }
    std::unique_ptr<mer::AppLocalizations> table(const char* lang) {
        return mer::lookupAppLocalizations(QString::fromLatin1(lang));
    }
    CatalogBundle bundle = catalog();
    // Kept for the whole test, since the expected variant lines are put together from its labels
    // and not from fixed English words.
    std::unique_ptr<mer::AppLocalizations> en = table("en");
};

// A nickname with visible text wins and keeps its spaces, but only in the title; the model line
// never shows it. Next come the catalog, the snapshot, the bare id, the typed car and last the
// "Unknown variant" text. A variant that is in the catalog ends the search even when its model is
// missing: "lost-model" gives an empty text, not its id. Typed parts that are blank are dropped,
// the others are not trimmed.
TEST_F(TitlesTest, TitleAndModelLineFallBackInOrder) {
    struct Case {
        const char* what;
        const char* json;
        QString title;
        QString model;
    } cases[] = {
        {"catalog", R"({"id":"1","variantId":"camry-gcc"})", "Toyota Camry", "Toyota Camry"},
        {"nickname", R"({"id":"1","variantId":"camry-gcc","nickname":" Bibi "})", " Bibi ", "Toyota Camry"},
        {"blank nickname", R"({"id":"1","variantId":"camry-gcc","nickname":"   "})", "Toyota Camry", "Toyota Camry"},
        {"model missing", R"({"id":"1","variantId":"lost-model"})", "", ""},
        {"make missing", R"({"id":"1","variantId":"orphan-v"})", "Orphan", "Orphan"},
        {"snapshot", R"({"id":"1","variantId":"old-v","variantSnapshot":{"make":{"en":"Lada"},"model":{"en":"Niva"}}})",
         "Lada Niva", "Lada Niva"},
        {"snapshot, model only", R"({"id":"1","variantId":"old-v","variantSnapshot":{"model":{"en":"Niva"}}})",
         "Niva", "Niva"},
        {"empty snapshot", R"({"id":"1","variantId":"old-v","variantSnapshot":{}})", iso("old-v"), iso("old-v")},
        {"bare id", R"({"id":"1","variantId":"old-v"})", iso("old-v"), iso("old-v")},
        {"typed", R"({"id":"1","unknownVariant":{"makeText":"Saipa","modelText":" ","year":2015}})",
         "Saipa " + iso("2015"), "Saipa " + iso("2015")},
        {"typed, untrimmed", R"({"id":"1","unknownVariant":{"makeText":" Saipa","modelText":"Tiba ","year":null}})",
         " Saipa Tiba ", " Saipa Tiba "},
        {"typed, empty", R"({"id":"1","unknownVariant":{"makeText":"","modelText":"  "}})", "", ""},
        {"nothing", R"({"id":"1"})", "Unknown variant", "Unknown variant"},
    };
    // Every case is checked for both lines, and its name is printed on failure, as the loop gives
    // no other hint of which row failed.
    for (const Case& c : cases) {
        const Vehicle v = vehicle(c.json);
        EXPECT_EQ(title(v), c.title) << c.what;
        EXPECT_EQ(modelLine(v), c.model) << c.what;
    }
    EXPECT_EQ(title(vehicle(R"({"id":"1","variantId":"camry-gcc"})"), "ar"), "تويوتا كامري");
    // Spanish has no catalog name: the English one is used.
    EXPECT_EQ(title(vehicle(R"({"id":"1","variantId":"camry-gcc"})"), "es"), "Toyota Camry");
}

// A line is built from trim, years, powertrain and market, and a missing trim or missing years
// take their separator along. The market differs by source: a catalog variant without one still
// ends in the bare label, while a snapshot without one leaves the part out. A code with no entry
// is shown as it stands ("XX"), and a snapshot's code is looked up in the catalog too, so "GCC"
// becomes "Gulf".
TEST_F(TitlesTest, VariantLines) {
    const QString dot = QStringLiteral(" \u00B7 ");
    // Label and colon stand here without a market name, so a case for a variant with no market can
    // use this text as its ending.
    const QString market = en->labelMarket() + QStringLiteral(": ");
    struct Case {
        const char* what;
        const char* json;
        QString line;
    } cases[] = {
        {"catalog", R"({"id":"1","variantId":"camry-gcc"})",
         "GLE" + dot + iso("2018\u20132021") + dot + en->powertrainHev() + dot + market + "Gulf"},
        {"bare catalog variant ends with an empty market", R"({"id":"1","variantId":"camry-bare"})",
         en->powertrainUnknown() + dot + market},
        {"equal years, unknown market code", R"({"id":"1","variantId":"camry-xx"})",
         iso("2015") + dot + en->powertrainIce() + dot + market + "XX"},
        {"end year only", R"({"id":"1","variantId":"lost-model"})",
         iso("\u20132019") + dot + en->powertrainBev() + dot + market},
        {"snapshot", R"({"id":"1","variantId":"old","variantSnapshot":{"trim":{"en":"LX"},"yearFrom":2015,
           "powertrain":"phev","market":"GCC"}})",
         "LX" + dot + iso("2015") + dot + en->powertrainPhev() + dot + market + "Gulf"},
        {"snapshot without market", R"({"id":"1","variantId":"old","variantSnapshot":{"yearFrom":2015,"yearTo":2019}})",
         iso("2015\u20132019") + dot + en->powertrainUnknown()},
        {"typed car", R"({"id":"1","unknownVariant":{"makeText":"Saipa","modelText":"Tiba"}})", en->vehicleUnknownVariantLabel()},
        {"archived", R"({"id":"1","variantId":"old"})", en->variantArchivedNote()},
    };
    for (const Case& c : cases) EXPECT_EQ(variantLine(vehicle(c.json)), c.line) << c.what;

    const auto ar = table("ar");
    // This form takes the variant itself, not a vehicle. The lookup is dereferenced unchecked,
    // which holds because "camry-gcc" is in the catalog above.
    EXPECT_EQ(mer::variantLineIn(QStringLiteral("ar"), *ar, bundle, *bundle.variant(QStringLiteral("camry-gcc"))),
              QStringLiteral("جي إل إي") + dot + iso("2018\u20132021") + dot + ar->powertrainHev() + dot +
                  ar->labelMarket() + QStringLiteral(": الخليج"));
}

// The context forms need a BuildContext, which exists only while a widget is built. The probe
// hands its own to the callback from inside build.
class TitleProbe : public tk::StatelessWidget {
public:
    explicit TitleProbe(std::function<void(tk::BuildContext&)> f) : f(std::move(f)) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        f(ctx);
        // The build has to return some widget; an empty box adds no text of its own.
        return tk::SizedBox({});
    }
    std::function<void(tk::BuildContext&)> f;
};

// The screen forms read the context's language and text table.
TEST_F(TitlesTest, ContextFormsUseTheScreenLanguage) {
    const Vehicle car = vehicle(R"({"id":"1","variantId":"camry-gcc"})");
    const Vehicle typed = vehicle(R"({"id":"1","unknownVariant":{"makeText":"Saipa","modelText":"Tiba"}})");
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        // A new tester for each language, so nothing built for Arabic is still mounted when
        // English is checked.
        tk::testing::WidgetTester t({.locale = {lang}, .delegates = {mer::appLocalizationsDelegate()}});
        QString title, model, variant, typedVariant, catalogVariant;
        // The callback writes to the strings by reference during the pump, so they are declared
        // before it and read only after it.
        t.pumpWidget(TitleProbe([&](tk::BuildContext& ctx) {
            title = mer::vehicleTitle(ctx, bundle, car);
            model = mer::vehicleModelLine(ctx, bundle, car);
            variant = mer::vehicleVariantLine(ctx, bundle, car);
            typedVariant = mer::vehicleVariantLine(ctx, bundle, typed);
            catalogVariant = mer::variantLine(ctx, bundle, *bundle.variant(QStringLiteral("camry-gcc")));
        }));
        const QString l = QString::fromLatin1(lang);
        const auto texts = table(lang);
        EXPECT_EQ(title, mer::vehicleTitleIn(l, *texts, bundle, car));
        EXPECT_EQ(model, mer::vehicleModelLineIn(l, *texts, bundle, car));
        EXPECT_EQ(variant, mer::vehicleVariantLineIn(l, *texts, bundle, car));
        EXPECT_EQ(typedVariant, texts->vehicleUnknownVariantLabel());
        // The vehicle has no nickname or snapshot in play, so going through the vehicle and going
        // straight to its variant must give one and the same line.
        EXPECT_EQ(catalogVariant, variant);
    }
    // Here the tester gets a locale but no text delegate, and the title still comes out in Arabic:
    // the names are the catalog's.
    tk::testing::WidgetTester t({.locale = {"ar"}});
    QString title;
    t.pumpWidget(TitleProbe([&](tk::BuildContext& ctx) { title = mer::vehicleTitle(ctx, bundle, car); }));
    EXPECT_EQ(title, QStringLiteral("تويوتا كامري"));
}

// Equal years fold into one (2015 and 2015 give "2015"), and a start alone stands without a dash.
// An end alone keeps the dash in front, so it can't be taken for a start. The text carries no
// isolate marks; those are present only in the finished variant lines.
TEST(VehicleYears, Table) {
    using Y = std::optional<qint64>;
    struct Case {
        Y from, to;
        const char16_t* text;
    } cases[] = {{2015, 2015, u"2015"}, {2015, {}, u"2015"}, {2015, 2019, u"2015\u20132019"},
                 {{}, {}, u""},         {{}, 2019, u"\u20132019"}};
    for (const Case& c : cases) EXPECT_EQ(mer::vehicleYearsText(c.from, c.to), QString::fromUtf16(c.text));
}

}  // namespace vehicle_titles_test
