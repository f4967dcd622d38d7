// The VIN check screen against the scripted service: the number's format,
// the facts of a check, the recalls, the two sides and the failures in the
// screen's own words.
#include "lib/ui/buyer/vin_screen.h"

#include "tests/ui/buyer/buyer_fixture.h"

namespace buyer_test {
namespace {

using mer::VinScreen;

// The two routes answer from `facts` and `recalls` and record what they were sent. The members are
// read at each request, so a test may replace an answer before or after open().
class VinTest : public BuyerScreens {
protected:
    // `mine` chooses the side the screen opens on, and `withCar` whether the app has a current car
    // at all; the two are independent.
    void open(bool mine = true, bool withCar = true, const char* lang = "en") {
        if (withCar) {
            const rt::Json cars = rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}, {"vin", "JTDBR32E720012345"},
                                                    {"unknownVariant", {{"makeText", "Toyota"}, {"modelText", "Corolla"}}}}});
            h.storeText("garage.vehicles", cars.dump().c_str());
            // Must equal the id stored above, and the routes below are registered under the same
            // v1, so another id would reach neither of them.
            h.storeText("garage.current", "v1");
        }
        h.start();
        h.service.routes[QStringLiteral("POST /vehicles/v1/vin")] = [this](const rt::HttpRequest& r) {
            sent.push_back(rt::Json::parse(r.body.toStdString()));
            return facts;
        };
        h.service.routes[QStringLiteral("GET /vehicles/v1/recalls")] = [this](const rt::HttpRequest& r) {
            queries.push_back(r.url.query());
            return recalls;
        };
        mount(std::make_shared<VinScreen>(VinScreen::Args{.mine = mine}), lang);
        t.pump();
    }
    // Does the same for good and bad numbers. The wait lets a request and its answer finish; for a
    // number that is refused on the screen there is simply nothing to wait for.
    void checkNumber(const QString& number) {
        t.enterText(find::byKey("vin-field"), number);
        t.pump();
        tapKey("vin-check");
        pumpFor(rt::milliseconds(300));
    }
    QString field(const char* key) { return t.controller(find::byKey(QString::fromLatin1(key)))->text(); }

    std::vector<rt::Json> sent;
    QStringList queries;
    // The default answer disagrees with the car on the year only and offers two possible years, so
    // one difference line is expected and no other.
    mtest::FakeAnswer facts = mtest::FakeAnswer::json(
        200, {{"found", true}, {"make", "TOYOTA"}, {"model", "Corolla"}, {"year", 2014}, {"litres", 1.8}, {"cylinders", 4},
              {"fuel", "Gasoline"}, {"checkDigit", true}, {"differs", {"year"}}, {"years", {2014, 2015}}});
    // A known car with an empty list is the case for the "no recalls" text, unlike `known` false,
    // which has a notice of its own.
    mtest::FakeAnswer recalls = mtest::FakeAnswer::json(200, {{"known", true}, {"make", "TOYOTA"}, {"model", "Corolla"}, {"year", 2014},
                                                              {"data", rt::Json::array()}});
};

TEST_F(VinTest, MyCarsNumberIsCheckedAndItsYearFillsTheRecallYear) {
    open();
    EXPECT_EQ(field("vin-field"), "JTDBR32E720012345");
    EXPECT_FALSE(shows("recall-make")) << "my car needs no make or model";
    // Loading needs a year; the button comes on below once the check has filled it in.
    EXPECT_FALSE(t.enabled(find::byKey("recall-load")));
    tapKey("vin-check");
    pumpFor(rt::milliseconds(300));
    ASSERT_EQ(sent.size(), 1u);
    // `compare` is true because this is the user's own car; for another car the same request
    // carries false.
    EXPECT_EQ(sent[0], (rt::Json{{"vin", "JTDBR32E720012345"}, {"agree", true}, {"compare", true}}));
    ASSERT_TRUE(shows("vin-facts"));
    EXPECT_EQ(text("vin-name"), mer::ltrIsolate(QStringLiteral("TOYOTA Corolla")));
    EXPECT_EQ(text("vin-engine"), "1.8 L · 4 cylinders");
    EXPECT_TRUE(shows("vin-digit-ok"));
    EXPECT_EQ(text("vin-diff-year"), "By the number its year is 2014 / 2015, not that of the car in the app.");
    EXPECT_FALSE(shows("vin-diff-make"));
    // Of the two possible years the field takes the answer's `year`, 2014.
    EXPECT_EQ(field("recall-year"), "2014");
    ASSERT_TRUE(t.enabled(find::byKey("recall-load")));

    tapKey("recall-load");
    pumpFor(rt::milliseconds(300));
    ASSERT_EQ(queries.size(), 1);
    // For the user's own car only the year is sent, as the path already names the car; another car
    // needs make and model in the query.
    EXPECT_EQ(queries[0], "year=2014");
    EXPECT_EQ(text("recall-none"), "No recalls listed for " + mer::ltrIsolate(QStringLiteral("TOYOTA Corolla 2014")) + " in this US list.");
    EXPECT_TRUE(shows("recall-note"));
    tapKey("recall-page");
    ASSERT_EQ(fakes->links->launched.size(), 1u);
    EXPECT_EQ(fakes->links->launched[0].host(), "www.nhtsa.gov");
    leave();
}

