#pragma once
// The shared pieces of the driver-shift screens: the label and glyph of each
// money kind, worked time as text, the row of one money line, the keypad sheet
// in which a fare, tip, bonus or cost is typed, and the three views the
// running shift, the report and the shift page share (a figure, the money
// split and the bar chart).
#include "lib/core/shifts/shift.h"
#include "lib/ui/kit/glyphs.h"
#include "runtime/instant.h"
#include "runtime/task.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/tk.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

class AppLocalizations;
class WorkDesk;

// Money below zero and owed lines are drawn in this colour.
inline constexpr quint32 kShiftUrgent = 0xFFC2410C;

// The label of a money kind; an unknown kind reads as "Other".
QString workKindLabel(const AppLocalizations& l, const QString& kind);
// The glyph of a money kind in the app's icon font.
char32_t workKindIcon(const QString& kind);
// Whole hours and the remaining whole minutes, as "2 h 5 min".
QString fmtWorked(const AppLocalizations& l, rt::Micros duration);
// The glyph of a shift's mode: delivery or taxi.
char32_t shiftModeIcon(const QString& mode);
// The label under the fares: "Average", then the rounded average fare when
// there are fares.
QString averageLabel(const AppLocalizations& l, const WorkReport& report);

// The work desk of the app in this context; null when the features are not
// wired (a bare test harness).
WorkDesk* workDeskOf(tk::BuildContext& context);

// The keypad: the digits after pressing `key` ("0".."9", "000", or "<" to
// take the last one back). An amount never starts with a zero and has at most
// ten characters.
QString workKeypad(const QString& digits, const QString& key);

// One money line of a shift; a tap opens it in the item sheet.
class WorkItemRow : public tk::StatelessWidget {
public:
    WorkItemRow(QString vehicleId, Shift shift, WorkItem item);
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    QString vehicleId;
    Shift shift;
    WorkItem item;
};

struct WorkItemSheetArgs {
    QString vehicleId;
    Shift shift;
    bool income = true;
    std::optional<WorkItem> existing;  // none: a new line
    std::optional<QString> kind;       // the kind chosen at first
};

// The sheet's content.
class WorkItemSheet : public tk::StatefulWidget {
public:
    explicit WorkItemSheet(WorkItemSheetArgs a) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    WorkItemSheetArgs args;
};

// Opens the item sheet as a full-height sheet with a drag handle; completes
// when it closes. The desk stores the line after the sheet closed.
rt::Task<void> showWorkItemSheet(tk::ContextRef context, WorkItemSheetArgs args);

// A value above its label; figures in a row share the width.
class ShiftFigure : public tk::StatelessWidget {
public:
    ShiftFigure(QString value, QString label) : value(std::move(value)), label(std::move(label)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    QString value, label;
};

// The money split of one report: earned, commission, cash, app, owed, rent
// and each cost kind.
class ShiftSplit : public tk::StatelessWidget {
public:
    explicit ShiftSplit(WorkReport report, tk::Key key = {}) : tk::StatelessWidget(std::move(key)), report(std::move(report)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    WorkReport report;
};

// Columns of equal width on one base line, always left to right, each bar's
// label under it; a value below zero is drawn in the urgent colour, as tall
// as the same value above. One painted view; its semantics label gives
// every bar as "label: value", a line each.
class WorkBars : public tk::StatelessWidget {
public:
    explicit WorkBars(std::vector<std::pair<QString, double>> bars, tk::Key key = {})
        : tk::StatelessWidget(std::move(key)), bars(std::move(bars)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    std::vector<std::pair<QString, double>> bars;
    // The height in px of a bar of `value` under the largest absolute value.
    static double barHeight(double value, double scale);
};

// The drawing of WorkBars, 132 high: the labels in the bottom 16 px, the
// bars standing 4 px above them, 2 px in from either side of their column.
class WorkBarsPainter : public tk::CustomPainter {
public:
    struct Bar {
        QString label;
        double height = 0;
        tk::Color colour;
        bool operator==(const Bar&) const = default;
    };
    WorkBarsPainter(std::vector<Bar> bars, tk::TextStyle labelStyle) : bars(std::move(bars)), labelStyle(std::move(labelStyle)) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    std::vector<Bar> bars;
    tk::TextStyle labelStyle;
};

// The home tab's strip of the running shift of the current car: its fares,
// time and what is in the pocket; a tap opens the shift page. Nothing
// without a running shift or while the feature is switched off.
class ShiftStrip : public tk::StatelessWidget {
public:
    explicit ShiftStrip(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
