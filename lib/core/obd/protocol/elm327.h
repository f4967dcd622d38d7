#pragma once
// Speaking to an ELM327-compatible adapter: reset and configuration, finding
// the car, AT commands and requests one at a time, the basic scan, the quick
// reads and the module odometer reader.
#include "lib/core/obd/tables/mer_modules.h"
#include "lib/core/obd/protocol/obd_answers.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/link/obd_link.h"
#include "lib/core/obd/basic/obd_live.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/obd/tables/odometer_table.h"
#include "runtime/task.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace mer::obd {

struct ObdSession {
    QString banner;                   // the adapter's identification (ATI)
    std::optional<QString> protocol;  // ATDP text; none when the car was not searched
    bool can = true;                  // the car answers on CAN (true when not searched)
    bool simulated = false;           // the adapter is the simulator
};

struct VehicleBus {
    bool can = false;
    std::optional<QString> protocol;
};

// Called before each addressed unit: module key of its first request, position from 0, number of units.
using OdometerStep = std::function<void(const QString& module, int index, int count)>;

class Elm327 {
public:
    static constexpr rt::Micros kDefaultLimit = rt::seconds(4);

    // The link stays owned by the caller and is never closed here.
    explicit Elm327(ObdLink& link);
    ObdLink& link() const { return *link_; }

    // Wakes (resets) the adapter and, when asked, finds the car.
    rt::Task<ObdSession> start(bool needVehicle = true);

    // One command; the answer with CRs turned into LFs, trimmed. Once the
    // adapter is set up, a reset of the adapter seen by the link (resets())
    // has it set up again before the command, and a command under way when
    // it reset is asked once more after that.
    rt::Task<QString> at(QString command, rt::Micros timeout = kDefaultLimit);
    // Reset and configuration (echo off, spaces on, headers on, automatic protocol); the banner.
    rt::Task<QString> wake();
    // The first request (letting the adapter search), the protocol number and text.
    rt::Task<VehicleBus> findVehicle();

    // ---- basic scan ----
    rt::Task<ObdScan> scan(std::function<void(ObdStep)> onStep = {});
    rt::Task<std::vector<ObdCode>> codesOnly(const ObdSession& session);

    // ---- quick reads ----
    rt::Task<std::optional<double>> voltage();
    // The data bytes of one mode-01 PID, or none; silent PIDs are not asked again.
    rt::Task<std::optional<ObdBytes>> now(int pid, bool can);
    void askAgain() { silent_.clear(); }
    const std::set<int>& silentPids() const { return silent_; }
    rt::Task<ObdLive> live(const ObdSession& session);
    rt::Task<ObdLive> some(const ObdSession& session, std::vector<int> pids, bool withVoltage);
    rt::Task<O2Sample> oxygen(const ObdSession& session);
    rt::Task<std::optional<bool>> catalystTested(const ObdSession& session);
    rt::Task<std::optional<int>> rpm(const ObdSession& session);
    rt::Task<CarDistances> distances(bool can);

    // ---- module odometers ----
    // The caller sends nothing else while this runs. "moving" when the car is not standing.
    rt::Task<MerModules> odometers(const ObdSession& session, MerMap map, std::optional<QString> make,
                                   OdometerStep onStep = {});
    // The chassis VIN from mode 09, or none.
    rt::Task<std::optional<QString>> chassis();

private:
    struct CodeAnswer {
        bool answered = false;
        std::vector<ObdCode> codes;
    };
    rt::Task<CodeAnswer> askCodes(QString command, int response, ObdCodeStatus status, bool can);
    rt::Task<std::optional<ObdBytes>> freezePid(int pid, bool can);
    rt::Task<std::optional<ObdFreezeFrame>> freezeFrame(bool can);
    rt::Task<bool> setup(QString command, bool* limited);
    rt::Task<std::optional<ObdBytes>> askModule(QString request, QString answerHeader);
    rt::Task<void> restoreAfterModules(bool wide);
    // Sends the configuration of wake again when the link saw the adapter
    // reset since it was last sent.
    rt::Task<void> keepSetUp();

    ObdLink* link_;
    std::set<int> silent_;
    bool setUp_ = false;          // the configuration of wake was sent
    std::uint64_t setUpAt_ = 0;   // the link's resets() when it was last sent
};

// The adapter's own word that it did not carry out `command`: "?" gives
// "refused", "STOPPED" gives "stopped", both with the command as detail.
std::optional<ObdException> adapterRefusal(const QString& answer, const QString& command);

// What an answer to "0100" shows of settings the adapter acknowledged but
// ignored (headers or spaces off), or none when it reads as configured.
std::optional<QString> ignoredSetting(const QString& firstAnswer, bool can);

// A VIN from the bytes of an answer: the 17 characters 0-9 and A-Z without I, O, Q.
std::optional<QString> vinOf(const ObdBytes& bytes);

}  // namespace mer::obd
