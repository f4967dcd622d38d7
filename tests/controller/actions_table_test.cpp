// Every action that calls the service: the method, the path as sent (ids,
// tokens and codes percent-encoded), the query and the body, with the result
// read from a scripted answer.
#include "tests/controller/actions_fixture.h"

#include "lib/core/service/api_errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ctest::ActionsFixture;
using ctest::FakeAnswer;
using mer::AppController;

// A row is a scripted answer, the call to make and the request expected from it. The line serves
// twice: as the key under which the answer is scripted and as the request looked for afterwards,
// so a wrong path shows up as a request not found.
struct Row {
    const char* name;
    FakeAnswer reply;
    std::function<void(ActionsFixture&)> act;  // calls the action, checks its result
    const char* line;                          // "METHOD /path" as sent
    const char* query;                         // "" for none
    // Photo rows leave this empty as well. The loop looks at upload first, so for them an empty
    // value does not mean that nothing is sent.
    std::optional<rt::Json> body;              // none: no body
    const char* upload = nullptr;              // the file name of a multipart photo
};

// Without an argument the answer is an empty object. Rows that use it so also show that the action
// gets through when the fields it reads are absent.
FakeAnswer ok(const rt::Json& body = rt::Json::object()) { return FakeAnswer::json(200, body); }

template <typename T>
T call(ActionsFixture& f, rt::Task<T> task) {
    return f.run(std::move(task));
}

