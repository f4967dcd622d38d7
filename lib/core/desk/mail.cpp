/*
 * Reads the mail-in page and its scan reports from JSON, and sends the requests that act on them.
 * Each JSON request goes through call(), which adds the object's API, desk and sign-in state
 * before passing it to deskCall; the result is then read into a record or returned as it is. A
 * report's file takes a separate route through authed(), because its answer is bytes. mailFileName
 * then names such bytes by their content.
 */
#include "lib/core/desk/mail.h"
#include "lib/core/desk/desk_caller.h"
#include "lib/core/desk/offline/desk_kinds.h"

#include "lib/core/base/json_read.h"

#include <chrono>
#include <string_view>
#include <utility>

namespace mer {

// Mail-in lists read leniently (anything but a list is empty), as this one does.
namespace mailread {
namespace {

// The elements of the list member that are numbers, reals truncated; others dropped.
std::vector<qint64> integers(const rt::Json& obj, std::string_view key) {
    std::vector<qint64> out;
    const rt::Json& v = jField(obj, key);
    if (!v.is_array()) return out;
    // A list of 3, 4.9 and null gives 3 and 4.
    for (const rt::Json& e : v)
        if (auto n = jTruncated(e)) out.push_back(*n);
    return out;
}

}  // namespace
}  // namespace mailread


// The braces fill the members by position, so the order here must match the declaration. Swapping
// two members of the same type would still compile and mix up the values.
MailJobRef MailJobRef::of(const rt::Json& j) {
    return MailJobRef{jTruncated(j, "id").value_or(0), jNonEmptyOr(j, "no"), jNonEmpty(j, "car")};
}

MailJob MailJob::of(const rt::Json& j) {
    return MailJob{jTruncated(j, "id").value_or(0), jNonEmptyOr(j, "no"), jNonEmpty(j, "car"), jNonEmpty(j, "plate"),
                   jNonEmpty(j, "customer")};
}

// Absent text stays unset rather than becoming an empty string, so about() can test for presence.
// An absent year is unset as well, while an absent code count reads as 0.
MailItem MailItem::of(const rt::Json& j) {
    MailItem m;
    m.id = jTruncated(j, "id").value_or(0);
    m.state = jNonEmptyOr(j, "state", QStringLiteral("waiting"));
    m.reason = jNonEmpty(j, "reason");
    m.sender = jNonEmpty(j, "sender");
    m.subject = jNonEmpty(j, "subject");
    m.at = jNonEmpty(j, "at");
    m.vin = jNonEmpty(j, "vin");
    m.tool = jNonEmpty(j, "tool");
    m.make = jNonEmpty(j, "make");
    m.model = jNonEmpty(j, "model");
    m.year = jTruncated(j, "year");
    m.codes = jTruncated(j, "codes").value_or(0);
    m.hasFile = jFlag(j, "hasFile");
    m.candidates = mailread::integers(j, "candidates");
    // Without an object under "job" the member stays unset, which differs from a reference whose
    // id is 0.
    if (const rt::Json& r = jField(j, "job"); r.is_object()) m.job = MailJobRef::of(r);
    return m;
}

// Builds a one-line description from whatever is known. Tool T, make A, model B and year 2015 give
// "T · A B 2015"; without the tool it is "A B 2015", with no stray separator. When nothing is
// known the result is none, not an empty string.
std::optional<QString> MailItem::about() const {
    QStringList car;
    if (make) car.append(*make);
    if (model) car.append(*model);
    if (year) car.append(QString::number(*year));
    QStringList parts;
    if (tool) parts.append(*tool);
    const QString carText = car.join(u' ');
    if (!carText.isEmpty()) parts.append(carText);
    const QString out = parts.join(QStringLiteral(" \u00B7 "));
    if (out.isEmpty()) return std::nullopt;
    return out;
}

MailPage MailPage::of(const rt::Json& j) {
    MailPage p;
    p.ready = jFlag(j, "ready");
    p.address = jNonEmpty(j, "address");
    p.canRenew = jFlag(j, "canRenew");
    p.inbox = jFlag(j, "inbox");
    p.waiting = jList(jField(j, "waiting"), MailItem::of);
    p.recent = jList(jField(j, "recent"), MailItem::of);
    p.jobs = jList(jField(j, "jobs"), MailJob::of);
    return p;
}

namespace {
// Report 12 with "file" gives /shop/mail/reports/12/file; without rest the path names the report
// itself.
QString mailReportPath(qint64 report, QStringView rest = {}) {
    QString p = QStringLiteral("/shop/mail/reports/") + pathSegment(report);
    if (!rest.isEmpty()) p += u'/' + rest.toString();
    return p;
}
}  // namespace

rt::Task<void> ScanMail::authed(std::function<rt::Task<void>()> request) const {
    return runAuthed(authed_, std::move(request));
}

rt::Task<rt::Json> ScanMail::call(RunContext run, QByteArray method, QString path, std::optional<rt::Json> body) const {
    return deskCall(api_, desk_, authed_, std::move(run), std::move(method), std::move(path), std::move(body));
}

// Differs from call() in taking a kind, which deskWrite receives in place of an HTTP method.
rt::Task<rt::Json> ScanMail::write(RunContext run, QStringView kind, QString path, std::optional<rt::Json> body) const {
    return deskWrite(api_, desk_, authed_, std::move(run), kind, std::move(path), std::move(body));
}

rt::Task<MailPage> ScanMail::page(RunContext run) const {
    auto t = call(std::move(run), "GET", QStringLiteral("/shop/mail"));
    co_return MailPage::of(co_await std::move(t));
}

// The answer has the same shape as page(), so a caller can replace the whole page with it.
rt::Task<MailPage> ScanMail::renew(RunContext run) const {
    auto t = call(std::move(run), "POST", QStringLiteral("/shop/mail/address"));
    co_return MailPage::of(co_await std::move(t));
}

rt::Task<qint64> ScanMail::place(RunContext run, qint64 report, qint64 job) const {
    rt::Json body = rt::Json::object();
    body["jobId"] = job;
    auto t = call(std::move(run), "POST", mailReportPath(report, u"place"), std::move(body));
    const rt::Json reply = co_await std::move(t);
    // The reply's job wins over the requested one. Asked to place into job 5, this returns 5 when
    // the reply names no job, and the reply's number otherwise.
    co_return jTruncated(reply, "jobId").value_or(job);
}

rt::Task<rt::Json> ScanMail::drop(RunContext run, qint64 report) const {
    auto t = call(std::move(run), "DELETE", mailReportPath(report));
    co_return co_await std::move(t);
}

rt::Task<QByteArray> ScanMail::file(qint64 report) const {
    ApiClient* api = api_;
    const QString path = mailReportPath(report, u"file");
    QByteArray bytes;
    // The lambda writes into a local of this coroutine by reference, so the request must be
    // awaited before this frame ends, as it is below. The bytes are assigned, not appended, so a
    // repeated run would replace the earlier result.
    auto r = authed([api, path, &bytes]() -> rt::Task<void> {
        auto c = api->bytes(path, std::nullopt, std::chrono::milliseconds(60000));
        bytes = co_await std::move(c);
    });
    co_await std::move(r);
    co_return bytes;
}

// The type comes from the leading bytes alone. PDF and JPEG data must be longer than the signature
// itself, so exactly four bytes of "%PDF" give none, while the eight PNG signature bytes are
// enough.
std::optional<QString> mailFileName(qint64 report, const QByteArray& bytes) {
    const char* ext = nullptr;
    if (bytes.size() > 4 && bytes.startsWith("%PDF"))
        ext = "pdf";
    else if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        ext = "png";
    else if (bytes.size() > 3 && bytes.startsWith("\xff\xd8\xff"))
        ext = "jpg";
    // Unrecognised or empty data gets no name, so callers must handle none.
    if (!ext) return std::nullopt;
    // For report 12 with PNG data the name ends in -12.png.
    return QStringLiteral("mervane-scan-report-%1.%2").arg(report).arg(QString::fromLatin1(ext));
}

}  // namespace mer
