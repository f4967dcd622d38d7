// The desk's office from end to end in a real window on an X server (an Xvfb
// this test starts itself), over the real HTTP client against a loopback
// desk service kept in memory: a customer's car added on their page, the
// invite to their app shared, their statement and repair history; a counter
// sale of three lines made while the service cannot be reached, seen waiting
// in the queue screen, then sent once it can and shown with its bill number,
// and its bill opened from the bill list with its number and lines;
// the reports for a week with a further page of repairs and the bills
// exported; the desk searched by name, plate and phone. The real program is
// started from its root for a staff member in workshop mode; the pages are
// reached through the workshop shell (its more tab's tiles, its queue
// banner) and the pages they open, by clicking. Screenshots of each step in
// English and Arabic (office-e2e-*.png in the test's build folder).
#include "lib/core/desk/offline/offline.h"
#include "lib/ui/desk/office/office_search_screen.h"
#include "lib/ui/desk/office/people_screens.h"
#include "lib/ui/desk/office/reports_screen.h"
#include "lib/ui/desk/office/sale_till.h"
#include "lib/ui/desk/office/sync_screen.h"
#include "tests/support/xvfb.h"
#include "tests/ui/desk/desk_window.h"

#include <QGuiApplication>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace office_e2e_cases {

using desktest::DeskWindow;
using mtest::RecordedRequest;
using mtest::ScriptedReply;

using desktest::json;

// One workshop's office kept in memory: a customer with their cars, sales,
// the reports of a month and the desk-wide search. While `down` every request
// is dropped as it arrives, as when the service cannot be reached.
class OfficeService {
public:
    OfficeService() {
        server.setHandler([this](const RecordedRequest& r) { return answer(r); });
    }

