// The sample service that the real-window walks and tools/try.sh talk to:
// it keeps what it is given, answers each call the screens make in the shape
// the program reads (every answer below goes through the program's own
// readers), filters and searches as asked, and holds one sample whose
// figures agree from screen to screen, in the five languages.
#include "lib/core/carlog/car_history.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/desk/bills.h"
#include "lib/core/desk/jobs.h"
#include "lib/core/desk/office.h"
#include "lib/core/desk/stock.h"
#include "lib/core/records/passport.h"
#include "lib/core/workshop/lenient.h"
#include "lib/core/workshop/shop_links.h"
#include "tests/support/sample_service.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace sample_service_test {
namespace {

using mtest::SampleService;

// One request to the service as the program sends it, and the JSON it answers.
struct Asker {
    SampleService& service;
    QString lang = QStringLiteral("en");

    rt::HttpResponse send(QByteArray method, const QString& pathAndQuery, const QString& who, rt::Json body = rt::Json(), QByteArray key = {}) const {
        rt::HttpRequest r;
        r.method = std::move(method);
        r.url = QUrl(service.baseUrl() + QStringLiteral("/api/v1") + pathAndQuery);
        r.headers.append({"Accept-Language", lang.toLatin1()});
        r.headers.append({"Authorization", "Bearer " + SampleService::tokenOf(who).toLatin1()});
        if (!key.isEmpty()) r.headers.append({"Idempotency-Key", key});
        if (!body.is_null()) r.body = QByteArray::fromStdString(body.dump());
        return service.answer(r).response;
    }
    rt::Json json(QByteArray method, const QString& pathAndQuery, const QString& who, rt::Json body = rt::Json(), QByteArray key = {}) const {
        const rt::HttpResponse a = send(std::move(method), pathAndQuery, who, std::move(body), std::move(key));
        EXPECT_LT(a.status, 300) << pathAndQuery.toStdString() << ": " << a.body.toStdString();
        return rt::tryParseJson(a.body).value_or(rt::Json());
    }
    rt::Json owner(QByteArray method, const QString& path, rt::Json body = rt::Json()) const { return json(std::move(method), path, QStringLiteral("owner"), std::move(body)); }
    // The "data" list of a read, as a value of its own.
    rt::Json ownerList(const QString& path) const { return owner("GET", path).value("data", rt::Json::array()); }
    rt::Json shopList(const QString& path) const { return shop("GET", path).value("data", rt::Json::array()); }
    rt::Json shop(QByteArray method, const QString& path, rt::Json body = rt::Json(), QByteArray key = {}) const {
        return json(std::move(method), path, QStringLiteral("workshop"), std::move(body), std::move(key));
    }
};

QString today(qint64 days = 0) { return QDate::currentDate().addDays(days).toString(Qt::ISODate); }

std::vector<qint64> idsOf(const mer::ItemsPage& page) {
    std::vector<qint64> out;
    for (const mer::ShopItem& i : page.data) out.push_back(i.id);
    return out;
}

// The service takes only the sample sign-ins.
TEST(SampleService, SignsInOnlyTheSampleUsers) {
    SampleService service;
    const Asker ask{service};
    for (const mtest::SampleSignIn& s : mtest::sampleSignIns()) {
        const rt::HttpResponse ok = ask.send("POST", QStringLiteral("/auth/login"), QString(), {{"email", s.email.toStdString()}, {"password", s.password.toStdString()}});
        EXPECT_EQ(ok.status, 200) << s.email.toStdString();
        EXPECT_EQ(rt::tryParseJson(ok.body).value_or(rt::Json())["token"], SampleService::tokenOf(s.who).toStdString());
        const rt::HttpResponse wrong = ask.send("POST", QStringLiteral("/auth/login"), QString(), {{"email", s.email.toStdString()}, {"password", "guess"}});
        EXPECT_EQ(wrong.status, 401) << s.email.toStdString();
    }
    EXPECT_TRUE(service.unanswered().empty());
}

// What the owner writes is what the next fetch brings back: a fuel fill, a
// paper, a service record, a car-book entry, a log entry, a custom reminder.
TEST(SampleService, KeepsWhatTheOwnerWritesUntilTheNextFetchAndBeyond) {
    SampleService service;
    const Asker ask{service};
    mer::Expense fill;
    fill.spentOn = today();
    fill.category = QStringLiteral("fuel");
    fill.amount = mer::Num(qint64(42000));
    fill.currency = QStringLiteral("IQD");
    fill.odometerKm = 61700;
    fill.liters = mer::Num(qint64(38));
    fill.fullTank = true;
    fill.station = QStringLiteral("Karrada North");
    const rt::Json put = ask.owner("PUT", QStringLiteral("/vehicles/v1/expenses/fill-new"), fill.toBody());
    EXPECT_EQ(mer::Expense::fromJson(put).id, QStringLiteral("fill-new")) << "the answer carries the id, so the program keeps it";
    bool kept = false;
    for (const rt::Json& e : ask.ownerList(QStringLiteral("/vehicles/v1/expenses")))
        if (mer::Expense::fromJson(e).id == u"fill-new") kept = mer::Expense::fromJson(e).liters == mer::Num(qint64(38));
    EXPECT_TRUE(kept) << "the fuel fill is in the list";

    mer::CarDocument paper;
    paper.kind = QStringLiteral("inspection");
    paper.number = QStringLiteral("T-55");
    paper.expiresOn = today(90);
    ask.owner("PUT", QStringLiteral("/vehicles/v1/documents/paper-new"), paper.toBody());
    std::set<QString> papers;
    for (const rt::Json& d : ask.ownerList(QStringLiteral("/vehicles/v1/documents"))) papers.insert(mer::CarDocument::fromJson(d).id);
    EXPECT_TRUE(papers.count(QStringLiteral("paper-new")));
    EXPECT_TRUE(papers.count(QStringLiteral("d1"))) << "the sample's own papers stay";

    // Paged collections: the new entry comes after the cursor the program holds.
    for (const char* coll : {"records", "log"}) {
        SCOPED_TRACE(coll);
        const QString base = QStringLiteral("/vehicles/v1/") + QString::fromLatin1(coll);
        const qint64 cursor = ask.owner("GET", base + QStringLiteral("?after=0"))["cursor"].get<qint64>();
        ask.owner("PUT", base + QStringLiteral("/new-1"), {{"title", "Wheel alignment"}, {"performedOn", today().toStdString()}});
        const rt::Json page = ask.owner("GET", base + QStringLiteral("?after=%1").arg(cursor));
        ASSERT_EQ(page["data"].size(), 1u) << page.dump();
        EXPECT_EQ(page["data"][0]["id"], "new-1");
        EXPECT_GT(page["cursor"].get<qint64>(), cursor);
        EXPECT_EQ(ask.send("DELETE", base + QStringLiteral("/new-1"), QStringLiteral("owner")).status, 204);
        const rt::Json after = ask.owner("GET", base + QStringLiteral("?after=%1").arg(page["cursor"].get<qint64>()));
        ASSERT_EQ(after["data"].size(), 1u);
        EXPECT_TRUE(after["data"][0].contains("deletedAt")) << "a deletion reaches the program as a tombstone";
    }
    ask.owner("PUT", QStringLiteral("/vehicles/v1/entries/e-new"), {{"kind", "tyre"}, {"on", today().toStdString()}});
    EXPECT_EQ(ask.owner("GET", QStringLiteral("/vehicles/v1/entries"))["data"].size(), 1u);
    EXPECT_EQ(ask.send("DELETE", QStringLiteral("/vehicles/v1/entries/e-new"), QStringLiteral("owner")).status, 204);
    EXPECT_EQ(ask.send("DELETE", QStringLiteral("/vehicles/v1/entries/e-new"), QStringLiteral("owner")).status, 404);

    // A custom reminder, by distance.
    ask.owner("PUT", QStringLiteral("/vehicles/v1/reminders/custom-1"), {{"title", "Brake fluid"}, {"dueKm", 70000}});
    const mer::RemindersInfo info = mer::RemindersInfo::fromJson(ask.owner("GET", QStringLiteral("/vehicles/v1/reminders")));
    bool custom = false;
    for (const mer::Reminder& r : info.reminders)
        if (r.id == u"custom-1") custom = r.title == u"Brake fluid" && r.dueKm == 70000 && r.remainingKm == 70000 - 61700 && r.state == u"upcoming";
    EXPECT_TRUE(custom) << "the custom reminder counts from the odometer the fill raised";
    EXPECT_EQ(info.odometerKm, 61700);
    EXPECT_TRUE(service.unanswered().empty());
}

// The till entry the desk writes shows in the day's list and moves the balance.
TEST(SampleService, ATillEntryShowsInTheDayAndMovesTheBalance) {
    SampleService service;
    const Asker ask{service};
    const mer::TillDay before = mer::TillDay::of(ask.shop("GET", QStringLiteral("/shop/cash")));
    const rt::Json body = {{"kind", "expense"}, {"currency", "IQD"}, {"account", "cash"}, {"amount", "12,500"}, {"category", "power"}, {"note", "Generator"}};
    const mer::TillDay answered = mer::TillDay::of(ask.shop("POST", QStringLiteral("/shop/cash"), body, "till-key-1"));
    const mer::TillDay after = mer::TillDay::of(ask.shop("GET", QStringLiteral("/shop/cash")));
    for (const mer::TillDay* d : {&answered, &after}) {
        ASSERT_EQ(d->rows.size(), before.rows.size() + 1);
        EXPECT_EQ(d->rows.back().note, QStringLiteral("Generator"));
        EXPECT_EQ(d->rows.back().amount, 12500);
        EXPECT_FALSE(d->rows.back().way);
    }
    const auto cashIqd = [](const mer::TillDay& d) {
        for (const mer::TillAccount& a : d.accounts)
            if (a.account == u"cash" && a.currency == u"IQD") return a.now;
        return -1.0;
    };
    EXPECT_EQ(cashIqd(after), cashIqd(before) - 12500);
    // The same write sent again under its key changes nothing.
    ask.shop("POST", QStringLiteral("/shop/cash"), body, "till-key-1");
    EXPECT_EQ(mer::TillDay::of(ask.shop("GET", QStringLiteral("/shop/cash"))).rows.size(), after.rows.size());
    // Struck out: still listed, no longer counted.
    const mer::TillDay voided = mer::TillDay::of(ask.shop("POST", QStringLiteral("/shop/cash/%1/void").arg(after.rows.back().id)));
    EXPECT_TRUE(voided.rows.back().voided);
    EXPECT_EQ(cashIqd(voided), cashIqd(before));
}

// The stock list answers the search and the filter asked for.
TEST(SampleService, StockSearchAndFiltersAnswerWhatIsAsked) {
    SampleService service;
    const Asker ask{service};
    const struct {
        const char* query;
        std::vector<qint64> ids;
    } cases[] = {
        {"", {1, 2, 3, 4, 8, 9, 11}},
        {"?q=coil", {8}},
        {"?q=IC-1", {8}},
        {"?q=oil", {1, 2, 3, 8}},
        {"?q=oil%20filter", {1}},
        {"?q=OIL%20f", {1}},
        {"?show=low", {4, 9}},
        {"?show=minus", {9}},
        {"?show=labor", {2, 11}},
        {"?show=off", {10}},
        {"?q=plug&show=low", {4}},
        {"?q=nothing-like-it", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const mer::ItemsPage page = mer::ItemsPage::of(ask.shop("GET", QStringLiteral("/shop/items") + QString::fromLatin1(c.query)));
        EXPECT_EQ(idsOf(page), c.ids);
        EXPECT_EQ(page.low, 2) << "the low count beside the filter";
    }
    const rt::Json picked = ask.shop("GET", QStringLiteral("/shop/pick/items?q=brake"));
    ASSERT_EQ(picked["data"].size(), 1u);
    EXPECT_EQ(picked["data"][0]["id"], 9);
}

// A part added from the stock keeps the stock's name and price; the card's
// money follows, and the stock goes down.
TEST(SampleService, APartFromTheStockComesWithItsNameAndPrice) {
    SampleService service;
    const Asker ask{service};
    const mer::DeskJob before = mer::DeskJob::of(ask.shop("GET", QStringLiteral("/shop/jobs/5/card")));
    const rt::Json body = {{"kind", "part"}, {"item_id", 8}, {"technician_id", 4}, {"qty", "1"}};
    const mer::DeskJob job = mer::DeskJob::of(ask.shop("POST", QStringLiteral("/shop/jobs/5/lines"), body, "line-key-1"));
    ASSERT_EQ(job.lines.size(), before.lines.size() + 1);
    const mer::DeskLine& line = job.lines.back();
    EXPECT_EQ(line.name, QStringLiteral("Ignition coil"));
    EXPECT_EQ(line.price, 25000);
    EXPECT_EQ(line.total, 25000);
    EXPECT_EQ(line.technician, QStringLiteral("Sami"));
    ASSERT_TRUE(job.money && before.money);
    EXPECT_EQ(job.money->total, before.money->total + 25000);
    EXPECT_EQ(mer::ShopItem::of(ask.shop("GET", QStringLiteral("/shop/items/8"))).qty, 2);
    // Sent again under the same key: the first answer, not a second line.
    const mer::DeskJob again = mer::DeskJob::of(ask.shop("POST", QStringLiteral("/shop/jobs/5/lines"), body, "line-key-1"));
    EXPECT_EQ(again.lines.size(), job.lines.size());
    EXPECT_EQ(mer::DeskJob::of(ask.shop("GET", QStringLiteral("/shop/jobs/5/card"))).lines.size(), job.lines.size());
    // A price typed for the line wins over the stock's.
    const mer::DeskJob typed =
        mer::DeskJob::of(ask.shop("POST", QStringLiteral("/shop/jobs/5/lines"), {{"kind", "part"}, {"item_id", 4}, {"qty", "4"}, {"price", "2,750"}}));
    EXPECT_EQ(typed.lines.back().name, QStringLiteral("Spark plug"));
    EXPECT_EQ(typed.lines.back().total, 11000);
}

// Asking the customer to agree, the invites and the car's history answer.
TEST(SampleService, AsksTheCustomerInvitesAndLooksUpACarsHistory) {
    SampleService service;
    const Asker ask{service};
    const mer::DeskJob asked = mer::DeskJob::of(ask.shop("POST", QStringLiteral("/shop/jobs/5/ask")));
    ASSERT_TRUE(asked.money);
    EXPECT_TRUE(asked.money->askedAt.has_value());
    EXPECT_EQ(asked.status, QStringLiteral("approval"));
    EXPECT_TRUE(mer::DeskJob::of(ask.shop("GET", QStringLiteral("/shop/jobs/5/card"))).money->askedAt.has_value()) << "kept on the card";
    EXPECT_EQ(ask.send("POST", QStringLiteral("/shop/jobs/6/ask"), QStringLiteral("workshop")).status, 422) << "a job with no lines";

    // The car shared with the family: a code to join with.
    const rt::Json invite = ask.owner("POST", QStringLiteral("/vehicles/v1/invites"), rt::Json::object());
    EXPECT_EQ(invite.value("code", std::string()).size(), 8u) << invite.dump();
    const qint64 good = QDateTime::currentDateTimeUtc().secsTo(QDateTime::fromString(QString::fromStdString(invite.value("expiresAt", std::string())), Qt::ISODate));
    EXPECT_NEAR(double(good), 48.0 * 3600, 60.0) << "good for the 48 hours the sharing screen tells";
    EXPECT_EQ(ask.send("POST", QStringLiteral("/vehicle-invites/redeem"), QStringLiteral("owner"), {{"code", invite["code"]}}).status, 409) << "one's own car";

    // A workshop's invite to its customer, opened and taken by the owner.
    const rt::Json link = ask.shop("POST", QStringLiteral("/shop/people/3/invite"));
    const std::optional<QString> token = mer::shopInviteOf(QString::fromStdString(link.value("url", std::string())));
    ASSERT_TRUE(token) << link.dump();
    const rt::Json card = ask.owner("GET", QStringLiteral("/shop-invites/") + *token);
    EXPECT_EQ(card["card"], "Sara Ahmed");
    EXPECT_EQ(card["shop"]["name"], "Karim Motors");
    ask.owner("POST", QStringLiteral("/shop-invites/") + *token, {{"faults", true}, {"records", true}});
    EXPECT_EQ(ask.owner("GET", QStringLiteral("/me/shops"))["data"][0]["name"], "Karim Motors");
    EXPECT_EQ(ask.send("GET", QStringLiteral("/shop-invites/") + QString(40, u'x'), QStringLiteral("owner")).status, 404);

    // The history of the owner's own car, of a car nobody shares, of a VIN that cannot be.
    const mer::HistoryLookup own = mer::HistoryLookup::fromJson(ask.owner("POST", QStringLiteral("/car-history/lookup"), {{"vin", "4T1B11HK5JU123456"}}));
    EXPECT_TRUE(own.ok);
    ASSERT_EQ(own.owners.size(), 1u);
    ASSERT_TRUE(own.owners[0].records);
    EXPECT_EQ(own.owners[0].records->size(), 4u);
    EXPECT_EQ(own.owners[0].records->front().title, QStringLiteral("Coolant change")) << "newest first";
    const mer::HistoryLookup other = mer::HistoryLookup::fromJson(ask.owner("POST", QStringLiteral("/car-history/lookup"), {{"vin", "1HGCM82633A004352"}}));
    EXPECT_TRUE(other.ok);
    EXPECT_TRUE(other.owners.empty());
    const mer::HistoryLookup bad = mer::HistoryLookup::fromJson(ask.owner("POST", QStringLiteral("/car-history/lookup"), {{"vin", "4T1B11HK5JU12345O"}}));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.problem, QStringLiteral("letters"));
    // Sharing switched off: the lookup finds no owner to show.
    ask.owner("PUT", QStringLiteral("/vehicles/v1/history-share"), {{"on", false}, {"withRecords", false}});
    EXPECT_TRUE(mer::HistoryLookup::fromJson(ask.owner("POST", QStringLiteral("/car-history/lookup"), {{"vin", "4T1B11HK5JU123456"}})).owners.empty());
    EXPECT_TRUE(service.unanswered().empty());
}

// One sample, the same figures on every screen.
TEST(SampleService, TheSampleAgreesWithItselfFromScreenToScreen) {
    SampleService service;
    const Asker ask{service};
    // The home's takings are the money in on the till, per currency.
    const mer::TillDay till = mer::TillDay::of(ask.shop("GET", QStringLiteral("/shop/cash")));
    const mer::PlaceHome home = mer::PlaceHome::of(ask.shop("GET", QStringLiteral("/shop")));
    EXPECT_EQ(till.day, today());
    std::map<QString, double> in;
    for (const mer::TillRow& r : till.rows)
        if (r.way && !r.voided) in[r.currency] += r.amount;
    ASSERT_EQ(home.today.size(), in.size());
    for (const mer::DayTakings& t : home.today) EXPECT_EQ(t.total.toDouble(), in[t.currency]) << t.currency.toStdString();
    for (const mer::TillAccount& a : till.accounts)
        if (a.currency == u"USD") EXPECT_EQ(a.now, in[QStringLiteral("USD")]) << "the USD drawer holds today's USD takings";
    // A bill's payment on the till is in the bill's own currency and amount.
    for (const mer::TillRow& r : till.rows) {
        if (!r.docNo) continue;
        SCOPED_TRACE(r.docNo->toStdString());
        bool seen = false;
        for (const rt::Json& row : ask.shopList(QStringLiteral("/shop/docs"))) {
            const mer::DocRow d = mer::DocRow::of(row);
            if (d.no != *r.docNo) continue;
            seen = true;
            const mer::DeskDoc doc = mer::DeskDoc::of(ask.shop("GET", QStringLiteral("/shop/docs/%1").arg(d.id)));
            EXPECT_EQ(doc.row.currency, r.currency);
            EXPECT_EQ(doc.paid, r.amount);
            EXPECT_EQ(doc.row.total - doc.paid, doc.row.left.value_or(-1));
        }
        EXPECT_TRUE(seen) << "the bill of a till entry is in the bills";
    }
    // The job card's money is its lines'.
    for (const rt::Json& row : ask.shopList(QStringLiteral("/shop/jobs"))) {
        const mer::DeskJob job = mer::DeskJob::of(ask.shop("GET", QStringLiteral("/shop/jobs/%1/card").arg(row["id"].get<qint64>())));
        double sum = 0;
        for (const mer::DeskLine& l : job.lines) sum += l.total.value_or(0);
        ASSERT_TRUE(job.money);
        EXPECT_EQ(job.money->total, sum) << job.no.toStdString();
        EXPECT_EQ(row.value("total", -1.0), sum);
    }

    // The owner's reminders know the odometer; a paper's reminder comes from a
    // paper the owner has; what is upcoming lies ahead.
    const rt::Json cars = ask.owner("GET", QStringLiteral("/vehicles"));
    const mer::RemindersInfo info = mer::RemindersInfo::fromJson(ask.owner("GET", QStringLiteral("/vehicles/v1/reminders")));
    EXPECT_EQ(info.odometerKm, cars["data"][0]["odometerKm"].get<qint64>());
    std::map<QString, mer::CarDocument> papers;
    for (const rt::Json& d : ask.ownerList(QStringLiteral("/vehicles/v1/documents"))) {
        const mer::CarDocument doc = mer::CarDocument::fromJson(d);
        papers[doc.id] = doc;
    }
    bool insurance = false;
    for (const mer::Reminder& r : info.reminders) {
        SCOPED_TRACE(r.id.toStdString());
        if (r.state == u"upcoming" || r.state == u"due_soon") {
            if (r.dueOn) EXPECT_GE(*r.dueOn, today());
            if (r.remainingKm) EXPECT_GE(*r.remainingKm, 0);
        }
        if (r.remainingDays && r.dueOn) EXPECT_EQ(*r.remainingDays, QDate::currentDate().daysTo(QDate::fromString(*r.dueOn, Qt::ISODate)));
        if (r.key == u"paper:insurance") {
            insurance = true;
            ASSERT_TRUE(papers.count(r.id.mid(4))) << "the paper it comes from";
            EXPECT_EQ(papers[r.id.mid(4)].kind, QStringLiteral("insurance"));
            EXPECT_EQ(r.dueOn, papers[r.id.mid(4)].expiresOn);
        }
    }
    EXPECT_TRUE(insurance);
    // No fill reads more than the odometer.
    for (const rt::Json& e : ask.ownerList(QStringLiteral("/vehicles/v1/expenses"))) {
        const mer::Expense x = mer::Expense::fromJson(e);
        if (x.odometerKm) EXPECT_LE(*x.odometerKm, *info.odometerKm) << x.id.toStdString();
        EXPECT_LE(x.spentOn, today()) << x.id.toStdString();
    }
}

// Words the service gives come in each of the five languages.
TEST(SampleService, SpeaksEachOfTheFiveLanguages) {
    SampleService service;
    Asker ask{service};
    std::set<QString> titles, answers;
    for (const char* lang : {"ar", "ckb", "en", "es", "fr"}) {
        ask.lang = QString::fromLatin1(lang);
        const mer::RemindersInfo info = mer::RemindersInfo::fromJson(ask.owner("GET", QStringLiteral("/vehicles/v1/reminders")));
        for (const mer::Reminder& r : info.reminders)
            if (r.key == u"paper:insurance") titles.insert(r.title);
        answers.insert(QString::fromStdString(ask.owner("POST", QStringLiteral("/vehicles/v1/ai/ask"), {{"question", "?"}})["answer"].get<std::string>()));
    }
    EXPECT_EQ(titles, (std::set<QString>{QStringLiteral("Insurance"), QStringLiteral(u"التأمين"), QStringLiteral(u"بیمە"), QStringLiteral("Seguro"),
                                         QStringLiteral("Assurance")}));
    EXPECT_EQ(answers.size(), 5u);
    ask.lang = QStringLiteral("de");
    const mer::RemindersInfo german = mer::RemindersInfo::fromJson(ask.owner("GET", QStringLiteral("/vehicles/v1/reminders")));
    bool english = false;
    for (const mer::Reminder& r : german.reminders) english = english || r.title == u"Insurance";
    EXPECT_TRUE(english) << "another language gets English";
}

// Kept in a file, the state comes back at the next start; without one, a
// fresh sample.
TEST(SampleService, AStateKeptInAFileComesBackAtTheNextStart) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sample.json"));
    {
        SampleService first({.dataFile = file});
        const Asker ask{first};
        ask.owner("PUT", QStringLiteral("/vehicles/v1/documents/kept-paper"), {{"kind", "other"}, {"title", "Warranty card"}});
        ask.shop("POST", QStringLiteral("/shop/cash"), {{"kind", "put"}, {"currency", "USD"}, {"account", "cash"}, {"amount", "50"}});
    }
    ASSERT_TRUE(QFile::exists(file));
    SampleService again({.dataFile = file});
    const Asker ask{again};
    bool paper = false;
    for (const rt::Json& d : ask.ownerList(QStringLiteral("/vehicles/v1/documents"))) paper = paper || d["id"] == "kept-paper";
    EXPECT_TRUE(paper);
    EXPECT_EQ(mer::TillDay::of(ask.shop("GET", QStringLiteral("/shop/cash"))).rows.back().amount, 50);

