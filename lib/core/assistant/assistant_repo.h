#pragma once
// The assistant's data layer: talks to the assistant endpoints, keeps the
// access and daily quota, each car's latest review, the urgent findings
// already announced, the time of the last review request, the owner's votes
// and the offline answer pack. It never notifies: the controller owns it,
// wraps its signed calls in its authenticated wrapper and notifies after.
#include "lib/core/assistant/ai_records.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace rt {
class Clock;
}

namespace mer {

class ApiClient;
class BlobStore;
class KvStore;

struct AiAsked {
    QString stamp;  // the review stamp the request was made for
    rt::Instant at;
};

struct LampReading {
    QStringList lights;  // in the order the service gave them
    bool sure = false;
};

struct GuideAnswer {
    bool approved = false;
    std::optional<qint64> caseId;  // none for a walk from the answer pack
    GuideWalk walk;
};

class AssistantRepo {
public:
    static constexpr const char* kAccess = "ai.access";
    static constexpr const char* kVotes = "ai.votes";
    static constexpr const char* kPack = "ai.pack";
    static constexpr const char* kPackBlob = "ai-pack";
    // Stored lists and maps keep at most this many entries.
    static constexpr int kMaxKept = 200;
    // A stored pack in the same language is fresh this long.
    static constexpr rt::Micros kPackFresh = std::chrono::hours(12);

    // `api`, `kv` and `clock` must outlive the repository.
    AssistantRepo(ApiClient& api, KvStore& kv, rt::Clock& clock);
    AssistantRepo(const AssistantRepo&) = delete;
    AssistantRepo& operator=(const AssistantRepo&) = delete;

    const AiAccess& access() const { return access_; }
    const AnswerPack& pack() const { return pack_; }

    static QString reviewKey(const QString& vehicleId) { return QStringLiteral("ai.review.") + vehicleId; }
    static QString notifiedKey(const QString& vehicleId) { return QStringLiteral("ai.notified.") + vehicleId; }
    static QString askedKey(const QString& vehicleId) { return QStringLiteral("ai.asked.") + vehicleId; }

    // Reads the stored access (the default when missing or unreadable).
    AiAccess load();
    // Reads the stored pack when one is recorded as stored.
    rt::Task<void> loadPack(BlobStore& blobs);
    // GET /me/ai; keeps and stores the access.
    rt::Task<AiAccess> refreshAccess();
    // GET /ai/pack unless the stored pack is in this language and under 12 hours old.
    rt::Task<void> refreshPack(BlobStore& blobs, QString locale);
    // Forgets the pack at once; clears the stored one only when one is stored.
    rt::Task<void> dropPack(BlobStore& blobs);
    // POST /vehicles/<id>/ai/review with the car summary ("force" and "deep"
    // added only when set); keeps a readable review and the quota figures.
    rt::Task<std::optional<AiReview>> requestReview(QString vehicleId, rt::Json summary, bool force = false,
                                                    bool deep = false);
    std::optional<AiReview> review(const QString& vehicleId) const;
    // The urgent findings of the review not announced before; remembers them
    // (the last 200 identities per car).
    rt::Task<std::vector<AiFinding>> takeNewUrgent(QString vehicleId, AiReview review);
    std::optional<AiAsked> asked(const QString& vehicleId) const;
    rt::Task<void> keepAsked(QString vehicleId, QString stamp, rt::Instant time);
    // Multipart POST /vehicles/<id>/ai/lamps of a dashboard photo.
    rt::Task<LampReading> lamps(QString vehicleId, QByteArray photo);
    // A walk for a symptom: from the answer pack when it holds one, else from
    // the service (ApiException 502 "ai_failed" when its walk is unreadable).
    rt::Task<GuideAnswer> guide(QString vehicleId, QString symptom, QString engine);
    // Applies the quota figures of a counted reply ("used" and "limit" both integers).
    void took(const rt::Json& reply);
    // POST /ai/cases/<id>/vote, then records the vote (the last 200 cases).
    rt::Task<void> vote(qint64 caseId, bool helpful);
    std::optional<bool> voted(qint64 caseId) const;
    // Forgets a car's review, announced findings and last request.
    rt::Task<void> drop(QString vehicleId);
    // Sign-out: the default access; the stored access and votes go.
    rt::Task<void> clear();

private:
    rt::Task<void> storeAccess();

    ApiClient* api_;
    KvStore* kv_;
    rt::Clock* clock_;
    AiAccess access_;
    AnswerPack pack_;
    rt::Liveness live_;
};

}  // namespace mer
