// The job calls: the request each one makes, on a loopback server under the
// real service client and the desk layer.
#include "lib/core/base/format_error.h"
#include "calls_fixture.h"

#include "lib/core/desk/job_calls.h"

#include <QRegularExpression>

using namespace desktest;
using mer::DeskJobsCalls;
using mer::RunContext;

namespace {

class DeskJobCalls : public DeskCallsFixture {
protected:
    // As a default member initializer this runs during construction, so api and desk must already
    // exist when the base constructor ends.
    DeskJobsCalls calls{*api, *desk, mer::directRun()};
    RunContext ctx = RunContext::forLoad();

    // Runs one case and checks its request. The count must grow first; otherwise a call that sent
    // nothing would be judged by the request the previous case left behind.
    void check(const CallCase& c) {
        const auto before = server.requests().size();
        c.call();
        // A failed ASSERT leaves only this helper, so the table goes on with its next case.
        ASSERT_GT(server.requests().size(), before) << c.name;
        checkCall(*this, c);
    }
};

}  // namespace

TEST_F(DeskJobCalls, Requests) {
    const rt::Json line = J(R"({"kind": "part", "name": "Oil", "qty": "2", "price": "7500"})");
    // Bodies handed in as JSON go out unchanged: the null km, the empty price and the empty
    // waiting_for are all kept, not stripped. Marking a reminder sends an empty object and undoing
    // it sends "off". A photo is dropped by its own id, without the job, and the new job form
    // names a car only when given one.
    const CallCase cases[] = {
        {"deskJob", [&] { run(calls.deskJob(ctx, 12)); }, "GET", "/shop/jobs/12/card", nullptr},
        {"takeCar", [&] { run(calls.takeCar(ctx, J(R"({"car_id": 3, "km": null})"))); }, "POST", "/shop/jobs",
         R"({"car_id": 3, "km": null})"},
        {"askCustomer", [&] { run(calls.askCustomer(ctx, 12)); }, "POST", "/shop/jobs/12/ask", nullptr},
        {"nameCustomer", [&] { run(calls.nameCustomer(ctx, 12, J(R"({"contact_id": 4})"))); }, "POST",
         "/shop/jobs/12/customer", R"({"contact_id": 4})"},
        {"addLine", [&] { run(calls.addLine(ctx, 12, line)); }, "POST", "/shop/jobs/12/lines",
         R"({"kind": "part", "name": "Oil", "qty": "2", "price": "7500"})"},
        {"reline", [&] { run(calls.reline(ctx, 12, 30, J(R"({"qty": "1", "price": ""})"))); }, "POST",
         "/shop/jobs/12/lines/30", R"({"qty": "1", "price": ""})"},
        {"dropLine", [&] { run(calls.dropLine(ctx, 12, 30)); }, "DELETE", "/shop/jobs/12/lines/30", nullptr},
        {"jobNotes", [&] { run(calls.jobNotes(ctx, 12, J(R"({"found": "a", "waiting_for": ""})"))); }, "POST",
         "/shop/jobs/12/notes", R"({"found": "a", "waiting_for": ""})"},
        {"jobDetails", [&] { run(calls.jobDetails(ctx, 12, J(R"({"next_km": null, "note": "x"})"))); }, "POST",
         "/shop/jobs/12/details", R"({"next_km": null, "note": "x"})"},
        {"markReminded", [&] { run(calls.markReminded(ctx, 12)); }, "POST", "/shop/jobs/12/reminded", "{}"},
        {"markReminded off", [&] { run(calls.markReminded(ctx, 12, true)); }, "POST", "/shop/jobs/12/reminded",
         R"({"off": true})"},
        {"dropJobPhoto", [&] { run(calls.dropJobPhoto(ctx, 44)); }, "DELETE", "/shop/photos/44", nullptr},
        {"newJobForm", [&] { run(calls.newJobForm(ctx)); }, "GET", "/shop/jobs/new", nullptr},
        {"newJobForm car", [&] { run(calls.newJobForm(ctx, 3)); }, "GET", "/shop/jobs/new?car=3", nullptr},
    };
    for (const auto& c : cases) check(c);
}

