// The reports: each currency's block laid out from the service's figures,
// the span, dates and sort sent as the query (dates only without a span),
// further pages of repairs kept until the next load, the export shared under
// its file name, and failures that keep what is shown; the share bar and the
// day chart's rules.
#include "lib/ui/desk/money/money_labels.h"
#include "lib/ui/desk/office/reports_screen.h"
#include "lib/ui/kit/format.h"
#include "tests/ui/desk/office/office_rig.h"
#include "toolkit/controls.h"
#include "toolkit/paint/canvas.h"
#include "toolkit/testing/tester_ext.h"

#include <QCoreApplication>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>

namespace office_reports_test_t {

using officetest::byKey;
using officetest::en;
using officetest::js;
using tk::testing::find::descendant;
using tk::testing::find::text;
using tk::testing::find::textContaining;

const char* kReport = R"({"from":"2026-03-01","to":"2026-03-31","before":{"from":"2026-02-01","to":"2026-02-28"},
  "currencies":[
    {"currency":"IQD","sales":1500000,"cost":900000,"gross":600000,"spent":100000,"net":-0.5,"labor":500000,"parts":1000000,
     "off":0,"back":25000,"in":1400000,"out":300000,"bought":200000,"draw":50000,"count":12,"jobs":5,"blind":2,
     "laborShare":33,"partsShare":67,"daysAvg":2.5,"daysMax":7,"before":{"sales":1200000,"net":80000},
     "expenses":[{"category":"rent","amount":100000}],"byTech":[{"name":"Omar","cars":3,"days":2,"labor":300000},{"cars":1,"labor":0}],
     "top":[{"name":"Oil filter","qty":4,"sales":60000,"profit":20000}],"days":[{"day":"2026-03-02","total":250000}],
     "jobsList":{"data":[{"id":31,"no":"J-31","car":"Kia Rio","name":"Ali","closedOn":"2026-03-04","days":2,"total":250000,"cost":150000,
                          "profit":-1000,"blind":true}],"page":1,"total":3,"more":true}},
    {"currency":"USD","sales":40,"net":0,"daysMax":4,"off":0,"back":0}],
  "owed":[{"currency":"IQD","amount":250000},{"currency":"USD","amount":40}],"owe":[]})";

// A request's query with its items in name order, as "a=1&b=2".
QString sortedQuery(const rt::HttpRequest& r) {
    QStringList items;
    for (const auto& [k, v] : QUrlQuery(r.url).queryItems()) items << k + u'=' + v;
    items.sort();
    return items.join(u'&');
}

// What Qt says while it lives: Qt warns of an object used from a thread not
// its own (a timer started, a child made or a view touched there).
struct QtSaid {
    QtSaid() {
        at = &lines;
        before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { at->push_back(m); });
    }
    ~QtSaid() {
        qInstallMessageHandler(before);
        at = nullptr;
    }
    QtSaid(const QtSaid&) = delete;
    QtSaid& operator=(const QtSaid&) = delete;
    QStringList lines;
    QtMessageHandler before = nullptr;
    static inline QStringList* at = nullptr;
};

