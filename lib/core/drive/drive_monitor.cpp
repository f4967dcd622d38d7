/*
 * Watches a running car over a diagnostic link: connects, polls readings, measures the drive,
 * raises alerts and stores a record when it stops. start() spawns watch(), which makes and opens
 * one link after another; talk() starts sessions on it, and read() polls, feeding DriveMeter and
 * AlertRules and calling codes() now and then. hold() and letGo() lend the link out and take it
 * back. The coroutines share the members without owning them, so after a suspension they check the
 * liveness token, the generation number and the holding flag before going on.
 */
#include "lib/core/drive/drive_monitor.h"

#include "lib/core/base/uuid.h"
#include "lib/core/obd/link/obd_link.h"
#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/storage/kv_store.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mer {

namespace {

const QString kMonConfigKey = QStringLiteral("monitor.config");
const QString kMonDrivesKey = QStringLiteral("monitor.drives");

constexpr rt::Micros kMonPollGap = std::chrono::milliseconds(350);
constexpr rt::Micros kMonWaitingGap = std::chrono::seconds(2);
constexpr rt::Micros kMonHeldGap = std::chrono::milliseconds(400);
// Between voltage readings while the car does not answer; four of them make a wait of about a
// minute before the next session is tried.
constexpr rt::Micros kMonVoltGap = std::chrono::seconds(15);
// Between readings of the fault codes; resetting codesAt_ makes the next reading due at once.
constexpr rt::Micros kMonCodesGap = std::chrono::seconds(240);
constexpr rt::Micros kMonShareGap = std::chrono::seconds(4);
constexpr rt::Micros kMonNoticeGap = std::chrono::seconds(5);
// How far back the fast-heating rule looks for the lowest coolant temperature.
constexpr rt::Micros kMonHeatWindow = std::chrono::seconds(90);
// The longest step between two readings that the meter counts. A longer one, as after a
// reconnection, adds no distance, time or fuel.
constexpr rt::Micros kMonMeterGap = std::chrono::seconds(12);
// An alert that ended and comes back within this time stands again but is not reported afresh,
// unless it is urgent.
constexpr rt::Micros kMonReportAgain = std::chrono::seconds(180);
constexpr rt::Micros kMonUrgentAgain = std::chrono::seconds(120);

// The rotating PIDs: engine load, oil temperature, fuel level, fuel rate, air flow.
constexpr std::array<int, 5> kMonRotating = {0x04, 0x5C, 0x2F, 0x5E, 0x10};

double monOneDecimal(double v) { return std::round(v * 10) / 10; }

template <typename T>
rt::Json monOrNull(const std::optional<T>& v) {
    if (!v) return nullptr;
    return *v;
}

template <typename T>
void monKeepMax(std::optional<T>& best, const std::optional<T>& reading) {
    if (reading && (!best || *reading > *best)) best = reading;
}

// Takes the shared pointer by value, so the link lives until its closing has ended.
rt::Task<void> monCloseQuietly(std::shared_ptr<obd::ObdLink> link) {
    if (!link) co_return;
    try {
        co_await link->close();
    } catch (...) {
    }
}

// Runs a call whose failure nobody waits for.
void monFireAndForget(rt::Task<void> task) {
    // The lambda captures nothing: the task is passed as a parameter and so lives in the coroutine
    // frame, while a capture would be gone with the lambda object at the first suspension.
    rt::spawn([](rt::Task<void> t) -> rt::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task)));
}

// A poll asks for only some of the values, so one that is missing from the fresh answer keeps its
// last reading; without this, oil or fuel would vanish between their turns.
obd::ObdLive monMerged(std::optional<obd::ObdLive> base, const obd::ObdLive& fresh) {
    obd::ObdLive m = base.value_or(obd::ObdLive{});
    auto take = [](auto& into, const auto& from) {
        if (from) into = from;
    };
    take(m.rpm, fresh.rpm);
    take(m.speed, fresh.speed);
    take(m.coolant, fresh.coolant);
    take(m.intake, fresh.intake);
    take(m.load, fresh.load);
    take(m.throttle, fresh.throttle);
    take(m.shortTrim, fresh.shortTrim);
    take(m.longTrim, fresh.longTrim);
    take(m.voltage, fresh.voltage);
    take(m.oil, fresh.oil);
    take(m.fuel, fresh.fuel);
    take(m.airFlow, fresh.airFlow);
    take(m.fuelRate, fresh.fuelRate);
    return m;
}

