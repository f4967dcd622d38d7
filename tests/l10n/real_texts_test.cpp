// Messages of the application's own table, called through the generated
// members: plural forms, parameter order, empty and isolated parameters. What
// each call must give is read from the text files themselves (the form the
// case names, its parameters put in), so a text can be reworded without
// touching this test, and a member that picks the wrong form, drops or swaps a
// parameter or changes what it was given fails here.
#include "lib/l10n/app_localizations.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace real_texts_test {

using mer::AppLocalizations;

// Builds a language's table on its first use and keeps it until the program ends, so the reference
// stays valid across cases. The map is keyed by the characters of the code, not by the pointer, so
// equal literals at different addresses share one table. For an unsupported language the lookup
// throws and the entry stays null.
const AppLocalizations& table(const char16_t* lang) {
    static std::map<std::u16string, std::unique_ptr<AppLocalizations>> tables;
    auto& t = tables[lang];
    if (!t) t = mer::lookupAppLocalizations(QStringView(lang));
    return *t;
}

// Every message of lib/l10n/texts/*.json by its key.
const nlohmann::ordered_json& messages() {
    // A local static is initialised once, so the files are read on the first call and later calls
    // share the result.
    static const nlohmann::ordered_json all = [] {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        const QDir dir(mtest::sourcePath(QStringLiteral("lib/l10n/texts")));
        // Files are taken in name order. If two of them hold the same key, the later file's entry
        // replaces the earlier one.
        for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            // Keys of a file that cannot be opened are simply absent; check() then reports a case
            // that needs one as "no such text in the files".
            if (!f.open(QIODevice::ReadOnly)) continue;
            // Malformed JSON throws here, which fails the test that asked first.
            const auto doc = nlohmann::ordered_json::parse(f.readAll().toStdString());
            for (auto it = doc.begin(); it != doc.end(); ++it) out[it.key()] = it.value();
        }
        return out;
    }();
    return all;
}

using Params = std::vector<std::pair<const char*, QString>>;

// The text of `key` in `lang` as written (its plural `form`, when given) with
// each {name} replaced by its value; empty when the file has no such text.
QString written(const char* key, const char16_t* lang, const char* form, const Params& params) {
    const auto& all = messages();
    const std::string l = QStringView(lang).toString().toStdString();
    // Both levels are tested before they are indexed, because operator[] on a const JSON object
    // requires the key to exist.
    if (!all.contains(key) || !all[key].contains(l)) return {};
    const auto& entry = all[key][l];
    std::string text;
    // An entry is either one string or an object from form name to text. An empty form asks for
    // the string, any other for that member of the object. When the request does not match the
    // entry's shape the result is empty, so a case cannot pass by naming a form for a plain text.
    if (*form) {
        if (!entry.is_object() || !entry.contains(form)) return {};
        text = entry[form].get<std::string>();
    } else {
        if (!entry.is_string()) return {};
        text = entry.get<std::string>();
    }
    QString out = QString::fromStdString(text);
    // Replaces every occurrence, one name after another: {"count", "4"} turns each "{count}" into
    // "4". A value holding a later name in braces would itself be replaced, so values must not
    // contain such text. A name that the text does not use changes nothing.
    for (const auto& [name, value] : params) out.replace(QStringLiteral("{%1}").arg(QLatin1String(name)), value);
    return out;
}

// The call and its expectation are given separately: call runs the member under test, while form
// and params only steer how written() builds the wanted text. Both must therefore describe the
// same arguments.
struct Case {
    const char16_t* lang;
    std::function<QString(const AppLocalizations&)> call;
    const char* form;  // the plural form the call must pick, "" for a plain text
    Params params;     // what stands in the text for each {name}
};

