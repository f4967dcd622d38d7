#pragma once
// The procedure book: resets and relearns done with the car's own buttons,
// grouped in kinds ("oil_reset", "tpms", ...), with the general ways of each
// kind and, where the book has them, procedures for particular cars. Read once
// per language from "assets/procedures/procedures.json".
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mer {
class CatalogBundle;
struct Variant;
}  // namespace mer

namespace mer::wiring {

struct ProcedureKind {
    QString key;
    QString name, shortText, what, when, skipped;
    QStringList skip;  // powertrains the kind is not offered for
    QStringList tools, cautions, ways;
};

struct ProcedureEntry {
    QString id, kind, basis;
    QStringList makes, models, sources;
    QStringList cautions, steps;
    qint64 yearFrom = 0, yearTo = 0;
    bool tool = false;
    std::optional<QString> toolName, variant, advice, done;
};

// The car the book is asked about; the unknown car has only powertrain "ice".
struct ProcedureCar {
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<qint64> yearFrom;
    std::optional<qint64> yearTo;
    QString powertrain = QStringLiteral("ice");

    static ProcedureCar of(const CatalogBundle& bundle, const Variant& variant);
    bool operator==(const ProcedureCar&) const = default;
};

struct ProcedureOffer {
    QString kind;
    QString level;  // "model", "near", "make" or "general"
    QStringList ids;
};

struct ProcedureHit {
    QString kind;
    bool kindMatched = false;
    QStringList ids;
};

class ProcedureBook {
public:
    using Ptr = std::shared_ptr<const ProcedureBook>;

    static Ptr parse(const QByteArray& text, const QString& lang);
    static rt::Task<Ptr> load(QString lang);
    static Ptr kept(const QString& lang);
    static void dropKeptForTests();

    bool draft = false;
    qint64 near = 0;
    std::vector<ProcedureKind> kinds;
    std::vector<ProcedureEntry> entries;
    std::map<QString, std::size_t> byId;  // id -> index in entries (the last of a repeated id)

    const ProcedureKind* kind(const QString& key) const;
    const ProcedureEntry* entry(const QString& id) const;
    std::vector<ProcedureOffer> offer(const ProcedureCar& car) const;
    std::vector<ProcedureHit> find(const ProcedureCar& car, const QString& query) const;

    // True when the car has a year range that the entry's years miss.
    static bool otherYearsThan(const ProcedureEntry& entry, const ProcedureCar& car);
};

}  // namespace mer::wiring