// Tells the failures that end the watch at the first try from those that are tried again.
// "unavailable" belongs here only with one of the listed details; with another detail, or none, it
// is retried.
bool monStopsAtOnce(const obd::ObdException& e) {
    if (e.code() == QLatin1String("not_adapter")) return true;
    if (e.code() != QLatin1String("unavailable")) return false;
    static const QStringList details = {QStringLiteral("permission"), QStringLiteral("off"), QStringLiteral("none"),
                                        QStringLiteral("web"), QStringLiteral("platform")};
    return e.detail() && details.contains(*e.detail());
}

}  // namespace

// --- meter -------------------------------------------------------------------------------

void DriveMeter::feed(const obd::ObdLive& live, rt::Instant now) {
    // lastAt moves on even when the step is then not counted, so a long gap is left out once and
    // does not spill into the next step.
    const std::optional<rt::Instant> previous = lastAt;
    lastAt = now;
    monKeepMax(maxCoolant, live.coolant);
    monKeepMax(maxOil, live.oil);
    monKeepMax(maxRpm, live.rpm);
    monKeepMax(maxSpeed, live.speed);
    const bool running = live.rpm.value_or(0) > 400;
    // Taken only with the engine running, so the voltage of a resting battery does not become the
    // minimum of the drive.
    if (running && live.voltage && (!minVolt || *live.voltage < *minVolt)) minVolt = live.voltage;
    if (!previous) return;
    const rt::Micros dt = now - *previous;
    // Also leaves out a step of no length and one where the clock went backwards.
    if (dt <= rt::Micros(0) || dt > kMonMeterGap) return;
    const double hours = double(std::chrono::duration_cast<std::chrono::milliseconds>(dt).count()) / 3600000.0;
    // At 72 km/h, a step of 500 ms adds 72 * 500 / 3600000 = 0.01 km. This comes before the engine
    // test, so rolling with the engine off adds distance but no driving time.
    km += live.speed.value_or(0) * hours;
    if (!running) return;
    driveTime += dt;
    if (live.speed && *live.speed == 0) idleTime += dt;
    std::optional<double> rate;
    // The rate is in litres per hour, and the car's own figure goes first. The air flow stands in
    // only when mafFuel allows it: a flow of 10 gives 10 * 3600 / 10951.5, about 3.29 litres per
    // hour.
    if (live.fuelRate)
        rate = live.fuelRate;
    else if (mafFuel && live.airFlow)
        rate = *live.airFlow * 3600.0 / 10951.5;
    if (rate) {
        fuelSeen = true;
        liters += *rate * hours;
    }
}

std::optional<double> DriveMeter::per100() const {
    // Below one kilometre the division would give wild figures, and without any rate seen the
    // litres mean nothing. 0.6 litres over 8 km give 7.5.
    if (!fuelSeen || km < 1) return std::nullopt;
    return liters / km * 100;
}

// --- alert rules -------------------------------------------------------------------------

const MonitorAlert* AlertRules::standing(AlertKind kind) const {
    // At most one alert of a kind is found, because check() replaces a standing one in place. The
    // pointer is good only until the active list next changes.
    for (const MonitorAlert& a : active)
        if (a.kind == kind) return &a;
    return nullptr;
}

// Judges one kind of alert for one reading. It begins to stand once the condition has held for
// streakLength readings in a row and for the hold time, and ends at the first reading where it is
// false. The active list is kept current on each call, while out receives only what should be
// announced.
void AlertRules::check(AlertKind kind, std::optional<bool> condition, rt::Micros hold, int streakLength, bool urgent,
                       std::optional<Num> value, rt::Instant now, std::vector<MonitorAlert>& out) {
    // No reading is not the same as false: the streak, its start and a standing alert all stay as
    // they are.
    if (!condition) return;
    if (!*condition) {
        streak[kind] = 0;
        since.erase(kind);
        if (standing(kind)) {
            std::erase_if(active, [kind](const MonitorAlert& a) { return a.kind == kind; });
            // lastRaised is kept, so a quick return can be told from a new alert; the urgent mark
            // goes, so an urgent return is announced at once.
            raisedUrgent.erase(kind);
        }
        return;
    }
    streak[kind] += 1;
    if (!since.count(kind)) since[kind] = now;
    // Both must be met: with a streak of 3 and a hold of 4 seconds, true readings at 0, 1, 2 and 4
    // seconds raise the alert at the last one.
    if (streak[kind] < streakLength || now - since[kind] < hold) return;
    const bool stoodBefore = standing(kind) != nullptr;
    MonitorAlert alert;
    alert.kind = kind;
    alert.urgent = urgent;
    alert.value = value;
    alert.at = now;
    auto it = std::find_if(active.begin(), active.end(), [kind](const MonitorAlert& a) { return a.kind == kind; });
    if (it != active.end())
        *it = alert;
    else
        active.push_back(alert);
    const auto last = lastRaised.find(kind);
    // An alert announced at 0 seconds that turns urgent at 20 is announced again then, although it
    // already stands, and once more from 140 on while it stays urgent. One that stands without
    // being urgent is announced once.
    const bool urgentFirst = urgent && !(raisedUrgent.count(kind) && raisedUrgent[kind]);
    const bool fresh = !stoodBefore && (last == lastRaised.end() || now - last->second > kMonReportAgain);
    const bool urgentAgain = urgent && last != lastRaised.end() && now - last->second >= kMonUrgentAgain;
    if (urgentFirst || fresh || urgentAgain) {
        lastRaised[kind] = now;
        raisedUrgent[kind] = urgent;
        out.push_back(alert);
    }
}

