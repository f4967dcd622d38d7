// The route table: every page type opens its screen under the real
// controller, named after the screen's class and carrying the page's result
// type; every notice and app-link target lands on a page, with its arguments.
#include "lib/ui/app/route_table.h"

#include "lib/core/buyer/buyer_check.h"
#include "lib/core/buyer/catalyst_verdict.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/ui/obd/obd_screen.h"
#include "tests/ui/shell/shell_fixture.h"

#include <QThreadPool>
#include <map>
#include <set>
#include <typeinfo>

using namespace tk::testing;

namespace route_table_test {
namespace {

using shell_test::car;

class RouteTableTest : public shell_test::ShellTest {
public:
    // A signed-in owner with a current car, so the pages of a car open too.
    void SetUp() override {
        offerMade();
        signIn();
        storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
        start();
        mount(tk::Scaffold({.body = tk::Text(QStringLiteral("first")), .key = "first"}));
        t.pump();
    }
    // Opens the page over the first one and lets it settle.
    Pending<void> open(const mer::AnyPage& page) {
        auto shown = track(mer::pushRoute(t.first(find::byKey("first")).ref(), page));
        t.pumpAndSettle();
        // Pages that read a book off the main thread get its answer before
        // they go.
        QThreadPool::globalInstance()->waitForDone();
        t.pumpAndSettle();
        return shown;
    }
};

// The screens that more than one page opens: the OBD screen, once for each
// of its modes.
const std::set<QString>& sharedScreens() {
    static const std::set<QString> names = {QStringLiteral("ObdScreen")};
    return names;
}

TEST_F(RouteTableTest, EveryPageOpensItsScreenNamedAfterItsClass) {
    const std::vector<mer::AnyPage>& table = mer::routeTable();
    ASSERT_EQ(table.size(), mer::AllPages::size);
    std::set<std::size_t> seen;
    std::map<QString, std::vector<std::size_t>> screens;  // screen class -> the pages that open it
    for (const mer::AnyPage& page : table) {
        EXPECT_TRUE(seen.insert(page.index()).second) << "one row per page type";
        EXPECT_EQ(page.variant().index(), page.index()) << "the handle names the page it holds";
        const tk::WidgetPtr screen = mer::routePage(page);
        ASSERT_TRUE(bool(screen)) << page.index();
        const QString name = screen->typeName();
        SCOPED_TRACE(name.toStdString());
        screens[name].push_back(page.index());

        // Pushed as a user's click pushes it, the page is on the navigator
        // with its screen and, when it ends, gives its caller its end.
        auto shown = open(page);
        ASSERT_EQ(t.routes().size(), 2);
        EXPECT_EQ(t.routes().last(), name);
        t.back();
        t.pump(rt::seconds(60));
        ASSERT_EQ(t.routes().size(), 1);
        EXPECT_TRUE(shown.done());
    }
    // A row that opens another page's screen is a row copied wrong: only the
    // modes of one screen share it.
    for (const auto& [name, pages] : screens)
        if (pages.size() > 1) EXPECT_TRUE(sharedScreens().count(name)) << name.toStdString() << " is opened by " << pages.size() << " pages";
}

// Escape is the back action of every page, as the back arrow is, whatever
// has the focus on it.
TEST_F(RouteTableTest, EscapeClosesEveryPage) {
    for (const mer::AnyPage& page : mer::routeTable()) {
        SCOPED_TRACE(mer::routeFor(page)->name().toStdString());
        auto shown = open(page);
        ASSERT_EQ(t.routes().size(), 2);
        EXPECT_TRUE(t.sendKey(QKeyCombination(Qt::Key_Escape)));
        t.pump(rt::seconds(60));
        t.pumpAndSettle();
        ASSERT_EQ(t.routes().size(), 1) << "Escape closes the page";
        EXPECT_TRUE(shown.done());
    }
}

// Each mode of the OBD screen is a page of its own: it builds the screen in
// that mode and closes with that mode's result.
TEST(RouteTable, EachObdModeOpensTheObdScreenInThatMode) {
    const auto check = [](const mer::AnyPage& page, mer::ObdMode mode, const std::type_info& result) {
        const tk::WidgetPtr screen = mer::routePage(page);
        const auto* obd = dynamic_cast<const mer::ObdScreen*>(screen.get());
        ASSERT_NE(obd, nullptr) << mer::toString(mode).toStdString();
        EXPECT_EQ(obd->args.mode, mode);
        EXPECT_TRUE(mer::routeFor(page)->resultType() == result) << mer::toString(mode).toStdString();
    };
    check(mer::ObdPage<mer::ObdMode::scan>{}, mer::ObdMode::scan, typeid(std::monostate));
    check(mer::ObdPage<mer::ObdMode::inspect>{}, mer::ObdMode::inspect, typeid(mer::obd::ObdScan));
    check(mer::ObdPage<mer::ObdMode::odometer>{.make = QStringLiteral("Kia")}, mer::ObdMode::odometer, typeid(mer::obd::ObdScan));
    check(mer::ObdPage<mer::ObdMode::catalyst>{}, mer::ObdMode::catalyst, typeid(mer::CatalystVerdict));
    check(mer::ObdPage<mer::ObdMode::run>{}, mer::ObdMode::run, typeid(mer::EngineRun));
    check(mer::ObdPage<mer::ObdMode::watch>{}, mer::ObdMode::watch, typeid(bool));
    check(mer::ObdPage<mer::ObdMode::live>{}, mer::ObdMode::live, typeid(std::monostate));
    const tk::WidgetPtr odometer = mer::routePage(mer::ObdPage<mer::ObdMode::odometer>{.make = QStringLiteral("Kia")});
    EXPECT_EQ(dynamic_cast<const mer::ObdScreen*>(odometer.get())->args.make, QStringLiteral("Kia"));
}

// Every target of a notice or an app link opens a page, with what the
// target carries; a target the table cannot map opens nothing.
TEST(RouteTable, TargetsLandOnTheirPagesWithTheirArguments) {
    for (int p = int(mer::RoutePage::notifications); p <= int(mer::RoutePage::importInvoice); ++p)
        EXPECT_TRUE(mer::pageOf({.page = mer::RoutePage(p)}).has_value()) << p;

    const auto shopCase = mer::pageOf({.page = mer::RoutePage::workshopCase, .number = 42});
    const auto* shopCasePage = shopCase ? shopCase->get<mer::CasePage>() : nullptr;
    ASSERT_TRUE(shopCasePage);
    EXPECT_EQ(shopCasePage->caseId, 42);
    EXPECT_TRUE(shopCasePage->asPlace);
    const auto ownerCase = mer::pageOf({.page = mer::RoutePage::ownerCase, .number = 42});
    ASSERT_TRUE(ownerCase && ownerCase->holds<mer::CasePage>());
    EXPECT_FALSE(ownerCase->get<mer::CasePage>()->asPlace);

    const auto summary = mer::pageOf({.page = mer::RoutePage::monthlySummary, .year = 2025, .month = 12});
    ASSERT_TRUE(summary && summary->holds<mer::MonthlySummaryPage>());
    EXPECT_EQ(std::pair(summary->get<mer::MonthlySummaryPage>()->year, summary->get<mer::MonthlySummaryPage>()->month), std::pair(2025, 12));
    const auto pair = mer::pageOf({.page = mer::RoutePage::pairCar, .text = QStringLiteral("AB12CD34")});
    ASSERT_TRUE(pair && pair->holds<mer::PairCarPage>());
    EXPECT_EQ(pair->get<mer::PairCarPage>()->code, QStringLiteral("AB12CD34"));
    EXPECT_TRUE(mer::pageOf({.page = mer::RoutePage::obdScan})->holds<mer::ObdPage<mer::ObdMode::scan>>());
    EXPECT_FALSE(mer::pageOf({.page = mer::RoutePage::obdScan})->get<mer::CasePage>()) << "a page is only the page it holds";

    const auto shared = mer::pageOf({.page = mer::RoutePage::importInvoice, .text = QStringLiteral("invoice"), .file = mer::SharedFile{"x", "a.pdf"}});
    const auto* import = shared ? shared->get<mer::ImportPage>() : nullptr;
    ASSERT_TRUE(import);
    EXPECT_TRUE(import->invoice);
    ASSERT_TRUE(import->file.has_value());
    EXPECT_EQ(import->file->name, QStringLiteral("a.pdf"));

    EXPECT_FALSE(mer::pageOf({.page = mer::RoutePage(int(mer::RoutePage::importInvoice) + 1)}).has_value());
}

}  // namespace
}  // namespace route_table_test
