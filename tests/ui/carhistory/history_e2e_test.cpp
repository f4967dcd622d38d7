// The car-history flows from end to end in a real window on an X server (an
// Xvfb this test starts itself), clicking the real Qt controls, with a
// screenshot of each step in English and Arabic (history-e2e-*.png in the
// test's build folder):
//   1. an owner shares the car's passport for 7 days, opens the passport and
//      its PDF, which is read back with pdftoppm (history-e2e-pdf-*.png);
//   2. an owner reads the odometer from the car's modules over the simulated
//      adapter on a loopback TCP port and sees the check's verdict;
//   3. another user joins a car through the join dialog.
#include "lib/ui/carcheck/car_screen_snapshot.h"
#include "lib/ui/carcheck/odometer_screen.h"
#include "lib/ui/carcheck/twin_screen.h"
#include "lib/ui/carhistory/car_history_screen.h"
#include "lib/ui/carhistory/passport_screen.h"
#include "lib/ui/carhistory/sharing_screen.h"
#include "lib/ui/kit/viewers.h"
#include "tests/support/elm_simulator.h"
#include "tests/ui/pro/window_rig.h"
#include "tests/support/xvfb.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::FakeAnswer;
using proscreens_test::WindowRig;

// A two-page report as the service would send it.
QByteArray servicePdf() {
    // The writer paints through the buffer into this array, so bytes, out and pdf are declared in
    // the order they depend on each other and are torn down in reverse.
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&out);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dpi one painter unit is one point, so the last line, at y = 100 + 19 * 24 = 556, still
    // fits on an A4 page about 842 points high.
    pdf.setResolution(72);
    QPainter p(&pdf);
    p.setFont(QFont(QStringLiteral("Noto Sans"), 14));
    for (int page = 0; page < 2; ++page) {
        // The writer starts on a first page of its own, so a new one is asked for only from the
        // second round on. Two rounds give the two pages that passportFlow counts at its end.
        if (page) pdf.newPage();
        p.drawText(40, 60, QStringLiteral("Car passport · page %1").arg(page + 1));
        for (int line = 0; line < 20; ++line) p.drawText(40, 100 + line * 24, QStringLiteral("2024-03-%1  Oil change  45,000 IQD").arg(line + 1));
    }
    // Ending the painter completes the document in the buffer before bytes is handed back, rather
    // than leaving that to destructors that run after the return value is set up.
    p.end();
    return bytes;
}

QString outDir() { return QCoreApplication::applicationDirPath(); }

// Names and numbers the screenshots of one flow in one language. It keeps a reference to the rig,
// so it must not outlive it.
class Steps {
public:
    Steps(WindowRig& w, const char* flow, const QString& lang) : w_(w), flow_(QString::fromLatin1(flow)), lang_(lang) {}
    void shot(const char* step) {
        // The two-argument arg fills %1 and %2 in one go, then the padded count and the step
        // follow. The first passport picture in English is history-e2e-passport-en-01-open, so
        // names sort in the order of the steps.
        w_.shot(QStringLiteral("history-e2e-%1-%2-%3-%4").arg(flow_, lang_).arg(++n_, 2, 10, QChar(u'0')).arg(QString::fromLatin1(step)));
    }

private:
    WindowRig& w_;
    QString flow_;
    QString lang_;
    int n_ = 0;
};