TEST_F(DeskJobCalls, BillContactAndPickerRequests) {
    // A typed empty value for the kind filter, so the first three cases show that an unset kind
    // adds nothing to the query.
    const auto none = std::optional<QString>();
    // The list of bills leaves out whatever has its default value: no page for the first one,
    // whether omitted or given as 1, no show unless only owed bills are wanted, and no q for an
    // empty search. The pickers differ and send q even when it is empty. A space in the search is
    // written as a plus sign, "Ali K" as "Ali+K".
    const CallCase cases[] = {
        {"deskDocs first page", [&] { run(calls.deskDocs(ctx, none, false, QString())); }, "GET", "/shop/docs", nullptr},
        {"deskDocs page 1", [&] { run(calls.deskDocs(ctx, none, false, QString(), 1)); }, "GET", "/shop/docs", nullptr},
        {"deskDocs page 2", [&] { run(calls.deskDocs(ctx, none, false, QString(), 2)); }, "GET", "/shop/docs?page=2",
         nullptr},
        {"deskDocs all", [&] { run(calls.deskDocs(ctx, QStringLiteral("sale"), true, QStringLiteral("Ali K"), 3)); },
         "GET", "/shop/docs?kind=sale&show=owed&q=Ali+K&page=3", nullptr},
        {"deskDoc", [&] { run(calls.deskDoc(ctx, 12)); }, "GET", "/shop/docs/12", nullptr},
        {"docDiscount", [&] { run(calls.docDiscount(ctx, 12, QStringLiteral("500"))); }, "POST",
         "/shop/docs/12/discount", R"({"discount": "500"})"},
        {"docPay no note", [&] { run(calls.docPay(ctx, 12, QStringLiteral("1000"), QStringLiteral("cash"))); }, "POST",
         "/shop/docs/12/pay", R"({"amount": "1000", "account": "cash"})"},
        {"docPay note",
         [&] { run(calls.docPay(ctx, 12, QStringLiteral("1000"), QStringLiteral("bank"), QStringLiteral("n"))); },
         "POST", "/shop/docs/12/pay", R"({"amount": "1000", "account": "bank", "note": "n"})"},
        {"docCancel", [&] { run(calls.docCancel(ctx, 12)); }, "POST", "/shop/docs/12/cancel", nullptr},
        {"docReturn",
         [&] {
             // The pairs of line id and quantity become one object keyed by the id as text, so 30
             // with "2" and 31 with "0.5" give {"30": "2", "31": "0.5"}. The quantities stay text,
             // which keeps them exact.
             run(calls.docReturn(ctx, 12, {{30, rt::Json("2")}, {31, rt::Json("0.5")}}, true, QStringLiteral("cash")));
         },
         "POST", "/shop/docs/12/return", R"({"qty": {"30": "2", "31": "0.5"}, "money": true, "account": "cash"})"},
        {"sell", [&] { run(calls.sell(ctx, J(R"({"currency": "IQD", "lines": []})"))); }, "POST", "/shop/sell",
         R"({"currency": "IQD", "lines": []})"},
        {"tillSetup", [&] { EXPECT_EQ(run(calls.tillSetup(ctx)).accounts.size(), 1u); }, "GET", "/shop/sell", nullptr},
        {"deskPerson", [&] { run(calls.deskPerson(ctx, 5)); }, "GET", "/shop/contacts/5", nullptr},
        {"savePerson", [&] { run(calls.savePerson(ctx, 5, J(R"({"name": "Ali", "active": false})"))); }, "PUT",
         "/shop/contacts/5", R"({"name": "Ali", "active": false})"},
        {"savePersonCar", [&] { run(calls.savePersonCar(ctx, 5, J(R"({"name": "Kia", "km": null})"))); }, "POST",
         "/shop/contacts/5/cars", R"({"name": "Kia", "km": null})"},
        {"personPay", [&] { run(calls.personPay(ctx, 5, J(R"({"amount": "10", "currency": "USD"})"))); }, "POST",
         "/shop/contacts/5/pay", R"({"amount": "10", "currency": "USD"})"},
        {"sharePerson", [&] { run(calls.sharePerson(ctx, 5, false)); }, "POST", "/shop/contacts/5/share",
         R"({"share": false})"},
        {"unlinkPerson", [&] { run(calls.unlinkPerson(ctx, 5)); }, "POST", "/shop/contacts/5/unlink", nullptr},
        {"statement", [&] { run(calls.statement(ctx, 5, QStringLiteral("USD"))); }, "GET",
         "/shop/contacts/5/statement?currency=USD", nullptr},
        {"personHistory", [&] { run(calls.personHistory(ctx, 5)); }, "GET", "/shop/contacts/5/history", nullptr},
        {"pickCars empty", [&] { run(calls.pickCars(ctx, QString())); }, "GET", "/shop/pick/cars?q=", nullptr},
        {"pickItems", [&] { run(calls.pickItems(ctx, QStringLiteral("oil"))); }, "GET", "/shop/pick/items?q=oil",
         nullptr},
        {"pickContacts", [&] { run(calls.pickContacts(ctx, QStringLiteral("a"))); }, "GET", "/shop/pick/contacts?q=a",
         nullptr},
    };
    // No answer is set in this test, so the fixture's own replies serve; the one account that the
    // till setup case expects comes from there.
    for (const auto& c : cases) check(c);
}

