#pragma once
// Fetches the fault outlook of a garage car and keeps it for a day per
// odometer reading, language and variant under "outlook.<vehicle>"; fetches
// outlooks of any variant or model without keeping them.
#include "lib/core/diagnosis/fault_outlook.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QHash>
#include <QString>
#include <optional>
#include <utility>

namespace mer {

class ApiClient;
class KvStore;

class FaultOutlookRepo {
public:
    // Everything given must outlive the store.
    FaultOutlookRepo(ApiClient& api, KvStore& store, rt::Clock& clock) : api_(&api), store_(&store), clock_(&clock) {}
    FaultOutlookRepo(const FaultOutlookRepo&) = delete;
    FaultOutlookRepo& operator=(const FaultOutlookRepo&) = delete;

    static QString key(const QString& vehicleId) { return QStringLiteral("outlook.") + vehicleId; }

    // The kept outlook of the vehicle, read once per fetch.
    std::optional<FaultOutlook> of(const QString& vehicleId) const;
    // Fetches and keeps the outlook unless one fetched less than 24 hours ago
    // for the same reading, language and variant is kept (or `force`).
    // Failures of the service pass through; the kept entry then stays.
    rt::Task<void> refresh(QString vehicleId, bool force, QString lang, std::optional<qint64> km,
                           std::optional<QString> variant);
    rt::Task<std::optional<FaultOutlook>> forVariant(QString variantId);
    rt::Task<std::optional<FaultOutlook>> forModel(QString modelId, std::optional<qint64> km = std::nullopt,
                                                   std::optional<qint64> year = std::nullopt);
    rt::Task<void> drop(QString vehicleId);

private:
    ApiClient* api_;
    KvStore* store_;
    rt::Clock* clock_;
    // vehicle -> (the stored "at" text, the outlook read from that entry)
    mutable QHash<QString, std::pair<QString, std::optional<FaultOutlook>>> memory_;
    rt::Liveness live_;
};

}  // namespace mer
