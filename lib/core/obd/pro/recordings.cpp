/*
 * Live values are collected as rows under a fixed set of columns, rendered as CSV text, and stored
 * in a small ring of blob slots described by a JSON index. Saving picks a slot, writes the blob,
 * and only then rewrites the index. Reading goes through the index, which is parsed and sorted
 * anew on each call, so no copy of it is held in memory. The slot number ties an index entry to
 * its blob; the file name is only carried along.
 */
#include "lib/core/obd/pro/recordings.h"

#include "lib/core/base/json_view.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

#include <algorithm>
#include <cmath>

namespace mer::obd {

namespace recordings_impl {

// Quotes a cell only when it holds a quote, comma or line break, doubling inner quotes: 5" x, y
// becomes "5"" x, y". The copy is needed because replace changes the string in place.
QString recCell(const QString& cell) {
    if (!cell.contains(QLatin1Char('"')) && !cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('\n')) &&
        !cell.contains(QLatin1Char('\r')))
        return cell;
    return QLatin1Char('"') + QString(cell).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString recTwo(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

}  // namespace recordings_impl

bool DriveRec::add(rt::Micros elapsed, const std::map<QString, double>& values) {
    if (rows_.size() >= std::size_t(kMaxRows)) return false;
    Row row;
    // Integer division drops the part below a millisecond: 1234567 microseconds become 1234, then
    // 1.234 seconds.
    row.t = static_cast<double>(elapsed.count() / 1000) / 1000.0;
    row.values.reserve(columns_.size());
    for (const RecColumn& c : columns_) {
        // A column without a value gets an empty entry, so positions in the row keep matching
        // columns_. Values whose id has no column are left out.
        auto it = values.find(c.id);
        row.values.push_back(it == values.end() ? std::nullopt : std::optional<double>(it->second));
    }
    rows_.push_back(std::move(row));
    return true;
}

QString DriveRec::csv(const QString& timeTitle) const {
    using recordings_impl::recCell;
    QString out;
    out += recCell(timeTitle);
    for (const RecColumn& c : columns_) {
        QString head = c.label;
        // A column with label Speed, unit km/h and id 0D is headed "Speed (km/h) [0D]"; the id
        // keeps columns with equal labels apart.
        if (!c.unit.isEmpty()) head += QStringLiteral(" (") + c.unit + QLatin1Char(')');
        head += QStringLiteral(" [") + c.id + QLatin1Char(']');
        out += QLatin1Char(',') + recCell(head);
    }
    out += QLatin1Char('\n');
    for (const Row& r : rows_) {
        out += rt::formatFixed(r.t, 1);
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            out += QLatin1Char(',');
            // A missing value leaves the cell empty between its commas, so it cannot be mistaken
            // for a measured zero.
            if (i < r.values.size() && r.values[i]) out += rt::formatFixed(*r.values[i], columns_[i].digits);
        }
        out += QLatin1Char('\n');
    }
    return out;
}

rt::Micros DriveRec::length() const {
    if (rows_.empty()) return rt::Micros{0};
    // Rounding undoes floating-point error: 1.234 * 1000 may land just beside 1234, and plain
    // truncation could then lose a millisecond.
    return rt::Micros{std::llround(rows_.back().t * 1000.0) * 1000};
}

QString DriveRec::fileName() const {
    using recordings_impl::recTwo;
    const rt::DateTimeParts p = rt::localParts(start_);
    return QStringLiteral("Mervane-drive-") + QString::number(p.year) + recTwo(p.month) + recTwo(p.day) +
           QLatin1Char('-') + recTwo(p.hour) + recTwo(p.minute) + QStringLiteral(".csv");
}

rt::Json RecInfo::toJson() const {
    rt::Json j = rt::Json::object();
    j["slot"] = slot;
    j["at"] = rt::toUtf8(rt::isoUtc(at));
    j["rows"] = rows;
    j["s"] = s;
    j["cols"] = cols;
    j["file"] = rt::toUtf8(file);
    if (simulated) j["simulated"] = true;
    return j;
}

// Slot, file and a readable time are required, because an entry cannot be located or sorted
// without them. The counts are informative and fall back to 0.
std::optional<RecInfo> RecInfo::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    const std::optional<int> slot = json["slot"].exactInt<int>();
    std::optional<QString> file = json["file"].text();
    if (!slot || !file) return std::nullopt;
    const auto atText = json["at"].str();
    if (!atText) return std::nullopt;
    const auto at = rt::parseIso(QStringView(*atText));
    if (!at) return std::nullopt;
    auto whole = [&json](const char* key) { return json[key].exactInt<int>().value_or(0); };
    RecInfo r;
    r.slot = *slot;
    r.at = *at;
    r.rows = whole("rows");
    r.s = whole("s");
    r.cols = whole("cols");
    r.file = std::move(*file);
    r.simulated = json["simulated"].flag();
    return r;
}