std::vector<MonitorAlert> AlertRules::feed(const obd::ObdLive& live, rt::Instant now) {
    std::vector<MonitorAlert> out;
    const int warn = config.coolantWarn;
    const bool running = live.rpm.value_or(0) > 400;
    const rt::Micros none{0};

    std::optional<bool> hot;
    // The three degrees of slack keep an alert from flickering at the limit: with a limit of 110
    // it starts at 110 and ends only below 107. It becomes urgent from 117.
    if (live.coolant) hot = *live.coolant >= warn || (*live.coolant >= warn - 3 && standing(AlertKind::coolant));
    check(AlertKind::coolant, hot, none, 3, live.coolant && *live.coolant >= warn + 7,
          live.coolant ? std::optional<Num>(*live.coolant) : std::nullopt, now, out);

    std::optional<bool> fast;
    if (live.coolant) {
        // The present reading is put in before the lowest is sought, so the list is never empty
        // and the rise never negative. 94 a minute ago and 102 now make a rise of 8 and meet the
        // rule; once 94 is older than the window, it no longer counts.
        heat.emplace_back(now, *live.coolant);
        std::erase_if(heat, [&](const auto& h) { return now - h.first > kMonHeatWindow; });
        int lowest = *live.coolant;
        for (const auto& h : heat) lowest = std::min(lowest, h.second);
        // Relies on the coolant check above having run for this same reading: once that alert
        // stands, this one ends, so the two do not stand together.
        fast = !standing(AlertKind::coolant) && *live.coolant >= 100 && *live.coolant - lowest >= 8;
    }
    check(AlertKind::coolantFast, fast, none, 3, false, live.coolant ? std::optional<Num>(*live.coolant) : std::nullopt,
          now, out);

    std::optional<bool> oil;
    if (live.oil) oil = *live.oil >= 125;
    check(AlertKind::oil, oil, none, 3, live.oil && *live.oil >= 135,
          live.oil ? std::optional<Num>(*live.oil) : std::nullopt, now, out);

    const std::optional<Num> volts = live.voltage ? std::optional<Num>(*live.voltage) : std::nullopt;
    std::optional<bool> low, high;
    if (live.voltage) {
        // With the engine off these are false, not absent, so a standing voltage alert ends when
        // the engine stops.
        low = running && *live.voltage < 12.4;
        high = running && *live.voltage > 15.2;
    }
    check(AlertKind::voltLow, low, std::chrono::seconds(60), 3, live.voltage && *live.voltage < 11.9, volts, now, out);
    check(AlertKind::voltHigh, high, std::chrono::seconds(10), 3, true, volts, now, out);

    std::optional<bool> fuel;
    if (live.fuel) fuel = *live.fuel >= 1 && *live.fuel <= 8;
    check(AlertKind::fuelLow, fuel, std::chrono::seconds(60), 3, false,
          live.fuel ? std::optional<Num>(*live.fuel) : std::nullopt, now, out);

    std::optional<bool> fastCar;
    // Without a limit this is false, so taking the limit away ends a standing speed alert at the
    // next reading with a speed.
    if (live.speed) fastCar = config.speedLimit && *live.speed > *config.speedLimit;
    check(AlertKind::speed, fastCar, std::chrono::seconds(4), 3, false,
          live.speed ? std::optional<Num>(*live.speed) : std::nullopt, now, out);
    return out;
}

// --- the monitor -------------------------------------------------------------------------

void DriveMonitor::Released::complete() {
    // May be called twice, by forgetLink() and by the time limit in hold(); only the first call
    // resumes anyone.
    if (done) return;
    done = true;
    // Moved to a local first: a resumed coroutine may let go of this object or add to it, and the
    // loop must not depend on its members.
    const auto list = std::move(waiters);
    waiters.clear();
    for (auto h : list) h.resume();
}

