// The root screen over a real controller: the first page and its switch on a
// notification, the languages and their direction, the theme mode, the sync
// status scope and the tap-sound listener at the root.
#include "lib/core/storage/blob_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/mervane_app.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/look_parts.h"
#include "tests/support/app_harness.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/tester.h"

#include <QCoreApplication>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tk::testing;

namespace {

// Reads the scopes the root puts above every page.
struct Seen {
    // A reset Seen holds these defaults, with empty strings and false scopes, so a probe that was
    // never built shows up at once: tableLanguage stays empty and no case expects that.
    tk::TextDirection direction = tk::TextDirection::ltr;
    QString okLabel;
    QString tableLanguage;
    QString title;  // a text of the app's table
    tk::Brightness brightness = tk::Brightness::light;
    bool syncScope = false;
    bool appScope = false;
};
// Shared by Probe, which writes it, and the tests, which read it. Each test sets it back to {}
// just before calling probe(), so values from an earlier tree cannot satisfy its checks.
Seen seen;

class Probe : public tk::StatelessWidget {
public:
    // build() is const and its widget is thrown away after the probe, so the findings go to the
    // global instead of into members. A missing table gives empty strings here, and the test's
    // comparison then fails without a null pointer being followed.
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        seen.direction = tk::Directionality::of(ctx);
        seen.okLabel = tk::ToolkitLabels::of(ctx).okButtonLabel;
        const auto* l = tk::Localizations::of<mer::AppLocalizations>(ctx);
        seen.tableLanguage = l ? l->localeTag() : QString();
        seen.title = l ? l->pushChannelOffers() : QString();
        seen.brightness = tk::Theme::of(ctx).colorScheme.brightness;
        seen.syncScope = ctx.read<mer::SyncStatusScope>() != nullptr;
        seen.appScope = mer::AppScope::maybeRead(ctx) != nullptr;
        return tk::SizedBox({});
    }
};

// The probe, built inside the first page's subtree through the navigator.
void probe(WidgetTester& t) {
    tk::NavigatorState* nav = mer::appNavigatorKey().currentState();
    // In a helper this ASSERT returns from probe() alone and the calling test goes on. Its checks
    // then meet the reset values of seen and fail too.
    ASSERT_NE(nav, nullptr);
    auto pushed = nav->push(tk::pageRoute(std::make_shared<Probe>()));
    // The task that push() gives is awaited in a spawned coroutine, since the test has no use for
    // its result. It goes in as a parameter and not as a capture: the lambda is a temporary, gone
    // after this statement, while parameters live in the coroutine's own frame.
    rt::spawn([](rt::Task<std::optional<tk::NoResult>> p) -> rt::Task<void> { co_await std::move(p); }(std::move(pushed)));
    // This pump builds the pushed page and so fills seen. It has to come before the pop, or the
    // probe could leave without having been built. The second pump carries out the pop.
    t.pump();
    nav->pop();
    t.pump();
}

struct FirstCase {
    const char* name;
    mer::KvEntries kv;
    const char* expected;
};

