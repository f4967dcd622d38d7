#pragma once
// Short findings about a car drawn from its scan history, its last battery
// test, its drives and its fuel fills. Pure functions: nothing is stored.
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/drive/drive_record.h"
#include "runtime/instant.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

struct ScanInsight {
    QString kind;  // "returned", "new_code", "gone", "voltage_falling", "charge_low", ...
    std::optional<QString> code;
    std::vector<double> numbers;
    bool simulated = false;

    // The kind, then ":" and the code when there is one ("gone:P0420").
    QString toString() const;
    bool operator==(const ScanInsight&) const = default;
};

// What the fuel figures read of one expense. The owner's expense record maps
// onto it field by field.
struct FuelFill {
    bool simulated = false;
    QString category;                  // only "fuel" counts
    std::optional<double> liters;
    std::optional<qint64> odometerKm;
    std::optional<QString> fuelType;   // "lpg" and "cng" are gas fills
    bool fullTank = false;

    bool operator==(const FuelFill&) const = default;
};

// The distance between two full-tank fills and the litres per 100 km used on it.
struct FuelStretch {
    qint64 km = 0;
    double per100 = 0;

    bool operator==(const FuelStretch&) const = default;
};

// Code and falling-voltage findings of the newest scan against the earlier
// scans of the same kind (real or simulated). `scans` oldest first.
std::vector<ScanInsight> scanInsights(const std::vector<SavedScan>& scans, const std::vector<RepairMark>& repairs);
// Charging and cranking findings of the last battery test, when it is recent.
std::vector<ScanInsight> batteryInsights(const std::optional<BatteryReading>& reading, rt::Instant now);
// "ran_hot" when two or more of the five newest real drives raised a coolant
// alert. `drives` newest first.
std::optional<ScanInsight> heatInsight(const std::vector<DriveRecord>& drives);
// "consumption_up" when the last two fuel stretches use 15 % or more above the earlier ones.
std::optional<ScanInsight> consumptionInsight(const std::vector<FuelFill>& fills);
// The stretches between full-tank fills, in odometer order.
std::vector<FuelStretch> fuelStretches(const std::vector<FuelFill>& fills);
// A car's insights in the order the diagnosis screens show them: the code
// findings, the fuel use, the battery test (not for "hev", "phev" and "bev"
// cars) and the hot drives. `realOnly` first leaves the simulated scans out.
std::vector<ScanInsight> carInsights(const std::vector<SavedScan>& scans, const std::vector<RepairMark>& repairs,
                                     const std::vector<FuelFill>& fills, const std::optional<BatteryReading>& battery,
                                     rt::Instant now, const std::optional<QString>& powertrain,
                                     const std::vector<DriveRecord>& drives, bool realOnly = false);
// Codes that concern the fuel mixture.
bool isMixtureCode(const QString& code);

}  // namespace mer
