// Taking a car in: a known car, a new car with a new customer, the checks in
// their order, one request per press, pictures uploaded one by one after the
// job (a failed one said and skipped), a car that already has an open card,
// and a failure that keeps the form and its client key.
#include "lib/ui/desk/job/new_job_screen.h"
#include "tests/ui/desk/job/job_rig.h"

#include <gtest/gtest.h>

namespace new_job_test {

using namespace tk::testing;
using djtest::js;

const char* kForm = "GET /shop/jobs/new";
const char* kTake = "POST /shop/jobs";

// What the form reads when it opens. The first currency, IQD, becomes the default choice;
// `withCar` adds the known car 31 together with its contact 9.
rt::Json formAnswer(bool withCar) {
    rt::Json f = js(R"({"techs": [{"id": 4, "name": "Sami"}], "currencies": ["IQD", "USD"], "fuels": ["0", "1/2", "1"]})");
    if (withCar) f["car"] = js(R"({"id": 31, "label": "Camry 2018", "plate": "12345 B", "km": 120500, "contact": {"id": 9, "name": "Ali", "phone": "07701234567"}})");
    return f;
}

// As with the card answers, `extra` is pasted before the closing brace and must begin with a
// comma. The joined string is a temporary that lives until the whole expression ends, long enough
// for js() to read it.
rt::Json jobAnswer(qint64 id, const char* extra = "") {
    return js((std::string(R"({"id": )") + std::to_string(id) + R"(, "no": "J-)" + std::to_string(id) +
               R"(", "status": "waiting", "open": true, "car": {"id": 31, "label": "Camry 2018"})" + extra + "}")
                  .c_str());
}

// Opens the take-in form over a plain home page. Job 77 is the one that a successful take-in
// answers with in these tests, so its card is routed here for the job page that follows.
struct TakeIn {
    djtest::Rig r;
    std::optional<qint64> car;

