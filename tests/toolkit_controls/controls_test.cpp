// The second half's controls driven through the tester: forms, drop-downs,
// chips and segments, sliders, tabs, navigation, sheets, pickers, pull to
// refresh, page views and semantics.
#include "toolkit/testing/tester.h"
#include "toolkit/testing/tester_ext.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

// Text of blanks alone counts as empty: "  " gives "Required", "Sara" gives nullopt, which means
// valid.
std::optional<QString> required(const QString& v) {
    return v.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("Required")) : std::nullopt;
}

// A form with a text field and a drop-down, both required.
class OrderForm : public tk::StatefulWidget {
public:
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The form's parts keep their data in different places: the chosen fuel lives here and is handed
// back to the drop-down on each build, while the typed name stays with its field and arrives here
// only through save().
class OrderFormState : public tk::State<OrderForm> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        return tk::Form({.child = tk::Column({.children = {
                                                  tk::TextFormField({.label = "Name", .validator = required,
                                                                     .onSaved = [this](const QString& v) { savedName = v; }, .key = "name"}),
                                                  tk::DropdownField<QString>({.items = {{"petrol", "Petrol"}, {"diesel", "Diesel"}},
                                                                              .value = fuel,
                                                                              .onChanged = [this](const QString& v) { setState([&] { fuel = v; }); },
                                                                              .label = "Fuel",
                                                                              .validator = [](const std::optional<QString>& v) {
                                                                                  // No choice yet is an empty optional, not an empty
                                                                                  // string. The error branch names its type because
                                                                                  // the two sides of the conditional need a common
                                                                                  // one.
                                                                                  return v ? std::nullopt : std::optional<QString>("Pick one");
                                                                              },
                                                                              .key = "fuel"}),
                                              }}),
                         .key = form});
    }
    // The handle through which the tests reach the mounted form's state to validate, save and
    // reset it.
    tk::FormKey form;
    // Starts empty, so the drop-down is invalid until a choice comes in through onChanged.
    std::optional<QString> fuel;
    QString savedName;
};

std::unique_ptr<tk::StateBase> OrderForm::createState() const { return std::make_unique<OrderFormState>(); }

}  // namespace

TEST(Form, ValidatesEveryFieldShowsErrorsAndSaves) {
    WidgetTester t;
    t.pumpWidget(OrderForm{});
    auto& s = t.state<OrderFormState>(find::byType<OrderForm>());
    EXPECT_EQ(s.form.currentState()->fieldCount(), 2);
    EXPECT_FALSE(t.errorText(find::byKey("name")));  // no error before validate()
    // Checks both fields in one go, not stopping at the first bad one: after the next frame both
    // messages are there.
    EXPECT_FALSE(s.form.currentState()->validate());
    t.pump();
    EXPECT_EQ(t.errorText(find::byKey("name")), std::optional<QString>("Required"));
    EXPECT_TRUE(t.exists(find::text("Pick one")));

    t.enterText(find::byKey("name"), "Sara");
    // Chosen by the label seen on screen; what reaches the state is the item's value, "diesel".
    chooseDropdown(t, find::byKey("fuel"), "Diesel");
    EXPECT_EQ(s.fuel, std::optional<QString>("diesel"));
    // The earlier errors stay until the form is validated again and a frame is drawn.
    EXPECT_TRUE(s.form.currentState()->validate());
    t.pump();
    EXPECT_FALSE(t.errorText(find::byKey("name")));
    EXPECT_FALSE(t.exists(find::text("Pick one")));
    // Runs onSaved of the name field; until then savedName is empty, whatever was typed.
    s.form.currentState()->save();
    EXPECT_EQ(s.savedName, QStringLiteral("Sara"));
    // Puts the field back to its initial text, which is empty here as none was given.
    s.form.currentState()->reset();
    t.pump();
    EXPECT_EQ(t.controller(find::byKey("name"))->text(), QString());
}

