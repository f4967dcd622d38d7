// The web hand-off page: the sign-in link only as a QR code, its expiry on
// the 5-second redraw, and failures with "New code".
#include "lib/ui/carhistory/web_handoff_screen.h"
#include "tests/ui/carhistory/history_fixture.h"
#include "runtime/time.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::FakeAnswer;
using mtest::HistoryRig;
using mtest::texts;

// The ending is a phrase that can be searched for, so the test below can prove that no part of the
// link is shown as text.
constexpr const char* kLink = "https://127.0.0.1/web/enter?t=one-time-secret";

TEST(WebHandoffScreen, LinkIsOnlyACodeThatFadesAtItsExpiry) {
    HistoryRig r;
    // Twelve seconds on the harness's clock. With a redraw every 5 seconds, the first one after
    // the expiry comes at about 15 seconds.
    const rt::Instant expiry = r.h.app->clock().now() + rt::seconds(12);
    std::vector<rt::Json> sent;
    r.h.service.routes["POST /me/web-handoff"] = [&](const rt::HttpRequest& q) {
        sent.push_back(rt::parseJson(q.body.toStdString()));
        return FakeAnswer::json(200, {{"url", kLink}, {"expiresAt", rt::fromQString(rt::isoUtc(expiry))}});
    };
    r.show(mer::WebHandoffScreen());
    r.t.pump();
    // The first pump builds the page and the second gives the answer time to arrive.
    r.t.pump(rt::milliseconds(10));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], rt::Json::object());
    ASSERT_TRUE(r.t.exists(find::byKey("handoff-qr")));
    EXPECT_EQ(r.t.widget<tk::QrCode>(find::descendant(find::byKey("handoff-qr"), find::byType<tk::QrCode>())).data,
              QByteArray(kLink));
    EXPECT_DOUBLE_EQ(r.t.widget<tk::Opacity>(find::byKey("handoff-qr")).opacity, 1.0);
    EXPECT_TRUE(r.t.exists(find::byKey("handoff-expires")));
    // The address is never text on the page, nor its accessibility label.
    EXPECT_FALSE(r.t.exists(find::textContaining(QStringLiteral("one-time-secret"))));
    EXPECT_TRUE(r.t.exists(find::bySemanticsLabel(texts().whTitle())));

    // At the next tick after the expiry the code fades; nothing new is asked.
    r.t.pump(rt::seconds(5));
    EXPECT_FALSE(r.t.exists(find::byKey("handoff-expired")));
    // About 15 seconds in all, which is past the expiry.
    r.t.pump(rt::seconds(10));
    EXPECT_TRUE(r.t.exists(find::byKey("handoff-expired")));
    // The code is still drawn, only faint.
    EXPECT_DOUBLE_EQ(r.t.widget<tk::Opacity>(find::byKey("handoff-qr")).opacity, 0.15);
    EXPECT_EQ(sent.size(), 1u);
}

TEST(WebHandoffScreen, NoExpiryNeverExpiresAndFailuresTryAgain) {
    HistoryRig r;
    int calls = 0;
    r.h.service.routes["POST /me/web-handoff"] = [&](const rt::HttpRequest&) {
        ++calls;
        if (calls == 1) return FakeAnswer::json(500, {{"error", "boom"}});
        // No expiresAt this time; the page then shows a dash for the time.
        return FakeAnswer::json(200, {{"url", kLink}});
    };
    r.show(mer::WebHandoffScreen());
    r.t.pump();
    r.t.pump(rt::milliseconds(10));
    ASSERT_TRUE(r.t.exists(find::byKey("handoff-error")));
    EXPECT_FALSE(r.t.exists(find::byKey("handoff-qr")));

    // Holds back the next answer for a second, so the loading state can be seen between the tap
    // and the code.
    r.h.service.delay = rt::seconds(1);
    r.t.tap(find::byKey("handoff-new"));
    r.t.pump();
    EXPECT_FALSE(r.t.exists(find::byKey("handoff-error")));
    EXPECT_TRUE(r.t.exists(find::byKey("handoff-loading")));
    r.t.pump(rt::seconds(1));
    r.t.pump();
    EXPECT_EQ(r.t.text(find::byKey("handoff-expires")), texts().whExpires(QStringLiteral("—")));
    // An hour of redraws neither expires the code nor asks for another: the two calls are the
    // failure and the retry.
    r.t.pump(rt::seconds(3600));
    EXPECT_FALSE(r.t.exists(find::byKey("handoff-expired")));
    EXPECT_EQ(calls, 2);
}

}  // namespace
