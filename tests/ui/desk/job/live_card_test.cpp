// The job's live card: the latest values with their figures, the pill and
// the age of the view as time passes, refreshing only while the card is in
// front, overlapping loads where an older answer never replaces a newer
// one, the comparison's missing mark, removing a session, a job that is
// gone, and the painter of the trend lines.
#include "lib/ui/desk/job/live_card.h"
#include "lib/ui/kit/format.h"
#include "tests/ui/desk/job/job_rig.h"
#include "toolkit/navigator.h"
#include "toolkit/paint/canvas.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace desk_live_card_test {

using namespace tk::testing;
using djtest::js;

// The whole card. Ticks go to the route below it, so counting requests here counts full reads
// only.
const char* kCard = "GET /shop/jobs/5/live";
const char* kNow = "GET /shop/jobs/5/live/now";
const char* kDrop = "DELETE /shop/jobs/5/live/3";

// Three columns with 0, 1 and 0 digits. Their order matters: the values in `last` are matched to
// them by position, and their ids end the keys of the values on the screen.
const char* kSession = R"({"id": 3, "moment": "before", "by": "Sami", "lastAt": "2026-03-05T10:00:00Z",
    "columns": [{"id": "0C", "name": "Engine speed", "unit": "rpm", "digits": 0}, {"id": "05", "name": "Coolant", "unit": "°C", "digits": 1},
                {"id": "0D", "name": "Speed", "unit": "km/h", "digits": 0}]})";

std::string nowJson(int age, const char* session = kSession) {
    return std::string(R"({"state": "live", "stale": 8, "age": )") + std::to_string(age) + R"(, "session": )" + session +
           R"(, "last": [5000, 812.46, 90.04, null], "tail": [[4000, 800, 90], [5000, 812.46, 90.04]]})";
}
// The default `extra` is an empty list of sessions. A test that passes its own replaces it whole,
// so it has to bring `sessions` itself if it needs them, starting with a comma.
std::string cardJson(const std::string& now, const char* extra = R"(, "sessions": [])") { return R"({"now": )" + now + extra + "}"; }

struct Card {
    djtest::Rig r;
    // Takes a function so that a test can answer each read differently, by counting them.
    explicit Card(std::function<mtest::FakeAnswer(const rt::HttpRequest&)> card, std::vector<const char*> may = {"jobs", "money"}) {
        r.start(std::move(may));
        r.route(kCard, std::move(card));
        // Ticks fail unless a test routes them again, so nothing renews the values and the view
        // grows old as time is pumped.
        r.route(kNow, mtest::FakeAnswer::json(500, js(R"({"code": "server_error"})")));
        r.show(tk::Scaffold({.body = tk::ListView({.children = {mer::JobLiveCard({.job = 5})}})}));
        // Two short steps let the first answer arrive and be drawn while adding only a fifth of a
        // second to the view's age.
        r.t.pump(rt::milliseconds(100));
        r.t.pump(rt::milliseconds(100));
    }
    // For a card that answers the same each time; the text is captured by copy, since the route
    // outlives this call.
    explicit Card(const std::string& answer, std::vector<const char*> may = {"jobs", "money"})
        : Card([answer](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, js(answer.c_str())); }, std::move(may)) {}
    WidgetTester& t() { return r.t; }
    bool shows(const QString& key) { return t().exists(find::byKey(key)); }
    QString text(const QString& key) { return t().text(find::byKey(key)); }
    // Time passes in steps of 100 ms, so timers and answers on the way are handled in turn: 4.5
    // gives 45 steps. Anything under a tenth is cut off.
    void seconds(double s) {
        for (int i = 0; i < int(s * 10); ++i) t().pump(rt::milliseconds(100));
    }
};

TEST(JobLiveCard, ValuesPillAndAge) {
    const auto& l = djtest::en();
    Card c(cardJson(nowJson(3)));
    ASSERT_TRUE(c.shows("job-live"));
    EXPECT_TRUE(c.shows("lv-live"));
    // Looks for the whole figure with its unit, isolated left to right, under the key of its own
    // column, so a right value in the wrong column fails.
    const auto shown = [&c](const char* key, const QString& value) {
        return c.t().exists(find::descendant(find::byKey(QString::fromLatin1(key)), find::text(mer::ltrIsolate(value))));
    };
    EXPECT_TRUE(shown("lv-now-0C", QStringLiteral("812 rpm")));
    EXPECT_TRUE(shown("lv-now-05", QStringLiteral("90.0 °C")));
    EXPECT_TRUE(shown("lv-now-0D", QStringLiteral("— km/h"))) << "a null value";
    EXPECT_TRUE(c.text("lv-at").startsWith(l.lvMomentBefore() + QStringLiteral(" · ")));
    EXPECT_TRUE(c.text("lv-at").endsWith(l.lvBy(mer::autoIsolate(QStringLiteral("Sami")))));
    // The ticks fail and the card is drawn again at each: the view grows old.
    // Drawn about 4 s after it came (age 3 + 4 within 8) it is live; about 8 s after, stopped, 3 + 7 s ago.
    c.seconds(5);
    EXPECT_TRUE(c.shows("lv-live"));
    c.seconds(3);
    EXPECT_TRUE(c.shows("lv-stopped"));
    // Seven or eight whole seconds after it came, by when the failed tick's answer is drawn.
    const QString at = c.text("lv-at");
    EXPECT_TRUE(at.contains(l.lvAgo(QStringLiteral("10"))) || at.contains(l.lvAgo(QStringLiteral("11")))) << at.toStdString();
    EXPECT_TRUE(c.shows("lv-start")) << "an open job can record";
}

