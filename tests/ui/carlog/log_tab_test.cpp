// The car log tab, the page of one entry and the add-note form, over a real
// controller and the log kept on the device.
#include "lib/controller/app_controller.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/ui/carlog/log_tab.h"
#include "lib/ui/diagnosis/code_tab.h"
#include "lib/ui/diagnosis/explanation_views.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/shell/home_shell.h"
#include "tests/ui/shell/shell_fixture.h"

#include <QSemaphore>
#include <QThreadPool>

using namespace tk::testing;

namespace hub_test {
namespace {

using shell_test::car;

// One log entry in its stored form. The car is fixed to v1, the same car that withCar stores and
// keepLog writes for, so entries made here belong to the log the tab opens.
rt::Json entry(const char* id, const char* at, const char* title, const char* type = "note") {
    return {{"id", id}, {"vehicleId", "v1"}, {"type", type}, {"occurredAt", at}, {"title", title}, {"origin", "manual"}, {"rev", 1}};
}

class LogTest : public shell_test::ShellTest {
public:
    void SetUp() override { offerMade(); }
    // Puts the account and the car in place before the app starts. The tests call this, then
    // keepLog where one is needed, and only then start or showTab.
    void withCar() {
        signIn();
        storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    }
    // The car's log as kept on the device.
    void keepLog(const rt::Json& entries, const rt::Json& puts = rt::Json::array(), const rt::Json& deletes = rt::Json::array()) {
        // The entries hold the data itself, while pendingPut and pendingDelete are lists of entry
        // ids still to be sent. An id in either list should also appear among the entries.
        const rt::Json log = {{"entries", entries}, {"cursor", 0}, {"pendingPut", puts}, {"pendingDelete", deletes}, {"refused", rt::Json::array()}};
        // The log is kept per car, under a key ending in the car's id. The text from dump lives
        // until the end of this statement, long enough for the pointer passed here.
        h.storeText("log.v1", log.dump().c_str());
    }
    // The tab once the car's log is read.
    void showTab() {
        // The app must be running before the tab is mounted. The first pump below draws the tab,
        // whenLoaded then waits for the read to finish, and the second pump draws what was read.
        start();
        mount(tk::Scaffold({.body = mer::LogTab()}));
        t.pump();
        h.run(h.app->log().whenLoaded(QStringLiteral("v1")));
        t.pump();
    }
};

// A kept log is read off the window's thread: the tab shows it is loading,
// then its rows.
TEST_F(LogTest, AKeptLogShowsTheLoadingStateThenItsRows) {
    withCar();
    keepLog(rt::Json::array({entry("e1", "2024-02-01T09:00:00Z", "Oil changed"), entry("e2", "2024-01-01T09:00:00Z", "Tyres")}));
    // With the service offline, the rows can only come from the log kept on the device.
    h.service.offline = true;
    start();
    // The shared pool held busy, so that the read waits until let go.
    QThreadPool* pool = QThreadPool::globalInstance();
    // Work already in the pool is finished first. Then the pool is cut to one thread, which the
    // task below occupies, so the log's read has to queue behind it and the loading state can be
    // looked at without a race.
    pool->waitForDone();
    // The pool is shared by the whole process, so its old size is remembered and put back once the
    // log has been read.
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore gate;
    // The task blocks until the gate is released. It refers to the local semaphore, so it has to
    // be let go before the test ends.
    pool->start([&gate] { gate.acquire(); });
    mount(tk::Scaffold({.body = mer::LogTab()}));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("log-loading")));
    EXPECT_FALSE(t.exists(find::byKey("log-e1")));
    EXPECT_FALSE(t.exists(find::byKey("log-empty"))) << "not read yet is not empty";
    // This has to come before the wait on the next line: with the only thread still blocked, the
    // read could never finish.
    gate.release();
    h.run(h.app->log().whenLoaded(QStringLiteral("v1")));
    pool->setMaxThreadCount(threads);
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("log-loading")));
    EXPECT_TRUE(t.exists(find::byKey("log-open-records")));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("log-e1"), find::text(QStringLiteral("Oil changed")))));
    EXPECT_TRUE(t.exists(find::byKey("log-e2")));
}

