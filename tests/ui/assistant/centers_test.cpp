// The centres list, its cards and contact links, the city sheet, the centre
// page with its rating and offers, and the nearest-centre cards.
#include "lib/l10n/app_localizations.h"
#include "lib/ui/centers/center_detail_screen.h"
#include "lib/ui/centers/center_parts.h"
#include "lib/ui/centers/centers_screen.h"
#include "lib/ui/centers/nearest_cards.h"
#include "lib/ui/kit/dialogs.h"
#include "tests/ui/assistant/assistant_fixture.h"

using namespace tk::testing;

namespace asst_test {
namespace {

using AsstCenters = AssistantTest;

TEST(AsstCenterWords, DistanceLabelsRoundAsTheListShowsThem) {
    struct Case {
        double km;
        bool approximate;
        const char* shown;
    };
    // 10.5 pins how halves go: it must give 11, where rounding half to even would give 10. The
    // approximate flag only puts "about" in front; 2.34 is still cut to one decimal.
    const Case cases[] = {{9.96, false, "10.0 km"}, {9.94, false, "9.9 km"}, {3.0, false, "3.0 km"}, {10.4, false, "10 km"},
                          {10.5, false, "11 km"},   {123.49, false, "123 km"}, {2.34, true, "about 2.3 km"}};
    for (const Case& c : cases) {
        // The centre is left empty because the label needs only the distance and the approximate
        // flag.
        const mer::RankedCenter r{.center = {}, .km = c.km, .approximate = c.approximate, .tier = 0};
        EXPECT_EQ(mer::distanceLabel(en(), r), QString::fromLatin1(c.shown)) << c.km;
    }
    // A default-built result has no distance, and that gives no label rather than "0.0 km". A real
    // distance of zero does print, as the city sheet test expects for Erbil.
    EXPECT_EQ(mer::distanceLabel(en(), mer::RankedCenter{}), std::nullopt);
}

TEST(AsstCenterWords, OnlyNumbersThatCanBeDialledGetACallLink) {
    struct Case {
        const char* phone;
        bool dialable;
    };
    // Spaces, brackets, dashes and dots are tolerated between digits; letters and dial codes with
    // * or # are refused. The accepted numbers have 11 or 13 digits, the ones refused for length
    // have 2 and 22, so the exact limits between are not pinned here.
    const Case cases[] = {{"+964 770 123 4567", true}, {"(0780) 111-22.33", true}, {"07801112233", true},
                          {"call us", false},          {"*#06#", false},           {"javascript:alert(1)", false},
                          {"+", false},                {"12", false},              {"1234567890123456789012", false}};
    for (const Case& c : cases) EXPECT_EQ(mer::dialable(QString::fromLatin1(c.phone)), c.dialable) << c.phone;
    // The same number as 07801112233 in Arabic-Indic digits. It has to be read as UTF-8, since
    // Latin-1 would turn each byte into a character of its own.
    EXPECT_TRUE(mer::dialable(QString::fromUtf8("٠٧٨٠١١١٢٢٣٣")));
}

TEST(AsstCenterWords, TheMapSearchUsesThePointElseTheNameAndCity) {
    const mer::Directory d = mer::Directory::fromJson(directoryJson());
    // The encoded form is compared because the escaped comma is part of what must be right.
    const QString withPoint = QString::fromLatin1(mer::mapUri(*d.center(1), d, "en").toEncoded());
    EXPECT_TRUE(withPoint.startsWith(mer::mapSearchBase())) << withPoint.toStdString();
    EXPECT_TRUE(withPoint.endsWith("?api=1&query=33.32%2C44.37")) << withPoint.toStdString();
    // Centre 2 has no point, so its English name and its city's name are joined into one query,
    // with plus signs for the spaces.
    const QString byName = QString::fromLatin1(mer::mapUri(*d.center(2), d, "en").toEncoded());
    EXPECT_TRUE(byName.endsWith("query=Zagros+Tyres+Erbil")) << byName.toStdString();
    // Each degree in the shortest form that reads back the same, with no
    // exponent; whole degrees keep their ".0" (tens too).
    const struct {
        double lat, lng;
        const char* query;
    } points[] = {{36, 44.01, "36.0%2C44.01"},          {40, -30, "40.0%2C-30.0"},
                  {-0.5, 100, "-0.5%2C100.0"},          {0.000012345, 0, "0.000012345%2C0.0"},
                  {33.123456789012, 44.1, "33.123456789012%2C44.1"}};
    // Only the point differs from centre 1, and the change is made on a copy so the directory
    // stays as loaded. 0.000012345 is the telling case: a shortest-form number would usually come
    // out as 1.2345e-05, which the link must not contain.
    for (const auto& p : points) {
        mer::ServiceCenter at = *d.center(1);
        at.point = mer::GeoPoint{p.lat, p.lng};
        const QString link = QString::fromLatin1(mer::mapUri(at, d, "en").toEncoded());
        EXPECT_TRUE(link.endsWith(QStringLiteral("?api=1&query=") + QString::fromLatin1(p.query))) << link.toStdString();
    }
}

TEST_F(AsstCenters, AServiceOpensFilteredAndPressingItAgainListsEveryCentre) {
    setUpOwner();
    start();
    show(std::make_shared<mer::CentersScreen>(mer::CentersViewArgs{.service = QStringLiteral("brakes")}));
    EXPECT_EQ(t.selected(find::byKey("service-brakes")), true);
    EXPECT_EQ(t.selected(find::byKey("service-all")), false);
    EXPECT_TRUE(t.exists(find::byKey("center-1")));
    EXPECT_TRUE(t.exists(find::byKey("center-2")));
    EXPECT_FALSE(t.exists(find::byKey("center-3")));  // diagnostics only
    EXPECT_FALSE(t.exists(find::byKey("center-4")));
    // Centre 4 does towing, yet the emergency entry is absent while the list is narrowed to
    // brakes. The unfiltered list in the contacts test does show it.
    EXPECT_FALSE(t.exists(find::byKey("centers-emergency")));
    EXPECT_EQ(t.text(find::byKey("centers-count")), QStringLiteral("2 centres"));
    // The card of the asked service shows it first, then two others and "+2".
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("center-2"), find::text("+2"))));

    t.tap(find::byKey("service-brakes"));
    t.pumpAndSettle();
    EXPECT_EQ(t.selected(find::byKey("service-all")), true);
    for (const char* key : {"center-1", "center-2", "center-3", "center-4"}) EXPECT_TRUE(t.exists(find::byKey(key))) << key;
    // Services no centre offers get no chip.
    EXPECT_FALSE(t.exists(find::byKey("service-glass")));
    // Centre 4 accounts for this chip. It is the starting point for the refresh further down,
    // which has to take it away and bring the glass one.
    EXPECT_TRUE(t.exists(find::byKey("service-towing")));

    t.tap(find::byKey("centers-offers"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("center-1")));
    EXPECT_FALSE(t.exists(find::byKey("center-3")));
    // The second press turns the offers filter off again, so the refresh is checked on a list with
    // no filter left.
    t.tap(find::byKey("centers-offers"));
    t.pumpAndSettle();

    // A new directory brings the chips of what its centres offer now: the
    // towing centre became a glass shop and the offer ended.
    rt::Json next = directoryJson();
    // Positions count from zero, so this is centre 1. Its offer is the only one in the directory,
    // which is why removing it is enough to make the offers chip go.
    next["centers"][0].erase("offers");
    next["centers"][3]["services"] = rt::Json::array({"glass"});
    // The changed directory is captured by value because the handler stays in the fake service
    // after this test body's locals are gone.
    h.service.routes[QStringLiteral("GET /service-centers")] = [next](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, next); };
    // The screen stays up during the refresh and is not shown again, so the checks below prove
    // that an open list follows the directory.
    h.run(h.app->refreshDirectory());
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("service-glass")));
    EXPECT_FALSE(t.exists(find::byKey("service-towing")));
    EXPECT_FALSE(t.exists(find::byKey("centers-offers")));
}

