// The sample service as the program meets it: each family of calls made
// through the program's own typed clients, over HTTP to the service on
// 127.0.0.1, read by the program's own readers. What a screen asks gets the
// answer of its shape, in the language asked, from one sample that agrees
// with itself.
#include "lib/core/assistant/ai_records.h"
#include "lib/core/assistant/assistant_repo.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/desk/bills.h"
#include "lib/core/desk/faults.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/desk/job_forms.h"
#include "lib/core/desk/jobs.h"
#include "lib/core/desk/live.h"
#include "lib/core/desk/mail.h"
#include "lib/core/desk/office_calls.h"
#include "lib/core/desk/office_more.h"
#include "lib/core/desk/stock.h"
#include "lib/core/desk/stock_calls.h"
#include "lib/core/diagnosis/code_lookup.h"
#include "lib/core/diagnosis/job_scans.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/calls/vehicle_api.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/store/shop_repo.h"
#include "lib/core/wiring/wiring_fix_sync.h"
#include "runtime/clock.h"
#include "tests/support/request_checks.h"
#include "tests/support/sample_service.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <set>

namespace sample_calls_test {
namespace {

using mtest::SampleService;

// The service's clock: a Saturday in March, so "this month", "last month"
// and "this year" each hold other bills of the sample.
QDateTime serviceNow() { return QDateTime(QDate(2027, 3, 20), QTime(9, 0), Qt::UTC); }

// The service on loopback and the program's client signed in to it as
// `who`, asking in `lang`.
struct OnLoopback {
    // The order of these members matters. The initializer of api calls config(), which reads http,
    // so http has to stand before it. The callbacks made there also read service, who and lang,
    // and being declared earlier these are destroyed after api.
    SampleService service{{.now = serviceNow()}};
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    QString who = QStringLiteral("workshop");
    QString lang = QStringLiteral("en");
    mer::ApiClient api{config()};

