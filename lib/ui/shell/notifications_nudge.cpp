/*
 * Decides whether to ask about phone notices and runs the sheet that asks. due() is meant to be
 * awaited first; show() then picks one of two sheets from the stored reminder choice alone. With
 * reminders off it offers to turn them on, and with reminders on it takes the system to be
 * blocking them and leads to the system settings. Both are coroutines that can outlive the widget
 * they started from, so the context is tested again after a wait before it is used.
 */
#include "lib/ui/shell/notifications_nudge.h"

#include "lib/controller/facades/home_facade.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/shell/mer_icons.h"
#include "lib/ui/shell/shell_services.h"

#include <memory>
#include <optional>

namespace mer {
namespace {

// Reads the choice stored in the application, which says nothing about the system's permission;
// due() asks the scheduler for that separately.
bool remindersOn(HomeFacade& app) { return app.remindersStoredOn(); }

// Without a provided form: ask the system, and keep reminders on when allowed.
rt::Task<bool> standardTurnOn(std::shared_ptr<NoticeScheduler> scheduler, HomeFacade* app) {
    // The choice is stored only after permission is granted, so a refusal leaves reminders off.
    // The scheduler comes in by value so that the coroutine holds its own pointer while it is
    // suspended.
    const bool granted = co_await scheduler->askPermission();
    if (!granted) co_return false;
    co_await app->storeRemindersOn();
    co_return true;
}

tk::WidgetPtr point(const MerLook& look, char32_t glyph, const QString& text) {
    return tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 5),
                        .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                          .children = {tk::Icon(merIcon(glyph), {.size = 20, .color = look.vivid()}),
                                                       tk::SizedBox({.width = 12}),
                                                       tk::Expanded(tk::Text(text))}})});
}

// Builds either variant of the sheet. The main button closes it with true and the other with
// false; the sheet itself changes nothing, and show() acts on the answer.
tk::WidgetPtr nudgeSheet(tk::BuildContext& ctx, bool blocked) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    std::vector<tk::WidgetPtr> rows{
        tk::Row({.children = {RingIcon({.icon = merIcon(glyph::notifications), .size = 44}), tk::SizedBox({.width = 12}),
                              tk::Expanded(tk::Text(l.pushNudgeTitle(), {.style = theme.textTheme.titleLarge, .key = "push-nudge"}))}}),
        tk::SizedBox({.height = 14}),
    };
    if (blocked) {
        rows.push_back(tk::Text(l.pushNudgeBlocked(), {.key = "push-nudge-blocked"}));
    } else {
        rows.push_back(tk::Text(l.pushNudgeBody()));
        rows.push_back(tk::SizedBox({.height = 8}));
        rows.push_back(point(look, glyph::description, l.pushNudgeDocs()));
        rows.push_back(point(look, glyph::oil_barrel, l.pushNudgeService()));
        rows.push_back(point(look, glyph::forum, l.pushNudgeShops()));
        rows.push_back(point(look, glyph::campaign, l.pushNudgeNews()));
    }
    rows.push_back(tk::SizedBox({.height = 18}));
    // The buttons are pressed long after this builder has returned, so they keep a ref they can
    // test instead of the ctx reference.
    const auto ref = ctx.ref();
    rows.push_back(tk::FilledButton({.onPressed = [ref] {
                                         if (ref) tk::Navigator::pop(*ref, true);
                                     },
                                     .icon = blocked ? tk::WidgetPtr() : tk::WidgetPtr(tk::Icon(merIcon(glyph::notifications))),
                                     .child = tk::Text(blocked ? l.phoneRemindersOpenSettings() : l.pushNudgeOn()),
                                     .key = "push-nudge-on"}));
    rows.push_back(tk::TextButton({.onPressed = [ref] {
                                       if (ref) tk::Navigator::pop(*ref, false);
                                   },
                                   .child = tk::Text(l.pushPromptNo()),
                                   .key = "push-nudge-later"}));
    return tk::Padding({.padding = tk::EdgeInsets{.left = 20, .top = 4, .right = 20, .bottom = 20},
                        .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .children = std::move(rows)})});
}

}  // namespace

// The checks run from cheap to slow: platform, remote switch, stored choice, and only then the
// wait for the system. Reminders that are off make the nudge due without asking the scheduler;
// reminders that are on make it due only if the system does not allow notices.
rt::Task<bool> NotificationsNudge::due(tk::ContextRef context) {
    if (!context) co_return false;
    const ShellServices& services = ShellScope::of(*context);
    if (!services.phoneNotices) co_return false;
    if (shellControl(*context).isOff(QStringLiteral("notify"))) co_return false;
    HomeFacade& app = AppScope::read<HomeFacade>(*context);
    if (!remindersOn(app)) co_return true;
    std::shared_ptr<NoticeScheduler> scheduler = shellScheduler(*context);
    const bool allowed = co_await scheduler->allowed();
    co_return !allowed;
}

rt::Task<bool> NotificationsNudge::show(tk::ContextRef context) {
    if (!context) co_return false;
    // Held as a plain pointer across every wait below, so the facade must outlive the open sheet.
    HomeFacade* app = &AppScope::read<HomeFacade>(*context);
    // Fixed before the sheet opens, so the text shown and the action taken afterwards agree.
    // Permission is not checked here: called without due(), this would show the blocked sheet even
    // where notices are allowed.
    const bool blocked = remindersOn(*app);
    auto sheet = tk::showModalBottomSheet<bool>(
        *context, [blocked](tk::BuildContext& ctx) { return nudgeSheet(ctx, blocked); },
        {.showDragHandle = true, .name = QStringLiteral("NotificationsNudge")});
    // The answer is empty when the sheet closes without either button, and that counts as "later".
    const std::optional<bool> answer = co_await std::move(sheet);
    if (!answer.value_or(false) || !context) co_return false;

    std::shared_ptr<NoticeScheduler> scheduler = shellScheduler(*context);
    // Opening the settings does not tell whether the user changed anything there, so this path
    // reports false.
    if (blocked) {
        co_await scheduler->openSystemSettings();
        co_return false;
    }
    const ShellServices& services = ShellScope::of(*context);
    auto turnOn = services.turnOnPhoneReminders ? services.turnOnPhoneReminders(context) : standardTurnOn(scheduler, app);
    const bool on = co_await std::move(turnOn);
    // If the screen has gone by now the result is false even when reminders were just turned on,
    // so false does not prove that they are off.
    if (!context) co_return false;
    // Runs whether or not permission was granted; `on` affects only the returned value.
    co_await app->answerReminderNudge();
    if (!context) co_return false;
    app->touch();
    co_return on;
}

}  // namespace mer
