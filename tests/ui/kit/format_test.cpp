/*
 * Checks the text made from dates, numbers, money and typed digits by comparing whole strings,
 * invisible direction marks and narrow spaces included. Most tests walk a table of cases and call
 * the formatters directly with a language code. Later ones build widgets, to see that a field
 * converts what is typed and that the functions taking a build context follow the locale. The last
 * test lays out a line of Arabic and measures where the minus sign lands. The table with clock
 * times pins the process time zone first, because its expected texts depend on it.
 */
#include "lib/ui/kit/format.h"
#include "runtime/time.h"
#include "toolkit/testing/tester.h"
#include "toolkit/text_field.h"
#include "toolkit/widgets.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFont>
#include <QTextLayout>
#include <array>
#include <ctime>
#include <functional>

using namespace mer;

namespace format_test {

// Left-to-right isolate, closed by kPdi. These characters are mostly invisible, so they are named
// here to show in the expected strings where they stand.
const QString kLri(QChar(0x2066));
const QString kPdi(QChar(0x2069));
// Narrow no-break space: it groups thousands in French and stands before AM and PM in English.
const QString kNnbsp(QChar(0x202F));
// Left-to-right mark, expected ahead of the minus sign in Arabic figures but not in the other
// languages.
const QString kLrm(QChar(0x200E));
// The true minus sign U+2212, which is not equal to the ASCII hyphen; a comparison with "-" would
// fail.
const QString kMinus(QChar(0x2212));
const QString kDash(QChar(0x2014));
// The order is a contract: expected[i] of each table row belongs to kLangs[i].
const std::array<QString, 5> kLangs = {"ar", "ckb", "en", "es", "fr"};

// Wraps the text as the formatters do for codes and amounts, so that a right-to-left line does not
// reorder it.
QString ltr(const QString& s) { return kLri + s + kPdi; }

// Pins the process time zone for one test (POSIX form, no zone files needed).
class ZoneGuard {
public:
    // The old value is saved in the initialiser list, before the body overwrites it. tzset() makes
    // the C library read TZ again.
    explicit ZoneGuard(const char* tz) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", tz);
        tzset();
    }
    // Puts the zone back even when a test returns early on a failed assertion, so the tests after
    // it are not shifted.
    ~ZoneGuard() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray old_;
    // qgetenv gives empty bytes both for an unset TZ and for an empty one; this flag tells them
    // apart, so that an unset variable is removed again.
    bool had_;
};


