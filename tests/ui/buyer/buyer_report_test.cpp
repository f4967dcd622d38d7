// The buyer check in words and its report map: the sections, the facts, the
// codes and the cuts, and every sentence in the five languages.
#include "lib/ui/buyer/buyer_texts.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/format.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace mer {
namespace {

// Loads a language's table on first use and keeps it for the whole run. The reference stays good
// because the static map holds the shared pointer. The key is a std::string, so languages are
// compared by their text and not by pointer.
const AppLocalizations& texts(const char* lang) {
    static std::map<std::string, std::shared_ptr<const AppLocalizations>> tables;
    // The index operator adds an empty pointer for a new language, which the next line takes as
    // the sign to load it.
    auto& table = tables[lang];
    if (!table) table = lookupAppLocalizations(QString::fromLatin1(lang));
    return *table;
}

// The year is fixed at 2026 so that a car's age, and with it the risk, does not change with the
// calendar. `lang` picks the texts and is also handed over as the report's locale.
rt::Json reportOf(const BuyerCheck& check, const char* lang = "en") {
    // Format 'f' with no decimals writes 12500000 in full; the default format of QString::number
    // would give 1.25e+07.
    return buyerReport(check, buyerRisk(check, 2026), texts(lang), QString::fromLatin1(lang),
                       [](double amount) { return QString::number(amount, 'f', 0) + QStringLiteral(" IQD"); });
}

// Gives the names in the order the object holds them, so comparing the result with a list checks
// which members exist and also their order.
std::vector<std::string> membersOf(const rt::Json& json) {
    std::vector<std::string> out;
    for (auto it = json.begin(); it != json.end(); ++it) out.push_back(it.key());
    return out;
}

TEST(BuyerReport, AnEmptyCheckListsEveryItemUncheckedWithoutWhy) {
    const rt::Json r = reportOf(BuyerCheck());
    // The whole list is compared, so this also shows that an empty check has no "simulated",
    // "codes" or "notes" member.
    EXPECT_EQ(membersOf(r), (std::vector<std::string>{"locale", "title", "summary", "facts", "sections", "disclaimer"}));
    EXPECT_EQ(r["locale"], "en");
    EXPECT_EQ(r["title"], "Buyer’s helper");
    EXPECT_EQ(r["summary"], "Too little checked to say");
    ASSERT_EQ(r["facts"].size(), 1u);
    EXPECT_EQ(r["facts"][0]["label"], "Result");
    EXPECT_EQ(r["facts"][0]["value"], "0% of the list checked");
    ASSERT_EQ(r["sections"].size(), 3u);
    // The checklist has 4 + 10 + 4 = 18 items. With no reasons to give there is no "Why" section,
    // and the checklist starts at section 0.
    const std::vector<std::size_t> sizes{4, 10, 4};
    for (std::size_t s = 0; s < 3; ++s) {
        ASSERT_EQ(r["sections"][s]["items"].size(), sizes[s]);
        for (const auto& item : r["sections"][s]["items"]) {
            EXPECT_EQ(item["state"], "unchecked");
            EXPECT_EQ(item["stateLabel"], "Not checked");
        }
    }
    EXPECT_EQ(r["sections"][1]["title"], "Body and engine");
    EXPECT_EQ(r["sections"][1]["items"][0]["label"], "Paint matches on every panel");
}

TEST(BuyerReport, FactsReasonsCodesAndNotes) {
    BuyerCheck c;
    // The blanks around the name, the odometer and the notes are there to be trimmed: "  Camry  "
    // is expected back as "Camry" and " 150000 " as "150000 km".
    c.car = QStringLiteral("  Camry  ");
    c.year = 2015;
    c.odometer = QStringLiteral(" 150000 ");
    c.price = QStringLiteral("12500000");
    c.notes = QStringLiteral("  ask for the key  ");
    c.answers = {{QStringLiteral("vin_matches"), QStringLiteral("issue")}, {QStringLiteral("paint"), QStringLiteral("ok")}};
    c.codes = QStringList{QStringLiteral("P0420"), QStringLiteral("P0171")};
    // The mark sits on the engine run alone, yet the report as a whole has to carry it.
    c.run = EngineRun{.seconds = 600, .simulated = true};
    const rt::Json r = reportOf(c);
    EXPECT_EQ(membersOf(r), (std::vector<std::string>{"locale", "title", "summary", "simulated", "facts", "sections", "codesTitle",
                                                      "codes", "notesTitle", "notes", "disclaimer"}));
    EXPECT_EQ(r["simulated"], true) << "a simulated run marks the whole report";
    EXPECT_EQ(r["summary"], "High risk: do not pay before this is answered");
    // Two answers out of 18 would be 11%, so the expected 24% shows that coverage is more than the
    // plain share of answered items.
    const std::vector<std::pair<std::string, std::string>> facts{
        {"Which car", "Camry"}, {"Year", "2015"}, {"Odometer", "150000 km"}, {"Asking price", "12500000 IQD"}, {"Result", "24% of the list checked"}};
    ASSERT_EQ(r["facts"].size(), facts.size());
    for (std::size_t i = 0; i < facts.size(); ++i) {
        EXPECT_EQ(r["facts"][i]["label"], facts[i].first);
        EXPECT_EQ(r["facts"][i]["value"], facts[i].second);
    }
    // "Why" comes first and moves the checklist up by one: the papers are now section 1, and the
    // body, with the paint as its first item, section 2.
    ASSERT_EQ(r["sections"].size(), 4u);
    EXPECT_EQ(r["sections"][0]["title"], "Why");
    ASSERT_EQ(r["sections"][0]["items"].size(), 2u);
    EXPECT_EQ(r["sections"][0]["items"][0]["label"],
              "Not fine: The chassis number on the car matches the papers, not scratched or welded");
    EXPECT_EQ(r["sections"][0]["items"][1]["label"], ("Stored faults: " + ltrIsolate(QStringLiteral("P0420 P0171"))).toStdString());
    EXPECT_EQ(r["sections"][1]["items"][1]["state"], "issue");
    EXPECT_EQ(r["sections"][1]["items"][1]["stateLabel"], "Has an issue");
    EXPECT_EQ(r["sections"][2]["items"][0]["stateLabel"], "Fine");
    EXPECT_EQ(r["codesTitle"], "OBD codes");
    EXPECT_EQ(r["codes"].size(), 2u);
    // Compares the whole object: a code without a description keeps an empty text and gains no
    // further member.
    EXPECT_EQ(r["codes"][0], (rt::Json{{"code", "P0420"}, {"text", ""}}));
    EXPECT_EQ(r["notes"], "ask for the key");
}

TEST(BuyerReport, CutsAndLeftOutFacts) {
    // One row of the table: a check to report on and the expectations that belong to it.
    struct Case {
        const char* what;
        BuyerCheck check;
        std::function<void(const rt::Json&)> expect;
    };
    BuyerCheck longCar;
    longCar.car = QString(250, u'x');
    BuyerCheck odd;
    odd.price = QStringLiteral("about ten");
    // A blank inside the number makes the odometer unreadable, while blanks around it are trimmed.
    odd.odometer = QStringLiteral("12 000");
    odd.notes = QStringLiteral("    ");
    BuyerCheck none;
    // An empty list means a scan that found nothing. It differs from an unset one, as in `odd`,
    // which leaves the codes out of the report.
    none.codes = QStringList{};
    BuyerCheck many;
    many.codes = QStringList{};
    // Makes P1000 to P1034. The first 30 are kept, so the last one in the report is P1029 at index
    // 29.
    for (int i = 0; i < 35; ++i) many.codes->push_back(QStringLiteral("P%1").arg(1000 + i));
    const std::vector<Case> cases{
        {"a long car name", longCar, [](const rt::Json& r) { EXPECT_EQ(r["facts"][0]["value"].get<std::string>(), std::string(200, 'x')); }},
        {"unreadable price and odometer, blank notes", odd,
         [](const rt::Json& r) {
             // The one fact left is the result; the price and the odometer are dropped, not shown
             // as typed.
             EXPECT_EQ(r["facts"].size(), 1u);
             EXPECT_FALSE(r.contains("notes"));
             EXPECT_FALSE(r.contains("notesTitle"));
             EXPECT_FALSE(r.contains("codes"));
         }},
        {"a scan without codes", none,
         [](const rt::Json& r) {
             ASSERT_EQ(r["codes"].size(), 1u);
             EXPECT_EQ(r["codes"][0]["code"], "—");
             EXPECT_EQ(r["codes"][0]["text"], "The car reports no stored codes.");
         }},
        {"35 codes", many,
         [](const rt::Json& r) {
             EXPECT_EQ(r["codes"].size(), 30u);
             EXPECT_EQ(r["codes"][29]["code"], "P1029");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.expect(reportOf(c.check));
    }
}

TEST(BuyerReport, EverySentenceExistsInTheFiveLanguages) {
    // The last member is the detail that a sentence must quote; {} stands for a reason that has
    // none.
    const std::vector<RiskReason> reasons{
        {"wear", 15, false, "2"},         {"low_km", 8, false, {}},          {"mer_higher", 60, true, {}},
        {"mer_differs", 12, false, {}},   {"cleared", 18, false, {}},        {"codes", 12, false, "P0420"},
        {"catalyst_sensor", 10, false, {}}, {"overheat", 40, true, "112"},   {"warm_start", 10, false, "64"},
        {"charging", 10, false, "12.8"},  {"mixture", 10, false, "-15"},     {"ac", 12, false, {}},
        {"water", 30, false, {}},
    };
    for (const char* lang : {"ar", "ckb", "en", "es", "fr"}) {
        SCOPED_TRACE(lang);
        const AppLocalizations& l = texts(lang);
        // A set, so two reasons that fell back to the same wording would leave fewer than 13
        // entries.
        std::set<QString> said;
        for (const RiskReason& r : reasons) {
            const QString s = buyerReason(l, r);
            EXPECT_FALSE(s.isEmpty());
            // The detail must appear exactly as given in each language, so the Arabic sentence has
            // to write 112 in Western digits too.
            if (r.detail) EXPECT_TRUE(s.contains(*r.detail)) << s.toStdString();
            said.insert(s);
        }
        EXPECT_EQ(said.size(), reasons.size()) << "each reason has its own sentence";
        std::set<QString> levels;
        for (const char* level : {"low", "medium", "high", "unknown"}) levels.insert(buyerLevel(l, QString::fromLatin1(level)));
        EXPECT_EQ(levels.size(), 4u);
        // A level outside the four known ones reads as unknown and not as an empty text.
        EXPECT_EQ(buyerLevel(l, QStringLiteral("odd")), l.buyUnknown());
        for (const QString& key : buyerChecklist()) EXPECT_NE(buyerItem(l, key), key);
        const rt::Json r = reportOf(BuyerCheck(), lang);
        EXPECT_EQ(r["title"], l.buyTitle().toStdString());
        EXPECT_EQ(r["disclaimer"], l.buyNote().toStdString());
    }
}

}  // namespace
}  // namespace mer
