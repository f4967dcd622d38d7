#pragma once
// The typed client of the desk's office endpoints: the till and its entries,
// earlier days, customers due for a visit, reports and their export, the
// workshop settings with the receipt logo, staff logins and the desk-wide
// search. It holds no state. Writes sent at once (settings and staff) reuse
// the key of the user's action when `run` carries one.
#include "lib/core/carlog/sync_queue.h"
#include "lib/core/desk/office.h"
#include "lib/core/desk/office_more.h"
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


class Office {
public:
    Office(ApiClient& api, DeskEntry& desk, AuthedRun authed)
        : api_(&api), desk_(&desk), authed_(requiredRun(std::move(authed))) {}

    // The report query of the given members, in the order span, from, to, sort.
    static ApiQuery span(std::optional<QString> span, std::optional<QString> from, std::optional<QString> to,
                         std::optional<QString> sort);

    rt::Task<TillDay> till(RunContext run, std::optional<QString> day = std::nullopt) const;
    rt::Task<TillDay> write(RunContext run, QString account, QString amount, std::optional<QString> category,
                            QString currency, QString kind, std::optional<qint64> memberId, QString note) const;
    rt::Task<TillDay> voidEntry(RunContext run, qint64 id) const;
    rt::Task<TillDay> closeDay(RunContext run, QString counted, QString currency) const;
    rt::Task<std::vector<PastDay>> pastDays(RunContext run) const;
    rt::Task<DueList> due(RunContext run, qint64 old = 1, qint64 page = 1) const;
    // The answer's "remindedOn".
    rt::Task<std::optional<QString>> reminded(RunContext run, qint64 jobId, bool off = false) const;
    rt::Task<Report> report(RunContext run, ApiQuery query) const;
    rt::Task<ReportJobs> reportJobs(RunContext run, ApiQuery query, QString currency, qint64 page) const;
    // A CSV file; past the desk layer (needs the network).
    rt::Task<QByteArray> exportReport(ApiQuery query, QString what) const;
    rt::Task<ShopSettings> settings(RunContext run) const;
    rt::Task<ShopSettings> saveSettings(RunContext run, rt::Json body) const;
    // Multipart, past the desk layer (needs the network).
    rt::Task<ShopSettings> saveLogo(QByteArray picture) const;
    rt::Task<ShopSettings> addStaff(RunContext run, QString login, QString name, QString password, QString role) const;
    rt::Task<ShopSettings> changeStaff(RunContext run, qint64 id, bool active, std::optional<QString> password,
                                       QString role) const;
    rt::Task<std::vector<FindHit>> find(RunContext run, QString search) const;

private:
    // A write of one of the desk's kinds (desk_kind::...): queued while it cannot be sent.
    rt::Task<rt::Json> write(RunContext run, QStringView kind, QString path,
                             std::optional<rt::Json> body = std::nullopt) const;
    rt::Task<rt::Json> call(RunContext run, QByteArray method, QString path, std::optional<rt::Json> body = std::nullopt,
                            std::optional<ApiQuery> query = std::nullopt) const;
    rt::Task<void> authed(std::function<rt::Task<void>()> request) const;

    ApiClient* api_;
    DeskEntry* desk_;
    AuthedRun authed_;
};

}  // namespace mer
