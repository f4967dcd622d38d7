/*
 * Reads shifts and their money lines from car-book entries, writes them back as JSON and adds them
 * up into reports. In shiftsOf(), separately stored items are first grouped by shift id, then each
 * shift is read with its embedded items and the two sets are merged. workReports() splits shifts
 * and work days by currency and has reportOf() total each group through ReportSums. The
 * quick-entry suggestions are counted from the same shift list, and usualFares() relies on its
 * newest-first order. Nothing is kept between calls, and the current time is passed in.
 */
#include "lib/core/shifts/shift.h"

#include "lib/core/base/checked_math.h"
#include "lib/core/base/exact_money.h"
#include "lib/core/base/json_read.h"
#include "lib/core/base/typed_number.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

#include <algorithm>
#include <cmath>

namespace mer {
namespace {

// A missing time and an unreadable one both give none, so a shift whose "endAt" cannot be read
// counts as still running.
std::optional<rt::Instant> shiftTime(const rt::Json& v) {
    const std::optional<QString> text = jText(v);
    return text ? rt::parseIso(QStringView(*text)) : std::nullopt;
}

// Rounds by way of text, so 12.34 becomes the double nearest to 12.3. If the text cannot be read
// back, the value is returned unrounded.
double oneDecimal(double v) { return rt::parseReal(QStringView(rt::formatFixed(v, 1))).value_or(v); }

}  // namespace

double WorkItem::net() const {
    const double a = amount.toDouble();
    // A commission stored on a cost is ignored. A fare of 5000 with a commission of 750 comes to
    // 4250.
    if (!income() || !commission) return a;
    return exactSub(a, commission->toDouble());
}

std::optional<Num> typedAmount(const QString& text) {
    // The whole reading is tried first, so a long whole number never passes through a double and
    // loses digits.
    if (const std::optional<qint64> whole = readTypedWhole(text)) return Num(*whole);
    const std::optional<double> read = readTypedAmount(text);
    if (!read) return std::nullopt;
    const double real = *read;
    // Below 1e15 a double holds every whole number exactly and the cast to qint64 stays in range,
    // so "12.0" can become the whole number 12.
    if (real == std::floor(real) && std::abs(real) < 1e15) return Num(qint64(real));
    return Num(real);
}

QString amountText(const Num& amount) {
    if (amount.isWhole()) return QString::number(amount.toWhole());
    const double v = amount.toDouble();
    // Uses the same limit as typedAmount(), so a whole and a real of equal value give the same
    // text.
    if (v == std::floor(v) && std::abs(v) < 1e15) return QString::number(qint64(v));
    // Fifteen significant digits hide binary noise: a sum of 0.1 and 0.2 is written as 0.3.
    return QString::number(v, 'g', 15);
}

std::optional<Num> fareCommission(const std::optional<Num>& typed, const Num& amount) {
    if (!typed) return std::nullopt;
    // A commission of 6000 typed for a fare of 5000 is kept as 5000, so net() comes to 0 and not
    // to -1000.
    return typed->toDouble() > amount.toDouble() ? amount : *typed;
}

std::optional<WorkItem> WorkItem::read(const QString& id, const rt::Json& map) {
    if (id.isEmpty() || !map.is_object()) return std::nullopt;
    const auto at = jStr(jField(map, "at"));
    const auto when = at ? rt::parseIso(QStringView(*at)) : std::nullopt;
    const auto amount = Num::readNumberOnly(jField(map, "a"));
    std::optional<QString> kind = jText(map, "k");
    // Time, amount and kind are required, and lacking one rejects the whole item. The fields read
    // below are optional: a bad one is left unset and the item is kept.
    if (!when || !amount || !kind) return std::nullopt;
    WorkItem w;
    w.id = id;
    w.kind = std::move(*kind);
    w.at = *when;
    w.amount = *amount;
    // Without a usable "p" the member's default, "cash", stays.
    if (auto p = jNonEmpty(jField(map, "p"))) w.pay = *p;
    w.commission = Num::readNumberOnly(jField(map, "c"));
    w.expenseId = jNonEmpty(jField(map, "x"));
    w.note = jNonEmpty(jField(map, "n"));
    w.app = jNonEmpty(jField(map, "app"));
    w.paidOn = jNonEmpty(jField(map, "paidOn"));
    return w;
}

rt::Json WorkItem::data() const {
    rt::Json j = rt::Json::object();
    j["k"] = kind.toStdString();
    j["at"] = mer::isoUtc(at).toStdString();
    j["a"] = amount.toJson();
    // A cost is written without its way of payment, so it reads back with the default "cash".
    if (income()) j["p"] = pay.toStdString();
    if (commission) j["c"] = commission->toJson();
    if (expenseId) j["x"] = expenseId->toStdString();
    if (note) j["n"] = note->toStdString();
    if (app) j["app"] = app->toStdString();
    if (paidOn) j["paidOn"] = paidOn->toStdString();
    return j;
}

rt::Json WorkItem::toEntry(const QString& shiftId) const {
    rt::Json j = rt::Json::object();
    j["shift"] = shiftId.toStdString();
    // data() holds no id and no shift, so this entry's id has to be kept beside the map, where
    // workItemOf() takes it from BookEntry::id.
    const rt::Json keys = data();
    for (const auto& [k, v] : keys.items()) j[k] = v;
    return j;
}

QString Shift::day() const { return rt::localDay(startAt); }

rt::Micros Shift::worked(rt::Instant now) const {
    const rt::Instant end = endAt.value_or(now);
    rt::Micros w = (end - startAt) - std::chrono::minutes(pausedMin);
    // An open break grows together with the end, so the result stands still until the break is
    // closed. From 8:00 to 17:00 with 30 paused minutes and a break open since 16:30, it is 540 -
    // 30 - 30 = 480 minutes.
    if (pausedAt) w -= end - *pausedAt;
    // A `now` before the start, or breaks longer than the shift, would otherwise take time away
    // from the other shifts in a report's total.
    return std::max(w, rt::Micros{0});
}

std::optional<double> Shift::km() const {
    // Equal or reversed readings count as no odometer distance. If there is no measured distance
    // either, the result is none, not 0, and reportOf() leaves the shift out of kmShifts.
    if (startKm && endKm && *endKm > *startKm) return double(*endKm - *startKm);
    return measuredKm;
}

// Optional fields are left out when unset, and shiftOf() reads an absent key back as unset, or as
// 0 for the paused minutes.
rt::Json Shift::toData(bool withItems) const {
    rt::Json j = rt::Json::object();
    j["mode"] = mode.toStdString();
    j["startAt"] = mer::isoUtc(startAt).toStdString();
    j["currency"] = currency.toStdString();
    if (endAt) j["endAt"] = mer::isoUtc(*endAt).toStdString();
    if (pausedAt) j["pausedAt"] = mer::isoUtc(*pausedAt).toStdString();
    if (pausedMin > 0) j["pausedMin"] = pausedMin;
    if (app) j["app"] = app->toStdString();
    if (note) j["note"] = note->toStdString();
    if (startKm) j["startKm"] = *startKm;
    if (endKm) j["endKm"] = *endKm;
    // Stored under "km" with one decimal, so a shift read back can differ slightly from the one in
    // memory.
    if (measuredKm) j["km"] = oneDecimal(*measuredKm);
    if (rent) j["rent"] = rent->toJson();
    if (target) j["target"] = target->toJson();
    if (withItems) {
        rt::Json list = rt::Json::array();
        for (const WorkItem& w : items) {
            rt::Json e = rt::Json::object();
            // WorkItem::data() leaves the id out, so a packed item carries it under "i", where
            // shiftOf() looks for it.
            e["i"] = w.id.toStdString();
            const rt::Json keys = w.data();
            for (const auto& [k, v] : keys.items()) e[k] = v;
            list.push_back(std::move(e));
        }
        j["items"] = std::move(list);
    }
    return j;
}

std::optional<Shift> shiftOf(const BookEntry& entry) {
    if (entry.kind != u"shift") return std::nullopt;
    const rt::Json& d = entry.data;
    const auto startText = jStr(jField(d, "startAt"));
    const auto start = startText ? rt::parseIso(QStringView(*startText)) : std::nullopt;
    std::optional<QString> currency = jText(d, "currency");
    std::optional<QString> mode = jText(d, "mode");
    // Only these three are required; without one of them the entry is no shift and shiftsOf()
    // skips it.
    if (!start || !currency || !mode) return std::nullopt;
    Shift s;
    s.id = entry.id;
    s.mode = std::move(*mode);
    s.currency = std::move(*currency);
    s.startAt = *start;
    s.endAt = shiftTime(jField(d, "endAt"));
    s.pausedAt = shiftTime(jField(d, "pausedAt"));
    s.app = jNonEmpty(jField(d, "app"));
    s.note = jNonEmpty(jField(d, "note"));
    s.startKm = jTruncated(jField(d, "startKm"));
    s.endKm = jTruncated(jField(d, "endKm"));
    s.pausedMin = jTruncated(jField(d, "pausedMin")).value_or(0);
    if (auto read = jReal(jField(d, "km"))) s.measuredKm = *read;
    s.rent = Num::readNumberOnly(jField(d, "rent"));
    s.target = Num::readNumberOnly(jField(d, "target"));
    if (const rt::Json& items = jField(d, "items"); items.is_array()) {
        for (const rt::Json& e : items) {
            // A malformed item is dropped alone; the shift and its other items are kept.
            if (!e.is_object()) continue;
            const auto id = jText(e, "i");
            if (!id) continue;
            if (auto w = WorkItem::read(*id, e)) s.items.push_back(std::move(*w));
        }
    }
    return s;
}

std::optional<std::pair<WorkItem, QString>> workItemOf(const BookEntry& entry) {
    if (entry.kind != u"workitem") return std::nullopt;
    std::optional<QString> shift = jText(entry.data, "shift");
    if (!shift) return std::nullopt;
    auto w = WorkItem::read(entry.id, entry.data);
    if (!w) return std::nullopt;
    return std::make_pair(std::move(*w), std::move(*shift));
}

std::vector<Shift> shiftsOf(const std::vector<BookEntry>& entries) {
    // Items are grouped by shift id before any shift is read, so the order of the entries does not
    // matter. Items whose shift is not among the entries are left out of the result.
    std::map<QString, std::vector<WorkItem>> separate;
    for (const BookEntry& e : entries) {
        if (auto w = workItemOf(e)) separate[w->second].push_back(std::move(w->first));
    }
    std::vector<Shift> out;
    for (const BookEntry& e : entries) {
        auto s = shiftOf(e);
        if (!s) continue;
        std::vector<WorkItem> merged;
        // Adds an item, or overwrites in place the one with the same id, so no id appears twice
        // and the last one put wins.
        auto put = [&](const WorkItem& w) {
            const auto it = std::find_if(merged.begin(), merged.end(), [&](const WorkItem& m) { return m.id == w.id; });
            if (it != merged.end()) {
                *it = w;
            } else {
                merged.push_back(w);
            }
        };
        // Embedded items must go in first: the separate ones put after them are the ones that
        // replace.
        for (const WorkItem& w : s->items) put(w);
        if (const auto it = separate.find(s->id); it != separate.end()) {
            for (const WorkItem& w : it->second) put(w);
        }
        // The stable sort keeps items with the same time in merge order.
        std::stable_sort(merged.begin(), merged.end(), [](const WorkItem& a, const WorkItem& b) { return a.at > b.at; });
        s->items = std::move(merged);
        out.push_back(std::move(*s));
    }
    std::stable_sort(out.begin(), out.end(), [](const Shift& a, const Shift& b) { return a.startAt > b.startAt; });
    return out;
}

namespace {

// The report's money while it is added up: sums of decimals, so a pocket of
// 0.7 and 0.1 is 0.8 (see lib/core/base/exact_money.h).
struct ReportSums {
    ExactSum gross, commission, rent, inHand, inApp, unpaid;
    // A vector searched in order, since a map would sort the kinds by name and lose the order in
    // which they were met.
    std::vector<std::pair<QString, ExactSum>> spent;  // cost kind -> sum, first met first