    // The callbacks capture this and read the members at the time of a request. A test can
    // therefore set who or lang between two calls, and the next one is made as that user or in
    // that language. For the same reason the struct must stay where it was built: in a copy they
    // would still point to the first object.
    mer::ApiClient::Config config() {
        mer::ApiClient::Config c;
        c.client = http.get();
        c.serverUrl = [this] { return service.baseUrl(); };
        // An empty who gives no token at all, so the request goes out as from someone not signed
        // in.
        c.token = [this] { return who.isEmpty() ? std::optional<QString>() : std::optional<QString>(SampleService::tokenOf(who)); };
        c.locale = [this] { return lang; };
        c.region = [] { return std::optional<QString>(); };
        return c;
    }
    // The day is the local one, so it depends on the machine's time zone. 09:00 UTC on 20 March is
    // still the 20th at UTC+3, but at UTC-10 it is 23:00 on the 19th. Tests take their days from
    // here and do not write them out.
    QDate today() const { return serviceNow().toLocalTime().date(); }
    QString day(qint64 offset = 0) const { return today().addDays(offset).toString(Qt::ISODate); }
    // Gives the raw JSON, for checks of fields that the typed clients do not show and for paths
    // that have no typed call in these tests.
    rt::Json call(QByteArray method, QString path, std::optional<rt::Json> body = std::nullopt) {
        return rt::waitFor(api.call(std::move(method), std::move(path), std::move(body)));
    }
    // Each of these three makes a new client object at every call. A read that follows a change
    // thus goes through an object that took no part in the change.
    mer::Stock stock() { return mer::Stock(api, mer::noDesk(), mer::directRun()); }
    mer::Office office() { return mer::Office(api, mer::noDesk(), mer::directRun()); }
    mer::DeskJobsCalls jobs() { return mer::DeskJobsCalls(api, mer::noDesk(), mer::directRun()); }
};

template <typename T>
std::optional<mer::ApiException> refused(rt::Task<T>&& task) {
    // The result is empty when the task did not fail with an ApiException, so the tests assert it
    // before they read the status.
    return mtest::failureOf<mer::ApiException>(std::move(task));
}

// The pointer leads into the report that was passed in, so that report must be a named one that
// outlives it. Null means that the report has no block for this currency.
const mer::ReportCurrency* in(const mer::Report& r, const char* currency) {
    for (const mer::ReportCurrency& c : r.currencies)
        if (c.currency == QLatin1String(currency)) return &c;
    return nullptr;
}

// A supplier purchase finds a stocked part by its number or its name, and
// saving it brings the goods into stock at the price paid, takes the money
// from the till and leaves the rest on the supplier's account.
TEST(SampleCalls, APurchaseFindsAStockedPartAndBringsItIntoStock) {
    OnLoopback s;
    const mer::BuyFind byNumber = rt::waitFor(s.stock().buyItems({}, QStringLiteral("OF-1")));
    ASSERT_EQ(byNumber.data.size(), 1u);
    EXPECT_EQ(byNumber.data[0].id, 1);
    EXPECT_TRUE(byNumber.data[0].exact) << "the part number names the one meant";
    EXPECT_EQ(byNumber.rate, 1480) << "the workshop's own dollar rate";
    // The whole name matches here and exact is still false: that flag is kept for a hit by part
    // number.
    const mer::BuyFind byName = rt::waitFor(s.stock().buyItems({}, QStringLiteral("Oil filter")));
    ASSERT_EQ(byName.data.size(), 1u);
    EXPECT_EQ(byName.data[0].name, QStringLiteral("Oil filter"));
    EXPECT_FALSE(byName.data[0].exact);
    EXPECT_TRUE(rt::waitFor(s.stock().buyItems({}, QStringLiteral("Oil change"))).data.empty()) << "labour is not bought";
    EXPECT_TRUE(rt::waitFor(s.stock().buyItems({}, QStringLiteral("nothing like it"))).data.empty());

    const std::vector<mer::Supplier> suppliers = rt::waitFor(s.stock().suppliers({}, QStringLiteral("bag")));
    ASSERT_EQ(suppliers.size(), 1u);
    EXPECT_EQ(suppliers[0].name, QStringLiteral("Baghdad Parts"));

    // The sample's till already has rows, so the test compares the number before and after and
    // does not count on a fixed one.
    const mer::TillDay before = rt::waitFor(s.office().till({}));
    // Amounts travel as text, as typed, and "6,500" with its comma reads as 6500. The purchase
    // comes to 2 x 6500 = 13,000; with 10,000 paid from the till, 3,000 stays owed to the
    // supplier.
    const mer::BuyDone done = rt::waitFor(s.stock().buy({}, {{"client_key", "k-1"}, {"currency", "IQD"}, {"contact_id", suppliers[0].id}, {"paid", "10000"},
                                                            {"account", "cash"}, {"lines", {{{"item_id", 1}, {"qty", "2"}, {"price", "6,500"}}}}}));
    EXPECT_EQ(done.no, QStringLiteral("P-89")) << "after the sample's P-88";
    EXPECT_GT(done.id, 0);
    const mer::ShopItem filter = rt::waitFor(s.stock().item({}, 1));
    // Two were bought, so the stock stood at 6 before. The item's cost is now the price of this
    // purchase.
    EXPECT_EQ(filter.qty, 8);
    EXPECT_EQ(filter.cost, 6500);
    const mer::TillDay after = rt::waitFor(s.office().till({}));
    ASSERT_EQ(after.rows.size(), before.rows.size() + 1);
    // The newest row is the last one. Its amount is positive although money went out; the
    // direction is in way, where false means out.
    EXPECT_EQ(after.rows.back().amount, 10000);
    EXPECT_FALSE(after.rows.back().way) << "money out";

    // A new supplier by name, nothing paid: it owes, and it is a supplier now.
    const mer::Report owedBefore = rt::waitFor(s.office().report({}, {{QStringLiteral("span"), QStringLiteral("today")}}));
    // This purchase names its supplier and its goods by text, where the first one used ids.
    // owedBefore was read after the first purchase, so the 3,000 owed from that is on both sides
    // of the comparison and the difference is 1 x 4000 alone.
    rt::waitFor(s.stock().buy({}, {{"client_key", "k-2"}, {"currency", "IQD"}, {"name", "Karrada Spares"}, {"phone", "07801112233"}, {"paid", "0"},
                                   {"account", "cash"}, {"lines", {{{"name", "Radiator cap"}, {"kind", "part"}, {"qty", "1"}, {"price", "4000"}}}}}));
    EXPECT_EQ(rt::waitFor(s.stock().suppliers({}, QStringLiteral("karrada"))).size(), 1u);
    // Adds up all IQD entries of the list, so the check holds however the debts are split, and
    // gives 0 when there are none.
    const auto oweIqd = [](const mer::Report& r) {
        double v = 0;
        for (const mer::Sum& sum : r.owe)
            if (sum.currency == u"IQD") v += sum.amount;
        return v;
    };
    EXPECT_EQ(oweIqd(rt::waitFor(s.office().report({}, {{QStringLiteral("span"), QStringLiteral("today")}}))), oweIqd(owedBefore) + 4000);

    // What cannot be a purchase is refused, and changes nothing.
    const struct {
        // The last of these bodies pays nothing and names no supplier, so there would be no
        // account to carry what is left. The body before it has a supplier but an item id that
        // does not exist.
        const char* what;
        rt::Json body;
    } bad[] = {
        {"no lines", {{"currency", "IQD"}, {"contact_id", 9}, {"lines", rt::Json::array()}}},
        {"a price that does not read", {{"contact_id", 9}, {"lines", {{{"item_id", 1}, {"qty", "1"}, {"price", "twelve"}}}}}},
        {"an item that is not there", {{"contact_id", 9}, {"lines", {{{"item_id", 999}, {"qty", "1"}, {"price", "1"}}}}}},
        {"owing, to nobody", {{"paid", "0"}, {"lines", {{{"item_id", 1}, {"qty", "1"}, {"price", "1"}}}}}},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        const auto failure = refused(s.stock().buy({}, b.body));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->status(), 422);
    }
    // Still the 8 from the first purchase. Two of the refused bodies that name item 1 would have
    // raised it, had a line been booked before the check that refused them.
    EXPECT_EQ(rt::waitFor(s.stock().item({}, 1)).qty, 8);
    // Standing last, this covers each request the test has made. The refused purchases do not
    // count as unanswered: a 422 is an answer.
    EXPECT_TRUE(s.service.unanswered().empty());
}

// A report covers the span asked for, with the figures of the bills, the
// repairs handed back and the till of those days.
TEST(SampleCalls, AReportCoversTheSpanAskedFor) {
    OnLoopback s;
    const auto report = [&](mer::ApiQuery q) { return rt::waitFor(s.office().report({}, std::move(q))); };
    const QDate t = s.today();
    // With 20 March 2027 as today, week runs from 14 to 20 March, month from 1 to 20 March, last
    // from 1 to 28 February and year from 1 January to 20 March. Both ends belong to the span.
    const struct {
        const char* span;
        QDate from, to;
    } spans[] = {
        {"today", t, t},
        {"week", t.addDays(-6), t},
        {"month", QDate(t.year(), t.month(), 1), t},
        {"last", QDate(t.year(), t.month(), 1).addMonths(-1), QDate(t.year(), t.month(), 1).addDays(-1)},
        {"year", QDate(t.year(), 1, 1), t},
    };
    // A set drops equal pairs. Five entries at the end mean that no two spans gave the same sales
    // and spending, which would happen if the service passed over the span.
    std::set<std::pair<double, double>> figures;
    for (const auto& sp : spans) {
        SCOPED_TRACE(sp.span);
        const mer::Report r = report({{QStringLiteral("span"), QString::fromLatin1(sp.span)}});
        EXPECT_EQ(r.from, sp.from.toString(Qt::ISODate));
        EXPECT_EQ(r.to, sp.to.toString(Qt::ISODate));
        // The span is compared with the same number of days right before it, not with a calendar
        // period. For the week that is 7 days, 7 to 13 March; for the whole of February it is 28
        // days, 4 to 31 January.
        const qint64 length = sp.from.daysTo(sp.to) + 1;
        EXPECT_EQ(r.beforeTo, sp.from.addDays(-1).toString(Qt::ISODate));
        EXPECT_EQ(r.beforeFrom, sp.from.addDays(-length).toString(Qt::ISODate));
        for (const mer::ReportCurrency& c : r.currencies) {
            SCOPED_TRACE(c.currency.toStdString());
            EXPECT_EQ(c.gross, c.sales - c.cost);
            EXPECT_EQ(c.net, c.gross - c.spent);
            // The two shares are percentages that must add up to exactly 100 whatever the
            // rounding. With neither labour nor parts there is nothing to divide, so the check is
            // left out.
            if (c.labor + c.parts > 0) EXPECT_EQ(c.laborShare + c.partsShare, 100);
        }
        // A span may come without an IQD block; it then enters the set as a pair of zeros.
        const mer::ReportCurrency* iqd = in(r, "IQD");
        figures.insert({iqd ? iqd->sales : 0, iqd ? iqd->spent : 0});
    }
    EXPECT_EQ(figures.size(), std::size(spans)) << "each span has figures of its own";

    // Today: the sale of this morning and the rent paid from the till.
    const mer::Report today = report({{QStringLiteral("span"), QStringLiteral("today")}});
    // today is a named variable because iqd points into it; the pointer would dangle if the report
    // were a temporary.
    const mer::ReportCurrency* iqd = in(today, "IQD");
    ASSERT_TRUE(iqd);
    EXPECT_EQ(iqd->sales, 25000);
    EXPECT_EQ(iqd->count, 1);
    EXPECT_EQ(iqd->spent, 500000);
    ASSERT_EQ(iqd->expenses.size(), 1u);
    EXPECT_EQ(iqd->expenses[0].category, QStringLiteral("rent"));

    // This month: the repairs handed back, newest first, and sorted as asked.
    const mer::Report month = report({{QStringLiteral("span"), QStringLiteral("month")}});
    // The list of repairs is optional in the report, so it is asserted before handed refers into
    // it.
    ASSERT_TRUE(in(month, "IQD") && in(month, "IQD")->jobsList);
    const std::vector<mer::ReportJob>& handed = in(month, "IQD")->jobsList->data;
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].no, QStringLiteral("J-1041"));
    EXPECT_EQ(handed[0].profit, handed[0].total - handed[0].cost);
    ASSERT_TRUE(in(month, "USD"));
    // Each currency has its own block and nothing is converted between them. 1250.5 has an exact
    // binary form, so an equality check on the number is sound.
    EXPECT_EQ(in(month, "USD")->bought, 1250.5) << "the purchase P-88 of two days ago";
    // Asks for the list of repairs of one currency without the rest of the report, here for the
    // year and sorted by days of stay.
    const mer::ReportJobs year = rt::waitFor(s.office().reportJobs({}, {{QStringLiteral("span"), QStringLiteral("year")}, {QStringLiteral("sort"), QStringLiteral("days")}},
                                                                   QStringLiteral("IQD"), 1));
    ASSERT_EQ(year.data.size(), 2u);
    EXPECT_GE(year.data[0].days, year.data[1].days) << "longest stay first";

    // Days picked by hand; a span that ends before it starts is refused.
    const mer::Report picked = report({{QStringLiteral("from"), s.day(-276)}, {QStringLiteral("to"), s.day(-274)}});
    // The days picked are 276 to 274 before today, 17 to 19 June 2026 for the service's date. That
    // is a window of three days, outside all the named spans, with one repair in it.
    ASSERT_TRUE(in(picked, "IQD") && in(picked, "IQD")->jobsList);
    ASSERT_EQ(in(picked, "IQD")->jobsList->data.size(), 1u);
    EXPECT_EQ(in(picked, "IQD")->jobsList->data[0].no, QStringLiteral("J-988"));
    const auto backwards = refused(s.office().report({}, {{QStringLiteral("from"), s.day(0)}, {QStringLiteral("to"), s.day(-3)}}));
    ASSERT_TRUE(backwards);
    EXPECT_EQ(backwards->status(), 422);

    // The files for an accountant hold the span's bills and money.
    const QByteArray bills = rt::waitFor(s.office().exportReport({{QStringLiteral("span"), QStringLiteral("month")}}, QStringLiteral("docs")));
    // The header fixes the order of the columns by which the next check reads its row: total
    // 22000, paid 22000, left 0. The leading and closing newlines there make sure that a whole
    // line matches.
    EXPECT_TRUE(bills.startsWith("no,kind,day,name,currency,total,paid,left\n")) << bills.toStdString();
    EXPECT_TRUE(bills.contains("\nJ-1041,job," + s.day(-5).toLatin1() + ",Ali Hassan,IQD,22000,22000,0\n")) << bills.toStdString();
    const QByteArray moneyCsv = rt::waitFor(s.office().exportReport({{QStringLiteral("span"), QStringLiteral("today")}}, QStringLiteral("money")));
    // In this file money out carries a minus sign, whereas the report above shows the same rent as
    // a positive 500000 spent.
    EXPECT_TRUE(moneyCsv.contains(",expense,cash,IQD,-500000,Month's rent\n")) << moneyCsv.toStdString();
    EXPECT_TRUE(s.service.unanswered().empty());
}

