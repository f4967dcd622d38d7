#pragma once
// What the gas-kit sheet stores: the car profile with the kit's day, odometer
// and cost, checked before anything is written. A kit is never removed by an
// emptied field, and the cost is never given a currency the owner did not
// choose.
#include "lib/core/carlog/book_kinds.h"
#include "runtime/time.h"

#include <QString>
#include <optional>

namespace mer {

struct GasKitInput {
    QString kmText;    // the odometer when the kit was fitted, whole km
    QString costText;  // what the kit cost; may be empty
    std::optional<rt::LocalDate> fittedOn;
    // The currency chosen in the sheet; used only when the profile has none.
    std::optional<QString> currency;
};

struct GasKitCheck {
    // The profile to store; none while something is missing or wrong.
    std::optional<CarProfile> profile;
    bool kmMissing = false;        // the km field is empty
    bool kmBad = false;            // the km field is not a whole number of km
    bool costBad = false;          // the cost field is not an amount
    bool currencyMissing = false;  // a cost without a currency to read it in

    bool ok() const { return profile.has_value(); }
};

// The profile `kept` with the kit of `input`: the other figures unchanged,
// the currency the profile's own (else the one chosen), the day as
// yyyy-MM-dd or absent, the cost absent when its field is empty.
GasKitCheck gasKitProfile(const CarProfile& kept, const GasKitInput& input);

}  // namespace mer
