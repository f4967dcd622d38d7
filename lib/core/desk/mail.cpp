#include "lib/core/desk/mail.h"
#include "lib/core/desk/desk_caller.h"

#include "lib/core/base/json_read.h"

#include <chrono>
#include <string_view>
#include <utility>

namespace mer {

// The mail-in reading rules: the job card's rules for scalars, but lists read
// leniently (anything but a list is an empty list).
namespace mailread {
namespace {

std::optional<QString> text(const rt::Json& obj, std::string_view key) { return jNonEmpty(jField(obj, key)); }
QString text(const rt::Json& obj, std::string_view key, const QString& dflt) { return text(obj, key).value_or(dflt); }
std::optional<qint64> integer(const rt::Json& obj, std::string_view key) { return jWholeNoText(jField(obj, key)); }
bool flag(const rt::Json& obj, std::string_view key) { return jFlag(jField(obj, key)); }
template <typename Reader>
auto records(const rt::Json& obj, std::string_view key, Reader&& reader) {
    return jList(jField(obj, key), std::forward<Reader>(reader));
}
std::vector<qint64> integers(const rt::Json& obj, std::string_view key) {
    std::vector<qint64> out;
    const rt::Json& v = jField(obj, key);
    if (!v.is_array()) return out;
    for (const rt::Json& e : v)
        if (auto n = jWholeNoText(e)) out.push_back(*n);
    return out;
}

}  // namespace
}  // namespace mailread


MailJobRef MailJobRef::of(const rt::Json& j) {
    return MailJobRef{mailread::integer(j, "id").value_or(0), mailread::text(j, "no", {}), mailread::text(j, "car")};
}

MailJob MailJob::of(const rt::Json& j) {
    return MailJob{mailread::integer(j, "id").value_or(0), mailread::text(j, "no", {}), mailread::text(j, "car"), mailread::text(j, "plate"),
                   mailread::text(j, "customer")};
}

MailItem MailItem::of(const rt::Json& j) {
    MailItem m;
    m.id = mailread::integer(j, "id").value_or(0);
    m.state = mailread::text(j, "state", QStringLiteral("waiting"));
    m.reason = mailread::text(j, "reason");
    m.sender = mailread::text(j, "sender");
    m.subject = mailread::text(j, "subject");
    m.at = mailread::text(j, "at");
    m.vin = mailread::text(j, "vin");
    m.tool = mailread::text(j, "tool");
    m.make = mailread::text(j, "make");
    m.model = mailread::text(j, "model");
    m.year = mailread::integer(j, "year");
    m.codes = mailread::integer(j, "codes").value_or(0);
    m.hasFile = mailread::flag(j, "hasFile");
    m.candidates = mailread::integers(j, "candidates");
    if (const rt::Json& r = jField(j, "job"); r.is_object()) m.job = MailJobRef::of(r);
    return m;
}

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
    p.ready = mailread::flag(j, "ready");
    p.address = mailread::text(j, "address");
    p.canRenew = mailread::flag(j, "canRenew");
    p.inbox = mailread::flag(j, "inbox");
    p.waiting = mailread::records(j, "waiting", MailItem::of);
    p.recent = mailread::records(j, "recent", MailItem::of);
    p.jobs = mailread::records(j, "jobs", MailJob::of);
    return p;
}

namespace {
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
    return deskCall(api_, authed_, std::move(run), std::move(method), std::move(path), std::move(body));
}

rt::Task<MailPage> ScanMail::page(RunContext run) const {
    auto t = call(std::move(run), "GET", QStringLiteral("/shop/mail"));
    co_return MailPage::of(co_await std::move(t));
}

rt::Task<MailPage> ScanMail::renew(RunContext run) const {
    auto t = call(std::move(run), "POST", QStringLiteral("/shop/mail/address"));
    co_return MailPage::of(co_await std::move(t));
}

rt::Task<qint64> ScanMail::place(RunContext run, qint64 report, qint64 job) const {
    rt::Json body = rt::Json::object();
    body["jobId"] = job;
    auto t = call(std::move(run), "POST", mailReportPath(report, u"place"), std::move(body));
    const rt::Json reply = co_await std::move(t);
    co_return mailread::integer(reply, "jobId").value_or(job);
}

rt::Task<rt::Json> ScanMail::drop(RunContext run, qint64 report) const {
    auto t = call(std::move(run), "DELETE", mailReportPath(report));
    co_return co_await std::move(t);
}

rt::Task<QByteArray> ScanMail::file(qint64 report) const {
    ApiClient* api = api_;
    const QString path = mailReportPath(report, u"file");
    QByteArray bytes;
    auto r = authed([api, path, &bytes]() -> rt::Task<void> {
        auto c = api->bytes(path, std::nullopt, std::chrono::milliseconds(60000));
        bytes = co_await std::move(c);
    });
    co_await std::move(r);
    co_return bytes;
}

std::optional<QString> mailFileName(qint64 report, const QByteArray& bytes) {
    const char* ext = nullptr;
    if (bytes.size() > 4 && bytes.startsWith("%PDF"))
        ext = "pdf";
    else if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        ext = "png";
    else if (bytes.size() > 3 && bytes.startsWith("\xff\xd8\xff"))
        ext = "jpg";
    if (!ext) return std::nullopt;
    return QStringLiteral("mervane-scan-report-%1.%2").arg(report).arg(QString::fromLatin1(ext));
}

}  // namespace mer
