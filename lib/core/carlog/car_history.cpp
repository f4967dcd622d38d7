/*
 * Talks to the service about a car's public history and turns its replies into plain structs. Each
 * request builds its path and body first, hands a small coroutine to run(), which passes it
 * through the sign-in wrapper, and then reads the reply with a fromJson. Those readers do not
 * reject a reply: a missing member becomes none, false, zero or an empty list. The VIN and web
 * address helpers work on text alone and send nothing.
 */
#include "lib/core/carlog/car_history.h"

#include "lib/core/base/json_view.h"
#include "lib/core/records/vehicle_facts.h"
#include "lib/core/service/api_client.h"

#include <QRegularExpression>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace car_history_impl {

QString accidentPath(const QString& vehicleId, const QString& accidentId) {
    return carlogPath(vehicleId, u"accidents"_s, accidentId);
}

}  // namespace car_history_impl

using namespace car_history_impl;

OwnAccident OwnAccident::fromJson(JsonView v) {
    OwnAccident a;
    a.id = v["id"].textForm();
    a.happenedOn = v["happenedOn"].textForm();
    a.damage = v["damage"].nonEmpty();
    a.note = v["note"].nonEmpty();
    // Stays none when the service does not say, which differs from a plain false (not repaired).
    a.repaired = v["repaired"].boolean();
    a.photos = v["photos"].truncated().value_or(0);
    return a;
}

HistoryShare HistoryShare::fromJson(JsonView v) {
    HistoryShare s;
    s.on = v["on"].flag();
    s.withRecords = v["withRecords"].flag();
    s.may = v["may"].flag();
    s.blocker = v["blocker"].nonEmpty();
    s.since = v["since"].nonEmpty();
    s.accidents = v["accidents"].list(&OwnAccident::fromJson);
    return s;
}

std::optional<QString> AuctionRow::field(const QString& key) const {
    // A linear search is enough here, as fromJson puts in at most one entry for each of its ten
    // keys.
    for (const auto& [k, t] : fields)
        if (k == key) return t;
    return std::nullopt;
}

AuctionRow AuctionRow::fromJson(JsonView v) {
    // The order of this list is the order of the row's fields, whatever order the service sends. A
    // new key has to be added here, or its value is dropped.
    static const char* const keys[] = {"date",  "auction",  "lot",          "status", "damage",
                                       "damage2", "odometer", "odometerNote", "title",  "location"};
    AuctionRow r;
    for (const char* k : keys)
        if (auto t = v[k].nonEmpty()) r.fields.emplace_back(QString::fromLatin1(k), *t);
    // Links of another kind are left out one by one; the row itself is kept, if need be without
    // photos.
    for (const QString& p : v["photos"].strList())
        if (p.startsWith(u"https://")) r.photos.push_back(p);
    return r;
}

SharedRecord SharedRecord::fromJson(JsonView v) {
    SharedRecord r;
    r.on = v["on"].textForm();
    r.categoryName = v["categoryName"].nonEmpty().value_or(QString());
    r.title = v["title"].nonEmpty().value_or(QString());
    r.km = v["km"].truncated();
    r.workshop = v["workshop"].flag();
    return r;
}

SharedAccident SharedAccident::fromJson(JsonView v) {
    SharedAccident a;
    a.happenedOn = v["happenedOn"].textForm();
    a.damage = v["damage"].nonEmpty();
    a.note = v["note"].nonEmpty();
    a.repaired = v["repaired"].boolean();
    a.photos = v["photos"].strList();
    return a;
}

// A part that is no object reads as an empty one: each of its members absent.
OwnerHistory OwnerHistory::fromJson(JsonView v) {
    OwnerHistory o;
    const JsonView car = v["car"];
    o.name = car["name"].nonEmpty();
    o.years = car["years"].nonEmpty();
    o.since = v["since"].textForm();
    o.accidents = v["accidents"].list(&SharedAccident::fromJson);
    // Keeps two cases apart: no list leaves records at none, while an empty list gives a list with
    // nothing in it, meaning shared but empty.
    if (const JsonView records = v["records"]; records.isList()) o.records = records.list(&SharedRecord::fromJson);
    return o;
}

HistoryLookup HistoryLookup::fromJson(JsonView v) {
    HistoryLookup h;
    const JsonView vin = v["vin"];
    h.ok = vin["ok"].flag();
    h.problem = vin["problem"].nonEmpty();
    h.length = vin["length"].truncated().value_or(0);
    h.owners = v["owners"].list(&OwnerHistory::fromJson);
    h.ownersDisputed = v["ownersDisputed"].flag();
    const JsonView provider = v["provider"];
    // A reply without a provider part ends up as "off" too, the same as the struct's default.
    h.state = provider["state"].nonEmpty().value_or(u"off"_s);
    h.at = provider["at"].nonEmpty();
    h.rows = provider["rows"].list(&AuctionRow::fromJson);
    // The outer "provider" holds the state and rows of the look-up; the inner one of the same name
    // describes who supplied them.
    const JsonView who = provider["provider"];
    h.providerName = who["name"].nonEmpty();
    h.providerSite = who["site"].nonEmpty();
    return h;
}

// Takes the request by value so that this frame keeps the lambda, and with it the captures its
// coroutine reads, until the awaited call has ended. An exception from the request passes on to
// the caller.
rt::Task<void> CarHistoryApi::run(std::function<rt::Task<void>()> request) const {
    if (authed_) {
        auto r = authed_(std::move(request));
        co_await std::move(r);
    } else {
        co_await request();
    }
}