// A long log: only the cards in view are made, a card scrolled to shows its
// own entry, and a change to one entry makes that card again and keeps the
// others as they are.
TEST_F(LogTest, ALongLogMakesTheCardsInViewAndAChangeOnlyItsOwn) {
    withCar();
    rt::Json entries = rt::Json::array();
    char at[32];
    for (int i = 0; i < 400; ++i) {  // e0 the newest
        // Each entry gets a month of its own, so the order leaves no ties: i = 0 gives 2033-04-01
        // and i = 399 gives 2000-01-01. The text is 20 characters long and fits the buffer.
        std::snprintf(at, sizeof at, "%04d-%02d-01T09:00:00Z", 2000 + (399 - i) / 12, (399 - i) % 12 + 1);
        entries.push_back(entry(("e" + std::to_string(i)).c_str(), at, ("Entry " + std::to_string(i)).c_str()));
    }
    keepLog(entries);
    h.service.offline = true;
    showTab();
    ASSERT_TRUE(t.exists(find::byKey("log-e0")));
    EXPECT_FALSE(t.exists(find::byKey("log-e399")));
    // A loose bound: far below the 400 entries, yet above what one window of cards should need.
    EXPECT_LT(t.all(find::textContaining(QStringLiteral("Entry "))).size(), 60u);
    // Scrolls in steps and draws after each, because a card exists only once its part of the list
    // has been drawn. The limit of 400 steps makes a list that never gets there fail instead of
    // hanging.
    for (int i = 0; i < 400 && !t.exists(find::byKey("log-e399")); ++i) {
        t.scroll(find::byType<tk::LazyListViewport>(), 800);
        t.pump();
    }
    ASSERT_TRUE(t.exists(find::byKey("log-e399")));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("log-e399"), find::text(QStringLiteral("Entry 399")))));
    // Back to the top, so that e1 and e2 have cards again before their widgets are compared.
    for (int i = 0; i < 400 && !t.exists(find::byKey("log-e0")); ++i) {
        t.scroll(find::byType<tk::LazyListViewport>(), -800);
        t.pump();
    }
    ASSERT_TRUE(t.exists(find::byKey("log-e2")));

    // The addresses of two neighbouring cards are taken before the change. An equal address
    // afterwards means the card was kept, a different one that it was made again. They are only
    // compared and never read through, since the old card of e1 may be gone by then.
    const tk::Widget* same = &t.first(find::byKey("log-e2")).widget();
    const tk::Widget* changed = &t.first(find::byKey("log-e1")).widget();
    // A copy of the entry: changing its title alters nothing in the log until it is saved.
    mer::LogEntry e = *h.app->log().byId(QStringLiteral("v1"), QStringLiteral("e1"));
    e.title = QStringLiteral("Entry 1, with a new title");
    h.run(h.app->log().save(e));
    h.app->touch();
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("log-pending"))) << "the change waits to be sent";
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("log-e1"), find::text(QStringLiteral("Entry 1, with a new title")))));
    EXPECT_NE(&t.first(find::byKey("log-e1")).widget(), changed);
    EXPECT_EQ(&t.first(find::byKey("log-e2")).widget(), same) << "a card whose entry did not change is kept as it is";
}

TEST_F(LogTest, WithoutACarTheTabAsksForAnAccountOrACar) {
    struct Case {
        bool signedIn;
        const char* text;
        const char* button;
    };
    // The order matters: the signed-out case runs first, because the second one signs in and both
    // use the same harness.
    for (const Case c : {Case{false, "Your car’s log appears here once you have an account and add it.", "Create an account and add your car"},
                         Case{true, "Add your car to get started", "Add a car"}}) {
        if (c.signedIn) signIn();
        showTab();
        // Read as UTF-8 because the first text contains a curly apostrophe.
        EXPECT_EQ(t.text(find::byKey("log-guest")), QString::fromUtf8(c.text));
        EXPECT_EQ(t.text(find::byKey("log-add-car")), QString::fromUtf8(c.button));
        // Without a car there is nothing to attach an entry to, so adding and the service records
        // are both left out.
        EXPECT_FALSE(t.exists(find::byKey("log-add")));
        EXPECT_FALSE(t.exists(find::byKey("log-open-records")));
    }
}

