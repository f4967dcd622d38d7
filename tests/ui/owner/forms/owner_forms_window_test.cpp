// The owner's log forms from end to end in a real window on an X server (an
// Xvfb this test starts itself), clicking and typing into the real Qt
// controls: a service record with two line items, three fuel fills, a custom
// reminder, the spend report and the monthly summary; then, with the
// service not answering, one more expense, and after the service is back
// the phone and the service hold the same entries once each; the tools
// search and the trip planner over what was entered. Screenshots
// of each step in English and Arabic (owner-forms-e2e-*.png in the test's
// build folder).
#include "lib/ui/app/route_table.h"
#include "lib/ui/owner/forms/expense_sheet.h"
#include "lib/ui/owner/forms/record_form_screen.h"
#include "lib/ui/owner/forms/reminder_form.h"
#include "tests/support/xvfb.h"
#include "tests/ui/owner/forms/forms_fixture.h"
#include "tests/ui/pro/window_rig.h"

#include <QGuiApplication>

using namespace tk::testing;

namespace forms_test {
namespace {

// The page the flow starts from: a button into each form and report.
tk::WidgetPtr flowHome() {
    return std::make_shared<tk::Builder>([](tk::BuildContext& ctx) -> tk::WidgetPtr {
        const tk::ContextRef ref = ctx.ref();
        const auto button = [](const char* key, const char* label, std::function<void()> go) {
            return tk::FilledButton({.onPressed = std::move(go), .child = tk::Text(QString::fromLatin1(label)), .key = QString::fromLatin1(key)});
        };
        return tk::Scaffold(
            {.appBar = tk::AppBar({.title = tk::Text(QStringLiteral("Mervane"))}),
             .body = tk::Padding({.padding = tk::EdgeInsets::all(16),
                                  .child = tk::Wrap({.spacing = 8,
                                                     .runSpacing = 8,
                                                     .children = {button("go-record", "Record", [ref] { rt::spawn(mer::openRecordForm(ref)); }),
                                                                  button("go-fuel", "Fuel", [ref] { rt::spawn(mer::showExpenseSheet(ref, QStringLiteral("v1"), QStringLiteral("fuel"))); }),
                                                                  button("go-wash", "Wash", [ref] { rt::spawn(mer::showExpenseSheet(ref, QStringLiteral("v1"), QStringLiteral("wash"))); }),
                                                                  button("go-reminder", "Reminder", [ref] { rt::spawn(mer::showReminderForm(ref)); }),
                                                                  button("go-finance", "Spend", [ref] { rt::spawn(mer::pushRoute(ref, mer::FinancePage{})); }),
                                                                  button("go-summary", "Month", [ref] { rt::spawn(mer::pushRoute(ref, mer::MonthlySummaryPage{})); }),
                                                                  button("go-tools", "Tools", [ref] { rt::spawn(mer::pushRoute(ref, mer::ToolsSearchPage{})); }),
                                                                  button("go-travel", "Trip", [ref] { rt::spawn(mer::pushRoute(ref, mer::TravelPage{})); })}})})});
    });
}

void ownerFlowInARealWindow(const QString& lang) {
    proscreens_test::WindowRig w(false);
    KeptByService kept;
    w.clock.setNow(rt::utcTime(2025, 3, 20, 9));
    w.h.withFeatures = true;
    w.h.run(w.h.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
    w.h.storeText("auth.user", R"({"id":"u1","isGuest":false,"email":"owner@example.com"})");
    w.h.storeText("garage.vehicles", R"([{"id":"v1","usageCountry":"IQ","nickname":"Blue Bird"}])");
    w.h.storeText("garage.current", "v1");
    w.h.service.vehicles = rt::Json{{"data", rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}, {"nickname", "Blue Bird"}}})}};
    keepWhatIsSent(w.h, kept);
    w.h.start();
    mer::OwnerFeatures& owner = w.h.features->owner();
    w.open(flowHome(), lang, {900, 700});
    int shots = 0;
    const auto shot = [&](const char* step) {
        w.shot(QStringLiteral("owner-forms-e2e-%1-%2-%3").arg(lang).arg(++shots, 2, 10, QChar(u'0')).arg(QString::fromLatin1(step)));
    };
    const auto byKey = [](const char* key) { return find::byKey(QString::fromLatin1(key)); };
    const auto back = [&w](const char* key) { return w.waitFor([&] { return w.shows(key); }); };

    // A service record with two line items.
    ASSERT_TRUE(w.click("go-record"));
    ASSERT_TRUE(back("rec-save"));
    ASSERT_TRUE(w.type(byKey("rec-title"), QStringLiteral("Oil service")));
    ASSERT_TRUE(w.type(byKey("rec-total"), QStringLiteral("85000")));
    ASSERT_TRUE(w.click("rec-item-add"));
    ASSERT_TRUE(w.click("rec-item-add"));
    ASSERT_TRUE(w.type(byKey("rec-item-name-0"), QStringLiteral("Oil 5W-30")));
    ASSERT_TRUE(w.type(byKey("rec-item-name-1"), QStringLiteral("Oil filter")));
    shot("record");
    ASSERT_TRUE(w.click("rec-save"));
    ASSERT_TRUE(back("go-record")) << "the form closed";
    ASSERT_EQ(kept.records.size(), 1u);
    EXPECT_EQ(kept.records.begin()->second["items"].size(), 2u);

    // Three fuel fills.
    const char* fills[][3] = {{"40000", "38", "84300"}, {"42000", "40", "84800"}, {"41000", "39", "85300"}};
    for (const auto& f : fills) {
        ASSERT_TRUE(w.click("go-fuel"));
        ASSERT_TRUE(back("exp-save"));
        ASSERT_TRUE(w.type(byKey("exp-amount"), QString::fromLatin1(f[0])));
        ASSERT_TRUE(w.type(byKey("exp-liters"), QString::fromLatin1(f[1])));
        ASSERT_TRUE(w.type(byKey("exp-odometer"), QString::fromLatin1(f[2])));
        if (shots == 1) shot("fuel");
        ASSERT_TRUE(w.click("exp-save"));
        ASSERT_TRUE(w.waitFor([&] { return !w.shows("exp-save"); }));
    }
    ASSERT_TRUE(w.waitFor([&] { return kept.expenses.size() == 3u; }));

    // A custom reminder.
    ASSERT_TRUE(w.click("go-reminder"));
    ASSERT_TRUE(back("reminder-save"));
    ASSERT_TRUE(w.type(byKey("reminder-title"), QStringLiteral("Timing belt")));
    ASSERT_TRUE(w.type(byKey("reminder-km"), QStringLiteral("120000")));
    shot("reminder");
    ASSERT_TRUE(w.click("reminder-save"));
    ASSERT_TRUE(w.waitFor([&] { return !w.shows("reminder-save"); }));
    EXPECT_EQ(kept.reminders.size(), 1u);

    // The spend report and the monthly summary.
    ASSERT_TRUE(w.click("go-finance"));
    ASSERT_TRUE(back("fin-IQD"));
    shot("spend");
    w.nav.currentState()->pop();
    w.settle();
    ASSERT_TRUE(w.click("go-summary"));
    ASSERT_TRUE(back("sum-card"));
    shot("summary");
    w.nav.currentState()->pop();
    w.settle();

    // Offline: one more expense, kept on the phone.
    w.h.service.offline = true;
    ASSERT_TRUE(w.click("go-wash"));
    ASSERT_TRUE(back("exp-save"));
    ASSERT_TRUE(w.type(byKey("exp-amount"), QStringLiteral("7000")));
    ASSERT_TRUE(w.click("exp-save"));
    ASSERT_TRUE(w.waitFor([&] { return owner.expenses().pendingCount(QStringLiteral("v1")) == 1; }));
    shot("offline");
    EXPECT_EQ(kept.expenses.size(), 3u);

    // Back online: the next sync sends it; both sides agree, once each.
    w.h.service.offline = false;
    w.h.run(w.h.app->syncAll());
    w.settle();
    EXPECT_EQ(owner.expenses().pendingCount(QStringLiteral("v1")), 0);
    const auto local = owner.expenses().entries(QStringLiteral("v1"));
    ASSERT_EQ(local.size(), 4u);
    ASSERT_EQ(kept.expenses.size(), 4u);
    for (const mer::Expense& e : local) EXPECT_TRUE(kept.expenses.count(e.id)) << e.id.toStdString();
    EXPECT_EQ(owner.records().entries(QStringLiteral("v1")).size(), 1u);
    shot("in-step");

    // The tools search finds the spend report by name and keeps it as
    // opened lately.
    ASSERT_TRUE(w.click("go-tools"));
    ASSERT_TRUE(back("tools-query"));
    ASSERT_TRUE(w.type(byKey("tools-query"), lang == u"ar" ? QString::fromUtf8("تقاریر") : QStringLiteral("SPENDING")));
    ASSERT_TRUE(back("tool-finance"));
    EXPECT_FALSE(w.shows("tool-records"));
    shot("tools-found");
    ASSERT_TRUE(w.click("tool-finance"));
    ASSERT_TRUE(back("fin-IQD"));
    w.nav.currentState()->pop();
    w.settle();
    w.nav.currentState()->pop();
    w.settle();
    ASSERT_TRUE(w.click("go-tools"));
    ASSERT_TRUE(back("recent-finance"));
    shot("tools-recent");
    w.nav.currentState()->pop();
    w.settle();

    // A trip of 300 km each way: the fills give the fuel and its cost.
    ASSERT_TRUE(w.click("go-travel"));
    ASSERT_TRUE(back("travel-km"));
    ASSERT_TRUE(w.type(byKey("travel-km"), QStringLiteral("300")));
    ASSERT_TRUE(back("travel-cost"));
    EXPECT_TRUE(w.shows("travel-fuel"));
    ASSERT_TRUE(w.click("travel-check-oil"));
    ASSERT_TRUE(back("travel-reset"));
    shot("travel");
    EXPECT_EQ(w.h.app->kv().getJson(QStringLiteral("travel.checked")), rt::Json::array({"oil"}));
}

TEST(OwnerFormsOnX, AnOwnersFlowThroughTheFormsInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        ownerFlowInARealWindow(QStringLiteral("en"));
        ownerFlowInARealWindow(QStringLiteral("ar"));
        return;
    }
    // Not on an X server: run this test again in a child on an Xvfb.
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("OwnerFormsOnX.AnOwnersFlowThroughTheFormsInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
}  // namespace forms_test
