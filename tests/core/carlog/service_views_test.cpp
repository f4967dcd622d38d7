// The shared figures (fetched at most once a day) and the car history calls:
// what they request, what they keep and how they read the answers.
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/car_history.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/carlog/shared_figures.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "tests/core/carlog/carlog_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;
using ctest::Reply;

struct Views : ::testing::Test {
    ctest::FakeService svc;
    mer::ApiClient api{ctest::configFor(svc)};
    mer::MemoryKvStore kv;
    rt::FakeClock clock;

    void answerFigures() {
        svc.on(u"GET /vehicles/v1/similar"_s, Reply::status_(200, rt::parseJson(R"({"fromKm":1000,"faults":[{"code":"P0420","owners":3},{"code":"P1"}]})")));
        svc.on(u"GET /vehicles/v1/prices"_s, Reply::status_(200, rt::parseJson(R"({"items":[]})")));
        svc.on(u"GET /vehicles/v1/stations"_s, Reply::status_(200, rt::parseJson(R"({"data":[{"name":"A","owners":3,"good":2},{"name":"B"}]})")));
        svc.on(u"GET /vehicles/v1/parts-life"_s, Reply::status_(200, rt::parseJson(R"({"data":[]})")));
    }
};

TEST_F(Views, SharedFiguresRefreshOncePerDay) {
    mer::SharedFiguresRepo figures(api, kv, clock);
    answerFigures();
    rt::waitFor(figures.refresh(u"v1"_s));
    EXPECT_EQ(svc.takeLog(), u"GET /vehicles/v1/similar, GET /vehicles/v1/prices, GET /vehicles/v1/stations, GET "
                             "/vehicles/v1/parts-life"_s);
    EXPECT_EQ(figures.similar(u"v1"_s).faults.size(), 1u);
    EXPECT_EQ(figures.similar(u"v1"_s).fromKm, 1000);
    ASSERT_EQ(figures.stations(u"v1"_s).size(), 1u);
    EXPECT_EQ(figures.stations(u"v1"_s)[0].good, 2);

    clock.advance(rt::hours(23));
    rt::waitFor(figures.refresh(u"v1"_s));
    EXPECT_EQ(svc.takeLog(), QString());
    clock.advance(rt::hours(1));
    answerFigures();
    svc.script[u"GET /vehicles/v1/stations"_s] = {Reply::status_(403)};
    rt::waitFor(figures.refresh(u"v1"_s));
    EXPECT_EQ(svc.log.size(), 4);
    EXPECT_TRUE(figures.stations(u"v1"_s).empty()) << "a refused set is left out";

    // A failed prices request keeps the earlier entry.
    svc.on(u"GET /vehicles/v1/prices"_s, Reply::fail(u"timeout"_s));
    const auto before = kv.getString(u"figures.v1"_s);
    EXPECT_EQ(ctest::outcome(figures.refresh(u"v1"_s, true)), u"NetworkException(timeout)"_s);
    EXPECT_EQ(kv.getString(u"figures.v1"_s), before);

    rt::waitFor(kv.setJson(u"figures.v1"_s, rt::parseJson(R"({"at":"yesterday"})")));
    svc.log.clear();
    answerFigures();
    rt::waitFor(figures.refresh(u"v1"_s));
    EXPECT_EQ(svc.log.size(), 4) << "an unreadable time refreshes";
    rt::waitFor(figures.drop(u"v1"_s));
    EXPECT_TRUE(figures.prices(u"v1"_s).isEmpty());
}