// Runs the cases of one key in order, comparing each member's result with the text from the files.
// A label such as "sumVisits case 2 [ckb] one" tells which row failed.
void check(const char* key, const std::vector<Case>& cases) {
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString want = written(key, c.lang, c.form, c.params);
        const std::string where = std::string(key) + " case " + std::to_string(i) + " [" +
                                  QStringView(c.lang).toString().toStdString() + "] " + c.form;
        // Leaves check() at the first case without a text, so later rows of this key are not run,
        // but the calling test goes on with its next key. It also means that a text that is really
        // empty cannot be a case.
        ASSERT_FALSE(want.isEmpty()) << where << ": no such text in the files";
        // Catches a case whose params miss a name that the text uses. Without it the row would
        // look like a fault of the member.
        EXPECT_FALSE(want.contains(u'{')) << where << ": a parameter is left in " << want.toStdString();
        EXPECT_EQ(c.call(table(c.lang)), want) << where;
    }
}

// QString::number ignores the locale, so Arabic and Kurdish cases expect ASCII digits too.
QString n(qint64 v) { return QString::number(v); }

// Each row names the form that the count must lead to, given the forms which that language's text
// offers. Rows with empty params also require that the chosen text has no placeholder, since
// check() rejects a leftover brace.
TEST(L10nRealTexts, PluralMessagesPickTheirForms) {
    // Returns a callable with the count already bound, so a row reads alerts(3) next to count(3)
    // and the two numbers are easy to keep equal.
    auto alerts = [](qint64 v) { return [v](const AppLocalizations& l) { return l.homeAlertsCount(v); }; };
    auto count = [](qint64 v) { return Params{{"count", n(v)}}; };
    // Arabic goes through all six forms: 103 is "few" because its last two digits are 03, while
    // 100 is "other". Kurdish 2 gives "other", as its text has no two form. French 0 gives "zero"
    // only because that exact form is offered; otherwise it would be "one".
    check("homeAlertsCount", {
        {u"en", alerts(0), "zero", {}},         {u"en", alerts(1), "one", {}},
        {u"en", alerts(2), "other", count(2)},  {u"en", alerts(100), "other", count(100)},
        {u"ar", alerts(0), "zero", {}},         {u"ar", alerts(1), "one", {}},
        {u"ar", alerts(2), "two", {}},          {u"ar", alerts(3), "few", count(3)},
        {u"ar", alerts(11), "many", count(11)}, {u"ar", alerts(100), "other", count(100)},
        {u"ar", alerts(103), "few", count(103)}, {u"ckb", alerts(2), "other", count(2)},
        {u"ckb", alerts(11), "other", count(11)}, {u"fr", alerts(0), "zero", {}},
    });
    auto visits = [](qint64 v) { return [v](const AppLocalizations& l) { return l.sumVisits(v); }; };
    // The same count of 0 ends in three different forms: "zero" in Arabic, which offers it, "one"
    // in French by its own rule, and "other" in English, Spanish and Kurdish.
    check("sumVisits", {
        {u"en", visits(0), "other", count(0)}, {u"ar", visits(0), "zero", {}},
        {u"ckb", visits(1), "one", {}},         {u"ckb", visits(0), "other", count(0)},
        {u"fr", visits(0), "one", count(0)},    {u"es", visits(0), "other", count(0)},
    });
    const QString may = QStringLiteral("1 May");
    // The message takes a text besides its count. Only the count chooses the form; the date is
    // merely inserted, and the zero texts show neither.
    auto planned = [may](qint64 v) { return [v, may](const AppLocalizations& l) { return l.phoneRemindersPlanned(v, may); }; };
    auto plannedParams = [may](qint64 v) { return Params{{"count", n(v)}, {"next", may}}; };
    check("phoneRemindersPlanned", {
        {u"en", planned(0), "zero", {}},
        {u"en", planned(1), "one", plannedParams(1)},
        {u"en", planned(4), "other", plannedParams(4)},
        {u"ar", planned(2), "two", plannedParams(2)},
        {u"es", planned(0), "zero", {}},
    });
    auto daysLeft = [](qint64 v) { return [v](const AppLocalizations& l) { return l.docDaysLeft(v); }; };
    auto days = [](qint64 v) { return Params{{"days", n(v)}}; };
    // The parameter that selects the form need not be called count; here it is days. Whether 0 has
    // a text of its own differs by language: Arabic and French offer "zero", English falls to
    // "other".
    check("docDaysLeft", {
        {u"en", daysLeft(0), "other", days(0)}, {u"ar", daysLeft(0), "zero", {}},
        {u"fr", daysLeft(1), "one", days(1)},   {u"fr", daysLeft(0), "zero", {}},
        {u"ckb", daysLeft(5), "other", days(5)},
    });
    check("docExpiredDays", {{u"en", [](const AppLocalizations& l) { return l.docExpiredDays(1); }, "one", days(1)}});
    check("remRemainingDays", {{u"ar", [](const AppLocalizations& l) { return l.remRemainingDays(2); }, "two", days(2)}});
    check("remOverDays", {{u"en", [](const AppLocalizations& l) { return l.remOverDays(0); }, "zero", {}}});
    // A number parameter alone does not make a message plural: this entry is one plain string, and
    // 1 is just inserted.
    check("yearUnknown", {{u"ckb", [](const AppLocalizations& l) { return l.yearUnknown(1); }, "", count(1)}});
    // Arabic 12 is "many", as its last two digits lie between 11 and 99.
    check("sumFills", {{u"en", [](const AppLocalizations& l) { return l.sumFills(0); }, "other", count(0)},
                       {u"ar", [](const AppLocalizations& l) { return l.sumFills(12); }, "many", count(12)}});
}

