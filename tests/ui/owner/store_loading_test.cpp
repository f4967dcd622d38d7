// The pages that show a car's kept entries read its stores off the window's
// thread the first time: their first frame shows the loading block and none
// of the entries, and once the reads are in (the tester settles the jobs on
// worker threads) the entries show and the block is gone.
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/ui/owner/expenses_screen.h"
#include "lib/ui/owner/home_tab.h"
#include "lib/ui/owner/records_screen.h"
#include "lib/ui/owner/reports/finance_screen.h"
#include "lib/ui/owner/reports/monthly_summary_screen.h"
#include "lib/ui/owner/season_screen.h"
#include "lib/ui/papers/checkpoint_screen.h"
#include "lib/ui/papers/documents_screen.h"
#include "lib/ui/papers/fines_screen.h"
#include "lib/ui/papers/parts_screen.h"
#include "lib/ui/store/work_screen.h"
#include "tests/ui/shell/shell_fixture.h"

#include <functional>

using namespace tk::testing;

namespace shell_test {
namespace {

// Lays entries into the harness's text stores as an earlier run would have left them, then takes a
// table of pages through one and the same round: start(), mount(), checks on the first frame,
// pumpAndSettle(), checks again. The stores are written once before the loop and have to outlast
// start(), while what a page has read must not, or the next page would find its entries in memory
// and have nothing to load. The first test keeps a single entry of each kind, the second enough of
// them for the figures to be worked out apart from the read.
class StoreLoadingTest : public ShellTest {
public:
    // One entry of each store of car "v1", kept from an earlier run.
    void keepLog() {
        // Wraps one entry as the text a store holds, an object whose "entries" is a list. The
        // explicit array() keeps it a list even with a single entry inside. The text from dump()
        // lives until the end of the statement, so the pointer stays valid for the whole call to
        // storeText().
        const auto kept = [this](const char* key, rt::Json entry) {
            h.storeText(key, rt::Json{{"entries", rt::Json::array({std::move(entry)})}}.dump().c_str());
        };
        kept("records.v1", {{"id", "r1"}, {"vehicleId", "v1"}, {"performedOn", "2026-02-01"}, {"title", "Oil change"},
                            {"category", "oil"}, {"odometerKm", 41000}, {"rev", 1}});
        kept("expenses.v1", {{"id", "x1"}, {"vehicleId", "v1"}, {"spentOn", "2026-02-02"}, {"category", "wash"},
                             {"amount", 5000}, {"currency", "IQD"}});
        kept("documents.v1", {{"id", "d1"}, {"vehicleId", "v1"}, {"kind", "insurance"}, {"expiresOn", "2027-01-01"}});
        // The fitted part and the fine share one store, so they can't go through the helper above,
        // which writes a single entry. They are told apart by "kind", and their own fields sit one
        // level down, under "data".
        h.storeText("book.v1",
                    rt::Json{{"entries", rt::Json::array({{{"id", "p1"}, {"vehicleId", "v1"}, {"kind", "part"},
                                                           {"data", {{"category", "battery"}, {"fittedOn", "2025-06-01"}}}},
                                                          {{"id", "f1"}, {"vehicleId", "v1"}, {"kind", "fine"},
                                                           {"data", {{"what", "speed"}, {"amount", 50000}, {"currency", "IQD"},
                                                                     {"from", "2026-01-10T08:00:00Z"}}}}})}}
                        .dump()
                        .c_str());
    }
};

TEST_F(StoreLoadingTest, EachPageShowsItsLoadingStateUntilItsStoresAreIn) {
    h.withFeatures = true;
    signIn();
    offerMade();
    rt::Json c = car("v1", "Toyota", "Camry");
    c["odometerKm"] = 42000;
    storeCars(rt::Json::array({c}));
    h.storeText("push.prompt.answered", "1");
    keepLog();
    struct Page {
        const char* name;
        // A factory and not a finished widget: the page is built after the start() of its own
        // round, so nothing made in the round before is carried into it.
        std::function<tk::WidgetPtr()> make;
        const char* entry;  // keyed once the entries are in
    };
    // The home tab is a bare body and gets a Scaffold around it; the other pages are mounted as
    // they are. The awaited key is that of the kept entry where it carries the entry's id, as
    // record-r1 does, and elsewhere that of a block such as fines-total or season-list.
    const std::vector<Page> pages = {
        {"home tab", [] { return tk::Scaffold({.body = mer::HomeTab()}); }, "tile-last"},
        {"service records", [] { return tk::WidgetPtr(std::make_shared<mer::RecordsScreen>()); }, "record-r1"},
        {"expenses", [] { return tk::WidgetPtr(std::make_shared<mer::ExpensesScreen>()); }, "exp-x1"},
        {"papers", [] { return tk::WidgetPtr(std::make_shared<mer::DocumentsScreen>()); }, "doc-d1"},
        {"fitted parts", [] { return tk::WidgetPtr(std::make_shared<mer::PartsScreen>()); }, "part-p1"},
        {"fines", [] { return tk::WidgetPtr(std::make_shared<mer::FinesScreen>()); }, "fines-total"},
        {"season", [] { return tk::WidgetPtr(std::make_shared<mer::SeasonScreen>()); }, "season-list"},
        {"finance", [] { return tk::WidgetPtr(std::make_shared<mer::FinanceScreen>()); }, "fin-period"},
        {"month's summary", [] { return tk::WidgetPtr(std::make_shared<mer::MonthlySummaryScreen>()); }, "sum-month"},
        {"work", [] { return tk::WidgetPtr(std::make_shared<mer::WorkScreen>()); }, "work-period"},
        {"checkpoint", [] { return tk::WidgetPtr(std::make_shared<mer::CheckpointScreen>()); }, "checkpoint-d1"},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.name);
        start();  // a new start: nothing read yet
        mount(p.make());
        // No pump stands between mount() and these two checks, since settling would let the reads
        // land and the block go. The second check is needed too: a page drawing the block above
        // entries it already had would pass the first.
        EXPECT_TRUE(t.exists(find::byKey("carlog-loading"))) << "the first frame shows it is loading";
        EXPECT_FALSE(t.exists(find::byKey(p.entry)));
        t.pumpAndSettle();
        EXPECT_FALSE(t.exists(find::byKey("carlog-loading")));
        EXPECT_TRUE(t.exists(find::byKey(p.entry))) << "the kept entries once read";
    }
}

// A long log: the figures the pages show over the whole log are worked out
// off the window's thread after the read, and the page shows it is loading
// until they are in too.
TEST_F(StoreLoadingTest, PagesOverALongLogShowTheirFiguresOnceWorkedOutAside) {
    h.withFeatures = true;
    signIn();
    offerMade();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    // The length comes from the constant itself, so the lists stay right at the limit when it is
    // changed.
    const int n = int(mer::OwnerFeatures::kFiguresAside);
    rt::Json expenses = rt::Json::array(), records = rt::Json::array(), papers = rt::Json::array();
    for (int i = 0; i < n; ++i) {
        const std::string id = std::to_string(i);
        // The fills share one date and differ in the odometer, 500 km apart: 1000, 1500, 2000. At
        // 40 litres to a full tank each step works out at 8 litres per 100 km, which gives the
        // fuel figure something to rest on.
        expenses.push_back({{"id", "x" + id}, {"vehicleId", "v1"}, {"spentOn", "2026-02-02"}, {"category", "fuel"},
                            {"amount", 50000}, {"currency", "IQD"}, {"liters", 40}, {"fullTank", true},
                            {"odometerKm", 1000 + i * 500}});
        records.push_back({{"id", "r" + id}, {"vehicleId", "v1"}, {"performedOn", "2026-02-01"}, {"title", "Oil change"},
                           {"category", "oil"}, {"totalAmount", 3}, {"currency", "USD"}, {"rev", 1}});
        // Kinds alternate by parity: d0 is a registration, d1 an insurance, d2 a registration
        // again. They all run out on the same day, and the checkpoint row below waits for d0, the
        // first of its kind.
        papers.push_back({{"id", "d" + id}, {"vehicleId", "v1"}, {"kind", i % 2 ? "insurance" : "registration"},
                          {"expiresOn", "2027-01-01"}});
    }
    h.storeText("expenses.v1", rt::Json{{"entries", expenses}}.dump().c_str());
    h.storeText("records.v1", rt::Json{{"entries", records}}.dump().c_str());
    h.storeText("documents.v1", rt::Json{{"entries", papers}}.dump().c_str());
    struct Page {
        const char* name;
        std::function<tk::WidgetPtr()> make;
        const char* figures;  // keyed once the figures are in
        // Looked for after settling alone; the first frame is checked for the loading block and
        // the figures.
        const char* entry;
    };
    const std::vector<Page> pages = {
        {"expenses", [] { return tk::WidgetPtr(std::make_shared<mer::ExpensesScreen>()); }, "exp-fuel-value", "exp-list"},
        {"service records", [] { return tk::WidgetPtr(std::make_shared<mer::RecordsScreen>()); }, "record-totals", "records-list"},
        {"season", [] { return tk::WidgetPtr(std::make_shared<mer::SeasonScreen>()); }, "season-log-battery", "season-list"},
        {"finance", [] { return tk::WidgetPtr(std::make_shared<mer::FinanceScreen>()); }, "fin-period", "fin-intro"},
        {"month's summary", [] { return tk::WidgetPtr(std::make_shared<mer::MonthlySummaryScreen>()); }, "sum-month", "sum-prev"},
        {"work", [] { return tk::WidgetPtr(std::make_shared<mer::WorkScreen>()); }, "work-period", "work-add"},
        {"checkpoint", [] { return tk::WidgetPtr(std::make_shared<mer::CheckpointScreen>()); }, "checkpoint-d0", "checkpoint-pages"},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.name);
        start();
        mount(p.make());
        EXPECT_TRUE(t.exists(find::byKey("carlog-loading")));
        EXPECT_FALSE(t.exists(find::byKey(p.figures)));
        t.pumpAndSettle();
        EXPECT_FALSE(t.exists(find::byKey("carlog-loading")));
        EXPECT_TRUE(t.exists(find::byKey(p.figures))) << "the figures over the whole list";
        EXPECT_TRUE(t.exists(find::byKey(p.entry)));
    }
}

}  // namespace
}  // namespace shell_test
