// The workshop bill page: opening a bill by token or pasted link, its
// problems, and keeping it in one of the owner's own cars.
#include "lib/ui/kit/format.h"
#include "lib/ui/papers/bill_screen.h"
#include "tests/ui/papers/papers_rig.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace papers_bill_screen_test {

using mtest::FakeAnswer;
using mtest::PapersRig;
using mtest::texts;

// 32 letters and digits. The pasted-link test relies on this length: one more letter directly
// after it makes a run of 33, which must not open a bill.
const QString kToken = QStringLiteral("AbCdEf0123456789AbCdEf0123456789");

// A bill as the service sends it. The items add up to the total (40,000 + 45,000 = 85,000), and a
// vehicleId is present only when the bill is already kept in a car.
rt::Json billJson(std::optional<std::string> vehicleId = std::nullopt) {
    rt::Json b{{"number", "B-1042"}, {"shop", "Karrada Garage"}, {"date", "2025-03-02"}, {"currency", "IQD"},
               {"total", 85000},     {"verified", true},         {"nextKm", 130000},     {"warrantyDays", 90},
               {"items", {{{"name", "Oil"}, {"qty", 4}, {"amount", 40000}}, {{"name", "Labour"}, {"amount", 45000}, {"labor", true}}}}};
    if (vehicleId) b["vehicleId"] = *vehicleId;
    return b;
}

// Signs in a garage of the test's choosing and scripts the bill service. Keeping is answered for
// v1 and v2 alone, and each such request adds its car to the list, so a test sees which car was
// chosen and how often.
struct BillRig : PapersRig {
    explicit BillRig(rt::Json garage = rt::Json::array({{{"id", "v1"}, {"nickname", "Camry"}, {"usageCountry", "IQ"}}}))
        : PapersRig("en", false) {
        h.service.vehicles = rt::Json{{"data", std::move(garage)}};
        // The garage is set before this sync, so the controller knows the cars when a test shows
        // the page.
        h.run(h.app->syncAll());
        // The answer is read from the member at each request, so a test may replace it after
        // building the rig, as long as it does so before the page is shown. The routes point into
        // this rig, so it must stay where it was built.
        h.service.routes["GET /bills/" + kToken] = [this](const rt::HttpRequest&) { return bill; };
        h.service.routes["POST /vehicles/v1/bills/" + kToken] = [this](const rt::HttpRequest&) {
            kept << QStringLiteral("v1");
            return FakeAnswer::json(200, rt::Json::object());
        };
        h.service.routes["POST /vehicles/v2/bills/" + kToken] = [this](const rt::HttpRequest&) {
            kept << QStringLiteral("v2");
            return FakeAnswer::json(200, rt::Json::object());
        };
    }
    FakeAnswer bill = FakeAnswer::json(200, billJson());
    QStringList kept;
};

TEST(BillScreen, OpensByTokenAndKeepsInTheOnlyOwnCar) {
    BillRig r;
    r.show(mer::BillScreen({.token = kToken}));
    r.t.pumpAndSettle();
    ASSERT_TRUE(r.t.exists(find::byKey("sb-bill")));
    EXPECT_EQ(r.t.text(find::byKey("sb-shop")), QStringLiteral("Karrada Garage"));
    // The amount is compared with its left-to-right isolate, the form that keeps number and
    // currency in order in right-to-left text.
    EXPECT_EQ(r.t.text(find::byKey("sb-total")), mer::ltrIsolate(QStringLiteral("85,000 IQD")));
    EXPECT_TRUE(r.t.exists(find::text(QStringLiteral("Oil × 4"))));
    // With a single own car there is nothing to choose: the page names the car in place of the
    // choice under "sb-car".
    EXPECT_TRUE(r.t.exists(find::byKey("sb-car-one")));
    r.t.tap(find::byKey("sb-keep"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.kept, QStringList{QStringLiteral("v1")});
    EXPECT_EQ(r.t.routes().last(), QStringLiteral("RecordsScreen"));
    // The bill page is gone from the stack, not just covered, so going back from the records does
    // not lead to a bill that is already kept.
    EXPECT_FALSE(r.t.routes().contains(QStringLiteral("BillScreen")));
}

// The current car is shared with the owner by someone else: it is not in
// the choice, so the bill starts at the first own car.
TEST(BillScreen, ASharedCurrentCarStartsTheChoiceAtTheFirstOwnCar) {
    BillRig r(rt::Json::array({{{"id", "s1"}, {"nickname", "Dad's"}, {"usageCountry", "IQ"}, {"shared", true}},
                               {{"id", "v2"}, {"nickname", "Mine"}, {"usageCountry", "IQ"}},
                               {{"id", "v3"}, {"nickname", "Work"}, {"usageCountry", "IQ"}}}));
    // Makes the shared car the current one, which is the case where starting the choice at the
    // current car would pick a car that is not offered.
    r.h.run(r.h.app->selectVehicle(QStringLiteral("s1")));
    r.show(mer::BillScreen({.token = kToken}));
    r.t.pumpAndSettle();
    ASSERT_TRUE(r.t.exists(find::byKey("sb-car")));
    EXPECT_TRUE(r.t.enabled(find::byKey("sb-keep")));
    r.t.tap(find::byKey("sb-keep"));
    r.t.pumpAndSettle();
    // v2 comes before v3 in the garage, so it is the one preselected and keeping works without
    // touching the choice.
    EXPECT_EQ(r.kept, QStringList{QStringLiteral("v2")});
    // Keeping also moves the current car from s1 to the car that received the bill.
    EXPECT_EQ(r.h.app->currentVehicle()->id, QStringLiteral("v2"));
}

TEST(BillScreen, OnlySharedCarsAskForACarFirst) {
    // The garage is not empty, but its one car belongs to someone else, which must count the same
    // as having no car to keep the bill in.
    BillRig r(rt::Json::array({{{"id", "s1"}, {"usageCountry", "IQ"}, {"shared", true}}}));
    r.show(mer::BillScreen({.token = kToken}));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.text(find::byKey("sb-needs-car")), texts().trnNeedsCar());
    EXPECT_FALSE(r.t.exists(find::byKey("sb-keep")));
}

