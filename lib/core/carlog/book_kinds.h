#pragma once
// The typed entries of the car book: fitted parts and work done, fines, tyre
// sets, trips, loans of the car, work days and the car profile. Each reads
// itself from an entry (none for another kind or a missing required member)
// and writes the data map to store.
#include "lib/core/base/num.h"
#include "lib/core/carlog/car_entry.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/time.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

struct CarPart {
    QString id;
    QString category = QStringLiteral("other");
    QString fittedOn;
    bool work = false;  // a piece of work done rather than a part
    std::optional<QString> name, brand, origin, shop, shopPhone, currency, removedOn, note;
    std::optional<Num> price;
    std::optional<qint64> fittedKm, warrantyMonths, warrantyKm, removedKm;
    QStringList codes;  // the fault codes it was fitted for

    // The 24 categories, in order.
    static const QStringList& categories();
    static std::optional<CarPart> of(const CarEntry& entry);
    rt::Json toData() const;
    // fittedOn as a time (always readable for a part given by `of`).
    rt::Instant fitted() const;
    bool operator==(const CarPart&) const = default;
};

struct Fine {
    QString id;
    QString what = QStringLiteral("other");
    QString currency;
    Num amount;
    rt::Instant from;
    std::optional<QString> place, number, who, paidOn, note;
    std::optional<Num> paidAmount;

    // "speed", "light", "parking", "belt", "phone", "papers", "wrong_way", "taxi", "other".
    static const QStringList& reasons();
    static std::optional<Fine> of(const CarEntry& entry);
    rt::Json toData() const;
    bool operator==(const Fine&) const = default;
};

struct TyreSet {
    QString id;
    // Wheel ("fl", "fr", "rl", "rr", "spare") to its DOT code, in wheel order;
    // only codes that tyreMade reads.
    std::vector<std::pair<QString, QString>> dots;
    std::optional<QString> brand, fittedOn, note;
    std::optional<qint64> fittedKm;

    static const QStringList& wheels();
    std::optional<QString> dot(const QString& wheel) const;
    static std::optional<TyreSet> of(const CarEntry& entry);
    rt::Json toData() const;
    bool operator==(const TyreSet&) const = default;
};

struct Trip {
    QString id;
    rt::Instant startAt;
    rt::Instant endAt;
    double km = 0;
    std::optional<QString> driver, note;
    bool work = false;

    static std::optional<Trip> of(const CarEntry& entry);
    rt::Json toData() const;
    bool operator==(const Trip&) const = default;
};

struct Loan {
    QString id;
    QString who;
    rt::Instant outAt;
    qint64 outKm = 0;
    std::optional<qint64> outFuel, backFuel;
    std::optional<rt::Instant> backAt;
    std::optional<qint64> backKm;
    std::optional<QString> note;

    // backKm − outKm; none before the car is back or when it does not fit.
    std::optional<qint64> km() const;
    static std::optional<Loan> of(const CarEntry& entry);
    rt::Json toData() const;
    bool operator==(const Loan&) const = default;
};

struct WorkDay {
    QString id;
    QString day;
    QString currency;
    Num income;
    std::optional<qint64> startKm, endKm;
    std::optional<Num> hours, spent;
    std::optional<QString> app, note;

    // endKm − startKm when endKm is the greater; none otherwise or when the
    // difference does not fit.
    std::optional<qint64> km() const;
    static std::optional<WorkDay> of(const CarEntry& entry);
    rt::Json toData() const;
    bool operator==(const WorkDay&) const = default;
};

struct CarProfile {
    std::optional<Num> tankLiters, boughtPrice, valueNow, gasCost;
    std::optional<qint64> boughtKm, gasKm;
    std::optional<QString> boughtOn, currency, gasOn;

    // The empty profile for none; the entry's kind plays no part.
    static CarProfile of(const std::optional<CarEntry>& entry);
    rt::Json toData() const;
    bool operator==(const CarProfile&) const = default;
};

// The Monday of the ISO week of a DOT code "WWYY" (week 1 to 53, year 2000 +
// YY); none for anything else.
std::optional<rt::LocalDate> tyreMade(const QString& dot);

}  // namespace mer
