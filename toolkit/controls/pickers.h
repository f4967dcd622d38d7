#pragma once
// Date and time pickers in dialogs, localised (month and day names, digits,
// the first day of the week) and laid out in the reading direction.
#include "runtime/task.h"
#include "toolkit/widgets.h"

#include <QDate>
#include <QTime>

namespace tk {

struct DatePickerArgs {
    QDate initialDate;
    QDate firstDate;
    QDate lastDate;
    QString helpText;
    std::function<bool(const QDate&)> selectableDayPredicate;
};

// Shows the picker; the chosen date, or none when cancelled or dismissed.
// Days are keyed "day-yyyy-MM-dd"; the month buttons "picker-prev" and
// "picker-next" (by reading direction, earlier and later); the actions
// "picker-cancel" and "picker-ok".
rt::Task<std::optional<QDate>> showDatePicker(BuildContext& context, DatePickerArgs args);

// The picker's content (for a page of its own or the gallery).
class DatePickerDialog : public StatefulWidget {
public:
    explicit DatePickerDialog(DatePickerArgs a, Key key = {}) : StatefulWidget(std::move(key)), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    DatePickerArgs args;
};

struct TimePickerArgs {
    QTime initialTime;
    QString helpText;
    int minuteStep = 1;
};

// Hours and minutes stepped with buttons (keyed "hour-up", "hour-down",
// "minute-up", "minute-down"); "picker-ok" and "picker-cancel" close it.
rt::Task<std::optional<QTime>> showTimePicker(BuildContext& context, TimePickerArgs args);

class TimePickerDialog : public StatefulWidget {
public:
    explicit TimePickerDialog(TimePickerArgs a, Key key = {}) : StatefulWidget(std::move(key)), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    TimePickerArgs args;
};

// The QLocale of the context's app locale.
QLocale localeFor(BuildContext& context);

}  // namespace tk
