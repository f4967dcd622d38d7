// The reminder dialog over a real controller: what it sends for each due
// point, the order of its messages, and a failure that keeps it open.
#include "lib/ui/owner/forms/reminder_form.h"
#include "lib/ui/owner/reminders_screen.h"
#include "tests/ui/owner/forms/forms_fixture.h"

using namespace tk::testing;

namespace forms_test {
namespace {

// The handler writes into `sent` and reads `status`, while the tests do the reverse. That is how a
// test chooses the service's answer and then checks the exact body that the dialog produced.
class ReminderFormTest : public FormsTest {
public:
    // Holds the body of each reminder upload that reaches the handler online, in order. Failed
    // ones are included, because the body is kept before the status is looked at.
    std::vector<rt::Json> sent;
    // Read anew on each request, so a test can let one save fail and the next succeed without
    // installing another handler.
    int status = 200;

    void serviceTakesReminders() {
        h.http.setHandler([this](const rt::HttpRequest& r) -> std::optional<mtest::FakeAnswer> {
            const QString path = r.url.path();
            // Has to come first. Otherwise the branches below would answer reminder requests as if
            // the connection were up, and the offline step of the failure test would prove
            // nothing.
            if (h.service.offline) return h.service.answer(r);
            if (r.method == "PUT" && path.contains(u"/reminders/custom-")) {
                sent.push_back(rt::Json::parse(r.body.toStdString()));
                if (status != 200) {
                    rt::Json e = rt::Json::object();
                    e["error"]["code"] = "server_error";
                    return mtest::FakeAnswer::json(status, e);
                }
                return mtest::FakeAnswer::json(200, rt::Json::object());
            }
            if (r.method == "GET" && path.endsWith(u"/vehicles/v1/reminders"))
                return mtest::FakeAnswer::json(200, {{"data", rt::Json::array()}});
            return h.service.answer(r);
        });
    }
    // Mounts a fresh page each time, so a test may call it again after a save has closed the
    // dialog. With the dialog gone, one route is left.
    void open() {
        mount(tk::Scaffold({.body = tk::Center(tk::Text("reminders"))}));
        t.pump();
        tk::testing::Pending<void>(mer::showReminderForm(t.first(find::text(QStringLiteral("reminders"))).ref()));
        t.pumpAndSettle();
    }
    void save() {
        t.tap(find::byKey("reminder-save"));
        t.pumpAndSettle();
    }
    void pickADayAMonthAhead() {
        t.tap(find::byKey("reminder-date"));
        t.pumpAndSettle();
        // No month is turned here, so this day must already be on the page the picker opens with.
        // The choice counts only once it is confirmed with the OK button.
        t.tap(find::byKey("day-2025-01-31"));
        t.tap(find::byKey("picker-ok"));
        t.pumpAndSettle();
    }
};

// The reminders page opens the form from its floating button.
TEST_F(ReminderFormTest, TheRemindersPageOpensTheForm) {
    serviceTakesReminders();
    startWithCar();
    mount(std::make_shared<mer::RemindersScreen>());
    t.pumpAndSettle();
    // Checked with ASSERT because the tap below makes no sense without the button.
    ASSERT_TRUE(t.exists(find::byKey("reminder-add")));
    t.tap(find::byKey("reminder-add"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), QStringLiteral("ReminderForm"));
    EXPECT_TRUE(t.exists(find::byKey("reminder-title")));
}

// The dialog has a single place for errors, so the order of the checks decides what the user
// reads: title first, due point second. Neither incomplete try may reach the service.
TEST_F(ReminderFormTest, OnlyTheTitleMessageShowsWhenBothAreMissingThenTheDuePoint) {
    serviceTakesReminders();
    startWithCar();
    open();
    save();
    EXPECT_EQ(t.text(find::byKey("reminder-error")), QStringLiteral("This field is required"));
    t.enterText(find::byKey("reminder-title"), QStringLiteral("Timing belt"));
    save();
    EXPECT_EQ(t.text(find::byKey("reminder-error")), QStringLiteral("Set an odometer value or a date."));
    EXPECT_TRUE(sent.empty());
}

TEST_F(ReminderFormTest, EachDuePointIsSentOnlyWhenGiven) {
    serviceTakesReminders();
    // The unit is stored before the start so that the dialog already opens in miles.
    h.storeText("mer.unit.v1", "mi");
    startWithCar();
    open();
    t.enterText(find::byKey("reminder-title"), QStringLiteral(" Timing belt "));
    t.enterText(fieldIn("reminder-km"), QStringLiteral("100"));
    save();
    ASSERT_EQ(sent.size(), 1u);
    // Comparing the whole object also proves that no "dueOn" was sent and that the spaces around
    // the title were trimmed. The distance is 100 × 1.609344 = 160.93, rounded to 161.
    EXPECT_EQ(sent[0], (rt::Json{{"title", "Timing belt"}, {"dueKm", 161}})) << "miles are sent as kilometres";
    EXPECT_EQ(t.routes().size(), 1) << "the dialog closed";

    open();
    t.enterText(find::byKey("reminder-title"), QStringLiteral("Insurance"));
    pickADayAMonthAhead();
    save();
    ASSERT_EQ(sent.size(), 2u);
    // The date-only case mirrors the one above: an odometer left empty must leave "dueKm" out, not
    // send it as zero.
    EXPECT_EQ(sent[1], (rt::Json{{"title", "Insurance"}, {"dueOn", "2025-01-31"}}));
}

// "At odometer" is the kit's number field: a sign or a letter stays as
// typed and is refused visibly under it, never dropped to make a number.
TEST_F(ReminderFormTest, TheOdometerRefusesASignOrALetterVisibly) {
    startWithCar();
    open();
    t.enterText(fieldIn("reminder-km"), QStringLiteral("-5x"));
    t.pump();
    EXPECT_EQ(t.controller(fieldIn("reminder-km"))->text(), QStringLiteral("-5x"));
    // The message appears on typing alone; Save is not pressed. The text is read from the inner
    // field and the error from the widget around it, hence the two different finders.
    EXPECT_EQ(t.errorText(find::byKey("reminder-km")), mer::lookupAppLocalizations(QStringLiteral("en"))->fieldDigitsOnly());
    t.enterText(fieldIn("reminder-km"), QStringLiteral("52"));
    t.pump();
    // No value means that there is no error at all, so correcting the text clears the message
    // without a save.
    EXPECT_EQ(t.errorText(find::byKey("reminder-km")), std::nullopt);
}

// Two kinds of failure follow each other in one dialog, a server error and then a lost connection.
// Both must leave it open, with the typed title and a working Save button.
TEST_F(ReminderFormTest, AFailureKeepsTheDialogOpenWithTheReasonAndSaveWorksAgain) {
    serviceTakesReminders();
    startWithCar();
    status = 500;
    open();
    t.enterText(find::byKey("reminder-title"), QStringLiteral("Coolant"));
    t.enterText(fieldIn("reminder-km"), QStringLiteral("90000"));
    save();
    EXPECT_TRUE(t.exists(find::byKey("reminder-error")));
    EXPECT_TRUE(t.enabled(find::byKey("reminder-save")));
    EXPECT_EQ(t.controller(find::byKey("reminder-title"))->text(), QStringLiteral("Coolant"));
    EXPECT_EQ(t.routes().last(), QStringLiteral("ReminderForm"));

    h.service.offline = true;
    save();
    EXPECT_TRUE(t.exists(find::byKey("reminder-error")));
    // Both causes have to be lifted, since either one alone would make the third try fail too.
    h.service.offline = false;
    status = 200;
    save();
    EXPECT_EQ(t.routes().size(), 1);
}

}  // namespace
}  // namespace forms_test
