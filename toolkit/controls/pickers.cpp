/*
 * Shows date and time dialogs and hands back the user's choice as an optional value. Each show
 * function opens a dialog whose state holds a working value; taps change that value through
 * setState, and nothing leaves the dialog until OK pops it. Cancel pops an empty optional instead,
 * and a small coroutine folds that case and a dialog that ends without a result into the same
 * empty answer. Names of days and months come from the app's locale, while digits are turned into
 * Latin ones.
 */
#include "toolkit/controls/pickers.h"

#include "toolkit/controls.h"
#include "toolkit/localizations.h"
#include "toolkit/navigator.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/themes/component_themes.h"

#include <QLocale>

namespace tk {

// Joins language and country into a name QLocale understands: "en" and "GB" give "en_GB". Arabic
// month names differ between countries, so a bare "ar" is tied to one country here instead of
// being left to Qt's default.
QLocale localeFor(BuildContext& context) {
    const Locale l = Localizations::localeOf(context);
    QString name = l.languageCode;
    if (!l.countryCode.isEmpty()) name += u'_' + l.countryCode;
    else if (l.languageCode == QLatin1String("ar")) name = QStringLiteral("ar_IQ");
    return QLocale(name);
}

namespace {

// Dates and times are written in Latin digits in every language (the
// language's names of days and months stay).
QString latinDigits(QString s) {
    // Maps the Arabic-Indic digits and the extended ones used in Persian and Urdu by their offset
    // from zero: U+0663 is 3 past U+0660 and becomes '3'. Other characters stay, and the string is
    // a copy, so the caller's own is unchanged.
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9) c = QChar(u'0' + (u - 0x06F0));
    }
    return s;
}

const IconData kPrev{0xE5CB, QStringLiteral("MaterialIcons"), true};  // chevron_left, mirrored
const IconData kNext{0xE5CC, QStringLiteral("MaterialIcons"), true};
const IconData kUp{0xE5CE};
// Weekday heads, days and blanks all use this width, and the dialog's width is computed from it,
// so the columns line up.
constexpr double kCell = 42;  // a day's square
const IconData kDown{0xE5CF};

// Carries a day's tap and its semantics; an empty onTap marks a day that cannot be picked.
class DayCell : public StatelessWidget {
public:
    DayCell(WidgetPtr child, VoidCallback onTap, bool selected, QString label, Key key)
        : StatelessWidget(std::move(key)), child(std::move(child)), onTap(std::move(onTap)), selected(selected), label(std::move(label)) {}
    WidgetPtr build(BuildContext&) const override { return GestureDetector({.onTap = onTap, .child = child}); }
    TapTarget tapTarget() const override { return {true, onTap, {}}; }
    void describe(SemanticsData& s) const override {
        s.label = label;
        s.selected = selected;
        s.enabled = bool(onTap);
        s.button = true;
    }
    WidgetPtr child;
    VoidCallback onTap;
    bool selected;
    QString label;
};

