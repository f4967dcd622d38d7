// The route table: every row opens its page under the real controller, a
// stand-in row goes the moment its screen is built, and every page the app
// sends a user to has a row.
#include "lib/ui/app/route_table.h"
#include "tests/support/test_paths.h"
#include "tests/ui/shell/shell_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QThreadPool>
#include <set>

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
    // Opens the row's page over the first one and lets it settle.
    tk::testing::Pending<void> open(const mer::RouteRow& row) {
        auto shown = track(mer::pushRoute(t.first(find::byKey("first")).ref(), row.page));
        t.pumpAndSettle();
        // Pages that read a book off the main thread get its answer before
        // they go.
        QThreadPool::globalInstance()->waitForDone();
        t.pumpAndSettle();
        return shown;
    }
};

TEST_F(RouteTableTest, EveryRowOpensItsPageNamedAfterIt) {
    const auto english = mer::lookupAppLocalizations(u"en");
    ASSERT_GT(mer::routeTable().size(), 80u);
    std::set<QString> seen;
    for (const mer::RouteRow& row : mer::routeTable()) {
        SCOPED_TRACE(row.page.toStdString());
        EXPECT_TRUE(seen.insert(row.page).second) << "one row per page";
        ASSERT_TRUE(bool(row.make));
        // A built row builds the screen class it is named after; the pages
        // that work on an adapter link open the OBD screen, which asks for
        // the link and hands it on.
        const bool onALink = row.page == u"CatalystCheckScreen" || row.page == u"EngineRunScreen";
        if (!row.standIn) EXPECT_EQ(mer::routePage(row.page)->typeName(), onALink ? QStringLiteral("ObdScreen") : row.page);
        EXPECT_EQ(row.standIn, bool(row.title)) << "stand-ins, and only they, carry a title";

        auto shown = open(row);
        ASSERT_EQ(t.routes().size(), 2);
        EXPECT_EQ(t.routes().last(), row.page);
        if (row.standIn) {
            const QString title = row.title(*english, {});
            EXPECT_FALSE(title.isEmpty());
            EXPECT_TRUE(t.exists(find::text(title)));
        }
        t.back();
        t.pump(rt::seconds(60));
        ASSERT_EQ(t.routes().size(), 1);
        EXPECT_TRUE(shown.done());
    }
}

// Escape is the back action of every page, as the back arrow is, whatever
// has the focus on it.
TEST_F(RouteTableTest, EscapeClosesEveryPage) {
    for (const mer::RouteRow& row : mer::routeTable()) {
        SCOPED_TRACE(row.page.toStdString());
        auto shown = open(row);
        ASSERT_EQ(t.routes().size(), 2);
        EXPECT_TRUE(t.sendKey(QKeyCombination(Qt::Key_Escape)));
        t.pump(rt::seconds(60));
        t.pumpAndSettle();
        ASSERT_EQ(t.routes().size(), 1) << "Escape closes the page";
        EXPECT_TRUE(shown.done());
    }
}

TEST_F(RouteTableTest, UnknownPagesOpenNothing) {
    EXPECT_EQ(mer::routeRow(u"NoSuchScreen"), nullptr);
    EXPECT_EQ(mer::routePage(u"NoSuchScreen"), nullptr);
    auto shown = mer::pushRoute(t.first(find::byKey("first")).ref(), QStringLiteral("NoSuchScreen"));
    t.pumpAndSettle();
    EXPECT_TRUE(shown.isReady());
    EXPECT_EQ(t.routes().size(), 1);
}

// The screen classes declared under lib/ui, with the ones whose state is
// still the table's stand-in (a typed shell its opener needs) set apart.
struct DeclaredScreens {
    std::set<QString> declared;
    std::set<QString> shells;
};

