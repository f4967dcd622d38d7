// The owner's side of the workshop links: the order of billed repairs, the
// codes a question carries, the owner's workshops page with its phone and
// number cards, one link, the billed repairs, asking a workshop and
// accepting an invite, each over a real controller and the scripted service.
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/diagnosis/fault_links.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/workshop/links/ask_shop_screen.h"
#include "lib/ui/workshop/links/link_bits.h"
#include "lib/ui/workshop/links/my_shops_screen.h"
#include "lib/ui/workshop/links/repairs_screen.h"
#include "lib/ui/workshop/links/shop_invite_screen.h"
#include "lib/ui/workshop/links/shop_link_screen.h"
#include "tests/ui/workshop/place_rig.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

namespace shop_links_cases {

using namespace tk::testing;
using placetest::en;
using placetest::js;
using placetest::plain;

// A null car or plate leaves that field as the default-built ShopRepair has it, which is how the
// cases below make a repair without a car name. The bill id is derived from the number, so "3"
// gives "b-3" and two repairs with the same number would share a bill.
mer::ShopRepair repair(const char* no, const char* status, const char* car, const char* plate = nullptr) {
    mer::ShopRepair r;
    r.bill = QStringLiteral("b-") + QString::fromLatin1(no);
    r.no = QString::fromLatin1(no);
    r.status = QString::fromLatin1(status);
    if (car) r.car = QString::fromLatin1(car);
    if (plate) r.plate = QString::fromLatin1(plate);
    return r;
}

// An owner signed in with the service's links answer `shops`.
struct OwnerRig : placetest::Rig {
    // The three GET answers stand before signIn, so a request set off by signing in already finds
    // one. They are defaults: a test that needs other cases or repairs calls route again with the
    // same key before it opens its page, and the later answer is the one served. With guest true
    // the same links are served to a user whose isGuest flag is set.
    explicit OwnerRig(rt::Json shops = js(R"({"personNo":"12345678","shareRepairs":true,"shops":[]})"), bool guest = false) {
        route("GET /me/shops", mtest::FakeAnswer::json(200, shops));
        route("GET /me/cases", mtest::FakeAnswer::json(200, js(R"({"data":[]})")));
        route("GET /me/repairs", mtest::FakeAnswer::json(200, js(R"({"data":[]})")));
        signIn(guest ? rt::Json{{"id", "g1"}, {"isGuest", true}} : rt::Json{{"id", "o1"}, {"isGuest", false}});
    }
    // Settling here lets the page's first requests be answered and drawn, so a test may look for
    // widgets straight after open. A test that replaces a route must do so before this call.
    void open(tk::WidgetPtr page) {
        show(std::move(page));
        t.pumpAndSettle();
    }
};

// A first page with one button ("open") that opens `page` through the route table.
tk::WidgetPtr launcher(mer::AnyPage page) {
    // Gives the page under test something beneath it, so a test can tell from the number of routes
    // whether the page closed or was replaced. The press comes after build has returned, so the
    // handler keeps context.ref() and its own copy of page instead of the context reference, and
    // checks the ref before using it.
    return std::make_shared<tk::Scaffold>(tk::ScaffoldArgs{.body = std::make_shared<tk::Builder>([page](tk::BuildContext& context) -> tk::WidgetPtr {
        return tk::TextButton({.onPressed = [ref = context.ref(), page] {
                                   if (ref) mer::openRoute(*ref, page);
                               },
                               .child = tk::Text(QStringLiteral("open")),
                               .key = "open"});
    })});
}

// The owner's garage holds one car of their own, "Family car" (v1).
void keepCar(placetest::Rig& r) {
    // Storage is filled before start, so the app comes up already holding the car. Call this
    // before opening a page that offers the garage's cars.
    r.h.storeText("garage.vehicles", R"([{"id":"v1","usageCountry":"IQ","nickname":"Family car"}])");
    r.h.storeText("garage.current", "v1");
    r.h.start();
}

// The tests lean on these exact values: link 4 comes first, hears of faults and has car 31, while
// link 9 has faults off, no cars and no city or phone. Because the two fault flags differ, a phone
// save over both must send faults as false.
rt::Json twoLinks() {
    return js(R"({"personNo":"12345678","shareRepairs":true,"unread":0,"shops":[
        {"id":4,"faults":true,"records":false,"shop":{"name":"Karim Motors","city":"Erbil","phone":"07501234567","verified":true},
         "cars":[{"id":31,"name":"Kia Rio","plate":"22 A 1234","jobs":3}]},
        {"id":9,"faults":false,"records":false,"shop":{"name":"Zaid Garage"},"cars":[]}]})");
}