// The examples of the formatting rules, in the five languages (ar, ckb, en,
// es, fr), three hours ahead of UTC.
TEST(Format, FiveLanguageTable) {
    // POSIX counts offsets westwards, so "-3" means three hours ahead of UTC. The guard must stand
    // before the localTime calls, which use the zone.
    ZoneGuard zone("<+03>-3");
    const rt::Instant at1405 = rt::localTime(2024, 3, 5, 14, 5);
    const rt::Instant at0007 = rt::localTime(2024, 12, 31, 0, 7);
    struct Row {
        const char* what;
        // Takes the language code, so one row serves five languages; the money row ignores it, as
        // its text is the same in all of them.
        std::function<QString(const QString&)> format;
        std::array<QString, 5> expected;
    };
    // The same instant, 2024-03-05T23:30Z, is 02:30 on March 6 in this zone: fmtDayIn keeps the
    // UTC day and gives the 5th, fmtWhenIn gives the local 6th. Reals keep up to three decimals
    // without trailing zeros, so -1234567.89049 ends in .89 and 0.0004 becomes 0. 0.0625 is exact
    // in binary, a true half, and goes up to 0.063.
    const Row rows[] = {
        {"day text of 2024-03-05",
         [](const QString& lang) { return fmtDayIn(lang, QStringLiteral("2024-03-05")); },
         {"5 آذار 2024", "5 ئازار 2024", "Mar 5, 2024", "5 mar 2024", "5 mars 2024"}},
        {"day text of an instant with a zone is its UTC day",
         [](const QString& lang) { return fmtDayIn(lang, QStringLiteral("2024-03-05T23:30:00Z")); },
         {"5 آذار 2024", "5 ئازار 2024", "Mar 5, 2024", "5 mar 2024", "5 mars 2024"}},
        {"day text of a local instant is the day as written",
         [](const QString& lang) { return fmtDayIn(lang, QStringLiteral("2024-01-09T23:59:00")); },
         {"9 كانون الثاني 2024", "9 کانوونی دووەم 2024", "Jan 9, 2024", "9 ene 2024", "9 janv. 2024"}},
        {"date and time at 14:05",
         [&](const QString& lang) { return fmtDateTimeIn(lang, at1405); },
         {"5 آذار 2024 · 2:05 م", "5 ئازار 2024 · 14:05", "Mar 5, 2024 · 2:05" + kNnbsp + "PM",
          "5 mar 2024 · 14:05", "5 mars 2024 · 14:05"}},
        {"date and time just after midnight",
         [&](const QString& lang) { return fmtDateTimeIn(lang, at0007); },
         {"31 كانون الأول 2024 · 12:07 ص", "31 کانوونی یەکەم 2024 · 00:07", "Dec 31, 2024 · 12:07" + kNnbsp + "AM",
          "31 dic 2024 · 0:07", "31 déc. 2024 · 00:07"}},
        {"local date of an instant of 23:30 UTC",
         [](const QString& lang) { return fmtWhenIn(lang, QStringLiteral("2024-03-05T23:30:00Z")); },
         {"6 آذار 2024", "6 ئازار 2024", "Mar 6, 2024", "6 mar 2024", "6 mars 2024"}},
        {"when of a plain day",
         [](const QString& lang) { return fmtWhenIn(lang, QStringLiteral("2024-08-15")); },
         {"15 آب 2024", "15 ئاب 2024", "Aug 15, 2024", "15 ago 2024", "15 août 2024"}},
        {"month of an instant",
         [&](const QString& lang) { return fmtMonthIn(lang, at1405); },
         {"آذار 2024", "ئازار 2024", "March 2024", "marzo de 2024", "mars 2024"}},
        {"a real number",
         [](const QString& lang) { return fmtNumberIn(lang, 12345.678); },
         {"12,345.678", "12,345.678", "12,345.678", "12.345,678", "12" + kNnbsp + "345,678"}},
        {"a negative real, rounded to three decimals",
         [](const QString& lang) { return fmtNumberIn(lang, -1234567.89049); },
         {kLrm + kMinus + "1,234,567.89", kMinus + "1,234,567.89", kMinus + "1,234,567.89", kMinus + "1.234.567,89",
          kMinus + "1" + kNnbsp + "234" + kNnbsp + "567,89"}},
        {"a whole number",
         [](const QString& lang) { return fmtNumberIn(lang, qint64(1000000)); },
         {"1,000,000", "1,000,000", "1,000,000", "1.000.000", "1" + kNnbsp + "000" + kNnbsp + "000"}},
        {"a whole real and a small one",
         [](const QString& lang) { return fmtNumberIn(lang, 2.0) + "|" + fmtNumberIn(lang, 0.0004); },
         {"2|0", "2|0", "2|0", "2|0", "2|0"}},
        {"a real that rounds up half way",
         [](const QString& lang) { return fmtNumberIn(lang, 0.0625); },
         {"0.063", "0.063", "0.063", "0,063", "0,063"}},
        {"money keeps English symbols",
         [](const QString&) { return fmtMoney(1250.5, QStringLiteral("IQD")); },
         {ltr("1,250.5 IQD"), ltr("1,250.5 IQD"), ltr("1,250.5 IQD"), ltr("1,250.5 IQD"), ltr("1,250.5 IQD")}},
        {"unreadable day text",
         [](const QString& lang) { return fmtDayIn(lang, QStringLiteral("soon")); },
         {ltr("soon"), ltr("soon"), ltr("soon"), ltr("soon"), ltr("soon")}},
    };
    // Runs all rows in all five languages; the message names both, since the comparison alone
    // would not tell which cell failed.
    for (const Row& row : rows)
        for (std::size_t i = 0; i < kLangs.size(); ++i)
            EXPECT_EQ(row.format(kLangs[i]), row.expected[i]) << row.what << " in " << kLangs[i].toStdString();
}