TEST(MervaneApp, FirstPageFollowsTheControllerAndSwitchesAtOnce) {
    // The two kept users differ in the workshop's status and in nothing else, so the verified and
    // pending cases below, with the same two preferences, show that the status alone decides
    // between the workshop page and home.
    const rt::Json verified = {{"id", "u1"}, {"isGuest", false}, {"shop", {{"id", 4}, {"name", "W"}, {"status", "verified"}}}};
    const rt::Json pending = {{"id", "u1"}, {"isGuest", false}, {"shop", {{"id", 4}, {"name", "W"}, {"status", "pending"}}}};
    // The second row has the mode and a verified workshop but no prefs.onboarded, and still
    // expects the first start: onboarding is decided before the workshop is looked at.
    const std::vector<FirstCase> cases{
        {"first start", {}, "first-start"},
        {"first start in workshop mode", {{"prefs.shopMode", "1"}, {"auth.user", QString::fromStdString(verified.dump())}}, "first-start"},
        {"onboarded", {{"prefs.onboarded", "1"}}, "first-home"},
        {"workshop mode with an open workshop",
         {{"prefs.onboarded", "1"}, {"prefs.shopMode", "1"}, {"auth.user", QString::fromStdString(verified.dump())}},
         "first-workshop"},
        {"workshop mode, workshop not open yet",
         {{"prefs.onboarded", "1"}, {"prefs.shopMode", "1"}, {"auth.user", QString::fromStdString(pending.dump())}},
         "first-home"},
        {"workshop mode, no workshop", {{"prefs.onboarded", "1"}, {"prefs.shopMode", "1"}}, "first-home"},
    };
    for (const FirstCase& c : cases) {
        WidgetTester t;
        // The harness takes the tester's clock, so time moved by a pump is the same time the
        // controller sees. Both are new for each case, which keeps one case's entries out of the
        // next.
        mtest::AppHarness h(t.clock());
        // The entries are written before start(), so that the controller comes up with them
        // already kept, as after a restart of the program.
        for (const auto& [k, v] : c.kv) h.run(h.kv.setString(k, v));
        h.start();
        t.pumpBare(std::make_shared<mer::MervaneApp>(*h.app));
        EXPECT_TRUE(t.exists(find::byKey(c.expected))) << c.name << "\n" << t.dumpTree().toStdString();
        // The key shows which page is up; the route count shows that it sits in a single FirstPage
        // route, with no second one pushed on top of it.
        EXPECT_EQ(t.routes().count(QStringLiteral("FirstPage")), 1) << c.name << " " << t.routes().join(",").toStdString();
        // Locals are destroyed in reverse order, so h and its controller go before t. The tree was
        // built over *h.app and is taken down here, while the controller still exists.
        t.binding().teardown();
    }
}

TEST(MervaneApp, FinishingTheFirstRunShowsTheHomeShellInTheSameNavigator) {
    WidgetTester t;
    mtest::AppHarness h(t.clock());
    h.start();
    t.pumpBare(std::make_shared<mer::MervaneApp>(*h.app));
    ASSERT_TRUE(t.exists(find::byKey("first-start")));
    // Kept to compare addresses later. The same state object after the switch means that the
    // navigator was not made anew, which would have dropped the pages pushed on it.
    tk::NavigatorState* before = mer::appNavigatorKey().currentState();

    h.run(h.app->completeOnboarding());
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("first-home")));
    EXPECT_FALSE(t.exists(find::byKey("first-start")));
    EXPECT_EQ(mer::appNavigatorKey().currentState(), before);

    // Workshop mode for a user without a workshop stays home.
    h.run(h.app->setShopMode(true));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("first-home")));
    t.binding().teardown();
}

TEST(MervaneApp, LanguagesGiveTheirTablesLabelsAndDirection) {
    struct Case {
        const char* choice;
        const char* table;
        // Kept apart from table because the two can differ: the choice ckb has an app table of its
        // own but takes the toolkit's labels from ar.
        const char* labelsOf;
        tk::TextDirection direction;
    };
    for (const Case& c : {Case{"ckb", "ckb", "ar", tk::TextDirection::rtl}, Case{"ar", "ar", "ar", tk::TextDirection::rtl},
                          Case{"en", "en", "en", tk::TextDirection::ltr}, Case{"fr", "fr", "fr", tk::TextDirection::ltr},
                          Case{"es", "es", "es", tk::TextDirection::ltr}}) {
        WidgetTester t;
        mtest::AppHarness h(t.clock());
        h.start();
        h.run(h.app->setLocaleChoice(QString::fromLatin1(c.choice)));
        t.pumpBare(std::make_shared<mer::MervaneApp>(*h.app));
        seen = {};
        probe(t);
        EXPECT_EQ(seen.tableLanguage, QString::fromLatin1(c.table)) << c.choice;
        EXPECT_EQ(seen.okLabel, tk::ToolkitLabels::forLanguage(QString::fromLatin1(c.labelsOf)).okButtonLabel) << c.choice;
        EXPECT_EQ(seen.direction, c.direction) << c.choice;
        EXPECT_EQ(seen.title, mer::lookupAppLocalizations(QString::fromLatin1(c.table))->pushChannelOffers()) << c.choice;
        EXPECT_TRUE(seen.syncScope && seen.appScope) << c.choice;
        t.binding().teardown();
    }
}

