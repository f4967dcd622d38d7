#pragma once
// The drive monitor: watches one vehicle through the OBD adapter while it is
// driven, raises alerts, measures the drive and keeps a record of it.
#include "lib/core/drive/drive_record.h"
#include "lib/core/drive/monitor_config.h"
#include "lib/core/obd/basic/obd_live.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/session/adapter_lender.h"
#include "runtime/clock.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace mer {

class KvStore;

namespace obd {
class Elm327;
class ObdLink;
struct ObdSession;
}  // namespace obd

// The platform side of the monitor: a standing notice that keeps the program
// alive, alert notices with tone and speech, and a stop action.
class MonitorHost {
public:
    virtual ~MonitorHost() = default;
    // True when the platform keeps the program alive behind the notice.
    virtual rt::Task<bool> keepAlive(QString text, QString title) = 0;
    virtual rt::Task<void> update(QString text, QString title) = 0;
    virtual rt::Task<void> alert(MonitorAlert alert, bool sound, bool speak) = 0;
    virtual rt::Task<void> clear(AlertKind kind) = 0;
    virtual rt::Task<void> release() = 0;
    // The standing notice's (text, title), in the program's language.
    virtual std::pair<QString, QString> words() = 0;
    // What to call when the user stops monitoring from the platform side.
    std::function<void()> onStop;
};

// A host that does nothing: no notice, never kept alive; the notice's words
// are the product name alone.
class NoMonitorHost final : public MonitorHost {
public:
    std::pair<QString, QString> words() override { return {QString(), QStringLiteral("Mervane")}; }
    rt::Task<bool> keepAlive(QString, QString) override { co_return false; }
    rt::Task<void> update(QString, QString) override { co_return; }
    rt::Task<void> alert(MonitorAlert, bool, bool) override { co_return; }
    rt::Task<void> clear(AlertKind) override { co_return; }
    rt::Task<void> release() override { co_return; }
};

// The measures of one drive.
struct DriveMeter {
    bool mafFuel = true;  // fuel may be derived from the air flow
    double km = 0;
    double liters = 0;
    bool fuelSeen = false;
    rt::Micros driveTime{0};
    rt::Micros idleTime{0};
    std::optional<int> maxCoolant;
    std::optional<int> maxOil;
    std::optional<int> maxRpm;
    std::optional<int> maxSpeed;
    std::optional<double> minVolt;
    std::optional<rt::Instant> lastAt;

    // One non-empty poll.
    void feed(const obd::ObdLive& live, rt::Instant now);
    // Litres per 100 km once a fuel rate was seen and 1 km was driven.
    std::optional<double> per100() const;
};

// The alert state of one drive.
class AlertRules {
public:
    explicit AlertRules(MonitorConfig config = {}) : config(std::move(config)) {}

    MonitorConfig config;
    std::map<AlertKind, int> streak;
    std::map<AlertKind, rt::Instant> since;
    std::map<AlertKind, rt::Instant> lastRaised;
    std::map<AlertKind, bool> raisedUrgent;
    std::vector<std::pair<rt::Instant, int>> heat;  // coolant readings of the last 90 s
    std::vector<MonitorAlert> active;               // standing alerts, in the order they came up

    // Evaluates every rule on one set of merged values; the alerts to report
    // now, in rule order.
    std::vector<MonitorAlert> feed(const obd::ObdLive& live, rt::Instant now);
    const MonitorAlert* standing(AlertKind kind) const;

private:
    void check(AlertKind kind, std::optional<bool> condition, rt::Micros hold, int streakLength, bool urgent,
               std::optional<Num> value, rt::Instant now, std::vector<MonitorAlert>& out);
};

class DriveMonitor final : public obd::AdapterLender {
public:
    // A new unopened link to the configured adapter.
    using LinkMaker = std::function<std::unique_ptr<obd::ObdLink>()>;

    static constexpr int kMaxRecent = 40;
    static constexpr int kMaxDrives = 80;

    // What the monitor asks of the rest of the program.
    class Hooks {
    public:
        // The codes last read for the vehicle by a real scan; none unknown.
        virtual std::optional<std::set<QString>> knownCodes(const QString& vehicleId) = 0;
        // Keeps a scan made while driving.
        virtual rt::Task<void> onScan(obd::ObdScan scan, QString vehicleId) = 0;
        // Shares the live values with the car's page; ends the sharing.
        virtual rt::Task<void> shareLive(rt::Json shared, QString vehicleId) = 0;
        virtual rt::Task<void> endLive(QString vehicleId) = 0;