void passportFlow(const QString& lang) {
    WindowRig w(false);
    w.h.withFeatures = true;
    w.h.service.vehicles = rt::Json{{"data", {{{"id", "v1"}, {"nickname", "Blue Bird"}, {"usageCountry", "IQ"}}}}};
    // The GET route below answers from this same array and the POST route appends to it, so a link
    // made on the page turns up the next time the page loads its list.
    rt::Json links = rt::Json::array();
    std::optional<rt::Json> created;
    const QByteArray pdf = servicePdf();
    w.h.service.routes["GET /vehicles/v1/shares"] = [&links](const rt::HttpRequest&) { return FakeAnswer::json(200, {{"data", links}}); };
    w.h.service.routes["POST /vehicles/v1/shares"] = [&](const rt::HttpRequest& q) {
        // The body is kept for the checks further down. It is set before the answer goes out, so
        // once the dialog shows the address, created must hold a value.
        created = rt::parseJson(q.body.toStdString());
        rt::Json link = {{"id", "s1"}, {"locale", created->value("locale", "en")}, {"active", true}, {"accessCount", 0},
                         {"url", "https://127.0.0.1/p/one-time"}, {"expiresAt", "2099-01-08T10:00:00Z"}};
        links.push_back(link);
        return FakeAnswer::json(201, link);
    };
    w.h.service.routes["GET /vehicles/v1/passport.pdf"] = [&pdf](const rt::HttpRequest&) {
        return FakeAnswer::status(200, pdf, {{"Content-Type", "application/pdf"}});
    };
    w.h.start();
    // The sync runs before the page opens, so that the service's car v1 is there for the page to
    // work on.
    w.h.run(w.h.app->syncAll());
    w.open(std::make_shared<mer::PassportScreen>(), lang, {900, 760});
    Steps s(w, "passport", lang);
    // The links array is still empty here, so the page has to show its empty state before the
    // first link is made.
    ASSERT_TRUE(w.shows("share-none"));
    s.shot("open");

    // Shared for 7 days (the days the page starts with), in the app's
    // language (the report language the page starts with).
    ASSERT_TRUE(w.click("share-create"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("share-url"); }));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ((*created)["days"], 7);
    // The expected language is read from the app itself and not from lang, because the page takes
    // its first report language from the app. The name of the PDF page is checked against the same
    // value.
    const QString appLanguage = w.h.app->localeCode();
    EXPECT_EQ((*created)["locale"], appLanguage.toStdString());
    s.shot("link-dialog");
    ASSERT_TRUE(w.click("share-copy"));
    EXPECT_EQ(w.platform->clipboard->text(), QStringLiteral("https://127.0.0.1/p/one-time"));
    ASSERT_TRUE(w.click("share-close"));
    // Both halves matter: the new link must be in the list and the dialog with the address must be
    // gone, or the next click could land while the dialog is still up.
    ASSERT_TRUE(w.waitFor([&] { return w.shows("share-s1") && !w.shows("share-url"); }));
    s.shot("link-listed");

    // The PDF, and the file it is shared as, read back page by page.
    ASSERT_TRUE(w.click("passport-open"));
    // Finding the screen only proves that it was opened, so some more settling follows before the
    // picture is taken.
    ASSERT_TRUE(w.waitFor([&] { return w.find(find::byType<mer::PdfViewScreen>()) != nullptr; }));
    w.settle(60);
    s.shot("pdf");
    // The wait above has already proved that the element is there. A cast to a reference throws on
    // a wrong type, so view is never a null to be checked.
    const auto& view = dynamic_cast<const mer::PdfViewScreen&>(w.find(find::byType<mer::PdfViewScreen>())->widget());
    EXPECT_EQ(view.args.name, appLanguage);
    const QString file = QStringLiteral("%1/%2").arg(outDir(), mer::passportFileName(view.args.name));
    {
        // The inner block closes the file, and so flushes it, before pdftoppm is started on it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(view.args.bytes);
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty()) {
        // A missing tool counts as a failure and not as a skip. The return leaves this flow only,
        // so the flows after it still run.
        ADD_FAILURE() << "pdftoppm is missing (poppler-utils)";
        return;
    }
    const QString prefix = QStringLiteral("%1/history-e2e-pdf-%2").arg(outDir(), lang);
    // Pictures of an earlier run are removed first. The check below counts files by name, so a
    // leftover page would be counted as one of this run.
    for (const QString& old : QDir(outDir()).entryList({QStringLiteral("history-e2e-pdf-%1-*.png").arg(lang)})) QFile::remove(outDir() + u'/' + old);
    QProcess run;
    run.start(tool, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), file, prefix});
    // This is false when the tool cannot be started as well as when it takes longer than 60
    // seconds. The exit code is read only after it has finished.
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QStringList pages = QDir(outDir()).entryList({QStringLiteral("history-e2e-pdf-%1-*.png").arg(lang)});
    EXPECT_EQ(pages.size(), 2) << pages.join(u' ').toStdString();
}

// The simulated car: its engine computer keeps 120,101 km, 4,000 km since
// the codes were cleared; standing.
mer::sim::SimCar odometerCar() {
    mer::sim::SimCar car = mer::sim::SimCar::can11();
    // The value is in tenths of a kilometre: 1201010 is 120,101.0 km. The casts below keep the low
    // byte of each shift, which sends it high byte first as 00 12 53 72.
    const int tenths = 1201010;
    // The distance since clearing is two bytes, 0x0F * 256 + 0xA0 = 3840 + 160 = 4000 km, and the
    // single zero byte is the speed of a standing car.
    car.unit(QStringLiteral("engine"))
        .pid(0xA6, {std::uint8_t(tenths >> 24), std::uint8_t(tenths >> 16), std::uint8_t(tenths >> 8), std::uint8_t(tenths)})
        .pid(0x31, {0x0F, 0xA0})
        .pid(0x0D, {0x00});
    return car;
}

