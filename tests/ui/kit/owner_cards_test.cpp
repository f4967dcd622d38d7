/*
 * Mounts the price hint, the online loader and the next-reminder card in a running app and reads
 * what they show by widget key. The tester owns the clock and the harness runs on it, so a timed
 * load ends when a test pumps past its delay. Stored data goes in first, then the harness starts,
 * then the page is mounted; a helper or a rig does this for the hint and the card. The loader
 * tests steer their loads through captured flags, and the card's last test answers its requests
 * from fake server routes.
 */
#include "lib/ui/kit/owner_cards.h"

#include "lib/core/service/api_errors.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "tests/ui/kit/app_frame.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace mer {
namespace {

using kit_test::appOptions;
using kit_test::mountApp;

// Wraps a text in the invisible left-to-right isolate marks, which the expected sentences need
// around the price range to compare equal.
QString isolated(const QString& s) { return QChar(0x2066) + s + QChar(0x2069); }

// Puts the hint below a plain text, so the page has something to draw even when the hint shows
// nothing. The key given here, "hint", names the widget itself; the tests look for "price-hint",
// which is there only when it has something to say.
class HintPage : public tk::StatelessWidget {
public:
    HintPage(QString currency, std::optional<double> price) : tk::StatelessWidget(tk::Key{}), currency(std::move(currency)), price(price) {}
    tk::WidgetPtr build(tk::BuildContext&) const override {
        return tk::Scaffold({.body = tk::Column({.children = {tk::Text(QStringLiteral("field")),
                                                             PriceHint({.category = QStringLiteral("oil_change"),
                                                                        .currency = currency,
                                                                        .price = price,
                                                                        .key = QStringLiteral("hint")})}})});
    }
    QString currency;
    std::optional<double> price;
};

// Returns the hint's text, or nullopt when none is drawn. The figures are stored with or without a
// car, so a missing hint in the second case is due to the car and not to missing figures. The
// "brakes" item is a decoy: it has a USD range, but for another category.
std::optional<QString> hintFor(bool withCar, const char* currency, std::optional<double> price) {
    WidgetTester t{appOptions()};
    mtest::AppHarness h{t.clock()};
    if (withCar) kit_test::storeOneCar(h);
    h.run(h.kv.setJson(QStringLiteral("figures.car-1"),
                       rt::Json{{"prices", {{"items", rt::Json::array({{{"category", "oil_change"}, {"currency", "IQD"}, {"low", 100}, {"mid", 150}, {"high", 200}},
                                                                       {{"category", "brakes"}, {"currency", "USD"}, {"low", 1}, {"mid", 2}, {"high", 3}}})}}}}));
    h.start();
    mountApp(t, h, std::make_shared<HintPage>(QString::fromLatin1(currency), price));
    // Settling first lets the stored figures be read, so that an absent hint means there is none
    // and not that it is late.
    t.pumpAndSettle();
    if (!t.exists(find::byKey("price-hint"))) return std::nullopt;
    return t.text(find::byKey("price-hint"));
}

// The stored range is 100 to 200 and both ends count as usual. Above it, the stronger verdict
// starts past 1.35 times the high end, which is 270. Without a price there is no verdict, just the
// range.
TEST(PriceHint, VerdictsAgainstTheUsualRange) {
    const QString range = isolated(QStringLiteral("100 \u2013 200"));
    struct Case {
        std::optional<double> price;
        QString text;
    };
    const Case cases[] = {
        {271, QStringLiteral("Far above usual. Others paid: %1. Ask what is included.").arg(range)},
        {270, QStringLiteral("Above usual. Others paid: %1").arg(range)},  // 1.35 x 200 is 270: not more
        {201, QStringLiteral("Above usual. Others paid: %1").arg(range)},
        {200, QStringLiteral("A usual price. Others paid: %1").arg(range)},
        {100, QStringLiteral("A usual price. Others paid: %1").arg(range)},
        {99, QStringLiteral("Below usual. Others paid: %1").arg(range)},
        {std::nullopt, QStringLiteral("Others paid: %1").arg(range)},
    };
    for (const Case& c : cases) EXPECT_EQ(hintFor(true, "IQD", c.price), c.text) << c.price.value_or(-1);
    // A cent over the limit must already change the verdict, so the price may not be rounded to a
    // whole number first. The first nine characters are exactly "Far above", and an absent hint
    // gives an empty string that fails the comparison.
    EXPECT_EQ(hintFor(true, "IQD", 270.01).value_or(QString()).left(9), QStringLiteral("Far above"));
}

TEST(PriceHint, NothingWithoutACarOrAFigureOfThatCurrency) {
    EXPECT_EQ(hintFor(true, "USD", 150), std::nullopt);  // same category, other currency
    EXPECT_EQ(hintFor(false, "IQD", 150), std::nullopt);
}

// A load the test ends: it fails or succeeds after `after` on the clock.
rt::Task<void> loadAfter(rt::Clock* clock, rt::Micros after, bool fail) {
    // The parameters are values and a pointer, so the coroutine's frame keeps its own copies
    // across the wait. The outcome is therefore fixed when the load starts: changing a test's flag
    // later affects the next load, not this one.
    auto wait = clock->delay(after);
    co_await std::move(wait);
    if (fail) throw NetworkException(QStringLiteral("connection_refused"));
}

// The content flag is fixed for the life of the page, so a load that succeeds doesn't turn a page
// without content into one with it. The load is copied into each build because the page may be
// built more than once. The fixed cachedAt gives the error strip a time to name.
class LoaderPage : public tk::StatelessWidget {
public:
    LoaderPage(bool content, std::function<rt::Task<void>()> load) : tk::StatelessWidget(tk::Key{}), content(content), load(std::move(load)) {}
    tk::WidgetPtr build(tk::BuildContext&) const override {
        return tk::Scaffold({.body = OnlineLoader({.load = load,
                                                   .hasContent = content,
                                                   .cachedAt = rt::utcTime(2026, 3, 2, 11, 5),
                                                   .builder = [](tk::BuildContext&) -> tk::WidgetPtr { return tk::Text(QStringLiteral("the content")); }})});
    }
    bool content;
    std::function<rt::Task<void>()> load;
};

TEST(OnlineLoader, WithContentAFailedLoadShowsTheStripOverTheContent) {
    WidgetTester t{appOptions()};
    mtest::AppHarness h{t.clock()};
    h.start();
    // Captured by reference and read each time a load starts, so the test can decide the outcome
    // of the next load. The clock is captured as a pointer by value.
    bool fail = true;
    int loads = 0;
    rt::Clock* clock = &t.clock();
    mountApp(t, h, std::make_shared<LoaderPage>(true, [&, clock] {
                 ++loads;
                 return loadAfter(clock, rt::milliseconds(500), fail);
             }));
    // A single pump leaves the clock short of the 500 ms, so the load is still running: the
    // content is already there, with the progress bar.
    t.pump();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("the content"))));
    EXPECT_TRUE(t.exists(find::byKey("online-progress")));
    t.pump(rt::milliseconds(600));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("online-progress")));
    // The strip must exist before its text is looked up inside it.
    ASSERT_TRUE(t.exists(find::byKey("online-error")));
    const QString strip = t.text(find::descendant(find::byKey("online-error"), find::byType<tk::Text>()));
    EXPECT_TRUE(strip.contains(QStringLiteral("Last updated: "))) << strip.toStdString();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("the content"))));

    // Pulling again clears the strip while loading; a good load leaves it away.
    fail = false;
    ASSERT_TRUE(pull(t, find::byKey("online-refresh")));
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("online-error")));
    EXPECT_TRUE(t.exists(find::byKey("online-progress")));
    t.pump(rt::milliseconds(600));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("online-error")));
    EXPECT_FALSE(t.exists(find::byKey("online-progress")));
    // One load for the mount and one for the pull: the failure must not have started another by
    // itself.
    EXPECT_EQ(loads, 2);
}

