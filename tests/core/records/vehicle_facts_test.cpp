/*
 * Checks how decoded VIN facts, recalls and ideas are read from JSON, and which texts count as a
 * VIN. The readers are lenient inside an object, where a field of the wrong type becomes absent or
 * a default and a list entry lacking its key field is dropped. They are strict about the list
 * itself: a "data" value that is neither null nor an array throws.
 */
#include "lib/core/base/format_error.h"
#include "lib/core/records/vehicle_facts.h"
#include "tests/core/records/records_test_util.h"

#include <gtest/gtest.h>

namespace {

using records_test::j;
using namespace mer;

TEST(VinFacts, TakesNumbersAndFlagsOnlyOfTheirOwnType) {
    // A blank text such as make counts as absent, yet " Rio " keeps its blanks. Numbers written as
    // text are not converted, and years keeps 2019 and 2021 while dropping "2020" and the
    // floating-point 2022.0.
    const VinFacts f = VinFacts::fromJson(j(R"({"found": true, "make": "   ", "model": " Rio ", "trim": 5,
        "year": "2019", "cylinders": 4, "litres": 1.6, "years": [2019, "2020", 2021, 2022.0],
        "checkDigit": "true", "differs": ["make", 1, "year"], "sent": "KNA"})"));
    EXPECT_TRUE(f.found);
    EXPECT_FALSE(f.make);
    EXPECT_EQ(f.model, " Rio ");
    EXPECT_FALSE(f.trim);
    EXPECT_FALSE(f.year);
    EXPECT_EQ(f.cylinders, 4);
    EXPECT_EQ(f.litres, Num(1.6));
    EXPECT_EQ(f.years, (std::vector<qint64>{2019, 2021}));
    EXPECT_FALSE(f.checkDigit);
    EXPECT_EQ(f.differs, QStringList({"make", "year"}));
    EXPECT_EQ(f.sent, "KNA");

    // JSON reads 2019.0 as a floating-point number, so it is no year although it is whole; litres
    // takes both kinds.
    const VinFacts g = VinFacts::fromJson(j(R"({"year": 2019.0, "litres": 2, "checkDigit": false, "found": 1})"));
    EXPECT_FALSE(g.year);
    EXPECT_EQ(g.litres, Num(2));
    EXPECT_EQ(g.litres->toString(), "2");
    // Compared with false on purpose: EXPECT_FALSE would also pass for an absent value.
    EXPECT_EQ(g.checkDigit, false);
    EXPECT_FALSE(g.found);
    EXPECT_FALSE(VinFacts::fromJson(j(R"({"litres": "1.6"})")).litres);

    EXPECT_EQ(VinFacts::fromJson(j(R"([1, 2])")), VinFacts{});
}

TEST(RecallList, KeepsRecallsWithATextCampaign) {
    // Of the four entries two remain. The campaign must be a text but may be empty, so "" stays
    // while the number 123 and the bare "x" go.
    const RecallList l = RecallList::fromJson(j(R"({"make": "Kia", "model": "", "year": 2019, "known": true,
        "data": [{"campaign": "19V-123", "date": "2019-05-01", "summary": "  ", "park": "true"},
                 {"campaign": 123},
                 {"campaign": "", "park": true},
                 "x"]})"));
    EXPECT_EQ(l.make, "Kia");
    EXPECT_FALSE(l.model);
    EXPECT_EQ(l.year, 2019);
    EXPECT_TRUE(l.known);
    ASSERT_EQ(l.items.size(), 2u);
    EXPECT_EQ(l.items[0].campaign, "19V-123");
    EXPECT_EQ(l.items[0].date, "2019-05-01");
    EXPECT_FALSE(l.items[0].summary);
    EXPECT_FALSE(l.items[0].park);
    EXPECT_EQ(l.items[1].campaign, "");
    EXPECT_TRUE(l.items[1].park);

    EXPECT_EQ(RecallList::fromJson(j("null")), RecallList{});
}

TEST(IdeaList, DropsIdeasWithoutIntegerIdOrTextAndRefusesAMalformedList) {
    // The last idea shows the defaults: votes 2.0 is not an integer and gives 0, a blank status
    // gives "open" and an empty answer becomes absent.
    const IdeaList l = IdeaList::fromJson(j(R"({"canVote": true, "data": [
        {"id": 1, "text": "Dark mode", "votes": 12, "status": "planned", "answer": "Soon", "voted": true, "mine": true},
        {"id": "7", "text": "dropped"},
        {"id": 2, "text": 5},
        {"id": 3, "text": "Fuel log", "votes": 2.0, "status": " ", "answer": ""}
    ]})"));
    EXPECT_TRUE(l.canVote);
    ASSERT_EQ(l.items.size(), 2u);
    EXPECT_EQ(l.items[0], (Idea{1, 12, "Dark mode", "planned", QString("Soon"), true}));
    EXPECT_EQ(l.items[1], (Idea{3, 0, "Fuel log", "open", std::nullopt, false}));

    EXPECT_TRUE(IdeaList::fromJson(j(R"({"data": null})")).items.empty());
    EXPECT_TRUE(IdeaList::fromJson(j(R"({})")).items.empty());
    for (const char* bad : {R"({"data": {}})", R"({"data": "x"})", R"({"data": 3})"}) {
        EXPECT_THROW(IdeaList::fromJson(j(bad)), FormatError) << bad;
        EXPECT_THROW(RecallList::fromJson(j(bad)), FormatError) << bad;
    }
}

TEST(ValidVin, SeventeenCharactersWithoutIOQ) {
    // Letter case is ignored but blanks are not trimmed: the rows with a blank have 17 characters
    // and still fail. The long s upper-cases to S under Unicode rules, so the check must not fold
    // case before testing for ASCII.
    const std::pair<QString, bool> rows[] = {
        {"knapm81abj7123456", true},
        {"KNAPM81ABJ7123456", true},
        {"KNAPM81ABJ712345I", false},
        {"KNAPM81ABJ712345o", false},
        {"KNAPM81ABJ712345Q", false},
        {"KNAPM81ABJ712345", false},
        {"KNAPM81ABJ71234567", false},
        {" KNAPM81ABJ712345", false},
        {"KNAPM81ABJ712345 ", false},
        {"KNAPM81ABJ71234-6", false},
        {QString::fromUtf8("KNAPM81ABJ712345ſ"), false},
        {"", false},
    };
    for (const auto& [vin, valid] : rows) EXPECT_EQ(validVin(vin), valid) << vin.toStdString();
}

}  // namespace
