#pragma once
// The pro engine: drives one adapter for one full scan, one code clearing or
// one live-data run. Every request it sends to the car passes the read-only
// request whitelist and every adapter setting the setting whitelist
// (pro_rules.h); every car exchange is kept in a raw log; answers are split
// per sending unit. It also searches the control modules (module_search.cpp)
// and reads on-board tests and vehicle information (pro_tests_info.cpp).
#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/records/full_scan.h"
#include "lib/core/obd/records/module_records.h"
#include "lib/core/obd/link/obd_link.h"
#include "lib/core/obd/pro/pro_rules.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace mer::obd {

// A request or setting outside the whitelists: a programming error, raised
// before anything is sent.
class ProRuleError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Progress of the module step: label (a module key or "search"), position, count.
using ModuleProgress = std::function<void(const QString& label, int index, int count)>;

struct ProCodes {
    bool answered = false;  // the stored-codes request had an answer from the engine
    std::vector<ObdCode> codes;  // stored, pending, permanent
};

class VadUze {
public:
    static constexpr rt::Micros kCarLimit = rt::seconds(6);
    static constexpr rt::Micros kValueLimit = rt::seconds(4);
    static constexpr rt::Micros kSettingLimit = rt::seconds(4);
    static constexpr rt::Micros kCodeLimit = rt::seconds(10);
    static constexpr std::size_t kLogLimit = 600;
    // What _car logs for a request whose answer is compared and never kept.
    static constexpr const char* kNotKept = "(compared, not kept)";

    // The link stays owned by the caller; the clock bounds the module search.
    explicit VadUze(ObdLink& link, rt::Clock& clock = rt::Clock::system());
    ~VadUze();
    VadUze(const VadUze&) = delete;
    VadUze& operator=(const VadUze&) = delete;

    // The ELM327 command layer over the same link, made on first use.
    Elm327& elm();

    // Learns CAN and 29-bit addressing from the adapter's protocol number.
    rt::Task<void> attach();
    // Supported PIDs (mode 1, 2), test ids (6) or info types (9), merged over all units.
    rt::Task<std::set<int>> supported(int mode);
    // One decoded live value; empty when the car gave none.
    rt::Task<std::vector<PidValue>> now(int pid);
    rt::Task<ProReadiness> readiness();
    rt::Task<ProCodes> codes();
    rt::Task<std::optional<ProFreeze>> freeze();
    // Mode 06 results (CAN only).
    rt::Task<std::vector<MonitorTest>> tests();
    // Mode 09 facts per answering unit (CAN only).
    rt::Task<std::vector<EcuInfo>> info();
    // The control modules. "moving" when the car reports a speed.
    rt::Task<ModulesScan> modules(std::optional<QString> make, ModuleProgress onProgress, bool deep,
                                  std::optional<QString> vin);
    rt::Task<AdapterInfo> adapterInfo(QString banner);
    AdapterInfo learned(const AdapterInfo& info) const;

    // The only way a request reaches the car: the answer text, or none for
    // no answer, "NO DATA", "?" and the adapter's bus failure texts. Only
    // "link_lost" escapes as a failure. ProRuleError outside the whitelist.
    rt::Task<std::optional<QString>> carRequest(QString request, bool keep = true, rt::Micros timeout = kCarLimit);
    // The only way an adapter setting is sent: the answer, or none for "?",
    // an empty answer or a failure other than "link_lost". Not logged.
    rt::Task<std::optional<QString>> adapterCommand(QString command);
    // adapterCommand reduced to "it answered".
    rt::Task<bool> adapterSet(QString command);
    // One mode-01 PID's data bytes from the first unit that answered it.
    rt::Task<std::optional<ObdBytes>> value(int pid);

    // ---- state ----
    bool can() const { return can_; }
    bool bits29() const { return bits29_; }
    bool o2Layout1D() const { return o2Layout1D_; }
    bool cut() const { return cut_; }
    const std::vector<ProRaw>& log() const { return log_; }
    const QString& header() const { return header_; }
    const QString& lastAnswer() const { return lastAnswer_; }
    std::optional<bool> address() const { return address_; }
    std::optional<bool> filter() const { return filter_; }
    std::optional<bool> flow() const { return flow_; }

    // ---- module search pieces ----
    struct SearchOutcome {
        bool cannot = false;
        std::vector<ModuleAddr> found;
        bool stopped = false;
    };
    static constexpr rt::Micros kSearchBudget = rt::seconds(45);
    rt::Task<SearchOutcome> search(ModuleProgress onProgress, std::set<QString> asked);
    // One module's codes and identity; none when the adapter refused its header.
    rt::Task<std::optional<ModuleResult>> module(ModuleAddr addr, std::optional<QString> vin);

private:
    void note(const QString& ask, const QString& answer);
    // One mode-02 PID of freeze frame 0.
    rt::Task<std::optional<ObdBytes>> saved(int pid);
    rt::Task<std::vector<ModuleResult>> readModules(const std::vector<ModuleAddr>& list, bool usable, bool deep,
                                                    const ModuleProgress& onProgress,
                                                    const std::optional<QString>& vin, ModulesScan& scan);
    rt::Task<void> putAdapterBack();
    // The probes of the search, until the candidates or the time run out.
    rt::Task<SearchOutcome> probe(ModuleProgress onProgress, std::set<QString> asked, rt::Instant deadline);
    struct ModuleAsk;

    ObdLink* link_;
    rt::Clock* clock_;
    std::unique_ptr<Elm327> elm_;
    bool can_ = true;
    bool bits29_ = false;
    bool o2Layout1D_ = false;
    bool cut_ = false;
    std::vector<ProRaw> log_;
    QString header_;
    QString lastAnswer_;
    std::optional<bool> address_;
    std::optional<bool> filter_;
    std::optional<bool> flow_;
};

}  // namespace mer::obd
