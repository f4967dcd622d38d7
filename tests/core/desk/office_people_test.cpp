// The contact form, the car form and a contact payment: what is refused
// before anything is sent, and the bodies that go.
#include "lib/core/desk/office_people.h"

#include <gtest/gtest.h>

namespace office_people_test_t {

using mer::CarGap;
using mer::PersonGap;

// Fields other than these two keep their defaults, so a test sets just what it is about.
mer::PersonForm formOf(const char* name, const char* phone) {
    mer::PersonForm f;
    f.name = QString::fromUtf8(name);
    f.phone = QString::fromUtf8(phone);
    return f;
}

TEST(PersonFormChecks, NameAndPhone) {
    // A name of blanks counts as missing. The phone may be left empty, but if given it must look
    // like one: five digits are refused, while eleven pass, with blanks between them or in
    // Arabic-Indic digits.
    struct Case {
        const char* name;
        const char* phone;
        PersonGap gap;
    } cases[] = {
        {"   ", "", PersonGap::name},
        {"Ali", "", PersonGap::none},
        {"Ali", "0770 123 4567", PersonGap::none},
        {"Ali", "٠٧٧٠١٢٣٤٥٦٧", PersonGap::none},
        {"Ali", "12345", PersonGap::phone},
    };
    for (const Case& c : cases) EXPECT_EQ(mer::personGap(formOf(c.name, c.phone)), c.gap) << c.name << " / " << c.phone;
}

TEST(PersonFormBody, KeysInOrderNullsAndOpeningDebtsOnlyWithTheRight) {
    // The name loses its outer blanks, and the phone gets ASCII digits but keeps its inner blanks,
    // giving "0770 123 4567".
    mer::PersonForm f = formOf("  Ali Hassan ", "٠٧٧٠ 123 4567");
    f.price = QStringLiteral("wholesale");
    f.active = false;
    f.openingIqd = QStringLiteral(" 250,000 ");
    const rt::Json without = mer::personBody(f);
    // Comparing the dumped text pins the key order too. The opening amount is already set on the
    // form, yet it is missing here because maySetup has not been switched on.
    EXPECT_EQ(without.dump(), R"({"name":"Ali Hassan","phone":"0770 123 4567","price":"wholesale","note":null,"active":false})");

    f.maySetup = true;
    const rt::Json with = mer::personBody(f);
    EXPECT_EQ(with["opening_iqd"], "250,000");  // as typed text, never a number
    EXPECT_FALSE(with.contains("opening_usd"));  // an empty field cannot clear it
    // An empty phone is sent as null, not as an empty string.
    EXPECT_EQ(mer::personBody(formOf("Ali", "")).at("phone"), rt::Json());
}

// Values are given by position, so the order of the fields in CarTyped matters; the two empty
// braces are the color and the note. The plate has outer blanks so that the body tests show them
// being trimmed.
mer::CarTyped car(const char* name, const char* year, const char* vin, const char* km = "") {
    return {QString::fromUtf8(name), QStringLiteral(" 12 B 345 "), QString::fromUtf8(year), {}, QString::fromUtf8(vin),
            QString::fromUtf8(km), {}};
}

TEST(CarFormChecks, NameAndVin) {
    // An empty VIN passes, but one that is given needs 17 characters. The row with the letter O
    // has the full length, so the letter alone causes the refusal.
    struct Case {
        const char* name;
        const char* vin;
        CarGap gap;
    } cases[] = {
        {"", "", CarGap::name},
        {"Corolla", "", CarGap::none},
        {"Corolla", "1hgcm82633a004352", CarGap::none},  // lower case passes
        {"Corolla", "1HGCM82633O004352", CarGap::vin},   // the letter O
        {"Corolla", "1HGCM82633A00435", CarGap::vin},    // 16 characters
    };
    for (const Case& c : cases) EXPECT_EQ(mer::carGap(car(c.name, "", c.vin)), c.gap) << c.name << " / " << c.vin;
}

TEST(CarFormBody, WholeNumbersNullsAndTheCarsId) {
    // Arabic-Indic digits become the number 2015, while "15a" is no whole number and gives null
    // instead of 15. The VIN keeps its lower case, and without an id there is no car_id key.
    const rt::Json fresh = mer::carBody(std::nullopt, car("Corolla", "٢٠١٥", "1hgcm82633a004352", "15a"));
    EXPECT_EQ(fresh.dump(), R"({"name":"Corolla","plate":"12 B 345","year":2015,"color":null,"vin":"1hgcm82633a004352","km":null,"note":null})");
    const rt::Json edited = mer::carBody(9, car("Corolla", "15a", ""));
    // For a known car the id comes first in the body.
    EXPECT_EQ(edited.begin().key(), "car_id");
    EXPECT_EQ(edited["car_id"], 9);
    EXPECT_EQ(edited["year"], rt::Json());
    // A sign makes no number: "-3" is no odometer, nor "-2015" a year.
    const rt::Json signed_ = mer::carBody(std::nullopt, car("Corolla", "-2015", "", "-3"));
    EXPECT_EQ(signed_["year"], rt::Json());
    EXPECT_EQ(signed_["km"], rt::Json());
}

mer::DeskPerson owing(std::vector<std::pair<QString, double>> balance) {
    mer::DeskPerson p;
    p.balance = std::move(balance);
    return p;
}

TEST(ContactPayment, StartingCurrencySuggestionAndBody) {
    const auto usd = QStringLiteral("USD"), iqd = QStringLiteral("IQD");
    EXPECT_EQ(mer::payCurrency(owing({{usd, 50}})), usd);
    EXPECT_EQ(mer::owedIn(owing({{usd, 50}}), usd), 50);
    // IQD is chosen whenever something is owed in it, even if USD comes first and is larger. USD
    // is chosen when it is the one currency owed, and a person without a balance starts at IQD.
    EXPECT_EQ(mer::payCurrency(owing({{usd, 50}, {iqd, 10}})), iqd);
    EXPECT_EQ(mer::owedIn(owing({{usd, 50}, {iqd, 10}}), iqd), 10);
    EXPECT_EQ(mer::payCurrency(owing({})), iqd);
    // A balance of 0 suggests no amount at all, not a zero.
    EXPECT_EQ(mer::owedIn(owing({{usd, 0}}), usd), std::nullopt);

    // The amount is trimmed and its digits converted, but it stays text. An absent note leaves its
    // key out, where the contact form would send null.
    EXPECT_EQ(mer::personPayBody(QStringLiteral(" ١٢٠٠٠ "), iqd, QStringLiteral("cash"), std::nullopt).dump(),
              R"({"amount":"12000","currency":"IQD","account":"cash"})");
    EXPECT_EQ(mer::personPayBody(QStringLiteral("5.5"), usd, QStringLiteral("card"), QStringLiteral(" paid ")).at("note"), "paid");
}

}  // namespace office_people_test_t
