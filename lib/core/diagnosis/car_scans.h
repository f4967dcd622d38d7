#pragma once
// The owner's scans on their way to the service (the outbox), and the scan
// visits that let a scanning centre scan a car for its owner.
#include "lib/core/base/json_view.h"
#include "lib/core/diagnosis/request_runner.h"
#include "lib/core/diagnosis/turn_lock.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

// The report of one owner scan as the service takes it: "id", "scannedAt",
// "answered", "codes" (each standard five-character code once per status),
// "lampOn", "lampCodes", "voltage" and "simulated" (only when true).
rt::Json scanBody(const obd::ObdScan& scan, rt::Instant time, const QString& id);

// What became of a queued report.
enum class ReportState {
    waiting,  // still in the outbox
    sent,     // no longer waiting and not refused: the service took it
    refused,  // the service refused it for good; it will not be sent again
};
QString name(ReportState state);  // "waiting", "sent", "refused"

// A report the service refused.
struct RefusedReport {
    QString vehicle;
    QString id;      // the report's "id" (empty when it had none)
    int status = 0;  // the service's status; 0 when the report could not even be addressed

    static std::optional<RefusedReport> tryParse(JsonView value);
    rt::Json toJson() const;  // {"vehicle", "id", "status"}
    bool operator==(const RefusedReport&) const = default;
};

// One scan a centre sent into a visit.
struct CarScanInfo {
    QString id;
    std::optional<QString> centerName;
    std::vector<std::pair<QString, QString>> codes;  // (code, status)
    bool answered = true;
    bool simulated = false;
    std::optional<double> voltage;
    std::optional<rt::Instant> at;

    static std::optional<CarScanInfo> tryParse(JsonView value);
    bool operator==(const CarScanInfo&) const = default;
};

// A scan visit as the service answers it.
struct ScanVisit {
    QString id;
    QString state = QStringLiteral("waiting");
    std::optional<QString> code;
    std::optional<QString> url;
    std::optional<QString> center;
    std::optional<QString> variantId;
    std::optional<rt::Json> car;
    std::vector<CarScanInfo> scans;
    QStringList cleared;

    // Raises FormatError for an answer that is not a visit: no text "id", or
    // "state", "code", "url", "center", "scans" or "cleared" of another type
    // than the service uses.
    static ScanVisit parse(JsonView answer);
    // "Make Model · 2019–2022", in `language` where the names allow.
    QString carName(const QString& language) const;

    bool operator==(const ScanVisit&) const = default;
};

class CarScansRepo {
public:
    static constexpr int kMaxQueued = 30;
    static constexpr int kMaxRefused = 30;
    static constexpr const char* kOutboxKey = "scans.outbox";
    static constexpr const char* kRefusedKey = "scans.refused";
    static constexpr const char* kCenterKey = "workshop.center";

    // Both must outlive the repository.
    CarScansRepo(ApiClient& api, KvStore& store) : api_(&api), store_(&store) {}
    CarScansRepo(const CarScansRepo&) = delete;
    CarScansRepo& operator=(const CarScansRepo&) = delete;

    // ---- the outbox ----

    // Appends {"vehicle", "body"}; the 30 newest stay.
    rt::Task<void> queue(QString vehicleId, rt::Json body);
    // Sends the queued reports oldest first, each through `runner`. True when
    // the service took at least one. 401, 429 and 5xx stop the run and keep
    // the rest queued; any other refusal drops that report and marks it
    // refused; any other failure ends the run with that failure. A second
    // flush waits for the running one; a report queued meanwhile is kept.
    rt::Task<bool> flush(AuthedRun runner);
    // True when the outbox holds at least one entry.
    bool waiting() const;
    // What became of the report with this id.
    ReportState reportState(const QString& reportId) const;
    // The reports refused lately, oldest first (at most 30).
    std::vector<RefusedReport> refused() const;

    // ---- scan visits ----

    // Asks whether the user may act as a scanning centre and keeps the answer.
    rt::Task<void> refreshCenter();
    // The centre's name (possibly empty) when the user may act as one.
    std::optional<QString> center() const;
    rt::Task<ScanVisit> openVisit(QString vehicleId);
    rt::Task<ScanVisit> visit(QString id);
    rt::Task<void> closeVisit(QString id);
    rt::Task<ScanVisit> claim(QString code);
    rt::Task<ScanVisit> visitScan(QString id, rt::Json body);

private:
    std::vector<rt::Json> outboxEntries() const;
    rt::Task<void> writeOutbox(std::vector<rt::Json> entries);
    rt::Task<void> removeEntry(rt::Json entry);
    rt::Task<void> markRefused(RefusedReport report);
    rt::Task<bool> flushTurn(AuthedRun runner);

    ApiClient* api_;
    KvStore* store_;
    TurnLock writes_;   // every change of the outbox and the refused list
    TurnLock flushes_;  // one flush at a time
    rt::Liveness live_;
};

}  // namespace mer
