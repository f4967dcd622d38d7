/*
 * Turns phone reminders on from the prompt card or from the settings tile, both through
 * turnOnPhoneReminders, so a refusal by the system gets the same snack in either place. The
 * setting itself is read from the facades at each build; the tile keeps only the last permission
 * answer, which picks between the blocked note and the rows for offers, planned notices and the
 * test. That answer is refreshed after the first frame, after each flip of the switch and whenever
 * the app resumes. What a coroutine needs from the page is mostly fetched before its first wait,
 * as the page may be gone afterwards.
 */
#include "lib/ui/owner/forms/phone_reminders.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/controller/facades/settings_facade.h"
#include "lib/core/carlog/figures/notice_plan.h"
#include "lib/core/carlog/owner/notice_text.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/lifecycle.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/owner/forms/owner_reach.h"
#include "lib/ui/shell/shell_services.h"

#include <algorithm>

namespace mer {
namespace phone_reminders_impl {

// The scheduler the owner features plan with and ask.
std::shared_ptr<NoticeScheduler> schedulerOf(tk::BuildContext& context) {
    // Builds the pointer over an empty owner, so it counts no references and never deletes the
    // scheduler. Copies of it do not keep the scheduler alive either: the facade's object has to
    // outlive whoever holds one.
    return std::shared_ptr<NoticeScheduler>(std::shared_ptr<void>(), &AppScope::of<HomeFacade>(context).notices());
}

rt::Task<void> openSettings(std::shared_ptr<NoticeScheduler> scheduler) {
    co_await scheduler->openSystemSettings();
}

// Declared ahead because the prompt's button handler names it before its definition further down.
rt::Task<void> turnOnFromPrompt(tk::ContextRef context);

}  // namespace phone_reminders_impl

// Answers what setPhoneReminders(true) answered, or false when the context is gone at the start or
// there are no owner features. The touch and the snack come on top of that answer and need the
// page to be still there.
rt::Task<bool> turnOnPhoneReminders(tk::ContextRef context) {
    using namespace phone_reminders_impl;
    if (!context) co_return false;
    // Everything from the page before the first wait.
    OwnerLogOps* owner = ownerFeaturesOf(*context);
    GarageFacade* app = &AppScope::read<GarageFacade>(*context);
    tk::ScaffoldMessengerState* messenger = tk::ScaffoldMessenger::maybeOf(*context);
    const QString denied = L10nX::l(*context).phoneRemindersDenied();
    const QString openLabel = L10nX::l(*context).phoneRemindersOpenSettings();
    std::shared_ptr<NoticeScheduler> scheduler = schedulerOf(*context);
    if (!owner) co_return false;
    const bool on = co_await owner->setPhoneReminders(true);
    // The page may have closed during the system's question. The answer is still returned, but
    // nothing of the page, the messenger included, is used from here on.
    if (!context) co_return on;
    // The pages that show the setting follow the controller.
    if (on) app->touch();
    if (on || !messenger) co_return on;
    // Takes away a snack that is still showing, so that the refusal is seen right after the tap it
    // belongs to.
    messenger->hideCurrentSnackBar();
    // The action can be pressed long after this coroutine has ended, so its handler holds its own
    // copies of the context reference and the scheduler pointer.
    messenger->showSnackBar(tk::SnackBar({.content = tk::Text(denied),
                                          .duration = rt::seconds(8),
                                          .action = tk::SnackBarAction{.label = openLabel, .onPressed = [context, scheduler] { runWhileMounted(context, [&] { return openSettings(scheduler); }); }},
                                          .key = "phone-reminders-denied"}));
    co_return false;
}

// Each condition that fails gives an empty box, and the card is built only past the last one. The
// order matters: the car is needed to ask whether its papers are loaded, and the papers are read
// only once they are.
tk::WidgetPtr PhoneRemindersPrompt::build(tk::BuildContext& ctx) const {
    HomeFacade& app = AppScope::of<HomeFacade>(ctx);
    if (!ShellScope::of(ctx).phoneNotices || app.phoneReminders()) return tk::SizedBox::shrink();
    OwnerLogOps* owner = ownerFeaturesOf(ctx);
    if (!owner) return tk::SizedBox::shrink();
    const std::optional<Vehicle> car = app.currentVehicle();
    if (!car) return tk::SizedBox::shrink();
    // Until the documents part of the log is loaded, the list could look empty or incomplete, so
    // the prompt waits for it.
    if (!AppScope::of<LogFacade>(ctx).carLogLoaded(car->id, {CarLogPart::documents})) return tk::SizedBox::shrink();
    // The store's own list, not a copy; the first paper that expires ends the look.
    const std::vector<CarDocument>& papers = owner->documentsView().live(car->id);
    // Only the presence of an expiry day counts, not whether it has passed. With three papers of
    // which the second has a day, the look ends at the second and the card is shown.
    if (std::none_of(papers.begin(), papers.end(), [](const CarDocument& d) { return d.expiresOn.has_value(); }))
        return tk::SizedBox::shrink();
    const auto& l = L10nX::l(ctx);
    const MerLook look = MerLook::of(ctx);
    // The button handler runs after this build has returned, so it captures the reference and not
    // ctx itself.
    const auto ref = ctx.ref();
    return SectionCard(
        {.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                              .mainAxisSize = tk::MainAxisSize::min,
                              .spacing = 10,
                              .children = {tk::Row({.spacing = 12,
                                                    .children = {tk::Icon(merIcon(glyph::notifications), {.size = 24, .color = look.accent()}),
                                                                 tk::Expanded(tk::Text(l.docRemindPromptBody()))}}),
                                           tk::Align({.alignment = tk::Alignment::centerEnd(),
                                                      .child = tk::FilledButton::tonal({.onPressed = [ref] { runWhileMounted(ref, [&] { return phone_reminders_impl::turnOnFromPrompt(ref); }); },
                                                                                        .child = tk::Text(l.docRemindPromptAction()),
                                                                                        .key = "doc-remind-on"})})}}),
         .key = "doc-remind-prompt"});
}

