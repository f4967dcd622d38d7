/*
 * Turns car documents into JSON and back, works out how near each one is to its expiry, and
 * supplies the document-specific parts of the per-vehicle offline store. Records from the device
 * or the service's list pass through one field table; toBody writes the editable members, and
 * toLocalJson puts the ids and the photo hash in front of them. Expiry state and both choices of a
 * single paper rest on expires(). The photo methods that change state wait for afterReading, alter
 * the vehicle's state and then persist it, while uploadPhoto leaves the state to its caller.
 */
#include "lib/core/carlog/documents.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"
#include "lib/core/carlog/offline_collection_impl.h"
#include "lib/core/carlog/sync_rules.h"
#include "lib/core/service/api_client.h"

#include <QStringList>

#include <algorithm>
#include <string_view>
#include <utility>

namespace mer {

using namespace Qt::Literals::StringLiterals;

// The member names of a document, one each for the reader and the writers.
namespace document_key {
// Stored entries use these names too, so a changed spelling leaves values already kept on a device
// unread.
constexpr char id[] = "id", vehicleId[] = "vehicleId", kind[] = "kind", title[] = "title", number[] = "number",
               issuedOn[] = "issuedOn", expiresOn[] = "expiresOn", note[] = "note", photo[] = "photo",
               sha256[] = "sha256";
}  // namespace document_key

QString toString(DocState s) {
    switch (s) {
        case DocState::valid: return u"DocState.valid"_s;
        case DocState::dueSoon: return u"DocState.dueSoon"_s;
        case DocState::expired: return u"DocState.expired"_s;
        case DocState::noExpiry: return u"DocState.noExpiry"_s;
    }
    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point here when a state is added.
    return {};
}

// The reader's kind rule takes this list. A kind added here also needs a place in checkpointOrder,
// where a missing one sorts ahead of registration.
const QStringList& CarDocument::kinds() {
    static const QStringList v{u"registration"_s, u"insurance"_s, u"driving_license"_s,
                               u"inspection"_s,   u"ownership"_s, u"other"_s};
    return v;
}

// Each member of a document under its key, read by its rule (a lambda,
// called directly: see lib/core/store/shop_records.cpp); one read as nothing keeps its default.
constexpr auto kDocumentFields = jsonFields(
    jsonField(document_key::id, &CarDocument::id, [](JsonView v) { return v.textForm(); }),
    jsonField(document_key::vehicleId, &CarDocument::vehicleId, [](JsonView v) { return v.textForm(); }),
    jsonField(document_key::kind, &CarDocument::kind, [](JsonView v) { return v.textIn(CarDocument::kinds()); }),
    jsonField(document_key::title, &CarDocument::title, [](JsonView v) { return v.text(); }),
    jsonField(document_key::number, &CarDocument::number, [](JsonView v) { return v.text(); }),
    jsonField(document_key::issuedOn, &CarDocument::issuedOn, [](JsonView v) { return v.text(); }),
    jsonField(document_key::expiresOn, &CarDocument::expiresOn, [](JsonView v) { return v.text(); }),
    jsonField(document_key::note, &CarDocument::note, [](JsonView v) { return v.text(); }),
    jsonField(document_key::photo, &CarDocument::sha256, [](JsonView photo) { return photo[document_key::sha256].text(); }));

// Never refuses a record: a member read as nothing leaves the default, so kind stays "other" and
// the optionals stay empty. Callers that need an object check for one first.
CarDocument CarDocument::fromJson(JsonView v) {
    CarDocument d;
    kDocumentFields.read(v, d);
    return d;
}

rt::Json CarDocument::toBody() const {
    rt::Json o = rt::Json::object();
    o[document_key::kind] = rt::toUtf8(kind);
    o[document_key::title] = jsonOf(title);
    o[document_key::number] = jsonOf(number);
    o[document_key::issuedOn] = jsonOf(issuedOn);
    o[document_key::expiresOn] = jsonOf(expiresOn);
    o[document_key::note] = jsonOf(note);
    return o;
}

rt::Json CarDocument::toLocalJson() const {
    rt::Json o = rt::Json::object();
    o[document_key::id] = rt::toUtf8(id);
    o[document_key::vehicleId] = rt::toUtf8(vehicleId);
    // Nested the way the reader's photo rule looks for it; a flat hash member would be lost at the
    // next read.
    if (sha256) {
        rt::Json p = rt::Json::object();
        p[document_key::sha256] = rt::toUtf8(*sha256);
        o[document_key::photo] = std::move(p);
    } else {
        o[document_key::photo] = nullptr;
    }
    // None of the body's members shares a name with the three above, so the copy overwrites
    // nothing, and a member added to toBody is stored on the device as well.
    const rt::Json body = toBody();
    for (auto it = body.begin(); it != body.end(); ++it) o[it.key()] = it.value();
    return o;
}

std::optional<rt::LocalDate> CarDocument::expires() const {
    if (!expiresOn) return std::nullopt;
    // A timestamp such as "2026-03-01T09:00:00Z" is cut to "2026-03-01", so its time and zone play
    // no part.
    return rt::parseDay(QStringView(*expiresOn).left(10));
}

std::optional<CarDocument> soonestExpiring(const std::vector<CarDocument>& documents) {
    const CarDocument* best = nullptr;
    rt::LocalDate bestDay;
    for (const CarDocument& d : documents) {
        const std::optional<rt::LocalDate> day = d.expires();
        // The strict comparison keeps the earlier entry on a tie: 5 March, 1 March, 1 March picks
        // the second paper. bestDay is compared only once best is set.
        if (day && (!best || *day < bestDay)) {
            best = &d;
            bestDay = *day;
        }
    }
    return best ? std::optional<CarDocument>(*best) : std::nullopt;
}

std::vector<CarDocument> checkpointOrder(std::vector<CarDocument> papers) {
    // Not the order of kinds(): the driving licence stands before insurance here. Papers of kinds
    // other, insurance, registration get positions 5, 2, 0 and come out reversed.
    static const QStringList order{QStringLiteral("registration"), QStringLiteral("driving_license"), QStringLiteral("insurance"),
                                   QStringLiteral("inspection"),   QStringLiteral("ownership"),       QStringLiteral("other")};
    const auto position = [](const CarDocument& d) { return int(order.indexOf(d.kind)); };
    std::stable_sort(papers.begin(), papers.end(), [&](const CarDocument& a, const CarDocument& b) { return position(a) < position(b); });
    return papers;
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
    // The expiry day itself still counts as due soon: -1 is expired, 0 to 30 due soon, 31 valid.
    // mostUrgentDocument uses the same 30, and the two must change together or a paper could be
    // warned about while its state is valid.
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
        // Only the upper end is cut, so expired papers stay in and the longest expired wins: of
        // -40, 3 and 31 days left, 31 is skipped and -40 is chosen.
        if (!left || *left > 30) continue;
        if (!best || *left < bestDays) {
            best = &d;
            bestDays = *left;
        }
    }
    return best ? std::optional<CarDocument>(*best) : std::nullopt;
}

