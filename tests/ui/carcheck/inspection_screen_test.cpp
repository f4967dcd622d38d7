// The inspection screen: the checklist from the guide, marks and item notes,
// the draft kept across visits, the code read, the text and PDF shares and
// starting again.
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/carcheck/inspection_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/obd/obd_screen.h"
#include "tests/ui/settings/settings_fixture.h"
#include "toolkit/navigator.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace carcheck_inspection_screen_test {

using mtest::FakeAnswer;
using J = rt::Json;

// 3 sections of 4 items: "s<section>-<item>".
J guideSections(int sections = 3, int items = 4) {
    // The keys are regular so that tests can spell out a button, as in "insp-s1-3-ok" for the last
    // item of the middle section. With the default sizes the three counts of the summary add up to
    // 12, and tests that read it depend on that.
    J list = J::array();
    for (int s = 0; s < sections; ++s) {
        J entries = J::array();
        for (int i = 0; i < items; ++i)
            entries.push_back({{"key", "s" + std::to_string(s) + "-" + std::to_string(i)},
                               {"labels", {{"en", "Item " + std::to_string(s) + "." + std::to_string(i)}, {"ar", "بند " + std::to_string(i)}}}});
        list.push_back({{"key", "s" + std::to_string(s)}, {"titles", {{"en", "Section " + std::to_string(s)}, {"ar", "قسم"}}}, {"items", entries}});
    }
    return list;
}

// Starts the app and brings the guide in before the page exists. Passing nullopt for the sections
// leaves the guide route unset and skips the refresh, which is the state of an app that has not
// received a guide.
struct InspectionRig : mtest::ScreenRig {
    explicit InspectionRig(const char* lang = "en", std::optional<J> sections = guideSections()) : ScreenRig(lang) {
        h.withFeatures = true;
        h.start();
        if (sections) {
            const J doc{{"inspection", *sections}};
            // The route takes a copy of the document, because the local one ends with the
            // constructor while the route is still asked later.
            h.service.routes["GET /diagnostics/guide"] = [doc](const rt::HttpRequest&) { return FakeAnswer::json(200, doc); };
            // Waits for the refresh, so that the page finds the checklist on its first frame.
            h.run(h.features->guideRepo().refresh());
        }
    }
    void open() {
        show(std::make_shared<mer::InspectionScreen>());
        t.pump();
    }
    // Pumps two frames instead of settling. A short-lived state, such as the disabled PDF button,
    // would be over by the time everything has settled.
    void tapKey(const QString& key) {
        t.tap(find::byKey(key));
        t.pump();
        t.pump();
    }
    void tapKey(const char* key) { tapKey(QString::fromUtf8(key)); }
    // Lets half a second pass on the clock (the service answers late).
    void wait() {
        // 500 ms in all, well above the 100 ms by which the PDF test delays the service, in steps
        // small enough for frames to run in between.
        for (int i = 0; i < 50; ++i) t.pump(rt::milliseconds(10));
    }
    bool shows(const char* key) { return t.exists(find::byKey(QString::fromUtf8(key))); }
    QString text(const char* key) { return t.text(find::byKey(QString::fromUtf8(key))); }
    // Reads the draft from the store and not from the page, so a check on it proves that a change
    // was written. A missing entry is read as null JSON.
    mer::InspectionDraft draft() { return mer::InspectionDraft::fromJson(h.kv.getJson(QStringLiteral("inspection.draft")).value_or(J())); }
    // What the text share hands over.
    QString shared() {
        // Presses the share button anew on each call, so the text reflects the page as it is now.
        // The result is empty if nothing has been shared so far.
        tapKey("insp-text");
        t.pumpAndSettle();
        return fakes->share->texts.isEmpty() ? QString() : fakes->share->texts.last();
    }
    // Opens the adapter page and closes it with `scan` (none: back without one).
    void adapterGives(std::optional<mer::obd::ObdScan> scan) {
        tapKey("insp-scan");
        // GoogleTest allows a fatal assert only in functions that return void, which is why this
        // helper returns nothing.
        ASSERT_TRUE(t.exists(find::byType<mer::ObdScreen>()));
        // Closing the adapter page by hand with a typed result stands in for a real read: the
        // inspection page receives the scan as if the adapter had given it.
        if (scan) tk::Navigator::pop<mer::obd::ObdScan>(t.first(find::byType<mer::ObdScreen>()), std::move(*scan));
        else tk::Navigator::pop(t.first(find::byType<mer::ObdScreen>()));
        t.pumpAndSettle();
    }
};

// The checklist, the car fields and the PDF all depend on the guide; starting again does not, so
// its button stays.
TEST(InspectionScreen, WithoutAGuideOnlyTheWaitingNoteAndTheResetShow) {
    InspectionRig r("en", std::nullopt);
    r.open();
    EXPECT_EQ(r.text("guide-empty"), "The guide has not arrived yet. Connect to the internet and refresh.");
    EXPECT_TRUE(r.shows("insp-reset"));
    EXPECT_FALSE(r.shows("insp-car"));
    EXPECT_FALSE(r.shows("insp-pdf"));
}