// The figures are made inside a builder because the function needs a build context; the checks run
// as the widget is built.
TEST(JobLiveCard, FiguresByDigits) {
    djtest::Rig r;
    r.start();
    r.show(tk::Builder([](tk::BuildContext& context) -> tk::WidgetPtr {
        EXPECT_EQ(mer::lvFig(context, 812.46, 1), QStringLiteral("812.5"));
        EXPECT_EQ(mer::lvFig(context, 812.46, 0), QStringLiteral("812"));
        // An exact half goes up, to 12,813; rounding halves to the even digit would give 12,812.
        EXPECT_EQ(mer::lvFig(context, 12812.5, 0), QStringLiteral("12,813"));
        EXPECT_EQ(mer::lvFig(context, std::nullopt, 2), QStringLiteral("—"));
        return tk::SizedBox::shrink();
    }));
}

TEST(JobLiveCard, WaitingForThePhoneAndTheMissingMark) {
    const auto& l = djtest::en();
    // A session with no columns has no values to show yet, so the card says that it is waiting.
    // `compare` names a session for before but none for after, which brings up the mark for the
    // missing one.
    Card c(cardJson(nowJson(0, R"({"id": 3, "moment": "watch", "columns": []})"),
                    R"(, "sessions": [{"id": 3, "moment": "before", "seconds": 60, "received": 58}], "compare": {"before": 3}, "open": false)"));
    EXPECT_TRUE(c.text("lv-at").contains(l.lvWaiting()));
    EXPECT_TRUE(c.shows("lv-compare-need"));
    EXPECT_FALSE(c.shows("lv-start")) << "a closed job records nothing";
    c.t().tap(find::byKey("lv-sessions"));
    c.t().pumpAndSettle();
    EXPECT_TRUE(c.shows("lv-session-3"));
    EXPECT_FALSE(c.shows("lv-menu-3")) << "a closed job's sessions change only with the right to undo";
}

TEST(JobLiveCard, RemovingASessionReadsTheCardAgain) {
    int reads = 0;
    Card c([&reads](const rt::HttpRequest&) {
        ++reads;
        // The first read has both sessions to compare but no rows, the second only the one after.
        // The mark therefore changes from "none" to "need" only if the card was read again after
        // the removal.
        return mtest::FakeAnswer::json(200, js(cardJson(nowJson(0), reads == 1 ? R"(, "sessions": [{"id": 3, "moment": "before"}], "compare": {"before": 3, "after": 4, "rows": []})"
                                                                                 : R"(, "sessions": [{"id": 4, "moment": "after"}], "compare": {"after": 4})")
                                                      .c_str()));
    });
    EXPECT_TRUE(c.shows("lv-compare-none"));
    c.r.route(kDrop, mtest::FakeAnswer::json(200, js("{}")));
    c.t().tap(find::byKey("lv-sessions"));
    c.t().pumpAndSettle();
    c.t().tap(find::byKey("lv-menu-3"));
    c.t().pumpAndSettle();
    EXPECT_TRUE(c.t().selected(find::byKey("lv-mark-3-before")).value_or(false));
    c.t().tap(find::byKey("lv-drop-3"));
    c.seconds(0.5);
    EXPECT_EQ(c.r.requests(kDrop).size(), 1u);
    // Exactly one read more. Ticks made meanwhile go to the other route and don't disturb the
    // count.
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(c.shows("lv-compare-need")) << "no before session any more";
}

