// The workshop's customers over a real controller: the customers tab (its
// search, the history button by kind of place, adding then opening the new
// customer), the customer page (shown at once or after its load, what it
// shows by the record and the rights, the invite and its failures), adding a
// customer (the checks, the body sent, a refusal keeping the form) and the
// repair history search (rights, the service's answers, a failure).
#include "lib/core/desk/offline/offline.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/workshop/customers_screens.h"
#include "lib/ui/workshop/place_shell.h"
#include "tests/ui/workshop/place_rig.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace shop_customers_cases {

using namespace tk::testing;
using placetest::js;

// The "q" of a request as the service reads it ("+" is a blank).
QString qOf(const rt::HttpRequest& r) {
    // FullyEncoded keeps a typed plus ("%2B") apart from a blank ("+"). The blanks must be put
    // back before the percent codes are decoded: "A+1%2B" gives "A 1+", while the other order
    // would turn both into blanks.
    QString raw = QUrlQuery(r.url).queryItemValue(QStringLiteral("q"), QUrl::FullyEncoded);
    return QUrl::fromPercentEncoding(raw.replace(u'+', u' ').toUtf8());
}
// Tells an empty "q" from an absent one, since qOf gives an empty text for both.
bool hasQ(const rt::HttpRequest& r) { return QUrlQuery(r.url).hasQueryItem(QStringLiteral("q")); }

// Customer 3 is tied and has a phone and one car; customer 4 has no "linked" field, no phone and
// two cars. Many expectations below rest on these differences.
const char* kPeople = R"({"data":[
  {"id":3,"name":"Ali Hassan","phone":"07701234567","linked":true,"cars":[{"id":31,"name":"Kia Rio 2019"}]},
  {"id":4,"name":"سارة","cars":[{"id":41,"name":"Camry"},{"id":42,"name":"Elantra"}]}]})";

// The keys "case-8" and "person-row-0" used below come from this record's one case and one repair.
// It has no "shares" field, and the sharing note is not expected for it.
const char* kAli = R"({"id":3,"name":"Ali Hassan","phone":"07701234567","linked":false,
  "cars":[{"id":31,"name":"Kia Rio 2019"}],
  "cases":[{"id":8,"kind":"fault","title":"Engine light","status":"new","name":"Ali Hassan"}],
  "rows":[{"on":"2026-11-02","own":true,"car":"Kia Rio 2019","plate":"12345 B","km":81000,"complaint":"Misfire","work":[{"name":"Spark plugs","qty":4}],"docId":55}]})";

