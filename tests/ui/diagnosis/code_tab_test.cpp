// The code lookup tab against the scripted service: the empty code, the
// missing detail of an ambiguous code, the confirmed correction, saving to
// the log, other cars, failures and leaving while a lookup runs.
#include "lib/controller/app_controller.h"
#include "lib/ui/diagnosis/code_tab.h"
#include "lib/ui/diagnosis/fault_extras.h"
#include "lib/ui/diagnosis/outlook_cards.h"
#include "tests/ui/shell/shell_fixture.h"

using namespace tk::testing;

namespace hub_test {
namespace {

using shell_test::car;

// The meaning is the same for every code, so tests tell answers apart by the title.
rt::Json matched(const char* code, const char* title) {
    return {{"result", "matched"},
            {"normalizedCode", code},
            {"explanation",
             {{"code", code}, {"kind", "dtc_standard"}, {"title", title}, {"meaning", "The engine computer saw a misfire."},
              {"locale", "en"}, {"translationStatus", "reviewed"}, {"urgency", "check_soon"}}}};
}

// The tests set the scripted answers and any car first and call show last, since show starts the
// app.
class CodeTabTest : public shell_test::ShellTest {
public:
    void SetUp() override { offerMade(); }

    // The service answers the lookups in order; the last answer repeats.
    void answers(std::vector<rt::Json> list) {
        replies = std::move(list);
        h.service.routes[QStringLiteral("POST /codes/explain")] = [this](const rt::HttpRequest& r) {
            asked.push_back(rt::Json::parse(r.body.toStdString()));
            // The request is recorded before the answer is picked, so the count is at least 1.
            // With two replies, the first request gets index 0, the second index 1, and a third
            // stays at 1. The list must not be empty, as the index would then wrap below zero.
            return mtest::FakeAnswer::json(200, replies[std::min(asked.size(), replies.size()) - 1]);
        };
    }
    void withCar() {
        signIn();
        storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    }
    // Any code in args is only put into the field; the lookup itself starts when the button is
    // tapped.
    void show(mer::CodeTab::Args args = {}) {
        start();
        mount(mer::CodePage(std::move(args)));
        t.pump();
    }
    // This settles until the answer is on screen, so it does not suit a test that has to look at
    // the tab while the lookup runs.
    void lookUp(const char* code) {
        t.enterText(find::byKey("code-input"), QString::fromUtf8(code));
        t.tap(find::byKey("code-explain"));
        t.pumpAndSettle();
    }
    // A field that was not sent and one sent as null both read as "null" here. An index past the
    // recorded requests throws.
    QString asked_(std::size_t i, const char* field) {
        const rt::Json& v = asked.at(i)[field];
        return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QStringLiteral("null");
    }

    std::vector<rt::Json> replies;
    std::vector<rt::Json> asked;
};

TEST_F(CodeTabTest, AnEmptyCodeAsksNothingAndKeepsTheResultShown) {
    answers({matched("P0301", "Cylinder 1 misfire")});
    show();
    // Spaces alone count as an empty code. An answer is ready, so a request sent by mistake would
    // show up in the record.
    lookUp("   ");
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(t.errorText(find::byKey("code-input")), QStringLiteral("Enter a code first"));

    lookUp(" p0301 ");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked_(0, "code"), QStringLiteral("P0301")) << "capitals while typing, trimmed";
    EXPECT_EQ(t.errorText(find::byKey("code-input")), std::nullopt);
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Cylinder 1 misfire"))));

