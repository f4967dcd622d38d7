#pragma once
// Reading a vehicle identification number: cleaning what a user typed,
// naming what is wrong with it, and matching the service's reading of it
// against the catalog.
#include "lib/core/base/json_view.h"
#include "lib/core/catalog/catalog.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mer {

// Arabic-Indic and Persian digits become ASCII digits; white space, "-",
// ".", and the direction marks U+200E and U+200F are removed; upper case.
QString cleanVin(QStringView text);

// "chars" (anything but A-Z and 0-9), "length" (not 17), "letters" (I, O or
// Q), or none.
std::optional<QString> vinProblem(QStringView vin);

// The service's reading of one VIN (the answer of POST /vin/read).
struct VinRead {
    bool ok = false;
    QString sure = QStringLiteral("none");  // "model", "make" or "none"
    std::optional<QString> makeId;
    std::optional<QString> modelId;
    std::optional<QString> makeName;
    std::optional<qint64> year;
    QStringList said;

    static VinRead of(JsonView answer);

    // The catalog model, only when the service is sure of the model.
    const CarModel* model(const CatalogBundle& catalog) const;
    // The make's catalog name in `language`, else the name the service gave.
    std::optional<QString> makeWords(const CatalogBundle& catalog, const QString& language) const;
    // `year` when a variant of the model states it, else none.
    std::optional<qint64> yearOfModel(const CatalogBundle& catalog) const;
    // The variant covering `year` (open ends reach all years), else the one
    // starting latest.
    const Variant* variant(const CatalogBundle& catalog) const;

    bool operator==(const VinRead&) const = default;
};

}  // namespace mer
