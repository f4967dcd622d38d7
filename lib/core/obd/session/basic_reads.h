#pragma once
// The owner's readings through the adapter, each run by ObdSessions on a link
// of its own: live passes (the live page, the buyer's engine run), the 12 V
// battery test, the converter check's oxygen samples and the odometers the
// car's modules keep. Each stops when nobody listens; only the battery test
// keeps anything, and only while it is heard.
#include "lib/core/obd/basic/obd_live.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/session/obd_sessions.h"
#include "runtime/clock.h"
#include "runtime/instant.h"
#include "runtime/task.h"

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace mer::obd {

// ---- live passes ----

struct LiveEars {
    // The adapter started and found the car, at `at`.
    std::function<void(const ObdSession& session, rt::Instant at)> onSession;
    // One pass of engine values, and the PIDs the car did not give (not
    // asked again in this reading).
    std::function<void(const ObdLive& values, const std::set<int>& silent)> onPass;
    // The passes reached their time limit.
    std::function<void()> onOver;
};

struct LivePasses {
    rt::Micros pause = rt::milliseconds(300);  // after each pass
    std::optional<rt::Micros> longest;         // none: until nobody listens
    Unheard unheard = Unheard::stops;          // stops or stopsClosed
};

// Passes of the engine values (Elm327::live), one after another.
ReadingWatch readLive(ObdSessions& sessions, ObdLinkFactory links, LivePasses passes, LiveEars ears, ReadingEnds ends);

// ---- the battery test ----

// The pauses of the test.
inline constexpr rt::Micros kBatteryAveragePause = rt::milliseconds(250);
inline constexpr rt::Micros kBatteryRetryPause = rt::milliseconds(200);
inline constexpr rt::Micros kBatteryStartPause = rt::milliseconds(60);
inline constexpr rt::Micros kBatteryChargeWait = rt::seconds(2);
inline constexpr rt::Micros kBatterySettlePause = rt::seconds(1);

struct BatteryEars {
    // The adapter woke; whether it is the simulator.
    std::function<void(bool simulated)> onSimulated;
    // A reading of the adapter's voltage, as it comes.
    std::function<void(double volts)> onVolts;
    // The resting voltage: now the engine is to be started.
    std::function<void(double resting)> onResting;
    // No start was seen within the window.
    std::function<void()> onNoStart;
    // The engine started; the dip it pulled, when more than 0.3 V.
    std::function<void(std::optional<double> lowest)> onCharging;
    // The test is done: the charging voltage, and whether it was kept.
    std::function<void(std::optional<double> charging, bool kept)> onDone;
};

// Keeps a finished test with the car's history; true when it was kept.
using BatteryKeep = std::function<rt::Task<bool>(std::optional<double> lowest, double charging, double resting)>;

// The resting voltage, the start within `window` and the charging voltage.
// A real test that gave a charging voltage is handed to `keep` while it is
// heard.
ReadingWatch testBattery(ObdSessions& sessions, ObdLinkFactory links, rt::Micros window, BatteryKeep keep, BatteryEars ears,
                         ReadingEnds ends);

// ---- the converter check ----

inline constexpr rt::Micros kCatalystSamplePause = rt::milliseconds(40);
// Samples after which a car that gave no rear voltage is taken not to give it.
inline constexpr int kCatalystRearProbe = 5;

// What the converter is judged by.
struct CatalystReadings {
    std::vector<O2Sample> samples;
    std::set<QString> codes;      // the car's codes after sampling
    std::optional<bool> tested;   // the car's own catalyst monitor
    rt::Micros elapsed{0};        // the sampling time
};

struct CatalystEars {
    std::function<void(bool simulated)> onSimulated;
    // How many samples were read so far.
    std::function<void(int samples)> onSamples;
    std::function<void(const CatalystReadings& readings)> onDone;
};

// The oxygen sensors sampled for at most `longest`, then the codes.
ReadingWatch sampleCatalyst(ObdSessions& sessions, ObdLinkFactory links, rt::Micros longest, CatalystEars ears,
                            ReadingEnds ends);

// ---- module odometers ----

struct OdometerEars {
    // Before each module asked: its key, its place from 0 and how many there are.
    std::function<void(const QString& module, int index, int count)> onModule;
    // The scan with the engine unit's distances and the modules' odometers.
    std::function<void(const ObdScan& scan)> onDone;
};

// The distances of the engine unit and the odometer of every module the
// request table knows for `make`.
ReadingWatch readOdometers(ObdSessions& sessions, ObdLinkFactory links, std::optional<QString> make, OdometerEars ears,
                           ReadingEnds ends);

}  // namespace mer::obd
