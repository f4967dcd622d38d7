// Roadside help: the message with or without a map link, the towing list
// from the kept directory, and the entry tile.
#include "lib/core/directory/directory_repo.h"
#include "lib/ui/papers/emergency_screen.h"
#include "tests/ui/papers/papers_rig.h"
#include "toolkit/testing/tester_ext.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace papers_emergency_screen_test {

using mtest::PapersRig;
using mtest::texts;

TEST(Emergency, AMapLinkCarriesThePositionInPlainDecimals) {
    const std::vector<std::tuple<double, double, const char*>> cases{{33.3, 44.4, "33.3,44.4"}, {33.0, 44.0, "33.0,44.0"}, {33.3152, -4.25, "33.3152,-4.25"}};
    for (const auto& [lat, lon, want] : cases) {
        const QUrl url = mer::positionLink(lat, lon);
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
        EXPECT_EQ(url.path(), QStringLiteral("/"));
        EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("q")), QString::fromLatin1(want));
    }
}

// Without a position (the desktop has no location source here) the message
// goes without a link, named after the product when there is no car.
TEST(Emergency, WithoutAPositionTheMessageHasNoLink) {
    PapersRig r("en", false);
    r.show(mer::EmergencyScreen());
    r.t.pump();
    r.t.tap(find::byKey("emergency-share"));
    r.t.pumpAndSettle();
    ASSERT_EQ(r.fakes->share->texts.size(), 1);
    EXPECT_EQ(r.fakes->share->texts[0], QStringLiteral("My car has stopped (Mervane)."));
    EXPECT_TRUE(r.t.exists(find::byKey("emergency-no-towing")));
}

TEST(Emergency, TheEntryOpensThePage) {
    PapersRig r;
    r.show(tk::Scaffold({.body = mer::EmergencyEntry()}));
    r.t.pump();
    r.t.tap(find::byKey("centers-emergency"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.routes().last(), QStringLiteral("EmergencyScreen"));
    EXPECT_TRUE(r.t.exists(find::byKey("emergency-share")));
}

}  // namespace papers_emergency_screen_test
