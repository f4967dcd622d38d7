#pragma once
// Tyre size arithmetic: reading typed sizes, comparing two sizes, engine
// speed at 100 km/h, the nearest common final-drive ratios and the fuel use
// measured around a tyre change.
#include "lib/core/carlog/expenses.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace mer {

struct TyreSize {
    double widthMm = 0;
    double rimInch = 0;
    double diameterMm = 0;

    // Metric ("205/55 R16") or flotation ("31x10.5 R15") sizes.
    static std::optional<TyreSize> parse(const QString& text);
    static std::optional<TyreSize> of(double width, double aspect, double rim);
};

struct TyreChange {
    TyreSize oldSize;
    TyreSize newSize;

    double ratio() const { return newSize.diameterMm / oldSize.diameterMm; }
    double percent() const { return (ratio() - 1.0) * 100.0; }
    double rpmPercent() const { return (1.0 / ratio() - 1.0) * 100.0; }
    // The real speed when the speedometer shows 100 km/h.
    double realSpeed() const { return ratio() * 100.0; }
    // The real kilometres when the odometer counts 1,000.
    double realKm() const { return ratio() * 1000.0; }
    // "ok" up to 3 %, "watch" up to 6 %, "much" beyond.
    QString verdict() const;
};

struct TyreFuel {
    double before = 0;
    double after = 0;
    qint64 beforeTanks = 0;
    qint64 afterTanks = 0;
};

std::optional<TyreFuel> measuredFuel(const std::vector<Expense>& expenses, const TyreChange& change,
                                     rt::LocalDate day, std::optional<bool> odometerSet);
// Engine revolutions per minute at a real 100 km/h.
qint64 engineRpm(const TyreSize& tyre, double axle, double gear);
// The two common final-drive ratios nearest to `x`.
std::array<double, 2> nearestAxles(double x);

}  // namespace mer
