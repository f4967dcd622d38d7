// A full check from end to end in a real window on an X server (an Xvfb
// this test starts itself): the pro scan screen reads the simulated adapter
// on a loopback TCP port, a car with several answering modules; the full
// scan view is shown and its text report shared; screenshots of each step
// in English and Arabic (pro-scan-e2e-*.png in the test's build folder).
#include "lib/core/obd/link/obd_link.h"
#include "lib/core/obd/records/pro_scan_book.h"
#include "lib/ui/pro/full_scan_view.h"
#include "lib/ui/pro/pro_scan_screen.h"
#include "tests/support/app_harness.h"
#include "tests/support/elm_sim_pro.h"
#include "tests/support/elm_simulator.h"
#include "tests/ui/pro/window_rig.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QThread>
#include "tests/support/xvfb.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

// The report as a plain page, to be looked at.
class ReportPage : public tk::StatelessWidget {
public:
    explicit ReportPage(QString text) : text(std::move(text)) {}
    tk::WidgetPtr build(tk::BuildContext&) const override {
        std::vector<tk::WidgetPtr> lines;
        for (const QString& line : text.split(u'\n')) lines.push_back(tk::Text(line.isEmpty() ? QStringLiteral(" ") : line));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(QStringLiteral("Report"))}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(lines)})});
    }
    QString text;
};

void fullCheckInARealWindow(const QString& lang) {
    proscreens_test::WindowRig w(false);
    mer::sim::ElmSimulator sim(rt::Clock::system(), mer::sim::proCar(4));
    ASSERT_TRUE(sim.listen());
    w.h.storeText("garage.vehicles", R"([{"id":"v1","usageCountry":"IQ","nickname":"Blue Bird"}])");
    w.h.storeText("garage.current", "v1");
    w.h.start();
    const QString host = mer::sim::ElmSimulator::host();
    const int port = sim.port();
    mer::LinkFactory links = [host, port] { return mer::obd::tcpObdLink(host, port); };
    w.open(mer::ProScanScreen({.links = links, .kind = mer::ProKind::full}), lang, {560, 1000});
    int shots = 0;
    const auto shot = [&](const char* step) {
        w.shot(QStringLiteral("pro-scan-e2e-%1-%2-%3").arg(lang).arg(++shots, 2, 10, QChar(u'0')).arg(QString::fromLatin1(step)));
    };
    ASSERT_TRUE(w.shows("pro-start"));
    shot("start");
    ASSERT_TRUE(w.click("pro-start"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("pro-share"); })) << "the full check did not end";
    EXPECT_FALSE(w.shows("pro-error"));
    EXPECT_GE(sim.accepted(), 1);
    // Kept with the car, with the modules that answered.
    const auto kept = mer::obd::ProScanBook(w.h.kv).ofCar(QStringLiteral("v1"));
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_TRUE(kept[0].modules);
    EXPECT_GE(kept[0].modules->answered().size(), 4u);
    EXPECT_EQ(sim.adapter().count(QStringLiteral("04")), 0);
    shot("result");
    w.scrollTo(0.25);
    shot("view-25");
    w.scrollTo(0.5);
    shot("view-50");
    w.scrollTo(0.75);
    shot("view-75");
    w.scrollTo(1.0);
    shot("view-end");
    ASSERT_TRUE(w.click("pro-share"));
    ASSERT_EQ(w.platform->share->texts.size(), 1);
    const QString report = w.platform->share->texts[0];
    EXPECT_TRUE(report.contains(QStringLiteral("Blue Bird")));
    w.push(ReportPage(report));
    shot("report");
}

TEST(ProScanOnX, AFullCheckOfTheTcpSimulatorInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        fullCheckInARealWindow(QStringLiteral("en"));
        fullCheckInARealWindow(QStringLiteral("ar"));
        return;
    }
    // Not on an X server: run this test again in a child on an Xvfb.
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("ProScanOnX.AFullCheckOfTheTcpSimulatorInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
