/*
 * Keeps three records per car in the key-value store: a capped list of scans, a list of repair
 * marks and a single battery reading. Records pass through toJson and tryParse, and a list entry
 * that cannot be read is skipped. add and markRepaired read the whole list, change it in memory
 * and write it back, so a skipped entry is gone after the next write. awaitingRescan joins scans
 * and marks by their times.
 */
#include "lib/core/diagnosis/scan_history.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"
#include "lib/core/diagnosis/diag_json.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <algorithm>
#include <utility>

namespace mer {

namespace {

void addCodeOnce(QStringList& list, const QString& code) {
    if (!list.contains(code)) list.append(code);
}

rt::Json historyTime(rt::Instant t) { return rt::fromQString(rt::isoUtcFull(t)); }

// A missing key or a value that is no array reads as an empty list. The stored order is kept,
// which lastRealScan depends on.
template <typename T>
std::vector<T> readRecordList(const KvStore& store, const QString& key) {
    std::vector<T> out;
    const auto value = store.getJson(key);
    if (!value || !value->is_array()) return out;
    for (const rt::Json& e : *value)
        if (auto r = T::tryParse(e)) out.push_back(std::move(*r));
    return out;
}

template <typename T>
rt::Json writeRecordList(const std::vector<T>& list) {
    rt::Json a = rt::Json::array();
    for (const T& e : list) a.push_back(e.toJson());
    return a;
}

}  // namespace

std::optional<SavedScan> lastRealScan(const std::vector<SavedScan>& scans) {
    // Walks from the back, where add puts the newest scan; the position in the list decides, not
    // the time in at.
    for (auto it = scans.rbegin(); it != scans.rend(); ++it)
        if (!it->simulated && it->answered) return *it;
    return std::nullopt;
}

QStringList lastRealCodes(const std::vector<SavedScan>& scans, int max) {
    const std::optional<SavedScan> last = lastRealScan(scans);
    // An empty result means either no real scan or one without confirmed codes; lastRealScan tells
    // the two apart.
    return last ? last->confirmed().mid(0, max) : QStringList();
}

// Pending codes are left out. Stored codes come first and a permanent one is added only if new:
// stored P0171 and P0300 with permanent P0300 give P0171, P0300.
QStringList SavedScan::confirmed() const {
    QStringList out;
    for (const QString& c : stored) addCodeOnce(out, c);
    for (const QString& c : permanent) addCodeOnce(out, c);
    return out;
}

QStringList SavedScan::all() const {
    QStringList out;
    for (const QString& c : stored) addCodeOnce(out, c);
    for (const QString& c : pending) addCodeOnce(out, c);
    for (const QString& c : permanent) addCodeOnce(out, c);
    return out;
}

SavedScan SavedScan::of(const obd::ObdScan& scan, rt::Instant at) {
    SavedScan s;
    s.at = at;
    // A code repeated under one status is kept once, but a code reported under two statuses stays
    // in both lists; confirmed and all merge them when asked.
    for (const obd::ObdCode& c : scan.codes) {
        switch (c.status) {
            case obd::ObdCodeStatus::stored: addCodeOnce(s.stored, c.code); break;
            case obd::ObdCodeStatus::pending: addCodeOnce(s.pending, c.code); break;
            case obd::ObdCodeStatus::permanent: addCodeOnce(s.permanent, c.code); break;
        }
    }
    s.voltage = scan.voltage;
    s.lampOn = scan.lampOn;
    s.simulated = scan.simulated;
    s.answered = scan.answered;
    return s;
}

namespace scan_history_fields {
// Has to stay in step with toJson, which leaves out simulated when false and answered when true;
// the readers chosen here supply those values for a missing member.
constexpr auto kSavedScan = jsonFields(jsonField("stored", &SavedScan::stored, &JsonView::strList),
                                       jsonField("pending", &SavedScan::pending, &JsonView::strList),
                                       jsonField("permanent", &SavedScan::permanent, &JsonView::strList),
                                       jsonField("voltage", &SavedScan::voltage, &JsonView::real),
                                       jsonField("lampOn", &SavedScan::lampOn, &JsonView::boolean),
                                       jsonField("simulated", &SavedScan::simulated, &JsonView::flag),
                                       jsonField("answered", &SavedScan::answered, &JsonView::flagDefaultTrue));
}  // namespace scan_history_fields

std::optional<SavedScan> SavedScan::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    // The time is the one member a scan cannot do without, as awaitingRescan compares by it.
    const auto at = value["at"].time();
    if (!at) return std::nullopt;
    SavedScan s;
    s.at = *at;
    scan_history_fields::kSavedScan.read(value, s);
    return s;
}