TEST(ShopLinksBits, RepairsStillAtTheWorkshopComeFirstGroupedByCar) {
    // Traced: repairs 2 and 3 are still at the workshop and move ahead of 1 and 4, giving 2, 3, 1,
    // 4. Groups then open in the order their car first appears: Car B from 2, Car A from 3 and
    // later 1, and last the repair with no car.
    const std::vector<mer::ShopRepair> answer{repair("1", "delivered", "Car A"), repair("2", "working", "Car B"), repair("3", "waiting", "Car A"),
                                              repair("4", "cancelled", nullptr)};
    const auto groups = mer::repairGroups(answer);
    // An ASSERT, because the lines below index the groups and would read past the end if there
    // were fewer.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(plain(groups[0].title), "Car B");
    EXPECT_EQ(plain(groups[1].title), "Car A");
    ASSERT_EQ(groups[1].repairs.size(), 2u);
    // Within Car A the waiting repair 3 stands before the delivered 1, although the service listed
    // 1 first.
    EXPECT_EQ(groups[1].repairs[0].no, "3");
    EXPECT_EQ(groups[1].repairs[1].no, "1");
    // A repair without a car name still gets a group of its own, titled with a dash, so it does
    // not vanish from the list.
    EXPECT_EQ(plain(groups[2].title), "—");
    // The plate is part of the car's title: the same car with another plate is another group.
    EXPECT_EQ(mer::repairGroups({repair("5", "ready", "Car A", "11 B 22"), repair("6", "ready", "Car A")}).size(), 2u);
}

TEST(ShopLinksBits, TotalsAndAskableCodes) {
    struct Total {
        std::optional<double> total;
        const char* currency;
        QString shown;
    };
    // The four cases cover the format: thousands are grouped, a fraction is kept, an empty
    // currency leaves no trailing space, and without a total the text is empty even though a
    // currency is known.
    for (const Total& c : {Total{1250000, "IQD", "1,250,000 IQD"}, Total{12.5, "IQD", "12.5 IQD"}, Total{40, "", "40"}, Total{std::nullopt, "IQD", ""}}) {
        mer::ShopRepair r = repair("1", "ready", "Car");
        if (c.total) r.total = mer::Num(*c.total);
        r.currency = QString::fromLatin1(c.currency);
        EXPECT_EQ(plain(mer::repairTotal(r)), c.shown) << c.shown.toStdString();
    }
    // The order is kept and each code appears once. P4420 differs from P0420 just in the 4 after
    // its letter and is dropped for it, P04200 is one digit too long, and B1A2F passes because the
    // last places may be hex digits. Lower case is not folded to upper: p0420 on its own yields an
    // empty question in the code button test further down.
    EXPECT_EQ(mer::askableCodes({"P0420", "p0420", "P4420", "U0100", "B1A2F", "P04200", "C0035"}), QStringList({"P0420", "U0100", "B1A2F", "C0035"}));
    // The text itself holds direction marks around the code, as the body sent in the ask test
    // shows. plain takes them out, so the expected string can be written without them.
    EXPECT_EQ(plain(mer::askAboutCodes(en(), {"P0420"})), "My car shows: P0420. What would the repair cost?");
}

// Saving the phone number sends what the links hold: a save never turns
// fault news back on for an owner who turned it off at a workshop.
TEST(ShopLinksBits, ThePhoneSaveCarriesWhatTheLinksHold) {
    const auto links = [](std::vector<std::pair<bool, bool>> flags) {
        mer::MyShops s;
        for (const auto& [faults, records] : flags) s.shops.push_back({.faults = faults, .records = records});
        return std::optional<mer::MyShops>(s);
    };
    struct Case {
        std::optional<mer::MyShops> shops;
        bool faults, records;
    };
    // Each flag is sent as true just when every link has it, so one link with a flag off is enough
    // to send false. No links at all, or no answer held yet, is a case of its own with faults on
    // and records off; a bare "all of them" over an empty list would have turned records on.
    const Case cases[] = {{std::nullopt, true, false},
                          {links({}), true, false},
                          {links({{true, false}}), true, false},
                          {links({{false, false}}), false, false},
                          {links({{true, true}, {true, true}}), true, true},
                          {links({{true, true}, {false, false}}), false, false}};
    for (const Case& c : cases) {
        const mer::PhoneShares s = mer::phoneShares(c.shops);
        EXPECT_EQ(std::pair(s.faults, s.records), std::pair(c.faults, c.records));
    }
}

