#pragma once
// The contact form, the car form and a contact payment: the checks before
// they are sent and the bodies the desk sends. No state, no calls.
#include "lib/core/desk/bills.h"
#include "runtime/json.h"

#include <QString>
#include <array>
#include <optional>

namespace mer {

struct PersonForm {
    QString name, phone, note;
    QString price = QStringLiteral("retail");  // or "wholesale"
    bool active = true;
    QString openingIqd, openingUsd;
    bool maySetup = false;  // only then do the opening debts go
};

enum class PersonGap { none, name, phone };
// No name once trimmed; a phone given that is not a phone number.
PersonGap personGap(const PersonForm& form);
// The body of a contact save: "phone" and "note" always present (null when
// empty), the opening debts as typed text, only with the "setup" right and
// only when typed.
rt::Json personBody(const PersonForm& form);

// The car form's fields, in the order they are shown and sent.
inline constexpr std::array<const char*, 7> kCarFields{"name", "plate", "year", "color", "vin", "km", "note"};
using CarTyped = std::array<QString, kCarFields.size()>;

enum class CarGap { none, name, vin };
CarGap carGap(const CarTyped& typed);
// "car_id" only for a car that exists; every other key always, null when
// empty; "year" and "km" as whole numbers (null when they do not read).
rt::Json carBody(std::optional<qint64> carId, const CarTyped& typed);

// The currency a payment starts on: "USD" only when dollars are owed and
// dinars are not.
QString payCurrency(const DeskPerson& person);
// The amount owed in `currency`, when above 0.
std::optional<double> owedIn(const DeskPerson& person, const QString& currency);
// A contact payment: the amount as typed text (trimmed, Latin digits) like
// every other desk write, "note" only when given.
rt::Json personPayBody(const QString& amount, const QString& currency, const QString& account, const std::optional<QString>& note);

}  // namespace mer
