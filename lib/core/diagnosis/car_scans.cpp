/*
 * Builds scan reports, keeps them in a stored outbox until the service has answered for them, and
 * handles the visits in which a centre scans a car. A report goes from scanBody through queue into
 * the outbox; flush sends from the front, removes what was answered and records refusals in a
 * second list. Both lists live in the key-value store and are read afresh for each use, so changes
 * to them take a turn on writes_, while flushes_ keeps two sending runs apart. Visit calls bypass
 * the outbox and go straight to the service, and ScanVisit::parse checks their answers.
 */
#include "lib/core/diagnosis/car_scans.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"
#include "lib/core/diagnosis/diag_json.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace mer {

namespace {

bool isReportedCode(const QString& code) {
    // Upper case only, and the second character stops at 3: "P0420" passes, "p0420" and "P4420" do
    // not.
    static const QRegularExpression re(QStringLiteral("^[PCBU][0-3][0-9A-F]{3}$"));
    return re.match(code).hasMatch();
}

// A text, or absent for null and a missing key; anything else is not a visit.
std::optional<QString> visitTextOrNull(JsonView obj, const char* key) {
    const JsonView v = obj[key];
    if (std::optional<QString> s = v.text()) return s;
    if (v.isNull()) return std::nullopt;
    throw FormatError(std::string("visit \"") + key + "\" is not a text");
}

// The list under `key`: null and a missing key are an empty list; anything
// else is not a visit.
JsonView visitListOrNull(JsonView obj, const char* key) {
    const JsonView v = obj[key];
    if (!v.isNull() && !v.isList()) throw FormatError(std::string("visit \"") + key + "\" is not a list");
    return v;
}

}  // namespace

rt::Json scanBody(const obd::ObdScan& scan, rt::Instant time, const QString& id) {
    rt::Json body = rt::Json::object();
    body["id"] = rt::fromQString(id);
    body["scannedAt"] = rt::fromQString(rt::isoUtcFull(time));
    body["answered"] = scan.answered;
    rt::Json codes = rt::Json::array();
    std::vector<std::pair<QString, obd::ObdCodeStatus>> seen;
    for (const obd::ObdCode& c : scan.codes) {
        if (!isReportedCode(c.code)) continue;
        // Code and status are compared together, so one code under two statuses gives two entries,
        // while a repeat of the same pair is dropped. The order of first sight is kept.
        const std::pair<QString, obd::ObdCodeStatus> key{c.code, c.status};
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        rt::Json e = rt::Json::object();
        e["code"] = rt::fromQString(c.code);
        e["status"] = rt::fromQString(obd::name(c.status));
        codes.push_back(std::move(e));
    }
    body["codes"] = std::move(codes);
    // A lamp state, code count or voltage that was not read is sent as null, so these keys are
    // present in every report.
    body["lampOn"] = scan.lampOn ? rt::Json(*scan.lampOn) : rt::Json();
    body["lampCodes"] = scan.lampCodes ? rt::Json(*scan.lampCodes) : rt::Json();
    body["voltage"] = scan.voltage ? rt::Json(*scan.voltage) : rt::Json();
    if (scan.simulated) body["simulated"] = true;
    return body;
}

QString name(ReportState state) {
    switch (state) {
        case ReportState::waiting: return QStringLiteral("waiting");
        case ReportState::sent: return QStringLiteral("sent");
        case ReportState::refused: return QStringLiteral("refused");
    }
    // Reached only by a value outside the enum. Without a default label, a compiler can warn when
    // a new state is not named above.
    return {};
}

std::optional<RefusedReport> RefusedReport::tryParse(JsonView value) {
    // Only a value that is not an object is rejected. Missing fields fall back to empty texts and
    // status 0, so an incomplete record still shows up in refused().
    if (!value.isObject()) return std::nullopt;
    RefusedReport r;
    r.vehicle = value["vehicle"].strOr({});
    r.id = value["id"].strOr({});
    r.status = value["status"].exactInt<int>().value_or(0);
    return r;
}

rt::Json RefusedReport::toJson() const {
    rt::Json j = rt::Json::object();
    j["vehicle"] = rt::fromQString(vehicle);
    j["id"] = rt::fromQString(id);
    j["status"] = status;
    return j;
}

// ---- the outbox ----

