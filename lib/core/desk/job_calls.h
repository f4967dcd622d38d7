#pragma once
// The typed face of the desk's job endpoints. Every call builds its path,
// query and body, sends one request through the sign-in wrapper and the
// service client (whose desk layer queues, caches and replays), and reads the
// answer into a job card. Nothing here keeps state, caches or retries.
#include "lib/core/carlog/sync_queue.h"
#include "lib/core/desk/bills.h"
#include "lib/core/desk/jobs.h"
#include "lib/core/desk/office_more.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/run_context.h"
#include "runtime/error.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace mer {


// Raised by takeCar when the car is already in the workshop on an open job.
// Domain "desk", code "car_open".
class CarOpen : public rt::Error {
public:
    CarOpen(qint64 id, QString no, QString message);
    qint64 id() const { return id_; }             // the open job, 0 when the server named none
    const QString& no() const { return no_; }     // its card number, or empty
    const QString& message() const { return message_; }  // the server's message, or empty

    // The CarOpen of an ApiException with the code "car_open", or none.
    static std::optional<CarOpen> from(const ApiException& e);

private:
    qint64 id_;
    QString no_;
    QString message_;
};

// A fresh random version-4 UUID in its 36-character form, sent as
// "client_key" with every attempt of one creation.
QString deskKey();

class DeskJobsCalls {
public:
    // `api` must outlive this object; `authed` is the controller's sign-in
    // wrapper (directRun() runs the request as it is; an empty one is refused).
    DeskJobsCalls(ApiClient& api, DeskEntry& desk, AuthedRun authed)
        : api_(&api), desk_(&desk), authed_(requiredRun(std::move(authed))) {}

    rt::Task<DeskJob> deskJob(RunContext run, qint64 id) const;
    // Raises CarOpen in place of the ApiException "car_open".
    rt::Task<DeskJob> takeCar(RunContext run, rt::Json body) const;
    rt::Task<DeskJob> askCustomer(RunContext run, qint64 id) const;
    rt::Task<DeskJob> nameCustomer(RunContext run, qint64 id, rt::Json body) const;
    rt::Task<DeskJob> addLine(RunContext run, qint64 id, rt::Json body) const;
    rt::Task<DeskJob> reline(RunContext run, qint64 id, qint64 line, rt::Json body) const;
    rt::Task<DeskJob> dropLine(RunContext run, qint64 id, qint64 line) const;
    rt::Task<DeskJob> jobNotes(RunContext run, qint64 id, rt::Json body) const;
    rt::Task<DeskJob> jobDetails(RunContext run, qint64 id, rt::Json body) const;
    // Always sends a body: {} or, with `off`, {"off": true}.
    rt::Task<DeskJob> markReminded(RunContext run, qint64 id, bool off = false) const;
    // Multipart, past the desk layer: needs the network.
    rt::Task<DeskJob> addJobPhoto(qint64 id, QByteArray picture, QString stage = QStringLiteral("before")) const;
    rt::Task<DeskJob> dropJobPhoto(RunContext run, qint64 photo) const;
    // The picture bytes, past the desk layer: needs the network.
    rt::Task<QByteArray> jobPhoto(qint64 photo) const;

    // Query "car" only when a car is given.
    rt::Task<NewJobForm> newJobForm(RunContext run, std::optional<qint64> car = std::nullopt) const;

    // Bills and sales. The query holds, in this order and each only when it
    // applies: "kind", "show"="owed", "q" (not empty), "page" (above 1).
    rt::Task<DocsPage> deskDocs(RunContext run, std::optional<QString> kind, bool owedOnly, QString search,
                                qint64 page = 1) const;
    rt::Task<DeskDoc> deskDoc(RunContext run, qint64 id) const;
    rt::Task<DeskDoc> docDiscount(RunContext run, qint64 id, QString discount) const;
    rt::Task<DeskDoc> docPay(RunContext run, qint64 id, QString amount, QString account,
                             std::optional<QString> note = std::nullopt) const;
    rt::Task<DeskDoc> docCancel(RunContext run, qint64 id) const;
    // Sent at once (never queued): give `run` the key of the user's action
    // (RunContext::withWriteKey) so a retry of the same form returns nothing twice.
    rt::Task<DeskDoc> docReturn(RunContext run, qint64 id, std::vector<std::pair<qint64, rt::Json>> qty, bool money,
                                QString account) const;
    rt::Task<DeskDoc> sell(RunContext run, rt::Json body) const;
    rt::Task<TillSetup> tillSetup(RunContext run) const;

    // Contacts.
    rt::Task<DeskPerson> deskPerson(RunContext run, qint64 id) const;
    rt::Task<DeskPerson> savePerson(RunContext run, qint64 id, rt::Json body) const;
    rt::Task<DeskPerson> savePersonCar(RunContext run, qint64 id, rt::Json body) const;
    rt::Task<DeskPerson> personPay(RunContext run, qint64 id, rt::Json body) const;
    rt::Task<DeskPerson> sharePerson(RunContext run, qint64 id, bool share) const;
    rt::Task<DeskPerson> unlinkPerson(RunContext run, qint64 id) const;
    rt::Task<Statement> statement(RunContext run, qint64 id, QString currency) const;
    // The contact's earlier repairs: the answer's "rows" objects in order
    // (none when "rows" is not a list).
    rt::Task<std::vector<PastRepair>> personHistory(RunContext run, qint64 id) const;

    // Pickers: query "q" always, the answer's "data" objects in order.
    rt::Task<std::vector<DeskCar>> pickCars(RunContext run, QString q) const;
    rt::Task<std::vector<PickItem>> pickItems(RunContext run, QString q) const;
    rt::Task<std::vector<DeskWho>> pickContacts(RunContext run, QString q) const;

    // One request through the sign-in wrapper, giving the answer object.
    // A write of one of the desk's kinds (desk_kind::...): queued while it cannot be sent.
    rt::Task<rt::Json> write(RunContext run, QStringView kind, QString path,
                             std::optional<rt::Json> body = std::nullopt) const;
    rt::Task<rt::Json> go(RunContext run, QByteArray method, QString path, std::optional<rt::Json> body = std::nullopt,
                          std::optional<ApiQuery> query = std::nullopt) const;

private:
    rt::Task<void> authed(std::function<rt::Task<void>()> request) const;

    ApiClient* api_;
    DeskEntry* desk_;
    AuthedRun authed_;
};

}  // namespace mer
