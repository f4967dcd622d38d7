/*
 * Runs four readings as coroutines: live values, the battery test, the converter check and the
 * module odometers. Each public function hands its links and callbacks to sessions.start with a
 * lambda that launches the matching coroutine on a shared Reading. The coroutine starts an Elm327
 * session on the reading's link, passes results to the callbacks through tell, and looks at
 * stopped() between steps so that it can leave early. Waits and time limits use the reading's own
 * clock.
 */
#include "lib/core/obd/session/basic_reads.h"

#include "lib/core/obd/tables/obd_assets.h"

#include <algorithm>
#include <utility>

namespace mer::obd {

namespace {

// ---- live passes ----

using LiveRun = std::shared_ptr<Reading<LiveEars>>;

rt::Task<void> livePasses(LiveRun r, LivePasses passes) {
    Elm327 elm(r->link());
    const ObdSession session = co_await elm.start();
    if (r->stopped()) co_return;
    const rt::Instant began = r->clock().now();
    r->tell(&LiveEars::onSession, session, began);
    while (!r->stopped()) {
        // The limit is checked only between passes, so a pass already begun is finished and the
        // total can run past the limit. Without a limit the loop runs until stopped, and onOver is
        // told only when the limit ends it.
        if (passes.longest && r->clock().now() - began >= *passes.longest) {
            r->tell(&LiveEars::onOver);
            co_return;
        }
        const ObdLive values = co_await elm.live(session);
        // Values from a pass during which the reading was stopped are dropped.
        if (r->stopped()) co_return;
        r->tell(&LiveEars::onPass, values, elm.silentPids());
        // The pause comes on top of the time the pass took, so passes do not start at a fixed
        // rate.
        co_await r->clock().delay(passes.pause);
    }
}

// ---- the battery test ----

using BatteryRun = std::shared_ptr<Reading<BatteryEars>>;

// The mean of `count` readings that answered, none when none did.
rt::Task<std::optional<double>> average(BatteryRun r, Elm327* elm, int count) {
    double sum = 0;
    int samples = 0;
    // A try without an answer still uses up one of the count. Three tries giving 12.4, nothing and
    // 12.6 return 12.5 from two samples. A stop ends the loop early with a mean of fewer samples,
    // so the callers check stopped() afterwards.
    for (int i = 0; i < count && !r->stopped(); ++i) {
        const std::optional<double> v = co_await elm->voltage();
        if (v) {
            sum += *v;
            ++samples;
            r->tell(&BatteryEars::onVolts, *v);
        }
        co_await r->clock().delay(kBatteryAveragePause);
    }
    // Keeps the division below from running with zero samples.
    if (samples == 0) co_return std::nullopt;
    co_return sum / samples;
}

rt::Task<void> batterySteps(BatteryRun r, rt::Micros window, BatteryKeep keep) {
    rt::Clock& clock = r->clock();
    Elm327 elm(r->link());
    const ObdSession session = co_await elm.start(false);
    if (!r->stopped()) r->tell(&BatteryEars::onSimulated, session.simulated);

    // Resting voltage.
    const std::optional<double> resting = co_await average(r, &elm, 3);
    if (r->stopped()) co_return;
    // The start threshold and the dip are both measured from the resting voltage, so the test
    // cannot go on without it.
    if (!resting) throw ObdException(QStringLiteral("adapter_error"), QStringLiteral("ATRV"));
    r->tell(&BatteryEars::onResting, *resting);

    // Waiting for the engine start.
    const rt::Instant deadline = clock.now() + window;
    // Starts at the resting voltage, so it follows only readings below that level.
    double lowest = *resting;
    bool started = false;
    while (!r->stopped() && clock.now() < deadline) {
        const std::optional<double> v = co_await elm.voltage();
        // A missing answer is not a reading: it changes neither the lowest value nor the start
        // decision, and the deadline keeps running.
        if (!v) {
            co_await clock.delay(kBatteryRetryPause);
            continue;
        }
        if (*v < lowest) lowest = *v;
        r->tell(&BatteryEars::onVolts, *v);
        // Either a rise of 0.8 V or an absolute 13.2 V counts as started. Resting at 12.0 V, 12.8
        // V is enough; resting at 12.8 V, 13.2 V is reached first. The epsilon keeps rounding in
        // floating-point sums from rejecting a reading that is exactly on the limit.
        if (*v >= *resting + 0.8 - kVoltEpsilon || *v >= 13.2 - kVoltEpsilon) {
            started = true;
            break;
        }
        co_await clock.delay(kBatteryStartPause);
    }
    if (r->stopped()) co_return;
    if (!started) {
        r->tell(&BatteryEars::onNoStart);
        co_return;
    }

    // Charging, with the dip only when the start pulled the voltage down by more than 0.3 V.
    const std::optional<double> dip = lowest < *resting - 0.3 - kVoltEpsilon ? std::optional(lowest) : std::nullopt;
    r->tell(&BatteryEars::onCharging, dip);
    co_await clock.delay(kBatteryChargeWait);
    std::optional<double> charging = co_await average(r, &elm, 4);
    // Measures again up to five times while the mean is under 13.5 V and still climbing. From 13.0
    // to 13.2 V it goes on; from 13.2 to 13.22 V the gain is under 0.05 V and it ends. The newest
    // mean is stored before that check, so 13.22 V is the result.
    for (int i = 0; i < 5 && charging && *charging < 13.5 && !r->stopped(); ++i) {
        co_await clock.delay(kBatterySettlePause);
        const std::optional<double> again = co_await average(r, &elm, 4);
        if (!again) break;
        const double previous = *charging;
        charging = again;
        if (*again < previous + 0.05 - kVoltEpsilon) break;
    }
    if (r->stopped()) co_return;

    // Kept with the car's history only when it is real data.
    bool kept = false;
    if (charging && !session.simulated) kept = co_await keep(dip, *charging, *resting);
    // The reading can be stopped while keep is running; the result is then not reported, even if
    // it was kept.
    if (r->stopped()) co_return;
    // Told even when no charging voltage could be read; charging is then empty and kept is false.
    r->tell(&BatteryEars::onDone, charging, kept);
}

// ---- the converter check ----

using CatalystRun = std::shared_ptr<Reading<CatalystEars>>;

rt::Task<void> catalystSteps(CatalystRun r, rt::Micros longest) {
    rt::Clock& clock = r->clock();
    Elm327 elm(r->link());
    const ObdSession session = co_await elm.start();
    if (r->stopped()) co_return;
    r->tell(&CatalystEars::onSimulated, session.simulated);
    CatalystReadings readings;
    readings.tested = co_await elm.catalystTested(session);
    if (r->stopped()) co_return;

    // Taken after the session start and the catalystTested query, so neither counts towards the
    // sampling time.
    const rt::Instant began = clock.now();
    std::vector<O2Sample>& samples = readings.samples;
    while (!r->stopped()) {
        // Leaves only the sampling loop. The codes are still read and the result is still
        // reported, unlike after a stop.
        if (clock.now() - began >= longest) break;
        samples.push_back(co_await elm.oxygen(session));
        if (r->stopped()) co_return;
        r->tell(&CatalystEars::onSamples, int(samples.size()));
        co_await clock.delay(kCatalystSamplePause);
        if (r->stopped()) co_return;
        // Checked once, when the count reaches exactly kCatalystRearProbe. If no sample so far has
        // a rear value, sampling ends early; a single one is enough to go on to the time limit.
        if (samples.size() == std::size_t(kCatalystRearProbe) &&
            std::none_of(samples.begin(), samples.end(), [](const O2Sample& s) { return s.rear.has_value(); }))
            break;
    }
    if (r->stopped()) co_return;
    // Taken before the codes are read, so it covers the sampling alone.
    readings.elapsed = clock.now() - began;
    const std::vector<ObdCode> found = co_await elm.codesOnly(session);
    if (r->stopped()) co_return;
    for (const ObdCode& c : found) readings.codes.insert(c.code);
    r->tell(&CatalystEars::onDone, readings);
}

// ---- module odometers ----

using OdometerRun = std::shared_ptr<Reading<OdometerEars>>;

rt::Task<void> odometerSteps(OdometerRun r, std::optional<QString> make) {
    FolderAssetReader assets;
    // The map is loaded before the session is started, so a failure to load it ends the reading
    // before any command is sent.
    MerMap map = co_await MerMap::load(assets);
    Elm327 elm(r->link());
    const ObdSession session = co_await elm.start(true);
    const CarDistances distances = co_await elm.distances(session.can);
    // Holds its own share of the reading, so the reading stays alive for as long as the callback
    // does.
    const OdometerStep step = [r](const QString& module, int index, int count) { r->tell(&OdometerEars::onModule, module, index, count); };
    MerModules modules = co_await elm.odometers(session, std::move(map), make, step);
    if (r->stopped()) co_return;
    ObdScan scan;
    scan.banner = session.banner;
    scan.protocol = session.protocol;
    // This reading asks for no trouble codes, so the scan carries only session details, distances
    // and modules.
    scan.answered = false;
    scan.simulated = session.simulated;
    scan.distances = distances;
    scan.modules = std::move(modules);
    r->tell(&OdometerEars::onDone, scan);
}

}  // namespace

ReadingWatch readLive(ObdSessions& sessions, ObdLinkFactory links, LivePasses passes, LiveEars ears, ReadingEnds ends) {
    // The captured settings are passed on by value and copied into the coroutine's frame, so the
    // coroutine does not depend on the lambda after it has started. The other three readings do
    // the same.
    return sessions.start<LiveEars>(std::move(links), passes.unheard, std::move(ears), std::move(ends),
                                    [passes](LiveRun r) { return livePasses(std::move(r), passes); });
}

ReadingWatch testBattery(ObdSessions& sessions, ObdLinkFactory links, rt::Micros window, BatteryKeep keep, BatteryEars ears,
                         ReadingEnds ends) {
    // The lambda copies keep on each call instead of moving it out, because its captures are const
    // inside the call.
    return sessions.start<BatteryEars>(std::move(links), Unheard::stops, std::move(ears), std::move(ends),
                                       [window, keep = std::move(keep)](BatteryRun r) { return batterySteps(std::move(r), window, keep); });
}

ReadingWatch sampleCatalyst(ObdSessions& sessions, ObdLinkFactory links, rt::Micros longest, CatalystEars ears,
                            ReadingEnds ends) {
    // Uses stopsClosed where the battery and odometer readings use stops; the live reading takes
    // its mode from the caller.
    return sessions.start<CatalystEars>(std::move(links), Unheard::stopsClosed, std::move(ears), std::move(ends),
                                        [longest](CatalystRun r) { return catalystSteps(std::move(r), longest); });
}

ReadingWatch readOdometers(ObdSessions& sessions, ObdLinkFactory links, std::optional<QString> make, OdometerEars ears,
                           ReadingEnds ends) {
    return sessions.start<OdometerEars>(std::move(links), Unheard::stops, std::move(ears), std::move(ends),
                                        [make](OdometerRun r) { return odometerSteps(std::move(r), make); });
}

}  // namespace mer::obd
