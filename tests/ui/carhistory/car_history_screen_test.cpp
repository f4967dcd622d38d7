// The look-up of a car's history by its VIN: what is refused before asking,
// the owners' and the provider's sections, the provider's site, the photos
// (fetched without the user's sign-in), failures, and the VIN kept out of
// every log line.
#include "lib/ui/carhistory/car_history_screen.h"
#include "lib/ui/kit/error_texts.h"
#include "tests/support/png_bytes.h"
#include "tests/ui/carhistory/history_fixture.h"
#include "toolkit/testing/tester_ext.h"

#include <QImage>
#include <QtGlobal>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::FakeAnswer;
using mtest::HistoryRig;
using mtest::texts;

// Seventeen characters without I, O or Q, so it passes the screen's own check. Other tests type it
// in lower case or with separators and expect exactly this form back.
const char* const kVin = "JTDBR32E720012345";

QByteArray pngBytes() { return mtest::pngBytes({40, 30}, Qt::darkCyan); }

// The first owner has everything; the second has no car, no records and an empty accident list,
// which exercises the dash and the missing heading. The provider's second row has a date in
// another format and an odometer note without a reading. One of the two provider photos is plain
// http. Tests take a copy and change the part they are about.
rt::Json foundAnswer() {
    return {{"vin", {{"ok", true}, {"length", 17}}},
            {"owners", rt::Json::array({{{"car", {{"name", "Toyota Camry"}, {"years", "2012–2014"}}},
                                         {"since", "2024-02-01"},
                                         {"accidents", rt::Json::array({{{"happenedOn", "2023-11-20"},
                                                                         {"damage", "heavy"},
                                                                         {"repaired", true},
                                                                         {"note", "صدمة خلفية"},
                                                                         {"photos", rt::Json::array({"https://cdn.test/a.png"})}}})},
                                         {"records", rt::Json::array({{{"on", "2024-03-05"},
                                                                       {"categoryName", "Oil"},
                                                                       {"title", "Oil and filter"},
                                                                       {"km", 123456},
                                                                       {"workshop", true}}})}},
                                        {{"since", "2024-05-01"}, {"accidents", rt::Json::array()}}})},
            {"ownersDisputed", true},
            {"provider", {{"state", "found"},
                          {"provider", {{"name", "AutoRec"}, {"site", "https://autorec.example/vin"}}},
                          {"at", "2024-06-01T10:00:00Z"},
                          {"rows", rt::Json::array({{{"date", "2019-04-02"},
                                                     {"auction", "Copart"},
                                                     {"odometer", "88000"},
                                                     {"odometerNote", "actual"},
                                                     {"location", "TX"},
                                                     {"photos", rt::Json::array({"https://cdn.test/p.png", "http://cdn.test/plain.png"})}},
                                                    {{"date", "04/02/2019"}, {"odometerNote", "exempt"}}})}}}};
}

// Plays both the look-up service and the photo hosts, and keeps what was asked of them. Routes are
// matched by method and path, so pictures on another host and the service's own uploads arrive
// here alike. The answer and status are read on each request, so a test may change them between
// two look-ups.
struct LookupRig : HistoryRig {
    LookupRig() {
        h.service.routes["POST /car-history/lookup"] = [this](const rt::HttpRequest& q) {
            // Recorded before the status is considered, so an empty list means that no request was
            // made, not that one failed.
            asked.push_back(rt::parseJson(q.body.toStdString()));
            // The whole address is kept, which lets a test check that the VIN did not slip into
            // the path or the query.
            paths.push_back(q.url.toString());
            if (status != 200) return FakeAnswer::status(status, QByteArrayLiteral("{}"));
            return FakeAnswer::json(200, reply);
        };
        for (const char* p : {"GET /a.png", "GET /p.png", "GET /uploads/b.png"})
            h.service.routes[QString::fromLatin1(p)] = [this](const rt::HttpRequest& q) {
                // The request is stored with its headers, so both the number of fetches and the
                // absence of a sign-in can be checked.
                photoRequests.push_back(q);
                return FakeAnswer::status(200, pngBytes());
            };
        // Arrives with status 200 but cannot be decoded, so the failure lies in the picture and
        // not in the transfer. It is not added to photoRequests, which matters when those are
        // counted.
        h.service.routes["GET /broken.png"] = [](const rt::HttpRequest&) { return FakeAnswer::status(200, QByteArrayLiteral("not a picture")); };
    }
    void open() {
        show(std::make_shared<mer::CarHistoryScreen>());
        t.pumpAndSettle();
    }
    // Needs open() first. The text goes through the field's own filter, and settling lets the
    // answer arrive before the test looks at the page.
    void lookUp(const QString& typed) {
        t.enterText(find::byKey("ah-vin"), typed);
        t.tap(find::byKey("ah-look"));
        t.pumpAndSettle();
    }