TEST(OnlineLoader, WithoutContentASpinnerThenTheMessageAndRetry) {
    WidgetTester t{appOptions()};
    mtest::AppHarness h{t.clock()};
    h.start();
    // The first load succeeds, yet the page still has no content, and that is the case in which
    // the general connection message appears. The failure comes with the retry.
    bool fail = false;
    int loads = 0;
    rt::Clock* clock = &t.clock();
    mountApp(t, h, std::make_shared<LoaderPage>(false, [&, clock] {
                 ++loads;
                 return loadAfter(clock, rt::milliseconds(200), fail);
             }));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("online-spinner")));
    t.pump(rt::milliseconds(300));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("online-message")), QStringLiteral("This feature needs a connection to the server."));
    EXPECT_EQ(t.text(find::byKey("online-retry")), QStringLiteral("Retry"));

    // Set before the tap, because the load reads the flag as it starts.
    fail = true;
    t.tap(find::byKey("online-retry"));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("online-spinner")));
    t.pump(rt::milliseconds(300));
    t.pumpAndSettle();
    // A failed load has to replace the general message with one for its error. The exact words are
    // left open here.
    EXPECT_NE(t.text(find::byKey("online-message")), QStringLiteral("This feature needs a connection to the server."));
    EXPECT_EQ(loads, 2);
}