// --- the store -----------------------------------------------------------------

bool DocumentStorage::before(const CarDocument& a, const CarDocument& b) {
    // Year-month-day text sorts by date as it stands, and "9999" puts papers without an expiry
    // behind the ordinary years.
    static const QString none = u"9999"_s;
    return a.expiresOn.value_or(none) < b.expiresOn.value_or(none);
}

std::optional<CarDocument> DocumentStorage::read(JsonView item) {
    // fromJson always returns a document, so anything that is not an object has to be turned away
    // here.
    if (!item.isObject()) return std::nullopt;
    return CarDocument::fromJson(item);
}

std::optional<std::pair<QString, CarDocument>> DocumentStorage::listItem(JsonView item) {
    if (!item.isObject()) return std::nullopt;
    // The key is read by the same textForm rule as the record's own id, so the two agree.
    return std::pair<QString, CarDocument>(item[document_key::id].textForm(), CarDocument::fromJson(item));
}

// The return type is deduced, so this body must stand before the template instantiation below that
// needs it.
auto DocumentStorage::puts(ApiClient& client, const QString& vehicleId, State* s) {
    return ReplacingPuts<CarDocument, State>{&client, vehicleId, QString::fromLatin1(kCollection), s};
}

auto DocumentStorage::deletes(ApiClient& client, const QString& vehicleId, State*) {
    return GoneOn404Deletes{&client, vehicleId, QString::fromLatin1(kCollection)};
}

// kStored names just two extra members, so whatever is not the photo queue is read as the
// refusals. A third extra member needs its own branch here and in writeExtra. A refusal whose
// reason is not text is dropped.
void DocumentStorage::readExtra(const char* name, JsonView value, Extra& extra) {
    if (std::string_view(name) == kPendingPhoto) {
        extra.pendingPhoto = IdQueue::fromJson(value);
    } else {
        value.eachMember([&](const QString& id, JsonView why) {
            if (auto text = why.text()) extra.refusedPhoto.put(id, *text);
        });
    }
}

rt::Json DocumentStorage::writeExtra(const char* name, const Extra& extra) {
    if (std::string_view(name) == kPendingPhoto) return extra.pendingPhoto.toJson();
    rt::Json rp = rt::Json::object();
    extra.refusedPhoto.forEach([&](const QString& id, const QString& why) { rp[rt::toUtf8(id)] = rt::toUtf8(why); });
    return rp;
}