    // `car` is what the caller asks for and `withCar` what the service answers. They are separate,
    // so a known car needs both: TakeIn(31, true).
    explicit TakeIn(std::optional<qint64> car = std::nullopt, bool withCar = false) : car(car) {
        r.start();
        r.route(kForm, mtest::FakeAnswer::json(200, formAnswer(withCar)));
        r.route("GET /shop/jobs/77/card", mtest::FakeAnswer::json(200, jobAnswer(77)));
        r.show(tk::Scaffold({.body = tk::Text("home", {.key = "anchor"})}));
        runWhileShown();
    }
    void runWhileShown() {
        // Spawned and not awaited, so that the test can work the form while the call is still
        // running. The anchor on the home page supplies the context to open from.
        rt::spawn(mer::openNewJob(t().first(find::byKey("anchor")).ref(), car));
        t().pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    void type(const char* field, const QString& text) { t().enterText(find::byKey(QStringLiteral("dj-new-") + QString::fromLatin1(field)), text); }
    // Waits until everything has settled; a test that must look at the form while a request is
    // under way taps the button itself.
    void send() {
        t().tap(find::byKey("dj-new-send"));
        t().pumpAndSettle();
    }
};

TEST(NewJobScreen, KnownCarSendsItsIdAndContactAndOpensTheJob) {
    TakeIn s(31, true);
    ASSERT_EQ(s.r.requests(kForm).size(), 1u);
    EXPECT_EQ(QUrlQuery(s.r.requests(kForm)[0].url).queryItemValue("car"), QStringLiteral("31"));
    EXPECT_TRUE(s.t().exists(find::byKey("dj-new-picked")));
    // A picked car takes the place of the free text field for a new one.
    EXPECT_FALSE(s.t().exists(find::byKey("dj-new-car")));
    s.r.route(kTake, mtest::FakeAnswer::json(201, jobAnswer(77)));
    s.type("complaint", "Brakes squeal");
    s.t().tap(find::byKey("dj-new-fuel-1/2"));
    s.t().tap(find::byKey("dj-new-cur-USD"));
    s.t().pump();
    s.send();
    ASSERT_EQ(s.r.requests(kTake).size(), 1u);
    const rt::Json body = djtest::bodyOf(s.r.requests(kTake)[0]);
    EXPECT_EQ(body.value("car_id", 0), 31);
    EXPECT_EQ(body.value("contact_id", 0), 9);
    EXPECT_EQ(body["fuel"], "1/2");
    EXPECT_EQ(body["currency"], "USD");
    // A technician left unchosen is sent as null, not left out.
    EXPECT_EQ(body["technician_id"], nullptr);
    // With a car and a contact known by id, the fields that describe a new car or customer are
    // absent altogether, not null. "again" belongs to a second card for a car that is already in.
    for (const char* key : {"car", "plate", "year", "color", "name", "phone", "promised_at", "again"}) EXPECT_FALSE(body.contains(key)) << key;
    EXPECT_EQ(QString::fromStdString(body["client_key"].get<std::string>()).size(), 36);
    // Success leads to the new job's page, which reads its card once.
    EXPECT_EQ(s.t().routes().last(), QStringLiteral("PlaceJobScreen"));
    EXPECT_EQ(s.r.requests("GET /shop/jobs/77/card").size(), 1u);
}

TEST(NewJobScreen, ChecksComeInOrderAndOnePressSendsOnce) {
    const auto& l = djtest::en();
    TakeIn s;
    s.r.route(kTake, mtest::FakeAnswer::json(201, jobAnswer(77)));
    s.r.h.service.delay = rt::milliseconds(500);  // the take-in is still under way after the first frame
    // The car and the complaint are both empty here, and the car is the one named: the first
    // failing check speaks alone.
    s.send();
    EXPECT_EQ(s.t().snackText(), l.djCarNeeded());
    s.type("car", "Sonata");
    // Spaces count as no complaint.
    s.type("complaint", "   ");
    s.send();
    EXPECT_EQ(s.t().snackText(), l.djComplaintNeeded());
    s.type("complaint", "Noise");
    // A phone number may be left out, but one that is typed has to pass the check; five digits do
    // not.
    s.type("phone", "12345");
    s.send();
    EXPECT_EQ(s.t().snackText(), l.gwPhoneBad());
    EXPECT_TRUE(s.r.requests(kTake).empty());

    // Arabic digits become plain ones and the spaces inside the number stay, giving "0770 123
    // 4567". The year arrives as the number 2018 and the name loses its outer spaces.
    s.type("phone", QString::fromUtf8("0770 ١٢٣ 4567"));
    s.type("year", QString::fromUtf8("٢٠١٨"));
    s.type("name", " Ali ");
    // Tapped directly with a single frame after it, because send() would settle first and the
    // moment with the request still out would be missed.
    s.t().tap(find::byKey("dj-new-send"));
    s.t().pump();
    EXPECT_FALSE(s.t().enabled(find::byKey("dj-new-send")));
    // The second press falls on the disabled button and must not add a request.
    s.t().tap(find::byKey("dj-new-send"));
    s.t().pumpAndSettle();
    ASSERT_EQ(s.r.requests(kTake).size(), 1u);
    // The whole body is compared, so an extra field fails the test too. The client key is made
    // anew for each form, hence it is copied from the sent body into the expected one. Fields left
    // empty go as null.
    EXPECT_EQ(djtest::bodyOf(s.r.requests(kTake)[0]),
              js((R"({"car": "Sonata", "plate": null, "year": 2018, "color": null, "name": "Ali", "phone": "0770 123 4567",
                     "km": null, "fuel": null, "complaint": "Noise", "belongings": null, "technician_id": null,
                     "currency": "IQD", "client_key": ")" +
                  djtest::bodyOf(s.r.requests(kTake)[0])["client_key"].get<std::string>() + R"("})")
                     .c_str()));
    // The held answer arrives and what follows it is answered at once, so
    // nothing is left waiting when the test ends.
    s.r.h.service.delay = rt::Micros{0};
    // Each step of 600 ms is longer than the 500 ms the answer was held.
    for (int i = 0; i < 5; ++i) s.t().pump(rt::milliseconds(600));
    s.t().pumpAndSettle();
}

