/*
 * Keeps one store entry per vehicle: the service's answer wrapped with the time, odometer reading,
 * language and variant it was fetched for. refresh compares that wrapper with what is wanted to
 * decide whether a request is needed, and of reads the entry back, parsing the answer once per
 * stored time. forVariant and forModel go straight to the service and touch neither the store nor
 * memory_.
 */
#include "lib/core/diagnosis/outlook_repo.h"

#include "lib/core/base/json_read.h"
#include "lib/core/diagnosis/diag_json.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

namespace mer {

namespace {

rt::Json optionalNumber(const std::optional<qint64>& v) { return v ? rt::Json(*v) : rt::Json(); }
rt::Json optionalText(const std::optional<QString>& v) { return v ? rt::fromQString(*v) : rt::Json(); }

// The stored member equals the wanted value: null or missing for none, the
// same integer or text otherwise.
bool sameNumber(const rt::Json& stored, const std::optional<qint64>& wanted) {
    if (stored.is_null()) return !wanted;
    // With no reading wanted, a kept 84200 is a mismatch too, so refresh fetches again.
    return wanted && jExactInt(stored) == wanted;
}

bool sameText(const rt::Json& stored, const std::optional<QString>& wanted) {
    if (stored.is_null()) return !wanted;
    return wanted && jText(stored) == *wanted;
}

}  // namespace

std::optional<FaultOutlook> FaultOutlookRepo::of(const QString& vehicleId) const {
    const auto entry = store_->getJson(key(vehicleId));
    if (!entry || !entry->is_object()) return std::nullopt;
    const QString at = jText(*entry, "at").value_or(QString());
    const auto known = memory_.constFind(vehicleId);
    // The stored time text serves as the version of the entry. A refetch writes a new one, which
    // outdates the remembered pair without refresh having to touch memory_. An outlook that could
    // not be parsed is remembered as absent in the same way.
    if (known != memory_.constEnd() && known->first == at) return known->second;
    auto outlook = FaultOutlook::tryParse(jField(*entry, "outlook"));
    memory_.insert(vehicleId, {at, outlook});
    return outlook;
}

rt::Task<void> FaultOutlookRepo::refresh(QString vehicleId, bool force, QString lang, std::optional<qint64> km,
                                         std::optional<QString> variant) {
    co_await rt::ownedBy(live_.token());
    const auto entry = store_->getJson(key(vehicleId));
    if (entry && entry->is_object() && !force) {
        const auto at = jTime(jField(*entry, "at"));
        // An entry without a readable time counts as outdated, as does one exactly 24 hours old.
        if (at && clock_->now() - *at < rt::hours(24) && sameNumber(jField(*entry, "km"), km) &&
            sameText(jField(*entry, "lang"), lang) && sameText(jField(*entry, "variant"), variant))
            co_return;
    }
    const QString path = QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/outlook");
    rt::Json answer = co_await api_->call("GET", path);
    rt::Json stored = rt::Json::object();
    // The time is taken after the answer has arrived, so the 24 hours run from then. The answer is
    // stored unparsed; whether it holds an outlook shows only when of reads it.
    stored["at"] = rt::fromQString(rt::isoUtcFull(clock_->now()));
    stored["km"] = optionalNumber(km);
    stored["lang"] = rt::fromQString(lang);
    stored["variant"] = optionalText(variant);
    stored["outlook"] = std::move(answer);
    co_await store_->setJson(key(vehicleId), stored);
}

rt::Task<std::optional<FaultOutlook>> FaultOutlookRepo::forVariant(QString variantId) {
    std::optional<ApiQuery> query = ApiQuery{{QStringLiteral("variantId"), variantId}};
    const rt::Json answer =
        co_await api_->call("GET", QStringLiteral("/faults/outlook"), std::nullopt, std::move(query));
    co_return FaultOutlook::tryParse(answer);
}

rt::Task<std::optional<FaultOutlook>> FaultOutlookRepo::forModel(QString modelId, std::optional<qint64> km,
                                                                std::optional<qint64> year) {
    ApiQuery pairs{{QStringLiteral("modelId"), modelId}};
    // An absent year or km is left out of the query instead of being sent empty.
    if (year) pairs.emplace_back(QStringLiteral("year"), rt::formatInt(*year));
    if (km) pairs.emplace_back(QStringLiteral("km"), rt::formatInt(*km));
    std::optional<ApiQuery> query = std::move(pairs);
    const rt::Json answer =
        co_await api_->call("GET", QStringLiteral("/faults/outlook"), std::nullopt, std::move(query));
    co_return FaultOutlook::tryParse(answer);
}

rt::Task<void> FaultOutlookRepo::drop(QString vehicleId) { co_await store_->remove(key(vehicleId)); }

}  // namespace mer
