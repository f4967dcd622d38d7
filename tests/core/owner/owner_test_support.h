/*
 * Puts the owner features on real stores and repos that live in memory, under a clock the test
 * sets. FakeHost owns these pieces and hands them out by reference through the host interface;
 * what the features ask of the outside lands in plain fields and in one ordered list of calls,
 * which a test reads afterwards. Planned notices become words through TableWords, and
 * FakeScheduler keeps the plan it was given. The public switches are read at the moment of a call,
 * so a test can change them between two steps.
 */
#pragma once
// The owner features' surroundings for tests: a host with real stores over
// memory, the scripted service of the car-log tests, a notice scheduler that
// can refuse or take only part of a plan, and the notice words bound to the
// real text table.
#include "lib/core/assistant/assistant_repo.h"
#include "lib/core/carlog/carlog_stores.h"
#include "lib/core/carlog/owner/notice_text.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/core/carlog/owner/owner_host.h"
#include "lib/core/carlog/shared_figures.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/text_table.h"
#include "runtime/clock.h"
#include "runtime/time.h"
#include "tests/core/carlog/carlog_test_support.h"
#include "tests/support/qt_printers.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace otest {

using namespace Qt::Literals::StringLiterals;

// Takes the first `limit` notices of a plan (all when negative), or refuses
// the permission, as told.
class FakeScheduler final : public mer::NoticeScheduler {
public:
    bool grant = true;
    int limit = -1;
    bool failReplace = false;
    int permissionRequests = 0;
    int replaceCalls = 0;
    std::vector<mer::ScheduledNotice> shown;
    std::vector<mer::ScheduledNotice> plan;

    rt::Task<bool> allowed() override { co_return grant; }
    rt::Task<bool> askPermission() override {
        ++permissionRequests;
        co_return grant;
    }
    rt::Task<void> showNow(mer::ScheduledNotice n) override {
        shown.push_back(std::move(n));
        co_return;
    }
    rt::Task<int> replaceAll(std::vector<mer::ScheduledNotice> notices) override {
        ++replaceCalls;
        // The call is already counted here, and the throw comes before the plan is replaced, so
        // after a failure `plan` still holds the last one accepted.
        if (failReplace) throw std::runtime_error("scheduler gone");
        plan = std::move(notices);
        // `plan` keeps everything that was asked, while the result tells how many were taken: 5
        // notices under a limit of 3 return 3, and all 5 stay readable. A limit above the size
        // returns the size.
        co_return limit < 0 ? int(plan.size()) : std::min(limit, int(plan.size()));
    }
    rt::Task<void> openSystemSettings() override { co_return; }
    rt::Task<std::optional<QString>> launchPayload() override { co_return std::nullopt; }
};

// The notice words of one language over the real text table; the kit's
// formatters are stood in for by plain QLocale forms.
class TableWords final : public mer::NoticeWords {
public:
    explicit TableWords(mer::l10n::Lang lang) : lang_(lang) {}

