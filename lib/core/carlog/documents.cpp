#include "lib/core/carlog/documents.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/sync_rules.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace documents_impl {

const rt::Json& dataList(const rt::Json& reply) {
    static const rt::Json empty = rt::Json::array();
    const rt::Json& d = jField(reply, "data");
    if (d.is_null()) return empty;
    if (!d.is_array()) throw FormatError("\"data\" is not a list");
    return d;
}

}  // namespace documents_impl

QString toString(DocState s) {
    switch (s) {
        case DocState::valid: return u"DocState.valid"_s;
        case DocState::dueSoon: return u"DocState.dueSoon"_s;
        case DocState::expired: return u"DocState.expired"_s;
        case DocState::noExpiry: return u"DocState.noExpiry"_s;
    }
    return {};
}

const QStringList& CarDocument::kinds() {
    static const QStringList v{u"registration"_s, u"insurance"_s, u"driving_license"_s,
                               u"inspection"_s,   u"ownership"_s, u"other"_s};
    return v;
}

CarDocument CarDocument::fromJson(const rt::Json& v) {
    CarDocument d;
    d.id = textForm(jField(v, "id"));
    d.vehicleId = textForm(jField(v, "vehicleId"));
    if (auto k = textOnly(jField(v, "kind")); k && kinds().contains(*k)) d.kind = *k;
    d.title = textOnly(jField(v, "title"));
    d.number = textOnly(jField(v, "number"));
    d.issuedOn = textOnly(jField(v, "issuedOn"));
    d.expiresOn = textOnly(jField(v, "expiresOn"));
    d.note = textOnly(jField(v, "note"));
    if (const rt::Json& p = jField(v, "photo"); p.is_object()) d.sha256 = textOnly(jField(p, "sha256"));
    return d;
}

rt::Json CarDocument::toBody() const {
    rt::Json o = rt::Json::object();
    o["kind"] = rt::toUtf8(kind);
    o["title"] = textOrNull(title);
    o["number"] = textOrNull(number);
    o["issuedOn"] = textOrNull(issuedOn);
    o["expiresOn"] = textOrNull(expiresOn);
    o["note"] = textOrNull(note);
    return o;
}

rt::Json CarDocument::toLocalJson() const {
    rt::Json o = rt::Json::object();
    o["id"] = rt::toUtf8(id);
    o["vehicleId"] = rt::toUtf8(vehicleId);
    if (sha256) {
        rt::Json p = rt::Json::object();
        p["sha256"] = rt::toUtf8(*sha256);
        o["photo"] = std::move(p);
    } else {
        o["photo"] = nullptr;
    }
    const rt::Json body = toBody();
    for (auto it = body.begin(); it != body.end(); ++it) o[it.key()] = it.value();
    return o;
}

std::optional<rt::LocalDate> CarDocument::expires() const {
    if (!expiresOn) return std::nullopt;
    return rt::parseDay(QStringView(*expiresOn).left(10));
}

std::optional<qint64> CarDocument::daysLeft(rt::LocalDate today) const {
    const auto e = expires();
    if (!e) return std::nullopt;
    return rt::daysBetween(today, *e);
}

DocState CarDocument::state(rt::LocalDate today) const {
    const auto d = daysLeft(today);
    if (!d) return DocState::noExpiry;
    if (*d < 0) return DocState::expired;
    if (*d <= 30) return DocState::dueSoon;
    return DocState::valid;
}

CarDocument CarDocument::withPhoto(std::optional<QString> hash) const {
    CarDocument d = *this;
    d.sha256 = std::move(hash);
    return d;
}

std::optional<CarDocument> mostUrgentDocument(const std::vector<CarDocument>& documents, rt::LocalDate today) {
    const CarDocument* best = nullptr;
    qint64 bestDays = 0;
    for (const CarDocument& d : documents) {
        const auto left = d.daysLeft(today);
        if (!left || *left > 30) continue;
        if (!best || *left < bestDays) {
            best = &d;
            bestDays = *left;
        }
    }
    return best ? std::optional<CarDocument>(*best) : std::nullopt;
}

// --- the store -----------------------------------------------------------------