// A code is explained from the catalog's definitions, in the language
// asked, for the owner and at the desk; a mistyped one is offered
// corrected; the catalog the program keeps explains it the same way offline.
TEST(SampleCalls, ACodeIsExplainedInTheLanguageAskedOnlineAndOffline) {
    OnLoopback s;
    // The catalog is downloaded once, before the loops change the user and the language. It holds
    // all the languages, and lookupCode is told below which one to use.
    const mer::CatalogBundle bundle = mer::CatalogBundle::fromJson(rt::parseJson(rt::waitFor(s.api.bytes(QStringLiteral("/files/catalog.json")))));
    std::set<QString> titles;
    for (const char* who : {"owner", "workshop"})
        for (const char* lang : {"ar", "ckb", "en", "es", "fr"}) {
            SCOPED_TRACE(std::string(who) + " " + lang);
            s.who = QString::fromLatin1(who);
            s.lang = QString::fromLatin1(lang);
            // The code is sent in lower case on purpose; the answer must name it as P0301. The
            // offline lookup below is given the normalized form.
            const mer::ExplainResult online = rt::waitFor(mer::VehicleApi(s.api).explain(QStringLiteral("p0301"), {.vehicleId = QStringLiteral("v1")}));
            EXPECT_EQ(online.result, QStringLiteral("matched"));
            EXPECT_EQ(online.normalizedCode, QStringLiteral("P0301"));
            ASSERT_TRUE(online.explanation);
            EXPECT_EQ(online.explanation->locale, s.lang);
            EXPECT_FALSE(online.explanation->causes.isEmpty());
            const mer::ExplainResult offline = mer::lookupCode(bundle, QStringLiteral("P0301"), s.lang);
            EXPECT_EQ(offline.result, QStringLiteral("matched"));
            ASSERT_TRUE(offline.explanation);
            EXPECT_EQ(offline.explanation->title, online.explanation->title);
            titles.insert(online.explanation->title);
        }
    // Ten answers went into the set, two users in five languages. Five titles mean that both users
    // get the same text in a language, and that no language borrows the title of another.
    EXPECT_EQ(titles.size(), 5u) << "one title per language";

    s.who = QStringLiteral("owner");
    s.lang = QStringLiteral("en");
    // This has the letter O where the zero belongs. The service does not quietly match it but
    // sends the corrected code as a suggestion.
    const mer::ExplainResult typo = rt::waitFor(mer::VehicleApi(s.api).explain(QStringLiteral("PO301")));
    ASSERT_TRUE(typo.suggestion);
    EXPECT_EQ(typo.suggestion->correctedCode, QStringLiteral("P0301"));
    // P0999 has the form of a code but no definition in the sample, so it gives no_reference;
    // "hello" has not even the form and gives not_applicable.
    EXPECT_EQ(rt::waitFor(mer::VehicleApi(s.api).explain(QStringLiteral("P0999"))).result, QStringLiteral("no_reference"));
    EXPECT_EQ(rt::waitFor(mer::VehicleApi(s.api).explain(QStringLiteral("hello"))).result, QStringLiteral("not_applicable"));
    EXPECT_EQ(rt::waitFor(mer::VehicleApi(s.api).codeNote(QStringLiteral("P0420"))).result, QStringLiteral("matched"));
    EXPECT_TRUE(s.service.unanswered().empty());
}

