#pragma once
// Community placement fixes: the corrections the service publishes for parts
// that sit elsewhere on some cars (or are missing), kept in the key-value
// store so that they apply offline and from the first map of the next start,
// and the report a user sends when the map places a part wrongly.
//
//   WiringFixSync::fromKv(kv);                        // once per run, cheap after
//   co_await WiringFixSync::refresh(api, kv, clock);  // at most every 30 minutes
//   co_await sendWiringFix(api, desk, run, atShop, car, note, part, photo, from, to, zone);
#include "lib/core/records/garage.h"
#include "lib/core/records/workshop_links.h"
#include "lib/core/service/authed_run.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/wiring/wiring_book.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace rt {
class Clock;
}

namespace mer {
class ApiClient;
class KvStore;
}  // namespace mer

namespace mer::wiring {

class WiringFixSync {
public:
    // Store keys: the last installed reply as received, and its entity tag.
    static const QString kBodyKey;
    static const QString kTagKey;

    // Decodes a published fixes body and puts its fixes in force; false (and
    // the fixes in force stay) for no text, text that is not JSON, or a
    // "fixes" member that is not a list. Fix objects that do not read are
    // skipped; a body that is not an object counts as no fixes.
    static bool use(const std::optional<QString>& text);
    // Puts the stored fixes in force; only the first call of a run acts.
    static void fromKv(const KvStore& store);
    // Downloads the published fixes when the last attempt is 30 minutes or
    // more ago; true when new fixes were installed (and stored). Service and
    // network failures answer false and change nothing stored.
    static rt::Task<bool> refresh(ApiClient& client, KvStore& store, rt::Clock& clock);

    // Forgets the run's flag and last attempt (tests start a new "run").
    static void resetForTests();
};

// The report body, members in the order the service reads them.
rt::Json wiringFixBody(const WiringCar& car, const QString& note, const QString& part,
                       const std::optional<QByteArray>& photo, std::optional<qint64> yearFrom,
                       std::optional<qint64> yearTo, const std::optional<QString>& zone);

// Sends a placement report through the signed-call runner: to the workshop's
// address when the app works at an open workshop (`atShop`), else to the
// user's; the workshop's report is handed to the desk's offline layer `desk`.
// A zone reports the part moved there; none reports it absent.
// Service and network failures reach the caller.
rt::Task<void> sendWiringFix(ApiClient& api, DeskEntry& desk, AuthedRun run, bool atShop, WiringCar car, QString note, QString part,
                             std::optional<QByteArray> photo, std::optional<qint64> yearFrom,
                             std::optional<qint64> yearTo, std::optional<QString> zone);

// Whether the user may send reports: a signed-in user who is not a guest;
// at an open workshop (`place` is the open workshop while `atShop`) only
// with the workshop's "work" right.
bool wiringMayFix(const std::optional<UserInfo>& user, bool atShop, const std::optional<MyPlace>& place);

}  // namespace mer::wiring
