// The workshop's reports in the sample service: the figures of a span of
// days worked out from what the desk keeps (the bills, the jobs handed back,
// the till), so a report agrees with the bills, the jobs and the till the
// other screens show; the repairs of the span page by page; the bills and the
// money of the span as CSV files.
#include "tests/support/sample_service_impl.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace mtest {

using namespace sample_impl;

namespace {

// Every list of repairs is cut by this size in page(): the first page inside a report and the
// later ones asked for by number, so the pages join without gaps.
constexpr qint64 kReportPage = 20;

// The first and last day of a preset span, counted back from `today`.
std::pair<QDate, QDate> spanOf(const QString& span, const QDate& today) {
    if (span == u"today") return {today, today};
    // Today counts as one of the seven days: on 2026-01-13 the span runs from 2026-01-07 to
    // 2026-01-13.
    if (span == u"week") return {today.addDays(-6), today};
    if (span == u"last") {
        // Both steps start from the first of a month, so month lengths do no harm: on 2026-03-31
        // this gives 2026-02-01, and one month on less a day is 2026-02-28.
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        return {first, first.addMonths(1).addDays(-1)};
    }
    if (span == u"year") return {QDate(today.year(), 1, 1), today};
    // An empty or unknown name ends here, as the month so far. deskReports() relies on that for
    // its default span.
    return {QDate(today.year(), today.month(), 1), today};
}

// Both ends belong to the span. A date that could not be read is in no span, so its bill or row is
// left out.
bool within(const QDate& day, const QDate& from, const QDate& to) { return day.isValid() && day >= from && day <= to; }

// The day of a time written by the service ("2026-01-13T10:00:00Z"), on this
// machine's calendar.
QDate localDay(const QString& iso) {
    // The day can differ from the one written: at UTC+3, "2026-01-13T22:00:00Z" counts on
    // 2026-01-14.
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODate);
    // When the whole text does not read as a time, its first ten characters are tried as a date.
    // If that fails too, the invalid date is one within() turns away.
    return at.isValid() ? at.toLocalTime().date() : QDate::fromString(iso.left(10), Qt::ISODate);
}

// Bills, jobs and till rows are grouped through this one default, so those that name no currency
// land in the same Figures.
QString currencyOf(const rt::Json& j) {
    const QString c = textOf(j, "currency");
    return c.isEmpty() ? QStringLiteral("IQD") : c;
}

// One currency's figures while they are added up.
struct Figures {
    // Sums stay unrounded here and go through money() only when the report is written, so rounding
    // does not pile up line by line.
    double sales = 0, cost = 0, spent = 0, labor = 0, parts = 0, off = 0, in = 0, out = 0, bought = 0, draw = 0;
    // "count" leaves purchases out. "blind" counts repairs with a line other than labour that has
    // no "cost" member, whose profit is therefore not fully known.
    qint64 count = 0, jobs = 0, blind = 0;
    std::vector<double> days;  // time in the workshop of each repair handed back
    std::map<QString, double> expenses;
    struct Tech {
        qint64 cars = 0;
        double days = 0, labor = 0;
    };
    std::map<QString, Tech> byTech;
    struct Sold {
        double qty = 0, sales = 0, profit = 0;
    };
    // Keyed by the name on the line, so lines of different bills with the same name add up to one
    // entry.
    std::map<QString, Sold> top;
    // The keys are ISO days, whose text order is also the order of time, so the days come out in
    // sequence.
    std::map<QString, double> byDay;
    // Starts as a list, since a default Json is null and a currency without repairs would
    // otherwise report null for its jobs.
    rt::Json repairs = rt::Json::array();
};

// Gives days to one decimal: 36 hours are 129600 seconds, so 1.5. The result is 0 when either time
// does not read.
double daysBetween(const QString& from, const QString& to) {
    const QDateTime a = QDateTime::fromString(from, Qt::ISODate), b = QDateTime::fromString(to, Qt::ISODate);
    if (!a.isValid() || !b.isValid()) return 0;
    return std::round(double(a.secsTo(b)) / 86400.0 * 10) / 10;
}