TEST(BillScreen, ABillThatNamesACarIsAlreadyKept) {
    BillRig r;
    // Replaced before the page is shown, because the page asks for the bill when it opens.
    r.bill = FakeAnswer::json(200, billJson("v1"));
    r.show(mer::BillScreen({.token = kToken}));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.text(find::byKey("sb-already")), texts().sbAlready());
    EXPECT_FALSE(r.t.exists(find::byKey("sb-keep")));
}

TEST(BillScreen, ProblemsAreShownAndTheLinkFormComesBack) {
    struct Case {
        const char* name;
        FakeAnswer answer;
        QString problem;
    };
    // Two answers are refusals told apart by their code; the third is a connection that fails
    // without any answer.
    const std::vector<Case> cases{
        {"unknown", FakeAnswer::json(404, {{"error", {{"code", "bill_unknown"}}}}), texts().sbUnknown()},
        {"taken", FakeAnswer::json(409, {{"error", {{"code", "bill_taken"}}}}), texts().sbTaken()},
        {"offline", FakeAnswer::fail(QStringLiteral("connection refused")), texts().errOffline()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BillRig r;
        r.bill = c.answer;
        r.show(mer::BillScreen({.token = kToken}));
        r.t.pumpAndSettle();
        // The key sits on the box around the message, so the text is read from the text view
        // inside it.
        EXPECT_EQ(r.t.text(descendantOf(find::byKey("sb-problem"), find::byType<tk::Text>())), c.problem);
        EXPECT_FALSE(r.t.exists(find::byKey("sb-bill")));
        // Trying again returns to the link form and takes the old problem away, rather than asking
        // for the same token once more.
        r.t.tap(find::byKey("sb-again"));
        r.t.pump();
        EXPECT_TRUE(r.t.exists(find::byKey("sb-link")));
        EXPECT_FALSE(r.t.exists(find::byKey("sb-problem")));
    }
}

TEST(BillScreen, PastedLinksFindTheirToken) {
    struct Case {
        QString pasted;
        bool opens;
    };
    // A token is found inside a sentence and between spaces. In the third text a further letter
    // follows it directly, so it must not be cut down to its first 32 characters.
    const std::vector<Case> cases{
        {QStringLiteral("Your bill: mervane://bill/") + kToken + QStringLiteral(" thanks"), true},
        {QStringLiteral("  ") + kToken + QStringLiteral("  "), true},
        {QStringLiteral("https://127.0.0.1/bill/") + kToken + QStringLiteral("x"), false},
        {QStringLiteral("hello"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        BillRig r;
        // Without a token the page starts at the link form, so one frame is enough before typing.
        r.show(mer::BillScreen());
        r.t.pump();
        r.t.enterText(find::byKey("sb-link"), c.pasted);
        r.t.tap(find::byKey("sb-open"));
        r.t.pumpAndSettle();
        EXPECT_EQ(r.t.exists(find::byKey("sb-bill")), c.opens);
        // A text without a token gets a message of its own, different from the one for a bill the
        // service does not know.
        if (!c.opens) EXPECT_EQ(r.t.text(descendantOf(find::byKey("sb-problem"), find::byType<tk::Text>())), texts().sbNoLink());
    }
}

}  // namespace papers_bill_screen_test
