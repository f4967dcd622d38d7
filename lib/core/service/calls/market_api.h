#pragma once
// The owner's side of the service market: repair requests sent to workshops
// with their quotes, invoices and ratings, and the link of a car to its
// maker's fleet service. Requests are raw JSON objects; screens read the keys
// they need.
#include "lib/core/service/api_client.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace mer {

// All signed, through ApiClient::call (12 seconds). Cheap to copy; the
// ApiClient must outlive the tasks.
class MarketApi {
public:
    explicit MarketApi(ApiClient& api) : api_(&api) {}

    rt::Task<std::vector<rt::Json>> serviceRequests() const;
    // `title` and `description` come trimmed; an empty description is left
    // out. `variant` and `odometer` say whether the car's catalog variant and
    // odometer reading are shared, with the events and records listed.
    rt::Task<rt::Json> createServiceRequest(QString vehicleId, QString title, QString description, bool variant,
                                            bool odometer, QStringList eventIds, QStringList recordIds) const;
    rt::Task<rt::Json> revokeRequest(qint64 id) const;
    rt::Task<rt::Json> rateRequest(qint64 id, qint64 rating) const;
    // The owner approves the workshop's invoice.
    rt::Task<rt::Json> approveInvoice(qint64 id) const;
    rt::Task<rt::Json> acceptQuote(qint64 id, qint64 quoteId) const;
    rt::Task<rt::Json> linkStart(QString vehicleId, QString vin) const;
    // Pulls fresh data from the linked fleet service.
    rt::Task<rt::Json> linkSync(QString vehicleId) const;
    rt::Task<rt::Json> linkRevoke(QString vehicleId) const;

private:
    ApiClient* api_;
};

// The requests of one car, newest ("id" highest) first; a missing or null
// "id" counts as 0. Raises FormatError for an "id" that is neither a number
// nor null. The given list is not changed.
std::vector<rt::Json> requestsForVehicle(const std::vector<rt::Json>& requests, const QString& vehicleId);

// True when the quote objects carry more than one distinct "currency" (a
// missing or null currency is a value of its own).
bool quotesMixCurrencies(const rt::Json& quotes);

}  // namespace mer
