#include "lib/core/links/app_links.h"

#include <gtest/gtest.h>

#include <QSet>
#include <vector>

using mer::RoutePage;
using mer::RouteTarget;

namespace {

struct Opt {
    const char* in;
    const char* out;  // nullptr: none
};

void expectTable(std::optional<QString> (*f)(const QString&), const std::vector<Opt>& cases) {
    for (const Opt& c : cases) {
        const auto got = f(QString::fromUtf8(c.in));
        if (c.out)
            EXPECT_EQ(got, QString::fromUtf8(c.out)) << c.in;
        else
            EXPECT_EQ(got, std::nullopt) << c.in;
    }
}

}  // namespace

TEST(LinkParsers, QuickAction) {
    expectTable(mer::quickActionOf, {
                                        {"mervane://do?what=fuel", "fuel"},
                                        {"mervane://do?what=trip_stop", "trip_stop"},
                                        {"MERVANE://DO?what=parking", "parking"},
                                        {"mervane://do?x=1&what=shift", "shift"},
                                        {"mervane://do?what=loan&what=accident", "accident"},
                                        {"mervane://do?wh%61t=monitor", "monitor"},
                                        {"mervane://do?what=%63heckpoint", "checkpoint"},
                                        {"mervane://do?what=Fuel", nullptr},
                                        {"mervane://do?what=walkie", nullptr},
                                        {"mervane://do?what=fuel%00", nullptr},
                                        {"mervane://do?what=", nullptr},
                                        {"mervane://do", nullptr},
                                        {"mervane://visit?what=fuel", nullptr},
                                        {"https://do?what=fuel", nullptr},
                                        {"mervane://evil.example/do?what=fuel", nullptr},
                                        {"mervane://do@evil?what=fuel", nullptr},
                                        {"mervane:do?what=fuel", nullptr},
                                        {"", nullptr},
                                        {"not a link at all", nullptr},
                                        {"mervane://[::1?what=fuel", nullptr},
                                    });
}

TEST(LinkParsers, VisitAndPairingCodes) {
    expectTable(mer::pairingCodeOf, {
                                        {"mervane://pair?code=ab-12 cd 34", "AB12CD34"},
                                        {"mervane://pair?code=ab-12+cd+34", "AB12CD34"},
                                        {"mervane://pair?code=AB12%2DCD34", "AB12CD34"},
                                        {"mervane://pair?code=ab12cd3", nullptr},
                                        {"mervane://pair?code=ab12cd345", nullptr},
                                        {"mervane://pair?code=%C3%A9b12cd34", nullptr},
                                        {"mervane://pair?code=ab12cd34%0A", "AB12CD34"},
                                        {"mervane://pair?code=%25%25ab12cd34", "AB12CD34"},
                                        {"mervane://pair", nullptr},
                                        {"mervane://pair?code=", nullptr},
                                        {"mervane://visit?code=ab12cd34", nullptr},
                                        {"other://pair?code=ab12cd34", nullptr},
                                        {"mervane://pair/../visit?code=ab12cd34", "AB12CD34"},
                                    });
    expectTable(mer::visitCodeOf, {
                                      {"mervane://visit?code=zz99yy88", "ZZ99YY88"},
                                      {"mervane://visit?code=zz99-yy88&code=1", nullptr},
                                      {"mervane://visit?code=1&code=zz99-yy88", "ZZ99YY88"},
                                      {"mervane://pair?code=zz99yy88", nullptr},
                                      {"mervane://visit?code=' OR 1=1 --", nullptr},
                                      {"mervane://visit?code=<script>x</script>", nullptr},
                                  });
}

