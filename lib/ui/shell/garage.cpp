/*
 * Drives the garage bottom sheet and the two flows that bring a car into it. The sheet opens no
 * other page itself: a button that leads elsewhere closes it with a step, and showGarageSheet,
 * waiting on the context of the page below, carries the step out. Selecting and removing a car run
 * from the sheet directly through GarageFacade, while adding and joining pass through needAccount
 * first. The coroutines hold a ContextRef and test it again after a wait before using it, because
 * the widget behind it can be gone by then.
 */
#include "lib/ui/shell/garage.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/carhistory/sharing_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/shell/mer_icons.h"
#include "lib/ui/vehicle/vehicle_picker.h"
#include "lib/ui/kit/screen_work.h"

#include <optional>

namespace mer {
namespace {

// What the sheet closes with when it leads somewhere else: the step and the
// car it concerns.
struct GarageStep {
    // showGarageSheet does nothing for a value outside these four, so a new button here needs a
    // new branch there.
    QString kind;  // "share", "history", "join", "add"
    // Empty for "join" and "add", which concern no car that is in the garage yet.
    QString vehicleId;
    bool operator==(const GarageStep&) const = default;
};

// The id is taken by value because the coroutine goes on after the button's handler has returned,
// and a rebuild may have dropped the row by then. `shared` only chooses the wording: leaving for a
// car of another owner, deleting for the user's own.
rt::Task<void> removeCar(tk::ContextRef sheet, QString vehicleId, bool shared) {
    if (!sheet) co_return;
    const auto& l = L10nX::l(*sheet);
    const QString action = shared ? l.shareCarLeave() : l.delete_();
    const QString message = shared ? l.shareCarLeaveConfirm() : l.deleteVehicleConfirm();
    const bool confirmed = co_await confirmDialog(*sheet, action, message);
    // The sheet can close while the question is open, so the ref is tested again before the facade
    // is read through it.
    if (!confirmed || !sheet) co_return;
    // Leaving a shared car and deleting an own car are the same action; the
    // sheet stays open and redraws without the car.
    auto remove = AppScope::read<GarageFacade>(*sheet).deleteVehicle(vehicleId);
    co_await std::move(remove);
}

class GarageSheet : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const CatalogBundle& catalog = app.catalog().bundle();
        // Empty when no car is chosen; the rows test it before they compare ids, so in that case
        // none is marked as selected.
        const auto current = app.currentVehicle();
        const auto ref = ctx.ref();

        std::vector<tk::WidgetPtr> rows{
            tk::Padding({.padding = tk::EdgeInsets{.left = 20, .top = 0, .right = 20, .bottom = 8},
                         .child = tk::Text(l.myVehicles(), {.style = theme.textTheme.titleLarge, .key = "garage-title"})}),
        };
        for (const Vehicle& v : app.vehicles()) {
            // Copied out of the loop's reference, since the handlers below run long after the loop
            // and the facade's list may have changed by then.
            const QString id = v.id;
            const bool shared = v.shared;
            std::vector<tk::WidgetPtr> sub{tk::Text(vehicleModelLineIn(lang, l, catalog, v), {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis})};
            if (shared) sub.push_back(tk::Text(l.shareCarSharedBadge(), {.style = theme.textTheme.bodySmall}));
            std::vector<tk::WidgetPtr> buttons{
                tk::IconButton({.icon = tk::Icon(merIcon(glyph::share)),
                                .onPressed = [ref, id] {
                                    if (ref) tk::Navigator::pop(*ref, GarageStep{QStringLiteral("share"), id});
                                },
                                .tooltip = l.shareCarTitle(),
                                .key = "garage-share-" + id}),
            };
            // The history can be shared for own cars only, so an own car's row has three buttons
            // and a shared car's has two.
            if (!shared)
                buttons.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::history_edu)),
                                                  .onPressed = [ref, id] {
                                                      if (ref) tk::Navigator::pop(*ref, GarageStep{QStringLiteral("history"), id});
                                                  },
                                                  .tooltip = l.ahShareTitle(),
                                                  .key = "garage-history-" + id}));
            buttons.push_back(tk::IconButton({.icon = tk::Icon(merIcon(shared ? glyph::logout : glyph::delete_)),
                                              .onPressed = [ref, id, shared] {
                                                  // Unlike the buttons that pop with a step, this one
                                                  // leaves the sheet in place, and removeCar asks its
                                                  // question over it.
                                                  runWhileMounted(ref, [&] { return removeCar(ref, id, shared); });
                                              },
                                              .tooltip = shared ? l.shareCarLeave() : l.deleteVehicle(),
                                              .key = "garage-remove-" + id}));
            rows.push_back(tk::ListTile(
                {.leading = tk::Icon(merIcon(glyph::directions_car)),
                 .title = tk::Text(vehicleTitleIn(lang, l, catalog, v), {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis}),
                 .subtitle = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                         .mainAxisSize = tk::MainAxisSize::min,
                                         .children = std::move(sub)}),
                 .trailing = tk::Row({.mainAxisSize = tk::MainAxisSize::min, .children = std::move(buttons)}),
                 .onTap = [ref, id, &app] {
                     runWhileMounted(ref, [&] { return app.selectVehicle(id); });
                     // Popping without a value leaves the step empty in showGarageSheet, so the
                     // sheet closes and no page follows.
                     if (ref) tk::Navigator::pop(*ref);
                 },
                 .selected = current && current->id == id,
                 .key = "garage-car-" + id}));
        }
        // Joining and adding stand outside the loop, so an empty garage still offers both.
        rows.push_back(tk::ListTile({.leading = tk::Icon(merIcon(glyph::vpn_key)),
                                     .title = tk::Text(l.shareCarJoin()),
                                     .onTap = [ref] {
                                         if (ref) tk::Navigator::pop(*ref, GarageStep{QStringLiteral("join"), {}});
                                     },
                                     .key = "garage-join"}));
        rows.push_back(tk::ListTile({.leading = tk::Icon(merIcon(glyph::add_circle)),
                                     .title = tk::Text(l.addVehicle()),
                                     .onTap = [ref] {
                                         if (ref) tk::Navigator::pop(*ref, GarageStep{QStringLiteral("add"), {}});
                                     },
                                     .key = "garage-add"}));
        return tk::Padding({.padding = tk::EdgeInsets{.left = 0, .top = 0, .right = 0, .bottom = 16},
                            .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .children = std::move(rows)})});
    }
};