    mtest::LoopbackHttpServer server;
    bool down = false;
    rt::Json cars = rt::Json::array({{{"id", 31}, {"name", "Kia Rio"}, {"label", "Kia Rio 2019"}, {"plate", "45123"}, {"km", 120000}}});
    std::vector<rt::Json> sales;
    QStringList reportQueries, pageQueries, exports, finds;
    int invites = 0;
    rt::Json staff = desktest::staffMember({"sell", "money", "jobs", "reports", "work"});

private:
    rt::Json person() const {
        return {{"id", 4},          {"kind", "customer"}, {"name", "Ali Hassan"}, {"phone", "07701234567"},
                {"balance", {{"IQD", 250000}}}, {"accounts", {"cash", "card"}}, {"cars", cars},
                {"payments", rt::Json::array()}, {"docs", rt::Json::array()}, {"app", {{"linked", false}}}};
    }
    static rt::Json report() {
        return rt::parseJson(R"({"from":"2026-12-11","to":"2026-12-17","before":{"from":"2026-12-04","to":"2026-12-10"},
          "currencies":[{"currency":"IQD","sales":750000,"cost":450000,"gross":300000,"spent":50000,"net":250000,"labor":250000,
            "parts":500000,"in":700000,"out":50000,"count":6,"jobs":3,"laborShare":33,"partsShare":67,"daysAvg":2,"daysMax":4,
            "expenses":[{"category":"power","amount":50000}],"byTech":[{"name":"Omar","cars":3,"days":2,"labor":250000}],
            "top":[{"name":"Oil filter","qty":5,"sales":45000,"profit":15000}],
            "days":[{"day":"2026-12-15","total":250000},{"day":"2026-12-16","total":500000}],
            "jobsList":{"data":[{"id":31,"no":"J-31","car":"Kia Rio","name":"Ali Hassan","closedOn":"2026-12-16","days":2,
                                 "total":250000,"cost":150000,"profit":100000}],"page":1,"total":2,"more":true}}],
          "owed":[{"currency":"IQD","amount":250000}],"owe":[]})");
    }

    // Sale `i` as its bill: the lines as they were sent, priced in dinars.
    rt::Json bill(std::size_t i) const {
        const rt::Json& sale = sales[i];
        rt::Json lines = rt::Json::array();
        double total = 0;
        qint64 lineId = 1;
        const auto number = [](const rt::Json& v, double none) {
            return v.is_string() ? QString::fromStdString(v.get<std::string>()).remove(u',').toDouble() : none;
        };
        for (const rt::Json& l : sale["lines"]) {
            const double qty = number(l.value("qty", rt::Json()), 1), price = number(l.value("price", rt::Json()), 0);
            lines.push_back({{"id", lineId++}, {"name", l.value("name", "")}, {"qty", qty}, {"total", qty * price}});
            total += qty * price;
        }
        const qint64 id = 501 + qint64(i);
        // A sale to a name the workshop knows is that customer's.
        const bool known = sale.value("name", "") == "Ali Hassan" || sale.value("contact_id", 0) == 4;
        return {{"contact", known ? rt::Json{{"id", 4}, {"name", "Ali Hassan"}, {"phone", "07701234567"}} : rt::Json()},
                {"id", id}, {"no", "S-" + std::to_string(i + 1)}, {"kind", "sale"}, {"status", "open"}, {"currency", "IQD"},
                {"name", sale.value("name", "")}, {"total", total}, {"paid", 0}, {"left", total}, {"lines", lines}, {"after", rt::Json::array()}};
    }

    std::optional<ScriptedReply> answer(const RecordedRequest& r) {
        if (down) return ScriptedReply::dropAfterRequest();
        const QByteArray path = r.path();
        const QString line = QString::fromLatin1(r.method + ' ' + path);
        const QUrlQuery q(QUrl(QString::fromLatin1(r.target)));
        const rt::Json body = r.body.isEmpty() ? rt::Json() : rt::Json::parse(r.body.toStdString());
        if (auto shell = desktest::shellAnswer(r, staff)) return shell;
        if (line == u"GET /api/v1/shop/contacts/4") return json(person());
        if (line == u"POST /api/v1/shop/contacts/4/cars") {
            rt::Json car = body;
            car["id"] = 32 + int(cars.size());
            car["label"] = body.value("name", "");
            cars.push_back(car);
            return json(person());
        }
        if (line == u"POST /api/v1/shop/people/4/invite") {
            ++invites;
            return json({{"text", "Ali, tie your car to Hadi Garage: https://example.test/i/4"}, {"url", "https://example.test/i/4"}});
        }
        if (line == u"GET /api/v1/shop/contacts/4/statement")
            return json({{"currency", "IQD"}, {"name", "Ali Hassan"}, {"opening", 0}, {"end", 250000},
                         {"rows", {{{"what", "Bill J-31"}, {"at", "2026-12-16T10:00:00Z"}, {"n", 250000}, {"after", 250000}}}}});
        if (line == u"GET /api/v1/shop/contacts/4/history")
            return json({{"rows", {{{"on", "2026-12-16"}, {"own", true}, {"car", "Kia Rio"}, {"plate", "45123"}, {"complaint", "Squeak"},
                                    {"work", {{{"name", "Front pads"}, {"qty", 1}}}}, {"docId", 31}},
                                   {{"on", "2026-06-02"}, {"shop", "Star Garage"}, {"car", "Kia Rio"}}}}});
        if (line == u"GET /api/v1/shop/sell") return json({{"accounts", {"cash", "card"}}, {"currencies", {"IQD", "USD"}}, {"rate", 1480}});
        if (line == u"POST /api/v1/shop/sell") {
            sales.push_back(body);
            const std::string no = "S-" + std::to_string(sales.size());
            return json({{"id", 500 + int(sales.size())}, {"no", no}, {"kind", "sale"}, {"currency", body.value("currency", "IQD")}});
        }
        if (line == u"GET /api/v1/shop/docs") {
            rt::Json data = rt::Json::array();
            for (std::size_t i = sales.size(); i-- > 0;) {
                rt::Json row = bill(i);
                row.erase("lines");
                data.push_back(row);
            }
            return json({{"data", data}});
        }
        if (r.method == "GET" && path.startsWith("/api/v1/shop/docs/")) {
            const qint64 id = path.mid(18).toLongLong();
            if (id > 500 && id <= 500 + qint64(sales.size())) return json(bill(std::size_t(id - 501)));
        }
        if (line == u"GET /api/v1/shop/reports") {
            reportQueries << q.toString();
            return json(report());
        }
        if (line == u"GET /api/v1/shop/reports/jobs") {
            pageQueries << q.toString();
            return json({{"data", {{{"id", 35}, {"no", "J-35"}, {"car", "Toyota Corolla"}, {"days", 1}, {"total", 90000}, {"cost", 95000},
                                    {"profit", -5000}, {"blind", true}}}},
                         {"page", 2},
                         {"total", 2},
                         {"more", false}});
        }
        if (line == u"GET /api/v1/shop/reports/export") {
            exports << q.toString();
            return ScriptedReply::ok("no,total\nJ-31,250000\n", "text/csv");
        }
        if (line == u"GET /api/v1/shop/find") {
            const QString text = q.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
            finds << text;
            rt::Json data = rt::Json::array();
            const rt::Json p = person();
            if (QStringLiteral("Ali Hassan 07701234567").contains(text, Qt::CaseInsensitive))
                data.push_back({{"kind", "customer"}, {"id", 4}, {"name", "Ali Hassan"}, {"sub", "07701234567"}});
            for (const rt::Json& c : cars)
                if (QString::fromStdString(c.value("plate", "")).contains(text) && !text.isEmpty())
                    data.push_back({{"kind", "car"}, {"id", c["id"]}, {"name", c.value("label", "")}, {"sub", c.value("plate", "")}, {"contactId", 4}});
            return json({{"data", data}});
        }
        return std::nullopt;
    }
};

