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

const std::type_info& resultOf(const mer::AnyPage& page) {
    return std::visit([](const auto& p) -> const std::type_info& { return typeid(typename std::decay_t<decltype(p)>::Result); }, page.variant());
}

TEST_F(RouteTableTest, EveryPageOpensItsScreenNamedAfterItsClass) {
    const std::vector<mer::AnyPage>& table = mer::routeTable();
    ASSERT_EQ(table.size(), mer::AllPages::size);
    std::set<std::size_t> seen;
    for (const mer::AnyPage& page : table) {
        EXPECT_TRUE(seen.insert(page.index()).second) << "one row per page type";
        EXPECT_EQ(page.variant().index(), page.index()) << "the handle names the page it holds";
        const tk::WidgetPtr screen = mer::routePage(page);
        ASSERT_TRUE(bool(screen)) << page.index();
        const QString name = screen->typeName();
        SCOPED_TRACE(name.toStdString());
        const tk::RoutePtr route = mer::routeFor(page);
        EXPECT_EQ(route->name(), name);
        EXPECT_TRUE(route->resultType() == resultOf(page)) << "the route carries the page's result type";

        auto shown = open(page);
        ASSERT_EQ(t.routes().size(), 2);
        EXPECT_EQ(t.routes().last(), name);
        t.back();
        t.pump(rt::seconds(60));
        ASSERT_EQ(t.routes().size(), 1);
        EXPECT_TRUE(shown.done());
    }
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
    ASSERT_TRUE(shopCase && shopCase->holds<mer::CasePage>());
    EXPECT_EQ(std::get<mer::CasePage>(shopCase->variant()).caseId, 42);
    EXPECT_TRUE(std::get<mer::CasePage>(shopCase->variant()).asPlace);
    EXPECT_FALSE(std::get<mer::CasePage>((*mer::pageOf({.page = mer::RoutePage::ownerCase, .number = 42})).variant()).asPlace);

    const auto summary = mer::pageOf({.page = mer::RoutePage::monthlySummary, .year = 2025, .month = 12});
    EXPECT_EQ(std::pair(std::get<mer::MonthlySummaryPage>(summary->variant()).year, std::get<mer::MonthlySummaryPage>(summary->variant()).month), std::pair(2025, 12));
    EXPECT_EQ(std::get<mer::PairCarPage>((*mer::pageOf({.page = mer::RoutePage::pairCar, .text = QStringLiteral("AB12CD34")})).variant()).code,
              QStringLiteral("AB12CD34"));
    EXPECT_TRUE(mer::pageOf({.page = mer::RoutePage::obdScan})->holds<mer::ObdPage<mer::ObdMode::scan>>());

    const auto shared = mer::pageOf({.page = mer::RoutePage::importInvoice, .text = QStringLiteral("invoice"), .file = mer::SharedFile{"x", "a.pdf"}});
    ASSERT_TRUE(shared && shared->holds<mer::ImportPage>());
    EXPECT_TRUE(std::get<mer::ImportPage>(shared->variant()).invoice);
    ASSERT_TRUE(std::get<mer::ImportPage>(shared->variant()).file.has_value());
    EXPECT_EQ(std::get<mer::ImportPage>(shared->variant()).file->name, QStringLiteral("a.pdf"));

    EXPECT_FALSE(mer::pageOf({.page = mer::RoutePage(int(mer::RoutePage::importInvoice) + 1)}).has_value());
}

}  // namespace
}  // namespace route_table_test
