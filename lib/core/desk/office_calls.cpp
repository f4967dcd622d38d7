/*
 * Builds the path, query and body of the office requests and turns the replies into records. Plain
 * requests go through call, changes that carry a desk kind through the private write, and the
 * export and the logo through authed around a direct client request; report has a variant of its
 * own that can read from text. Till changes answer with a TillDay, and settings and staff changes
 * with a ShopSettings, so a caller can replace what it shows instead of patching it. Only pointers
 * to the client and the desk are kept, so both must outlive the requests started here.
 */
#include "lib/core/desk/office_calls.h"
#include "lib/core/desk/desk_caller.h"
#include "lib/core/desk/offline/desk_kinds.h"

#include "lib/core/base/json_aside.h"
#include "lib/core/base/json_read.h"
#include "lib/core/service/api_read.h"

#include <chrono>
#include <string_view>
#include <utility>

namespace mer {

namespace {
// Turns a query without members into none, so that callers can append conditionally and still end
// up with no query at all.
std::optional<ApiQuery> officeQueryOrNone(ApiQuery q) {
    if (q.empty()) return std::nullopt;
    return q;
}
}  // namespace

// Only absent members are left out; a present but empty text is still added. With span "month" and
// sort "sum" the result is span=month, sort=sum.
ApiQuery Office::span(std::optional<QString> span, std::optional<QString> from, std::optional<QString> to,
                      std::optional<QString> sort) {
    ApiQuery q;
    if (span) q.emplace_back(QStringLiteral("span"), *span);
    if (from) q.emplace_back(QStringLiteral("from"), *from);
    if (to) q.emplace_back(QStringLiteral("to"), *to);
    if (sort) q.emplace_back(QStringLiteral("sort"), *sort);
    return q;
}

rt::Task<void> Office::authed(std::function<rt::Task<void>()> request) const {
    return runAuthed(authed_, std::move(request));
}

rt::Task<rt::Json> Office::call(RunContext run, QByteArray method, QString path, std::optional<rt::Json> body,
                                std::optional<ApiQuery> query) const {
    return deskCall(api_, desk_, authed_, std::move(run), std::move(method), std::move(path), std::move(body), std::move(query));
}

// Takes no method, unlike call: the kind goes to deskWrite in its place, so a new queued change
// needs a desk kind and not just a path.
rt::Task<rt::Json> Office::write(RunContext run, QStringView kind, QString path, std::optional<rt::Json> body) const {
    return deskWrite(api_, desk_, authed_, std::move(run), kind, std::move(path), std::move(body));
}

// Without a day the request carries no query, and the day shown is the one named in the reply.
rt::Task<TillDay> Office::till(RunContext run, std::optional<QString> day) const {
    std::optional<ApiQuery> q;
    if (day) q = ApiQuery{{QStringLiteral("day"), *day}};
    auto t = call(std::move(run), "GET", QStringLiteral("/shop/cash"), std::nullopt, std::move(q));
    co_return TillDay::of(co_await std::move(t));
}

// The amount travels as the text it was given, with no conversion to a number here. Category and
// member are sent only when present.
rt::Task<TillDay> Office::write(RunContext run, QString account, QString amount, std::optional<QString> category,
                                QString currency, QString kind, std::optional<qint64> memberId, QString note) const {
    rt::Json body = rt::Json::object();
    body["kind"] = rt::toUtf8(kind);
    body["currency"] = rt::toUtf8(currency);
    body["account"] = rt::toUtf8(account);
    body["amount"] = rt::toUtf8(amount);
    if (category) body["category"] = rt::toUtf8(*category);
    if (memberId) body["member_id"] = *memberId;
    // A note of blanks only is left out of the body, and any other is sent without its outer
    // spaces: "  tea " goes out as "tea".
    if (const QString n = note.trimmed(); !n.isEmpty()) body["note"] = rt::toUtf8(n);
    // The argument list picks the private overload, which takes a kind and a path; the public one
    // of the same name is the method running here.
    auto t = write(std::move(run), desk_kind::tillWrite, QStringLiteral("/shop/cash"), std::move(body));
    co_return TillDay::of(co_await std::move(t));
}

// The entry is named by the path alone and no body is sent. The reply is read as the till's day,
// not as the single entry.
rt::Task<TillDay> Office::voidEntry(RunContext run, qint64 id) const {
    auto t = write(std::move(run), desk_kind::tillVoid, QStringLiteral("/shop/cash/") + pathSegment(id) + QStringLiteral("/void"));
    co_return TillDay::of(co_await std::move(t));
}

rt::Task<TillDay> Office::closeDay(RunContext run, QString counted, QString currency) const {
    rt::Json body = rt::Json::object();
    body["currency"] = rt::toUtf8(currency);
    body["counted"] = rt::toUtf8(counted);
    auto t = write(std::move(run), desk_kind::tillClose, QStringLiteral("/shop/cash/close"), std::move(body));
    co_return TillDay::of(co_await std::move(t));
}

rt::Task<std::vector<PastDay>> Office::pastDays(RunContext run) const {
    auto t = call(std::move(run), "GET", QStringLiteral("/shop/cash/days"));
    const rt::Json reply = co_await std::move(t);
    co_return jRecords(reply, "data", PastDay::of);
}

// The two groups of the list are paged separately: page goes with one and old with the other. A
// first page is not sent, so 1 and 1 give no query, while old 3 and page 2 give page=2, old=3.
rt::Task<DueList> Office::due(RunContext run, qint64 old, qint64 page) const {
    ApiQuery q;
    if (page > 1) q.emplace_back(QStringLiteral("page"), QString::number(page));
    if (old > 1) q.emplace_back(QStringLiteral("old"), QString::number(old));
    auto t = call(std::move(run), "GET", QStringLiteral("/shop/due"), std::nullopt, officeQueryOrNone(std::move(q)));
    co_return DueList::of(co_await std::move(t));
}

rt::Task<std::optional<QString>> Office::reminded(RunContext run, qint64 jobId, bool off) const {
    std::optional<rt::Json> body;
    // A body exists only for clearing the mark; setting it sends none, so the two cases differ by
    // the body and not by the path.
    if (off) body = rt::Json{{"off", true}};
    auto t = write(std::move(run), desk_kind::dueReminded, QStringLiteral("/shop/due/") + pathSegment(jobId) + QStringLiteral("/reminded"),
                  std::move(body));
    const rt::Json reply = co_await std::move(t);
    // None comes back when the reply has no "remindedOn" or an empty one, which is also what
    // DueRow::reminded takes to clear a row.
    co_return jNonEmpty(reply, "remindedOn");
}

rt::Task<Report> Office::report(RunContext run, ApiQuery query) const {
    // A long report (the repairs of a year kept) comes as its text, read
    // once into the report on a worker: the desk layer makes no document of
    // it.
    auto fromText = [](std::string_view text) {
        // A document whose root is not an object is replaced by an empty object, so Report::of is
        // handed an object on this path.
        const rt::Json doc = rt::parseJson(text);
        return Report::of(doc.is_object() ? doc : rt::Json::object());
    };
    // The request copies the two pointers, run and the query instead of capturing this, so it does
    // not read the Office object when it runs. Its captures are not moved from, which leaves them
    // intact should it be called again.
    auto read = runAuthedFor<Report>(authed_, [api = api_, desk = desk_, run, q = officeQueryOrNone(std::move(query)), fromText]() {
        return apiCallRead<Report>(api, *desk, run, "GET", QStringLiteral("/shop/reports"), q, fromText, &Report::of);
    });
    co_return co_await std::move(read);
}

// Currency and page are appended to the caller's query on every call, including page 1, so the
// query passed in should not hold them already.
rt::Task<ReportJobs> Office::reportJobs(RunContext run, ApiQuery query, QString currency, qint64 page) const {
    query.emplace_back(QStringLiteral("currency"), currency);
    query.emplace_back(QStringLiteral("page"), QString::number(page));
    auto t = call(std::move(run), "GET", QStringLiteral("/shop/reports/jobs"), std::nullopt, std::move(query));
    auto read = readAside<ReportJobs>(co_await std::move(t), &ReportJobs::of);
    co_return co_await std::move(read);
}

rt::Task<QByteArray> Office::exportReport(ApiQuery query, QString what) const {
    query.emplace_back(QStringLiteral("what"), what);
    ApiClient* api = api_;
    QByteArray bytes;
    // The result comes back through a reference to the local above, which stays alive because this
    // coroutine waits for the request before returning. The inner coroutine reaches its captures
    // through the closure after resuming, so the function object must live until the request ends.
    auto r = authed([api, query, &bytes]() -> rt::Task<void> {
        auto c = api->bytes(QStringLiteral("/shop/reports/export"), query, std::chrono::milliseconds(90000));
        bytes = co_await std::move(c);
    });
    co_await std::move(r);
    co_return bytes;
}

rt::Task<ShopSettings> Office::settings(RunContext run) const {
    auto t = call(std::move(run), "GET", QStringLiteral("/shop/settings"));
    co_return ShopSettings::of(co_await std::move(t));
}

// Goes through call and not the private write, so it has no desk kind. The body is passed on as
// the caller built it.
rt::Task<ShopSettings> Office::saveSettings(RunContext run, rt::Json body) const {
    auto t = call(std::move(run), "PUT", QStringLiteral("/shop/settings"), std::move(body));
    co_return ShopSettings::of(co_await std::move(t));
}

rt::Task<ShopSettings> Office::saveLogo(QByteArray picture) const {
    ApiClient* api = api_;
    rt::Json reply;
    // Same pattern as the export: the reply is stored in a local by reference and is read only
    // after the wait below.
    auto r = authed([api, picture, &reply]() -> rt::Task<void> {
        auto c = api->upload(QStringLiteral("/shop/settings/logo"), picture, QStringLiteral("logo.jpg"),
                             QStringLiteral("logo"));
        reply = co_await std::move(c);
    });
    co_await std::move(r);
    co_return ShopSettings::of(reply);
}

rt::Task<ShopSettings> Office::addStaff(RunContext run, QString login, QString name, QString password,
                                        QString role) const {
    rt::Json body = rt::Json::object();
    body["name"] = rt::toUtf8(name);
    body["role"] = rt::toUtf8(role);
    // The login is sent as "email", trimmed, and left out when blank. The password is not trimmed,
    // so spaces in it count; only an empty one is left out.
    if (const QString l = login.trimmed(); !l.isEmpty()) body["email"] = rt::toUtf8(l);
    if (!password.isEmpty()) body["password"] = rt::toUtf8(password);
    auto t = call(std::move(run), "POST", QStringLiteral("/shop/staff"), std::move(body));
    co_return ShopSettings::of(co_await std::move(t));
}

// Role and active go out with every call, so changing one means passing the current value of the
// other. A password that is absent or empty is not sent.
rt::Task<ShopSettings> Office::changeStaff(RunContext run, qint64 id, bool active, std::optional<QString> password,
                                           QString role) const {
    rt::Json body = rt::Json::object();
    body["role"] = rt::toUtf8(role);
    body["active"] = active;
    if (password && !password->isEmpty()) body["password"] = rt::toUtf8(*password);
    auto t = call(std::move(run), "PUT", QStringLiteral("/shop/staff/") + pathSegment(id), std::move(body));
    co_return ShopSettings::of(co_await std::move(t));
}

rt::Task<std::vector<FindHit>> Office::find(RunContext run, QString search) const {
    // The text is sent as typed; the folding and trimming of DeskFinder are not applied here.
    ApiQuery q{{QStringLiteral("q"), search}};
    auto t = call(std::move(run), "GET", QStringLiteral("/shop/find"), std::nullopt, std::move(q));
    const rt::Json reply = co_await std::move(t);
    co_return jRecords(reply, "data", FindHit::of);
}

}  // namespace mer
