/*
 * Turns the service's JSON answers into records and sends the requests that fetch or change them.
 * A call in DeskLiveCalls builds a path under the job's live address, sends it through calls_ and
 * hands the awaited JSON to the matching record's of(). The records nest, so reading a card reads
 * its current view, its sessions and its comparison in turn. Absent members mostly become defaults
 * or none, but a row that is not a list raises FormatError and fails the whole answer. liveRowJson
 * is the way back, from rows in memory to JSON.
 */
#include "lib/core/desk/live.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/desk/job_read.h"
#include "lib/core/service/api_client.h"

#include <cmath>

namespace mer {
namespace live_read {


// Elements that are not numbers are left out, so later values move up: 1, null, 3 gives two
// values, 1 and 3. An index here is therefore not a sample position, unlike in liveRowOf, which
// keeps the gap.
std::vector<double> seriesOf(const rt::Json& obj, std::string_view key) {
    std::vector<double> out;
    for (const rt::Json& v : jListOf(obj, key))
        if (const std::optional<double> d = jReal(v)) out.push_back(*d);
    return out;
}

// The path for job 7 is /shop/jobs/7/live, and with "now" as rest it is /shop/jobs/7/live/now. The
// slash is added here, so rest must not begin with one.
QString livePath(qint64 job, QString rest = {}) {
    QString p = QStringLiteral("/shop/jobs/") + pathSegment(job) + QStringLiteral("/live");
    if (!rest.isEmpty()) p += u'/' + rest;
    return p;
}

}  // namespace live_read

LiveRow liveRowOf(const rt::Json& v) {
    if (!v.is_array()) throw FormatError("a row is not a list");
    LiveRow row;
    row.reserve(v.size());
    // A non-number is kept as none rather than skipped, because a value belongs to its column by
    // position alone.
    for (const rt::Json& e : v) row.push_back(jReal(e));
    return row;
}

rt::Json liveRowJson(const LiveRow& row) {
    rt::Json out = rt::Json::array();
    for (const std::optional<double>& v : row) {
        // JSON has no NaN or infinity, so those become null too. A whole value below 9e15 goes out
        // as an integer: doubles that size hold whole numbers exactly and the cast to qint64
        // cannot overflow. So 1500.0 is written as 1500, while 12.5 stays a real.
        if (!v || !std::isfinite(*v))
            out.push_back(nullptr);
        else if (*v == std::trunc(*v) && std::fabs(*v) < 9e15)
            out.push_back(qint64(*v));
        else
            out.push_back(*v);
    }
    return out;
}

// A time of 1500.7 gives 1500. Because a missing time reads as 0, LiveOutbox::taken drops such a
// row for any lastT of 0 or more.
qint64 liveRowTime(const LiveRow& row) {
    // A stored time no whole number of milliseconds holds counts as none.
    return row.empty() || !row[0] ? 0 : jTruncated(rt::Json(*row[0])).value_or(0);
}

LiveColumn LiveColumn::of(const rt::Json& json) {
    return {.id = jNonEmptyOr(json, "id"), .name = jNonEmptyOr(json, "name"), .unit = jNonEmptyOr(json, "unit"), .digits = jTruncated(json, "digits").value_or(0)};
}

rt::Json LiveColumn::toJson() const {
    return {{"id", rt::toUtf8(id)}, {"name", rt::toUtf8(name)}, {"unit", rt::toUtf8(unit)}, {"digits", digits}};
}

LiveSession LiveSession::of(const rt::Json& json) {
    LiveSession s;
    s.id = jTruncated(json, "id").value_or(0);
    s.moment = jNonEmptyOr(json, "moment", QStringLiteral("watch"));
    s.by = jNonEmpty(json, "by");
    s.endedWhy = jNonEmpty(json, "endedWhy");
    s.simulated = jFlag(json, "simulated");
    s.startedAt = jTime(json, "startedAt");
    s.lastAt = jTime(json, "lastAt");
    s.endedAt = jTime(json, "endedAt");
    s.seconds = jTruncated(json, "seconds").value_or(0);
    s.received = jTruncated(json, "received").value_or(0);
    s.columns = jRecords(json, "columns", LiveColumn::of);
    return s;
}

LiveStat LiveStat::of(const rt::Json& json) {
    return {.min = jReal(json, "min"), .avg = jReal(json, "avg"), .max = jReal(json, "max")};
}

LiveCompareRow LiveCompareRow::of(const rt::Json& json) {
    using jobread::object;
    // The two series are read independently, so they may differ in length.
    return {.id = jNonEmptyOr(json, "id"),
            .name = jNonEmptyOr(json, "name"),
            .unit = jNonEmptyOr(json, "unit"),
            .digits = jTruncated(json, "digits").value_or(0),
            .before = LiveStat::of(object(json, "before")),
            .after = LiveStat::of(object(json, "after")),
            .beforeSeries = live_read::seriesOf(json, "beforeSeries"),
            .afterSeries = live_read::seriesOf(json, "afterSeries")};
}

LiveCompare LiveCompare::of(const rt::Json& json) {
    return {.before = jTruncated(json, "before"), .after = jTruncated(json, "after"), .rows = jRecords(json, "rows", LiveCompareRow::of)};
}

// The age was measured when the answer was made, so the time since then is added to it. With age 5
// and stale 8, 3.9 seconds count as 3 and the view is still live (8 <= 8); at 4.0 seconds it is
// not (9 > 8). An unknown age counts as 0.
bool LiveNow::liveAfter(rt::Micros elapsed) const {
    if (state != u"live") return false;
    const qint64 seconds = qint64(elapsed.count() / 1000000);
    return age.value_or(0) + seconds <= stale;
}

LiveNow LiveNow::of(const rt::Json& json) {
    LiveNow n;
    n.state = jNonEmptyOr(json, "state", QStringLiteral("none"));
    if (const rt::Json& s = jField(json, "session"); s.is_object()) n.session = LiveSession::of(s);
    // A "last" that is not a list just leaves the member unset, so liveRowOf cannot throw here.
    // The tail below has no such check: one element that is not a list fails the whole read.
    if (const rt::Json& last = jField(json, "last"); last.is_array()) n.last = liveRowOf(last);
    for (const rt::Json& row : jListOf(json, "tail")) n.tail.push_back(liveRowOf(row));
    n.age = jTruncated(json, "age");
    n.stale = jTruncated(json, "stale").value_or(8);
    return n;
}

LiveCard LiveCard::of(const rt::Json& json) {
    using jobread::object;
    return {.now = LiveNow::of(object(json, "now")),
            .sessions = jRecords(json, "sessions", LiveSession::of),
            .compare = LiveCompare::of(object(json, "compare")),
            .open = jFlagDefaultTrue(jField(json, "open"))};
}

LiveTaken LiveTaken::of(const rt::Json& json) {
    return {.taken = jTruncated(json, "taken").value_or(0), .lastT = jTruncated(json, "lastT").value_or(0), .ended = jFlag(json, "ended"), .why = jNonEmpty(json, "why")};
}

rt::Task<LiveCard> DeskLiveCalls::liveCard(qint64 job) const {
    auto t = calls_.go({}, "GET", live_read::livePath(job));
    co_return LiveCard::of(co_await std::move(t));
}

rt::Task<LiveNow> DeskLiveCalls::liveNow(qint64 job) const {
    auto t = calls_.go({}, "GET", live_read::livePath(job, QStringLiteral("now")));
    co_return LiveNow::of(co_await std::move(t));
}

// The parameters are taken by value so that the coroutine frame owns them while the request is
// pending. The service answers with the session it opened, whose id the later sends need.
rt::Task<LiveSession> DeskLiveCalls::liveStart(qint64 job, QString clientKey, std::vector<LiveColumn> columns, QString moment, bool simulated,
                                               std::optional<QString> tool) const {
    rt::Json cols = rt::Json::array();
    for (const LiveColumn& c : columns) cols.push_back(c.toJson());
    rt::Json body = {{"moment", rt::toUtf8(moment)}, {"columns", std::move(cols)}};
    if (tool) body["tool"] = rt::toUtf8(*tool);
    body["simulated"] = simulated;
    body["clientKey"] = rt::toUtf8(clientKey);
    auto t = calls_.go({}, "POST", live_read::livePath(job), std::move(body));
    co_return LiveSession::of(co_await std::move(t));
}

// Session 3 of job 7 posts to /shop/jobs/7/live/3/samples. The answer's lastT tells the caller
// which rows it may let go of.
rt::Task<LiveTaken> DeskLiveCalls::liveSend(qint64 job, qint64 session, std::vector<LiveRow> rows, bool end) const {
    rt::Json list = rt::Json::array();
    for (const LiveRow& r : rows) list.push_back(liveRowJson(r));
    rt::Json body = {{"rows", std::move(list)}};
    // The member is left out rather than sent as false on ordinary batches.
    if (end) body["end"] = true;
    auto t = calls_.go({}, "POST", live_read::livePath(job, pathSegment(session) + QStringLiteral("/samples")), std::move(body));
    co_return LiveTaken::of(co_await std::move(t));
}

// Changes the moment of an existing session and returns the session as the service now has it.
rt::Task<LiveSession> DeskLiveCalls::liveMark(qint64 job, qint64 session, QString moment) const {
    rt::Json body = {{"moment", rt::toUtf8(moment)}};
    auto t = calls_.go({}, "PUT", live_read::livePath(job, pathSegment(session)), std::move(body));
    co_return LiveSession::of(co_await std::move(t));
}

rt::Task<void> DeskLiveCalls::liveDrop(qint64 job, qint64 session) const {
    auto t = calls_.go({}, "DELETE", live_read::livePath(job, pathSegment(session)));
    co_await std::move(t);
}

}  // namespace mer