TEST_F(AsstCenters, ContactsGoThroughTheLinkOpenerAndAnUndiallableNumberHasNoCallButton) {
    setUpOwner();
    start();
    show(std::make_shared<mer::CentersScreen>());
    EXPECT_TRUE(t.exists(find::byKey("centers-emergency")));  // a towing centre exists
    // The number of centre 2 cannot be dialled, which takes away the WhatsApp link along with the
    // call button. The map link needs no number and stays.
    EXPECT_FALSE(t.exists(find::byKey("center-call-2")));
    EXPECT_FALSE(t.exists(find::byKey("center-whatsapp-2")));
    EXPECT_TRUE(t.exists(find::byKey("center-map-2")));

    t.tap(find::byKey("center-call-1"));
    t.tap(find::byKey("center-whatsapp-1"));
    t.tap(find::byKey("center-map-1"));
    t.tap(find::byKey("center-map-2"));
    t.pumpAndSettle();
    // The indexes below follow the order of the four taps. The assertion ends the test on a wrong
    // count, before an index could run past the end of the list.
    ASSERT_EQ(fakes->links->launched.size(), 4u);
    // The call link keeps the leading plus; the chat link takes the same digits without it.
    EXPECT_EQ(fakes->links->launched[0].toString(), QStringLiteral("tel:+9647701234567"));
    EXPECT_EQ(fakes->links->launched[1].toString(), mer::whatsappChatBase() + "9647701234567");
    // The map search: the centre's own point, else its name and its city's.
    EXPECT_EQ(QString::fromUtf8(fakes->links->launched[2].toEncoded()), mer::mapSearchBase() + "?api=1&query=33.32%2C44.37");
    EXPECT_EQ(QString::fromUtf8(fakes->links->launched[3].toEncoded()), mer::mapSearchBase() + "?api=1&query=Zagros+Tyres+Erbil");

    // A refused launch says so.
    fakes->links->succeed = false;
    t.tap(find::byKey("center-map-3"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), en().centerOpenFailed());
}

