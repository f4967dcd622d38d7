/*
 * Builds the settings list as a column of cards from the state of the app's facades, and holds the
 * shared card frame and the language picker. A build reads the facades once and passes plain
 * values into the widgets; taps then open a route or start a task that changes a facade, and a
 * later rebuild shows the result. Tap handlers hold a context reference and test it first, because
 * they run after the build that made them. Builds look facades up with AppScope::of, while
 * handlers and tasks use AppScope::read.
 */
#include "lib/ui/guides/guide_spot.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/settings/settings_tab.h"

#include "lib/controller/facades/account_facade.h"
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/settings_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/assistant/ai_records.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/service/api_client.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/l10n/languages.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/owner/forms/phone_reminders.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/settings/settings_pages.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {

namespace {

tk::IconData tabChevron() {
    tk::IconData i = merIcon(glyph::chevron_right);  // chevron_right
    // The arrow points towards the page it opens, so it has to be mirrored in right-to-left
    // languages such as Arabic.
    i.matchTextDirection = true;
    return i;
}

// The sync lines read the controller as it is at this build; the tab is
// rebuilt on every notification, and each build hands a new snapshot down.
class SyncSnapshot : public SyncStatusSource {
public:
    // Copies all five values in one go, so the sync lines agree with each other even if the facade
    // changes before they are drawn. The getters never go back to the facade.
    explicit SyncSnapshot(GarageFacade& app)
        : syncing_(app.syncing()),
          at_(app.catalog().lastSyncAt()),
          revision_(app.catalog().bundle().revision()),
          failure_(app.catalog().lastError()),
          code_(app.syncError()) {}
    bool syncing() const override { return syncing_; }
    std::optional<rt::Instant> catalogSyncedAt() const override { return at_; }
    qint64 catalogRevision() const override { return revision_; }
    std::optional<SyncOutcome> catalogFailure() const override { return failure_; }
    std::optional<QString> syncErrorCode() const override { return code_; }

private:
    // Values, not references into the facade or its catalog: the snapshot is handed on as a shared
    // pointer and may live longer than the build.
    bool syncing_;
    std::optional<rt::Instant> at_;
    qint64 revision_;
    std::optional<SyncOutcome> failure_;
    std::optional<QString> code_;
};

// Asks for confirmation and then signs out through the account facade. Started from the account
// card's button.
rt::Task<void> signOut(tk::ContextRef ref) {
    if (!ref) co_return;
    // Used only for the dialog texts, before the first wait; nothing after the wait relies on this
    // reference.
    const auto& l = L10nX::l(*ref);
    const bool yes = co_await confirmDialog(*ref, l.accountLogout(), l.accountLogoutConfirm());
    // The tab can go away while the question is open, so the reference is tested again before the
    // facade is read through it. A "no" ends here too.
    if (!yes || !ref) co_return;
    // A failure leaves the user signed in and the card as it was.
    auto out = AppScope::read<AccountFacade>(*ref).logout();
    co_await std::move(out);
}

// Takes the wanted mode, not a toggle: the caller works out the opposite of what it showed.
rt::Task<void> switchShopMode(tk::ContextRef ref, bool on) {
    if (!ref) co_return;
    // Fetched before the pages are closed, because closing them may take this context with it.
    // From there on only the facade is used.
    ShopFacade& app = AppScope::read<ShopFacade>(*ref);
    // Returns to the first page before the mode changes, so no page opened under the old mode
    // stays on top of the new one.
    tk::Navigator::popUntilFirst(*ref);
    co_await app.setShopMode(on);
}

// Has no fields: each card is a pure function of the facades at build time, so a rebuild is enough
// to bring the whole tab up to date.
class SettingsState : public tk::State<SettingsTab> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        // The order here is the order on screen, with account deletion last. Facades are passed to
        // the cards that need them, so the lookups stay mostly in this one place.
        return tk::ListView({.padding = tk::EdgeInsets::symmetric(12, 16),
                             .children = {
                                 trainingCard(ctx, l),
                                 settingsCard(ctx, {.icon = merIcon(glyph::language),
                                                    .title = l.languageTitle(),
                                                    .children = {LanguageChooser()},
                                                    .key = "settings-card-language"}),
                                 lookCard(ctx, AppScope::of<SettingsFacade>(ctx), l),
                                 remindersCard(ctx, l),
                                 accountCard(ctx, AppScope::of<AccountFacade>(ctx), l),
                                 workshopCard(ctx, AppScope::of<ShopFacade>(ctx), l),
                                 syncCard(ctx, app, l),
                                 aboutCard(ctx, app, l),
                                 deleteCard(ctx, l),
                             }});
    }

private:
    tk::WidgetPtr trainingCard(tk::BuildContext& ctx, const AppLocalizations& l) {
        // The card has no title, so settingsCard draws no heading and the tile itself says what it
        // opens. The guide spot wraps the whole card, not just the tile.
        return guideSpot("training", settingsCard(ctx, {.icon = merIcon(glyph::school),
                                  .children = {tk::ListTile({.leading = tk::Icon(merIcon(glyph::school)),
                                                             .title = tk::Text(l.trnTitle()),
                                                             .subtitle = tk::Text(l.trnSub()),
                                                             .trailing = tk::Icon(tabChevron()),
                                                             .onTap = [ref = ctx.ref()] {
                                                                 if (ref) openRoute(*ref, TrainingPage{});
                                                             },
                                                             .key = "open-training"})},
                                  .key = "settings-card-training"}));
    }

    // Shows the current theme and brightness mode as one tile; both are changed on the page it
    // opens, not here.
    tk::WidgetPtr lookCard(tk::BuildContext& ctx, SettingsFacade& app, const AppLocalizations& l) {
        const QString mode = app.themeMode();
        // Anything other than "light" or "dark" is shown as the system mode, so an unknown value
        // still gets a label.
        const QString modeText = mode == u"light"  ? l.themeModeLight()
                                 : mode == u"dark" ? l.themeModeDark()
                                                   : l.themeModeSystem();
        // A theme carries its own names by language, so the name is picked by the current language
        // and not taken from the app's texts.
        const QString name = app.activeTheme().names.of(L10nX::lang(ctx));
        return settingsCard(ctx, {.icon = merIcon(glyph::palette),
                                  .title = l.themeTitle(),
                                  .children = {tk::ListTile({.leading = tk::Icon(merIcon(glyph::color_lens)),
                                                             .title = tk::Text(name),
                                                             .subtitle = tk::Text(modeText),
                                                             .trailing = tk::Icon(tabChevron()),
                                                             .onTap = [ref = ctx.ref()] {
                                                                 if (ref) openRoute(*ref, ThemesPage{});
                                                             },
                                                             .key = "open-themes"})},
                                  .key = "settings-card-look"});
    }

    tk::WidgetPtr remindersCard(tk::BuildContext& ctx, const AppLocalizations& l) {
        return settingsCard(ctx, {.icon = merIcon(glyph::alarm), .title = l.remTitle(), .children = {PhoneRemindersTile()}, .key = "settings-card-reminders"});
    }

    // Builds the rows from top to bottom: who is signed in, the account number, devices, car ways,
    // the assistant's status and the buttons. Some rows depend on the user, so the list is grown
    // step by step.
    tk::WidgetPtr accountCard(tk::BuildContext& ctx, AccountFacade& app, const AppLocalizations& l) {
        const auto& theme = tk::Theme::of(ctx);
        const std::optional<UserInfo>& user = app.user();
        // A guest is either no user at all or a user marked as guest. The test for no user comes
        // first, which keeps the second one from reading an empty optional.
        const bool guest = !user || user->isGuest;
        std::vector<tk::WidgetPtr> rows;

        if (guest) {
            // Both lines form one child, so settingsCard puts no divider between them.
            rows.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                       .mainAxisSize = tk::MainAxisSize::min,
                                       .spacing = 4,
                                       .children = {tk::Text(l.accountGuest(), {.key = "account-guest"}),
                                                    tk::Text(l.accountWhy(), {.style = theme.textTheme.bodySmall})}}));
        } else {
            QString contact;
            // The email wins when it has text. With an email of "" and a phone number present, the
            // phone number is shown.
            if (user->email && !user->email->isEmpty()) contact = *user->email;
            else if (user->phone) contact = *user->phone;
            // The isolate keeps an address or a number readable left to right inside Arabic or
            // Kurdish text. Without a contact a plain empty string is passed, so no invisible
            // marks end up in the line.
            rows.push_back(tk::Text(l.accountSignedInAs(contact.isEmpty() ? QString() : ltrIsolate(contact)),
                                    {.key = "account-signed-in"}));
        }

        // Tests for a user, not for a signed-in one: a guest that has a user record still gets an
        // account number to copy.
        if (user) {
            // The copy button needs its own string, since the facade's user may have changed or
            // gone by the time of the tap.
            const QString id = user->id;
            rows.push_back(tk::Row({.children = {
                                        tk::Expanded({.child = tk::Text(l.accountNumber(ltrIsolate(id)),
                                                                        {.style = theme.textTheme.bodySmall,
                                                                         .key = "account-number"})}),
                                        tk::IconButton({.icon = tk::Icon(merIcon(glyph::content_copy), {.size = 18}),
                                                        .onPressed =
                                                            [this, id] {
                                                                // The tap can arrive after the tab was removed. The
                                                                // handler then uses the state's current context, not
                                                                // the one of this build.
                                                                if (!mounted()) return;
                                                                tk::PlatformScope::of(context()).clipboard->setText(id);
                                                                // Tested once more after the clipboard call, because
                                                                // the message needs a live context; the text has
                                                                // been handed to the clipboard either way.
                                                                if (mounted())
                                                                    showSnack(context(), L10nX::l(context()).accountNumberCopied());
                                                            },
                                                        .tooltip = l.offerCopied(),
                                                        .key = "account-copy"}),
                                    }}));
        }

        // This tile and the next are added for guests and signed-in users alike.
        rows.push_back(tk::ListTile({.leading = tk::Icon(merIcon(glyph::devices)),
                                     .title = tk::Text(l.devTitle()),
                                     .subtitle = tk::Text(l.devSubtitle()),
                                     .trailing = tk::Icon(tabChevron()),
                                     .onTap = [ref = ctx.ref()] {
                                         if (ref) openRoute(*ref, DevicesPage{});
                                     },
                                     .key = "settings-devices"}));
        rows.push_back(tk::ListTile({.leading = tk::Icon(merIcon(glyph::directions_car)),
                                     .title = tk::Text(l.waysTitle()),
                                     .subtitle = tk::Text(l.waysSubtitle()),
                                     .trailing = tk::Icon(tabChevron()),
                                     .onTap = [ref = ctx.ref()] {
                                         if (ref) openRoute(*ref, CarWaysPage{});
                                     },
                                     .key = "settings-ways"}));

        const AiAccess& ai = AppScope::of<DiagnosisFacade>(ctx).aiAccess();
        // Without access the row is left out altogether, so the card shows no "off" state; with
        // access the text carries the limit.
        if (ai.available) {
            rows.push_back(tk::Row({.spacing = 8,
                                    .children = {tk::Icon(merIconFill(glyph::auto_awesome), {.size = 16, .color = theme.colorScheme.primary}),
                                                 tk::Flexible({.child = tk::Text(l.smartStatusOn(ai.limit),
                                                                                 {.style = theme.textTheme.bodySmall})})},
                                    .key = "smart-status"}));
        }

        // One place in the card holds either button. The keys differ, so a change from guest to
        // signed in gives a different button, not the same one with a new label.
        tk::WidgetPtr accountButton =
            guest ? tk::WidgetPtr(tk::OutlinedButton({.onPressed =
                                                          [ref = ctx.ref()] {
                                                              // Opens the account page for signing in, not for
                                                              // registering, to match the button's text.
                                                              if (ref) openRoute(*ref, AccountPage{.registerMode = false});
                                                          },
                                                      .child = tk::Text(l.accountLogin()),
                                                      .key = "account-open"}))
                  : tk::WidgetPtr(tk::OutlinedButton({.onPressed = [this, ref = ctx.ref()] { run(signOut(ref)); },
                                                      .child = tk::Text(l.accountLogout()),
                                                      .key = "account-logout"}));
        // A wrap, not a row: long translations push the second button onto a new line. That button
        // is offered to guests as well.
        rows.push_back(tk::Wrap({.spacing = 8,
                                 .runSpacing = 8,
                                 .children = {accountButton,
                                              tk::OutlinedButton({.onPressed =
                                                                      [ref = ctx.ref()] {
                                                                          if (ref) openRoute(*ref, WebHandoffPage{});
                                                                      },
                                                                  .child = tk::Text(l.whTitle()),
                                                                  .key = "open-web-handoff"})}}));

        return settingsCard(ctx, {.icon = merIcon(glyph::person),
                                  .title = l.settingsAccount(),
                                  .children = std::move(rows),
                                  .key = "settings-card-account"});
    }

    // Combines three facts: whether the account names a shop, whether the facade has a place, and
    // which mode is on. The second tile's title, subtitle and action follow from them; the first
    // tile is the same in every case.
    tk::WidgetPtr workshopCard(tk::BuildContext& ctx, ShopFacade& app, const AppLocalizations& l) {
        const std::optional<UserInfo>& user = app.user();
        // Also false without a user, which makes the later reads of the user's shop valid whenever
        // this is true.
        const bool ownShop = user && user->shop.has_value();
        const bool open = app.place().has_value();
        const bool shopMode = app.shopMode();

        QString subtitle;
        tk::VoidCallback tap;
        // Without an open place there is no mode to switch, so the tile leads to registration. An
        // account that already names a shop gets the waiting text there instead of the invitation.
        if (!open) {
            subtitle = ownShop ? l.gwPlaceWaits() : l.gwIRunSub();
            tap = [ref = ctx.ref()] {
                if (ref) openRoute(*ref, RegisterPlacePage{});
            };
        } else {
            // The subtitle names where the tap leads, not the present mode: in shop mode it offers
            // the way back to the user's own car.
            subtitle = shopMode ? l.gwToMyCar() : l.gwToShop();
            // The mode is captured as shown. If shop mode is on, a tap asks for false, and a
            // second tap before the rebuild asks for false again instead of switching back.
            tap = [this, ref = ctx.ref(), shopMode] { run(switchShopMode(ref, !shopMode)); };
        }
        // The shop's own name is used only when it has text; an account without a shop, or with a
        // nameless one, gets the general title.
        const QString title = ownShop && !user->shop->name.isEmpty() ? user->shop->name : l.gwIRun();

        return settingsCard(ctx, {.icon = merIcon(glyph::build),
                                  .title = l.gwTypeShop(),
                                  .children = {tk::ListTile({.leading = tk::Icon(merIcon(glyph::store)),
                                                             .title = tk::Text(l.gwTitle()),
                                                             .subtitle = tk::Text(l.gwSettingsSub()),
                                                             .trailing = tk::Icon(tabChevron()),
                                                             .onTap = [ref = ctx.ref()] {
                                                                 if (ref) openRoute(*ref, MyShopsPage{});
                                                             },
                                                             .key = "settings-myshop"}),
                                               tk::ListTile({.leading = tk::Icon(merIcon(glyph::build)),
                                                             .title = tk::Text(title),
                                                             .subtitle = tk::Text(subtitle),
                                                             .trailing = tk::Icon(tabChevron()),
                                                             .onTap = std::move(tap),
                                                             .key = "settings-irun"})},
                                  .key = "settings-card-workshop"});
    }

    // Shows the sync state and a button to start a sync. The button's label and its action come
    // from the same reading of syncing, so they cannot disagree within one build.
    tk::WidgetPtr syncCard(tk::BuildContext& ctx, GarageFacade& app, const AppLocalizations& l) {
        const bool running = app.syncing();
        // Stays empty while a sync is running, so the button has no action and a tap cannot start
        // a second one.
        tk::VoidCallback syncNow;
        if (!running)
            syncNow = [this, ref = ctx.ref()] {
                // The facade is looked up again at the tap, so the handler holds no reference from
                // the build.
                if (ref) run(AppScope::read<GarageFacade>(*ref).syncAll());
            };
        // The status lines get their data through the scope around them. A new snapshot is made at
        // each build; reusing an old one would freeze the lines at its values.
        return settingsCard(ctx, {.icon = merIcon(glyph::sync),
                                  .title = l.settingsSync(),
                                  .children = {std::make_shared<SyncStatusScope>(std::make_shared<SyncSnapshot>(app), SyncStatus()),
                                               tk::OutlinedButton({.onPressed = std::move(syncNow),
                                                                   .icon = tk::Icon(merIcon(glyph::sync), {.size = 18}),
                                                                   .child = tk::Text(running ? l.syncInProgress() : l.syncNow()),
                                                                   .key = "sync-now"})},
                                  .key = "settings-card-sync"});
    }

    // Collects the web links, the optional usage switch and the version block. The switch goes
    // between the other two, so the version stays at the end with or without it.
    tk::WidgetPtr aboutCard(tk::BuildContext& ctx, GarageFacade& app, const AppLocalizations& l) {
        const auto& theme = tk::Theme::of(ctx);
        // Captures the build context by reference, which is valid because it is only called
        // further down in this same build. The tap handler inside it outlives the build and so
        // takes its own context reference and a copy of the address.
        auto linkTile = [this, &ctx](tk::IconData icon, QString title, QUrl uri, const char* key) -> tk::WidgetPtr {
            return tk::ListTile({.leading = tk::Icon(icon),
                                 .title = tk::Text(std::move(title)),
                                 .trailing = tk::Icon(merIcon(glyph::open_in_new), {.size = 16}),
                                 .onTap = [this, ref = ctx.ref(), uri] {
                                     // Opening a link is a task, and run takes it over, so the tap
                                     // itself returns at once.
                                     if (ref) run(openLink(*ref, uri));
                                 },
                                 .key = key});
        };
        std::vector<tk::WidgetPtr> rows{
            linkTile(merIcon(glyph::lock), l.privacyTitle(), privacyUri(), "settings-privacy"),
            linkTile(merIcon(glyph::help), l.supportTitle(), supportUri(), "settings-support"),
        };
        UsageMeter& usage = app.usage();
        // Two separate questions: enabled decides whether the switch is shown at all, and on
        // decides its position. A meter that is not enabled leaves no row behind.
        if (usage.enabled()) {
            rows.push_back(tk::SwitchListTile({.value = usage.on(),
                                               .onChanged =
                                                   [this, ref = ctx.ref()](bool on) {
                                                       if (!ref) return;
                                                       // The meter is reached afresh through the facade,
                                                       // not through the reference of the build. The switch
                                                       // shows the stored value, so it takes its new
                                                       // position from a rebuild that reads the meter
                                                       // again.
                                                       run(AppScope::read<GarageFacade>(*ref).usage().setOn(on));
                                                   },
                                               .title = tk::Text(l.usageShareTitle()),
                                               .subtitle = tk::Text(l.usageShareSub()),
                                               .key = "settings-usage"}));
        }
        // One column counts as one child of the card, so these three lines stay together without
        // dividers between them.
        rows.push_back(tk::Column(
            {.crossAxisAlignment = tk::CrossAxisAlignment::start,
             .mainAxisSize = tk::MainAxisSize::min,
             .spacing = 4,
             .children = {tk::Text(l.settingsVersion(ltrIsolate(QString::fromLatin1(kAppVersion))), {.key = "settings-version"}),
                          tk::Text(l.settingsPronunciation(), {.style = theme.textTheme.bodySmall}),
                          tk::Text(l.settingsFonts(), {.style = theme.textTheme.bodySmall})},
             .key = "settings-version-block"}));
        return settingsCard(ctx, {.icon = merIcon(glyph::info),
                                  .title = l.settingsAbout(),
                                  .children = std::move(rows),
                                  .key = "settings-card-about"});
    }

    // Deletes nothing itself; the tile only leads to the page for it. It is shown whether or not a
    // user is signed in.
    tk::WidgetPtr deleteCard(tk::BuildContext& ctx, const AppLocalizations& l) {
        // The theme's error colour marks both the icon and the title, which sets this tile apart
        // from the ordinary ones.
        const tk::Color error = tk::Theme::of(ctx).colorScheme.error;
        return settingsCard(ctx, {.icon = merIcon(glyph::delete_),
                                  .children = {tk::ListTile({.leading = tk::Icon(merIcon(glyph::delete_), {.color = error}),
                                                             .title = tk::Text(l.delTitle(), {.style = {.color = error}}),
                                                             .subtitle = tk::Text(l.delSub()),
                                                             .trailing = tk::Icon(tabChevron()),
                                                             .onTap = [ref = ctx.ref()] {
                                                                 if (ref) openRoute(*ref, DeleteAccountPage{});
                                                             },
                                                             .key = "settings-delete-account"})},
                                  .key = "settings-card-delete"});
    }
};

}  // namespace