    void addSpent(const QString& kind, double amount) {
        for (auto& [k, sum] : spent)
            if (k == kind) {
                sum.add(amount);
                return;
            }
        spent.emplace_back(kind, ExactSum());
        spent.back().second.add(amount);
    }
    // Appends to r.spent, so it must be called once, on a report whose spent list is still empty.
    void into(WorkReport& r) const {
        r.gross = gross.value();
        r.commission = commission.value();
        r.rent = rent.value();
        r.inHand = inHand.value();
        r.inApp = inApp.value();
        r.unpaid = unpaid.value();
        for (const auto& [kind, sum] : spent) r.spent.emplace_back(kind, sum.value());
    }
};

// Builds one report; the caller must pass shifts and days of one currency only. Take a cash fare
// of 10000 with a commission of 1000, a tip of 2000 still owed, fuel of 3000 and rent of 4000.
// Gross is 12000, inHand 9000, unpaid 2000, and the day's net is -4000 + 9000 - 3000 = 2000, the
// same as reportPocket() gives.
WorkReport reportOf(const QString& currency, const std::vector<const Shift*>& shifts,
                    const std::vector<const WorkDayFigures*>& days, rt::Instant now) {
    WorkReport r;
    ReportSums sums;
    r.currency = currency;
    for (const Shift* s : shifts) {
        const double rent = s->rent ? s->rent->toDouble() : 0;
        sums.rent.add(rent);
        r.worked += s->worked(now);
        if (const auto km = s->km()) {
            r.km += *km;
            ++r.kmShifts;
        }
        // Rent is taken off even when the shift has no items, so a day can come out negative.
        double net = -rent;
        for (const WorkItem& w : s->items) {
            const double amount = w.amount.toDouble();
            if (!w.income()) {
                sums.addSpent(w.kind, amount);
                net -= amount;
                continue;
            }
            const double commission = w.commission ? w.commission->toDouble() : 0;
            const double income = w.net();
            sums.gross.add(amount);
            sums.commission.add(commission);
            // Tips and bonuses raise gross but not this count, so reportAverage() spreads them
            // over the fares.
            if (w.kind == u"fare") ++r.fares;
            // Owed income is already in gross and still goes into byApp and byHour, but stays out
            // of the day's net until the item has a paidOn date.
            if (w.owed()) {
                sums.unpaid.add(income);
            } else {
                // Every payment other than "app" counts as in hand, including a debt that has
                // since been paid.
                if (w.pay == u"app") {
                    sums.inApp.add(income);
                } else {
                    sums.inHand.add(income);
                }
                net += income;
            }
            // The item's own app comes first, then the shift's; income with neither is gathered
            // under the empty name.
            r.byApp[w.app.value_or(s->app.value_or(QString()))] += income;
            r.byHour[rt::localParts(w.at).hour] += income;
        }
        // The whole shift counts for its local start day. In a shift from 22:00 to 2:00, a fare at
        // 1:00 goes to hour 1 above but to the day before here.
        r.byDay[s->day()] += net;
    }
    for (const WorkDayFigures* d : days) {
        // A work day's income is taken as cash without commission. It has no times, so it adds
        // nothing to byHour, and it does not raise the fare count.
        sums.gross.add(d->income);
        sums.inHand.add(d->income);
        const double spent = d->spent.value_or(0);
        // A work day has a single cost figure without a kind, so it is added to "other" together
        // with any shift costs of that kind.
        if (spent > 0) sums.addSpent(QStringLiteral("other"), spent);
        // A day without two rising readings leaves kmShifts behind r.shifts, which withholds the
        // per-km figures for the whole report.
        if (d->startKm && d->endKm && *d->endKm > *d->startKm) {
            r.km += double(*d->endKm) - double(*d->startKm);
            ++r.kmShifts;
        }
        // For example, 7.5 hours become 450 minutes and 27,000,000,000 microseconds. When a
        // checked step fails, worked stays as it was, but the day's money still counts.
        if (d->hours) {
            // Hours too many to count in microseconds beside the rest add none.
            const std::optional<qint64> minutes = realToWhole(*d->hours * 60);
            const std::optional<qint64> micros = minutes ? checkedMul(*minutes, 60'000'000) : std::nullopt;
            if (const std::optional<qint64> sum = micros ? checkedAdd(r.worked.count(), *micros) : std::nullopt) r.worked = rt::Micros(*sum);
        }
        r.byApp[d->app.value_or(QString())] += d->income;
        r.byDay[d->day] += d->income - spent;
    }
    sums.into(r);
    // Work days are included so that this number can be compared with kmShifts.
    r.shifts = int(shifts.size() + days.size());
    return r;
}

}  // namespace

std::vector<WorkReport> workReports(const std::vector<Shift>& shifts, rt::Instant now,
                                    const std::vector<WorkDayFigures>& days, const PerKm& fuelPerKm,
                                    const PerKm& wearPerKm) {
    QStringList currencies;
    for (const Shift& s : shifts) {
        if (!currencies.contains(s.currency)) currencies.append(s.currency);
    }
    for (const WorkDayFigures& d : days) {
        if (!currencies.contains(d.currency)) currencies.append(d.currency);
    }
    std::vector<WorkReport> out;
    for (const QString& c : currencies) {
        // These pointers refer to the caller's lists and are used only during this call; the
        // report holds none of them.
        std::vector<const Shift*> inShifts;
        for (const Shift& s : shifts) {
            if (s.currency == c) inShifts.push_back(&s);
        }
        std::vector<const WorkDayFigures*> inDays;
        for (const WorkDayFigures& d : days) {
            if (d.currency == c) inDays.push_back(&d);
        }
        WorkReport r = reportOf(c, inShifts, inDays, now);
        // The rate callbacks may be left empty, and calling an empty std::function would throw.
        // The report then has no rate.
        if (fuelPerKm) r.fuelPerKm = fuelPerKm(c);
        if (wearPerKm) r.wearPerKm = wearPerKm(c);
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<Num> usualFares(const std::vector<Shift>& shifts) {
    std::vector<std::pair<Num, int>> counts;
    // Only the first 30 shifts count, which are the latest ones when the list comes from
    // shiftsOf().
    const size_t n = std::min<size_t>(shifts.size(), 30);
    for (size_t i = 0; i < n; ++i) {
        for (const WorkItem& w : shifts[i].items) {
            if (w.kind != u"fare") continue;
            const auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) {
                // Compared by value, so a whole 5000 and a real 5000.0 are counted as one amount.
                return c.first.toDouble() == w.amount.toDouble();
            });
            if (it != counts.end()) {
                ++it->second;
            } else {
                counts.emplace_back(w.amount, 1);
            }
        }
    }
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<Num> out;
    for (const auto& [amount, count] : counts) {
        // An amount seen only once is not treated as usual.
        if (count > 1) out.push_back(amount);
    }
    // Fixed amounts go after the counted ones, so they only fill places left free. They also
    // ensure four results even when there are no shifts.
    for (qint64 d : {3000, 5000, 7000, 10000}) {
        const bool present = std::any_of(out.begin(), out.end(), [&](const Num& x) { return x.toDouble() == double(d); });
        if (!present) out.push_back(Num(d));
    }
    // The cut must come before the ascending sort, or the smallest amounts would win over the most
    // used. If 6000 was used three times and 5000 twice, the list is 6000, 5000, 3000, 7000,
    // 10000; it is cut to the first four and returned as 3000, 5000, 6000, 7000.
    out.resize(std::min<size_t>(out.size(), 4));
    std::stable_sort(out.begin(), out.end(), [](const Num& a, const Num& b) { return a.toDouble() < b.toDouble(); });
    return out;
}

QStringList usualApps(const std::vector<Shift>& shifts) {
    std::vector<std::pair<QString, int>> counts;
    for (const Shift& s : shifts) {
        // Names are gathered once per shift, so an app counts by the number of shifts it appears
        // in, not by its number of items.
        QStringList names;
        if (s.app) names.append(*s.app);
        for (const WorkItem& w : s.items) {
            if (w.app && !names.contains(*w.app)) names.append(*w.app);
        }
        for (const QString& name : names) {
            const auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == name; });
            if (it != counts.end()) {
                ++it->second;
            } else {
                counts.emplace_back(name, 1);
            }
        }
    }
    // Apps with equal counts keep the order in which they were first met.
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList out;
    for (const auto& c : counts) {
        if (out.size() == 6) break;
        out.append(c.first);
    }
    return out;
}

double progressOf(double value, std::optional<double> goal) {
    // The negated test also turns away a NaN goal, and no division by 0 can follow.
    if (!goal || !(*goal > 0)) return 0;
    const double p = value / *goal;
    if (p >= 1) return 1;
    if (p <= 0) return 0;
    return p;
}

}  // namespace mer