TEST_F(Views, CarHistoryRequestsAndReaders) {
    int runs = 0;
    mer::AuthedRun authed = [&runs](std::function<rt::Task<void>()> request) -> rt::Task<void> {
        ++runs;
        auto r = request();
        co_await std::move(r);
    };
    mer::CarHistoryApi history(api, authed);
    svc.on(u"PUT /vehicles/v%201/history-share"_s, Reply::status_(200, rt::parseJson(R"({"on":true,"accidents":[{"id":7,"repaired":"yes"}]})")));
    const auto share = rt::waitFor(history.setShare(u"v 1"_s, true, false));
    EXPECT_TRUE(share.on);
    ASSERT_EQ(share.accidents.size(), 1u);
    EXPECT_EQ(share.accidents[0].id, u"7"_s);
    EXPECT_EQ(share.accidents[0].photos, 0);
    EXPECT_FALSE(share.accidents[0].repaired);
    svc.on(u"PUT /vehicles/v%201/history-share"_s, Reply::status_(200, rt::Json::object()));
    EXPECT_FALSE(rt::waitFor(history.setShare(u"v 1"_s, false, true)).on);
    EXPECT_EQ(runs, 2);

    svc.on(u"POST /car-history/lookup"_s, Reply::status_(200, rt::parseJson(R"({
        "owners":[{"since":"2020","records":[]},{"since":"2021"}],
        "provider":{"rows":[{"odometer":12000,"lot":"L1","photos":["http://x/a.jpg","https://x/b.jpg"]}]}})")));
    const auto look = rt::waitFor(history.lookup(u"WBA123"_s));
    EXPECT_FALSE(look.ok);
    EXPECT_EQ(look.state, u"off"_s);
    ASSERT_EQ(look.owners.size(), 2u);
    EXPECT_TRUE(look.owners[0].records && look.owners[0].records->empty());
    EXPECT_FALSE(look.owners[1].records);
    ASSERT_EQ(look.rows.size(), 1u);
    EXPECT_FALSE(look.rows[0].field(u"odometer"_s));
    EXPECT_EQ(look.rows[0].field(u"lot"_s), u"L1"_s);
    EXPECT_EQ(look.rows[0].photos, QStringList({u"https://x/b.jpg"_s}));

    svc.on(u"DELETE /vehicles/v1/accidents/a%2F1/photos/2"_s, Reply::status_(200, rt::parseJson(R"({"id":"a/1","photos":2})")));
    EXPECT_EQ(rt::waitFor(history.deletePhoto(u"v1"_s, u"a/1"_s, 2)).photos, 2);
    svc.log.clear();
    EXPECT_THROW(rt::waitFor(history.deleteAccident(u"v1"_s, u".."_s)), std::invalid_argument);
    EXPECT_TRUE(svc.log.isEmpty());

    // The bodies as sent.
    struct Wire : rt::HttpClient {
        std::vector<QByteArray> bodies;
        rt::Task<rt::HttpResponse> send(rt::HttpRequest r) override {
            bodies.push_back(r.body);
            rt::HttpResponse a;
            a.status = 200;
            a.body = "{}";
            co_return a;
        }
    } wire;
    mer::ApiClient wired(ctest::configFor(wire));
    mer::CarHistoryApi h2(wired, mer::directRun());
    rt::waitFor(h2.setShare(u"v1"_s, false, true));
    rt::waitFor(h2.setShare(u"v1"_s, true, true));
    rt::waitFor(h2.saveAccident(u"v1"_s, u"a1"_s, std::nullopt, u"2025-01-01"_s, u"dent"_s, true));
    ASSERT_EQ(wire.bodies.size(), 3u);
    EXPECT_EQ(wire.bodies[0], R"({"on":false,"withRecords":true})");
    EXPECT_EQ(wire.bodies[1], R"({"on":true,"withRecords":true,"agree":true})");
    EXPECT_EQ(wire.bodies[2], R"({"happenedOn":"2025-01-01","damage":null,"repaired":true,"note":"dent"})");
}

TEST_F(Views, StoreOrders) {
    mer::RecordRepo records(kv);
    auto rec = [](const char* id, const char* day, std::optional<qint64> rev) {
        mer::ServiceRecord r;
        r.id = QString::fromLatin1(id);
        r.vehicleId = u"v1"_s;
        r.performedOn = QString::fromLatin1(day);
        r.rev = rev;
        return r;
    };
    for (const auto& r : {rec("a", "2024-01-01", 5), rec("b", "2025-01-01", 2), rec("c", "2025-01-01", std::nullopt),
                          rec("d", "2025-01-01", 9)})
        rt::waitFor(records.save(r));
    QStringList order;
    for (const auto& r : records.entries(u"v1"_s)) order << r.id;
    EXPECT_EQ(order, QStringList({u"c"_s, u"d"_s, u"b"_s, u"a"_s}));

    mer::CarBook book(kv);
    auto put = [&](const char* id, const char* kind, const char* data) {
        mer::CarEntry e;
        e.id = QString::fromLatin1(id);
        e.vehicleId = u"v1"_s;
        e.kind = QString::fromLatin1(kind);
        e.data = rt::parseJson(data);
        rt::waitFor(book.put(e));
    };
    put("t2", "tyres", R"({"fittedOn":"2024-10-12"})");
    put("t1", "tyres", R"({"fittedOn":"2023-04-01"})");
    put("l1", "loan", R"({"who":"A","outAt":"2025-01-05T10:00:00Z","outKm":1,"backAt":"2025-01-06T10:00:00Z"})");
    put("l2", "loan", R"({"who":"B","outAt":"2025-01-01T10:00:00Z","outKm":1})");
    put("x", "shift", R"({"anything":[1,2]})");
    EXPECT_EQ(book.tyres(u"v1"_s)->id, u"t2"_s);
    EXPECT_EQ(book.openLoan(u"v1"_s)->id, u"l2"_s);
    EXPECT_EQ(book.profile(u"v1"_s), mer::CarProfile());
    mer::CarBook reread(kv);
    rt::waitFor(reread.whenLoaded(u"v1"_s));
    EXPECT_EQ(reread.byId(u"v1"_s, u"x"_s)->data, rt::parseJson(R"({"anything":[1,2]})"));

    rt::waitFor(kv.setString(u"book.v2"_s, uR"({"entries":[{"id":1,"kind":"fine","data":{}},{"id":"ok","kind":"fine"},{"id":"y","kind":"trip","data":{}}]})"_s));
    rt::waitFor(reread.whenLoaded(u"v2"_s));
    EXPECT_EQ(reread.entries(u"v2"_s).size(), 1u);

    mer::Expense e = mer::Expense::fromJson(rt::parseJson(R"({"id":17,"vehicleId":"v1","amount":12,"quality":2.0,"category":"boat"})"));
    EXPECT_EQ(e.id, u"17"_s);
    EXPECT_EQ(e.category, u"other"_s);
    EXPECT_FALSE(e.quality);
    EXPECT_EQ(rt::dumpJson(e.toLocalJson()["amount"]), "12");
}

// The VIN a history look-up sends, why one is refused before sending, and
// which provider addresses may be opened as web pages.
TEST(HistoryLookupRules, TheTypedNumberIsCleanedBeforeItIsChecked) {
    const struct {
        const char* typed;
        const char* vin;
        const char* problem;  // "" for none
    } cases[] = {
        {"jtdbr32e7 2-00.12345", "JTDBR32E720012345", ""},
        {"  wvw-zzz.1kz 6w000001 ", "WVWZZZ1KZ6W000001", ""},
        {"JTDBR32E72001234", "JTDBR32E72001234", "length"},  // 16 places
        {"", "", "length"},
        {"JTDBR32E72001234567", "JTDBR32E72001234567", "length"},
        {"JTDBR32E7O0012345", "JTDBR32E7O0012345", "letters"},  // an O
        {"JTDBR32E7Q0012345", "JTDBR32E7Q0012345", "letters"},
        {"JTDBR32E7Ä0012345", "JTDBR32E7Ä0012345", "chars"},
        {"JTDBR32E7_0012345", "JTDBR32E7_0012345", "chars"},
    };
    for (const auto& c : cases) {
        const QString vin = mer::lookupVinOf(QString::fromUtf8(c.typed));
        EXPECT_EQ(vin, QString::fromUtf8(c.vin)) << c.typed;
        EXPECT_EQ(mer::lookupVinProblem(vin).value_or(QString()), QString::fromLatin1(c.problem)) << c.typed;
    }
}

TEST(HistoryLookupRules, OnlyWebPagesOfAHostOpen) {
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://provider.example/report", true},
        {"http://provider.example", true},
        {"HTTPS://Provider.example/a?b=c", true},
        {"  https://provider.example/  ", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"mervane://pay?to=x", false},
        {"mailto:someone@provider.example", false},
        {"tel:+9647700000000", false},
        {"data:text/html,<b>x</b>", false},
        {"/car-history/provider", false},
        {"provider.example", false},
        {"https://", false},
        {"https://user:secret@provider.example/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const std::optional<QUrl> link = mer::webPageLink(QString::fromLatin1(c.address));
        EXPECT_EQ(link.has_value(), c.opens) << c.address;
        if (link) EXPECT_TRUE(link->scheme() == u"https" || link->scheme() == u"http") << c.address;
    }
}

}  // namespace