    SampleService fresh;
    const Asker plain{fresh};
    for (const rt::Json& d : plain.ownerList(QStringLiteral("/vehicles/v1/documents"))) EXPECT_NE(d["id"], "kept-paper");

    QFile broken(dir.filePath(QStringLiteral("broken.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"not\": \"a state\"}");
    broken.close();
    EXPECT_THROW(SampleService({.dataFile = broken.fileName()}), std::runtime_error);
}

// The message a service's start fails with ("" when it started).
std::string startFailure(const QString& dataFile) {
    try {
        SampleService service({.dataFile = dataFile});
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One service at a time keeps a data file: a second one on it is refused at
// its start, naming the file, instead of writing over the first one's writes.
TEST(SampleServiceData, ASecondServiceOnTheSameFileIsRefused) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sample.json"));
    {
        SampleService first({.dataFile = file});
        const std::string refused = startFailure(file);
        EXPECT_NE(refused.find("in use by another sample service"), std::string::npos) << refused;
        EXPECT_NE(refused.find(file.toStdString()), std::string::npos) << refused;
        const Asker ask{first};
        ask.owner("PUT", QStringLiteral("/vehicles/v1/documents/kept"), {{"kind", "other"}});
    }
    SampleService after({.dataFile = file});
    bool kept = false;
    for (const rt::Json& d : Asker{after}.ownerList(QStringLiteral("/vehicles/v1/documents"))) kept = kept || d["id"] == "kept";
    EXPECT_TRUE(kept) << "once the first has stopped, the next one reads what it kept";
}

// What is not a data file of the service is refused at the start with a word
// that names the file and, for a kept state, the member at fault: a pipe or a
// device (which would hang the start or fill the memory), a member of the
// wrong type (which would crash a handler), a folder that is not there
// (which would keep nothing).
TEST(SampleServiceData, WhatIsNotADataFileIsRefusedByName) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.json"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& file : {fifo, zero}) {
        const std::string refused = startFailure(file);
        EXPECT_NE(refused.find(file.toStdString() + " is not a regular file"), std::string::npos) << refused;
    }

    // A state as the service writes it, with one member changed.
    QTemporaryDir kept;
    const QString good = kept.filePath(QStringLiteral("good.json"));
    { SampleService first({.dataFile = good}); }
    QFile read(good);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const rt::Json state = rt::parseJson(read.readAll());
    read.close();
    const struct {
        rt::Json::json_pointer at;
        rt::Json value;
        const char* said;
    } cases[] = {
        {rt::Json::json_pointer("/owner/cars"), 7, "\"owner.cars\" is number, not an object"},
        {rt::Json::json_pointer("/owner/cars/v1/records"), "none", "\"owner.cars.v1.records\" is string, not a list of objects"},
        {rt::Json::json_pointer("/shop/jobs/1"), 3, "\"shop.jobs\" is a list with entries that are not objects, not a list of objects"},
        {rt::Json::json_pointer("/shop/jobs/0/lines"), rt::Json::object(), "\"shop.jobs.0.lines\" is object, not a list of objects"},
        {rt::Json::json_pointer("/shop/cash"), rt::Json::array(), "\"shop.cash\" is array, not an object"},
        {rt::Json::json_pointer("/nextId"), "1001", "\"nextId\" is string, not an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        rt::Json changed = state;
        changed[c.at] = c.value;
        const QString file = kept.filePath(QStringLiteral("changed.json"));
        writeFile(file, QByteArray::fromStdString(changed.dump()));
        const std::string refused = startFailure(file);
        EXPECT_NE(refused.find("the data file " + file.toStdString()), std::string::npos) << refused;
        EXPECT_NE(refused.find(c.said), std::string::npos) << refused;
    }

    const QString nowhere = dir.filePath(QStringLiteral("no-such-folder/sample.json"));
    const std::string refused = startFailure(nowhere);
    EXPECT_NE(refused.find("its folder " + dir.filePath(QStringLiteral("no-such-folder")).toStdString() + " does not exist"), std::string::npos) << refused;
}

// A write the service cannot keep in its file is answered 500 and logged, and
// undone, so the program's next try finds the state as it was; once the file
// can be written again, the write goes through.
TEST(SampleServiceData, AWriteThatCannotBeKeptIsAnswered500AndUndone) {
    auto dir = std::make_unique<QTemporaryDir>();
    const QString folder = dir->path();
    SampleService service({.dataFile = dir->filePath(QStringLiteral("sample.json"))});
    std::vector<std::pair<QString, int>> logged;
    service.log = [&](const QString& line, int status) { logged.emplace_back(line, status); };
    const Asker ask{service};
    const auto papers = [&] {
        std::set<QString> ids;
        for (const rt::Json& d : ask.ownerList(QStringLiteral("/vehicles/v1/documents"))) ids.insert(QString::fromStdString(d.value("id", std::string())));
        return ids;
    };
    const std::set<QString> before = papers();
    dir.reset();  // the folder goes, and with it the file
    ASSERT_FALSE(QDir(folder).exists());
    const rt::HttpResponse failed = ask.send("PUT", QStringLiteral("/vehicles/v1/documents/lost"), QStringLiteral("owner"), {{"kind", "other"}});
    EXPECT_EQ(failed.status, 500);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), std::make_pair(QStringLiteral("PUT /vehicles/v1/documents/lost"), 500));
    ASSERT_FALSE(service.unanswered().empty());
    EXPECT_TRUE(service.unanswered().back().startsWith(QStringLiteral("PUT /vehicles/v1/documents/lost (not kept: "))) << service.unanswered().back().toStdString();
    EXPECT_EQ(papers(), before) << "the write was undone";

    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(ask.send("PUT", QStringLiteral("/vehicles/v1/documents/lost"), QStringLiteral("owner"), {{"kind", "other"}}).status, 200);
    EXPECT_TRUE(papers().count(QStringLiteral("lost")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/sample.json")));
    QDir(folder).removeRecursively();
}

// The service as a program: a port that cannot be is refused with a word;
// given none, it listens on the same port at every start.
TEST(SampleServiceProgram, RefusesAPortThatCannotBeAndListensOnAFixedOneByDefault) {
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../support/mervane_try_service"));
    if (!QFile::exists(program)) GTEST_SKIP() << "mervane_try_service is not built: " << program.toStdString();
    for (const char* port : {"70000", "abc", "-1", "", "12x"}) {
        SCOPED_TRACE(port);
        QProcess p;
        p.start(program, {QStringLiteral("--port"), QString::fromLatin1(port)});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_TRUE(p.readAllStandardError().contains("--port needs a number from 0 to 65535"));
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << "no address is printed";
    }
    QProcess unknown;
    unknown.start(program, {QStringLiteral("--prot"), QStringLiteral("80")});
    ASSERT_TRUE(unknown.waitForFinished(10000));
    EXPECT_NE(unknown.exitCode(), 0);

    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, mtest::kSamplePort)) GTEST_SKIP() << "the fixed port is taken on this machine";
    probe.close();
    QProcess p;
    p.start(program, {QStringLiteral("--quiet")});
    QByteArray out;
    QDeadlineTimer deadline(10000);
    while (!out.contains('\n') && !deadline.hasExpired() && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput();
    }
    p.terminate();
    p.waitForFinished(5000);
    EXPECT_TRUE(out.startsWith("url http://127.0.0.1:" + QByteArray::number(mtest::kSamplePort) + "\n")) << out.toStdString();
}

// The program says why it cannot start: a data file it cannot use, by file
// and member; a port in use, with the way round it; never one for the other.
TEST(SampleServiceProgram, SaysWhyItCannotStart) {
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../support/mervane_try_service"));
    if (!QFile::exists(program)) GTEST_SKIP() << "mervane_try_service is not built: " << program.toStdString();
    const auto failure = [&](const QStringList& args) {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 1);
        return QString::fromUtf8(p.readAllStandardError());
    };
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.json"));
    writeFile(bad, R"({"owner": {"cars": 7}, "shop": {}})");
    const QString said = failure({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), bad, QStringLiteral("--quiet")});
    EXPECT_TRUE(said.contains(bad + QStringLiteral(" cannot be used: \"owner.cars\" is number"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("in use"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("json.exception"))) << said.toStdString();

    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const QString busy = failure({QStringLiteral("--port"), QString::number(taken.serverPort()), QStringLiteral("--quiet")});
    EXPECT_TRUE(busy.contains(QStringLiteral("(is port %1 in use? --port 0 takes a free one)").arg(taken.serverPort()))) << busy.toStdString();
}

}  // namespace
}  // namespace sample_service_test
