/*
 * Turns numbers, amounts, instants and day texts into the words a screen shows in one of the app's
 * languages. The functions that take a build context only look up its language and pass it to
 * their twins that take a language code, so the formatting itself needs no screen. Figures meet in
 * decimalText and integerText, which get their separators and minus sign from symbolsOf; dates
 * meet in fmtCalendarDay, after an instant or a text has been reduced to a calendar day. The month
 * names, text tables, delegate and formatter are function-local statics, built on first use and
 * shared afterwards.
 */
#include "lib/ui/kit/format.h"

#include "lib/core/base/latin_digits.h"
#include "lib/core/base/typed_number.h"

#include "lib/l10n/languages.h"
#include "runtime/numbers.h"
#include "toolkit/localizations.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace mer {
namespace {

// Invisible direction controls: U+2066 opens a left-to-right run, U+2068 one whose direction comes
// from its first strong character, and U+2069 closes either. U+200E is a mark that stands alone
// and needs no closing.
constexpr char16_t kLri = 0x2066;
constexpr char16_t kFsi = 0x2068;
constexpr char16_t kPdi = 0x2069;
constexpr char16_t kLrm = 0x200E;
constexpr char16_t kNarrowNbsp = 0x202F;

// January comes first, so callers index with month - 1 and must bring the month into 1 to 12
// beforehand; the array access is unchecked.
const std::array<QString, 12>& kurdishMonths() {
    static const std::array<QString, 12> k = {
        QStringLiteral(u"کانوونی دووەم"), QStringLiteral(u"شوبات"),       QStringLiteral(u"ئازار"),
        QStringLiteral(u"نیسان"),        QStringLiteral(u"ئایار"),       QStringLiteral(u"حوزەیران"),
        QStringLiteral(u"تەممووز"),      QStringLiteral(u"ئاب"),         QStringLiteral(u"ئەیلوول"),
        QStringLiteral(u"تشرینی یەکەم"), QStringLiteral(u"تشرینی دووەم"), QStringLiteral(u"کانوونی یەکەم")};
    return k;
}

// The Iraqi month names, used for full and short months alike.
const std::array<QString, 12>& iraqiMonths() {
    static const std::array<QString, 12> k = {
        QStringLiteral(u"كانون الثاني"), QStringLiteral(u"شباط"),        QStringLiteral(u"آذار"),
        QStringLiteral(u"نيسان"),        QStringLiteral(u"أيار"),        QStringLiteral(u"حزيران"),
        QStringLiteral(u"تموز"),         QStringLiteral(u"آب"),          QStringLiteral(u"أيلول"),
        QStringLiteral(u"تشرين الأول"),  QStringLiteral(u"تشرين الثاني"), QStringLiteral(u"كانون الأول")};
    return k;
}

// The locale whose month names serve a language (en for anything but es and fr).
QLocale monthLocale(const QString& lang) {
    // The locale is named outright instead of taken from the system, so month names follow the
    // app's language and not the computer's. Arabic and Kurdish are answered from the arrays above
    // before this is reached.
    if (lang == u"es") return QLocale(QLocale::Spanish, QLocale::Spain);
    if (lang == u"fr") return QLocale(QLocale::French, QLocale::France);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

struct Symbols {
    QString decimal;
    QString group;
    QString minus;
};

// The decimal symbols of the number locale of a language; Kurdish (and any
// language without its own entry) uses English.
Symbols symbolsOf(const QString& lang) {
    const QString& minus = minusSign();
    if (lang == u"es") return {QStringLiteral(","), QStringLiteral("."), minus};
    if (lang == u"fr") return {QStringLiteral(","), QString(QChar(kNarrowNbsp)), minus};
    // The Arabic minus is two characters long, so code that looks for it must compare with the
    // whole string, as fmtSignedIn does with startsWith.
    if (lang == u"ar") return {QStringLiteral("."), QStringLiteral(","), QChar(kLrm) + minus};
    return {QStringLiteral("."), QStringLiteral(","), minus};
}

// Expects bare digits: a sign or a decimal point would be counted as a digit and shift the groups.
// A separator goes in wherever the number of digits left is a multiple of three, so "1234567" gets
// one before the 2 (six left) and one before the 5 (three left): "1,234,567". The check i > 0
// keeps "123" from starting with a separator.
QString groupDigits(QStringView digits, const QString& group) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3 * group.size());
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += group;
        out += digits[i];
    }
    return out;
}