struct Reports : officetest::Rig {
    explicit Reports(const char* answer = kReport, bool open = true, const char* lang = "en") : officetest::Rig(lang), report(js(answer)) {
        t.clock().setNow(rt::localTime(2026, 3, 20, 12));
        route("GET /shop/reports", [this](const rt::HttpRequest& r) {
            queries.push_back(sortedQuery(r));
            return status == 200 ? mtest::FakeAnswer::json(200, report) : officetest::refusal(status, "boom");
        });
        route("GET /shop/reports/jobs", [this](const rt::HttpRequest& r) {
            const QUrlQuery q(r.url);
            const int page = q.queryItemValue(QStringLiteral("page")).toInt();
            pages.push_back(sortedQuery(r));
            rt::Json rows = rt::Json::array({{{"id", 30 + page * 10}, {"no", "J-" + std::to_string(30 + page * 10)}}});
            return mtest::FakeAnswer::json(200, {{"data", rows}, {"page", page}, {"total", 3}, {"more", page < 3}});
        });
        route("GET /shop/reports/export", [this](const rt::HttpRequest& r) {
            exports.push_back(sortedQuery(r));
            return status == 200 ? mtest::FakeAnswer::status(200, QByteArray("no,total\nJ-31,250000\n")) : officetest::refusal(status, "boom");
        });
        start();
        if (open) this->open(std::make_shared<mer::ReportsScreen>());
        settle(10);
        // A long answer is read on worker threads, one step after another.
        if (open) until([this] { return t.exists(byKey(QStringLiteral("rep-span"))) || t.exists(byKey(QStringLiteral("gw-retry"))); });
    }
    // Frames until `done`, each after the pool's threads ended what they had.
    void until(const std::function<bool()>& done) {
        for (int i = 0; i < 50 && !done(); ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();  // what the workers handed back
            t.pump(rt::milliseconds(5));
        }
    }
    void tap(const QString& key) {
        t.tap(byKey(key));
        settle(10);
    }
    bool selected(const char* span) { return t.widget<tk::ChoiceChip>(byKey(QStringLiteral("rep-span-") + QLatin1StringView(span))).args.selected; }
    bool in(const QString& key, const QString& what) { return t.exists(descendant(byKey(key), textContaining(what))); }
    // The painter of the day chart inside the card keyed `card`.
    const mer::DayBarsPainter& dayBars(const QString& card) {
        const auto& paint = t.widget<tk::CustomPaint>(descendant(byKey(card), byKey(QStringLiteral("rep-day-paint"))));
        const auto* painter = dynamic_cast<const mer::DayBarsPainter*>(paint.args.painter.get());
        if (!painter) throw std::runtime_error("the day chart has no painter of its own");
        return *painter;
    }
    // The elements below the element keyed `key`.
    int below(const QString& key) { return t.count(descendant(byKey(key), tk::testing::find::byWidget([](const tk::Widget&) { return true; }))); }
    std::optional<tk::Color> figureColour(const QString& key, const QString& figure) {
        return t.widget<tk::Text>(descendant(byKey(key), text(figure))).args.style.color;
    }

    rt::Json report;
    int status = 200;
    QStringList queries, pages, exports;
};

// The count of bills and of the repairs among them each take their plural
// form, in every language.
TEST(Reports, BillsAndRepairsTakeTheirPluralForms) {
    struct Case {
        const char* lang;
        int bills, repairs;
        const char16_t* says;
    };
    const Case cases[] = {
        {"en", 1, 0, u"1 bill, no repairs"},
        {"en", 1, 1, u"1 bill, including 1 repair"},
        {"en", 3, 2, u"3 bills, including 2 repairs"},
        {"en", 0, 0, u"No bills"},
        {"ar", 1, 1, u"فاتورة وحدة، منها تصليح واحد"},
        {"ar", 2, 0, u"فاتورتين، ولا وحدة منها تصليح"},
        {"ar", 5, 3, u"5 فواتير، منها 3 تصليحات"},
        {"ckb", 4, 2, u"4 پسوولە، 2یان چاککردنەوە"},
        {"es", 1, 0, u"1 factura, ninguna reparación"},
        {"es", 3, 1, u"3 facturas, incluida 1 reparación"},
        {"fr", 1, 1, u"1 facture, dont 1 réparation"},
        {"fr", 3, 2, u"3 factures, dont 2 réparations"},
    };
    for (const Case& c : cases) {
        rt::Json answer = js(kReport);
        answer["currencies"][0]["count"] = c.bills;
        answer["currencies"][0]["jobs"] = c.repairs;
        const std::string text = answer.dump();
        Reports r(text.c_str(), true, c.lang);
        EXPECT_TRUE(r.in(QStringLiteral("rep-iqd-sales"), QString::fromUtf16(c.says))) << c.lang << ' ' << c.bills << ' ' << c.repairs;
    }
}

