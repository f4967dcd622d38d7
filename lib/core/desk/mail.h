#pragma once
// Scan reports mailed to the workshop's mail-in address: the page with the
// address and the reports, a new address, putting a waiting report on a job,
// removing one and fetching its file. Unlike the job records, these readers
// never fail: a list member that is not a list reads as an empty list.
#include "lib/core/carlog/sync_queue.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/service/run_context.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace mer {


// The job a report was put on.
struct MailJobRef {
    qint64 id = 0;
    QString no;
    std::optional<QString> car;

    static MailJobRef of(const rt::Json& json);
};

// An open job offered for a waiting report.
struct MailJob {
    qint64 id = 0;
    QString no;
    std::optional<QString> car, plate, customer;

    static MailJob of(const rt::Json& json);
};

struct MailItem {
    qint64 id = 0;
    QString state = QStringLiteral("waiting");
    // "several", "unreadable", "closed"; anything else: nothing matched.
    std::optional<QString> reason;
    std::optional<QString> sender, subject;
    std::optional<QString> at;  // the server's text, not parsed
    std::optional<QString> vin, tool, make, model;
    std::optional<qint64> year;
    qint64 codes = 0;
    bool hasFile = false;
    std::vector<qint64> candidates;
    std::optional<MailJobRef> job;

    // "tool · make model year" of the parts present; none when all are absent.
    std::optional<QString> about() const;
    static MailItem of(const rt::Json& json);
};

struct MailPage {
    bool ready = false;
    std::optional<QString> address;
    bool canRenew = false;
    bool inbox = false;
    std::vector<MailItem> waiting;
    std::vector<MailItem> recent;
    std::vector<MailJob> jobs;

    static MailPage of(const rt::Json& json);
};

// The name a mailed report's file is saved under: made here, never taken from
// the sender, with the extension of what the bytes are ("pdf", "png", "jpg");
// none for any other content, which is not saved.
std::optional<QString> mailFileName(qint64 report, const QByteArray& bytes);

class ScanMail {
public:
    ScanMail(ApiClient& api, DeskEntry& desk, AuthedRun authed)
        : api_(&api), desk_(&desk), authed_(requiredRun(std::move(authed))) {}

    rt::Task<MailPage> page(RunContext run) const;
    // The old address stops working at once.
    rt::Task<MailPage> renew(RunContext run) const;
    // The job the report went on: the answer's "jobId", else `job`.
    rt::Task<qint64> place(RunContext run, qint64 report, qint64 job) const;
    rt::Task<rt::Json> drop(RunContext run, qint64 report) const;
    // The report's file as it came; past the desk layer (needs the network).
    rt::Task<QByteArray> file(qint64 report) const;

private:
    // A write of one of the desk's kinds (desk_kind::...): queued while it cannot be sent.
    rt::Task<rt::Json> write(RunContext run, QStringView kind, QString path,
                             std::optional<rt::Json> body = std::nullopt) const;
    rt::Task<rt::Json> call(RunContext run, QByteArray method, QString path,
                            std::optional<rt::Json> body = std::nullopt) const;
    rt::Task<void> authed(std::function<rt::Task<void>()> request) const;

    ApiClient* api_;
    DeskEntry* desk_;
    AuthedRun authed_;
};

}  // namespace mer
