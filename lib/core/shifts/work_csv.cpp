/*
 * Builds the text of a comma-separated spreadsheet from shifts. workCsv walks the shifts, sorts a
 * copy of each one's items by time and hands the cells to appendWorkRow, which puts each through
 * workCsvCell before joining them. Cost amounts turn negative on the way, and readsAsDecimal keeps
 * such numbers from being marked as text.
 */
#include "lib/core/shifts/work_csv.h"

#include "runtime/time.h"

#include <algorithm>

namespace mer {

// An index moves over sign, digits and fraction, and the text passes when the index reaches the
// end. A point needs digits on both sides, so "5." and ".5" fail.
bool readsAsDecimal(QStringView s) {
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i;
        return i > from;
    };
    if (!digits()) return false;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        if (!digits()) return false;
    }
    return i == s.size();
}

QString workCsvCell(const QString& value) {
    QString s = value;
    if (!s.isEmpty()) {
        const QChar c = s[0];
        const bool risky = c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
        if (risky && !readsAsDecimal(s)) s.prepend(u'\'');
    }
    // A lone carriage return ends a row in spreadsheet programs as a line
    // feed does, so it is quoted too.
    if (s.contains(u'"') || s.contains(u',') || s.contains(u'\n') || s.contains(u'\r')) {
        // Inner quotes are doubled before the outer pair goes on, or that pair would be doubled as
        // well: a"b becomes "a""b".
        s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        s = u'"' + s + u'"';
    }
    return s;
}

namespace {

QString negatedAmount(const Num& n) {
    if (n.isWhole()) return Num(-n.toWhole()).toString();
    return Num(-n.toDouble()).toString();
}

void appendWorkRow(QString& out, const QStringList& cells) {
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0) out.append(u',');
        out.append(workCsvCell(cells[i]));
    }
    out.append(u"\r\n");
}

}  // namespace

QString workCsv(const std::vector<Shift>& shifts, const QStringList& headings,
                const std::function<QString(const QString& kind)>& kindLabel) {
    QString out;
    out.append(QChar(0xFEFF));
    appendWorkRow(out, headings);
    for (const Shift& shift : shifts) {
        // The shifts are const, so a copy is sorted; the stable sort leaves items of the same
        // moment in their stored order.
        std::vector<WorkItem> items = shift.items;
        std::stable_sort(items.begin(), items.end(),
                         [](const WorkItem& a, const WorkItem& b) { return a.at < b.at; });
        const QString day = shift.day();
        for (const WorkItem& item : items) {
            const rt::DateTimeParts t = rt::localParts(item.at);
            const bool income = item.income();
            // A cost of 20000 goes out as -20000 with an empty pay cell. The item's own app wins
            // over the shift's.
            appendWorkRow(out, {day, QString::asprintf("%02d:%02d", t.hour, t.minute), kindLabel(item.kind),
                            income ? item.amount.toString() : negatedAmount(item.amount),
                            item.commission ? item.commission->toString() : QString(), shift.currency,
                            income ? item.pay : QString(), item.app.value_or(shift.app.value_or(QString())),
                            item.note.value_or(QString())});
        }
    }
    return out;
}

}  // namespace mer