    rt::Json reply = foundAnswer();
    int status = 200;
    std::vector<rt::Json> asked;
    QStringList paths;
    std::vector<rt::HttpRequest> photoRequests;
};

// Header names are case-insensitive in HTTP, so "authorization" has to count as a match for
// "Authorization"; an exact comparison could miss a header that was sent.
bool hasHeader(const rt::HttpRequest& q, const char* name) {
    for (const auto& [k, v] : q.headers)
        if (k.compare(QByteArray(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

TEST(CarHistoryScreen, ANumberThatCannotBeAVinIsRefusedWithoutAsking) {
    // The first is one character short. The third has 17 characters, but the tenth is the letter
    // O, which a VIN may not contain, so the letters message is due and not the length one. The
    // last has 19 characters as typed and 16 once the space, hyphen and dot are dropped:
    // separators do not count towards the length.
    const struct {
        const char* typed;
        QString error;
    } cases[] = {
        {"JTDBR32E72001234", texts().ahProblemLength(16)},
        {"", texts().ahProblemLength(0)},
        {"JTDBR32E7O0012345", texts().ahProblemLetters()},
        {"jtd br32-e72.001234", texts().ahProblemLength(16)},
    };
    for (const auto& c : cases) {
        LookupRig r;
        r.open();
        r.lookUp(QString::fromLatin1(c.typed));
        EXPECT_EQ(r.t.errorText(find::byKey("ah-vin")).value_or(QString()), c.error) << c.typed;
        // The check is made before the request, so the service must not have heard of the number
        // at all.
        EXPECT_TRUE(r.asked.empty()) << c.typed;
        EXPECT_FALSE(r.t.exists(find::byKey("ah-owners")));
    }
}

TEST(CarHistoryScreen, TheFieldTakesOnlyLettersDigitsAndSeparators) {
    LookupRig r;
    r.open();
    r.t.enterText(find::byKey("ah-vin"), QStringLiteral("jt/d*b_r3€2 e7-2.0012345 and more than that"));
    // The filter drops / * _ and €, raises the letters and then cuts at 24 characters. The order
    // matters: cutting the raw text at 24 would end at "0012345", while cutting after the filter
    // leaves room for " AND".
    EXPECT_EQ(r.t.controller(find::byKey("ah-vin"))->text(), QStringLiteral("JTDBR32 E7-2.0012345 AND"));
}

TEST(CarHistoryScreen, ShowsBothSectionsOfAnAnswer) {
    LookupRig r;
    r.open();
    // Lower case with a hyphen and a dot; without them and in capitals this is kVin.
    r.lookUp(QStringLiteral("jtdbr32e7-20.012345"));
    ASSERT_EQ(r.asked.size(), 1u);
    // Comparing the whole body also proves that nothing besides the VIN is sent.
    EXPECT_EQ(r.asked[0].dump(), rt::Json({{"vin", kVin}}).dump());
    EXPECT_FALSE(r.paths[0].contains(QString::fromLatin1(kVin))) << "the VIN goes in the body only";

    EXPECT_TRUE(r.t.exists(find::byKey("ah-owners-disputed")));
    EXPECT_FALSE(r.t.exists(find::byKey("ah-owners-empty")));
    // The years are isolated as a left-to-right run, so "2012–2014" cannot turn round on a
    // right-to-left page. The second owner has no car and gets a dash in the same sentence.
    EXPECT_EQ(r.t.text(find::byKey("ah-owner-0")), texts().ahCar(QStringLiteral("Toyota Camry \u20662012–2014\u2069")));
    EXPECT_EQ(r.t.text(find::byKey("ah-owner-1")), texts().ahCar(QStringLiteral("—")));
    EXPECT_TRUE(r.t.exists(find::text(texts().ahAccidentOn(QStringLiteral("Nov 20, 2023")) + QStringLiteral(" · ") + texts().ahDamageHeavy() +
                                      QStringLiteral(" · ") + texts().ahRepaired())));
    // The direction follows the text and not the page: an Arabic note reads right to left on an
    // English page. The location "TX" further down is the opposite case.
    EXPECT_EQ(r.t.widget<tk::Text>(find::text(QStringLiteral("صدمة خلفية"))).args.textDirection, tk::TextDirection::rtl);
    // The odometer is grouped, 123456 becoming "123,456", and the workshop flag adds the last part
    // of the line.
    EXPECT_TRUE(r.t.exists(find::text(QStringLiteral("Mar 5, 2024 · Oil · Oil and filter · ") + texts().ahKm(QStringLiteral("123,456")) +
                                      QStringLiteral(" · ") + texts().ahWorkshop())));
    // The second owner shares no records: no heading at all.
    EXPECT_TRUE(r.t.exists(find::byKey("ah-records-0")));
    EXPECT_FALSE(r.t.exists(find::byKey("ah-records-1")));

    // A row holds a label and then its value, so the last text under the key is the value.
    const auto value = [&](const char* key) {
        return r.t.text(find::descendant(find::byKey(QString::fromLatin1(key)), find::byType<tk::Text>()).last());
    };
    EXPECT_EQ(value("ah-row-0-date"), QStringLiteral("Apr 2, 2019"));
    // Only the ISO date of the first row is rewritten. "04/02/2019" could be April or February, so
    // it stays as the provider sent it.
    EXPECT_EQ(value("ah-row-1-date"), QStringLiteral("04/02/2019"));
    // The provider's odometer is text and is shown as it came, without grouping, followed by the
    // note in brackets.
    EXPECT_EQ(value("ah-row-0-odometer"), QStringLiteral("88000 (actual)"));
    EXPECT_EQ(r.t.widget<tk::Text>(find::text(QStringLiteral("TX"))).args.textDirection, tk::TextDirection::ltr);
    // A note such as "exempt" without a reading does not make a row of its own.
    EXPECT_FALSE(r.t.exists(find::byKey("ah-row-1-odometer")));
    EXPECT_TRUE(r.t.exists(find::byKey("ah-row-0-location")));
    EXPECT_TRUE(r.t.exists(find::byKey("ah-provider-pill")));
    // Only https provider photos are shown.
    EXPECT_TRUE(r.t.exists(find::byKey("ah-photo-https://cdn.test/p.png")));
    EXPECT_FALSE(r.t.exists(find::byKey("ah-photo-http://cdn.test/plain.png")));
    EXPECT_TRUE(r.t.exists(find::byKey("ah-note")));
}

// A shared record line shows only what the record has: no empty " · " for a
// missing category name or title.
TEST(CarHistoryScreen, ARecordLineShowsOnlyWhatIsThere) {
    // An absent, an empty and a blank category are treated alike. In the last case the category is
    // a space and the title is empty, so the odometer follows the date directly, with one
    // separator between them.
    const struct {
        rt::Json record;
        QString line;
    } cases[] = {
        {{{"on", "2024-03-05"}, {"title", "Oil and filter"}}, QStringLiteral("Mar 5, 2024 · Oil and filter")},
        {{{"on", "2024-03-05"}, {"categoryName", ""}, {"title", "Oil and filter"}}, QStringLiteral("Mar 5, 2024 · Oil and filter")},
        {{{"on", "2024-03-05"}, {"categoryName", "Oil"}}, QStringLiteral("Mar 5, 2024 · Oil")},
        {{{"on", "2024-03-05"}, {"categoryName", " "}, {"title", ""}, {"km", 10}},
         QStringLiteral("Mar 5, 2024 · ") + texts().ahKm(QStringLiteral("10"))},
    };
    for (const auto& c : cases) {
        LookupRig r;
        // Replaces the records of the first owner and leaves the rest of the answer whole, so the
        // line is tested inside a normal page.
        r.reply["owners"][0]["records"] = rt::Json::array({c.record});
        r.open();
        r.lookUp(QString::fromLatin1(kVin));
        EXPECT_TRUE(r.t.exists(find::text(c.line))) << c.record.dump();
    }
}

TEST(CarHistoryScreen, TheProviderStatesAndTheServicesVinProblems) {
    // Changes the state and nothing else. The rows and the site stay in the answer, so with "off"
    // it is the state that hides them and not a lack of data.
    const auto provider = [](const char* state) {
        rt::Json a = foundAnswer();
        a["provider"]["state"] = state;
        return a;
    };
    {
        LookupRig r;
        r.reply = provider("off");
        r.open();
        r.lookUp(QString::fromLatin1(kVin));
        EXPECT_TRUE(r.t.exists(find::byKey("ah-provider-off")));
        EXPECT_FALSE(r.t.exists(find::byKey("ah-row-0-date"))) << "rows are not shown when no provider is connected";
        EXPECT_FALSE(r.t.exists(find::byKey("ah-provider-site")));
    }
    const struct {
        const char* state;
        const char* key;
        QString text;
    } states[] = {{"none", "ah-provider-none", texts().ahProviderNone(QStringLiteral("AutoRec"))},
                  {"down", "ah-provider-down", texts().ahProviderDown(QStringLiteral("AutoRec"))},
                  {"busy", "ah-provider-busy", texts().ahProviderBusy(QStringLiteral("AutoRec"))}};
    for (const auto& s : states) {
        LookupRig r;
        r.reply = provider(s.state);
        // These three states come without rows, so the page has just the state's own sentence to
        // show.
        r.reply["provider"]["rows"] = rt::Json::array();
        r.open();
        r.lookUp(QString::fromLatin1(kVin));
        EXPECT_EQ(r.t.text(find::byKey(QString::fromLatin1(s.key))), s.text) << s.state;
        // With "none" the provider did answer and is named by the pill; when it is down or busy
        // the pill stays away. The view compares characters, whereas == on two char pointers would
        // compare addresses.
        EXPECT_EQ(r.t.exists(find::byKey("ah-provider-pill")), QByteArrayView(s.state) == "none") << s.state;
    }
    // A well-formed VIN is typed each time, so the refusal comes from the service's answer and not
    // from the field. An unfamiliar problem such as "checksum" falls back to the length message
    // with the length sent, 18. An "ok" that is not a boolean counts as a refusal, and a missing
    // length reads as 0.
    const struct {
        rt::Json vin;
        QString text;
    } problems[] = {{{{"ok", false}, {"problem", "letters"}}, texts().ahProblemLetters()},
                    {{{"ok", false}, {"problem", "chars"}}, texts().ahProblemChars()},
                    {{{"ok", false}, {"problem", "checksum"}, {"length", 18}}, texts().ahProblemLength(18)},
                    {{{"ok", "yes"}}, texts().ahProblemLength(0)}};
    for (const auto& p : problems) {
        LookupRig r;
        r.reply = {{"vin", p.vin}};
        r.open();
        r.lookUp(QString::fromLatin1(kVin));
        // A refusal by the service has its own place on the page, apart from the error under the
        // field that the screen's own check uses.
        EXPECT_EQ(r.t.text(find::byKey("ah-problem")), p.text) << p.vin.dump();
        EXPECT_FALSE(r.t.exists(find::byKey("ah-owners")));
    }
}

TEST(CarHistoryScreen, TheProvidersSiteOpensOnlyAsAWebPage) {
    // The address comes from the answer, so its scheme decides: http and https go to the browser.
    // Script, file, phone and app addresses are turned down, and so is a path without a scheme.
    const struct {
        const char* site;
        bool opens;
    } cases[] = {
        {"https://autorec.example/vin", true},
        {"http://autorec.example", true},
        {"javascript:alert(document.cookie)", false},
        {"mervane://pay?to=someone", false},
        {"file:///etc/passwd", false},
        {"tel:+9647700000000", false},
        {"/car-history/elsewhere", false},
    };
    for (const auto& c : cases) {
        LookupRig r;
        r.reply["provider"]["provider"]["site"] = c.site;
        r.open();
        r.lookUp(QString::fromLatin1(kVin));
        // The button is there for a refused address too; the decision falls when it is tapped, and
        // the user is told by a snack.
        r.t.tap(find::byKey("ah-provider-site"));
        r.t.pumpAndSettle();
        EXPECT_EQ(r.fakes->links->launched.size(), c.opens ? 1u : 0u) << c.site;
        if (c.opens) {
            EXPECT_EQ(r.fakes->links->launched[0], QUrl(QString::fromLatin1(c.site))) << c.site;
            EXPECT_FALSE(r.t.snackShown()) << c.site;
        } else {
            EXPECT_EQ(r.t.snackText(), texts().ahSiteRefused()) << c.site;
        }
    }
}

TEST(CarHistoryScreen, PhotosAreFetchedOnceWithoutTheSignInAndABrokenOneSaysSo) {
    LookupRig r;
    // Signing in first gives the check for a missing Authorization header its meaning, since
    // without a session there would be nothing to leave out.
    r.signIn();
    // One picture on another host, one given as a path on the service itself, and one that will
    // not decode. The path matters most, because requests to the service are where a sign-in would
    // normally be added.
    r.reply["owners"][0]["accidents"][0]["photos"] = rt::Json::array({"https://cdn.test/a.png", "/uploads/b.png", "https://cdn.test/broken.png"});
    r.open();
    r.lookUp(QString::fromLatin1(kVin));
    r.t.pumpAndSettle();
    // a.png, b.png and the provider's p.png, each once, none signed.
    ASSERT_EQ(r.photoRequests.size(), 3u);
    for (const rt::HttpRequest& q : r.photoRequests) EXPECT_FALSE(hasHeader(q, "Authorization")) << q.url.toString().toStdString();
    // Three ready and one broken make four tiles; the provider's plain http photo has no tile and
    // counts in neither.
    EXPECT_EQ(r.t.count(find::byKey("ah-photo-ready")), 3);
    EXPECT_EQ(r.t.count(find::byKey("ah-photo-broken")), 1);

    // Rebuilds fetch nothing again; a tap shows the whole picture.
    r.t.enterText(find::byKey("ah-vin"), QStringLiteral("JTDBR"));
    r.t.pumpAndSettle();
    // Typing rebuilds the page while the answer stays on it, so the photos are still there and
    // must come from what was already fetched.
    EXPECT_EQ(r.photoRequests.size(), 3u);
    r.t.tap(find::byKey("ah-photo-ready").first());
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("ah-photo-zoom")));
    r.t.tap(find::byKey("ah-photo-close"));
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.t.exists(find::byKey("ah-photo-zoom")));
}

TEST(CarHistoryScreen, FailuresShowUnderTheFieldAndTheVinReachesNoLog) {
    // A Qt message handler is a plain function pointer, so its lambda cannot capture anything. A
    // static list is reachable without a capture, and it is cleared because it would outlive a
    // repeated run of the test.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { logged << m; });
    // The error body is an empty object without a code, so 404 has to be turned into "not_found"
    // from the status alone. In the last case the 200 plays no part, since being offline ends the
    // request first.
    const struct {
        int status;
        bool offline;
        QString text;
    } cases[] = {
        {500, false, texts().errServer()},
        {404, false, mer::errorCodeText(texts(), QStringLiteral("not_found"))},
        {200, true, texts().errOffline()},
    };
    for (const auto& c : cases) {
        LookupRig r;
        r.open();
        r.lookUp(QString::fromLatin1(kVin));  // an answer first: a failed look-up drops it
        ASSERT_TRUE(r.t.exists(find::byKey("ah-owners")));
        // Changed after a successful look-up, so the same page goes from an answer to a failure.
        r.status = c.status;
        r.h.service.offline = c.offline;
        // Pressed again without retyping, so the number checked at the end of the pass is the one
        // typed before the failure.
        r.t.tap(find::byKey("ah-look"));
        r.t.pumpAndSettle();
        EXPECT_EQ(r.t.errorText(find::byKey("ah-vin")).value_or(QString()), c.text) << c.status;
        EXPECT_FALSE(r.t.exists(find::byKey("ah-owners"))) << c.status;
        EXPECT_TRUE(r.t.enabled(find::byKey("ah-look"))) << "the button can be pressed again";
        EXPECT_EQ(r.t.controller(find::byKey("ah-vin"))->text(), QString::fromLatin1(kVin)) << "the typed number stays";
    }
    // Every rig of the loop is gone by now, so messages from their shutdown were collected too.
    // The former handler returns before the lines are examined.
    qInstallMessageHandler(before);
    for (const QString& line : logged) EXPECT_FALSE(line.contains(QString::fromLatin1(kVin))) << line.toStdString();
}

TEST(CarHistoryScreen, TheCurrentCarsNumberCanBeFilledIn) {
    LookupRig r;
    r.carOnService({{"id", "v1"}, {"usageCountry", "IQ"}, {"vin", kVin}});
    r.open();
    ASSERT_TRUE(r.t.exists(find::byKey("ah-mine")));
    r.t.tap(find::byKey("ah-mine"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.controller(find::byKey("ah-vin"))->text(), QString::fromLatin1(kVin));
    // Once the field holds the car's number there is nothing left to fill in, so the offer goes
    // away.
    EXPECT_FALSE(r.t.exists(find::byKey("ah-mine")));
    EXPECT_TRUE(r.asked.empty()) << "filling in does not look up";

    // Without a car that brings a VIN the offer is not made.
    LookupRig none;
    none.open();
    EXPECT_FALSE(none.t.exists(find::byKey("ah-mine")));
}

}  // namespace
