/*
 * Rewrites CSV text so that cells a spreadsheet would take for formulas become plain text, and
 * reads the answer to a stock import. The rewrite is one pass over the text: a cell is decoded,
 * tested by formulaLike, then either copied from the input as it stood or written anew by
 * cellText. The import answer is read leniently, with bad rows passed over.
 */
#include "lib/core/desk/stock_file.h"

#include "lib/core/base/json_read.h"

#include <QRegularExpression>

namespace mer {
namespace stock_file_impl {

bool plainNumberCell(const QString& cell) {
    // One optional sign, digits, and at most one point or comma with digits after it: "-5" and
    // "+2.5" match, "-5+3" and "-.5" do not.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+([.,][0-9]+)?$"));
    return number.match(cell).hasMatch();
}

bool formulaLike(const QString& cell) {
    // front() needs a non-empty string, so an empty cell is answered first.
    if (cell.isEmpty()) return false;
    const QChar c = cell.front();
    const bool risky = c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
    return risky && !plainNumberCell(cell);
}

// One cell written back: quoted when it holds a separator, a quote or a line end.
QString cellText(const QString& value, bool quoted) {
    // A cell that came quoted stays quoted. The semicolon counts because the scan in
    // spreadsheetSafeCsv ends an unquoted cell there too.
    const bool needQuotes = quoted || value.contains(u',') || value.contains(u'"') || value.contains(u'\n') ||
                            value.contains(u'\r') || value.contains(u';');
    if (!needQuotes) return value;
    QString q = value;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

}  // namespace stock_file_impl

using namespace stock_file_impl;

QString spreadsheetSafeCsv(const QString& csv) {
    QString out;
    out.reserve(csv.size() + 16);
    qsizetype i = 0;
    const qsizetype n = csv.size();
    while (i <= n) {
        // One cell, starting at i.
        QString value;
        bool quoted = false;
        const qsizetype start = i;
        if (i < n && csv[i] == u'"') {
            quoted = true;
            ++i;
            while (i < n) {
                if (csv[i] == u'"') {
                    // A doubled quote stands for one quote inside the cell; a single one closes
                    // it.
                    if (i + 1 < n && csv[i + 1] == u'"') {
                        value += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += csv[i++];
            }
            // Anything after the closing quote up to the separator belongs to the cell.
            while (i < n && csv[i] != u',' && csv[i] != u';' && csv[i] != u'\n' && csv[i] != u'\r') value += csv[i++];
        } else {
            while (i < n && csv[i] != u',' && csv[i] != u';' && csv[i] != u'\n' && csv[i] != u'\r') value += csv[i++];
        }
        // The test sees the decoded value, so a quoted "=1+2" is caught and becomes "'=1+2" with
        // its quotes kept. Other cells are copied from the raw input, doubled quotes included.
        if (formulaLike(value))
            out += cellText(u'\'' + value, quoted);
        else
            out += csv.mid(start, i - start);
        if (i >= n) break;
        // The separator or line end after the cell, as it stands.
        if (csv[i] == u'\r' && i + 1 < n && csv[i + 1] == u'\n') {
            out += QStringLiteral("\r\n");
            i += 2;
        } else {
            out += csv[i++];
        }
        // After a final separator or line end there is only an empty cell, which has nothing to
        // copy.
        if (i == n) break;
    }
    return out;
}

StockImport StockImport::of(const rt::Json& json) {
    StockImport out;
    // The count is taken as the answer gives it; rows skipped below do not change it.
    out.imported = jTruncated(jField(json, "imported")).value_or(0);
    const rt::Json& refused = jField(json, "refused");
    if (refused.is_array())
        for (const rt::Json& r : refused) {
            if (!r.is_object()) continue;
            const auto line = jTruncated(jField(r, "line"));
            const auto why = jStr(r, "why");
            if (!line || *line < 1 || !why) continue;
            out.refused.push_back({*line, *why});
        }
    return out;
}

}  // namespace mer