// The assistant's review of the car is made by rules from the car's own
// data: its stored fault code first.
TEST(SampleCalls, TheAssistantReviewsTheCarByItsData) {
    OnLoopback s;
    s.who = QStringLiteral("owner");
    s.lang = QStringLiteral("fr");
    mer::MemoryKvStore kv;
    rt::FakeClock clock;
    mer::AssistantRepo repo(s.api, kv, clock);
    const std::optional<mer::AiReview> review = rt::waitFor(repo.requestReview(QStringLiteral("v1"), rt::Json::object()));
    ASSERT_TRUE(review);
    EXPECT_TRUE(review->byRules());
    ASSERT_FALSE(review->urgent().empty());
    // The repository is not told a language; it comes with the request from s.lang, here fr. The
    // detail is the bare code.
    EXPECT_EQ(review->urgent()[0].title, QString::fromUtf8("Un code défaut est enregistré"));
    EXPECT_EQ(review->urgent()[0].detail, QStringLiteral("P0301"));
    EXPECT_FALSE(review->summary.isEmpty());
    EXPECT_TRUE(kv.getString(QStringLiteral("ai.review.v1")).has_value()) << "kept for the next start";
    // An unknown car is refused with 404 even when the data sent along is the same empty object as
    // for the known one.
    EXPECT_EQ(mtest::failureOf<mer::ApiException>(repo.requestReview(QStringLiteral("no-such-car"), rt::Json::object()))->status(), 404);
    EXPECT_TRUE(s.service.unanswered().empty());
}

// Each question is counted against the day's allowance, which the access
// then shows; once it is spent the service still answers, from its own
// texts, and counts nothing.
TEST(SampleCalls, TheAssistantCountsEachQuestionAgainstTheDaysAllowance) {
    OnLoopback s;
    s.who = QStringLiteral("owner");
    const mer::AiAccess before = mer::AiAccess::fromJson(s.call("GET", QStringLiteral("/me/ai")));
    // The sample may start with some questions already used. This guard makes sure that the loop
    // below runs at least once, as it would check nothing if the allowance were spent from the
    // start.
    ASSERT_TRUE(before.limit > 0 && before.used < before.limit);
    const rt::Json question = {{"question", "Why does it shake at idle?"}};
    // With 2 of 5 used, for instance, the loop would ask questions 3, 4 and 5, and the one after
    // the loop would be the first beyond the allowance.
    for (qint64 used = before.used + 1; used <= before.limit; ++used) {
        const mer::AiAnswer a = mer::AiAnswer::fromJson(s.call("POST", QStringLiteral("/vehicles/v1/ai/ask"), question));
        EXPECT_FALSE(a.answer.isEmpty());
        EXPECT_EQ(a.source, mer::AiSource::personal);
        EXPECT_EQ(a.used, used);
        EXPECT_EQ(a.limit, before.limit);
        // The access is read anew after each question, so the count in the answer and the count
        // kept by the service cannot drift apart unseen.
        EXPECT_EQ(mer::AiAccess::fromJson(s.call("GET", QStringLiteral("/me/ai"))).used, used);
    }
    const mer::AiAnswer spent = mer::AiAnswer::fromJson(s.call("POST", QStringLiteral("/vehicles/v1/ai/ask"), question));
    // The change of source from personal to reference is how the reader can tell an answer given
    // past the allowance; used stays at the limit.
    EXPECT_EQ(spent.source, mer::AiSource::reference);
    EXPECT_EQ(spent.used, before.limit);
    EXPECT_EQ(mer::AiAccess::fromJson(s.call("GET", QStringLiteral("/me/ai"))).used, before.limit);
    EXPECT_TRUE(s.service.unanswered().empty());
}

// The wiring fixes are published to anyone, with a tag the next download
// offers; a report is kept from a signed-in user only.
TEST(SampleCalls, WiringFixesArePublishedAndReportsKept) {
    // The download's pause is the process's: a test run before this one in
    // the same process may have started it.
    mer::wiring::WiringFixSync::resetForTests();
    OnLoopback s;
    // With no user there is no token, so the downloads below show that the fixes are open to
    // anyone.
    s.who.clear();
    mer::MemoryKvStore kv;
    rt::FakeClock clock;
    EXPECT_TRUE(rt::waitFor(mer::wiring::WiringFixSync::refresh(s.api, kv, clock)));
    EXPECT_TRUE(kv.getString(QStringLiteral("wiring.fixes")).has_value());
    // The tag is kept beside the fixes so that the next refresh can offer it and be told that
    // nothing has changed.
    EXPECT_TRUE(kv.getString(QStringLiteral("wiring.fixes.etag")).has_value());
    // The clock is moved on so that the pause between downloads is over. The false that follows
    // must come from the tag offered to the service, and not from a refresh that never asked.
    clock.advance(std::chrono::minutes(31));
    EXPECT_FALSE(rt::waitFor(mer::wiring::WiringFixSync::refresh(s.api, kv, clock))) << "not modified";

    const rt::Json report = {{"make", "toyota"}, {"model", "camry"}, {"yearFrom", 2018}, {"yearTo", nullptr}, {"part", "ecm"}, {"kind", "moved"},
                             {"zone", "engine_left"}, {"rightHand", false}, {"note", "Behind the battery tray"}};
    // The same body is accepted a few lines below, so what is refused here is the missing user and
    // not the report.
    EXPECT_EQ(mtest::failureOf<mer::ApiException>(s.api.call("POST", QStringLiteral("/wiring/fixes"), report))->status(), 401);
    // An owner and a workshop report through paths of their own, but both reports land in one
    // list. It keeps the order of sending, so the entry at index 1 is the workshop's.
    for (const auto& [who, path] : {std::pair{"owner", "/wiring/fixes"}, std::pair{"workshop", "/shop/wiring/fixes"}}) {
        s.who = QString::fromLatin1(who);
        s.call("POST", QString::fromLatin1(path), report);
    }
    // Two and not three: the report refused with 401 was not kept.
    ASSERT_EQ(s.service.state()["wiringReports"].size(), 2u);
    EXPECT_EQ(s.service.state()["wiringReports"][1]["from"], "workshop");
    // The loop has left the workshop signed in, so this one is refused for its missing fields and
    // not for its sender.
    EXPECT_EQ(mtest::failureOf<mer::ApiException>(s.api.call("POST", QStringLiteral("/wiring/fixes"), rt::Json{{"kind", "moved"}}))->status(), 422);
    EXPECT_TRUE(s.service.unanswered().empty());
}

