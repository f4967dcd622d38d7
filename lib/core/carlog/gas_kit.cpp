/*
 * Turns the typed texts of the gas-kit form into an updated profile or into flags for what is
 * wrong. The checks run to the end before returning, so one call can raise several flags, and the
 * kept profile is copied only when none is up.
 */
#include "lib/core/carlog/gas_kit.h"

#include "lib/core/base/typed_number.h"
#include "lib/core/carlog/log_forms.h"

namespace mer {

GasKitCheck gasKitProfile(const CarProfile& kept, const GasKitInput& input) {
    GasKitCheck check;
    const QString kmText = input.kmText.trimmed();
    std::optional<qint64> km;
    if (kmText.isEmpty()) {
        check.kmMissing = true;
    } else {
        km = readTypedWhole(kmText);
        if (!km) check.kmBad = true;
    }
    const QString costText = input.costText.trimmed();
    std::optional<double> cost;
    if (!costText.isEmpty()) {
        cost = amountOfText(costText);
        if (!cost || *cost < 0) {
            check.costBad = true;
            // A refused cost is dropped so that the test below does not also report a missing
            // currency for it.
            cost.reset();
        }
    }
    std::optional<QString> currency = kept.currency;
    if (!currency || currency->isEmpty()) currency = input.currency;
    if (currency && currency->isEmpty()) currency.reset();
    if (cost && !currency) check.currencyMissing = true;
    if (check.kmMissing || check.kmBad || check.costBad || check.currencyMissing) return check;

    CarProfile p = kept;
    p.gasKm = km;
    p.gasCost = cost ? std::optional<Num>(numOfValue(*cost)) : std::nullopt;
    p.gasOn = input.fittedOn ? std::optional<QString>(rt::dayText(*input.fittedOn)) : std::nullopt;
    p.currency = currency;
    check.profile = std::move(p);
    return check;
}

}  // namespace mer
