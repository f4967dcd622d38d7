#include "lib/core/transfer/csv_import.h"

#include "lib/core/transfer/import_values.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace mer {
namespace {

constexpr rt::Micros kImportDayAhead{86'400'000'000LL};

double importRound1(double v) {
    // A value that is already the nearest double to a number of tenths (most
    // amounts and volumes) prints and reads back as itself.
    if (v != 0 && std::abs(v) < 1e12) {
        const double tenths = std::round(v * 10);
        if (tenths / 10 == v) return v;
    }
    return rt::parseReal(QStringView(rt::formatFixed(v, 1))).value_or(v);
}

// The last local day an import takes: a day whose start is more than one
// day after now is in the future. Worked out once per file, since every
// local-time conversion asks the platform for its time zone again.
struct ImportCutoff {
    explicit ImportCutoff(rt::Instant now) : last(rt::localDate(now + kImportDayAhead)) {}
    bool future(const rt::LocalDate& d) const { return d > last; }
    rt::LocalDate last;
};

// A row's cells as views of the text (or of the row's own texts), valid
// while the row is handled.
using ImportCells = std::vector<QStringView>;

QStringView importCell(const ImportCells& row, int column) {
    return column >= 0 && std::size_t(column) < row.size() ? row[std::size_t(column)] : QStringView();
}

std::optional<QString> importNonEmpty(QStringView s) {
    const QStringView t = s.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toString();
}

// --- plain tables ------------------------------------------------------------

enum ImportRole { irDate, irOdo, irLiters, irTotal, irEach, irFull, irNote, irStation, irCategory, irCount };

using ImportWords = std::vector<QString>;

const std::array<ImportWords, irCount>& importRoleWords() {
    static const std::array<ImportWords, irCount> words = {
        ImportWords{"date", "data", "datum", "fecha", "day", "التاريخ", "تاريخ", "اليوم", "بەروار"},
        ImportWords{"odo", "odometer", "mileage", "kilometer", "km", "kilométrage", "العداد", "عداد", "كم",
              "المسافة", "گێژ"},
        ImportWords{"fuel (l", "liter", "litre", "litri", "volume", "quantity", "gallons", "اللترات", "لتر",
              "الكمية", "لیتر"},
        ImportWords{"total cost", "total price", "total", "amount", "cost", "sum", "price", "prix", "importe",
              "المبلغ", "السعر", "الكلفة", "المجموع", "نرخ", "پارە"},
        ImportWords{"price per", "price/l", "price / l", "unit price", "volumeprice", "سعر اللتر"},
        ImportWords{"full", "تفويلة", "مملوء", "پڕ"},
        ImportWords{"note", "notes", "comment", "ملاحظة", "ملاحظات", "تێبینی", "reason", "description", "الوصف"},
        ImportWords{"station", "place", "محطة", "المحطة", "المكان", "gas station", "وێستگە"},
        ImportWords{"category", "type", "service", "expense", "النوع", "الصنف", "جۆر"},
    };
    return words;
}

qsizetype importScore(const QString& lowerCell, const ImportWords& words) {
    qsizetype best = 0;
    for (const QString& w : words) {
        if (w.size() > best && lowerCell.contains(w)) best = w.size();
    }
    return best;
}

using ImportHeading = std::array<int, irCount>;  // column per role, -1 for none

std::optional<ImportHeading> importHeadingOf(const ImportCells& row) {
    // A row with a date in it is data, never a heading: most rows end here.
    for (QStringView c : row) {
        if (importDate(c)) return std::nullopt;
    }
    QStringList lower;
    lower.reserve(qsizetype(row.size()));
    for (QStringView c : row) lower.append(c.toString().toLower());
    ImportHeading h;
    h.fill(-1);
    std::vector<bool> taken(size_t(lower.size()), false);
    const auto& words = importRoleWords();
    for (int role = 0; role < irCount; ++role) {
        qsizetype best = 0;
        int column = -1;
        for (int i = 0; i < lower.size(); ++i) {
            if (taken[size_t(i)] && role != irTotal) continue;
            if (role == irTotal && importScore(lower[i], words[irEach]) > 0) continue;
            const qsizetype s = importScore(lower[i], words[size_t(role)]);
            if (s > best) {
                best = s;
                column = i;
            }
        }
        h[size_t(role)] = column;
        if (column >= 0) taken[size_t(column)] = true;
    }
    if (h[irDate] < 0 || (h[irTotal] < 0 && h[irEach] < 0)) return std::nullopt;
    return h;
}

// A digit as importLatin reads it (Latin, Arabic-Indic or Persian), or -1.
int importDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= 0x0660 && u <= 0x0669) return u - 0x0660;
    if (u >= 0x06F0 && u <= 0x06F9) return u - 0x06F0;
    return -1;
}