    lookUp(" ");
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(t.errorText(find::byKey("code-input")), QStringLiteral("Enter a code first"));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Cylinder 1 misfire")))) << "the earlier result stays";
}

TEST_F(CodeTabTest, AnAmbiguousTypeOffersTheFourTypesAndLooksUpAgainWithTheChosenOne) {
    answers({{{"result", "ambiguous"}, {"normalizedCode", "B1234"}, {"needsField", "kind"}, {"options", rt::Json::array()}},
             matched("B1234", "Airbag circuit")});
    show();
    lookUp("B1234");
    EXPECT_EQ(t.text(find::byKey("code-needs")), QStringLiteral("Choose the code type so we can pick the right meaning."));
    // The reply's options are empty, so the four types offered come from the app and not from the
    // service.
    for (const char* kind : {"dtc_standard", "oem_code", "screen_alert", "inspection_symbol"})
        EXPECT_TRUE(t.exists(find::byKey(QStringLiteral("code-choice-") + QString::fromLatin1(kind)))) << kind;
    EXPECT_TRUE(t.exists(find::byKey("kind-null")));
    EXPECT_FALSE(t.exists(find::byKey("code-save"))) << "no car, and ambiguous";

    t.tap(find::text(QStringLiteral("Manufacturer code")));
    t.pumpAndSettle();
    // Picking a type sends the second request by itself; the explain button is not tapped again.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked_(1, "kind"), QStringLiteral("oem_code"));
    EXPECT_TRUE(t.exists(find::byKey("kind-oem_code"))) << "the drop-down shows the chosen type";
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Airbag circuit"))));
}

TEST_F(CodeTabTest, AMissingControlUnitOrVariantIsChosenFromTheOptions) {
    for (const char* field : {"ecu", "variant"}) {
        // The answers are picked by the number of recorded requests, so the record has to be
        // emptied for each pass. With two left over, the next request would be the third and get
        // the matched reply at once, with no choice to make.
        asked.clear();
        answers({{{"result", "ambiguous"}, {"normalizedCode", "U0100"}, {"needsField", field}, {"options", {"ECM", "TCM"}}},
                 matched("U0100", "Lost communication")});
        show();
        lookUp("U0100");
        const auto option = find::byKey("code-choice-TCM");
        ASSERT_TRUE(t.exists(option)) << field;
        // Names of control units are read left to right whatever the language of the page.
        EXPECT_EQ(t.directionAt(option), tk::TextDirection::ltr) << field;
        t.tap(option);
        t.pumpAndSettle();
        // Both kinds of choice end up in the control unit field and are sent as ecu, even when the
        // service asked for the variant.
        EXPECT_EQ(t.controller(find::byKey("code-ecu"))->text(), QStringLiteral("TCM")) << field;
        ASSERT_EQ(asked.size(), 2u) << field;
        EXPECT_EQ(asked_(1, "ecu"), QStringLiteral("TCM")) << field;
        // The tab is taken down between the passes, so the next one starts with empty fields and
        // no result from this one.
        mount(tk::SizedBox::shrink());
        t.pump();
    }
}

TEST_F(CodeTabTest, ACorrectionIsAppliedOnlyWhenConfirmed) {
    // The typed code has the letter O where the digit 0 belongs. The service hands it back
    // unchanged and gives the corrected code only as a suggestion.
    rt::Json mistyped = {{"result", "no_reference"}, {"normalizedCode", "PO301"}, {"suggestion", {{"correctedCode", "P0301"}}}};
    answers({mistyped, matched("P0301", "Cylinder 1 misfire")});
    show();
    lookUp("PO301");
    ASSERT_TRUE(t.exists(find::byKey("code-suggestion")));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Did you mean \u2066P0301\u2069?"))));
    EXPECT_EQ(t.controller(find::byKey("code-input"))->text(), QStringLiteral("PO301")) << "nothing corrected yet";
    t.tap(find::byKey("code-suggestion-apply"));
    t.pumpAndSettle();
    EXPECT_EQ(t.controller(find::byKey("code-input"))->text(), QStringLiteral("P0301"));
    // Applying the suggestion fills the field and looks the code up again in one step, this time
    // with the digit.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked_(1, "code"), QStringLiteral("P0301"));
    EXPECT_FALSE(t.exists(find::byKey("code-suggestion")));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Cylinder 1 misfire"))));
}

TEST_F(CodeTabTest, AnExplanationIsSavedToTheCarsLogOncePerLookup) {
    withCar();
    answers({matched("P0301", "Cylinder 1 misfire")});
    show();
    lookUp("P0301");
    ASSERT_TRUE(t.exists(find::byType<mer::LikelyFaultsCard>()));
    EXPECT_TRUE(t.widget<mer::CodeActions>(find::byType<mer::CodeActions>()).args.askWorkshop);
    // The finder is looked up afresh at each use, so it serves for the button before saving, after
    // saving and after the next lookup.
    const auto save = find::byKey("code-save");
    ASSERT_TRUE(t.enabled(save));
    EXPECT_EQ(t.text(save), QStringLiteral("Save to log"));
    t.tap(save);
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), QStringLiteral("Saved to the log"));
    EXPECT_FALSE(t.enabled(save));
    EXPECT_EQ(t.text(save), QStringLiteral("Saved to log"));
    // The log belongs to the current car, which is why the test needs one before it reads the
    // value.
    const auto log = *h.app->currentLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, QStringLiteral("code_explanation"));
    EXPECT_EQ(log[0].code, QStringLiteral("P0301"));

    // A new lookup can be saved again.
    lookUp("P0301");
    EXPECT_TRUE(t.enabled(save));
}

