// The car-screen capabilities: the default pair without a variant, the
// archived note, a variant's features with their states, reasons (with the
// fallback line), verification days and sources, and the ways to the car's
// own screen.
#include "lib/ui/kit/controls.h"
#include "lib/ui/pro/capabilities_screen.h"
#include "tests/ui/pro/proscreens_fixture.h"

using namespace tk::testing;

namespace proscreens_test {
namespace {

// Stores a small catalog and, where a test needs one, a car, then opens the capabilities screen
// and reads its cards by key. The car's variant id decides the path: no car or an id the catalog
// lacks leads to the default pair of features, a known id to that variant's own lists. One variant
// here has a feature or screen entry for each kind of state under test, the other has empty lists.
// A car must be stored before the screen is opened, since opening also starts the harness. Most
// checks use the English wording; the Kurdish test covers direction and the fallback line.
Json catalog() {
    const Json full = {
        {"id", "cor-full"}, {"modelId", "corolla"}, {"yearFrom", 2019}, {"powertrain", "ice"}, {"market", "gcc"},
        {"capabilities",
         Json::array({{{"key", "maintenance_log"}, {"status", "available"}, {"verifiedAt", "2024-03-05"},
                       {"reason", {{"en", "Works on every trim"}, {"ar", "يشتغل على كل الفئات"}}},
                       {"source", {{"title", "Owner manual"}, {"url", "https://example.com/manual"}}}},
                      {{"key", "oem_alerts"}, {"status", "requires_link"}, {"reason", {{"en", "Needs the maker's account"}}}},
                      {{"key", "mystery_feature"}, {"status", "beta"}}})},
        {"screenAccess",
         Json::array({{{"type", "installed_in_car"}, {"status", "unverified"}},
                      {{"type", "projected_from_phone"}, {"status", "verified"}, {"verifiedAt", "2024-06-01"},
                       {"note", {{"en", "Over the cable"}}}},
                      {{"type", "hud_mirror"}, {"status", "not_available"}}})}};
    // Known to the catalog but with nothing listed, which must not be confused with an unknown
    // variant: no default pair is filled in for it.
    const Json empty = {{"id", "cor-empty"}, {"modelId", "corolla"}, {"powertrain", "ice"}, {"market", "gcc"},
                        {"capabilities", Json::array()}, {"screenAccess", Json::array()}};
    // The ids have to link up: the variants name the model corolla, which names the make toyota.
    // The heading "Toyota Corolla" is put together from these entries.
    return {{"revision", 7},
            {"schemaVersion", 1},
            {"markets", Json::array({{{"code", "gcc"}, {"names", names("Gulf")}}})},
            {"makes", Json::array({{{"id", "toyota"}, {"names", names("Toyota")}}})},
            {"models", Json::array({{{"id", "corolla"}, {"makeId", "toyota"}, {"names", names("Corolla")}}})},
            {"variants", Json::array({full, empty})}};
}

// The variant id is the part that matters. It is not checked here, so a test can pass an id the
// catalog does not have.
Json carOf(const char* variant) { return {{"id", "v1"}, {"usageCountry", "IQ"}, {"variantId", variant}}; }

// Adds the opening steps and two card lookups to the shared fixture. Both lookups search inside
// one keyed card, as the same wording can appear on several cards at once.
class CapabilitiesTest : public ProScreensTest {
public:
    // The order counts: the catalog is put in place before the harness starts, and the screen is
    // mounted last, so its first build already finds the data.
    void open(const char* lang = "en") {
        keepCatalog(catalog());
        h.start();
        mount(mer::CapabilitiesScreen(), lang);
    }
    // The texts shown inside the element found.
    bool shows(const char* key, const QString& text) {
        // Looks for a text element with this whole text. Checks for a part of a longer line use
        // textContaining instead.
        return t.exists(find::descendant(find::byKey(QString::fromLatin1(key)), find::text(text)));
    }
    // Gives the chip widget itself, so tests can read its label and whether it is drawn as
    // selected, which the shown text alone would not tell.
    const mer::TagChip& chip(const char* key) { return t.widget<mer::TagChip>(find::descendant(find::byKey(QString::fromLatin1(key)), find::byType<mer::TagChip>())); }
};

TEST_F(CapabilitiesTest, WithoutACarTheManualLogAndCodeEntryWork) {
    open();
    EXPECT_TRUE(t.exists(find::text("What works for your variant")));
    EXPECT_FALSE(t.exists(find::byKey("caps-model")));
    EXPECT_EQ(t.text(find::byKey("caps-intro")),
              QStringLiteral("Your variant is unknown, so the manual log and code entry are what's available right now."));
    // The chip and the verification line are independent: both features are said to work, while
    // neither has a day on which that was verified.
    for (const char* key : {"cap-maintenance_log", "cap-manual_code_entry"}) {
        EXPECT_TRUE(shows(key, QStringLiteral("Not verified yet"))) << key;
        EXPECT_EQ(chip(key).args.label, QStringLiteral("Works"));
        EXPECT_TRUE(chip(key).args.selected);
    }
    EXPECT_TRUE(shows("cap-maintenance_log", QStringLiteral("Maintenance log")));
    EXPECT_TRUE(shows("cap-manual_code_entry", QStringLiteral("Code entry")));
    // Counts the feature cards by key prefix. The hyphen matters: keys such as "caps-intro" start
    // with "caps" and must not be counted. Two means that nothing beyond the default pair is
    // listed.
    EXPECT_EQ(t.count(find::byWidget([](const tk::Widget& w) { return w.key().value().startsWith(QStringLiteral("cap-")); })), 2);
    EXPECT_TRUE(shows("screen-none", QStringLiteral("Screen install not verified for this variant")));
    EXPECT_TRUE(shows("screen-none", QStringLiteral("You can use the full flow on the phone.")));
}

TEST_F(CapabilitiesTest, AVariantTheCatalogNoLongerHasIsArchived) {
    // No variant in the catalog above has this id, as happens when a car was saved with a variant
    // that was later removed.
    storeCar(carOf("cor-gone"));
    open();
    EXPECT_TRUE(t.exists(find::byKey("caps-model")));
    EXPECT_EQ(t.text(find::byKey("caps-variant-archived")), QStringLiteral("This variant is no longer in the catalog"));
    EXPECT_TRUE(t.exists(find::text(
        "Your car and its records stay exactly as they are. Only the variant details and verified features are no longer updated.")));
    // The archived note takes the place of the intro, while the default pair and the no-screen
    // card stay, as they do without a car.
    EXPECT_FALSE(t.exists(find::byKey("caps-intro")));
    EXPECT_TRUE(t.exists(find::byKey("cap-maintenance_log")));
    EXPECT_TRUE(t.exists(find::byKey("cap-manual_code_entry")));
    EXPECT_TRUE(t.exists(find::byKey("screen-none")));
}

TEST_F(CapabilitiesTest, AVariantListsEachFeatureWithItsStateReasonDayAndSource) {
    storeCar(carOf("cor-full"));
    open();
    EXPECT_EQ(t.text(find::byKey("caps-model")), QStringLiteral("Toyota Corolla"));
    EXPECT_TRUE(t.text(find::byKey("caps-intro")).startsWith(QStringLiteral("Each feature is listed separately")));

    EXPECT_EQ(chip("cap-maintenance_log").args.label, QStringLiteral("Works"));
    EXPECT_TRUE(shows("cap-maintenance_log", QStringLiteral("Works on every trim")));
    // The stored day 2024-03-05 is shown in the form of the app language.
    EXPECT_TRUE(shows("cap-maintenance_log", QStringLiteral("Verified: Mar 5, 2024")));
    // Title and address are looked for as parts of a text, so the test does not depend on how the
    // source line joins them.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("cap-maintenance_log"), find::textContaining("Owner manual"))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("cap-maintenance_log"), find::textContaining("https://example.com/manual"))));
    // Reason in the app language: no fallback line.
    EXPECT_FALSE(t.exists(find::descendant(find::byKey("cap-maintenance_log"), find::textContaining("Reference text"))));

    // "Needs linking" is not the working state.
    EXPECT_EQ(chip("cap-oem_alerts").args.label, QStringLiteral("Needs linking"));
    EXPECT_FALSE(chip("cap-oem_alerts").args.selected);
    // This entry has no verifiedAt, and the card says so instead of leaving the line out.
    EXPECT_TRUE(shows("cap-oem_alerts", QStringLiteral("Not verified yet")));
    // An unknown feature and state: the raw key, "Not verified".
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("cap-mystery_feature"), find::textContaining("mystery_feature"))));
    // The status "beta" is none the screen knows, so it falls to the cautious label and is not
    // shown as working.
    EXPECT_EQ(chip("cap-mystery_feature").args.label, QStringLiteral("Not verified"));

    // The ways to the car's screen.
    EXPECT_EQ(t.text(find::byKey("caps-screen-title")), QStringLiteral("Access from the car screen"));
    EXPECT_FALSE(t.exists(find::byKey("screen-none")));
    // An unverified way to the screen gets the same explanation and phone advice as the card shown
    // when no way is listed at all.
    EXPECT_EQ(chip("screen-installed_in_car").args.label, QStringLiteral("Not verified"));
    EXPECT_TRUE(shows("screen-installed_in_car", QStringLiteral("Screen install not verified for this variant")));
    EXPECT_TRUE(shows("screen-installed_in_car", QStringLiteral("You can use the full flow on the phone.")));
    EXPECT_EQ(chip("screen-projected_from_phone").args.label, QStringLiteral("Verified"));
    EXPECT_TRUE(chip("screen-projected_from_phone").args.selected);
    EXPECT_TRUE(shows("screen-projected_from_phone", QStringLiteral("Over the cable")));
    EXPECT_TRUE(shows("screen-projected_from_phone", QStringLiteral("Verified: Jun 1, 2024")));
    // A verified way must not carry the unverified explanation next to its note and day.
    EXPECT_FALSE(t.exists(find::descendant(find::byKey("screen-projected_from_phone"), find::text("Screen install not verified for this variant"))));
    EXPECT_EQ(chip("screen-hud_mirror").args.label, QStringLiteral("Not available"));
    // As with features, a type without a name of its own is shown by its raw key, so the entry
    // does not vanish.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("screen-hud_mirror"), find::textContaining("hud_mirror"))));
}