std::unique_ptr<tk::StateBase> SettingsTab::createState() const { return std::make_unique<SettingsState>(); }

// The list is built on the first call and kept for the whole run, so callers may hold the
// reference. The order is the order of the radio rows. Each value is also what is passed to
// setLocaleChoice and becomes part of the row's key, so changing one affects more than the
// display.
const std::vector<QString>& languageChoices() {
    static const std::vector<QString> kChoices{QStringLiteral("system"), QStringLiteral("ar"),  QStringLiteral("en"),
                                               QStringLiteral("ckb"),    QStringLiteral("fr"),  QStringLiteral("es")};
    return kChoices;
}

// Draws one radio row for each choice and marks the one equal to the stored choice. If the stored
// value is not in the list, no row is marked.
tk::WidgetPtr LanguageChooser::build(tk::BuildContext& ctx) const {
    SettingsFacade& app = AppScope::of<SettingsFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    auto label = [&l](const QString& value) -> QString {
        // Languages are listed by their own names, so users can find theirs even when the app is
        // set to one they cannot read. Only "system" is translated.
        return value == u"system" ? l.languageSystem() : languageOwnName(value);
    };
    std::vector<tk::WidgetPtr> rows;
    for (const QString& value : languageChoices()) {
        rows.push_back(tk::RadioListTile<QString>({.value = value,
                                                   .groupValue = app.localeChoice(),
                                                   .onChanged =
                                                       [ref = ctx.ref()](const QString& chosen) {
                                                           if (!ref) return;
                                                           SettingsFacade& c = AppScope::read<SettingsFacade>(*ref);
                                                           // Compared with the choice at the time of the tap,
                                                           // not of the build. Picking the language already in
                                                           // use ends here and starts no task.
                                                           if (chosen == c.localeChoice()) return;
                                                           runWhileMounted(ref, [&] { return c.setLocaleChoice(chosen); });
                                                       },
                                                   .title = tk::Text(label(value)),
                                                   .key = "lang-" + value}));
    }
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .children = std::move(rows)});
}

// The common frame of the settings cards: an optional heading, then the children with thin lines
// between them. The arguments are taken by value because the children are moved out of them.
tk::WidgetPtr settingsCard(tk::BuildContext& context, SettingsCardArgs args) {
    const tk::Color line = MerLook::of(context).divider().withOpacity(0.6);
    std::vector<tk::WidgetPtr> column;
    // An empty title means no heading at all, and then the icon is not drawn either.
    if (!args.title.isEmpty()) column.push_back(CardTitle({.icon = args.icon, .title = args.title}));
    bool first = true;
    for (auto& child : args.children) {
        // Callers may pass a null child for a row that does not apply; it leaves neither a gap nor
        // a line.
        if (!child) continue;
        // The line goes before each shown child but the first, so none follows the heading or ends
        // the card. Children A, null, B give A, line, B; null, A gives just A, because a skipped
        // child does not count as the first.
        if (!first) column.push_back(tk::Divider({.height = 12, .thickness = 1, .color = line}));
        first = false;
        column.push_back(std::move(child));
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .children = std::move(column)}),
                        .key = std::move(args.key)});
}

}  // namespace mer
