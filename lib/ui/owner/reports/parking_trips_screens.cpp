/*
 * Opens the parking and trips pages, which show a phone-only notice when there is a car and just
 * the title otherwise. Both get their page from one helper and differ in what they start on
 * opening: each counts its use, and parking also starts a collection.
 */
#include "lib/ui/owner/reports/parking_trips_screens.h"

#include "lib/controller/facades/app_basics.h"
#include "lib/controller/facades/drive_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/carlog/places/parking.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/shell/desk_frame.h"

namespace mer {
namespace parking_trips_impl {

// The phone-only page under the title with a car; only the title without.
tk::WidgetPtr pageFor(tk::BuildContext& context, const QString& title, const char* key) {
    // Both branches carry the same key, so the page is found by it with or without a car.
    if (!AppScope::of<GarageFacade>(context).currentVehicle())
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}), .body = tk::SizedBox({}), .key = QString::fromLatin1(key)});
    return PhoneOnlyPage({.title = title, .key = QString::fromLatin1(key)});
}

class ParkingState : public tk::State<ParkingScreen> {
public:
    void initState() override {
        // One facade supplies both the usage meter and the parking data, so without it neither
        // task starts.
        DriveFacade* app = AppScope::maybeRead<DriveFacade>(context());
        if (!app) return;
        run(app->usage().open(QStringLiteral("owner.parking")));
        // Started without waiting for the usage task, and build does not wait for either.
        run(app->parking().collect());
    }
    tk::WidgetPtr build(tk::BuildContext& context) override { return pageFor(context, L10nX::l(context).pkTitle(), "parking-page"); }
};

class TripsState : public tk::State<TripsScreen> {
public:
    void initState() override {
        if (AppBasics* app = AppScope::maybeRead<AppBasics>(context())) run(app->usage().open(QStringLiteral("owner.trips")));
    }
    tk::WidgetPtr build(tk::BuildContext& context) override { return pageFor(context, L10nX::l(context).tripTitle(), "trips-page"); }
};

}  // namespace parking_trips_impl

std::unique_ptr<tk::StateBase> ParkingScreen::createState() const { return std::make_unique<parking_trips_impl::ParkingState>(); }
std::unique_ptr<tk::StateBase> TripsScreen::createState() const { return std::make_unique<parking_trips_impl::TripsState>(); }

}  // namespace mer