namespace {

class NoHooks final : public DriveMonitor::Hooks {
public:
    // With no known codes, codes() treats each code it reads as new.
    std::optional<std::set<QString>> knownCodes(const QString&) override { return std::nullopt; }
    rt::Task<void> onScan(obd::ObdScan, QString) override { co_return; }
    rt::Task<void> shareLive(rt::Json, QString) override { co_return; }
    rt::Task<void> endLive(QString) override { co_return; }
};

}  // namespace

DriveMonitor::Hooks& DriveMonitor::Hooks::none() {
    static NoHooks none;
    return none;
}

DriveMonitor::DriveMonitor(KvStore& store, rt::Clock& clock, MonitorHost& host, Hooks& hooks)
    : store_(store), clock_(clock), host_(host), hooks_(hooks) {}

DriveMonitor::~DriveMonitor() = default;

int DriveMonitor::addListener(std::function<void()> fn) {
    listeners_[nextListener_] = std::move(fn);
    return nextListener_++;
}
void DriveMonitor::removeListener(int id) { listeners_.erase(id); }
void DriveMonitor::notify() {
    // Goes over a copy, so a listener may add or remove listeners while it is called. One removed
    // during the round is still called in that round.
    const auto copy = listeners_;
    for (const auto& [id, fn] : copy) fn();
}

AlertRules& DriveMonitor::rules() {
    // Made on first use from the stored settings, so configure() also works before any start().
    if (!rules_) rules_.emplace(config());
    return *rules_;
}

rt::Micros DriveMonitor::backOff(int attempt) {
    // The first attempt waits 3 seconds, the second 6, and from the tenth on 30; a number below 1
    // counts as 1.
    return std::chrono::seconds(std::min(3 * std::max(attempt, 1), 30));
}

// Either is enough: a minute with the engine running and no movement is kept, and so is a short
// drive of 300 metres.
bool DriveMonitor::worthKeeping(const DriveMeter& meter) {
    // The distance is a sum of small steps: allow for their rounding.
    return meter.driveTime >= std::chrono::seconds(60) || meter.km >= 0.3 - 1e-9;
}

MonitorConfig DriveMonitor::config() const {
    const auto j = store_.getJson(kMonConfigKey);
    return MonitorConfig::of(j ? *j : rt::Json());
}

rt::Task<void> DriveMonitor::configure(MonitorConfig c) {
    co_await rt::ownedBy(alive_.token());
    co_await store_.setJson(kMonConfigKey, c.toJson());
    // The rules hold their own copy of the settings, so storing them is not enough to change a
    // watch already running.
    rules().config = c;
    notify();
}

std::vector<DriveRecord> DriveMonitor::drives(const QString& vehicleId) const {
    std::vector<DriveRecord> out;
    const auto j = store_.getJson(kMonDrivesKey);
    if (!j || !j->is_array()) return out;
    // The order is that of the store, newest first, as stop() puts each new record in front.
    // Entries that do not read as a record are skipped.
    for (const rt::Json& e : *j)
        if (auto r = DriveRecord::of(e); r && r->vehicleId == vehicleId) out.push_back(*r);
    return out;
}

void DriveMonitor::set(MonitorPhase phase) {
    // Only start() leaves the off phase, so a late call from a loop that was stopped cannot bring
    // the monitor back to life. An unchanged phase notifies nobody.
    if (phase_ == MonitorPhase::off || phase_ == phase) return;
    phase_ = phase;
    show(true);
    notify();
}

void DriveMonitor::show(bool force) {
    if (!background_) return;
    const rt::Instant now = clock_.now();
    // A forced update skips this wait but still sets the time, so the next unforced one comes at
    // least five seconds after it.
    if (!force && shownAt_ && now - *shownAt_ < kMonNoticeGap) return;
    shownAt_ = now;
    const auto words = host_.words();
    monFireAndForget(host_.update(words.first, words.second));
}

rt::Json DriveMonitor::shared() const {
    const obd::ObdLive l = live_.value_or(obd::ObdLive{});
    rt::Json j = rt::Json::object();
    j["rpm"] = monOrNull(l.rpm);
    j["speed"] = monOrNull(l.speed);
    j["coolant"] = monOrNull(l.coolant);
    j["oil"] = monOrNull(l.oil);
    j["volt"] = monOrNull(l.voltage);
    j["load"] = monOrNull(l.load);
    j["fuel"] = monOrNull(l.fuel);
    j["engine"] = phase_ == MonitorPhase::live;
    j["km"] = monOneDecimal(meter_.km);
    j["liters"] = meter_.fuelSeen ? rt::Json(monOneDecimal(meter_.liters)) : rt::Json(nullptr);
    const auto per = meter_.per100();
    j["per100"] = per ? rt::Json(monOneDecimal(std::min(*per, 199.0))) : rt::Json(nullptr);
    j["minutes"] = qint64(std::chrono::duration_cast<std::chrono::minutes>(meter_.driveTime).count());
    j["simulated"] = simulated_;
    rt::Json alerts = rt::Json::array();
    std::vector<MonitorAlert> list;
    if (rules_) list = rules_->active;
    // Fault codes are not among the rules' active alerts, so they are taken from the recent list.
    // They come after the active ones and are the first to be cut at eight.
    for (const MonitorAlert& a : recent_)
        if (a.kind == AlertKind::code) list.push_back(a);
    for (size_t i = 0; i < list.size() && i < 8; ++i) {
        rt::Json a = list[i].toJson();
        a.erase("at");
        alerts.push_back(a);
    }
    j["alerts"] = alerts;
    return j;
}

