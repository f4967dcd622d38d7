// Confirmations, snack messages and the link openers with their numbers.
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "tests/ui/kit/kit_test_support.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/testing/tester_ext.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>

namespace mer {
namespace {

using namespace tk::testing;
using kit_test::enTexts;
using kit_test::withTexts;

TEST(WaNumber, CleansAndMakesInternational) {
    struct Case {
        std::optional<QString> phone;
        std::optional<QString> number;
    };
    // A local mobile loses its leading 0 and gains 964. A leading "00" is taken off and the rest
    // is left alone: "0007701234567" gives "07701234567", which is not then treated as a local
    // number. Length is judged after cleaning, so "12-34 56" counts as six digits and is refused,
    // while seven are enough. An empty text and a missing phone both give no number.
    const std::vector<Case> cases{
        {QStringLiteral("07701234567"), QStringLiteral("9647701234567")},  // local mobile, eleven digits
        {QStringLiteral("7701234567"), QStringLiteral("9647701234567")},   // ten digits starting with 7
        {QStringLiteral("+964 770-123-4567"), QStringLiteral("9647701234567")},
        {QStringLiteral("00447911123456"), QStringLiteral("447911123456")},
        {QStringLiteral("0007701234567"), QStringLiteral("07701234567")},  // "00" goes whatever follows
        {QStringLiteral("123456"), std::nullopt},
        {QStringLiteral("12-34 56"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
        {QString::fromUtf8("٠٧٧٠١٢٣٤٥٦٧"), QStringLiteral("9647701234567")},  // Arabic-Indic digits
        {QString::fromUtf8("۰۷۷۰۱۲۳۴۵۶۷"), QStringLiteral("9647701234567")},  // Persian digits
        {QStringLiteral("0612345678"), QStringLiteral("0612345678")},  // not an Iraqi mobile
        {QStringLiteral("1234567"), QStringLiteral("1234567")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone ? c.phone->toStdString() : std::string("none"));
        EXPECT_EQ(waNumber(c.phone), c.number);
    }
}

TEST(WaUri, AddsTheMessageOnlyWhenThereIsOne) {
    const QString base = whatsappChatBase();
    EXPECT_EQ(waUri("9647701234567").toString(), base + "9647701234567");
    // An empty message counts as none: the link must not end in a bare "?text=".
    EXPECT_EQ(waUri("9647701234567", QString()).toString(), base + "9647701234567");
    // The encoded form is compared because toString may show escapes decoded. The & has to be %26,
    // or the message would end there and "washed" would start another parameter.
    EXPECT_EQ(waUri("9647701234567", QStringLiteral("Your car is ready & washed")).toEncoded(),
              (base + "9647701234567?text=Your%20car%20is%20ready%20%26%20washed").toUtf8());
    const QUrl ar = waUri("9647701234567", QString::fromUtf8("سيارتك جاهزة"));
    // %D8%B3 is the first Arabic letter of the message in UTF-8.
    EXPECT_TRUE(ar.toEncoded().contains("?text=%D8%B3"));
    EXPECT_TRUE(ar.isValid());
    // The phone link keeps the number as given, plus sign and blanks included; it does not go
    // through the cleaning of waNumber.
    EXPECT_EQ(phoneUri("+964 770 123").toString(), "tel:+964 770 123");
}

TEST(WhatsappTextUri, KeepsOnlyTheDigitsAndFormEncodesTheMessage) {
    const QString base = whatsappChatBase();
    struct Case {
        QString number, text;
        QByteArray link;  // after the chat address
    };
    // Here a blank becomes + and a typed plus becomes %2B, so the two stay apart, whereas waUri
    // writes a blank as %20. Two blanks give two pluses, a line break gives %0A, and the invisible
    // direction marks around "MV1" are encoded rather than dropped. An empty message still leaves
    // "?text=", again unlike waUri.
    const std::vector<Case> cases{
        {QStringLiteral("+964 770-123-4567"), QStringLiteral("Hello, about my order MV100042"), "9647701234567?text=Hello%2C+about+my+order+MV100042"},
        {QStringLiteral("9647701234567"), QStringLiteral("a+b & c=d"), "9647701234567?text=a%2Bb+%26+c%3Dd"},
        {QStringLiteral("9647701234567"), QStringLiteral("!*'()"), "9647701234567?text=%21%2A%27%28%29"},
        {QStringLiteral("9647701234567"), QStringLiteral("-._~ ok"), "9647701234567?text=-._~+ok"},
        {QStringLiteral("9647701234567"), QStringLiteral("two  blanks\nline"), "9647701234567?text=two++blanks%0Aline"},
        {QStringLiteral("9647701234567"), QString::fromUtf8("سيارتك جاهزة"),
         "9647701234567?text=%D8%B3%D9%8A%D8%A7%D8%B1%D8%AA%D9%83+%D8%AC%D8%A7%D9%87%D8%B2%D8%A9"},
        {QStringLiteral("9647701234567"), QString::fromUtf8("é ⁦MV1⁩"), "9647701234567?text=%C3%A9+%E2%81%A6MV1%E2%81%A9"},
        {QStringLiteral("9647701234567"), QString(), "9647701234567?text="},
        // Only the digits of the number stay (Arabic-Indic ones as the digits
        // they are); no country code is made up.
        {QStringLiteral("07701234567"), QStringLiteral("hi"), "07701234567?text=hi"},
        {QString::fromUtf8("٠٧٧٠ 12"), QStringLiteral("hi"), "077012?text=hi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QUrl u = whatsappTextUri(c.number, c.text);
        EXPECT_TRUE(u.isValid());
        EXPECT_EQ(u.toEncoded(), base.toUtf8() + c.link);
    }
}

// One page with recording platform services below it. Call show() first: ctx() looks for the
// element keyed "anchor" in what is mounted, so the shown child must contain one whenever a test
// needs a context.
struct Fixture {
    std::shared_ptr<FakePlatform> fakes = std::make_shared<FakePlatform>();
    WidgetTester t{withTexts()};
    // The scope with the fakes sits above the scaffold, so whatever the child opens is recorded in
    // `fakes`. A further call replaces the page but keeps the same fakes, and earlier launches
    // stay counted.
    void show(tk::WidgetPtr child) {
        t.pumpWidget(tk::PlatformScope({.services = fakes->services(), .child = tk::Scaffold({.body = std::move(child)})}));
    }
    tk::BuildContext& ctx() { return t.first(find::byKey("anchor")); }
};

TEST(ConfirmDialog, OnlyTheActionSaysYes) {
    enum class Close { confirm, cancel, barrier, back };
    // Each way of closing gets its own fixture, so no dialog or answer carries over from the pass
    // before.
    for (Close how : {Close::confirm, Close::cancel, Close::barrier, Close::back}) {
        Fixture f;
        f.show(tk::Text("anchor", {.key = "anchor"}));
        // The answer comes when the dialog closes, which the test itself has to bring about, so it
        // is tracked here and looked at later.
        auto answer = track(confirmDialog(f.ctx(), enTexts().delete_(), QStringLiteral("Delete this bill?")));
        f.t.pumpAndSettle();
        EXPECT_TRUE(f.t.exists(find::text("Delete this bill?")));
        EXPECT_TRUE(f.t.exists(find::text(enTexts().cancel())));
        switch (how) {
            case Close::confirm: f.t.tap(find::byKey("confirm-yes")); break;
            case Close::cancel: f.t.tap(find::byKey("confirm-no")); break;
            case Close::barrier: f.t.tapBarrier(); break;
            case Close::back: f.t.back(); break;
        }
        f.t.pumpAndSettle();
        // Checked with ASSERT because the value may be read only once there is one. A dismissed
        // dialog must still answer, with false, or its caller would wait for ever.
        ASSERT_TRUE(answer.done());
        EXPECT_EQ(answer.value(), how == Close::confirm);
        EXPECT_FALSE(f.t.exists(find::text("Delete this bill?")));
    }
}

TEST(ShowSnack, TheSecondReplacesTheFirst) {
    Fixture f;
    f.show(tk::Text("anchor", {.key = "anchor"}));
    showSnack(f.ctx(), "Saved");
    showSnack(f.ctx(), "Sent");
    f.t.pump();
    EXPECT_EQ(f.t.snackText(), "Sent");
    // Five seconds outlast the message, and the extra pump gives a queued one its chance to come
    // up.
    f.t.pump(rt::seconds(5));
    f.t.pump();
    EXPECT_FALSE(f.t.snackShown());  // nothing of the first one is left waiting
}

TEST(OpenLink, LaunchesSafeLinksAndSaysWhenItCannot) {
    Fixture f;
    f.show(tk::Text("anchor", {.key = "anchor"}));
    auto ok = track(openLink(f.ctx(), QUrl("https://example.com/map")));
    f.t.pump();
    ASSERT_TRUE(ok.done());
    ASSERT_EQ(f.fakes->links->launched.size(), 1u);
    EXPECT_FALSE(f.t.snackShown());

    // A refused scheme never reaches the system; a failure does not hide the message shown.
    showSnack(f.ctx(), "Saved");
    f.t.pump();
    // The scheme is turned down before the launcher is asked, so the count of launches stays at 1.
    auto refused = track(openLink(f.ctx(), QUrl("javascript:alert(1)")));
    f.t.pump();
    ASSERT_TRUE(refused.done());
    EXPECT_EQ(f.fakes->links->launched.size(), 1u);
    EXPECT_EQ(f.t.snackText(), "Saved");
    // The failure message waits its turn behind "Saved", where showSnack would have replaced it.
    // It appears once the first has run out.
    f.t.pump(rt::seconds(5));
    f.t.pump();
    EXPECT_EQ(f.t.snackText(), enTexts().centerOpenFailed());

    // Now the scheme is accepted but the system reports failure. The earlier failure message has
    // the same words, so it must run out first; otherwise the last check would pass on the old
    // one.
    f.fakes->links->succeed = false;
    f.t.pump(rt::seconds(5));
    f.t.pump();
    auto failed = track(openLink(f.ctx(), QUrl("tel:07701234567")));
    f.t.pump();
    ASSERT_TRUE(failed.done());
    EXPECT_EQ(f.t.snackText(), enTexts().centerOpenFailed());
}

TEST(CallRow, OffersCallAndWhatsAppOnlyForUsableNumbers) {
    Fixture f;
    // One row has five digits, too few for a usable number, and the other has no phone. Both are
    // on the page at once, so finding no button clears both.
    f.show(tk::Column({.children = {tk::Text("anchor", {.key = "anchor"}), CallRow({.phone = QStringLiteral("12345"), .key = "short"}),
                                    CallRow({.key = "none"})}}));
    EXPECT_FALSE(f.t.exists(find::byKey("call-row-call")));
    EXPECT_FALSE(f.t.exists(find::byKey("call-row-whatsapp")));

    // This page has no anchor, so ctx() cannot be used from here on.
    f.show(CallRow({.phone = QStringLiteral("0770 123 4567"), .text = QStringLiteral("Hello there")}));
    EXPECT_TRUE(f.t.exists(find::text(enTexts().kitCall())));
    EXPECT_TRUE(f.t.exists(find::text(enTexts().kitWhatsapp())));
    f.t.tap(find::byKey("call-row-call"));
    f.t.pump();
    f.t.tap(find::byKey("call-row-whatsapp"));
    f.t.pump();
    // The size is asserted before the entries are indexed. Their order is the order of the taps:
    // the call first, then the chat, which uses the cleaned international number and carries the
    // message.
    ASSERT_EQ(f.fakes->links->launched.size(), 2u);
    EXPECT_EQ(f.fakes->links->launched[0], phoneUri("0770 123 4567"));  // the number as stored
    EXPECT_EQ(f.fakes->links->launched[1], waUri("9647701234567", QStringLiteral("Hello there")));
}

TEST(CodeActionStyle, FollowsThePillShape) {
    Fixture f;
    f.show(tk::Text("anchor", {.key = "anchor"}));
    const tk::ButtonStyle s = codeActionStyle(f.ctx());
    EXPECT_EQ(s.minWidth, std::optional<double>(48));
    EXPECT_EQ(s.minHeight, std::optional<double>(44));
    // Half of the minimum height of 44, which rounds the ends fully; if the height changes, the
    // radius has to change with it.
    EXPECT_EQ(s.radius, std::optional<double>(22));
    EXPECT_EQ(s.textStyle->fontWeight, std::optional<int>(600));
}

}  // namespace
}  // namespace mer