TEST(Reports, EachCurrencysBlockFromTheFigures) {
    Reports r;
    ASSERT_EQ(r.queries, QStringList{QStringLiteral("span=month")});
    EXPECT_TRUE(r.selected("month"));
    EXPECT_TRUE(r.t.exists(text(mer::ltrIsolate(QStringLiteral("2026-03-01")) + QStringLiteral(" – ") + mer::ltrIsolate(QStringLiteral("2026-03-31")))));
    EXPECT_TRUE(r.t.exists(text(en().doSpanBefore(mer::ltrIsolate(QStringLiteral("2026-02-01")), mer::ltrIsolate(QStringLiteral("2026-02-28"))))));
    EXPECT_TRUE(r.t.exists(text(en().doInIqd())));
    EXPECT_TRUE(r.t.exists(text(en().doInUsd())));

    const QString iqd = QStringLiteral("IQD");
    auto sum = [&](double a) { return mer::fmtSum(a, iqd); };
    EXPECT_TRUE(r.in(QStringLiteral("rep-iqd-sales"), QStringLiteral("12 bills, including 5 repairs")));
    EXPECT_TRUE(r.in(QStringLiteral("rep-iqd-sales"), en().doBeforeWas(sum(1200000))));
    EXPECT_FALSE(r.in(QStringLiteral("rep-usd-sales"), QStringLiteral("The span before")));  // no "before" given
    EXPECT_EQ(r.t.widget<tk::Text>(descendant(byKey(QStringLiteral("rep-iqd-gross")), text(en().doBlindN(QStringLiteral("2"))))).args.style.color,
              r.t.options().theme.colorScheme.error);
    EXPECT_FALSE(r.in(QStringLiteral("rep-usd-gross"), QStringLiteral("no cost written")));
    // Net: below 0 in the error colour, exactly 0 not.
    EXPECT_EQ(r.figureColour(QStringLiteral("rep-iqd-net"), sum(-0.5)), r.t.options().theme.colorScheme.error);
    EXPECT_NE(r.figureColour(QStringLiteral("rep-usd-net"), mer::fmtSum(0, QStringLiteral("USD"))), r.t.options().theme.colorScheme.error);

    // Where the sales came from: discounts of 0 hidden, returns shown as a deduction.
    EXPECT_TRUE(r.in(QStringLiteral("rep-iqd-from"), sum(500000) + QStringLiteral("  ") + mer::ltrIsolate(QStringLiteral("33%"))));
    EXPECT_FALSE(r.in(QStringLiteral("rep-iqd-from"), en().doLessDiscounts()));
    EXPECT_TRUE(r.in(QStringLiteral("rep-iqd-from"), mer::ltrIsolate(QStringLiteral(u"\u2212") + sum(25000))));
    EXPECT_TRUE(r.in(QStringLiteral("rep-usd-from"), en().doLabor()));  // always there, even at 0
    EXPECT_FALSE(r.in(QStringLiteral("rep-usd-from"), en().doLessReturns()));

    EXPECT_TRUE(r.in(QStringLiteral("rep-iqd-turnaround"), en().doDaysN(QStringLiteral("2.5"))));
    EXPECT_TRUE(r.in(QStringLiteral("rep-iqd-turnaround"), en().doTurnaroundHint(QStringLiteral("5"))));
    EXPECT_TRUE(r.in(QStringLiteral("rep-usd-turnaround"), en().doNone()));  // no average, even with a longest
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("rep-iqd-days"))));
    const QString tip = QStringLiteral(u"\u20662026-03-02\u2069: ") + sum(250000);  // each day's bar tells its day and total
    EXPECT_EQ(r.dayBars(QStringLiteral("rep-iqd-days")).tooltipAt({300, 90}, 150, 80), tip);
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("rep-iqd-days")), tk::testing::find::bySemanticsLabel(tip))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("rep-usd-days"))));
    EXPECT_TRUE(r.in(QStringLiteral("rep-iqd-tech"), en().doNoTech()));
    EXPECT_TRUE(r.in(QStringLiteral("rep-iqd-tech"), en().doCarsOut(QStringLiteral("3")) + QStringLiteral(" · ") + en().doDaysAvg()));
    EXPECT_TRUE(r.in(QStringLiteral("rep-iqd-top"), en().doQtyProfit(QStringLiteral(u"\u20664\u2069"), sum(20000))));
    EXPECT_TRUE(r.in(QStringLiteral("rep-iqd-spent"), en().doExpRent()));
    EXPECT_TRUE(r.in(QStringLiteral("rep-usd-spent"), en().doNone()));
    EXPECT_TRUE(r.in(QStringLiteral("rep-iqd-money"), en().doPayDraw()));

    // The repairs of the span: only for the currency that has a page.
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("rep-iqd-jobs"))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("rep-usd-jobs"))));
    EXPECT_TRUE(r.in(QStringLiteral("rep-job-31"), en().doBlind()));
    EXPECT_EQ(r.figureColour(QStringLiteral("rep-job-31"), sum(-1000)), r.t.options().theme.colorScheme.error);
    EXPECT_TRUE(r.t.widget<tk::ChoiceChip>(byKey(QStringLiteral("rep-iqd-sort-new"))).args.selected);

    // What is owed each way; an empty list reads 0 IQD.
    EXPECT_TRUE(r.in(QStringLiteral("rep-owed"), sum(250000) + u'\n' + mer::fmtSum(40, QStringLiteral("USD"))));
    EXPECT_TRUE(r.in(QStringLiteral("rep-owe"), mer::fmtMoney(0, iqd)));
    EXPECT_TRUE(r.t.exists(text(en().doExportHint())));

    r.tap(QStringLiteral("rep-job-31"));
    EXPECT_EQ(r.t.routes().back(), QStringLiteral("PlaceJobScreen"));
}