void DriveMonitor::share() {
    if (!vehicleId_ || !config().shareToCar) return;
    const rt::Instant now = clock_.now();
    if (sharedAt_ && now - *sharedAt_ < kMonShareGap) return;
    // Set before sending, so a failed send also waits out the gap before the next try.
    sharedAt_ = now;
    monFireAndForget(hooks_.shareLive(shared(), *vehicleId_));
}

rt::Task<void> DriveMonitor::report(MonitorAlert alert) {
    // Newest first; as one goes in at a time, dropping one from the end is enough to keep the
    // limit.
    recent_.insert(recent_.begin(), alert);
    if (int(recent_.size()) > kMaxRecent) recent_.pop_back();
    const MonitorConfig c = config();
    co_await host_.alert(alert, c.sound, c.speak);
}

rt::Task<void> DriveMonitor::sleep(rt::Micros d) {
    // The clock outlives the monitor; nothing of the monitor is touched here.
    co_await clock_.delay(d);
}

rt::Task<void> DriveMonitor::start(QString vehicleId, LinkMaker makeLink, bool mafFuel) {
    if (phase_ != MonitorPhase::off) co_return;
    const rt::LiveToken alive = alive_.token();
    co_await rt::ownedBy(alive);
    // stop() raises this number as well, so a loop or a start() still suspended from before finds
    // its own number outdated and ends.
    const int g = ++generation_;
    vehicleId_ = vehicleId;
    phase_ = MonitorPhase::connecting;
    startedAt_ = clock_.now();
    live_.reset();
    failure_.reset();
    simulated_ = false;
    holding_ = false;
    recent_.clear();
    meter_ = DriveMeter{};
    meter_.mafFuel = mafFuel;
    rules_.emplace(config());
    known_ = hooks_.knownCodes(vehicleId);
    sharedAt_.reset();
    codesAt_.reset();
    // The host may call this after the monitor is gone, so the token is tested before the monitor
    // is touched.
    host_.onStop = [this, alive] {
        if (alive) monFireAndForget([](DriveMonitor* m) -> rt::Task<void> {
            co_await m->stop();
        }(this));
    };
    notify();
    const auto words = host_.words();
    bool kept = false;
    try {
        kept = co_await host_.keepAlive(words.first, words.second);
    } catch (...) {
        kept = false;
    }
    // When the host cannot keep the program alive, the watch still runs; show() merely sends no
    // updates.
    background_ = kept;
    // A stop() may have come while the host was being asked; without this check a watch would
    // start on a monitor that is off.
    if (generation_ != g) co_return;
    notify();
    rt::spawn(watch(g, std::move(makeLink)));
}