// The table is built once, on the first call, and handed out by reference. Its lambdas capture
// nothing and are given the fixture when they run, so the table does not hold on to the test
// object that first asked for it.
const std::vector<Row>& rows() {
    using J = rt::Json;
    static const std::vector<Row> table = {
        // ---- diagnosis ----
        {"markRepaired with a blank note and no workshop", ok(),
         [](ActionsFixture& f) {
             // The code is cleaned before it is sent: "p0301-1a" becomes "P0301". A note of blanks
             // and a missing workshop are left out of the body, not sent as empty or null. The
             // next row shows a real note losing its outer spaces.
             f.run(f.app->markRepaired("p0301-1a", 1, std::nullopt, "def 1", 3, "   "));
         },
         "POST /vehicles/v%201/fixes", "",
         J{{"code", "P0301"}, {"definitionId", "def 1"}, {"definitionVersion", 3}, {"causeIndex", 1}}},
        {"markRepaired with a note and a workshop", ok(),
         [](ActionsFixture& f) { f.run(f.app->markRepaired("P0420", 0, 77, "d", 1, " cat swapped ")); },
         "POST /vehicles/v%201/fixes", "",
         J{{"code", "P0420"}, {"definitionId", "d"}, {"definitionVersion", 1}, {"causeIndex", 0},
           {"note", "cat swapped"}, {"centerId", 77}}},
        {"explain", ok({{"result", "matched"}, {"normalizedCode", "P0420"}}),
         [](ActionsFixture& f) {
             // Here the code goes out as typed, in small letters, unlike in markRepaired. Values
             // not known, such as kind and variantId, are sent as null and keep their place in the
             // body.
             const auto r = f.run(f.app->explain("p0420", QStringLiteral("ECM")));
             EXPECT_EQ(r.result, "matched");
             EXPECT_TRUE(f.app->online());
         },
         "POST /codes/explain", "",
         J{{"code", "p0420"}, {"kind", nullptr}, {"vehicleId", "v 1"}, {"variantId", nullptr}, {"ecu", "ECM"},
           {"aiNotes", true}}},
        {"explainFor a variant, simulated never sent", ok({{"normalizedCode", "P0420"}}),
         [](ActionsFixture& f) {
             // A variant takes the place of the vehicle, so vehicleId is null even though there is
             // a current car. The scripted answer has no "result", which is read as
             // "no_reference".
             const auto r = f.run(f.app->explainFor(QStringLiteral("va/1"), "P0420", std::nullopt, QStringLiteral("dtc")));
             EXPECT_EQ(r.result, "no_reference");
         },
         "POST /codes/explain", "",
         J{{"code", "P0420"}, {"kind", "dtc"}, {"vehicleId", nullptr}, {"variantId", "va/1"}, {"ecu", nullptr},
           {"aiNotes", true}}},
        // ---- assistant ----
        {"askAi without exact and scan", ok({{"answer", "fine"}}),
         [](ActionsFixture& f) { EXPECT_EQ(f.run(f.app->askAi("why?", false, std::nullopt)).answer, "fine"); },
         "POST /vehicles/v%201/ai/ask", "", J{{"question", "why?"}}},
        {"askAi exact with a scan", ok(),
         [](ActionsFixture& f) { f.run(f.app->askAi("q", true, J{{"codes", J::array()}})); },
         "POST /vehicles/v%201/ai/ask", "", J{{"question", "q"}, {"scan", {{"codes", J::array()}}}, {"exact", true}}},
        {"reviewCar with consent, deep while available", ok({{"level", "ok"}}),
         [](ActionsFixture& f) {
             // Consent and access are stored after the loop has already begun the controller, so
             // start() is needed for it to pick them up before the review is asked for. With
             // access available and 0 of 5 used, the body carries "deep".
             f.storeText("ai.consent", "1");
             f.store("ai.access", {{"available", true}, {"granted", false}, {"limit", 5}, {"used", 0}});
             f.start();
             f.run(f.app->reviewCar(true, true));
         },
         "POST /vehicles/v%201/ai/review", "",
         J{{"insights", J::array()}, {"force", true}, {"deep", true}}},
        {"lampPhoto", ok({{"lights", {"oil", "abs"}}, {"sure", true}}),
         [](ActionsFixture& f) {
             // The expected body is a multipart photo, for which the row gives just the file name.
             const auto r = f.run(f.app->lampPhoto(QByteArray("jpeg")));
             EXPECT_EQ(r.lights, (QStringList{"oil", "abs"}));
             EXPECT_TRUE(r.sure);
         },
         "POST /vehicles/v%201/ai/lamps", "", std::nullopt, "cluster.jpg"},
        {"readMeter cuts the reading towards zero", ok({{"odometerKm", 5432.7}, {"liters", 31.5}, {"amount", "x"}, {"used", 2}, {"limit", 5}}),
         [](ActionsFixture& f) {
             // 5432.7 becomes 5432, cut and not rounded to 5433, while litres keep their fraction.
             // The amount is text and so counts as not read. The same holds in the next row, where
             // the odometer comes as the text "5432" and is not converted.
             const auto r = f.run(f.app->readMeter(QByteArray("jpeg")));
             EXPECT_EQ(r.odometerKm, 5432);
             EXPECT_EQ(r.liters, 31.5);
             EXPECT_FALSE(r.amount);
             EXPECT_EQ(f.app->aiAccess().used, 2) << "the use is counted";
         },
         "POST /vehicles/v%201/ai/meter", "", std::nullopt, "meter.jpg"},
        {"readMeter with a text reading", ok({{"odometerKm", "5432"}}),
         [](ActionsFixture& f) { EXPECT_FALSE(f.run(f.app->readMeter(QByteArray("jpeg"))).odometerKm); },
         "POST /vehicles/v%201/ai/meter", "", std::nullopt, "meter.jpg"},
        {"readTyre", ok({{"brand", "Kumho"}, {"dot", 2319}}),
         [](ActionsFixture& f) {
             // Strict in the other direction: 2319 arrives as a number and leaves dot empty, while
             // the brand from the same answer is still taken.
             const auto r = f.run(f.app->readTyre(QByteArray("jpeg")));
             EXPECT_EQ(r.brand, "Kumho");
             EXPECT_FALSE(r.dot);
         },
         "POST /vehicles/v%201/ai/tyre", "", std::nullopt, "tyre.jpg"},
        {"aiQuota", ok({{"available", true}, {"limit", 10}, {"used", 3}}),
         [](ActionsFixture& f) {
             const auto q = f.run(f.app->aiQuota());
             EXPECT_TRUE(q.available);
             EXPECT_EQ(q.limit, 10);
             EXPECT_EQ(q.used, 3);
         },
         "GET /me/ai", "", std::nullopt},
        {"voteAi", ok(), [](ActionsFixture& f) { f.run(f.app->voteAi(7, true)); }, "POST /ai/cases/7/vote", "",
         J{{"helpful", true}}},
        {"guideWalk from the service", ok({{"nothing", true}}),
         [](ActionsFixture& f) {
             // The service answers with status 200, but the content is no walk, and the action
             // turns that into an error with status 502. It is caught inside the row so that the
             // loop still goes on to check the request; an error let through would skip those
             // checks.
             try {
                 f.run(f.app->guideWalk("odd noise"));
                 ADD_FAILURE() << "an unreadable walk fails";
             } catch (const mer::ApiException& e) {
                 EXPECT_EQ(e.status(), 502);
                 EXPECT_EQ(e.code(), "ai_failed");
             }
         },
         "POST /vehicles/v%201/ai/guide", "", J{{"symptom", "odd noise"}}},
        // ---- workshop links and cases ----
        {"shopRepairs", ok({{"data", J::array({{{"bill", "b1"}, {"status", "done"}}, 5, {{"bill", "b2"}, {"status", "ready"}}})}}),
         [](ActionsFixture& f) {
             // The plain 5 between the two objects is skipped instead of failing the whole list,
             // so three items give two repairs. Of these b1 is done and drops out of the active
             // ones, which leaves b2.
             const auto all = f.run(f.app->shopRepairs());
             // A failed ASSERT returns from this lambda and not from the test, so the loop still
             // checks the request. It also keeps the index below from reaching into an empty list.
             ASSERT_EQ(all.size(), 2u);
             ASSERT_EQ(f.app->activeRepairs().size(), 1u);
             EXPECT_EQ(f.app->activeRepairs()[0].bill, "b2");
         },
         "GET /me/repairs", "", std::nullopt},
        {"shopCases, owner side", ok({{"data", J::array({{{"id", 1}}})}}),
         [](ActionsFixture& f) { EXPECT_EQ(f.run(f.app->shopCases(false)).size(), 1u); }, "GET /me/cases", "",
         std::nullopt},
        {"shopCases, workshop side, all", ok(), [](ActionsFixture& f) { f.run(f.app->shopCases(true, true)); },
         "GET /shop/cases", "show=all", std::nullopt},
        {"shopCase", ok({{"id", 5}}), [](ActionsFixture& f) { f.run(f.app->shopCase(5, false)); },
         "GET /me/cases/5", "", std::nullopt},
        {"caseDo answering an offer", ok({{"id", 5}}),
         [](ActionsFixture& f) { f.run(f.app->caseDo(5, "offers/9", J{{"yes", true}, {"slot", 1}}, true)); },
         "POST /shop/cases/5/offers/9", "", J{{"yes", true}, {"slot", 1}}},
        {"askShop without codes or vehicle", ok({{"id", 6}}),
         [](ActionsFixture& f) { f.run(f.app->askShop(3, "hello", {}, std::nullopt)); }, "POST /me/cases", "",
         J{{"linkId", 3}, {"text", "hello"}}},
        {"askShop with codes and a vehicle", ok({{"id", 6}}),
         [](ActionsFixture& f) { f.run(f.app->askShop(3, "hi", {"P0420"}, QStringLiteral("v 1"))); },
         "POST /me/cases", "", J{{"linkId", 3}, {"text", "hi"}, {"vehicleId", "v 1"}, {"codes", {"P0420"}}}},
        {"shopInvite", ok({{"cars", J::array({"Golf", 42})}, {"shop", {{"id", 2}, {"name", "Ali"}}}}),
         [](ActionsFixture& f) {
             // The slash in the token goes as %2F, which keeps the token one path segment. A
             // missing card reads as an empty text, and the number 42 among the cars is taken as
             // the text "42".
             const auto inv = f.run(f.app->shopInvite("a/b"));
             EXPECT_EQ(inv.card, "");
             EXPECT_EQ(inv.cars, (QStringList{"Golf", "42"}));
             EXPECT_EQ(inv.shop.name, "Ali");
         },
         "GET /shop-invites/a%2Fb", "", std::nullopt},
        {"acceptShopInvite", ok(), [](ActionsFixture& f) { f.run(f.app->acceptShopInvite("tok", true, false)); },
         "POST /shop-invites/tok", "", J{{"faults", true}, {"records", false}}},
        {"leaveShop", ok(), [](ActionsFixture& f) { f.run(f.app->leaveShop(4)); }, "DELETE /me/shops/4", "",
         std::nullopt},
        {"changeShop with only records", ok(),
         [](ActionsFixture& f) { f.run(f.app->changeShop(4, std::nullopt, true)); }, "PUT /me/shops/4", "",
         J{{"records", true}}},
        {"matchShopCar unmatching", ok(),
         [](ActionsFixture& f) { EXPECT_EQ(f.run(f.app->matchShopCar(4, 8, std::nullopt)), 0); },
         "PUT /me/shops/4/cars/8", "", J{{"vehicleId", nullptr}}},
        {"keepShopBill", ok(), [](ActionsFixture& f) { f.run(f.app->keepShopBill("b 1", "v 1")); },
         "POST /vehicles/v%201/bills/b%201", "", std::nullopt},
        {"shopBill", ok({{"number", "INV-9"}}),
         [](ActionsFixture& f) { EXPECT_EQ(f.run(f.app->shopBill("t")).number, "INV-9"); }, "GET /bills/t", "",
         std::nullopt},
        {"saveShopProfile", ok({{"personNo", "P-1"}}),
         [](ActionsFixture& f) {
             // The answer to the save is kept by the controller, which is why the person number
             // can be read from myShops() without another request.
             f.run(f.app->saveShopProfile(J{{"name", "Sara"}}));
             ASSERT_TRUE(f.app->myShops());
             EXPECT_EQ(f.app->myShops()->personNo, "P-1");
         },
         "PUT /me/shops", "", J{{"name", "Sara"}}},
        // ---- the workshop app ----
        {"placeHome", ok(), [](ActionsFixture& f) { f.run(f.app->placeHome()); }, "GET /shop", "", std::nullopt},
        {"placeJobs", ok({{"data", J::array({{{"id", 1}}, 3, {{"id", 2}}})}}),
         [](ActionsFixture& f) { EXPECT_EQ(f.run(f.app->placeJobs()).size(), 2u); }, "GET /shop/jobs", "",
         std::nullopt},
        {"placeJobs, all", ok(), [](ActionsFixture& f) { f.run(f.app->placeJobs(true)); }, "GET /shop/jobs",
         "show=all", std::nullopt},
        {"moveJob", ok({{"id", 12}}), [](ActionsFixture& f) { f.run(f.app->moveJob(12, "delivered")); },
         "POST /shop/jobs/12/status", "", J{{"to", "delivered"}}},
        {"placeAsks", ok({{"data", J::array({{{"id", 3}}})}}),
         [](ActionsFixture& f) { EXPECT_EQ(f.run(f.app->placeAsks()).size(), 1u); }, "GET /shop/asks", "",
         std::nullopt},
        {"answerAsk", ok({{"data", J::array()}}),
         [](ActionsFixture& f) { EXPECT_TRUE(f.run(f.app->answerAsk(3, true)).empty()); }, "POST /shop/asks/3", "",
         J{{"yes", true}}},
        {"placePeople", ok(), [](ActionsFixture& f) { f.run(f.app->placePeople("ali h&m")); }, "GET /shop/people",
         "q=ali+h%26m", std::nullopt},
        {"placePerson", ok({{"id", 9}}), [](ActionsFixture& f) { f.run(f.app->placePerson(9)); },
         "GET /shop/people/9", "", std::nullopt},
        {"addPlacePerson", ok({{"id", 9}}), [](ActionsFixture& f) { f.run(f.app->addPlacePerson(J{{"name", "A"}})); },
         "POST /shop/people", "", J{{"name", "A"}}},
        {"invitePerson answered with a url only", ok({{"url", "https://x.test/i"}}),
         [](ActionsFixture& f) {
             // Two kinds of absence are told apart: a missing text reads as an empty string, a
             // missing whatsapp as no value.
             const auto inv = f.run(f.app->invitePerson(9));
             EXPECT_EQ(inv.text, "");
             EXPECT_EQ(inv.url, "https://x.test/i");
             EXPECT_FALSE(inv.whatsapp);
         },
         "POST /shop/people/9/invite", "", std::nullopt},
        {"pastRepairs without what", ok({{"rows", J::array({{{"id", 1}}})}}),
         [](ActionsFixture& f) { EXPECT_FALSE(f.run(f.app->pastRepairs("12345"))); }, "GET /shop/history", "q=12345",
         std::nullopt},
        {"pastRepairs with what", ok({{"what", "plate"}, {"rows", J::array({{{"id", 1}}, "x"})}}),
         [](ActionsFixture& f) {
             // The list is given because the answer names "what"; in the row before, the same kind
             // of answer without it yields no value at all, despite its one row. Of the two rows
             // here the text "x" is skipped, leaving one.
             const auto rows = f.run(f.app->pastRepairs("k"));
             ASSERT_TRUE(rows);
             EXPECT_EQ(rows->size(), 1u);
         },
         "GET /shop/history", "q=k", std::nullopt},
        {"askForPlace without city and phone", ok(),
         [](ActionsFixture& f) { f.run(f.app->askForPlace(std::nullopt, "Garage", std::nullopt, "workshop")); },
         "POST /me/place", "", J{{"name", "Garage"}, {"type", "workshop"}}},
        {"askForPlace with city and phone", ok(),
         [](ActionsFixture& f) { f.run(f.app->askForPlace(QStringLiteral("erbil"), "G", QStringLiteral("0750"), "parts")); },
         "POST /me/place", "", J{{"name", "G"}, {"type", "parts"}, {"city", "erbil"}, {"phone", "0750"}}},
        {"deskUrl answered without url", ok(), [](ActionsFixture& f) { EXPECT_EQ(f.run(f.app->deskUrl("/jobs")), ""); },
         "POST /me/web-handoff", "", J{{"to", "/jobs"}}},
        // ---- devices, members, ideas, recalls, VIN, papers ----
        {"linkedDevices", ok({{"data", J::array({{{"id", "d1"}, {"platform", "car_linux"}, {"appVersion", "2.0"}}, 4})}}),
         [](ActionsFixture& f) {
             // The stray 4 in the data is passed over, as in the other lists, and the one real
             // device remains.
             const auto list = f.run(f.app->linkedDevices());
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list[0].appVersion, "2.0");
         },
         "GET /me/devices", "", std::nullopt},
        {"unlinkDevice", ok(), [](ActionsFixture& f) { f.run(f.app->unlinkDevice("d/1")); }, "DELETE /me/devices/d%2F1",
         "", std::nullopt},
        {"pairCarScreen answered without device", ok(),
         [](ActionsFixture& f) {
             // An answer with no device in it is not an error: the action returns a device whose
             // id and platform are empty, so a caller has to look at the id.
             const auto d = f.run(f.app->pairCarScreen("AB12"));
             EXPECT_EQ(d.id, "");
             EXPECT_EQ(d.platform, "");
         },
         "POST /pairing/claim", "", J{{"code", "AB12"}}},
        {"checkCarScreen with alreadyLinked as a text", ok({{"alreadyLinked", "true"}, {"setUpAt", "2026-01-02T03:04:05Z"}}),
         [](ActionsFixture& f) {
             // The text "true" is not taken for a yes, so alreadyLinked stays false. A missing
             // platform becomes an empty text while a missing appVersion has no value, and the
             // time is read from its ISO form into an instant.
             const auto c = f.run(f.app->checkCarScreen("AB12"));
             EXPECT_FALSE(c.alreadyLinked);
             EXPECT_EQ(c.platform, "");
             EXPECT_FALSE(c.appVersion);
             EXPECT_EQ(c.setUpAt, rt::utcTime(2026, 1, 2, 3, 4, 5));
         },
         "POST /pairing/check", "", J{{"code", "AB12"}}},
        {"membersOf", ok(), [](ActionsFixture& f) { f.run(f.app->membersOf("v 1")); }, "GET /vehicles/v%201/members", "",
         std::nullopt},
        {"removeMember", FakeAnswer::status(204), [](ActionsFixture& f) { f.run(f.app->removeMember("v 1", 42)); },
         "DELETE /vehicles/v%201/members/42", "", std::nullopt},
        {"ideas", ok({{"data", J::array()}, {"canVote", true}}),
         [](ActionsFixture& f) { EXPECT_TRUE(f.run(f.app->ideas()).canVote); }, "GET /ideas", "", std::nullopt},
        {"sendIdea", ok(), [](ActionsFixture& f) { f.run(f.app->sendIdea("dark mode")); }, "POST /ideas", "",
         J{{"text", "dark mode"}}},
        {"voteIdea", ok(), [](ActionsFixture& f) { f.run(f.app->voteIdea(5, false)); }, "PUT /ideas/5/vote", "",
         J{{"yes", false}}},
        {"dropIdea", ok(), [](ActionsFixture& f) { f.run(f.app->dropIdea(5)); }, "DELETE /ideas/5", "", std::nullopt},
        {"recalls with make and year", ok({{"known", true}, {"data", J::array()}}),
         [](ActionsFixture& f) { f.run(f.app->recalls(QStringLiteral("Kia Motors"), std::nullopt, 2019)); },
         "GET /vehicles/v%201/recalls", "make=Kia+Motors&year=2019", std::nullopt},
        {"recalls with nothing given", ok(),
         [](ActionsFixture& f) { f.run(f.app->recalls(std::nullopt, std::nullopt, std::nullopt)); },
         "GET /vehicles/v%201/recalls", "", std::nullopt},
        {"checkVin", ok({{"found", true}, {"make", "Kia"}}),
         [](ActionsFixture& f) { EXPECT_EQ(f.run(f.app->checkVin("KNA123", true)).make, "Kia"); },
         "POST /vehicles/v%201/vin", "", J{{"vin", "KNA123"}, {"agree", true}, {"compare", true}}},
        {"inspectionPdf", FakeAnswer::status(200, "%PDF-1.4", {{"content-type", "application/pdf"}}),
         [](ActionsFixture& f) { EXPECT_EQ(f.run(f.app->inspectionPdf(J{{"plate", "12"}})), "%PDF-1.4"); },
         "POST /inspections/report.pdf", "", J{{"plate", "12"}}},
        {"salePaper", FakeAnswer::status(200, "%PDF-1.7"),
         [](ActionsFixture& f) { EXPECT_EQ(f.run(f.app->salePaper(J{{"price", 100}})), "%PDF-1.7"); },
         "POST /contracts/sale.pdf", "", J{{"price", 100}}},
    };
    return table;
}