TEST(Reports, NoCurrenciesAndAStrangeCode) {
    Reports r(R"({"from":"2026-03-01","to":"2026-03-31","currencies":[{"currency":"EUR","sales":5}]})");
    EXPECT_TRUE(r.t.exists(text(en().doInIqd())));  // any code but dollars reads as dinars
    EXPECT_TRUE(r.in(QStringLiteral("rep-eur-sales"), mer::fmtSum(5, QStringLiteral("IQD"))));
    EXPECT_TRUE(r.in(QStringLiteral("rep-owed"), mer::fmtMoney(0, QStringLiteral("IQD"))));

    r.report = js(R"({"from":"2026-03-01","to":"2026-03-31"})");
    r.tap(QStringLiteral("rep-span-month"));  // the chosen span loads again
    EXPECT_EQ(r.queries.size(), 2);
    EXPECT_FALSE(r.t.exists(text(en().doInIqd())));
    EXPECT_TRUE(r.in(QStringLiteral("rep-owe"), mer::fmtMoney(0, QStringLiteral("IQD"))));
    EXPECT_TRUE(r.t.exists(text(en().doExportHint())));
}

TEST(Reports, SpanDatesAndSortMakeTheQuery) {
    Reports r;
    r.tap(QStringLiteral("rep-span-week"));
    EXPECT_EQ(r.queries.back(), QStringLiteral("span=week"));
    EXPECT_TRUE(r.selected("week"));

    r.tap(QStringLiteral("rep-span-pick"));
    tk::testing::pickDate(r.t, QDate(2026, 3, 2));
    r.settle(4);
    tk::testing::pickDate(r.t, QDate(2026, 3, 9));
    r.settle(10);
    EXPECT_EQ(r.queries.back(), QStringLiteral("from=2026-03-02&to=2026-03-09"));
    for (const char* span : {"today", "week", "month", "last", "year"}) EXPECT_FALSE(r.selected(span)) << span;

    r.tap(QStringLiteral("rep-iqd-sort-profit"));
    EXPECT_EQ(r.queries.back(), QStringLiteral("from=2026-03-02&sort=profit&to=2026-03-09"));
    r.tap(QStringLiteral("rep-span-year"));  // the dates are kept but no longer sent
    EXPECT_EQ(r.queries.back(), QStringLiteral("sort=profit&span=year"));
    EXPECT_TRUE(r.t.widget<tk::ChoiceChip>(byKey(QStringLiteral("rep-iqd-sort-profit"))).args.selected);
}

TEST(Reports, MorePagesAppendUntilTheNextLoad) {
    Reports r;
    r.tap(QStringLiteral("rep-iqd-more"));
    r.tap(QStringLiteral("rep-iqd-more"));
    ASSERT_EQ(r.pages.size(), 2);
    EXPECT_EQ(r.pages[0], QStringLiteral("currency=IQD&page=2&span=month"));
    EXPECT_EQ(r.pages[1], QStringLiteral("currency=IQD&page=3&span=month"));
    for (const char* key : {"rep-job-31", "rep-job-50", "rep-job-60"}) EXPECT_TRUE(r.t.exists(byKey(QString::fromLatin1(key)))) << key;
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("rep-iqd-more"))));  // page 3 says no more

    r.tap(QStringLiteral("rep-iqd-sort-days"));
    EXPECT_EQ(r.queries.back(), QStringLiteral("sort=days&span=month"));
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("rep-job-31"))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("rep-job-50"))));  // back to the first page
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("rep-iqd-more"))));
}

