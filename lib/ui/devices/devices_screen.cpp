/*
 * Shows the devices linked to the account as cards, with buttons to pair a car screen, open
 * another page and unlink a device. The state fetches the list after the first frame and keeps the
 * outcome in two fields, one for the devices and one for the error, from which build() chooses
 * between spinner, problem card and device cards. Pulling to refresh runs the same load again, and
 * so do unlinking and pairing once they are through, so the cards come from a fetched list and are
 * not edited in place.
 */
#include "lib/ui/devices/devices_screen.h"

#include "lib/controller/facades/account_facade.h"
#include "lib/core/records/garage.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/devices/pair_car_screen.h"
#include "lib/ui/devices/platform_label.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <utility>

namespace mer {
namespace {
namespace devices_list {

class DevicesState : public tk::State<DevicesScreen> {
public:
    // load() looks up the facade through context(), so it starts after the first frame, and not at
    // all if the screen is gone by then. The first build therefore has neither devices nor error
    // and shows the spinner.
    void initState() override {
        addPostFrameCallback([this] {
            if (mounted()) run(load());
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);

        std::vector<tk::WidgetPtr> list{
            tk::Text(l.devIntro(), {.key = QStringLiteral("dev-intro")}),
            tk::FilledButton({.onPressed = [this] { run(pair()); },
                              .icon = tk::Icon(merIcon(glyph::link), {.size = 18}),
                              .child = tk::Text(l.pairTitle()),
                              .key = QStringLiteral("dev-pair")}),
            tk::OutlinedButton({.onPressed = [this] {
                                    if (!mounted()) return;
                                    openRoute(context(), CarWaysPage{});
                                },
                                .icon = tk::Icon(merIcon(glyph::tv), {.size = 18}),
                                .child = tk::Text(l.waysTitle()),
                                .key = QStringLiteral("dev-ways")}),
        };
        if (error_) {
            // The general text is set first and replaced only for a network failure. An
            // exception_ptr does not reveal its type, so it is rethrown here to be sorted by the
            // catch clauses; the empty one at the end keeps the general text and stops the
            // exception from leaving build().
            QString problem = errorText(l, error_);
            try {
                std::rethrow_exception(error_);
            } catch (const NetworkException&) {
                problem = l.shareCarNeedsOnline();
            } catch (...) {
            }
            list.push_back(SectionCard({.child = tk::Text(problem), .key = QStringLiteral("dev-problem")}));
        }
        // The spinner stands only until the first load ends. A loaded but empty list counts as
        // loaded: devices_ then has a value, so neither spinner nor card appears.
        if (!devices_ && !error_)
            list.push_back(tk::Padding({.padding = tk::EdgeInsets::all(24), .child = tk::Center(tk::CircularProgressIndicator())}));
        // Independent of the error above: when both fields are set, the problem card comes first
        // and the device cards follow.
        if (devices_)
            for (const LinkedDevice& d : *devices_) list.push_back(deviceCard(ctx, d));

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.devTitle())}),
                             .body = tk::RefreshIndicator({.onRefresh = [this]() { return load(); },
                                                           .child = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12),
                                                                                  .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                           .mainAxisSize = tk::MainAxisSize::min,
                                                                                                           .spacing = 12,
                                                                                                           .children = std::move(list)})}})})});
    }

private:
    // Builds the card of one device. Its keys carry the device id, which keeps them distinct
    // between cards as long as the ids are. The line with the last contact is left out when there
    // is no such time.
    tk::WidgetPtr deviceCard(tk::BuildContext& ctx, const LinkedDevice& d) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        QString title = platformLabel(l, d.platform);
        if (d.current) title += QStringLiteral(" · ") + l.devThisPhone();
        std::vector<tk::WidgetPtr> lines{tk::Text(title, {.style = text.titleMedium, .key = QStringLiteral("dev-title-") + d.id})};
        if (d.lastSeenAt) lines.push_back(tk::Text(l.devLastSeen(fmtDateTime(ctx, d.lastSeenAt)), {.style = text.bodySmall}));
        std::vector<tk::WidgetPtr> row{LeadingTile({.icon = merIcon(d.isCarScreen() ? glyph::tv : glyph::smartphone), .size = 44}),
                                       tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                .mainAxisSize = tk::MainAxisSize::min,
                                                                .spacing = 2,
                                                                .children = std::move(lines)}))};
        // The device in use gets no unlink button; its title carries an extra mark instead.
        if (!d.current) {
            // The id is copied because d refers into devices_, which a later load() replaces,
            // while the button's callback may run long after this build.
            const QString id = d.id;
            row.push_back(tk::TextButton({.onPressed = [this, id] { run(unlink(id)); },
                                          .child = tk::Text(l.devUnlink()),
                                          .key = QStringLiteral("dev-unlink-") + d.id}));
        }
        return SectionCard({.child = tk::Row({.spacing = 12, .children = std::move(row)}), .key = QStringLiteral("dev-") + d.id});
    }

    rt::Task<void> load() {
        AccountFacade* app = &AppScope::read<AccountFacade>(context());
        try {
            std::vector<LinkedDevice> devices = co_await app->linkedDevices();
            // Worked out before the list is moved into devices_ below, since the moved-from vector
            // can no longer be searched.
            const bool carScreen = std::any_of(devices.begin(), devices.end(), [](const LinkedDevice& d) { return d.isCarScreen(); });
            // Noted only when the fetched list holds at least one car screen and a user is
            // present; this is repeated on each such load.
            if (carScreen && app->user()) {
                co_await app->markCarScreenSetUp();
            }
            setState([&] { devices_ = std::move(devices); });
        } catch (...) {
            // devices_ is left as it was, so after a failed refresh the cards of the last good
            // load stay on screen.
            const std::exception_ptr failure = std::current_exception();
            setState([&] { error_ = failure; });
        }
    }

    // Takes the id by value, so the coroutine owns it across its suspensions. Declining the
    // confirmation ends it with no request and no reload.
    rt::Task<void> unlink(QString id) {
        if (!mounted()) co_return;
        const auto& l = L10nX::l(context());
        const bool yes = co_await confirmDialog(context(), l.devUnlink(), l.devUnlinkConfirm());
        if (!yes) co_return;
        AccountFacade* app = &AppScope::read<AccountFacade>(context());
        try {
            co_await app->unlinkDevice(id);
            showSnack(context(), L10nX::l(context()).devUnlinked());
        } catch (const std::exception& e) {
            showSnack(context(), errorText(L10nX::l(context()), e));
        }
        // Runs after success and after a reported failure alike, so the cards follow what the
        // account holds now rather than what was expected of the request.
        co_await load();
    }

    rt::Task<void> pair() {
        if (!mounted()) co_return;
        const bool account = co_await needAccount(context().ref());
        if (!account) co_return;
        // The page's result is not used: the list is loaded again however the page was closed,
        // whether or not a car screen was linked.
        auto page = pushRoute(context().ref(), PairCarPage{});
        co_await std::move(page);
        co_await load();
    }

    // Empty until the first successful load, which is different from holding an empty list.
    std::optional<std::vector<LinkedDevice>> devices_;
    std::exception_ptr error_;
};

}  // namespace devices_list
}  // namespace

std::unique_ptr<tk::StateBase> DevicesScreen::createState() const { return std::make_unique<devices_list::DevicesState>(); }

}  // namespace mer
