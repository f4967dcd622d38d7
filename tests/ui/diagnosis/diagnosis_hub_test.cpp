// The diagnosis hub: what it shows with and without a car, groups that go
// away when they have no entry, and the page each entry opens.
#include "lib/core/diagnosis/car_scans.h"
#include "lib/ui/diagnosis/diagnosis_hub.h"
#include "lib/ui/obd/obd_screen.h"
#include "tests/ui/shell/shell_fixture.h"

#include <QThreadPool>

using namespace tk::testing;

namespace hub_test {
namespace {

using shell_test::car;

class HubTest : public shell_test::ShellTest {
public:
    void SetUp() override { offerMade(); }

    // One car, current, with the given scans kept on the device.
    void carWithScans(const rt::Json& scans) {
        signIn();
        storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
        h.storeText("scans.v1", scans.dump().c_str());
    }
    void assistantOn() { h.storeText("ai.access", R"({"available": true, "granted": true})"); }
    bool shows(const char* key) { return t.exists(find::byKey(key)); }
};

rt::Json scan(const char* at, QStringList stored, bool simulated = false) {
    rt::Json codes = rt::Json::array();
    for (const QString& c : stored) codes.push_back(c.toStdString());
    return {{"at", at}, {"stored", codes}, {"pending", rt::Json::array()}, {"permanent", rt::Json::array()}, {"simulated", simulated}};
}

TEST_F(HubTest, WithoutACarOnlyTheToolsForAnyCarAreOffered) {
    start();
    mount(mer::DiagnosisHub());
    t.pump();
    EXPECT_TRUE(shows("hub-scan"));
    EXPECT_FALSE(shows("hub-last-scan"));
    EXPECT_FALSE(shows("hub-offer"));
    for (const char* key : {"hub-visit", "hub-center-scan", "hub-outlook", "hub-tech", "hub-smart", "hub-ask", "hub-group-ask"})
        EXPECT_FALSE(shows(key)) << key;
    for (const char* key : {"hub-group-scanner", "hub-monitor", "hub-live", "hub-catalyst", "hub-battery", "hub-group-pro", "hub-full",
                            "hub-record", "hub-tests", "hub-computers", "hub-group-no-scanner", "hub-symptoms", "hub-lights",
                            "hub-anycar", "hub-group-electric", "hub-wiring", "hub-circuits", "hub-group-buy", "hub-buyer",
                            "hub-repair-ok", "hub-inspection"})
        EXPECT_TRUE(shows(key)) << key;
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Diagnosis"))));
}

TEST_F(HubTest, ACurrentCarBringsItsEntriesAndTheLastScan) {
    carWithScans(rt::Json::array({scan("2026-03-01T10:00:00Z", {"P0301"}), scan("2026-05-02T08:30:00Z", {}, true)}));
    assistantOn();
    start();
    mount(mer::DiagnosisHub());
    t.pump();
    for (const char* key : {"hub-visit", "hub-outlook", "hub-tech", "hub-group-ask", "hub-smart", "hub-ask"}) EXPECT_TRUE(shows(key)) << key;
    // The newest scan is the simulated one, and it is the one that counts here.
    ASSERT_TRUE(shows("hub-last-scan"));
    EXPECT_TRUE(t.text(find::byKey("hub-last-scan")).startsWith(u"Last scan: "));
    EXPECT_TRUE(t.text(find::byKey("hub-last-scan")).contains(u"2026")) << t.text(find::byKey("hub-last-scan")).toStdString();
    // No workshop centre is kept for this account.
    EXPECT_FALSE(shows("hub-center-scan"));
}

// A workshop's scan by a code needs no adapter of the owner's: it stands
// under "Without an adapter", not under "With an OBD adapter".
TEST_F(HubTest, EachChoiceStandsUnderTheHeadingThatSaysWhatItNeeds) {
    carWithScans(rt::Json::array());
    start();
    mount(mer::DiagnosisHub());
    t.pump();
    // The hub's groups and entries in the order they are shown.
    QStringList order;
    for (tk::Element* e : t.all(find::byWidget([](const tk::Widget& w) { return w.key().value().startsWith(u"hub-"); })))
        order << e->widget().key().value();
    const auto at = [&](const char* key) { return order.indexOf(QString::fromLatin1(key)); };
    ASSERT_GE(at("hub-visit"), 0);
    EXPECT_GT(at("hub-visit"), at("hub-group-no-scanner"));
    EXPECT_LT(at("hub-visit"), at("hub-group-electric"));
    for (const char* adapter : {"hub-monitor", "hub-live", "hub-catalyst", "hub-battery"}) {
        EXPECT_GT(at(adapter), at("hub-group-scanner")) << adapter;
        EXPECT_LT(at(adapter), at("hub-group-pro")) << adapter;
    }
}

TEST_F(HubTest, TheAssistantGroupAndTheWorkshopScanFollowWhatIsKept) {
    carWithScans(rt::Json::array());
    h.storeText(mer::CarScansRepo::kCenterKey, "Hadi Garage");
    start();
    mount(mer::DiagnosisHub());
    t.pump();
    EXPECT_TRUE(shows("hub-center-scan"));
    // Without the assistant's access: the review is offered, the questions are not.
    EXPECT_TRUE(shows("hub-smart"));
    EXPECT_FALSE(shows("hub-ask"));
    EXPECT_FALSE(shows("hub-last-scan"));
}

TEST_F(HubTest, TheOfferIsTheFirstRankedCentreWithAnOfferForTheConfirmedFault) {
    const rt::Json directory = {
        {"centers", rt::Json::array({{{"id", 1}, {"names", {{"en", "Plain Garage"}}}, {"services", {"diagnostics"}}},
                                     {{"id", 2}, {"names", {{"en", "Offer Garage"}}}, {"services", {"diagnostics"}},
                                      {"offers", rt::Json::array({{{"id", 7}, {"titles", {{"en", "Free code reading"}}}}})}}})}};
    h.storeText("directory.json", directory.dump().c_str());
    // Only a simulated scan: it is the last scan, but no offer is looked for.
    carWithScans(rt::Json::array({scan("2026-03-01T10:00:00Z", {"P0301"}, true)}));
    start();
    mount(mer::DiagnosisHub());
    t.pump();
    EXPECT_TRUE(shows("hub-last-scan"));
    EXPECT_FALSE(shows("hub-offer"));

    // A real scan with a stored code: the second centre has the offer.
    carWithScans(rt::Json::array({scan("2026-03-01T10:00:00Z", {"P0301"})}));
    start();
    mount(mer::DiagnosisHub());
    t.pump();
    ASSERT_TRUE(shows("hub-offer"));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("hub-offer"), find::text(QStringLiteral("Free code reading")))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("hub-offer"), find::text(QStringLiteral("Offer Garage")))));
    t.tap(find::byKey("hub-offer"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().size(), 2);
    EXPECT_EQ(t.routes().last(), QStringLiteral("CenterDetailScreen"));
}

