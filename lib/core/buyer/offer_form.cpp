/*
 * Prepares a workshop's offer for sending. OfferForm::body normalises the typed amounts, checks
 * them and builds the JSON, while addOfferSlot keeps the visit times future, unique and sorted as
 * they are added.
 */
#include "lib/core/buyer/offer_form.h"

#include "lib/core/base/typed_number.h"
#include "lib/core/workshop/lenient.h"
#include "runtime/time.h"

#include <QRegularExpression>
#include <algorithm>

namespace mer {

QString normalOfferAmount(QStringView typed) { return typedAmountText(typed).value_or(typedLatin(typed)); }

bool offerAmountOk(const QString& normal) {
    static const QRegularExpression rule(QStringLiteral("^[0-9]{1,12}([.][0-9]{1,2})?$"));
    return rule.match(normal).hasMatch();
}

bool addOfferSlot(std::vector<rt::Instant>& visits, rt::Instant slot, rt::Instant now) {
    if (slot <= now || std::find(visits.begin(), visits.end(), slot) != visits.end()) return false;
    // The binary search relies on `visits` already being ascending.
    visits.insert(std::upper_bound(visits.begin(), visits.end(), slot), slot);
    return true;
}

std::optional<rt::Json> OfferForm::body() const {
    const QString lowAmount = normalOfferAmount(low);
    const QString highAmount = normalOfferAmount(high);
    // An empty high amount is allowed and left out, an empty low one is not. Unreadable text such
    // as "12,5" stays non-empty, so it stops the offer instead of being dropped.
    if (!offerAmountOk(lowAmount) || (!highAmount.isEmpty() && !offerAmountOk(highAmount))) return std::nullopt;
    rt::Json out = rt::Json::object();
    out["low"] = lowAmount.toStdString();
    if (!highAmount.isEmpty()) out["high"] = highAmount.toStdString();
    out["currency"] = currency.toStdString();
    if (const QString t = time.trimmed(); !t.isEmpty()) out["time"] = t.toStdString();
    if (const QString n = note.trimmed(); !n.isEmpty()) out["note"] = n.toStdString();
    // `visits` is public and may have been filled without addOfferSlot, so a copy is sorted here.
    std::vector<rt::Instant> sorted = visits;
    std::sort(sorted.begin(), sorted.end());
    rt::Json list = rt::Json::array();
    for (const rt::Instant s : sorted) list.push_back(rt::isoUtc(s).toStdString());
    out["slots"] = std::move(list);
    return out;
}

}  // namespace mer
