/*
 * Handles service requests, their quotes and vehicle links. Each MarketApi method builds a path
 * and, where needed, a body, makes one ApiClient::call and returns JSON documents, not records.
 * The path helpers keep the encoding of ids in one place. The two free functions at the end send
 * nothing: they work on documents already fetched, such as the list from serviceRequests.
 */
#include "lib/core/service/calls/market_api.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/format_error.h"

#include <algorithm>

// Every call takes the client pointer before its first co_await (tasks start
// at once), so a MarketApi may be a temporary.

namespace mer {

namespace market_api_impl {

// requestPath(42, "revoke") gives /service-requests/42/revoke. The action is not encoded, so it
// must be a fixed word that needs no encoding.
QString requestPath(qint64 id, const char* action) {
    return QStringLiteral("/service-requests/") + pathSegment(id) + u'/' + QLatin1String(action);
}

// An id of "", "." or ".." raises in pathSegment, so no call goes out to /vehicles//link.
QString linkPath(const QString& vehicleId) { return QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/link"); }

rt::Json textList(const QStringList& list) {
    // Starting from array() makes an empty list go out as [] and not as null.
    rt::Json a = rt::Json::array();
    for (const QString& s : list) a.push_back(rt::fromQString(s));
    return a;
}

// A missing or null id counts as 0 and so sorts after positive ones in requestsForVehicle. Whole
// ids up to 2^53 compare exactly as double.
double requestId(const rt::Json& request) {
    const rt::Json& id = jField(request, "id");
    if (id.is_null()) return 0;
    const std::optional<double> number = jReal(id);
    if (!number) throw FormatError("a request \"id\" is not a number");
    return *number;
}

}  // namespace market_api_impl

rt::Task<std::vector<rt::Json>> MarketApi::serviceRequests() const {
    ApiClient& api = *api_;
    const QString path = QStringLiteral("/service-requests");
    const rt::Json reply = co_await api.call("GET", path);
    co_return jObjectList(reply, "data");
}

rt::Task<rt::Json> MarketApi::createServiceRequest(QString vehicleId, QString title, QString description, bool variant,
                                                   bool odometer, QStringList eventIds, QStringList recordIds) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    body["vehicleId"] = rt::fromQString(vehicleId);
    body["title"] = rt::fromQString(title);
    // An empty description leaves its key out, while share below always carries its four keys.
    if (!description.isEmpty()) body["description"] = rt::fromQString(description);
    rt::Json share = rt::Json::object();
    share["variant"] = variant;
    share["odometer"] = odometer;
    share["eventIds"] = market_api_impl::textList(eventIds);
    share["recordIds"] = market_api_impl::textList(recordIds);
    body["share"] = std::move(share);
    const QString path = QStringLiteral("/service-requests");
    co_return co_await api.call("POST", path, std::move(body));
}

rt::Task<rt::Json> MarketApi::revokeRequest(qint64 id) const {
    ApiClient& api = *api_;
    co_return co_await api.call("POST", market_api_impl::requestPath(id, "revoke"),
                                rt::Json::object());
}

rt::Task<rt::Json> MarketApi::rateRequest(qint64 id, qint64 rating) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    body["rating"] = rating;
    co_return co_await api.call("POST", market_api_impl::requestPath(id, "rate"),
                                std::move(body));
}

rt::Task<rt::Json> MarketApi::approveInvoice(qint64 id) const {
    ApiClient& api = *api_;
    co_return co_await api.call("POST", market_api_impl::requestPath(id, "approve"),
                                rt::Json::object());
}

// The request id goes in the path and quoteId in the body; both are qint64, so swapped arguments
// still compile.
rt::Task<rt::Json> MarketApi::acceptQuote(qint64 id, qint64 quoteId) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    body["quoteId"] = quoteId;
    co_return co_await api.call("POST", market_api_impl::requestPath(id, "accept"),
                                std::move(body));
}

rt::Task<rt::Json> MarketApi::linkStart(QString vehicleId, QString vin) const {
    ApiClient& api = *api_;
    const QString path = market_api_impl::linkPath(vehicleId);
    rt::Json body = rt::Json::object();
    body["provider"] = "tesla_fleet";
    body["vin"] = rt::fromQString(vin);
    co_return co_await api.call("POST", path, std::move(body));
}

rt::Task<rt::Json> MarketApi::linkSync(QString vehicleId) const {
    ApiClient& api = *api_;
    const QString path = market_api_impl::linkPath(vehicleId) + QStringLiteral("/sync");
    co_return co_await api.call("POST", path, rt::Json::object());
}

rt::Task<rt::Json> MarketApi::linkRevoke(QString vehicleId) const {
    ApiClient& api = *api_;
    co_return co_await api.call("DELETE", market_api_impl::linkPath(vehicleId));
}

// Keeps the rows whose vehicleId is the same text (a number 7 does not match "7") and sorts them
// by id, highest first. Equal ids keep their order: 3, 9, 3 gives 9, 3, 3.
std::vector<rt::Json> requestsForVehicle(const std::vector<rt::Json>& requests, const QString& vehicleId) {
    const rt::Json wanted = rt::fromQString(vehicleId);
    // Sorting pointers into requests means each picked document is copied once, at the end. Ids
    // are read for matching rows alone, so a bad id in another row does not raise.
    std::vector<std::pair<double, const rt::Json*>> picked;
    for (const rt::Json& r : requests)
        if (jField(r, "vehicleId") == wanted) picked.emplace_back(market_api_impl::requestId(r), &r);
    std::stable_sort(picked.begin(), picked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<rt::Json> out;
    out.reserve(picked.size());
    for (const auto& p : picked) out.push_back(*p.second);
    return out;
}

// A missing currency reads as null and counts as a currency of its own, so "EUR" beside a quote
// without one gives true. Entries that are not objects are skipped, and an empty list gives false.
bool quotesMixCurrencies(const rt::Json& quotes) {
    if (!quotes.is_array()) return false;
    std::vector<rt::Json> seen;
    for (const rt::Json& q : quotes) {
        if (!q.is_object()) continue;
        const rt::Json& currency = jField(q, "currency");
        if (std::find(seen.begin(), seen.end(), currency) == seen.end()) seen.push_back(currency);
        if (seen.size() > 1) return true;
    }
    return false;
}

}  // namespace mer