// The chosen day and the month on view are separate: paging changes only month_, so the header may
// name a day that is not in the grid. month_ is kept on the first of its month, which the grid and
// the paging limits rely on.
class DatePickerState : public State<DatePickerDialog> {
public:
    void initState() override {
        const auto& a = widget().args;
        // A valid initial date is taken as given and not put through allowed(), so keeping it
        // within the limits is up to the caller.
        selected_ = a.initialDate.isValid() ? a.initialDate : QDate(2025, 1, 1);
        month_ = QDate(selected_.year(), selected_.month(), 1);
    }
    // Both limits are inclusive, and an invalid limit means none on that side. The predicate is
    // asked only about days within them.
    bool allowed(const QDate& d) const {
        const auto& a = widget().args;
        if (a.firstDate.isValid() && d < a.firstDate) return false;
        if (a.lastDate.isValid() && d > a.lastDate) return false;
        return !a.selectableDayPredicate || a.selectableDayPredicate(d);
    }
    WidgetPtr build(BuildContext& ctx) override {
        const DatePickerTheme th = DatePickerTheme::of(ctx);
        const QLocale loc = localeFor(ctx);
        const auto& labels = ToolkitLabels::of(ctx);
        const auto& a = widget().args;
        // Header: the help text and the chosen date.
        std::vector<WidgetPtr> parts;
        if (!a.helpText.isEmpty())
            parts.push_back(Text(a.helpText, {.style = th.weekdayStyle.merge({.color = th.headerForeground})}));
        // One line whatever the day's name: the dialog keeps its height while days are picked.
        parts.push_back(FittedText(latinDigits(loc.toString(selected_, QStringLiteral("dddd d MMMM"))),
                                   {.style = th.headerStyle.merge({.color = th.dayForeground}), .maxLines = 1, .key = "picker-header"}));
        parts.push_back(SizedBox({.height = 12}));
        // Month row.
        const QDate prev = month_.addMonths(-1), next = month_.addMonths(1);
        // Compares the last day of the previous month, since one pickable day is enough to go
        // there. With firstDate 15 March, April can go back because 31 March is later; March
        // cannot, as February ends earlier.
        const bool canPrev = !a.firstDate.isValid() || QDate(prev.year(), prev.month(), prev.daysInMonth()) >= a.firstDate;
        // next is already the first of its month, so a lastDate of 1 May still lets April go
        // forward.
        const bool canNext = !a.lastDate.isValid() || next <= a.lastDate;
        parts.push_back(Row({.children = {
                                 Expanded(Text(latinDigits(loc.toString(month_, QStringLiteral("MMMM yyyy"))),
                                               {.style = th.dayStyle.merge({.fontWeight = 600, .color = th.dayForeground}), .key = "picker-month"})),
                                 IconButton({.icon = Icon(kPrev),
                                             .onPressed = canPrev ? VoidCallback([this] { setState([this] { month_ = month_.addMonths(-1); }); }) : VoidCallback(),
                                             .key = "picker-prev"}),
                                 IconButton({.icon = Icon(kNext),
                                             .onPressed = canNext ? VoidCallback([this] { setState([this] { month_ = month_.addMonths(1); }); }) : VoidCallback(),
                                             .key = "picker-next"}),
                             }}));
        // Weekday initials from the locale's first day of the week.
        const int first = int(loc.firstDayOfWeek());
        std::vector<WidgetPtr> head;
        for (int i = 0; i < 7; ++i) {
            // Qt numbers days 1 for Monday to 7 for Sunday; shifting to zero-based before the
            // modulo wraps the week. With first = 6 the columns run 6, 7, 1, 2, 3, 4, 5.
            const int wd = (first - 1 + i) % 7 + 1;
            head.push_back(SizedBox({.width = kCell, .child = Center(Text(loc.dayName(wd, QLocale::NarrowFormat),
                                                                          {.style = th.weekdayStyle.merge({.color = th.headerForeground})}))}));
        }
        parts.push_back(Row({.mainAxisAlignment = MainAxisAlignment::center, .children = std::move(head)}));
        // The days, a week a row.
        const int lead = (month_.dayOfWeek() - first + 7) % 7;
        // lead, just above, counts the blanks before day 1; adding 7 keeps it from going negative.
        // A month starting on Wednesday (3) in a week starting on Sunday (7) gives (3 - 7 + 7) % 7
        // = 3.
        const int days = month_.daysInMonth();
        // Whole days since 1970-01-01, moved to Julian day numbers by adding 2440588, that date's
        // own number. The time comes from the context's clock rather than from QDate, so today
        // follows whatever clock the app runs on.
        const QDate today = QDate::fromJulianDay(context().clock().now().us / 86400000000LL + 2440588);
        std::vector<WidgetPtr> rows;
        // Starts below zero so that the first row includes the blanks. With lead 3 and 31 days the
        // rows start at -3, 4, 11, 18 and 25; with lead 6 a sixth row is needed, so the grid's
        // height varies by month.
        for (int start = -lead; start < days; start += 7) {
            std::vector<WidgetPtr> cells;
            for (int k = 0; k < 7; ++k) {
                const int dayIndex = start + k;
                if (dayIndex < 0 || dayIndex >= days) {
                    // A blank has the full size of a day, otherwise the centred row would shrink
                    // and its days would slip out of their columns.
                    cells.push_back(SizedBox({.width = kCell, .height = kCell}));
                    continue;
                }
                const QDate d = month_.addDays(dayIndex);
                const bool sel = d == selected_;
                const bool ok = allowed(d);
                // The order sets the priority: a day that is not allowed looks disabled even when
                // selected, and the selected colour wins over today's.
                const Color fg = !ok ? th.disabledDay : sel ? th.onSelectedDay : d == today ? th.today : th.dayForeground;
                // Today gets a ring only while unselected; once selected, the filled circle takes
                // its place.
                WidgetPtr dot = ShapedBox({.shape = ShapeBorder::circle(d == today && !sel ? std::optional<BorderSide>(BorderSide{th.today, 1}) : std::nullopt),
                                           .color = sel ? th.selectedDay : colors::transparent,
                                           .child = Center(Text(QString::number(d.day()), {.style = th.dayStyle.merge({.color = fg}), .maxLines = 1}))});
                VoidCallback tap;
                // Left empty for a day that is not allowed, which both blocks the tap and marks
                // the cell disabled. d is captured by value because it ends with this loop pass.
                if (ok) tap = [this, d] { setState([this, d] { selected_ = d; }); };
                // The mark is a square of its own, centred in the day's square.
                cells.push_back(DayCell(SizedBox({.width = kCell, .height = kCell,
                                                  .child = Center(SizedBox({.width = kCell - 4, .height = kCell - 4, .child = dot}))}),
                                        tap, sel, latinDigits(loc.toString(d, QLocale::LongFormat)), Key(QStringLiteral("day-") + d.toString(Qt::ISODate))));
            }
            rows.push_back(Row({.mainAxisAlignment = MainAxisAlignment::center, .children = std::move(cells)}));
        }
        parts.push_back(Column({.mainAxisSize = MainAxisSize::min, .children = std::move(rows)}));
        // Both buttons pop the same type, std::optional<QDate>, which is also the result type
        // showDatePicker gives to showDialog. Cancel's is empty.
        parts.push_back(Row({.mainAxisAlignment = MainAxisAlignment::end,
                             .children = {TextButton({.onPressed = [this] { Navigator::pop(context(), std::optional<QDate>()); },
                                                      .child = Text(labels.cancelButtonLabel),
                                                      .key = "picker-cancel"}),
                                          TextButton({.onPressed = [this] { Navigator::pop(context(), std::optional<QDate>(selected_)); },
                                                      .child = Text(labels.okButtonLabel),
                                                      .key = "picker-ok"})}}));
        // Equal minimum and maximum fix the width at 7 * 42 + 32 = 326: seven day squares plus the
        // padding of 16 on either side.
        return ConstrainedBox({.minWidth = 7 * kCell + 32, .maxWidth = 7 * kCell + 32,
                               .child = ShapedBox({.shape = ShapeBorder::rounded(th.radius),
                                                   .color = th.background,
                                                   .padding = EdgeInsets::all(16),
                                                   .child = Column({.crossAxisAlignment = CrossAxisAlignment::stretch,
                                                                    .mainAxisSize = MainAxisSize::min,
                                                                    .children = std::move(parts)})})});
    }

private:
    QDate selected_, month_;
};

