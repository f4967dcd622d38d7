/*
 * Builds the screen tree from the lifecycle root down to the first page. The app's state wraps the
 * controller in one listenable, shared by the scope and the sync status; the frame below reads the
 * controller through the scope and turns its theme, language and first screen into the toolkit's
 * app. Taps and lifecycle changes come in through listeners, which their states add in initState
 * and remove in dispose. A start that failed gets a separate root that needs no controller.
 */
#include "lib/ui/app/mervane_app.h"

#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/first_screens.h"
#include "lib/ui/app/theme.h"
#include "lib/l10n/app_localizations.h"
#include "lib/l10n/languages.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/style.h"
#include "runtime/task.h"

#include <QLocale>
#include <memory>
#include <optional>

namespace mer {

// One key for the whole program: the frame gives its address to the toolkit's app, and typed links
// are routed with the same one, so it has to be static.
tk::NavigatorKey& appNavigatorKey() {
    static tk::NavigatorKey key;
    return key;
}

// ------------------------------------------------------------- first page

namespace {
const char* firstPageKey(FirstScreen which) {
    switch (which) {
    case FirstScreen::start: return "first-start";
    case FirstScreen::home: return "first-home";
    case FirstScreen::workshop: return "first-workshop";
    }
    // Reached only by a value outside the enum; it falls back to home, as build() does.
    return "first-home";
}
}  // namespace

// The key differs for each first screen, so the page for a start and the page for home are told
// apart when the frame is rebuilt with another choice.
FirstPage::FirstPage(FirstScreen which) : tk::StatelessWidget(tk::Key(firstPageKey(which))), which(which) {}

tk::WidgetPtr FirstPage::build(tk::BuildContext&) const {
    switch (which) {
    case FirstScreen::start: return startScreenPage();
    case FirstScreen::workshop: return workshopShellPage();
    case FirstScreen::home: break;
    }
    return homeShellPage();
}

FirstScreen firstScreenFor(const AppController& app) {
    // firstScreenOf takes its flags as optional text: true becomes "1", false becomes no value at
    // all, not "0".
    const auto flag = [](bool on) { return on ? std::optional<QString>(QStringLiteral("1")) : std::nullopt; };
    return firstScreenOf(flag(app.onboarded()), flag(app.shopMode()), app.place().has_value());
}

// ------------------------------------------------------------- sync status

namespace mervane_app_impl {

// What the kit's sync lines show, read from the controller, which tells of
// every change.
class ControllerSyncStatus final : public SyncStatusSource {
public:
    explicit ControllerSyncStatus(std::shared_ptr<ControllerListenable> app) : app_(std::move(app)) {
        // The listener captures this, so it must be gone before the object is; the destructor
        // removes it, and app_ keeps the listenable alive until then.
        listener_ = app_->addListener([this] { notifyListeners(); });
    }
    ~ControllerSyncStatus() override { app_->removeListener(listener_); }

