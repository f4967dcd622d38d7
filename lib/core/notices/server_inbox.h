#pragma once
// The server inbox: the service's messages for the signed-in user turned into
// local notices, at most three at a time, remembering how far it got.
#include "lib/core/base/json_view.h"
#include "runtime/clock.h"
#include "runtime/http_client.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

class KvStore;
class NoticeScheduler;

struct InboxMessage {
    qint64 id = 0;
    QString type;                      // empty when the message has none
    QString title;
    QString body;                      // empty when the message has none
    std::optional<QString> vehicleId;  // "data"."vehicleId"
    bool delivered = false;            // already reached the device by push

    // The messages of a reply {"data": [...]}, in list order; items without an
    // integer "id" or a text "title" are skipped. Any other reply gives none.
    static std::vector<InboxMessage> parse(JsonView reply);
    bool operator==(const InboxMessage&) const = default;
};

struct InboxStep {
    std::vector<InboxMessage> show;  // ascending by id, at most three
    qint64 highest = 0;              // the new "inbox.lastShown"
};

class ServerInbox {
public:
    static constexpr const char* kLastShownKey = "inbox.lastShown";
    static constexpr int kMaxShown = 3;
    static constexpr std::chrono::seconds kBackgroundWait{20};

    // Which messages to show after `lastShown` (none on the first delivery,
    // when it is absent), and the new highest id.
    static InboxStep advance(const std::vector<InboxMessage>& messages, std::optional<qint64> lastShown, bool pushOn);
    // Shows the new messages of a decoded reply with `scheduler` and records
    // the highest id; answers how many were shown.
    static rt::Task<int> deliver(rt::Json reply, KvStore& kv, NoticeScheduler& scheduler, rt::Instant now);
    // Where a tap on the message's notice leads.
    static QString payloadOf(const InboxMessage& message);
    // The check run by the platform's background scheduler while the program
    // is closed: fetches the messages with the stored address and sign-in and
    // delivers them. Never fails; any problem answers 0.
    static rt::Task<int> checkInBackground(KvStore& kv, NoticeScheduler& scheduler, rt::HttpClient& http,
                                           rt::Clock& clock);
};

}  // namespace mer
