#pragma once
// Local notices: the record of one notice, its id rule, and the scheduler
// every notice of the program goes through.
#include "runtime/instant.h"
#include "runtime/task.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

class KvStore;

// The id of a notice from its key: 32-bit FNV-1a over the key's UTF-16 code
// units, masked to 31 bits. The same key always gives the same id, so a
// re-planned notice replaces its earlier self.
int noticeId(QStringView key);

struct ScheduledNotice {
    int id = 0;          // 0 .. 2^31 - 1, noticeId of the notice's key
    rt::Instant at;      // when to show it; now for notices shown at once
    QString title;
    QString body;
    QString payload;     // handed to the notice router when tapped

    bool operator==(const ScheduledNotice&) const = default;
};

class NoticeScheduler {
public:
    virtual ~NoticeScheduler() = default;

    // Whether notices may be shown now.
    virtual rt::Task<bool> allowed() = 0;
    // Asks for permission to show notices; true when granted.
    virtual rt::Task<bool> askPermission() = 0;
    // Shows one notice at once.
    virtual rt::Task<void> showNow(ScheduledNotice notice) = 0;
    // Replaces every pending planned notice; answers how many of the list,
    // from its start, were accepted.
    virtual rt::Task<int> replaceAll(std::vector<ScheduledNotice> notices) = 0;
    // Opens the system's notification settings for the program.
    virtual rt::Task<void> openSystemSettings() = 0;
    // The payload of the notice whose tap started the program, if any.
    virtual rt::Task<std::optional<QString>> launchPayload() = 0;
};

// The desktop scheduler: accepts everything, shows nothing to the system and
// grants permission whenever asked. Over a store it keeps the granted answer
// under "notices.allowed", so a restart does not have to ask again, and it
// counts phone reminders switched on ("prefs.phoneReminders" is "1") as
// allowed; memoryOnly() keeps the answer for its own life only.
class SilentNoticeScheduler final : public NoticeScheduler {
public:
    static constexpr const char* kAllowedKey = "notices.allowed";
    static constexpr const char* kRemindersOnKey = "prefs.phoneReminders";

    // The store must outlive the scheduler.
    explicit SilentNoticeScheduler(KvStore& store);
    // A scheduler that keeps its answer in memory and reads no stored switch.
    static SilentNoticeScheduler memoryOnly();

    rt::Task<bool> allowed() override;
    rt::Task<bool> askPermission() override;
    rt::Task<void> showNow(ScheduledNotice notice) override;
    rt::Task<int> replaceAll(std::vector<ScheduledNotice> notices) override;
    rt::Task<void> openSystemSettings() override;
    rt::Task<std::optional<QString>> launchPayload() override;

    bool isAllowed() const { return allowed_; }
    int permissionRequests() const { return requests_; }
    const std::vector<ScheduledNotice>& shown() const { return shown_; }
    const std::vector<ScheduledNotice>& planned() const { return planned_; }

private:
    struct InMemory {};
    explicit SilentNoticeScheduler(InMemory);

    KvStore* store_;  // none for memoryOnly()
    bool allowed_ = false;
    int requests_ = 0;
    std::vector<ScheduledNotice> shown_;
    std::vector<ScheduledNotice> planned_;
};

// The scheduler of this build: a SilentNoticeScheduler keeping its answer in
// `store`, which must outlive it.
std::unique_ptr<NoticeScheduler> createNoticeScheduler(KvStore& store);

}  // namespace mer