    QString text(QStringView key, const std::vector<mer::NoticeArg>& args) const override {
        const int index = mer::l10n::keyIndex(key);
        // An unknown key comes back as "?" and the key itself, so a missing text shows up by name
        // in a failed comparison instead of as an empty string.
        if (index < 0) return u"?"_s + key.toString();
        std::vector<mer::l10n::Arg> list;
        list.reserve(args.size());
        for (const mer::NoticeArg& a : args) {
            // An argument is either text or a whole number. The number branch uses std::get, which
            // throws if the variant ever holds something else.
            if (const QString* s = std::get_if<QString>(&a))
                list.emplace_back(*s);
            else
                list.emplace_back(std::get<qint64>(a));
        }
        return mer::l10n::formatKey(lang_, index, list);
    }
    QString day(const QString& dayText) const override {
        if (dayText.isEmpty()) return u"—"_s;
        // A day that can't be parsed is shown as it stands, between the left-to-right isolate and
        // its closing mark, so that right-to-left text around it doesn't reorder it. A good day
        // such as 2025-03-10 reads "Mar 10, 2025".
        const auto d = rt::parseDay(dayText);
        if (!d) return u"\u2066"_s + dayText + u"\u2069"_s;
        return QLocale(QLocale::English).toString(QDate(d->year, d->month, d->day), u"MMM d, yyyy"_s);
    }
    QString month(rt::LocalDate d) const override {
        // Day 1 exists in every month and isn't shown, so it serves for any date: 2025-03-31 gives
        // "March 2025".
        return QLocale(QLocale::English).toString(QDate(d.year, d.month, 1), u"MMMM yyyy"_s);
    }
    QString number(qint64 n) const override {
        // Kurdish writes its numbers in the English format.
        const QLocale loc(lang_ == mer::l10n::Lang::ar ? QLocale::Arabic : QLocale::English);
        return loc.toString(n);
    }
    QString money(const mer::Num& amount, const QString& currency) const override {
        // Rounded to whole units with English grouping: 2500.4 in IQD reads "2,500 IQD". The
        // isolate marks are part of the string, so expected texts must contain them.
        return u"\u2066"_s + QLocale(QLocale::English).toString(amount.toDouble(), 'f', 0) + u' ' + currency + u"\u2069"_s;
    }
    QString vehicleTitle(const mer::Vehicle& v) const override { return v.nickname.value_or(u"Car"_s); }
    QString documentName(const mer::CarDocument& d) const override { return d.title.value_or(d.kind); }
    QString partLabel(const QString& category) const override { return category; }

private:
    mer::l10n::Lang lang_;
};

// The order of the members matters: the client is built from the service, and the repos from the
// client, the store and the clock. Members are built in the order they are declared, so one moved
// above what it refers to would be given an object not built yet.
class FakeHost final : public mer::OwnerHost {
public:
    ctest::FakeService svc;
    mer::ApiClient apiClient{ctest::configFor(svc)};
    mer::MemoryKvStore kvStore;
    mer::MemoryBlobStore blobStore;
    rt::FakeClock fakeClock{rt::localTime(2025, 3, 10, 12)};
    mer::CarLogStores carLog{kvStore};
    mer::CarBook& carBook = carLog.book;
    mer::ScanHistory scanHistory{kvStore};
    mer::AssistantRepo assistantRepo{apiClient, kvStore, fakeClock};
    mer::SharedFiguresRepo figuresRepo{apiClient, kvStore, fakeClock};
    mer::FaultOutlookRepo outlookRepo{apiClient, kvStore, fakeClock};
    mer::DiagGuide diagGuide;
    FakeScheduler sched;
    TableWords words{mer::l10n::Lang::en};

    // A client over real HTTP in place of the direct one, when set.
    mer::ApiClient* wire = nullptr;
    std::vector<mer::Vehicle> vehicles;
    std::map<QString, mer::CarEvent> readings;  // the newest reading of a vehicle's feed
    std::optional<QString> currentId;
    // Empty until setOnline is first called, which tells "never reported" apart from "reported
    // offline".
    std::optional<bool> online;
    int notified = 0;
    bool reminders = true;
    bool withWriter = true;
    mer::ChannelHook hook;
    QStringList calls;  // "ensureUploaded v1", "syncPush", "stopPush", "events", "session repaired"
    // Runs inside ensureUploaded when set (a test can hold it there).
    std::function<rt::Task<void>()> duringEnsure;

    FakeHost() { diagGuide.fines = mer::FineRules{}; }

    // Puts a vehicle in as if it had been there before: it isn't marked dirty and gets no odometer
    // time, unlike one that goes through saveVehicle. The first one added becomes the current one,
    // later ones leave that alone.
    void addVehicle(const QString& id, std::optional<qint64> odometerKm = std::nullopt) {
        mer::Vehicle v;
        v.id = id;
        v.nickname = u"Car "_s + id;
        v.odometerKm = odometerKm;
        vehicles.push_back(v);
        if (!currentId) currentId = id;
    }