    bool syncing() const override { return c().syncing(); }
    std::optional<rt::Instant> catalogSyncedAt() const override { return c().catalog().lastSyncAt(); }
    qint64 catalogRevision() const override { return c().catalog().bundle().revision(); }
    std::optional<SyncOutcome> catalogFailure() const override { return c().catalog().lastError(); }
    std::optional<QString> syncErrorCode() const override { return c().syncError(); }

private:
    // Every getter asks the controller afresh and nothing is copied here, so a reader told of a
    // change gets the values of that moment.
    AppController& c() const { return app_->app(); }
    std::shared_ptr<ControllerListenable> app_;
    tk::ListenerId listener_ = 0;
};

// The light and dark theme data of a theme. The frame is rebuilt on every
// notification of the controller, and the theme seldom changes: the last
// one built is kept.
struct BuiltThemes {
    ThemeDef def;
    tk::ThemeData light, dark;
};
// The reference is to the one kept entry, which the next different theme overwrites; take what is
// needed from it before calling again. Must be called from one thread at a time.
const BuiltThemes& themesOf(const ThemeDef& def) {
    static std::optional<BuiltThemes> last;
    // Compares the whole definition, not just a name, so a theme edited in place is built again.
    // Going from A to B and back to A builds three times, as only the last is kept.
    if (!last || !(last->def == def)) {
        const MerStyle style = MerStyle::from(def);
        last = BuiltThemes{def, buildTheme(def.light, tk::Brightness::light, style, def.highContrast),
                           buildTheme(def.dark, tk::Brightness::dark, style, def.highContrast)};
    }
    return *last;
}

// The app frame, rebuilt on every notification of the controller.
class RootFrame : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& context) const override {
        AppController& app = AppScope::of(context);
        const BuiltThemes& themes = themesOf(app.activeTheme());
        const QString lang = app.localeCode();
        // The builder can run after this build has returned, so it captures a copy of this pointer
        // and none of the locals.
        AppController* c = &app;
        return tk::App({
            .home = std::make_shared<FirstPage>(firstScreenFor(app)),
            .title = QStringLiteral("Mervane"),
            .theme = themes.light,
            .darkTheme = themes.dark,
            .themeMode = themeModeOf(app.themeMode()),
            .locale = tk::Locale{lang, {}},
            .supportedLocales = supportedLocales(),
            // The toolkit's own label delegates follow (Central Kurdish with
            // the Arabic labels and direction).
            .localizationsDelegates = {appLocalizationsDelegate()},
            .navigatorKey = &appNavigatorKey(),
            // This edition is never asked for an update (the remote control
            // names minimum versions for the phone editions only), so the
            // page stack always stays.
            .builder = [c](tk::BuildContext&, const tk::WidgetPtr& pages) -> tk::WidgetPtr {
                // There may be no pages to wrap yet; an empty box then stands in, so the tap
                // sound's child is never null.
                return std::make_shared<TapSound>(*c, pages ? pages : tk::WidgetPtr(tk::SizedBox({})));
            },
        });
    }
};

class MervaneAppState : public tk::State<MervaneApp> {
public:
    void initState() override {
        // The controller is taken once, when the state starts. Both the scope and the sync status
        // hang on this listenable, so it is made before the status and not anew in build().
        app_ = std::make_shared<ControllerListenable>(*widget().app);
        sync_ = std::make_shared<ControllerSyncStatus>(app_);
    }
    tk::WidgetPtr build(tk::BuildContext&) override {
        // The scope has to be above the frame, which looks the controller up from its own context.
        return std::make_shared<AppScope>(AppScope::Args{
            .app = app_, .child = std::make_shared<SyncStatusScope>(sync_, std::make_shared<RootFrame>())});
    }

private:
    std::shared_ptr<ControllerListenable> app_;
    std::shared_ptr<ControllerSyncStatus> sync_;
};

// ------------------------------------------------------------- tap sound

class TapSoundState : public tk::State<TapSound> {
public:
    void initState() override {
        // Kept for dispose() and for the clock. Listening on the binding, not through a widget
        // around the child, leaves the layout and the child's own gestures as they are.
        binding_ = &tk::detail::elementOf(context()).binding();
        listener_ = binding_->addPointerListener([this](const tk::PointerEvent& e) { pointer(e); });
    }
    void dispose() override { binding_->removePointerListener(listener_); }
    tk::WidgetPtr build(tk::BuildContext&) override { return widget().child; }

private:
    void pointer(const tk::PointerEvent& e) {
        // The time comes from the binding's clock, so the gate measures a press by the same clock
        // for its down and its up.
        const rt::Micros at{binding_->clock().now().us};
        if (e.kind == tk::PointerEvent::Kind::down) {
            gate_.down(e.x, e.y, at);
            return;
        }
        AppController* app = widget().app;
        // The setting is read at the release, so switching the sounds off counts from the very
        // next tap.
        if (!gate_.up(e.x, e.y, at, app->uiSounds())) return;
        // The controller is passed as a parameter, not captured: the lambda is gone once this
        // statement ends, while the parameters live on in the coroutine's frame.
        rt::spawn([](AppController* app) -> rt::Task<void> {
            co_await app->playTapSound();
        }(app));
    }

