/*
 * Holds the five main tabs under one app bar and bottom bar, and decides what comes up over them
 * when the app opens or returns. One index drives the title, the visible child of the stack, the
 * bar and the usage count; the lists that depend on it must share the same tab order. After the
 * first frame two chains start: one builds the hidden tabs one by one, the other offers the
 * vehicle picker, the training sheet and the notifications nudge in turn. Code elsewhere reaches
 * the running shell through the static HomeShell functions, which use a global pointer that the
 * state sets and clears.
 */
#include "lib/ui/guides/guide_spot.h"
#include "lib/ui/guides/guide_tour.h"
#include "lib/ui/shell/home_shell.h"

#include "lib/controller/facades/home_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/carlog/log_tab.h"
#include "lib/ui/centers/centers_screen.h"
#include "lib/ui/diagnosis/code_tab.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/owner/home_tab.h"
#include "lib/ui/settings/settings_tab.h"
#include "lib/ui/shell/garage.h"
#include "lib/ui/shell/mer_icons.h"
#include "lib/ui/shell/nav_bar.h"
#include "lib/ui/shell/notifications_nudge.h"
#include "lib/ui/shell/shell_services.h"

#include <array>
#include <optional>

namespace mer {
namespace {

// The tab must lie in 0 to kTabCount - 1, as nothing is checked here. A surplus name does not
// compile, but a missing one would leave a null pointer at the end, so a new tab needs its name
// here.
const char* usageSection(int tab) {
    static constexpr const char* kSections[HomeShell::kTabCount] = {"owner.home", "owner.log", "owner.centers", "owner.codes",
                                                                    "owner.settings"};
    return kSections[tab];
}

class HomeShellState;
// Points to the state without owning it; null while no shell exists.
HomeShellState* liveShell = nullptr;

class HomeShellState : public tk::State<HomeShell> {
public:
    int tab() const { return tab_; }

    // Both sequences are put off until after the first frame: the first may push a page or a sheet
    // over the shell, and the second must not add the hidden tabs to the opening frame.
    void initState() override {
        liveShell = this;
        // Kept in a field so that dispose can remove the listener without going through the
        // context again.
        visibility_ = &tk::detail::elementOf(context()).binding().visibilityNotifier();
        visibilityListener_ = visibility_->addListener([this] { visibilityChanged(); });
        wasVisible_ = tk::detail::elementOf(context()).binding().visible();
        addPostFrameCallback([this] { run(startSequence()); });
        addPostFrameCallback([this] { makeTabsAfter(kPageFrames); });
    }

    void dispose() override {
        if (visibility_) visibility_->removeListener(visibilityListener_);
        // Compared first because a new shell may start before the old one is disposed: the pointer
        // then already names the new one and must stay.
        if (liveShell == this) liveShell = nullptr;
    }

    // Switches to the tab when it differs from the current one.
    void open(int tab) {
        // The range check matters because show uses the tab as an index into made_ without a check
        // of its own. Opening the current tab changes nothing and counts nothing.
        if (!mounted() || tab == tab_ || tab < 0 || tab >= HomeShell::kTabCount) return;
        show(tab);
    }

