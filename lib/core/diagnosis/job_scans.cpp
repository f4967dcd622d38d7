#include "lib/core/diagnosis/job_scans.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/base/latin_digits.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/desk_entry.h"

#include <QRegularExpression>
#include <chrono>

namespace mer {

namespace {


template <typename T>
std::vector<T> jobList(const rt::Json& obj, std::string_view key) {
    return jList<T>(jField(obj, key), [](const rt::Json& e) { return T::fromJson(e); });
}

QString jobScansPath(qint64 job) { return QStringLiteral("/shop/jobs/") + pathSegment(job) + QStringLiteral("/scans"); }

}  // namespace

std::optional<MervaneSays> MervaneSays::fromJson(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto title = jNonEmpty(value, "title");
    if (!title) return std::nullopt;
    MervaneSays m;
    m.title = *title;
    m.urgency = jNonEmpty(value, "urgency");
    m.ai = jNonEmpty(value, "ai");
    m.reviewed = jFlag(jField(value, "reviewed"));
    m.simulated = jFlag(jField(value, "simulated"));
    return m;
}

bool JobScanCode::standard() const {
    static const QRegularExpression re(QStringLiteral("^[PCBU][0-3][0-9A-F]{3}$"));
    return re.match(code).hasMatch();
}

QString JobScanCode::full() const { return suffix ? code + QLatin1Char('-') + *suffix : code; }

JobScanCode JobScanCode::fromJson(const rt::Json& object) {
    JobScanCode c;
    c.code = jStr(jField(object, "code")).value_or(QString());
    c.suffix = jNonEmpty(object, "suffix");
    c.status = jNonEmpty(object, "status");
    c.statusText = jNonEmpty(object, "statusText");
    c.toolText = jNonEmpty(object, "toolText");
    c.origin = jNonEmptyOr(object, "origin", QStringLiteral("report"));
    c.sure = jFlagDefaultTrue(jField(object, "sure"));
    c.readAs = jNonEmpty(object, "readAs");
    c.mervane = MervaneSays::fromJson(jField(object, "mervane"));
    return c;
}

JobScanModule JobScanModule::fromJson(const rt::Json& object) {
    JobScanModule m;
    m.name = jNonEmpty(object, "name");
    m.key = jNonEmptyOr(object, "key", QStringLiteral("obd"));
    m.state = jNonEmpty(object, "state");
    m.codes = jobList<JobScanCode>(object, "codes");
    return m;
}

std::vector<JobScanCode> JobScan::codes() const {
    std::vector<JobScanCode> out;
    for (const JobScanModule& m : modules) out.insert(out.end(), m.codes.begin(), m.codes.end());
    return out;
}

std::optional<QString> JobScan::odometer() const {
    if (!vehicle) return std::nullopt;
    // A reading the tool gave with decimals shows as its whole number.
    const std::optional<qint64> km = jTruncated(jField(*vehicle, "odometer"));
    if (!km) return std::nullopt;
    const QString unitText = jText(*vehicle, "odometerUnit").value_or(QString());
    return (QString::number(*km) + QLatin1Char(' ') + unitText).trimmed();
}

JobScan JobScan::fromJson(const rt::Json& object) {
    JobScan s;
    s.id = jTruncated(jField(object, "id")).value_or(0);
    s.state = jNonEmptyOr(object, "state", QStringLiteral("kept"));
    s.source = jNonEmptyOr(object, "source", QStringLiteral("typed"));
    s.moment = jNonEmptyOr(object, "moment", QStringLiteral("received"));
    s.tool = jNonEmpty(object, "tool");
    const rt::Json& vehicle = jField(object, "vehicle");
    if (vehicle.is_object()) s.vehicle = vehicle;
    s.modules = jobList<JobScanModule>(object, "modules");
    s.data = jList<rt::Json>(jField(object, "data"), [](const rt::Json& e) { return e; });
    s.hasFile = jFlag(jField(object, "hasFile"));
    s.shown = jFlag(jField(object, "shown"));
    s.simulated = jFlag(jField(object, "simulated"));
    return s;
}

ScanRow ScanRow::fromJson(const rt::Json& object) {
    ScanRow r;
    r.code = jStr(jField(object, "code")).value_or(QString());
    r.mervane = MervaneSays::fromJson(jField(object, "mervane"));
    return r;
}

bool ScanCompare::any() const { return !before.empty() || !newCodes.empty() || arrival || after; }

ScanCompare ScanCompare::fromJson(const rt::Json& value) {
    ScanCompare c;
    if (!value.is_object()) return c;
    c.arrival = jFlag(jField(value, "arrival"));
    c.after = jFlag(jField(value, "after"));
    c.before = jobList<ScanRow>(value, "before");
    c.gone = jobList<ScanRow>(value, "gone");
    c.remain = jobList<ScanRow>(value, "remain");
    c.newCodes = jobList<ScanRow>(value, "new");
    c.unchecked = jobList<ScanRow>(value, "unchecked");
    return c;
}

JobScans JobScans::fromJson(const rt::Json& object) {
    JobScans j;
    j.scans = jobList<JobScan>(object, "data");
    j.compare = ScanCompare::fromJson(jField(object, "compare"));
    j.moment = jNonEmptyOr(object, "moment", QStringLiteral("received"));
    j.open = jFlag(jField(object, "open"));
    return j;
}

ScanReading ScanReading::fromJson(const rt::Json& object) {
    const rt::Json& scan = jField(object, "scan");
    if (!scan.is_object()) throw FormatError("scan reading has no scan");
    ScanReading r;
    r.scan = JobScan::fromJson(scan);
    r.report = jFlagDefaultTrue(jField(object, "report"));
    r.read = jNonEmptyOr(object, "read", QStringLiteral("text"));
    r.ai = jNonEmpty(object, "ai");
    return r;
}

std::optional<QString> typedScanCode(const QString& piece) {
    const QString t = latinDigits(piece.trimmed().toUpper(), DigitSet::arabicIndic);
    static const QRegularExpression standard(QStringLiteral("^[PCBU][0-3][0-9A-F]{3}(?:[-: ]?[0-9A-F]{2})?$"));
    static const QRegularExpression maker(QStringLiteral("^(?=[0-9A-F]*[0-9])[0-9A-F]{4,6}$"));
    static const QRegularExpression year(QStringLiteral("^(?:19|20)[0-9][0-9]$"));
    if (standard.match(t).hasMatch()) return t;
    if (maker.match(t).hasMatch() && !year.match(t).hasMatch()) return t;
    return std::nullopt;
}

TypedCodes typedScanCodes(const QString& text) {
    static const QRegularExpression split(QStringLiteral("[\\s,;\\x{060C}]+"));
    TypedCodes out;
    for (const QString& raw : text.split(split)) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty()) continue;
        const auto code = typedScanCode(piece);
        if (!code) {
            out.bad = piece;
            return out;
        }
        if (!out.codes.contains(*code)) out.codes.append(*code);
    }
    return out;
}