TEST_F(HubTest, EveryEntryPushesItsPage) {
    carWithScans(rt::Json::array());
    assistantOn();
    h.storeText(mer::CarScansRepo::kCenterKey, "Hadi Garage");
    start();
    mount(mer::DiagnosisHub());
    t.pump();
    struct Case {
        const char* key;
        const char* page;  // the route table's name of the page it opens
        std::optional<mer::ObdMode> mode;
    };
    const Case cases[] = {
        {"hub-scan", "ObdScreen", mer::ObdMode::scan},
        {"hub-visit", "ScanVisitScreen", {}},
        {"hub-center-scan", "CenterScanScreen", {}},
        {"hub-monitor", "MonitorScreen", {}},
        {"hub-live", "ObdScreen", mer::ObdMode::live},
        {"hub-catalyst", "ObdScreen", mer::ObdMode::catalyst},
        {"hub-battery", "ObdScreen", mer::ObdMode::battery},
        {"hub-full", "ObdScreen", mer::ObdMode::full},
        {"hub-record", "ObdScreen", mer::ObdMode::record},
        {"hub-tests", "ObdScreen", mer::ObdMode::tests},
        {"hub-computers", "ObdScreen", mer::ObdMode::computers},
        {"hub-symptoms", "SymptomScreen", {}},
        {"hub-lights", "LightsScreen", {}},
        {"hub-outlook", "OutlookScreen", {}},
        {"hub-anycar", "AnyCarFaultsScreen", {}},
        {"hub-wiring", "WiringScreen", {}},
        {"hub-circuits", "CircuitsScreen", {}},
        {"hub-tech", "TechReportScreen", {}},
        {"hub-buyer", "BuyerScreen", {}},
        {"hub-repair-ok", "RepairOkScreen", {}},
        {"hub-inspection", "InspectionScreen", {}},
        {"hub-smart", "SmartAssistantScreen", {}},
        {"hub-ask", "AiAskScreen", {}},
    };
    for (const Case& c : cases) {
        t.tap(find::byKey(c.key));
        t.pumpAndSettle();
        // Pages that read a book off the main thread get its answer before
        // they go.
        QThreadPool::globalInstance()->waitForDone();
        t.pumpAndSettle();
        ASSERT_EQ(t.routes().size(), 2) << c.key;
        EXPECT_EQ(t.routes().last(), QString::fromLatin1(c.page)) << c.key;
        if (c.mode) EXPECT_EQ(t.widget<mer::ObdScreen>(find::byType<mer::ObdScreen>()).args.mode, *c.mode) << c.key;
        t.back();
        t.pumpAndSettle();
        ASSERT_EQ(t.routes().size(), 1) << c.key;
    }
}

}  // namespace
}  // namespace hub_test
