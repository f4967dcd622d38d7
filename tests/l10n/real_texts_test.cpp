// Messages of the application's own table, called through the generated
// members: plural forms, parameter order, empty and isolated parameters.
#include "lib/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <functional>

namespace real_texts_test {

using mer::AppLocalizations;

const AppLocalizations& table(const char16_t* lang) {
    static std::map<std::u16string, std::unique_ptr<AppLocalizations>> tables;
    auto& t = tables[lang];
    if (!t) t = mer::lookupAppLocalizations(QStringView(lang));
    return *t;
}

struct Case {
    const char16_t* lang;
    std::function<QString(const AppLocalizations&)> call;
    const char16_t* expected;
};

void check(const char* what, const std::vector<Case>& cases) {
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.call(table(c.lang)), QStringView(c.expected))
            << what << " case " << i << " [" << QStringView(c.lang).toString().toStdString() << "]";
    }
}

TEST(L10nRealTexts, PluralMessagesPickTheirForms) {
    auto alerts = [](qint64 n) { return [n](const AppLocalizations& l) { return l.homeAlertsCount(n); }; };
    check("homeAlertsCount", {
        {u"en", alerts(0), u"No alerts"},      {u"en", alerts(1), u"1 alert"},
        {u"en", alerts(2), u"2 alerts"},       {u"en", alerts(100), u"100 alerts"},
        {u"ar", alerts(0), u"ماكو تنبيهات"},   {u"ar", alerts(1), u"تنبيه واحد"},
        {u"ar", alerts(2), u"تنبيهان"},        {u"ar", alerts(3), u"3 تنبيهات"},
        {u"ar", alerts(11), u"11 تنبيهاً"},     {u"ar", alerts(100), u"100 تنبيه"},
        {u"ar", alerts(103), u"103 تنبيهات"},  {u"ckb", alerts(2), u"2 ئاگادارکردنەوە"},
        {u"ckb", alerts(11), u"11 ئاگادارکردنەوە"}, {u"fr", alerts(0), u"Aucune alerte"},
    });
    auto visits = [](qint64 n) { return [n](const AppLocalizations& l) { return l.sumVisits(n); }; };
    check("sumVisits", {
        {u"en", visits(0), u"0 visits"}, {u"ar", visits(0), u"بدون زيارة"},
        {u"ckb", visits(1), u"1 سەردان"}, {u"ckb", visits(0), u"0 سەردان"},
        {u"fr", visits(0), u"0 visite"},  {u"es", visits(0), u"0 visitas"},
    });
    auto planned = [](qint64 n) {
        return [n](const AppLocalizations& l) { return l.phoneRemindersPlanned(n, QStringLiteral("1 May")); };
    };
    check("phoneRemindersPlanned", {
        {u"en", planned(0), u"Nothing is planned yet. Add a paper with an expiry date."},
        {u"en", planned(1), u"1 reminder is planned, for 1 May."},
        {u"en", planned(4), u"4 reminders are planned. The next one: 1 May."},
        {u"ar", planned(2), u"تذكيران مجدولان. الأقرب: 1 May."},
        {u"es", planned(0), u"Aún no hay nada programado. Añade un papel con fecha de caducidad."},
    });
    auto daysLeft = [](qint64 n) { return [n](const AppLocalizations& l) { return l.docDaysLeft(n); }; };
    check("docDaysLeft", {
        {u"en", daysLeft(0), u"0 days left"}, {u"ar", daysLeft(0), u"اليوم آخر يوم"},
        {u"fr", daysLeft(1), u"Reste 1 jour"}, {u"fr", daysLeft(0), u"Dernier jour"},
        {u"ckb", daysLeft(5), u"5 ڕۆژ ماوە"},
    });
    check("others", {
        {u"en", [](const AppLocalizations& l) { return l.docExpiredDays(1); }, u"Ran out yesterday"},
        {u"ar", [](const AppLocalizations& l) { return l.remRemainingDays(2); }, u"باقي يومان"},
        {u"en", [](const AppLocalizations& l) { return l.remOverDays(0); }, u"Today"},
        {u"ckb", [](const AppLocalizations& l) { return l.yearUnknown(1); }, u"نرخی 1 بڕگە نازانرێت و ئەژمار نەکراوە"},
        {u"en", [](const AppLocalizations& l) { return l.sumFills(0); }, u"0 fill-ups"},
        {u"ar", [](const AppLocalizations& l) { return l.sumFills(12); }, u"12 تعبئة"},
    });
}