TEST(MervaneApp, SystemLanguageFollowsTheDeviceWhenItChanges) {
    WidgetTester t;
    mtest::AppHarness h(t.clock());
    // No language is chosen in this test, so the device's list decides. It is set before start()
    // so that the first build already reads fr.
    h.deviceLocales = {QStringLiteral("fr-FR")};
    h.start();
    mer::LifecycleEvents events;
    // The tree is rooted in LifecycleRoot here, because the events object through which the change
    // of languages is announced is handed in there.
    t.pumpBare(std::make_shared<mer::LifecycleRoot>(
        mer::LifecycleRoot::Args{.app = *h.app, .resume = mer::ResumeSteps::none(), .events = events}));
    seen = {};
    probe(t);
    EXPECT_EQ(seen.tableLanguage, QStringLiteral("fr"));

    h.deviceLocales = {QStringLiteral("ar-IQ"), QStringLiteral("en-US")};
    // Assigning a new list tells nobody; this call is the announcement. With ar-IQ before en-US
    // the first entry wins and its region is dropped, which gives the table ar.
    events.localesChanged();
    t.pump();
    seen = {};
    probe(t);
    EXPECT_EQ(seen.tableLanguage, QStringLiteral("ar"));
    EXPECT_EQ(seen.direction, tk::TextDirection::rtl);
    t.binding().teardown();
}

TEST(MervaneApp, ThemeModeSettingChoosesTheBrightness) {
    struct Case {
        const char* mode;
        tk::Brightness platform;
        tk::Brightness expected;
    };
    // For dark and light the platform is set to the opposite, so a pass shows that the setting
    // won. For system the platform is dark, unlike the default in Seen. An unknown mode such as
    // sepia is accepted and gives light on a light platform.
    for (const Case& c : {Case{"dark", tk::Brightness::light, tk::Brightness::dark},
                          Case{"light", tk::Brightness::dark, tk::Brightness::light},
                          Case{"system", tk::Brightness::dark, tk::Brightness::dark},
                          Case{"sepia", tk::Brightness::light, tk::Brightness::light}}) {
        WidgetTester t;
        mtest::AppHarness h(t.clock());
        h.start();
        h.run(h.app->setThemeMode(QString::fromLatin1(c.mode)));
        // The window data is copied, changed in one field and set back, so the size and the other
        // metrics stay as they were. It happens before the first pump, so the first build already
        // sees it.
        tk::MediaQueryData m = t.binding().window();
        m.platformBrightness = c.platform;
        t.binding().setWindow(m);
        t.pumpBare(std::make_shared<mer::MervaneApp>(*h.app));
        seen = {};
        probe(t);
        EXPECT_EQ(seen.brightness, c.expected) << c.mode;
        t.binding().teardown();
    }
}