// A year or an odometer typed so that it cannot be read is said at its
// field and nothing is sent; once put right the form goes as before.
// The year and the odometer are the kit's number fields: what they cannot
// read stays as typed, is said under the field while typing, and is never
// taken in: "20a9" is not the year 209, and neither is "209" a year.
TEST(NewJobScreen, TheYearAndOdometerRefuseWhatTheyCannotTakeVisibly) {
    const auto& l = djtest::en();
    TakeIn s;
    s.r.route(kTake, mtest::FakeAnswer::json(201, jobAnswer(77)));
    s.type("car", "Sonata");
    s.type("complaint", "Noise");
    s.type("year", "20a9");
    s.t().pump();
    EXPECT_EQ(s.t().controller(find::byKey("dj-new-year"))->text(), QStringLiteral("20a9"));
    EXPECT_EQ(s.t().errorText(find::byKey("dj-new-year")), std::optional<QString>(l.fieldDigitsOnly()));
    // The minus sign is refused like a letter, so a negative reading cannot slip in as 500.
    s.type("km", "-500");
    s.t().pump();
    EXPECT_EQ(s.t().controller(find::byKey("dj-new-km"))->text(), QStringLiteral("-500"));
    EXPECT_EQ(s.t().errorText(find::byKey("dj-new-km")), std::optional<QString>(l.fieldDigitsOnly()));
    s.send();
    EXPECT_TRUE(s.r.requests(kTake).empty());
    // Pressing send replaces the general "digits only" text with each field's own message, and
    // both fields are marked in the same press.
    EXPECT_EQ(s.t().errorText(find::byKey("dj-new-year")), std::optional<QString>(l.djYearDigits()));
    EXPECT_EQ(s.t().errorText(find::byKey("dj-new-km")), std::optional<QString>(l.djWholeNumber()));
    // Three digits read as a number but are no year.
    s.type("year", "209");
    // An emptied odometer is allowed, which leaves the year as the one thing that can stop the
    // next send.
    s.type("km", "");
    s.t().pump();
    // While typing, 209 passes as digits; whether it can be a year is judged on sending.
    EXPECT_EQ(s.t().errorText(find::byKey("dj-new-year")), std::nullopt);
    s.send();
    EXPECT_TRUE(s.r.requests(kTake).empty());
    EXPECT_EQ(s.t().errorText(find::byKey("dj-new-year")), std::optional<QString>(l.djYearDigits()));
    s.type("year", "2015");
    s.t().pump();
    // Correcting the field clears its message at once, without another press.
    EXPECT_EQ(s.t().errorText(find::byKey("dj-new-year")), std::nullopt);
    s.send();
    ASSERT_EQ(s.r.requests(kTake).size(), 1u);
    const rt::Json body = djtest::bodyOf(s.r.requests(kTake)[0]);
    EXPECT_EQ(body["year"], 2015);
    EXPECT_EQ(body["km"], nullptr);
}

TEST(NewJobScreen, PicturesFollowTheJobOneByOneAndAFailedOneIsSaid) {
    TakeIn s;
    for (QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        // The fake picker hands out these bytes at the next tap, so they are set before it. Green
        // comes from the gallery and the other two from the camera, which puts both buttons to
        // use.
        s.r.fakes->pictures->nextBytes = djtest::picture(c);
        s.t().tap(find::byKey(c == QColor(Qt::green) ? "dj-new-gallery" : "dj-new-camera"));
        s.t().pumpAndSettle();
    }
    // Picture keys count from 0, so this is the third.
    EXPECT_TRUE(s.t().exists(find::byKey("dj-new-photo-2")));
    int upload = 0;
    s.r.route("POST /shop/jobs/77/photos", [&upload](const rt::HttpRequest&) {
        ++upload;
        // The second upload is refused; the third must still be made.
        if (upload == 2) return mtest::FakeAnswer::json(413, js(R"({"error": {"code": "too_large", "message": "Too large"}})"));
        return mtest::FakeAnswer::json(200, jobAnswer(77));
    });
    // Uploads go to the address of the new job, so they can start only once this answer has given
    // the id 77.
    s.r.route(kTake, mtest::FakeAnswer::json(201, jobAnswer(77, R"(, "warn": "Stock is short")")));
    s.type("car", "Sonata");
    s.type("complaint", "Noise");
    s.send();
    // Three attempts for three pictures: the refused one neither stops the rest nor is tried
    // again.
    EXPECT_EQ(upload, 3);
    EXPECT_EQ(s.t().routes().last(), QStringLiteral("PlaceJobScreen"));
    // In a multipart body a blank line parts a field's header from its value, hence the two line
    // ends before "before". Pictures from the take-in are filed under that stage.
    for (const auto& r : s.r.requests("POST /shop/jobs/77/photos")) EXPECT_TRUE(r.body.contains("name=\"stage\"\r\n\r\nbefore"));
}

