/*
 * Collects dated cost lines from documents and reminders, prices them, and sorts them into
 * calendar months together with an averaged fuel budget. The priced history is ordered newest
 * first before any line is built, because each lookup takes the first match as the latest price.
 * Amounts in different currencies are never converted or added together; totals keep one sum per
 * currency. The methods of the plan compute their figures afresh from the months on every call.
 */
#include "lib/core/carlog/figures/year_plan.h"

#include "lib/core/carlog/figures/notice_plan.h"
#include "runtime/numbers.h"

#include <algorithm>

namespace mer {

namespace {

// Currencies stay in the order they were first seen, which decides ties when the peak is sought.
void addTo(CurrencyTotals& totals, const QString& currency, double amount) {
    auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == currency; });
    if (it == totals.end())
        totals.emplace_back(currency, amount);
    else
        it->second += amount;
}

// Only the first ten characters are read, so anything after the day is ignored. Shorter or
// unreadable text gives no day.
std::optional<rt::LocalDate> dayOf10(const std::optional<QString>& text) {
    if (!text || text->size() < 10) return std::nullopt;
    return rt::parseDay(QStringView(*text).left(10));
}

}  // namespace

QString planCostText(PlanCost c) {
    switch (c) {
    case PlanCost::own: return QStringLiteral("PlanCost.own");
    case PlanCost::market: return QStringLiteral("PlanCost.market");
    case PlanCost::unknown: return QStringLiteral("PlanCost.unknown");
    }
    return {};
}

// Items without an amount or a currency add nothing, so a total can be lower than the real cost;
// `unknown` on the plan tells how many items have no price.
CurrencyTotals PlanMonth::totals() const {
    CurrencyTotals out;
    for (const PlanItem& i : items)
        if (i.amount && i.currency) addTo(out, *i.currency, i.amount->toDouble());
    return out;
}

std::vector<PlanItem> YearPlan::items() const {
    std::vector<PlanItem> out;
    for (const PlanMonth& m : months) out.insert(out.end(), m.items.begin(), m.items.end());
    return out;
}

CurrencyTotals YearPlan::totals() const {
    CurrencyTotals out;
    for (const PlanMonth& m : months)
        for (const auto& [currency, amount] : m.totals()) addTo(out, currency, amount);
    return out;
}