TEST_F(AsstCenters, TheCitySheetWorksOfflineFromTheKeptDirectory) {
    setUpOwner();
    start();
    // From here no request can succeed, so the list, the counts in the sheet and the choice of a
    // city all have to work from the directory already held.
    h.service.offline = true;
    show(std::make_shared<mer::CentersScreen>());
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("centers-city"), find::text("All cities"))));
    t.tap(find::byKey("centers-city"));
    t.pumpAndSettle();
    // Only cities with centres, each with its count.
    EXPECT_FALSE(t.exists(find::byKey("city-basra")));
    // The counts in the sheet add up to the whole list: 3 in Baghdad and 1 in Erbil make the "4
    // centres" seen once the city is cleared.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("city-baghdad"), find::text("3"))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("city-erbil"), find::text("1"))));
    t.tap(find::byKey("city-erbil"));
    t.pumpAndSettle();
    // The choice is written to storage under the repository's key as the city's id, not its shown
    // name.
    EXPECT_EQ(stored(mer::DirectoryRepo::kCity), QStringLiteral("erbil"));
    EXPECT_EQ(t.selected(find::byKey("centers-city")), true);
    EXPECT_EQ(t.text(find::byKey("centers-count")), QStringLiteral("1 centre"));
    // Centre 2 has no point of its own, as its map search by name shows, but it still gets a
    // distance once a city is chosen.
    EXPECT_TRUE(t.exists(find::byKey("center-2")));
    // Measured from the chosen city: approximate.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("center-2"), find::text("Erbil · about 0.0 km"))));

    // "All cities" forgets the city.
    t.tap(find::byKey("centers-city"));
    t.pumpAndSettle();
    t.tap(find::byKey("city-all"));
    t.pumpAndSettle();
    // Clearing removes the stored entry; an empty string left behind would not equal nullopt.
    EXPECT_EQ(stored(mer::DirectoryRepo::kCity), std::nullopt);
    EXPECT_EQ(t.text(find::byKey("centers-count")), QStringLiteral("4 centres"));
}

TEST_F(AsstCenters, WithoutADirectoryTheListSaysSo) {
    // The false argument leaves the owner without a kept directory.
    setUpOwner(false);
    start();
    show(std::make_shared<mer::CentersScreen>());
    EXPECT_TRUE(t.exists(find::byKey("centers-empty")));
    EXPECT_TRUE(t.exists(find::byKey("centers-near-me")));
}