TEST(Dropdown, AChoiceReachesItsCallbackAndDismissingChoosesNothing) {
    std::vector<int> chosen;
    WidgetTester t;
    // The value is fixed at 1 and the callback only records, so the list shows exactly what the
    // drop-down reports.
    t.pumpWidget(tk::DropdownField<int>({.items = {{1, "One"}, {2, "Two"}, {3, "Three"}},
                                         .value = 1,
                                         .onChanged = [&](const int& v) { chosen.push_back(v); },
                                         .key = "dd"}));
    chooseDropdown(t, find::byKey("dd"), "Three");
    EXPECT_EQ(chosen, (std::vector<int>{3}));
    // The open menu is a route of its own. One route left means the choice has closed it; the tap
    // below opens it again and makes two.
    EXPECT_EQ(t.routes().size(), 1);
    t.tap(find::byKey("dd"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().size(), 2);
    // Closes the menu without a choice, so the list must still hold the single 3.
    dismissByBarrier(t);
    EXPECT_EQ(chosen, (std::vector<int>{3}));
    // An item that does not exist is an error of the test, thrown by the helper and not passed
    // over.
    EXPECT_THROW(chooseDropdown(t, find::byKey("dd"), "Four"), TesterError);
}

TEST(Chips, ChoiceSelectsFilterTogglesAndDisabledDoesNothing) {
    std::vector<bool> choice, filter;
    WidgetTester t;
    t.pumpWidget(tk::Column({.children = {
                                 tk::ChoiceChip({.label = "Daily", .selected = true, .onSelected = [&](bool v) { choice.push_back(v); }, .key = "c"}),
                                 tk::FilterChip({.label = "Open now", .selected = true, .onSelected = [&](bool v) { filter.push_back(v); }, .key = "f"}),
                                 tk::FilterChip({.label = "Off", .key = "off"}),
                             }}));
    // The choice chip is already selected and still reports true, as tapping it means choosing it.
    // The filter chip turns its state round, so its tap reports false.
    t.tap(find::byKey("c"));
    t.tap(find::byKey("f"));
    // A chip without a callback is disabled; the tap goes through without an error and has no
    // effect.
    t.tap(find::byKey("off"));
    EXPECT_EQ(choice, (std::vector<bool>{true}));
    EXPECT_EQ(filter, (std::vector<bool>{false}));
    // The callback only records and nothing is rebuilt with a new value, so the chip still shows
    // the selection it was given.
    EXPECT_EQ(t.selected(find::byKey("f")), true);
    EXPECT_FALSE(t.enabled(find::byKey("off")));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("f"), find::byIcon(0xE5CA))));  // the check mark
}

TEST(SegmentedButton, SingleAndMultipleSelection) {
    // The selections live in the test and not in the buttons. A tap changes a set through its
    // callback, but the tree shows it only once build() is pumped again.
    std::set<QString> single{"km"}, multi{"a"};
    auto build = [&] {
        return tk::Column({.children = {
                               tk::SegmentedButton<QString>({.segments = {{"km", "km"}, {"mi", "mi"}},
                                                             .selected = single,
                                                             .onSelectionChanged = [&](const std::set<QString>& s) { single = s; },
                                                             .keyPrefix = "unit"}),
                               tk::SegmentedButton<QString>({.segments = {{"a", "A"}, {"b", "B"}, {"c", "C"}},
                                                             .selected = multi,
                                                             .onSelectionChanged = [&](const std::set<QString>& s) { multi = s; },
                                                             .multiSelectionEnabled = true,
                                                             .keyPrefix = "m"}),
                           }});
    };
    WidgetTester t;
    t.pumpWidget(build());
    // The key is the prefix and the segment's index from 0, so unit-1 is "mi". In single selection
    // it replaces "km".
    t.tap(find::byKey("unit-1"));
    EXPECT_EQ(single, (std::set<QString>{"mi"}));
    t.pumpWidget(build());
    t.tap(find::byKey("unit-1"));  // the chosen one stays chosen (no empty selection)
    EXPECT_EQ(single, (std::set<QString>{"mi"}));
    // With multiple selection the tapped segment is added to the ones chosen: "a" and "c".
    t.tap(find::byKey("m-2"));
    t.pumpWidget(build());
    EXPECT_EQ(multi, (std::set<QString>{"a", "c"}));
    // Taking "a" away leaves "c" alone. The rebuild below must come before the next tap, so that
    // the button knows "c" is the last one.
    t.tap(find::byKey("m-0"));
    t.pumpWidget(build());
    t.tap(find::byKey("m-2"));  // the last one cannot be taken away
    EXPECT_EQ(multi, (std::set<QString>{"c"}));
    EXPECT_EQ(t.selected(find::byKey("m-2")), true);
}