    // The app tour over the shell, given the tab switcher.
    rt::Task<void> guide() {
        // The tour keeps the switcher and may call it after the shell is gone. The token is
        // captured beside `this` so that such a late call does nothing and never touches a dead
        // state.
        auto alive = token();
        if (!mounted()) co_return;
        const tk::ContextRef ref = context().ref();
        const ShellServices& services = ShellScope::of(context());
        std::function<void(int)> switcher = [this, alive](int tab) {
            if (alive) open(tab);
        };
        // A tour supplied by the shell services takes the place of the standard one; both get the
        // same ref and switcher.
        if (services.showGuideTour) {
            auto tour = services.showGuideTour(ref, switcher);
            co_await std::move(tour);
        } else {
            co_await showGuideTour(ref, switcher);
        }
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        HomeFacade& app = AppScope::of<HomeFacade>(ctx);
        const auto& l = L10nX::l(ctx);

        tk::WidgetPtr leading;
        // The button belongs to the home tab alone; on the other tabs, or with the feature
        // switched off, `leading` stays null.
        if (tab_ == HomeShell::home && !shellControl(ctx).isOff(QStringLiteral("emergency"))) {
            const auto ref = ctx.ref();
            leading = guideSpot("emergency", tk::IconButton({.icon = tk::Icon(merIcon(glyph::car_crash)),
                                      .onPressed = [this, ref] {
                                          if (ref) run(openEmergency(ref));
                                      },
                                      .tooltip = l.emergencyButton(),
                                      .key = "home-emergency"}));
        }

        std::vector<tk::WidgetPtr> actions;
        // The progress ring takes the button's place while a sync runs, so a second one cannot be
        // started from here.
        if (app.syncing()) {
            actions.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(14, 0),
                                           .child = tk::CircularProgressIndicator({.strokeWidth = 2, .size = 20, .key = "sync-running"})}));
        } else {
            actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::sync)),
                                              .onPressed = [this, &app] { run(app.syncAll()); },
                                              .tooltip = l.syncNow(),
                                              .key = "sync-now"}));
        }

        std::vector<tk::WidgetPtr> body;
        // Offline, and once back while what was kept here is being sent (or
        // could not be sent), the strip stays.
        const qsizetype waiting = app.waitingToSend();
        // Offline shows the strip even with nothing waiting. Online with three entries waiting, it
        // shows during a sync or after a failed one, and is absent when neither holds.
        if (!app.online() || (waiting > 0 && (app.syncing() || app.syncError())))
            body.push_back(offlineStrip(ctx, app.online(), waiting));
        std::vector<tk::WidgetPtr> tabs;
        // The list has one child for each tab whether made or not, so tab_ stays a valid index.
        // The shown tab is let through even before it is marked, which is how the first frame gets
        // its content.
        for (std::size_t i = 0; i < tabs_.size(); ++i) tabs.push_back(made_[i] || int(i) == tab_ ? tabs_[i] : notYet());
        body.push_back(tk::Expanded(tk::IndexedStack({.index = tab_, .children = std::move(tabs)})));

        return tk::Scaffold({.appBar = tk::AppBar({.leading = leading,
                                                   .automaticallyImplyLeading = false,
                                                   .title = title(ctx, app),
                                                   .actions = std::move(actions)}),
                             .body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(body)}),
                             .bottomNavigationBar = MerNavBar({.index = tab_,
                                                               .onTap = [this](int i) { show(i); },
                                                               .items = navItems(l)})});
    }

    void didChangeDependencies() override {
        countTab();
        // The tab contents are made once and kept, so each keeps its state.
        if (!tabs_.empty()) return;
        // The order must match HomeShell's tab numbers, as must navItems, usageSection and the
        // cases in title; otherwise the bar would select one tab and show another.
        tabs_ = {HomeTab(), LogTab(), CentersView(), CodeTab(), SettingsTab()};
    }

