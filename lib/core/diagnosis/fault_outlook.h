#pragma once
// The faults to expect on one car model at its distance, as the service
// estimates them, and their ranking against the codes, warning lamps and
// symptoms at hand.
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

struct FaultEvidence {
    QString level = QStringLiteral("model");
    qint64 reports = 0;
    qint64 bulletins = 0;
    qint64 found = 0;
    qint64 inspections = 0;
    qint64 owners = 0;
    std::optional<double> lift;
    std::optional<double> foundLift;
    std::optional<qint64> kmLow;
    std::optional<qint64> kmHigh;
    double strength = 0;

    // Absent unless an object whose members have the types the service uses.
    static std::optional<FaultEvidence> tryParse(JsonView value);
    bool operator==(const FaultEvidence&) const = default;
};

struct ExpectedFault {
    QString id;
    QString system = QStringLiteral("engine");
    QString name;
    QString signs;
    QString urgency = QStringLiteral("check_soon");
    QString level = QStringLiteral("rare");
    QStringList steps;
    QStringList services;
    QStringList codes;  // code patterns (see codeFitsFault)
    QStringList symptoms;
    QStringList lamps;
    std::optional<QString> category;
    bool routine = false;
    bool known = false;
    bool lastUnknown = false;
    double chance = 0.01;
    std::optional<qint64> since;
    std::optional<FaultEvidence> evidence;

    bool dangerous() const;
    // Absent unless an object with text "id" and "name" whose other members
    // have the types the service uses (or are null).
    static std::optional<ExpectedFault> tryParse(JsonView value);
    bool operator==(const ExpectedFault&) const = default;
};

struct RankedFault {
    ExpectedFault fault;
    double share = 0;
    bool operator==(const RankedFault&) const = default;
};

// code -> (fault id -> weight), in the order read.
using FaultWeights = std::vector<std::pair<QString, std::vector<std::pair<QString, double>>>>;

struct FaultOutlook {
    QString level = QStringLiteral("general");
    qint64 reports = 0;
    qint64 bulletins = 0;
    qint64 inspections = 0;
    std::vector<ExpectedFault> items;
    FaultWeights modelCodes;
    FaultWeights generalCodes;

    // None unless an object with an "items" list; unusable items and weights are dropped.
    static std::optional<FaultOutlook> tryParse(JsonView raw);

    // Known faults of the model, strongest evidence first.
    std::vector<ExpectedFault> known() const;
    // Likely or watched faults that are not wear items.
    std::vector<ExpectedFault> soon() const;
    // Likely or watched wear items.
    std::vector<ExpectedFault> wear() const;
    // Dangerous faults that are not rare.
    std::vector<ExpectedFault> danger() const;
    // The matched faults, best first, at most six, with their shares of the score.
    std::vector<RankedFault> rank(const QStringList& codes, const QStringList& lamps = {},
                                  const QStringList& symptoms = {}) const;

    bool operator==(const FaultOutlook&) const = default;
};

// 2 when a plain pattern fits the code, 1 when only a loose one ("~") does, else 0.
int codeFitsFault(const QStringList& patterns, const QString& code);

}  // namespace mer