DeclaredScreens scanScreens() {
    DeclaredScreens out;
    static const QRegularExpression decl(QStringLiteral(R"(^\s*(?:class|struct)\s+(\w+)\s*(?:final\s*)?:)"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression shell(QStringLiteral(R"re(standInStateFor\(u"(\w+)"\))re"));
    QDirIterator it(mtest::sourcePath(QStringLiteral("lib/ui")), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        if (it.fileName().endsWith(u".h"))
            for (auto m = decl.globalMatch(text); m.hasNext();) out.declared.insert(m.next().captured(1));
        for (auto m = shell.globalMatch(text); m.hasNext();) out.shells.insert(m.next().captured(1));
    }
    return out;
}

TEST(RouteTable, AStandInRowGoesOnceItsScreenIsBuilt) {
    const DeclaredScreens screens = scanScreens();
    ASSERT_TRUE(screens.declared.count(QStringLiteral("DiagnosisHub"))) << "the scan reads lib/ui";
    for (const mer::RouteRow& row : mer::routeTable()) {
        if (!row.standIn) continue;
        const bool built = screens.declared.count(row.page) && !screens.shells.count(row.page);
        EXPECT_FALSE(built) << row.page.toStdString() << " is built: make its row build it";
    }
    // A shell whose row was made real would no longer stand in.
    for (const QString& s : screens.shells) {
        const mer::RouteRow* row = mer::routeRow(s);
        ASSERT_NE(row, nullptr) << s.toStdString();
        EXPECT_TRUE(row->standIn) << s.toStdString();
    }
}

TEST(RouteTable, EveryPageTheAppSendsUsersToHasARow) {
    const char* const named[] = {
        // notices and app links: the go table, the vehicle words, the quick
        // actions, the link hosts and the other notice words
        "NotificationsScreen", "CentersScreen", "ShopScreen", "ThemesScreen", "DiagnosisHub", "ExpensesScreen",
        "DocumentsScreen", "RemindersScreen", "OutlookScreen", "SeasonScreen", "ShiftScreen", "DashCamScreen",
        "ObdScreen", "SmartAssistantScreen", "FinesScreen", "PartsScreen", "ShareCarScreen", "MonthlySummaryScreen",
        "OrderScreen", "CaseScreen", "RepairsScreen", "MyShopsScreen", "DevicesScreen", "ExpenseSheet", "LoanScreen",
        "CheckpointScreen", "AccidentScreen", "MonitorScreen", "ParkingScreen", "TripsScreen", "CenterScanScreen",
        "ShopInviteScreen", "BillScreen", "PairCarScreen", "ImportScreen",
        // the tool catalogue
        "RecordsScreen", "TankScreen", "FinanceScreen", "YearPlanScreen", "MarketScreen", "TransferScreen",
        "BuyerScreen", "RepairOkScreen", "WiringScreen", "CircuitsScreen", "TyresScreen", "TyreFitScreen", "VinScreen",
        "OdometerScreen", "ProceduresScreen", "AssistantScreen", "BatteryScreen", "TwinScreen", "DriveModeScreen",
        "TravelScreen", "PassportScreen", "SaleScreen", "ContractScreen", "TrainingScreen", "IdeasScreen",
        "WorkshopsScreen", "LinkScreen",
        // the diagnosis hub
        "ScanVisitScreen", "SymptomScreen", "LightsScreen", "AnyCarFaultsScreen", "TechReportScreen",
        "InspectionScreen", "AiAskScreen", "CenterDetailScreen",
        // settings and the notifications list
        "AccountScreen", "DeleteAccountScreen", "CarWaysScreen", "WebHandoffScreen", "RegisterPlaceScreen",
        "PlaceJobScreen", "DeskMailScreen", "ThemeMakerScreen",
        // the shell, the guest home, the garage sheet and the fault pages
        "EmergencyScreen", "CarHistoryShareScreen", "CarDiagramsScreen", "AskShopScreen", "PlaceShell",
        // what the OBD screen hands its link to
        "CatalystCheckScreen", "EngineRunScreen",
        // the workshop's customers: the customers due list and the case page open a customer's page
        "PlacePersonScreen", "PastRepairsScreen", "AddPersonScreen",
    };
    for (const char* page : named) EXPECT_NE(mer::routeRow(QString::fromLatin1(page)), nullptr) << page;

    // Every target of a notice or an app link names a row.
    for (int p = int(mer::RoutePage::notifications); p <= int(mer::RoutePage::importInvoice); ++p) {
        const mer::NamedPage n = mer::pageOf({.page = mer::RoutePage(p)});
        EXPECT_NE(mer::routeRow(n.page), nullptr) << p << " " << n.page.toStdString();
    }
}

TEST(RouteTable, TargetsCarryTheirArguments) {
    const mer::NamedPage shopCase = mer::pageOf({.page = mer::RoutePage::workshopCase, .number = 42});
    EXPECT_EQ(shopCase.page, QStringLiteral("CaseScreen"));
    EXPECT_EQ(shopCase.args.number, 42);
    EXPECT_TRUE(shopCase.args.flag);
    EXPECT_FALSE(mer::pageOf({.page = mer::RoutePage::ownerCase, .number = 42}).args.flag);
    const mer::NamedPage summary = mer::pageOf({.page = mer::RoutePage::monthlySummary, .year = 2025, .month = 12});
    EXPECT_EQ(std::pair(summary.args.year, summary.args.month), std::pair(2025, 12));
    const mer::NamedPage pair = mer::pageOf({.page = mer::RoutePage::pairCar, .text = QStringLiteral("AB12CD34")});
    EXPECT_EQ(pair.page, QStringLiteral("PairCarScreen"));
    EXPECT_EQ(pair.args.text, QStringLiteral("AB12CD34"));
    const mer::NamedPage shared =
        mer::pageOf({.page = mer::RoutePage::importInvoice, .text = QStringLiteral("invoice"), .file = mer::SharedFile{"x", "a.pdf"}});
    EXPECT_EQ(shared.page, QStringLiteral("ImportScreen"));
    ASSERT_TRUE(shared.args.file.has_value());
    EXPECT_EQ(shared.args.file->name, QStringLiteral("a.pdf"));
}

}  // namespace
}  // namespace route_table_test