// Members take their arguments in one fixed order, while each language's text places them where
// its grammar wants. The values within a call differ from one another, so two swapped parameters
// give a text other than the wanted one.
TEST(L10nRealTexts, ParametersStandWhereEachLanguagePutsThem) {
    const auto fix = [](const QString& what) {
        // Captured by value, so the callable stored in the case does not depend on the lifetime of
        // the argument.
        return [what](const AppLocalizations& l) { return l.extraFixStat(40, 25, what); };
    };
    check("extraFixStat", {
        {u"en", fix(QStringLiteral("Spark plugs")), "", {{"percent", "40"}, {"owners", "25"}, {"fix", "Spark plugs"}}},
        {u"fr", fix(QStringLiteral("Bougies")), "", {{"percent", "40"}, {"owners", "25"}, {"fix", "Bougies"}}},
        {u"ar", fix(QStringLiteral("بواجي")), "", {{"percent", "40"}, {"owners", "25"}, {"fix", "بواجي"}}},
    });
    check("chargePer100", {{u"en", [](const AppLocalizations& l) { return l.chargePer100(QStringLiteral("3 USD"), QStringLiteral("15.2")); }, "",
                            {{"cost", "3 USD"}, {"kwh", "15.2"}}}});
    // All three parameters are texts, so the compiler would not notice them in the wrong order;
    // the distinct values 1, 4 and 5 do.
    check("stationsOthersRow",
          {{u"en", [](const AppLocalizations& l) { return l.stationsOthersRow(QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("5")); }, "",
            {{"bad", "1"}, {"good", "4"}, {"owners", "5"}}}});
    check("seasonLast", {{u"es", [](const AppLocalizations& l) { return l.seasonLast(QStringLiteral("3 may"), QStringLiteral("frenos")); }, "",
                          {{"date", "3 may"}, {"category", "frenos"}}}});
    check("noticeConsumptionBody", {{u"fr", [](const AppLocalizations& l) { return l.noticeConsumptionBody(QStringLiteral("La Clio"), 12); }, "",
                                     {{"car", "La Clio"}, {"percent", "12"}}}});
    // A zero in a message without plural forms is written as "0" and not left out.
    check("spanDays", {{u"fr", [](const AppLocalizations& l) { return l.spanDays(1, 0); }, "", {{"days", "1"}, {"hours", "0"}}}});
    // Shows that the number is neither grouped nor limited to 100, and that Arabic text still gets
    // ASCII digits.
    check("gaugeValue", {{u"ar", [](const AppLocalizations& l) { return l.gaugeValue(1000000); }, "", {{"percent", "1000000"}}}});
    // The parameter is named count but the message is not plural, so a negative value is allowed
    // and keeps its sign.
    check("logPending", {{u"en", [](const AppLocalizations& l) { return l.logPending(-3); }, "", {{"count", "-3"}}}});
    check("emergencyShareTextNoLink",
          {{u"en", [](const AppLocalizations& l) { return l.emergencyShareTextNoLink(QStringLiteral("Mervane")); }, "", {{"car", "Mervane"}}}});
}