namespace phone_reminders_impl {

// Drops the bool, since the card needs no answer: once the reminders are on, its own build gives
// the empty box.
rt::Task<void> turnOnFromPrompt(tk::ContextRef context) {
    co_await turnOnPhoneReminders(std::move(context));
}

// The tile's state: it watches the app's lifecycle and holds the last permission answer, while the
// switch values come from the facades.
class TileState : public tk::State<PhoneRemindersTile> {
public:
    // Registers the resume watcher and puts the first check off until after the first frame, so
    // that the check's setState does not fall into the first build.
    void initState() override {
        observer_ = appLifecycle().add({.stateChanged = [this](AppLifeState s) {
                                            if (s == AppLifeState::resumed && mounted()) run(check());
                                        },
                                        .localesChanged = {}});
        // The callback can outlive this state. The token is therefore tested first, and mounted(),
        // which reads the object, only when the token still holds.
        addPostFrameCallback([this, alive = token()] {
            if (alive && mounted()) run(check());
        });
    }
    // The observer's handler captures this, so it has to be removed before the state goes away.
    void dispose() override { appLifecycle().remove(observer_); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& theme = tk::Theme::of(ctx);
        HomeFacade& app = AppScope::of<HomeFacade>(ctx);
        const bool on = app.phoneReminders();
        // The rows under the switches line up with the switches' titles.
        const auto inset = [](tk::WidgetPtr w) -> tk::WidgetPtr { return tk::Padding({.padding = tk::EdgeInsets::symmetric(16, 0), .child = std::move(w)}); };
        std::vector<tk::WidgetPtr> col;
        // The switch shows the facade's value and not the tapped one, so after a refusal it stays
        // off.
        col.push_back(tk::SwitchListTile({.value = on,
                                          .onChanged = [this](bool v) { run(flip(v)); },
                                          .title = tk::Text(l.phoneRemindersTitle()),
                                          .subtitle = tk::Text(l.phoneRemindersHint(), {.style = theme.textTheme.bodySmall}),
                                          .key = "phone-reminders"}));
        // An empty optional is not equal to false, so before the first answer the tile takes the
        // branch below, as if notices were allowed. Only a real no brings the blocked note and the
        // settings button.
        if (on && lastAllowed_ == false) {
            col.push_back(inset(tk::Text(l.phoneRemindersBlocked(), {.style = {.color = theme.colorScheme.error}, .key = "phone-reminders-blocked"})));
            col.push_back(inset(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::TextButton({.onPressed = [this] { run(openSettings(schedulerOf(context()))); },
                                                              .icon = tk::Icon(merIcon(glyph::settings), {.size = 18}),
                                                              .child = tk::Text(l.phoneRemindersOpenSettings()),
                                                              .key = "phone-reminders-settings"})})));
        } else if (on) {
            col.push_back(tk::SwitchListTile({.value = AppScope::of<SettingsFacade>(ctx).pushOffers(),
                                              .onChanged = [this](bool v) { run(AppScope::read<SettingsFacade>(context()).setPushOffers(v)); },
                                              .title = tk::Text(l.pushOffersTitle()),
                                              .subtitle = tk::Text(l.pushOffersHint(), {.style = theme.textTheme.bodySmall}),
                                              .key = "push-offers"}));
            std::vector<PlannedNotice> planned;
            if (OwnerLogOps* owner = ownerFeaturesOf(ctx)) planned = owner->planned();
            // The first planned notice gives the date shown as the next one, so this relies on
            // planned() putting the earliest first. An empty plan gives an empty date and a count
            // of 0.
            const QString next = planned.empty() ? QString() : fmtDateIn(lang, planned.front().at);
            col.push_back(inset(tk::Text(l.phoneRemindersPlanned(qint64(planned.size()), next), {.style = theme.textTheme.bodyMedium, .key = "phone-reminders-planned"})));
            col.push_back(inset(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::TextButton({.onPressed = [this] { run(sendTest()); },
                                                              .icon = tk::Icon(merIcon(glyph::notifications_active), {.size = 18}),
                                                              .child = tk::Text(l.phoneRemindersTest()),
                                                              .key = "phone-reminders-test"})})));
        }
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 4, .children = std::move(col)});
    }

