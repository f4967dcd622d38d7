#include "lib/ui/app/app_scope.h"
#include "tests/support/app_harness.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

int builds = 0;

class Reader : public tk::StatelessWidget {
public:
    bool listen = true;
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        ++builds;
        auto& app = listen ? mer::AppScope::of(ctx) : mer::AppScope::read(ctx);
        return tk::Text(app.onboarded() ? QStringLiteral("onboarded") : QStringLiteral("new"));
    }
};

TEST(AppScope, OfRebuildsOnNotifyAndReadDoesNot) {
    for (const bool listen : {true, false}) {
        WidgetTester t;
        mtest::AppHarness h(t.clock());
        h.start();
        Reader r;
        r.listen = listen;
        t.pumpWidget(h.wrap(r));
        ASSERT_EQ(t.text(find::byType<Reader>()), QStringLiteral("new")) << listen;
        builds = 0;
        h.run(h.app->completeOnboarding());
        t.pump();
        EXPECT_EQ(builds > 0, listen);
        if (listen) EXPECT_EQ(t.text(find::byType<Reader>()), QStringLiteral("onboarded"));
    }
}

}  // namespace