TEST_F(LogTest, TheListShowsTheEntriesNewestFirstAndTheChangesWaitingToSync) {
    withCar();
    // Out of its order in time on purpose: the oldest entry is stored first and this one, the
    // newest, second, so the list has to sort them.
    rt::Json code = entry("e2", "2026-02-10T09:00:00Z", "Misfire on cylinder 1", "code_explanation");
    code["code"] = "P0301";
    // This flag is what brings the simulation badge, which e1 must not have.
    code["simulated"] = true;
    keepLog(rt::Json::array({entry("e1", "2026-01-05T09:00:00Z", "Oil changed", "maintenance"), code,
                             entry("e3", "2026-01-20T09:00:00Z", "Gone", "note")}),
            rt::Json::array({"e1"}), rt::Json::array({"e3"}));
    // e3 is deleted here and waits to be deleted at the service.
    rt::Json kept = rt::Json::parse(h.kv.getString(QStringLiteral("log.v1"))->toStdString());
    // Index 2 is e3. The entry stays in the stored log with a deletion time, so it is hidden from
    // the list and still counts as a change to send.
    kept["entries"][2]["deletedAt"] = "2026-01-21T09:00:00Z";
    h.storeText("log.v1", kept.dump().c_str());
    h.service.offline = true;  // nothing is sent while the test looks
    showTab();
    EXPECT_TRUE(t.exists(find::byKey("log-open-records")));
    // One entry to put, e1, and one to delete, e3.
    EXPECT_EQ(t.text(find::byKey("log-pending")), QStringLiteral("Waiting to sync: 2"));
    EXPECT_FALSE(t.exists(find::byKey("log-empty")));
    EXPECT_FALSE(t.exists(find::byKey("log-e3")));
    ASSERT_TRUE(t.exists(find::byKey("log-e2")));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("log-e2"), find::text(QStringLiteral("Code explanation")))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("log-e2"), find::text(QStringLiteral("P0301")))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("log-e2"), find::byType<mer::SimBadge>())));
    EXPECT_FALSE(t.exists(find::descendant(find::byKey("log-e1"), find::byType<mer::SimBadge>())));
    // Newest first, after the records tile.
    EXPECT_EQ(t.text(find::byType<mer::SectionCard>().at(1)), QStringLiteral("Misfire on cylinder 1"));
    // At index 0 stands the records tile, so the entries begin at 1.
    EXPECT_EQ(t.text(find::byType<mer::SectionCard>().at(2)), QStringLiteral("Oil changed"));

    t.tap(find::byKey("log-e2"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), QStringLiteral("LogEntryScreen"));
    // Back to the tab, where the next tap finds its tile.
    t.back();
    t.pumpAndSettle();
    t.tap(find::byKey("log-open-records"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Service records"))));
}

TEST_F(LogTest, AnEmptyLogStillOffersTheRecordsAndTheAddButtonAndPullingSyncs) {
    withCar();
    showTab();
    EXPECT_TRUE(t.exists(find::byKey("log-empty")));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("The log is empty. Save a code explanation or record maintenance."))));
    EXPECT_TRUE(t.exists(find::byKey("log-open-records")));
    EXPECT_TRUE(t.exists(find::byKey("log-add")));
    EXPECT_FALSE(t.exists(find::byKey("log-pending")));

    // Forgets the requests made while starting, so that what is in the trace at the end comes from
    // the pull.
    h.trace.clear();
    // Slow answers keep the sync under way long enough to be seen by the check after the pull.
    h.service.delay = rt::seconds(2);
    // The refresh is started from a widget inside the list instead of by dragging, and it tells
    // whether it could start.
    ASSERT_TRUE(tk::RefreshIndicator::refresh(t.first(find::byKey("log-open-records"))));
    t.pump();
    EXPECT_TRUE(h.app->syncing());
    // Thirty seconds leave room for many requests of two seconds each, one after another.
    t.pump(rt::seconds(30));
    EXPECT_FALSE(h.app->syncing());
    EXPECT_FALSE(h.trace.empty());
}