TEST(MervaneApp, RootListensToPointersOnlyWhileMounted) {
    WidgetTester t;
    mtest::AppHarness h(t.clock());
    // The kept catalog's default theme has a tap sound, its bytes kept as a blob.
    const QString sha(64, u'a');
    // The sound is found through a chain: the theme's tap names snd_tap, the manifest's asset of
    // that id names a sha256, and the blob is kept under that same string. Changing one link alone
    // breaks the chain.
    h.run(h.blobs.write(sha, QByteArray("RIFF tap")));
    const rt::Json theme = {{"id", "th_tap"},
                            {"isDefault", true},
                            {"sounds", {{"tap", "snd_tap"}}},
                            {"light", {{"background", "#F3F0EB"}, {"text", "#23273B"}, {"action", "#8A3B12"}, {"onAction", "#FFFFFF"},
                                       {"accentSurface", "#F1D7C4"}, {"onAccentSurface", "#23273B"}, {"divider", "#B9A99A"}}},
                            {"dark", {{"background", "#101318"}, {"text", "#F3F0EB"}, {"action", "#F0A36B"}, {"onAction", "#101318"},
                                      {"accentSurface", "#3A2A20"}, {"onAccentSurface", "#F3F0EB"}, {"divider", "#5A5048"}}}};
    const rt::Json manifest = {{"revision", 3}, {"assets", rt::Json::array({{{"id", "snd_tap"}, {"sha256", sha.toStdString()}, {"mime", "audio/wav"}}})}};
    const rt::Json bundle = {{"revision", 3}, {"themes", rt::Json::array({theme})}};
    // The bundle goes in as text inside the JSON, dumped a second time, while the manifest is a
    // nested object. The entry must be there before start().
    h.run(h.kv.setString(QStringLiteral("catalog.active"),
                         QString::fromStdString(rt::Json{{"bundle", bundle.dump()}, {"manifest", manifest}, {"etag", nullptr}}.dump())));
    h.start();
    h.run(h.app->setUiSounds(true));
    // Without a sound that was really found, the later checks that nothing more was played would
    // prove nothing.
    ASSERT_TRUE(h.app->themeHasSound());
    t.pumpBare(std::make_shared<mer::MervaneApp>(*h.app));
    // A short still tap plays the theme's sound; a long press and a drag do not.
    const auto gesture = [&](int held, double moved) {
        // The pointer goes down at 50,50, the pump lets the holding time pass, and the pointer
        // comes up shifted sideways by moved.
        t.binding().dispatchPointer({.kind = tk::PointerEvent::Kind::down, .x = 50, .y = 50});
        t.pump(rt::milliseconds(held));
        t.binding().dispatchPointer({.kind = tk::PointerEvent::Kind::up, .x = 50 + moved, .y = 50});
        t.pumpAndSettle();
    };
    gesture(100, 0.0);
    EXPECT_EQ(h.sounds.played.size(), 1u);
    // 400 ms is over the 350 ms limit and 30 px over the 12 px limit that the TapSound table pins,
    // so the count stays at 1 after both.
    gesture(400, 0.0);
    gesture(100, 30.0);
    EXPECT_EQ(h.sounds.played.size(), 1u);
    // Gone with the tree: a tap after it reaches no listener and plays nothing.
    t.binding().teardown();
    t.binding().dispatchPointer({.kind = tk::PointerEvent::Kind::down, .x = 1, .y = 1});
    t.pump(rt::milliseconds(50));
    t.binding().dispatchPointer({.kind = tk::PointerEvent::Kind::up, .x = 1, .y = 1});
    // A sound that started late would be missed by an immediate check. The rounds of the event
    // loop and one more controller task give it time to appear.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    h.run(h.app->syncIfStale());
    EXPECT_EQ(h.sounds.played.size(), 1u);
}

TEST(MervaneApp, AFailedStartSaysWhyInsteadOfTheRoot) {
    WidgetTester t;
    // The failure page is built from the exception alone. No harness or controller is made here,
    // since after a failed start there is none to build on.
    t.pumpBare(mer::startFailedRoot(std::make_exception_ptr(mer::StoreException(QStringLiteral("io_error"), QStringLiteral("disk full")))));
    ASSERT_TRUE(t.exists(find::byKey("start-failed")));
    EXPECT_FALSE(t.exists(find::byKey("first-start")));
}

TEST(MervaneApp, RendersTheFirstPageInArabicAndEnglish) {
    for (const char* lang : {"ar", "en"}) {
        for (const char* mode : {"light", "dark"}) {
            WidgetTester t;
            mtest::AppHarness h(t.clock());
            h.start();
            h.run(h.app->setLocaleChoice(QString::fromLatin1(lang)));
            h.run(h.app->setThemeMode(QString::fromLatin1(mode)));
            // renderToImage is given a root widget of its own and does not use a tree pumped by t;
            // the tester is here for its clock.
            const QImage img = tk::qt::renderToImage(std::make_shared<mer::MervaneApp>(*h.app), {640, 420});
            const QString path = QStringLiteral("%1/root-%2-%3.png").arg(QCoreApplication::applicationDirPath(), lang, mode);
            ASSERT_TRUE(img.save(path)) << path.toStdString();
            QSet<QRgb> colours;
            // Every fourth pixel in both directions is looked at: for 640 by 420 that is 160 x 105
            // = 16,800 samples. More than two colours among them means that more was drawn than an
            // empty page.
            for (int y = 0; y < img.height(); y += 4)
                for (int x = 0; x < img.width(); x += 4) colours.insert(img.pixel(x, y));
            EXPECT_GT(colours.size(), 2) << path.toStdString();
        }
    }
}

}  // namespace