// What a code field hands to the link routing: only the program's own links
// that open a page; a web link, another scheme or a bare code stays a code.
TEST(LinkParsers, RoutedLinks) {
    const QString invite = QStringLiteral("mervane://shop/") + QString(40, u'a');
    const QString bill = QStringLiteral("mervane://bill/") + QString(32, u'b');
    struct Case {
        QString text;
        bool routed;
    };
    const Case cases[] = {
        {invite, true},
        {QStringLiteral("  ") + invite + QStringLiteral("\n"), true},
        {bill, true},
        {QStringLiteral("mervane://visit?code=AB12CD34"), true},
        {QStringLiteral("mervane://pair?code=K7QP-2M9X"), true},
        {QStringLiteral("mervane://do?what=fuel"), true},
        {QStringLiteral("mervane://shop/short"), false},
        {QStringLiteral("mervane://elsewhere/") + QString(40, u'a'), false},
        {QStringLiteral("https://mervane.example/c/") + QString(40, u'a'), false},
        {QString(32, u'b'), false},
        {QStringLiteral("K7QP-2M9X"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QString(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(mer::isRoutedLink(c.text), c.routed) << c.text.toStdString();
}

TEST(LinkParsers, FormatPairingCode) {
    const std::vector<std::pair<const char*, const char*>> cases{
        {"ab12cd34ef", "AB12-CD34"}, {"ab1", "AB1"},   {"ab12c", "AB12-C"}, {"ab12", "AB12"},
        {"", ""},                    {"--", ""},       {"a b-1 2", "AB12"}, {"ab12cd34", "AB12-CD34"},
        {"é€ab12", "AB12"},          {"ab:12/cd", "AB12-CD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(mer::formatPairingCode(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(LinkParsers, StoreOrderNumber) {
    for (const char* yes : {"MV123456", "MV000000"}) EXPECT_TRUE(mer::isStoreOrderNumber(QString::fromUtf8(yes))) << yes;
    for (const char* no : {"MV12345", "MV1234567", "mv123456", "MV12345a", " MV123456", "MV123456\n", "MV١٢٣٤٥٦", ""})
        EXPECT_FALSE(mer::isStoreOrderNumber(QString::fromUtf8(no))) << no;
}

TEST(LinkParsers, NoticePayloadSplits) {
    auto p = mer::splitNoticePayload(QStringLiteral("inbox:42#17"));
    EXPECT_EQ(p.route, u"inbox:42");
    EXPECT_EQ(p.pushId, u"17");
    EXPECT_EQ(p.parts, (QStringList{QStringLiteral("inbox"), QStringLiteral("42")}));
    p = mer::splitNoticePayload(QStringLiteral("a:b:c#1#2"));
    EXPECT_EQ(p.pushId, u"1#2");
    EXPECT_EQ(p.parts.size(), 3);
    p = mer::splitNoticePayload(QStringLiteral("go:"));
    EXPECT_EQ(p.pushId, std::nullopt);
    EXPECT_EQ(p.parts, (QStringList{QStringLiteral("go"), QString()}));
}

// ------------------------------------------------------------- routing

namespace {

class RecordingRouteHost : public mer::RouteHost {
public:
    bool onboard = true;
    bool navigator = true;
    QSet<QString> garage{QStringLiteral("v1"), QStringLiteral("v2")};
    std::optional<QString> current = QStringLiteral("v1");
    QString powertrain = QStringLiteral("ice");
    QSet<QString> off;
    bool workshop = false, shop = false, member = true, accountAnswer = true;
    bool workshopAfterRefresh = false;
    std::optional<mer::SharedFile> shared;
    std::tuple<int, int, int> day{2026, 6, 15};

    std::vector<QString> log;  // every call that changes something, in order
    std::vector<RouteTarget> opened;

    bool onboarded() const override { return onboard; }
    bool navigatorUp() const override { return navigator; }
    void popToFirst() override { log.push_back(QStringLiteral("pop")); }
    void open(RouteTarget t) override {
        log.push_back(QStringLiteral("open"));
        opened.push_back(std::move(t));
    }
    void pushOpened(QString id) override { log.push_back(QStringLiteral("pushOpened ") + id); }
    bool isOff(const QString& t) const override { return off.contains(t); }
    std::optional<QString> currentVehicleId() const override { return current; }
    bool hasVehicle(const QString& id) const override { return garage.contains(id); }
    rt::Task<void> selectVehicle(QString id) override {
        log.push_back(QStringLiteral("select ") + id);
        current = id;
        co_return;
    }
    QString currentPowertrain() const override { return powertrain; }
    rt::Task<void> refreshUser() override {
        log.push_back(QStringLiteral("refreshUser"));
        if (workshopAfterRefresh) workshop = true;
        co_return;
    }
    bool runsWorkshop() const override { return workshop; }
    bool shopMode() const override { return shop; }
    rt::Task<void> setShopMode(bool on) override {
        log.push_back(QStringLiteral("shopMode"));
        shop = on;
        co_return;
    }
    bool signedInMember() const override { return member; }
    rt::Task<bool> needAccount() override {
        log.push_back(QStringLiteral("needAccount"));
        co_return accountAnswer;
    }
    rt::Task<std::optional<mer::SharedFile>> sharedFile() override { co_return std::optional<mer::SharedFile>(shared); }
    std::tuple<int, int, int> today() const override { return day; }
};

RouteTarget page(RoutePage p, QString text = {}, qint64 number = 0) {
    RouteTarget t;
    t.page = p;
    t.text = std::move(text);
    t.number = number;
    return t;
}

}  // namespace

TEST(NoticeRouting, Table) {
    struct Case {
        const char* payload;
        std::vector<RouteTarget> opened;
    };
    const std::vector<Case> cases{
        {"inbox", {page(RoutePage::notifications)}},
        {"inbox:42#17", {page(RoutePage::notifications)}},
        {"go:centers", {page(RoutePage::centers)}},
        {"go:store", {page(RoutePage::storeFront)}},
        {"go:themes", {page(RoutePage::themes)}},
        {"go:inbox", {page(RoutePage::notifications)}},
        {"go:diagnosis", {page(RoutePage::diagnosisHub)}},
        {"go:outlook", {page(RoutePage::outlook)}},
        {"go:shift", {page(RoutePage::shift)}},
        {"go:dashcam", {page(RoutePage::dashcam)}},
        {"go:walkie", {}},
        {"go:", {}},
        {"go", {}},
        {"order:MV123456", {page(RoutePage::order, QStringLiteral("MV123456"))}},
        {"order:MV12345", {}},
        {"order:MV123456:x", {}},
        {"mycase:12", {page(RoutePage::ownerCase, {}, 12)}},
        {"mycase:abc", {page(RoutePage::myShops)}},
        {"myshops", {page(RoutePage::myShops)}},
        {"shopjob", {page(RoutePage::repairs)}},
        {"devices:-", {page(RoutePage::devices)}},
        {"devices", {}},
        {"documents:v1", {page(RoutePage::documents)}},
        {"obd:v1", {page(RoutePage::obdScan)}},
        {"fines:v1", {page(RoutePage::fines)}},
        {"sharing:v1", {page(RoutePage::shareCar, QStringLiteral("v1"))}},
        {"documents:v9", {}},
        {"documents:v1:x", {}},
        {"walkie:v1", {}},
        {"", {}},
        {"#", {}},
    };
    for (const Case& c : cases) {
        RecordingRouteHost h;
        rt::waitFor(mer::openNotice(h, QString::fromUtf8(c.payload)));
        EXPECT_EQ(h.opened, c.opened) << c.payload;
    }
}

TEST(NoticeRouting, PushIdIsReportedEvenBeforeOnboarding) {
    RecordingRouteHost h;
    h.onboard = false;
    for (const char* p : {"inbox:42#17", "go:centers", "order:MV123456", "shop", "documents:v1", "mycase:3"})
        rt::waitFor(mer::openNotice(h, QString::fromUtf8(p)));
    EXPECT_EQ(h.log, std::vector<QString>{QStringLiteral("pushOpened 17")});
}

TEST(NoticeRouting, GoPopsFirstAndRespectsVehicleAndRemoteSwitch) {
    RecordingRouteHost h;
    h.current = std::nullopt;
    rt::waitFor(mer::openNotice(h, QStringLiteral("go:diagnosis")));
    EXPECT_EQ(h.log, std::vector<QString>{QStringLiteral("pop")});
    rt::waitFor(mer::openNotice(h, QStringLiteral("go:centers")));
    EXPECT_EQ(h.opened, std::vector<RouteTarget>{page(RoutePage::centers)});

    RecordingRouteHost off;
    off.off.insert(QStringLiteral("store"));
    rt::waitFor(mer::openNotice(off, QStringLiteral("go:store")));
    EXPECT_EQ(off.log, std::vector<QString>{QStringLiteral("pop")});
}

TEST(NoticeRouting, VehicleWordMakesTheCarCurrentFirst) {
    RecordingRouteHost h;
    rt::waitFor(mer::openNotice(h, QStringLiteral("documents:v2")));
    EXPECT_EQ(h.log, (std::vector<QString>{QStringLiteral("select v2"), QStringLiteral("open")}));
    EXPECT_EQ(h.current, u"v2");

    // Already current: no selection. Unknown id: nothing changes.
    h.log.clear();
    rt::waitFor(mer::openNotice(h, QStringLiteral("reminders:v2")));
    rt::waitFor(mer::openNotice(h, QStringLiteral("reminders:nope")));
    EXPECT_EQ(h.log, std::vector<QString>{QStringLiteral("open")});
    EXPECT_EQ(h.current, u"v2");

    // A known car with an unknown word is still selected, then nothing opens.
    h.log.clear();
    rt::waitFor(mer::openNotice(h, QStringLiteral("walkie:v1")));
    EXPECT_EQ(h.log, std::vector<QString>{QStringLiteral("select v1")});
}

TEST(NoticeRouting, SummaryOpensThePreviousMonth) {
    struct Case {
        std::tuple<int, int, int> today;
        int year, month;
    };
    for (const Case& c : {Case{{2026, 1, 3}, 2025, 12}, Case{{2026, 6, 30}, 2026, 5}, Case{{2026, 12, 1}, 2026, 11}}) {
        RecordingRouteHost h;
        h.day = c.today;
        rt::waitFor(mer::openNotice(h, QStringLiteral("summary:v1")));
        ASSERT_EQ(h.opened.size(), 1u);
        EXPECT_EQ(h.opened[0].page, RoutePage::monthlySummary);
        EXPECT_EQ(h.opened[0].year, c.year);
        EXPECT_EQ(h.opened[0].month, c.month);
    }
}

TEST(NoticeRouting, ShopWords) {
    struct Case {
        const char* payload;
        bool workshop, shopMode;
        std::vector<QString> log;
        std::optional<qint64> caseId;
    };
    const std::vector<Case> cases{
        {"shopcase:abc", true, false, {"refreshUser", "shopMode", "pop"}, std::nullopt},
        {"shopcase:7", true, true, {"refreshUser", "pop", "open"}, 7},
        {"shop", true, false, {"refreshUser", "shopMode", "pop"}, std::nullopt},
        {"shop:5", false, false, {"refreshUser"}, std::nullopt},
    };
    for (const Case& c : cases) {
        RecordingRouteHost h;
        h.workshop = c.workshop;
        h.shop = c.shopMode;
        rt::waitFor(mer::openNotice(h, QString::fromUtf8(c.payload)));
        EXPECT_EQ(h.log, c.log) << c.payload;
        if (c.caseId) {
            ASSERT_EQ(h.opened.size(), 1u);
            EXPECT_EQ(h.opened[0], page(RoutePage::workshopCase, {}, *c.caseId));
        }
    }
    // The workshop may become known by the refresh.
    RecordingRouteHost late;
    late.workshopAfterRefresh = true;
    rt::waitFor(mer::openNotice(late, QStringLiteral("shop")));
    EXPECT_TRUE(late.shop);
}

TEST(NoticeRouting, OwnerCaseWordsNeedAMember) {
    RecordingRouteHost h;
    h.member = false;
    for (const char* p : {"mycase:1", "myshops", "shopjob"}) rt::waitFor(mer::openNotice(h, QString::fromUtf8(p)));
    EXPECT_TRUE(h.opened.empty());
}

TEST(LinkRouting, Table) {
    const QString invite(40, u'a');
    const QString token(32, u'B');
    struct Case {
        QString link;
        std::vector<RouteTarget> opened;
        QString powertrain = QStringLiteral("ice");
    };
    const std::vector<Case> cases{
        {QStringLiteral("mervane://do?what=fuel"), {page(RoutePage::expenseSheet, QStringLiteral("fuel"))}},
        {QStringLiteral("mervane://do?what=fuel"),
         {page(RoutePage::expenseSheet, QStringLiteral("charging"))},
         QStringLiteral("bev")},
        {QStringLiteral("mervane://do?what=loan"), {page(RoutePage::loan)}},
        {QStringLiteral("mervane://do?what=checkpoint"), {page(RoutePage::checkpoint)}},
        {QStringLiteral("mervane://do?what=accident"), {page(RoutePage::accident)}},
        {QStringLiteral("mervane://do?what=monitor"), {page(RoutePage::monitor)}},
        {QStringLiteral("mervane://do?what=shift"), {page(RoutePage::shift)}},
        {QStringLiteral("mervane://do?what=parking"), {page(RoutePage::parking)}},
        {QStringLiteral("mervane://do?what=trip"), {page(RoutePage::trips)}},
        {QStringLiteral("mervane://do?what=trip_stop"), {page(RoutePage::trips)}},
        {QStringLiteral("mervane://do?what=rm%20-rf"), {}},
        {QStringLiteral("mervane://visit?code=ab12-cd34"), {page(RoutePage::centerScan, QStringLiteral("AB12CD34"))}},
        {QStringLiteral("mervane://shop/") + invite, {page(RoutePage::shopInvite, invite)}},
        {QStringLiteral("mervane://bill/") + token, {page(RoutePage::bill, token)}},
        {QStringLiteral("mervane://bill/short"), {}},
        {QStringLiteral("mervane://pair?code=ab12cd34"), {page(RoutePage::pairCar, QStringLiteral("AB12CD34"))}},
        {QStringLiteral("mervane://pair?code=ab12cd3"), {}},
        {QStringLiteral("https://example.invalid/c/") + invite, {}},
        {QStringLiteral("mervane://elsewhere"), {}},
    };
    for (const Case& c : cases) {
        RecordingRouteHost h;
        h.powertrain = c.powertrain;
        rt::waitFor(mer::routeLink(h, c.link));
        EXPECT_EQ(h.opened, c.opened) << c.link.toStdString();
    }
}

TEST(LinkRouting, GuardsOfEachKind) {
    const QString invite(40, u'a');
    // Quick actions need a current car.
    RecordingRouteHost noCar;
    noCar.current = std::nullopt;
    rt::waitFor(mer::routeLink(noCar, QStringLiteral("mervane://do?what=fuel")));
    EXPECT_TRUE(noCar.opened.empty());

    // Account-checked links: no check without a navigator, nothing when it answers no.
    RecordingRouteHost down;
    down.navigator = false;
    rt::waitFor(mer::routeLink(down, QStringLiteral("mervane://shop/") + invite));
    EXPECT_TRUE(down.log.empty());
    RecordingRouteHost refused;
    refused.accountAnswer = false;
    rt::waitFor(mer::routeLink(refused, QStringLiteral("mervane://pair?code=ab12cd34")));
    EXPECT_EQ(refused.log, std::vector<QString>{QStringLiteral("needAccount")});

    // Before onboarding nothing at all.
    RecordingRouteHost fresh;
    fresh.onboard = false;
    for (const QString& l : {QStringLiteral("mervane://do?what=loan"), QStringLiteral("mervane://visit?code=ab12cd34"),
                             QStringLiteral("mervane://shop/") + invite, QStringLiteral("mervane://pair?code=ab12cd34")})
        rt::waitFor(mer::routeLink(fresh, l));
    fresh.shared = mer::SharedFile{"x", "a.pdf"};
    rt::waitFor(mer::openShared(fresh));
    EXPECT_TRUE(fresh.log.empty());
}

TEST(LinkRouting, SharedFileOpensTheInvoiceImport) {
    RecordingRouteHost h;
    rt::waitFor(mer::openShared(h));
    EXPECT_TRUE(h.opened.empty());
    h.shared = mer::SharedFile{"%PDF", "bill.pdf"};
    h.current = std::nullopt;
    rt::waitFor(mer::openShared(h));
    EXPECT_TRUE(h.opened.empty());
    h.current = QStringLiteral("v1");
    rt::waitFor(mer::openShared(h));
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_EQ(h.opened[0].page, RoutePage::importInvoice);
    EXPECT_EQ(h.opened[0].text, u"invoice");
    EXPECT_EQ(h.opened[0].file, (mer::SharedFile{"%PDF", "bill.pdf"}));
}
