/*
 * Checks which widgets AppScope rebuilds when the app controller changes. Small reader widgets
 * count their own builds in globals; a test changes the controller, pumps a frame and then looks
 * at the counts. The first test sets a listening lookup against a plain read, and the others mount
 * one reader per area beside one that follows the whole controller. Mounting builds the readers
 * too, so the counts have to be cleared before the change that is being measured.
 */
#include "lib/controller/facades/app_area.h"
#include "lib/ui/app/app_scope.h"
#include "tests/support/app_harness.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <utility>

using namespace tk::testing;

namespace {

// build() is const, so the count is kept outside the widget.
int builds = 0;

class Reader : public tk::StatelessWidget {
public:
    // Picks the lookup: of() subscribes the widget to changes, read() only fetches the controller.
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
        // pumpWidget has already built the reader once; without this reset the read() round would
        // count that build as a rebuild.
        builds = 0;
        h.run(h.app->completeOnboarding());
        // A rebuild happens in the next frame, not at the notification, so the count means nothing
        // before this pump.
        t.pump();
        EXPECT_EQ(builds > 0, listen);
        // After read() the widget may still show the old text, so only the listening round checks
        // it.
        if (listen) EXPECT_EQ(t.text(find::byType<Reader>()), QStringLiteral("onboarded"));
    }
}

// One reader per area, each listening to its area only, and one reading the
// whole controller (the root's).
using Areas = std::tuple<mer::GarageFacade, mer::AccountFacade, mer::AssistantFacade, mer::DiagnosisFacade,
                         mer::DriveFacade, mer::HomeFacade, mer::LogFacade, mer::ObdFacade, mer::SettingsFacade,
                         mer::SharingFacade, mer::ShopFacade, mer::WiringFacade>;
constexpr std::size_t kAreas = std::tuple_size_v<Areas>;
// An area added to the app without a facade in the list above stops the build here, so no area
// goes untested.
static_assert(kAreas == mer::kAppAreas);

// Indexed by position in Areas, not by the value of AppArea; kReaderAreas translates between the
// two.
std::array<int, kAreas> areaBuilds{};
int rootBuilds = 0;

// The index makes each reader a type of its own with its own counter. The facade is looked up and
// thrown away, since the lookup alone subscribes the widget.
template <std::size_t I>
class AreaReader : public tk::StatelessWidget {
public:
    using Facade = std::tuple_element_t<I, Areas>;
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        ++areaBuilds[I];
        (void)mer::AppScope::of<Facade>(ctx);
        return tk::Text(QStringLiteral("area"));
    }
};

class RootReader : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        ++rootBuilds;
        (void)mer::AppScope::of(ctx);
        return tk::Text(QStringLiteral("root"));
    }
};

template <std::size_t... I>
tk::WidgetPtr readers(std::index_sequence<I...>) {
    // Expands to the twelve area readers followed by the root reader, all mounted in one tree so
    // that a single change is seen by every one of them.
    return tk::Column({.children = {tk::WidgetPtr(AreaReader<I>())..., tk::WidgetPtr(RootReader())}});
}

// The harness runs on the tester's clock, so t must stay declared before h. The constructor ends
// by clearing the counts of the first build.
struct AreaScopeFixture {
    WidgetTester t;
    mtest::AppHarness h{t.clock()};
    AreaScopeFixture() {
        h.start();
        t.pumpWidget(h.wrap(readers(std::make_index_sequence<kAreas>())));
        forget();
    }
    void forget() {
        areaBuilds.fill(0);
        rootBuilds = 0;
    }
    // Which readers were rebuilt since forget(), by area.
    std::array<bool, kAreas> rebuilt() {
        // Pumps first, then reads. The counts are not cleared here, so a second call without
        // forget() would still report the earlier rebuilds.
        t.pump();
        std::array<bool, kAreas> out{};
        for (std::size_t i = 0; i < kAreas; ++i) out[i] = areaBuilds[i] > 0;
        return out;
    }
};

template <std::size_t... I>
std::array<mer::AppArea, kAreas> areasOf(std::index_sequence<I...>) {
    return {mer::areaOf<std::tuple_element_t<I, Areas>>()...};
}
const std::array<mer::AppArea, kAreas> kReaderAreas = areasOf(std::make_index_sequence<kAreas>());

// A change of one area rebuilds that area's readers (and the root) only; a
// change of the garage, which every area reads, rebuilds them all.
TEST(AppScope, AReaderRebuildsOnItsAreasChangesOnly) {
    AreaScopeFixture f;
    for (const mer::AppArea changed : mer::kEveryArea) {
        f.forget();
        // For log, only the reader at index 6 may be rebuilt; for garage, all twelve.
        f.h.app->notifyAreas({changed});
        const std::array<bool, kAreas> rebuilt = f.rebuilt();
        for (std::size_t i = 0; i < kAreas; ++i)
            EXPECT_EQ(rebuilt[i], kReaderAreas[i] == changed || changed == mer::AppArea::garage)
                << "reader " << i << ", change of area " << int(changed);
        EXPECT_GT(rootBuilds, 0) << int(changed);
    }
    // A change of several areas rebuilds each of them.
    f.forget();
    // Neither of the two is the garage, so exactly two readers rebuild, at indices 5 and 6.
    f.h.app->notifyAreas({mer::AppArea::log, mer::AppArea::home});
    const std::array<bool, kAreas> rebuilt = f.rebuilt();
    for (std::size_t i = 0; i < kAreas; ++i)
        EXPECT_EQ(rebuilt[i], kReaderAreas[i] == mer::AppArea::log || kReaderAreas[i] == mer::AppArea::home) << i;
}

// The controller's own changes reach the areas that show them.
TEST(AppScope, TheControllersChangesFireTheirAreas) {
    using mer::AppArea;
    struct Case {
        const char* what;
        // Hands back a task, which the harness has to run to its end before the rebuilds are
        // counted.
        std::function<rt::Task<void>(mer::AppController&)> change;
        std::vector<AppArea> areas;  // empty: every area
    };
    const std::vector<Case> cases = {
        {"onboarding", [](mer::AppController& a) { return a.completeOnboarding(); }, {AppArea::account}},
        {"interface sounds", [](mer::AppController& a) { return a.setUiSounds(false); }, {AppArea::settings}},
        {"theme mode", [](mer::AppController& a) { return a.setThemeMode(QStringLiteral("dark")); },
         {AppArea::settings}},
        {"push offers", [](mer::AppController& a) { return a.setPushOffers(false); }, {AppArea::settings}},
        {"shop mode", [](mer::AppController& a) { return a.setShopMode(true); }, {AppArea::shop}},
        {"AI consent", [](mer::AppController& a) { return a.agreeToAi(); },
         {AppArea::assistant, AppArea::diagnosis}},
        {"language", [](mer::AppController& a) { return a.setLocaleChoice(QStringLiteral("ar")); }, {}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that no case starts from settings an earlier one
        // changed.
        AreaScopeFixture f;
        f.h.run(c.change(*f.h.app));
        const std::array<bool, kAreas> rebuilt = f.rebuilt();
        for (std::size_t i = 0; i < kAreas; ++i) {
            const bool expected =
                c.areas.empty() || std::find(c.areas.begin(), c.areas.end(), kReaderAreas[i]) != c.areas.end();
            EXPECT_EQ(rebuilt[i], expected) << c.what << ", reader " << i;
        }
        EXPECT_GT(rootBuilds, 0) << c.what;
    }
}

}  // namespace
