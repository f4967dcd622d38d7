#pragma once
// The scans of a workshop job: adapter scans, codes typed from a scan tool's
// screen, and tool reports read by the service into drafts; the service's
// before-and-after comparison; and the reading of typed code lists.
#include "lib/core/base/json_view.h"
#include "lib/core/diagnosis/request_runner.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

class ApiClient;
class DeskEntry;

// The service's own explanation of a code.
struct MervaneSays {
    QString title;
    std::optional<QString> urgency;
    std::optional<QString> ai;
    bool reviewed = false;
    bool simulated = false;

    // Absent unless an object with a non-empty text "title".
    static std::optional<MervaneSays> fromJson(JsonView value);
    bool operator==(const MervaneSays&) const = default;
};

struct JobScanCode {
    QString code;
    std::optional<QString> suffix;
    std::optional<QString> status;
    std::optional<QString> statusText;
    std::optional<QString> toolText;
    QString origin = QStringLiteral("report");
    bool sure = true;
    std::optional<QString> readAs;
    std::optional<MervaneSays> mervane;

    // P, C, B or U, a digit 0 to 3 and three upper-case hexadecimal digits.
    bool standard() const;
    // "U0100-87", or the code alone without a suffix.
    QString full() const;

    static JobScanCode fromJson(JsonView object);
    bool operator==(const JobScanCode&) const = default;
};

struct JobScanModule {
    std::optional<QString> name;
    QString key = QStringLiteral("obd");
    std::optional<QString> state;
    std::vector<JobScanCode> codes;

    static JobScanModule fromJson(JsonView object);
    bool operator==(const JobScanModule&) const = default;
};

struct JobScan {
    qint64 id = 0;
    QString state = QStringLiteral("kept");      // "draft" waits for the technician
    QString source = QStringLiteral("typed");    // "phone_adapter", "tool_report", "typed"
    QString moment = QStringLiteral("received"); // "received", "after", "delivery"
    std::optional<QString> tool;
    std::optional<rt::Json> vehicle;
    std::vector<JobScanModule> modules;
    std::vector<rt::Json> data;
    bool hasFile = false;
    bool shown = false;
    bool simulated = false;

    // Every code of every module, in order.
    std::vector<JobScanCode> codes() const;
    // "84200 km" from the vehicle's "odometer" and "odometerUnit"; absent
    // without a numeric odometer.
    std::optional<QString> odometer() const;

    static JobScan fromJson(JsonView object);
    bool operator==(const JobScan&) const = default;
};

struct ScanRow {
    QString code;
    std::optional<MervaneSays> mervane;

    static ScanRow fromJson(JsonView object);
    bool operator==(const ScanRow&) const = default;
};

struct ScanCompare {
    bool arrival = false;
    bool after = false;
    std::vector<ScanRow> before;
    std::vector<ScanRow> gone;
    std::vector<ScanRow> remain;
    std::vector<ScanRow> newCodes;  // "new"
    std::vector<ScanRow> unchecked;

    // Something to show.
    bool any() const;

    static ScanCompare fromJson(JsonView value);
    bool operator==(const ScanCompare&) const = default;
};

struct JobScans {
    std::vector<JobScan> scans;
    ScanCompare compare;
    QString moment = QStringLiteral("received");
    bool open = false;

    static JobScans fromJson(JsonView object);
    bool operator==(const JobScans&) const = default;
};

struct ScanReading {
    JobScan scan;
    bool report = true;
    QString read = QStringLiteral("text");  // "unreadable" and "not_run" took nothing
    std::optional<QString> ai;

    // Raises FormatError when the answer has no "scan" object.
    static ScanReading fromJson(JsonView object);
    bool operator==(const ScanReading&) const = default;
};

// A typed piece as a code ("P0171", "U0100-87", a maker's "1A2B"), or absent.
std::optional<QString> typedScanCode(const QString& piece);

struct TypedCodes {
    std::optional<QString> bad;  // the first piece that is not a code, trimmed
    QStringList codes;           // the codes before it, each once
    bool operator==(const TypedCodes&) const = default;
};
// Reads a typed list of codes split at white space, commas, semicolons and
// Arabic commas, up to the first piece that is not a code.
TypedCodes typedScanCodes(const QString& text);

// The job scan calls, each run through the caller's runner (the controller's
// signed-in wrapper). The JSON calls are handed to the desk's offline layer
// while a workshop is chosen (noDesk(): straight to the service). Failures
// reach the caller unchanged.
class JobScansApi {
public:
    JobScansApi(ApiClient& api, DeskEntry& desk, AuthedRun runner = directRun())
        : api_(&api), desk_(&desk), runner_(std::move(runner)) {}

    rt::Task<JobScans> jobScans(qint64 job) const;
    // The original report file (60 seconds).
    rt::Task<QByteArray> scanFile(qint64 job, qint64 scan) const;
    // `body` as made from a full scan of the adapter.
    rt::Task<JobScan> addAdapterScan(qint64 job, rt::Json body) const;
    rt::Task<JobScan> addTypedScan(qint64 job, QStringList codes, QString moment, bool none,
                                   std::optional<QString> tool = std::nullopt) const;
    rt::Task<ScanReading> readScanText(qint64 job, QString text, QString moment) const;
    // Upload of the file (120 seconds); `ai` asks the AI reader.
    rt::Task<ScanReading> readScanFile(qint64 job, QByteArray bytes, QString fileName, bool ai, QString moment) const;
    rt::Task<void> dropScan(qint64 job, qint64 scan) const;
    // `keep`: the ticked codes as the caller names them ("0.2"); `extra`: codes the reading missed.
    rt::Task<JobScan> confirmScan(qint64 job, qint64 scan, QStringList extra, QStringList keep, QString moment,
                                  bool shown) const;

private:
    rt::Task<rt::Json> call(QByteArray method, QString path, std::optional<rt::Json> body = std::nullopt) const;

    ApiClient* api_;
    DeskEntry* desk_;
    AuthedRun runner_;
};

}  // namespace mer