TEST_F(CodeTabTest, AnotherCarGetsNoLikelyFaultsNoSavingAndNoWorkshopRequest) {
    // The user does have a car here, so the checks show that otherCar outweighs it.
    withCar();
    answers({matched("P0420", "Catalyst efficiency")});
    mer::Variant variant;
    variant.id = QStringLiteral("var-9");
    show({.code = QStringLiteral("P0420"), .otherCar = true, .variant = variant});
    EXPECT_TRUE(t.exists(find::text(mer::lookupAppLocalizations(QStringView(u"en"))->codeIntroAny()))) << "not \"for your variant\"";
    EXPECT_EQ(t.controller(find::byKey("code-input"))->text(), QStringLiteral("P0420"));
    EXPECT_TRUE(asked.empty()) << "the given code waits for the user";
    t.tap(find::byKey("code-explain"));
    t.pumpAndSettle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked_(0, "variantId"), QStringLiteral("var-9"));
    // The request names the other car's variant and no vehicle, so the answer is not tied to the
    // user's own car v1.
    EXPECT_EQ(asked_(0, "vehicleId"), QStringLiteral("null"));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Catalyst efficiency"))));
    EXPECT_FALSE(t.exists(find::byType<mer::LikelyFaultsCard>()));
    EXPECT_FALSE(t.exists(find::byKey("code-save")));
    const auto& actions = t.widget<mer::CodeActions>(find::byType<mer::CodeActions>()).args;
    EXPECT_FALSE(actions.askWorkshop);
    EXPECT_TRUE(actions.otherCar);
    EXPECT_EQ(actions.variant->id, QStringLiteral("var-9"));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Explain a code"))));
}

// "For your variant" is said only where the code is looked up for a car of
// one's own: not at a desk without one, not for a customer's car.
TEST_F(CodeTabTest, TheIntroSpeaksOfAVariantOnlyForOnesOwnCar) {
    const auto l = mer::lookupAppLocalizations(QStringView(u"en"));
    show();
    EXPECT_TRUE(t.exists(find::text(l->codeIntroAny())));
    EXPECT_FALSE(t.exists(find::text(l->codeIntro())));
}

TEST_F(CodeTabTest, TheIntroSpeaksOfTheVariantOfOnesOwnCar) {
    const auto l = mer::lookupAppLocalizations(QStringView(u"en"));
    withCar();
    show();
    EXPECT_TRUE(t.exists(find::text(l->codeIntro())));
}

TEST_F(CodeTabTest, FailuresAreToldUnderTheCodeAndTheOfflineCatalogSaysSo) {
    // The route answers every lookup with a refusal, which has to become a message under the
    // field, with no result and with the button free for another try.
    h.service.routes[QStringLiteral("POST /codes/explain")] = [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(403, {{"error", {{"code", "forbidden"}}}});
    };
    show();
    lookUp("P0301");
    EXPECT_FALSE(t.exists(find::byKey("code-result")));
    EXPECT_EQ(t.errorText(find::byKey("code-input")), mer::lookupAppLocalizations(QStringView(u"en"))->errForbidden());
    EXPECT_TRUE(t.enabled(find::byKey("code-explain")));

    // No connection: the catalog kept on the device answers, and says so.
    h.service.offline = true;
    lookUp("P0301");
    // The new lookup has to clear the earlier refusal, or the result would stand beside an old
    // error.
    EXPECT_EQ(t.errorText(find::byKey("code-input")), std::nullopt);
    ASSERT_TRUE(t.exists(find::byKey("code-result")));
    EXPECT_TRUE(t.exists(find::byKey("code-offline")));
    // The catalog on the device has no explanation for this code, so a result is shown that says
    // both that it is offline and that nothing was found.
    EXPECT_TRUE(t.exists(find::byKey("no-explanation")));
}

TEST_F(CodeTabTest, LeavingWhileALookupRunsSetsNothingAfterwards) {
    answers({matched("P0301", "Cylinder 1 misfire")});
    // The answer takes three seconds, so after a single pump the lookup is still running. That is
    // also why the steps of lookUp are written out here without settling.
    h.service.delay = rt::seconds(3);
    show();
    t.enterText(find::byKey("code-input"), QStringLiteral("P0301"));
    t.tap(find::byKey("code-explain"));
    t.pump();
    EXPECT_FALSE(t.enabled(find::byKey("code-explain"))) << "busy";
    mount(tk::SizedBox::shrink());
    // The lookup and what follows it run to their end on the clock.
    for (int i = 0; i < 120; ++i) t.pump(rt::seconds(1));
    // The 120 steps of one second go well past the delay, so the answer arrives with the tab gone.
    // It must bring neither a second request nor the tab back.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(t.exists(find::byType<mer::CodeTab>()));
}

}  // namespace
}  // namespace hub_test