bool importDateSeparator(QChar c) { return c == u'/' || c == u'.' || c == u'-' || c.unicode() == 0x066B; }

// True when the cell starts (after blanks) with "d/m/y" whose middle group
// is above 12 ("03/25/2023"): such a file writes its dates month first.
bool monthAbove12(QStringView cell) {
    qsizetype i = 0;
    const qsizetype n = cell.size();
    while (i < n && (cell[i] == u' ' || cell[i] == u'\t')) ++i;
    // Groups of one or two digits, each followed by a separator.
    int middle = 0;
    for (int group = 0; group < 2; ++group) {
        int digits = 0;
        int value = 0;
        while (i < n && digits < 2 && importDigit(cell[i]) >= 0) {
            value = value * 10 + importDigit(cell[i]);
            ++digits;
            ++i;
        }
        if (digits == 0 || i >= n || !importDateSeparator(cell[i])) return false;
        ++i;
        middle = value;
    }
    // At least two digits of a year.
    if (i + 1 >= n || importDigit(cell[i]) < 0 || importDigit(cell[i + 1]) < 0) return false;
    return middle > 12;
}

const std::set<QString>& importFullWords() {
    static const std::set<QString> words = {"1",  "yes", "true", "y",   "full", "نعم",
                                            "إي", "sim", "sí",   "oui", "x"};
    return words;
}

std::optional<qint64> importOdometer(QStringView value, bool miles) {
    const auto odo = importNumber(value);
    if (!odo || !(*odo > 0)) return std::nullopt;
    return rt::roundToInt(miles ? *odo * 1.609344 : *odo);
}

// A plain table read one row at a time. `dayFirst` comes from a look at the
// whole file beforehand.
class TableImport {
public:
    TableImport(rt::Instant now, bool dayFirst) : cutoff(now), dayFirst(dayFirst) {}
    void add(const ImportCells& row);
    std::optional<ImportPreview> finish() {
        if (out.rows.empty()) return std::nullopt;
        return std::move(out);
    }

private:
    const ImportCutoff cutoff;
    const bool dayFirst;
    std::optional<ImportHeading> heading;
    QString section;
    ImportPreview out;
};

void TableImport::add(const ImportCells& row) {
    int filled = 0;
    QStringView only;
    for (QStringView c : row) {
        if (!c.isEmpty()) {
            ++filled;
            only = c;
        }
    }
    if (row.size() == 1 || filled == 1) {
        section = (row.size() == 1 ? row[0] : only).toString().toLower();
        return;
    }
    if (auto h = importHeadingOf(row)) {
        heading = h;
        const int odo = (*h)[irOdo];
        const int lit = (*h)[irLiters];
        if (odo >= 0) {
            const QString t = row[std::size_t(odo)].toString().toLower();
            if (t.contains(u"(mi") || t.contains(u"miles")) out.miles = true;
        }
        if (lit >= 0 && row[std::size_t(lit)].toString().toLower().contains(u"gal")) out.gallons = true;
        return;
    }
    if (!heading) return;
    const ImportHeading& h = *heading;
    auto value = [&](ImportRole r) { return importCell(row, h[size_t(r)]); };

    const auto date = importDate(value(irDate), dayFirst);
    auto liters = importNumber(value(irLiters));
    const auto each = importNumber(value(irEach));
    auto total = importNumber(value(irTotal));
    if (!total && each && liters) total = *each * *liters;
    if (!date || cutoff.future(*date) || !total || *total < 0) {
        ++out.skipped;
        return;
    }
    // A row beyond what a preview holds is only counted.
    if (int(out.rows.size()) >= kImportMaxRows) return;
    if (liters && *liters > 0) {
        liters = importRound1(out.gallons ? *liters * 3.785411784 : *liters);
    } else {
        liters.reset();
    }
    ImportRow r;
    r.day = rt::dayText(*date);
    r.odometerKm = importOdometer(value(irOdo), out.miles);
    r.liters = liters;
    const bool fuel = liters.has_value();
    r.category = fuel ? QStringLiteral("fuel")
                      : importCategory(value(irCategory).toString() + u' ' + section + u' ' + value(irNote).toString());
    r.amount = importRound1(*total);
    if (fuel && !value(irFull).isEmpty()) r.fullTank = importFullWords().count(value(irFull).toString().toLower()) > 0;
    r.note = importNonEmpty(value(irNote));
    if (!r.note && !fuel) r.note = importNonEmpty(value(irCategory));
    if (fuel) r.station = importNonEmpty(value(irStation));
    out.rows.push_back(std::move(r));
}