std::shared_ptr<DocumentRepo::State> DocumentRepo::load(const QString& vehicleId) {
    if (auto s = states_.find(vehicleId)) return s;
    auto s = std::make_shared<State>();
    const std::optional<rt::Json> v = kv_.getJson(keyOf(vehicleId));
    if (v && v->is_object()) {
        const rt::Json& list = jField(*v, "entries");
        if (list.is_array())
            for (const rt::Json& e : list)
                if (e.is_object()) {
                    CarDocument d = CarDocument::fromJson(e);
                    const QString id = d.id;
                    s->entries.put(id, std::move(d));
                }
        s->pendingPut = IdQueue::fromJson(jField(*v, "pendingPut"));
        s->pendingDelete = IdQueue::fromJson(jField(*v, "pendingDelete"));
        s->pendingPhoto = IdQueue::fromJson(jField(*v, "pendingPhoto"));
        s->refused = IdQueue::fromJson(jField(*v, "refused"));
        const rt::Json& rp = jField(*v, "refusedPhoto");
        if (rp.is_object())
            for (auto it = rp.begin(); it != rp.end(); ++it)
                if (it.value().is_string())
                    s->refusedPhoto.put(rt::toQString(it.key()), rt::toQString(it.value().get_ref<const std::string&>()));
    }
    states_.put(vehicleId, s);
    return s;
}

rt::Task<void> DocumentRepo::persist(QString vehicleId, std::shared_ptr<State> s) {
    rt::Json list = rt::Json::array();
    s->entries.forEach([&](const QString&, const CarDocument& d) { list.push_back(d.toLocalJson()); });
    rt::Json o = rt::Json::object();
    o["entries"] = std::move(list);
    o["pendingPut"] = s->pendingPut.toJson();
    o["pendingDelete"] = s->pendingDelete.toJson();
    o["pendingPhoto"] = s->pendingPhoto.toJson();
    o["refused"] = s->refused.toJson();
    rt::Json rp = rt::Json::object();
    s->refusedPhoto.forEach([&](const QString& id, const QString& why) { rp[rt::toUtf8(id)] = rt::toUtf8(why); });
    o["refusedPhoto"] = std::move(rp);
    auto write = kv_.setJson(keyOf(vehicleId), o);
    co_await std::move(write);
}

std::vector<CarDocument> DocumentRepo::entries(const QString& vehicleId) {
    std::vector<CarDocument> out = load(vehicleId)->entries.values();
    static const QString none = u"9999"_s;
    std::stable_sort(out.begin(), out.end(), [](const CarDocument& a, const CarDocument& b) {
        return a.expiresOn.value_or(none) < b.expiresOn.value_or(none);
    });
    return out;
}

std::optional<CarDocument> DocumentRepo::byId(const QString& vehicleId, const QString& id) {
    const CarDocument* d = load(vehicleId)->entries.find(id);
    return d ? std::optional<CarDocument>(*d) : std::nullopt;
}

bool DocumentRepo::isPending(const QString& vehicleId, const QString& id) {
    return load(vehicleId)->pendingPut.contains(id);
}

bool DocumentRepo::isRefused(const QString& vehicleId, const QString& id) {
    return load(vehicleId)->refused.contains(id);
}

qsizetype DocumentRepo::pendingCount(const QString& vehicleId) {
    const auto s = load(vehicleId);
    return s->pendingPut.size() + s->pendingDelete.size();
}

qsizetype DocumentRepo::refusedCount(const QString& vehicleId) { return load(vehicleId)->refused.size(); }