// Holds one time that all four arrow buttons shift; the hour and minute shown are both read from
// it.
class TimePickerState : public State<TimePickerDialog> {
public:
    void initState() override { time_ = widget().args.initialTime.isValid() ? widget().args.initialTime : QTime(12, 0); }
    WidgetPtr build(BuildContext& ctx) override {
        const DatePickerTheme th = DatePickerTheme::of(ctx);
        const auto& labels = ToolkitLabels::of(ctx);
        // A step of zero would leave the minute arrows without effect and a negative one would
        // reverse them, hence at least 1.
        const int step = std::max(1, widget().args.minuteStep);
        // Builds one column of up arrow, value and down arrow; secs is how far a press moves the
        // whole time. QTime carries and wraps: 10:55 plus 5 minutes is 11:00, and 23:30 plus an
        // hour is 00:30. The start is not rounded to the step, so 10:07 with a step of 15 goes to
        // 10:22. The buttons capture secs by value, since they are pressed after build has
        // returned.
        auto spin = [&](const QString& prefix, int value, int secs) -> WidgetPtr {
            return Column({.mainAxisSize = MainAxisSize::min,
                           .children = {IconButton({.icon = Icon(kUp), .onPressed = [this, secs] { setState([this, secs] { time_ = time_.addSecs(secs); }); },
                                                    .key = Key(prefix + QStringLiteral("-up"))}),
                                        Text(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')),
                                             {.style = th.headerStyle.merge({.color = th.dayForeground}), .key = Key(prefix + QStringLiteral("-value"))}),
                                        IconButton({.icon = Icon(kDown), .onPressed = [this, secs] { setState([this, secs] { time_ = time_.addSecs(-secs); }); },
                                                    .key = Key(prefix + QStringLiteral("-down"))})}});
        };
        std::vector<WidgetPtr> parts;
        if (!widget().args.helpText.isEmpty())
            parts.push_back(Text(widget().args.helpText, {.style = th.weekdayStyle.merge({.color = th.headerForeground})}));
        // Hours before minutes whatever the reading direction.
        parts.push_back(Directionality({.textDirection = TextDirection::ltr,
                                        .child = Row({.mainAxisAlignment = MainAxisAlignment::center,
                                                      .children = {spin(QStringLiteral("hour"), time_.hour(), 3600),
                                                                   Text(QStringLiteral(":"), {.style = th.headerStyle.merge({.color = th.dayForeground})}),
                                                                   spin(QStringLiteral("minute"), time_.minute(), 60 * step)}})}));
        parts.push_back(Row({.mainAxisAlignment = MainAxisAlignment::end,
                             .children = {TextButton({.onPressed = [this] { Navigator::pop(context(), std::optional<QTime>()); },
                                                      .child = Text(labels.cancelButtonLabel), .key = "picker-cancel"}),
                                          TextButton({.onPressed = [this] { Navigator::pop(context(), std::optional<QTime>(time_)); },
                                                      .child = Text(labels.okButtonLabel), .key = "picker-ok"})}}));
        // Only a maximum is set here, unlike in the date dialog, whose grid needs an exact width.
        return ConstrainedBox({.maxWidth = 320,
                               .child = ShapedBox({.shape = ShapeBorder::rounded(th.radius), .color = th.background, .padding = EdgeInsets::all(16),
                                                   .child = Column({.crossAxisAlignment = CrossAxisAlignment::stretch, .mainAxisSize = MainAxisSize::min,
                                                                    .children = std::move(parts)})})});
    }

private:
    QTime time_;
};

}  // namespace