void sortRepairs(rt::Json& repairs, const QString& sort) {
    // Stable, so repairs with equal figures keep the order they have in the kept jobs.
    const auto by = [&](const char* key, bool highFirst) {
        std::stable_sort(repairs.begin(), repairs.end(), [&](const rt::Json& a, const rt::Json& b) {
            return highFirst ? num(a, key) > num(b, key) : num(a, key) < num(b, key);
        });
    };
    // "loss" filters nothing; it only puts the lowest profit first. Any other name sorts by the
    // closing day, newest first.
    if (sort == u"profit") by("profit", true);
    else if (sort == u"loss") by("profit", false);
    else if (sort == u"days") by("days", true);
    else
        std::stable_sort(repairs.begin(), repairs.end(), [](const rt::Json& a, const rt::Json& b) { return textOf(a, "closedOn") > textOf(b, "closedOn"); });
}

// Pages count from 1, and the caller must refuse less, since the first index would be negative.
// With 45 repairs, page 2 holds indexes 20 to 39 with "more" true, page 3 holds the last five, and
// page 4 is empty.
rt::Json page(const rt::Json& repairs, qint64 number) {
    rt::Json data = rt::Json::array();
    const qint64 first = (number - 1) * kReportPage;
    for (qint64 i = first; i < qint64(repairs.size()) && i < first + kReportPage; ++i) data.push_back(repairs[std::size_t(i)]);
    return {{"data", data}, {"page", number}, {"total", qint64(repairs.size())}, {"more", first + kReportPage < qint64(repairs.size())}};
}

// Quotes a field only when a comma, a quote or a line break would split it, and doubles the quotes
// inside: 5" pipe becomes "5"" pipe".
QString csvField(QString text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')) return text;
    return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Text loses its JSON quotes and null becomes an empty cell; a number is written as JSON writes
// it.
QString plain(const rt::Json& v) { return v.is_string() ? rt::toQString(v.get<std::string>()) : v.is_null() ? QString() : QString::fromStdString(v.dump()); }

}  // namespace

