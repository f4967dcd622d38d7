#pragma once
// Usage metering: how often each main section of the program is opened, per
// local day, kept in the key-value store and uploaded to the service.
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <map>
#include <optional>

namespace mer {

class KvStore;

// Day text ("2025-03-01", local) -> section name -> count.
using UsageDays = std::map<QString, std::map<QString, qint64>>;

class UsageMeter {
public:
    static constexpr const char* kDaysKey = "usage.days";
    static constexpr const char* kSentKey = "usage.sent";
    static constexpr const char* kOffKey = "usage.off";
    static constexpr int kMaxDays = 14;

    // Uploads one body; fails with ApiException or NetworkException.
    using Send = std::function<rt::Task<void>(rt::Json body)>;

    // `platform` is the platform tag; a car-screen edition ("car_...") never
    // meters. `changed` is called after setOn.
    UsageMeter(KvStore& kv, rt::Clock& clock, const QString& platform, std::function<void()> changed = {});

    // The 55 section names that are counted.
    static const QStringList& sections();
    static bool isSection(QStringView name);

    bool enabled() const { return enabled_; }
    // Enabled, and not turned off by the user.
    bool on() const;
    // Off also deletes the stored counts; on starts from empty counts.
    rt::Task<void> setOn(bool on);
    // The stored counts.
    UsageDays days() const;
    // Counts one opening of `section` today. Unknown names and "off" count nothing.
    rt::Task<void> open(QString section);
    // Uploads the stored counts when anything changed since the last upload;
    // true when something was uploaded. Refused as malformed or forbidden
    // (400, 403, 422): the counts are dropped. Other failures keep them.
    rt::Task<bool> flush(Send send);

private:
    struct Writing;
    rt::Task<void> writeDays(const UsageDays& days);

    KvStore& kv_;
    rt::Clock& clock_;
    bool enabled_;
    std::function<void()> changed_;
    // While writes of this meter are in flight, the values it is writing: a
    // store may answer reads with the old value until a write completes, and
    // two openings in quick succession must not lose a count.
    int writes_ = 0;
    std::optional<UsageDays> daysMirror_;
    std::optional<bool> offMirror_;
};

// What one screen element remembers for metering: the last section it
// reported, so that rebuilding a screen does not count again.
class UsageSlot {
public:
    // True when `section` differs from the last one reported (and remembers it).
    bool changeTo(const QString& section);
    const std::optional<QString>& last() const { return last_; }

private:
    std::optional<QString> last_;
};

// The core of a screen's report: counts `section` with `meter` (when there is
// one) unless the element's slot already reported it. Returns at once and
// never fails; the count is written in the background.
void usageOpen(UsageSlot& slot, UsageMeter* meter, const QString& section);

}  // namespace mer