    tk::Binding* binding_ = nullptr;
    tk::ListenerId listener_ = 0;
    TapSoundGate gate_;
};

// ------------------------------------------------------------- lifecycle

class LifecycleRootState : public tk::State<LifecycleRoot> {
public:
    void initState() override {
        // The state keeps the address to unregister with later, so the events must outlive it.
        events_ = &widget().args.events;
        // A change of the system's languages only touches the controller, with no value passed on.
        observer_ = events_->add({.stateChanged = [this](AppLifeState s) { stateChanged(s); },
                                  .localesChanged = [this] { widget().args.app.touch(); }});
    }
    void dispose() override { events_->remove(observer_); }
    tk::WidgetPtr build(tk::BuildContext&) override { return std::make_shared<MervaneApp>(widget().args.app); }

private:
    void stateChanged(AppLifeState s) {
        if (s != AppLifeState::resumed) return;
        // After the next frame: the window's first activation comes before
        // its first frame, which needs none of this (nor does a window shown
        // again, whose frame comes first).
        addPostFrameCallback([this] { resumed(); });
    }
    // The steps for coming back to the front. The sync is started without being awaited, so
    // collecting the parking and waking the dash cam don't depend on how it ends.
    void resumed() {
        const LifecycleRoot::Args& a = widget().args;
        rt::spawn([](AppController* app) -> rt::Task<void> {
            co_await app->syncIfStale();
        }(&a.app));
        a.resume.collectParking();
        a.resume.wakeDashCam();
    }

    LifecycleEvents* events_ = nullptr;
    int observer_ = 0;
};

}  // namespace mervane_app_impl

// Works from the error and the chosen language alone: no scope, theme or navigator key, since the
// controller may not exist.
tk::WidgetPtr startFailedRoot(std::exception_ptr error, std::optional<QString> chosen) {
    // A chosen language wins. Otherwise "system" is resolved against the system's language list
    // and the languages the app has.
    const QString lang = chosen ? *chosen
                                : AppController::resolveLocale(QStringLiteral("system"), QLocale::system().uiLanguages(), appLanguages());
    const auto l = lookupAppLocalizations(lang);
    const QString text = errorText(*l, error);
    tk::WidgetPtr page = tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(text)}),
                                       .body = tk::Center(tk::Text(text)),
                                       .key = "start-failed"});
    return tk::App({.home = std::move(page),
                    .title = QStringLiteral("Mervane"),
                    .locale = tk::Locale{lang, {}},
                    .supportedLocales = supportedLocales(),
                    .localizationsDelegates = {appLocalizationsDelegate()}});
}

std::unique_ptr<tk::StateBase> MervaneApp::createState() const {
    return std::make_unique<mervane_app_impl::MervaneAppState>();
}
std::unique_ptr<tk::StateBase> TapSound::createState() const {
    return std::make_unique<mervane_app_impl::TapSoundState>();
}
namespace mervane_app_impl {

// Lets a root without such services run the same resume path, with no null to test for.
class NoResumeSteps final : public ResumeSteps {
public:
    void collectParking() override {}
    void wakeDashCam() override {}
};

}  // namespace mervane_app_impl

ResumeSteps& ResumeSteps::none() {
    // Holds no data, so one instance can serve all who ask, and the reference stays good until the
    // program ends.
    static mervane_app_impl::NoResumeSteps none;
    return none;
}

// The base is initialised before the member, so the key is read before the arguments are moved
// away.
LifecycleRoot::LifecycleRoot(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}

std::unique_ptr<tk::StateBase> LifecycleRoot::createState() const {
    return std::make_unique<mervane_app_impl::LifecycleRootState>();
}

}  // namespace mer