// Follows marks through the summary, the stored draft and the shared text, using one item whose
// note has to outlive a change of mark.
TEST(InspectionScreen, MarksToggleCountAndKeepTheirNotes) {
    InspectionRig r;
    r.open();
    EXPECT_TRUE(r.shows("insp-section-s2"));
    EXPECT_TRUE(r.shows("guide-draft-note")) << "the guide is not marked reviewed";
    // Five items marked fine and one marked as an issue leave six of the twelve unchecked.
    for (const char* k : {"insp-s0-0-ok", "insp-s0-1-ok", "insp-s1-0-ok", "insp-s1-3-ok", "insp-s2-2-ok", "insp-s2-0-issue"}) r.tapKey(k);
    EXPECT_EQ(r.text("insp-summary"), "Fine: 5 · Issues: 1 · Not checked: 6");
    EXPECT_EQ(r.t.selected(find::byKey("insp-s0-0-ok")), true);

    // The same button again unmarks the item.
    r.tapKey("insp-s0-0-ok");
    // The item moves from fine back to unchecked, 5 to 4 and 6 to 7, so the sum is still 12.
    EXPECT_EQ(r.text("insp-summary"), "Fine: 4 · Issues: 1 · Not checked: 7");
    // Unmarking removes the entry from the draft instead of storing a third state.
    EXPECT_EQ(r.draft().states.count(QStringLiteral("s0-0")), 0u);

    // A note typed while "issue" stays stored when the item turns fine, and
    // comes back with the field when it is marked "issue" again.
    ASSERT_TRUE(r.shows("insp-s2-0-note"));
    r.t.enterText(find::byKey("insp-s2-0-note"), QStringLiteral("Worn tread"));
    r.t.pump();
    EXPECT_TRUE(r.shared().contains(QStringLiteral("✕ Item 2.0 — Worn tread")));
    r.tapKey("insp-s2-0-ok");
    EXPECT_FALSE(r.shows("insp-s2-0-note"));
    EXPECT_EQ(r.draft().itemNotes.at(QStringLiteral("s2-0")), "Worn tread");
    const QString text = r.shared();
    // The line break right after the label shows that nothing follows it: the kept note is not
    // shared while the item is fine.
    EXPECT_TRUE(text.contains(QStringLiteral("✓ Item 2.0\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Worn tread")));
    r.tapKey("insp-s2-0-issue");
    // The field is built again here, so its text must have come from the kept note.
    EXPECT_EQ(r.t.controller(find::byKey("insp-s2-0-note"))->text(), "Worn tread");
}

// Fills each kind of input once, removes the page, and expects a new one to show the same from the
// store.
TEST(InspectionScreen, TheDraftSurvivesLeavingAndComingBack) {
    InspectionRig r;
    r.open();
    r.t.enterText(find::byKey("insp-car"), QStringLiteral("Kia Rio 2016"));
    // Arabic-Indic digits for 123450, as an Arabic keyboard enters them.
    r.t.enterText(find::byKey("insp-mer"), QStringLiteral("١٢٣٤٥٠"));
    r.t.enterText(find::byKey("insp-notes"), QStringLiteral("Ask for the service book"));
    r.tapKey("insp-s1-1-issue");
    r.t.enterText(find::byKey("insp-s1-1-note"), QStringLiteral("Rust"));
    // An empty scan is still a read. It leads to "no stored codes", whereas a draft without any
    // read shows no codes line.
    r.adapterGives(mer::obd::ObdScan{});
    r.t.pumpAndSettle();

    // A fresh page over the same store.
    r.show(tk::SizedBox::shrink());
    r.t.pump();
    r.open();
    EXPECT_EQ(r.t.controller(find::byKey("insp-car"))->text(), "Kia Rio 2016");
    EXPECT_EQ(r.t.controller(find::byKey("insp-mer"))->text(), "123450") << "typed digits are stored as Latin digits";
    EXPECT_EQ(r.t.controller(find::byKey("insp-notes"))->text(), "Ask for the service book");
    EXPECT_EQ(r.t.controller(find::byKey("insp-s1-1-note"))->text(), "Rust");
    EXPECT_EQ(r.text("insp-codes"), "The car reports no stored codes.");
    const QString text = r.shared();
    // One marked item of twelve leaves 11 unchecked. The wanted text also fixes the order: title,
    // counts, car, odometer.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Check before buying\nFine: 0 · Issues: 1 · Not checked: 11\nThe car (make, model, year): Kia Rio 2016\nOdometer: 123450\n")))
        << text.toStdString();
    // Codes and general notes are blocks of their own, set apart by blank lines.
    EXPECT_TRUE(text.contains(QStringLiteral("\n\nOBD codes: The car reports no stored codes.\n\nAsk for the service book\n\n")));
}