TEST_F(AsstCenters, AChoiceThatLeavesNothingSaysWhy) {
    setUpOwner();
    // The city is chosen before the app starts, so it is already in force when the screen is first
    // built.
    chooseCity("erbil");
    start();
    show(std::make_shared<mer::CentersScreen>(mer::CentersViewArgs{.service = QStringLiteral("diagnostics")}));
    // City and service filters combine. Erbil alone leaves centre 2 and diagnostics alone leaves
    // two centres, but no centre meets both. The key differs from "centers-empty", which stands
    // for having no directory at all.
    EXPECT_TRUE(t.exists(find::byKey("centers-empty-filter")));
}

TEST_F(AsstCenters, NearMeWithoutAPositionSaysSoAndKeepsTheCity) {
    setUpOwner();
    chooseCity("baghdad");
    start();
    show(std::make_shared<mer::CentersScreen>());
    t.tap(find::byKey("centers-near-me"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), en().locationDenied());
    // A failed "near me" must not clear the origin the user already had: Baghdad stays selected.
    EXPECT_EQ(t.selected(find::byKey("centers-city")), true);
    EXPECT_FALSE(t.exists(find::byKey("centers-privacy")));
}

// ---- the centre page ----

using AsstCenterPage = AssistantTest;

// Builds a centre with nothing but an id and the name "Somewhere". The name works as a marker: a
// page showing it uses the copy it was handed, while one showing another name found the id in the
// kept directory.
mer::ServiceCenter byId(qint64 id) {
    mer::ServiceCenter c;
    c.id = id;
    c.names = mer::LocalizedText({{QStringLiteral("en"), QStringLiteral("Somewhere")}});
    return c;
}

TEST_F(AsstCenterPage, ARatingIsSentAndShowsAtOnce) {
    setUpOwner();
    start();
    // The answer carries the centre's new average and count, which gives the page a rating to show
    // where it had none.
    route("PUT /service-centers/3/rating", [](const rt::Json&) { return mtest::FakeAnswer::json(200, {{"rating", {{"average", 5.0}, {"count", 1}}}}); });
    show(std::make_shared<mer::CenterDetailScreen>(mer::CenterDetailArgs{.center = byId(3)}));
    EXPECT_EQ(t.text(find::byKey("center-name")), QStringLiteral("Quick Scan"));  // the kept copy
    EXPECT_EQ(t.text(find::byKey("center-title")), QStringLiteral("Quick Scan"));  // the page is titled with it
    EXPECT_TRUE(t.exists(find::byKey("center-rating-none")));
    EXPECT_FALSE(t.exists(find::byKey("center-your-rating")));
    EXPECT_FALSE(t.exists(find::byKey("center-repairs")));

    // Pressing a star on the page only opens the sheet. The 3 is then changed to 5 inside it, and
    // the body sent must hold the sheet's last choice.
    t.tap(find::byKey("rate-3"));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("rate-send")));
    t.tap(find::byKey("sheet-rate-5"));
    // A comment of blanks counts as no comment: it is trimmed to nothing and the field is left
    // out, so the body is just the stars.
    t.enterText(find::byKey("rate-comment"), QStringLiteral("   "));
    t.tap(find::byKey("rate-send"));
    t.pumpAndSettle();
    // Exactly one request must have gone out, and this has to hold before the first body is read.
    ASSERT_EQ((*bodies)[QStringLiteral("PUT /service-centers/3/rating")].size(), 1u);
    EXPECT_EQ((*bodies)[QStringLiteral("PUT /service-centers/3/rating")][0], (rt::Json{{"stars", 5}}));
    EXPECT_EQ(t.snackText(), en().centerRateThanks());
    EXPECT_TRUE(t.exists(find::byKey("center-rating-badge")));
    EXPECT_TRUE(t.exists(find::byKey("center-your-rating")));
    // The owner's own rating is also kept in the app's directory state, under the centre's id; the
    // 3 here is centre 3, not the star first pressed.
    EXPECT_EQ(h.app->directory().myRatings().at(3), 5);
}