std::vector<rt::Json> CarScansRepo::outboxEntries() const {
    std::vector<rt::Json> out;
    const auto value = store_->getJson(QString::fromLatin1(kOutboxKey));
    // A missing outbox, or a stored value that is not a list, reads as empty. The entries come
    // back as copies in stored order, oldest first.
    if (!value || !value->is_array()) return out;
    for (const rt::Json& e : *value)
        if (e.is_object()) out.push_back(e);
    return out;
}

// Replaces the whole stored list, so the caller must hold the writes_ turn from its read until
// this write ends.
rt::Task<void> CarScansRepo::writeOutbox(std::vector<rt::Json> entries) {
    rt::Json value = rt::Json::array();
    for (rt::Json& e : entries) value.push_back(std::move(e));
    co_await store_->setJson(QString::fromLatin1(kOutboxKey), value);
}

rt::Task<void> CarScansRepo::queue(QString vehicleId, rt::Json body) {
    co_await rt::ownedBy(live_.token());
    // The turn covers reading, appending and writing. Without it, two calls could start from the
    // same list and the later write would lose the other's entry.
    auto turn = co_await writes_.take();
    // Elements that are not objects stay as they were until a flush drops them.
    auto value = store_->getJson(QString::fromLatin1(kOutboxKey));
    rt::Json list = value && value->is_array() ? std::move(*value) : rt::Json::array();
    rt::Json entry = rt::Json::object();
    entry["vehicle"] = rt::fromQString(vehicleId);
    entry["body"] = std::move(body);
    list.push_back(std::move(entry));
    // Trims from the front, where the oldest are: with 31 entries the first one goes. The size
    // check also keeps end() - kMaxQueued inside the list.
    if (list.size() > std::size_t(kMaxQueued)) list.erase(list.begin(), list.end() - kMaxQueued);
    co_await store_->setJson(QString::fromLatin1(kOutboxKey), list);
}

rt::Task<void> CarScansRepo::removeEntry(rt::Json entry) {
    co_await rt::ownedBy(live_.token());
    auto turn = co_await writes_.take();
    // Read again: a scan may have been queued while the report was on its way.
    auto entries = outboxEntries();
    // The entry is found by its content and not by position, since queue() may have trimmed the
    // front in the meantime. Of several equal entries only the first is erased.
    const auto it = std::find(entries.begin(), entries.end(), entry);
    if (it == entries.end()) co_return;  // pushed out by newer scans, or the outbox was cleared
    entries.erase(it);
    co_await writeOutbox(std::move(entries));
}

rt::Task<void> CarScansRepo::markRefused(RefusedReport report) {
    co_await rt::ownedBy(live_.token());
    // Takes its own writes_ turn, as removeEntry does, so flushTurn calls both without holding
    // one.
    auto turn = co_await writes_.take();
    auto list = refused();
    list.push_back(std::move(report));
    if (list.size() > std::size_t(kMaxRefused)) list.erase(list.begin(), list.end() - kMaxRefused);
    rt::Json value = rt::Json::array();
    for (const RefusedReport& r : list) value.push_back(r.toJson());
    co_await store_->setJson(QString::fromLatin1(kRefusedKey), value);
}

rt::Task<bool> CarScansRepo::flush(AuthedRun runner) {
    co_await rt::ownedBy(live_.token());
    // Held for the whole run, network calls included, so that two runs cannot send the same front
    // entry. queue() needs only writes_ and is not held up by it.
    auto turn = co_await flushes_.take();
    const bool sent = co_await flushTurn(std::move(runner));
    co_return sent;
}