// Compares three cases: no read yet, the adapter page closed without a result, and a scan with two
// codes.
TEST(InspectionScreen, ACodeReadFillsTheCardAndBackWithoutOneChangesNothing) {
    InspectionRig r;
    r.open();
    EXPECT_FALSE(r.shows("insp-codes"));
    EXPECT_FALSE(r.shared().contains(QStringLiteral("OBD codes"))) << "no read, no codes line";
    r.adapterGives(std::nullopt);
    // The codes in the draft stay unset, not an empty list, which would mean a read that found
    // none.
    EXPECT_FALSE(r.draft().codes);

    mer::obd::ObdScan scan;
    // The first code keeps the default status, which the shared text names "Stored"; the second is
    // set to pending.
    scan.codes = {{.code = QStringLiteral("P0420")}, {.code = QStringLiteral("P0171"), .status = mer::obd::ObdCodeStatus::pending}};
    scan.simulated = true;
    r.adapterGives(scan);
    // The card lists bare codes; their status appears in the shared text.
    EXPECT_EQ(r.text("insp-codes"), "P0420 · P0171");
    EXPECT_TRUE(r.t.exists(find::byType<mer::SimBadge>()));
    const mer::InspectionDraft d = r.draft();
    ASSERT_TRUE(d.codes);
    // The draft stores the status as a word, not as the scan's enum value.
    EXPECT_EQ(d.codes->at(1), (mer::InspectionCode{QStringLiteral("P0171"), QStringLiteral("pending")}));
    EXPECT_TRUE(d.simulated);
    EXPECT_TRUE(r.shared().contains(QStringLiteral("OBD codes: P0420 (Stored), P0171 (Pending)")));
}

// Presses the button twice during a slow, failing request and once more after it, to show that a
// failure gives the button back.
TEST(InspectionScreen, ThePdfIsMadeOnceAtATimeAndAFailureSaysSo) {
    InspectionRig r;
    std::vector<J> sent;
    bool fail = true;
    // Keeps each request body before answering. The captures are references, so turning `fail` off
    // later changes the answer of the same route.
    r.h.service.routes[QStringLiteral("POST /inspections/report.pdf")] = [&](const rt::HttpRequest& q) {
        sent.push_back(J::parse(q.body.toStdString()));
        return fail ? FakeAnswer::json(503, {{"error", "busy"}}) : FakeAnswer::status(200, QByteArray("%PDF-1.4 insp"));
    };
    r.open();
    r.t.enterText(find::byKey("insp-car"), QStringLiteral("Golf"));
    // The delay keeps the first request open long enough for the busy state and the second press
    // to be seen.
    r.h.service.delay = rt::milliseconds(100);
    r.tapKey("insp-pdf");
    EXPECT_FALSE(r.t.enabled(find::byKey("insp-pdf"))) << "busy while the PDF is made";
    r.t.tap(find::byKey("insp-pdf"));
    r.wait();
    EXPECT_EQ(sent.size(), 1u) << "a second press starts no second PDF";
    EXPECT_EQ(r.t.snackText(), "The PDF could not be made. Check the connection, or share it as text.");
    EXPECT_TRUE(r.t.enabled(find::byKey("insp-pdf")));
    EXPECT_TRUE(r.fakes->share->files.empty());
    // Asserts the count again because the lines below index into the list, which must not be
    // empty.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["title"], "Check before buying");
    // The car is the first of the facts sent with the report.
    EXPECT_EQ(sent[0]["facts"][0]["value"], "Golf");
    EXPECT_EQ(sent[0]["sections"].size(), 3u);

    fail = false;
    r.tapKey("insp-pdf");
    r.wait();
    ASSERT_EQ(r.fakes->share->files.size(), 1u);
    EXPECT_EQ(r.fakes->share->files[0].name, "Mervane-inspection.pdf");
    // The bytes from the service are handed to the share as they came.
    EXPECT_EQ(r.fakes->share->files[0].bytes, QByteArray("%PDF-1.4 insp"));
}

// Declines the question once and accepts it once, to show that nothing is lost before the yes.
TEST(InspectionScreen, StartingAgainAsksThenClearsEverything) {
    InspectionRig r;
    r.open();
    r.t.enterText(find::byKey("insp-car"), QStringLiteral("Golf"));
    r.tapKey("insp-s0-0-ok");
    r.tapKey("insp-reset");
    r.tapKey("confirm-no");
    // This also shows that typed text reaches the store without leaving the page.
    EXPECT_EQ(r.draft().car, "Golf");
    r.tapKey("insp-reset");
    EXPECT_TRUE(r.t.exists(find::text("Clear everything noted for this car?")));
    r.tapKey("confirm-yes");
    r.t.pumpAndSettle();
    // The text field has a controller of its own, so emptying the draft does not by itself prove
    // that the field is empty.
    EXPECT_EQ(r.t.controller(find::byKey("insp-car"))->text(), "");
    EXPECT_EQ(r.text("insp-summary"), "Fine: 0 · Issues: 0 · Not checked: 12");
    // Compares with a draft that was never touched, which covers every field the comparison knows,
    // not just the two filled in here.
    EXPECT_EQ(r.draft(), mer::InspectionDraft());
}

}  // namespace carcheck_inspection_screen_test
