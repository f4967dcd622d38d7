#pragma once
// The parts of the shift page, each its own view: the start form, the
// running shift, the end sheet, the report, the history and one shift's page.
#include "lib/core/shifts/shift.h"
#include "runtime/instant.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>

namespace mer {

class AppLocalizations;

// Starts a shift for one car; keyed by the car, so another car gets a fresh form.
class ShiftStartForm : public tk::StatefulWidget {
public:
    explicit ShiftStartForm(QString vehicleId) : tk::StatefulWidget(tk::Key("start-" + vehicleId)), vehicleId(std::move(vehicleId)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    QString vehicleId;
};

// The driver's dashboard during a shift. Redraws every 20 seconds and on each
// distance update while the window is shown; nothing runs while it is hidden.
class RunningShift : public tk::StatefulWidget {
public:
    static constexpr rt::Micros kRedrawEvery = rt::Micros(20'000'000);
    RunningShift(QString vehicleId, Shift shift) : tk::StatefulWidget(tk::Key("running-" + shift.id)), vehicleId(std::move(vehicleId)), shift(std::move(shift)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    QString vehicleId;
    Shift shift;
};

// The end sheet's content: odometer readings and a note.
class ShiftEndSheet : public tk::StatefulWidget {
public:
    ShiftEndSheet(QString vehicleId, Shift shift) : vehicleId(std::move(vehicleId)), shift(std::move(shift)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    QString vehicleId;
    Shift shift;
};
rt::Task<void> showShiftEndSheet(tk::ContextRef context, QString vehicleId, Shift shift);

// The earnings report of a period, per currency.
class ShiftReport : public tk::StatefulWidget {
public:
    explicit ShiftReport(QString vehicleId) : tk::StatefulWidget(tk::Key("report-" + vehicleId)), vehicleId(std::move(vehicleId)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    QString vehicleId;
};

// The share text of one report over a span of days (0: all time).
QString shiftReportText(const AppLocalizations& l, const WorkReport& report, int span);

// The finished shifts of one car, newest first.
class ShiftHistory : public tk::StatelessWidget {
public:
    static constexpr int kShown = 200;
    explicit ShiftHistory(QString vehicleId) : tk::StatelessWidget(tk::Key("history-" + vehicleId)), vehicleId(std::move(vehicleId)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    QString vehicleId;
};

// The page of one shift: its figures and lines, more lines, delete.
class ShiftDetail : public tk::StatelessWidget {
public:
    ShiftDetail(QString vehicleId, QString shiftId) : vehicleId(std::move(vehicleId)), shiftId(std::move(shiftId)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    QString vehicleId, shiftId;
};

}  // namespace mer
