#include "lib/core/carlog/car_history.h"

#include "lib/core/base/json_read.h"
#include "lib/core/records/vehicle_facts.h"
#include "lib/core/service/api_client.h"

#include <QRegularExpression>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace car_history_impl {

template <typename T>
std::vector<T> objects(const rt::Json& v) {
    std::vector<T> out;
    if (!v.is_array()) return out;
    for (const rt::Json& e : v)
        if (e.is_object()) out.push_back(T::fromJson(e));
    return out;
}
const rt::Json& obj(const rt::Json& v) {
    static const rt::Json empty = rt::Json::object();
    return v.is_object() ? v : empty;
}

QString accidentPath(const QString& vehicleId, const QString& accidentId) {
    return carlogPath(vehicleId, u"accidents"_s, accidentId);
}

}  // namespace car_history_impl

using namespace car_history_impl;

OwnAccident OwnAccident::fromJson(const rt::Json& v) {
    OwnAccident a;
    a.id = jTextForm(jField(v, "id"));
    a.happenedOn = jTextForm(jField(v, "happenedOn"));
    a.damage = jNonEmpty(jField(v, "damage"));
    a.note = jNonEmpty(jField(v, "note"));
    a.repaired = jBool(jField(v, "repaired"));
    a.photos = jTruncated(jField(v, "photos")).value_or(0);
    return a;
}

HistoryShare HistoryShare::fromJson(const rt::Json& v) {
    HistoryShare s;
    s.on = jFlag(jField(v, "on"));
    s.withRecords = jFlag(jField(v, "withRecords"));
    s.may = jFlag(jField(v, "may"));
    s.blocker = jNonEmpty(jField(v, "blocker"));
    s.since = jNonEmpty(jField(v, "since"));
    s.accidents = objects<OwnAccident>(jField(v, "accidents"));
    return s;
}

std::optional<QString> AuctionRow::field(const QString& key) const {
    for (const auto& [k, t] : fields)
        if (k == key) return t;
    return std::nullopt;
}

AuctionRow AuctionRow::fromJson(const rt::Json& v) {
    static const char* const keys[] = {"date",  "auction",  "lot",          "status", "damage",
                                       "damage2", "odometer", "odometerNote", "title",  "location"};
    AuctionRow r;
    for (const char* k : keys)
        if (auto t = jNonEmpty(jField(v, k))) r.fields.emplace_back(QString::fromLatin1(k), *t);
    for (const QString& p : jStrList(jField(v, "photos")))
        if (p.startsWith(u"https://")) r.photos.push_back(p);
    return r;
}

SharedRecord SharedRecord::fromJson(const rt::Json& v) {
    SharedRecord r;
    r.on = jTextForm(jField(v, "on"));
    r.categoryName = jNonEmpty(jField(v, "categoryName")).value_or(QString());
    r.title = jNonEmpty(jField(v, "title")).value_or(QString());
    r.km = jTruncated(jField(v, "km"));
    r.workshop = jFlag(jField(v, "workshop"));
    return r;
}

SharedAccident SharedAccident::fromJson(const rt::Json& v) {
    SharedAccident a;
    a.happenedOn = jTextForm(jField(v, "happenedOn"));
    a.damage = jNonEmpty(jField(v, "damage"));
    a.note = jNonEmpty(jField(v, "note"));
    a.repaired = jBool(jField(v, "repaired"));
    a.photos = jStrList(jField(v, "photos"));
    return a;
}

OwnerHistory OwnerHistory::fromJson(const rt::Json& v) {
    OwnerHistory o;
    const rt::Json& car = obj(jField(v, "car"));
    o.name = jNonEmpty(jField(car, "name"));
    o.years = jNonEmpty(jField(car, "years"));
    o.since = jTextForm(jField(v, "since"));
    o.accidents = objects<SharedAccident>(jField(v, "accidents"));
    if (const rt::Json& records = jField(v, "records"); records.is_array())
        o.records = objects<SharedRecord>(records);
    return o;
}

HistoryLookup HistoryLookup::fromJson(const rt::Json& v) {
    HistoryLookup h;
    const rt::Json& vin = obj(jField(v, "vin"));
    h.ok = jFlag(jField(vin, "ok"));
    h.problem = jNonEmpty(jField(vin, "problem"));
    h.length = jTruncated(jField(vin, "length")).value_or(0);
    h.owners = objects<OwnerHistory>(jField(v, "owners"));
    h.ownersDisputed = jFlag(jField(v, "ownersDisputed"));
    const rt::Json& provider = obj(jField(v, "provider"));
    h.state = jNonEmpty(jField(provider, "state")).value_or(u"off"_s);
    h.at = jNonEmpty(jField(provider, "at"));
    h.rows = objects<AuctionRow>(jField(provider, "rows"));
    const rt::Json& who = obj(jField(provider, "provider"));
    h.providerName = jNonEmpty(jField(who, "name"));
    h.providerSite = jNonEmpty(jField(who, "site"));
    return h;
}

rt::Task<void> CarHistoryApi::run(std::function<rt::Task<void>()> request) const {
    if (authed_) {
        auto r = authed_(std::move(request));
        co_await std::move(r);
    } else {
        auto r = request();
        co_await std::move(r);
    }
}