// Months are compared in one currency only, the one with the largest sum over the whole plan by
// bare number. With 1,200 in one currency and 900 in another, only the first decides. Equal months
// go to the earlier one, and the result is a copy.
std::optional<PlanMonth> YearPlan::peak() const {
    const CurrencyTotals all = totals();
    if (all.empty()) return std::nullopt;
    const auto* top = &all.front();
    for (const auto& t : all)
        if (t.second > top->second) top = &t;
    const PlanMonth* best = nullptr;
    double bestTotal = 0;
    for (const PlanMonth& m : months) {
        double total = 0;
        for (const auto& [currency, amount] : m.totals())
            if (currency == top->first) total = amount;
        if (total > 0 && (!best || total > bestTotal)) {
            best = &m;
            bestTotal = total;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

qint64 YearPlan::unknown() const {
    qint64 n = 0;
    for (const PlanMonth& m : months)
        for (const PlanItem& i : m.items) n += i.cost == PlanCost::unknown ? 1 : 0;
    return n;
}

YearPlan buildYearPlan(const std::vector<CarDocument>& documents, const std::vector<Expense>& expenses,
                       rt::Instant now, const std::vector<MerPoint>& points, const MarketPrices& prices,
                       const std::vector<ServiceRecord>& records, const std::vector<Reminder>& reminders) {
    const rt::LocalDate today = rt::localDate(now);
    const rt::LocalDate start{today.year, today.month, 1};
    // The month number can run past 12 here, and the code counts on makeDate to carry it into the
    // next year: May gives month 17, the first of May a year later. This day is itself outside the
    // plan.
    const rt::LocalDate end = rt::makeDate(today.year, today.month + 12, 1);

    std::vector<const ServiceRecord*> pricedRecords;
    for (const ServiceRecord& r : records)
        if (!r.simulated && !r.deletedAt && r.totalAmount && r.totalAmount->toDouble() > 0 && r.currency)
            pricedRecords.push_back(&r);
    // Newest first, so the search by category further down stops at the latest price paid. The
    // lists hold pointers into the caller's vectors and are used only during this call.
    std::stable_sort(pricedRecords.begin(), pricedRecords.end(),
                     [](const ServiceRecord* a, const ServiceRecord* b) { return a->performedOn > b->performedOn; });
    std::vector<const Expense*> pricedExpenses;
    for (const Expense& e : expenses)
        if (!e.simulated && e.amount.toDouble() > 0) pricedExpenses.push_back(&e);
    std::stable_sort(pricedExpenses.begin(), pricedExpenses.end(),
                     [](const Expense* a, const Expense* b) { return a->spentOn > b->spentOn; });

    // Each priced record and expense is one vote for its currency, whatever its amount. On a tie
    // the currency counted first wins, and records are counted before expenses. Without priced
    // history there is no main currency.
    std::vector<std::pair<QString, qint64>> counts;
    const auto count = [&](const QString& c) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& x) { return x.first == c; });
        if (it == counts.end())
            counts.emplace_back(c, 1);
        else
            ++it->second;
    };
    for (const ServiceRecord* r : pricedRecords) count(*r->currency);
    for (const Expense* e : pricedExpenses) count(e->currency);
    std::optional<QString> mainCurrency;
    qint64 mainCount = 0;
    for (const auto& [c, n] : counts)
        if (n > mainCount) {
            mainCurrency = c;
            mainCount = n;
        }

    // The due-day rule: none at or after `end`; a passed day moves to today, late.
    const auto due = [&](std::optional<rt::LocalDate> candidate) -> std::optional<std::pair<rt::LocalDate, bool>> {
        if (!candidate || !(*candidate < end)) return std::nullopt;
        if (*candidate < today) return std::pair{today, true};
        return std::pair{*candidate, false};
    };

    std::vector<PlanItem> lines;
    for (const CarDocument& d : documents) {
        const auto rule = due(dayOf10(d.expiresOn));
        if (!rule) continue;
        PlanItem item;
        item.kind = QStringLiteral("document");
        item.document = d;
        item.day = rule->first;
        item.late = rule->second;
        // Only these two kinds are priced, from the newest expense whose category has the same
        // name. Other papers stay in the plan without an amount and count as unknown.
        if (d.kind == u"registration" || d.kind == u"insurance") {
            for (const Expense* e : pricedExpenses)
                if (e->category == d.kind) {
                    item.amount = e->amount;
                    item.currency = e->currency;
                    item.cost = PlanCost::own;
                    break;
                }
        }
        lines.push_back(std::move(item));
    }

    const auto pace = drivingPace(points);
    for (const Reminder& r : reminders) {
        if (r.state == u"no_baseline") continue;
        const auto dateDay = dayOf10(r.dueOn);
        std::optional<rt::LocalDate> kmDay;
        // A missing remainder counts as still ahead, so the day is estimated from the driving pace
        // rather than set to today.
        const qint64 remaining = r.remainingKm.value_or(1);
        if (r.dueKm) {
            if (remaining > 0)
                kmDay = pace ? estimatedDueDay(*r.dueKm, *pace) : std::nullopt;
            else
                kmDay = today;
        }
        // The earlier of the two days wins, and on equal days the fixed date does. A reminder with
        // neither day is dropped by the due rule.
        const bool useKm = kmDay && (!dateDay || *dateDay > *kmDay);
        const auto rule = due(useKm ? kmDay : dateDay);
        if (!rule) continue;
        PlanItem item;
        item.kind = QStringLiteral("service");
        item.reminder = r;
        item.day = rule->first;
        // A reminder already marked overdue is late even when its chosen day has not passed.
        item.late = rule->second || r.state == u"overdue";
        // When no kilometres remain, the day is today and not a guess, so only a day worked out
        // from the pace is marked as estimated.
        item.estimated = useKm && remaining > 0;
        const auto own = std::find_if(pricedRecords.begin(), pricedRecords.end(),
                                      [&](const ServiceRecord* rec) { return rec->category == r.key; });
        if (own != pricedRecords.end()) {
            item.amount = *(*own)->totalAmount;
            item.currency = *(*own)->currency;
            item.cost = PlanCost::own;
        } else {
            for (const PriceFigure& f : prices.items) {
                // A market price in another currency than the main one is passed over. With no
                // main currency, the first figure for the category is taken.
                if (f.category != r.key || (mainCurrency && f.currency != *mainCurrency)) continue;
                item.amount = Num(f.mid);
                item.currency = f.currency;
                item.cost = PlanCost::market;
                break;
            }
        }
        lines.push_back(std::move(item));
    }

    // Fuel budget over the six whole months before the current one.
    const rt::LocalDate budgetFrom = rt::makeDate(start.year, start.month - 6, 1);
    struct Spend {
        QString currency;
        std::vector<std::pair<rt::LocalDate, double>> months;  // month start -> sum
    };
    std::vector<Spend> spend;
    for (const Expense* e : pricedExpenses) {
        if (e->category != u"fuel" && e->category != u"charging") continue;
        const auto day = rt::parseDay(QStringView(e->spentOn).left(10));
        // The window includes its first day and excludes the current month, which is still
        // incomplete: in March it runs from 1 September to the end of February.
        if (!day || *day < budgetFrom || !(*day < start)) continue;
        auto s = std::find_if(spend.begin(), spend.end(), [&](const Spend& x) { return x.currency == e->currency; });
        if (s == spend.end()) {
            spend.push_back({e->currency, {}});
            // Adding an element can move the vector's storage, so the iterator is taken again.
            s = spend.end() - 1;
        }
        const rt::LocalDate m{day->year, day->month, 1};
        auto b = std::find_if(s->months.begin(), s->months.end(), [&](const auto& x) { return x.first == m; });
        if (b == s->months.end())
            s->months.emplace_back(m, e->amount.toDouble());
        else
            b->second += e->amount.toDouble();
    }
    YearPlan plan;
    for (int i = 0; i < 12; ++i) plan.months.push_back({rt::makeDate(start.year, start.month + i, 1), {}});
    std::vector<std::pair<QString, qint64>> budgets;
    for (const Spend& s : spend) {
        // One month of spending is too little for a budget. The mean is over months that had
        // spending, not over six: 300 and 360 in two months give 330.
        if (s.months.size() < 2) continue;
        double sum = 0;
        for (const auto& m : s.months) sum += m.second;
        budgets.emplace_back(s.currency, rt::roundToInt(sum / double(s.months.size())).value_or(0));
    }

    for (PlanMonth& m : plan.months) {
        // The due rule has already limited every day to the span from today to before `end`, so
        // each line falls into exactly one month.
        for (const PlanItem& l : lines)
            if (l.day.year == m.month.year && l.day.month == m.month.month) m.items.push_back(l);
        // Sorting comes before the fuel lines are added, so these stay last although their day is
        // the first of the month. On equal days documents precede services, as they were collected
        // first.
        std::stable_sort(m.items.begin(), m.items.end(),
                         [](const PlanItem& a, const PlanItem& b) { return a.day < b.day; });
        for (const auto& [currency, budget] : budgets) {
            PlanItem fuel;
            fuel.kind = QStringLiteral("fuel");
            fuel.day = m.month;
            fuel.amount = Num(budget);
            fuel.currency = currency;
            fuel.cost = PlanCost::own;
            fuel.estimated = true;
            m.items.push_back(std::move(fuel));
        }
    }
    return plan;
}

}  // namespace mer
