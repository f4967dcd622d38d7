// The accident report screen: the draft kept on every change (with a fixed
// time), the message with its pictures, the PDF and clearing everything.
#include "lib/core/carlog/accident_report.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/papers/accident_screen.h"
#include "tests/ui/papers/papers_rig.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace papers_accident_screen_test {

using mtest::FakeAnswer;
using mtest::PapersRig;
using J = rt::Json;

// Opens the page by a real route above a first page that stays underneath, so a test can go back,
// tap "open" again and see what the page reads from storage the second time.
struct AccidentRig : PapersRig {
    using PapersRig::PapersRig;
    // A first page with a button that opens the accident page.
    void open() {
        show(tk::Scaffold({.body = tk::Builder([](tk::BuildContext& ctx) -> tk::WidgetPtr {
            // The button's callback runs long after this build, so it holds a reference that can
            // be tested for a context that is gone, not the context itself.
            const tk::ContextRef ref = ctx.ref();
            return tk::TextButton({.onPressed = [ref] { if (ref) mer::openRoute(*ref, mer::AccidentPage{}); },
                                   .child = tk::Text(QStringLiteral("open")),
                                   .key = "open"});
        })}));
        t.pump();
        t.tap(find::byKey("open"));
        t.pumpAndSettle();
    }
    // Pumps two frames and does not settle, so a test can still look at the page while a request
    // is under way, as the PDF test does with its disabled buttons.
    void tapKey(const char* key) {
        t.tap(find::byKey(QString::fromUtf8(key)));
        t.pump();
        t.pump();
    }
    // Lets half a second pass on the clock (the service answers late).
    void wait() {
        // Fifty steps of 10 ms make 500 ms, well over the 100 ms delay the PDF test sets. Small
        // steps give the work that follows an answer its own frames.
        for (int i = 0; i < 50; ++i) t.pump(rt::milliseconds(10));
    }
    void type(const char* field, const QString& text) {
        t.enterText(find::byKey(QStringLiteral("acc-") + QString::fromLatin1(field)), text);
        t.pump();
    }
    // Empty when no draft is kept, which the tests use to tell "never saved" and "cleared" from a
    // draft with empty fields.
    std::optional<J> stored() { return h.kv.getJson(QString::fromLatin1(mer::kAccidentDraftKey)); }
    // Writes straight to the device's storage under the report's key for that slot, bypassing the
    // page. The tests use slots 0 to 7.
    void photo(int slot, const QByteArray& bytes) { h.run(h.blobs.write(QStringLiteral("accident-%1").arg(slot), bytes)); }
};

TEST(AccidentScreen, EveryChangeIsKeptAndTheTimeStaysFixed) {
    AccidentRig r;
    r.open();
    EXPECT_EQ(r.t.routes().last(), "AccidentScreen");
    // Opening must not write: the time is fixed by the first save, so a save on opening would fix
    // it too early.
    EXPECT_FALSE(r.stored()) << "nothing is stored before a change";
    r.tapKey("acc-step-safe");
    const std::optional<J> first = r.stored();
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["done"], J::array({"safe"}));
    // Moves the clock between two saves; without this a time renewed at each save could still look
    // the same in the comparison below.
    r.t.pump(rt::minutes(5));
    r.tapKey("acc-step-police");
    // The second tap on "safe" takes its tick away, so of the two steps only "police" is left in
    // the list.
    r.tapKey("acc-step-safe");
    EXPECT_EQ((*r.stored())["done"], J::array({"police"})) << "unticking stores too";
    r.type("name", QStringLiteral(" Ali "));
    r.type("what", QStringLiteral("Rear-ended"));
    EXPECT_EQ((*r.stored())["name"], " Ali ") << "as typed";
    EXPECT_EQ((*r.stored())["at"], (*first)["at"]) << "the time is fixed at the first save";

    // Back and in again: the same ticks, texts and time.
    r.t.back();
    // Leaves the page completely before the clock moves on, so the second opening has to rebuild
    // ticks, texts and time from the stored draft.
    r.t.pumpAndSettle();
    r.t.pump(rt::hours(2));
    r.tapKey("open");
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.selected(find::byKey("acc-step-police")), true);
    EXPECT_EQ(r.t.selected(find::byKey("acc-step-safe")), false);
    EXPECT_EQ(r.t.controller(find::byKey("acc-name"))->text(), " Ali ");
    // Sharing is the last thing that could renew the time, and by now more than two hours have
    // passed since the first save.
    r.tapKey("acc-share");
    r.t.pumpAndSettle();
    EXPECT_EQ((*r.stored())["at"], (*first)["at"]);
}