TEST_F(DeskJobCalls, PagesAndPickerAnswers) {
    // The reply is chosen by the end of the path: a page with a stray number for the bills, an
    // object without data for the cars, and a mixed list for anything else.
    answer = [](const mtest::RecordedRequest& r) {
        if (r.path().endsWith("/docs")) return jsonAnswer(J(R"({"data": [{"id": 1, "total": 5}, 3], "next": 2})"));
        if (r.path().endsWith("/cars")) return jsonAnswer(J(R"({})"));
        return jsonAnswer(J(R"({"data": [{"id": 9, "name": "Filter"}, 7, "x"]})"));
    };
    const auto page = run(calls.deskDocs(ctx, std::nullopt, false, QString()));
    // The bare 3 is skipped and only the object is kept. The ASSERT guards the element read on the
    // next line.
    ASSERT_EQ(page.data.size(), 1u);
    EXPECT_EQ(page.data[0].total, 5);
    EXPECT_EQ(page.next, 2);
    // An answer without a data list is an empty result for a picker, not an error.
    EXPECT_TRUE(run(calls.pickCars(ctx, QString())).empty());
    const auto items = run(calls.pickItems(ctx, QString()));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, QStringLiteral("Filter"));
}

TEST_F(DeskJobCalls, PersonHistoryReadsTheRowsObjects) {
    // The contact id in the path picks the answer: 6 gets rows of the wrong type, 7 gets none, and
    // others get a list with a stray number in it.
    answer = [](const mtest::RecordedRequest& r) {
        if (r.path().endsWith("/6/history")) return jsonAnswer(J(R"({"rows": "none"})"));
        if (r.path().endsWith("/7/history")) return jsonAnswer(J(R"({})"));
        return jsonAnswer(J(R"({"rows": [{"on": "2025-01-02", "km": 1200}, 4, {"on": "2024-12-01"}]})"));
    };
    const auto rows = run(calls.personHistory(ctx, 5));
    // The 4 between the two objects is skipped and the order of the rest is kept.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].on, QStringLiteral("2025-01-02"));
    EXPECT_EQ(rows[0].km, 1200);
    EXPECT_EQ(rows[1].on, QStringLiteral("2024-12-01"));
    // Rows that are text count as no history. This is more lenient than the job card, where lines
    // of the wrong type fail the call.
    EXPECT_TRUE(run(calls.personHistory(ctx, 6)).empty());
    EXPECT_TRUE(run(calls.personHistory(ctx, 7)).empty());
}

TEST_F(DeskJobCalls, AnUnqueuedWriteReusesTheKeyOfTheUserAction) {
    const QString key = mer::deskKey();
    // The key belongs to the returned context alone; ctx itself stays without one, which the last
    // send of this test relies on.
    const auto action = ctx.withWriteKey(key);
    const std::vector<std::pair<qint64, rt::Json>> qty{{30, rt::Json("1")}};
    // The connection drops after the request has gone out, so the client cannot know whether the
    // return was booked. Repeating it under the same key is what lets a service recognise the
    // second request as the same action.
    answer = [](const mtest::RecordedRequest&) { return mtest::ScriptedReply::dropAfterRequest(); };
    EXPECT_THROW(run(calls.docReturn(action, 12, qty, true, QStringLiteral("cash"))), mer::NetworkException);
    // Kept as a copy, since last() moves on with each request.
    const QByteArray first = last().header("Idempotency-Key");
    EXPECT_EQ(first, key.toLatin1());
    answer = [](const mtest::RecordedRequest&) { return jsonAnswer(J(R"({"id": 12})")); };
    // Time passes between the two tries, and the key must still be the same.
    clock.advance(std::chrono::seconds(31));
    run(calls.docReturn(action, 12, qty, true, QStringLiteral("cash")));
    EXPECT_EQ(last().header("Idempotency-Key"), first);
    // Without a key of its own every send gets a fresh one.
    run(calls.docReturn(ctx, 12, qty, true, QStringLiteral("cash")));
    EXPECT_NE(last().header("Idempotency-Key"), first);
}