// Three passes over the kept state fill one Figures for each currency, then each is turned into
// JSON. A currency appears only if something in the span uses it, so an empty span gives an empty
// list. `sort` touches only the order of the repairs.
rt::Json SampleService::report(const QDate& from, const QDate& to, const QString& sort) const {
    std::map<QString, Figures> by;
    const rt::Json& shop = field(state_, "shop");
    // Bills of the span: what was sold, its cost, labour and parts, and the
    // repairs among them. A purchase is what was bought.
    for (const rt::Json& d : field(shop, "docs")) {
        if (textOf(d, "status") == u"cancelled" || !within(localDay(textOf(d, "at")), from, to)) continue;
        // Totals come from the card, as the CSV of bills does it, so the two agree.
        const rt::Json card = docCard(d);
        Figures& f = by[currencyOf(d)];
        if (textOf(d, "kind") == u"purchase") {
            f.bought += num(card, "total");
            // Leaving here keeps purchases out of the count, the sales, the cost and the daily
            // totals.
            continue;
        }
        ++f.count;
        f.sales += num(card, "total");
        // The bill holds the job's id as a number while byId() compares text. When the job is
        // found, its discount counts in place of the bill's own.
        const rt::Json* job = d.contains("jobId") ? byId(field(shop, "jobs"), QString::number(d.value("jobId", qint64(0)))) : nullptr;
        f.off += job ? num(field(*job, "money"), "discount") : num(d, "discount");
        f.byDay[localDay(textOf(d, "at")).toString(Qt::ISODate)] += num(card, "total");
        for (const rt::Json& l : card.value("lines", rt::Json::array())) {
            // A line without a total of its own is worked out: 3 at 2500 gives 7500. A missing
            // quantity counts as 1.
            const double total = num(l, "total", num(l, "qty", 1) * num(l, "price"));
            const bool labor = textOf(l, "kind") == u"labor";
            (labor ? f.labor : f.parts) += total;
            const double cost = num(l, "qty", 1) * num(l, "cost");
            f.cost += cost;
            // The cost of labour is already in the sum above, but labour stays out of the best
            // sellers.
            if (labor) continue;
            Figures::Sold& s = f.top[textOf(l, "name")];
            s.qty += num(l, "qty", 1);
            s.sales += total;
            s.profit += total - cost;
        }
    }
    // The repairs handed back in the span: their time in the workshop, the
    // technicians' work and the list of them.
    for (const rt::Json& j : field(shop, "jobs")) {
        // A repair belongs to the span it was closed in, whenever it came in, so it may fall in
        // another span than its bill.
        if (textOf(j, "status") != u"delivered" || !within(localDay(textOf(j, "closedAt")), from, to)) continue;
        const rt::Json card = jobCard(j);
        Figures& f = by[currencyOf(j)];
        ++f.jobs;
        const double days = daysBetween(textOf(j, "at"), textOf(j, "closedAt"));
        f.days.push_back(days);
        double labor = 0, cost = 0;
        bool blind = false;
        // `card` is const, and [] on a const Json must not name an absent member, so jobCard() has
        // to give both "lines" and "money".
        for (const rt::Json& l : card["lines"]) {
            if (textOf(l, "kind") == u"labor") labor += num(l, "total");
            else blind = blind || !l.contains("cost");
            cost += num(l, "qty", 1) * num(l, "cost");
        }
        if (blind) ++f.blind;
        // Repairs without a technician share the empty name, and the row written for it further
        // down carries no "name".
        const QString tech = textOf(field(j, "technician"), "name");
        Figures::Tech& t = f.byTech[tech];
        ++t.cars;
        t.days += days;
        t.labor += labor;
        const double total = num(card["money"], "total");
        rt::Json row = {{"id", j["id"]}, {"no", j.value("no", "")}, {"closedOn", rt::fromQString(localDay(textOf(j, "closedAt")).toString(Qt::ISODate))},
                        {"car", field(j, "car").value("label", "")}, {"days", days}, {"total", money(total)}, {"cost", money(cost)},
                        {"profit", money(total - cost)}, {"blind", blind}};
        if (field(j, "customer").is_object()) row["name"] = j["customer"].value("name", "");
        if (!tech.isEmpty()) row["technician"] = rt::fromQString(tech);
        f.repairs.push_back(std::move(row));
    }
    // The till of the span: money in and out, expenses, wages and draws.
    for (const rt::Json& r : field(shop, "cash", "rows")) {
        // A till row already holds a calendar day, so it is read as it stands, without the time
        // zone step of localDay().
        if (r.value("voided", false) || !within(QDate::fromString(textOf(r, "day"), Qt::ISODate), from, to)) continue;
        Figures& f = by[currencyOf(r)];
        // The direction comes from "way": above 0 is money in, anything else is money out, and a
        // row without it counts as in.
        const double amount = num(r, "amount");
        (r.value("way", 1) > 0 ? f.in : f.out) += amount;
        const QString kind = textOf(r, "kind");
        if (kind == u"expense" || kind == u"salary") {
            f.spent += amount;
            // Wages form one category of their own, whatever category the row names; an expense
            // without one goes under "other".
            f.expenses[kind == u"salary" ? QStringLiteral("salary") : textOf(r, "category").isEmpty() ? QStringLiteral("other") : textOf(r, "category")] += amount;
        }
        // A draw is not added to `spent`, so it does not lower "net".
        if (kind == u"draw") f.draw += amount;
    }

    rt::Json currencies = rt::Json::array();
    for (auto& [currency, f] : by) {
        // With sales of 100000, cost of 60000 and 15000 spent, gross is 40000 and net is 25000.
        const double gross = f.sales - f.cost;
        const double shares = f.labor + f.parts;
        // Only the labour share is rounded; the parts get the rest, so the two make 100: labour 1
        // and parts 2 give 33 and 67. Without any lines both are 0.
        const qint64 laborShare = shares > 0 ? qint64(std::llround(f.labor / shares * 100)) : 0;
        rt::Json c = {{"currency", rt::fromQString(currency)}, {"sales", money(f.sales)}, {"cost", money(f.cost)}, {"gross", money(gross)},
                      {"spent", money(f.spent)}, {"net", money(gross - f.spent)}, {"labor", money(f.labor)}, {"parts", money(f.parts)},
                      {"off", money(f.off)}, {"back", 0}, {"in", money(f.in)}, {"out", money(f.out)}, {"bought", money(f.bought)},
                      {"draw", money(f.draw)}, {"count", f.count}, {"jobs", f.jobs}, {"blind", f.blind}, {"laborShare", laborShare},
                      {"partsShare", shares > 0 ? 100 - laborShare : 0}};
        // Without repairs the two figures are left out, as there is nothing to divide by and no
        // largest entry to point at.
        if (!f.days.empty()) {
            double sum = 0;
            for (double d : f.days) sum += d;
            c["daysAvg"] = std::round(sum / double(f.days.size()) * 10) / 10;
            c["daysMax"] = *std::max_element(f.days.begin(), f.days.end());
        }
        c["expenses"] = rt::Json::array();
        for (const auto& [category, amount] : f.expenses) c["expenses"].push_back({{"category", rt::fromQString(category)}, {"amount", money(amount)}});
        c["byTech"] = rt::Json::array();
        for (const auto& [name, t] : f.byTech) {
            // `cars` is at least 1, because an entry is made only when a repair is counted on it.
            rt::Json row = {{"cars", t.cars}, {"days", std::round(t.days / double(t.cars) * 10) / 10}, {"labor", money(t.labor)}};
            if (!name.isEmpty()) row["name"] = rt::fromQString(name);
            c["byTech"].push_back(std::move(row));
        }
        // A map keeps its order by name, so the entries are copied out to be ordered by sales.
        // Equal sales stay in name order.
        std::vector<std::pair<QString, Figures::Sold>> top(f.top.begin(), f.top.end());
        std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.second.sales > b.second.sales; });
        c["top"] = rt::Json::array();
        for (const auto& [name, s] : top)
            if (c["top"].size() < 10) c["top"].push_back({{"name", rt::fromQString(name)}, {"qty", money(s.qty)}, {"sales", money(s.sales)}, {"profit", money(s.profit)}});
        c["days"] = rt::Json::array();
        for (const auto& [day, total] : f.byDay) c["days"].push_back({{"day", rt::fromQString(day)}, {"total", money(total)}});
        // Must come before the first page is cut. The full list goes along as "allJobs" for
        // deskReports() to page through.
        sortRepairs(f.repairs, sort);
        c["jobsList"] = page(f.repairs, 1);
        c["allJobs"] = f.repairs;
        currencies.push_back(std::move(c));
    }

    // Owed either way, whatever the span: the bills not paid in full.
    std::map<QString, double> owed, owe;
    for (const rt::Json& d : field(shop, "docs")) {
        if (textOf(d, "status") == u"cancelled") continue;
        // Only a positive rest counts, so a bill paid in full or overpaid does not lower what
        // others owe.
        const double left = num(docCard(d), "left");
        if (left > 0) (d.value("moneyOut", false) ? owe : owed)[currencyOf(d)] += left;
    }
    const auto sums = [](const std::map<QString, double>& m) {
        rt::Json out = rt::Json::array();
        for (const auto& [currency, amount] : m) out.push_back({{"currency", rt::fromQString(currency)}, {"amount", money(amount)}});
        return out;
    };
    return {{"from", rt::fromQString(from.toString(Qt::ISODate))}, {"to", rt::fromQString(to.toString(Qt::ISODate))},
            {"currencies", currencies}, {"owed", sums(owed)}, {"owe", sums(owe)}};
}