private:
    // Asks whether notices may show while the reminders are on; plans them
    // again when the answer turned from no to yes (never on the first answer).
    rt::Task<void> check() {
        // Say the last answer was no and the owner allows notices in the system's settings. On
        // return the resume handler runs this check, the answer is yes, the notices are planned
        // again, and the blocked note gives way to the offers switch.
        HomeFacade* app = &AppScope::read<HomeFacade>(context());
        // With the reminders off nothing is asked, and the last answer stays as it was.
        if (!app->phoneReminders()) co_return;
        std::shared_ptr<NoticeScheduler> scheduler = schedulerOf(context());
        const bool allowed = co_await scheduler->allowed();
        if (allowed && lastAllowed_ == false)
            if (OwnerLogOps* owner = ownerFeaturesOf(context())) {
                // Awaited before the setState below, so the rebuild that follows already reads the
                // new plan for its count and date.
                co_await owner->replanNotices();
            }
        setState([&] { lastAllowed_ = allowed; });
    }

    // Turning on takes the shared path with its refusal snack, while turning off sets the value
    // directly. Both then notify the pages that show the setting and check the permission; that
    // check ends at once if the reminders are off.
    rt::Task<void> flip(bool on) {
        if (on) {
            co_await turnOnPhoneReminders(context().ref());
        } else if (OwnerLogOps* owner = ownerFeaturesOf(context())) {
            co_await owner->setPhoneReminders(false);
        }
        AppScope::read<GarageFacade>(context()).touch();
        co_await check();
    }

    rt::Task<void> sendTest() {
        // The texts are copied into the notice before the wait, so the notice does not depend on
        // the page's localizations later.
        const auto& l = L10nX::l(context());
        NoticeText text{.title = l.noticeTestTitle(), .body = l.noticeTestBody()};
        OwnerLogOps* owner = ownerFeaturesOf(context());
        if (!owner) co_return;
        co_await owner->sendTestNotice(std::move(text));
    }

    // The number the lifecycle gave at registration; dispose hands it back to remove the right
    // observer.
    int observer_ = 0;
    // The latest permission answer seen while the reminders were on; none
    // before the first.
    std::optional<bool> lastAllowed_;
};

}  // namespace phone_reminders_impl

std::unique_ptr<tk::StateBase> PhoneRemindersTile::createState() const { return std::make_unique<phone_reminders_impl::TileState>(); }

}  // namespace mer
