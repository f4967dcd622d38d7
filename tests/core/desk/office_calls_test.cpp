// The office calls: the request each one makes, on a loopback server under
// the real service client and the desk layer.
#include "lib/core/base/format_error.h"
#include "calls_fixture.h"

#include "lib/core/desk/office_calls.h"

using namespace desktest;

namespace {

// gtest builds a new fixture object for each test, so office and ctx start fresh in both tests
// below.
class DeskOfficeCalls : public DeskCallsFixture {
public:
    mer::Office office{*api, *desk, mer::directRun()};
    mer::RunContext ctx = mer::RunContext::forLoad();
};

}  // namespace

TEST_F(DeskOfficeCalls, Requests) {
    // Apart from the export, each call gets the same small object, which holds none of the fields
    // that the till, report or settings calls would read. Those calls must accept it without
    // throwing, as an exception would fail the test.
    answer = [](const mtest::RecordedRequest& r) {
        if (r.path().endsWith("/export")) return mtest::ScriptedReply::ok("a,b\n", "text/csv");
        return jsonAnswer(J(R"({"remindedOn": "2026-01-01"})"));
    };
    const auto none = std::optional<QString>();
    // The two absent dates leave no trace in the query, which becomes span=month&sort=profit. The
    // report rows below reuse it, and reportJobs and exportReport append their own keys after
    // these.
    const mer::ApiQuery month = mer::Office::span(QStringLiteral("month"), none, none, QStringLiteral("profit"));
    // Default values stay out of the address: due with old 1 and page 2 sends just page=2, and
    // with old 3 and page 1 just old=3. The reportJobs call differs and sends page=1 as well. A
    // search term goes out untrimmed, so the blanks around Kia become plus signs.
    const CallCase cases[] = {
        {"till today", [&] { run(office.till(ctx)); }, "GET", "/shop/cash", nullptr},
        {"till day", [&] { run(office.till(ctx, QStringLiteral("2026-01-02"))); }, "GET", "/shop/cash?day=2026-01-02",
         nullptr},
        {"write blank note",
         [&] {
             // A note of two blanks is empty once trimmed, so its key is left out, as are the keys
             // of the absent category and member.
             run(office.write(ctx, QStringLiteral("cash"), QStringLiteral("500"), none, QStringLiteral("IQD"),
                              QStringLiteral("put"), std::nullopt, QStringLiteral("  ")));
         },
         "POST", "/shop/cash", R"({"kind": "put", "currency": "IQD", "account": "cash", "amount": "500"})"},
        {"write all",
         [&] {
             // With every argument given, the optional keys join the body, and " May " is trimmed
             // to "May".
             run(office.write(ctx, QStringLiteral("cash"), QStringLiteral("500"), QStringLiteral("salary"),
                              QStringLiteral("IQD"), QStringLiteral("salary"), 3, QStringLiteral(" May ")));
         },
         "POST", "/shop/cash",
         R"({"kind": "salary", "currency": "IQD", "account": "cash", "amount": "500", "category": "salary",
             "member_id": 3, "note": "May"})"},
        {"voidEntry", [&] { run(office.voidEntry(ctx, 9)); }, "POST", "/shop/cash/9/void", nullptr},
        {"closeDay", [&] { run(office.closeDay(ctx, QStringLiteral("7000"), QStringLiteral("IQD"))); }, "POST",
         "/shop/cash/close", R"({"currency": "IQD", "counted": "7000"})"},
        {"pastDays", [&] { run(office.pastDays(ctx)); }, "GET", "/shop/cash/days", nullptr},
        {"due first", [&] { run(office.due(ctx)); }, "GET", "/shop/due", nullptr},
        {"due page", [&] { run(office.due(ctx, 1, 2)); }, "GET", "/shop/due?page=2", nullptr},
        {"due old", [&] { run(office.due(ctx, 3, 1)); }, "GET", "/shop/due?old=3", nullptr},
        {"reminded", [&] { EXPECT_EQ(run(office.reminded(ctx, 12)), QStringLiteral("2026-01-01")); }, "POST",
         "/shop/due/12/reminded", nullptr},
        {"reminded off", [&] { run(office.reminded(ctx, 12, true)); }, "POST", "/shop/due/12/reminded",
         R"({"off": true})"},
        {"report", [&] { run(office.report(ctx, month)); }, "GET", "/shop/reports?span=month&sort=profit", nullptr},
        {"reportJobs", [&] { run(office.reportJobs(ctx, month, QStringLiteral("USD"), 1)); }, "GET",
         "/shop/reports/jobs?span=month&sort=profit&currency=USD&page=1", nullptr},
        {"export", [&] { EXPECT_EQ(run(office.exportReport(month, QStringLiteral("docs"))), QByteArray("a,b\n")); },
         "GET", "/shop/reports/export?span=month&sort=profit&what=docs", nullptr},
        {"settings", [&] { run(office.settings(ctx)); }, "GET", "/shop/settings", nullptr},
        {"saveSettings", [&] { run(office.saveSettings(ctx, J(R"({"name": "G", "usd_rate": 1320})"))); }, "PUT",
         "/shop/settings", R"({"name": "G", "usd_rate": 1320})"},
        {"addStaff blank",
         [&] { run(office.addStaff(ctx, QStringLiteral("  "), QStringLiteral("Sami"), QString(), QStringLiteral("cashier"))); },
         "POST", "/shop/staff", R"({"name": "Sami", "role": "cashier"})"},
        {"addStaff",
         [&] {
             // The email is trimmed to "sami", but the password keeps its blanks, since they may
             // be part of it. In the row above, a blank email and an empty password leave both
             // keys out of the body.
             run(office.addStaff(ctx, QStringLiteral(" sami "), QStringLiteral("Sami"), QStringLiteral(" pw "),
                                 QStringLiteral("cashier")));
         },
         "POST", "/shop/staff", R"({"name": "Sami", "role": "cashier", "email": "sami", "password": " pw "})"},
        {"changeStaff", [&] { run(office.changeStaff(ctx, 4, false, QString(), QStringLiteral("manager"))); }, "PUT",
         "/shop/staff/4", R"({"role": "manager", "active": false})"},
        {"find", [&] { run(office.find(ctx, QStringLiteral(" Kia "))); }, "GET", "/shop/find?q=+Kia+", nullptr},
    };
    for (const auto& c : cases) {
        // The call has to run before the check, or there would be no request of this row to
        // compare.
        c.call();
        checkCall(*this, c);
    }
    // Four absent values give an empty query, not keys with empty values.
    EXPECT_TRUE(mer::Office::span(none, none, none, none).empty());
}

TEST_F(DeskOfficeCalls, Answers) {
    answer = [](const mtest::RecordedRequest&) { return jsonAnswer(J(R"({"remindedOn": ""})")); };
    // An empty date string reads as no date, so the optional comes back unset.
    EXPECT_FALSE(run(office.reminded(ctx, 12)));
    // The same answer has no list of days, and that reads as an empty list.
    EXPECT_TRUE(run(office.pastDays(ctx)).empty());
    // A missing data key was accepted in the test above, but one that is present with the wrong
    // type is a format error.
    answer = [](const mtest::RecordedRequest&) { return jsonAnswer(J(R"({"data": "x"})")); };
    EXPECT_THROW(run(office.find(ctx, QStringLiteral("a"))), mer::FormatError);
    // A 204 is a success status without a body; the export must raise an error here, not hand back
    // an empty file.
    answer = [](const mtest::RecordedRequest&) { return mtest::ScriptedReply::withStatus(204); };
    EXPECT_THROW(run(office.exportReport({}, QStringLiteral("money"))), mer::ApiException);
}