TEST(L10nRealTexts, ParametersStandWhereEachLanguagePutsThem) {
    check("order and numbers", {
        {u"en", [](const AppLocalizations& l) { return l.extraFixStat(40, 25, QStringLiteral("Spark plugs")); },
         u"Of 25 owners who told us: for 40% it was “Spark plugs”."},
        {u"fr", [](const AppLocalizations& l) { return l.extraFixStat(40, 25, QStringLiteral("Bougies")); },
         u"Sur 25 propriétaires qui nous l'ont dit : pour 40 %, c'était « Bougies »."},
        {u"en", [](const AppLocalizations& l) { return l.chargePer100(QStringLiteral("3 USD"), QStringLiteral("15.2")); },
         u"Per 100 km: 15.2 kWh for 3 USD"},
        {u"en", [](const AppLocalizations& l) { return l.stationsOthersRow(QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("5")); },
         u"4 of 5 said well, 1 badly"},
        {u"es", [](const AppLocalizations& l) { return l.seasonLast(QStringLiteral("3 may"), QStringLiteral("frenos")); },
         u"Último frenos anotado: 3 may"},
        {u"fr", [](const AppLocalizations& l) { return l.noticeConsumptionBody(QStringLiteral("La Clio"), 12); },
         u"La Clio a consommé 12 % de plus que d'habitude sur les deux derniers pleins. Vérifiez la pression des pneus et lancez un diagnostic."},
        {u"fr", [](const AppLocalizations& l) { return l.spanDays(1, 0); }, u"1 j 0 h"},
        {u"ar", [](const AppLocalizations& l) { return l.gaugeValue(1000000); }, u"مؤشر البانزين: 1000000%"},
        {u"en", [](const AppLocalizations& l) { return l.logPending(-3); }, u"Waiting to sync: -3"},
        {u"en", [](const AppLocalizations& l) { return l.emergencyShareTextNoLink(QStringLiteral("Mervane")); },
         u"My car has stopped (Mervane)."},
    });
}

TEST(L10nRealTexts, TextParametersAreInsertedExactlyAsPassed) {
    const QString isolated = QStringLiteral("\u2066IQD, USD\u2069");
    check("empty and isolated", {
        {u"en", [](const AppLocalizations& l) { return l.lastContact(QString()); }, u"Last contact with the source: "},
        {u"en", [](const AppLocalizations& l) { return l.setupOf(QString(), QString()); }, u" of "},
        {u"en", [](const AppLocalizations& l) { return l.seasonNever(QString()); }, u"No  in the log"},
        {u"en", [](const AppLocalizations& l) { return l.noticeSummerBody(QString()); },
         u": A/C, coolant, battery and tyres before summer."},
        {u"en", [](const AppLocalizations& l) { return l.noticeRescanBody(QString(), QStringLiteral("Golf")); },
         u"A week has passed since  was repaired on Golf. Scan it and see whether the code stayed away."},
        {u"fr", [](const AppLocalizations& l) { return l.docBannerSoon(QString(), QStringLiteral("Expire aujourd'hui")); },
         u" : Expire aujourd'hui"},
        {u"en", [](const AppLocalizations& l) { return l.pickModelImage(QString()); }, u"Photo of "},
        {u"en", [isolated](const AppLocalizations& l) { return l.dashSpendOther(isolated); },
         u"also recorded in \u2066IQD, USD\u2069"},
        {u"ar", [isolated](const AppLocalizations& l) { return l.dashSpendOther(isolated); },
         u"متسجّل هم بـ \u2066IQD, USD\u2069"},
        {u"en", [](const AppLocalizations& l) { return l.forgotSent(QStringLiteral("a@b.c"), QStringLiteral("١٥")); },
         u"If a@b.c has an account, a code was sent to it and works for ١٥ minutes. Look in spam too."},
    });
}

TEST(L10nRealTexts, FixedDigitsAndListsStayAsWritten) {
    EXPECT_TRUE(table(u"ar").validationPassword().contains(u'٨'));
    EXPECT_TRUE(table(u"ckb").validationPassword().contains(u'8'));
    EXPECT_TRUE(table(u"ckb").forgotCodeShort().contains(u'٦'));
    for (const char16_t* lang : {u"ar", u"ckb", u"en", u"es", u"fr"}) {
        const AppLocalizations& l = table(lang);
        const QStringList goes = l.delGoesList().split(u'|');
        const QStringList stays = l.delStaysList().split(u'|');
        EXPECT_EQ(goes.size(), 5) << QStringView(lang).toString().toStdString();
        EXPECT_EQ(stays.size(), 2) << QStringView(lang).toString().toStdString();
        for (const QString& item : goes + stays) EXPECT_FALSE(item.trimmed().isEmpty());
        EXPECT_TRUE(l.themeCarScreenSub().contains(u"Mervane"));
        EXPECT_EQ(l.languageEnglish(), u"English");
        EXPECT_EQ(l.providerTeslaFleet(), u"Tesla Fleet API");
    }
}

// The desk's screens give these words in English; their texts say them so.
TEST(L10nRealTexts, DeskWordsAreTheScreensOwn) {
    const auto en = [](QString (AppLocalizations::*text)() const) {
        return [text](const AppLocalizations& l) { return (l.*text)(); };
    };
    check("desk words", {
        {u"en", en(&AppLocalizations::djGoApproval), u"Awaiting approval"},
        {u"en", en(&AppLocalizations::djAsk), u"Ask the customer to agree"},
        {u"en", en(&AppLocalizations::djHisPrice), u"Their price"},
        {u"en", en(&AppLocalizations::djOnDebt), u"On account"},
        {u"en", en(&AppLocalizations::dsOnCredit), u"On account"},
        {u"en", en(&AppLocalizations::dsEdit), u"Change"},
        {u"en", en(&AppLocalizations::syncGotIt), u"Seen"},
    });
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
    for (const char16_t* lang : {u"ar", u"ckb", u"en", u"es", u"fr"}) {
        const AppLocalizations& l = table(lang);
        const std::string name = QStringView(lang).toString().toStdString();
        // Kurdish names a repair as it names servicing.
        EXPECT_EQ(l.expCatRepair(), QStringView(lang) == u"ckb" ? l.costService() : l.shKRepair()) << name;
        EXPECT_EQ(l.expCatMaintenance(), l.logTypeMaintenance()) << name;
    }
}

}  // namespace real_texts_test
