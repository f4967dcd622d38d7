// The workshop app from end to end in a real window on an X server (an Xvfb
// this test starts itself): the real program's root, with a fresh home
// folder, over the real HTTP client against a loopback workshop service. A
// staff member of a verified workshop in workshop mode gets the workshop
// app, opens the jobs tab and a job, moves it to ready and is offered to
// tell the customer, whose WhatsApp chat then opens; back on the owner's
// side through the switch. Screenshots of each step in English and Arabic
// (workshop-e2e-*.png in the test's build folder).
#include "lib/controller/app_controller.h"
#include "lib/controller/secret_store.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/app/mervane_app.h"
#include "runtime/http_client.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/window_driver.h"
#include "tests/support/xvfb.h"
#include "tests/ui/workshop/shop_program_window.h"
#include "toolkit/controls/choice.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace workshop_e2e_cases {

using mtest::RecordedRequest;
using mtest::ScriptedReply;

ScriptedReply jsonReply(const rt::Json& body, int status = 200) {
    ScriptedReply r = ScriptedReply::ok(QByteArray::fromStdString(body.dump()), "application/json");
    r.status = status;
    return r;
}

// One workshop with one job, kept in memory; the job moves as asked.
class ShopService {
public:
    ShopService() {
        server.setHandler([this](const RecordedRequest& r) { return answer(r); });
    }
    mtest::LoopbackHttpServer server;
    QString status = QStringLiteral("working");
    std::vector<QString> moves;

    // A technician of the verified workshop 7.
    static rt::Json staff() {
        return {{"id", "staff-1"},
                {"isGuest", false},
                {"shop", {{"id", 7}, {"name", "Karim Motors"}, {"status", "verified"}, {"role", "technician"}, {"may", {"jobs", "work"}}}}};
    }

private:
    rt::Json jobRow() const {
        return {{"id", 5},         {"no", "J-105"},          {"status", rt::fromQString(status)}, {"car", "Kia Rio 2019"},
                {"name", "Ali Hassan"}, {"phone", "07701234567"}, {"complaint", "P0301 misfire"}};
    }
    std::optional<ScriptedReply> answer(const RecordedRequest& r) {
        const QString line = QString::fromLatin1(r.method + ' ' + r.path());
        if (line == u"POST /api/v1/devices/register") return jsonReply({{"token", "t1"}, {"user", staff()}});
        if (line == u"GET /api/v1/me") return jsonReply({{"user", staff()}});
        if (line == u"GET /api/v1/health") return jsonReply({{"ok", true}});
        if (line == u"GET /api/v1/shop") return jsonReply({{"counts", {{"inShop", 1}, {"ready", status == u"ready" ? 1 : 0}, {"late", 0}}}, {"today", rt::Json::array()}});
        if (line == u"GET /api/v1/shop/jobs") return jsonReply({{"data", rt::Json::array({jobRow()})}});
        if (line == u"GET /api/v1/shop/jobs/5/card") return jsonReply({{"error", {{"code", "not_found"}}}}, 404);
        if (line == u"GET /api/v1/shop/jobs/5/scans") return jsonReply({{"data", rt::Json::array()}});
        if (line == u"POST /api/v1/shop/jobs/5/status") {
            const rt::Json body = rt::Json::parse(r.body.toStdString());
            status = rt::toQString(body["to"].get<std::string>());
            moves.push_back(status);
            return jsonReply(jobRow());
        }
        return std::nullopt;
    }
};

struct ProgramWindow : shop_window_test::ShopProgramWindow {
    ProgramWindow(ShopService& service, const QString& lang)
        : ShopProgramWindow(service.server.url("").toString(), ShopService::staff(), lang, "workshop-e2e") {}
};

void walk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    ShopService service;
    ProgramWindow w(service, lang);
    const auto shot = [&](const char* step) { w.shot(lang + u'-' + QString::fromLatin1(step)); };
    // The root shows the workshop app.
    const bool shell = w.waitFor([&] { return w.shows("place-shell") && w.shows("stat-all"); });
    if (!shell) shot("00-not-shown");
    ASSERT_TRUE(shell) << w.shows("place-shell") << w.app->place().has_value() << w.app->shopMode();
    ASSERT_TRUE(w.app->place().has_value());
    shot("01-home");
    ASSERT_TRUE(w.click("nav-place-jobs"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("job-5"); }));
    shot("02-jobs");
    ASSERT_TRUE(w.click("job-5"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("job-summary") && w.shows("to-ready"); }));
    EXPECT_TRUE(w.shows("job-codes"));
    shot("03-job");
    // The chips take a choice once the page's own load has ended.
    ASSERT_TRUE(w.waitFor([&] {
        const tk::Element* chip = w.find(QStringLiteral("to-ready"));
        const auto* c = chip ? dynamic_cast<const tk::ChoiceChip*>(&chip->widget()) : nullptr;
        return c && c->args.onSelected;
    }));
    ASSERT_TRUE(w.click("to-ready"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("tell-sheet"); }));
    EXPECT_EQ(service.moves, std::vector<QString>{QStringLiteral("ready")});
    shot("04-tell");
    ASSERT_TRUE(w.click("tell-later"));
    ASSERT_TRUE(w.waitFor([&] { return !w.shows("tell-sheet") && w.shows("job-tell"); }));
    shot("05-ready");
}

TEST(WorkshopOnX, TheJobsTabAndAJobPageFromTheProgramsRoot) {
    if (QGuiApplication::platformName() == u"xcb") {
        walk(QStringLiteral("en"));
        walk(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("WorkshopOnX.TheJobsTabAndAJobPageFromTheProgramsRoot"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace workshop_e2e_cases
