// The rules under the desk's job forms: numbers put into fields, the order of
// statuses, the date field's range and results in a zone east of UTC, the
// take-in checks and body, and the time texts the job records accept.
#include "lib/core/desk/job_forms.h"
#include "lib/core/base/json_read.h"
#include "runtime/time.h"
#include "tests/core/values/tz_scope.h"

#include "desk_fixture.h"

#include <gtest/gtest.h>

namespace job_forms_test {

using desktest::J;
using mer::TakeIn;
using mer::TakeInFault;

TEST(JobForms, NumbersForFields) {
    struct Case {
        double n;
        const char *plain, *qty;
    };
    // Whole numbers lose their decimals in both forms. Otherwise djPlain rounds to one decimal and
    // keeps it even when it is zero (0.04 gives "0.0"), while djQty keeps two where they are
    // needed (12.34) and one where that is enough (12.5).
    const Case cases[] = {{12.0, "12", "12"},   {12.5, "12.5", "12.5"}, {12.34, "12.3", "12.34"}, {0.25, "0.3", "0.25"},
                          {1500000, "1500000", "1500000"}, {-2.5, "-2.5", "-2.5"}, {0.04, "0.0", "0.04"}};
    for (const Case& c : cases) {
        EXPECT_EQ(mer::djPlain(c.n), QString::fromLatin1(c.plain)) << c.n;
        EXPECT_EQ(mer::djQty(c.n), QString::fromLatin1(c.qty)) << c.n;
    }
}

TEST(JobForms, StatusOrder) {
    EXPECT_EQ(mer::nextJobStatus(QStringLiteral("waiting")), QStringLiteral("inspecting"));
    EXPECT_EQ(mer::nextJobStatus(QStringLiteral("ready")), QStringLiteral("delivered"));
    // A delivered job is at the end of the order and a cancelled one stands outside it. Status
    // names match by exact case, so "Ready" has no next status although "ready" has one.
    for (const char* none : {"delivered", "cancelled", "", "Ready"})
        EXPECT_FALSE(mer::nextJobStatus(QString::fromLatin1(none))) << none;
}

TEST(JobForms, WhenFieldInLocalTime) {
    values_test::TzScope tz("Asia/Baghdad");  // UTC+3 all year
    const rt::Instant now = rt::utcTime(2026, 3, 5, 22, 30);  // already 6 March in Baghdad
    // Without a value the picker starts at the local day of now: 22:30 UTC is 01:30 on the 6th in
    // Baghdad, so a start taken from the UTC date would be a day early.
    const mer::WhenRange r = mer::whenRange(now, std::nullopt);
    EXPECT_EQ(r.first, (rt::LocalDate{2025, 1, 1}));
    EXPECT_EQ(r.last, (rt::LocalDate{2031, 1, 1}));
    EXPECT_EQ(r.start, (rt::LocalDate{2026, 3, 6}));
    // A value outside the range opens the picker at the nearest end.
    EXPECT_EQ(mer::whenRange(now, rt::utcTime(2019, 6, 1)).start, r.first);
    EXPECT_EQ(mer::whenRange(now, rt::utcTime(2040, 6, 1)).start, r.last);
    // 21:00 UTC on 1 April is local midnight, which already belongs to 2 April.
    EXPECT_EQ(mer::whenRange(now, rt::utcTime(2026, 4, 1, 21)).start, (rt::LocalDate{2026, 4, 2}));

    const rt::LocalDate day{2026, 3, 7};
    // With the second argument false the clock is ignored, even though 9:15 is passed, and the
    // result is local midnight: 7 March 00:00 in Baghdad is 21:00 UTC on the 6th.
    EXPECT_EQ(mer::whenPicked(day, false, mer::WhenClock{9, 15}), rt::utcTime(2026, 3, 6, 21));
    EXPECT_EQ(mer::whenPicked(day, true, std::nullopt), rt::utcTime(2026, 3, 7, 14));  // 17:00 local
    EXPECT_EQ(mer::whenPicked(day, true, mer::WhenClock{9, 15}), rt::utcTime(2026, 3, 7, 6, 15));
    // The clock shown for no value has the same hour that whenPicked falls back on above, so the
    // field and the stored time agree.
    EXPECT_EQ(mer::whenClockOf(std::nullopt).hour, 17);
    // This reads back the instant that picking 9:15 gave, so picking a clock and showing it again
    // are inverse steps.
    const mer::WhenClock c = mer::whenClockOf(rt::utcTime(2026, 3, 7, 6, 15));
    EXPECT_EQ(c.hour, 9);
    EXPECT_EQ(c.minute, 15);
    EXPECT_EQ(mer::promisedText(rt::utcTime(2026, 3, 5, 14)), QStringLiteral("2026-03-05 17:00"));
}

// A form that passes the take-in checks, used as the base that the tests below change. It mixes in
// the awkward input on purpose: outer spaces, a field of spaces, an empty field, and Arabic-Indic
// digits in the year and the phone.
TakeIn newCar() {
    TakeIn in;
    in.fields = {{"car", " Camry "}, {"plate", "  "}, {"year", QString::fromUtf8("٢٠١٨")}, {"color", ""},
                 {"name", "Ali"},    {"phone", QString::fromUtf8("0770 ١٢٣ 4567")},
                 {"km", "120500"},   {"complaint", "Noise when braking"}};
    in.clientKey = QStringLiteral("k-1");
    return in;
}

TEST(JobForms, TakeInChecksComeInOrder) {
    struct Case {
        const char* what;
        std::function<void(TakeIn&)> change;
        TakeInFault fault;
    };
    mer::DeskCar car;
    car.id = 5;
    // The second case breaks two rules and expects the car fault, which fixes the car check before
    // the complaint check. A picked car stands in for the typed name. Spaces, brackets, a plus and
    // dashes in a phone do no harm, but five digits are too few.
    const Case cases[] = {
        {"ready", [](TakeIn&) {}, TakeInFault::none},
        {"no car, no complaint", [](TakeIn& in) { in.fields["car"] = " "; in.fields["complaint"] = ""; }, TakeInFault::car},
        {"picked car", [car](TakeIn& in) { in.fields["car"] = ""; in.car = car; }, TakeInFault::none},
        {"complaint of spaces", [](TakeIn& in) { in.fields["complaint"] = "   "; }, TakeInFault::complaint},
        {"short phone", [](TakeIn& in) { in.fields["phone"] = "12345"; }, TakeInFault::phone},
        {"phone with signs", [](TakeIn& in) { in.fields["phone"] = "+964 (770) 123-4567"; }, TakeInFault::none},
        {"hidden phone is still checked", [car](TakeIn& in) { in.car = car; in.fields["phone"] = "12"; }, TakeInFault::phone},
    };
    for (const Case& c : cases) {
        // Every case changes a fresh form, so no change carries over into the next one.
        TakeIn in = newCar();
        c.change(in);
        EXPECT_EQ(mer::takeInFault(in), c.fault) << c.what;
    }
}

TEST(JobForms, TakeInNamesTheNumberFieldsItCannotRead) {
    mer::DeskCar car;
    car.id = 5;
    // An empty field is optional and not reported. In the odometer a comma between digits is
    // accepted ("61,250"), but an inner space, a sign or a decimal point is not. The names come
    // back with the year before the odometer.
    const struct {
        const char* year;
        const char* km;
        bool picked;
        QStringList unread;
    } cases[] = {
        {"2018", "120500", false, {}},
        {"", "", false, {}},
        {"20x5", "-500", false, {"year", "km"}},
        {"٢٠١٨", "12 000", false, {"km"}},
        {"20x5", "1.5", true, {"km"}},  // a picked car sends no year
        // A year has four digits: "209" is what was left of "20a9" once.
        {"209", "61,250", false, {"year"}},
        {"20a9", "", false, {"year"}},
        {"20190", "", false, {"year"}},
    };
    for (const auto& c : cases) {
        TakeIn in = newCar();
        in.fields["year"] = QString::fromUtf8(c.year);
        in.fields["km"] = QString::fromUtf8(c.km);
        if (c.picked) in.car = car;
        EXPECT_EQ(mer::takeInUnread(in), c.unread) << c.year << " " << c.km;
    }
}

TEST(JobForms, TakeInBodies) {
    TakeIn in = newCar();
    // The name loses its outer spaces, a field of spaces or nothing becomes null, and Arabic-Indic
    // digits turn into ASCII ones in both the year and the phone. The currency is "IQD" as long as
    // none is chosen.
    EXPECT_EQ(mer::takeInBody(in), J(R"({"car": "Camry", "plate": null, "year": 2018, "color": null, "name": "Ali",
        "phone": "0770 123 4567", "km": 120500, "fuel": null, "complaint": "Noise when braking", "belongings": null,
        "technician_id": null, "currency": "IQD", "client_key": "k-1"})"));
    EXPECT_EQ(mer::takeInBody(in).dump(), J(R"({"car": "Camry", "plate": null, "year": 2018, "color": null, "name": "Ali",
        "phone": "0770 123 4567", "km": 120500, "fuel": null, "complaint": "Noise when braking", "belongings": null,
        "technician_id": null, "currency": "IQD", "client_key": "k-1"})").dump()) << "key order";

    // A year of fewer than four digits goes as null, never as 209.
    in.fields["year"] = "209";
    EXPECT_EQ(mer::takeInBody(in)["year"], rt::Json());
    // A year or odometer with a letter in it is null; a picked customer replaces name and phone.
    in.fields["year"] = "20x8";
    in.fields["km"] = "12 000";
    mer::DeskWho who;
    who.id = 9;
    in.customer = who;
    in.fuel = QStringLiteral("1/2");
    in.technician = 4;
    in.currency = QStringLiteral("USD");
    values_test::TzScope tz("Asia/Baghdad");
    in.promised = rt::utcTime(2026, 3, 5, 14);
    // The second argument adds "again": true at the end. The promised time, 14:00 UTC, goes out as
    // 17:00 local, and a body without a promised time has no such key.
    EXPECT_EQ(mer::takeInBody(in, true), J(R"({"car": "Camry", "plate": null, "year": null, "color": null,
        "contact_id": 9, "km": null, "fuel": "1/2", "complaint": "Noise when braking", "belongings": null,
        "technician_id": 4, "currency": "USD", "promised_at": "2026-03-05 17:00", "client_key": "k-1", "again": true})"));

    // A picked car sends its id, its contact when there is one, and nothing of a new car or customer.
    mer::DeskCar car;
    car.id = 31;
    in.car = car;
    // The customer is cleared first, so that a contact_id in the body could only have come from
    // somewhere else. The typed car name, name and phone are still in the form and must stay out.
    in.customer.reset();
    in.promised.reset();
    const rt::Json alone = mer::takeInBody(in);
    EXPECT_EQ(alone.value("car_id", 0), 31);
    for (const char* key : {"car", "plate", "year", "color", "name", "phone", "contact_id", "promised_at", "again"})
        EXPECT_FALSE(alone.contains(key)) << key;
    in.customer = who;
    EXPECT_EQ(mer::takeInBody(in).value("contact_id", 0), 9);
}

TEST(JobForms, RecordTimesReadLeniently) {
    // The text without a zone, "2026-03-05", needs a fixed one to have the same expected instant
    // on whatever machine runs this.
    values_test::TzScope tz("UTC");
    struct Case {
        const char* text;
        std::optional<rt::Instant> at;
    };
    // Lower-case "t" and "z", a space as the separator and a comma before the fraction are all
    // read. An offset is applied, so 17:00+03:00 is 14:00 UTC. Digits past the microsecond are
    // cut, not rounded: .123456789 gives 123456. A day that does not exist gives no time.
    const Case cases[] = {
        {"2026-03-05T17:00:00Z", rt::utcTime(2026, 3, 5, 17)},
        {"2026-03-05 17:00:00z", rt::utcTime(2026, 3, 5, 17)},
        {"2026-03-05t17:00+03:00", rt::utcTime(2026, 3, 5, 14)},
        {"2026-03-05T17:00:00,5Z", rt::utcTime(2026, 3, 5, 17, 0, 0, 500000)},
        {"2026-03-05T17:00:00.123456789Z", rt::utcTime(2026, 3, 5, 17, 0, 0, 123456)},
        {"2026-03-05", rt::utcTime(2026, 3, 5)},
        {"yesterday", std::nullopt},
        {"2026-02-30T10:00Z", std::nullopt},
    };
    for (const Case& c : cases) {
        const rt::Json record = {{"promisedAt", c.text}};
        EXPECT_EQ(mer::jTime(record, "promisedAt"), c.at) << c.text;
    }
    // A number is not taken as a time, whatever unit it might be in.
    EXPECT_FALSE(mer::jTime(J(R"({"promisedAt": 1772730000})"), "promisedAt"));
}

TEST(JobForms, ListMemberOfAnotherKindFailsTheWholeRead) {
    // A null list reads the same as an empty one. An object or a text in its place throws, even
    // when the rest of the job is readable.
    EXPECT_NO_THROW(mer::DeskJob::of(J(R"({"lines": null, "photos": []})")));
    EXPECT_THROW(mer::DeskJob::of(J(R"({"id": 3, "lines": {"id": 1}})")), mer::FormatError);
    EXPECT_THROW(mer::DeskJob::of(J(R"({"id": 3, "photos": "none"})")), mer::FormatError);
}

}  // namespace job_forms_test