// Every figure comes out of one printer: a quantity is grouped as its
// total is, and a negative figure has one minus sign wherever it stands.
TEST(Format, OnePrinterGroupsEveryFigureAndSignsItOneWay) {
    // The real and the whole-number overloads must agree, also on twelve digits, where a general
    // float format could switch to an exponent.
    EXPECT_EQ(fmtNumberIn(QStringLiteral("en"), 999999999999.0), "999,999,999,999");
    EXPECT_EQ(fmtNumberIn(QStringLiteral("en"), qint64(999999999999)), "999,999,999,999");
    EXPECT_EQ(fmtMoney(999999999999.0, QStringLiteral("IQD")), ltr("999,999,999,999 IQD"));
    const QString minus7000 = kMinus + "7,000";
    EXPECT_EQ(fmtNumberIn(QStringLiteral("en"), -7000.0), minus7000);
    EXPECT_EQ(fmtNumberIn(QStringLiteral("en"), qint64(-7000)), minus7000);
    EXPECT_EQ(fmtPlain(-7000), minus7000);
    EXPECT_EQ(fmtSignedIn(QStringLiteral("en"), -7000), minus7000);
    // Here the figure is already text, and the sign is set off by a space, unlike the -7000 forms
    // above.
    EXPECT_EQ(minusBefore(fmtPlain(7000)), kMinus + " 7,000");
    EXPECT_EQ(fmtSignedIn(QStringLiteral("en"), 3), "+3");
    EXPECT_EQ(fmtSignedIn(QStringLiteral("en"), -0.0001), "+0");  // rounds to zero: no minus
    // With one decimal as both limits, the half is kept, and the French comma applies to signed
    // figures too.
    EXPECT_EQ(fmtSignedIn(QStringLiteral("fr"), -2.5, {.maxDecimals = 1, .minDecimals = 1}), kMinus + "2,5");
    // Forms: kept decimals, no grouping for a year.
    EXPECT_EQ(fmtNumberIn(QStringLiteral("en"), 12.0, {.maxDecimals = 1, .minDecimals = 1}), "12.0");
    // Without this option the year would read "2,024".
    EXPECT_EQ(fmtNumberIn(QStringLiteral("en"), qint64(2024), {.grouped = false}), "2024");
    // A field gets plain digits it reads back.
    EXPECT_EQ(fieldNumberText(1480.5), "1480.5");
    // No thousands comma here, unlike the display forms.
    EXPECT_EQ(fieldNumberText(12000), "12000");
    EXPECT_EQ(fieldNumberText(-0.001), "0");
    // Field text uses the ASCII hyphen, not kMinus.
    EXPECT_EQ(fieldNumberText(-3.25), "-3.25");
}

TEST(Format, MissingValuesShowTheDash) {
    for (const QString& lang : kLangs) {
        SCOPED_TRACE(lang.toStdString());
        EXPECT_EQ(fmtDateTimeIn(lang, std::nullopt), kDash);
        EXPECT_EQ(fmtDayIn(lang, std::nullopt), kDash);
        // An empty text counts as missing, the same as nullopt; text that is present but
        // unreadable is shown as it stands instead.
        EXPECT_EQ(fmtDayIn(lang, QString()), kDash);
        EXPECT_EQ(fmtWhenIn(lang, std::nullopt), kDash);
        EXPECT_EQ(fmtWhenIn(lang, QString()), kDash);
    }
    // Without an amount the currency is dropped too, and the dash gets no isolate around it.
    EXPECT_EQ(fmtMoney(std::nullopt, QStringLiteral("IQD")), kDash);
    EXPECT_EQ(noValueText(), kDash);
}