// "#,##0" followed by `minDecimals` to `maxDecimals` fraction digits
// (trailing zeros dropped), rounding halves away from zero; no minus sign on
// a result of zero.
QString decimalText(double number, NumberForm form, const Symbols& sym) {
    // NaN and infinity have no digits to split or group, so they are answered before the
    // fixed-point text is made.
    if (std::isnan(number)) return QStringLiteral("NaN");
    if (std::isinf(number)) return (number < 0 ? sym.minus : QString()) + QChar(0x221E);
    // The upper bound is settled first because std::clamp needs its low limit not to exceed its
    // high one. A form asking for at least 5 and at most 2 decimals therefore prints 2.
    const int most = std::clamp(form.maxDecimals, 0, 15);
    const int least = std::clamp(form.minDecimals, 0, most);
    QString fixed = rt::formatFixed(number, most);
    bool negative = false;
    if (fixed.startsWith(u'-')) {
        negative = true;
        fixed.remove(0, 1);
    }
    // `whole` and `frac` are views into `fixed`, so the sign has to be removed before they are
    // taken and `fixed` must stay untouched while they are in use. 1250.5 at three decimals is
    // "1250.500": `whole` is "1250", `frac` is cut from "500" to "5", and the result is "1,250.5".
    const qsizetype point = fixed.indexOf(u'.');
    QStringView whole = point < 0 ? QStringView(fixed) : QStringView(fixed).left(point);
    QStringView frac = point < 0 ? QStringView() : QStringView(fixed).mid(point + 1);
    while (frac.size() > least && frac.back() == u'0') frac.chop(1);
    // The sign is judged on the rounded digits, not on the number: -0.0004 at three decimals gives
    // "0.000" here and prints as "0".
    if (negative && std::all_of(fixed.begin(), fixed.end(), [](QChar c) { return c == u'0' || c == u'.'; })) negative = false;
    QString out = negative ? sym.minus : QString();
    out += form.grouped ? groupDigits(whole, sym.group) : whole.toString();
    if (!frac.isEmpty()) {
        out += sym.decimal;
        out += frac;
    }
    return out;
}

// The digits are cut from the printed text instead of negating the number, because the lowest
// qint64 has no positive counterpart. maxDecimals plays no part for a whole number; minDecimals of
// 2 turns 5 into "5.00".
QString integerText(qint64 number, NumberForm form, const Symbols& sym) {
    const QString digits = QString::number(number);
    const QStringView magnitude = number < 0 ? QStringView(digits).mid(1) : QStringView(digits);
    QString out = number < 0 ? sym.minus : QString();
    out += form.grouped ? groupDigits(magnitude, sym.group) : magnitude.toString();
    if (form.minDecimals > 0) out += sym.decimal + QString(form.minDecimals, u'0');
    return out;
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); }

// The time of day by the language's clock.
QString timeText(const QString& lang, int hour, int minute) {
    const QString mm = twoDigits(minute);
    // Hours 0 and 12 both read 12 on a twelve-hour clock, and 13 reads 1; the AM or PM choice
    // below still uses the full hour.
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    if (lang == u"en")
        return QString::number(h12) + u':' + mm + QChar(kNarrowNbsp) +
               (hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    if (lang == u"ar")
        return QString::number(h12) + u':' + mm + u' ' + (hour < 12 ? QStringLiteral(u"ص") : QStringLiteral(u"م"));
    // Spanish leaves the hour unpadded, "9:05", where the last line gives "09:05".
    if (lang == u"es") return QString::number(hour) + u':' + mm;
    return twoDigits(hour) + u':' + mm;  // ckb (English 24-hour), fr
}

// The tables stand in the order of appLanguages(), so a language's position there is also its
// table's index. An unknown code falls back to English, which relies on "en" being in that list.
// The tables live until the program ends, so the returned reference may be kept.
const AppLocalizations& tableFor(const QString& lang) {
    static const std::vector<std::unique_ptr<AppLocalizations>> tables = [] {
        std::vector<std::unique_ptr<AppLocalizations>> out;
        for (const QString& code : appLanguages()) out.push_back(lookupAppLocalizations(QStringView(code)));
        return out;
    }();
    const qsizetype i = appLanguages().indexOf(lang);
    return *tables[std::size_t(i < 0 ? appLanguages().indexOf(u"en") : i)];
}

// Looks for a zone mark only from the "T" on, or from the eleventh character when there is none,
// because the hyphens of the date would otherwise pass for an offset. "2024-03-05" has nothing
// left to search and gives false; "2024-03-05T10:00+03:00" gives true.
bool hasZone(QStringView text) {
    const qsizetype t = text.indexOf(u'T', 0, Qt::CaseInsensitive);
    const qsizetype from = t >= 0 ? t : (text.size() > 10 ? 10 : text.size());
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i] == u'Z' || text[i] == u'z' || text[i] == u'+' || text[i] == u'-') return true;
    return false;
}

}  // namespace

