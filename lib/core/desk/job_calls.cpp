/*
 * Sends the requests for jobs, documents, contacts, the till and the pickers, and turns the
 * replies into typed records. The calls take one of three ways: go names the HTTP method, write
 * names a desk kind instead, and the photo upload and download use the API client directly inside
 * authed. go and write hand the same api_, desk_ and authed_ to the desk layer. Only takeCar
 * catches an ApiException, to turn a "car_open" answer into CarOpen.
 */
#include "lib/core/desk/job_calls.h"

#include "lib/core/base/uuid.h"
#include "lib/core/desk/desk_caller.h"
#include "lib/core/desk/offline/desk_kinds.h"

#include "lib/core/base/json_read.h"

#include <chrono>
#include <utility>

namespace mer {

namespace {

// The three path helpers put the id third, where DeskQueuedWrite::idAt looks for it:
// deskDocPath(12, u"pay") gives "/shop/docs/12/pay". An empty rest leaves no slash at the end.
QString deskDocPath(qint64 id, QStringView rest = {}) {
    QString p = QStringLiteral("/shop/docs/") + pathSegment(id);
    if (!rest.isEmpty()) p += u'/' + rest.toString();
    return p;
}

QString deskPersonPath(qint64 id, QStringView rest = {}) {
    QString p = QStringLiteral("/shop/contacts/") + pathSegment(id);
    if (!rest.isEmpty()) p += u'/' + rest.toString();
    return p;
}

ApiQuery deskPickQuery(const QString& q) { return ApiQuery{{QStringLiteral("q"), q}}; }

QString deskJobPath(qint64 id, QStringView rest = {}) {
    QString p = QStringLiteral("/shop/jobs/") + pathSegment(id);
    if (!rest.isEmpty()) p += u'/' + rest.toString();
    return p;
}

}  // namespace

CarOpen::CarOpen(qint64 id, QString no, QString message)
    : rt::Error(QStringLiteral("desk"), QStringLiteral("car_open"), "car_open"), id_(id), no_(std::move(no)), message_(std::move(message)) {}

// Gives none for other error codes, so takeCar can tell whether to throw this or the original. A
// "car_open" error without details still gives a CarOpen, with id 0 and an empty no.
std::optional<CarOpen> CarOpen::from(const ApiException& e) {
    if (e.code() != u"car_open") return std::nullopt;
    const rt::Json empty = rt::Json::object();
    const rt::Json& body = e.body() ? *e.body() : empty;
    // A pointer is used because the place to look can change: {"open": {"id": 12}} and {"error":
    // {"open": {"id": 12}}} both end with id 12.
    const rt::Json* open = &jField(body, "open");
    // The open job may also come inside the error object.
    if (!open->is_object()) open = &jField(jField(body, "error"), "open");
    qint64 id = 0;
    QString no;
    if (open->is_object()) {
        id = jTruncated(*open, "id").value_or(0);
        no = jNonEmptyOr(*open, "no");
    }
    // A message that only repeats the code tells a reader nothing, so it becomes empty.
    const QString message = e.message() == e.code() ? QString() : e.message();
    return CarOpen(id, std::move(no), message);
}

// Each call gives a new value, so a caller that must repeat a request under the same key has to
// keep the first one.
QString deskKey() { return newUuid(); }

// Takes a function that makes the task, not the task itself. The captures of a coroutine lambda
// live in the lambda object, so that object has to last until its task is done.
rt::Task<void> DeskJobsCalls::authed(std::function<rt::Task<void>()> request) const {
    return runAuthed(authed_, std::move(request));
}

// For requests without a desk kind: the reads, and those changes that name their own method, such
// as docReturn.
rt::Task<rt::Json> DeskJobsCalls::go(RunContext run, QByteArray method, QString path, std::optional<rt::Json> body,
                                     std::optional<ApiQuery> query) const {
    return deskCall(api_, desk_, authed_, std::move(run), std::move(method), std::move(path), std::move(body), std::move(query));
}

// Passes a kind and no HTTP method or query. The kind matters beyond the path, since reline and
// dropLine share one path and differ only by kind and body.
rt::Task<rt::Json> DeskJobsCalls::write(RunContext run, QStringView kind, QString path, std::optional<rt::Json> body) const {
    return deskWrite(api_, desk_, authed_, std::move(run), kind, std::move(path), std::move(body));
}

// A member coroutine keeps only a pointer to its object, so the DeskJobsCalls must outlive the
// task. run and id are taken by value and live in the coroutine's own frame.
rt::Task<DeskJob> DeskJobsCalls::deskJob(RunContext run, qint64 id) const {
    auto t = go(std::move(run), "GET", deskJobPath(id, u"card"));
    co_return DeskJob::of(co_await std::move(t));
}

// reply is declared outside the try because it is read after it. Only the request is covered, so a
// failure in DeskJob::of is not turned into CarOpen.
rt::Task<DeskJob> DeskJobsCalls::takeCar(RunContext run, rt::Json body) const {
    rt::Json reply;
    try {
        auto t = write(std::move(run), desk_kind::jobTake, QStringLiteral("/shop/jobs"), std::move(body));
        reply = co_await std::move(t);
    } catch (const ApiException& e) {
        if (auto open = CarOpen::from(e)) throw *open;
        throw;
    }
    co_return DeskJob::of(reply);
}

rt::Task<DeskJob> DeskJobsCalls::askCustomer(RunContext run, qint64 id) const {
    auto t = write(std::move(run), desk_kind::jobAsk, deskJobPath(id, u"ask"));
    co_return DeskJob::of(co_await std::move(t));
}

rt::Task<DeskJob> DeskJobsCalls::nameCustomer(RunContext run, qint64 id, rt::Json body) const {
    auto t = write(std::move(run), desk_kind::jobCustomer, deskJobPath(id, u"customer"), std::move(body));
    co_return DeskJob::of(co_await std::move(t));
}

rt::Task<DeskJob> DeskJobsCalls::addLine(RunContext run, qint64 id, rt::Json body) const {
    auto t = write(std::move(run), desk_kind::jobLine, deskJobPath(id, u"lines"), std::move(body));
    co_return DeskJob::of(co_await std::move(t));
}

rt::Task<DeskJob> DeskJobsCalls::reline(RunContext run, qint64 id, qint64 line, rt::Json body) const {
    auto t = write(std::move(run), desk_kind::jobReline, deskJobPath(id, QString(QStringLiteral("lines/") + pathSegment(line))), std::move(body));
    co_return DeskJob::of(co_await std::move(t));
}

rt::Task<DeskJob> DeskJobsCalls::dropLine(RunContext run, qint64 id, qint64 line) const {
    auto t = write(std::move(run), desk_kind::jobDropLine, deskJobPath(id, QString(QStringLiteral("lines/") + pathSegment(line))));
    co_return DeskJob::of(co_await std::move(t));
}

rt::Task<DeskJob> DeskJobsCalls::jobNotes(RunContext run, qint64 id, rt::Json body) const {
    auto t = write(std::move(run), desk_kind::jobNotes, deskJobPath(id, u"notes"), std::move(body));
    co_return DeskJob::of(co_await std::move(t));
}

rt::Task<DeskJob> DeskJobsCalls::jobDetails(RunContext run, qint64 id, rt::Json body) const {
    auto t = write(std::move(run), desk_kind::jobDetails, deskJobPath(id, u"details"), std::move(body));
    co_return DeskJob::of(co_await std::move(t));
}

// When off is false the body stays an empty object; no "off": false is sent.
rt::Task<DeskJob> DeskJobsCalls::markReminded(RunContext run, qint64 id, bool off) const {
    rt::Json body = rt::Json::object();
    if (off) body["off"] = true;
    auto t = write(std::move(run), desk_kind::jobReminded, deskJobPath(id, u"reminded"), std::move(body));
    co_return DeskJob::of(co_await std::move(t));
}

rt::Task<DeskJob> DeskJobsCalls::addJobPhoto(qint64 id, QByteArray picture, QString stage) const {
    ApiClient* api = api_;
    // The upload goes past the desk layer: a job taken in offline is known to
    // the service only by the id its take-in was given once sent.
    if (id < 0) {
        // The id must be replaced before the path is built. With -4 mapped to 57 the picture goes
        // to "/shop/jobs/57/photos"; if the result is still negative, the call fails before
        // anything is sent.
        id = desk_->mapId(id);
        if (id < 0) throw DeskNeedsNet();
    }
    const QString path = deskJobPath(id, u"photos");
    rt::Json reply;
    // reply is captured by reference, which holds because this coroutine awaits the request while
    // its frame keeps reply alive. The other values are captured by copy and not moved from, so a
    // second call of the function would still have the picture.
    auto r = authed([api, path, picture, stage, &reply]() -> rt::Task<void> {
        ApiQuery fields{{QStringLiteral("stage"), stage}};
        auto c = api->upload(path, picture, QStringLiteral("photo.jpg"), QStringLiteral("photo"), std::move(fields));
        reply = co_await std::move(c);
    });
    co_await std::move(r);
    co_return DeskJob::of(reply);
}

rt::Task<DeskJob> DeskJobsCalls::dropJobPhoto(RunContext run, qint64 photo) const {
    auto t = go(std::move(run), "DELETE", QStringLiteral("/shop/photos/") + pathSegment(photo));
    co_return DeskJob::of(co_await std::move(t));
}

// The answer is raw bytes rather than JSON, so it cannot use go and its rt::Json result. As in
// addJobPhoto, the captured reference relies on awaiting before returning.
rt::Task<QByteArray> DeskJobsCalls::jobPhoto(qint64 photo) const {
    ApiClient* api = api_;
    const QString path = QStringLiteral("/shop/photos/") + pathSegment(photo);
    QByteArray bytes;
    auto r = authed([api, path, &bytes]() -> rt::Task<void> {
        auto c = api->bytes(path);
        bytes = co_await std::move(c);
    });
    co_await std::move(r);
    co_return bytes;
}

rt::Task<NewJobForm> DeskJobsCalls::newJobForm(RunContext run, std::optional<qint64> car) const {
    std::optional<ApiQuery> query;
    // Without a car the query stays unset, not empty.
    if (car) query = ApiQuery{{QStringLiteral("car"), QString::number(*car)}};
    auto t = go(std::move(run), "GET", QStringLiteral("/shop/jobs/new"), std::nullopt, std::move(query));
    co_return NewJobForm::of(co_await std::move(t));
}

// Filters at their resting value are left out: no kind, owedOnly true, an empty search and page 2
// send show=owed and page=2, while page 1 or lower sends no page.
rt::Task<DocsPage> DeskJobsCalls::deskDocs(RunContext run, std::optional<QString> kind, bool owedOnly, QString search,
                                           qint64 page) const {
    ApiQuery query;
    if (kind) query.emplace_back(QStringLiteral("kind"), *kind);
    if (owedOnly) query.emplace_back(QStringLiteral("show"), QStringLiteral("owed"));
    if (!search.isEmpty()) query.emplace_back(QStringLiteral("q"), search);
    if (page > 1) query.emplace_back(QStringLiteral("page"), QString::number(page));
    auto t = go(std::move(run), "GET", QStringLiteral("/shop/docs"), std::nullopt, std::move(query));
    const rt::Json reply = co_await std::move(t);
    DocsPage out;
    out.data = jRecords(reply, "data", DocRow::of);
    out.next = jTruncated(reply, "next");
    co_return out;
}

rt::Task<DeskDoc> DeskJobsCalls::deskDoc(RunContext run, qint64 id) const {
    auto t = go(std::move(run), "GET", deskDocPath(id));
    co_return DeskDoc::of(co_await std::move(t));
}

rt::Task<DeskDoc> DeskJobsCalls::docDiscount(RunContext run, qint64 id, QString discount) const {
    rt::Json body = rt::Json::object();
    body["discount"] = rt::toUtf8(discount);
    auto t = write(std::move(run), desk_kind::docDiscount, deskDocPath(id, u"discount"), std::move(body));
    co_return DeskDoc::of(co_await std::move(t));
}

rt::Task<DeskDoc> DeskJobsCalls::docPay(RunContext run, qint64 id, QString amount, QString account,
                                        std::optional<QString> note) const {
    rt::Json body = rt::Json::object();
    body["amount"] = rt::toUtf8(amount);
    body["account"] = rt::toUtf8(account);
    // An empty note is still sent; only none leaves the key out.
    if (note) body["note"] = rt::toUtf8(*note);
    auto t = write(std::move(run), desk_kind::docPay, deskDocPath(id, u"pay"), std::move(body));
    co_return DeskDoc::of(co_await std::move(t));
}

rt::Task<DeskDoc> DeskJobsCalls::docCancel(RunContext run, qint64 id) const {
    auto t = write(std::move(run), desk_kind::docCancel, deskDocPath(id, u"cancel"));
    co_return DeskDoc::of(co_await std::move(t));
}

rt::Task<DeskDoc> DeskJobsCalls::docReturn(RunContext run, qint64 id, std::vector<std::pair<qint64, rt::Json>> qty,
                                           bool money, QString account) const {
    rt::Json body = rt::Json::object();
    rt::Json lines = rt::Json::object();
    // Line ids become object keys, so the pairs (5, 2) and (8, 1) give {"5": 2, "8": 1}. If a line
    // comes twice, the last amount wins.
    for (const auto& [line, n] : qty) lines[std::to_string(line)] = n;
    body["qty"] = std::move(lines);
    body["money"] = money;
    body["account"] = rt::toUtf8(account);
    auto t = go(std::move(run), "POST", deskDocPath(id, u"return"), std::move(body));
    co_return DeskDoc::of(co_await std::move(t));
}

rt::Task<DeskDoc> DeskJobsCalls::sell(RunContext run, rt::Json body) const {
    auto t = write(std::move(run), desk_kind::sale, QStringLiteral("/shop/sell"), std::move(body));
    co_return DeskDoc::of(co_await std::move(t));
}

rt::Task<TillSetup> DeskJobsCalls::tillSetup(RunContext run) const {
    auto t = go(std::move(run), "GET", QStringLiteral("/shop/sell"));
    co_return TillSetup::of(co_await std::move(t));
}

rt::Task<DeskPerson> DeskJobsCalls::deskPerson(RunContext run, qint64 id) const {
    auto t = go(std::move(run), "GET", deskPersonPath(id));
    co_return DeskPerson::of(co_await std::move(t));
}

rt::Task<std::vector<PastRepair>> DeskJobsCalls::personHistory(RunContext run, qint64 id) const {
    auto t = go(std::move(run), "GET", deskPersonPath(id, u"history"));
    const rt::Json reply = co_await std::move(t);
    std::vector<PastRepair> out;
    // A reply whose "rows" is not a list gives an empty history, and entries that are not objects
    // are skipped, so PastRepair::of sees only objects. The order of the reply is kept.
    const rt::Json& rows = jField(reply, "rows");
    if (rows.is_array())
        for (const rt::Json& e : rows)
            if (e.is_object()) out.push_back(PastRepair::of(e));
    co_return out;
}

rt::Task<DeskPerson> DeskJobsCalls::savePerson(RunContext run, qint64 id, rt::Json body) const {
    auto t = write(std::move(run), desk_kind::contactEdit, deskPersonPath(id), std::move(body));
    co_return DeskPerson::of(co_await std::move(t));
}

rt::Task<DeskPerson> DeskJobsCalls::savePersonCar(RunContext run, qint64 id, rt::Json body) const {
    auto t = go(std::move(run), "POST", deskPersonPath(id, u"cars"), std::move(body));
    co_return DeskPerson::of(co_await std::move(t));
}

rt::Task<DeskPerson> DeskJobsCalls::personPay(RunContext run, qint64 id, rt::Json body) const {
    auto t = write(std::move(run), desk_kind::contactPay, deskPersonPath(id, u"pay"), std::move(body));
    co_return DeskPerson::of(co_await std::move(t));
}

// share is sent whether true or false, so the same call turns sharing on and off; unlinkPerson has
// its own path and no body.
rt::Task<DeskPerson> DeskJobsCalls::sharePerson(RunContext run, qint64 id, bool share) const {
    rt::Json body = rt::Json::object();
    body["share"] = share;
    auto t = go(std::move(run), "POST", deskPersonPath(id, u"share"), std::move(body));
    co_return DeskPerson::of(co_await std::move(t));
}

rt::Task<DeskPerson> DeskJobsCalls::unlinkPerson(RunContext run, qint64 id) const {
    auto t = go(std::move(run), "POST", deskPersonPath(id, u"unlink"));
    co_return DeskPerson::of(co_await std::move(t));
}

rt::Task<Statement> DeskJobsCalls::statement(RunContext run, qint64 id, QString currency) const {
    ApiQuery query{{QStringLiteral("currency"), currency}};
    auto t = go(std::move(run), "GET", deskPersonPath(id, u"statement"), std::nullopt, std::move(query));
    co_return Statement::of(co_await std::move(t));
}

// The three pick calls differ in path and record type; each sends q, even when empty, and reads
// the list under "data".
rt::Task<std::vector<DeskCar>> DeskJobsCalls::pickCars(RunContext run, QString q) const {
    auto t = go(std::move(run), "GET", QStringLiteral("/shop/pick/cars"), std::nullopt, deskPickQuery(q));
    const rt::Json reply = co_await std::move(t);
    co_return jRecords(reply, "data", DeskCar::of);
}

rt::Task<std::vector<PickItem>> DeskJobsCalls::pickItems(RunContext run, QString q) const {
    auto t = go(std::move(run), "GET", QStringLiteral("/shop/pick/items"), std::nullopt, deskPickQuery(q));
    const rt::Json reply = co_await std::move(t);
    co_return jRecords(reply, "data", PickItem::of);
}

rt::Task<std::vector<DeskWho>> DeskJobsCalls::pickContacts(RunContext run, QString q) const {
    auto t = go(std::move(run), "GET", QStringLiteral("/shop/pick/contacts"), std::nullopt, deskPickQuery(q));
    const rt::Json reply = co_await std::move(t);
    co_return jRecords(reply, "data", DeskWho::of);
}

}  // namespace mer