TEST_F(AsstCenterPage, ACentreTheKeptDirectoryLacksOpensWithAllItShowed) {
    setUpOwner();
    start();
    // A centre a refresh dropped while its card stood on screen.
    mer::ServiceCenter gone = byId(77);
    // The phone and the service exist only on this copy, so the call button and the service name
    // checked below can only come from what was handed over.
    gone.phone = QStringLiteral("07801234567");
    gone.services = {QStringLiteral("brakes")};
    show(tk::Scaffold({.body = tk::Builder([gone](tk::BuildContext& ctx) -> tk::WidgetPtr {
        // The press comes after the build, when the context may be gone. The button therefore
        // holds a reference it can test before use, and its own copy of the centre.
        return tk::TextButton({.onPressed = [ref = ctx.ref(), gone] {
                                   if (ref) mer::openCenterPage(*ref, gone);
                               },
                               .child = tk::Text(QStringLiteral("open")),
                               .key = "open-gone"});
    })}));
    t.tap(find::byKey("open-gone"));
    t.pumpAndSettle();
    // The page is reached through openCenterPage and not put up directly, so the handing over of
    // the centre is covered too.
    EXPECT_EQ(t.routes().last(), QStringLiteral("CenterDetailScreen"));
    EXPECT_EQ(t.text(find::byKey("center-name")), QStringLiteral("Somewhere"));
    EXPECT_TRUE(t.exists(find::byKey("center-call-77")));
    EXPECT_TRUE(t.exists(find::text(mer::serviceName(en(), QStringLiteral("brakes")))));
}

TEST_F(AsstCenterPage, AFailedRatingSaysSoAndADismissedSheetSendsNothing) {
    setUpOwner();
    start();
    route("PUT /service-centers/1/rating", [](const rt::Json&) { return apiError(500, "server_error"); });
    show(std::make_shared<mer::CenterDetailScreen>(mer::CenterDetailArgs{.center = byId(1)}));
    t.tap(find::byKey("rate-4"));
    t.pumpAndSettle();
    // Going back closes the sheet with 4 stars picked but not sent, so the request count must
    // still be zero.
    t.back();
    t.pumpAndSettle();
    EXPECT_EQ(asked("PUT /service-centers/1/rating"), 0);
    t.tap(find::byKey("rate-2"));
    t.pumpAndSettle();
    t.enterText(find::byKey("rate-comment"), QStringLiteral("  quick and fair "));
    t.tap(find::byKey("rate-send"));
    t.pumpAndSettle();
    // No star is pressed inside the sheet this time, so the 2 shows that it opens with the star
    // pressed on the page. The comment is sent with the blanks at both ends cut off.
    EXPECT_EQ((*bodies)[QStringLiteral("PUT /service-centers/1/rating")].back(), (rt::Json{{"stars", 2}, {"comment", "quick and fair"}}));
    EXPECT_EQ(t.snackText(), en().centerRateFailed());
    // The owner's rating appears only once the server has accepted it; after the error the page
    // still shows none.
    EXPECT_FALSE(t.exists(find::byKey("center-your-rating")));
}

TEST_F(AsstCenterPage, ShowsWhatTheCentreHasAndCopiesAnOfferCode) {
    setUpOwner();
    start();
    show(std::make_shared<mer::CenterDetailScreen>(mer::CenterDetailArgs{.center = byId(1)}));
    // Centre 1 has data for all of these parts, whereas centre 3 in the rating test has no repairs
    // line. The key is added to the message so a failure names the missing part.
    for (const char* key : {"center-verified", "center-repairs", "center-about", "center-services", "center-hours", "center-address", "offer-5"})
        EXPECT_TRUE(t.exists(find::byKey(key))) << key;
    EXPECT_FALSE(t.exists(find::byKey("center-makes")));  // no make of the catalogue
    EXPECT_TRUE(t.exists(find::text("9 of 10 repairs held at the next scan")));
    t.tap(find::byKey("offer-copy-5"));
    t.pumpAndSettle();
    // The whole history is compared, so a second copy would fail as well as a wrong code.
    EXPECT_EQ(fakes->clipboard->history, QStringList{QStringLiteral("SAVE10")});
    EXPECT_EQ(t.snackText(), en().offerCopied());
}

// ---- the nearest-centre cards ----

using AsstNearest = AssistantTest;

