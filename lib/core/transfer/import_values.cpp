/*
 * Turns loosely written cells into numbers, dates and category codes, keeping no state between
 * calls. Number and date text passes character by character through importLatinChar, so the later
 * tests need to know only ASCII digits and separators. importNumber filters the characters,
 * settles what each separator means from its position and count, and hands the plain form to
 * rt::parseReal. importDate gathers runs of digits and assigns them to year, month and day, while
 * importCategory is an ordered word search.
 */
#include "lib/core/transfer/import_values.h"

#include "runtime/numbers.h"

#include <QVarLengthArray>
#include <array>
#include <vector>

namespace mer {

namespace import_values_detail {

// The character as importLatin writes it.
inline QChar importLatinChar(QChar c) {
    const char16_t u = c.unicode();
    // Each script's ten digits are consecutive, so the offset from its zero carries over: U+0665
    // is 5 past U+0660 and becomes "5".
    if (u >= 0x0660 && u <= 0x0669) return QChar(u'0' + (u - 0x0660));
    if (u >= 0x06F0 && u <= 0x06F9) return QChar(u'0' + (u - 0x06F0));
    if (u == 0x066B) return QChar(u'.');
    if (u == 0x066C) return QChar(u',');
    return c;
}

}  // namespace import_values_detail

using import_values_detail::importLatinChar;

QString importLatin(QStringView text) {
    // One character in gives exactly one out, so the buffer is sized up front and left unfilled; a
    // mapping that changed the length would break the loop.
    QString out(text.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (QChar c : text) *to++ = importLatinChar(c);
    return out;
}

std::optional<double> importNumber(QStringView text) {
    // Worked out on the stack: the cells of every row of a file come here.
    QVarLengthArray<char16_t, 64> s;
    bool digit = false;
    for (QChar raw : text) {
        const char16_t u = importLatinChar(raw).unicode();
        if (u >= u'0' && u <= u'9') {
            digit = true;
            s.push_back(u);
        } else if (u == u'.' || u == u',' || u == u'-') {
            s.push_back(u);
        }
    }
    // Abbreviations can leave stray separators at the ends: "Rs. 500" is filtered to ".500" and
    // has to become "500", not a half.
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && (s[from] == u'.' || s[from] == u',')) ++from;
    while (to > from && (s[to - 1] == u'.' || s[to - 1] == u',')) --to;
    if (from == to || !digit) return std::nullopt;
    const QStringView kept(s.data() + from, to - from);

    // What each separator becomes: itself, a point, or nothing (0).
    char16_t dot = u'.';
    char16_t comma = u',';
    qsizetype lastDot = -1, lastComma = -1, dots = 0, commas = 0;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (kept[i] == u'.') {
            lastDot = i;
            ++dots;
        } else if (kept[i] == u',') {
            lastComma = i;
            ++commas;
        }
    }
    // With both kinds present the later one is the decimal mark: "1.234,56" loses its dot and its
    // comma becomes a point, giving 1234.56.
    if (lastDot >= 0 && lastComma >= 0) {
        if (lastDot > lastComma) {
            comma = 0;
        } else {
            dot = 0;
            comma = u'.';
        }
    } else if (lastComma >= 0) {
        // A lone comma with at most two characters after it is a decimal mark, so "12,5" gives
        // 12.5, while "25,000" and "1,234,567" lose their commas. A single dot gets no such test:
        // "1.234" stays 1.234, but "1.234.567" becomes 1234567.
        comma = commas == 1 && kept.size() - lastComma - 1 <= 2 ? u'.' : 0;
    } else if (dots > 1) {
        dot = 0;
    }
    QVarLengthArray<char16_t, 64> plain;
    for (const QChar q : kept) {
        const char16_t u = q.unicode();
        const char16_t c = u == u'.' ? dot : u == u',' ? comma : u;
        if (c) plain.push_back(c);
    }
    const QStringView number(plain.data(), plain.size());
    // Only digits, at most one point and minus signs are left; a minus sign
    // anywhere but in front makes the text unreadable.
    if (number.lastIndexOf(u'-') > 0) return std::nullopt;
    if (number == u"-" || number == u"-.") return std::nullopt;
    return rt::parseReal(number);
}

