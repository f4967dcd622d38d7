/*
 * Turns service visits and expenses into spend figures per currency for a period, a run of months
 * or one calendar month. The spendReport overloads and monthlySummary end in reportOf, which
 * filters by day, gathers the priced entries, lays out the time buckets and then adds each entry
 * to its currency, bucket and category. monthlySummary runs it twice, for the month and the one
 * before, and puts fuel, documents, reminders and visits around it. Nothing is kept between calls.
 * The date arithmetic relies on rt::makeDate carrying months and days that are out of range over
 * into the neighbouring month or year.
 */
#include "lib/core/carlog/figures/spend_report.h"

#include "lib/core/carlog/figures/car_odometer.h"

#include "runtime/numbers.h"

#include <algorithm>
#include <cmath>

namespace mer {

namespace {

// One priced amount from either source, so visits and expenses go through the same bucketing loop.
struct Entry {
    rt::LocalDate day;
    Num amount;
    QString currency;
    QString category;
};

rt::LocalDate firstOfMonth(int year, int month) { return rt::makeDate(year, month, 1); }

}  // namespace

QString spendGroupingText(SpendGrouping g) {
    switch (g) {
    case SpendGrouping::day: return QStringLiteral("SpendGrouping.day");
    case SpendGrouping::week: return QStringLiteral("SpendGrouping.week");
    case SpendGrouping::month: return QStringLiteral("SpendGrouping.month");
    }
    return {};
}

// The remainder is the number of days since Saturday: 0 for a Saturday (weekday 6), 1 for a
// Sunday, 6 for a Friday. The day passed on may be zero or negative: for Tuesday the 2nd, back is
// 3 and day -1 has to roll into the month before.
rt::LocalDate weekStart(rt::LocalDate day) {
    const int back = (rt::weekday(day) + 1) % 7;
    return rt::makeDate(day.year, day.month, day.day - back);
}

rt::LocalDate bucketStart(rt::LocalDate day, SpendGrouping grouping) {
    switch (grouping) {
    case SpendGrouping::day: return day;
    case SpendGrouping::week: return weekStart(day);
    case SpendGrouping::month: return firstOfMonth(day.year, day.month);
    }
    return day;
}

// Expects a start made by bucketStart, not just any day. A month ends on day 0 of the next month,
// which is the last day of this one; December asks for month 13. The end day belongs to the
// bucket.
rt::LocalDate bucketEnd(rt::LocalDate start, SpendGrouping grouping) {
    switch (grouping) {
    case SpendGrouping::day: return start;
    case SpendGrouping::week: return rt::makeDate(start.year, start.month, start.day + 6);
    case SpendGrouping::month: return rt::makeDate(start.year, start.month + 1, 0);
    }
    return start;
}

// Lets a date followed by a time count by its date part. Text that gives no day comes back empty,
// and the callers here leave such a record or expense out of their figures.
std::optional<rt::LocalDate> dayOfText(const QString& text) {
    return rt::parseDay(QStringView(text).left(10));
}

// Cuts both moments down to their local calendar days, so a period starting at 23:50 still takes
// in that whole day.
SpendReport spendReport(const std::vector<ServiceRecord>& records, rt::Instant from, rt::Instant to,
                        SpendGrouping grouping, const std::vector<Expense>& expenses) {
    return spendReport(records, rt::localDate(from), rt::localDate(to), grouping, expenses);
}

namespace {

// Takes pointers so that a caller can leave expenses out without copying the rest; they must stay
// valid during the call. Expense::simulated is not looked at here, so that choice lies with the
// caller.
SpendReport reportOf(const std::vector<ServiceRecord>& records, rt::LocalDate from, rt::LocalDate to,
                     SpendGrouping grouping, const std::vector<const Expense*>& expenses) {
    SpendReport out;
    // The filters and the bucket loop below need from <= to. Both end days belong to the period.
    if (from > to) std::swap(from, to);
    out.from = from;
    out.to = to;
    std::vector<Entry> entries;
    std::vector<std::optional<qint64>> readings;
    for (const ServiceRecord& r : records) {
        if (r.deletedAt) continue;
        const auto day = dayOfText(r.performedOn);
        if (!day || *day < from || *day > to) continue;
        // Taken before the price check, so an unpriced visit still helps to measure the distance.
        // A zero amount with a currency counts as priced.
        readings.push_back(r.odometerKm);
        if (r.totalAmount && r.currency && !r.currency->isEmpty())
            entries.push_back({*day, *r.totalAmount, *r.currency, QStringLiteral("maintenance")});
        else
            ++out.unpriced;
    }
    for (const Expense* e : expenses) {
        const auto day = dayOfText(e->spentOn);
        // Unlike a visit, an expense without a currency is dropped whole: it adds no reading and
        // does not raise unpriced.
        if (!day || *day < from || *day > to || e->currency.isEmpty()) continue;
        readings.push_back(e->odometerKm);
        entries.push_back({*day, e->amount, e->currency, e->category});
    }

    std::vector<rt::LocalDate> starts;
    // Starts are those of whole periods, so the first may lie before from. For 10 March to 20
    // April by month they are 1 March and 1 April, and the buckets made from them are cut to 10-31
    // March and 1-20 April.
    for (rt::LocalDate s = bucketStart(from, grouping); !(s > to);) {
        starts.push_back(s);
        const rt::LocalDate e = bucketEnd(s, grouping);
        s = rt::makeDate(e.year, e.month, e.day + 1);
    }

    for (const Entry& en : entries) {
        auto it = std::find_if(out.currencies.begin(), out.currencies.end(),
                               [&](const CurrencyReport& c) { return c.currency == en.currency; });
        // The first entry of a currency lays out all buckets of the period, empty ones included,
        // so starts[i] and buckets[i] stay in step for every currency.
        if (it == out.currencies.end()) {
            CurrencyReport c;
            c.currency = en.currency;
            for (rt::LocalDate s : starts)
                c.buckets.push_back({std::max(s, from), std::min(bucketEnd(s, grouping), to), Num(), 0});
            out.currencies.push_back(std::move(c));
            // push_back may have moved the vector's storage, so the iterator has to be taken
            // again.
            it = out.currencies.end() - 1;
        }
        it->total += en.amount;
        ++it->count;
        // Buckets are in time order and do not overlap: the last start not
        // after the day holds it.
        auto b = std::upper_bound(starts.begin(), starts.end(), en.day);
        // Entries were limited to from..to and the first start is not after from, so there is a
        // bucket to find: 15 March in the example above gives position 1 and so bucket 0. The
        // guard keeps the subtraction from wrapping below zero.
        if (b != starts.begin()) {
            const std::size_t i = std::size_t(b - starts.begin()) - 1;
            if (!(en.day > bucketEnd(starts[i], grouping))) {
                it->buckets[i].total += en.amount;
                ++it->buckets[i].count;
            }
        }
        auto cat = std::find_if(it->categories.begin(), it->categories.end(),
                                [&](const auto& c) { return c.first == en.category; });
        if (cat == it->categories.end())
            it->categories.emplace_back(en.category, en.amount);
        else
            cat->second += en.amount;
    }
    // Doubles serve for the ordering alone; the totals stay Num. Equal totals keep the order in
    // which the categories first appeared.
    for (CurrencyReport& c : out.currencies)
        std::stable_sort(c.categories.begin(), c.categories.end(),
                         [](const auto& a, const auto& b) { return a.second.toDouble() > b.second.toDouble(); });
    std::stable_sort(out.currencies.begin(), out.currencies.end(), [](const CurrencyReport& a, const CurrencyReport& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.currency < b.currency;
    });
    // Readings go in as gathered, visits first and then expenses, not sorted by day and with empty
    // places where one is missing.
    out.distanceKm = distanceCovered(readings);
    return out;
}

}  // namespace

SpendReport spendReport(const std::vector<ServiceRecord>& records, rt::LocalDate from, rt::LocalDate to,
                        SpendGrouping grouping, const std::vector<Expense>& expenses) {
    std::vector<const Expense*> all;
    all.reserve(expenses.size());
    for (const Expense& e : expenses) all.push_back(&e);
    return reportOf(records, from, to, grouping, all);
}

// The size test also rules out an empty list before front() is read. A total of 1234.5 over 1000
// km is 1.2345, which rounds to 1.23.
std::optional<double> SpendReport::costPerKm() const {
    if (currencies.size() != 1 || !distanceKm || *distanceKm <= 0) return std::nullopt;
    return std::round(currencies.front().total.toDouble() / double(*distanceKm) * 100.0) / 100.0;
}

Num SpendSummary::total() const {
    Num sum;
    for (const MonthSpend& m : months) sum += m.amount;
    return sum;
}

// Picks the main currency over the whole history, not just the months shown, then sums that
// currency alone for the last count months, the current one included. The months can therefore all
// be zero. Without any priced and dated entry there is no summary.
std::optional<SpendSummary> monthlySpend(const std::vector<ServiceRecord>& records, rt::Instant now,
                                         const std::vector<Expense>& expenses, int count) {
    struct Group {
        QString currency;
        qint64 count = 0;
        rt::LocalDate newest;
        std::vector<std::pair<rt::LocalDate, Num>> entries;
    };
    std::vector<Group> groups;
    const auto add = [&](const QString& currency, rt::LocalDate day, const Num& amount) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.currency == currency; });
        if (it == groups.end()) {
            groups.push_back({currency, 0, day, {}});
            it = groups.end() - 1;
        }
        ++it->count;
        it->newest = std::max(it->newest, day);
        it->entries.emplace_back(day, amount);
    };
    for (const Expense& e : expenses) {
        const auto day = dayOfText(e.spentOn);
        if (day && !e.currency.isEmpty()) add(e.currency, *day, e.amount);
    }
    for (const ServiceRecord& r : records) {
        if (r.deletedAt || !r.totalAmount || !r.currency || r.currency->isEmpty()) continue;
        if (const auto day = dayOfText(r.performedOn)) add(*r.currency, *day, *r.totalAmount);
    }
    if (groups.empty()) return std::nullopt;
    // On equal counts the currency used most recently wins, and after that the one met first,
    // expenses being read before records.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.newest > b.newest;
    });
    SpendSummary out;
    out.currency = groups.front().currency;
    for (std::size_t i = 1; i < groups.size(); ++i) out.others.push_back(groups[i].currency);
    const rt::LocalDate today = rt::localDate(now);
    // With six months and today in March, i = 5 asks for month 3 - 5 = -2, which rolls back to
    // October of the year before. The year is compared as well, so the same month of another year
    // does not slip in.
    for (int i = count - 1; i >= 0; --i) {
        const rt::LocalDate m = rt::makeDate(today.year, today.month - i, 1);
        Num sum;
        for (const auto& [day, amount] : groups.front().entries)
            if (day.year == m.year && day.month == m.month) sum += amount;
        out.months.push_back({m.month, sum});
    }
    return out;
}