TEST(OnlineLoader, ALoadThatThrowsAtOnceIsShownAsAFailure) {
    WidgetTester t{appOptions()};
    mtest::AppHarness h{t.clock()};
    h.start();
    // The lambda has no co_await or co_return, so it is an ordinary function that throws during
    // the call and never returns a task. The loader must catch around the call as well as around
    // the wait, or the exception would escape into the app. The return type has to be written out,
    // as there is no return to deduce it from.
    mountApp(t, h, std::make_shared<LoaderPage>(false, []() -> rt::Task<void> { throw ApiException(500, QStringLiteral("server_error")); }));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("online-message")));
    EXPECT_NE(t.text(find::byKey("online-message")), QStringLiteral("This feature needs a connection to the server."));
}


// The home card over a stored reminders view (none: no view kept).
struct ReminderCardRig {
    explicit ReminderCardRig(std::optional<rt::Json> view, bool withCar = true) {
        // The car and its view are stored before the start and the card is mounted last, so its
        // first settled picture already comes from the stored view.
        if (withCar) kit_test::storeOneCar(h);
        if (view) h.run(h.kv.setJson(QStringLiteral("view.reminders.car-1"), *view));
        h.withFeatures = true;
        h.start();
        mountApp(t, h, tk::Scaffold({.body = tk::SingleChildScrollView({.child = NextReminderCard()})}));
        t.pumpAndSettle();
    }
    bool shows(const char* key) { return t.exists(find::byKey(key)); }
    QString text(const char* key) { return t.text(find::byKey(key)); }

    // The tester has to be declared before the harness, because members are built in this order
    // and the harness takes the tester's clock. Swapping the two lines would use a tester that
    // doesn't exist yet.
    WidgetTester t{appOptions()};
    mtest::AppHarness h{t.clock()};
};

// Without days the remainingDays field is left out altogether, not stored as null. The id is part
// of the title, so a test can tell from "Oil c" which reminder was chosen.
rt::Json reminder(const char* id, const char* state, std::optional<int> days = std::nullopt) {
    rt::Json r = {{"id", id}, {"key", "oil"}, {"title", QStringLiteral("Oil %1").arg(QLatin1String(id)).toStdString()}, {"state", state}};
    if (days) r["remainingDays"] = *days;
    return r;
}

