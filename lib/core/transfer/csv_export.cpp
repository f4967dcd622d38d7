/*
 * Flattens five kinds of car log record into rows of nine cells, sorts them by date and writes
 * them as comma-separated text. exportCsv pairs each row with its date text as the sort key, so
 * the order never depends on the printed cells. Headings and values both pass through
 * carLogCsvCell, which alone decides on apostrophes and quotes; the separators and line ends are
 * added outside it.
 */
#include "lib/core/transfer/csv_export.h"

#include "runtime/time.h"

#include <algorithm>
#include <array>
#include <utility>

namespace mer {
namespace {

using ExportCells = std::array<CsvValue, 9>;
using ExportRow = std::pair<QString, ExportCells>;

CsvValue cellText(const std::optional<QString>& s) {
    if (!s) return {};
    return *s;
}

CsvValue cellNum(const std::optional<Num>& n) {
    if (!n) return {};
    return *n;
}

CsvValue cellWhole(const std::optional<qint64>& n) {
    if (!n) return {};
    return Num(*n);
}

QString fineDay(rt::Instant t) { return rt::localDay(t); }
void appendExportLine(QString& out, const ExportCells& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out.append(u',');
        out.append(carLogCsvCell(cells[i]));
    }
    out.append(u"\r\n");
}

}  // namespace

// The order of steps matters: breaks are flattened, then the apostrophe goes in front, then quotes
// go around the whole. So =A1,B1 becomes "'=A1,B1" with the apostrophe inside the quotes. A cell
// holding nothing gives an empty text.
QString carLogCsvCell(const CsvValue& value) {
    QString s;
    bool isText = false;
    if (const auto* t = std::get_if<QString>(&value)) {
        isText = true;
        s.reserve(t->size());
        bool inBreak = false;
        for (QChar c : *t) {
            if (c == u'\r' || c == u'\n') {
                // A run of breaks gives a single blank, so a CR LF pair or several empty lines do
                // not widen the text.
                if (!inBreak) s.append(u' ');
                inBreak = true;
            } else {
                s.append(c);
                inBreak = false;
            }
        }
    } else if (const auto* n = std::get_if<Num>(&value)) {
        s = n->toString();
    }
    if (isText) {
        // Spreadsheet programs skip leading blanks before reading a formula:
        // the cell is judged by its first character that is not a blank.
        qsizetype i = 0;
        while (i < s.size() && s[i] == u' ') ++i;
        const QChar first = i < s.size() ? s[i] : QChar();
        // Only texts are marked: the number -5 stays -5, while the text -5 becomes '-5. An empty
        // or all-blank text has a null first character and matches none of these.
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t') s.prepend(u'\'');
    }
    if (s.contains(u'"') || s.contains(u',')) {
        // Inner quotes are doubled before the outer pair is added, or the outer pair would be
        // doubled too. The text 5" hose becomes "5"" hose".
        s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        s = u'"' + s + u'"';
    }
    return s;
}

// The nine cells are date, kind, description, amount, currency, odometer, quantity, place and
// note; headings must follow that order, as their number is not checked here.
QString exportCsv(const CarLogForCsv& log, const QStringList& headings, const CsvLabel& kindWord,
                  const CsvLabel& expenseCategory, const CsvLabel& partCategory) {
    std::vector<ExportRow> rows;
    rows.reserve(log.expenses.size() + log.records.size() + log.parts.size() + log.fines.size() +
                 log.workDays.size());
    for (const CsvExpense& e : log.expenses) {
        if (e.simulated) continue;
        rows.push_back({e.spentOn,
                        {e.spentOn, kindWord(QStringLiteral("expense")), expenseCategory(e.category), e.amount,
                         e.currency, cellWhole(e.odometerKm), e.liters ? cellNum(e.liters) : cellNum(e.kwh), cellText(e.station),
                         cellText(e.note)}});
    }
    for (const CsvServiceRecord& r : log.records) {
        if (r.simulated || r.deleted) continue;
        rows.push_back({r.performedOn,
                        {r.performedOn, kindWord(QStringLiteral("service")),
                         partCategory(r.category) + QStringLiteral(" — ") + r.title, cellNum(r.totalAmount),
                         cellText(r.currency), cellWhole(r.odometerKm), {}, {}, cellText(r.notes)}});
    }
    for (const CsvPart& p : log.parts) {
        QStringList what;
        // The category "other" is left out, so such a part shows just its name and brand, and an
        // empty cell when it has neither.
        if (p.category != u"other") what.append(partCategory(p.category));
        if (p.name) what.append(*p.name);
        if (p.brand) what.append(*p.brand);
        rows.push_back({p.fittedOn,
                        {p.fittedOn, kindWord(QStringLiteral("part")), what.join(QStringLiteral(" — ")),
                         cellNum(p.price), cellText(p.currency), cellWhole(p.fittedKm), {}, cellText(p.shop), cellText(p.note)}});
    }
    for (const CsvFine& f : log.fines) {
        const QString day = fineDay(f.from);
        rows.push_back({day,
                        {day, kindWord(QStringLiteral("fine")), f.what, f.paidAmount ? *f.paidAmount : f.amount,
                         f.currency, {}, {}, cellText(f.place), cellText(f.note)}});
    }
    for (const CsvWorkDay& w : log.workDays) {
        rows.push_back({w.day,
                        {w.day, kindWord(QStringLiteral("work")), cellText(w.app), w.income, w.currency,
                         cellWhole(w.endKm), {}, {}, cellText(w.note)}});
    }
    // Dates are compared as text, which gives date order for fixed-width, year-first dates. The
    // stable sort keeps rows of one day in the order added: expenses, services, parts, fines,
    // work.
    std::stable_sort(rows.begin(), rows.end(), [](const ExportRow& a, const ExportRow& b) { return a.first < b.first; });

    QString out;
    out.append(QChar(0xFEFF));
    for (qsizetype i = 0; i < headings.size(); ++i) {
        if (i > 0) out.append(u',');
        out.append(carLogCsvCell(headings[i]));
    }
    out.append(u"\r\n");
    for (const ExportRow& r : rows) appendExportLine(out, r.second);
    return out;
}

}  // namespace mer
