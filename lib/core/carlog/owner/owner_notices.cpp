// The phone notices of the owner features: re-planning the whole set, the
// consumption notice, the switch, the test notice and the server inbox.
#include "lib/core/assistant/assistant_repo.h"
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/carlog_stores.h"
#include "lib/core/carlog/figures/spend_report.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/diagnosis/scan_insights.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/core/notices/server_inbox.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <algorithm>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace {

// Local wall-clock time without a zone, to the millisecond.
QString ownerIsoLocal(rt::Instant t) {
    // Integer division cuts the microseconds off, it does not round: 123999 becomes ".123".
    const rt::DateTimeParts p = rt::localParts(t);
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour, p.minute, p.second,
                             p.micro / 1000);
}

}  // namespace

// Falls back to a fixed name while the host has no namer set.
QString OwnerFeatures::noticeChannel() const {
    const std::function<QString()> namer = host_.channelNamer();
    return namer ? namer() : u"Mervane"_s;
}

// Rebuilds the whole set on each run: stages that have come due are marked as shown, the notices
// are planned from the stores, both stage lists are saved, and the scheduler's set is replaced.
// Nothing happens until a writer is set, since the texts could not be made.
rt::Task<void> OwnerFeatures::replanNotices(bool clear) {
    const NoticeWriter writer = host_.noticeWriter();
    if (!writer) co_return;
    const bool on = host_.phoneReminders();
    // With the switch off, a run is needed only to empty the schedule: when the caller asks for
    // it, or when planned_ still holds notices.
    if (!on && !clear && planned_.empty()) co_return;
    co_await rt::ownedBy(live_.token());
    KvStore& kv = host_.kv();
    const rt::Instant now = host_.clock().now();

    // An estimated notice can move to another date as new data comes in. The list of shown stages
    // keeps one that has already come due from being planned again under its new date.
    QStringList shown;
    if (const std::optional<rt::Json> list = kv.getJson(QString::fromLatin1(kShownKey))) shown = jStrList(*list);
    const std::optional<rt::Json> waiting = kv.getJson(QString::fromLatin1(kWaitingKey));
    if (waiting && waiting->is_object())
        for (auto it = waiting->begin(); it != waiting->end(); ++it) {
            const std::optional<QString> text = jStr(it.value());
            const std::optional<rt::Instant> due = text ? rt::parseIso(QStringView(*text)) : std::nullopt;
            const QString stage = rt::toQString(it.key());
            // A stage due exactly now counts as shown too: due 10:00 and now 10:00 moves it over,
            // due 10:01 leaves it waiting.
            if (due && !(*due > now) && !shown.contains(stage)) shown.push_back(stage);
        }

    std::vector<PlannedNotice> kept;
    // With the switch off, kept stays empty, so the steps below store an empty waiting list and
    // hand the scheduler an empty set.
    if (on) {
        NoticeInputs in;
        in.now = now;
        // The garage is held by value, so both loops go over the same cars even when it changes
        // during the awaits.
        const std::vector<Vehicle> garage = host_.garage();
        // Every car's stores, read off the window's thread where they are
        // not in yet; a car dropped meanwhile reads as empty.
        for (const Vehicle& v : garage) {
            co_await host_.stores().whenAllLoaded(v.id);
        }
        const rt::DateTimeParts today = rt::localParts(now);
        for (const Vehicle& v : garage) {
            in.documents[v.id] = documents().entries(v.id);
            const std::optional<RemindersInfo> info = reminders(v.id);
            // A car without reminder figures still gets its entry, with an empty list.
            in.reminders[v.id] = info ? info->reminders : std::vector<Reminder>{};
            in.odometerPoints[v.id] = odometerPoints(v.id);
            std::vector<Rescan>& rescans = in.rescans[v.id];
            for (const RepairMark& m : host_.scans().awaitingRescan(v.id)) rescans.push_back({m.code, m.at});
            in.fines[v.id] = host_.stores().book.fines(v.id);
            in.parts[v.id] = host_.stores().book.parts(v.id);
            if (monthHasActivity(today.year, today.month, records().live(v.id), expenses().live(v.id)))
                in.summaryVehicles.push_back(v.id);
        }
        const FineRules& rules = host_.guide().fines;
        in.fineRules = NoticeFineRules{rules.enabled, rules.discountHours, rules.discountPercent, rules.doubleAfterDays};
        // The season notices are planned for the current car alone, the other kinds for the whole
        // garage.
        if (const std::optional<Vehicle> current = host_.currentVehicle()) in.seasonVehicles.push_back(current->id);
        // Only estimated notices are checked against the shown stages; those with a fixed date
        // pass through.
        for (PlannedNotice& n : planNotices(in))
            if (!n.estimated || !shown.contains(n.estimateStage())) kept.push_back(std::move(n));
    }

    // New stages are appended, so cutting from the front drops those added earliest. With a limit
    // of 3 and 5 stages, mid(2) leaves the last three. The cut comes after the planning, which
    // needs the full list.
    if (shown.size() > kMaxShownStages) shown = shown.mid(shown.size() - kMaxShownStages);
    rt::Json shownJson = rt::Json::array();
    for (const QString& s : shown) shownJson.push_back(rt::toUtf8(s));
    co_await kv.setJson(QString::fromLatin1(kShownKey), shownJson);
    // The object is built afresh, so a stage that is no longer planned disappears from the waiting
    // list. The next run reads these times back to see which have come due.
    rt::Json waitingJson = rt::Json::object();
    for (const PlannedNotice& n : kept)
        if (n.estimated) waitingJson[rt::toUtf8(n.estimateStage())] = rt::toUtf8(ownerIsoLocal(n.at));
    co_await kv.setJson(QString::fromLatin1(kWaitingKey), waitingJson);

    try {
        std::vector<ScheduledNotice> list;
        list.reserve(kept.size());
        for (const PlannedNotice& n : kept) {
            const NoticeText text = writer(n);
            list.push_back(ScheduledNotice{noticeId(n.key()), n.at, text.title, text.body, n.payload()});
        }
        const int accepted = co_await host_.scheduler().replaceAll(std::move(list));
        // planned_ must mirror what was taken: of 40 notices with 30 accepted, the first 30 stay.
        // A negative count leaves the list whole.
        if (accepted >= 0 && size_t(accepted) < kept.size()) kept.resize(size_t(accepted));
        planned_ = std::move(kept);
    } catch (...) {
        // A failure ends here with planned_ empty, so the listeners below are still told.
        planned_.clear();
    }
    host_.notifyListeners();
}

