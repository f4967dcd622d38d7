// The detail page of one car event: not found, an explained code with its
// cleared line and origin card, the reason sentence of an event without an
// explanation, the imported document's page, and keeping the event in the log.
#include "lib/core/records/car_events.h"
#include "lib/ui/diagnosis/explanation_views.h"
#include "lib/ui/diagnosis/outlook_cards.h"
#include "lib/ui/kit/viewers.h"
#include "lib/ui/owner/event_detail_screen.h"
#include "tests/ui/shell/shell_fixture.h"

using namespace tk::testing;

namespace shell_test {
namespace {

class EventDetailTest : public ShellTest {
public:
    // Signs in, stores one car and writes the feed as kept text. The order matters: start() comes
    // last, so the app comes up with the events already there. A test that needs several events
    // puts them all into one call.
    void withEvents(const rt::Json& events) {
        signIn();
        storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
        const rt::Json feed = {{"events", events}, {"cursor", 0}, {"provider", {{"key", "obd_dongle"}, {"status", "ok"}}}};
        h.storeText("events.v1", feed.dump().c_str());
        start();
    }
    // Mounts the page afresh for one id, so a loop can call it for one event after another without
    // starting the app again.
    void show(const char* id, const char* lang = "en") {
        mount(mer::EventDetailScreen({.eventId = QString::fromLatin1(id)}), lang);
        t.pumpAndSettle();
    }
};

// A complete explanation: English, reviewed and with all its sections filled, so it calls for no
// notice. Tests change the fields they are about and leave the rest.
rt::Json misfire() {
    return {{"code", "P0301"}, {"kind", "dtc_standard"}, {"urgency", "check_soon"}, {"locale", "en"}, {"translationStatus", "reviewed"},
            {"matchLevel", "standard"}, {"title", "Cylinder 1 misfire detected"}, {"meaning", "The engine computer saw cylinder 1 fire unevenly."},
            {"causes", {"Worn spark plug"}}, {"steps", {"Check the spark plug"}}};
}

TEST_F(EventDetailTest, AnUnknownIdOrNoCarShowsOnlyNotFound) {
    withEvents(rt::Json::array({{{"id", "e1"}, {"seq", 1}, {"type", "alert"}, {"origin", "device"}}}));
    // The feed does hold an event, so the page is empty because of the id and not because there
    // was nothing to search.
    show("nope");
    EXPECT_EQ(t.text(find::byKey("event-not-found")), QStringLiteral("We couldn't find that."));
    // The page keeps its title, but offers no saving when there is no event to save.
    EXPECT_TRUE(t.exists(find::text("Alert details")));
    EXPECT_FALSE(t.exists(find::byKey("save-to-log")));

}

TEST_F(EventDetailTest, WithoutACarNoEventIsFound) {
    // No car is stored here, so there is no feed in which e1 could be looked up.
    signIn();
    start();
    show("e1");
    EXPECT_TRUE(t.exists(find::byKey("event-not-found")));
}

TEST_F(EventDetailTest, AnExplainedClearedCodeShowsItsExplanationOriginAndIsKeptInTheLogOnce) {
    rt::Json dtc = {{"id", "e1"}, {"seq", 1}, {"type", "dtc"}, {"origin", "device"}, {"code", "P0301"}, {"codeKind", "dtc_standard"},
                    {"ecu", "7E8"}, {"codeStatus", "confirmed"}, {"rawText", "MISFIRE CYL1"}, {"measuredAt", "2026-03-01T10:00:00Z"},
                    {"explanation", misfire()}, {"explainResult", "matched"}};
    // Clearing is an event of its own that points back at e1. The code's event is not changed, so
    // the page of e1 has to find the cleared line through this link.
    rt::Json cleared = {{"id", "c1"}, {"seq", 2}, {"type", "cleared"}, {"origin", "device"}, {"clearedEventId", "e1"}};
    withEvents(rt::Json::array({dtc, cleared}));
    show("e1");
    EXPECT_EQ(t.text(find::byKey("event-code")), QStringLiteral("P0301"));
    EXPECT_TRUE(t.exists(find::byKey("event-cleared")));
    EXPECT_TRUE(t.exists(find::byType<mer::LikelyFaultsCard>()));
    EXPECT_TRUE(t.exists(find::byType<mer::ExplanationView>()));
    EXPECT_FALSE(t.exists(find::byType<mer::NoExplanationView>()));
    EXPECT_TRUE(t.exists(find::text("Cylinder 1 misfire detected")));
    // With an explanation the raw text moves to the origin card.
    const Finder origin = find::byKey("event-origin");
    // The search is limited to the origin card, so the same text elsewhere on the page would not
    // satisfy it.
    EXPECT_TRUE(t.exists(find::descendant(origin, find::text("MISFIRE CYL1"))));
    EXPECT_TRUE(t.exists(find::descendant(origin, find::text("7E8"))));
    // The event came from the device and has no document in its readings, so there is nothing to
    // open.
    EXPECT_FALSE(t.exists(find::byKey("event-open-document")));

    EXPECT_EQ(t.text(find::byKey("save-to-log")), QStringLiteral("Save to log"));
    // The two taps follow each other without a pump in between, as in a quick double tap. The
    // count at the end must still be one.
    t.tap(find::byKey("save-to-log"));
    t.tap(find::byKey("save-to-log"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), QStringLiteral("Saved to the log"));
    EXPECT_EQ(t.text(find::byKey("save-to-log")), QStringLiteral("Saved to log"));
    EXPECT_FALSE(t.enabled(find::byKey("save-to-log")));
    int kept = 0;
    // Adds 1 for an entry that belongs to e1 and 0 for others. Both sides are optionals, so an
    // entry without an event compares as unequal and needs no check of its own.
    for (const mer::LogEntry& e : *h.app->currentLog()) kept += e.eventId == std::optional<QString>(QStringLiteral("e1"));
    EXPECT_EQ(kept, 1);
}

TEST_F(EventDetailTest, TheExplanationCarriesTheNoticeAndMarksOfItsLanguageStatusAndAuthor) {
    // `change` is laid over misfire() field by field; the other members say what the page must
    // then show.
    struct Case {
        const char* id;
        rt::Json change;
        const char* notice;  // empty: none
        bool ai;
    };
    // The last two cases share the draft status and differ in the AI block alone. An approved AI
    // text therefore replaces the draft notice with its own mark.
    const Case cases[] = {
        {"arabic", {{"locale", "ar"}, {"translationStatus", "reviewed"}}, "Reference text in Arabic — translation not available yet", false},
        {"draft", {{"translationStatus", "draft"}}, "Wording not reviewed by a specialist yet", false},
        {"ai", {{"translationStatus", "draft"}, {"ai", {{"state", "ready"}, {"approved", true}, {"drive", "Drive gently"}}}}, "", true},
    };
    rt::Json events = rt::Json::array();
    int seq = 0;
    for (const Case& c : cases) {
        rt::Json x = misfire();
        // Meaning and causes are emptied in all cases to check that their headings go too, while
        // the steps stay filled. The case's own changes come after, so they would win over these.
        x["meaning"] = "";
        x["causes"] = rt::Json::array();
        for (const auto& [k, v] : c.change.items()) x[k] = v;
        // The number is raised before use, so the events get 1, 2 and 3.
        events.push_back({{"id", c.id}, {"seq", ++seq}, {"type", "dtc"}, {"origin", "device"}, {"code", "P0301"}, {"explanation", x}});
    }
    withEvents(events);
    for (const Case& c : cases) {
        show(c.id);
        // Both notices are looked for in each case, and one may be present exactly when it is the
        // expected one. For "ai" the expected text is empty and equals neither, so both must be
        // absent.
        for (const char* notice : {"Reference text in Arabic — translation not available yet", "Wording not reviewed by a specialist yet"})
            EXPECT_EQ(t.exists(find::text(QString::fromUtf8(notice))), QString::fromUtf8(notice) == QString::fromUtf8(c.notice)) << c.id << notice;
        EXPECT_EQ(t.exists(find::byKey("ai-written")), c.ai) << c.id;
        EXPECT_EQ(t.exists(find::text("Written by AI and approved by Mervane's team")), c.ai) << c.id;
        // The reference mark and the AI mark exclude each other: a page without the AI text must
        // show the first, a page with it must not.
        EXPECT_EQ(t.exists(find::text("Reference")), !c.ai) << c.id;
        EXPECT_EQ(t.exists(find::text("Can I keep driving?")), c.ai) << c.id;
        // Empty sections are left out; the urgency section always stays.
        EXPECT_FALSE(t.exists(find::text("What it means"))) << c.id;
        EXPECT_FALSE(t.exists(find::text("Possible causes"))) << c.id;
        EXPECT_TRUE(t.exists(find::text("What you can try (suggestions)"))) << c.id;
        EXPECT_TRUE(t.exists(find::text("Urgency"))) << c.id;
    }
}

// The sentence depends on the event: an alert without a code and an ambiguous code have their own,
// while the other three cases share one. A result of "matched" does not help when the explanation
// itself is absent.
TEST_F(EventDetailTest, AnEventWithoutExplanationSaysWhyAndShowsItsOwnText) {
    struct Case {
        const char* name;
        rt::Json event;
        const char* sentence;
        bool codeParts;  // likely faults shown
    };
    const Case cases[] = {
        {"alert without a code", {{"type", "alert"}, {"rawText", "Low tyre pressure"}},
         "The source sent an alert without a code. This is its text exactly as received.", false},
        {"ambiguous code", {{"type", "dtc"}, {"code", "U0100"}, {"explainResult", "ambiguous"}},
         "This code has more than one meaning; we need one more detail to pick the right one.", true},
        {"matched without explanation", {{"type", "dtc"}, {"code", "P0420"}, {"explainResult", "matched"}},
         "We don't have a verified explanation for this variant", true},
        {"no reference", {{"type", "dtc"}, {"code", "P0420"}, {"explainResult", "no_reference"}},
         "We don't have a verified explanation for this variant", true},
        {"code without a result", {{"type", "dtc"}, {"code", "P0420"}}, "We don't have a verified explanation for this variant", true},
    };
    rt::Json events = rt::Json::array();
    int seq = 0;
    for (const Case& c : cases) {
        rt::Json e = c.event;
        // The name of the case doubles as the event id, spaces included, so show(c.name) below
        // finds it.
        e["id"] = c.name;
        e["seq"] = ++seq;
        e["origin"] = "device";
        events.push_back(e);
    }
    withEvents(events);
    for (const Case& c : cases) {
        show(c.name);
        EXPECT_EQ(t.text(find::byKey("no-explanation")), QString::fromUtf8(c.sentence)) << c.name;
        // Likely faults need a code to go by: the alert has none and lacks the card, the four
        // codes show it.
        EXPECT_EQ(t.exists(find::byType<mer::LikelyFaultsCard>()), c.codeParts) << c.name;
        EXPECT_FALSE(t.exists(find::byType<mer::ExplanationView>())) << c.name;
        EXPECT_TRUE(t.exists(find::byKey("save-to-log"))) << c.name;
    }
    // The alert without a code shows its own text under "Original text".
    show("alert without a code");
    // Checked apart from the loop, because the alert is the one case with a raw text.
    EXPECT_EQ(t.text(find::byKey("event-raw-text")), QStringLiteral("Low tyre pressure"));
    EXPECT_TRUE(t.exists(find::text("Original text")));
}

TEST_F(EventDetailTest, AnImportedCodeShowsItsPageAndOpensTheViewerThereOnlyForAWholeNumber) {
    struct Case {
        const char* id;
        // Held as JSON because the cases need a whole number, a text and a fraction in the same
        // field.
        rt::Json page;
        const char* shown;  // the page in the position line
        std::optional<int> opened;
    };
    // What is shown and what is opened are separate. The text "3" is shown as 3 but gives the
    // viewer no page, and 2.5 is shown as it is, neither cut to 2 nor rounded to 3.
    const Case cases[] = {{"whole", 3, "3", 3}, {"text", "3", "3", std::nullopt}, {"half", 2.5, "2.5", std::nullopt}};
    rt::Json events = rt::Json::array();
    int seq = 0;
    for (const Case& c : cases)
        events.push_back({{"id", c.id}, {"seq", ++seq}, {"type", "dtc"}, {"origin", "import"}, {"code", "P0301"},
                          {"readings", {{"document", {{"attachmentId", "att-1"}, {"page", c.page}}}}}});
    withEvents(events);
    for (const Case& c : cases) {
        show(c.id);
        EXPECT_TRUE(t.text(find::byKey("event-document-page")).contains(QString::fromLatin1(c.shown))) << c.id;
        t.tap(find::byKey("event-open-document"));
        t.pumpAndSettle();
        ASSERT_TRUE(t.exists(find::byType<mer::AttachmentViewerScreen>())) << c.id;
        const auto& viewer = t.widget<mer::AttachmentViewerScreen>(find::byType<mer::AttachmentViewerScreen>());
        // The attachment is opened in all three cases; a page that cannot be used costs the
        // position, not the document.
        EXPECT_EQ(viewer.args.attachmentId, QStringLiteral("att-1")) << c.id;
        EXPECT_EQ(viewer.args.page, c.opened) << c.id;
        // Leaves the viewer, so the next round starts from the detail page and finds its own
        // viewer rather than this one.
        t.back();
        t.pumpAndSettle();
    }
}

}  // namespace
}  // namespace shell_test