    mer::KvStore& kv() override { return kvStore; }
    mer::BlobStore& blobs() override { return blobStore; }
    // The switch reaches callers of api() alone. The three repos above were built over `apiClient`
    // and stay with it even when `wire` is set. The host doesn't own `wire`.
    mer::ApiClient& api() override { return wire ? *wire : apiClient; }
    rt::Clock& clock() override { return fakeClock; }
    mer::CarLogStores& stores() override { return carLog; }
    mer::ScanHistory& scans() override { return scanHistory; }
    mer::AssistantRepo& assistant() override { return assistantRepo; }
    mer::SharedFiguresRepo& figures() override { return figuresRepo; }
    mer::FaultOutlookRepo& outlook() override { return outlookRepo; }
    const mer::DiagGuide& guide() override { return diagGuide; }

    std::vector<mer::Vehicle> garage() const override { return vehicles; }
    std::optional<mer::CarEvent> lastReading(const QString& vehicleId) override {
        const auto it = readings.find(vehicleId);
        return it == readings.end() ? std::nullopt : std::optional<mer::CarEvent>(it->second);
    }
    // An id that matches no vehicle falls back to the first in the garage, so the result is empty
    // only when the garage is.
    std::optional<mer::Vehicle> currentVehicle() const override {
        for (const mer::Vehicle& v : vehicles)
            if (currentId && v.id == *currentId) return v;
        if (!vehicles.empty()) return vehicles.front();
        return std::nullopt;
    }
    rt::Task<mer::Vehicle> saveVehicle(mer::Vehicle v) override {
        // Any save that carries an odometer value gets a new time, even when the value didn't
        // change.
        if (v.odometerKm) v.odometerUpdatedAt = fakeClock.now();
        v.dirty = true;
        bool replaced = false;
        for (mer::Vehicle& old : vehicles)
            if (old.id == v.id) {
                old = v;
                replaced = true;
            }
        if (!replaced) vehicles.push_back(v);
        currentId = v.id;
        co_return v;
    }
    rt::Task<void> ensureUploaded(QString vehicleId) override {
        // Noted before the hook runs, so a test that holds the upload in `duringEnsure` can
        // already see that it was asked for.
        calls.push_back(u"ensureUploaded "_s + vehicleId);
        if (duringEnsure) {
            auto t = duringEnsure();
            co_await std::move(t);
        }
    }
    // As the session does: a request answered "unauthenticated" runs once
    // more after the session was repaired.
    rt::Task<void> authed(std::function<rt::Task<void>()> request) override {
        // The second run stands after the try block because C++ allows no co_await inside a
        // handler. Other errors leave at once, and whatever the second run throws goes to the
        // caller, so a request runs twice at most.
        try {
            auto t = request();
            co_await std::move(t);
            co_return;
        } catch (const mer::ApiException& e) {
            if (e.code() != u"unauthenticated") throw;
        }
        calls.push_back(u"session repaired"_s);
        auto again = request();
        co_await std::move(again);
    }
    rt::Task<void> refreshEventsQuietly() override {
        calls.push_back(u"events"_s);
        co_return;
    }
    void setOnline(bool on) override { online = on; }
    void notifyListeners() override { ++notified; }
    bool phoneReminders() const override { return reminders; }
    void setPhoneReminders(bool on) override { reminders = on; }
    mer::NoticeScheduler& scheduler() override { return sched; }
    mer::NoticeWriter noticeWriter() const override {
        if (!withWriter) return {};
        // The writer keeps a pointer to this host and reads the vehicles when it is called, so it
        // sees those added later and must not outlive the host.
        return [this](const mer::PlannedNotice& n) { return mer::writeNotice(words, vehicles, n); };
    }
    std::function<QString()> channelNamer() const override {
        return [this] { return mer::noticeChannelName(words); };
    }
    mer::ChannelHook channelHook() const override { return hook; }
    rt::Task<void> syncPush() override {
        calls.push_back(u"syncPush"_s);
        co_return;
    }
    rt::Task<void> stopPush() override {
        calls.push_back(u"stopPush"_s);
        co_return;
    }
};

}  // namespace otest