TEST(Format, MoneyAndPlainNumbers) {
    struct Case {
        std::optional<double> amount;
        // Empty and absent both mean that no code is printed, and no space is left behind the
        // amount.
        std::optional<QString> currency;
        QString expected;
    };
    // Rounding to two decimals comes before the grouping and the sign. 999999.999 carries over to
    // 1,000,000 and so gains a second comma, and -0.001 becomes 0 and loses its minus.
    const Case cases[] = {
        {1250.5, QString(), ltr("1,250.5")},
        {1250.5, std::nullopt, ltr("1,250.5")},
        {1234.567, QStringLiteral("USD"), ltr("1,234.57 USD")},  // never more than two decimals
        {0.125, QStringLiteral("USD"), ltr("0.13 USD")},           // halves away from zero
        {2.675, QStringLiteral("USD"), ltr("2.67 USD")},           // held as 2.67499...
        {-75000, QStringLiteral("IQD"), ltr(kMinus + "75,000 IQD")},
        {-0.001, QStringLiteral("IQD"), ltr("0 IQD")},             // no minus on zero
        {999999.999, QStringLiteral("IQD"), ltr("1,000,000 IQD")},
    };
    for (const Case& c : cases) EXPECT_EQ(fmtMoney(c.amount, c.currency), c.expected);
    // Same digits as money without a currency, but without the isolate marks.
    EXPECT_EQ(fmtPlain(1250.5), "1,250.5");
    EXPECT_EQ(fmtPlain(12.0), "12");
    EXPECT_EQ(fmtPlain(-1234.5), kMinus + "1,234.5");
}

TEST(Format, DirectionIsolationAndLanguageNames) {
    EXPECT_EQ(textDirectionOf("ar"), tk::TextDirection::rtl);
    EXPECT_EQ(textDirectionOf("ckb"), tk::TextDirection::rtl);
    // Codes other than "ar" and "ckb", the empty one included, are laid out left to right.
    for (const char* lang : {"en", "es", "fr", "he", ""}) EXPECT_EQ(textDirectionOf(lang), tk::TextDirection::ltr) << lang;
    EXPECT_EQ(ltrIsolate("P0420"), QString(QChar(0x2066)) + "P0420" + QChar(0x2069));
    // U+2068 opens an isolate that takes its direction from its own first strong letter, which
    // suits text typed by a user in either script.
    EXPECT_EQ(autoIsolate("سيارتي"), QString(QChar(0x2068)) + "سيارتي" + QChar(0x2069));

    const auto en = lookupAppLocalizations(u"en");
    const auto ar = lookupAppLocalizations(u"ar");
    EXPECT_EQ(languageName(*en, "ar"), "Arabic");
    EXPECT_EQ(languageName(*en, "en"), "English");
    EXPECT_EQ(languageName(*ar, "ar"), "العربية");
    // A code that has no name in these texts is shown as the code itself, isolated, so it stays
    // readable in an Arabic line.
    EXPECT_EQ(languageName(*ar, "fr"), ltr("fr"));
    EXPECT_EQ(languageName(*en, "ckb"), ltr("ckb"));
}

TEST(Format, LatinDigits) {
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {"١٢٣٫٥", "123.5"},                             // Arabic-Indic with the decimal separator
        {"۱۲۳٬۴", "123,4"},                             // Persian with the thousands separator
        {"٠٩۰۹", "0909"},                               // both ends of both ranges
        {"P٠٤٢٠ 😀 ok", "P0420 😀 ok"},                // outside the basic plane passes through
        {"كم ٥", "كم 5"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toLatinDigits(c.in), c.out) << c.in.toStdString();
        // One UTF-16 unit is replaced by one unit, so the length stays the same and cursor
        // positions remain valid. The emoji takes two units, and both must pass through.
        EXPECT_EQ(toLatinDigits(c.in).size(), c.in.size());
    }

    LatinDigitsFormatter f;
    const tk::TextEditingValue same{"123", tk::TextSelection::collapsed(3)};
    // Text with nothing to convert comes back equal, selection included.
    EXPECT_EQ(f.formatEditUpdate({}, same), same);
    // The selection covers just the Arabic digit, from 1 to 2; after the change it must still
    // cover the 2.
    const tk::TextEditingValue typed{"1٢3", tk::TextSelection{1, 2}};
    const tk::TextEditingValue fixed = f.formatEditUpdate({}, typed);
    EXPECT_EQ(fixed.text, "123");
    EXPECT_EQ(fixed.selection, typed.selection);
}

TEST(Format, LatinDigitsInATypedField) {
    auto controller = std::make_shared<tk::TextEditingController>();
    tk::testing::WidgetTester t({.locale = {"ar"}});
    t.pumpWidget(tk::TextField({.controller = controller,
                                .keyboardType = tk::TextInputType::number,
                                .inputFormatters = {latinDigitsFormatter()},
                                .key = "km"}));
    t.enterText(tk::testing::find::byKey("km"), "١٢٬٥٠٠");
    t.pump();
    // The thousands mark U+066C becomes a comma and is not removed, so the controller holds
    // "12,500", not "12500".
    EXPECT_EQ(controller->text(), "12,500");
}