rt::Task<rt::Json> JobScansApi::call(QByteArray method, QString path, std::optional<rt::Json> body) const {
    ApiClient* api = api_;
    DeskEntry* desk = desk_;
    DeskCall call{.method = std::move(method), .path = std::move(path), .body = std::move(body)};
    auto request = [api, desk, call]() { return deskSend(*api, *desk, RunContext{}, call); };
    co_return co_await runAuthedFor<rt::Json>(runner_, std::move(request));
}

rt::Task<JobScans> JobScansApi::jobScans(qint64 job) const {
    const rt::Json answer = co_await call("GET", jobScansPath(job));
    co_return JobScans::fromJson(answer);
}

rt::Task<QByteArray> JobScansApi::scanFile(qint64 job, qint64 scan) const {
    const QString path = jobScansPath(job) + QLatin1Char('/') + pathSegment(scan) + QStringLiteral("/file");
    auto run = runBytes(runner_, api_, path, std::chrono::seconds(60));
    co_return co_await std::move(run);
}

rt::Task<JobScan> JobScansApi::addAdapterScan(qint64 job, rt::Json body) const {
    const rt::Json answer = co_await call("POST", jobScansPath(job), std::move(body));
    co_return JobScan::fromJson(answer);
}

rt::Task<JobScan> JobScansApi::addTypedScan(qint64 job, QStringList codes, QString moment, bool none,
                                            std::optional<QString> tool) const {
    rt::Json body = rt::Json::object();
    body["source"] = "typed";
    rt::Json list = rt::Json::array();
    for (const QString& c : codes) list.push_back(rt::fromQString(c));
    body["codes"] = std::move(list);
    if (none) body["none"] = true;
    body["moment"] = rt::fromQString(moment);
    if (tool) body["tool"] = rt::fromQString(*tool);
    body["shown"] = false;
    const rt::Json answer = co_await call("POST", jobScansPath(job), std::move(body));
    co_return JobScan::fromJson(answer);
}

rt::Task<ScanReading> JobScansApi::readScanText(qint64 job, QString text, QString moment) const {
    rt::Json body = rt::Json::object();
    body["text"] = rt::fromQString(text);
    body["moment"] = rt::fromQString(moment);
    const rt::Json answer = co_await call("POST", jobScansPath(job) + QStringLiteral("/read"), std::move(body));
    co_return ScanReading::fromJson(answer);
}

rt::Task<ScanReading> JobScansApi::readScanFile(qint64 job, QByteArray bytes, QString fileName, bool ai,
                                                QString moment) const {
    ApiQuery fields{{QStringLiteral("moment"), moment}};
    if (ai) fields.emplace_back(QStringLiteral("ai"), QStringLiteral("1"));
    auto run = runUpload(runner_, api_, jobScansPath(job) + QStringLiteral("/read"), std::move(bytes),
                         std::move(fileName), std::move(fields), std::chrono::seconds(120));
    const rt::Json answer = co_await std::move(run);
    co_return ScanReading::fromJson(answer);
}

rt::Task<void> JobScansApi::dropScan(qint64 job, qint64 scan) const {
    auto run = call("DELETE", jobScansPath(job) + QLatin1Char('/') + pathSegment(scan));
    co_await std::move(run);
}

rt::Task<JobScan> JobScansApi::confirmScan(qint64 job, qint64 scan, QStringList extra, QStringList keep,
                                           QString moment, bool shown) const {
    rt::Json body = rt::Json::object();
    rt::Json keepList = rt::Json::array();
    for (const QString& k : keep) keepList.push_back(rt::fromQString(k));
    rt::Json extraList = rt::Json::array();
    for (const QString& e : extra) extraList.push_back(rt::fromQString(e));
    body["keep"] = std::move(keepList);
    body["extra"] = std::move(extraList);
    body["moment"] = rt::fromQString(moment);
    body["shown"] = shown;
    const rt::Json answer =
        co_await call("PUT", jobScansPath(job) + QLatin1Char('/') + pathSegment(scan), std::move(body));
    co_return JobScan::fromJson(answer);
}

}  // namespace mer
