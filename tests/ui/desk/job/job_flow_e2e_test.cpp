// A workshop's job in a real window on an X server (an Xvfb this test starts
// itself): the real program started from its root for a signed-in staff
// member of a workshop in workshop mode, over the real HTTP client against a
// loopback service (MERVANE_SERVER_URL, a fresh MERVANE_HOME). From the
// shell's jobs tab the job page is opened by clicking its row; its repair
// guide opened from the faults card, a check ticked, a stock item and a
// labour added to the card, the car's fault history opened, and back on the
// job page the added lines and the counted check; at its foot the
// after-delivery card with the car's earlier cards and a cancel that is asked
// first and dismissed; the car made ready and delivered through the next
// step, after which the card is closed and offers goods back; then the take-in page from the home tab's button. The
// workshop's service keeps the job and its guide as they change. A
// screenshot of each step in English and Arabic (job-flow/job-flow-* in the
// test's build folder).
#include "tests/support/fake_service.h"
#include "tests/support/xvfb.h"
#include "tests/ui/desk/desk_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace job_flow_e2e {
namespace {

rt::Json js(const char* text) { return rt::parseJson(text); }

// The workshop's side of one job: its card, its repair guide and the car's history.
struct Workshop {
    rt::Json job = js(R"({"id": 5, "no": "J-1042", "status": "working", "open": true,
        "car": {"id": 31, "label": "Toyota Camry 2018", "plate": "12345 B"}, "complaint": "Engine light on, rough idle",
        "customer": {"id": 12, "name": "Ali Hassan", "phone": "07701234567"},
        "before": [{"id": 2, "no": "J-988", "status": "delivered", "complaint": "Misfire at idle", "at": "2025-06-02"}],
        "money": {"total": 10000, "paid": 0, "left": 10000},
        "lines": [{"id": 1, "name": "Diagnosis", "kind": "labor", "qty": 1, "price": 10000, "total": 10000}]})");
    rt::Json guide = js(R"({"carId": 31, "codes": [{"code": "P0301", "title": "Cylinder 1 misfire", "source": "reviewed",
        "meaning": "Cylinder 1 misfires more often than allowed.",
        "checks": [{"key": "spark", "do": "Check the spark", "see": "A strong blue spark", "result": "fault"},
                   {"key": "coil", "do": "Measure the coil", "see": "0.4 to 0.8 ohm", "cost": 2}],
        "parts": [{"name": "Ignition coil", "stock": [{"id": 8, "name": "Ignition coil", "brand": "Denso", "qty": 3, "price": 25000}]}],
        "labor": [{"name": "Replace ignition coil", "price": 15000, "times": 4, "last": "2025-12-01"}]}],
        "earlier": [{"code": "P0301", "back": true, "now": true, "seen": [{"no": "J-988", "date": "2025-06-02"}]}]})");
    rt::Json history = js(R"({"car": {"label": "Toyota Camry 2018", "plate": "12345 B"},
        "codes": [{"code": "P0301", "seen": [{"no": "J-988", "date": "2025-06-02"}, {"no": "J-1042", "current": true}]}],
        "visits": [{"id": 5, "no": "J-1042", "current": true, "codes": [{"code": "P0301"}]},
                   {"id": 2, "no": "J-988", "date": "2025-06-02", "codes": [{"code": "P0301", "back": {"no": "J-1042", "current": true}}],
                    "lines": [{"name": "Spark plugs", "qty": 4, "total": 40000, "currency": "IQD"}]}]})");
    std::vector<std::string> keys;  // the client key of every lines request
    qint64 nextLine = 2;
    int cancels = 0;
    std::vector<std::string> moves;  // every status the job was moved to

    // The staff member's row of the job in the jobs tab.
    rt::Json row() const {
        return {{"id", 5}, {"no", "J-1042"}, {"status", job["status"]}, {"car", "Toyota Camry 2018"}, {"name", "Ali Hassan"}, {"complaint", "Engine light on, rough idle"}};
    }

    void serve(mtest::FakeService& s) {
        using mtest::FakeAnswer;
        s.routes[QStringLiteral("GET /shop/jobs/5/card")] = [this](const rt::HttpRequest&) { return FakeAnswer::json(200, job); };
        s.routes[QStringLiteral("GET /shop/jobs/new")] = [](const rt::HttpRequest&) {
            return FakeAnswer::json(200, js(R"({"techs": [{"id": 4, "name": "Sami"}], "currencies": ["IQD"], "fuels": ["0", "1/2", "1"]})"));
        };
        s.routes[QStringLiteral("POST /shop/docs/5/cancel")] = [this](const rt::HttpRequest&) {
            ++cancels;
            return FakeAnswer::json(200, js(R"({"id": 5, "kind": "job", "status": "cancelled"})"));
        };
        s.routes[QStringLiteral("POST /shop/jobs/5/status")] = [this](const rt::HttpRequest& r) {
            const rt::Json b = rt::parseJson(QString::fromUtf8(r.body));
            moves.push_back(b.value("to", ""));
            job["status"] = b.value("to", "");
            if (job["status"] == "delivered") {
                job["open"] = false;
                job["closedAt"] = "2026-12-17T10:30:00Z";
            }
            return FakeAnswer::json(200, row());
        };
        s.routes[QStringLiteral("GET /shop/jobs/5/faults")] = [this](const rt::HttpRequest&) { return FakeAnswer::json(200, guide); };
        s.routes[QStringLiteral("GET /shop/jobs/5/faults/history")] = [this](const rt::HttpRequest&) { return FakeAnswer::json(200, history); };
        s.routes[QStringLiteral("PUT /shop/jobs/5/faults/checks")] = [this](const rt::HttpRequest& r) {
            const rt::Json b = rt::parseJson(QString::fromUtf8(r.body));
            for (auto& code : guide["codes"])
                for (auto& check : code["checks"])
                    if (code["code"] == b["code"] && check["key"] == b["check"]) check["result"] = b["result"];
            return FakeAnswer::json(200, guide);
        };
        s.routes[QStringLiteral("POST /shop/jobs/5/faults/lines")] = [this](const rt::HttpRequest& r) {
            const rt::Json b = rt::parseJson(QString::fromUtf8(r.body));
            keys.push_back(b.value("clientKey", ""));
            for (const auto& pick : b["lines"]) {
                rt::Json line = {{"id", nextLine++}, {"qty", 1}};
                if (pick.contains("item")) {
                    line["name"] = "Ignition coil";
                    line["price"] = 25000;
                    guide["codes"][0]["parts"][0]["stock"][0]["onJob"] = true;
                } else {
                    line["name"] = pick["labor"];
                    line["kind"] = "labor";
                    line["price"] = 15000;
                }
                line["total"] = line["price"];
                job["lines"].push_back(line);
            }
            return FakeAnswer::json(200, rt::Json{{"added", b["lines"].size()}});
        };
    }
};