TEST_F(DeskJobCalls, WritesCarryAnIdempotencyKeyAndTheAnswerIsTheCard) {
    // No answer is set here, so the fixture replies with its card of job 12, and the write returns
    // that card already read.
    const auto job = run(calls.addLine(ctx, 12, J(R"({"name": "Oil", "qty": "1"})")));
    EXPECT_EQ(job.id, 12);
    EXPECT_EQ(job.no, QStringLiteral("W-12"));
    // The pattern takes a random (version 4) UUID in lower case: the third group starts with 4 and
    // the fourth with 8, 9, a or b.
    static const QRegularExpression uuid4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(uuid4.match(QString::fromLatin1(last().header("Idempotency-Key"))).hasMatch());
    EXPECT_TRUE(uuid4.match(mer::deskKey()).hasMatch());
    // Two calls in a row must differ, or separate user actions would share one key.
    EXPECT_NE(mer::deskKey(), mer::deskKey());
}

TEST_F(DeskJobCalls, Photos) {
    // A GET gets raw image bytes and everything else gets a job card, because the upload answers
    // with the card while the download is not JSON.
    answer = [](const mtest::RecordedRequest& r) {
        if (r.method == "GET") {
            mtest::ScriptedReply p = mtest::ScriptedReply::ok("JPEGBYTES", "image/jpeg");
            return p;
        }
        return jsonAnswer(J(R"({"id": 12, "photos": [{"id": 44}, {"id": 45, "stage": "after"}]})"));
    };
    const auto job = run(calls.addJobPhoto(12, QByteArray("PICTURE"), QStringLiteral("after")));
    EXPECT_EQ(last().method, QByteArray("POST"));
    // The recorded target is the full path with the API prefix, which the request tables of the
    // other tests leave out.
    EXPECT_EQ(last().target, QByteArray("/api/v1/shop/jobs/12/photos"));
    EXPECT_TRUE(last().header("Content-Type").startsWith("multipart/form-data"));
    // The body is checked as raw multipart text. The picture travels as a file part with a fixed
    // file name, and the stage as a plain field whose value follows the blank line that ends the
    // part's headers.
    EXPECT_TRUE(last().body.contains("name=\"photo\"; filename=\"photo.jpg\""));
    EXPECT_TRUE(last().body.contains("name=\"stage\"\r\n\r\nafter"));
    EXPECT_TRUE(last().body.contains("PICTURE"));
    ASSERT_EQ(job.photos.size(), 2u);
    // The first photo came without a stage and reads as "before".
    EXPECT_EQ(job.photos[0].stage, QStringLiteral("before"));
    EXPECT_EQ(job.photos[1].stage, QStringLiteral("after"));

    EXPECT_EQ(run(calls.jobPhoto(44)), QByteArray("JPEGBYTES"));
    EXPECT_EQ(last().target, QByteArray("/api/v1/shop/photos/44"));

    // Status 204 is a success without a body. There is no picture to return, so the call must fail
    // rather than hand back empty bytes.
    answer = [](const mtest::RecordedRequest&) { return mtest::ScriptedReply::withStatus(204); };
    EXPECT_THROW(run(calls.jobPhoto(44)), mer::ApiException);
}