// Builds the service's error body. Both texts are joined into the JSON as they are, so a quote or
// backslash in them would break it.
mtest::FakeAnswer refused(int status, const char* code, const char* message) {
    return mtest::FakeAnswer::json(status, js((std::string(R"({"error":{"code":")") + code + R"(","message":")" + message + R"("}})").c_str()));
}

// The customers tab alone, signed in and loaded. The routes are set before the tab is shown
// because it asks for its list on opening, so a test starts with one list request already made.
struct Tab {
    placetest::Rig r;
    explicit Tab(std::vector<const char*> may = {"money", "jobs"}, const char* type = "workshop") {
        r.signIn(std::move(may), type);
        r.quietService();
        r.route("GET /shop/people", mtest::FakeAnswer::json(200, js(kPeople)));
        r.show(std::make_shared<mer::PlacePeopleTab>());
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
};

TEST(ShopCustomersTab, OpensWithAnEmptySearchAndSendsTheTrimmedText) {
    Tab s;
    auto& t = s.t();
    // Kept as a reference on purpose: the list grows with later requests, and the sizes 1 and 3
    // below are read through it.
    const auto& asked = s.r.requests("GET /shop/people");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(hasQ(asked[0]));
    EXPECT_EQ(qOf(asked[0]), "");
    // The list line: the phone kept left to right and the cars; none without them.
    EXPECT_EQ(placetest::plain(t.text(find::descendant(find::byKey("person-3"), find::byType<tk::Text>()).at(1))), "07701234567 · Kia Rio 2019");
    // U+2066 opens a left-to-right isolate, which keeps the digits in order inside Arabic text.
    // placetest::plain drops such marks, so the mark needs this check of its own.
    EXPECT_TRUE(t.text(find::descendant(find::byKey("person-3"), find::byType<tk::Text>()).at(1)).startsWith(QChar(0x2066)));
    EXPECT_EQ(placetest::plain(t.text(find::descendant(find::byKey("person-4"), find::byType<tk::Text>()).at(1))), "Camry · Elantra");
    EXPECT_TRUE(t.exists(find::byKey("person-tied-3")));
    // A record without the "linked" field counts as not tied.
    EXPECT_FALSE(t.exists(find::byKey("person-tied-4")));
    EXPECT_TRUE(t.exists(find::bySemanticsLabel(placetest::en().gwLinked())));

    // Both ways to search are used: the keyboard with blanks, then the button with "  Ali ".
    // Blanks are trimmed to an empty "q" that is still sent, so the requests go from one to three.
    t.enterText(find::byKey("people-q"), QStringLiteral("   "));
    t.submit(find::byKey("people-q"));
    t.pumpAndSettle();
    t.enterText(find::byKey("people-q"), QStringLiteral("  Ali "));
    t.tap(find::byKey("people-find"));
    t.pumpAndSettle();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(qOf(asked[1]), "");
    EXPECT_TRUE(hasQ(asked[1]));
    EXPECT_EQ(qOf(asked[2]), "Ali");

    // Setting a route again replaces its answer for later requests; the list on screen changes
    // only when the next search runs.
    s.r.route("GET /shop/people", mtest::FakeAnswer::json(200, js(R"({"data":[]})")));
    t.submit(find::byKey("people-q"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("people-none")));

    // A tap opens the customer's page with the id only; the tab does not reload after it.
    s.r.route("GET /shop/people", mtest::FakeAnswer::json(200, js(kPeople)));
    t.submit(find::byKey("people-q"));
    t.pumpAndSettle();
    s.r.route("GET /shop/people/4", mtest::FakeAnswer::json(200, js(R"({"id":4,"name":"سارة"})")));
    t.tap(find::byKey("person-4"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), "PlacePersonScreen");
    EXPECT_EQ(s.r.requests("GET /shop/people/4").size(), 1u);
    // Counted while the customer's page is open, so a reload on the way back would show as one
    // more.
    const std::size_t lists = asked.size();
    t.back();
    t.pumpAndSettle();
    EXPECT_EQ(asked.size(), lists);
}

// A busy workshop's customers come in one long answer, read into records
// on a worker thread: the tab shows its spinner meanwhile, then the same
// cards a short answer gives, only those in view made.
TEST(ShopCustomersTab, ALongListIsReadAsideAndShowsTheSameCards) {
    // The two customers of the short list stay in front, so their cards can be compared with the
    // same texts as in the test above.
    rt::Json people = js(kPeople);
    // Ids start at 100, clear of 3 and 4, and the last is 100 + 4999 = 5099, the key looked for at
    // the end.
    for (int i = 0; i < 5000; ++i)
        people["data"].push_back({{"id", 100 + i}, {"name", "Customer " + std::to_string(i)}, {"phone", "0770000" + std::to_string(1000 + i)},
                                  {"cars", rt::Json::array({{{"id", 9000 + i}, {"name", "Kia Rio"}}})}});
    // Set up by hand and not with Tab, whose constructor settles the page and would leave no
    // moment to look at the spinner.
    placetest::Rig r;
    r.signIn({"money", "jobs"}, "workshop");
    r.quietService();
    r.route("GET /shop/people", mtest::FakeAnswer::json(200, people));
    r.show(std::make_shared<mer::PlacePeopleTab>());
    auto& t = r.t;
    // The search field stands for the whole loaded tab: while the answer is read, not even that is
    // drawn.
    EXPECT_FALSE(t.exists(find::byKey("people-q"))) << "the spinner while the answer is read";
    // The workers run in real time, but the page moves only when pumped. Each turn therefore lets
    // the pool finish, delivers what was posted to this thread and draws a frame. After 50 turns
    // the loop gives up and the ASSERT below reports it.
    for (int i = 0; i < 50 && !t.exists(find::byKey("person-3")); ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();  // what the workers handed back
        t.pump(rt::milliseconds(5));
    }
    ASSERT_TRUE(t.exists(find::byKey("person-3")));
    EXPECT_EQ(placetest::plain(t.text(find::descendant(find::byKey("person-3"), find::byType<tk::Text>()).at(1))), "07701234567 · Kia Rio 2019");
    EXPECT_EQ(placetest::plain(t.text(find::descendant(find::byKey("person-4"), find::byType<tk::Text>()).at(1))), "Camry · Elantra");
    // Customer 100 is third in the list, right after the two known ones, and so within view.
    EXPECT_TRUE(t.exists(find::byKey("person-100")));
    EXPECT_FALSE(t.exists(find::byKey("person-5099"))) << "cards far out of view are not made";
}

TEST(ShopCustomersTab, TheHistoryButtonIsForWorkshopsNotPartsShops) {
    for (const char* type : {"workshop", "parts"}) {
        SCOPED_TRACE(type);
        Tab s({"money"}, type);
        // One line checks both kinds: the button must be there for "workshop" and absent for
        // "parts". The text is compared as a QString, since comparing the char pointers would
        // compare addresses.
        EXPECT_EQ(s.t().exists(find::byKey("people-history")), QString::fromLatin1(type) == u"workshop");
        EXPECT_TRUE(s.t().exists(find::byKey("people-add")));
        if (QString::fromLatin1(type) != u"workshop") continue;
        s.t().tap(find::byKey("people-history"));
        s.t().pumpAndSettle();
        EXPECT_EQ(s.t().routes().last(), "PastRepairsScreen");
        EXPECT_TRUE(s.t().exists(find::byKey("history-q")));
    }
}

TEST(ShopCustomersTab, AnAddedCustomerOpensAtOnceAndTheListLoadsAgainAfter) {
    Tab s;
    auto& t = s.t();
    // The answer to the POST is the record the new page is handed; its id 9 is also what that page
    // then loads.
    s.r.route("POST /shop/people", mtest::FakeAnswer::json(200, js(R"({"id":9,"name":"Omar","phone":"07801112233"})")));
    // The page's own load fails: the record handed over is what it shows.
    s.r.route("GET /shop/people/9", refused(404, "not_found", "No such customer."));
    t.tap(find::byKey("people-add"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), "AddPersonScreen");
    t.enterText(find::byKey("add-name"), QStringLiteral("Omar"));
    t.tap(find::byKey("add-save"));
    t.pumpAndSettle();
    // One save leads straight from the form to the new customer's page, with no tap on the list
    // between.
    EXPECT_EQ(t.routes().last(), "PlacePersonScreen");
    EXPECT_EQ(s.r.requests("GET /shop/people/9").size(), 1u);
    EXPECT_EQ(t.text(find::byKey("person-title")), "Omar");
    EXPECT_TRUE(t.exists(find::byKey("person-card")));
    // The load was tried and got a 404, yet nothing is said, because the page already has a record
    // to show.
    EXPECT_FALSE(t.snackShown());
    // Counted with the customer's page still open: the reload comes on the way back from it.
    // Opening a customer already in the list causes no such reload, as the first test shows.
    const std::size_t lists = s.r.requests("GET /shop/people").size();
    t.back();
    t.pumpAndSettle();
    EXPECT_EQ(s.r.requests("GET /shop/people").size(), lists + 1);

    // Closing the form without saving opens nothing and still loads the list again.
    t.tap(find::byKey("people-add"));
    t.pumpAndSettle();
    t.back();
    t.pumpAndSettle();
    // Only the tab's own page is left, so closing the form did not open a customer.
    EXPECT_EQ(t.routes().size(), 1);
    EXPECT_EQ(s.r.requests("GET /shop/people").size(), lists + 2);
}

TEST(ShopCustomersTab, TheShellShowsItToStaffWithTheMoneyRight) {
    placetest::Rig r;
    r.signIn(std::vector<const char*>{"money", "jobs"});
    r.quietService();
    r.route("GET /shop/people", mtest::FakeAnswer::json(200, js(kPeople)));
    r.show(std::make_shared<mer::PlaceShell>());
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("nav-place-people"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.text(find::byKey("place-title")), placetest::en().gwPeople());
    EXPECT_TRUE(r.t.exists(find::byKey("person-3")));
    EXPECT_TRUE(r.t.exists(find::byKey("people-add")));
}

// ---- the customer page

struct Person {
    placetest::Rig r;
    // Signs in, sets the answer and only then shows the page for customer 3, which loads at once.
    // The id in the path is fixed, so `answer` should be a record of customer 3. Without `given`
    // the page has nothing to show until that load is done.
    Person(const char* answer, std::vector<const char*> may = {"money", "jobs"}, std::optional<mer::PlacePerson> given = std::nullopt) {
        r.signIn(std::move(may));
        r.route("GET /shop/people/3", mtest::FakeAnswer::json(200, js(answer)));
        r.show(std::make_shared<mer::PlacePersonScreen>(mer::PlacePersonArgs{.id = 3, .person = std::move(given)}));
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
};

TEST(ShopCustomerPage, WhatThePageShowsFollowsTheRecordAndTheRights) {
    const auto& l = placetest::en();
    // One record and set of rights, with what must be on the page. The rows below fill the fields
    // by position, so a new flag has to be added to each row in the same place.
    struct Case {
        const char* what;
        const char* answer;
        std::vector<const char*> may;
        bool phone, call, linked, account, shareNote, noHistory;
        int cases;
    };
    // The rows part conditions that are easily mixed up. "123" is shown as a phone but gets no
    // call buttons. The account button follows the money right and not the tie, so row four lacks
    // it with the same record as row one. The sharing note is expected only where the record says
    // "shares" is false.
    const std::vector<Case> cases{
        {"not yet tied, with history and a case", kAli, {"money"}, true, true, false, true, false, false, 1},
        {"tied, no phone, no sharing, no history", R"({"id":3,"name":"Ali","linked":true,"shares":false,"cars":[{"id":1,"name":"Kia"}]})", {"money"}, false, false, true, true, true, true, 0},
        {"a number too short to call", R"({"id":3,"name":"Ali","phone":"123","cars":[{"id":1,"name":"Kia"}]})", {"money"}, true, false, false, true, false, true, 0},
        {"without the money right", kAli, {"jobs"}, true, true, false, false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Person p(c.answer, c.may);
        auto& t = p.t();
        EXPECT_EQ(t.exists(find::byKey("person-phone")), c.phone);
        if (c.phone) EXPECT_TRUE(t.text(find::byKey("person-phone")).startsWith(QChar(0x2066)));
        EXPECT_EQ(t.exists(find::byKey("call-row-call")), c.call);
        EXPECT_EQ(t.exists(find::byKey("call-row-whatsapp")), c.call);
        EXPECT_EQ(t.exists(find::byKey("person-linked")), c.linked);
        // The invite is the exact opposite of the tie: a customer already tied is not offered one.
        EXPECT_EQ(t.exists(find::byKey("person-invite")), !c.linked);
        EXPECT_EQ(t.exists(find::byKey("person-account")), c.account);
        EXPECT_EQ(t.exists(find::byKey("person-share-first")), c.shareNote);
        EXPECT_EQ(t.exists(find::byKey("no-history")), c.noHistory);
        // Counted rather than merely found, so a case listed twice would fail too.
        EXPECT_EQ(t.count(find::byKey("case-8")), c.cases);
        // U+2068 lets the car name take its direction from its own first strong letter, while the
        // phone is forced left to right. A new row in the table needs a car as well, or there is
        // no "person-car-0" to read.
        EXPECT_EQ(t.text(find::byKey("person-car-0")).front(), QChar(0x2068));
        EXPECT_EQ(t.text(find::byKey("person-history")), l.gwHistory());
    }
}

TEST(ShopCustomerPage, HandedARecordItShowsItAtOnceElseTheSpinnerAndNoTitle) {
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given);
        placetest::Rig r;
        r.signIn(std::vector<const char*>{"money"});
        r.route("GET /shop/people/3", mtest::FakeAnswer::json(200, js(kAli)));
        // The answer takes two seconds of test time, so the checks made after 0.1 seconds see the
        // page before its load ends.
        r.h.service.delay = rt::Micros(2'000'000);
        std::optional<mer::PlacePerson> person;
        // The handed name "Ali H." differs from the "Ali Hassan" of the answer, which makes it
        // visible when the load replaces the record.
        if (given) person = mer::PlacePerson::of(js(R"({"id":3,"name":"Ali H."})"));
        r.show(std::make_shared<mer::PlacePersonScreen>(mer::PlacePersonArgs{.id = 3, .person = person}));
        r.t.pump();
        r.t.pump(rt::Micros(100'000));
        EXPECT_EQ(r.t.text(find::byKey("person-title")), given ? "Ali H." : "");
        EXPECT_EQ(r.t.exists(find::byKey("person-card")), given);
        EXPECT_EQ(r.t.exists(find::byType<tk::CircularProgressIndicator>()), !given);
        for (int i = 0; i < 10; ++i) r.t.pump(rt::Micros(2'000'000));
        r.t.pumpAndSettle();
        // One request in both cases: a handed record does not spare the load, and the load is not
        // repeated.
        EXPECT_EQ(r.requests("GET /shop/people/3").size(), 1u);
        EXPECT_EQ(r.t.text(find::byKey("person-title")), "Ali Hassan");
        EXPECT_TRUE(r.t.exists(find::byKey("person-row-0")));
    }
}

TEST(ShopCustomerPage, ItsButtonsOpenTheCaseTheAccountAndTheRepairsJob) {
    Person p(kAli);
    auto& t = p.t();
    // Each key is paired with the page its tap must open. All three keys have to be present
    // together, which kAli and the default rights provide.
    const std::vector<std::pair<const char*, const char*>> taps{{"case-8", "CaseScreen"}, {"person-account", "DeskPersonScreen"}, {"person-row-0", "PlaceJobScreen"}};
    for (const auto& [key, page] : taps) {
        SCOPED_TRACE(key);
        t.tap(find::byKey(key));
        // A single pump is enough for the new page to be on the route list, and nothing of its
        // content is checked. Going back afterwards puts the next key in reach.
        t.pump();
        EXPECT_EQ(t.routes().last(), page);
        t.back();
        t.pumpAndSettle();
    }
}

TEST(ShopCustomerPage, TheInviteOpensTheServicesChatOrSharesItsText) {
    // The answer to the invite and its outcome. An empty `shared` means that nothing may be
    // shared, an empty `snack` that no message may appear.
    struct Case {
        const char* what;
        mtest::FakeAnswer answer;
        bool chat;
        QString shared;
        QString snack;
        bool copies = false;  // the text goes to the clipboard, as on the desktop
    };
    // Built on the app's own chat address, which is what makes the link count as a chat. The app
    // must launch it exactly as the service sent it.
    const QString chat = mer::whatsappChatBase() + QStringLiteral("9647701234567?text=Join");
    // A chat link is opened and nothing is shared. Any other successful answer shares the text,
    // and a link to elsewhere is not opened. A refusal does neither and shows the service's words.
    // The last row differs only in how the text leaves: copying is silent, so a message has to
    // tell of it.
    const std::vector<Case> cases{
        {"a chat link", mtest::FakeAnswer::json(200, rt::Json{{"text", "Join"}, {"url", "https://x.test/i/1"}, {"whatsapp", rt::fromQString(chat)}}), true, {}, {}},
        {"no chat link", mtest::FakeAnswer::json(200, js(R"({"text":"Join us: https://x.test/i/1","url":"https://x.test/i/1"})")), false, "Join us: https://x.test/i/1", {}},
        {"a link that is not a chat", mtest::FakeAnswer::json(200, js(R"({"text":"Join","whatsapp":"https://elsewhere.test/x"})")), false, "Join", {}},
        {"refused", refused(403, "shop_says", "Only the owner may invite."), false, {}, "Only the owner may invite."},
        {"copied on the desktop", mtest::FakeAnswer::json(200, js(R"({"text":"Join us","url":"https://x.test/i/1"})")), false, "Join us",
         placetest::en().shareCopied(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Person p(kAli);
        // Makes the fake sharing behave as a clipboard; it must be set before the tap that uses
        // it.
        p.r.fakes->share->copiesText = c.copies;
        p.r.route("POST /shop/people/3/invite", c.answer);
        p.t().tap(find::byKey("person-invite"));
        p.t().pumpAndSettle();
        EXPECT_EQ(p.r.requests("POST /shop/people/3/invite").size(), 1u);
        // An ASSERT, since the next line reads the first launched link and there may be none.
        ASSERT_EQ(p.r.fakes->links->launched.size(), c.chat ? 1u : 0u);
        if (c.chat) EXPECT_EQ(p.r.fakes->links->launched[0].toString(), chat);
        EXPECT_EQ(p.r.fakes->share->texts, c.shared.isEmpty() ? QStringList() : QStringList{c.shared});
        EXPECT_EQ(p.t().snackText(), c.snack);
        EXPECT_EQ(p.r.requests("GET /shop/people/3").size(), 1u);  // not loaded again
        EXPECT_TRUE(p.t().enabled(find::byKey("person-invite")));
    }
}

TEST(ShopCustomerPage, WithoutAConnectionTheInviteSaysItNeedsTheInternetAndIsNotQueued) {
    Person p(kAli);
    // Turned off only after the page has loaded, so the failure can come from the invite alone.
    p.r.h.service.offline = true;
    p.t().tap(find::byKey("person-invite"));
    p.t().pumpAndSettle();
    EXPECT_EQ(p.t().snackText(), placetest::en().deskOffNeedsNet());
    // Nothing is left waiting to be sent later: the invite is given up, not kept for when the
    // connection returns.
    EXPECT_EQ(p.r.h.app->desk().waiting(), 0);
    EXPECT_TRUE(p.r.fakes->share->texts.isEmpty());
}

// ---- adding a customer

struct Add {
    placetest::Rig r;
    // `answer` is what saving gets. The other route only serves the setup, so that adding is tried
    // by an app that has already had a list of customers.
    explicit Add(mtest::FakeAnswer answer = mtest::FakeAnswer::json(200, js(R"({"id":9,"name":"Omar"})"))) {
        r.signIn(std::vector<const char*>{"money"});
        r.route("POST /shop/people", answer);
        // The app has been online with the workshop before.
        r.route("GET /shop/people", mtest::FakeAnswer::json(200, js(R"({"data":[]})")));
        // Runs the list request to its end before the form appears. Its route must be set by then,
        // and a test that wants no connection must switch it off after this constructor.
        r.h.run(r.h.app->placePeople(QString()));
        r.show(std::make_shared<mer::AddPersonScreen>());
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    // Takes the field names without their common start: {"plate", "5"} goes into "add-plate".
    // Fields not named stay as they are.
    void fill(std::vector<std::pair<const char*, QString>> fields) {
        for (const auto& [key, value] : fields) t().enterText(find::byKey(QStringLiteral("add-") + QString::fromLatin1(key)), value);
    }
    // Settles after the tap, so it doesn't suit a test that looks at the form while the save is
    // running.
    void save() {
        t().tap(find::byKey("add-save"));
        t().pumpAndSettle();
    }
};

TEST(ShopAddCustomer, TheBodyHoldsOnlyWhatWasTypedWithLatinDigits) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, QString>> fields;
        const char* body;
    };
    // Names are trimmed and fields left blank are not sent at all. Arabic-Indic and Persian digits
    // become Latin ones, while blanks inside a phone stay. The year goes out as a number, so
    // "٢٠١٩" gives 2019; "20x9" is no number and is left out without stopping the save.
    const std::vector<Case> cases{
        {"name only", {{"name", "  Omar  "}, {"car", "  "}, {"plate", ""}}, R"({"name":"Omar"})"},
        {"phone with spaces", {{"name", "Omar"}, {"phone", "0770 123 4567"}}, R"({"name":"Omar","phone":"0770 123 4567"})"},
        {"Arabic-Indic phone and year", {{"name", "عمر"}, {"phone", "٠٧٧٠١٢٣٤٥٦٧"}, {"car", "Kia Rio"}, {"plate", "12345 B"}, {"year", "٢٠١٩"}},
         R"({"name":"عمر","phone":"07701234567","car":"Kia Rio","plate":"12345 B","year":2019})"},
        {"Persian digits", {{"name", "Omar"}, {"phone", "۰۷۷۰۱۲۳۴۵۶۷"}, {"year", "۲۰۱۸"}}, R"({"name":"Omar","phone":"07701234567","year":2018})"},
        {"a year with a letter", {{"name", "Omar"}, {"year", "20x9"}}, R"({"name":"Omar"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Add a;
        a.fill(c.fields);
        a.save();
        ASSERT_EQ(a.r.requests("POST /shop/people").size(), 1u);
        // Comparing the whole body catches a field too many as well as one missing, and tells the
        // number 2019 from the text "2019". The expected text is parsed and written out again, so
        // its spacing doesn't matter.
        EXPECT_EQ(placetest::bodyOf(a.r.requests("POST /shop/people")[0]).dump(), js(c.body).dump());
    }
}

TEST(ShopAddCustomer, AMissingNameOrABadPhoneIsSaidAndNothingIsSent) {
    const auto& l = placetest::en();
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, QString>> fields;
        QString snack;
    };
    // A name of blanks counts as none. The phone may be left out, as the test above shows, but one
    // that is given has to be valid: "12ab" stops the save.
    const std::vector<Case> cases{
        {"no name", {{"phone", "07701234567"}}, l.gwNeedName()},
        {"blank name", {{"name", "   "}}, l.gwNeedName()},
        {"bad phone", {{"name", "Omar"}, {"phone", "12ab"}}, l.gwPhoneBad()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Add a;
        a.fill(c.fields);
        a.save();
        EXPECT_EQ(a.t().snackText(), c.snack);
        // The route would have answered with success, so an empty list shows that the form stopped
        // by itself.
        EXPECT_TRUE(a.r.requests("POST /shop/people").empty());
        EXPECT_TRUE(a.t().enabled(find::byKey("add-save")));
    }
}

TEST(ShopAddCustomer, ARefusalOrNoConnectionKeepsTheFormAndTheButtonPressable) {
    struct Case {
        const char* what;
        bool offline;
        mtest::FakeAnswer answer;
        QString snack;
    };
    // A 422 with the service's own words shows them unchanged, while a 500 shows the app's text
    // for such an error, worked out here by the same function. The offline row has a good answer
    // ready, so only the lost connection can make it fail.
    const std::vector<Case> cases{
        {"the service's words", false, refused(422, "shop_says", "That number belongs to Ali."), "That number belongs to Ali."},
        {"a server failure", false, refused(500, "server_error", "boom"),
         mer::shopErrorText(placetest::en(), mer::ApiException(500, QStringLiteral("server_error"), QStringLiteral("boom")))},
        {"offline", true, mtest::FakeAnswer::json(200, js(R"({"id":9,"name":"Omar"})")), placetest::en().deskOffNeedsNet()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Add a(c.answer);
        // Set after the form is built, since its setup loads the customer list over the same
        // service.
        a.r.h.service.offline = c.offline;
        a.fill({{"name", "Omar"}, {"phone", "07701234567"}});
        a.save();
        EXPECT_EQ(a.t().snackText(), c.snack);
        // What was typed must outlive the failure, so that the same save can be tried again.
        EXPECT_EQ(a.t().text(find::byKey("add-name")), "Omar");
        EXPECT_EQ(a.t().text(find::byKey("add-phone")), "07701234567");
        EXPECT_TRUE(a.t().enabled(find::byKey("add-save")));
        // Adding a customer is not kept for later either, even without a connection.
        EXPECT_EQ(a.r.h.app->desk().waiting(), 0);
    }
}

TEST(ShopAddCustomer, WhileSavingTheButtonIsDisabledAndTheFieldsStayEditable) {
    Add a;
    a.fill({{"name", "Omar"}});
    // Set after the setup, which would otherwise wait as well. At 0.1 seconds into the
    // three-second save, the button must be off.
    a.r.h.service.delay = rt::Micros(3'000'000);
    a.t().tap(find::byKey("add-save"));
    a.t().pump();
    a.t().pump(rt::Micros(100'000));
    EXPECT_FALSE(a.t().enabled(find::byKey("add-save")));
    EXPECT_TRUE(a.t().enabled(find::byKey("add-plate")));
    // Typing during the save is allowed and must not send the form a second time, which the count
    // below checks.
    a.t().enterText(find::byKey("add-plate"), QStringLiteral("5"));
    a.t().pumpAndSettle();
    EXPECT_EQ(a.r.requests("POST /shop/people").size(), 1u);
    // The slow answer arrives before the test ends.
    a.t().pump(rt::Micros(3'500'000));
    a.t().pumpAndSettle();
}

// ---- the repair history search

struct History {
    placetest::Rig r;
    // Sets no answers, because the screen asks for nothing until a search runs. Each test adds its
    // own routes before calling `find`.
    explicit History(std::vector<const char*> may = {"money"}) {
        r.signIn(std::move(may));
        r.show(std::make_shared<mer::PastRepairsScreen>());
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    // Searches by the button and waits for the outcome. The method does not hide the `find`
    // namespace used inside it: a name before "::" is looked up among namespaces and types only.
    void find(const QString& q) {
        t().enterText(find::byKey("history-q"), q);
        t().tap(find::byKey("history-find"));
        t().pumpAndSettle();
    }
};

TEST(ShopHistorySearch, BeforeASearchAndForBlanksOnlyTheHintAndTheField) {
    History h;
    EXPECT_TRUE(h.t().exists(find::byKey("history-hint")));
    // Blanks are tried by the button and then by the keyboard. Unlike the customers tab, where a
    // blank search loads the whole list, this one sends nothing and the hint stays.
    h.find(QStringLiteral("   "));
    h.t().submit(find::byKey("history-q"));
    h.t().pumpAndSettle();
    EXPECT_TRUE(h.r.requests("GET /shop/history").empty());
    EXPECT_TRUE(h.r.requests("GET /shop/people").empty());
    for (const char* key : {"history-none", "history-own", "history-problem", "history-row-0"}) EXPECT_FALSE(h.t().exists(find::byKey(key))) << key;
}

TEST(ShopHistorySearch, WhatAnAnswerShows) {
    const auto& l = placetest::en();
    const char* rows = R"({"what":"plate","rows":[{"on":"2026-10-01","shop":"Hadi Garage","car":"Kia Rio","complaint":"Noise"},{"on":"2026-11-02","own":true,"car":"Kia Rio"}]})";
    // The two answers one search may ask for, and what comes of them: `asksPeople` is about
    // requests, while `own` and `rows` are about what is drawn.
    struct Case {
        const char* what;
        std::vector<const char*> may;
        const char* people;
        const char* history;
        bool asksPeople, own;
        int rows;
        QString none;  // the text of "history-none", empty when absent
    };
    // Without rows the text depends on "what": if the service names a kind, such as "phone", it
    // says there is no history; if not, it explains how to search. A customer found by name
    // suppresses both texts, as the first row shows. Staff without the money right get the history
    // rows but no search among customers.
    const std::vector<Case> cases{
        {"a name among own customers", {"money"}, kPeople, R"({"rows":[]})", true, true, 0, {}},
        {"a name, no customers", {"money"}, R"({"data":[]})", R"({})", true, false, 0, l.gwHistoryHow()},
        {"an identifier with no rows", {"money"}, R"({"data":[]})", R"({"what":"phone","rows":[]})", true, false, 0, l.gwNoHistory()},
        {"rows found", {"money"}, R"({"data":[]})", rows, true, false, 2, {}},
        {"no money right", {"jobs"}, kPeople, rows, false, false, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        History h(c.may);
        // Set even for staff who must not use it, so a request left out is the screen's own
        // choice.
        h.r.route("GET /shop/people", mtest::FakeAnswer::json(200, js(c.people)));
        h.r.route("GET /shop/history", mtest::FakeAnswer::json(200, js(c.history)));
        h.find(QStringLiteral(" Kia 12345 "));
        ASSERT_EQ(h.r.requests("GET /shop/history").size(), 1u);
        // Only the ends are trimmed; the blank between the words stays.
        EXPECT_EQ(qOf(h.r.requests("GET /shop/history")[0]), "Kia 12345");
        EXPECT_EQ(h.r.requests("GET /shop/people").size(), c.asksPeople ? 1u : 0u);
        EXPECT_EQ(h.t().exists(find::byKey("history-own")), c.own);
        EXPECT_EQ(h.t().exists(find::byKey("history-person-3")), c.own);
        EXPECT_EQ(h.t().exists(find::byKey("history-row-0")), c.rows > 0);
        // Looks one past the last row expected: with two rows, "history-row-2" must be absent;
        // with none, "history-row-0".
        EXPECT_FALSE(h.t().exists(find::byKey(QStringLiteral("history-row-") + QString::number(c.rows))));
        // The text is read only when the element is there. An absent element gives an empty text,
        // which equals an empty `none`.
        EXPECT_EQ(h.t().exists(find::byKey("history-none")) ? h.t().text(find::descendant(find::byKey("history-none"), find::byType<tk::Text>())) : QString(), c.none);
    }
}

TEST(ShopHistorySearch, AFailureIsShownInTheCardAndKeepsTheLastResults) {
    History h;
    h.r.route("GET /shop/people", mtest::FakeAnswer::json(200, js(kPeople)));
    h.r.route("GET /shop/history", mtest::FakeAnswer::json(200, js(R"({"what":"plate","rows":[{"on":"2026-10-01","car":"Kia Rio"}]})")));
    // The first search succeeds and leaves both a history row and customer 3 on the page, which
    // the failing one must not remove.
    h.find(QStringLiteral("12345"));
    ASSERT_TRUE(h.t().exists(find::byKey("history-row-0")));
    // Only the history is refused; the customers' route still gives its list.
    h.r.route("GET /shop/history", refused(403, "shop_says", "Sharing is off."));
    h.find(QStringLiteral("Ali"));
    EXPECT_EQ(h.t().text(find::descendant(find::byKey("history-problem"), find::byType<tk::Text>())), "Sharing is off.");
    // The failure is told in one place, inside the card, and not a second time as a passing
    // message.
    EXPECT_FALSE(h.t().snackShown());
    EXPECT_TRUE(h.t().exists(find::byKey("history-row-0")));
    EXPECT_TRUE(h.t().exists(find::byKey("history-person-3")));
    EXPECT_TRUE(h.t().enabled(find::byKey("history-find")));
    // The next search clears the problem.
    h.r.route("GET /shop/history", mtest::FakeAnswer::json(200, js(R"({"what":"plate","rows":[]})")));
    h.find(QStringLiteral("12345"));
    EXPECT_FALSE(h.t().exists(find::byKey("history-problem")));
    // An own customer opens their page with the id.
    h.r.route("GET /shop/people/3", mtest::FakeAnswer::json(200, js(kAli)));
    // The customer is still listed, since the last search found them again although its history
    // was empty. The title checked below comes from the page's own load.
    h.t().tap(find::byKey("history-person-3"));
    h.t().pumpAndSettle();
    EXPECT_EQ(h.t().routes().last(), "PlacePersonScreen");
    EXPECT_EQ(h.t().text(find::byKey("person-title")), "Ali Hassan");
}

TEST(ShopHistorySearch, WhileASearchRunsTheButtonIsDisabled) {
    History h;
    h.r.route("GET /shop/people", mtest::FakeAnswer::json(200, js(R"({"data":[]})")));
    h.r.route("GET /shop/history", mtest::FakeAnswer::json(200, js(R"({"what":"plate","rows":[]})")));
    h.t().enterText(find::byKey("history-q"), QStringLiteral("12345"));
    // Set once the page is up and the text typed, so only the search is slow.
    h.r.h.service.delay = rt::Micros(2'000'000);
    h.t().tap(find::byKey("history-find"));
    h.t().pump();
    h.t().pump(rt::Micros(100'000));
    EXPECT_FALSE(h.t().enabled(find::byKey("history-find")));
    EXPECT_TRUE(h.t().exists(find::byKey("history-busy")));
    // No result may be claimed while the search is still running.
    EXPECT_FALSE(h.t().exists(find::byKey("history-none")));
    // Six seconds of test time, enough for both requests at two seconds each even if one waits for
    // the other.
    for (int i = 0; i < 3; ++i) h.t().pump(rt::Micros(2'000'000));
    h.t().pumpAndSettle();
    EXPECT_TRUE(h.t().enabled(find::byKey("history-find")));
    EXPECT_TRUE(h.t().exists(find::byKey("history-none")));
}

}  // namespace shop_customers_cases