// An order keeps everything it was given (the district, the second phone,
// the note, the car), and sent again under its key is the same order.
TEST(SampleCalls, AnOrderKeepsWhatItWasGiven) {
    OnLoopback s;
    s.who = QStringLiteral("owner");
    mer::MemoryKvStore kv;
    mer::ShopRepo shop(s.api, kv, mer::directRun());
    // The store's products are loaded first, so that the basket line set next is for a product the
    // repository knows.
    rt::waitFor(shop.refresh());
    rt::waitFor(shop.setQty(7, 2));
    const mer::ShopContact contact = {{QStringLiteral("name"), QStringLiteral("Sara Ahmed")}, {QStringLiteral("phone"), QStringLiteral("07501234567")},
                                      {QStringLiteral("phone2"), QStringLiteral("07501112222")}, {QStringLiteral("city"), QStringLiteral("bgd")},
                                      {QStringLiteral("area"), QStringLiteral("Karrada")}, {QStringLiteral("address"), QStringLiteral("Street 62, house 9")},
                                      {QStringLiteral("note"), QStringLiteral("Call before coming")}};
    const mer::ShopOrder order = rt::waitFor(shop.place(3000, contact, QStringLiteral("v1")));
    EXPECT_EQ(order.area, QStringLiteral("Karrada"));
    EXPECT_EQ(order.vehicleName, QStringLiteral("Toyota Camry"));
    // Two of product 7 at 12,000 each make 24,000. The delivery of 3,000 is added in total alone,
    // which gives 27,000.
    EXPECT_EQ(order.itemsTotal, 24000);
    EXPECT_EQ(order.total, 27000);
    // The raw answer is read here, to see what the service itself has kept. The newest order comes
    // first, so index 0 is the one just placed.
    const rt::Json kept = s.call("GET", QStringLiteral("/me/orders"))["data"][0];
    EXPECT_EQ(kept["phone2"], "07501112222");
    EXPECT_EQ(kept["note"], "Call before coming");
    EXPECT_EQ(kept["address"], "Street 62, house 9");

    const rt::Json body = {{"key", "same-key"}, {"items", {{{"productId", 7}, {"qty", 1}, {"price", 12000}}}}, {"delivery", 3000}, {"name", "Sara"},
                           {"phone", "07501234567"}, {"city", "bgd"}, {"address", "x"}};
    // Counted before the two posts, so that the check does not depend on the orders placed
    // earlier. The two posts carry the same key and may add one order between them.
    const std::size_t placed = s.call("GET", QStringLiteral("/me/orders"))["data"].size();
    const rt::Json first = s.call("POST", QStringLiteral("/me/orders"), body);
    const rt::Json again = s.call("POST", QStringLiteral("/me/orders"), body);
    EXPECT_EQ(first["number"], again["number"]);
    EXPECT_EQ(s.call("GET", QStringLiteral("/me/orders"))["data"].size(), placed + 1);
    // The last orders were posted past the repository, which does not know them yet. Without this
    // refresh front() would be an earlier order, and the check on the newest one below would fail.
    rt::waitFor(shop.refreshMine());
    rt::waitFor(shop.cancel(shop.orders().front()));
    // The default for a missing field is true, so the service has to say outright that the order
    // can no longer be cancelled.
    EXPECT_FALSE(s.call("GET", QStringLiteral("/me/orders"))["data"][0].value("mayCancel", true));
    EXPECT_TRUE(s.service.unanswered().empty());
}

// A car taken in gets the workshop's next job number and keeps its year;
// its new customer is one of the customers from then on, and the job page's
// guide, live readings and scans all answer for it.
TEST(SampleCalls, ACarTakenInIsKeptAsTyped) {
    OnLoopback s;
    mer::TakeIn in;
    in.fields = {{QStringLiteral("car"), QStringLiteral("Nissan Sunny")}, {QStringLiteral("year"), QStringLiteral("2016")}, {QStringLiteral("plate"), QStringLiteral("55 B 1020")},
                 {QStringLiteral("name"), QStringLiteral("Hadi Kareem")}, {QStringLiteral("phone"), QStringLiteral("07712223344")},
                 {QStringLiteral("complaint"), QStringLiteral("Check engine light")}, {QStringLiteral("km"), QStringLiteral("143000")}};
    in.clientKey = QStringLiteral("take-1");
    // All the fields are text as typed into the form. The make with the model and the year are
    // typed apart; the answer joins them in the label and gives the year and the distance as
    // numbers.
    const mer::DeskJob job = rt::waitFor(s.jobs().takeCar({}, mer::takeInBody(in, false)));
    EXPECT_EQ(job.no, QStringLiteral("J-1045")) << "after J-1044";
    ASSERT_TRUE(job.car);
    EXPECT_EQ(job.car->label, QStringLiteral("Nissan Sunny 2016"));
    EXPECT_EQ(job.car->year, 2016);
    EXPECT_EQ(job.km, 143000);
    // The search is in lower case while the car was typed with a capital, and it finds the car
    // together with its new customer.
    const std::vector<mer::DeskCar> picked = rt::waitFor(s.jobs().pickCars({}, QStringLiteral("sunny")));
    ASSERT_EQ(picked.size(), 1u);
    ASSERT_TRUE(picked[0].contact);
    EXPECT_EQ(picked[0].contact->name, QStringLiteral("Hadi Kareem"));
    // A new client key makes this a take-in of its own, not the first one sent again, so it gets
    // the next number. The year stands in both the car field and the year field this time.
    in.clientKey = QStringLiteral("take-2");
    in.fields[QStringLiteral("car")] = QStringLiteral("Nissan Sunny 2016");
    EXPECT_EQ(rt::waitFor(s.jobs().takeCar({}, mer::takeInBody(in, false))).no, QStringLiteral("J-1046"));

    // The job page of the new job: a typed scan's code is in the guide,
    // explained; a session recorded before and one after are compared.
    const mer::JobScansApi scans(s.api, mer::noDesk());
    // The scan is added before the guide is asked for. The guide of a job just taken in can have
    // this code from nowhere else.
    rt::waitFor(scans.addTypedScan(job.id, {QStringLiteral("P0420")}, QStringLiteral("received"), false));
    EXPECT_EQ(rt::waitFor(scans.jobScans(job.id)).scans.size(), 1u);
    const mer::FaultGuide guide = rt::waitFor(mer::DeskFaultsCalls(s.jobs()).faultGuide({}, job.id));
    ASSERT_EQ(guide.codes.size(), 1u);
    EXPECT_EQ(guide.codes[0].code, QStringLiteral("P0420"));
    EXPECT_EQ(guide.codes[0].title, QStringLiteral("Catalyst system efficiency below threshold (bank 1)"));
    const mer::DeskLiveCalls live(s.jobs());
    // There is one column here. Each row sent below has one number more than that: a first one
    // that rises by 1000 from row to row, then the engine speed.
    const std::vector<mer::LiveColumn> rpm = {{QStringLiteral("0C"), QStringLiteral("Engine speed"), QStringLiteral("rpm"), 0}};
    const mer::LiveSession first = rt::waitFor(live.liveStart(job.id, QStringLiteral("k1"), rpm, QStringLiteral("before"), false, std::nullopt));
    // The last argument closes the session along with these rows, which the answer confirms with
    // ended. The count taken is the number of rows, 3, and not the number of values.
    const mer::LiveTaken taken = rt::waitFor(live.liveSend(job.id, first.id, {{0.0, 900.0}, {1000.0, 1100.0}, {2000.0, 700.0}}, true));
    EXPECT_EQ(taken.taken, 3);
    EXPECT_TRUE(taken.ended);
    const mer::LiveSession second = rt::waitFor(live.liveStart(job.id, QStringLiteral("k2"), rpm, QStringLiteral("after"), false, std::nullopt));
    rt::waitFor(live.liveSend(job.id, second.id, {{0.0, 750.0}, {1000.0, 760.0}}, true));
    const mer::LiveCard card = rt::waitFor(live.liveCard(job.id));
    EXPECT_EQ(card.sessions.size(), 2u);
    // Both sessions recorded the same column, so they meet in one row of the comparison. Its
    // highest before comes from 900, 1100 and 700, and its lowest after from 750 and 760.
    ASSERT_EQ(card.compare.rows.size(), 1u);
    EXPECT_EQ(card.compare.rows[0].before.max, 1100);
    EXPECT_EQ(card.compare.rows[0].after.min, 750);
    EXPECT_TRUE(s.service.unanswered().empty());
}