using ActionsTableTest = ActionsFixture;

// The rows run in one test, one after another. A row passes when its action sent the expected line
// exactly once, with the right query and with the photo, the JSON body or the empty body it names.
TEST_F(ActionsTableTest, EachActionSendsItsMethodPathQueryAndBody) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        begin();
        // Cleared after begin() and not before, so that requests sent while the controller starts
        // are not counted for the row.
        replies.clear();
        http.clearRequests();
        const QString line = QString::fromLatin1(row.line);
        // The answer has to be in place before the action runs, as the action reads it while it is
        // being run.
        replies[line] = row.reply;
        try {
            row.act(*this);
            settle();
        } catch (const std::exception& e) {
            // An error escaping from one row is reported under its name and the loop moves on.
            // Without the catch it would end the test and leave the rows after it untried. The
            // request checks are skipped for such a row.
            ADD_FAILURE() << row.name << ": " << e.what();
            continue;
        }
        const auto sentAs = sent(line);
        // Unlike a failed check inside a row's lambda, this one ends the whole test, so later rows
        // do not run. It guards front() below and also catches an action that sends its request
        // twice.
        ASSERT_EQ(sentAs.size(), 1u) << row.line;
        const rt::HttpRequest& r = sentAs.front();
        // Compared in encoded form, because decoding would hide mistakes: the search "ali h&m"
        // must go as q=ali+h%26m, as a bare & would start a new parameter.
        EXPECT_EQ(r.url.query(QUrl::FullyEncoded), QString::fromLatin1(row.query));
        if (row.upload) {
            // The form field must be called "photo" and carry the row's file name. The picture's
            // bytes are not compared.
            EXPECT_TRUE(r.body.contains(QByteArray("name=\"photo\"; filename=\"") + row.upload + '"'))
                << r.body.left(300).toStdString();
        } else if (row.body) {
            // Checked twice: first as values, which gives the clearer failure, then as text, where
            // the order of the keys counts too.
            EXPECT_EQ(bodyOf(r), *row.body);
            EXPECT_EQ(bodyOf(r).dump(), row.body->dump()) << "keys in their order";
        } else {
            // This also covers POST rows such as keepShopBill: with no body expected, even an
            // empty object "{}" would fail.
            EXPECT_TRUE(r.body.isEmpty()) << r.body.toStdString();
        }
    }
}

