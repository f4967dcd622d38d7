// The desk search: one request per pause in typing, the keyboard's search
// sending at once, only the newest answer counting, what each hit opens, and
// typing without a connection over what the desk keeps.
#include "lib/core/desk/job_calls.h"
#include "lib/ui/desk/office/office_search_screen.h"
#include "tests/ui/desk/office/office_rig.h"

#include <gtest/gtest.h>

#include <set>

namespace office_search_test_t {

using officetest::byKey;
using officetest::en;
using tk::testing::find::text;

// The search page opened above a first page, over a scripted find route. The handler reads
// `answers` and `slow` when a request arrives, so a test may fill them after construction.
struct Search : officetest::Rig {
    Search() {
        route("GET /shop/find", [this](const rt::HttpRequest& r) {
            const QString q = QUrlQuery(r.url).queryItemValue(QStringLiteral("q"));
            // A text with no entry gets an empty list, not an error; `count` is asked first so the
            // lookup adds no entry to the map.
            mtest::FakeAnswer a = mtest::FakeAnswer::json(200, answers.count(q) ? answers[q] : rt::parseJson(R"({"data":[]})"));
            return slow.count(q) ? a.after(rt::seconds(1)) : a;
        });
        start();
        // Item hits are handed to this callback and end up in `items`; job hits and cars with a
        // customer push a page instead, seen in the tester's routes.
        open(std::make_shared<mer::DeskSearchScreen>(mer::DeskSearchArgs{
            .openItem = [this](tk::BuildContext&, qint64 id) { items.push_back(id); }}));
    }
    void type(const char* q) {
        t.enterText(byKey(QStringLiteral("find-q")), QString::fromUtf8(q));
        t.pump();
    }
    std::size_t asked() { return requests("GET /shop/find").size(); }
    std::map<QString, rt::Json> answers;
    // Texts whose answer comes one second late on the fake clock, so that a later request can
    // overtake them.
    std::set<QString> slow;
    std::vector<qint64> items;
};

TEST(DeskSearch, OneRequestPerPauseAndSearchKeySendsAtOnce) {
    Search r;
    r.type("k");
    // Ten frames of 50 ms are half a second, long enough for a pause to send, so a single letter
    // is never searched.
    r.settle(10);
    EXPECT_EQ(r.asked(), 0u);
    EXPECT_TRUE(r.t.exists(text(en().doSearchStart())));
    r.type("ki");
    r.t.pump(rt::milliseconds(200));
    r.type("kia");
    // 500 ms have now passed since "ki" but only 300 ms since "kia": each change starts the wait
    // again.
    r.t.pump(rt::milliseconds(300));
    EXPECT_EQ(r.asked(), 0u);  // still typing
    r.t.pump(rt::milliseconds(100));
    r.settle(4);
    ASSERT_EQ(r.asked(), 1u);
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("find-none"))));

    r.type("kia r");
    r.t.submit(byKey(QStringLiteral("find-q")));
    r.t.pump();
    EXPECT_EQ(r.asked(), 2u);
    r.settle(10);
    EXPECT_EQ(r.asked(), 2u);  // the timer went with the search key

    // Back to one letter: the list goes, the hint comes back.
    r.type("k");
    r.settle(10);
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("find-none"))));
    EXPECT_TRUE(r.t.exists(text(en().doSearchStart())));
    EXPECT_EQ(r.asked(), 2u);
}

