#pragma once
// The repair guide of a workshop job: the records read from the service's
// answers (the guide with its codes, checks, parts and labour; the car's
// trouble codes over its visits) and the six calls that read and change it.
// Nothing here keeps state between calls. The two reads are answered from the
// desk cache when the network is down; the four writes are never queued: each
// goes out at once with a fresh Idempotency-Key, and fails with DeskNeedsNet
// offline or on a job that has no server id yet.
#include "lib/core/desk/job_calls.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace mer {

struct FaultCheck {
    QString key;
    QString todo;  // "do": what to do
    QString see;   // what should be seen when all is well
    qint64 cost = 1;
    std::optional<QString> result;  // "ok", "fault", "skipped"; none while not done
    std::optional<QString> note;
    std::optional<QString> by;
    static FaultCheck of(const rt::Json& json);
};

struct FaultStockItem {
    qint64 id = 0;
    QString name;
    std::optional<QString> brand;
    double qty = 0;
    std::optional<double> price;
    QString currency = QStringLiteral("IQD");
    bool onJob = false;
    static FaultStockItem of(const rt::Json& json);
};

struct FaultPart {
    QString name;
    std::vector<FaultStockItem> stock;
    static FaultPart of(const rt::Json& json);
};

struct FaultLabor {
    QString name;
    std::optional<double> price;
    QString currency = QStringLiteral("IQD");
    std::optional<qint64> times;
    std::optional<QString> last;
    static FaultLabor of(const rt::Json& json);
};

struct FaultCode {
    QString code;
    std::optional<QString> title, meaning, proves, tip, urgency, original, part;
    QString source = QStringLiteral("none");
    std::optional<QString> aiState;
    bool aiApproved = false;
    bool simulated = false;
    QStringList causes;
    QStringList seen;  // "seen" -> "sources"
    std::vector<FaultCheck> checks;
    std::vector<FaultPart> parts;
    std::vector<FaultLabor> labor;
    // The number of checks that have a result.
    int done() const;
    static FaultCode of(const rt::Json& json);
};

struct FaultSeen {
    QString no;
    std::optional<QString> date;
    bool current = false;
    static FaultSeen of(const rt::Json& json);
};

struct FaultEarlier {
    QString code;
    std::optional<QString> title;
    std::vector<FaultSeen> seen;
    bool back = false;
    bool now = false;
    static FaultEarlier of(const rt::Json& json);
};

struct FaultGuide {
    std::vector<FaultCode> codes;
    std::vector<FaultEarlier> earlier;
    bool print = false;
    bool open = true;  // false only for a literal false
    bool simulated = false;
    std::optional<qint64> carId;
    std::optional<QString> general;
    std::optional<QString> aiNote;
    static FaultGuide of(const rt::Json& json);
};

struct VisitCode {
    QString code;
    std::optional<QString> title;
    std::optional<FaultSeen> back;
    qint64 laterVisits = 0;
    static VisitCode of(const rt::Json& json);
};

struct VisitLine {
    QString name;
    double qty = 1;
    std::optional<double> total;
    std::optional<QString> currency;
    static VisitLine of(const rt::Json& json);
};

struct CarVisit {
    qint64 id = 0;
    QString no;
    std::optional<QString> date;
    std::optional<QString> complaint;
    std::optional<qint64> km;
    bool current = false;
    bool mayOpen = false;
    std::vector<VisitCode> codes;
    std::vector<VisitLine> lines;
    static CarVisit of(const rt::Json& json);
};

struct CarFaults {
    QString car;  // "car" -> "label", else "car" -> "name"
    std::optional<QString> plate;
    std::vector<CarVisit> visits;
    std::vector<FaultEarlier> codes;
    static CarFaults of(const rt::Json& json);
};

// A choice that becomes a job line: a stock item by its id, or a labour by
// its name with its last price.
struct FaultPickLabor {
    QString name;
    std::optional<double> price;
};
struct FaultPick {
    std::variant<qint64, FaultPickLabor> what;
    // {"item": id}, or {"labor": name} with "price" as plain decimal text when known.
    rt::Json toJson() const;
};

struct FaultLinesAdded {
    qint64 added = 0;
    QStringList warn;
};

class DeskFaultsCalls {
public:
    explicit DeskFaultsCalls(DeskJobsCalls calls) : calls_(std::move(calls)) {}

    rt::Task<FaultGuide> faultGuide(RunContext run, qint64 job) const;
    // "note" only when it is not blank once trimmed; "result" null clears.
    rt::Task<FaultGuide> tickFaultCheck(qint64 job, QString code, QString check, std::optional<QString> result,
                                        std::optional<QString> note) const;
    // The note's state word ("waiting" when the code has no guide and no
    // state), else the source word of the known guide, or none.
    rt::Task<std::optional<QString>> askFaultNote(qint64 job, QString code) const;
    // "clientKey" only when one is given.
    rt::Task<FaultLinesAdded> addFaultLines(qint64 job, std::vector<FaultPick> picks, std::optional<QString> clientKey) const;
    // True only when the answer's "print" is the literal true.
    rt::Task<bool> printFaultChecks(qint64 job, bool on) const;
    rt::Task<CarFaults> jobCarFaults(RunContext run, qint64 job) const;

private:
    DeskJobsCalls calls_;
};

}  // namespace mer