// Thousands of kept repairs: only the rows in view are made; a row scrolled
// to shows its own repair, and "Show more" at the end adds the next page.
TEST(Reports, ALongListOfRepairsIsMadeAsItComesIntoView) {
    rt::Json report = js(kReport);
    rt::Json& page = report["currencies"][0]["jobsList"];
    page["data"] = rt::Json::array();
    for (int i = 0; i < 3000; ++i)
        page["data"].push_back({{"id", 1000 + i}, {"no", "J-" + std::to_string(1000 + i)}, {"days", 1}, {"total", 1000}, {"cost", 500}, {"profit", 500}});
    const QtSaid said;
    Reports r(report.dump().c_str());
    EXPECT_TRUE(said.lines.filter(QStringLiteral("thread"), Qt::CaseInsensitive).isEmpty())
        << "read on workers, with nothing of the window's touched there: " << said.lines.join(u'\n').toStdString();
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("rep-iqd-jobs"))));
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("rep-job-1000"))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("rep-job-3999"))));
    EXPECT_LT(r.t.all(textContaining(QStringLiteral("J-"))).size(), 200u) << "rows far out of view are not made";
    for (int i = 0; i < 400 && !r.t.exists(byKey(QStringLiteral("rep-iqd-more"))); ++i) {
        r.t.scroll(tk::testing::find::byType<tk::LazyListViewport>(), 4000);
        r.t.pump();
    }
    ASSERT_TRUE(r.t.exists(byKey(QStringLiteral("rep-job-3999"))));
    EXPECT_TRUE(r.in(QStringLiteral("rep-job-3999"), QStringLiteral("J-3999")));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("rep-job-1000"))));
    r.tap(QStringLiteral("rep-iqd-more"));
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.pages[0], QStringLiteral("currency=IQD&page=2&span=month"));
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("rep-job-50"))));
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("rep-iqd-more"))));
}

// An answer that is not JSON is the same failure whether it is long (read
// on a worker thread) or short.
TEST(Reports, ABrokenAnswerLongOrShortIsTheSameFailure) {
    std::vector<QString> said;
    for (const int rows : {1, 5000}) {
        SCOPED_TRACE(rows);
        rt::Json report = js(kReport);
        for (int i = 0; i < rows; ++i) report["currencies"][0]["jobsList"]["data"].push_back({{"id", 1000 + i}, {"no", "J-" + std::to_string(1000 + i)}});
        const QByteArray broken = QByteArray::fromStdString(report.dump() + " and more");
        Reports r(kReport, false);
        r.route("GET /shop/reports", [broken](const rt::HttpRequest&) { return mtest::FakeAnswer::status(200, broken); });
        r.open(std::make_shared<mer::ReportsScreen>());
        r.until([&] { return r.t.exists(byKey(QStringLiteral("gw-problem"))); });
        ASSERT_TRUE(r.t.exists(byKey(QStringLiteral("gw-retry"))));
        EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("rep-span"))));
        said.push_back(r.t.text(byKey(QStringLiteral("gw-problem"))));
    }
    EXPECT_EQ(said[0], said[1]);
}

TEST(Reports, ExportSharesTheFileUnderItsName) {
    Reports r;
    for (const char* what : {"docs", "money"}) {
        r.tap(QStringLiteral("rep-export"));
        r.tap(QStringLiteral("rep-export-") + QLatin1StringView(what));
    }
    ASSERT_EQ(r.exports, (QStringList{QStringLiteral("span=month&what=docs"), QStringLiteral("span=month&what=money")}));
    ASSERT_EQ(r.fakes->share->files.size(), 2u);
    EXPECT_EQ(r.fakes->share->files[0].name, QStringLiteral("mervane-docs-2026-03-01.csv"));
    EXPECT_EQ(r.fakes->share->files[1].name, QStringLiteral("mervane-money-2026-03-01.csv"));
    EXPECT_EQ(r.fakes->share->files[0].mimeType, QStringLiteral("text/csv"));
    EXPECT_EQ(r.fakes->share->files[0].bytes, QByteArray("no,total\nJ-31,250000\n"));

    // A refused export says so and shares nothing; so does one without a connection.
    r.status = 500;
    r.tap(QStringLiteral("rep-export"));
    r.tap(QStringLiteral("rep-export-docs"));
    EXPECT_TRUE(r.t.snackShown());
    EXPECT_EQ(r.fakes->share->files.size(), 2u);
    r.status = 200;
    r.h.service.offline = true;
    r.tap(QStringLiteral("rep-export"));
    r.tap(QStringLiteral("rep-export-docs"));
    EXPECT_EQ(r.fakes->share->files.size(), 2u);
    EXPECT_EQ(r.exports.size(), 3);  // the refused one; the offline one never left
}