void DocumentStorage::onSave(State& s, CarDocument& document) {
    // A save therefore cannot clear a hash; that takes setPhoto, which puts the entry directly.
    if (!document.sha256)
        if (const CarDocument* old = std::as_const(s.entries).find(document.id)) document.sha256 = old->sha256;
}

void DocumentStorage::onRemove(State& s, const QString& id) {
    s.extra.pendingPhoto.remove(id);
    s.extra.refusedPhoto.remove(id);
}

void DocumentStorage::afterFetch(State& s) {
    for (const QString& id : s.extra.pendingPhoto.items())
        if (!s.entries.contains(id) && s.extra.pendingPhoto.remove(id)) ++s.changes;
    // The ids are collected first because removing them inside forEach would alter the map while
    // it is being walked.
    QStringList gone;
    s.extra.refusedPhoto.forEach([&](const QString& id, const QString&) {
        if (!s.entries.contains(id)) gone.push_back(id);
    });
    for (const QString& id : gone) s.extra.refusedPhoto.remove(id);
    if (!gone.isEmpty()) ++s.changes;
}

template class OfflineCollection<CarDocument, DocumentStorage>;

// The parameters are taken by value because the coroutine may suspend, and references to the
// caller's strings could dangle by the time it resumes.
rt::Task<void> DocumentRepo::queuePhoto(QString vehicleId, QString id) {
    co_await afterReading(vehicleId);
    auto s = stateOf(vehicleId);
    s->extra.pendingPhoto.add(id);
    co_await persist(vehicleId, s);
}

// Does not wait for afterReading, unlike the methods that change the queue, so it answers from the
// state as it is at the call.
bool DocumentRepo::hasQueuedPhoto(const QString& vehicleId, const QString& id) {
    return stateOf(vehicleId)->extra.pendingPhoto.contains(id);
}

QStringList DocumentRepo::queuedPhotos(const QString& vehicleId) { return stateOf(vehicleId)->extra.pendingPhoto.items(); }

rt::Task<void> DocumentRepo::photoSettled(QString vehicleId, QString id) {
    co_await afterReading(vehicleId);
    auto s = stateOf(vehicleId);
    // An id that is not queued ends here, so settling a photo twice costs no second write.
    if (!s->extra.pendingPhoto.remove(id)) co_return;
    co_await persist(vehicleId, s);
}

rt::Task<void> DocumentRepo::photoRefused(QString vehicleId, QString id, QString reason) {
    co_await afterReading(vehicleId);
    auto s = stateOf(vehicleId);
    // Leaving the queue and recording the reason share one persist with no suspension between
    // them, so the move is not stored half done.
    s->extra.pendingPhoto.remove(id);
    s->extra.refusedPhoto.put(id, reason);
    co_await persist(vehicleId, s);
}

std::optional<QString> DocumentRepo::refusedPhoto(const QString& vehicleId, const QString& id) {
    const QString* why = std::as_const(stateOf(vehicleId)->extra.refusedPhoto).find(id);
    // Returns a copy, so the caller holds no pointer into state that a later change may move or
    // erase.
    return why ? std::optional<QString>(*why) : std::nullopt;
}

rt::Task<void> DocumentRepo::clearRefusedPhoto(QString vehicleId, QString id) {
    co_await afterReading(vehicleId);
    auto s = stateOf(vehicleId);
    if (!s->extra.refusedPhoto.remove(id)) co_return;
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<void> DocumentRepo::setPhoto(QString vehicleId, QString id, std::optional<QString> sha256) {
    co_await afterReading(vehicleId);
    auto s = stateOf(vehicleId);
    const CarDocument* d = std::as_const(s->entries).find(id);
    // The document may have been removed during the wait; putting it now would bring it back.
    if (!d) co_return;
    // withPhoto builds a full copy before put replaces the entry that d points to. Nothing here
    // queues the document for upload.
    s->entries.put(id, d->withPhoto(std::move(sha256)));
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<std::optional<QString>> DocumentRepo::uploadPhoto(ApiClient& client, QString vehicleId, QString id,
                                                           QByteArray bytes) {
    const QString path = carlogPath(vehicleId, u"documents"_s, id) + u"/photo"_s;
    const rt::Json reply = co_await client.upload(path, std::move(bytes), u"document.jpg"_s, u"photo"_s);
    std::optional<QString> hash;
    // A reply without a photo object gives no hash but is not an error. A failed upload is not
    // caught here and reaches the caller.
    if (const rt::Json& p = jField(reply, "photo"); p.is_object()) hash = jText(jField(p, "sha256"));
    co_return hash;
}

}  // namespace mer
