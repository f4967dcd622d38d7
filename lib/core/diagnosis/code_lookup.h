#pragma once
// Explains a fault code from the catalog held on the device: normalises the
// code, finds the catalog's definitions for it, narrows them to the car, the
// control unit and the kind, and answers with one explanation, the choices
// to make, or why there is none.
#include "lib/core/catalog/catalog.h"
#include "lib/core/records/car_events.h"

#include <QString>
#include <optional>

namespace mer {

struct NormalizedCode {
    QString full;                  // trimmed, upper case, without white space and "-"
    std::optional<QString> base;   // the five-character code when `full` is a valid code
    std::optional<QString> suffix; // the two-character suffix of a valid seven-character code

    bool operator==(const NormalizedCode&) const = default;
};

// The facts about a car that decide which definitions apply.
struct VehicleContext {
    std::optional<QString> makeId;
    std::optional<QString> modelId;
    std::optional<QString> variantId;
    std::optional<QString> powertrain;

    static VehicleContext fromVariant(const CatalogBundle& bundle, const QString& variantId,
                                      const std::optional<QString>& fallbackPowertrain = std::nullopt);
    bool operator==(const VehicleContext&) const = default;
};

// P, C, B or U, four hexadecimal digits and an optional two-digit suffix.
bool isValidCode(const QString& normalized);
NormalizedCode normalizeCode(const QString& text);
// How a code is named while its AI note is being asked for: its base code,
// or the whole normalised text when it has none.
QString codeLookupKey(const QString& code);
// The code with every "O" after the first character read as a zero, when
// that makes a valid code of a text that is not one.
std::optional<ExplainSuggestion> oZeroSuggestion(const QString& text);
ExplainResult lookupCode(const CatalogBundle& bundle, const QString& code, const QString& language,
                         const std::optional<QString>& ecu = std::nullopt,
                         const std::optional<QString>& kind = std::nullopt, const VehicleContext& vehicle = {});

}  // namespace mer
