/*
 * Calls the assistant's service endpoints and keeps what comes back: small records in the
 * key-value store, the answer pack's text in the blob store. Two members hold the working state,
 * access_ and pack_: load and loadPack fill them from storage, refreshAccess and refreshPack from
 * the service. Replies that carry quota counts also update access_. Each method that calls the
 * service first awaits rt::ownedBy with the token of live_.
 */
#include "lib/core/assistant/assistant_repo.h"

#include "lib/core/base/json_read.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/time.h"

#include <QSet>
#include <utility>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace assistant_repo_impl {

QString aiKey(const char* k) { return QString::fromLatin1(k); }

// Only the id goes through pathSegment. The tail is appended as it stands, so it must be a
// finished path that begins with a slash.
QString aiVehiclePath(const QString& vehicleId, const char* tail) {
    return u"/vehicles/"_s + pathSegment(vehicleId) + QLatin1String(tail);
}

// "used" and "limit" of a counted reply, when both are JSON integers.
std::optional<std::pair<qint64, qint64>> aiQuotaOf(const rt::Json& reply) {
    const auto used = jExactInt(jField(reply, "used"));
    const auto limit = jExactInt(jField(reply, "limit"));
    // Both counts or neither, so a new "used" is never paired with an old limit.
    if (!used || !limit) return std::nullopt;
    return std::make_pair(*used, *limit);
}

}  // namespace assistant_repo_impl

using namespace assistant_repo_impl;

// Keeps plain pointers to all three, so they must outlive this object.
AssistantRepo::AssistantRepo(ApiClient& api, KvStore& kv, rt::Clock& clock) : api_(&api), kv_(&kv), clock_(&clock) {}

AiAccess AssistantRepo::load() {
    // A missing entry becomes a null value, which AiAccess::fromJson turns into the default
    // access.
    access_ = AiAccess::fromJson(kv_->getJson(aiKey(kAccess)).value_or(rt::Json()));
    return access_;
}

rt::Task<void> AssistantRepo::storeAccess() {
    co_await kv_->setJson(aiKey(kAccess), access_.toJson());
}

rt::Task<void> AssistantRepo::loadPack(BlobStore& blobs) {
    co_await rt::ownedBy(live_.token());
    const std::optional<rt::Json> stored = kv_->getJson(aiKey(kPack));
    // The record decides whether the blob counts: without it the pack text is not even read,
    // whatever the blob still holds.
    if (!stored || !stored->is_object()) co_return;
    const std::optional<QByteArray> bytes = co_await blobs.read(aiKey(kPackBlob));
    if (!bytes) co_return;
    pack_ = AnswerPack::parse(QString::fromUtf8(*bytes));  // malformed sequences become U+FFFD
}

rt::Task<AiAccess> AssistantRepo::refreshAccess() {
    co_await rt::ownedBy(live_.token());
    const rt::Json reply = co_await api_->call("GET", u"/me/ai"_s);
    const AiAccess access = AiAccess::fromJson(reply);
    access_ = access;
    co_await storeAccess();
    co_return access;
}

rt::Task<void> AssistantRepo::refreshPack(BlobStore& blobs, QString locale) {
    co_await rt::ownedBy(live_.token());
    const std::optional<rt::Json> stored = kv_->getJson(aiKey(kPack));
    if (stored && stored->is_object()) {
        const auto at = jTime(jField(*stored, "at"));
        const bool sameLocale = jText(*stored, "locale") == locale;
        // A time in the future counts as fresh.
        if (sameLocale && at && clock_->now() - *at < kPackFresh) co_return;
    }
    const rt::Json reply = co_await api_->call("GET", u"/ai/pack"_s);
    const QString text = rt::dumpJsonText(reply);
    // The text is written before the record that vouches for it. If the work stops between the
    // two, the old record or none remains, and a later refresh fetches again instead of taking an
    // unfinished update for fresh. The pack in memory is replaced last.
    co_await blobs.write(aiKey(kPackBlob), text.toUtf8());
    rt::Json record = rt::Json::object();
    record["at"] = rt::fromQString(rt::isoUtc(clock_->now()));
    record["locale"] = rt::fromQString(locale);
    co_await kv_->setJson(aiKey(kPack), record);
    pack_ = AnswerPack::parse(text);
}