void odometerFlow(const QString& lang) {
    WindowRig w(false);
    mer::sim::ElmSimulator sim(rt::Clock::system(), odometerCar());
    // The simulator must be listening before its port is typed into the adapter form further down.
    ASSERT_TRUE(sim.listen());
    // This flow runs no sync, so the car and the choice of the current one are put into the app's
    // store, and that before the app starts.
    w.h.storeText("garage.vehicles", R"([{"id":"v1","usageCountry":"IQ","nickname":"Blue Bird"}])");
    w.h.storeText("garage.current", "v1");
    w.h.start();
    w.open(std::make_shared<mer::OdometerScreen>(), lang, {900, 1000});
    Steps s(w, "odometer", lang);
    s.shot("open");
    // The dashboard figure is 101 km below the 120,101 km the simulated engine computer keeps.
    // This gap is what the verdict further down rests on.
    ASSERT_TRUE(w.type("mer-dash", QStringLiteral("120000")));
    ASSERT_TRUE(w.click("mer-read"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("obd-host"); }));
    s.shot("adapter");
    // The simulator's address replaces what the field holds.
    for (const char* key : {"obd-host", "obd-port"}) {
        const auto* field = w.find(find::byKey(QString::fromLatin1(key)));
        ASSERT_NE(field, nullptr) << key;
    }
    ASSERT_TRUE(w.type("obd-host", mer::sim::ElmSimulator::host(), true));
    ASSERT_TRUE(w.type("obd-port", QString::number(sim.port()), true));
    ASSERT_TRUE(w.click("obd-go"));
    // Waiting for either outcome lets a failed read end the wait at once. The next line then tells
    // the two apart.
    ASSERT_TRUE(w.waitFor([&] { return w.shows("mer-car") || w.shows("mer-error"); }));
    ASSERT_TRUE(w.shows("mer-car")) << "the read failed";
    // At least one accepted connection shows that the values came over the TCP port.
    EXPECT_GE(sim.accepted(), 1);
    // The engine computer has 120,101 km against 120,000 typed from the dashboard, so the verdict
    // is tampering, with the higher engine value as its reason.
    EXPECT_TRUE(w.shows("mer-say-tampered"));
    EXPECT_TRUE(w.shows("mer-why-engine_higher"));
    s.shot("verdict");
    w.scrollTo(1.0);
    s.shot("verdict-end");
}

// A page with the home shell's join action.
class JoinPage : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        // The button is pressed long after build has returned, so the callback captures this
        // reference by value and not ctx itself.
        const tk::ContextRef ref = ctx.ref();
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(QStringLiteral("Mervane"))}),
                             .body = tk::Center(tk::FilledButton({.onPressed = [ref] { rt::spawn(ask(ref)); },
                                                                  .child = tk::Text(QStringLiteral("Join")),
                                                                  .key = "open-join"}))});
    }
    static rt::Task<void> ask(tk::ContextRef ref) {
        // A static coroutine that takes ref by value has its own copy in its frame, so it does not
        // depend on the button's callback while the dialog is open. The dialog's result is not
        // used.
        auto dialog = mer::showJoinCarDialog(ref);
        co_await std::move(dialog);
    }
};

void joinFlow(const QString& lang) {
    WindowRig w(false);
    std::optional<rt::Json> sent;
    const rt::Json joined = {{"id", "v7"}, {"usageCountry", "IQ"}, {"nickname", "Family car"}, {"shared", true}, {"ownerName", "Sara"}};
    // The answer is captured by copy, while sent and w are captured by reference because the
    // handler changes both. This flow sets no vehicle list, so the handler relies on the service
    // already holding one.
    w.h.service.routes["POST /vehicle-invites/redeem"] = [&sent, &w, joined](const rt::HttpRequest& q) {
        sent = rt::parseJson(q.body.toStdString());
        (*w.h.service.vehicles)["data"].push_back(joined);  // the service now lists the car for this user
        return FakeAnswer::json(200, joined);
    };
    w.h.start();
    w.open(std::make_shared<JoinPage>(), lang, {900, 600});
    Steps s(w, "join", lang);
    ASSERT_TRUE(w.click("open-join"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("join-code"); }));
    s.shot("dialog");
    ASSERT_TRUE(w.type("join-code", QStringLiteral("K7QP-2M9X")));
    s.shot("typed");
    ASSERT_TRUE(w.click("join-go"));
    ASSERT_TRUE(w.waitFor([&] { return !w.shows("join-code"); }));
    ASSERT_TRUE(sent.has_value());
    // The whole body is compared, so the code must go out as typed, dash included, with no other
    // field beside it.
    EXPECT_EQ(*sent, (rt::Json{{"code", "K7QP-2M9X"}}));
    ASSERT_TRUE(w.h.app->currentVehicle().has_value());
    // Joining also makes the new car the current one, without the user picking it.
    EXPECT_EQ(w.h.app->currentVehicle()->id, QStringLiteral("v7"));
    s.shot("joined");
}