TEST_F(CapabilitiesTest, AnEnglishOnlyReasonInKurdishIsShownLeftToRightWithTheFallbackLine) {
    storeCar(carOf("cor-full"));
    open("ckb");
    const auto ckb = mer::lookupAppLocalizations(u"ckb");
    // This reason exists in English alone, so the Kurdish screen has to fall back to it.
    const auto reason = find::descendant(find::byKey("cap-oem_alerts"), find::text("Needs the maker's account"));
    ASSERT_TRUE(t.exists(reason));
    // The English sentence keeps its own direction inside a right-to-left page; otherwise its
    // punctuation would move to the wrong end. The intro below confirms that the page itself runs
    // right to left.
    EXPECT_EQ(t.directionAt(reason), tk::TextDirection::ltr);
    EXPECT_TRUE(shows("cap-oem_alerts", ckb->translationFallback(ckb->languageNameEn())));
    // The note of a way to the screen never gets the fallback line.
    EXPECT_FALSE(t.exists(find::descendant(find::byKey("screen-projected_from_phone"),
                                           find::text(ckb->translationFallback(ckb->languageNameEn())))));
    EXPECT_EQ(t.directionAt(find::byKey("caps-intro")), tk::TextDirection::rtl);
}

// An empty list is an answer in itself: the variant is known, so the usual intro appears, but no
// feature card does. The empty list of screen ways still gives the no-screen card.
TEST_F(CapabilitiesTest, AVariantWithoutFeaturesShowsOnlyTheIntroAndTheScreenPart) {
    storeCar(carOf("cor-empty"));
    open();
    EXPECT_TRUE(t.text(find::byKey("caps-intro")).startsWith(QStringLiteral("Each feature is listed separately")));
    EXPECT_EQ(t.count(find::byWidget([](const tk::Widget& w) { return w.key().value().startsWith(QStringLiteral("cap-")); })), 0);
    EXPECT_TRUE(t.exists(find::byKey("screen-none")));
}

}  // namespace
}  // namespace proscreens_test
