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
//
// The second walk takes a car in while the service cannot be reached: the
// customer, the car, the complaint and a picture written in, the job page on
// the job's temporary id with two work lines and a payment; the service
// answers again, a refresh of the page sends the queue and the page shows
// the job's number from the service, which received each write once. The
// picture is added on the job page, live data is recorded from the adapter
// simulator on a loopback TCP port and drawn on the job's live card, and the
// car is handed over (job-flow/job-offline-*).
#include "lib/core/desk/offline/offline.h"
#include "tests/support/elm_simulator.h"
#include "tests/support/fake_service.h"
#include "tests/support/xvfb.h"
#include "tests/ui/kit/app_frame.h"
#include "tests/ui/desk/desk_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QColor>
#include <QImage>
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

// ---- a car taken in while the service cannot be reached, then live data and delivery

// A workshop's service that makes job 77 from the first take-in it receives
// and keeps every write's body as it came, so the walk can count them. While
// `down` every request is dropped as it arrives.
class TakeInService {
public:
    TakeInService() {
        server.setHandler([this](const mtest::RecordedRequest& r) { return answer(r); });
    }
    mtest::LoopbackHttpServer server;
    bool down = false;
    rt::Json staff = desktest::staffMember({"jobs", "money", "cost", "undo", "work"});
    rt::Json job;  // null until taken in
    std::vector<rt::Json> takes, lines, pays, moves, starts, batches;
    int photos = 0;
    QStringList keys;  // the Idempotency-Key of every write that reached the service
    QStringList seen;  // every request line that was answered
    rt::Json session;  // the live session, null until started
    rt::Json rows = rt::Json::array();
    bool ended = false;

    static rt::Json js(const char* text) { return rt::parseJson(text); }
    // The text at `key`, or `none` when it is missing or not a text.
    static std::string text(const rt::Json& object, const char* key, const char* none = "") {
        const auto it = object.find(key);
        return it != object.end() && it->is_string() ? it->get<std::string>() : std::string(none);
    }
    static double amount(const rt::Json& v) {
        if (v.is_number()) return v.get<double>();
        return v.is_string() ? QString::fromStdString(v.get<std::string>()).remove(u',').toDouble() : 0;
    }
    rt::Json row() const {
        return {{"id", 77}, {"no", "J-1077"}, {"status", job["status"]}, {"car", job["car"]["label"]}, {"name", job["customer"]["name"]},
                {"complaint", job["complaint"]}};
    }
    rt::Json liveNow() const {
        if (session.is_null()) return {{"state", "none"}};
        rt::Json tail = rt::Json::array();
        for (std::size_t i = rows.size() > 30 ? rows.size() - 30 : 0; i < rows.size(); ++i) tail.push_back(rows[i]);
        return {{"state", ended ? "none" : "live"}, {"session", session}, {"last", rows.empty() ? rt::Json() : rows.back()}, {"tail", tail}, {"age", 0}};
    }

private:
    void sumUp() {
        double total = 0;
        for (const auto& l : job["lines"]) total += l["total"].get<double>();
        job["money"]["total"] = total;
        job["money"]["left"] = total - job["money"]["paid"].get<double>();
    }