// A customer's page, account and history come from the bills and repairs
// the desk keeps; the invite to the customer's own app is in the language
// the desk asks in.
TEST(SampleCalls, ACustomersPageAgreesWithTheBillsAndRepairs) {
    OnLoopback s;
    const mer::DeskPerson ali = rt::waitFor(s.jobs().deskPerson({}, 4));
    EXPECT_EQ(ali.name, QStringLiteral("Ali Hassan"));
    // Stays 0 when the balance has no IQD entry, and the check below then fails.
    double owed = 0;
    for (const auto& [currency, amount] : ali.balance)
        if (currency == u"IQD") owed = amount;
    EXPECT_EQ(owed, 5000) << "what is left of this morning's sale";
    std::set<QString> bills;
    for (const mer::DocRow& d : ali.docs) bills.insert(d.no);
    // Compared as a set, so the order in which the page lists the bills does not matter here.
    EXPECT_EQ(bills, (std::set<QString>{QStringLiteral("S-1024"), QStringLiteral("J-1039"), QStringLiteral("J-1041")}));
    const mer::Statement account = rt::waitFor(s.jobs().statement({}, 4, QStringLiteral("IQD")));
    EXPECT_EQ(account.end, owed);
    // Starts at the opening balance and adds each signed row. The balance printed on every line
    // must equal the sum so far, so one wrong row is named by the message of its own check.
    double running = account.opening;
    for (const mer::StatementRow& r : account.rows) {
        running += r.n;
        EXPECT_EQ(r.after, running) << r.what.toStdString();
    }
    const std::vector<mer::PastRepair> history = rt::waitFor(s.jobs().personHistory({}, 4));
    // Two entries against three bills above: the sale S-1024 is no repair and does not belong to
    // the history. The order is newest first.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].docId, 14) << "J-1041, the newest";
    EXPECT_EQ(history[1].found, QStringLiteral("Worn spark plugs"));

    std::set<QString> invites;
    for (const char* lang : {"ar", "ckb", "en", "es", "fr"}) {
        s.lang = QString::fromLatin1(lang);
        const rt::Json invite = s.call("POST", QStringLiteral("/shop/people/3/invite"));
        const QString text = QString::fromStdString(invite.value("text", std::string()));
        EXPECT_TRUE(text.contains(QStringLiteral("Sara Ahmed")) && text.contains(QString::fromStdString(invite.value("url", std::string())))) << text.toStdString();
        // Only the text before the first colon is compared. A link has a colon of its own and so
        // cannot be whole in that part, which means that the five entries differ by their wording
        // and not by their links.
        invites.insert(text.section(u':', 0, 0));
    }
    EXPECT_EQ(invites.size(), 5u);
    EXPECT_TRUE(s.service.unanswered().empty());
}