namespace {
class Volume : public tk::StatefulWidget {
public:
    std::unique_ptr<tk::StateBase> createState() const override;
};
class VolumeState : public tk::State<Volume> {
public:
    // From 0 to 100 in ten divisions, each step is 10. The slider shows the value it is given, so
    // onChanged has to store it and rebuild for the thumb to move.
    tk::WidgetPtr build(tk::BuildContext&) override {
        return tk::Slider({.value = value, .min = 0, .max = 100, .divisions = 10,
                           .onChanged = [this](double v) { setState([&] { value = v; }); },
                           .onChangeEnd = [this](double v) { ends.push_back(v); },
                           .valueText = [](double v) { return QStringLiteral("%1 %").arg(v); },
                           .semanticsLabel = "Volume", .key = "volume"});
    }
    double value = 50;
    // Filled from onChangeEnd only, which tells the end of a drag from the changes during it.
    std::vector<double> ends;
};
std::unique_ptr<tk::StateBase> Volume::createState() const { return std::make_unique<VolumeState>(); }
}  // namespace

TEST(Slider, DraggedSteppedByKeysAndMirroredInRightToLeft) {
    WidgetTester t;
    t.pumpWidget(Volume{});
    auto& s = t.state<VolumeState>(find::byType<Volume>());
    // The drag starts in the middle of the track, at 50, and a quarter of the width adds 25. At 75
    // the pointer is 7.5 divisions along, which rounds up to 8.
    drag(t, find::byKey("volume"), 69, 0);  // a quarter of the 276-wide track
    t.pump();
    EXPECT_DOUBLE_EQ(s.value, 80.0);  // 75 snapped to the division
    EXPECT_EQ(s.ends.back(), 80.0);
    // An arrow key moves by one division. The helper returns whether the key was taken, so the
    // letter key further down gives false.
    EXPECT_TRUE(sendKey(t, find::byKey("volume"), Qt::Key_Right));
    t.pump();
    EXPECT_DOUBLE_EQ(s.value, 90.0);
    sendKey(t, find::byKey("volume"), Qt::Key_End);
    t.pump();
    sendKey(t, find::byKey("volume"), Qt::Key_Right);  // at the end: stays
    t.pump();
    EXPECT_DOUBLE_EQ(s.value, 100.0);
    EXPECT_FALSE(sendKey(t, find::byKey("volume"), Qt::Key_A));
    EXPECT_TRUE(t.exists(find::text("100 %")));
    // A value between two divisions snaps to the nearer one: 33 is 3.3 divisions and becomes 30.
    setSlider(t, find::byKey("volume"), 33);
    t.pump();
    EXPECT_DOUBLE_EQ(s.value, 30.0);
    EXPECT_EQ(semantics(t, find::byKey("volume")).numeric, std::optional<double>(30.0));
    // Read from what was painted and not from the state, to see that the drawing follows: (30 - 0)
    // / (100 - 0) = 0.3.
    EXPECT_DOUBLE_EQ(paintedParameters(t, find::byKey("volume"))[QStringLiteral("fraction")].toDouble(), 0.3);

    // A second tester with a state of its own, so the value starts at 50 again.
    WidgetTester rtl({.textDirection = tk::TextDirection::rtl});
    rtl.pumpWidget(Volume{});
    auto& r = rtl.state<VolumeState>(find::byType<Volume>());
    sendKey(rtl, find::byKey("volume"), Qt::Key_Right);  // toward the start edge: down
    rtl.pump();
    EXPECT_DOUBLE_EQ(r.value, 40.0);
    // The value follows the pointer's place and not the distance moved. Added to the present 40, a
    // quarter would give 65; the pointer goes from the middle at 50 to 75, which snaps to 80.
    drag(rtl, find::byKey("volume"), -69, 0);  // toward the end edge (left): up
    rtl.pump();
    EXPECT_DOUBLE_EQ(r.value, 80.0);
}