rt::Task<void> AssistantRepo::dropPack(BlobStore& blobs) {
    co_await rt::ownedBy(live_.token());
    pack_ = AnswerPack();
    // Without a record there is nothing to undo in storage, so repeated calls write nothing.
    if (!kv_->getString(aiKey(kPack))) co_return;
    // The record goes first: from then on loadPack ignores the blob, even if emptying it does not
    // happen.
    co_await kv_->remove(aiKey(kPack));
    co_await blobs.write(aiKey(kPackBlob), QByteArray());
}

rt::Task<std::optional<AiReview>> AssistantRepo::requestReview(QString vehicleId, rt::Json summary, bool force,
                                                               bool deep) {
    co_await rt::ownedBy(live_.token());
    // A summary that is not an object is replaced by an empty one, so that the flags below can be
    // added as members. They are sent only when true.
    rt::Json body = summary.is_object() ? std::move(summary) : rt::Json::object();
    if (force) body["force"] = true;
    if (deep) body["deep"] = true;
    const rt::Json reply = co_await api_->call("POST", aiVehiclePath(vehicleId, "/ai/review"), std::move(body));
    std::optional<AiReview> review = AiReview::tryParse(reply);
    if (review) {
        // The whole reply is stored, not just its "review" part, so that review() can run the same
        // parser and find the fields beside it. An unreadable reply leaves the earlier stored
        // review in place.
        co_await kv_->setString(reviewKey(vehicleId), rt::dumpJsonText(reply));
    }
    // Independent of the review: the counts are taken over even when the review could not be read.
    if (const auto quota = aiQuotaOf(reply)) {
        access_ = access_.withUsed(quota->first, quota->second);
        co_await storeAccess();
    }
    co_return review;
}

std::optional<AiReview> AssistantRepo::review(const QString& vehicleId) const {
    const std::optional<rt::Json> stored = kv_->getJson(reviewKey(vehicleId));
    if (!stored) return std::nullopt;
    return AiReview::tryParse(*stored);
}

rt::Task<std::vector<AiFinding>> AssistantRepo::takeNewUrgent(QString vehicleId, AiReview review) {
    const QString k = notifiedKey(vehicleId);
    QStringList seen;
    if (const std::optional<rt::Json> stored = kv_->getJson(k); stored && stored->is_array())
        seen = jStrList(*stored);
    // Findings are compared by priority and title only. A changed detail does not announce a
    // finding again, but a finding that rises to "high" is new.
    const QSet<QString> known(seen.begin(), seen.end());
    std::vector<AiFinding> fresh;
    for (const AiFinding& f : review.urgent()) {
        const QString id = f.identity();
        if (known.contains(id)) continue;
        fresh.push_back(f);
        seen.append(id);
    }
    if (fresh.empty()) co_return fresh;
    // New identities are appended at the end, so the cut removes the oldest: three over the limit
    // drops the first three. A finding forgotten this way may be announced again.
    if (seen.size() > kMaxKept) seen = seen.mid(seen.size() - kMaxKept);
    rt::Json list = rt::Json::array();
    for (const QString& s : seen) list.push_back(rt::fromQString(s));
    // Stored before the findings are handed out, so the caller receives only findings that are
    // already remembered.
    co_await kv_->setJson(k, list);
    co_return fresh;
}

std::optional<AiAsked> AssistantRepo::asked(const QString& vehicleId) const {
    const std::optional<rt::Json> stored = kv_->getJson(askedKey(vehicleId));
    if (!stored || !stored->is_object()) return std::nullopt;
    std::optional<QString> of = jText(*stored, "of");
    const auto at = jTime(jField(*stored, "at"));
    // Both parts are needed; a record with only one of them reads as never asked.
    if (!of || !at) return std::nullopt;
    return AiAsked{std::move(*of), *at};
}

rt::Task<void> AssistantRepo::keepAsked(QString vehicleId, QString stamp, rt::Instant time) {
    rt::Json record = rt::Json::object();
    record["of"] = rt::fromQString(stamp);
    record["at"] = rt::fromQString(rt::isoUtc(time));
    co_await kv_->setJson(askedKey(vehicleId), record);
}

