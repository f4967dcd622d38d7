#pragma once
// The dashcam's remembered state: settings, the queue of clips held on this
// device, the summary of a round, the seen-ledger, and the small records the
// service shares with its screen. Every reader is tolerant: a missing or
// wrongly typed value gives the default or leaves the entry out.
#include "runtime/instant.h"
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mer {

struct DashCfg {
    bool on = false;
    std::optional<QString> driver;
    QString address;
    bool newestFirst = true;
    qint64 capMb = 2048;
    qint64 days = 7;
    bool autoUpload = false;
    qint64 roundMb = 500;
    bool mayPause = false;
    bool lockedOnly = false;
    bool forGood = false;  // "forever" (a Qt macro takes that name)

    static DashCfg of(const std::optional<rt::Json>& json);
    rt::Json toJson() const;
    bool operator==(const DashCfg&) const = default;
};

struct DcItem {
    QString id;
    QString key;
    QString name;
    qint64 have = 0;
    std::optional<qint64> total;
    bool ready = false;
    std::optional<rt::Instant> taken;
    bool locked = false;
    bool keep = false;
    QString car;
    std::optional<QString> session;
    qint64 fails = 0;

    static std::optional<DcItem> of(JsonView json);
    rt::Json toJson() const;
    bool operator==(const DcItem&) const = default;
};

struct DcRun {
    rt::Instant at;
    QString cam = QStringLiteral("setup");
    QString drive = QStringLiteral("skip");
    qint64 pulled = 0;
    qint64 failed = 0;
    qint64 uploaded = 0;
    qint64 removed = 0;
    bool rec = false;

    static std::optional<DcRun> of(const std::optional<rt::Json>& json);
    rt::Json toJson() const;
    bool operator==(const DcRun&) const = default;
};

enum class DcPhase { idle, asking, listing, copying, uploading, tidying, fetching };
// "DcPhase.copying", ...
QString toString(DcPhase phase);

struct DcTest {
    bool ok = false;
    QString detail;
    std::optional<qint64> count;
    bool pauses = false;
    QStringList notes;
};

// The id of a new queue item for a clip of that name: a random UUID and the
// name's extension (".mp4" when it has none of 2 to 4 letters or digits).
QString newClipId(const QString& name);
// The extension part of newClipId, with its dot and case kept.
QString clipExtension(const QString& name);

// The seen-ledger: clip key to mark ("d" copied, "x" given up), in insertion
// order; updating a key keeps its place.
class DcLedger {
public:
    static constexpr int kMax = 4000;
    static DcLedger of(const std::optional<rt::Json>& json);
    bool has(const QString& key) const;
    std::optional<QString> mark(const QString& key) const;
    void set(const QString& key, const QString& mark);
    void remove(const QString& key);
    void removeMarked(const QString& mark);
    int size() const { return static_cast<int>(map_.size()); }
    // Drops the oldest entries until kMax remain.
    void trim();
    const rt::Json& json() const { return map_; }

private:
    rt::Json map_ = rt::Json::object();
};

// The ledger key of a camera clip: driver id, "|", path, "|", recording time
// in milliseconds (empty without one).
QString clipKey(const QString& driverId, const QString& path, std::optional<rt::Instant> at);

}  // namespace mer