TEST(NewJobScreen, OpenCardOffersASecondCardWithTheSameKey) {
    TakeIn s;
    int tries = 0;
    // The first try finds the car already in and the second succeeds, so the job is created on the
    // press that says "again".
    s.r.route(kTake, [&tries](const rt::HttpRequest&) {
        if (++tries == 1)
            return mtest::FakeAnswer::json(409, js(R"({"error": {"code": "car_open", "message": "car_open"}, "open": {"no": "J-12"}})"));
        return mtest::FakeAnswer::json(201, jobAnswer(77));
    });
    s.type("car", "Sonata");
    s.type("complaint", "Noise");
    s.send();
    ASSERT_TRUE(s.t().exists(find::byKey("dj-car-open")));
    EXPECT_FALSE(s.t().exists(find::byKey("dj-car-open-see")));  // the open job's id is unknown
    s.t().tap(find::byKey("dj-car-open-again"));
    s.t().pumpAndSettle();
    ASSERT_EQ(s.r.requests(kTake).size(), 2u);
    const rt::Json first = djtest::bodyOf(s.r.requests(kTake)[0]);
    const rt::Json second = djtest::bodyOf(s.r.requests(kTake)[1]);
    // The flag is missing from the first request, not sent as false. Apart from it the second try
    // is the same take-in, so it keeps its client key.
    EXPECT_FALSE(first.contains("again"));
    EXPECT_EQ(second["again"], true);
    EXPECT_EQ(first["client_key"], second["client_key"]);
    EXPECT_EQ(s.t().routes().last(), QStringLiteral("PlaceJobScreen"));
}

TEST(NewJobScreen, OpenCardCanBeSeenInstead) {
    TakeIn s;
    // Here the open job comes with its id, 12, which makes the "see" button available.
    s.r.route(kTake, mtest::FakeAnswer::json(409, js(R"({"error": {"code": "car_open", "message": "It is in already"}, "open": {"id": 12, "no": "J-12"}})")));
    s.r.route("GET /shop/jobs/12/card", mtest::FakeAnswer::json(200, jobAnswer(12)));
    s.type("car", "Sonata");
    s.type("complaint", "Noise");
    s.send();
    // The service's own message is what the user reads.
    EXPECT_TRUE(s.t().exists(find::text("It is in already")));
    s.t().tap(find::byKey("dj-car-open-see"));
    s.t().pumpAndSettle();
    EXPECT_EQ(s.t().routes().last(), QStringLiteral("PlaceJobScreen"));
    EXPECT_EQ(s.r.requests("GET /shop/jobs/12/card").size(), 1u);
    // The form is gone from the stack, so going back from the open job does not return to it.
    EXPECT_FALSE(s.t().routes().contains(QStringLiteral("NewJobScreen")));
}

TEST(NewJobScreen, FailureKeepsTheFormAndTheKey) {
    TakeIn s;
    int tries = 0;
    s.r.route(kTake, [&tries](const rt::HttpRequest&) {
        // A failure without a special meaning: the form stays on top with what was typed, and the
        // button, disabled while sending, works again.
        if (++tries == 1) return mtest::FakeAnswer::json(500, js(R"({"error": {"code": "server", "message": "boom"}})"));
        return mtest::FakeAnswer::json(201, jobAnswer(77));
    });
    s.type("car", "Sonata");
    s.type("complaint", "Noise");
    s.send();
    EXPECT_FALSE(s.t().snackText().isEmpty());
    EXPECT_EQ(s.t().routes().last(), QStringLiteral("NewJobScreen"));
    EXPECT_EQ(s.t().controller(find::byKey("dj-new-car"))->text(), QStringLiteral("Sonata"));
    EXPECT_TRUE(s.t().enabled(find::byKey("dj-new-send")));
    s.send();
    ASSERT_EQ(s.r.requests(kTake).size(), 2u);
    // The retry carries the first key again, so both requests can be recognised as one take-in
    // even if the first had reached the service.
    EXPECT_EQ(djtest::bodyOf(s.r.requests(kTake)[0])["client_key"], djtest::bodyOf(s.r.requests(kTake)[1])["client_key"]);
    EXPECT_EQ(s.t().routes().last(), QStringLiteral("PlaceJobScreen"));
}