std::optional<rt::LocalDate> importDate(QStringView text, bool dayFirst,
                                        const std::optional<QString>& pattern) {
    struct Run {
        qsizetype len = 0;
        long long value = 0;
    };
    QVarLengthArray<Run, 8> runs;
    Run cur;
    bool in = false;
    for (QChar raw : text) {
        const char16_t u = importLatinChar(raw).unicode();
        if (u >= u'0' && u <= u'9') {
            in = true;
            ++cur.len;
            // Long runs saturate: they can be no valid field anyway.
            if (cur.value < 1'000'000'000) cur.value = cur.value * 10 + (u - u'0');
        } else if (in) {
            runs.push_back(cur);
            cur = {};
            in = false;
        }
    }
    // A run that reaches the end of the text has no following character to close it.
    if (in) runs.push_back(cur);
    // Runs after the third are ignored, which is how the time in "2024-03-05 10:30" is passed
    // over.
    if (runs.size() < 3) return std::nullopt;

    long long year = 0;
    long long month = 0;
    long long day = 0;
    if (runs[0].len == 4) {
        year = runs[0].value;
        month = runs[1].value;
        day = runs[2].value;
    } else {
        bool monthFirst = !dayFirst;
        if (pattern && !pattern->isEmpty()) {
            const QString p = pattern->toLower();
            // The pattern is lower-cased first, so "MM/dd/yyyy" has its "m" at 0 and its "d" at 3
            // and reads as month-first, whatever dayFirst says.
            const qsizetype m = p.indexOf(u'm');
            const qsizetype d = p.indexOf(u'd');
            monthFirst = m >= 0 && (d < 0 || m < d);
            // A pattern without "d" is day-first.
            if (d < 0) monthFirst = false;
        }
        if (monthFirst) {
            month = runs[0].value;
            day = runs[1].value;
        } else {
            day = runs[0].value;
            month = runs[1].value;
        }
        year = runs[2].value;
        if (runs[2].len == 2) year += 2000;
    }
    // The month has to be known good before daysInMonth is asked, and the range checks also keep
    // the narrowing to int lossless.
    if (year < 1980 || year > 2100 || month < 1 || month > 12 || day < 1) return std::nullopt;
    if (day > rt::daysInMonth(int(year), int(month))) return std::nullopt;
    return rt::LocalDate{int(year), int(month), int(day)};
}

QString importCategory(QStringView text) {
    struct Row {
        const char16_t* category;
        std::array<const char16_t*, 6> words;
    };
    // Row order matters, as the first row with a matching word wins: "Parking fine" gives
    // "parking". Words match anywhere in the text and must be lower case here, because the text is
    // lower-cased. Unfilled slots are null and skipped.
    static const Row rows[] = {
        {u"insurance", {u"insur", u"تأمين", u"assur", u"seguro"}},
        {u"registration", {u"tax", u"registr", u"licen", u"سنوية", u"رسوم"}},
        {u"wash", {u"wash", u"غسل", u"lavage", u"lavado"}},
        {u"tires", {u"tire", u"tyre", u"تاير", u"إطار", u"pneu", u"neum"}},
        {u"parking", {u"park", u"موقف", u"كراج", u"estacion"}},
        {u"fine", {u"fine", u"ticket", u"غرامة", u"مخالفة", u"amende", u"multa"}},
        {u"accessories", {u"accessor", u"اكسسوار"}},
        {u"charging", {u"charging", u"شحن", u"kwh"}},
    };
    const QString lower = text.toString().toLower();
    for (const Row& row : rows) {
        for (const char16_t* w : row.words) {
            if (w && lower.contains(QStringView(w))) return QString::fromUtf16(row.category);
        }
    }
    return QStringLiteral("other");
}

}  // namespace mer
