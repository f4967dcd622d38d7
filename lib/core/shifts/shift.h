#pragma once
// A driver's work shift and the money lines logged during it, as read from
// the vehicle's car book. Amounts are in the shift's currency and always
// positive; the kind says whether money came in ("fare", "tip", "bonus") or
// went out (every other kind).
#include "lib/core/base/num.h"
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

struct WorkItem {
    QString id;
    QString kind;
    rt::Instant at;
    Num amount;
    QString pay = QStringLiteral("cash");  // "cash", "app" or "debt"
    std::optional<Num> commission;
    std::optional<QString> expenseId;
    std::optional<QString> note;
    std::optional<QString> app;
    std::optional<QString> paidOn;  // YYYY-MM-DD, local

    // "fare", "tip" and "bonus" bring money in.
    bool income() const { return isIncomeKind(kind); }
    // Income still owed by the customer.
    bool owed() const { return income() && pay == u"debt" && !paidOn; }
    // What the line comes to: an income less the app's commission, a cost
    // as it is.
    double net() const;

    static bool isIncomeKind(const QString& kind) { return kind == u"fare" || kind == u"tip" || kind == u"bonus"; }

    // The item of an item map with the given id, or none.
    static std::optional<WorkItem> read(const QString& id, const rt::Json& map);
    // The item keys ("k", "at", "a", "p", "c", "x", "n", "app", "paidOn").
    rt::Json data() const;
    // The data of a separately stored item: "shift" first, then the item keys.
    rt::Json toEntry(const QString& shiftId) const;

    bool operator==(const WorkItem&) const = default;
};

struct Shift {
    QString id;
    QString mode;      // "taxi", "delivery" or "other"
    QString currency;  // "IQD" for new shifts
    rt::Instant startAt;
    std::optional<rt::Instant> endAt;     // none while running
    std::optional<rt::Instant> pausedAt;  // set while a break is open
    std::optional<QString> app;
    std::optional<QString> note;
    std::optional<qint64> startKm;
    std::optional<qint64> endKm;
    std::optional<double> measuredKm;
    qint64 pausedMin = 0;
    std::optional<Num> rent;
    std::optional<Num> target;
    std::vector<WorkItem> items;  // newest first once merged

    // The local start day, YYYY-MM-DD.
    QString day() const;
    // Time worked up to `now` (or the end), less closed and open breaks;
    // never negative.
    rt::Micros worked(rt::Instant now) const;
    // endKm - startKm when both are set and the end is larger, else the
    // measured km.
    std::optional<double> km() const;

    // The entry data map; "items" only when asked for (a packed shift).
    rt::Json toData(bool withItems = false) const;

    bool operator==(const Shift&) const = default;
};

// A car-book entry as the shift readers need it: the car book maps its
// entries to these.
struct BookEntry {
    QString id;
    QString kind;  // "shift", "workitem", ...
    rt::Json data;
};

// An amount as typed (the keypad's digits, a money field), read by the
// program's one amount rule (lib/core/base/typed_number.h): a whole number
// when it is one (also "12.0"), else a real; none for an empty text or one
// that is no amount ("12,5").
std::optional<Num> typedAmount(const QString& text);
// An amount as it is typed, and as the keys of its chips name it: 5000 for
// 5000 and 5000.0, 12.5 as it is.
QString amountText(const Num& amount);
// The commission kept with a fare of `amount`: the one typed, lowered to the
// amount when it is larger; none when none was typed.
std::optional<Num> fareCommission(const std::optional<Num>& typed, const Num& amount);

// The shift of an entry of kind "shift", or none.
std::optional<Shift> shiftOf(const BookEntry& entry);
// An entry of kind "workitem" as (item, shift id), or none.
std::optional<std::pair<WorkItem, QString>> workItemOf(const BookEntry& entry);
// The vehicle's shifts, newest start first, each with its embedded and
// separately stored items (a separate item replaces an embedded one of the
// same id), newest item first.
std::vector<Shift> shiftsOf(const std::vector<BookEntry>& entries);

// The figures of a hand-written work day of the car book, as the reports add
// them up (the car book's own record is WorkDay).
struct WorkDayFigures {
    QString day;  // YYYY-MM-DD
    double income = 0;
    QString currency;
    std::optional<qint64> startKm;
    std::optional<qint64> endKm;
    std::optional<double> hours;
    std::optional<double> spent;
    std::optional<QString> app;
    std::optional<QString> note;
};

// Money and time of a group of shifts and work days in one currency.
struct WorkReport {
    QString currency;
    int shifts = 0;
    int fares = 0;
    double gross = 0;
    double commission = 0;
    double rent = 0;
    std::vector<std::pair<QString, double>> spent;  // cost kind -> sum, first met first
    double inHand = 0;
    double inApp = 0;
    double unpaid = 0;
    double km = 0;
    int kmShifts = 0;
    rt::Micros worked{0};
    std::optional<double> fuelPerKm;
    std::optional<double> wearPerKm;
    std::map<QString, double> byApp;
    std::map<int, double> byHour;
    std::map<QString, double> byDay;
};

using PerKm = std::function<std::optional<double>(const QString& currency)>;

// One report per currency: the shifts' currencies in list order, then the
// work days' currencies not yet listed.
std::vector<WorkReport> workReports(const std::vector<Shift>& shifts, rt::Instant now,
                                    const std::vector<WorkDayFigures>& days = {}, const PerKm& fuelPerKm = {},
                                    const PerKm& wearPerKm = {});

// Up to four fare amounts for quick entry, ascending.
std::vector<Num> usualFares(const std::vector<Shift>& shifts);
// Up to six app names, most used first.
QStringList usualApps(const std::vector<Shift>& shifts);
// value / goal within 0..1; 0 without a positive goal.
double progressOf(double value, std::optional<double> goal);

}  // namespace mer