private:
    // The index and the mark change in one setState, so the chosen tab is built in the very next
    // frame. countTab comes afterwards because it reads tab_.
    void show(int tab) {
        setState([&] {
            tab_ = tab;
            made_[std::size_t(tab)] = true;
        });
        countTab();
    }

    // The shell's first frame makes only the shown tab; the hidden ones are
    // made one a frame once the shown tab's own parts are in (a tab chosen
    // before its turn at once), so the frame that opens the shell does not
    // build and lay out five tabs, and no frame makes a hidden tab and a part
    // of the page the user looks at. Until then a hidden tab's place holds an
    // empty box, which has no state to lose when the tab takes it.
    // The frames after the shell's first that bring in the shown page's parts
    // (the guest home's figures, then its drawing; the home tab's first
    // cards). Making the third tab in the guest home's third frame, beside its
    // drawing, made that frame 16-17 ms of work on a quiet machine (profiled
    // in the real window, bench_real_window's BM_GuestHome).
    static constexpr int kPageFrames = 2;
    // Counts down one frame per call. Started with 2 after the first frame, it passes 1 after the
    // second and 0 after the third, so the first hidden tab is built in the fourth.
    void makeTabsAfter(int frames) {
        if (frames <= 0) return makeNextTab();
        addPostFrameCallback([this, frames] { makeTabsAfter(frames - 1); });
    }
    void makeNextTab() {
        // The shown tab is built already, so it is marked first and the loop spends its turns on
        // the hidden ones.
        made_[std::size_t(tab_)] = true;
        for (std::size_t i = 0; i < made_.size(); ++i) {
            if (made_[i]) continue;
            // One tab per call, then another call after the next frame. With home shown
            // throughout, log comes first, then centers, code and settings; the call after that
            // finds nothing left and ends the chain.
            setState([&] { made_[i] = true; });
            addPostFrameCallback([this] { makeNextTab(); });
            return;
        }
    }

    static tk::WidgetPtr notYet() { return tk::WidgetPtr(tk::SizedBox::shrink()); }

    // One opening of the shown tab's section: when the shell opens and when
    // another tab is chosen, never on a rebuild.
    void countTab() {
        usageOpen(usage_, &AppScope::read<HomeFacade>(context()).usage(), QString::fromLatin1(usageSection(tab_)));
    }

    // Static and given only the ref, so it uses none of the state's fields while the page is open.
    static rt::Task<void> openEmergency(tk::ContextRef ref) {
        if (!ref) co_return;
        auto page = pushRoute(ref, EmergencyPage{});
        co_await std::move(page);
    }

    // Each entry takes its plain and its filled icon from the same glyph, so the two cannot drift
    // apart.
    static std::vector<MerNavItem> navItems(const AppLocalizations& l) {
        auto item = [](const char* id, QString label, char32_t glyph) {
            return MerNavItem{QString::fromLatin1(id), std::move(label), merIcon(glyph), merIconFill(glyph)};
        };
        return {item("home", l.navHome(), glyph::home), item("log", l.navLog(), glyph::history),
                item("centers", l.navCenters(), glyph::storefront), item("code", l.navCode(), glyph::settings_suggest),
                item("settings", l.navSettings(), glyph::settings)};
    }

    tk::WidgetPtr offlineStrip(tk::BuildContext& ctx, bool online, qsizetype waiting) const {
        const MerLook look = MerLook::of(ctx);
        const auto& l = L10nX::l(ctx);
        // Never empty, since build asks for the strip only when offline or when something waits.
        // Offline with three entries waiting joins both texts with a dot; online shows only the
        // waiting count, beside the sync icon.
        QStringList parts;
        if (!online) parts << l.offlineBanner();
        if (waiting > 0) parts << l.logPending(qint64(waiting));
        return tk::Container({.padding = tk::EdgeInsets::symmetric(16, 8),
                              .color = look.loud().withAlpha(28),
                              .child = tk::Row({.children = {tk::Icon(merIcon(online ? glyph::sync : glyph::cloud_off), {.size = 18, .color = look.loud()}),
                                                             tk::SizedBox({.width = 10}),
                                                             tk::Expanded(tk::Text(parts.join(QStringLiteral(" · ")),
                                                                                   {.style = {.fontSize = 13, .color = look.title()},
                                                                                    .key = "offline-strip-text"}))}}),
                              .key = "offline-strip"});
    }

    tk::WidgetPtr title(tk::BuildContext& ctx, HomeFacade& app) const {
        const auto& l = L10nX::l(ctx);
        switch (tab_) {
            case HomeShell::log: return tk::Text(l.logTitle());
            case HomeShell::centers: return tk::Text(l.centersTitle());
            case HomeShell::code: return tk::Text(l.codeTitle());
            case HomeShell::settings: return tk::Text(l.settingsTitle());
            default: break;
        }
        // Only the home tab gets this far. It shows the car switcher, or the brand when there is
        // no current car.
        const std::optional<Vehicle> car = app.currentVehicle();
        if (!car) {
            // The brand mark and the product name, always left to right.
            return tk::Directionality({.textDirection = tk::TextDirection::ltr,
                                       .child = tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                                                         .children = {BrandMark({.size = 28}), tk::SizedBox({.width = 10}),
                                                                      tk::Text(QStringLiteral("Mervane"), {.key = "home-brand"})}})});
        }
        const auto& theme = tk::Theme::of(ctx);
        const CatalogBundle& catalog = app.catalog().bundle();
        const QString name = vehicleTitle(ctx, catalog, *car);
        const QString modelLine = vehicleModelLine(ctx, catalog, *car);
        std::vector<tk::WidgetPtr> lines{tk::Row(
            {.mainAxisSize = tk::MainAxisSize::min,
             .children = {tk::Flexible({.child = tk::Text(name, {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis, .key = "switcher-title"})}),
                          tk::Icon(merIcon(glyph::arrow_drop_down), {.size = 22})}})};
        // When the car's title is the same as its model line, a second line would only repeat the
        // first.
        if (modelLine != name)
            lines.push_back(tk::Text(modelLine, {.style = theme.textTheme.bodySmall,
                                                 .maxLines = 1,
                                                 .overflow = tk::TextOverflow::ellipsis,
                                                 .key = "switcher-model"}));
        const auto ref = ctx.ref();
        // The gesture detector wraps plain text, so the label and the button role are given here
        // for screen readers.
        return guideSpot("switcher", tk::Semantics(
            {.label = l.a11ySwitchVehicle(),
             .button = true,
             .child = tk::GestureDetector({.onTap = [ref] {
                                               runWhileMounted(ref, [&] { return showGarageSheet(ref); });
                                           },
                                           .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                .mainAxisSize = tk::MainAxisSize::min,
                                                                .children = std::move(lines)}),
                                           .key = "vehicle-switcher"})}));
    }

    // The mounted test comes first because the context may be used only while the state is in the
    // tree.
    bool onTop() { return mounted() && tk::ModalRoute::isOnTop(context()); }

    // Each step waits for the one before, so the picker, the offer and the nudge never lie over
    // one another. An offer made now ends the sequence, and the nudge is left for another time.
    rt::Task<void> startSequence() {
        if (!mounted()) co_return;
        {
            HomeFacade& app = AppScope::read<HomeFacade>(context());
            const auto& user = app.user();
            // The picker opens unasked only for a signed-in user who is no guest and no shop and
            // has no cars. A running sync holds it back, because an empty garage may still be
            // filled by it.
            if (user && !user->isGuest && app.vehicles().empty() && !app.syncing() && !user->shop) {
                co_await openVehiclePicker(context().ref());
            }
        }
        const bool made = co_await offer();
        if (made) co_return;
        co_await nudge();
    }

    // The one-time offer of the tour and the training films; true when it
    // was made now.
    rt::Task<bool> offer() {
        if (!mounted()) co_return false;
        HomeFacade& app = AppScope::read<HomeFacade>(context());
        const ShellServices& services = ShellScope::of(context());
        // onTop keeps the offer from covering a page that was opened in the meantime. Since false
        // means nothing was shown, startSequence then goes on to the nudge.
        if (!services.trainingOfferAllowed || app.trainingOffered() || !onTop()) co_return false;
        // Marked before it is shown, so it is never shown twice.
        co_await app.markTrainingOffered();
        auto sheet = tk::showModalBottomSheet<QString>(context(), [](tk::BuildContext& c) { return offerSheet(c); },
                                                       {.showDragHandle = true, .name = QStringLiteral("TrainingOffer")});
        const std::optional<QString> answer = co_await std::move(sheet);
        // Closing the sheet or choosing "later" gives no answer, yet the offer counts as made, so
        // the result is still true.
        if (!answer) co_return true;
        if (*answer == u"guide") {
            co_await guide();
        } else if (*answer == u"films") {
            auto films = pushRoute(context().ref(), TrainingPage{});
            co_await std::move(films);
        }
        co_return true;
    }

    // The values popped here, "guide" and "films", are the ones offer compares with, so they have
    // to change together.
    static tk::WidgetPtr offerSheet(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto ref = ctx.ref();
        return tk::Padding(
            {.padding = tk::EdgeInsets{.left = 20, .top = 4, .right = 20, .bottom = 20},
             .child = tk::Column(
                 {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                  .mainAxisSize = tk::MainAxisSize::min,
                  .spacing = 10,
                  .children = {tk::Text(l.trnOfferTitle(), {.style = theme.textTheme.titleLarge, .key = "training-offer"}),
                               tk::Text(l.trnOfferBody()),
                               tk::SizedBox({.height = 6}),
                               tk::FilledButton({.onPressed = [ref] {
                                                     if (ref) tk::Navigator::pop(*ref, "guide");
                                                 },
                                                 .child = tk::Text(l.trnGuide()),
                                                 .key = "offer-guide"}),
                               tk::OutlinedButton({.onPressed = [ref] {
                                                       if (ref) tk::Navigator::pop(*ref, "films");
                                                   },
                                                   .child = tk::Text(l.trnOfferFilm()),
                                                   .key = "offer-films"}),
                               tk::TextButton({.onPressed = [ref] {
                                                   if (ref) tk::Navigator::pop(*ref);
                                               },
                                               .child = tk::Text(l.trnLater()),
                                               .key = "offer-later"})}})});
    }

    // The notifications nudge, when it is due; never two at once.
    rt::Task<void> nudge() {
        auto alive = token();
        if (nudging_ || !onTop()) co_return;
        // Set before the first wait, so a second call that arrives while this one is suspended
        // returns at the test above.
        nudging_ = true;
        // Clears the flag on every way out, the early return and an exception included. The
        // coroutine may be destroyed after the state, so the token is tested before the state is
        // touched.
        struct Clear {
            HomeShellState* s;
            rt::LiveToken alive;
            ~Clear() {
                if (alive) s->nudging_ = false;
            }
        } clear{this, alive};
        const tk::ContextRef ref = context().ref();
        const bool due = co_await NotificationsNudge::due(ref);
        // Tested again because another page may have opened, or the shell may have gone, while due
        // was running.
        if (!due || !onTop()) co_return;
        co_await NotificationsNudge::show(ref);
    }

    void visibilityChanged() {
        const bool visible = tk::detail::elementOf(context()).binding().visible();
        // A notification that brings no change is dropped; otherwise a repeated "hidden" would
        // move pausedAt_ forward and shorten the measured absence.
        if (visible == wasVisible_) return;
        wasVisible_ = visible;
        const rt::Instant now = context().clock().now();
        if (!visible) {
            pausedAt_ = now;
            return;
        }
        // After a shorter absence the old time stays, and the next hiding overwrites it. A shell
        // created while hidden has no time yet, so its first appearance brings no nudge from here.
        if (pausedAt_ && now - *pausedAt_ >= HomeShell::kNudgeAgainAfter) {
            pausedAt_.reset();
            run(nudge());
        }
    }

    int tab_ = HomeShell::home;
    // Empty until the first didChangeDependencies, then kept unchanged for the life of the state.
    std::vector<tk::WidgetPtr> tabs_;
    std::array<bool, HomeShell::kTabCount> made_{};  // the tabs made so far
    std::optional<rt::Instant> pausedAt_;
    bool nudging_ = false;
    bool wasVisible_ = true;
    UsageSlot usage_;
    // Borrowed from the binding, not owned.
    tk::Listenable* visibility_ = nullptr;
    tk::ListenerId visibilityListener_ = 0;
};

}  // namespace

std::unique_ptr<tk::StateBase> HomeShell::createState() const { return std::make_unique<HomeShellState>(); }

void HomeShell::goTo(tk::BuildContext& context, int tab) {
    // Pages above the shell are closed first, since a tab switched beneath them would stay out of
    // sight. Without a live shell, this is all that happens.
    tk::Navigator::popUntilFirst(context);
    if (liveShell) liveShell->open(tab);
}

rt::Task<void> HomeShell::startGuide(tk::ContextRef context) {
    if (!context) co_return;
    tk::Navigator::popUntilFirst(*context);
    // Looked up only after the pages have closed, so the tour starts on the shell that is live at
    // that point.
    if (!liveShell) co_return;
    co_await liveShell->guide();
}

bool HomeShell::live() { return liveShell != nullptr; }

// Gives -1 when no shell is live, a value no tab has.
int HomeShell::liveTab() { return liveShell ? liveShell->tab() : -1; }

}  // namespace mer
