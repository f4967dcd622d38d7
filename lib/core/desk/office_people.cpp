/*
 * Checks the typed contact and car forms and builds the JSON bodies for saving them and for taking
 * a contact's payment. The gap functions return the first problem found, and the body functions do
 * not repeat those checks, so a form should pass its gap function before its body is built.
 * Balances are looked up by currency code to choose the starting currency and the amount owed.
 */
#include "lib/core/desk/office_people.h"

#include "lib/core/base/typed_number.h"
#include "lib/core/workshop/lenient.h"

#include <QRegularExpression>

namespace mer {
namespace office_people_impl {

// Text of nothing but spaces counts as empty and becomes null.
rt::Json textOrNull(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? rt::Json() : rt::Json(rt::toUtf8(t));
}

// A year or an odometer as its number field reads it: a sign or a letter
// makes no number.
rt::Json wholeOrNull(const QString& text) {
    const std::optional<qint64> n = readTypedWhole(text);
    return n ? rt::Json(*n) : rt::Json();
}

// The first entry with the code wins, and a currency not listed counts as 0, so callers need no
// separate case for it.
double balanceIn(const DeskPerson& p, const QString& currency) {
    for (const auto& [code, amount] : p.balance)
        if (code == currency) return amount;
    return 0;
}

}  // namespace office_people_impl

using namespace office_people_impl;

PersonGap personGap(const PersonForm& form) {
    if (form.name.trimmed().isEmpty()) return PersonGap::name;
    const QString phone = form.phone.trimmed();
    // The phone is optional: only one that was typed is tested.
    if (!phone.isEmpty() && !isPhone(phone)) return PersonGap::phone;
    return PersonGap::none;
}

rt::Json personBody(const PersonForm& form) {
    rt::Json body = rt::Json::object();
    body["name"] = rt::toUtf8(form.name.trimmed());
    const QString phone = form.phone.trimmed();
    body["phone"] = phone.isEmpty() ? rt::Json() : rt::Json(rt::toUtf8(latinDigits(phone)));
    // Any value other than exactly "wholesale" is sent as "retail".
    body["price"] = rt::toUtf8(form.price == u"wholesale" ? form.price : QStringLiteral("retail"));
    body["note"] = textOrNull(form.note);
    body["active"] = form.active;
    if (form.maySetup) {
        if (!form.openingIqd.trimmed().isEmpty()) body["opening_iqd"] = rt::toUtf8(form.openingIqd.trimmed());
        if (!form.openingUsd.trimmed().isEmpty()) body["opening_usd"] = rt::toUtf8(form.openingUsd.trimmed());
    }
    return body;
}

CarGap carGap(const CarTyped& typed) {
    // Positions follow kCarFields: 0 is the name and 4 the vin. Reordering that array would make
    // these tests read other fields.
    if (typed[0].trimmed().isEmpty()) return CarGap::name;
    // Seventeen letters or digits without I, O and Q, in either case. Being static, the pattern is
    // compiled once.
    static const QRegularExpression vin(QStringLiteral("^[A-HJ-NPR-Za-hj-npr-z0-9]{17}$"));
    const QString v = typed[4].trimmed();
    if (!v.isEmpty() && !vin.match(v).hasMatch()) return CarGap::vin;
    return CarGap::none;
}

rt::Json carBody(std::optional<qint64> carId, const CarTyped& typed) {
    rt::Json body = rt::Json::object();
    if (carId) body["car_id"] = *carId;
    // Walks the keys and the typed values by one shared index; CarTyped takes its size from
    // kCarFields, so the two cannot differ in length.
    for (std::size_t i = 0; i < kCarFields.size(); ++i) {
        const QLatin1StringView key(kCarFields[i]);
        body[kCarFields[i]] = key == u"year" || key == u"km" ? wholeOrNull(typed[i]) : textOrNull(typed[i]);
    }
    return body;
}

QString payCurrency(const DeskPerson& person) {
    const QString usd = QStringLiteral("USD");
    // With 50 USD and 0 IQD the result is "USD"; with 50 USD and 1000 IQD it is "IQD". A negative
    // dinar balance does not count as owed.
    return balanceIn(person, usd) > 0 && balanceIn(person, QStringLiteral("IQD")) <= 0 ? usd : QStringLiteral("IQD");
}

std::optional<double> owedIn(const DeskPerson& person, const QString& currency) {
    const double n = balanceIn(person, currency);
    return n > 0 ? std::optional(n) : std::nullopt;
}

// The amount is not checked here and goes out as text, even when it is blank.
rt::Json personPayBody(const QString& amount, const QString& currency, const QString& account, const std::optional<QString>& note) {
    rt::Json body = rt::Json::object();
    body["amount"] = rt::toUtf8(latinDigits(amount.trimmed()));
    body["currency"] = rt::toUtf8(currency);
    body["account"] = rt::toUtf8(account);
    if (note && !note->trimmed().isEmpty()) body["note"] = rt::toUtf8(note->trimmed());
    return body;
}

}  // namespace mer