rt::Task<HistoryShare> CarHistoryApi::share(QString vehicleId) const {
    ApiClient* api = api_;
    const QString path = carlogPath(vehicleId, u"history-share"_s);
    rt::Json reply;
    auto r = run([api, path, &reply]() -> rt::Task<void> {
        auto c = api->call("GET", path);
        reply = co_await std::move(c);
    });
    co_await std::move(r);
    co_return HistoryShare::fromJson(reply);
}

rt::Task<HistoryShare> CarHistoryApi::setShare(QString vehicleId, bool on, bool withRecords) const {
    ApiClient* api = api_;
    const QString path = carlogPath(vehicleId, u"history-share"_s);
    rt::Json body = rt::Json::object();
    body["on"] = on;
    body["withRecords"] = withRecords;
    if (on) body["agree"] = true;
    rt::Json reply;
    auto r = run([api, path, body, &reply]() -> rt::Task<void> {
        auto c = api->call("PUT", path, body);
        reply = co_await std::move(c);
    });
    co_await std::move(r);
    co_return HistoryShare::fromJson(reply);
}

QString lookupVinOf(const QString& typed) {
    static const QRegularExpression separators(u"[\\s\\-.]"_s);
    QString vin = typed;
    vin.remove(separators);
    return vin.toUpper();
}

std::optional<QString> lookupVinProblem(const QString& vin) {
    if (vin.size() != 17) return u"length"_s;
    static const QRegularExpression ioq(u"[IOQ]"_s);
    if (ioq.match(vin).hasMatch()) return u"letters"_s;
    if (!validVin(vin)) return u"chars"_s;
    return std::nullopt;
}

std::optional<QUrl> webPageLink(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https" && scheme != u"http") return std::nullopt;
    if (url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
    return url;
}

rt::Task<HistoryLookup> CarHistoryApi::lookup(QString vin) const {
    ApiClient* api = api_;
    rt::Json body = rt::Json::object();
    body["vin"] = rt::toUtf8(vin);
    rt::Json reply;
    auto r = run([api, body, &reply]() -> rt::Task<void> {
        auto c = api->call("POST", u"/car-history/lookup"_s, body);
        reply = co_await std::move(c);
    });
    co_await std::move(r);
    co_return HistoryLookup::fromJson(reply);
}

rt::Task<OwnAccident> CarHistoryApi::saveAccident(QString vehicleId, QString accidentId,
                                                  std::optional<QString> damage, QString happenedOn,
                                                  std::optional<QString> note, std::optional<bool> repaired) const {
    ApiClient* api = api_;
    const QString path = accidentPath(vehicleId, accidentId);
    rt::Json body = rt::Json::object();
    body["happenedOn"] = rt::toUtf8(happenedOn);
    body["damage"] = jsonOf(damage);
    body["repaired"] = repaired ? rt::Json(*repaired) : rt::Json(nullptr);
    body["note"] = jsonOf(note);
    rt::Json reply;
    auto r = run([api, path, body, &reply]() -> rt::Task<void> {
        auto c = api->call("PUT", path, body);
        reply = co_await std::move(c);
    });
    co_await std::move(r);
    co_return OwnAccident::fromJson(reply);
}

rt::Task<OwnAccident> CarHistoryApi::addPhoto(QString vehicleId, QString accidentId, QByteArray bytes) const {
    ApiClient* api = api_;
    const QString path = accidentPath(vehicleId, accidentId) + u"/photos"_s;
    rt::Json reply;
    auto r = run([api, path, bytes, &reply]() -> rt::Task<void> {
        auto c = api->upload(path, bytes, u"accident.jpg"_s, u"photo"_s);
        reply = co_await std::move(c);
    });
    co_await std::move(r);
    co_return OwnAccident::fromJson(reply);
}

rt::Task<OwnAccident> CarHistoryApi::deletePhoto(QString vehicleId, QString accidentId, qint64 photo) const {
    ApiClient* api = api_;
    const QString path = accidentPath(vehicleId, accidentId) + u"/photos/"_s + pathSegment(photo);
    rt::Json reply;
    auto r = run([api, path, &reply]() -> rt::Task<void> {
        auto c = api->call("DELETE", path);
        reply = co_await std::move(c);
    });
    co_await std::move(r);
    co_return OwnAccident::fromJson(reply);
}

rt::Task<void> CarHistoryApi::deleteAccident(QString vehicleId, QString accidentId) const {
    ApiClient* api = api_;
    const QString path = accidentPath(vehicleId, accidentId);
    auto r = run([api, path]() -> rt::Task<void> {
        auto c = api->call("DELETE", path);
        co_await std::move(c);
    });
    co_await std::move(r);
}

rt::Task<QByteArray> CarHistoryApi::photo(QString vehicleId, QString accidentId, qint64 photo) const {
    ApiClient* api = api_;
    const QString path = accidentPath(vehicleId, accidentId) + u"/photos/"_s + pathSegment(photo);
    QByteArray bytes;
    auto r = run([api, path, &bytes]() -> rt::Task<void> {
        auto c = api->bytes(path);
        bytes = co_await std::move(c);
    });
    co_await std::move(r);
    co_return bytes;
}

}  // namespace mer
