/*
 * Checks where openJobPage leads by tapping a button in a mounted app with fake platform services.
 * open() builds a fresh app for each call, taps, and reports whether the bill screen is on top and
 * which link, if any, was launched. The test then goes through a finished job, a running one,
 * refused addresses and no address.
 */
#include "lib/ui/bills/open_job_page.h"

#include "tests/ui/kit/app_frame.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace mer {
namespace {

// The two outcomes are recorded separately, so a test can tell the bill from a link and also see
// that neither happened.
struct Opened {
    bool billShown;
    std::optional<QString> linkOpened;
};

// Taps a button that calls openJobPage with the given arguments.
Opened open(bool done, std::optional<QString> url) {
    // The tester comes first because the harness runs on its clock and must be destroyed before
    // it.
    WidgetTester t{kit_test::appOptions()};
    mtest::AppHarness h{t.clock()};
    auto fakes = FakePlatform::make();
    h.start();
    const QString token = QStringLiteral("A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6");
    kit_test::mountApp(t, h,
                       tk::Scaffold({.body = tk::Builder([=](tk::BuildContext& ctx) -> tk::WidgetPtr {
                                         const tk::ContextRef ref = ctx.ref();
                                         return tk::TextButton({.onPressed = [=] { if (ref) openJobPage(*ref, token, done, url); },
                                                                .child = tk::Text(QStringLiteral("open")),
                                                                .key = "open"});
                                     })}),
                       fakes->services());
    t.pumpAndSettle();
    t.tap(find::byKey("open"));
    t.pumpAndSettle();
    Opened o{t.routes().last() == u"BillScreen", std::nullopt};
    if (!fakes->links->launched.empty()) o.linkOpened = fakes->links->launched.back().toString();
    return o;
}

TEST(OpenJobPage, TheBillWhenDoneElseTheJobsPageElseNothing) {
    const QString page = QStringLiteral("https://127.0.0.1/jobs/7");
    const Opened finished = open(true, page);
    EXPECT_TRUE(finished.billShown);
    EXPECT_EQ(finished.linkOpened, std::nullopt);

    const Opened running = open(false, page);
    EXPECT_FALSE(running.billShown);
    EXPECT_EQ(running.linkOpened, page);

    // Only a web page of a host opens; anything else the service sends is refused.
    for (const char* other : {"javascript:alert(1)", "file:///etc/passwd", "mervane://pay", "/jobs/7", "https://user:pw@127.0.0.1/jobs/7"}) {
        // The last address differs from the accepted one just by its user and password, and is
        // refused for that alone.
        const Opened refused = open(false, QString::fromLatin1(other));
        EXPECT_EQ(refused.linkOpened, std::nullopt) << other;
        EXPECT_FALSE(refused.billShown) << other;
    }

    const Opened neither = open(false, std::nullopt);
    EXPECT_FALSE(neither.billShown);
    EXPECT_EQ(neither.linkOpened, std::nullopt);
}

}  // namespace
}  // namespace mer