// Tells at once of a consumption insight found in the car's fills, and at most once for the same
// number of fuel stretches.
rt::Task<void> OwnerFeatures::noticeConsumption(QString vehicleId) {
    const NoticeWriter writer = host_.noticeWriter();
    if (!host_.phoneReminders() || !writer) co_return;
    co_await rt::ownedBy(live_.token());
    {
        // The expenses must be loaded before entries() is read.
        co_await expenses().whenLoaded(vehicleId);
    }
    const std::vector<FuelFill> fills = fuelFillsOf(expenses().entries(vehicleId));
    const std::optional<ScanInsight> insight = consumptionInsight(fills);
    if (!insight) co_return;
    // The number of stretches marks what was already told. After a notice at 7 stretches, further
    // calls at 7 stop here; an eighth lets the next one through if the insight still holds.
    const QString count = QString::number(fuelStretches(fills).size());
    const QString key = consumptionKey(vehicleId);
    if (host_.kv().getString(key) == count) co_return;
    co_await host_.kv().setString(key, count);
    const rt::Instant now = host_.clock().now();
    PlannedNotice n;
    n.kind = u"consumption"_s;
    n.vehicleId = vehicleId;
    n.day = rt::localDay(now);
    n.stage = 0;
    n.at = now;
    if (!insight->numbers.empty()) n.value = insight->numbers.front();
    const NoticeText text = writer(n);
    try {
        auto show = host_.scheduler().showNow(ScheduledNotice{noticeId(n.key()), now, text.title, text.body, n.payload()});
        co_await std::move(show);
    } catch (...) {
        // Not shown; the count is kept, so the same rise is not told again.
    }
}