rt::Task<void> DocumentRepo::save(CarDocument document) {
    if (!pathIdOk(document.id)) throw std::invalid_argument("document id cannot be sent");
    const QString vehicleId = document.vehicleId;
    const QString id = document.id;
    auto s = load(vehicleId);
    if (!document.sha256)
        if (const CarDocument* old = s->entries.find(id)) document.sha256 = old->sha256;
    s->entries.put(id, std::move(document));
    s->refused.remove(id);
    s->pendingPut.add(id);
    s->edits.bump(id);
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<void> DocumentRepo::remove(QString vehicleId, QString id) {
    auto s = load(vehicleId);
    s->entries.remove(id);
    s->pendingPhoto.remove(id);
    s->refusedPhoto.remove(id);
    s->pendingPut.remove(id);
    // Always: the document may have reached the service in an earlier upload
    // even while a later change of it was queued; a 404 counts as done.
    s->pendingDelete.add(id);
    s->edits.bump(id);
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<void> DocumentRepo::queuePhoto(QString vehicleId, QString id) {
    auto s = load(vehicleId);
    s->pendingPhoto.add(id);
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

bool DocumentRepo::hasQueuedPhoto(const QString& vehicleId, const QString& id) {
    return load(vehicleId)->pendingPhoto.contains(id);
}

QStringList DocumentRepo::queuedPhotos(const QString& vehicleId) { return load(vehicleId)->pendingPhoto.items(); }

rt::Task<void> DocumentRepo::photoSettled(QString vehicleId, QString id) {
    auto s = load(vehicleId);
    if (!s->pendingPhoto.remove(id)) co_return;
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<void> DocumentRepo::photoRefused(QString vehicleId, QString id, QString reason) {
    auto s = load(vehicleId);
    s->pendingPhoto.remove(id);
    s->refusedPhoto.put(id, reason);
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

std::optional<QString> DocumentRepo::refusedPhoto(const QString& vehicleId, const QString& id) {
    const QString* why = load(vehicleId)->refusedPhoto.find(id);
    return why ? std::optional<QString>(*why) : std::nullopt;
}

rt::Task<void> DocumentRepo::clearRefusedPhoto(QString vehicleId, QString id) {
    auto s = load(vehicleId);
    if (!s->refusedPhoto.remove(id)) co_return;
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<void> DocumentRepo::setPhoto(QString vehicleId, QString id, std::optional<QString> sha256) {
    auto s = load(vehicleId);
    const CarDocument* d = s->entries.find(id);
    if (!d) co_return;
    s->entries.put(id, d->withPhoto(std::move(sha256)));
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<std::optional<QString>> DocumentRepo::uploadPhoto(ApiClient& client, QString vehicleId, QString id,
                                                           QByteArray bytes) {
    const QString path = carlogPath(vehicleId, u"documents"_s, id) + u"/photo"_s;
    auto up = client.upload(path, std::move(bytes), u"document.jpg"_s, u"photo"_s);
    const rt::Json reply = co_await std::move(up);
    std::optional<QString> hash;
    if (const rt::Json& p = jField(reply, "photo"); p.is_object()) hash = textOnly(jField(p, "sha256"));
    co_return hash;
}

rt::Task<void> DocumentRepo::drop(QString vehicleId) {
    states_.forget(vehicleId);
    auto r = kv_.remove(keyOf(vehicleId));
    co_await std::move(r);
}

rt::Task<void> DocumentRepo::sync(ApiClient& client, QString vehicleId) {
    const QString base = carlogPath(vehicleId, u"documents"_s);
    auto s = load(vehicleId);
    quint64 mark = s->changes;
    const rt::LiveToken alive = live_.token();
    auto passes = syncPasses(client, vehicleId, s, alive);
    auto stored = storeAfterPasses(std::move(passes), &s->changes, &mark, alive,
                                   [this, vehicleId, s] { return states_.holds(vehicleId, s); },
                                   [this, vehicleId, s] { return persist(vehicleId, s); });
    const bool goOn = co_await std::move(stored);
    if (!goOn) co_return;

    auto fetch = client.call("GET", base);
    const rt::Json reply = co_await std::move(fetch);
    if (!alive || !states_.holds(vehicleId, s)) co_return;
    OrderedMap<CarDocument> fresh;
    for (const rt::Json& item : documents_impl::dataList(reply)) {
        if (!item.is_object()) continue;
        fresh.put(textForm(jField(item, "id")), CarDocument::fromJson(item));
    }
    takeFetched(s->entries, std::move(fresh), s->pendingPut, s->pendingDelete, s->refused, s->changes);
    for (const QString& id : s->pendingPhoto.items())
        if (!s->entries.contains(id) && s->pendingPhoto.remove(id)) ++s->changes;
    QStringList gone;
    s->refusedPhoto.forEach([&](const QString& id, const QString&) {
        if (!s->entries.contains(id)) gone.push_back(id);
    });
    for (const QString& id : gone) s->refusedPhoto.remove(id);
    if (!gone.isEmpty()) ++s->changes;
    if (s->changes == mark) co_return;  // in step already: nothing to write
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}


rt::Task<void> DocumentRepo::syncPasses(ApiClient& client, QString vehicleId, std::shared_ptr<State> s,
                                        rt::LiveToken alive) {
    auto deletes = sendQueuedDeletes(SyncQueues{&s->pendingDelete, &s->refused, &s->edits, &s->changes},
                                     GoneOn404Deletes{&client, vehicleId, u"documents"_s}, alive);
    co_await std::move(deletes);
    if (!alive) co_return;
    auto puts = sendQueuedPuts(SyncQueues{&s->pendingPut, &s->refused, &s->edits, &s->changes},
                               ReplacingPuts<CarDocument, DocumentRepo::State>{&client, vehicleId, u"documents"_s, s.get()}, alive);
    co_await std::move(puts);
}

}  // namespace mer