TEST(Reports, AFileNameFromTheServiceStaysAFileName) {
    Reports r(R"({"from":"../../x/2026","to":"2026-03-31"})");
    r.tap(QStringLiteral("rep-export"));
    r.tap(QStringLiteral("rep-export-docs"));
    ASSERT_EQ(r.fakes->share->files.size(), 1u);
    const QString name = r.fakes->share->files[0].name;
    EXPECT_EQ(name, QStringLiteral("mervane-docs-2026.csv"));
}

TEST(Reports, FailuresKeepWhatIsShown) {
    Reports r(kReport, false);
    r.status = 500;
    r.open(std::make_shared<mer::ReportsScreen>());
    ASSERT_TRUE(r.t.exists(byKey(QStringLiteral("gw-retry"))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("rep-span-month"))));
    r.status = 200;
    r.tap(QStringLiteral("gw-retry"));
    ASSERT_TRUE(r.t.exists(byKey(QStringLiteral("rep-iqd-sales"))));

    // A failed change of span keeps the figures, shows the new choice and says so.
    r.status = 500;
    r.tap(QStringLiteral("rep-span-last"));
    EXPECT_TRUE(r.t.snackShown());
    EXPECT_TRUE(r.selected("last"));
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("rep-iqd-sales"))));
    // A failed page of repairs keeps the ones shown.
    r.route("GET /shop/reports/jobs", [](const rt::HttpRequest&) { return officetest::refusal(500, "boom"); });
    r.tap(QStringLiteral("rep-iqd-more"));
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("rep-job-31"))));
}

TEST(ReportFigures, ShareBarAndDayBars) {
    for (const auto& [in, out] : std::vector<std::pair<qint64, qint64>>{{0, 0}, {33, 33}, {100, 100}, {140, 100}, {-5, 0}})
        EXPECT_EQ(mer::ShareBar::clamped(in), out) << in;
    using Days = std::vector<mer::ReportDay>;
    auto day = [](double total) { return mer::ReportDay{QStringLiteral("2026-03-02"), total}; };
    EXPECT_EQ(mer::DayBars::heights(Days{day(0), day(0)}), (std::vector<double>{0.03, 0.03}));
    EXPECT_EQ(mer::DayBars::heights(Days{day(0.5)}), std::vector<double>{0.5});
    EXPECT_EQ(mer::DayBars::heights(Days{day(200), day(100), day(-4)}), (std::vector<double>{1, 0.5, 0.03}));
}

// A report of `days` days of March onwards, day i's total 1000 * (i % 7).
std::string daysReport(int days) {
    rt::Json list = rt::Json::array();
    for (int i = 0; i < days; ++i) {
        const QDate d = QDate(2026, 1, 1).addDays(i);
        list.push_back({{"day", d.toString(Qt::ISODate).toStdString()}, {"total", 1000 * (i % 7)}});
    }
    const rt::Json r = {{"from", "2026-01-01"}, {"to", "2026-12-31"}, {"currencies", rt::Json::array({{{"currency", "IQD"}, {"days", list}}})}};
    return r.dump();
}

