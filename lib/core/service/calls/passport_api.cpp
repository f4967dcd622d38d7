/*
 * Turns each car-passport operation into one request and its reply into a record type. A method
 * builds its path under the car, awaits the ApiClient and parses what comes back; the reminder,
 * battery and health reads hand the JSON on unparsed. The object keeps nothing between calls but
 * the client pointer, so paging works by the caller passing the returned cursor back in. Errors
 * from the client leave through the task, except that deleting a missing record succeeds.
 */
#include "lib/core/service/calls/passport_api.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/format_error.h"

#include <algorithm>

// Every call takes the client pointer before its first co_await (tasks start
// at once), so a PassportApi may be a temporary.

namespace mer {

namespace passport_api_impl {

// "/vehicles/{id}" and the rest of the path.
QString carPath(const QString& vehicleId, const QString& rest = {}) {
    // Only the vehicle id goes through pathSegment here. `rest` is appended as it stands, so it
    // must bring its own leading slash, and any id inside it must have gone through pathSegment
    // already. Id "a1" with rest "/records" gives "/vehicles/a1/records".
    return QStringLiteral("/vehicles/") + pathSegment(vehicleId) + rest;
}

}  // namespace passport_api_impl

// The id is taken by value so that the coroutine owns it while it is suspended; a reference could
// outlive a caller's temporary.
rt::Task<RecordsPage> PassportApi::records(QString vehicleId, qint64 after) const {
    ApiClient& api = *api_;
    const QString path = passport_api_impl::carPath(vehicleId, QStringLiteral("/records"));
    ApiQuery query{{QStringLiteral("after"), QString::number(after)}};
    const rt::Json reply = co_await api.call("GET", path, std::nullopt, std::move(query));
    RecordsPage page;
    for (const rt::Json& e : jObjectList(reply, "data")) page.records.push_back(ServiceRecord::fromJson(e));
    // Without a usable "cursor" the page falls back to `after`, so an empty reply leaves the
    // caller where it was instead of sending it back to 0.
    page.cursor = jExactInt(reply, "cursor").value_or(after);
    // The cursor is raised to the highest `rev` in the page, so it never ends below a record
    // already delivered. A reply cursor of 12 with revisions 11 and 15 gives 15. A record without
    // a revision counts as 0 and cannot lower it.
    for (const ServiceRecord& r : page.records) page.cursor = std::max(page.cursor, r.rev.value_or(0));
    co_return page;
}

// The path comes from the record's own `vehicleId` and `id`, so both must be set before the call.
// The result is parsed from the reply, not copied from the argument, so it shows the record as the
// service answered it.
rt::Task<ServiceRecord> PassportApi::putRecord(ServiceRecord record, bool allowDuplicate) const {
    ApiClient& api = *api_;
    const QString path =
        passport_api_impl::carPath(record.vehicleId, QStringLiteral("/records/") + pathSegment(record.id));
    const rt::Json reply = co_await api.call("PUT", path, record.toPutBody(allowDuplicate));
    co_return ServiceRecord::fromJson(reply);
}

rt::Task<void> PassportApi::deleteRecord(QString vehicleId, QString recordId) const {
    ApiClient& api = *api_;
    const QString path = passport_api_impl::carPath(vehicleId, QStringLiteral("/records/") + pathSegment(recordId));
    try {
        co_await api.call("DELETE", path);
    } catch (const ApiException& e) {
        // Swallowing this one code lets a deletion be repeated without an error. The bare throw
        // passes every other ApiException on unchanged, and other exception types are not caught
        // at all.
        if (e.code() != u"not_found") throw;
    }
}

rt::Task<rt::Json> PassportApi::remindersRaw(QString vehicleId) const {
    ApiClient& api = *api_;
    const QString path = passport_api_impl::carPath(vehicleId, QStringLiteral("/reminders"));
    co_return co_await api.call("GET", path);
}

// The caller chooses the id, so repeating the call addresses the same reminder path. The reply
// body is dropped; only a failure reaches the caller.
rt::Task<void> PassportApi::putReminder(QString vehicleId, QString id, rt::Json body) const {
    ApiClient& api = *api_;
    const QString path = passport_api_impl::carPath(vehicleId, QStringLiteral("/reminders/") + pathSegment(id));
    co_await api.call("PUT", path, std::move(body));
}

rt::Task<rt::Json> PassportApi::batteryRaw(QString vehicleId) const {
    ApiClient& api = *api_;
    const QString path = passport_api_impl::carPath(vehicleId, QStringLiteral("/battery"));
    co_return co_await api.call("GET", path);
}

rt::Task<void> PassportApi::putBatteryReading(QString vehicleId, QString id, rt::Json body) const {
    ApiClient& api = *api_;
    const QString path = passport_api_impl::carPath(vehicleId, QStringLiteral("/battery/") + pathSegment(id));
    co_await api.call("PUT", path, std::move(body));
}

rt::Task<rt::Json> PassportApi::healthRaw(QString vehicleId) const {
    ApiClient& api = *api_;
    const QString path = passport_api_impl::carPath(vehicleId, QStringLiteral("/health"));
    co_return co_await api.call("GET", path);
}

rt::Task<QString> PassportApi::attachmentLink(QString vehicleId, QString attachmentId) const {
    ApiClient& api = *api_;
    const QString path = passport_api_impl::carPath(
        vehicleId, QStringLiteral("/attachments/") + pathSegment(attachmentId) + QStringLiteral("/link"));
    const rt::Json reply = co_await api.call("GET", path);
    const rt::Json& url = jField(reply, "url");
    // A null "url" means there is no link and becomes the empty text, which callers must check
    // for. A value that jText cannot read raises FormatError instead, so a malformed reply is not
    // mistaken for a missing link.
    if (url.is_null()) co_return QString();
    std::optional<QString> text = jText(url);
    if (!text) throw FormatError("\"url\" is not a text");
    co_return std::move(*text);
}

rt::Task<Attachment> PassportApi::uploadAttachment(QString vehicleId, QByteArray data, QString filename, QString kind,
                                                   bool ai) const {
    ApiClient& api = *api_;
    ApiQuery fields;
    fields.emplace_back(QStringLiteral("kind"), kind);
    // The flag is sent as "1" or left out altogether; false is never sent as "0".
    if (ai) fields.emplace_back(QStringLiteral("ai"), QStringLiteral("1"));
    const QString field = QStringLiteral("file");
    const QString path = passport_api_impl::carPath(vehicleId, QStringLiteral("/attachments"));
    const rt::Json reply = co_await api.upload(path, std::move(data), std::move(filename), field, std::move(fields));
    co_return Attachment::fromJson(reply);
}

// Posts the chosen codes under the attachment they belong to and returns the events the service
// answers with, in reply order. An empty "events" list gives an empty vector, not an error.
rt::Task<std::vector<CarEvent>> PassportApi::confirmCodes(QString vehicleId, QString attachmentId,
                                                          rt::Json codes) const {
    ApiClient& api = *api_;
    const QString path = passport_api_impl::carPath(
        vehicleId, QStringLiteral("/attachments/") + pathSegment(attachmentId) + QStringLiteral("/confirm-codes"));
    rt::Json body = rt::Json::object();
    body["codes"] = std::move(codes);
    const rt::Json reply = co_await api.call("POST", path, std::move(body));
    std::vector<CarEvent> events;
    for (const rt::Json& e : jObjectList(reply, "events")) events.push_back(CarEvent::fromJson(e));
    co_return events;
}

rt::Task<std::vector<ShareLink>> PassportApi::shares(QString vehicleId) const {
    ApiClient& api = *api_;
    const QString path = passport_api_impl::carPath(vehicleId, QStringLiteral("/shares"));
    const rt::Json reply = co_await api.call("GET", path);
    std::vector<ShareLink> out;
    for (const rt::Json& e : jObjectList(reply, "data")) out.push_back(ShareLink::fromJson(e));
    co_return out;
}

rt::Task<ShareLink> PassportApi::createShare(QString vehicleId, qint64 days, ShareArgs args) const {
    ApiClient& api = *api_;
    const QString path = passport_api_impl::carPath(vehicleId, QStringLiteral("/shares"));
    rt::Json body = rt::Json::object();
    body["locale"] = rt::fromQString(args.locale);
    body["days"] = days;
    // An empty list drops the key, so the service is never sent an empty "recordIds" array. The
    // two flags below differ: they are sent even when false.
    if (!args.recordIds.isEmpty()) {
        rt::Json ids = rt::Json::array();
        for (const QString& id : args.recordIds) ids.push_back(rt::fromQString(id));
        body["recordIds"] = std::move(ids);
    }
    body["includeReceipts"] = args.includeReceipts;
    body["showPersonal"] = args.showPersonal;
    // `args` is the coroutine's own copy, so moving the object out of it leaves the caller's
    // untouched.
    if (args.sale) body["sale"] = std::move(*args.sale);
    const rt::Json reply = co_await api.call("POST", path, std::move(body));
    co_return ShareLink::fromJson(reply);
}

// Unlike deleteRecord, this lets "not_found" through, so revoking a link the service does not know
// raises ApiException.
rt::Task<void> PassportApi::revokeShare(QString vehicleId, QString id) const {
    ApiClient& api = *api_;
    const QString path = passport_api_impl::carPath(vehicleId, QStringLiteral("/shares/") + pathSegment(id));
    co_await api.call("DELETE", path);
}

rt::Task<QByteArray> PassportApi::passportPdf(QString vehicleId, QString locale, bool personal, bool receipts,
                                              QStringList recordIds) const {
    ApiClient& api = *api_;
    ApiQuery query{{QStringLiteral("locale"), locale}};
    // The ids travel as one value, "a" and "b" becoming "a,b", so an id must not contain a comma
    // itself. With no ids the parameter is left out.
    if (!recordIds.isEmpty()) query.emplace_back(QStringLiteral("records"), recordIds.join(u','));
    if (receipts) query.emplace_back(QStringLiteral("receipts"), QStringLiteral("1"));
    if (personal) query.emplace_back(QStringLiteral("personal"), QStringLiteral("1"));
    const QString path = passport_api_impl::carPath(vehicleId, QStringLiteral("/passport.pdf"));
    co_return co_await api.bytes(path, std::move(query), std::chrono::seconds(60));
}

rt::Task<WebHandoff> PassportApi::webHandoff() const {
    ApiClient& api = *api_;
    const QString path = QStringLiteral("/me/web-handoff");
    // The body is an empty JSON object, not an absent one, and the path names no car.
    const rt::Json reply = co_await api.call("POST", path, rt::Json::object());
    co_return WebHandoff::fromJson(reply);
}

rt::Task<AssistantAnswer> PassportApi::askAssistant(QString vehicleId, QString question) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    body["question"] = rt::fromQString(question);
    const QString path = passport_api_impl::carPath(vehicleId, QStringLiteral("/assistant"));
    const rt::Json reply = co_await api.call("POST", path, std::move(body));
    co_return AssistantAnswer::fromJson(reply);
}

}  // namespace mer