rt::Json SavedScan::toJson() const {
    rt::Json j = rt::Json::object();
    j["at"] = historyTime(at);
    j["stored"] = diag::textArray(stored);
    j["pending"] = diag::textArray(pending);
    j["permanent"] = diag::textArray(permanent);
    if (voltage) j["voltage"] = *voltage;
    if (lampOn) j["lampOn"] = *lampOn;
    if (simulated) j["simulated"] = true;
    if (!answered) j["answered"] = false;
    return j;
}

std::optional<RepairMark> RepairMark::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    std::optional<QString> code = value["code"].text();
    if (!code) return std::nullopt;
    const auto at = value["at"].time();
    if (!at) return std::nullopt;
    RepairMark m;
    m.code = std::move(*code);
    m.at = *at;
    // A cause that is missing or no exact integer becomes -1, and toJson writes that -1 out again;
    // a missing code or time refuses the whole mark.
    m.cause = value["cause"].exactInt().value_or(-1);
    return m;
}

rt::Json RepairMark::toJson() const {
    rt::Json j = rt::Json::object();
    j["code"] = rt::fromQString(code);
    j["at"] = historyTime(at);
    j["cause"] = cause;
    return j;
}

std::optional<BatteryReading> BatteryReading::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto resting = value["resting"].real();
    const auto charging = value["charging"].real();
    const auto at = value["at"].time();
    // Both voltages and the time must be readable or there is no reading at all; only lowest may
    // be missing.
    if (!resting || !charging || !at) return std::nullopt;
    BatteryReading r;
    r.resting = *resting;
    r.charging = *charging;
    r.lowest = value["lowest"].real();
    r.at = *at;
    return r;
}

rt::Json BatteryReading::toJson() const {
    rt::Json j = rt::Json::object();
    j["resting"] = resting;
    if (lowest) j["lowest"] = *lowest;
    j["charging"] = charging;
    j["at"] = historyTime(at);
    return j;
}

std::vector<SavedScan> ScanHistory::scans(const QString& car) const { return readRecordList<SavedScan>(*store_, scansKey(car)); }

rt::Task<void> ScanHistory::add(QString car, SavedScan scan) {
    auto list = scans(car);
    list.push_back(std::move(scan));
    // Drops from the front, so exactly the newest kMaxScans remain even if the stored list was too
    // long by more than one. The size check keeps end() - kMaxScans from pointing before the list.
    if (list.size() > std::size_t(kMaxScans)) list.erase(list.begin(), list.end() - kMaxScans);
    const rt::Json value = writeRecordList(list);
    co_await store_->setJson(scansKey(car), value);
}

std::vector<RepairMark> ScanHistory::repairs(const QString& car) const {
    return readRecordList<RepairMark>(*store_, repairsKey(car));
}

rt::Task<void> ScanHistory::markRepaired(QString car, RepairMark mark) {
    auto list = repairs(car);
    // A code has one mark at most: the new one replaces the old and brings its own time, so
    // awaitingRescan waits afresh from there. The erase has to run before mark is moved from,
    // because the lambda reads its code.
    std::erase_if(list, [&](const RepairMark& m) { return m.code == mark.code; });
    list.push_back(std::move(mark));
    const rt::Json value = writeRecordList(list);
    co_await store_->setJson(repairsKey(car), value);
}

std::optional<BatteryReading> ScanHistory::battery(const QString& car) const {
    const auto value = store_->getJson(batteryKey(car));
    if (!value) return std::nullopt;
    return BatteryReading::tryParse(*value);
}

rt::Task<void> ScanHistory::keepBattery(QString car, BatteryReading reading) {
    const rt::Json value = reading.toJson();
    co_await store_->setJson(batteryKey(car), value);
}

std::vector<RepairMark> ScanHistory::awaitingRescan(const QString& car) const {
    const auto all = scans(car);
    std::vector<RepairMark> out;
    for (const RepairMark& m : repairs(car)) {
        // A scan that is not simulated ends the wait if it is later than the mark, whatever codes
        // it found. For a mark made at 10:00 a scan at 10:05 counts, while one at exactly 10:00
        // does not.
        const bool rescanned =
            std::any_of(all.begin(), all.end(), [&](const SavedScan& s) { return !s.simulated && s.at > m.at; });
        if (!rescanned) out.push_back(m);
    }
    return out;
}

rt::Task<void> ScanHistory::drop(QString car) {
    // The entries go one after the other, so a removal that fails with an exception leaves the
    // later ones in place.
    co_await store_->remove(scansKey(car));
    co_await store_->remove(repairsKey(car));
    co_await store_->remove(batteryKey(car));
}

}  // namespace mer