std::vector<RecInfo> RecBook::list() const {
    std::vector<RecInfo> out;
    const auto json = store_->getJson(indexKey());
    if (!json || !json->is_array()) return out;
    for (const rt::Json& item : *json)
        if (auto r = RecInfo::tryParse(item)) out.push_back(*r);
    // The stable sort keeps the stored order for equal times, and save stores the new entry first,
    // so it stays ahead of an older one with the same time.
    std::stable_sort(out.begin(), out.end(), [](const RecInfo& a, const RecInfo& b) { return a.at > b.at; });
    return out;
}

rt::Task<void> RecBook::writeIndex(const std::vector<RecInfo>& entries) {
    rt::Json a = rt::Json::array();
    for (const auto& e : entries) a.push_back(e.toJson());
    co_await store_->setJson(indexKey(), a);
}

rt::Task<std::optional<RecInfo>> RecBook::save(const DriveRec& rec, QString timeTitle) {
    if (rec.rows().empty()) co_return std::nullopt;
    const std::vector<RecInfo> index = list();
    int slot = -1;
    // Takes the lowest slot number that no index entry uses.
    for (int s = 0; s < kSlots && slot < 0; ++s)
        if (std::none_of(index.begin(), index.end(), [s](const RecInfo& e) { return e.slot == s; })) slot = s;
    // With all slots taken the index cannot be empty, and its newest-first order makes the last
    // entry the oldest, whose slot is reused.
    if (slot < 0) slot = index.back().slot;

    RecInfo entry;
    entry.slot = slot;
    entry.at = rec.start();
    entry.rows = static_cast<int>(rec.rows().size());
    // Whole seconds by integer division, so 12.9 s is listed as 12.
    entry.s = static_cast<int>(rec.length().count() / 1000000);
    entry.cols = static_cast<int>(rec.columns().size());
    entry.file = rec.fileName();
    entry.simulated = rec.simulated();

    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding of non-ASCII
    // labels.
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += rec.csv(timeTitle).toUtf8();
    // The blob goes first: if this write throws, the index is left as it was and lists no new
    // recording.
    co_await blobs_->write(blobName(slot), std::move(bytes));

    // Skipping the old entry of the reused slot keeps one index entry per slot.
    std::vector<RecInfo> next{entry};
    for (const auto& e : index)
        if (e.slot != slot) next.push_back(e);
    co_await writeIndex(next);
    co_return entry;
}

// Matching is by slot alone, so the info must be current: after a slot is reused, an older info
// refers to the newer recording.
rt::Task<void> RecBook::remove(RecInfo info) {
    co_await blobs_->write(blobName(info.slot), QByteArray());
    std::vector<RecInfo> next;
    for (const auto& e : list())
        if (e.slot != info.slot) next.push_back(e);
    co_await writeIndex(next);
}

rt::Task<std::optional<QByteArray>> RecBook::file(RecInfo info) {
    co_return co_await blobs_->read(blobName(info.slot));
}

}  // namespace mer::obd