// --- context -------------------------------------------------------------------

const AppLocalizations& L10nX::l(tk::BuildContext& context) {
    if (const auto* table = tk::Localizations::of<AppLocalizations>(context)) return *table;
    return tableFor(lang(context));
}

QString L10nX::lang(tk::BuildContext& context) {
    return L10nLocale::parse(tk::Localizations::localeOf(context).languageCode).languageCode;
}

tk::DelegatePtr appLocalizationsDelegate() {
    // Both callbacks put the locale through the same parse, so the code that is checked for
    // support is the code that is loaded.
    static const tk::DelegatePtr d = std::make_shared<tk::FunctionDelegate<AppLocalizations>>(
        [](const tk::Locale& locale) {
            return AppLocalizations::delegate().isSupported(L10nLocale::parse(locale.languageCode));
        },
        [](const tk::Locale& locale) {
            return AppLocalizations::delegate().load(L10nLocale::parse(locale.languageCode));
        });
    return d;
}

// --- direction and isolation ------------------------------------------------------

tk::TextDirection textDirectionOf(const QString& lang) {
    return isRightToLeft(lang) ? tk::TextDirection::rtl : tk::TextDirection::ltr;
}

QString ltrIsolate(const QString& value) { return QChar(kLri) + value + QChar(kPdi); }

QString autoIsolate(const QString& value) { return QChar(kFsi) + value + QChar(kPdi); }

QString listSeparator(const QString& lang) { return isRightToLeft(lang) ? QStringLiteral("، ") : QStringLiteral(", "); }

QString languageName(const AppLocalizations& l, const QString& code) {
    if (code == u"ar") return l.languageNameAr();
    if (code == u"en") return l.languageNameEn();
    return ltrIsolate(code);
}

// --- digits ------------------------------------------------------------------------

QString toLatinDigits(const QString& text) { return latinDigits(text, DigitSet::withSeparators); }

tk::TextEditingValue LatinDigitsFormatter::formatEditUpdate(const tk::TextEditingValue& /*oldValue*/,
                                                            const tk::TextEditingValue& newValue) const {
    const QString latin = toLatinDigits(newValue.text);
    // An edit without foreign digits goes back whole, whereas a converted one is rebuilt from its
    // text and selection alone. The selection still fits because each character is replaced by
    // exactly one.
    if (latin == newValue.text) return newValue;
    return {latin, newValue.selection};
}

tk::FormatterPtr latinDigitsFormatter() {
    static const tk::FormatterPtr f = std::make_shared<const LatinDigitsFormatter>();
    return f;
}

// --- numbers -----------------------------------------------------------------------

QString fmtNumberIn(const QString& lang, double number, NumberForm form) { return decimalText(number, form, symbolsOf(lang)); }

QString fmtNumberIn(const QString& lang, qint64 number, NumberForm form) { return integerText(number, form, symbolsOf(lang)); }

QString fmtNumber(tk::BuildContext& context, double number, NumberForm form) { return fmtNumberIn(L10nX::lang(context), number, form); }

QString fmtNumber(tk::BuildContext& context, qint64 number, NumberForm form) { return fmtNumberIn(L10nX::lang(context), number, form); }

QString fmtSignedIn(const QString& lang, double number, NumberForm form) {
    const Symbols sym = symbolsOf(lang);
    // A figure that rounds to zero takes the plus sign, as zero does.
    const bool below = decimalText(number, form, sym).startsWith(sym.minus);
    // The sign was decided from the rendered text, so the size is printed from the absolute value
    // to keep a second minus out. -2.5 gives "−2.5", while -0.0004 renders as "0" and becomes
    // "+0".
    return (below ? minusSign() : QStringLiteral("+")) + decimalText(std::fabs(number), form, sym);
}

QString minusBefore(const QString& text) { return minusSign() + u' ' + text; }

// The symbols are fixed to English whatever the screen's language, which is what keeps amounts
// written alike everywhere.
QString fmtPlain(double number) { return decimalText(number, {.maxDecimals = 2}, symbolsOf(QStringLiteral("en"))); }

// Only an absent amount shows the dash; an amount of zero is a value and prints "0". Number and
// currency share one isolate, so right-to-left text around them cannot swap the two.
QString fmtMoney(std::optional<double> amount, const std::optional<QString>& currency) {
    if (!amount) return noValueText();
    QString text = fmtPlain(*amount);
    if (currency && !currency->isEmpty()) text += u' ' + *currency;
    return ltrIsolate(text);
}

