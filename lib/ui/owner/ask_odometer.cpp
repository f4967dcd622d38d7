#include "lib/ui/owner/ask_odometer.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/vehicle/odometer_field.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets.h"

#include <memory>

namespace mer {

rt::Task<bool> askOdometer(tk::ContextRef ref) {
    if (!ref) co_return false;
    LogFacade* app = &AppScope::read<LogFacade>(*ref);
    const std::optional<Vehicle> vehicle = app->currentVehicle();
    // Starts from the car's odometer: the highest known of its record, its log and its readings.
    const std::optional<qint64> known = vehicle ? app->ownerLog().odometerKm(vehicle->id) : std::nullopt;
    auto field = std::make_shared<tk::TextEditingController>(known ? QString::number(*known) : QString());
    const std::optional<QString> vehicleId = vehicle ? std::optional<QString>(vehicle->id) : std::nullopt;
    auto dialog = tk::showDialog<qint64>(*ref, [field, vehicleId](tk::BuildContext& ctx) -> tk::WidgetPtr {
        const auto& l = L10nX::l(ctx);
        const tk::ContextRef dialogRef = ctx.ref();
        return tk::AlertDialog(
            {.title = tk::Text(l.remUpdateOdometer()),
             .content = MerField({.controller = field,
                                  .label = l.fieldOdometer(),
                                  .vehicleId = vehicleId,
                                  .autofocus = true,
                                  .key = "odometer-field"}),
             .actions = {tk::TextButton({.onPressed = [dialogRef] {
                                             if (dialogRef) tk::Navigator::pop(*dialogRef);
                                         },
                                         .child = tk::Text(l.cancel())}),
                         tk::FilledButton({.onPressed = [dialogRef, field] {
                                               if (!dialogRef) return;
                                               const std::optional<qint64> km = intOf(*field);
                                               if (km) tk::Navigator::pop(*dialogRef, *km);
                                               else tk::Navigator::pop(*dialogRef);
                                           },
                                           .child = tk::Text(l.save()),
                                           .key = "odometer-save"})}});
    });
    const std::optional<qint64> km = co_await std::move(dialog);
    if (!km) co_return false;
    try {
        co_await app->ownerLog().updateOdometer(*km);
    } catch (const std::exception& e) {
        // Not saved: told in a snack, and the caller hears no.
        if (ref) showSnack(*ref, ownerErrorText(*ref, e));
        co_return false;
    }
    co_return true;
}

}  // namespace mer