namespace {
class Counter : public tk::StatefulWidget {
public:
    explicit Counter(tk::Key key) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};
// The count lives in the state alone, so it shows whether a state was kept: one made anew would
// start at 0 again.
class CounterState : public tk::State<Counter> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        // The key's text leads the label, so two counters can be told apart: "a:0" and "b:0".
        return tk::TextButton({.onPressed = [this] { setState([&] { ++n; }); },
                               .child = tk::Text(widget().key().value() + QStringLiteral(":") + QString::number(n))});
    }
    int n = 0;
};
std::unique_ptr<tk::StateBase> Counter::createState() const { return std::make_unique<CounterState>(); }
}  // namespace

TEST(Tabs, SwitchAndKeepEachTabsState) {
    // One controller serves both the bar and the view below, which is how a tap on a tab turns the
    // page. It is made for two tabs, the number in each of them.
    auto ctl = std::make_shared<tk::TabController>(2);
    std::vector<int> taps;
    WidgetTester t;
    t.pumpWidget(tk::Column({.children = {
                                 tk::TabBar({.controller = ctl, .tabs = {{"Cars", {}, "tab-cars"}, {"Trips", {}, "tab-trips"}},
                                             .onTap = [&](int i) { taps.push_back(i); }}),
                                 tk::Expanded(tk::TabBarView({.controller = ctl, .children = {Counter("a"), Counter("b")}})),
                             }}));
    t.tap(find::text("a:0"));
    t.pump();
    EXPECT_TRUE(t.exists(find::text("a:1")));
    EXPECT_FALSE(t.exists(find::text("b:0")));  // hidden tab: not found
    t.tap(find::byKey("tab-trips"));
    t.pump();
    EXPECT_EQ(ctl->index(), 1);
    EXPECT_EQ(taps, (std::vector<int>{1}));
    EXPECT_EQ(t.selected(find::byKey("tab-trips")), true);
    // The counter that could not be found before now can, as its tab is shown. Raising it gives
    // the second tab a state to keep too.
    t.tap(find::text("b:0"));
    t.pump();
    t.tap(find::byKey("tab-cars"));
    t.pump();
    EXPECT_TRUE(t.exists(find::text("a:1")));  // kept
    // The second tab is hidden again, so the find has to ask for offstage widgets; its count of 1
    // shows that hiding did not drop the state.
    EXPECT_TRUE(t.exists(find::text("b:1").includingOffstage()));
}

TEST(NavigationBar, SelectsADestinationAndShowsBadges) {
    std::vector<int> chosen;
    WidgetTester t;
    t.pumpWidget(tk::NavigationBar({.destinations = {{tk::Icon(tk::IconData{0xE88A}), {}, "Home", std::nullopt, {}, "nav-home"},
                                                     {tk::Icon(tk::IconData{0xE7FD}), {}, "Garage", QStringLiteral("3"), {}, "nav-garage"}},
                                    .selectedIndex = 0,
                                    .onDestinationSelected = [&](int i) { chosen.push_back(i); }}));
    // The bar reports the index of the tapped destination but does not move by itself:
    // selectedIndex stays 0, so nav-home is still the selected one below.
    t.tap(find::byKey("nav-garage"));
    EXPECT_EQ(chosen, (std::vector<int>{1}));
    EXPECT_EQ(t.selected(find::byKey("nav-home")), true);
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("nav-garage"), find::text("3"))));
}

TEST(BottomSheet, ItsResultIsAwaited) {
    WidgetTester t;
    t.pumpWidget(tk::Text("page"));
    // The handlers pop with the sheet's own context, so the value goes to the sheet's route and
    // from there to this awaiter. They hold that context by reference and are run only while the
    // sheet is open.
    auto answer = track(tk::showModalBottomSheet<QString>(t.first(find::text("page")), [](tk::BuildContext& c) -> tk::WidgetPtr {
        return tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                           .children = {tk::ListTile({.title = tk::Text("Camera"), .onTap = [&c] { tk::Navigator::pop(c, QStringLiteral("camera")); }}),
                                        tk::ListTile({.title = tk::Text("Gallery"), .onTap = [&c] { tk::Navigator::pop(c, QStringLiteral("gallery")); }})}});
    }));
    t.pumpAndSettle();
    EXPECT_FALSE(answer.done());
    t.tap(find::text("Gallery"));
    t.pumpAndSettle();
    // The value may be read only once the sheet is done, so the test stops here if it is not.
    ASSERT_TRUE(answer.done());
    EXPECT_EQ(answer.value(), std::optional<QString>("gallery"));
    auto dismissed = track(tk::showModalBottomSheet<QString>(t.first(find::text("page")), [](tk::BuildContext&) -> tk::WidgetPtr { return tk::Text("x"); }));
    t.pumpAndSettle();
    dismissByBarrier(t);
    // Closing by the barrier also completes the wait, with an empty optional in place of a choice.
    EXPECT_EQ(dismissed.value(), std::nullopt);
}