// A missing vehicle reading is passed on as missing, not as a mark at 0 km. Which reading wins is
// up to carOdometer.
std::optional<ShownOdometer> shownOdometer(std::optional<qint64> vehicleKm, std::optional<double> readKm,
                                           bool readSimulated) {
    const std::optional<CarOdometer> odometer =
        carOdometer(vehicleKm ? std::optional<OdometerMark>(OdometerMark{*vehicleKm, std::nullopt}) : std::nullopt, std::nullopt, readKm,
                    readSimulated, std::nullopt);
    if (!odometer) return std::nullopt;
    return ShownOdometer{odometer->km, odometer->simulated};
}

// A currency that is absent this month counts as 0, so 300 last month and nothing now gives -300.
std::optional<double> MonthlySummary::changeFor(const QString& currency) const {
    auto prev = std::find_if(previousTotals.begin(), previousTotals.end(),
                             [&](const auto& p) { return p.first == currency; });
    if (prev == previousTotals.end()) return std::nullopt;
    double now = 0;
    for (const CurrencyReport& c : report.currencies)
        if (c.currency == currency) {
            now = c.total.toDouble();
            break;
        }
    return now - prev->second.toDouble();
}

// Fuel fills are tested on their own because a fill without a currency never reaches the report.
// monthHasActivity repeats this rule, so the two must change together.
bool MonthlySummary::hasActivity() const {
    return !report.currencies.empty() || report.unpriced > 0 || visits > 0 || fuelFills > 0;
}