TEST(JobLiveCard, TicksOnlyInFront) {
    Card c(cardJson(nowJson(0)));
    // Replaces the failing answer from the constructor, so the ticks counted here are ones that
    // succeed.
    c.r.route(kNow, mtest::FakeAnswer::json(200, js(nowJson(0).c_str())));
    c.seconds(4.5);
    const std::size_t ticks = c.r.requests(kNow).size();
    EXPECT_GE(ticks, 2u);
    // Another page on top: no tick.
    auto pushed = c.t().navigator().push(tk::pageRoute(tk::Scaffold({.body = tk::Text(QStringLiteral("over"))})));
    // The page's result is awaited in a task of its own, because the test goes on and closes that
    // page itself. The push is handed over as a parameter, so the coroutine's frame owns it.
    rt::spawn([](rt::Task<std::optional<tk::NoResult>> p) -> rt::Task<void> { co_await std::move(p); }(std::move(pushed)));
    c.seconds(0.5);
    c.seconds(6);
    // Counted before the other page was pushed, so the half second of its arrival is covered as
    // well as the six seconds under it.
    EXPECT_EQ(c.r.requests(kNow).size(), ticks);
    c.t().back();
    c.seconds(4.5);
    // Coming back to the front must start the ticks again, not leave the card with its last
    // values.
    EXPECT_GT(c.r.requests(kNow).size(), ticks);
}

// Gets two loads under way at once by tapping retry twice, the first of them slowed, so that the
// answers arrive in the opposite order to the taps.
TEST(JobLiveCard, AnOlderAnswerNeverReplacesANewerOne) {
    int reads = 0;
    Card c([&reads](const rt::HttpRequest&) {
        ++reads;
        // The first read has to fail, because the retry button is what starts the overlapping
        // loads.
        if (reads == 1) return mtest::FakeAnswer::json(500, js(R"({"code": "server_error"})"));
        // The second read is slow and older, the third quick and newer.
        const char* by = reads == 2 ? R"({"id": 3, "moment": "before", "by": "Old", "columns": []})" : R"({"id": 7, "moment": "after", "by": "New", "columns": []})";
        return mtest::FakeAnswer::json(200, js(cardJson(nowJson(0, by)).c_str()));
    });
    ASSERT_TRUE(c.shows("lv-retry"));
    // The delay covers only the second read: it is sent during the short pump, and the delay is
    // back to zero before the third.
    c.r.h.service.delay = rt::seconds(1);
    c.t().tap(find::byKey("lv-retry"));
    c.t().pump(rt::milliseconds(100));
    c.r.h.service.delay = rt::Micros(0);
    ASSERT_TRUE(c.shows("lv-retry"));
    c.t().tap(find::byKey("lv-retry"));
    c.seconds(0.5);
    ASSERT_TRUE(c.shows("lv-at")) << reads;
    EXPECT_TRUE(c.text("lv-at").contains(QStringLiteral("New")));
    // Long enough for the slowed answer's second to run out, so the old session has had its chance
    // to replace the new one.
    c.seconds(1.5);
    EXPECT_EQ(reads, 3);
    EXPECT_TRUE(c.text("lv-at").contains(QStringLiteral("New"))) << "the older answer came last and was dropped";
}

// Only "not found" hides the card. A server error may pass, so there the card stays, with its
// error and a way to try again.
TEST(JobLiveCard, AJobThatIsGoneHidesTheCard) {
    Card c([](const rt::HttpRequest&) { return mtest::FakeAnswer::json(404, js(R"({"code": "not_found"})")); });
    EXPECT_FALSE(c.shows("job-live"));
    Card d([](const rt::HttpRequest&) { return mtest::FakeAnswer::json(500, js(R"({"code": "server_error"})")); });
    EXPECT_TRUE(d.shows("lv-error"));
    EXPECT_TRUE(d.shows("lv-retry"));
}

TEST(LiveLines, FlatAtMidHeightAndNothingForOneValue) {
    // Paints onto a white image of 40 by 20 with one black line, so any pixel that isn't white was
    // drawn by the painter.
    const auto draw = [](std::vector<std::vector<double>> series) {
        QImage img(40, 20, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        tk::Canvas canvas(p, tk::Size{40, 20});
        mer::LiveLines(std::move(series), {tk::Color(0xFF000000)}).paint(canvas, tk::Size{40, 20});
        // Ended before the image is returned, so the painter no longer has it open when it is
        // handed out.
        p.end();
        return img;
    };
    // A line needs two points, so a single value must leave the whole image white.
    const QImage one = draw({{5}});
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) ASSERT_EQ(one.pixel(x, y), qRgb(255, 255, 255)) << "one value draws nothing";
    // Equal values have a range of 0 and so no height of their own. The line is expected at half
    // of 20, at y = 10, and the pixel at y = 3 checks that it is a line and not a filled area.
    const QImage flat = draw({{5, 5}});
    EXPECT_NE(flat.pixel(20, 10), qRgb(255, 255, 255)) << "two equal values: a line at mid height";
    EXPECT_EQ(flat.pixel(20, 3), qRgb(255, 255, 255));
}

}  // namespace desk_live_card_test