QString fieldNumberText(double number, int maxDecimals) {
    if (!std::isfinite(number)) return QString();
    QString fixed = rt::formatFixed(number, std::clamp(maxDecimals, 0, 15));
    // Zeros are dropped only behind a decimal point; without this check "100" printed with no
    // decimals would shrink to "1". 12000 at two decimals goes from "12000.00" to "12000." and
    // then to "12000".
    if (fixed.contains(u'.')) {
        while (fixed.endsWith(u'0')) fixed.chop(1);
        if (fixed.endsWith(u'.')) fixed.chop(1);
    }
    // A small negative such as -0.001 at two decimals has become "-0" by now, and the field should
    // hold a plain zero.
    if (fixed == u"-0") fixed = QStringLiteral("0");
    return fixed;
}

// --- dates -------------------------------------------------------------------------

QString fmtCalendarDay(const QString& lang, rt::LocalDate day) {
    const QString d = QString::number(day.day);
    const QString y = QString::number(day.year);
    // Guards the array index below: month 0 shows as January and 13 as December. Day and year are
    // printed as given.
    const int m = std::clamp(day.month, 1, 12);
    if (lang == u"ckb") return d + u' ' + kurdishMonths()[m - 1] + u' ' + y;
    if (lang == u"ar") return d + u' ' + iraqiMonths()[m - 1] + u' ' + y;
    const QString month = monthLocale(lang).monthName(m, QLocale::ShortFormat);
    if (lang == u"es" || lang == u"fr") return d + u' ' + month + u' ' + y;
    return month + u' ' + d + QStringLiteral(", ") + y;
}

QString fmtDateIn(const QString& lang, rt::Instant instant) { return fmtCalendarDay(lang, rt::localDate(instant)); }

QString fmtDate(tk::BuildContext& context, std::optional<rt::Instant> instant) {
    if (!instant) return noValueText();
    return fmtDateIn(L10nX::lang(context), *instant);
}

QString fmtDateTimeIn(const QString& lang, std::optional<rt::Instant> instant) {
    if (!instant) return noValueText();
    // Day and time come from one conversion to local time, so they belong to the same moment even
    // close to midnight.
    const rt::DateTimeParts p = rt::localParts(*instant);
    return fmtCalendarDay(lang, p.date()) + QStringLiteral(u" · ") + timeText(lang, p.hour, p.minute);
}

QString fmtDateTime(tk::BuildContext& context, std::optional<rt::Instant> instant) {
    return fmtDateTimeIn(L10nX::lang(context), instant);
}

// Unlike fmtWhenIn, this does not move a zoned text to the reader's day: "2024-03-05T22:30:00Z"
// shows 5 March even three hours ahead of UTC, where fmtWhenIn shows 6 March.
QString fmtDayIn(const QString& lang, const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return noValueText();
    const std::optional<rt::Instant> parsed = rt::parseIso(QStringView(*text));
    if (!parsed) return ltrIsolate(*text);
    // As written: a text with a zone is read in UTC, one without in local
    // wall-clock time, which gives back the day it names.
    const rt::LocalDate day = hasZone(*text) ? rt::utcParts(*parsed).date() : rt::localDate(*parsed);
    return fmtCalendarDay(lang, day);
}

QString fmtDay(tk::BuildContext& context, const std::optional<QString>& text) {
    return fmtDayIn(L10nX::lang(context), text);
}

QString fmtWhenIn(const QString& lang, const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return noValueText();
    // A text without a time names a day, not a moment, so it must not be shifted by the local
    // zone.
    if (!text->contains(u'T')) return fmtDayIn(lang, text);
    const std::optional<rt::Instant> parsed = rt::parseIso(QStringView(*text));
    if (!parsed) return ltrIsolate(*text);
    return fmtDateIn(lang, *parsed);
}

QString fmtWhen(tk::BuildContext& context, const std::optional<QString>& text) {
    return fmtWhenIn(L10nX::lang(context), text);
}

QString fmtMonthIn(const QString& lang, int year, int month) {
    const QString y = QString::number(year);
    const int m = std::clamp(month, 1, 12);
    if (lang == u"ckb") return kurdishMonths()[m - 1] + u' ' + y;
    if (lang == u"ar") return iraqiMonths()[m - 1] + u' ' + y;
    const QString name = monthLocale(lang).monthName(m, QLocale::LongFormat);
    if (lang == u"es") return name + QStringLiteral(" de ") + y;
    return name + u' ' + y;
}

// The month is that of the local day, so an instant late on 31 March in UTC can already count as
// April further east.
QString fmtMonthIn(const QString& lang, rt::Instant instant) {
    const rt::LocalDate d = rt::localDate(instant);
    return fmtMonthIn(lang, d.year, d.month);
}

}  // namespace mer