// The loopback service: the workshop's routes (kept as the fake service's
// scripted routes), then what the shell reads at start.
class Service {
public:
    Service() {
        shop.serve(routes);
        routes.routes[QStringLiteral("GET /shop/jobs")] = [this](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, {{"data", rt::Json::array({shop.row()})}}); };
        server.setHandler([this](const mtest::RecordedRequest& r) { return answer(r); });
    }
    mtest::LoopbackHttpServer server;
    mtest::FakeService routes;
    Workshop shop;
    rt::Json staff = desktest::staffMember({"jobs", "money", "cost", "undo", "work"});

private:
    std::optional<mtest::ScriptedReply> answer(const mtest::RecordedRequest& r) {
        QString path = QString::fromLatin1(r.path());
        if (path.startsWith(QStringLiteral("/api/v1"))) path = path.mid(7);
        if (!routes.routes.count(QString::fromLatin1(r.method) + u' ' + path)) return desktest::shellAnswer(r, staff);
        rt::HttpRequest request;
        request.method = r.method;
        request.url = server.url(QString::fromLatin1(r.target));
        request.body = r.body;
        const mtest::FakeAnswer a = *routes.answer(request);
        mtest::ScriptedReply reply = mtest::ScriptedReply::ok(a.response.body, "application/json");
        reply.status = a.response.status;
        return reply;
    }
};

