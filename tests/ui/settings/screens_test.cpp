// The live-data link screen, the report button and the update gate.
#include "lib/ui/settings/link_screen.h"
#include "lib/ui/settings/report_button.h"
#include "lib/ui/settings/update_gate.h"
#include "tests/ui/settings/settings_fixture.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::FakeAnswer;
using mtest::ScreenRig;
using mtest::texts;

// ------------------------------------------------------------- link screen

// A car on the service whose live source is `key` / `status`.
mer::Vehicle carWithSource(ScreenRig& r, const char* key, const char* status) {
    // start() must come first, as the sync inside carOnService runs on the started controller.
    // That sync puts v1 in the garage, which is what makes the dereference of currentVehicle
    // valid. The tests call this for its effect and script their link routes afterwards.
    r.h.start();
    r.carOnService({{"id", "v1"}, {"usageCountry", "IQ"}, {"provider", {{"key", key}, {"status", status}}}});
    return *r.h.app->currentVehicle();
}

TEST(LinkScreen, VinFieldKeepsLettersAndLatinDigitsUpToSeventeen) {
    ScreenRig r;
    carWithSource(r, "none", "none");
    // Stays empty until the request arrives, so has_value below also proves that the tap sent one.
    std::optional<rt::Json> sent;
    r.h.service.routes["POST /vehicles/v1/link"] = [&sent](const rt::HttpRequest& q) {
        sent = rt::parseJson(q.body.toStdString());
        return FakeAnswer::json(200, {{"authorizeUrl", "https://127.0.0.1/approve?x=1"}});
    };
    r.show(mer::LinkScreen());
    const auto field = find::byKey("link-vin");
    struct Case {
        QString typed;
        QString shown;
    };
    // In the first row the space, hyphen and dot are dropped, while the Arabic-Indic ٣ and the
    // Persian ۴ become 3 and 4 and are not lost, which leaves 11 characters. The row with abc must
    // stay last: the request checked after the loop sends what it left in the field.
    const std::vector<Case> cases{
        {QStringLiteral("wvw zzz-1k.z٣۴"), QStringLiteral("wvwzzz1kz34")},
        {QStringLiteral("1HGCM82633A004352X"), QStringLiteral("1HGCM82633A004352")},  // the 18th is refused
        {QStringLiteral("abc"), QStringLiteral("abc")},
    };
    for (const Case& c : cases) {
        r.t.enterText(field, c.typed);
        r.t.pump();
        EXPECT_EQ(r.t.controller(field)->text(), c.shown) << c.typed.toStdString();
    }
    // Lower case stays in the field and is sent upper-cased; a short VIN is still sent.
    r.t.tap(find::byKey("link-start"));
    r.t.pumpAndSettle();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(*sent, (rt::Json{{"provider", "tesla_fleet"}, {"vin", "ABC"}}));
    EXPECT_TRUE(r.t.exists(find::byKey("link-qr")));
    r.t.tap(find::byKey("link-copy"));
    r.t.pump();
    EXPECT_EQ(r.fakes->clipboard->text(), QStringLiteral("https://127.0.0.1/approve?x=1"));
}

