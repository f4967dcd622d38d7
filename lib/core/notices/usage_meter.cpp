/*
 * Counts section openings per local day in the key-value store and uploads them to the service. A
 * screen's report passes through its slot, which drops repeats, and then adds one to today's count
 * in the background. flush sends all stored days in one body, then drops the finished ones and
 * keeps today's, which can still grow; a record of what was last sent for today lets it skip an
 * unchanged upload. Writes of the counts and of the off switch run under a guard, and while one is
 * in flight reads are answered from mirrors in memory instead of the store.
 */
#include "lib/core/notices/usage_meter.h"

#include "lib/core/service/api_errors.h"
#include "lib/core/base/json_view.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <QSet>
#include <exception>
#include <limits>
#include <string>
#include <utility>

namespace mer {

namespace usage_meter_impl {

QString key(const char* k) { return QString::fromLatin1(k); }

// Section name -> count, keeping only text keys with integer counts.
std::map<QString, qint64> readCounts(JsonView object) {
    std::map<QString, qint64> out;
    object.eachMember([&](const QString& section, JsonView count) {
        if (auto n = count.exactInt()) out[section] = *n;
    });
    return out;
}

rt::Json countsJson(const std::map<QString, qint64>& counts) {
    rt::Json o = rt::Json::object();
    for (const auto& [section, count] : counts) o[rt::toUtf8(section)] = count;
    return o;
}

rt::Json daysJson(const UsageDays& days) {
    rt::Json o = rt::Json::object();
    for (const auto& [day, counts] : days) o[rt::toUtf8(day)] = countsJson(counts);
    return o;
}

// "usage.sent" holds exactly these counts.
bool sentEquals(const std::optional<rt::Json>& sent, const std::map<QString, qint64>& counts) {
    // The size test catches sections that only the sent record has: {a: 2, b: 1} against {a: 2}
    // fails here, although the loop below would find every count it looks for.
    if (!sent || !sent->is_object() || sent->size() != counts.size()) return false;
    for (const auto& [section, count] : counts) {
        auto it = sent->find(rt::toUtf8(section));
        if (it == sent->end()) return false;
        const auto n = jExactInt(*it);
        if (!n || *n != count) return false;
    }
    return true;
}

// section is taken by value so that it lives in this coroutine's frame after usageOpen has
// returned. The meter is a bare pointer and must outlive the spawned task.
rt::Task<void> countQuietly(UsageMeter* meter, QString section) {
    try {
        co_await meter->open(std::move(section));
    } catch (...) {
        // Counting never troubles a screen.
    }
}

}  // namespace usage_meter_impl

const QStringList& UsageMeter::sections() {
    static const QStringList names = {
        // owner sections
        QStringLiteral("owner.home"), QStringLiteral("owner.log"), QStringLiteral("owner.centers"),
        QStringLiteral("owner.codes"), QStringLiteral("owner.settings"), QStringLiteral("owner.obd"),
        QStringLiteral("owner.faults"), QStringLiteral("owner.live"), QStringLiteral("owner.monitor"),
        QStringLiteral("owner.buyer"), QStringLiteral("owner.wiring"), QStringLiteral("owner.circuits"),
        QStringLiteral("owner.car_diagrams"), QStringLiteral("owner.assistant"), QStringLiteral("owner.ai_ask"),
        QStringLiteral("owner.car_history"), QStringLiteral("owner.vin"), QStringLiteral("owner.documents"),
        QStringLiteral("owner.checkpoint"), QStringLiteral("owner.records"), QStringLiteral("owner.expenses"),
        QStringLiteral("owner.tank"), QStringLiteral("owner.finance"), QStringLiteral("owner.reminders"),
        QStringLiteral("owner.work"), QStringLiteral("owner.prices"), QStringLiteral("owner.store"),
        QStringLiteral("owner.workshops"), QStringLiteral("owner.my_shops"), QStringLiteral("owner.dashcam"),
        QStringLiteral("owner.walkie"), QStringLiteral("owner.trips"), QStringLiteral("owner.parking"),
        QStringLiteral("owner.fines"), QStringLiteral("owner.travel"), QStringLiteral("owner.loan"),
        QStringLiteral("owner.battery"), QStringLiteral("owner.tyres"), QStringLiteral("owner.emergency"),
        QStringLiteral("owner.accident"), QStringLiteral("owner.passport"), QStringLiteral("owner.notifications"),
        QStringLiteral("owner.training"), QStringLiteral("owner.ideas"), QStringLiteral("owner.account"),
        // workshop desk sections
        QStringLiteral("desk.home"), QStringLiteral("desk.cases"), QStringLiteral("desk.people"),
        QStringLiteral("desk.jobs"), QStringLiteral("desk.more"), QStringLiteral("desk.job"),
        QStringLiteral("desk.stock"), QStringLiteral("desk.cash"), QStringLiteral("desk.mail"),
        QStringLiteral("desk.reports")};
    return names;
}

bool UsageMeter::isSection(QStringView name) {
    static const QSet<QString> set(sections().begin(), sections().end());
    return set.contains(name.toString());
}

UsageMeter::UsageMeter(KvStore& kv, rt::Clock& clock, const QString& platform, std::function<void()> changed)
    : kv_(kv), clock_(clock), enabled_(!platform.startsWith(QStringLiteral("car_"))), changed_(std::move(changed)) {}

bool UsageMeter::on() const {
    if (!enabled_) return false;
    // The mirror holds "off", hence the negation. In the store only the exact text "1" means off;
    // a missing key means on.
    if (offMirror_) return !*offMirror_;
    return kv_.getString(usage_meter_impl::key(kOffKey)) != QStringLiteral("1");
}

UsageDays UsageMeter::days() const {
    if (daysMirror_) return *daysMirror_;
    UsageDays out;
    const std::optional<rt::Json> stored = kv_.getJson(usage_meter_impl::key(kDaysKey));
    if (!stored) return out;
    JsonView(*stored).eachMember([&](const QString& day, JsonView counts) {
        // A day whose value is not an object is left out, and the other days are still read.
        if (counts.isObject()) out[day] = usage_meter_impl::readCounts(counts);
    });
    return out;
}

// Counts the meter's writes in flight; when the last one ends the store
// answers for itself again.
struct UsageMeter::Writing {
    UsageMeter& m;
    explicit Writing(UsageMeter& meter) : m(meter) { ++m.writes_; }
    // Runs when the coroutine frame lets go of the guard, also after a write that threw. Two
    // overlapping openings take writes_ through 1, 2, 1, 0: the second reads the first's count
    // from the mirror and adds to it, and only at 0 are the mirrors dropped.
    ~Writing() {
        if (--m.writes_ == 0) {
            m.daysMirror_.reset();
            m.offMirror_.reset();
        }
    }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;
};

rt::Task<void> UsageMeter::writeDays(const UsageDays& days) {
    const Writing writing(*this);
    // Set before the first suspension, so an opening that starts during the write builds on these
    // counts.
    daysMirror_ = days;
    co_await kv_.setJson(usage_meter_impl::key(kDaysKey), usage_meter_impl::daysJson(days));
}

rt::Task<void> UsageMeter::setOn(bool on) {
    using usage_meter_impl::key;
    const Writing writing(*this);
    if (on) {
        offMirror_ = false;
        co_await kv_.remove(key(kOffKey));
    } else {
        offMirror_ = true;
        daysMirror_ = UsageDays{};
        // The switch is stored before the counts are removed, so a failure in between still leaves
        // metering off.
        co_await kv_.setString(key(kOffKey), QStringLiteral("1"));
        co_await kv_.remove(key(kDaysKey));
        co_await kv_.remove(key(kSentKey));
    }
    // The guard is still alive here, so a callback that asks on() gets the new value from the
    // mirror. A write that throws skips the callback.
    if (changed_) changed_();
}

rt::Task<void> UsageMeter::open(QString section) {
    if (!on() || !isSection(section)) co_return;
    UsageDays all = days();
    // Day texts sort in date order, so begin() is the oldest day: with 14 days stored, the first
    // opening on a new day makes 15 and the oldest is erased.
    all[rt::localDay(clock_.now())][section] += 1;
    while (all.size() > std::size_t(kMaxDays)) all.erase(all.begin());
    co_await writeDays(all);
}

rt::Task<bool> UsageMeter::flush(Send send) {
    using namespace usage_meter_impl;
    if (!on()) co_return false;
    const UsageDays sending = days();
    if (sending.empty()) co_return false;
    const QString today = rt::localDay(clock_.now());
    const auto todayIt = sending.find(today);
    const std::map<QString, qint64> todayCounts = todayIt == sending.end() ? std::map<QString, qint64>{} : todayIt->second;
    // The sent record names no day. That suffices because a day's counts stay stored until they go
    // out as a finished day: the first opening after midnight makes two days, and the size test
    // then forces an upload.
    if (sending.size() == 1 && todayIt != sending.end() && sentEquals(kv_.getJson(key(kSentKey)), todayCounts))
        co_return false;

    rt::Json list = rt::Json::array();
    for (const auto& [day, counts] : sending) {
        rt::Json entry = rt::Json::object();
        entry["day"] = rt::toUtf8(day);
        entry["sections"] = countsJson(counts);
        list.push_back(std::move(entry));
    }
    rt::Json body = rt::Json::object();
    body["days"] = std::move(list);

    // The clean-up has to await the store, which C++ does not allow inside a catch block, so the
    // handler only sets this flag.
    bool drop = false;
    try {
        co_await send(std::move(body));
    } catch (const NetworkException&) {
        co_return false;
    } catch (const ApiException& e) {
        if (e.status() != 400 && e.status() != 403 && e.status() != 422) co_return false;
        drop = true;
    }
    if (drop) {
        // Refused as malformed or forbidden: sending it again would fail again.
        const Writing writing(*this);
        daysMirror_ = UsageDays{};
        co_await kv_.remove(key(kDaysKey));
        co_await kv_.remove(key(kSentKey));
        co_return false;
    }

    // Counts may have grown during the upload: re-read, then drop only the
    // finished days that went out.
    UsageDays after = days();
    // today was taken before the upload, so a day that ends meanwhile is kept and goes out again
    // as finished.
    for (const auto& [day, counts] : sending)
        if (day != today) after.erase(day);
    co_await writeDays(after);
    // Records the counts that were sent, not the re-read ones. If 3 openings went out and a fourth
    // came during the upload, 4 is stored against 3 sent, and the next flush uploads again.
    co_await kv_.setJson(key(kSentKey), countsJson(todayCounts));
    co_return true;
}

bool UsageSlot::changeTo(const QString& section) {
    // last_ starts without a value, which equals no text, so the first report always counts as a
    // change.
    if (last_ == section) return false;
    last_ = section;
    return true;
}

void usageOpen(UsageSlot& slot, UsageMeter* meter, const QString& section) {
    // The slot is updated even when there is no meter, so a section reported without one is not
    // counted later by the same element.
    if (!slot.changeTo(section) || !meter) return;
    rt::spawn(usage_meter_impl::countQuietly(meter, section));
}

}  // namespace mer