    std::optional<mtest::ScriptedReply> answer(const mtest::RecordedRequest& r) {
        if (down) return mtest::ScriptedReply::dropAfterRequest();
        if (auto shell = desktest::shellAnswer(r, staff)) return shell;
        const QString line = QString::fromLatin1(r.method + ' ' + r.path()).replace(QStringLiteral(" /api/v1"), QStringLiteral(" "));
        seen << line;
        const bool multipart = r.header("Content-Type").startsWith("multipart/");
        const rt::Json body = r.body.isEmpty() || multipart ? rt::Json() : rt::Json::parse(r.body.toStdString());
        if (r.method != "GET" && !r.header("Idempotency-Key").isEmpty()) keys << QString::fromLatin1(r.header("Idempotency-Key"));
        using desktest::json;
        if (line == u"GET /shop/jobs/new") return json(js(R"({"techs": [{"id": 4, "name": "Sami"}], "currencies": ["IQD"], "fuels": ["0", "1/2", "1"]})"));
        if (line == u"POST /shop/jobs") {
            takes.push_back(body);
            job = {{"id", 77}, {"no", "J-1077"}, {"status", "waiting"}, {"open", true}, {"currency", text(body, "currency", "IQD")},
                   {"car", {{"id", 40}, {"label", text(body, "car", "")}, {"plate", text(body, "plate", "")}}},
                   {"customer", {{"id", 15}, {"name", text(body, "name", "")}, {"phone", text(body, "phone", "")}}},
                   {"complaint", text(body, "complaint", "")},
                   {"money", {{"total", 0}, {"paid", 0}, {"left", 0}, {"accounts", {"cash", "card"}}, {"payments", rt::Json::array()}}},
                   {"lines", rt::Json::array()}, {"photos", rt::Json::array()}};
            return json(job);
        }
        if (job.is_null()) return std::nullopt;
        if (line == u"GET /shop/jobs/77/card") return json(job);
        if (line == u"POST /shop/jobs/77/lines") {
            lines.push_back(body);
            const double qty = body.contains("qty") ? amount(body["qty"]) : 1, price = amount(body.value("price", rt::Json()));
            job["lines"].push_back({{"id", 500 + int(lines.size())}, {"kind", text(body, "kind", "part")}, {"name", text(body, "name", "")},
                                    {"qty", qty}, {"price", price}, {"total", qty * price}});
            sumUp();
            return json(job);
        }
        if (line == u"POST /shop/docs/77/pay") {
            pays.push_back(body);
            const double paid = amount(body.value("amount", rt::Json()));
            job["money"]["paid"] = job["money"]["paid"].get<double>() + paid;
            job["money"]["payments"].push_back({{"amount", paid}, {"account", text(body, "account", "cash")}, {"day", "2026-12-17"}});
            sumUp();
            return json({{"id", 77}, {"no", "J-1077"}, {"kind", "job"}, {"currency", "IQD"}, {"total", job["money"]["total"]},
                         {"paid", job["money"]["paid"]}, {"left", job["money"]["left"]}});
        }
        if (line == u"POST /shop/jobs/77/photos") {
            ++photos;
            job["photos"].push_back({{"id", 900 + photos}, {"stage", "before"}});
            return json(job);
        }
        if (r.method == "GET" && r.path().contains("/shop/photos/9")) return mtest::ScriptedReply::ok(picture(), "image/png");
        if (line == u"POST /shop/jobs/77/status") {
            moves.push_back(body);
            job["status"] = text(body, "to", "");
            if (job["status"] == "delivered") {
                job["open"] = false;
                job["closedAt"] = "2026-12-17T10:30:00Z";
            }
            return json(row());
        }
        if (line == u"GET /shop/jobs/77/faults") return json(js(R"({"carId": 40, "codes": [], "earlier": []})"));
        if (line == u"GET /shop/jobs/77/live/now") return json(liveNow());
        if (line == u"GET /shop/jobs/77/live")
            return json({{"now", liveNow()}, {"sessions", session.is_null() ? rt::Json::array() : rt::Json::array({session})},
                         {"compare", rt::Json::object()}, {"open", job["open"]}});
        if (line == u"POST /shop/jobs/77/live") {
            starts.push_back(body);
            session = {{"id", 3}, {"moment", text(body, "moment", "watch")}, {"by", "Sami"}, {"simulated", body.value("simulated", false)},
                       {"startedAt", "2026-12-17T09:00:00Z"}, {"columns", body["columns"]}};
            return json(session);
        }
        if (line == u"POST /shop/jobs/77/live/3/samples") {
            batches.push_back(body);
            const qint64 lastT = rows.empty() ? -1 : rows.back()[0].get<qint64>();
            int taken = 0;
            for (const auto& row : body["rows"])
                if (row[0].get<qint64>() > lastT) {
                    rows.push_back(row);
                    ++taken;
                }
            if (body.value("end", false)) {
                ended = true;
                session["endedWhy"] = "stopped";
            }
            session["received"] = rows.size();
            session["lastAt"] = "2026-12-17T09:00:30Z";
            return json({{"taken", taken}, {"lastT", rows.empty() ? 0 : rows.back()[0].get<qint64>()}, {"ended", ended}});
        }
        return std::nullopt;
    }

public:
    // A small picture of the car as it came in.
    static QByteArray picture() { return mer::kit_test::pngOf(qRgb(0x2E, 0x5E, 0x8C), 64, 48); }
};

