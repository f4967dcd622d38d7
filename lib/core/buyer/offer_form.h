#pragma once
// The workshop's offer in a repair case as a form: the amounts as typed
// (normalised, then checked), the visit times it proposes and the body sent.
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

// An amount as typed, read by the program's one amount rule
// (lib/core/base/typed_number.h): its plain text ("1250.5"); a text that
// breaks the rule ("12,5") comes back in Latin digits as typed, so the check
// below refuses it.
QString normalOfferAmount(QStringView typed);
// One to twelve digits, optionally a point and one or two digits.
bool offerAmountOk(const QString& normal);

// Adds a visit time when it lies after `now` and is not held yet; the times
// stay in ascending order. False when it was dropped.
bool addOfferSlot(std::vector<rt::Instant>& visits, rt::Instant slot, rt::Instant now);

struct OfferForm {
    QString low, high;  // as typed
    QString currency = QStringLiteral("IQD");
    QString time, note;
    std::vector<rt::Instant> visits;  // the proposed visit times, ascending

    // The body of "POST /shop/cases/{id}/offers"; none when the low amount,
    // or a high amount that is given, breaks the amount rule. The slots go in
    // UTC, ascending.
    std::optional<rt::Json> body() const;
};

}  // namespace mer