TEST(DeskSearch, OnlyTheNewestAnswerCountsAndHitsOpen) {
    Search r;
    // "ab" is answered late with a hit of its own, so a stale answer that got through would show
    // as find-customer-1.
    r.answers[QStringLiteral("ab")] = officetest::js(R"({"data":[{"kind":"customer","id":1,"name":"Old"}]})");
    // One row for each case: no kind, a car without a customer, a car with one, an item, and a
    // bare string that must not spoil the rows around it.
    r.answers[QStringLiteral("abc")] = officetest::js(R"({"data":[{"id":4,"name":"J-4","sub":"Kia"},
        {"kind":"car","id":5,"name":"Rio"},{"kind":"car","id":6,"name":"Rio 2","contactId":9},
        {"kind":"item","id":8,"name":"Oil filter"},"junk"]})");
    r.slow.insert(QStringLiteral("ab"));
    r.type("ab");
    r.t.submit(byKey(QStringLiteral("find-q")));
    r.t.pump();
    r.type("abc");
    r.t.submit(byKey(QStringLiteral("find-q")));
    // Forty frames are two seconds, enough for the delayed "ab" answer to arrive after that of
    // "abc".
    r.settle(40);
    EXPECT_EQ(r.asked(), 2u);
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("find-customer-1"))));  // the older answer came last
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("find-job-4"))));        // no kind: a job
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("find-car-5"))));

    EXPECT_ANY_THROW(r.t.tap(byKey(QStringLiteral("find-car-5"))));  // no customer: nothing to tap
    r.t.tap(byKey(QStringLiteral("find-item-8")));
    r.settle(4);
    EXPECT_EQ(r.items, std::vector<qint64>{8});
    r.t.tap(byKey(QStringLiteral("find-car-6")));
    r.settle(4);
    EXPECT_EQ(r.t.routes().back(), QStringLiteral("DeskPersonScreen"));
    // The person page covers the results, so it is closed before the next hit is tapped.
    r.t.back();
    r.settle(4);
    r.t.tap(byKey(QStringLiteral("find-job-4")));
    r.settle(4);
    EXPECT_EQ(r.t.routes().back(), QStringLiteral("PlaceJobScreen"));
}

TEST(DeskSearch, RefusalShowsItsCardAndKeepsTheHits) {
    Search r;
    r.answers[QStringLiteral("kia")] = officetest::js(R"({"data":[{"kind":"customer","id":1,"name":"Ali"}]})");
    r.type("kia");
    r.settle(10);
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("find-customer-1"))));
    // Setting the route again replaces the answer only; the page stays open with the hits of "kia"
    // that the refusal must leave in place.
    r.route("GET /shop/find", [](const rt::HttpRequest&) { return officetest::refusal(403, "forbidden"); });
    r.type("kia r");
    r.settle(10);
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("find-problem"))));
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("find-customer-1"))));
}

TEST(DeskSearch, OfflineTypingSearchesWhatTheDeskKeeps) {
    Search r;
    r.route("GET /shop/jobs", [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(200, officetest::js(R"({"data":[{"id":31,"no":"J-31","status":"working",
            "car":"Kia Rio · 45123 بغداد","name":"Sara","phone":"0770 555 1234"}]})"));
    });
    r.route("GET /shop/contacts", [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(200, officetest::js(R"({"data":[{"id":2,"name":"Ali Hassan","phone":"07801112222"}]})"));
    });
    // What the desk saw while online.
    const mer::DeskJobsCalls calls(r.h.app->api(), r.h.app->desk(), r.h.app->authedRun());
    // Both lists are fetched before the connection goes, since the offline search can only find
    // what was kept from them.
    r.h.run(calls.go({}, "GET", QStringLiteral("/shop/contacts")));
    r.h.run(r.h.app->placeJobs(true));

    r.h.service.offline = true;
    struct Case {
        const char* typed;
        // The cases cover a name in another letter case, a plate inside the car's text, a phone
        // typed with its space, and Arabic-Indic digits: ٠٧٨٠١ is 07801, the start of 07801112222.
        const char* key;
    } const cases[] = {{"ali h", "find-customer-2"}, {"45123", "find-job-31"}, {"0770 555", "find-job-31"}, {"٠٧٨٠١", "find-customer-2"}};
    for (const Case& c : cases) {
        r.type(c.typed);
        r.t.submit(byKey(QStringLiteral("find-q")));
        r.settle(10);
        EXPECT_TRUE(r.t.exists(byKey(QString::fromLatin1(c.key)))) << c.typed;
        // Being offline is no refusal here: the kept hits stand without the problem card.
        EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("find-problem")))) << c.typed;
    }
    EXPECT_EQ(r.asked(), 0u);  // nothing reached the server
}

}  // namespace office_search_test_t