// --- the fuel-log application's export ---------------------------------------------

// The columns the export's sections are read by: the first heading that
// starts with the name.
enum FuelLogColumn {
    flFormat, flCostTypeId, flName, flData, flFuel, flPrice, flOdo, flFull, flMissed, flNotes, flCity,
    flTemplate, flDate, flCostTitle, flCost, flColumns
};

using FuelLogColumns = std::array<int, flColumns>;

FuelLogColumns fuelLogColumns(const QStringList& heading) {
    static constexpr std::array<const char16_t*, flColumns> names = {
        u"importcsvdateformat", u"costtypeid", u"name", u"data", u"fuel", u"price", u"odo", u"full", u"missed",
        u"notes", u"city", u"istemplate", u"date", u"costtitle", u"cost"};
    FuelLogColumns cols;
    cols.fill(-1);
    for (size_t c = 0; c < names.size(); ++c) {
        const QStringView name(names[c]);
        for (int i = 0; i < heading.size(); ++i)
            if (heading[i].startsWith(name)) {
                cols[c] = i;
                break;
            }
    }
    return cols;
}

// The fuel-log application's export read one row at a time.
class FuelLogImport {
public:
    explicit FuelLogImport(rt::Instant now) : cutoff(now) { cols.fill(-1); }
    void add(const ImportCells& row);
    std::optional<ImportPreview> finish() {
        if (!read && out.skipped == 0) return std::nullopt;
        return std::move(out);
    }

private:
    const ImportCutoff cutoff;
    std::optional<QString> section;
    QStringList heading;
    FuelLogColumns cols;
    std::optional<QString> pattern;
    std::map<QString, QString> costNames;
    bool imperial = false;
    bool read = false;
    ImportPreview out;
};

void FuelLogImport::add(const ImportCells& row) {
    if (!row.empty() && row[0].startsWith(u"##")) {
        QString name = row[0].toString();
        name.remove(u'#');
        section = name.trimmed().toLower();
        heading.clear();
        return;
    }
    if (heading.isEmpty()) {
        for (QStringView c : row) heading.append(c.toString().toLower());
        cols = fuelLogColumns(heading);
        if (section == u"log") {
            out.miles = out.gallons = imperial = false;
            for (const QString& c : heading) {
                if (c.startsWith(u"odo") && c.contains(u"mi")) out.miles = true;
                if (c.startsWith(u"fuel") && c.contains(u"gal")) {
                    out.gallons = true;
                    if (c.contains(u"uk") || c.contains(u"imp")) imperial = true;
                }
            }
        }
        return;
    }
    auto value = [&](FuelLogColumn c) { return importCell(row, cols[size_t(c)]); };
    if (section == u"vehicle") {
        const QStringView p = value(flFormat);
        pattern = p.isEmpty() ? std::nullopt : std::optional<QString>(p.toString());
    } else if (section == u"costcategories") {
        costNames[value(flCostTypeId).toString()] = value(flName).toString();
    } else if (section == u"log") {
        const auto date = importDate(value(flData), true, pattern);
        const auto fuel = importNumber(value(flFuel));
        const auto price = importNumber(value(flPrice));
        if (!date || cutoff.future(*date) || !fuel || !(*fuel > 0)) {
            ++out.skipped;
            return;
        }
        read = true;
        // A row beyond what a preview holds is only counted.
        if (int(out.rows.size()) >= kImportMaxRows) return;
        ImportRow r;
        r.day = rt::dayText(*date);
        r.category = QStringLiteral("fuel");
        r.amount = price.value_or(0);
        r.odometerKm = importOdometer(value(flOdo), out.miles);
        r.liters = importRound1(imperial ? *fuel * 4.54609 : out.gallons ? *fuel * 3.785411784 : *fuel);
        r.fullTank = value(flFull) == u"1" && value(flMissed) != u"1";
        r.note = value(flNotes).isEmpty() ? std::nullopt : std::optional<QString>(value(flNotes).toString());
        r.station = value(flCity).isEmpty() ? std::nullopt : std::optional<QString>(value(flCity).toString());
        out.rows.push_back(std::move(r));
    } else if (section == u"costs") {
        if (value(flTemplate) == u"1") return;
        const auto date = importDate(value(flDate), true, pattern);
        const int exact = int(heading.indexOf(QStringLiteral("cost")));
        const auto cost = importNumber(exact >= 0 ? importCell(row, exact) : value(flCost));
        if (!date || cutoff.future(*date) || !cost || *cost < 0) {
            ++out.skipped;
            return;
        }
        read = true;
        if (int(out.rows.size()) >= kImportMaxRows) return;
        ImportRow r;
        r.day = rt::dayText(*date);
        const QString title = value(flCostTitle).toString();
        const auto known = costNames.find(value(flCostTypeId).toString());
        r.category = importCategory(title + u' ' + (known == costNames.end() ? QString() : known->second));
        r.amount = *cost;
        r.odometerKm = importOdometer(value(flOdo), out.miles);
        QStringList parts;
        if (!title.isEmpty()) parts.append(title);
        if (!value(flNotes).isEmpty()) parts.append(value(flNotes).toString());
        r.note = importNonEmpty(parts.join(QStringLiteral(" — ")));
        out.rows.push_back(std::move(r));
    }
}