namespace {

// Lends a test a real BuildContext: the callback runs during build, and the empty box it returns
// is just there to satisfy the tree.
class ContextProbe : public tk::StatelessWidget {
public:
    explicit ContextProbe(std::function<void(tk::BuildContext&)> f) : f(std::move(f)) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        f(ctx);
        return tk::SizedBox({});
    }
    std::function<void(tk::BuildContext&)> f;
};

}  // namespace

TEST(Format, ContextFunctionsFollowTheLocale) {
    struct Case {
        const char* locale;
        QString lang, number, day, errOffline;
    };
    // "iw" is the older code for Hebrew and is reported as "he". That language has no texts of its
    // own here, so number, day and message come out in English.
    const Case cases[] = {
        {"ckb", "ckb", "12,345.678", "5 ئازار 2024", "نەگەیشتینە سێرڤەر. پەیوەندییەکەت بپشکنە."},
        {"fr", "fr", "12" + kNnbsp + "345,678", "5 mars 2024", "Impossible de joindre le serveur. Vérifiez votre connexion."},
        {"iw", "he", "12,345.678", "Mar 5, 2024", "Couldn't reach the server. Check your connection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The results must be the same with and without the delegate, so the lookup of texts
        // cannot depend on its being installed.
        for (bool withDelegate : {false, true}) {
            tk::testing::TesterOptions options{.locale = {c.locale}};
            if (withDelegate) options.delegates = {appLocalizationsDelegate()};
            tk::testing::WidgetTester t(options);
            QString lang, number, day, date, offline;
            // The callback writes to the locals by reference while the widget is built, so they
            // are filled by the time the checks below read them.
            t.pumpWidget(ContextProbe([&](tk::BuildContext& ctx) {
                lang = L10nX::lang(ctx);
                number = fmtNumber(ctx, 12345.678);
                day = fmtDay(ctx, QStringLiteral("2024-03-05"));
                date = fmtDate(ctx, std::nullopt);
                offline = L10nX::l(ctx).errOffline();
            }));
            EXPECT_EQ(lang, c.lang);
            EXPECT_EQ(number, c.number);
            EXPECT_EQ(day, c.day);
            EXPECT_EQ(date, kDash);
            EXPECT_EQ(offline, c.errOffline);
        }
    }
}

}  // namespace format_test

// Laid out in an Arabic line, a negative figure keeps its sign on its left,
// where the reader of the digits meets it first, both alone and in an
// isolate.
TEST(Format, AnArabicNegativeFigureKeepsItsSignOnItsLeft) {
    // Tried bare, where the mark before the minus has to hold it in place, and wrapped in an
    // isolate.
    for (const QString& figure : {mer::fmtNumberIn(QStringLiteral("ar"), -3.1), mer::ltrIsolate(mer::fmtNumberIn(QStringLiteral("ar"), -3.1))}) {
        // Arabic words on both sides put the figure inside right-to-left text, where a loose minus
        // sign could move to its other side.
        const QString line = QStringLiteral(u"الأقل ") + figure + QStringLiteral(u" المعدل");
        QTextLayout layout(line, QFont());
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine l = layout.createLine();
        layout.endLayout();
        ASSERT_TRUE(l.isValid());
        // These are positions in the string, not on screen; the layout turns them into x
        // coordinates.
        const qsizetype minus = line.indexOf(QChar(0x2212)), three = line.indexOf(u'3');
        // indexOf gives -1 when the sign is missing, and the coordinates below would then mean
        // nothing.
        ASSERT_GE(minus, 0);
        // The left edge of each character: the sign must lie left of the 3.
        const qreal minusX = std::min(l.cursorToX(int(minus)), l.cursorToX(int(minus + 1)));
        // A character's start edge may be its right one, depending on direction, so the smaller of
        // its two edges is taken as the left.
        const qreal threeX = std::min(l.cursorToX(int(three)), l.cursorToX(int(three + 1)));
        EXPECT_LT(minusX, threeX) << line.toStdString();
    }
}
