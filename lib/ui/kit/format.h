#pragma once
// Display text of numbers, amounts, dates and day texts in the five languages
// (ar, ckb, en, es, fr), the text direction of a language, the isolation of
// runs that must keep their own reading order inside right-to-left text, and
// the turning of typed Arabic-Indic digits into Latin ones.
//
// A missing value shows as "—" (U+2014). Money always shows Latin digits and
// English separators; Arabic dates show the Iraqi month names with Latin
// digits; Kurdish numbers and times follow English and its dates use the
// application's own Kurdish month names.
#include "lib/l10n/app_localizations.h"
#include "runtime/instant.h"
#include "runtime/time.h"
#include "toolkit/foundation.h"
#include "toolkit/localizations.h"
#include "toolkit/text_field.h"

#include <QString>
#include <optional>

namespace tk {
class BuildContext;
}

namespace mer {

// "—", the placeholder of a missing value.
inline const QString& noValueText() {
    static const QString kDash(QChar(0x2014));
    return kDash;
}

// "−" (U+2212), the minus sign of every negative figure a screen shows.
inline const QString& minusSign() {
    static const QString kMinus(QChar(0x2212));
    return kMinus;
}

// The text table and the language of a screen context.
struct L10nX {
    // The table loaded for the context's locale (the table of the context's
    // language when the app frame loaded none).
    static const AppLocalizations& l(tk::BuildContext& context);
    // The language code of the context's locale, in its current form ("iw"
    // reads as "he").
    static QString lang(tk::BuildContext& context);
};

// The toolkit delegate that loads the text table for ar, ckb, en, es and fr.
tk::DelegatePtr appLocalizationsDelegate();

// --- direction and isolation ------------------------------------------------

// Right to left for "ar" and "ckb", left to right for every other code.
tk::TextDirection textDirectionOf(const QString& lang);
// U+2066, the text, U+2069: numbers, codes, amounts, plates, VINs.
QString ltrIsolate(const QString& value);
// U+2068, the text, U+2069: names and free texts that users typed.
QString autoIsolate(const QString& value);
// What a list of names is joined with: "، " (the Arabic comma and a blank)
// in Arabic and Kurdish, ", " in every other language.
QString listSeparator(const QString& lang);
// The name of the language of `code` ("ar" and "en" have one); any other
// code as it stands, isolated left to right.
QString languageName(const AppLocalizations& l, const QString& code);

// --- digits -------------------------------------------------------------------

// Arabic-Indic (U+0660..U+0669) and Persian (U+06F0..U+06F9) digits as ASCII
// digits, U+066B as "." and U+066C as ","; everything else unchanged. The
// length never changes.
QString toLatinDigits(const QString& text);

// Applies toLatinDigits to every edit, keeping the selection; an edit with
// nothing to change passes as it is. Numeric fields put it first.
class LatinDigitsFormatter : public tk::TextInputFormatter {
public:
    tk::TextEditingValue formatEditUpdate(const tk::TextEditingValue& oldValue,
                                          const tk::TextEditingValue& newValue) const override;
};
tk::FormatterPtr latinDigitsFormatter();

// --- numbers ------------------------------------------------------------------
//
// The one printer of every figure a screen shows: counts, quantities,
// distances, readings and amounts all come out of these functions, so one
// screen never groups a quantity's digits differently from its total, nor
// writes a minus sign one way here and another way there. A negative figure
// carries the minus sign U+2212 (Arabic puts U+200E before it). What a text
// field holds is not a figure: a field is filled with the plain digits it
// reads back (fieldNumberText).

// How a figure is written: at most `maxDecimals` decimals (halves away from
// zero, trailing zeros dropped down to `minDecimals`), grouped by three
// unless `grouped` is off (years, pin and step numbers).
struct NumberForm {
    int maxDecimals = 3;
    int minDecimals = 0;
    bool grouped = true;
};

// The standard decimal form of the language: grouping by three, at most
// three decimals, no trailing zeros, rounding halves away from zero.
// Kurdish formats as English; French groups with U+202F.
QString fmtNumberIn(const QString& lang, double number, NumberForm form = {});
QString fmtNumberIn(const QString& lang, qint64 number, NumberForm form = {});
inline QString fmtNumberIn(const QString& lang, int number, NumberForm form = {}) { return fmtNumberIn(lang, qint64(number), form); }
QString fmtNumber(tk::BuildContext& context, double number, NumberForm form = {});
QString fmtNumber(tk::BuildContext& context, qint64 number, NumberForm form = {});
inline QString fmtNumber(tk::BuildContext& context, int number, NumberForm form = {}) { return fmtNumber(context, qint64(number), form); }

// "+" for zero and above (a negative zero too), "−" (U+2212) below, then the
// figure's size in the language's form: "+3", "−2.5".
QString fmtSignedIn(const QString& lang, double number, NumberForm form = {});
// "−" (U+2212), a blank and the text: a deduction before its amount.
QString minusBefore(const QString& text);

// "#,##0.##" in English symbols, not isolated: 1250.5 -> "1,250.5";
// -7000 -> "−7,000".
QString fmtPlain(double number);
// "—" without an amount; else fmtPlain of the amount, a space and the
// currency code when there is one, isolated left to right.
QString fmtMoney(std::optional<double> amount, const std::optional<QString>& currency);

// What a text field is filled with to show a number it reads back: ASCII
// digits, "." before decimals, "-" before a negative one, no grouping, at
// most `maxDecimals` decimals without trailing zeros (1480.5, 12000).
QString fieldNumberText(double number, int maxDecimals = 2);

// --- dates --------------------------------------------------------------------

// The day text of a calendar day: Kurdish "5 ئازار 2024", English
// "Mar 5, 2024", Spanish "5 mar 2024", French "5 mars 2024", Arabic
// "5 آذار 2024".
QString fmtCalendarDay(const QString& lang, rt::LocalDate day);

// The day of the instant in local time ("—" without one).
QString fmtDate(tk::BuildContext& context, std::optional<rt::Instant> instant);
QString fmtDateIn(const QString& lang, rt::Instant instant);
// The local day, " · " and the local time: "Mar 5, 2024 · 2:05 PM" (with
// U+202F before PM), "5 mars 2024 · 14:05", Kurdish 24-hour "HH:mm", Arabic
// "h:mm" and the day-period marker.
QString fmtDateTime(tk::BuildContext& context, std::optional<rt::Instant> instant);
QString fmtDateTimeIn(const QString& lang, std::optional<rt::Instant> instant);
// A day text ("2024-03-05" or an ISO-8601 instant) shown as its day, read as
// written (an instant with a zone gives its UTC day). "—" when absent or
// empty; a text that does not read is shown as it stands, isolated.
QString fmtDayIn(const QString& lang, const std::optional<QString>& text);
QString fmtDay(tk::BuildContext& context, const std::optional<QString>& text);
// A text without "T" goes to fmtDay; one with "T" is an instant shown as its
// local day (unreadable: the text isolated).
QString fmtWhenIn(const QString& lang, const std::optional<QString>& text);
QString fmtWhen(tk::BuildContext& context, const std::optional<QString>& text);
// The month and year of the local instant: "March 2024", "marzo de 2024".
QString fmtMonthIn(const QString& lang, rt::Instant instant);
QString fmtMonthIn(const QString& lang, int year, int month);

}  // namespace mer