TEST_F(DeskJobCalls, APhotoOfAJobTakenInOfflineWaitsForItsServerId) {
    // The answer below captures this by reference, so flipping it brings the service back in the
    // middle of the test.
    bool down = true;
    answer = [&down](const mtest::RecordedRequest& r) {
        if (down) return mtest::ScriptedReply::dropAfterRequest();
        if (r.path().endsWith("/photos")) return jsonAnswer(J(R"({"id": 12, "photos": [{"id": 44}]})"));
        return jsonAnswer(J(R"({"id": 12, "no": "W-12", "status": "waiting"})"));
    };
    const auto taken = run(calls.takeCar(ctx, J(R"({"car": "Kia", "complaint": "Noise"})")));
    // Everything after this depends on the negative temporary id, so the test stops here if the
    // job was not queued.
    ASSERT_LT(taken.id, 0) << "queued with a temporary id";

    // Not yet sent: the picture cannot go, and nothing reaches the service
    // under the temporary id.
    down = false;
    // The failed take-in has already been recorded, so the loop starts from this count. A
    // temporary id in a path would show up as "/-", as in /shop/jobs/-1/photos.
    const auto before = server.requests().size();
    EXPECT_THROW(run(calls.addJobPhoto(taken.id, QByteArray("PICTURE"))), mer::DeskNeedsNet);
    for (auto i = before; i < server.requests().size(); ++i)
        EXPECT_FALSE(server.requests()[i].target.contains("/-")) << server.requests()[i].target.toStdString();

    // Once the take-in is sent, the picture goes to the job the service made.
    clock.setNow(clock.now() + rt::seconds(3600));  // past any wait after the failure
    // The queue has to be sent before the id can be mapped, since only the service's answer to the
    // take-in brings the real one. The desk is passed as a parameter, which the coroutine keeps in
    // its own frame, so the lambda needs no capture.
    run([](mer::DeskSync* d) -> rt::Task<void> { co_await d->flush(); }(desk.get()));
    ASSERT_EQ(desk->mapId(taken.id), 12);
    // The caller still uses the temporary id; the call itself turns it into 12 for the path.
    const auto job = run(calls.addJobPhoto(taken.id, QByteArray("PICTURE")));
    EXPECT_EQ(last().target, QByteArray("/api/v1/shop/jobs/12/photos"));
    EXPECT_EQ(job.photos.size(), 1u);
}

// A refused take-in becomes CarOpen only when the code is car_open, and then carries what is known
// of the job already open.
TEST_F(DeskJobCalls, TakeCarOpenCard) {
    struct Case {
        const char* name;
        const char* reply;
        const char* code;  // nullptr: CarOpen expected
        qint64 id;
        const char* no;
        const char* message;
    };
    // A message that merely repeats the code is emptied, as it tells the user nothing. A missing
    // open job gives id 0 and an empty number, and so do members of the wrong type: the text "12"
    // is not parsed as an id. With another code the open member is ignored and a plain API error
    // is expected.
    const Case cases[] = {
        {"message equal to the code", R"({"error": {"code": "car_open", "message": "car_open"}, "open": {"id": 12, "no": "W-9"}})",
         nullptr, 12, "W-9", ""},
        {"no open member", R"({"error": {"code": "car_open", "message": "Already in"}})", nullptr, 0, "", "Already in"},
        {"open of wrong types", R"({"error": {"code": "car_open"}, "open": {"id": "12", "no": 9}})", nullptr, 0, "", ""},
        {"another code", R"({"error": {"code": "duplicate", "message": "x"}, "open": {"id": 12}})", "duplicate", 0, "", ""},
    };
    for (const auto& c : cases) {
        answer = [&](const mtest::RecordedRequest&) { return jsonAnswer(J(c.reply), 409); };
        try {
            run(calls.takeCar(ctx, J(R"({"car_id": 3})")));
            // Without this line a call that did not throw would pass unnoticed.
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const mer::CarOpen& e) {
            // A null code in the table marks the cases that expect CarOpen, so landing here with a
            // code set is a failure.
            EXPECT_EQ(c.code, nullptr) << c.name;
            EXPECT_EQ(e.id(), c.id) << c.name;
            EXPECT_EQ(e.no(), QString::fromLatin1(c.no)) << c.name;
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message)) << c.name;
        } catch (const mer::ApiException& e) {
            // Unlike the EXPECT above, this ends the whole test, since the next line reads the
            // code.
            ASSERT_NE(c.code, nullptr) << c.name;
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code)) << c.name;
        }
    }
}

// The answer is a success and its id is good, but lines is text instead of a list. The format
// error reaches the caller through the task, so a half-read card is never returned.
TEST_F(DeskJobCalls, ReaderFailureFailsTheCall) {
    answer = [](const mtest::RecordedRequest&) { return jsonAnswer(J(R"({"id": 12, "lines": "x"})")); };
    EXPECT_THROW(run(calls.deskJob(ctx, 12)), mer::FormatError);
}