TEST(LinkScreen, RefusalsAndReadNowAnswersAreToldInTheMessage) {
    struct Case {
        const char* name;
        FakeAnswer answer;
        QString message;
    };
    // The first two differ in both status and error code; the third gets no answer at all and is
    // told as needing a connection.
    const std::vector<Case> cases{
        {"bad vin", FakeAnswer::json(422, {{"error", {{"code", "validation_failed"}}}}), texts().lkVinInvalid()},
        {"not set up", FakeAnswer::json(400, {{"error", {{"code", "provider_not_configured"}}}}), texts().lkNotConfigured()},
        {"offline", FakeAnswer::fail(QStringLiteral("connection refused")), texts().onlineOnly()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenRig r;
        carWithSource(r, "none", "none");
        const FakeAnswer answer = c.answer;
        r.h.service.routes["POST /vehicles/v1/link"] = [answer](const rt::HttpRequest&) { return answer; };
        r.show(mer::LinkScreen());
        r.t.enterText(find::byKey("link-vin"), QStringLiteral("WVW"));
        r.t.tap(find::byKey("link-start"));
        r.t.pumpAndSettle();
        EXPECT_EQ(r.t.text(find::descendant(find::byKey("link-message"), find::byType<tk::Text>())), c.message);
        EXPECT_FALSE(r.t.exists(find::byKey("link-qr")));
        // A refusal must leave the button usable, so that the user can correct the VIN and try
        // again.
        EXPECT_TRUE(r.t.enabled(find::byKey("link-start")));
    }
}

TEST(LinkScreen, LinkedCarReadsNowAndCancels) {
    ScreenRig r;
    // An expired sign-in still counts as linked: the status line names it and the start button is
    // absent.
    carWithSource(r, "tesla_fleet", "auth_expired");
    // The route reads this by reference, so assigning a new value between taps changes the next
    // answer.
    rt::Json readAnswer = {{"synced", true}};
    r.h.service.routes["POST /vehicles/v1/link/sync"] = [&readAnswer](const rt::HttpRequest&) { return FakeAnswer::json(200, readAnswer); };
    r.h.service.routes["DELETE /vehicles/v1/link"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"manageUrl", "https://127.0.0.1/manage"}});
    };
    r.show(mer::LinkScreen());
    EXPECT_EQ(r.t.text(find::byKey("link-status")), QStringLiteral("Tesla Fleet API · ") + texts().lkStatusAuthExpired());
    EXPECT_FALSE(r.t.exists(find::byKey("link-start")));

    r.t.tap(find::byKey("link-sync"));
    r.t.pumpAndSettle();
    // The answer says synced without any count, and the message then shows 0.
    EXPECT_EQ(r.t.text(find::descendant(find::byKey("link-message"), find::byType<tk::Text>())), texts().lkSynced(QStringLiteral("0")));

    // A refused reading comes with status 200 too, so the screen has to go by synced and reason to
    // choose the message.
    readAnswer = {{"synced", false}, {"reason", "too_soon"}};
    r.t.tap(find::byKey("link-sync"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.text(find::descendant(find::byKey("link-message"), find::byType<tk::Text>())), texts().lkReasonTooSoon());

    // While a call runs, every action is disabled.
    r.h.service.delay = std::chrono::seconds(1);
    r.t.tap(find::byKey("link-revoke"));
    // Pumps a frame without moving the fake clock past the one-second delay, so the call is still
    // open when the buttons are checked.
    r.t.pump();
    EXPECT_FALSE(r.t.enabled(find::byKey("link-sync")));
    EXPECT_FALSE(r.t.enabled(find::byKey("link-revoke")));
    r.t.pump(std::chrono::seconds(30));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.text(find::descendant(find::byKey("link-message"), find::byType<tk::Text>())), texts().lkRevoked());
    EXPECT_EQ(r.t.text(find::byKey("link-manage")), QStringLiteral("https://127.0.0.1/manage"));
    // The address is shown as a text widget, so it has to be selectable for the user to copy it.
    EXPECT_TRUE(r.t.widget<tk::Text>(find::byKey("link-manage")).args.selectable);
    EXPECT_TRUE(r.t.enabled(find::byKey("link-sync")));
}

// ------------------------------------------------------------- report button

TEST(ReportBody, KeysInOrderTrimmedNoteAndTheTextCut) {
    const QString full2000(2000, QChar(u'a'));
    struct Case {
        std::optional<QString> ref;
        QString note;
        std::optional<QString> text;
        rt::Json body;
    };
    // Optional parts are left out and not sent empty: a note of three spaces loses its key, as
    // does a ref or text that is nullopt. The limit on the text is 2000: a text of exactly that
    // length passes whole, and one of 2001 loses its last letter b.
    const std::vector<Case> cases{
        {QStringLiteral("c-1"), QStringLiteral("  too rude \n"), QStringLiteral("answer"),
         rt::Json{{"kind", "ai"}, {"ref", "c-1"}, {"reason", "harm"}, {"note", "too rude"}, {"text", "answer"}}},
        {std::nullopt, QStringLiteral("   "), std::nullopt, rt::Json{{"kind", "ai"}, {"reason", "harm"}}},
        {std::nullopt, {}, full2000, rt::Json{{"kind", "ai"}, {"reason", "harm"}, {"text", full2000.toStdString()}}},
        {std::nullopt, {}, full2000 + u'b', rt::Json{{"kind", "ai"}, {"reason", "harm"}, {"text", full2000.toStdString()}}},
    };
    for (const Case& c : cases) {
        const rt::Json got = mer::reportBody(QStringLiteral("ai"), c.ref, QStringLiteral("harm"), c.note, c.text);
        EXPECT_EQ(got.dump(), c.body.dump());  // the order of the keys counts
    }
    // A cut never leaves half of a character behind.
    const QString emoji = QString(1999, QChar(u'a')) + QString::fromUtf8("😀") + u'b';
    // The emoji takes two UTF-16 units, the 2000th and 2001st, so a plain cut at 2000 would keep
    // half of the pair. The cut steps back by one and 1999 letters remain.
    const rt::Json cut = mer::reportBody(QStringLiteral("case"), std::nullopt, QStringLiteral("spam"), {}, emoji);
    EXPECT_EQ(QString::fromStdString(cut["text"].get<std::string>()), QString(1999, QChar(u'a')));
}

// Stands in for a page part that can lose its button. With shown_ false the column gets an empty
// pointer in the button's place, so the button leaves the tree while the scaffold around it, where
// a snack would show, remains.
class ReportHost : public tk::StatelessWidget {
public:
    explicit ReportHost(bool shown) : shown_(shown) {}
    tk::WidgetPtr build(tk::BuildContext&) const override {
        return tk::Column({.children = {shown_ ? tk::WidgetPtr(mer::ReportButton({.kind = "case", .ref = QStringLiteral("77")})) : tk::WidgetPtr()}});
    }

private:
    bool shown_;
};

