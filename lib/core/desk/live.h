#pragma once
// Live data of a workshop job: the records of the service's answers (the
// sessions, the live view, the before/after comparison, the answer to a batch
// of rows) and the six calls that read and write them. Nothing here keeps
// state between calls.
#include "lib/core/desk/job_calls.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

// Time in milliseconds since the session began, then one value (or none) per column.
using LiveRow = std::vector<std::optional<double>>;
// A list of numbers or nulls; a present value that is not a list fails.
LiveRow liveRowOf(const rt::Json& v);
// Whole values as integers, others as reals, missing ones as null.
rt::Json liveRowJson(const LiveRow& row);
// The row's time, cut to whole milliseconds (0 when it has none, or one no
// 64-bit number holds).
qint64 liveRowTime(const LiveRow& row);

struct LiveColumn {
    QString id, name, unit;
    qint64 digits = 0;
    static LiveColumn of(const rt::Json& json);
    rt::Json toJson() const;
};

struct LiveSession {
    qint64 id = 0;
    QString moment = QStringLiteral("watch");
    std::optional<QString> by, endedWhy;
    bool simulated = false;
    std::optional<rt::Instant> startedAt, lastAt, endedAt;
    qint64 seconds = 0, received = 0;
    std::vector<LiveColumn> columns;
    static LiveSession of(const rt::Json& json);
};

struct LiveStat {
    std::optional<double> min, avg, max;
    static LiveStat of(const rt::Json& json);
};

struct LiveCompareRow {
    QString id, name, unit;
    qint64 digits = 0;
    LiveStat before, after;
    std::vector<double> beforeSeries, afterSeries;
    static LiveCompareRow of(const rt::Json& json);
};

struct LiveCompare {
    std::optional<qint64> before, after;
    std::vector<LiveCompareRow> rows;
    static LiveCompare of(const rt::Json& json);
};

struct LiveNow {
    QString state = QStringLiteral("none");
    std::optional<LiveSession> session;
    std::optional<LiveRow> last;
    std::vector<LiveRow> tail;
    std::optional<qint64> age;
    qint64 stale = 8;
    // Still live `elapsed` after the answer came: age plus the whole seconds
    // of `elapsed` at most `stale`.
    bool liveAfter(rt::Micros elapsed) const;
    static LiveNow of(const rt::Json& json);
};

struct LiveCard {
    LiveNow now;
    std::vector<LiveSession> sessions;
    LiveCompare compare;
    bool open = true;  // false only for a literal false
    static LiveCard of(const rt::Json& json);
};

struct LiveTaken {
    qint64 taken = 0, lastT = 0;
    bool ended = false;
    std::optional<QString> why;
    static LiveTaken of(const rt::Json& json);
};

class DeskLiveCalls {
public:
    explicit DeskLiveCalls(DeskJobsCalls calls) : calls_(std::move(calls)) {}

    rt::Task<LiveCard> liveCard(qint64 job) const;
    rt::Task<LiveNow> liveNow(qint64 job) const;
    // "tool" only when one is given.
    rt::Task<LiveSession> liveStart(qint64 job, QString clientKey, std::vector<LiveColumn> columns, QString moment, bool simulated,
                                    std::optional<QString> tool) const;
    // "end" only on the session's last batch.
    rt::Task<LiveTaken> liveSend(qint64 job, qint64 session, std::vector<LiveRow> rows, bool end) const;
    rt::Task<LiveSession> liveMark(qint64 job, qint64 session, QString moment) const;
    rt::Task<void> liveDrop(qint64 job, qint64 session) const;

private:
    DeskJobsCalls calls_;
};

}  // namespace mer