        // Knows no codes, keeps no scan, shares nothing.
        static Hooks& none();

    protected:
        ~Hooks() = default;
    };

    // The store, clock, host and hooks must outlive the monitor.
    DriveMonitor(KvStore& store, rt::Clock& clock, MonitorHost& host, Hooks& hooks);
    ~DriveMonitor();
    DriveMonitor(const DriveMonitor&) = delete;
    DriveMonitor& operator=(const DriveMonitor&) = delete;

    MonitorHost& host() { return host_; }

    int addListener(std::function<void()> fn);
    void removeListener(int id);

    // --- state ---
    MonitorPhase phase() const { return phase_; }
    const std::optional<QString>& vehicleId() const { return vehicleId_; }
    const std::optional<rt::Instant>& startedAt() const { return startedAt_; }
    const std::optional<obd::ObdLive>& live() const { return live_; }
    const std::optional<obd::ObdException>& failure() const { return failure_; }
    bool simulated() const { return simulated_; }
    bool background() const { return background_; }
    const DriveMeter& meter() const { return meter_; }
    AlertRules& rules();
    const std::vector<MonitorAlert>& recent() const { return recent_; }
    bool holding() const { return holding_; }
    int generation() const { return generation_; }

    // --- operations ---
    // Begins monitoring when off; completes once the watch loop runs.
    rt::Task<void> start(QString vehicleId, LinkMaker makeLink, bool mafFuel = true);
    // Ends monitoring; the saved record, or none (too short, or already off).
    rt::Task<std::optional<DriveRecord>> stop(bool keepFailure = false);
    // Lends the adapter to the program's readings: completes once it is
    // free, or after at most 8 s.
    rt::Task<void> hold() override;
    void letGo() override;

    // --- stored settings and drives ---
    MonitorConfig config() const;
    rt::Task<void> configure(MonitorConfig config);
    std::vector<DriveRecord> drives(const QString& vehicleId) const;

    // The live values shared with the car screen.
    rt::Json shared() const;

    static constexpr rt::Micros kEngineOffLimit = std::chrono::minutes(20);
    static constexpr rt::Micros kHoldLimit = std::chrono::seconds(8);
    // min(3 × n, 30) seconds.
    static rt::Micros backOff(int attempt);
    // A drive is kept from 60 s of engine running time or 0.3 km on.
    static bool worthKeeping(const DriveMeter& meter);

private:
    // Completed by the watch loop when it lets go of a link while a hold waits.
    struct Released {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
        void complete();
    };

    bool mine(int g) const { return generation_ == g && phase_ != MonitorPhase::off; }
    void notify();
    void set(MonitorPhase phase);
    void show(bool force);
    void share();
    rt::Task<void> report(MonitorAlert alert);
    // The link is let go of: no longer held, and a waiting hold completes.
    void forgetLink(const std::shared_ptr<obd::ObdLink>& link);
    rt::Task<void> sleep(rt::Micros d);

    rt::Task<void> watch(int g, LinkMaker makeLink);
    rt::Task<void> talk(int g, std::shared_ptr<obd::ObdLink> link);
    rt::Task<std::optional<rt::Instant>> read(int g, obd::Elm327* elm, obd::ObdSession session,
                                              std::optional<rt::Instant> engineOff);
    rt::Task<void> codes(int g, obd::Elm327* elm, obd::ObdSession session);

    KvStore& store_;
    rt::Clock& clock_;
    MonitorHost& host_;
    Hooks& hooks_;

    MonitorPhase phase_ = MonitorPhase::off;
    std::optional<QString> vehicleId_;
    std::optional<rt::Instant> startedAt_;
    std::optional<obd::ObdLive> live_;
    std::optional<obd::ObdException> failure_;
    bool simulated_ = false;
    bool background_ = false;
    DriveMeter meter_;
    std::optional<AlertRules> rules_;
    std::vector<MonitorAlert> recent_;
    bool holding_ = false;
    std::shared_ptr<obd::ObdLink> link_;
    std::shared_ptr<Released> released_;
    int generation_ = 0;
    std::optional<std::set<QString>> known_;
    std::optional<rt::Instant> codesAt_;
    std::optional<rt::Instant> sharedAt_;
    std::optional<rt::Instant> shownAt_;

    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
    rt::Liveness alive_;
};

}  // namespace mer
