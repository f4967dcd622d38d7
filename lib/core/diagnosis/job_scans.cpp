/*
 * Reads the scans of a workshop job from the service's JSON, checks codes typed by hand, and sends
 * the calls that list, add, read, confirm and drop scans. The field tables tie JSON keys to
 * members, and the fromJson functions run them over a default-built record, so nested lists are
 * read from scan to module to code. Most calls pass through JobScansApi::call; file download and
 * upload use their own runners with longer explicit time limits. Answers then go back through the
 * same fromJson functions.
 */
#include "lib/core/diagnosis/job_scans.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_view.h"
#include "lib/core/base/latin_digits.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/desk_entry.h"

#include <QRegularExpression>
#include <chrono>

namespace mer {

namespace {


constexpr auto kMervane = [](JsonView v) { return MervaneSays::fromJson(v); };
// Reads a list by handing its elements to T::fromJson, so a type used here needs that static
// function taking a JsonView.
template <typename T>
constexpr auto kListOf = [](JsonView v) { return v.list<T>(&T::fromJson); };

// A field read as nothing keeps the record's default (JsonField): "report",
// "obd", "kept", "typed", "received", a sure code.
constexpr auto kCodeFields = jsonFields(
    jsonField("code", &JobScanCode::code, [](JsonView v) { return v.str(); }),
    jsonField("suffix", &JobScanCode::suffix, jrule::nonEmpty), jsonField("status", &JobScanCode::status, jrule::nonEmpty),
    jsonField("statusText", &JobScanCode::statusText, jrule::nonEmpty),
    jsonField("toolText", &JobScanCode::toolText, jrule::nonEmpty), jsonField("origin", &JobScanCode::origin, jrule::nonEmpty),
    jsonField("sure", &JobScanCode::sure, [](JsonView v) { return v.flagDefaultTrue(); }),
    jsonField("readAs", &JobScanCode::readAs, jrule::nonEmpty), jsonField("mervane", &JobScanCode::mervane, kMervane));

constexpr auto kModuleFields = jsonFields(
    jsonField("name", &JobScanModule::name, jrule::nonEmpty), jsonField("key", &JobScanModule::key, jrule::nonEmpty),
    jsonField("state", &JobScanModule::state, jrule::nonEmpty), jsonField("codes", &JobScanModule::codes, kListOf<JobScanCode>));

// "vehicle" is not in this table: JobScan::fromJson adds it by hand, because it is kept only when
// it is an object. The "data" entries stay raw maps.
constexpr auto kScanFields = jsonFields(
    jsonField("id", &JobScan::id, [](JsonView v) { return v.truncated(); }),
    jsonField("state", &JobScan::state, jrule::nonEmpty), jsonField("source", &JobScan::source, jrule::nonEmpty),
    jsonField("moment", &JobScan::moment, jrule::nonEmpty), jsonField("tool", &JobScan::tool, jrule::nonEmpty),
    jsonField("modules", &JobScan::modules, kListOf<JobScanModule>),
    jsonField("data", &JobScan::data, [](JsonView v) { return v.list([](JsonView e) { return e.map(); }); }),
    jsonField("hasFile", &JobScan::hasFile, jrule::flag), jsonField("shown", &JobScan::shown, jrule::flag),
    jsonField("simulated", &JobScan::simulated, jrule::flag));

// The key "new" fills newCodes, as new is a reserved word in C++.
constexpr auto kCompareFields = jsonFields(
    jsonField("arrival", &ScanCompare::arrival, jrule::flag), jsonField("after", &ScanCompare::after, jrule::flag),
    jsonField("before", &ScanCompare::before, kListOf<ScanRow>), jsonField("gone", &ScanCompare::gone, kListOf<ScanRow>),
    jsonField("remain", &ScanCompare::remain, kListOf<ScanRow>), jsonField("new", &ScanCompare::newCodes, kListOf<ScanRow>),
    jsonField("unchecked", &ScanCompare::unchecked, kListOf<ScanRow>));

// Root of the scan paths; callers append the scan's number, "/file" or "/read".
QString jobScansPath(qint64 job) { return QStringLiteral("/shop/jobs/") + pathSegment(job) + QStringLiteral("/scans"); }

}  // namespace

// The title is the one required member: without it the whole statement is absent, even if an
// urgency is given.
std::optional<MervaneSays> MervaneSays::fromJson(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto title = value["title"].nonEmpty();
    if (!title) return std::nullopt;
    MervaneSays m;
    m.title = *title;
    m.urgency = value["urgency"].nonEmpty();
    m.ai = value["ai"].nonEmpty();
    m.reviewed = value["reviewed"].flag();
    m.simulated = value["simulated"].flag();
    return m;
}

// Tests the code without its suffix and in upper case only: "P0420" passes, while "p0420" and
// "P4420" do not. The expression is static, so it is built once.
bool JobScanCode::standard() const {
    static const QRegularExpression re(QStringLiteral("^[PCBU][0-3][0-9A-F]{3}$"));
    return re.match(code).hasMatch();
}

// Code "P0420" with suffix "1F" gives "P0420-1F".
QString JobScanCode::full() const { return suffix ? code + QLatin1Char('-') + *suffix : code; }

JobScanCode JobScanCode::fromJson(JsonView object) {
    JobScanCode c;
    kCodeFields.read(object, c);
    return c;
}

JobScanModule JobScanModule::fromJson(JsonView object) {
    JobScanModule m;
    kModuleFields.read(object, m);
    return m;
}

// Copies the codes in module order. A code reported by two modules appears twice.
std::vector<JobScanCode> JobScan::codes() const {
    std::vector<JobScanCode> out;
    for (const JobScanModule& m : modules) out.insert(out.end(), m.codes.begin(), m.codes.end());
    return out;
}

std::optional<QString> JobScan::odometer() const {
    if (!vehicle) return std::nullopt;
    // A reading the tool gave with decimals shows as its whole number.
    const JsonView v(*vehicle);
    const std::optional<qint64> km = v["odometer"].truncated();
    if (!km) return std::nullopt;
    const QString unitText = v["odometerUnit"].text().value_or(QString());
    // Trimming removes the space left over when there is no unit: 84210.7 with "km" gives "84210
    // km", and without a unit "84210".
    return (QString::number(*km) + QLatin1Char(' ') + unitText).trimmed();
}

JobScan JobScan::fromJson(JsonView object) {
    JobScan s;
    kScanFields.read(object, s);
    // Anything but an object leaves vehicle unset, and odometer() then returns nothing.
    if (const JsonView vehicle = object["vehicle"]; vehicle.isObject()) s.vehicle = vehicle.map();
    return s;
}

ScanRow ScanRow::fromJson(JsonView object) {
    return ScanRow{object["code"].strOr({}), MervaneSays::fromJson(object["mervane"])};
}

// Rows found only in gone, remain or unchecked do not make this true.
bool ScanCompare::any() const { return !before.empty() || !newCodes.empty() || arrival || after; }

// A missing or malformed comparison yields the default record, not an error, so the list of scans
// can still be shown.
ScanCompare ScanCompare::fromJson(JsonView value) {
    ScanCompare c;
    if (!value.isObject()) return c;
    kCompareFields.read(value, c);
    return c;
}

JobScans JobScans::fromJson(JsonView object) {
    JobScans j;
    j.scans = object["data"].list<JobScan>(&JobScan::fromJson);
    j.compare = ScanCompare::fromJson(object["compare"]);
    if (auto moment = object["moment"].nonEmpty()) j.moment = std::move(*moment);
    j.open = object["open"].flag();
    return j;
}

// Unlike the other readers here, this one throws when its main part is missing, as a reading
// without a scan has nothing to confirm. The error comes out where readScanText or readScanFile is
// awaited.
ScanReading ScanReading::fromJson(JsonView object) {
    const JsonView scan = object["scan"];
    if (!scan.isObject()) throw FormatError("scan reading has no scan");
    ScanReading r;
    r.scan = JobScan::fromJson(scan);
    r.report = object["report"].flagDefaultTrue();
    if (auto read = object["read"].nonEmpty()) r.read = std::move(*read);
    r.ai = object["ai"].nonEmpty();
    return r;
}

std::optional<QString> typedScanCode(const QString& piece) {
    // Digits and case are normalised before matching, because the patterns know only Latin digits
    // and capitals. The returned code is this normalised text, with any separator before the
    // suffix kept.
    const QString t = latinDigits(piece.trimmed().toUpper(), DigitSet::arabicIndic);
    static const QRegularExpression standard(QStringLiteral("^[PCBU][0-3][0-9A-F]{3}(?:[-: ]?[0-9A-F]{2})?$"));
    // Maker codes are four to six hex characters with at least one digit; the lookahead turns away
    // plain words such as "FACE" while "2A87" passes.
    static const QRegularExpression maker(QStringLiteral("^(?=[0-9A-F]*[0-9])[0-9A-F]{4,6}$"));
    // Four digits from 1900 to 2099 are taken for a year and refused, so "2015" in pasted text
    // does not become a code.
    static const QRegularExpression year(QStringLiteral("^(?:19|20)[0-9][0-9]$"));
    if (standard.match(t).hasMatch()) return t;
    if (maker.match(t).hasMatch() && !year.match(t).hasMatch()) return t;
    return std::nullopt;
}

// Stops at the first piece that is no code and reports it as typed, keeping the codes found before
// it. "p0420, hello P0300" gives P0420 with bad set to "hello", and P0300 is not looked at.
TypedCodes typedScanCodes(const QString& text) {
    // The escaped character is the Arabic comma.
    static const QRegularExpression split(QStringLiteral("[\\s,;\\x{060C}]+"));
    TypedCodes out;
    for (const QString& raw : text.split(split)) {
        const QString piece = raw.trimmed();
        // Separators at the start or end of the text leave empty pieces, which are not errors.
        if (piece.isEmpty()) continue;
        const auto code = typedScanCode(piece);
        if (!code) {
            out.bad = piece;
            return out;
        }
        // Compared after normalising, so "p0420 P0420" gives one entry.
        if (!out.codes.contains(*code)) out.codes.append(*code);
    }
    return out;
}

// The arguments are taken by value because a coroutine may outlive the caller's temporaries.
rt::Task<rt::Json> JobScansApi::call(QByteArray method, QString path, std::optional<rt::Json> body) const {
    ApiClient* api = api_;
    DeskEntry* desk = desk_;
    DeskCall call{.method = std::move(method), .path = std::move(path), .body = std::move(body)};
    // Captures the two pointers and a copy of the call instead of this. The lambda does not use up
    // its copy, so it can be run again with the same method, path and body; the client and the
    // desk must outlive the request.
    auto request = [api, desk, call]() { return deskSend(*api, *desk, RunContext{}, call); };
    co_return co_await runAuthedFor<rt::Json>(runner_, std::move(request));
}

rt::Task<JobScans> JobScansApi::jobScans(qint64 job) const {
    const rt::Json answer = co_await call("GET", jobScansPath(job));
    co_return JobScans::fromJson(answer);
}

// The answer is raw bytes, not JSON, so it goes around call() and sets its own limit of 60
// seconds.
rt::Task<QByteArray> JobScansApi::scanFile(qint64 job, qint64 scan) const {
    const QString path = jobScansPath(job) + QLatin1Char('/') + pathSegment(scan) + QStringLiteral("/file");
    auto run = runBytes(runner_, api_, path, std::chrono::seconds(60));
    co_return co_await std::move(run);
}

// The body is sent as given, so the caller must build it in the form the service takes.
rt::Task<JobScan> JobScansApi::addAdapterScan(qint64 job, rt::Json body) const {
    const rt::Json answer = co_await call("POST", jobScansPath(job), std::move(body));
    co_return JobScan::fromJson(answer);
}

// "none" and "tool" are sent only when set, while "codes" is sent even when empty. "shown" is sent
// as false; confirmScan is the call here that can set it to true.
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

// The answer wraps the scan in a reading, so it is parsed by ScanReading, not JobScan.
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
    // Form fields are text, so the flag goes as "1" and is left out when false.
    if (ai) fields.emplace_back(QStringLiteral("ai"), QStringLiteral("1"));
    auto run = runUpload(runner_, api_, jobScansPath(job) + QStringLiteral("/read"), std::move(bytes),
                         std::move(fileName), std::move(fields), std::chrono::seconds(120));
    const rt::Json answer = co_await std::move(run);
    co_return ScanReading::fromJson(answer);
}

// The answer is awaited but its content is dropped, so the task ends only once the request has.
rt::Task<void> JobScansApi::dropScan(qint64 job, qint64 scan) const {
    auto run = call("DELETE", jobScansPath(job) + QLatin1Char('/') + pathSegment(scan));
    co_await std::move(run);
}

// Sends the codes to keep and the extra ones as two separate lists, present even when empty, and
// returns the scan as the service answers it. Callers should go on with that record instead of
// their earlier copy.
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