TEST(Reports, AYearOfDaysIsOneChartThatTellsEachDay) {
    const std::string year = daysReport(365), week = daysReport(7);
    Reports longer(year.c_str()), shorter(week.c_str());
    // As many elements for a year as for a week: the days are drawn, not built.
    EXPECT_EQ(longer.below(QStringLiteral("rep-iqd-days")), shorter.below(QStringLiteral("rep-iqd-days")));
    const mer::DayBarsPainter& bars = longer.dayBars(QStringLiteral("rep-iqd-days"));
    ASSERT_EQ(bars.heights.size(), 365u);
    EXPECT_FALSE(bars.rtl);
    const QString first = QStringLiteral(u"\u20662026-01-01\u2069: ") + mer::fmtSum(0, QStringLiteral("IQD"));
    const QString last = QStringLiteral(u"\u20662026-12-31\u2069: ") + mer::fmtSum(0, QStringLiteral("IQD"));
    const QString second = QStringLiteral(u"\u20662026-01-02\u2069: ") + mer::fmtSum(1000, QStringLiteral("IQD"));
    EXPECT_EQ(bars.tooltipAt({730, 90}, 0.5, 89), first);
    EXPECT_EQ(bars.tooltipAt({730, 90}, 2.5, 1), second);  // above a short bar, in its column
    EXPECT_EQ(bars.tooltipAt({730, 90}, 729.5, 45), last);
    // Every day's tip is in the chart's label, in order, for the tester and assistive technology.
    const QStringList label = longer.t.widget<tk::Semantics>(descendant(byKey(QStringLiteral("rep-iqd-days")), byKey(QStringLiteral("rep-day-bars")))).args.label.split(u'\n');
    ASSERT_EQ(label.size(), 365);
    EXPECT_EQ(label.front(), first);
    EXPECT_EQ(label[1], second);
    EXPECT_EQ(label.back(), last);

    // Arabic reads from the right: the first day stands at the right end.
    Reports arabic(week.c_str(), true, "ar");
    const mer::DayBarsPainter& mirrored = arabic.dayBars(QStringLiteral("rep-iqd-days"));
    EXPECT_TRUE(mirrored.rtl);
    EXPECT_TRUE(mirrored.tooltipAt({70, 90}, 69, 45).contains(QStringLiteral("2026-01-01")));
    EXPECT_TRUE(mirrored.tooltipAt({70, 90}, 0, 45).contains(QStringLiteral("2026-01-07")));
}

TEST(ReportFigures, DayColumnsAndTheirTips) {
    using mer::DayBarsPainter;
    const std::vector<QString> tips{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const DayBarsPainter ltr({1, 0.5, 0.03}, tips, tk::Color(0xFF00AA00), false), rtl({1, 0.5, 0.03}, tips, tk::Color(0xFF00AA00), true);
    // Whole pixels, edge to edge with no gap nor overlap, mirrored from the right.
    EXPECT_EQ(ltr.column(0, 100), std::make_pair(0, 33));
    EXPECT_EQ(ltr.column(1, 100), std::make_pair(33, 67));
    EXPECT_EQ(ltr.column(2, 100), std::make_pair(67, 100));
    EXPECT_EQ(rtl.column(0, 100), std::make_pair(67, 100));
    EXPECT_EQ(rtl.column(2, 100), std::make_pair(0, 33));
    struct Case {
        double x, y;
        QString ltr, rtl;
    };
    for (const Case& c : std::vector<Case>{{0, 0, "a", "c"},
                                           {50, 89.9, "b", "b"},
                                           {99.9, 10, "c", "a"},
                                           {-1, 10, "", ""},
                                           {100, 10, "", ""},
                                           {50, 90, "", ""},
                                           {50, -0.5, "", ""}}) {
        EXPECT_EQ(ltr.tooltipAt({100, 90}, c.x, c.y), c.ltr) << c.x << "," << c.y;
        EXPECT_EQ(rtl.tooltipAt({100, 90}, c.x, c.y), c.rtl) << c.x << "," << c.y;
    }
    EXPECT_EQ(DayBarsPainter({}, {}, tk::Color(0xFF00AA00), false).tooltipAt({100, 90}, 50, 50), QString());
    // A change of a tip alone reaches the view, though the picture stays.
    const DayBarsPainter renamed({1, 0.5, 0.03}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}, tk::Color(0xFF00AA00), false);
    EXPECT_TRUE(renamed.shouldRepaint(ltr));
    EXPECT_FALSE(DayBarsPainter(ltr).shouldRepaint(ltr));
}