TEST(ReportButton, PreselectsByKindAndSendsOnlyWhenConfirmed) {
    ScreenRig r;
    std::vector<rt::Json> sent;
    r.h.service.routes["POST /me/reports"] = [&sent](const rt::HttpRequest& q) {
        sent.push_back(rt::parseJson(q.body.toStdString()));
        return FakeAnswer::json(201, rt::Json::object());
    };
    r.h.start();
    r.show(tk::Column({.children = {mer::ReportButton({.kind = "ai"}), mer::ReportButton({.kind = "case", .ref = QStringLiteral("77")})}}), true);

    r.t.tap(find::byKey("report-ai"));
    r.t.pumpAndSettle();
    // Each kind has its own preselected reason: wrong for ai here, abuse for case further down.
    EXPECT_EQ(r.t.selected(find::byKey("report-wrong")), true);
    // Tapping outside sends nothing and says nothing.
    dismissByBarrier(r.t);
    r.t.pumpAndSettle();
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(r.t.snackShown());

    r.t.tap(find::byKey("report-case"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.selected(find::byKey("report-abuse")), true);
    EXPECT_TRUE(r.t.exists(find::text(texts().repMisleading())));
    r.t.tap(find::byKey("report-spam"));
    r.t.pump();
    r.t.enterText(find::byKey("report-text"), QStringLiteral("  sells fakes  "));
    r.t.tap(find::byKey("report-send"));
    r.t.pumpAndSettle();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dump(), (rt::Json{{"kind", "case"}, {"ref", "77"}, {"reason", "spam"}, {"note", "sells fakes"}}).dump());
    EXPECT_EQ(r.t.snackText(), texts().repDone());
}

TEST(ReportButton, FailuresAreToldAndNothingIsShownOnceTheButtonIsGone) {
    ScreenRig r;
    r.h.service.routes["POST /me/reports"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(429, {{"error", {{"code", "rate_limited"}}}});
    };
    r.h.start();
    r.show(mer::ReportButton({.kind = "ai"}), true);
    r.t.tap(find::byKey("report-ai"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("report-send"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.snackText(), texts().errRateLimited());

    // The holder goes while the request runs: no snack.
    ScreenRig gone;
    // Opens a window of one second between sending and the answer, in which the button can be
    // removed.
    gone.h.service.delay = std::chrono::seconds(1);
    gone.h.service.routes["POST /me/reports"] = [](const rt::HttpRequest&) { return FakeAnswer::json(201, rt::Json::object()); };
    gone.h.start();
    // Held by a shared pointer because both the test and the builder use it; setValue makes the
    // ListenableBuilder build again.
    auto shown = std::make_shared<tk::ValueNotifier<bool>>(true);
    gone.show(tk::ListenableBuilder({.listenable = shown,
                                     .builder = [shown](tk::BuildContext&, const tk::WidgetPtr&) -> tk::WidgetPtr { return ReportHost(shown->value()); }}),
              true);
    gone.t.tap(find::byKey("report-case"));
    gone.t.pumpAndSettle();
    gone.t.tap(find::byKey("report-send"));
    gone.t.pump();
    // The order matters: the frame before this sends the request, and the long pump after it
    // brings the answer to a button that is gone. The answer is a success, so a thank-you snack
    // would otherwise be due.
    shown->setValue(false);
    gone.t.pump(std::chrono::seconds(30));
    gone.t.pumpAndSettle();
    EXPECT_FALSE(gone.t.snackShown());
}

// ------------------------------------------------------------- update gate

TEST(UpdateGate, StoreLinkOrItsNoteAndARetryThatCannotRunTwice) {
    for (const bool withStore : {false, true}) {
        SCOPED_TRACE(withStore);
        ScreenRig r;
        if (withStore)
            r.h.appControl = [] {
                mer::AppControl c;
                c.storeAndroid = QStringLiteral("https://127.0.0.1/store");
                return std::optional<mer::AppControl>(c);
            }();
        r.h.start();
        // Set after start(), so only the calls from here on take two seconds, among them the one
        // behind the retry button.
        r.h.service.delay = std::chrono::seconds(2);
        r.show(mer::UpdateGate({.minVersion = QStringLiteral("1.2.0")}));
        EXPECT_TRUE(r.t.exists(find::byKey("update-gate")));
        // 1.0.4 is the version the rig runs as. Both versions stand between U+2066 and U+2069,
        // which keep their digits and dots in left-to-right order inside right-to-left text.
        EXPECT_EQ(r.t.text(find::byKey("update-body")),
                  texts().updBody(QChar(0x2066) + QStringLiteral("1.0.4") + QChar(0x2069), QChar(0x2066) + QStringLiteral("1.2.0") + QChar(0x2069)));
        EXPECT_EQ(r.t.exists(find::byKey("update-store")), withStore);
        EXPECT_EQ(r.t.exists(find::byKey("update-no-store")), !withStore);

        r.t.tap(find::byKey("update-retry"));
        r.t.pump();
        // A disabled button is what stops a second retry while the first one waits.
        EXPECT_FALSE(r.t.enabled(find::byKey("update-retry")));
        r.t.pump(std::chrono::seconds(60));
        r.t.pumpAndSettle();
        EXPECT_TRUE(r.t.enabled(find::byKey("update-retry")));
    }
}

}  // namespace