MonthlySummary monthlySummary(qint64 year, qint64 month, const std::vector<ServiceRecord>& records,
                              const std::vector<Expense>& expenses, rt::Instant now,
                              const std::vector<CarDocument>& documents, const std::vector<Reminder>& reminders) {
    MonthlySummary out;
    const rt::LocalDate start = rt::makeDate(int(year), int(month), 1);
    const rt::LocalDate end = rt::makeDate(int(year), int(month) + 1, 0);
    const auto inMonth = [&](std::optional<rt::LocalDate> d) { return d && !(*d < start) && !(*d > end); };

    // Simulated expenses are taken out once, for both reports and the fuel figures, and are merely
    // counted when they fall in the month.
    std::vector<const Expense*> kept;
    for (const Expense& e : expenses) {
        if (!e.simulated)
            kept.push_back(&e);
        else if (inMonth(dayOfText(e.spentOn)))
            ++out.simulated;
    }
    out.report = reportOf(records, start, end, SpendGrouping::month, kept);
    // For January the month before is asked for as month 0, which must roll back to December.
    const SpendReport previous = reportOf(records, rt::makeDate(int(year), int(month) - 1, 1),
                                             rt::makeDate(int(year), int(month), 0), SpendGrouping::month, kept);
    for (const CurrencyReport& c : previous.currencies) out.previousTotals.emplace_back(c.currency, c.total);

    // Fuel use reads only fuel expenses: the others need no copy.
    std::vector<Expense> upToEnd;
    // Litres and fills count this month alone, but fuelStats also gets the earlier fuel expenses.
    // The cut at the month's end keeps later fills from changing an old summary. A fill without
    // litres still counts as a fill.
    for (const Expense* e : kept) {
        if (e->category != u"fuel") continue;
        const auto day = dayOfText(e->spentOn);
        if (inMonth(day)) {
            out.fuelLiters += e->liters ? e->liters->toDouble() : 0.0;
            ++out.fuelFills;
        }
        if (day && !(*day > end)) upToEnd.push_back(*e);
    }
    out.fuelStats = fuelStats(upToEnd);

    const rt::LocalDate today = rt::localDate(now);
    // Holds from the month's first day until 31 days after its last: April counts from 1 April to
    // 31 May. monthReminders tests the same window and has to stay alike.
    const bool current = !(start > today) && rt::daysBetween(end, today) <= 31;
    if (current) {
        std::vector<std::pair<qint64, const CarDocument*>> soon;
        // The days left have no lower limit, so negative values pass too and sort to the front.
        for (const CarDocument& d : documents)
            if (const auto left = d.daysLeft(today); left && *left <= 45) soon.emplace_back(*left, &d);
        std::stable_sort(soon.begin(), soon.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& s : soon) out.documents.push_back(*s.second);
    }
    out.reminders = monthReminders(year, month, now, reminders);
    for (const ServiceRecord& r : records)
        if (!r.deletedAt && inMonth(dayOfText(r.performedOn))) ++out.visits;
    return out;
}