// Gives a copy of the first car with this id, or nothing when no car in the garage has it.
std::optional<Vehicle> vehicleById(GarageFacade& app, const QString& id) {
    for (const Vehicle& v : app.vehicles())
        if (v.id == id) return v;
    return std::nullopt;
}

}  // namespace

rt::Task<void> showGarageSheet(tk::ContextRef context) {
    if (!context) co_return;
    auto sheet = tk::showModalBottomSheet<GarageStep>(
        *context, [](tk::BuildContext&) -> tk::WidgetPtr { return GarageSheet(); },
        {.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("GarageSheet")});
    // Empty when the sheet was dismissed or a car was selected; only the step buttons give it a
    // value.
    const std::optional<GarageStep> step = co_await std::move(sheet);
    if (!step || !context) co_return;
    if (step->kind == u"share" || step->kind == u"history") {
        // The pages are given the car; it must still be in the garage.
        if (!vehicleById(AppScope::read<GarageFacade>(*context), step->vehicleId)) co_return;
        // Both arms are wrapped in AnyPage because a conditional expression needs one common type.
        const AnyPage page = step->kind == u"share" ? AnyPage(ShareCarPage{.vehicleId = step->vehicleId})
                                                    : AnyPage(CarHistorySharePage{.vehicleId = step->vehicleId});
        co_await pushRoute(context, page);
    } else if (step->kind == u"join") {
        co_await joinCar(context);
    } else if (step->kind == u"add") {
        co_await openVehiclePicker(context);
    }
}

rt::Task<void> openVehiclePicker(tk::ContextRef context, VehiclePickerOptions options) {
    if (!context) co_return;
    GarageFacade& app = AppScope::read<GarageFacade>(*context);
    // Taken before the account guard, which can change the user: afterwards, a guest who has just
    // signed in could not be told from an owner who was signed in all along.
    const bool signedInBefore = app.user() && !app.user()->isGuest;
    // Signing in can replace the screen that asked (the guest home gives way
    // to the owner's home): the picker then opens on the same navigator.
    tk::NavigatorState* nav = tk::Navigator::maybeOf(*context);
    const tk::ContextRef navigator = nav ? nav->context().ref() : tk::ContextRef();
    auto guard = needAccount(context, {.registerMode = options.registerMode});
    const bool hasAccount = co_await std::move(guard);
    // The caller's context is preferred, and the navigator's stands in when the caller was
    // replaced during sign-in. With both gone the flow ends.
    const tk::ContextRef at = context ? context : navigator;
    if (!hasAccount || !at) co_return;
    // A guest who signs in to an account with two cars stops here, while an owner with two cars
    // goes on, because signedInBefore is true. The facade is read through `at`, as the first
    // context may be gone.
    if (!signedInBefore && !AppScope::read<GarageFacade>(*at).vehicles().empty()) co_return;
    auto picker = tk::Navigator::push<bool>(*at, tk::pageRoute<bool>(VehiclePickerScreen{}));
    co_await std::move(picker);
}

rt::Task<void> joinCar(tk::ContextRef context) {
    if (!context) co_return;
    const bool hasAccount = co_await needAccount(context);
    // There is no second context here as in openVehiclePicker: if the caller is replaced during
    // the account step, the dialog is not shown.
    if (!hasAccount || !context || !tk::Navigator::maybeOf(*context)) co_return;
    co_await showJoinCarDialog(context);
}

}  // namespace mer