void offlineWalk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/job-flow");
    QDir().mkpath(dir);
    TakeInService service;
    desktest::DeskWindow w(service.server, QStringLiteral("job-flow/job-offline-") + lang, desktest::Staff{.user = service.staff, .lang = lang});
    int shots = 0;
    const auto shot = [&](const char* step) { w.shot(QStringLiteral("%1-%2").arg(++shots, 2, 10, QChar(u'0')).arg(QString::fromLatin1(step))); };

    // The take-in page from the home tab, read while the service answers.
    w.openProgram();
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("place-title")); }));
    ASSERT_TRUE(w.tab(QStringLiteral("place-home")));
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("place-new-job")); }));
    ASSERT_TRUE(w.clickUntil(QStringLiteral("place-new-job"), [&] { return w.visible(QStringLiteral("dj-new-send")); }));

    // The service stops answering; the car and its customer are written in,
    // with the complaint and a picture.
    service.down = true;
    ASSERT_TRUE(w.type(QStringLiteral("dj-new-car"), QStringLiteral("Kia Rio")));
    ASSERT_TRUE(w.type(QStringLiteral("dj-new-plate"), QStringLiteral("45123")));
    ASSERT_TRUE(w.type(QStringLiteral("dj-new-name"), QStringLiteral("Ali Hassan")));
    ASSERT_TRUE(w.type(QStringLiteral("dj-new-phone"), QStringLiteral("07701234567")));
    ASSERT_TRUE(w.type(QStringLiteral("dj-new-complaint"), QStringLiteral("Squeak when braking")));
    w.platform->pictures->nextBytes = TakeInService::picture();
    ASSERT_TRUE(w.click(QStringLiteral("dj-new-gallery")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-new-photo-0")); }));
    shot("take-in-offline");
    ASSERT_TRUE(w.click(QStringLiteral("dj-new-send")));

    // Kept in the desk's queue: the job page opens on its temporary id.
    const bool opened = w.waitFor([&] { return w.visible(QStringLiteral("job-summary")) && w.visible(QStringLiteral("dj-add-labor")); });
    if (!opened) shot("no-job-page");
    ASSERT_TRUE(opened);
    EXPECT_EQ(w.app->desk().waiting(), 1);
    EXPECT_TRUE(service.takes.empty());
    const QString provisional = w.textOf(QStringLiteral("job-summary"));
    EXPECT_FALSE(provisional.contains(QStringLiteral("J-1077"))) << provisional.toStdString();
    shot("job-offline");

    // Two work lines and a payment, each kept in the queue.
    const std::vector<std::pair<QString, QString>> work{{QStringLiteral("Brake pads fitting"), QStringLiteral("15000")},
                                                        {QStringLiteral("Brake fluid change"), QStringLiteral("8000")}};
    for (std::size_t i = 0; i < work.size(); ++i) {
        ASSERT_TRUE(w.clickUntil(QStringLiteral("dj-add-labor"), [&] { return w.visible(QStringLiteral("dj-line-ok")); }));
        ASSERT_TRUE(w.type(QStringLiteral("dj-line-name"), work[i].first));
        ASSERT_TRUE(w.type(QStringLiteral("dj-line-price"), work[i].second));
        ASSERT_TRUE(w.click(QStringLiteral("dj-line-ok")));
        ASSERT_TRUE(w.waitFor([&] { return !w.shows(QStringLiteral("dj-line-ok")) && w.app->desk().waiting() == int(i) + 2; }))
            << w.app->desk().waiting();
        ASSERT_TRUE(w.waitFor([&] { return w.showsText(work[i].first); }));
    }
    ASSERT_TRUE(w.waitFor([&] { return w.textOf(QStringLiteral("dj-total")).contains(QStringLiteral("23,000")); }))
        << w.textOf(QStringLiteral("dj-total")).toStdString();
    ASSERT_TRUE(w.clickUntil(QStringLiteral("dj-pay"), [&] { return w.visible(QStringLiteral("dj-pay-ok")); }));
    ASSERT_TRUE(w.type(QStringLiteral("dj-pay-amount"), QStringLiteral("23000")));
    shot("pay-offline");
    ASSERT_TRUE(w.click(QStringLiteral("dj-pay-ok")));
    ASSERT_TRUE(w.waitFor([&] { return !w.shows(QStringLiteral("dj-pay-ok")) && w.app->desk().waiting() == 4; })) << w.app->desk().waiting();
    ASSERT_TRUE(w.waitFor([&] { return !w.textOf(QStringLiteral("dj-left")).contains(QStringLiteral("23,000")); }))
        << w.textOf(QStringLiteral("dj-left")).toStdString();
    shot("job-offline-lines-paid");
    EXPECT_TRUE(service.takes.empty() && service.lines.empty() && service.pays.empty()) << "nothing reached the service";

    // The service answers again and the user comes back to the page minutes
    // later: the queue is sent (by the shell's periodic sync or a refresh),
    // and the page shows the job as the service made it. (The program's
    // clock is moved past the pause it keeps after a failure, the longest
    // back-off of a write and the shell's next sync, rather than the walk
    // waiting them out.)
    service.down = false;
    w.clock.moveOn(rt::seconds(6 * 60));
    const bool replayed = w.waitFor([&] {
        if (w.app->desk().waiting() == 0 && w.textOf(QStringLiteral("job-summary")).contains(QStringLiteral("J-1077"))) return true;
        EXPECT_TRUE(w.pressKey(QStringLiteral("job-summary"), Qt::Key_F5));
        w.waitFor([&] { return w.textOf(QStringLiteral("job-summary")).contains(QStringLiteral("J-1077")); }, 3000);
        return false;
    }, 60000);
    if (!replayed) shot("no-replay");
    ASSERT_TRUE(replayed) << w.app->desk().waiting() << " " << w.textOf(QStringLiteral("job-summary")).toStdString() << "\n"
                          << service.seen.join(u'\n').toStdString();
    ASSERT_EQ(service.takes.size(), 1u) << "the take-in reached the service once";
    EXPECT_EQ(TakeInService::text(service.takes[0], "car", ""), "Kia Rio");
    EXPECT_EQ(TakeInService::text(service.takes[0], "name", ""), "Ali Hassan");
    EXPECT_EQ(TakeInService::text(service.takes[0], "complaint", ""), "Squeak when braking");
    ASSERT_EQ(service.lines.size(), 2u) << "each line once";
    EXPECT_EQ(TakeInService::text(service.lines[0], "name", ""), "Brake pads fitting");
    EXPECT_EQ(TakeInService::text(service.lines[1], "name", ""), "Brake fluid change");
    ASSERT_EQ(service.pays.size(), 1u) << "the payment once";
    EXPECT_EQ(TakeInService::amount(service.pays[0]["amount"]), 23000.0);
    EXPECT_EQ(service.keys.size(), 4) << "the queued writes carry their keys";
    EXPECT_EQ(service.keys.removeDuplicates(), 0) << "no write was sent twice";
    EXPECT_TRUE(w.showsText(QStringLiteral("Brake fluid change")));
    shot("job-replayed");

    // The picture that could not go while offline is added on the job page.
    w.platform->pictures->nextBytes = TakeInService::picture();
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("dj-photo-gallery")); }));
    ASSERT_TRUE(w.clickUntil(QStringLiteral("dj-photo-gallery"), [&] { return w.visible(QStringLiteral("dj-stage-before")); }));
    shot("photo-stage");
    ASSERT_TRUE(w.click(QStringLiteral("dj-stage-before")));
    ASSERT_TRUE(w.waitFor([&] { return service.photos == 1 && w.shows(QStringLiteral("dj-photo-901")); })) << service.photos;

    // Live data from the adapter on the job: values picked, recorded, stopped.
    mer::sim::ElmSimulator sim(rt::Clock::system(), mer::sim::SimCar::can11());
    ASSERT_TRUE(sim.listen());
    w.scrollToEnd();
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("lv-start")) || w.visible(QStringLiteral("lv-retry")); }));
    if (w.visible(QStringLiteral("lv-retry"))) {
        // The card could not read the job's live data while offline: tried again.
        shot("live-card-offline");
        ASSERT_TRUE(w.clickUntil(QStringLiteral("lv-retry"), [&] { return w.visible(QStringLiteral("lv-start")); }));
    }
    ASSERT_TRUE(w.clickUntil(QStringLiteral("lv-start"), [&] { return w.visible(QStringLiteral("obd-host")); }));
    ASSERT_TRUE(w.type(QStringLiteral("obd-host"), mer::sim::ElmSimulator::host()));
    ASSERT_TRUE(w.type(QStringLiteral("obd-port"), QString::number(sim.port())));
    ASSERT_TRUE(w.click(QStringLiteral("obd-go")));
    const bool picked = w.waitFor([&] { return w.visible(QStringLiteral("lv-go")) && w.enabled(QStringLiteral("lv-go")); }, 60000);
    if (!picked) shot("no-values");
    ASSERT_TRUE(picked);
    shot("live-pick");
    ASSERT_TRUE(w.click(QStringLiteral("lv-go")));
    ASSERT_TRUE(w.waitFor([&] { return service.starts.size() == 1 && service.rows.size() >= 4 && w.visible(QStringLiteral("lv-stop")); }, 60000))
        << service.rows.size();
    shot("live-recording");
    ASSERT_TRUE(w.click(QStringLiteral("lv-stop")));
    ASSERT_TRUE(w.waitFor([&] { return service.ended; }, 30000));
    EXPECT_EQ(service.starts.size(), 1u);
    EXPECT_EQ(TakeInService::text(service.starts[0], "clientKey", "").size(), 36u);
    const std::size_t columns = service.starts[0]["columns"].size();
    ASSERT_GT(columns, 0u);
    qint64 lastT = -1;
    for (const auto& row : service.rows) {
        EXPECT_EQ(row.size(), columns + 1) << row.dump();
        EXPECT_GT(row[0].get<qint64>(), lastT) << "rows kept in time order, none twice";
        lastT = row[0].get<qint64>();
    }

    // Back on the job page the card draws the session's values.
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.waitFor([&] {
        if (w.visible(QStringLiteral("obd-host"))) w.back();  // the adapter page the recorder was opened from
        return w.visible(QStringLiteral("job-summary"));
    }));
    const QString firstValue = QStringLiteral("lv-now-") + QString::fromStdString(TakeInService::text(service.starts[0]["columns"][0], "id"));
    const bool drawn = w.waitFor([&] { return w.visible(firstValue) && w.visible(QStringLiteral("lv-stopped")); });
    w.scrollTo(QStringLiteral("job-live"));
    shot("live-chart");
    ASSERT_TRUE(drawn) << firstValue.toStdString();

    // The car is made ready and handed over.
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("to-ready")); }));
    ASSERT_TRUE(w.click(QStringLiteral("to-ready")));
    ASSERT_TRUE(w.waitFor([&] { return service.moves.size() == 1 && w.visible(QStringLiteral("tell-later")); }));
    ASSERT_TRUE(w.click(QStringLiteral("tell-later")));
    ASSERT_TRUE(w.waitFor([&] { return !w.shows(QStringLiteral("tell-sheet")); }));
    ASSERT_TRUE(w.clickUntil(QStringLiteral("dj-next"), [&] { return w.visible(QStringLiteral("confirm-yes")); }));
    ASSERT_TRUE(w.click(QStringLiteral("confirm-yes")));
    ASSERT_TRUE(w.waitFor([&] { return service.moves.size() == 2 && !w.shows(QStringLiteral("confirm-yes")); }));
    EXPECT_EQ(TakeInService::text(service.moves[1], "to", ""), "delivered");
    w.scrollToEnd();
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("dj-give-back")) && !w.shows(QStringLiteral("dj-next")); }));
    shot("delivered");
    EXPECT_EQ(service.takes.size(), 1u);
    EXPECT_EQ(service.lines.size(), 2u);
    EXPECT_EQ(service.pays.size(), 1u);
    w.close();
}

TEST(JobFlowOnX, OfflineTakeInLiveDataAndDeliveryInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        offlineWalk(QStringLiteral("en"));
        offlineWalk(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("JobFlowOnX.OfflineTakeInLiveDataAndDeliveryInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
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
