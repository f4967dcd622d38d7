#pragma once
// The work desk: starts, pauses, resumes, ends, packs and deletes driver
// shifts and keeps their money lines, writing cost lines also as owner
// expenses. Every shift and line lives in the vehicle's car book; the desk
// keeps only its remembered start choices in the key-value store.
#include "lib/core/base/num.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/shifts/shift.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

class KvStore;

// What the desk reaches through the application: the car book, the owner
// expenses and the trip tracker. The application controller implements it.
class WorkDeskHost {
public:
    virtual ~WorkDeskHost() = default;
    virtual KvStore& kv() = 0;
    // The garage's vehicle ids in order.
    virtual QStringList vehicles() = 0;

    // --- reading ---
    // Whether the vehicle's car book and expenses are read, so entries() and
    // expenses() answer; when not, they are read off the window's thread,
    // started by this call if need be, and listeners are told when they are in.
    virtual bool read(const QString& vehicleId) = 0;
    // Completes once they are read.
    virtual rt::Task<void> whenRead(QString vehicleId) = 0;

    // --- car book ---
    virtual std::vector<BookEntry> entries(const QString& vehicleId) = 0;
    // Saves an entry as the application does (notifies, raises the odometer,
    // pushes the book).
    virtual rt::Task<void> saveEntry(QString vehicleId, QString kind, QString id, rt::Json data) = 0;
    virtual rt::Task<void> deleteEntry(QString vehicleId, QString id) = 0;
    // Writes or removes straight in the car book, without the above.
    virtual rt::Task<void> bookPut(QString vehicleId, QString kind, QString id, rt::Json data) = 0;
    virtual rt::Task<void> bookRemove(QString vehicleId, QString id) = 0;

    // --- owner expenses ---
    virtual std::vector<Expense> expenses(const QString& vehicleId) = 0;
    // The repository's save (no notice, no push).
    virtual rt::Task<void> storeExpense(Expense expense) = 0;
    // Notifies and pushes the vehicle's expenses.
    virtual rt::Task<void> syncExpenses(QString vehicleId) = 0;
    // The owner features' save and delete (notify and push).
    virtual rt::Task<void> saveExpense(Expense expense) = 0;
    virtual rt::Task<void> deleteExpense(QString vehicleId, QString expenseId) = 0;

    // --- trip tracker ---
    // The tracker holds an open fix stream.
    virtual bool tripMeasuring() = 0;
    // Km measured so far by the running trip.
    virtual double tripKm() = 0;
    // True when measuring started.
    virtual rt::Task<bool> startTrip(QString vehicleId, QString title, QString text) = 0;
    // Stops the tracker; the application hands the km back through takeKm.
    virtual rt::Task<void> finishTrip() = 0;
    // Drops the running trip and its distance.
    virtual rt::Task<void> forgetTrip() = 0;
    // A trip left running before a restart.
    virtual bool hasUnfinishedTrip() = 0;
    // Collects it; its km come back through takeKm.
    virtual rt::Task<void> keepUnfinishedTrip() = 0;
};

struct ShiftStart {
    QString app;
    QString mode = QStringLiteral("taxi");
    std::optional<Num> rent;
    std::optional<qint64> startKm;
    std::optional<Num> target;
    QString title;  // notice shown while measuring
    QString text;
    bool track = false;
};

struct ShiftEnd {
    std::optional<qint64> endKm;
    QString note;
    std::optional<qint64> startKm;
};

struct NewWorkItem {
    Num amount;
    std::optional<QString> app;
    QString kind;
    std::optional<Num> commission;
    std::optional<bool> fullTank;
    std::optional<Num> liters;
    std::optional<QString> note;
    std::optional<qint64> odometerKm;
    QString pay = QStringLiteral("cash");
};

class WorkDesk {
public:
    // At most this many items are embedded in an ended shift.
    static constexpr int kPacked = 200;

    // The host and clock must outlive the desk.
    WorkDesk(WorkDeskHost& host, rt::Clock& clock) : host_(host), clock_(clock) {}

    // The owner expense category of a cost kind, or none for kinds that are
    // never expenses.
    static std::optional<QString> expenseCategory(const QString& kind);

    // --- operations ---
    rt::Task<bool> start(QString vehicleId, ShiftStart s);
    rt::Task<void> pause(QString vehicleId, Shift shift);
    rt::Task<void> resume(QString vehicleId, Shift shift);
    rt::Task<Shift> end(QString vehicleId, Shift shift, ShiftEnd e);
    rt::Task<Shift> pack(QString vehicleId, Shift shift);
    rt::Task<void> deleteShift(QString vehicleId, Shift shift);
    rt::Task<WorkItem> add(QString vehicleId, Shift shift, NewWorkItem item);
    rt::Task<void> change(QString vehicleId, Shift shift, WorkItem item);
    rt::Task<void> remove(QString vehicleId, Shift shift, WorkItem item);
    rt::Task<void> paid(QString vehicleId, Shift shift, WorkItem item);
    rt::Task<bool> takeKm(double km);
    rt::Task<void> recover(QString title, QString text);

    // --- queries ---
    // A vehicle whose book is not read yet shows no shift until it is in
    // (WorkDeskHost::read); the operations read it first.
    std::vector<Shift> shifts(const QString& vehicleId);
    std::optional<Shift> running(const QString& vehicleId);
    std::optional<std::pair<Shift, QString>> anywhere();
    bool measures(const Shift& shift);
    std::optional<double> kmNow(const Shift& shift);

    // Remembered start choices.
    QString mode() const;
    std::optional<QString> app() const;
    std::optional<Num> rent() const;
    std::optional<Num> target() const;
    bool track() const;

private:
    rt::Task<void> save(QString vehicleId, Shift shift);
    rt::Task<void> put(QString vehicleId, Shift shift, WorkItem item);
    // The items embedded in the shift's own entry; none when it is not packed.
    std::optional<std::vector<WorkItem>> embedded(const QString& vehicleId, const QString& shiftId);
    QString today() const;
    Shift closeBreak(Shift shift) const;

    WorkDeskHost& host_;
    rt::Clock& clock_;
};

}  // namespace mer