// An empty parameter must leave the rest of the text as it stands, with the blanks and punctuation
// around the gap neither trimmed nor tidied up.
TEST(L10nRealTexts, TextParametersAreInsertedExactlyAsPassed) {
    // U+2066 and U+2069 open and close a left-to-right isolate, which keeps the codes in order
    // inside right-to-left text. The message must not strip them or add its own.
    const QString isolated = QStringLiteral("\u2066IQD, USD\u2069");
    check("lastContact", {{u"en", [](const AppLocalizations& l) { return l.lastContact(QString()); }, "", {{"time", ""}}}});
    check("setupOf", {{u"en", [](const AppLocalizations& l) { return l.setupOf(QString(), QString()); }, "", {{"total", ""}, {"done", ""}}}});
    check("seasonNever", {{u"en", [](const AppLocalizations& l) { return l.seasonNever(QString()); }, "", {{"category", ""}}}});
    check("noticeSummerBody", {{u"en", [](const AppLocalizations& l) { return l.noticeSummerBody(QString()); }, "", {{"car", ""}}}});
    // With one parameter empty and the other filled, the result also shows that the filled one
    // lands in its own place.
    check("noticeRescanBody", {{u"en", [](const AppLocalizations& l) { return l.noticeRescanBody(QString(), QStringLiteral("Golf")); }, "",
                                {{"code", ""}, {"car", "Golf"}}}});
    check("docBannerSoon", {{u"fr", [](const AppLocalizations& l) { return l.docBannerSoon(QString(), QStringLiteral("Expire aujourd'hui")); }, "",
                             {{"paper", ""}, {"status", "Expire aujourd'hui"}}}});
    check("pickModelImage", {{u"en", [](const AppLocalizations& l) { return l.pickModelImage(QString()); }, "", {{"model", ""}}}});
    check("dashSpendOther", {{u"en", [isolated](const AppLocalizations& l) { return l.dashSpendOther(isolated); }, "", {{"currencies", isolated}}},
                             {u"ar", [isolated](const AppLocalizations& l) { return l.dashSpendOther(isolated); }, "", {{"currencies", isolated}}}});
    // Minutes is a text here, so Arabic-Indic digits stay as they are even in an English sentence.
    check("forgotSent", {{u"en", [](const AppLocalizations& l) { return l.forgotSent(QStringLiteral("a@b.c"), QStringLiteral("١٥")); }, "",
                          {{"email", "a@b.c"}, {"minutes", "١٥"}}}});
}