// The sample's names are in the five languages, and it agrees with itself:
// one visit is on one day wherever it is named, and no customer has the
// phone the workshop itself signs in with.
TEST(SampleCalls, OneSampleInFiveLanguages) {
    OnLoopback s;
    const mer::CatalogBundle bundle = mer::CatalogBundle::fromJson(rt::parseJson(rt::waitFor(s.api.bytes(QStringLiteral("/files/catalog.json")))));
    // resolve() gives a language together with the name found. Comparing that language with the
    // one asked shows that the name was really there and not taken from another language.
    for (const mer::Make& m : bundle.makes())
        for (const char* lang : {"ar", "ckb", "en", "es", "fr"}) EXPECT_TRUE(m.names.resolve(QString::fromLatin1(lang))->first == QLatin1String(lang)) << m.id.toStdString() << " " << lang;
    for (const mer::CarModel& m : bundle.models())
        for (const char* lang : {"ar", "ckb", "en", "es", "fr"}) EXPECT_TRUE(m.names.resolve(QString::fromLatin1(lang))->first == QLatin1String(lang)) << m.id.toStdString() << " " << lang;
    s.who = QStringLiteral("owner");
    // Store categories are checked in the raw JSON, since here it is enough that each language has
    // an entry.
    const rt::Json store = s.call("GET", QStringLiteral("/store"));
    for (const rt::Json& category : store["categories"])
        for (const char* lang : {"ar", "ckb", "en", "es", "fr"}) EXPECT_TRUE(category["names"].contains(lang)) << category.dump();
    const rt::Json papers = s.call("GET", QStringLiteral("/vehicles/v1/documents"));
    // A missing title reads as null through the default and passes, as does an explicit null; a
    // title given as plain text fails.
    for (const rt::Json& paper : papers["data"])
        EXPECT_FALSE(paper.value("title", rt::Json()).is_string()) << "a sample paper is named by its kind, in the reader's language: " << paper.dump();

    // The desk's job is read as the workshop, the bill further down as the owner. The same visit
    // is thus looked at from both sides.
    s.who = QStringLiteral("workshop");
    const mer::DeskJob j988 = rt::waitFor(s.jobs().deskJob({}, 2));
    ASSERT_TRUE(j988.closedAt);
    // closedAt counts microseconds and Qt takes milliseconds, hence the division by 1000. The date
    // is then taken in local time, as in today(), because a visit closed near midnight can fall on
    // another day in UTC.
    const QString closed = QDateTime::fromMSecsSinceEpoch(j988.closedAt->us / 1000, Qt::UTC).toLocalTime().date().toString(Qt::ISODate);
    const rt::Json history = s.call("GET", QStringLiteral("/shop/jobs/5/faults/history"));
    for (const rt::Json& visit : history["visits"])
        if (visit["no"] == "J-988") EXPECT_EQ(visit["date"], closed.toStdString());
    s.who = QStringLiteral("owner");
    EXPECT_EQ(s.call("GET", QStringLiteral("/bills/SAMPLE-BILL-42"))["date"], closed.toStdString());

    s.who = QStringLiteral("workshop");
    // The workshop's phone is taken from the service's own user data and not written out here, so
    // the check still holds when the sample changes its numbers.
    const std::string workshop = s.service.user(QStringLiteral("workshop")).value("phone", std::string());
    const rt::Json contacts = s.call("GET", QStringLiteral("/shop/contacts"));
    // An empty list would let the loop below pass without having compared a single phone.
    ASSERT_FALSE(contacts["data"].empty());
    for (const rt::Json& p : contacts["data"]) EXPECT_NE(p.value("phone", std::string()), workshop) << p.dump();
    EXPECT_TRUE(s.service.unanswered().empty());
}

// The rest of the desk's office, stock and job calls each get an answer of
// their shape, and what they change is what the next read shows.
TEST(SampleCalls, TheDesksOtherCallsAnswerAndKeepWhatTheyChange) {
    OnLoopback s;
    mer::Office office = s.office();
    mer::Stock stock = s.stock();
    // Settings and staff.
    const mer::ShopSettings set = rt::waitFor(office.saveSettings({}, {{"name", "Karim Motors"}, {"city", "Baghdad"}, {"usd_rate", 1500}, {"warranty_days", 60}}));
    EXPECT_EQ(set.usdRate, 1500);
    EXPECT_EQ(set.warrantyDays, 60);
    // The rate was 1480 in the sample. Reading it through another call shows that the new setting
    // is used by the service and not merely sent back.
    EXPECT_EQ(rt::waitFor(stock.buyItems({}, QStringLiteral("OF-1"))).rate, 1500) << "a purchase reads the rate as set";
    // The answer is the whole settings object with the new person at the end of the staff, which
    // is why back() finds them.
    const mer::ShopSettings staffed = rt::waitFor(office.addStaff({}, QStringLiteral("07700000001"), QStringLiteral("Haider"), QStringLiteral("a-password"), QStringLiteral("cashier")));
    ASSERT_EQ(staffed.staff.size(), set.staff.size() + 1);
    EXPECT_EQ(staffed.staff.back().role, QStringLiteral("cashier"));
    // Someone switched off stays in the list with active false; the entry is not removed.
    EXPECT_FALSE(rt::waitFor(office.changeStaff({}, staffed.staff.back().id, false, std::nullopt, QStringLiteral("cashier"))).staff.back().active);
    // Stock items made, changed, sent out and read in.
    const mer::ShopItem made = rt::waitFor(stock.saveItem({}, std::nullopt, {{"kind", "part"}, {"name", "Air filter"}, {"sku", "AF-2"}, {"price", "7,000"}, {"min_qty", "2"}, {"qty", "5"}}));
    // Without an id saveItem makes a new item, with one it changes that item. The next call uses
    // the id given out here.
    EXPECT_EQ(made.qty, 5);
    EXPECT_EQ(rt::waitFor(stock.saveItem({}, made.id, {{"name", "Air filter"}, {"price", "7500"}})).price, 7500);
    // An empty name is refused for an item that already exists too, not just for a new one.
    EXPECT_TRUE(refused(stock.saveItem({}, made.id, {{"name", ""}})));
    const mer::ItemsExport file = rt::waitFor(stock.exportCsv({}));
    EXPECT_TRUE(file.csv.contains(QStringLiteral("AF-2,Air filter"))) << file.csv.toStdString();
    // The answer counts the rows read in. The header line is not one of them, so two lines of text
    // give 1.
    EXPECT_EQ(rt::waitFor(stock.importCsv({}, QStringLiteral("name,qty,price\nWiper blade,4,6000\n"))), 1);
    // Labels come back as a finished PDF, and its opening marker is all that is checked.
    EXPECT_TRUE(rt::waitFor(stock.labels({made.id}, 2)).startsWith("%PDF-"));
    // The parts board.
    mer::PartsBoard board = rt::waitFor(stock.ask({}, QStringLiteral("Kia Rio 2019"), {}, QStringLiteral("Front bumper")));
    // The board has two lists: what this workshop asks for and what others do. An ask of one's own
    // shows up at the front of mine.
    ASSERT_FALSE(board.mine.empty());
    EXPECT_EQ(board.mine.front().what, QStringLiteral("Front bumper"));
    // The offer goes to somebody else's ask. Each of these calls answers with the whole board, so
    // it replaces the one held before, and the offer is found on that same ask under mine.
    board = rt::waitFor(stock.offer({}, board.others.front().id, QStringLiteral("IQD"), std::nullopt, QStringLiteral("85000")));
    ASSERT_TRUE(board.others.front().mine);
    EXPECT_EQ(board.others.front().mine->price, 85000);
    // A closed ask stays on the board and changes its status, so the front entry is still the same
    // one.
    EXPECT_EQ(rt::waitFor(stock.closeAsk({}, board.mine.front().id)).mine.front().status, QStringLiteral("closed"));
    // The scan-mail inbox: a report placed on a job leaves the waiting list.
    const mer::ScanMail mail(s.api, mer::noDesk(), mer::directRun());
    const mer::MailPage inbox = rt::waitFor(mail.page({}));
    ASSERT_FALSE(inbox.waiting.empty());
    EXPECT_FALSE(rt::waitFor(mail.file(inbox.waiting.front().id)).isEmpty());
    // Job 6 is the place chosen, and its id comes back. The waiting list is empty afterwards, so
    // the sample starts with exactly one report waiting.
    EXPECT_EQ(rt::waitFor(mail.place({}, inbox.waiting.front().id, 6)), 6);
    EXPECT_TRUE(rt::waitFor(mail.page({})).waiting.empty());
    // The desk-wide search, customers due, a bill given back.
    bool rio = false;
    // The search covers more than cars, so all hits are gone through, and it does not matter where
    // in the list the car stands.
    for (const mer::FindHit& hit : rt::waitFor(office.find({}, QStringLiteral("rio")))) rio = rio || (hit.kind == u"car" && hit.name.contains(QStringLiteral("Rio")));
    EXPECT_TRUE(rio);
    // No value is checked here. The call has to come back in a form the client can read, and the
    // last line of the test sees that it was answered.
    rt::waitFor(office.due({}));
    const mer::DeskDoc back = rt::waitFor(mer::DeskJobsCalls(s.api, mer::noDesk(), mer::directRun()).docReturn({}, 11, {{1, rt::Json("1")}}, true, QStringLiteral("cash")));
    EXPECT_EQ(back.row.kind, QStringLiteral("back"));
    EXPECT_EQ(back.row.total, 9000);
    // The sample starts with 6 filters, as the purchase test also shows: there 2 bought made 8.
    // Each test has a service of its own, so the two do not add up.
    EXPECT_EQ(rt::waitFor(stock.item({}, 1)).qty, 7) << "the oil filter came back into stock";
    EXPECT_TRUE(s.service.unanswered().empty());
}

