// The workshop's customers from end to end in a real window on an X server
// (an Xvfb this test starts itself): the real program's root, with a fresh
// home folder, over the real HTTP client against a loopback workshop
// service. A manager of a verified workshop in workshop mode opens the
// customers tab from the shell, adds a customer by typing into the real
// fields, lands on the new customer's page, goes back to the list (which
// now holds the customer) and searches the repair history by a plate.
// Screenshots of each step in English and Arabic (customers-e2e-*.png in the
// test's build folder).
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
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/scaffold.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace shop_customers_e2e {

using mtest::RecordedRequest;
using mtest::ScriptedReply;

ScriptedReply jsonReply(const rt::Json& body, int status = 200) {
    ScriptedReply r = ScriptedReply::ok(QByteArray::fromStdString(body.dump()), "application/json");
    r.status = status;
    return r;
}

// One workshop and its customers, kept in memory; a customer added is
// listed from then on.
class PeopleService {
public:
    PeopleService() {
        server.setHandler([this](const RecordedRequest& r) { return answer(r); });
    }
    mtest::LoopbackHttpServer server;
    std::vector<rt::Json> added;
    QStringList historyAsked;

    // The manager of the verified workshop 7.
    static rt::Json staff() {
        return {{"id", "boss-1"},
                {"isGuest", false},
                {"shop", {{"id", 7}, {"name", "Karim Motors"}, {"status", "verified"}, {"type", "workshop"}, {"role", "owner"}, {"may", {"money", "jobs", "work"}}}}};
    }

private:
    rt::Json people() const {
        rt::Json list = rt::Json::array({{{"id", 3}, {"name", "Ali Hassan"}, {"phone", "07701234567"}, {"linked", true}, {"cars", {{{"id", 31}, {"name", "Kia Rio 2019"}}}}}});
        for (const rt::Json& p : added) list.push_back(p);
        return list;
    }
    std::optional<ScriptedReply> answer(const RecordedRequest& r) {
        const QString line = QString::fromLatin1(r.method + ' ' + r.path());
        if (line == u"POST /api/v1/devices/register") return jsonReply({{"token", "t1"}, {"user", staff()}});
        if (line == u"GET /api/v1/me") return jsonReply({{"user", staff()}});
        if (line == u"GET /api/v1/health") return jsonReply({{"ok", true}});
        if (line == u"GET /api/v1/shop") return jsonReply({{"counts", {{"inShop", 0}, {"ready", 0}, {"late", 0}}}, {"today", rt::Json::array()}});
        if (line == u"GET /api/v1/shop/jobs" || line == u"GET /api/v1/shop/cases") return jsonReply({{"data", rt::Json::array()}});
        if (line == u"GET /api/v1/shop/people") return jsonReply({{"data", people()}});
        if (line == u"POST /api/v1/shop/people") {
            rt::Json body = rt::Json::parse(r.body.toStdString());
            rt::Json person = {{"id", 9}, {"name", body.value("name", "")}, {"linked", false}, {"cars", rt::Json::array()}, {"rows", rt::Json::array()}};
            if (body.contains("phone")) person["phone"] = body["phone"];
            added.push_back(person);
            return jsonReply(person);
        }
        if (line == u"GET /api/v1/shop/people/9" && !added.empty()) return jsonReply(added.back());
        if (line == u"GET /api/v1/shop/history") {
            QString q = QUrlQuery(QUrl(QString::fromLatin1(r.target))).queryItemValue(QStringLiteral("q"), QUrl::FullyEncoded);
            historyAsked << QUrl::fromPercentEncoding(q.replace(u'+', u' ').toUtf8());
            return jsonReply({{"what", "plate"},
                              {"rows", rt::Json::array({{{"on", "2026-11-02"}, {"own", true}, {"car", "Kia Rio 2019"}, {"plate", "12345 B"}, {"km", 81000},
                                                         {"complaint", "Misfire"}, {"work", {{{"name", "Spark plugs"}, {"qty", 4}}}}}})}});
        }
        return std::nullopt;
    }
};

struct ProgramWindow : shop_window_test::ShopProgramWindow {
    ProgramWindow(PeopleService& service, const QString& lang)
        : ShopProgramWindow(service.server.url("").toString(), PeopleService::staff(), lang, "customers-e2e") {}
};

void walk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    PeopleService service;
    ProgramWindow w(service, lang);
    const auto shot = [&](const char* step) { w.shot(lang + u'-' + QString::fromLatin1(step)); };
    const bool shell = w.waitFor([&] { return w.shows("place-shell") && w.shows("nav-place-people"); });
    if (!shell) shot("00-not-shown");
    ASSERT_TRUE(shell);
    // The customers tab from the shell.
    ASSERT_TRUE(w.click("nav-place-people"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("person-3"); }));
    shot("01-customers");
    // The search focused from the keyboard shows the focus in its own border,
    // with no second box (the focus ring) round its line inside it.
    QLineEdit* q = mtest::window::lineEditAt(*w.host, w.find(QStringLiteral("people-q")));
    ASSERT_TRUE(q);
    q->setFocus(Qt::TabFocusReason);
    w.settle();
    const QWidget* ring = w.host->findChild<QWidget*>(QStringLiteral("focus-ring"));
    ASSERT_TRUE(ring);
    EXPECT_FALSE(ring->isVisible()) << "a box in a box";
    shot("01b-search-focused");
    q->clearFocus();
    w.settle();
    // Adding a customer by typing into the real fields.
    ASSERT_TRUE(w.click("people-add"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("add-name"); }));
    ASSERT_TRUE(w.type("add-name", QStringLiteral("Omar Khalid")));
    ASSERT_TRUE(w.type("add-phone", QStringLiteral("0780 111 2233")));
    shot("02-add");
    ASSERT_TRUE(w.click("add-save"));
    // The new customer's page.
    ASSERT_TRUE(w.waitFor([&] { return w.shows("person-card") && w.shows("person-invite"); }));
    ASSERT_EQ(service.added.size(), 1u);
    EXPECT_EQ(service.added[0]["name"], "Omar Khalid");
    EXPECT_EQ(service.added[0]["phone"], "0780 111 2233");
    EXPECT_EQ(mtest::window::textBelow(w.find(QStringLiteral("person-title"))), QStringLiteral("Omar Khalid"));
    shot("03-customer");
    // Back on the list, which now holds them.
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.waitFor([&] { return w.shows("person-9") && !w.shows("person-card"); }));
    shot("04-listed");
    // The repair history searched by a plate.
    ASSERT_TRUE(w.click("people-history"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("history-q"); }));
    ASSERT_TRUE(w.type("history-q", QStringLiteral("12345 B")));
    ASSERT_TRUE(w.submit("history-q"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("history-row-0"); }));
    EXPECT_EQ(service.historyAsked, QStringList{QStringLiteral("12345 B")});
    shot("05-history");
}

TEST(ShopCustomersOnX, AddACustomerOpenTheirPageAndSearchTheHistory) {
    if (QGuiApplication::platformName() == u"xcb") {
        walk(QStringLiteral("en"));
        walk(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("ShopCustomersOnX.AddACustomerOpenTheirPageAndSearchTheHistory"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace shop_customers_e2e