TEST(AccidentScreen, TheMessageCarriesTheTextAndThePicturesWhichStay) {
    AccidentRig r;
    r.photo(0, QByteArray("jpeg-a"));
    // A slot that exists but holds no bytes must count as having no picture, just like slots 2 and
    // 3, which were never written.
    r.photo(1, QByteArray());
    r.photo(4, QByteArray("jpeg-b"));
    r.open();
    r.type("plate", QStringLiteral("12345 BGD"));
    r.tapKey("acc-share");
    r.t.pumpAndSettle();
    ASSERT_EQ(r.fakes->share->texts.size(), 1);
    const QString text = r.fakes->share->texts[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral("Accident report\n\nWhen: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nThe car (make, model, year): "))) << "the current car's line";
    // The plate stands between U+2066 and U+2069, a left-to-right isolate, so its digits and
    // letters keep their order inside right-to-left text.
    EXPECT_TRUE(text.contains(QStringLiteral("\n\nThe other side\n• Plate: \u206612345 BGD\u2069\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\nWritten by the car's owner. Not an official record; it settles no liability.")));
    ASSERT_EQ(r.fakes->share->files.size(), 2u) << "empty slots are skipped";
    EXPECT_EQ(r.fakes->share->files[0].name, "accident-1.jpg");
    // Names count the pictures sent, not the slots: slot 4 is the second picture and goes out as
    // accident-2.jpg.
    EXPECT_EQ(r.fakes->share->files[1].name, "accident-2.jpg");
    EXPECT_EQ(r.fakes->share->files[1].bytes, QByteArray("jpeg-b"));
    EXPECT_EQ(r.fakes->share->files[1].mimeType, "image/jpeg");
    EXPECT_EQ(r.h.run(r.h.blobs.read(QStringLiteral("accident-4"))), QByteArray("jpeg-b")) << "sharing erases nothing";
}

TEST(AccidentScreen, ThePdfHoldsTheFrameAndCannotStartTwice) {
    AccidentRig r;
    std::vector<J> sent;
    bool fail = true;
    // The route reads the flag at each request, so setting it to false later turns the next answer
    // into a PDF without a new route.
    r.h.service.routes[QStringLiteral("POST /inspections/report.pdf")] = [&](const rt::HttpRequest& q) {
        sent.push_back(J::parse(q.body.toStdString()));
        return fail ? FakeAnswer::json(500, {{"error", "server_error"}}) : FakeAnswer::status(200, QByteArray("%PDF-1.4 acc"));
    };
    r.open();
    // Set after the page is open, so that it holds back the PDF request and leaves the buttons'
    // waiting state visible.
    r.h.service.delay = rt::milliseconds(100);
    r.tapKey("acc-pdf");
    EXPECT_FALSE(r.t.enabled(find::byKey("acc-pdf")));
    EXPECT_FALSE(r.t.enabled(find::byKey("acc-share"))) << "both share buttons wait";
    // Taps the button while it is disabled; the single request counted below shows that this tap
    // sent nothing.
    r.t.tap(find::byKey("acc-pdf"));
    r.wait();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(r.t.snackText(), "The PDF could not be made. Check the connection, or share it as text.");
    EXPECT_TRUE(r.t.enabled(find::byKey("acc-pdf")));
    EXPECT_EQ(sent[0]["title"], "Accident report");
    EXPECT_EQ(sent[0]["facts"][0]["label"], "When");
    // With nothing ticked or typed, the first section still carries one item, made of dashes and
    // marked unchecked, instead of an empty list.
    EXPECT_EQ(sent[0]["sections"][0]["items"], J::array({J{{"label", "—"}, {"state", "unchecked"}, {"stateLabel", "—"}}}));
    EXPECT_EQ(sent[0]["disclaimer"], "Written by the car's owner. Not an official record; it settles no liability.");

    fail = false;
    r.tapKey("acc-pdf");
    r.wait();
    // One file in all: the failed try before it handed nothing to the share sheet.
    ASSERT_EQ(r.fakes->share->files.size(), 1u);
    EXPECT_EQ(r.fakes->share->files[0].name, "Mervane-accident.pdf");
}

TEST(AccidentScreen, ClearingAsksThenErasesTheDraftAndPicturesAndLeaves) {
    AccidentRig r;
    r.photo(0, QByteArray("jpeg-a"));
    // Slots 0 and 7 are the two ends of the range with a gap between them, so erasing that stopped
    // at the first empty slot would leave a picture behind.
    r.photo(7, QByteArray("jpeg-h"));
    r.open();
    r.type("name", QStringLiteral("Ali"));
    r.tapKey("acc-clear");
    // Refusing must change nothing: the draft is still stored and the page is still on top.
    r.tapKey("confirm-no");
    EXPECT_TRUE(r.stored());
    EXPECT_EQ(r.t.routes().last(), "AccidentScreen");

    r.tapKey("acc-clear");
    EXPECT_TRUE(r.t.exists(find::text("Pictures and details are erased from the phone. This cannot be undone.")));
    r.tapKey("confirm-yes");
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.stored());
    // A picture that is missing and one that is empty both pass as erased.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(r.h.run(r.h.blobs.read(QStringLiteral("accident-%1").arg(i))).value_or(QByteArray()).isEmpty()) << i;
    EXPECT_NE(r.t.routes().last(), "AccidentScreen");
    // Opening again shows that leaving the page did not write the old texts back after the draft
    // was erased.
    r.tapKey("open");
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.controller(find::byKey("acc-name"))->text(), "");
}

}  // namespace papers_accident_screen_test