// Answers false only when permission is refused, and then nothing has been changed. Switching off
// asks for no permission.
rt::Task<bool> OwnerFeatures::setPhoneReminders(bool on) {
    co_await rt::ownedBy(live_.token());
    if (on) {
        const bool granted = co_await host_.scheduler().askPermission();
        if (!granted) co_return false;
    }
    // Must come before the re-planning, which reads the switch back from the host.
    host_.setPhoneReminders(on);
    auto w = host_.kv().setString(QString::fromLatin1(kPhoneRemindersKey), on ? u"1"_s : u"0"_s);
    co_await std::move(w);
    // Switching off passes clear, so the scheduler is emptied even when planned_ holds nothing.
    co_await replanNotices(!on);
    if (const ChannelHook hook = host_.channelHook()) {
        co_await hook(on, noticeChannel());
    }
    if (on) {
        co_await host_.syncPush();
    } else {
        co_await host_.stopPush();
    }
    co_return true;
}

// Goes out whatever the switch says and leaves planned_ alone; a failure reaches the caller.
rt::Task<void> OwnerFeatures::sendTestNotice(NoticeText text) {
    auto show = host_.scheduler().showNow(
        ScheduledNotice{noticeId(u"test"), host_.clock().now(), std::move(text.title), std::move(text.body), QString()});
    co_await std::move(show);
}

// Fetches the service's notifications and answers what the inbox delivery returns, or 0 when the
// switch is off or the service or network fails. Other errors reach the caller.
rt::Task<int> OwnerFeatures::deliverInbox() {
    if (!host_.phoneReminders()) co_return 0;
    co_await rt::ownedBy(live_.token());
    if (!channelAnnounced_) {
        // Set before the await, so a second call that arrives while the hook runs does not
        // announce the channel again.
        channelAnnounced_ = true;
        if (const ChannelHook hook = host_.channelHook()) {
            co_await hook(true, noticeChannel());
        }
    }
    co_await host_.syncPush();
    try {
        rt::Json reply = rt::Json::object();
        ApiClient* api = &host_.api();
        // The request writes through a pointer to the local reply, which stays valid because the
        // task is awaited within this block.
        auto run = host_.authed(
            [api, out = &reply] { return owner_detail::into(api->call("GET", u"/me/notifications"_s), out); });
        co_await std::move(run);
        // Awaited inside the try, so the two kinds of failure caught below cover the delivery as
        // well.
        co_return co_await ServerInbox::deliver(std::move(reply), host_.kv(), host_.scheduler(), host_.clock().now());
    } catch (const ApiException&) {
        co_return 0;
    } catch (const NetworkException&) {
        co_return 0;
    }
}

// Makes one fill per expense, in the same order and without filtering. The category and the
// simulated mark go along, so the figures can choose for themselves. An unstated full tank counts
// as not full.
std::vector<FuelFill> fuelFillsOf(const std::vector<Expense>& expenses) {
    std::vector<FuelFill> fills;
    fills.reserve(expenses.size());
    for (const Expense& e : expenses) {
        FuelFill f;
        f.simulated = e.simulated;
        f.category = e.category;
        if (e.liters) f.liters = e.liters->toDouble();
        f.odometerKm = e.odometerKm;
        f.fuelType = e.fuelType;
        f.fullTank = e.fullTank.value_or(false);
        fills.push_back(std::move(f));
    }
    return fills;
}

}  // namespace mer
