/*
 * Turns notice keys into stable numeric ids and provides a scheduler that records notices in
 * memory instead of handing them to the system. A permission request is granted at once, and the
 * answer goes to the store, if there is one, for the next start to read. Shown notices pile up in
 * a list, while each new plan replaces the previous one whole.
 */
#include "lib/core/notices/notice_scheduler.h"

#include "lib/core/storage/kv_store.h"

#include <cstdint>
#include <utility>

namespace mer {

int noticeId(QStringView key) {
    std::uint32_t h = 0x811c9dc5u;
    for (QChar c : key) {
        h ^= std::uint32_t(c.unicode());
        h *= 16777619u;
    }
    // Clearing the top bit keeps the id from going negative as an int: an empty key gives
    // 0x811c9dc5 & 0x7fffffff = 0x011c9dc5.
    return int(h & 0x7fffffffu);
}

SilentNoticeScheduler::SilentNoticeScheduler(KvStore& store) : store_(&store) {
    allowed_ = store_->getString(QString::fromLatin1(kAllowedKey)) == QStringLiteral("1");
}

SilentNoticeScheduler::SilentNoticeScheduler(InMemory) : store_(nullptr) {}

SilentNoticeScheduler SilentNoticeScheduler::memoryOnly() { return SilentNoticeScheduler(InMemory{}); }

rt::Task<bool> SilentNoticeScheduler::allowed() {
    // Reminders turned on earlier (also before the answer was kept) count as
    // allowed: this scheduler grants whenever it is asked.
    if (!allowed_ && store_ && store_->getString(QString::fromLatin1(kRemindersOnKey)) == QStringLiteral("1")) allowed_ = true;
    co_return allowed_;
}

rt::Task<bool> SilentNoticeScheduler::askPermission() {
    ++requests_;
    const bool wasAllowed = allowed_;
    allowed_ = true;
    // allowed_ is already true while this write is awaited, so a caller asking meanwhile sees the
    // grant.
    if (store_ && !wasAllowed) co_await store_->setString(QString::fromLatin1(kAllowedKey), QStringLiteral("1"));
    co_return true;
}

rt::Task<void> SilentNoticeScheduler::showNow(ScheduledNotice notice) {
    shown_.push_back(std::move(notice));
    co_return;
}

rt::Task<int> SilentNoticeScheduler::replaceAll(std::vector<ScheduledNotice> notices) {
    planned_ = std::move(notices);
    co_return int(planned_.size());
}

rt::Task<void> SilentNoticeScheduler::openSystemSettings() { co_return; }

rt::Task<std::optional<QString>> SilentNoticeScheduler::launchPayload() { co_return std::nullopt; }

std::unique_ptr<NoticeScheduler> createNoticeScheduler(KvStore& store) {
    return std::make_unique<SilentNoticeScheduler>(store);
}

}  // namespace mer