rt::Task<bool> CarScansRepo::flushTurn(AuthedRun runner) {
    co_await rt::ownedBy(live_.token());
    bool sent = false;
    for (;;) {
        std::optional<rt::Json> entry;
        {
            // The turn ends with this block, before the network call, so a new scan can be queued
            // while a report is on its way and removeEntry can take a turn afterwards.
            auto turn = co_await writes_.take();
            const auto entries = outboxEntries();
            // Each pass takes the front of a fresh read, so reports queued during the run are sent
            // by it too.
            if (!entries.empty()) entry = entries.front();
        }
        if (!entry) co_return sent;

        const std::optional<QString> vehicle = jText(*entry, "vehicle");
        const rt::Json& body = jField(*entry, "body");
        RefusedReport refusal;
        refusal.vehicle = vehicle.value_or(QString());
        refusal.id = jStr(jField(body, "id")).value_or(QString());

        QString path;
        try {
            // A missing vehicle joins the handler that also takes an invalid_argument from
            // building the path. Either way path stays empty, and the entry is recorded as refused
            // with status 0 without a call.
            if (!vehicle) throw std::invalid_argument("vehicle id is not a text");
            path = QStringLiteral("/vehicles/") + pathSegment(*vehicle) + QStringLiteral("/scans");
        } catch (const std::invalid_argument&) {
            path.clear();
        }

        bool refused = path.isEmpty();  // an entry that names no usable vehicle can never be sent
        if (!refused) {
            try {
                co_await runCall(runner, api_, "POST", path, body);
            } catch (const ApiException& e) {
                const int status = e.status();
                // The entry has not been removed yet, so the next flush starts with it again. With
                // three queued and a 503 on the second, the first is gone, two remain and the
                // result is true.
                if (status == 401 || status == 429 || status >= 500) co_return sent;
                // A handler may not contain co_await, so it only notes the refusal; the stored
                // lists are changed after it. Exceptions of other types pass through and leave the
                // entry queued.
                refused = true;
                refusal.status = status;
            }
        }
        if (!refused) sent = true;
        // Accepted and refused reports both leave the outbox here; otherwise the next pass would
        // take the same front entry again.
        co_await removeEntry(*entry);
        if (refused) {
            co_await markRefused(refusal);
        }
    }
}

bool CarScansRepo::waiting() const {
    const auto value = store_->getJson(QString::fromLatin1(kOutboxKey));
    return value && value->is_array() && !value->empty();
}

std::vector<RefusedReport> CarScansRepo::refused() const {
    std::vector<RefusedReport> out;
    const auto value = store_->getJson(QString::fromLatin1(kRefusedKey));
    if (!value || !value->is_array()) return out;
    for (const rt::Json& e : *value)
        if (auto r = RefusedReport::tryParse(e)) out.push_back(std::move(*r));
    return out;
}

ReportState CarScansRepo::reportState(const QString& reportId) const {
    // The outbox is searched first, so an id found in both lists counts as waiting. An entry whose
    // body has no text id matches nothing here.
    for (const rt::Json& e : outboxEntries())
        if (jStr(jField(jField(e, "body"), "id")) == reportId) return ReportState::waiting;
    for (const RefusedReport& r : refused())
        if (r.id == reportId) return ReportState::refused;
    return ReportState::sent;
}

// ---- scan visits ----

rt::Task<void> CarScansRepo::refreshCenter() {
    co_await rt::ownedBy(live_.token());
    const rt::Json answer = co_await api_->call("GET", QStringLiteral("/workshop/scan"));
    // The stored key itself is the permission: an allowed centre without a name is kept as an
    // empty text, and a refusal removes the key. When the call throws, the earlier answer stays.
    if (jFlag(jField(answer, "allowed"))) {
        const QString centre = jStr(jField(answer, "center")).value_or(QString());
        co_await store_->setString(QString::fromLatin1(kCenterKey), centre);
    } else {
        co_await store_->remove(QString::fromLatin1(kCenterKey));
    }
}

std::optional<QString> CarScansRepo::center() const { return store_->getString(QString::fromLatin1(kCenterKey)); }

rt::Task<ScanVisit> CarScansRepo::openVisit(QString vehicleId) {
    // Unlike in flushTurn, an exception from pathSegment is not caught here and reaches the
    // caller.
    const QString path = QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/scan-visits");
    const rt::Json answer = co_await api_->call("POST", path, rt::Json::object());
    co_return ScanVisit::parse(answer);
}

rt::Task<ScanVisit> CarScansRepo::visit(QString id) {
    const QString path = QStringLiteral("/scan-visits/") + pathSegment(id);
    const rt::Json answer = co_await api_->call("GET", path);
    co_return ScanVisit::parse(answer);
}

rt::Task<void> CarScansRepo::closeVisit(QString id) {
    const QString path = QStringLiteral("/scan-visits/") + pathSegment(id);
    auto call = api_->call("DELETE", path);
    // The answer is not read, so closing does not depend on its shape.
    co_await std::move(call);
}

rt::Task<ScanVisit> CarScansRepo::claim(QString code) {
    rt::Json body = rt::Json::object();
    // The code travels in the body, so it needs no pathSegment.
    body["code"] = rt::fromQString(code);
    const rt::Json answer = co_await api_->call("POST", QStringLiteral("/workshop/visits"), body);
    co_return ScanVisit::parse(answer);
}