// --- reading the text ------------------------------------------------------------

// Walks a CSV text one row at a time, handing over each cell trimmed, as a
// view that stays valid until the next row is asked for. The separator
// (comma, semicolon or tab) is sniffed from the first line with content.
class CsvScanner {
public:
    explicit CsvScanner(QStringView input) : text_(input) {
        if (text_.startsWith(QChar(0xFEFF))) text_ = text_.mid(1);
        qsizetype start = 0;
        while (start <= text_.size()) {
            qsizetype end = text_.indexOf(u'\n', start);
            if (end < 0) end = text_.size();
            const QStringView line = text_.mid(start, end - start);
            if (!line.trimmed().isEmpty() && !line.contains(u"##")) {
                const qsizetype commas = line.count(u',');
                const qsizetype semis = line.count(u';');
                const qsizetype tabs = line.count(u'\t');
                if (semis > commas && semis >= tabs) {
                    sep_ = u';';
                } else if (tabs > commas && tabs > semis) {
                    sep_ = u'\t';
                }
                break;
            }
            start = end + 1;
        }
    }

    // Hands every cell of the next row to `cell` and then returns true;
    // false once the text has ended. A row may be all empty cells.
    template <typename OnCell>
    bool row(OnCell&& cell) {
        if (done_) return false;
        joined_.clear();
        // A cell is gathered as slices of the text; most cells are one slice
        // and are never copied here; the others are joined in a text of the
        // row's own.
        QStringView firstPart;
        int parts = 0;
        bool quoted = false;
        auto add = [&](QStringView part) {
            if (part.isEmpty()) return;
            if (parts == 0) {
                firstPart = part;
            } else {
                if (parts == 1) joined_.push_back(firstPart.toString());
                joined_.back().append(part);
            }
            ++parts;
        };
        auto endCell = [&] {
            cell(parts == 0 ? QStringView() : parts == 1 ? firstPart.trimmed() : QStringView(joined_.back()).trimmed());
            parts = 0;
        };
        const QStringView text = text_;
        const qsizetype n = text.size();
        qsizetype i = pos_;
        while (i < n) {
            if (quoted) {
                // Up to the next quote; a doubled quote is one quote.
                const qsizetype q = text.indexOf(u'"', i);
                if (q < 0) {
                    add(text.mid(i));
                    break;
                }
                add(text.mid(i, q - i));
                if (q + 1 < n && text[q + 1] == u'"') {
                    add(text.mid(q, 1));
                    i = q + 2;
                } else {
                    quoted = false;
                    i = q + 1;
                }
                continue;
            }
            qsizetype j = i;
            while (j < n) {
                const QChar c = text[j];
                if (c == u'"' || c == sep_ || c == u'\r' || c == u'\n') break;
                ++j;
            }
            add(text.mid(i, j - i));
            if (j >= n) break;
            const QChar c = text[j];
            if (c == u'"') {
                quoted = true;  // a quote may open anywhere in a cell
            } else if (c == sep_) {
                endCell();
            } else if (c == u'\r' && j + 1 < n && text[j + 1] == u'\n') {
                // the line feed ends the row
            } else {
                endCell();
                pos_ = j + 1;
                return true;
            }
            i = j + 1;
        }
        endCell();
        done_ = true;
        return true;
    }

private:
    QStringView text_;
    QChar sep_ = u',';
    qsizetype pos_ = 0;
    bool done_ = false;
    std::vector<QString> joined_;  // the row's cells of several slices (their texts stay put as the list grows)
};

// "##Log" in any case, spaces anywhere.
bool importLogMark(QStringView cell) {
    static constexpr char16_t kMark[] = u"##log";
    qsizetype at = 0;
    for (QChar c : cell) {
        if (c == u' ') continue;
        if (at >= 5 || c.toLower() != QChar(kMark[at])) return false;
        ++at;
    }
    return at == 5;
}