TEST(ReportFigures, DayBarsAreOneOutlineInTheirColumns) {
    using mer::DayBarsPainter;
    const std::vector<QString> tips{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const DayBarsPainter ltr({1, 0.5, 0.03}, tips, tk::Color(0xFF00AA00), false), rtl({1, 0.5, 0.03}, tips, tk::Color(0xFF00AA00), true);
    const QPainterPath bars = ltr.outline({100, 90}), mirrored = rtl.outline({100, 90});
    // A pixel in from either side of each column, standing on the base.
    EXPECT_EQ(bars.boundingRect(), QRectF(1, 0, 98, 90));
    struct Case {
        double x, y;
        bool ltr, rtl;
    };
    for (const Case& c : std::vector<Case>{{16, 1, true, false},      // the tallest at the reading start
                                           {84, 1, false, true},
                                           {0.5, 80, false, false},   // the column's edge
                                           {32.5, 80, false, false},  // between two columns
                                           {50, 40, false, false},    // above the half bar
                                           {50, 60, true, true},
                                           {84, 88.5, true, true},    // the lowest bar, 3% high, and the tallest
                                           {84, 86, false, true},
                                           {16, 86, true, false}}) {
        EXPECT_EQ(bars.contains(QPointF(c.x, c.y)), c.ltr) << c.x << "," << c.y;
        EXPECT_EQ(mirrored.contains(QPointF(c.x, c.y)), c.rtl) << c.x << "," << c.y;
    }
    EXPECT_TRUE(DayBarsPainter({}, {}, tk::Color(0xFF00AA00), false).outline({100, 90}).isEmpty());
}

// The painter's picture against its outline filled as one, at one and two
// device pixels a pixel: the same bars in the same place (each filled on its
// own, their edges on whole pixels, they cover what the outline covers), and
// a paint of the same size draws the picture it kept.
TEST(ReportFigures, DayBarsPaintWhatTheirOutlineHolds) {
    using mer::DayBarsPainter;
    std::vector<double> heights;
    for (int i = 0; i < 365; ++i) heights.push_back(std::clamp((i * 37 % 100) / 100.0, 0.03, 1.0));
    for (const bool rtl : {false, true})
        for (const double ratio : {1.0, 2.0}) {
            const DayBarsPainter bars(heights, std::vector<QString>(365), tk::Color(0xFF00AA00), rtl);
            const tk::Size size{730, 90};
            const auto image = [&] {
                QImage out(QSize(int(size.width * ratio), int(size.height * ratio)), QImage::Format_ARGB32_Premultiplied);
                out.setDevicePixelRatio(ratio);
                out.fill(Qt::transparent);
                return out;
            };
            QImage want = image(), painted = image(), again = image();
            {
                QPainter q(&want);
                q.setRenderHint(QPainter::Antialiasing, true);
                q.fillPath(bars.outline(size), QColor(0, 0xAA, 0));
            }
            for (QImage* into : {&painted, &again}) {
                QPainter q(into);
                tk::Canvas canvas(q, size);
                bars.paint(canvas, size);
            }
            int off = 0;
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x) {
                    const QRgb a = want.pixel(x, y), b = painted.pixel(x, y);
                    if (std::abs(qAlpha(a) - qAlpha(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2) ++off;
                }
            EXPECT_EQ(off, 0) << "rtl " << rtl << ", ratio " << ratio;
            EXPECT_EQ(painted, again) << "rtl " << rtl << ", ratio " << ratio;
        }
}

// A report's chart works its figures out once: built again it hands out the
// same painter (whose picture is kept) while the colour and the direction
// stay, and another for another colour or direction.
TEST(ReportFigures, ADayChartKeepsItsPainter) {
    const std::vector<mer::ReportDay> days{{QStringLiteral("2026-03-01"), 200}, {QStringLiteral("2026-03-02"), 100}};
    const mer::DayChart chart(days, QStringLiteral("IQD"));
    EXPECT_EQ(chart.label().split(u'\n'), QStringList({mer::DayBars::tips(days, QStringLiteral("IQD"))[0], mer::DayBars::tips(days, QStringLiteral("IQD"))[1]}));
    const tk::Color green(0xFF00AA00), red(0xFFAA0000);
    const auto first = chart.painter(green, false);
    EXPECT_EQ(first->heights, (std::vector<double>{1, 0.5}));
    EXPECT_EQ(first->tips, mer::DayBars::tips(days, QStringLiteral("IQD")));
    EXPECT_EQ(chart.painter(green, false), first);
    EXPECT_FALSE(chart.painter(green, false)->shouldRepaint(*first));
    const auto mirrored = chart.painter(green, true);
    EXPECT_NE(mirrored, first);
    EXPECT_TRUE(mirrored->rtl);
    EXPECT_EQ(chart.painter(red, true)->colour, red);
}

}  // namespace office_reports_test_t