TEST_F(VinTest, ANumberThatIsNoVinIsNeverSent) {
    open();
    // A good number first, so that there are facts for the bad ones to clear. It is also the one
    // request counted at the end.
    checkNumber(QStringLiteral("JTDBR32E720012345"));
    ASSERT_TRUE(shows("vin-facts"));
    for (const char* bad : {"JTDBR32E72001234", "JTDBR32E72001234O", "JTDBR32I720012345", "JTDBR32Q720012345"}) {
        SCOPED_TRACE(bad);
        checkNumber(QString::fromLatin1(bad));
        EXPECT_EQ(t.errorText(find::byKey("vin-field")), "17 letters and digits, no I, O or Q");
        EXPECT_FALSE(shows("vin-facts")) << "the earlier facts go";
    }
    EXPECT_EQ(sent.size(), 1u);
    // Typed Arabic-Indic digits and small letters become a VIN; other signs are dropped.
    t.enterText(find::byKey("vin-field"), QStringLiteral("jtdbr32e72-00١٢٣٤٥"));
    t.pump();
    // The field itself already holds the corrected number, before any check is pressed.
    EXPECT_EQ(field("vin-field"), "JTDBR32E720012345");
    leave();
}

TEST_F(VinTest, AnotherCarTakesMakeAndModelFromTheFactsAndSwitchingClearsTheForm) {
    // This answer has no model, litres or cylinders, so the typed model must survive and the
    // engine line must stay away.
    facts = mtest::FakeAnswer::json(200, {{"found", true}, {"make", "KIA"}, {"year", 2019}, {"checkDigit", false}});
    open(false);
    EXPECT_EQ(field("vin-field"), "") << "another car starts empty";
    // Typed before the check on purpose, since the check is what fills the recall fields.
    t.enterText(find::byKey("recall-model"), QStringLiteral("Sportage"));
    checkNumber(QStringLiteral("KNAPB81ABK7123456"));
    EXPECT_EQ(sent.at(0)["compare"], false);
    EXPECT_EQ(field("recall-make"), "KIA");
    EXPECT_EQ(field("recall-model"), "Sportage") << "a decoding without a model keeps the typed one";
    EXPECT_TRUE(shows("vin-digit-bad"));
    EXPECT_FALSE(shows("vin-engine"));

    // The car is unknown to the list and yet one recall comes back, so the notice and the row must
    // show together.
    recalls = mtest::FakeAnswer::json(200, {{"known", false},
                                            {"data", {{{"campaign", "19V123000"}, {"component", "AIR BAGS"}, {"park", true},
                                                       {"date", "2019-05-02"}, {"summary", "The inflator may rupture."}}}}});
    tapKey("recall-load");
    pumpFor(rt::milliseconds(300));
    EXPECT_EQ(queries.at(0), "make=KIA&model=Sportage&year=2019");
    EXPECT_TRUE(shows("recall-unknown"));
    EXPECT_TRUE(shows("recall-19V123000"));
    EXPECT_TRUE(shows("recall-note"));

    t.tap(find::text(mer::kit_test::enTexts().vinMine()));
    t.pump();
    // Going to the user's own car brings its stored number back, but facts, recalls and year
    // belonged to the other car and are cleared.
    EXPECT_EQ(field("vin-field"), "JTDBR32E720012345");
    EXPECT_FALSE(shows("vin-facts"));
    EXPECT_FALSE(shows("recall-note"));
    EXPECT_EQ(field("recall-year"), "");
    t.tap(find::text(mer::kit_test::enTexts().vinMineOrOther()));
    t.pump();
    // The other side starts empty again; neither the number nor the make entered there earlier is
    // restored.
    EXPECT_EQ(field("vin-field"), "");
    EXPECT_EQ(field("recall-make"), "");
    leave();
}

TEST_F(VinTest, FailuresAreShownInTheScreensOwnWords) {
    const auto& l = mer::kit_test::enTexts();
    struct Case {
        const char* what;
        mtest::FakeAnswer answer;
        QString shown;
    };
    // An unreachable service and a 503 give the same text, and the 503's own message "upstream" is
    // not shown. A 422 is about the input, so there the service's message is passed on.
    const std::vector<Case> cases{
        {"offline", mtest::FakeAnswer::fail(QStringLiteral("refused")), l.dataDown()},
        {"service down", mtest::FakeAnswer::json(503, {{"error", {{"code", "vehicle_data_unavailable"}, {"message", "upstream"}}}}), l.dataDown()},
        {"refused", mtest::FakeAnswer::json(422, {{"error", {{"code", "validation_failed"}, {"message", "VIN refused"}}}}), QStringLiteral("VIN refused")},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Swapped while the screen stays open, so each case also has to replace the error of the
        // one before.
        facts = c.answer;
        checkNumber(QStringLiteral("JTDBR32E720012345"));
        EXPECT_EQ(text("vin-error"), c.shown);
        EXPECT_TRUE(t.enabled(find::byKey("vin-check"))) << "the button can be pressed again";
    }
    leave();
}

TEST_F(VinTest, WithoutACurrentCarTheUserReadsATextNotTheRawMessage) {
    // The other side of the screen, with nothing stored as the current car.
    open(false, false);
    checkNumber(QStringLiteral("JTDBR32E720012345"));
    EXPECT_EQ(text("vin-error"), mer::kit_test::enTexts().vinNoCar());
    EXPECT_NE(text("vin-error"), "no vehicle");
    // Without a year the recall button stays off and the tap below would do nothing.
    t.enterText(find::byKey("recall-year"), QStringLiteral("2015"));
    t.pump();
    tapKey("recall-load");
    pumpFor(rt::milliseconds(300));
    EXPECT_EQ(text("recall-error"), mer::kit_test::enTexts().vinNoCar());
    // The missing car is noticed before a request goes out, so the check route was never called.
    EXPECT_TRUE(sent.empty());
    leave();
}

}  // namespace
}  // namespace buyer_test