// Answers the stored record, or none when already off or when the drive was too short to keep.
// keepFailure leaves failure_ readable after the watch has given up because of it.
rt::Task<std::optional<DriveRecord>> DriveMonitor::stop(bool keepFailure) {
    if (phase_ == MonitorPhase::off) co_return std::nullopt;
    const rt::LiveToken alive = alive_.token();
    // Both are changed before the first suspension, so the loops see the stop at their next check
    // and a second stop() returns at once.
    ++generation_;
    phase_ = MonitorPhase::off;
    if (!keepFailure) failure_.reset();
    std::optional<DriveRecord> record;
    if (worthKeeping(meter_)) {
        // Filled in completely before the store is awaited, because a start() during the write
        // resets the meter and the recent alerts.
        DriveRecord r;
        r.id = newUuid();
        r.vehicleId = vehicleId_.value_or(QString());
        r.start = startedAt_.value_or(clock_.now());
        r.end = clock_.now();
        r.km = monOneDecimal(meter_.km);
        if (meter_.fuelSeen) r.liters = monOneDecimal(meter_.liters);
        r.minutes = std::chrono::duration_cast<std::chrono::minutes>(meter_.driveTime).count();
        r.idleMinutes = std::chrono::duration_cast<std::chrono::minutes>(meter_.idleTime).count();
        r.maxCoolantC = meter_.maxCoolant;
        r.maxOil = meter_.maxOil;
        r.maxRpm = meter_.maxRpm;
        r.maxSpeed = meter_.maxSpeed;
        r.minVolt = meter_.minVolt;
        for (size_t i = 0; i < recent_.size() && i < 20; ++i) r.alerts.push_back(recent_[i]);
        r.simulated = simulated_;
        // The new record goes in front and the old ones follow until the list is full, so the
        // oldest fall off the end.
        rt::Json list = rt::Json::array();
        list.push_back(r.toJson());
        if (const auto old = store_.getJson(kMonDrivesKey); old && old->is_array())
            for (const rt::Json& e : *old) {
                if (int(list.size()) >= kMaxDrives) break;
                list.push_back(e);
            }
        co_await store_.setJson(kMonDrivesKey, list);
        // The monitor was destroyed during the write: from here only locals may be used.
        if (!alive) co_return r;
        record = r;
    }
    if (rules_)
        for (const MonitorAlert& a : rules_->active) monFireAndForget(host_.clear(a.kind));
    notify();
    // A copy of the pointer, since the watch loop may reset link_ while the closing is awaited.
    if (const std::shared_ptr<obd::ObdLink> link = link_) {
        try {
            co_await link->close();
        } catch (...) {
        }
        if (!alive) co_return record;
    }
    try {
        co_await host_.release();
    } catch (...) {
    }
    if (!alive) co_return record;
    background_ = false;
    if (vehicleId_ && config().shareToCar) monFireAndForget(hooks_.endLive(*vehicleId_));
    notify();
    co_return record;
}

// Lends the link out: closes it, then waits until the watch loop has let go of it or the time
// limit has passed. A call when the monitor is off or already holding returns at once.
rt::Task<void> DriveMonitor::hold() {
    if (phase_ == MonitorPhase::off || holding_) co_return;
    const rt::LiveToken alive = alive_.token();
    holding_ = true;
    if (const std::shared_ptr<obd::ObdLink> link = link_) {
        // Put in place before closing, so that the loop finds it even if it lets go while the
        // closing is still awaited; done is then already true and the wait below is skipped.
        if (!released_) released_ = std::make_shared<Released>();
        const std::shared_ptr<Released> released = released_;
        try {
            co_await link->close();
        } catch (...) {
        }
        if (!alive) co_return;
        if (!released->done) {
            // Give up waiting after the limit: the timer completes it.
            rt::Timer limit(clock_, kHoldLimit, [released] { released->complete(); });
            struct Wait {
                std::shared_ptr<Released> r;
                bool await_ready() const noexcept { return r->done; }
                void await_suspend(std::coroutine_handle<> h) { r->waiters.push_back(h); }
                void await_resume() const noexcept {}
            };
            Wait letGo{released};
            co_await letGo;
        }
        if (!alive) co_return;
        // forgetLink() may have taken it out already; after the time limit it is still here and is
        // dropped, so that a later hold() gets a new one.
        if (released_ == released) released_.reset();
    }
    set(MonitorPhase::held);
}

void DriveMonitor::letGo() {
    if (!holding_) return;
    holding_ = false;
    // Makes the codes due for reading as soon as the link is back.
    codesAt_.reset();
    if (phase_ != MonitorPhase::off && vehicleId_) {
        // Codes that became known while the link was lent out are added here, so they are not
        // announced as new.
        if (const auto more = hooks_.knownCodes(*vehicleId_)) {
            std::set<QString> all = known_.value_or(std::set<QString>{});
            all.insert(more->begin(), more->end());
            known_ = std::move(all);
        }
    }
    set(MonitorPhase::connecting);
}

void DriveMonitor::forgetLink(const std::shared_ptr<obd::ObdLink>& link) {
    // Clears the member only if it is still this link and not a newer one.
    if (link_ == link) link_.reset();
    if (released_) {
        // Taken out of the member first, because complete() resumes the waiting hold() inside this
        // call, and that looks at released_ itself.
        const std::shared_ptr<Released> r = std::move(released_);
        released_.reset();
        r->complete();
    }
}

// --- the watch loop ----------------------------------------------------------------------