TEST(DatePicker, ADateIsPickedInArabicRightToLeft) {
    WidgetTester t({.locale = {"ar"}});
    // The clock is set before the picker opens, so the test does not depend on the day it runs.
    t.clock().setNow(rt::Instant::fromMicros(1741910400000000LL));  // 2025-03-14
    t.pumpWidget(tk::Text("page"));
    // Only the locale was given; the reading direction follows from it.
    EXPECT_EQ(t.directionAt(find::text("page")), tk::TextDirection::rtl);
    auto date = track(tk::showDatePicker(t.first(find::text("page")),
                                         {.initialDate = QDate(2025, 3, 14), .firstDate = QDate(2024, 1, 1), .lastDate = QDate(2025, 12, 31)}));
    t.pumpAndSettle();
    // Month and day names are Arabic, the digits Latin as in every date the
    // program writes; the week starts on Saturday in Iraq.
    const QString month = t.text(find::byKey("picker-month"));
    // The expected name comes from Qt's own data for Iraq, though the tester was given plain "ar".
    EXPECT_TRUE(month.contains(QLocale(QStringLiteral("ar_IQ")).monthName(3))) << month.toStdString();
    EXPECT_TRUE(month.contains(QStringLiteral("2025"))) << month.toStdString();
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("day-2025-03-14"), find::text(QStringLiteral("14")))));
    const QString header = t.text(find::byKey("picker-header"));
    EXPECT_TRUE(header.contains(QStringLiteral("14"))) << header.toStdString();
    // The pattern covers both sets of Arabic digits, U+0660 to U+0669 and U+06F0 to U+06F9, so the
    // month line and the header may hold neither.
    for (const QString& s : {month, header})
        EXPECT_FALSE(s.contains(QRegularExpression(QStringLiteral("[\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}]")))) << s.toStdString();
    EXPECT_EQ(t.directionAt(find::byKey("day-2025-03-14")), tk::TextDirection::rtl);
    EXPECT_FALSE(t.enabled(find::byKey("day-2025-03-14")) == false);
    // The day lies in another month than the one shown, so the helper has to turn back from March
    // to January first. The pick also closes the dialog, as the wait is done right after.
    pickDate(t, QDate(2025, 1, 5));  // two months back
    ASSERT_TRUE(date.done());
    EXPECT_EQ(date.value(), std::optional<QDate>(QDate(2025, 1, 5)));

    // Before the first date nothing can be picked; cancel gives none.
    auto none = track(tk::showDatePicker(t.first(find::text("page")), {.initialDate = QDate(2024, 1, 2), .firstDate = QDate(2024, 1, 2)}));
    t.pumpAndSettle();
    // The first of January is one day before the first date: it is shown but disabled. The button
    // to the month before is disabled too, as all of December 2023 lies before the range.
    EXPECT_FALSE(t.enabled(find::byKey("day-2024-01-01")));
    EXPECT_FALSE(t.enabled(find::byKey("picker-prev")));
    t.tap(find::byKey("picker-cancel"));
    t.pumpAndSettle();
    EXPECT_EQ(none.value(), std::nullopt);
}

TEST(TimePicker, StepsHoursAndMinutes) {
    WidgetTester t;
    t.pumpWidget(tk::Text("page"));
    auto time = track(tk::showTimePicker(t.first(find::text("page")), {.initialTime = QTime(23, 55), .minuteStep = 5}));
    t.pumpAndSettle();
    // The step carries into the hour: 23:55 becomes 00:00. The hour step then wraps back to 23:00;
    // had the minutes wrapped without a carry, the result would be 22:00.
    t.tap(find::byKey("minute-up"));
    t.pump();
    t.tap(find::byKey("hour-down"));
    t.pump();
    t.tap(find::byKey("picker-ok"));
    t.pumpAndSettle();
    EXPECT_EQ(time.value(), std::optional<QTime>(QTime(23, 0)));  // 23:55 + 5 min wraps to 00:00, less an hour
}