TEST(NewJobScreen, SearchAndContactPickerFillTheCar) {
    TakeIn s;
    // Only the first car has a contact; the second shows that the list takes cars without one.
    s.r.route("GET /shop/pick/cars", mtest::FakeAnswer::json(200, js(R"({"data": [
        {"id": 40, "label": "Tucson", "contact": {"id": 3, "name": "Huda", "phone": "07801112222"}},
        {"id": 41, "label": "Elantra"}]})")));
    // A search of spaces sends nothing.
    s.t().enterText(find::byKey("dj-new-find"), "   ");
    s.t().submit(find::byKey("dj-new-find"));
    s.t().pumpAndSettle();
    EXPECT_TRUE(s.r.requests("GET /shop/pick/cars").empty());
    // The outer spaces are trimmed before sending. This search goes through the button, the blank
    // one above through the keyboard's submit.
    s.t().enterText(find::byKey("dj-new-find"), " tuc ");
    s.t().tap(find::byKey("dj-new-find-go"));
    s.t().pumpAndSettle();
    ASSERT_EQ(s.r.requests("GET /shop/pick/cars").size(), 1u);
    EXPECT_EQ(QUrlQuery(s.r.requests("GET /shop/pick/cars")[0].url).queryItemValue("q"), QStringLiteral("tuc"));
    s.t().tap(find::byKey("dj-new-car-40"));
    s.t().pumpAndSettle();
    EXPECT_TRUE(s.t().exists(find::byKey("dj-new-picked")));
    EXPECT_TRUE(s.t().text(find::byKey("dj-new-who")).contains(QStringLiteral("Huda")));
    // Letting go of the car also lets go of the contact that came with it.
    s.t().tap(find::byKey("dj-new-unpick"));
    s.t().pumpAndSettle();
    EXPECT_FALSE(s.t().exists(find::byKey("dj-new-who")));

    // A picked contact's cars replace the found list; a new car then goes to that contact.
    s.r.route("GET /shop/pick/contacts", mtest::FakeAnswer::json(200, js(R"({"data": [
        {"id": 5, "name": "Omar", "phone": "07712223333", "cars": [{"id": 50, "label": "Sportage"}]}]})")));
    s.t().tap(find::byKey("dj-new-pick-who"));
    s.t().pumpAndSettle();
    s.t().enterText(find::byKey("dj-contact-q"), "omar");
    s.t().submit(find::byKey("dj-contact-q"));
    s.t().pumpAndSettle();
    s.t().tap(find::byKey("dj-contact-5"));
    s.t().pumpAndSettle();
    EXPECT_TRUE(s.t().exists(find::byKey("dj-new-car-50")));
    EXPECT_FALSE(s.t().exists(find::byKey("dj-new-car-40")));
    // Once a contact is picked there is no customer name left to type.
    EXPECT_FALSE(s.t().exists(find::byKey("dj-new-name")));
    s.r.route(kTake, mtest::FakeAnswer::json(201, jobAnswer(77)));
    // A new car is typed instead of picking number 50, so the body joins a described car with a
    // contact known by id.
    s.type("car", "Rio");
    s.type("complaint", "Noise");
    s.send();
    const rt::Json body = djtest::bodyOf(s.r.requests(kTake).at(0));
    EXPECT_EQ(body.value("contact_id", 0), 5);
    EXPECT_FALSE(body.contains("name") || body.contains("phone"));
}

}  // namespace new_job_test