rt::Task<void> DriveMonitor::watch(int g, LinkMaker makeLink) {
    const rt::LiveToken alive = alive_.token();
    int attempts = 0;
    std::optional<rt::Instant> firstFailure;
    // Each turn uses one link: make it, open it, talk, close it, then perhaps wait. While the link
    // is lent out, the turn only sleeps and looks again.
    for (;;) {
        if (!alive || !mine(g)) co_return;
        if (holding_) {
            set(MonitorPhase::held);
            co_await sleep(kMonHeldGap);
            continue;
        }
        std::shared_ptr<obd::ObdLink> link(makeLink ? makeLink() : nullptr);
        link_ = link;
        // Failures are carried out of the handlers in these variables, because C++ allows no
        // co_await inside a catch block.
        std::optional<obd::ObdException> failed;
        std::exception_ptr other;
        bool talked = false;
        try {
            // No link at all is treated as a failure that ends the watch at the first try.
            if (!link) throw obd::ObdException(QStringLiteral("unavailable"), QStringLiteral("none"));
            co_await link->open();
            if (alive && mine(g) && !holding_) {
                // A link that opens ends the run of failures, so the time limit and the growing
                // pauses start afresh even if talk() fails right after.
                attempts = 0;
                firstFailure.reset();
                co_await talk(g, link);
                talked = true;
            }
        } catch (const obd::ObdException& e) {
            failed = e;
        } catch (...) {
            other = std::current_exception();  // not a link failure: the loop ends with it
        }
        enum class Next { again, backOff, end } next = Next::again;
        if (other) {
            next = Next::end;
        } else if (!alive || !mine(g) || holding_) {
            next = Next::again;  // stale, stopped or lent out: a failure now is dropped
        } else if (talked) {
            next = Next::backOff;
        } else if (failed) {
            failure_ = failed;
            const rt::Instant now = clock_.now();
            if (!firstFailure) firstFailure = now;
            // The limit counts from the first failure of an unbroken run, not from the start of
            // the drive.
            if (monStopsAtOnce(*failed) || now - *firstFailure > kEngineOffLimit) {
                co_await stop(true);
                next = Next::end;
            } else {
                set(MonitorPhase::retrying);
                // set() is silent when the phase is already retrying, yet the failure may be a
                // different one, so listeners are told here.
                notify();
                next = Next::backOff;
            }
        }
        // Let go of the link: close it whatever happened to the monitor.
        co_await monCloseQuietly(link);
        if (!alive) co_return;
        // Comes after the closing, so a waiting hold() goes on only when the link is really free,
        // or when its limit has passed.
        forgetLink(link);
        // Raised again only now, after the link has been closed and let go.
        if (other) std::rethrow_exception(other);
        if (next == Next::end) co_return;
        if (next == Next::backOff) {
            if (!mine(g) || holding_) continue;
            ++attempts;
            co_await sleep(backOff(attempts));
        }
    }
}

// Holds the link by value because the adapter object refers to it for the whole conversation. It
// ends when the monitor stops or lends the link out; link failures pass through to watch().
rt::Task<void> DriveMonitor::talk(int g, std::shared_ptr<obd::ObdLink> link) {
    const rt::LiveToken alive = alive_.token();
    obd::Elm327 elm(*link);
    std::optional<rt::Instant> engineOff;
    auto current = [&] { return alive && mine(g) && !holding_; };
    while (current()) {
        obd::ObdSession session;
        bool silent = false;
        try {
            session = co_await elm.start();
        } catch (const obd::ObdException& e) {
            // With these two the car is silent, which is met by waiting; any other failure is for
            // watch() to deal with.
            if (e.code() != QLatin1String("no_vehicle") && e.code() != QLatin1String("timeout")) throw;
            silent = true;
        }
        if (!alive) co_return;
        if (silent) {
            const rt::Instant now = clock_.now();
            // The time is kept across turns and handed to read() and back, so silence and a
            // stopped engine count towards the same limit.
            if (!engineOff) engineOff = now;
            if (now - *engineOff > kEngineOffLimit) {
                co_await stop();
                co_return;
            }
            set(MonitorPhase::waiting);
            for (int i = 0; i < 4; ++i) {
                if (!current()) co_return;
                co_await sleep(kMonVoltGap);
                if (!current()) co_return;
                const std::optional<double> volts = co_await elm.voltage();
                // A voltage of 12.5 keeps waiting, while 13.6 suggests the engine is charging the
                // battery and a session is tried at once. No voltage reading also ends the wait.
                if (!volts || *volts >= 13.2) break;
            }
            continue;
        }
        if (!current()) break;
        failure_.reset();
        simulated_ = session.simulated;
        elm.askAgain();
        engineOff = co_await read(g, &elm, session, engineOff);
    }
}