TEST(NextReminderCard, NoReminderAndTheNoScheduleLine) {
    // The line about a missing schedule needs a kept view that has no plan. An empty plan object
    // counts as a plan, and with no view there is nothing to say about one. The last row has a
    // reminder, but its state keeps it from being the next one.
    struct Case {
        std::optional<rt::Json> view;
        bool withCar;
        bool noPlanLine;
    };
    const Case cases[] = {
        {rt::Json{{"data", rt::Json::array()}}, true, true},                          // a view without a plan
        {std::nullopt, true, false},                                                  // no view kept yet
        {std::nullopt, false, false},                                                 // no car
        {rt::Json{{"data", {reminder("a", "no_baseline")}}, {"plan", rt::Json::object()}}, true, false},  // never the next one
    };
    for (const Case& c : cases) {
        ReminderCardRig r(c.view, c.withCar);
        EXPECT_EQ(r.text("reminder-none"), QStringLiteral("No reminders yet"));
        EXPECT_EQ(r.shows("reminder-no-plan"), c.noPlanLine);
        EXPECT_FALSE(r.shows("reminder-next"));
    }
}

TEST(NextReminderCard, TheNextReminderWithItsChipAndTheOldOdometerRow) {
    // Reminder c is last in the list and shares its state with b, so it can win only by its
    // remaining days: 3 against 9 and 40.
    ReminderCardRig r(rt::Json{{"data", {reminder("a", "upcoming", 40), reminder("b", "due_soon", 9), reminder("c", "due_soon", 3)}},
                               {"plan", rt::Json::object()},
                               {"odometer", {{"km", 1000}, {"needsUpdate", true}}}});
    EXPECT_EQ(r.text("reminder-next"), QStringLiteral("Oil c"));
    const auto& chip = r.t.widget<StateChip>(find::byType<StateChip>());
    EXPECT_EQ(chip.args.text, QStringLiteral("Due soon"));
    EXPECT_EQ(chip.args.colour, tk::Color(0xFFB7791F));
    ASSERT_TRUE(r.shows("reminder-update-odometer"));
    EXPECT_EQ(reminderStateColour(QStringLiteral("overdue")), tk::Color(0xFFC2410C));
    EXPECT_EQ(reminderStateColour(QStringLiteral("upcoming")), tk::Color(0xFF2B6CB0));
    // An unknown state gets a grey of its own instead of failing.
    EXPECT_EQ(reminderStateColour(QStringLiteral("strange")), tk::Color(0xFF5F6272));

    // The odometer question saves a whole number and refreshes the view.
    int asked = 0;
    // The route is set after the card was drawn from the stored view, so the count covers just the
    // requests that follow.
    r.h.service.routes["GET /vehicles/car-1/reminders"] = [&asked](const rt::HttpRequest&) {
        ++asked;
        return mtest::FakeAnswer::json(200, {{"data", rt::Json::array()}, {"plan", rt::Json::object()}});
    };
    r.t.tap(find::byKey("reminder-update-odometer"));
    r.t.pumpAndSettle();
    // The view's 1000 km is not offered as a starting value: the field follows the car, not the
    // reminders view.
    EXPECT_EQ(r.t.text(find::byKey("odometer-field")), QString());  // the car has no reading yet
    r.t.enterText(find::byKey("odometer-field"), QStringLiteral("1234"));
    std::optional<rt::Json> sent;
    // The answer repeats the body it was sent, so the app gets back the values it saved, and the
    // test keeps a copy to examine.
    r.h.service.routes["PUT /vehicles/car-1"] = [&sent](const rt::HttpRequest& q) {
        sent = rt::Json::parse(q.body.toStdString());
        return mtest::FakeAnswer::json(200, *sent);
    };
    r.t.tap(find::byKey("odometer-save"));
    r.t.pumpAndSettle();
    ASSERT_TRUE(sent);
    // Compared with a number, so a reading sent as the string "1234" would fail.
    EXPECT_EQ((*sent)["odometerKm"], 1234);
    EXPECT_EQ(asked, 1);

    // A tap on the card opens the reminders screen.
    r.t.tap(find::byKey("card-reminder"));
    r.t.pumpAndSettle();
    // The first screen and the one opened over it.
    EXPECT_EQ(r.t.routes().size(), 2u);
}

}  // namespace
}  // namespace mer