// The scripted answer has a success status and some bytes, yet it must fail, since 201 is not the
// 200 that a finished paper comes with.
TEST_F(ActionsTableTest, PapersAskForPdfAndOnlyStatus200GivesBytes) {
    begin();
    replies[QStringLiteral("POST /inspections/report.pdf")] = FakeAnswer::status(201, "%PDF");
    EXPECT_THROW(run(app->inspectionPdf(rt::Json::object())), mer::ApiException);
    // The request went out even though the action threw, so its headers can still be looked at
    // here.
    const auto r = sent(QStringLiteral("POST /inspections/report.pdf"));
    ASSERT_EQ(r.size(), 1u);
    // The header name is compared in small letters, since HTTP header names do not depend on case.
    // The value must match exactly; a list of several types would not count.
    bool pdf = false;
    for (const auto& [name, value] : r.front().headers)
        if (name.toLower() == "accept" && value == "application/pdf") pdf = true;
    EXPECT_TRUE(pdf);
}

// With an empty garage these actions raise their own 404 before anything is sent. A caller sees
// the same exception type as for an answer from the service and can handle both in one place.
TEST_F(ActionsTableTest, ActionsOfTheCurrentVehicleFailWithoutOneBeforeAnyCall) {
    store("garage.vehicles", rt::Json::array());
    begin();
    // Starting the controller may already have sent requests. Dropping them here lets the check at
    // the end demand an empty list.
    http.clearRequests();
    const std::vector<std::function<void()>> calls = {
        [this] { run(app->askAi("q", false, std::nullopt)); },
        [this] { run(app->lampPhoto("x")); },
        [this] { run(app->readMeter("x")); },
        [this] { run(app->readTyre("x")); },
        [this] { run(app->guideWalk("noise")); },
        [this] { run(app->recalls(std::nullopt, std::nullopt, std::nullopt)); },
        [this] { run(app->checkVin("V", false)); },
    };
    for (const auto& c : calls) {
        try {
            c();
            // Reached when the call returned normally, which for these actions is the failure.
            ADD_FAILURE() << "no error";
        } catch (const mer::ApiException& e) {
            EXPECT_EQ(e.status(), 404);
            EXPECT_EQ(e.code(), "not_found");
            EXPECT_EQ(e.message(), "no vehicle");
        }
    }
    // Nothing was sent by any of the seven calls, so the 404 was made on this side and not by the
    // service.
    EXPECT_TRUE(http.requests().isEmpty());
    // The review is the exception: with no car it returns an empty result instead of throwing.
    EXPECT_FALSE(run(app->reviewCar(false, false)));
}

// Percent-encoding leaves dots as they are, so an id of ".." would remain a step up in the path
// and could address something else. Such ids are refused with std::invalid_argument, not with the
// exception used for service errors.
TEST_F(ActionsTableTest, PathSegmentsRefuseDotIds) {
    begin();
    EXPECT_THROW(run(app->unlinkDevice("..")), std::invalid_argument);
    // This action takes a path of several parts: "offers/9" in the table keeps its slash. The
    // parts are therefore checked one by one, and the ".." behind the slash is found.
    EXPECT_THROW(run(app->caseDo(5, "offers/..", rt::Json::object(), false)), std::invalid_argument);
    // An empty token is refused as well, as it would leave the path without its last segment.
    EXPECT_THROW(run(app->shopInvite("")), std::invalid_argument);
}

}  // namespace