void walk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/job-flow");
    QDir().mkpath(dir);
    Service service;
    desktest::DeskWindow w(service.server, QStringLiteral("job-flow/job-flow-") + lang, desktest::Staff{.user = service.staff, .lang = lang});
    int shots = 0;
    const auto shot = [&](const char* step) { w.shot(QStringLiteral("%1-%2").arg(++shots, 2, 10, QChar(u'0')).arg(QString::fromLatin1(step))); };
    const auto showsText = [&](const QString& part) { return w.waitFor([&] { return w.showsText(part); }); };

    // The program from its root: the shell's jobs tab, the job's row clicked.
    w.openProgram();
    const bool shell = w.waitFor([&] { return w.visible(QStringLiteral("place-title")); });
    if (!shell) shot("no-shell");
    ASSERT_TRUE(shell) << w.shows(QStringLiteral("place-title")) << w.app->place().has_value();
    ASSERT_TRUE(w.tab(QStringLiteral("place-jobs")));
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("job-5")); }));
    shot("jobs");
    ASSERT_TRUE(w.clickUntil(QStringLiteral("job-5"), [&] { return w.shows(QStringLiteral("job-summary")) && w.shows(QStringLiteral("jf-code-P0301")); }));
    shot("job");

    // The guide on the code: a check ticked, a part and a labour added to the card.
    ASSERT_TRUE(w.clickUntil(QStringLiteral("jf-code-P0301"), [&] { return w.shows(QStringLiteral("fg-check-P0301-coil")); }));
    ASSERT_TRUE(w.click(QStringLiteral("fg-tick-P0301-coil-ok")));
    ASSERT_TRUE(w.waitFor([&] { return service.shop.guide["codes"][0]["checks"][1]["result"] == "ok"; }));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("fg-item-P0301-8")); }));
    ASSERT_TRUE(w.click(QStringLiteral("fg-item-P0301-8")));
    ASSERT_TRUE(w.click(QStringLiteral("fg-labor-P0301-Replace ignition coil")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("fg-add")); }));
    shot("guide-chosen");
    ASSERT_TRUE(w.click(QStringLiteral("fg-add")));
    ASSERT_TRUE(w.waitFor([&] { return service.shop.keys.size() == 1 && !w.shows(QStringLiteral("fg-add")); })) << "the choices are emptied once added";
    EXPECT_FALSE(service.shop.keys[0].empty());
    EXPECT_EQ(service.shop.job["lines"].size(), 3u);
    shot("guide-added");

    // The car's fault history, then back to the job page.
    ASSERT_TRUE(w.click(QStringLiteral("fg-history")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("fh-visit-2")); }));
    shot("history");
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("jf-code-P0301")) && w.textOf(QStringLiteral("jf-code-P0301")).contains(QStringLiteral("2")); }))
        << "both checks counted";
    EXPECT_TRUE(showsText(QStringLiteral("Replace ignition coil"))) << "the job page read the job again";
    shot("job-after");

    // The after-delivery card at the page's foot: the car's earlier card, the
    // customer's account, and a cancel that asks first and is dismissed.
    w.scrollToEnd();
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("dj-cancel")); }));
    EXPECT_TRUE(w.shows(QStringLiteral("dj-before-2")));
    EXPECT_TRUE(w.shows(QStringLiteral("dj-person")));
    EXPECT_FALSE(w.shows(QStringLiteral("dj-give-back"))) << "not closed yet";
    shot("after-card");
    ASSERT_TRUE(w.click(QStringLiteral("dj-cancel")));
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("confirm-no")); }));
    shot("cancel-asked");
    ASSERT_TRUE(w.click(QStringLiteral("confirm-no")));
    ASSERT_TRUE(w.waitFor([&] { return !w.shows(QStringLiteral("confirm-no")); }));
    EXPECT_EQ(service.shop.cancels, 0) << "dismissed: nothing is sent";

    // The next step: the car is made ready, then handed over after the page
    // asks; the delivered card is closed and offers goods back.
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("dj-next")); }));
    const QString toReady = w.textOf(QStringLiteral("dj-next"));
    ASSERT_TRUE(w.click(QStringLiteral("dj-next")));
    // Ready: the page offers to tell the customer, by name; not now.
    const bool told = w.waitFor([&] { return service.shop.moves.size() == 1 && w.visible(QStringLiteral("tell-later")); });
    if (!told) shot("no-tell");
    ASSERT_TRUE(told) << service.shop.moves.size();
    EXPECT_EQ(service.shop.moves[0], "ready");
    EXPECT_TRUE(w.textOf(QStringLiteral("tell-text")).contains(QStringLiteral("Ali Hassan"))) << w.textOf(QStringLiteral("tell-text")).toStdString();
    shot("ready-tell");
    ASSERT_TRUE(w.click(QStringLiteral("tell-later")));
    ASSERT_TRUE(w.waitFor([&] { return !w.shows(QStringLiteral("tell-sheet")); }));
    // The next step now hands the car over.
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("dj-next")) && w.textOf(QStringLiteral("dj-next")) != toReady; }))
        << w.textOf(QStringLiteral("dj-next")).toStdString();
    shot("ready");
    ASSERT_TRUE(w.clickUntil(QStringLiteral("dj-next"), [&] { return w.visible(QStringLiteral("confirm-yes")); }));
    EXPECT_EQ(service.shop.moves.size(), 1u) << "delivery asks first";
    shot("deliver-asked");
    ASSERT_TRUE(w.click(QStringLiteral("confirm-yes")));
    ASSERT_TRUE(w.waitFor([&] { return service.shop.moves.size() == 2 && !w.shows(QStringLiteral("confirm-yes")); }));
    EXPECT_EQ(service.shop.moves[1], "delivered");
    w.scrollToEnd();
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("dj-give-back")) && !w.shows(QStringLiteral("dj-next")); }));
    shot("delivered");

    // The take-in page from the home tab's button.
    ASSERT_TRUE(w.toShell());
    ASSERT_TRUE(w.tab(QStringLiteral("place-home")));
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("place-new-job")); }));
    ASSERT_TRUE(w.click(QStringLiteral("place-new-job")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-new-car")); }));
    shot("take-in");
    w.close();
}

TEST(JobFlowOnX, JobPageGuideAndHistoryInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        walk(QStringLiteral("en"));
        walk(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("JobFlowOnX.JobPageGuideAndHistoryInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
}  // namespace job_flow_e2e