TEST_F(LogTest, ANoteIsAddedThroughTheForm) {
    withCar();
    showTab();
    t.tap(find::byKey("log-add"));
    t.pumpAndSettle();
    ASSERT_EQ(t.routes().last(), QStringLiteral("LogEntryForm"));

    // Only blanks: refused, nothing stored.
    t.enterText(find::byKey("log-title"), QStringLiteral("   "));
    t.tap(find::byKey("log-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.errorText(find::byKey("log-title")), QStringLiteral("This field is required"));
    EXPECT_TRUE(h.app->currentLog()->empty());

    // The date: nothing after today; an earlier day replaces it.
    t.tap(find::byKey("log-date"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.enabled(find::byKey("picker-next"))) << "today is the last day";
    // One step back leads to December 2024, so these dates depend on the test's clock standing in
    // January 2025.
    t.tap(find::byKey("picker-prev"));
    t.pumpAndSettle();
    t.tap(find::byKey("day-2024-12-24"));
    t.tap(find::byKey("picker-ok"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.text(find::byKey("log-date-value")).contains(u"24")) << t.text(find::byKey("log-date-value")).toStdString();

    // The blanks around the title are to be trimmed away and the details are only blanks; both are
    // checked on the stored entry below.
    t.enterText(find::byKey("log-title"), QStringLiteral("  New tyres  "));
    t.enterText(find::byKey("log-body"), QStringLiteral("   "));
    t.tap(find::byKey("log-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), QStringLiteral("Saved to the log"));
    EXPECT_EQ(t.routes().size(), 1) << "the form closed";
    const auto log = *h.app->currentLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].title, QStringLiteral("New tyres"));
    EXPECT_EQ(log[0].body, std::nullopt) << "blank details are no body";
    EXPECT_EQ(log[0].type, QStringLiteral("note"));
    // The first ten characters of the ISO form are the day, so the time of day kept with it does
    // not matter here.
    EXPECT_EQ(rt::isoUtc(log[0].occurredAt).left(10), QStringLiteral("2024-12-24"));
    // The id is made when the note is saved, so the card's key can only be built from the stored
    // entry.
    EXPECT_TRUE(t.exists(find::byKey(QStringLiteral("log-") + log[0].id)));
}

TEST_F(LogTest, TheEntryPageShowsTheBodyWhenTheDefinitionIsGoneAndDeletesOnlyWhenConfirmed) {
    withCar();
    rt::Json saved = entry("e1", "2026-02-10T09:00:00Z", "Misfire on cylinder 1", "code_explanation");
    saved["code"] = "P0301";
    saved["codeKind"] = "dtc_standard";
    // Names a definition that cannot be found, so the page falls back on the text saved with the
    // entry instead of the full explanation.
    saved["definitionId"] = "def-gone";
    saved["body"] = "The engine computer saw a misfire.";
    // The same lost definition but no body: the page has to open with neither of the two.
    rt::Json bare = entry("e2", "2026-02-11T09:00:00Z", "Nothing more", "code_explanation");
    bare["definitionId"] = "def-gone";
    keepLog(rt::Json::array({saved, bare}));
    start();
    mount(mer::LogEntryScreen(QStringLiteral("e1")));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("log-body")));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("The engine computer saw a misfire."))));
    EXPECT_FALSE(t.exists(find::byType<mer::ExplanationView>()));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Standard trouble code (DTC)"))));

    mount(mer::LogEntryScreen(QStringLiteral("e2")));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("log-body")));
    EXPECT_FALSE(t.exists(find::byType<mer::ExplanationView>()));

    // An id that is not in the log gives a message on the page.
    mount(mer::LogEntryScreen(QStringLiteral("nope")));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("We couldn't find that."))));

    // Deleting from a page opened over the tab.
    mount(tk::Scaffold({.body = mer::LogTab()}));
    t.pumpAndSettle();
    t.tap(find::byKey("log-e1"));
    t.pumpAndSettle();
    t.tap(find::byKey("log-delete"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Delete this entry?"))));
    // Declining closes only the question: the page stays open and both entries are still there.
    t.tap(find::byKey("confirm-no"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), QStringLiteral("LogEntryScreen"));
    EXPECT_EQ(h.app->currentLog()->size(), 2u);

    t.tap(find::byKey("log-delete"));
    t.pumpAndSettle();
    t.tap(find::byKey("confirm-yes"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().size(), 1) << "the page closed";
    ASSERT_EQ(h.app->currentLog()->size(), 1u);
    // The entry that was open is gone and the other one is untouched.
    EXPECT_EQ((*h.app->currentLog())[0].id, QStringLiteral("e2"));
    EXPECT_FALSE(t.exists(find::byKey("log-e1")));
}

TEST_F(LogTest, TheShellShowsTheLogAndTheCodeTabs) {
    withCar();
    services.phoneNotices = false;  // no nudge over the shell
    start();
    mount(mer::HomeShell());
    t.pumpAndSettle();
    t.tap(find::byKey("nav-log"));
    // A single pump is enough to show the tab. Its rows follow only after the log has been read,
    // which the wait below makes sure of before the records tile is looked for.
    t.pump();
    EXPECT_TRUE(t.exists(find::byType<mer::LogTab>()));
    h.run(h.app->log().whenLoaded(QStringLiteral("v1")));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("log-open-records")));
    t.tap(find::byKey("nav-code"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byType<mer::CodeTab>()));
    EXPECT_TRUE(t.exists(find::byKey("code-input")));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Explain a code"))));
}

}  // namespace
}  // namespace hub_test