// Digits written in a text are part of its wording and follow no rule per language: one Kurdish
// text has an ASCII 8 and another an Arabic-Indic 6.
TEST(L10nRealTexts, FixedDigitsAndListsStayAsWritten) {
    EXPECT_TRUE(table(u"ar").validationPassword().contains(u'٨'));
    EXPECT_TRUE(table(u"ckb").validationPassword().contains(u'8'));
    EXPECT_TRUE(table(u"ckb").forgotCodeShort().contains(u'٦'));
    for (const char16_t* lang : {u"ar", u"ckb", u"en", u"es", u"fr"}) {
        const AppLocalizations& l = table(lang);
        // A list is stored as a single text with its items separated by "|", so each translation
        // must keep the separators.
        const QStringList goes = l.delGoesList().split(u'|');
        const QStringList stays = l.delStaysList().split(u'|');
        EXPECT_EQ(goes.size(), 5) << QStringView(lang).toString().toStdString();
        EXPECT_EQ(stays.size(), 2) << QStringView(lang).toString().toStdString();
        // Splitting keeps empty parts, so "a||b" counts as three items; the size checks alone
        // would not notice a blank one.
        for (const QString& item : goes + stays) EXPECT_FALSE(item.trimmed().isEmpty());
        EXPECT_TRUE(l.themeCarScreenSub().contains(u"Mervane"));
        EXPECT_EQ(l.languageEnglish(), u"English");
        EXPECT_EQ(l.providerTeslaFleet(), u"Tesla Fleet API");
    }
}

// The desk's screens give these words in English; their texts say them so.
TEST(L10nRealTexts, DeskWordsAreTheScreensOwn) {
    const AppLocalizations& en = table(u"en");
    // Pointers to members let one loop call many messages; this works for those that take no
    // parameters and return a QString.
    const std::vector<std::pair<QString (AppLocalizations::*)() const, const char16_t*>> words = {
        {&AppLocalizations::djGoApproval, u"Awaiting approval"}, {&AppLocalizations::djAsk, u"Ask the customer to agree"},
        {&AppLocalizations::djHisPrice, u"Their price"},         {&AppLocalizations::djOnDebt, u"On account"},
        {&AppLocalizations::dsOnCredit, u"On account"},          {&AppLocalizations::dsEdit, u"Change"},
        {&AppLocalizations::syncGotIt, u"Seen"},
    };
    // The parentheses around en.*text are required, because the call operator binds more tightly
    // than .* does.
    for (const auto& [text, word] : words) EXPECT_EQ((en.*text)(), QStringView(word));
}

// The expense categories are named as the expense list names them, and two of
// them share their wording with another key in every language.
TEST(L10nRealTexts, ExpenseCategoriesAreNamedAsTheListNamesThem) {
    using Text = QString (AppLocalizations::*)() const;
    const std::pair<Text, const char16_t*> english[] = {
        {&AppLocalizations::expCatFuel, u"Fuel"},
        {&AppLocalizations::expCatCharging, u"Charging"},
        {&AppLocalizations::expCatInsurance, u"Insurance"},
        {&AppLocalizations::expCatRegistration, u"Registration and fees"},
        {&AppLocalizations::expCatWash, u"Washing"},
        {&AppLocalizations::expCatTires, u"Tyres"},
        {&AppLocalizations::expCatParking, u"Parking"},
        {&AppLocalizations::expCatFine, u"Fines"},
        {&AppLocalizations::expCatAccessories, u"Accessories"},
        {&AppLocalizations::expCatRepair, u"Repair"},
        {&AppLocalizations::expCatMaintenance, u"Maintenance"},
        {&AppLocalizations::expCatOther, u"Other"},
    };
    for (const auto& [text, expected] : english) EXPECT_EQ((table(u"en").*text)(), QStringView(expected));
    // These comparisons are between keys and not with fixed words, so a wording may change as long
    // as both keys change together.
    for (const char16_t* lang : {u"ar", u"ckb", u"en", u"es", u"fr"}) {
        const AppLocalizations& l = table(lang);
        const std::string name = QStringView(lang).toString().toStdString();
        // Kurdish names a repair as it names servicing.
        EXPECT_EQ(l.expCatRepair(), QStringView(lang) == u"ckb" ? l.costService() : l.shKRepair()) << name;
        // Holds without exception, unlike the repair category above.
        EXPECT_EQ(l.expCatMaintenance(), l.logTypeMaintenance()) << name;
    }
}

}  // namespace real_texts_test