// The owner's other calls: themes, part requests, ideas, cases, devices,
// service requests, the car's passport documents, its battery and health.
TEST(SampleCalls, TheOwnersOtherCallsAnswerAndKeepWhatTheyChange) {
    OnLoopback s;
    s.who = QStringLiteral("owner");
    // The calls are sent in this order and some need an earlier one: the theme t1 is saved before
    // it is put on the car.
    const struct {
        QByteArray method;
        const char* path;
        rt::Json body;
    } calls[] = {
        {"PUT", "/me/themes/t1", {{"name", "Night blue"}, {"light", rt::Json::object()}, {"dark", rt::Json::object()}}},
        {"PUT", "/me/car-theme", {{"themeId", "t1"}}},
        {"POST", "/me/part-requests", {{"key", "pr-1"}, {"what", "Side mirror glass"}, {"note", nullptr}, {"qty", 1}, {"vehicleId", "v1"}}},
        {"POST", "/ideas", {{"text", "Remind me of the car wash"}}},
        {"PUT", "/ideas/1/vote", {{"yes", true}}},
        {"POST", "/me/cases", {{"vehicleId", "v1"}, {"title", "Noise when braking"}}},
        {"POST", "/me/cases/9/messages", {{"text", "Can I come on Sunday?"}}},
        {"POST", "/service-requests", {{"vehicleId", "v1"}, {"title", "Brakes"}}},
        {"PUT", "/me/shops/7", {{"faults", false}}},
        {"POST", "/ai/cases/3/vote", {{"helpful", true}}},
        {"PUT", "/vehicles/v1/live", {{"values", rt::Json::object()}}},
        {"POST", "/vehicles/v1/fixes", {{"code", "P0301"}, {"cause", 1}}},
        {"PUT", "/vehicles/v1/battery/r1", {{"soc", 80}}},
        {"POST", "/me/place", {{"name", "Sara's garage"}, {"type", "workshop"}}},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.path);
        s.call(c.method, QString::fromLatin1(c.path), c.body);
    }
    // From here on the test reads back what the calls above have changed. A service that accepted
    // them and kept nothing would fail here.
    EXPECT_EQ(s.call("GET", QStringLiteral("/me/themes"))["carThemeId"], "t1");
    EXPECT_EQ(s.call("GET", QStringLiteral("/me/part-requests"))["data"][0]["vehicleName"], "Toyota Camry");
    EXPECT_EQ(s.call("GET", QStringLiteral("/ideas"))["data"][0]["votes"], 1);
    // Messages run from old to new, so the one just sent is the last.
    EXPECT_EQ(s.call("GET", QStringLiteral("/me/cases/9"))["messages"].back()["text"], "Can I come on Sunday?");
    EXPECT_EQ(s.call("GET", QStringLiteral("/me/cases"))["data"].size(), 2u);
    // The default is true, so a field left out would fail: the choice has to be kept as an
    // explicit false.
    EXPECT_FALSE(s.call("GET", QStringLiteral("/me/shops"))["data"][0].value("faults", true));
    EXPECT_EQ(s.call("GET", QStringLiteral("/me"))["user"]["shop"]["status"], "waiting") << "the workshop applied for waits";
    EXPECT_EQ(s.call("GET", QStringLiteral("/me/devices"))["data"][0]["current"], true);
    EXPECT_FALSE(s.call("GET", QStringLiteral("/vehicles/v1/battery")).value("applicable", true));
    EXPECT_TRUE(s.call("GET", QStringLiteral("/vehicles/v1/health"))["components"].is_array());
    const QByteArray pdf = rt::waitFor(s.api.bytes(QStringLiteral("/vehicles/v1/passport.pdf"), mer::ApiQuery{{QStringLiteral("locale"), QStringLiteral("en")}}));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // The bytes are not a real picture. The file is taken with its name and its kind, and the
    // answer must repeat the kind given in the form field.
    const rt::Json kept = rt::waitFor(s.api.upload(QStringLiteral("/vehicles/v1/attachments"), QByteArray("jpeg bytes"), QStringLiteral("bill.jpg"), QStringLiteral("file"),
                                                  {{QStringLiteral("kind"), QStringLiteral("invoice")}}));
    EXPECT_EQ(kept["kind"], "invoice");
    EXPECT_EQ(kept["ocrStatus"], "not_run") << "the sample reads no invoices";
    const rt::Json link = rt::waitFor(s.api.call("POST", QStringLiteral("/me/web-handoff"), rt::Json{{"to", "desk"}}));
    // The link must begin with the address of the very service this test has started, so that
    // following it leads nowhere else.
    EXPECT_TRUE(QString::fromStdString(link.value("url", std::string())).startsWith(s.service.baseUrl() + QStringLiteral("/web/desk?t="))) << "a page on this machine";
    EXPECT_TRUE(s.service.unanswered().empty());
}

}  // namespace
}  // namespace sample_calls_test
