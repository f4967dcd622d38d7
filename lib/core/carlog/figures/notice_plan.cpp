/*
 * Turns dated and distance-based car data into notices that lie ahead of `now`, soonest first.
 * drivingPace and estimatedDueDay turn a due km into a day, so that planNotices can treat it much
 * like a written date. Each candidate passes through the `plan` lambda, which drops moments
 * already reached, and sorting and cutting to length come last. A notice's key both identifies it
 * and settles the order of notices due at the same moment.
 */
#include "lib/core/carlog/figures/notice_plan.h"

#include "lib/core/carlog/warranty.h"

#include <algorithm>
#include <cmath>

namespace mer {

namespace {

std::optional<rt::LocalDate> dayOf(const std::optional<QString>& text) {
    // Text shorter than a full day is refused; anything after the tenth character is ignored.
    if (!text || text->size() < 10) return std::nullopt;
    return rt::parseDay(QStringView(*text).left(10));
}

// 09:00 local on the day `stage` days before `day`.
rt::Instant momentBefore(rt::LocalDate day, qint64 stage) {
    // The day number may fall to zero or below, and makeDate has to carry it into the month
    // before: 3 May less 7 is day -4, meaning 26 April.
    return rt::localNineAm(rt::makeDate(day.year, day.month, day.day - int(stage)));
}

}  // namespace

// Measures km per day between the newest point and an older reference point. Takes the points by
// value because it sorts them.
std::optional<DrivingPace> drivingPace(std::vector<MerPoint> points) {
    if (points.size() < 2) return std::nullopt;
    std::stable_sort(points.begin(), points.end(), [](const MerPoint& a, const MerPoint& b) {
        if (a.day != b.day) return a.day < b.day;
        return a.km < b.km;
    });
    // After the sort this is the newest point and, among points of the same time, the one with the
    // highest km.
    const MerPoint last = points.back();
    const rt::LocalDate lastDay = rt::localDate(last.day);
    const auto daysBefore = [&](const MerPoint& p) { return rt::daysBetween(rt::localDate(p.day), lastDay); };
    const MerPoint* latestCandidate = nullptr;
    const MerPoint* reference = nullptr;
    for (const MerPoint& p : points) {
        const int d = daysBefore(p);
        // Points closer than 14 days are too near to measure from. The reference is the oldest
        // point within 180 days, else the latest one before that: points 200, 100 and 20 days back
        // give 100, while 300 and 200 give 200.
        if (d < 14) continue;
        latestCandidate = &p;
        if (!reference && d <= 180) reference = &p;
    }
    if (!latestCandidate) return std::nullopt;
    if (!reference) reference = latestCandidate;
    const qint64 distance = last.km - reference->km;
    // An odometer that stood still or went down gives no pace. The divisor below is at least 14.
    if (distance <= 0) return std::nullopt;
    const double perDay = double(distance) / double(daysBefore(*reference));
    if (perDay > 1500) return std::nullopt;
    return DrivingPace{perDay, last};
}

std::optional<rt::LocalDate> estimatedDueDay(qint64 dueKm, const DrivingPace& pace) {
    // The distance is counted from the newest point, not from today. A due km already reached
    // there has no day to estimate.
    const qint64 remaining = dueKm - pace.base.km;
    if (remaining <= 0 || !(pace.kmPerDay > 0)) return std::nullopt;
    // 1000 km at 30 a day is 33.3, rounded up to 34 days. The limit of two years or so also keeps
    // the conversion to int in range.
    const double days = std::ceil(double(remaining) / pace.kmPerDay);
    if (days >= 731) return std::nullopt;
    const rt::LocalDate base = rt::localDate(pace.base.day);
    return rt::makeDate(base.year, base.month, base.day + int(days));
}

// Builds an identity from the kind's prefix and the parts that tell its notices apart. The stage
// is included where one item has several stages on the same day, and a fine's two steps differ by
// `detail`. Where the day is included, a changed date gives a new key.
QString PlannedNotice::key() const {
    const QString stageText = QString::number(stage);
    const QString what = detail.value_or(QString());
    QStringList parts;
    QString prefix;
    if (kind == u"fine") {
        prefix = QStringLiteral("fine:");
        parts = {fine ? fine->id : QString(), what};
    } else if (kind == u"warranty") {
        prefix = QStringLiteral("war:");
        parts = {part ? part->id : QString(), day};
    } else if (kind == u"summary") {
        prefix = QStringLiteral("sum:");
        parts = {vehicleId, day};
    } else if (kind == u"rescan") {
        prefix = QStringLiteral("rescan:");
        parts = {vehicleId, what, day};
    } else if (kind == u"season") {
        prefix = QStringLiteral("season:");
        parts = {vehicleId, what, day};
    } else if (kind == u"consumption") {
        prefix = QStringLiteral("cons:");
        parts = {vehicleId, day};
    } else if (kind == u"assistant") {
        prefix = QStringLiteral("ai:");
        parts = {vehicleId, what};
    } else if (kind == u"document") {
        prefix = QStringLiteral("doc:");
        parts = {document ? document->id : QString(), day, stageText};
    } else {
        // A separate prefix keeps an estimated notice apart from one for the same reminder's
        // written date.
        prefix = estimated ? QStringLiteral("est:") : QStringLiteral("svc:");
        parts = {vehicleId, reminder ? reminder->id : QString(), day, stageText};
    }
    return prefix + parts.join(u':');
}

// Joins a target word and the vehicle with a colon; a kind that is not in the table leaves the
// word empty.
QString PlannedNotice::payload() const {
    static const std::pair<const char16_t*, const char16_t*> targets[] = {
        {u"fine", u"fines"},          {u"warranty", u"parts"},        {u"summary", u"summary"},
        {u"rescan", u"obd"},          {u"season", u"season"},         {u"consumption", u"expenses"},
        {u"assistant", u"assistant"}, {u"document", u"documents"},    {u"service", u"reminders"}};
    for (const auto& [k, target] : targets)
        if (kind == QStringView(k)) return QString::fromUtf16(target) + u':' + vehicleId;
    return QStringLiteral(":") + vehicleId;
}

// Uses the due km where key() uses the day, so the text stays the same when a new pace shifts the
// estimated day.
QString PlannedNotice::estimateStage() const {
    const QString dueKm = reminder && reminder->dueKm ? QString::number(*reminder->dueKm) : QString();
    return vehicleId + u':' + (reminder ? reminder->id : QString()) + u':' + dueKm + u':' + QString::number(stage);
}

std::vector<PlannedNotice> planNotices(const NoticeInputs& in) {
    std::vector<PlannedNotice> out;
    const rt::Instant now = in.now;
    const auto plan = [&](PlannedNotice n) {
        // A notice due exactly now is dropped as well.
        if (now < n.at) out.push_back(std::move(n));
    };

    for (const auto& [vehicleId, docs] : in.documents)
        for (const CarDocument& d : docs) {
            const auto e = dayOf(d.expiresOn);
            if (!e) continue;
            // A document expiring on 30 June is announced on 31 May, 23 June and 30 June. Each
            // stage is tested against `now` on its own, so later ones remain when the first has
            // passed.
            for (qint64 stage : {30, 7, 0}) {
                PlannedNotice n;
                n.kind = QStringLiteral("document");
                n.vehicleId = vehicleId;
                n.day = d.expiresOn->left(10);
                n.stage = stage;
                n.at = momentBefore(*e, stage);
                n.document = d;
                plan(std::move(n));
            }
        }

    for (const auto& [vehicleId, list] : in.reminders) {
        const auto points = in.odometerPoints.find(vehicleId);
        // The pace is worked out once per vehicle. Without one, reminders with a written date are
        // still planned.
        const auto pace = points == in.odometerPoints.end() ? std::nullopt : drivingPace(points->second);
        for (const Reminder& r : list) {
            const auto d = dayOf(r.dueOn);
            if (d)
                for (qint64 stage : {7, 0}) {
                    PlannedNotice n;
                    n.kind = QStringLiteral("service");
                    n.vehicleId = vehicleId;
                    n.day = r.dueOn->left(10);
                    n.stage = stage;
                    n.at = momentBefore(*d, stage);
                    n.reminder = r;
                    plan(std::move(n));
                }
            if (!r.dueKm || !pace) continue;
            const auto x = estimatedDueDay(*r.dueKm, *pace);
            // An estimate is added only when it falls before the written due day; on the same day
            // or later the written date's notices are enough.
            if (!x || (d && !(*x < *d))) continue;
            for (qint64 stage : {7, 0}) {
                PlannedNotice n;
                n.kind = QStringLiteral("service");
                n.vehicleId = vehicleId;
                n.day = isoDay(*x);
                n.stage = stage;
                n.at = momentBefore(*x, stage);
                n.reminder = r;
                n.estimated = true;
                // The pace behind the estimate travels with the notice.
                n.value = pace->kmPerDay;
                plan(std::move(n));
            }
        }
    }

    const rt::LocalDate today = rt::localDate(now);
    // In December the month is 13 here, which makeDate has to carry into January.
    const rt::LocalDate nextMonth = rt::makeDate(today.year, today.month + 1, 1);
    for (const QString& vehicleId : in.summaryVehicles) {
        PlannedNotice n;
        n.kind = QStringLiteral("summary");
        n.vehicleId = vehicleId;
        n.day = isoDay(nextMonth);
        n.at = rt::localNineAm(nextMonth);
        plan(std::move(n));
    }

    for (const auto& [vehicleId, list] : in.rescans)
        for (const Rescan& r : list) {
            const rt::LocalDate d0 = rt::localDate(r.repairedAt);
            // Seven days after the repair, with the same carry past the end of a month.
            const rt::LocalDate d = rt::makeDate(d0.year, d0.month, d0.day + 7);
            PlannedNotice n;
            n.kind = QStringLiteral("rescan");
            n.vehicleId = vehicleId;
            n.day = isoDay(d);
            n.at = rt::localNineAm(d);
            n.detail = r.code;
            plan(std::move(n));
        }

    for (const auto& [vehicleId, list] : in.fines)
        for (const Fine& f : list) {
            if (f.paidOn) continue;
            const FineState s = fineState(f, in.fineRules, now);
            const std::pair<const char*, std::optional<rt::Instant>> steps[] = {{"discount", s.discountEnds},
                                                                                {"doubling", s.doublesAt}};
            for (const auto& [what, time] : steps) {
                // A fine may have either, both or neither of these moments, and each gets its own
                // notice.
                if (!time) continue;
                // The lead is counted back from the exact moment, not set to nine o'clock.
                // Dividing by 24 gives stage 0 for the discount's 12 hours and stage 2 for the
                // doubling's 48.
                const qint64 leadHours = QByteArrayView(what) == "discount" ? 12 : 48;
                const rt::Instant at = *time - rt::hours(leadHours);
                PlannedNotice n;
                n.kind = QStringLiteral("fine");
                n.vehicleId = vehicleId;
                // This is the day of the deadline itself, not the day the notice appears.
                n.day = isoDay(rt::localDate(*time));
                n.stage = leadHours / 24;
                n.at = at;
                n.detail = QString::fromLatin1(what);
                n.fine = f;
                plan(std::move(n));
            }
        }

    for (const auto& [vehicleId, list] : in.parts)
        for (const CarPart& p : list) {
            // Either mark of removal is enough to end the notices for a part.
            if (p.removedOn || p.removedKm) continue;
            const auto w = warrantyOf(p, now);
            // A warranty with no known end day has no date to count back from.
            if (!w || !w->endsOn) continue;
            PlannedNotice n;
            n.kind = QStringLiteral("warranty");
            n.vehicleId = vehicleId;
            n.day = isoDay(*w->endsOn);
            n.stage = 14;
            n.at = momentBefore(*w->endsOn, 14);
            n.part = p;
            plan(std::move(n));
        }

    for (const QString& vehicleId : in.seasonVehicles)
        for (const auto& [season, month] : {std::pair{"summer", 5}, std::pair{"winter", 11}}) {
            rt::LocalDate first{today.year, month, 1};
            // Uses the same strict test as `plan`, so at 09:00 on 1 May the summer notice moves to
            // next year instead of being dropped.
            if (!(now < rt::localNineAm(first))) first.year += 1;
            PlannedNotice n;
            n.kind = QStringLiteral("season");
            n.vehicleId = vehicleId;
            n.day = isoDay(first);
            n.at = rt::localNineAm(first);
            n.detail = QString::fromLatin1(season);
            plan(std::move(n));
        }

    // Keys are built once and paired with an index, so the sort moves small pairs and leaves the
    // notices in place. Equal moments are ordered by key, which makes the result independent of
    // the input order when keys differ.
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) keys.emplace_back(out[i].key(), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (out[a.second].at != out[b.second].at) return out[a.second].at < out[b.second].at;
        return a.first < b.first;
    });
    std::vector<PlannedNotice> sorted;
    // Only the 60 soonest are kept. Moving notices out has to wait until here because the
    // comparison reads their times from `out`.
    for (std::size_t i = 0; i < keys.size() && i < 60; ++i) sorted.push_back(std::move(out[keys[i].second]));
    return sorted;
}

}  // namespace mer