// A buyer looks a car up by its VIN, then the owner opens the car twin and
// the in-car screen picture.
void lookupAndTwinFlow(const QString& lang) {
    WindowRig w(false);
    w.h.withFeatures = true;
    w.h.service.vehicles = rt::Json{{"data", {{{"id", "v1"}, {"nickname", "Blue Bird"}, {"usageCountry", "IQ"}, {"odometerKm", 84000}}}}};
    std::vector<rt::Json> asked;
    w.h.service.routes["POST /car-history/lookup"] = [&asked](const rt::HttpRequest& q) {
        asked.push_back(rt::parseJson(q.body.toStdString()));
        // One earlier owner with one light accident is found while the outside provider is down,
        // so one answer covers both a result and a partial failure.
        return FakeAnswer::json(200, {{"vin", {{"ok", true}, {"length", 17}}},
                                      {"owners", rt::Json::array({{{"car", {{"name", "Toyota Camry"}}}, {"since", "2024-02-01"},
                                                                   {"accidents", rt::Json::array({{{"happenedOn", "2023-11-20"}, {"damage", "light"}}})}}})},
                                      {"provider", {{"state", "down"}, {"provider", {{"name", "AutoRec"}}}}}});
    };
    w.h.service.routes["GET /vehicles/v1/health"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"components", rt::Json::array({{{"key", "engine"}, {"status", "attention"},
                                                                       {"evidence", rt::Json::array({{{"type", "record"}, {"title", "Oil change"}, {"at", "2025-01-10"}}})}},
                                                                      {{"key", "tires"}, {"status", "recorded"}}})},
                                      {"coverage", {{"known", 2}, {"total", 8}}}});
    };
    w.h.start();
    w.h.run(w.h.app->syncAll());
    w.open(std::make_shared<mer::CarHistoryScreen>(), lang, {900, 760});
    Steps s(w, "lookup", lang);
    s.shot("open");
    // Lower case and the dash are deliberate input: the request checked below must carry the 17
    // characters JTDBR32E720012345.
    ASSERT_TRUE(w.type("ah-vin", QStringLiteral("jtdbr32e7-20012345")));
    ASSERT_TRUE(w.click("ah-look"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("ah-owners"); }));
    // One press must lead to exactly one request. This is fatal on failure because the next line
    // reads the first entry.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (rt::Json{{"vin", "JTDBR32E720012345"}}));
    EXPECT_TRUE(w.shows("ah-provider-down"));
    s.shot("answer");

    // The twin is pushed on top of the history page in the same rig, so it uses the car that was
    // synced at the start.
    w.push(std::make_shared<mer::TwinScreen>());
    ASSERT_TRUE(w.waitFor([&] { return w.shows("twin-spot-engine-0"); }));
    s.shot("twin");
    // The number at the end picks one spot of a component, while the detail belongs to the
    // component as a whole: twin-spot-tires-2 opens twin-detail-tires.
    ASSERT_TRUE(w.click("twin-spot-tires-2"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("twin-detail-tires"); }));
    s.shot("twin-tyres");

    w.push(std::make_shared<mer::CarScreenSnapshotScreen>());
    ASSERT_TRUE(w.waitFor([&] { return w.shows("cs-screen"); }));
    s.shot("in-car");
}

TEST(HistoryOnX, PassportOdometerAndJoiningInARealWindow) {
    // On an X server the flows run right here. The child started below takes this branch too,
    // which keeps it from starting a child of its own.
    if (QGuiApplication::platformName() == u"xcb") {
        for (const char* code : {"en", "ar"}) {
            const QString lang = QString::fromLatin1(code);
            SCOPED_TRACE(lang.toStdString());
            // A fatal check inside a flow returns from that flow only, so the others still run and
            // report. The trace above adds the language to their failures.
            passportFlow(lang);
            odometerFlow(lang);
            joinFlow(lang);
            lookupAndTwinFlow(lang);
        }
        return;
    }
    // Not on an X server: run this test again in a child on an Xvfb.
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("HistoryOnX.PassportOdometerAndJoiningInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