// Each test stands for one part of hasActivity: a record is a visit, a currency makes a currency
// report, and fuel is a fill even without a currency.
bool monthHasActivity(qint64 year, qint64 month, const std::vector<ServiceRecord>& records,
                      const std::vector<Expense>& expenses) {
    const rt::LocalDate start = rt::makeDate(int(year), int(month), 1);
    const rt::LocalDate end = rt::makeDate(int(year), int(month) + 1, 0);
    const auto inMonth = [&](std::optional<rt::LocalDate> d) { return d && !(*d < start) && !(*d > end); };
    for (const ServiceRecord& r : records)
        if (!r.deletedAt && inMonth(dayOfText(r.performedOn))) return true;
    for (const Expense& e : expenses)
        if (!e.simulated && (!e.currency.isEmpty() || e.category == u"fuel") && inMonth(dayOfText(e.spentOn)))
            return true;
    return false;
}

// The month only opens or closes the list; the reminders are not matched to its days. Their state
// is used as passed in and their order is kept.
std::vector<Reminder> monthReminders(qint64 year, qint64 month, rt::Instant now, const std::vector<Reminder>& reminders) {
    const rt::LocalDate start = rt::makeDate(int(year), int(month), 1);
    const rt::LocalDate end = rt::makeDate(int(year), int(month) + 1, 0);
    const rt::LocalDate today = rt::localDate(now);
    std::vector<Reminder> out;
    if (start > today || rt::daysBetween(end, today) > 31) return out;
    for (const Reminder& r : reminders)
        if (r.state == u"overdue" || r.state == u"due_soon") out.push_back(r);
    return out;
}

}  // namespace mer