TEST_F(AsstNearest, ARouteWithoutServicesHidesTheChipAndTheMoreButton) {
    setUpOwner();
    chooseCity("baghdad");
    start();
    struct Case {
        const char* code;
        bool chip;
        bool more;
    };
    // U0100: a route with an empty list (every centre ranks alike); B1000: no
    // route, so "diagnostics" (two centres offer it).
    const Case cases[] = {{"U0100", false, false}, {"B1000", true, true}};
    for (const Case& c : cases) {
        show(tk::ListView({.children = {mer::NearestCenterCard({.code = QString::fromLatin1(c.code)})}}));
        EXPECT_TRUE(t.exists(find::byKey("nearest-center"))) << c.code;
        // An empty service list and a missing route are different things: the first asks for no
        // particular service, so there is no chip, while the second falls back to diagnostics and
        // names it.
        EXPECT_EQ(t.exists(find::byKey("nearest-service")), c.chip) << c.code;
        EXPECT_EQ(t.exists(find::byKey("nearest-more")), c.more) << c.code;
    }
    // The card is shown again so that what follows does not depend on which case the loop ended
    // with.
    show(tk::ListView({.children = {mer::NearestCenterCard({.code = QStringLiteral("B1000")})}}));
    // Both are about as far: the verified one comes first.
    EXPECT_TRUE(t.exists(find::byKey("nearest-open-1")));
    t.tap(find::byKey("nearest-more"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), QStringLiteral("CentersScreen"));
}

TEST_F(AsstNearest, WithoutAnOriginItAsksForACityAndTowingOnlyForAStop) {
    setUpOwner();
    start();
    // With neither a city nor a position there is nothing to measure from, so the card offers the
    // choice of a city in place of a centre and has no "more" button.
    show(tk::ListView({.children = {mer::NearestCenterCard({.code = QStringLiteral("B1000"), .urgency = QStringLiteral("stop_safely")})}}));
    EXPECT_TRUE(t.exists(find::byKey("nearest-pick-city")));
    EXPECT_TRUE(t.exists(find::byKey("centers-city")));
    EXPECT_FALSE(t.exists(find::byKey("nearest-more")));
    EXPECT_TRUE(t.exists(find::byKey("nearest-towing")));
    // The same code without the urgency: the towing button goes, which shows that the urgency
    // decides it and not the code.
    show(tk::ListView({.children = {mer::NearestCenterCard({.code = QStringLiteral("B1000")})}}));
    EXPECT_FALSE(t.exists(find::byKey("nearest-towing")));
}

TEST_F(AsstNearest, TheServiceLineNamesTheNearestOrInvitesAndLeavesOutDiagnosticsOnly) {
    setUpOwner();
    start();
    show(tk::ListView({.children = {mer::NearestForService({.services = {QStringLiteral("brakes")}})}}));
    // Brakes are offered, but without an origin no centre can be called nearest, so the line
    // carries the general invitation instead of a name.
    EXPECT_TRUE(t.exists(find::text(en().dueFindCenter())));
    // No centre in the directory offers glass, so an invitation would lead to an empty list and
    // the line is left out.
    show(tk::ListView({.children = {mer::NearestForService({.services = {QStringLiteral("glass")}})}}));
    EXPECT_FALSE(t.exists(find::byKey("due-center-glass")));
}

TEST_F(AsstNearest, WithACityTheServiceLineNamesTheNearestAndOpensTheList) {
    setUpOwner();
    chooseCity("baghdad");
    start();
    show(tk::ListView({.children = {mer::NearestForService({.services = {QStringLiteral("brakes")}})}}));
    // Centres 1 and 2 both do brakes, but centre 2 is in Erbil, so from Baghdad the one named must
    // be the local centre. The check looks for the name within the text and does not depend on the
    // words around it.
    EXPECT_TRUE(t.text(find::descendant(find::byKey("due-center-brakes"), find::byType<tk::Text>())).contains(QStringLiteral("Hadi Brakes")));
    t.tap(find::byKey("due-center-brakes"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), QStringLiteral("CentersScreen"));
}

TEST_F(AsstNearest, NoDirectoryNoCards) {
    setUpOwner(false);
    start();
    // Both kinds of card are put in one list, and without a directory both vanish. The centres
    // screen differs: it stays and says that it is empty.
    show(tk::ListView({.children = {mer::NearestCenterCard({.code = QStringLiteral("P0301")}), mer::NearestForService({.services = {QStringLiteral("oil")}})}}));
    EXPECT_FALSE(t.exists(find::byKey("nearest-center")));
    EXPECT_FALSE(t.exists(find::byKey("due-center-oil")));
}

}  // namespace
}  // namespace asst_test