std::unique_ptr<StateBase> DatePickerDialog::createState() const { return std::make_unique<DatePickerState>(); }
std::unique_ptr<StateBase> TimePickerDialog::createState() const { return std::make_unique<TimePickerState>(); }

namespace {
// The outer optional is empty when the dialog ends without a result, the inner one when Cancel was
// pressed. Callers need not tell these apart, so both come back as no value.
template <typename T>
rt::Task<std::optional<T>> flatten(rt::Task<std::optional<std::optional<T>>> dialog) {
    // The task is a by-value parameter, so it lives in the coroutine's frame while this waits for
    // the dialog.
    const std::optional<std::optional<T>> r = co_await std::move(dialog);
    co_return r ? *r : std::optional<T>();
}
}  // namespace

// args is copied into the builder because the dialog can be built again after this function has
// returned.
rt::Task<std::optional<QDate>> showDatePicker(BuildContext& context, DatePickerArgs args) {
    return flatten<QDate>(showDialog<std::optional<QDate>>(
        context, [args](BuildContext&) -> WidgetPtr { return DatePickerDialog(args); }, {.name = QStringLiteral("DatePickerDialog")}));
}

// Works as showDatePicker does, with QTime as the type that the dialog's buttons pop.
rt::Task<std::optional<QTime>> showTimePicker(BuildContext& context, TimePickerArgs args) {
    return flatten<QTime>(showDialog<std::optional<QTime>>(
        context, [args](BuildContext&) -> WidgetPtr { return TimePickerDialog(args); }, {.name = QStringLiteral("TimePickerDialog")}));
}

}  // namespace tk
