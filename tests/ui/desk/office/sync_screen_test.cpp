// The queue screen and its banner against real refusals and clashes: writes
// queued offline, refused or answered with notes when the connection is
// back, then sent again, let go or marked as seen from the screen.
#include "lib/core/desk/job_calls.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/desk/office/sync_screen.h"
#include "tests/ui/desk/office/office_rig.h"
#include "tests/core/desk/desk_send.h"

#include <gtest/gtest.h>

namespace office_sync_screen_test_t {

using officetest::byKey;
using officetest::en;
using tk::testing::find::descendant;
using tk::testing::find::text;
using tk::testing::find::textContaining;

struct Queue : officetest::Rig {
    explicit Queue(const char* lang = "en") : officetest::Rig(lang) {
        start();
        sellAnswer = [this](const rt::Json& b) -> mtest::FakeAnswer {
            const std::string who = b.value("name", "");
            if (who == "A" && !fixed) return officetest::refusal(422, "validation_failed", "Price missing");
            if (who == "B") return officetest::refusal(409, "car_open");
            if (who == "D") return officetest::refusal(409, "car_open", nullptr, "day_closed");
            rt::Json answer = {{"id", 600 + int(requests("POST /shop/sell").size())}, {"no", "S-9" + who}, {"kind", "sale"}};
            if (who == "C") answer["sync"] = rt::parseJson(R"([{"kind":"stock_minus","name":"Filter","qty":-2},
                {"kind":"edit","fields":{"note":"","km":12000,"colour":"red"}}])");
            return mtest::FakeAnswer::json(200, answer);
        };
    }
    // Sells to `who` through the desk, as the till does.
    void sell(const char* who) {
        const mer::DeskJobsCalls calls(h.app->api(), h.app->desk(), h.app->authedRun());
        rt::Json body = {{"currency", "IQD"}, {"client_key", mer::deskKey().toStdString()}, {"name", who},
                         {"lines", rt::Json::array({{{"kind", "labor"}, {"name", "x"}, {"qty", "1"}, {"price", "10"}}})},
                         {"paid", ""}, {"account", "cash"}};
        h.run(calls.sell({}, std::move(body)));
    }
    QString idOf(const char* who) {
        for (const auto& w : desk().items())
            if (w.body.value("name", "") == who) return w.id;
        for (const auto& s : desk().sent())
            if (s.body.value("name", "") == who) return s.id;
        return QString();
    }
    // Moves job 5 while offline: the write waits in the queue (the layer has
    // no copy of the job to answer from, so the caller hears it is offline).
    static rt::Task<void> moved(mer::DeskSync* d, rt::Json body) {
        try {
            auto call = desktest::send(*d, "POST", QStringLiteral("/shop/jobs/5/status"), std::move(body), std::nullopt);
            co_await std::move(call);
        } catch (const mer::NetworkException&) {
        }
    }
    bool has(const QString& key) { return t.exists(byKey(key)); }
    void press(const QString& key) {
        t.tap(byKey(key));
        settle();
    }
    bool fixed = false;
};

TEST(DeskQueue, EmptyQueueShowsNothingAndNoBanner) {
    Queue r;
    r.show(std::make_shared<mer::DeskSyncBanner>());
    EXPECT_FALSE(r.has(QStringLiteral("desk-sync-banner")));
    r.open(std::make_shared<mer::DeskSyncScreen>());
    EXPECT_TRUE(r.has(QStringLiteral("sync-nothing")));
    EXPECT_FALSE(r.has(QStringLiteral("sync-now")));
}

