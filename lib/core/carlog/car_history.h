#pragma once
// The public car history at the service: the owner's sharing settings and
// accidents with their photos, and the look-up of a VIN with what each owner
// shares and the auction records of an outside provider. Stores nothing.
#include "lib/core/base/json_view.h"
#include "lib/core/carlog/sync_queue.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

class ApiClient;

struct OwnAccident {
    QString id;
    QString happenedOn;
    std::optional<QString> damage;  // "light", "medium", "heavy"
    std::optional<QString> note;
    std::optional<bool> repaired;
    qint64 photos = 0;
    static OwnAccident fromJson(JsonView v);
};

struct HistoryShare {
    bool on = false;
    bool withRecords = false;
    bool may = false;
    std::optional<QString> blocker;  // "guest", "unverified", or another reason
    std::optional<QString> since;
    std::vector<OwnAccident> accidents;
    static HistoryShare fromJson(JsonView v);
};

struct AuctionRow {
    std::vector<std::pair<QString, QString>> fields;  // known keys with non-empty texts, in key order
    QStringList photos;                               // "https://" links only
    std::optional<QString> field(const QString& key) const;
    static AuctionRow fromJson(JsonView v);
};

struct SharedRecord {
    QString on;
    QString categoryName;
    QString title;
    std::optional<qint64> km;
    bool workshop = false;
    static SharedRecord fromJson(JsonView v);
};

struct SharedAccident {
    QString happenedOn;
    std::optional<QString> damage;
    std::optional<QString> note;
    std::optional<bool> repaired;
    QStringList photos;
    static SharedAccident fromJson(JsonView v);
};

struct OwnerHistory {
    std::optional<QString> name;
    std::optional<QString> years;
    QString since;
    std::vector<SharedAccident> accidents;
    std::optional<std::vector<SharedRecord>> records;  // none: records not shared
    static OwnerHistory fromJson(JsonView v);
};

struct HistoryLookup {
    bool ok = false;
    std::optional<QString> problem;  // "letters", "chars", "length"
    qint64 length = 0;
    std::vector<OwnerHistory> owners;
    bool ownersDisputed = false;
    QString state = QStringLiteral("off");  // "found", "none", "down", "busy"
    std::optional<QString> at;
    std::vector<AuctionRow> rows;
    std::optional<QString> providerName;
    std::optional<QString> providerSite;
    static HistoryLookup fromJson(JsonView v);
};

// The VIN to look up from what was typed: blanks, hyphens and full stops
// removed, the rest in capitals.
QString lookupVinOf(const QString& typed);

// Why a normalised VIN cannot be looked up: "letters" (17 places with an I, O
// or Q), "chars" (17 places, not all Latin letters and digits) or "length";
// none when it is a well-formed VIN.
std::optional<QString> lookupVinProblem(const QString& vin);

// The address of a web page the service names (an outside provider's site):
// only an absolute "https://" or "http://" address with a host and without
// a user name or password is opened; anything else (other schemes, the app's
// own links, relative paths) gives none.
std::optional<QUrl> webPageLink(const QString& address);

// Every request runs through `authed` (the controller's sign-in wrapper;
// directRun() runs it as it is; an empty one is refused). Ids go into the
// paths as single segments.
class CarHistoryApi {
public:
    CarHistoryApi(ApiClient& api, AuthedRun authed) : api_(&api), authed_(requiredRun(std::move(authed))) {}

    rt::Task<HistoryShare> share(QString vehicleId) const;
    rt::Task<HistoryShare> setShare(QString vehicleId, bool on, bool withRecords) const;
    rt::Task<HistoryLookup> lookup(QString vin) const;
    rt::Task<OwnAccident> saveAccident(QString vehicleId, QString accidentId, std::optional<QString> damage,
                                       QString happenedOn, std::optional<QString> note,
                                       std::optional<bool> repaired) const;
    rt::Task<OwnAccident> addPhoto(QString vehicleId, QString accidentId, QByteArray bytes) const;
    rt::Task<OwnAccident> deletePhoto(QString vehicleId, QString accidentId, qint64 photo) const;
    rt::Task<void> deleteAccident(QString vehicleId, QString accidentId) const;
    rt::Task<QByteArray> photo(QString vehicleId, QString accidentId, qint64 photo) const;

private:
    rt::Task<void> run(std::function<rt::Task<void>()> request) const;

    ApiClient* api_;
    AuthedRun authed_;
};

}  // namespace mer
