#pragma once
// Live-data recordings: a table of polled values in memory (DriveRec),
// saved as CSV into one of eight blob slots and listed in a small index in
// the key-value store (RecBook).
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/instant.h"
#include "lib/core/base/json_view.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace mer::obd {

// One recorded value.
struct RecColumn {
    QString id;     // the PidValue id ("0C", "14a"); rows are filled by it
    QString label;  // shown to the user
    QString unit;   // empty for none
    int digits = 0; // decimals in the CSV
};

class DriveRec {
public:
    static constexpr int kMaxRows = 20000;

    struct Row {
        double t = 0;  // seconds since the start, millisecond resolution
        std::vector<std::optional<double>> values;  // in column order
    };

    DriveRec(rt::Instant start, bool simulated, std::vector<RecColumn> columns)
        : start_(start), simulated_(simulated), columns_(std::move(columns)) {}

    // Adds a row; false (and nothing added) once the recording holds 20,000 rows.
    bool add(rt::Micros elapsed, const std::map<QString, double>& values);
    // The CSV text: a header line with `timeTitle` first, then one line per row.
    QString csv(const QString& timeTitle) const;
    // The last row's time; zero without rows.
    rt::Micros length() const;
    // "Mervane-drive-YYYYMMDD-HHMM.csv" in local time.
    QString fileName() const;

    rt::Instant start() const { return start_; }
    bool simulated() const { return simulated_; }
    const std::vector<RecColumn>& columns() const { return columns_; }
    const std::vector<Row>& rows() const { return rows_; }

private:
    rt::Instant start_;
    bool simulated_;
    std::vector<RecColumn> columns_;
    std::vector<Row> rows_;
};

// One entry of the recording index.
struct RecInfo {
    int slot = 0;  // 0 to 7
    rt::Instant at;
    int rows = 0;
    int s = 0;  // whole seconds
    int cols = 0;
    QString file;
    bool simulated = false;

    rt::Json toJson() const;
    static std::optional<RecInfo> tryParse(JsonView json);
    bool operator==(const RecInfo&) const = default;
};

class RecBook {
public:
    static constexpr int kSlots = 8;
    static QString indexKey() { return QStringLiteral("vaduze.recs"); }
    static QString blobName(int slot) { return QStringLiteral("obdrec-") + QString::number(slot); }

    RecBook(KvStore& store, BlobStore& blobs) : store_(&store), blobs_(&blobs) {}

    // Newest first; entries that do not read are dropped.
    std::vector<RecInfo> list() const;
    // Writes the CSV into a free slot (or the oldest one) and lists it first;
    // none for a recording without rows. `rec` is read before the first wait.
    rt::Task<std::optional<RecInfo>> save(const DriveRec& rec, QString timeTitle);
    // Empties the slot's file and drops the slot from the index.
    rt::Task<void> remove(RecInfo info);
    // The slot's bytes, or none when it was never written.
    rt::Task<std::optional<QByteArray>> file(RecInfo info);

private:
    rt::Task<void> writeIndex(const std::vector<RecInfo>& entries);
    KvStore* store_;
    BlobStore* blobs_;
};

}  // namespace mer::obd