rt::Task<ScanVisit> CarScansRepo::visitScan(QString id, rt::Json body) {
    const QString path = QStringLiteral("/workshop/visits/") + pathSegment(id) + QStringLiteral("/scans");
    const rt::Json answer = co_await api_->call("POST", path, std::move(body));
    co_return ScanVisit::parse(answer);
}

// ---- visit records ----

std::optional<CarScanInfo> CarScanInfo::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    std::optional<QString> id = value["id"].text();
    // The id is the one field a scan must have; the others keep their defaults or stay unset.
    if (!id) return std::nullopt;
    CarScanInfo s;
    s.id = std::move(*id);
    if (auto center = value["centerName"].text()) s.centerName = std::move(*center);
    s.codes = value["codes"].list([](JsonView c) -> std::optional<std::pair<QString, QString>> {
        std::optional<QString> code = c["code"].text();
        // An entry without a text code yields no pair, while one without a text status counts as
        // "stored".
        if (!code) return std::nullopt;
        return std::pair{std::move(*code), c["status"].text().value_or(QStringLiteral("stored"))};
    });
    s.answered = value["answered"].flagDefaultTrue();
    s.simulated = value["simulated"].flag();
    if (const std::optional<double> voltage = value["voltage"].real()) s.voltage = *voltage;
    s.at = value["scannedAt"].time();
    return s;
}

ScanVisit ScanVisit::parse(JsonView answer) {
    if (!answer.isObject()) throw FormatError("visit answer is not an object");
    std::optional<QString> id = answer["id"].text();
    if (!id) throw FormatError("visit answer has no text id");
    ScanVisit v;
    v.id = std::move(*id);
    // Null or missing gives "waiting", but a state of another type, such as a number, raises.
    v.state = visitTextOrNull(answer, "state").value_or(QStringLiteral("waiting"));
    v.code = visitTextOrNull(answer, "code");
    v.url = visitTextOrNull(answer, "url");
    v.center = visitTextOrNull(answer, "center");
    // The car is read leniently: anything but an object leaves car and variantId unset and does
    // not fail the visit.
    if (const JsonView car = answer["car"]; car.isObject()) {
        v.car = car.map();
        if (auto variant = car["variantId"].text()) v.variantId = std::move(*variant);
    }
    // The list itself is checked strictly, its elements by the lenient tryParse.
    v.scans = visitListOrNull(answer, "scans").list(&CarScanInfo::tryParse);
    v.cleared = visitListOrNull(answer, "cleared").strList();
    return v;
}

QString ScanVisit::carName(const QString& language) const {
    if (!car) return {};
    const auto partName = [&](const char* key) -> QString {
        const rt::Json& names = jField(*car, key);
        // begin() is dereferenced below, so an empty object has to leave here.
        if (!names.is_object() || names.empty()) return {};
        const std::string lang = rt::toUtf8(language);
        // A null entry counts as missing.
        auto it = names.find(lang);
        // The order is the asked language, then "en", then the first entry: names holding only
        // "ar" still give that name when "de" is asked for.
        if (it == names.end() || it->is_null()) it = names.find("en");
        if (it == names.end() || it->is_null()) it = names.begin();
        return jStr(*it).value_or(QString());
    };
    QStringList nameParts;
    for (const QString& p : {partName("make"), partName("model")})
        if (!p.isEmpty()) nameParts.append(p);
    QString name = nameParts.join(QLatin1Char(' '));

    QStringList years;
    for (const char* key : {"yearFrom", "yearTo"}) {
        const rt::Json& y = jField(*car, key);
        if (!y.is_number_integer()) continue;
        const QString t = jTextForm(y);
        // Equal years are written once: 2019 and 2019 give "2019", 2019 and 2022 give "2019–2022",
        // and a single known year stands alone.
        if (!years.contains(t)) years.append(t);
    }
    // The car's free text is used only when neither make nor model gave a name; the years still
    // follow it.
    if (name.isEmpty()) name = jStr(jField(*car, "text")).value_or(QString());

    QStringList parts;
    if (!name.isEmpty()) parts.append(name);
    const QString yearText = years.join(QChar(0x2013));
    if (!yearText.isEmpty()) parts.append(yearText);
    return parts.join(QStringLiteral(" \u00B7 "));
}

}  // namespace mer