// Rows handed over at a time: the rows of a file are never all held at once.
constexpr std::size_t kImportChunkRows = 1024;

}  // namespace

std::optional<QString> importText(const QByteArray& bytes) {
    if (bytes.size() > kImportMaxBytes) return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const bool little = b[0] == 0xFF;
        QString out;
        out.reserve((n - 2) / 2);
        for (qsizetype i = 2; i + 1 < n; i += 2) {
            const char16_t u = little ? char16_t(b[i] | (b[i + 1] << 8)) : char16_t((b[i] << 8) | b[i + 1]);
            out.append(QChar(u));
        }
        return out;
    }
    // Qt's decoder replaces malformed sequences and keeps a UTF-8 mark only
    // when told to.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return QString(decode(bytes));
}

void readCsv(QStringView text, std::size_t chunkRows, const std::function<void(std::vector<QStringList>& rows)>& take) {
    chunkRows = std::max<std::size_t>(1, chunkRows);
    CsvScanner scan(text);
    std::vector<QStringList> rows;
    rows.reserve(chunkRows);
    QStringList row;
    qsizetype width = 0;  // the widest row so far: room for the next one
    bool any = false;
    auto cell = [&](QStringView c) {
        if (!c.isEmpty()) any = true;
        row.append(c.toString());
    };
    while (scan.row(cell)) {
        width = std::max(width, row.size());
        if (any) rows.push_back(std::move(row));
        row = QStringList();
        row.reserve(width);
        any = false;
        if (rows.size() >= chunkRows) {
            take(rows);
            rows.clear();
        }
    }
    if (!rows.empty()) take(rows);
}

std::vector<QStringList> parseCsv(const QString& input) {
    std::vector<QStringList> out;
    readCsv(input, kImportChunkRows, [&](std::vector<QStringList>& rows) {
        for (QStringList& r : rows) out.push_back(std::move(r));
    });
    return out;
}

std::optional<ImportPreview> readImport(const QString& text, rt::Instant now) {
    // The rows are read one at a time, each handed over as views of its
    // cells, as a table of day-first dates, while the cells are looked at
    // for what changes how the whole file is read: a row that starts with
    // the fuel-log application's "##Log" mark, or a date written month first
    // anywhere. Either found, the file is read again as it is written; most
    // files are read once.
    bool fuelLog = false;
    bool monthFirst = false;
    auto readAll = [&](auto& reader, bool first) {
        CsvScanner scan(text);
        ImportCells row;
        bool any = false;
        auto cell = [&](QStringView c) {
            if (!c.isEmpty()) {
                any = true;
                if (first && !monthFirst && monthAbove12(c)) monthFirst = true;
            }
            row.push_back(c);
        };
        while (scan.row(cell)) {
            if (first && !row.empty() && importLogMark(row.front())) {
                fuelLog = true;
                return;
            }
            // A day-first reading known to be wrong takes no more rows.
            if (any && !(first && monthFirst)) reader.add(row);
            row.clear();
            any = false;
        }
    };
    TableImport dayFirst(now, true);
    readAll(dayFirst, true);
    if (fuelLog) {
        FuelLogImport reader(now);
        readAll(reader, false);
        return reader.finish();
    }
    if (!monthFirst) return dayFirst.finish();
    TableImport reader(now, false);
    readAll(reader, false);
    return reader.finish();
}

std::vector<ImportRow> dinarAmounts(std::vector<ImportRow> rows) {
    for (ImportRow& r : rows) {
        if (r.amount > 0 && r.amount < 250) r.amount = rt::roundHalfAway(r.amount * 1000);
    }
    return rows;
}

namespace {
QString importDedupeKey(QStringView day, const QString& category, double amount, std::optional<double> liters) {
    return day.left(10).toString() + u'|' + category + u'|' + rt::formatFixed(amount, 1) + u'|' +
           rt::formatFixed(liters.value_or(0), 1);
}
}  // namespace

std::vector<ImportRow> newRows(const std::vector<ImportRow>& rows, const std::vector<KnownExpense>& existing) {
    std::set<QString> keys;
    for (const KnownExpense& e : existing) keys.insert(importDedupeKey(e.spentOn, e.category, e.amount, e.liters));
    std::vector<ImportRow> out;
    for (const ImportRow& r : rows) {
        if (keys.insert(importDedupeKey(r.day, r.category, r.amount, r.liters)).second) out.push_back(r);
    }
    return out;
}

}  // namespace mer
