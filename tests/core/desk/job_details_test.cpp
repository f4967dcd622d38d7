// The job details form's rules: how it starts from the job, which body an
// open and a closed job send, the complaint check, and the month steps of the
// next visit.
#include "lib/core/desk/job_forms.h"
#include "runtime/time.h"
#include "tests/core/values/tz_scope.h"

#include "desk_fixture.h"

#include <gtest/gtest.h>

namespace job_details_test {

using desktest::J;
using mer::DeskJob;
using mer::DetailsDraft;

// The number fields are held as text. An absent warrantyDays starts its field at "0", while an
// absent nextKm leaves its field empty.
TEST(JobDetails, FormStartsFromTheJob) {
    // The text "2026-02-30" has the shape of a date but names no day, and the reading drops it
    // instead of carrying it into March.
    const DetailsDraft bare = DetailsDraft::of(DeskJob::of(J(R"({"id": 5, "status": "working", "open": true, "nextOn": "2026-02-30"})")));
    EXPECT_EQ(bare.warranty, QStringLiteral("0"));
    EXPECT_TRUE(bare.nextKm.isEmpty());
    EXPECT_FALSE(bare.nextOn) << "not a calendar day";
    EXPECT_FALSE(bare.technician);

    const DetailsDraft full = DetailsDraft::of(DeskJob::of(J(R"({"id": 5, "status": "working", "open": true, "warrantyDays": 90,
        "nextKm": 125000, "nextOn": "2026-09-01", "technician": {"id": 4, "name": "Sami"}, "category": "tyres",
        "complaint": "Noise", "waitingFor": "parts"})")));
    EXPECT_EQ(full.warranty, QStringLiteral("90"));
    EXPECT_EQ(full.nextKm, QStringLiteral("125000"));
    EXPECT_EQ(full.nextOn, (rt::LocalDate{2026, 9, 1}));
    EXPECT_EQ(full.technician, 4);
    EXPECT_EQ(full.category, QStringLiteral("tyres"));
    EXPECT_EQ(full.waitingFor, QStringLiteral("parts"));
}

TEST(JobDetails, OpenJobSendsEverythingInOrder) {
    // promised_at is written in local time without a zone, so the zone has to be fixed: 14:05 UTC
    // becomes 17:05 here.
    values_test::TzScope tz("Asia/Baghdad");  // UTC+3 all year
    DetailsDraft d;
    d.open = true;
    d.complaint = QStringLiteral("  Squeal when braking ");
    d.technician = 4;
    d.promised = rt::utcTime(2026, 3, 5, 14, 5);
    d.warranty = QStringLiteral(" 30 ");
    d.category = QStringLiteral("not-offered");  // kept even when the form showed no choice
    d.belongings = QStringLiteral("  ");
    d.waitingFor = QStringLiteral("parts");
    d.nextKm = QStringLiteral("130000");
    d.nextOn = rt::LocalDate{2026, 6, 5};
    d.note = QStringLiteral(" pays Thursday ");
    const rt::Json want = J(R"({"complaint": "Squeal when braking", "technician_id": 4, "promised_at": "2026-03-05 17:05",
        "warranty_days": 30, "category": "not-offered", "belongings": "", "waiting_for": "parts", "next_km": 130000,
        "next_on": "2026-06-05", "note": "pays Thursday"})");
    // Comparing the dumped text makes the order of the keys count, along with their values.
    EXPECT_EQ(mer::detailsBody(d).dump(), want.dump());

    // Cleared and unreadable values: nulls, a warranty of 0, no category and no waiting_for.
    struct Case {
        const char *warranty, *nextKm;
        int warrantyDays;
    };
    // Outer spaces are trimmed, as in " 30 " above, but a letter or an inner space spoils the
    // whole number: "3o" gives 0, not 3, and "12 000" gives null, not 12000. In the third case the
    // warranty is read although the odometer is not.
    for (const Case& c : {Case{"", "", 0}, Case{"3o", "12 000", 0}, Case{"7", "abc", 7}}) {
        DetailsDraft e = d;
        e.warranty = QString::fromLatin1(c.warranty);
        e.nextKm = QString::fromLatin1(c.nextKm);
        e.technician.reset();
        e.promised.reset();
        e.category.reset();
        e.waitingFor.reset();
        e.nextOn.reset();
        const rt::Json b = mer::detailsBody(e);
        EXPECT_EQ(b["warranty_days"], c.warrantyDays) << c.warranty;
        EXPECT_TRUE(b["next_km"].is_null()) << c.nextKm;
        EXPECT_TRUE(b["technician_id"].is_null());
        EXPECT_TRUE(b["promised_at"].is_null());
        EXPECT_TRUE(b["next_on"].is_null());
        // These two keys leave the body altogether, unlike the ones above, which stay in it with
        // null.
        EXPECT_FALSE(b.contains("category"));
        EXPECT_FALSE(b.contains("waiting_for"));
    }
}

TEST(JobDetails, ClosedJobChangesOnlyTheNextVisitAndTheNote) {
    DetailsDraft d = DetailsDraft::of(DeskJob::of(J(R"({"id": 5, "status": "delivered", "open": false, "complaint": "Noise",
        "category": "tyres", "technician": {"id": 4, "name": "Sami"}, "nextKm": 125000, "note": "old"})")));
    d.complaint.clear();
    EXPECT_FALSE(mer::detailsComplaintMissing(d)) << "a closed job's complaint is not asked for";
    // The draft still carries the technician and the category, yet neither reaches the body. The
    // absent next visit goes out as null.
    EXPECT_EQ(mer::detailsBody(d).dump(), J(R"({"next_km": 125000, "next_on": null, "note": "old"})").dump());

    // The same draft, once open, is asked for its complaint, and one of spaces and line breaks
    // counts as missing too.
    d.open = true;
    EXPECT_TRUE(mer::detailsComplaintMissing(d));
    d.complaint = QStringLiteral(" \n ");
    EXPECT_TRUE(mer::detailsComplaintMissing(d));
}

TEST(JobDetails, MonthStepsCarryPastTheEndOfTheMonth) {
    struct Case {
        rt::LocalDate from;
        int months;
        rt::LocalDate to;
    };
    // The day of the month is kept and its excess runs into the next month: 31 January plus 3 is
    // 31 April, so 1 May; 30 November plus 3 is 30 February 2027, so 2 March. In the leap year
    // 2028, 29 February exists and stays.
    const Case cases[] = {
        {{2026, 1, 31}, 3, {2026, 5, 1}},   {{2026, 3, 15}, 6, {2026, 9, 15}}, {{2026, 11, 30}, 3, {2027, 3, 2}},
        {{2026, 8, 31}, 6, {2027, 3, 3}},   {{2027, 11, 29}, 3, {2028, 2, 29}}, {{2026, 10, 5}, 3, {2027, 1, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(mer::monthsOn(c.from, c.months), c.to) << rt::dayText(c.from).toStdString() << " +" << c.months;
}

}  // namespace job_details_test