rt::Task<LampReading> AssistantRepo::lamps(QString vehicleId, QByteArray photo) {
    co_await rt::ownedBy(live_.token());
    const rt::Json reply =
        co_await api_->upload(aiVehiclePath(vehicleId, "/ai/lamps"), std::move(photo), u"cluster.jpg"_s, u"photo"_s);
    LampReading out;
    out.lights = jStrList(jField(reply, "lights"));
    out.sure = jFlag(reply, "sure");
    // Updates the access in memory only; storeAccess is what writes it to storage.
    took(reply);
    co_return out;
}

rt::Task<GuideAnswer> AssistantRepo::guide(QString vehicleId, QString symptom, QString engine) {
    co_await rt::ownedBy(live_.token());
    // A kept walk answers without a service call and leaves the quota alone. The pointer leads
    // into pack_, which other methods replace, so the guide is copied out before anything is
    // awaited.
    if (const KeptAnswer* kept = pack_.walk(symptom, engine))
        co_return GuideAnswer{kept->approved, std::nullopt, *kept->guide};
    rt::Json body = rt::Json::object();
    body["symptom"] = rt::fromQString(symptom);
    const rt::Json reply = co_await api_->call("POST", aiVehiclePath(vehicleId, "/ai/guide"), std::move(body));
    // Taken before the guide is checked, so the counts hold even when the guide turns out
    // unreadable and the next step throws.
    took(reply);
    std::optional<GuideWalk> walk = GuideWalk::tryParse(jField(reply, "guide"));
    if (!walk) throw ApiException(502, u"ai_failed"_s, u"unreadable guide"_s);
    co_return GuideAnswer{jFlag(reply, "approved"), jExactInt(jField(reply, "caseId")),
                          std::move(*walk)};
}

// A reply without both counts leaves access_ as it was.
void AssistantRepo::took(const rt::Json& reply) {
    if (!reply.is_object()) return;
    if (const auto quota = aiQuotaOf(reply)) access_ = access_.withUsed(quota->first, quota->second);
}

rt::Task<void> AssistantRepo::vote(qint64 caseId, bool helpful) {
    co_await rt::ownedBy(live_.token());
    rt::Json body = rt::Json::object();
    body["helpful"] = helpful;
    co_await api_->call("POST", u"/ai/cases/"_s + pathSegment(caseId) + u"/vote"_s, std::move(body));
    // Read after the service call has returned, so votes stored while it was waiting are included.
    // A call that throws records no vote.
    rt::Json votes = kv_->getJson(aiKey(kVotes)).value_or(rt::Json::object());
    if (!votes.is_object()) votes = rt::Json::object();
    votes[QString::number(caseId).toStdString()] = helpful;  // a case voted before keeps its place
    if (votes.size() > std::size_t(kMaxKept)) {
        rt::Json kept = rt::Json::object();
        // Removes from the front, where the earliest votes stand: two over the limit means the
        // loop passes two members and copies the rest in order.
        std::size_t skip = votes.size() - std::size_t(kMaxKept);
        for (auto it = votes.begin(); it != votes.end(); ++it) {
            if (skip > 0) {
                --skip;
                continue;
            }
            kept[it.key()] = it.value();
        }
        votes = std::move(kept);
    }
    co_await kv_->setJson(aiKey(kVotes), votes);
}

std::optional<bool> AssistantRepo::voted(qint64 caseId) const {
    const std::optional<rt::Json> votes = kv_->getJson(aiKey(kVotes));
    if (!votes || !votes->is_object()) return std::nullopt;
    // Uses the same decimal text as vote() for the key, so case 42 is found under "42".
    return jBool(jField(*votes, QString::number(caseId).toStdString()));
}

rt::Task<void> AssistantRepo::drop(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    KvStore* kv = kv_;
    // Covers just the entries kept per vehicle. Votes are kept by case id and are not touched.
    for (const QString& k : {reviewKey(vehicleId), notifiedKey(vehicleId), askedKey(vehicleId)}) {
        co_await kv->remove(k);
    }
}

// Resets access and votes only. The pack has its own dropPack, and the entries of a vehicle go
// through drop.
rt::Task<void> AssistantRepo::clear() {
    co_await rt::ownedBy(live_.token());
    access_ = AiAccess();
    co_await kv_->remove(aiKey(kAccess));
    co_await kv_->remove(aiKey(kVotes));
}

}  // namespace mer