void officeFlows(const QString& lang) {
    OfficeService office;
    DeskWindow w(office.server, QStringLiteral("office-e2e"), desktest::Staff{.user = office.staff, .lang = lang});
    const auto shot = [&](const char* step) { w.shot(lang + u'-' + QString::fromLatin1(step)); };

    // The program from its root: the workshop shell of the signed-in staff member.
    w.openProgram();
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("place-title")); }));
    shot("00-shell");

    // The desk searched by name; the customer's page opened from the hit.
    ASSERT_TRUE(w.tile(QStringLiteral("more-search")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("find-q")); }));
    ASSERT_TRUE(w.type(QStringLiteral("find-q"), QStringLiteral("Ali"), true));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("find-customer-4")); }));
    shot("01-search-name");
    ASSERT_TRUE(w.click(QStringLiteral("find-customer-4")));

    // The customer's page: a second car added through its form.
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-car-31")); }));
    shot("02-contact");
    ASSERT_TRUE(w.click(QStringLiteral("dj-car-add")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-car-ok")); }));
    ASSERT_TRUE(w.type(QStringLiteral("dj-car-name"), QStringLiteral("Toyota Corolla")));
    ASSERT_TRUE(w.type(QStringLiteral("dj-car-plate"), QStringLiteral("77 A 4411")));
    shot("03-car-form");
    ASSERT_TRUE(w.click(QStringLiteral("dj-car-ok")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-car-33")) && !w.shows(QStringLiteral("dj-car-ok")); }));
    EXPECT_EQ(office.cars.size(), 2u);

    // The invite to their app goes to the share sheet as a text.
    ASSERT_TRUE(w.click(QStringLiteral("dj-invite")));
    ASSERT_TRUE(w.waitFor([&] { return !w.platform->share->texts.isEmpty(); }));
    EXPECT_TRUE(w.platform->share->texts[0].contains(QStringLiteral("https://example.test/i/4")));
    EXPECT_EQ(office.invites, 1);

    // Their statement in dinars, then their repair history.
    ASSERT_TRUE(w.click(QStringLiteral("dj-statement-IQD")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-statement-end")); }));
    EXPECT_TRUE(w.textOf(QStringLiteral("dj-statement-end")).contains(QStringLiteral("250,000")));
    shot("04-statement");
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("dj-history")); }));
    ASSERT_TRUE(w.click(QStringLiteral("dj-history")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-history-1")); }));
    EXPECT_TRUE(w.textOf(QStringLiteral("dj-history-1")).contains(QStringLiteral("Star Garage")));
    shot("05-history");

    // Back on the search: by the new car's plate, then by phone.
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("find-q")); }));
    ASSERT_TRUE(w.type(QStringLiteral("find-q"), QStringLiteral("4411"), true));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("find-car-33")); }));
    EXPECT_FALSE(w.shows(QStringLiteral("find-customer-4")));
    shot("06-search-plate");
    ASSERT_TRUE(w.type(QStringLiteral("find-q"), QStringLiteral("0770123"), true));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("find-customer-4")); }));
    shot("07-search-phone");

    // A counter sale of three lines while the service cannot be reached.
    ASSERT_TRUE(w.toShell());
    ASSERT_TRUE(w.tile(QStringLiteral("more-sell")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-till-labor")); }));
    office.down = true;
    ASSERT_TRUE(w.click(QStringLiteral("dj-till-labor")));
    ASSERT_TRUE(w.click(QStringLiteral("dj-till-item")));
    ASSERT_TRUE(w.click(QStringLiteral("dj-till-item")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-till-line-name-2")); }));
    const std::vector<std::pair<const char*, const char*>> lines{{"Brake pads fitting", "15,000"}, {"Front brake pads", "22,500"}, {"Brake fluid", "4750"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString n = QString::number(i);
        ASSERT_TRUE(w.type(QStringLiteral("dj-till-line-name-") + n, QString::fromLatin1(lines[i].first)));
        ASSERT_TRUE(w.type(QStringLiteral("dj-till-line-price-") + n, QString::fromLatin1(lines[i].second)));
    }
    ASSERT_TRUE(w.type(QStringLiteral("dj-till-name"), QStringLiteral("Ali Hassan")));
    shot("08-sale");
    ASSERT_TRUE(w.click(QStringLiteral("dj-till-save")));
    // Kept in the desk's queue with a provisional answer.
    const bool kept = w.waitFor([&] { return w.app->desk().waiting() == 1; });
    shot("09-sale-kept");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(office.sales.empty());

    // The shell's banner says it waits and opens the queue screen; back
    // online, it is sent once and shows its bill number.
    ASSERT_TRUE(w.toShell());
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("desk-sync-banner")); }));
    shot("10-banner");
    {
        // The banner is as wide as the page's column under it: it starts
        // where the page's cards start and is no wider than their column
        // (the list's scroll bar aside).
        QWidget* banner = w.shownView(QStringLiteral("desk-sync-banner"));
        QWidget* card = w.shownView(QStringLiteral("more-docs"));
        ASSERT_TRUE(banner && card);
        const QRect b(banner->mapTo(banner->window(), QPoint(0, 0)), banner->size());
        const QRect c(card->mapTo(card->window(), QPoint(0, 0)), card->size());
        const bool rtl = lang == u"ar";
        EXPECT_EQ(rtl ? b.right() : b.left(), rtl ? c.right() : c.left());
        EXPECT_LE(b.width(), c.width() + 16);
    }
    ASSERT_TRUE(w.click(QStringLiteral("desk-sync-banner")));
    ASSERT_TRUE(w.waitFor([&] { return !w.keyStarting(QStringLiteral("sync-waiting-")).isEmpty(); }));
    shot("11-queue-waiting");
    office.down = false;
    ASSERT_TRUE(w.click(QStringLiteral("sync-now")));
    ASSERT_TRUE(w.waitFor([&] { return !w.keyStarting(QStringLiteral("sync-sent-")).isEmpty(); }));
    EXPECT_TRUE(w.keyStarting(QStringLiteral("sync-waiting-")).isEmpty());
    ASSERT_EQ(office.sales.size(), 1u);
    EXPECT_EQ(office.sales[0]["lines"].size(), 3u);
    EXPECT_EQ(office.sales[0]["lines"][1]["price"], "22,500");
    EXPECT_TRUE(w.textOf(w.keyStarting(QStringLiteral("sync-sent-"))).contains(QStringLiteral("S-1")));
    shot("12-queue-sent");

    // The sale's bill opened from the bill list: its number and its three lines.
    ASSERT_TRUE(w.toShell());
    ASSERT_TRUE(w.tile(QStringLiteral("more-docs")));
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("dj-doc-501")); }));
    EXPECT_TRUE(w.textOf(QStringLiteral("dj-doc-what-501")).contains(QStringLiteral("S-1"))) << w.textOf(QStringLiteral("dj-doc-what-501")).toStdString();
    shot("12b-bills");
    ASSERT_TRUE(w.clickUntil(QStringLiteral("dj-doc-501"), [&] { return w.visible(QStringLiteral("dj-doc-lines")); }));
    EXPECT_TRUE(w.textOf(QStringLiteral("dj-doc-title")).contains(QStringLiteral("S-1"))) << w.textOf(QStringLiteral("dj-doc-title")).toStdString();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString key = QStringLiteral("dj-doc-line-") + QString::number(i + 1);
        const QString text = w.textOf(key);
        EXPECT_TRUE(text.contains(QString::fromLatin1(lines[i].first))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(lines[i].second).remove(u',').right(3))) << text.toStdString();
    }
    EXPECT_FALSE(w.shows(QStringLiteral("dj-doc-line-4")));
    EXPECT_TRUE(w.textOf(QStringLiteral("dj-doc-contact")).contains(QStringLiteral("Ali Hassan"))) << w.textOf(QStringLiteral("dj-doc-contact")).toStdString();
    EXPECT_TRUE(w.textOf(QStringLiteral("dj-doc-total")).contains(QStringLiteral("42,250"))) << w.textOf(QStringLiteral("dj-doc-total")).toStdString();
    shot("12c-bill");

    // The reports: a week, a further page of repairs, the bills exported.
    ASSERT_TRUE(w.toShell());
    ASSERT_TRUE(w.tile(QStringLiteral("more-reports")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("rep-iqd-sales")); }));
    ASSERT_TRUE(w.click(QStringLiteral("rep-span-week")));
    // The repairs close the page: the list is scrolled to its end to reach "Show more".
    ASSERT_TRUE(w.waitFor([&] {
        if (office.reportQueries.size() == 2) w.scrollToEnd();
        return office.reportQueries.size() == 2 && w.shows(QStringLiteral("rep-iqd-more"));
    }));
    EXPECT_EQ(office.reportQueries.back(), QStringLiteral("span=week"));
    ASSERT_TRUE(w.clickUntil(QStringLiteral("rep-iqd-more"), [&] { return !office.pageQueries.isEmpty(); }));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("rep-job-35")); }));
    EXPECT_EQ(office.pageQueries, QStringList{QStringLiteral("currency=IQD&page=2&span=week")});
    w.settle(40);
    shot("13-reports");
    ASSERT_TRUE(w.click(QStringLiteral("rep-export")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("rep-export-docs")); }));
    ASSERT_TRUE(w.click(QStringLiteral("rep-export-docs")));
    ASSERT_TRUE(w.waitFor([&] { return !w.platform->share->files.empty(); }));
    EXPECT_EQ(w.platform->share->files[0].name, QStringLiteral("mervane-docs-2026-12-11.csv"));
    EXPECT_EQ(office.exports, QStringList{QStringLiteral("span=week&what=docs")});
    w.close();
}

TEST(OfficeOnX, ContactSaleQueueReportsAndSearchInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        officeFlows(QStringLiteral("en"));
        officeFlows(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("OfficeOnX.ContactSaleQueueReportsAndSearchInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace office_e2e_cases