TEST(RefreshIndicator, KeepsItsSpinnerUntilTheRefreshEnds) {
    int runs = 0;
    WidgetTester t;
    t.pumpWidget(tk::RefreshIndicator({.onRefresh = [&]() -> rt::Task<void> {
                                           ++runs;
                                           // The callback is no coroutine itself; it hands over
                                           // the clock's task, and the refresh lasts until the
                                           // fake clock has moved on by ten seconds.
                                           return t.clock().delay(rt::seconds(10));  // a slow load
                                       },
                                       .child = tk::ListView({.children = {tk::Text("row")}}),
                                       .key = "refresh"}));
    EXPECT_TRUE(pull(t, find::byKey("refresh")));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("refresh-spinner")));
    EXPECT_FALSE(pull(t, find::byKey("refresh")));  // one at a time
    // The key is taken, hence true, but starts nothing: the count of runs checked below is still
    // 1.
    EXPECT_TRUE(sendKey(t, find::text("row"), Qt::Key_F5));  // F5 asks too, and is ignored while running
    t.pump(rt::seconds(5));
    EXPECT_TRUE(t.exists(find::byKey("refresh-spinner")));
    EXPECT_EQ(runs, 1);
    // Completes the ten seconds, and the spinner goes with the end of the task.
    t.pump(rt::seconds(5));
    EXPECT_FALSE(t.exists(find::byKey("refresh-spinner")));
    EXPECT_FALSE(refreshing(t, find::byKey("refresh")));
    // The refresh action of the page reaches the indicator too.
    EXPECT_TRUE(tk::RefreshIndicator::refresh(t.first(find::text("row"))));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("refresh-spinner")));
    EXPECT_EQ(runs, 2);
    // Lets the second load end too, so that no refresh is still waiting when the tester goes.
    t.pump(rt::seconds(10));
}

TEST(PageView, SwipesTurnPagesInTheReadingDirection) {
    auto ctl = std::make_shared<tk::PageController>();
    std::vector<int> changes;
    auto view = [&] {
        return tk::PageView({.controller = ctl, .children = {tk::Text("p0"), tk::Text("p1"), tk::Text("p2")},
                             .onPageChanged = [&](int p) { changes.push_back(p); }, .key = "pages"});
    };
    WidgetTester t;
    t.pumpWidget(view());
    // To the left is forward in left-to-right reading: from p0 to p1.
    swipe(t, find::byKey("pages"), -200);
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text("p1")));
    swipe(t, find::byKey("pages"), -20);  // too short: stays
    t.pumpAndSettle();
    EXPECT_EQ(ctl->page(), 1);
    WidgetTester rtl({.textDirection = tk::TextDirection::rtl});
    // The second view has its own controller and no onPageChanged, so its turn adds nothing to the
    // changes checked at the end.
    auto c2 = std::make_shared<tk::PageController>();
    rtl.pumpWidget(tk::PageView({.controller = c2, .children = {tk::Text("p0"), tk::Text("p1")}, .key = "pages"}));
    swipe(rtl, find::byKey("pages"), 200);  // toward the start edge in right-to-left
    rtl.pumpAndSettle();
    EXPECT_EQ(c2->page(), 1);
    // One entry only: the swipe that was too short reported no change.
    EXPECT_EQ(changes, (std::vector<int>{1}));
}

TEST(Layout, GridColumnsFollowTheWidthAndMaxWidthIsAShareOfTheWindow) {
    tk::GridArgs a{.minTileWidth = 160, .spacing = 8};
    // Narrower than a single tile, and still one column: the count does not fall to 0.
    EXPECT_EQ(tk::gridColumnsFor(100, a), 1);
    // Two tiles and the gap between them need 2 * 160 + 8 = 328, so this width just fits and one
    // less falls back to a single column.
    EXPECT_EQ(tk::gridColumnsFor(328, a), 2);
    EXPECT_EQ(tk::gridColumnsFor(327, a), 1);
    a.maxColumns = 3;
    // Without the limit eleven would fit, as (2000 + 8) / (160 + 8) is about 11.95; maxColumns
    // cuts that to 3.
    EXPECT_EQ(tk::gridColumnsFor(2000, a), 3);
    WidgetTester t({.media = {.width = 400, .height = 800}});
    t.pumpWidget(tk::Grid({.children = {tk::Text("1"), tk::Text("2"), tk::Text("3")}, .key = "grid"}));
    EXPECT_EQ(t.count(find::byType<tk::Row>()), 2);  // two columns at 400: rows of 2 and 1
    t.pumpWidget(tk::MaxWidthBox({.fraction = 0.5, .child = tk::Text("narrow")}));
    // The share is taken of the window's width from the media data: 0.5 * 400 = 200.
    EXPECT_DOUBLE_EQ(t.widget<tk::ConstrainedBox>(find::byType<tk::ConstrainedBox>()).args.maxWidth, 200.0);
}