rt::Task<HistoryShare> CarHistoryApi::share(QString vehicleId) const {
    ApiClient* api = api_;
    const QString path = carlogPath(vehicleId, u"history-share"_s);
    rt::Json reply;
    // The reply is captured by reference, which holds because this frame stays suspended until the
    // run is over. Path and client pointer are copies, so the wrapper can run the request a second
    // time; the later reply then replaces the earlier one.
    auto r = run([api, path, &reply]() -> rt::Task<void> {
        reply = co_await api->call("GET", path);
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
    // Agreement goes along when sharing is switched on. Switching it off sends just the two
    // settings, without an "agree" member.
    if (on) body["agree"] = true;
    rt::Json reply;
    auto r = run([api, path, body, &reply]() -> rt::Task<void> {
        reply = co_await api->call("PUT", path, body);
    });
    co_await std::move(r);
    co_return HistoryShare::fromJson(reply);
}

// For example "ab-1 2.c" becomes "AB12C". Other characters stay in, so that lookupVinProblem can
// report them.
QString lookupVinOf(const QString& typed) {
    static const QRegularExpression separators(u"[\\s\\-.]"_s);
    QString vin = typed;
    vin.remove(separators);
    return vin.toUpper();
}

// Expects the output of lookupVinOf: a small "i" would slip past the letters test. The first
// failing test decides, so 16 places with an "O" among them give "length", while 17 places with
// that "O" give "letters" and not the more general "chars".
std::optional<QString> lookupVinProblem(const QString& vin) {
    if (vin.size() != 17) return u"length"_s;
    static const QRegularExpression ioq(u"[IOQ]"_s);
    if (ioq.match(vin).hasMatch()) return u"letters"_s;
    if (!validVin(vin)) return u"chars"_s;
    return std::nullopt;
}

std::optional<QUrl> webPageLink(const QString& address) {
    // Strict mode makes Qt refuse a malformed address instead of repairing it, so what is opened
    // is what was given, apart from blanks at the ends.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https" && scheme != u"http") return std::nullopt;
    // Text before an "@" can look like the host while the page lies elsewhere, so an address with
    // a user part is refused.
    if (url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
    return url;
}

rt::Task<HistoryLookup> CarHistoryApi::lookup(QString vin) const {
    ApiClient* api = api_;
    rt::Json body = rt::Json::object();
    // Sent as it comes in: normalising and checking are the caller's job, through lookupVinOf and
    // lookupVinProblem.
    body["vin"] = rt::toUtf8(vin);
    rt::Json reply;
    auto r = run([api, body, &reply]() -> rt::Task<void> {
        reply = co_await api->call("POST", u"/car-history/lookup"_s, body);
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
    // Three answers go out: true, false, or null when the owner has not said. The member is
    // present in each case.
    body["repaired"] = repaired ? rt::Json(*repaired) : rt::Json(nullptr);
    body["note"] = jsonOf(note);
    rt::Json reply;
    auto r = run([api, path, body, &reply]() -> rt::Task<void> {
        reply = co_await api->call("PUT", path, body);
    });
    co_await std::move(r);
    co_return OwnAccident::fromJson(reply);
}

rt::Task<OwnAccident> CarHistoryApi::addPhoto(QString vehicleId, QString accidentId, QByteArray bytes) const {
    ApiClient* api = api_;
    const QString path = accidentPath(vehicleId, accidentId) + u"/photos"_s;
    rt::Json reply;
    // The bytes are captured by value, so a repeated run uploads the same photo. The reply is the
    // whole accident again, with its photo count.
    auto r = run([api, path, bytes, &reply]() -> rt::Task<void> {
        reply = co_await api->upload(path, bytes, u"accident.jpg"_s, u"photo"_s);
    });
    co_await std::move(r);
    co_return OwnAccident::fromJson(reply);
}

rt::Task<OwnAccident> CarHistoryApi::deletePhoto(QString vehicleId, QString accidentId, qint64 photo) const {
    ApiClient* api = api_;
    const QString path = accidentPath(vehicleId, accidentId) + u"/photos/"_s + pathSegment(photo);
    rt::Json reply;
    auto r = run([api, path, &reply]() -> rt::Task<void> {
        reply = co_await api->call("DELETE", path);
    });
    co_await std::move(r);
    co_return OwnAccident::fromJson(reply);
}

// There is no reply to read: returning without an exception is the sign of success.
rt::Task<void> CarHistoryApi::deleteAccident(QString vehicleId, QString accidentId) const {
    ApiClient* api = api_;
    const QString path = accidentPath(vehicleId, accidentId);
    auto r = run([api, path]() -> rt::Task<void> {
        co_await api->call("DELETE", path);
    });
    co_await std::move(r);
}

rt::Task<QByteArray> CarHistoryApi::photo(QString vehicleId, QString accidentId, qint64 photo) const {
    ApiClient* api = api_;
    const QString path = accidentPath(vehicleId, accidentId) + u"/photos/"_s + pathSegment(photo);
    QByteArray bytes;
    auto r = run([api, path, &bytes]() -> rt::Task<void> {
        bytes = co_await api->bytes(path);
    });
    co_await std::move(r);
    co_return bytes;
}

}  // namespace mer