TEST(DeskQueue, RefusalsAndClashesFromTheServer) {
    Queue r;
    r.h.service.offline = true;
    for (const char* who : {"A", "B", "C", "D"}) r.sell(who);
    r.open(std::make_shared<mer::DeskSyncScreen>());
    EXPECT_EQ(r.desk().waiting(), 4);
    for (const char* who : {"A", "B", "C", "D"}) EXPECT_TRUE(r.has(QStringLiteral("sync-waiting-") + r.idOf(who))) << who;
    EXPECT_TRUE(r.t.exists(text(en().syncKindSale())));
    EXPECT_TRUE(r.has(QStringLiteral("sync-now")));

    // Offline, "Send now" leaves them waiting.
    r.press(QStringLiteral("sync-now"));
    EXPECT_TRUE(r.has(QStringLiteral("sync-offline")));
    EXPECT_EQ(r.desk().waiting(), 4);

    r.h.service.offline = false;
    r.press(QStringLiteral("sync-now"));
    const QString a = r.idOf("A"), b = r.idOf("B"), c = r.idOf("C"), d = r.idOf("D");
    EXPECT_EQ(r.desk().refused(), 3);
    EXPECT_EQ(r.desk().clashes(), 1);
    EXPECT_FALSE(r.has(QStringLiteral("sync-offline")));
    EXPECT_TRUE(r.has(QStringLiteral("sync-refused-") + a));
    // The server's own words, then the offers of each refusal.
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("sync-refused-") + a), text(QStringLiteral("Price missing")))));
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("sync-retry-") + a)), en().syncRetry());
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("sync-retry-") + b)), en().syncRetrySecond());
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("sync-retry-") + d)), en().syncRetryToday());
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("sync-refused-") + b), text(en().syncHeld()))));
    // The clash and its notes.
    EXPECT_TRUE(r.has(QStringLiteral("sync-said-") + c));
    EXPECT_TRUE(r.t.exists(text(en().syncStockMinus(QStringLiteral("Filter"), QStringLiteral(u"\u22122")))));
    EXPECT_TRUE(r.t.exists(textContaining(en().syncFieldNote() + QStringLiteral(": "))));
    EXPECT_TRUE(r.t.exists(textContaining(en().syncEmptyValue())));
    EXPECT_TRUE(r.t.exists(textContaining(en().syncFieldKm() + QStringLiteral(": "))));
    EXPECT_TRUE(r.t.exists(textContaining(QStringLiteral("colour: "))));

    // The banner: the counts, in the alarm style.
    r.t.back();
    r.show(std::make_shared<mer::DeskSyncBanner>());
    EXPECT_EQ(r.t.text(byKey(QStringLiteral("desk-sync-text"))),
              en().syncRefusedBanner(QStringLiteral("3")) + QStringLiteral(" · ") + en().syncClashBanner(QStringLiteral("1")));

    // Sending A again once the server takes it: it moves to the sent ones with its number.
    r.open(std::make_shared<mer::DeskSyncScreen>());
    r.fixed = true;
    r.press(QStringLiteral("sync-retry-") + a);
    r.flush();
    r.settle();
    EXPECT_FALSE(r.has(QStringLiteral("sync-refused-") + a));
    EXPECT_TRUE(r.has(QStringLiteral("sync-sent-") + a));
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("sync-sent-") + a), textContaining(QStringLiteral("S-9A")))));
    // B sent again as a second card carries "again".
    r.press(QStringLiteral("sync-retry-") + b);
    r.flush();
    EXPECT_EQ(officetest::bodyOf(r.requests("POST /shop/sell").back())["again"], true);

    // Letting D go asks first; dismissing keeps it.
    r.press(QStringLiteral("sync-discard-") + d);
    EXPECT_TRUE(r.t.exists(text(en().syncDiscardSure())));
    r.t.tapBarrier();
    r.settle();
    EXPECT_TRUE(r.has(QStringLiteral("sync-refused-") + d));
    r.press(QStringLiteral("sync-discard-") + d);
    r.t.tap(descendant(tk::testing::find::byType<tk::AlertDialog>(), text(en().syncDiscard())));
    r.settle();
    EXPECT_FALSE(r.has(QStringLiteral("sync-refused-") + d));
    EXPECT_EQ(r.idOf("D"), QString());

    // Seen: the clash moves to the sent ones.
    r.press(QStringLiteral("sync-seen-") + c);
    EXPECT_FALSE(r.has(QStringLiteral("sync-said-") + c));
    EXPECT_TRUE(r.has(QStringLiteral("sync-sent-") + c));
    EXPECT_EQ(r.desk().clashes(), 0);
}

// A car moved to another step while offline: the row says the step in the
// screen's language, never the service's own word for it.
TEST(DeskQueue, AMovedCarSaysItsStepInTheScreensLanguage) {
    for (const char* lang : {"ar", "ckb", "en"}) {
        SCOPED_TRACE(lang);
        Queue r(lang);
        r.h.service.offline = true;
        rt::Json body = {{"to", "inspecting"}, {"client_key", mer::deskKey().toStdString()}};
        r.h.run(r.moved(&r.desk(), std::move(body)));
        ASSERT_EQ(r.desk().waiting(), 1);
        r.open(std::make_shared<mer::DeskSyncScreen>());
        const auto table = mer::lookupAppLocalizations(QStringView(QString::fromLatin1(lang)));
        const QString row = QStringLiteral("sync-waiting-") + r.desk().items().front().id;
        EXPECT_TRUE(r.t.exists(descendant(byKey(row), textContaining(table->gwJobInspecting()))));
        if (QByteArray(lang) != "en") EXPECT_FALSE(r.t.exists(textContaining(QStringLiteral("inspecting"))));
    }
}

}  // namespace office_sync_screen_test_t