TEST(Semantics, RolesValuesHiddenSubtreesAndMergedNodes) {
    WidgetTester t;
    t.pumpWidget(tk::Column({.children = {
                                 tk::SemanticNode({.label = "Odometer", .role = tk::SemanticRole::slider, .value = "120 km", .numeric = 120,
                                                   .child = tk::Text("gauge"), .key = "odo"}),
                                 tk::SemanticNode({.hidden = true, .child = tk::Text("decoration")}),
                                 tk::SemanticNode({.merge = true, .child = tk::Row({.children = {tk::Text("Oil"), tk::Text("due soon")}}), .key = "card"}),
                                 tk::SemanticNode({.label = "Shop", .role = tk::SemanticRole::selectable, .selected = true, .child = tk::Text("s")}),
                             }}));
    const auto odo = semantics(t, find::byKey("odo"));
    EXPECT_EQ(odo.role, tk::SemanticRole::slider);
    EXPECT_EQ(odo.value, std::optional<QString>("120 km"));
    EXPECT_EQ(odo.numeric, std::optional<double>(120));
    // Hidden applies to the semantics only; the text is still in the tree and on the page, as the
    // next find shows.
    EXPECT_FALSE(t.exists(find::bySemantics("decoration")));
    EXPECT_TRUE(t.exists(find::text("decoration")));
    // The merged node has no label of its own, so it takes the texts below it, joined with a comma
    // in tree order. It can then be found by that whole label.
    EXPECT_EQ(semantics(t, find::byKey("card")).label, QStringLiteral("Oil, due soon"));
    EXPECT_TRUE(t.exists(find::bySemantics("Oil, due soon")));
    EXPECT_EQ(semantics(t, find::bySemantics("Shop")).selected, std::optional<bool>(true));
}

TEST(Tiles, ExpansionOpensAndSelectableToggles) {
    std::vector<bool> toggles;
    WidgetTester t;
    t.pumpWidget(tk::Column({.children = {tk::ExpansionTile({.title = tk::Text("More"), .children = {tk::Text("inside")}}),
                                          tk::SelectableTile({.title = tk::Text("Pick me"), .onChanged = [&](bool v) { toggles.push_back(v); }, .key = "pick"}),
                                          tk::Badge({.label = QStringLiteral("5"), .child = tk::Text("inbox")})}}));
    // The children cannot be found until the tile is opened.
    EXPECT_FALSE(t.exists(find::text("inside")));
    t.tap(find::byKey("expansion-header"));
    t.pump();
    EXPECT_TRUE(t.exists(find::text("inside")));
    // The tile was given no selection and so starts unselected; the tap reports the state it
    // should change to.
    t.tap(find::byKey("pick"));
    EXPECT_EQ(toggles, (std::vector<bool>{true}));
    EXPECT_TRUE(t.exists(find::text("5")));
}

TEST(SearchField, TypesAndClears) {
    QStringList seen;
    WidgetTester t;
    t.pumpWidget(tk::SearchField({.onChanged = [&](const QString& s) { seen << s; }, .key = "search"}));
    EXPECT_FALSE(t.exists(find::byKey("search-clear")));
    t.enterText(find::byKey("search"), "oil");
    // The clear button depends on there being text, so it appears only with the frame after the
    // typing.
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("search-clear")));
    t.tap(find::byKey("search-clear"));
    t.pump();
    // Clearing goes through onChanged like typing does, with an empty string, so an owner
    // filtering a list by the text learns of it. The typed word arrives as one change.
    EXPECT_EQ(seen, (QStringList{"oil", ""}));
    EXPECT_FALSE(t.exists(find::byKey("search-clear")));
}