std::optional<FakeAnswer> SampleService::deskReports(const Call& c) const {
    // Two path segments ask for the figures, three for the repairs or a CSV; nullopt leaves the
    // request unanswered here.
    if (c.method != "GET" || c.parts.size() > 3) return std::nullopt;
    // The span asked for: a preset one, else the days picked (a day that
    // does not read, or a span that ends before it starts, is refused).
    const QDate today = now().toLocalTime().date();
    auto [from, to] = spanOf(c.q("span"), today);
    // A named span wins over picked days. With only "to" given, the start stays the first of this
    // month; with only "from", the span ends today.
    if (c.q("span").isEmpty() && (!c.q("from").isEmpty() || !c.q("to").isEmpty())) {
        from = c.q("from").isEmpty() ? from : QDate::fromString(c.q("from"), Qt::ISODate);
        to = c.q("to").isEmpty() ? today : QDate::fromString(c.q("to"), Qt::ISODate);
        if (!from.isValid() || !to.isValid() || to < from) return error(422, "validation_failed");
    }
    rt::Json shown = report(from, to, c.q("sort"));
    if (c.parts.size() == 2) {
        // The span just before, of the same length, to compare with.
        const qint64 length = from.daysTo(to) + 1;
        // Both ends count, so 7 to 13 January is 7 days long and is compared with 31 December to 6
        // January.
        const QDate beforeTo = from.addDays(-1), beforeFrom = from.addDays(-length);
        const rt::Json before = report(beforeFrom, beforeTo, {});
        shown["before"] = {{"from", rt::fromQString(beforeFrom.toString(Qt::ISODate))}, {"to", rt::fromQString(beforeTo.toString(Qt::ISODate))}};
        for (rt::Json& cur : shown["currencies"]) {
            // A currency with no figures in the earlier span is compared with zeros.
            rt::Json was = {{"sales", 0}, {"net", 0}};
            for (const rt::Json& b : before["currencies"])
                if (b["currency"] == cur["currency"]) was = {{"sales", b["sales"]}, {"net", b["net"]}};
            cur["before"] = was;
            // The overview keeps only the first page, "jobsList"; the full list would repeat it.
            cur.erase("allJobs");
        }
        return ok(shown);
    }
    if (c.part(2) == u"jobs") {
        bool whole = false;
        const qint64 number = c.q("page").isEmpty() ? 1 : c.q("page").toLongLong(&whole);
        // A page must be a whole number from 1 up, which keeps page() from a negative index.
        if ((!c.q("page").isEmpty() && !whole) || number < 1) return error(422, "validation_failed");
        for (const rt::Json& cur : shown["currencies"])
            if (textOf(cur, "currency") == (c.q("currency").isEmpty() ? QStringLiteral("IQD") : c.q("currency"))) return ok(page(cur["allJobs"], number));
        // A currency without figures in the span is an empty page, not an error.
        return ok(page(rt::Json::array(), number));
    }
    if (c.part(2) == u"export") {
        // The bills or the money of the span, one line each, for an accountant.
        QStringList lines;
        if (c.q("what") == u"money") {
            lines << QStringLiteral("day,time,kind,account,currency,amount,note");
            for (const rt::Json& r : field(state_, "shop", "cash", "rows")) {
                if (r.value("voided", false) || !within(QDate::fromString(textOf(r, "day"), Qt::ISODate), from, to)) continue;
                // The sign carries the direction here: 5000 going out is written as -5000.
                const double amount = num(r, "amount") * (r.value("way", 1) > 0 ? 1 : -1);
                lines << QStringList{textOf(r, "day"), textOf(r, "time"), textOf(r, "kind"), textOf(r, "account"), currencyOf(r), plain(money(amount)),
                                     csvField(textOf(r, "note").isEmpty() ? textOf(r, "contact") : textOf(r, "note"))}
                             .join(u',');
            }
        } else if (c.q("what") == u"docs") {
            lines << QStringLiteral("no,kind,day,name,currency,total,paid,left");
            for (const rt::Json& d : field(state_, "shop", "docs")) {
                // Purchases stay in this list, unlike in the report's sales; the "kind" column
                // tells them apart.
                if (textOf(d, "status") == u"cancelled" || !within(localDay(textOf(d, "at")), from, to)) continue;
                const rt::Json card = docCard(d);
                lines << QStringList{csvField(textOf(d, "no")), textOf(d, "kind"), localDay(textOf(d, "at")).toString(Qt::ISODate), csvField(textOf(card, "name")),
                                     currencyOf(d), plain(card["total"]), plain(card["paid"]), plain(card["left"])}
                             .join(u',');
            }
        } else {
            return error(422, "validation_failed");
        }
        // A span without rows still answers with the header line.
        return FakeAnswer::status(200, (lines.join(u'\n') + u'\n').toUtf8(), {{"content-type", "text/csv; charset=utf-8"}});
    }
    return std::nullopt;
}

}  // namespace mtest