rt::Task<std::optional<rt::Instant>> DriveMonitor::read(int g, obd::Elm327* elm, obd::ObdSession session,
                                                        std::optional<rt::Instant> engineOff) {
    const rt::LiveToken alive = alive_.token();
    auto current = [&] { return alive && mine(g) && !holding_; };
    int j = 0;
    int empty = 0;
    while (current()) {
        // Speed, engine speed and coolant are asked for every time and the fourth place rotates: j
        // = 0 takes the first of the five, j = 5 takes it again. Voltage joins every fourth poll.
        std::vector<int> pids = {0x0C, 0x0D, 0x05, kMonRotating[size_t(j % 5)]};
        const bool withVoltage = j % 4 == 0;
        ++j;
        const obd::ObdLive answer = co_await elm->some(session, pids, withVoltage);
        if (!current()) co_return engineOff;
        if (!answer.rpm && !answer.speed && !answer.coolant) {
            // Three empty answers in a row go back to talk() for a new session; a good answer sets
            // the count to zero again.
            if (++empty >= 3) {
                if (!engineOff) engineOff = clock_.now();
                co_return engineOff;
            }
            elm->askAgain();
            auto s = sleep(kMonPollGap);
            co_await std::move(s);
            continue;
        }
        const rt::Instant now = clock_.now();
        live_ = monMerged(live_, answer);
        meter_.feed(*live_, now);
        // A car that gives no engine speed counts as running, or it would be stopped as switched
        // off. The bound is lower than the meter's: at 300 the phase is live but no driving time
        // is added.
        const bool running = !live_->rpm || *live_->rpm >= 200;
        if (running) {
            set(MonitorPhase::live);
            engineOff.reset();
        } else {
            if (!engineOff) engineOff = now;
            if (now - *engineOff > kEngineOffLimit) {
                monFireAndForget([](DriveMonitor* m) -> rt::Task<void> {
                    auto s = m->stop();
                    co_await std::move(s);
                }(this));
                co_return std::nullopt;
            }
            set(MonitorPhase::waiting);
        }
        // Noted before feed(), which removes ended alerts from the active list; a kind that stood
        // before and no longer does is then cleared at the host.
        std::vector<AlertKind> stood;
        for (const MonitorAlert& al : rules().active) stood.push_back(al.kind);
        const std::vector<MonitorAlert> raised = rules().feed(*live_, now);
        for (const MonitorAlert& al : raised) {
            co_await report(al);
            if (!alive) co_return engineOff;
        }
            for (AlertKind kind : stood)
            if (!rules().standing(kind)) monFireAndForget(host_.clear(kind));
        if (!current()) co_return engineOff;
        if (!codesAt_ || clock_.now() - *codesAt_ >= kMonCodesGap) {
            // Set before the reading, so the time it takes is not added to the gap.
            codesAt_ = clock_.now();
            co_await codes(g, elm, session);
            if (!current()) co_return engineOff;
        }
        share();
        show(false);
        notify();
        auto s = sleep(phase_ == MonitorPhase::waiting ? kMonWaitingGap : kMonPollGap);
        co_await std::move(s);
        empty = 0;
    }
    co_return engineOff;
}

rt::Task<void> DriveMonitor::codes(int g, obd::Elm327* elm, obd::ObdSession session) {
    const rt::LiveToken alive = alive_.token();
    auto current = [&] { return alive && mine(g) && !holding_; };
    const std::vector<obd::ObdCode> read = co_await elm->codesOnly(session);
    if (!current()) co_return;
    QStringList fresh;
    std::set<QString> all = known_.value_or(std::set<QString>{});
    for (const obd::ObdCode& code : read) {
        const bool known = known_ && known_->count(code.code);
        // A code the car lists twice is announced once.
        if (!known && !fresh.contains(code.code)) fresh << code.code;
        all.insert(code.code);
    }
    // Stored before the announcements and the scan, so an interruption there does not announce the
    // same codes again. A code that goes away stays known and is not announced when it returns.
    known_ = std::move(all);
    if (fresh.isEmpty()) co_return;
    // Of five new codes three are announced; the other two are already counted as known.
    for (int i = 0; i < fresh.size() && i < 3; ++i) {
        MonitorAlert alert;
        alert.kind = AlertKind::code;
        alert.code = fresh[i];
        alert.at = clock_.now();
        co_await report(alert);
        if (!alive) co_return;
    }
    const QString vehicle = vehicleId_.value_or(QString());
    try {
        obd::ObdScan scan = co_await elm->scan();
        // holding_ is not tested: a finished scan is handed on even when the link was lent out
        // meanwhile, but not after a stop.
        if (alive && mine(g)) {
            co_await hooks_.onScan(std::move(scan), vehicle);
        }
        elm->askAgain();
    } catch (const obd::ObdException& e) {
        // A lost link must reach watch(), which closes it and connects again. With any other
        // failure only the scan is missed, and the polling goes on.
        if (e.code() == QLatin1String("link_lost")) throw;
    }
}

}  // namespace mer