TEST(ShopLinksMyShops, WithoutLinksTheNoneCardAndNoRepairsAsked) {
    OwnerRig r;
    r.open(std::make_shared<mer::MyShopsScreen>());
    auto& t = r.t;
    EXPECT_TRUE(t.exists(find::byKey("gw-none")));
    EXPECT_FALSE(t.exists(find::byKey("gw-ask")));
    EXPECT_FALSE(t.exists(find::byKey("gw-repairs")));
    // The rig does have an answer for this path, so an empty log means the page never asked, not
    // that the request failed.
    EXPECT_TRUE(r.requests("GET /me/repairs").empty());
    // The number is shown in two groups of four, but the tap below must copy the bare digits
    // without the space.
    EXPECT_EQ(plain(t.text(find::byKey("gw-number"))), "1234 5678");
    EXPECT_TRUE(t.exists(find::byKey("gw-qr")));
    t.tap(find::byKey("gw-number"));
    t.pump();
    EXPECT_EQ(r.fakes->clipboard->text(), "12345678");
    EXPECT_EQ(t.snackText(), en().accountNumberCopied());
}

TEST(ShopLinksMyShops, LinksCasesAndTheCarsAtAWorkshop) {
    rt::Json shops = twoLinks();
    // An empty person number takes the QR code off the page, which is checked below; the links and
    // cases are shown all the same.
    shops["personNo"] = "";
    // twoLinks has no "looks" entry, so the first push_back creates the array. Seven entries are
    // more than the page shows: keys count from 0, so gw-look-4 is the fifth and last one drawn
    // and gw-look-5 must be absent. Building the day as "0" plus a digit works up to nine entries.
    for (int i = 0; i < 7; ++i) shops["looks"].push_back({{"shop", "Shop " + std::to_string(i)}, {"at", "2026-03-0" + std::to_string(i + 1) + "T09:00:00Z"}});
    OwnerRig r(shops);
    // Replaces the rig's empty case list, and the next route does the same for repairs; both have
    // to come before the page is opened.
    r.route("GET /me/cases", mtest::FakeAnswer::json(200, js(R"({"data":[{"id":51,"title":"Noise at idle","status":"offered","shop":{"name":"Karim Motors"}}]})")));
    r.route("GET /me/repairs", mtest::FakeAnswer::json(200, js(R"({"data":[{"bill":"t1","no":"J-1","status":"working","shop":"Karim Motors","car":"Kia Rio"},
        {"bill":"t2","no":"J-2","status":"delivered","shop":"Karim Motors"}]})")));
    r.open(std::make_shared<mer::MyShopsScreen>());
    auto& t = r.t;
    EXPECT_TRUE(t.exists(find::byKey("shop-4")));
    EXPECT_TRUE(t.exists(find::byKey("shop-9")));
    EXPECT_TRUE(t.exists(find::byKey("gw-ask")));
    EXPECT_TRUE(t.exists(find::byKey("case-51")));
    // Only the repair still at the workshop is shown as a car there now.
    EXPECT_TRUE(t.exists(find::byKey("in-shop-t1")));
    EXPECT_FALSE(t.exists(find::byKey("in-shop-t2")));
    EXPECT_FALSE(t.exists(find::byKey("gw-qr")));
    EXPECT_TRUE(t.exists(find::byKey("gw-look-4")));
    EXPECT_FALSE(t.exists(find::byKey("gw-look-5")));
    // Link 9 has neither cars nor a city, so this also shows that a sparse link can be opened.
    t.tap(find::byKey("shop-9"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().back(), "ShopLinkScreen");
}

TEST(ShopLinksMyShops, SavingThePhoneNumber) {
    rt::Json shops = twoLinks();
    OwnerRig r(shops);
    // The service answers a save with the whole state. The copy differs from the first answer by
    // the phone alone, so the number shown at the end can have come from this answer and from
    // nowhere else.
    rt::Json saved = shops;
    saved["phone"] = "07701234567";
    r.route("PUT /me/shops", mtest::FakeAnswer::json(200, saved));
    r.open(std::make_shared<mer::MyShopsScreen>());
    auto& t = r.t;
    // A number that is not one is refused before anything is sent.
    t.enterText(find::byKey("gw-phone"), QStringLiteral("12ab"));
    t.tap(find::byKey("gw-phone-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), en().gwPhoneBad());
    // The route for the save is already in place, so the empty log proves that the page itself
    // stopped "12ab".
    EXPECT_TRUE(r.requests("PUT /me/shops").empty());
    // Arabic-Indic digits go as ASCII ones; one link does not hear of faults,
    // so the save does not turn fault news back on.
    t.enterText(find::byKey("gw-phone"), QStringLiteral("\u0660\u0667\u0667\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667"));
    t.tap(find::byKey("gw-phone-save"));
    t.pumpAndSettle();
    // Exactly one request: the refused try above left no trace, and index 0 below is safe to read.
    ASSERT_EQ(r.requests("PUT /me/shops").size(), 1u);
    // The whole body is compared, so a key added to the save or a change in key order shows up
    // here. Faults is false because link 9 has it off, and records is false because both links do.
    EXPECT_EQ(placetest::bodyOf(r.requests("PUT /me/shops")[0]).dump(), R"({"phone":"07701234567","faults":false,"records":false})");
    // The field is cleared only after a save that worked; the failed save in the next test keeps
    // its text.
    EXPECT_EQ(t.text(find::byKey("gw-phone")), "");
    EXPECT_EQ(t.snackText(), en().gwPhoneSaved());
    EXPECT_EQ(plain(t.text(find::byKey("gw-phone-now"))), en().gwYourPhone() + ": 07701234567");
}

TEST(ShopLinksMyShops, AFailedSaveKeepsTheNumberAndTheSwitch) {
    OwnerRig r(twoLinks());
    r.route("PUT /me/shops", mtest::FakeAnswer::json(500, js(R"({"error":{"code":"server_error"}})")));
    r.open(std::make_shared<mer::MyShopsScreen>());
    auto& t = r.t;
    // Typed with spaces on purpose: after the failure the field must hold the text exactly as
    // entered, not a tidied form of it.
    t.enterText(find::byKey("gw-phone"), QStringLiteral("0770 123 4567"));
    t.tap(find::byKey("gw-phone-save"));
    t.pumpAndSettle();
    // The expected text is built by the same shopErrorText the app offers, from status, code and
    // an empty message, so rewording the error does not break the test.
    EXPECT_EQ(t.snackText(), mer::shopErrorText(en(), mer::ApiException(500, QStringLiteral("server_error"), QString())));
    EXPECT_EQ(t.text(find::byKey("gw-phone")), "0770 123 4567");
    t.tap(find::byKey("gw-share"));
    t.pumpAndSettle();
    // The failed phone save counts as the first PUT, so the switch's request is the one at index
    // 1.
    ASSERT_EQ(r.requests("PUT /me/shops").size(), 2u);
    EXPECT_EQ(placetest::bodyOf(r.requests("PUT /me/shops")[1]).dump(), R"({"shareRepairs":false})");
    // The links came with shareRepairs true and the save to false failed, so the switch has to
    // show true again and not the state the owner tapped.
    EXPECT_EQ(t.selected(find::byKey("gw-share")), std::optional<bool>(true));
}

TEST(ShopLinksMyShops, AGuestWhoDeclinesAnAccountLeavesThePage) {
    OwnerRig r(twoLinks(), true);
    // Opened through the launcher because the test is about leaving: with the page as the root
    // there would be nothing to go back to.
    r.open(launcher(mer::MyShopsPage{}));
    r.t.tap(find::byKey("open"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.routes().back(), "AccountScreen");
    r.t.back();
    r.t.pumpAndSettle();
    // Going back once from the account page leaves just the launcher, so the workshops page has
    // closed along with it. The links were never requested for the guest either.
    EXPECT_EQ(r.t.routes().size(), 1);
    EXPECT_TRUE(r.requests("GET /me/shops").empty());
}

TEST(ShopLinksLink, SwitchesSendOnlyTheirFlagAndCarsMatch) {
    OwnerRig r(twoLinks());
    // The garage has to hold Family car before the page opens, since the dropdown for the
    // workshop's car offers it by that name.
    keepCar(r);
    r.route("PUT /me/shops/4", mtest::FakeAnswer::json(200, js("{}")));
    r.route("PUT /me/shops/4/cars/31", mtest::FakeAnswer::json(200, js(R"({"added":4})")));
    r.open(std::make_shared<mer::ShopLinkScreen>(mer::ShopLinkScreenArgs{.id = 4}));
    auto& t = r.t;
    EXPECT_EQ(plain(t.text(find::byKey("link-where"))), "Erbil");
    EXPECT_EQ(t.selected(find::byKey("link-faults")), std::optional<bool>(true));
    t.tap(find::byKey("link-records"));
    t.pumpAndSettle();
    ASSERT_EQ(r.requests("PUT /me/shops/4").size(), 1u);
    // Just the flag that was tapped is sent. Sending both would let one switch overwrite the
    // other's value at the service.
    EXPECT_EQ(placetest::bodyOf(r.requests("PUT /me/shops/4")[0]).dump(), R"({"records":true})");
    t.tap(find::byKey("link-faults"));
    t.pumpAndSettle();
    // Link 4 starts with faults on, so the tap sends false. It is the second PUT to this path,
    // hence index 1.
    EXPECT_EQ(placetest::bodyOf(r.requests("PUT /me/shops/4")[1]).dump(), R"({"faults":false})");
    // Two ids meet here: 31 is the workshop's car and goes into the path, while v1 is the owner's
    // own car and goes into the body.
    chooseDropdown(t, find::byKey("car-31"), QStringLiteral("Family car"));
    t.pumpAndSettle();
    ASSERT_EQ(r.requests("PUT /me/shops/4/cars/31").size(), 1u);
    EXPECT_EQ(placetest::bodyOf(r.requests("PUT /me/shops/4/cars/31")[0]).dump(), R"({"vehicleId":"v1"})");
    // The 4 is the "added" count from the service's answer, not the link id, which happens to be 4
    // as well.
    EXPECT_EQ(t.snackText(), en().gwAdded(QStringLiteral("4")));
}

TEST(ShopLinksLink, UntyingAsksFirstAndAnUnknownLinkWaits) {
    OwnerRig r(twoLinks());
    r.route("DELETE /me/shops/9", mtest::FakeAnswer::status(204));
    r.open(launcher(mer::ShopLinkPage{.id = 9}));
    auto& t = r.t;
    t.tap(find::byKey("open"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("car-31")));
    t.tap(find::byKey("link-end"));
    t.pumpAndSettle();
    // Going back closes the question without an answer, and that must count as no: the request log
    // is still empty afterwards and the link page is still there to tap again.
    ASSERT_TRUE(t.back());
    t.pumpAndSettle();
    EXPECT_TRUE(r.requests("DELETE /me/shops/9").empty());
    t.tap(find::byKey("link-end"));
    t.pumpAndSettle();
    // The same words may also stand on the page underneath, so the last match is pressed, the one
    // in the dialog on top.
    t.tap(find::text(en().gwLeave()).last());
    t.pumpAndSettle();
    EXPECT_EQ(r.requests("DELETE /me/shops/9").size(), 1u);
    // Once the link is gone its page closes too, leaving the launcher alone.
    EXPECT_EQ(t.routes().size(), 1);

    OwnerRig other(twoLinks());
    // Neither link has the id 77. The page must still open with its general title, and without
    // switches, as there is no link whose flags they could show or change.
    other.open(std::make_shared<mer::ShopLinkScreen>(mer::ShopLinkScreenArgs{.id = 77}));
    EXPECT_TRUE(other.t.exists(find::text(en().gwTitle())));
    EXPECT_FALSE(other.t.exists(find::byKey("link-faults")));
}

TEST(ShopLinksRepairs, GroupsLabelsAndTheEmptyList) {
    OwnerRig r;
    // Repair 2 is still at the workshop, so Car B leads although it is listed second. Repairs 1
    // and 3 are both delivered and share Car A, and differ in that only 3 carries a vehicleId.
    r.route("GET /me/repairs", mtest::FakeAnswer::json(200, js(R"({"data":[
        {"bill":"a","no":"1","status":"delivered","shop":"Karim Motors","car":"Car A","on":"2026-02-01","total":1250000,"currency":"IQD"},
        {"bill":"b","no":"2","status":"approval","asked":true,"shop":"Karim Motors","car":"Car B","km":120500},
        {"bill":"c","no":"3","status":"delivered","shop":"Karim Motors","car":"Car A","vehicleId":"v1"}]})")));
    r.open(std::make_shared<mer::RepairsScreen>());
    auto& t = r.t;
    EXPECT_EQ(plain(t.text(find::byKey("repair-group-0"))), "Car B");
    EXPECT_EQ(plain(t.text(find::byKey("repair-group-1"))), "Car A");
    // Rows are keyed by the repair's number, not its bill, and repair-status is looked up inside
    // its row because the key repeats. A delivered repair without a vehicleId gets no label; with
    // one, as repair 3 has, it is marked as being in the log.
    EXPECT_FALSE(t.exists(find::descendant(find::byKey("repair-1"), find::byKey("repair-status"))));
    EXPECT_EQ(t.text(find::descendant(find::byKey("repair-3"), find::byKey("repair-status"))), en().gwInLog());
    EXPECT_EQ(t.text(find::descendant(find::byKey("repair-2"), find::byKey("repair-status"))), en().gwAgreeNow());
    // An approval with "asked" set waits on the owner, so its label is drawn strong.
    EXPECT_TRUE(t.widget<mer::Pill>(find::descendant(find::byKey("repair-2"), find::byKey("repair-status"))).args.strong);
    EXPECT_EQ(plain(t.text(find::descendant(find::byKey("repair-1"), find::byKey("repair-total")))), "1,250,000 IQD");

    OwnerRig none;
    none.open(std::make_shared<mer::RepairsScreen>());
    EXPECT_TRUE(none.t.exists(find::byKey("gw-no-repairs")));
}

TEST(ShopLinksAsk, AQuestionFromAFaultCodeBecomesItsCase) {
    OwnerRig r(twoLinks());
    // The id 61 in this answer is what the case page opens with, so the GET for case 61 below must
    // have an answer as well.
    r.route("POST /me/cases", mtest::FakeAnswer::json(200, js(R"({"id":61,"title":"P0420","status":"new"})")));
    r.route("GET /me/cases/61", mtest::FakeAnswer::json(200, js(R"({"id":61,"title":"P0420","status":"new"})")));
    // The ask page is opened here without the workshops page before it, so the links are loaded by
    // hand first; otherwise there would be no workshop to send the question to.
    r.h.run(r.h.app->loadMyShops());
    r.open(launcher(mer::AskShopPage{.codes = {QStringLiteral("P0420")}}));
    auto& t = r.t;
    t.tap(find::byKey("open"));
    t.pumpAndSettle();
    EXPECT_EQ(plain(t.text(find::byKey("ask-text"))), "My car shows: P0420. What would the repair cost?");
    t.tap(find::byKey("ask-send"));
    t.pumpAndSettle();
    ASSERT_EQ(r.requests("POST /me/cases").size(), 1u);
    // No workshop was chosen, so the first link, 4, is used. The direction marks around the code
    // are part of the text that is sent, and with no car in the garage the body has no vehicle
    // key.
    EXPECT_EQ(placetest::bodyOf(r.requests("POST /me/cases")[0]).dump(),
              "{\"linkId\":4,\"text\":\"My car shows: \u2066P0420\u2069. What would the repair cost?\",\"codes\":[\"P0420\"]}");
    // The case page took the ask page's place.
    EXPECT_EQ(t.routes().back(), "CaseScreen");
    // The launcher and the case make two. Had the case been pushed on top of the ask page there
    // would be three, and going back would return to a question already sent.
    EXPECT_EQ(t.routes().size(), 2);
}

TEST(ShopLinksAsk, BlankQuestionsFailuresAndTheChosenWorkshop) {
    OwnerRig r(twoLinks());
    keepCar(r);
    r.route("POST /me/cases", mtest::FakeAnswer::json(422, js(R"({"error":{"code":"validation_failed","message":"Too long."}})")));
    r.h.run(r.h.app->loadMyShops());
    // Link 9 is the second of the two, so a linkId of 9 in the body shows that the argument wins
    // over the first link.
    r.open(std::make_shared<mer::AskShopScreen>(mer::AskShopScreenArgs{.link = 9}));
    auto& t = r.t;
    EXPECT_EQ(t.text(find::byKey("ask-text")), "");
    // Spaces alone count as no question: the tap on send must not reach the service.
    t.enterText(find::byKey("ask-text"), QStringLiteral("   "));
    t.tap(find::byKey("ask-send"));
    t.pumpAndSettle();
    EXPECT_TRUE(r.requests("POST /me/cases").empty());
    // With a car in the garage, picking "no car" must leave the vehicle out. The body below then
    // has neither a vehicle nor a codes key, not null or empty ones.
    chooseDropdown(t, find::byKey("ask-car"), en().gwNoCar());
    t.enterText(find::byKey("ask-text"), QStringLiteral("Brakes squeal"));
    t.tap(find::byKey("ask-send"));
    t.pumpAndSettle();
    ASSERT_EQ(r.requests("POST /me/cases").size(), 1u);
    EXPECT_EQ(placetest::bodyOf(r.requests("POST /me/cases")[0]).dump(), R"({"linkId":9,"text":"Brakes squeal"})");
    EXPECT_EQ(t.snackText(), mer::shopErrorText(en(), mer::ApiException(422, QStringLiteral("validation_failed"), QStringLiteral("Too long."))));
    // After the refusal the text stays and the button works again, so the owner can shorten the
    // question and retry without typing it anew.
    EXPECT_EQ(t.text(find::byKey("ask-text")), "Brakes squeal");
    EXPECT_TRUE(t.enabled(find::byKey("ask-send")));
}

TEST(ShopLinksAsk, TheCodeButtonNeedsALinkAndAWholeCode) {
    OwnerRig none;
    // This rig has no links, so the button draws nothing even though P0420 is a whole code.
    none.open(std::make_shared<tk::Scaffold>(tk::ScaffoldArgs{.body = std::make_shared<mer::AskShopButton>(mer::AskShopButton::Args{.codes = {"P0420"}})}));
    EXPECT_FALSE(none.t.exists(find::byKey("ask-shop-P0420")));

    OwnerRig r(twoLinks());
    r.h.run(r.h.app->loadMyShops());
    // The key is made from the code as given, in lower case. The button shows and opens the ask
    // page, but since p0420 is not an askable code the question starts empty.
    r.open(std::make_shared<tk::Scaffold>(tk::ScaffoldArgs{.body = std::make_shared<mer::AskShopButton>(mer::AskShopButton::Args{.codes = {"p0420"}})}));
    r.t.tap(find::byKey("ask-shop-p0420"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.routes().back(), "AskShopScreen");
    EXPECT_EQ(r.t.text(find::byKey("ask-text")), "");
}

// cars is JSON text and is parsed here, so a case can mix strings and numbers. A null city leaves
// the key out altogether instead of sending null or an empty string.
rt::Json invite(const char* cars, const char* city) {
    rt::Json shop = {{"name", "Karim Motors"}};
    if (city) shop["city"] = city;
    return {{"card", "Ali Hassan"}, {"cars", js(cars)}, {"shop", shop}};
}

// Must stay equal to the forty letters written out in the invite routes below; with another length
// the page would ask for a path that has no scripted answer.
const QString kCode = QStringLiteral("a").repeated(40);

TEST(ShopLinksInvite, WhatTheInviteShows) {
    struct Case {
        const char* cars;
        const char* city;
        std::optional<QString> carsLine;
    };
    // The year 2019 is a number in the answer and still has to appear as text, joined to the name
    // by a dot. An empty car list gives no line at all.
    for (const Case& c : {Case{"[]", nullptr, std::nullopt}, Case{R"(["Kia Rio",2019])", "Erbil", QStringLiteral("Kia Rio · 2019")}}) {
        OwnerRig r;
        r.route("GET /shop-invites/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", mtest::FakeAnswer::json(200, invite(c.cars, c.city)));
        r.open(std::make_shared<mer::ShopInviteScreen>(mer::ShopInviteScreenArgs{.code = kCode}));
        auto& t = r.t;
        EXPECT_EQ(plain(t.text(find::byKey("invite-shop"))), "Karim Motors");
        EXPECT_EQ(t.exists(find::byKey("invite-city")), c.city != nullptr);
        // Both sides go through plain, because the localized sentence may wrap the name in
        // direction marks too.
        EXPECT_EQ(plain(t.text(find::byKey("invite-body"))), plain(en().gwInviteBody(QStringLiteral("Ali Hassan"))));
        EXPECT_EQ(t.exists(find::byKey("invite-cars")), c.carsLine.has_value());
        if (c.carsLine) EXPECT_EQ(plain(t.text(find::byKey("invite-cars"))), *c.carsLine);
    }
}

TEST(ShopLinksInvite, AcceptingSendsTheChoicesAndOpensMyWorkshops) {
    struct Case {
        bool turn;
        const char* body;
    };
    // The switches start with faults on and records off, which is what the first round sends
    // untouched. Tapping both turns each around, so the second round proves that the body follows
    // the switches and not fixed defaults.
    for (const Case& c : {Case{false, R"({"faults":true,"records":false})"}, Case{true, R"({"faults":false,"records":true})"}}) {
        OwnerRig r(twoLinks());
        r.route("GET /shop-invites/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", mtest::FakeAnswer::json(200, invite("[]", "Erbil")));
        r.route("POST /shop-invites/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", mtest::FakeAnswer::json(200, js("{}")));
        r.open(std::make_shared<mer::ShopInviteScreen>(mer::ShopInviteScreenArgs{.code = kCode}));
        auto& t = r.t;
        if (c.turn) {
            t.tap(find::byKey("invite-faults"));
            t.tap(find::byKey("invite-records"));
        }
        // The button waits while the accept runs: a second press sends nothing.
        r.h.service.delay = rt::milliseconds(300);
        t.tap(find::byKey("invite-yes"));
        // Ten of the 300 milliseconds: the accept is surely still on its way when the button is
        // looked at.
        t.pump(rt::milliseconds(10));
        EXPECT_FALSE(t.enabled(find::byKey("invite-yes")));
        // This brings the time since the press to 410 ms, past the answer to the accept. Requests
        // that start after it are delayed by 300 ms as well, so the next pump of 400 gives the
        // workshops page its turn.
        t.pump(rt::milliseconds(400));
        t.pump(rt::milliseconds(400));
        t.pumpAndSettle();
        ASSERT_EQ(r.requests("POST /shop-invites/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa").size(), 1u);
        EXPECT_EQ(placetest::bodyOf(r.requests("POST /shop-invites/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")[0]).dump(), c.body);
        EXPECT_EQ(t.routes().back(), "MyShopsScreen");
        EXPECT_TRUE(t.exists(find::byKey("shop-4")));
        // Whatever the slow service still owes arrives before the next round.
        r.h.service.delay = {};
        t.pump(rt::seconds(2));
        t.pump(rt::seconds(2));
        t.pumpAndSettle();
    }
}

TEST(ShopLinksInvite, AGuestIsAskedForAnAccountAndNothingIsSentWithout) {
    OwnerRig r(twoLinks(), true);
    r.route("GET /shop-invites/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", mtest::FakeAnswer::json(200, invite("[]", nullptr)));
    r.route("POST /shop-invites/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", mtest::FakeAnswer::json(200, js("{}")));
    r.open(std::make_shared<mer::ShopInviteScreen>(mer::ShopInviteScreenArgs{.code = kCode}));
    auto& t = r.t;
    // Here the guest can see the invite, and the account is asked for at the moment of accepting,
    // unlike the workshops page, which asks on opening.
    t.tap(find::byKey("invite-yes"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().back(), "AccountScreen");
    t.back();
    t.pumpAndSettle();
    EXPECT_TRUE(r.requests("POST /shop-invites/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa").empty());
    // Declining leaves the invite open with its button enabled, so the guest can change their
    // mind. An accept that left the button waiting would block the second try.
    EXPECT_TRUE(t.exists(find::byKey("invite-yes")));
    EXPECT_TRUE(t.enabled(find::byKey("invite-yes")));
}

TEST(ShopLinksInvite, ARefusedInviteShowsTheServicesWords) {
    OwnerRig r;
    r.route("GET /shop-invites/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", mtest::FakeAnswer::json(404, js(R"({"error":{"code":"not_found","message":"This invite has expired."}})")));
    r.open(std::make_shared<mer::ShopInviteScreen>(mer::ShopInviteScreenArgs{.code = kCode}));
    EXPECT_FALSE(r.t.exists(find::byKey("invite-yes")));
    // The service's message is passed in with the code and status, so the page has to show what
    // shopErrorText makes of all three. With no invite to accept there is a retry button in place
    // of the yes button.
    EXPECT_EQ(r.t.text(find::byKey("gw-problem")),
              mer::shopErrorText(en(), mer::ApiException(404, QStringLiteral("not_found"), QStringLiteral("This invite has expired."))));
    EXPECT_TRUE(r.t.exists(find::byKey("gw-retry")));
}

}  // namespace shop_links_cases
