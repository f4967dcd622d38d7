// The desk search over the kept rows: what a term finds, phones typed with
// separators or Arabic-Indic digits, and narrowing while typing.
#include "lib/core/desk/office_find.h"

#include "desk_fixture.h"

#include <gtest/gtest.h>

using desktest::J;

namespace office_find_test_t {

QStringList found(mer::DeskFinder& f, const char* term) {
    QStringList out;
    for (const auto& h : f.find(QString::fromUtf8(term))) out << h.kind + u':' + QString::number(h.id);
    return out;
}

mer::DeskFinder sample() {
    mer::DeskFinder f;
    mer::PlaceJob job;
    job.id = 9;
    job.no = QStringLiteral("J-104");
    job.car = QStringLiteral("Kia Rio · 12345 بغداد");
    job.name = QStringLiteral("Sara Karim");
    job.phone = QStringLiteral("0770 111 2233");
    f.addJobs({job});
    f.addPeople(J(R"({"1":{"id":1,"name":"Ali Hassan","phone":"07701234567","kind":"customer"},
                      "2":{"id":2,"name":"Parts Co","phone":"0780","kind":"supplier"},
                      "3":{"id":3,"name":"علي","phone":null}})"));
    f.addCars(J(R"({"5":{"id":5,"label":"Toyota Corolla","plate":"77 A 4411","contact":{"id":1,"name":"Ali Hassan"}},
                    "6":{"id":6,"name":"Old car"}})"));
    f.addItems(J(R"({"8":{"id":8,"name":"Oil filter","brand":"Bosch","barcode":"4001"}})"));
    return f;
}


TEST(OfficeFind, FindsByNamePlatePhoneAndNumber) {
    mer::DeskFinder f = sample();
    EXPECT_EQ(f.size(), 6u);  // the supplier is not a customer
    struct Case {
        const char* term;
        QStringList want;
    } const cases[] = {
        {"ali", {"customer:1", "car:5"}},
        {"ALI HAS", {"customer:1", "car:5"}},
        {"0770 123", {"customer:1"}},             // separators dropped from a phone
        {"٠٧٧٠١١١", {"job:9"}},                   // Arabic-Indic digits, spaced phone kept
        {"a 44", {"car:5"}},                      // a plate with its blanks
        {"j-104", {"job:9"}},
        {"بغداد", {"job:9"}},
        {"علي", {"customer:3"}},
        {"4001", {"item:8"}},
        {"parts", {}},
        {"o", {}},                                // too short
        {"zz", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(found(f, c.term), c.want) << c.term;
}

TEST(OfficeFind, NarrowingKeepsWhatALongerTermFinds) {
    mer::DeskFinder f = sample();
    EXPECT_EQ(found(f, "or"), (QStringList{"car:5"}));  // Corolla
    EXPECT_EQ(found(f, "oil"), (QStringList{"item:8"}));
    EXPECT_EQ(found(f, "oil f"), (QStringList{"item:8"}));
    EXPECT_EQ(found(f, "oil x"), QStringList{});
    EXPECT_EQ(found(f, "al"), (QStringList{"customer:1", "car:5"}));  // a new term, not a narrowing
    // Adding a row drops what was narrowed, so a new row is found too.
    f.addPeople(J(R"({"10":{"id":10,"name":"Alan","kind":"customer"}})"));
    EXPECT_EQ(found(f, "ala"), (QStringList{"customer:10"}));
    EXPECT_EQ(f.find(QStringLiteral("a")).size(), 0u);
    EXPECT_EQ(f.find(QStringLiteral("al"), 1).size(), 1u);
}

}  // namespace office_find_test_t
