#pragma once
// Steps of services that live outside lib/core (the owner features, parking,
// the drive monitor, the user themes, the guide, ...) as the controller calls
// them: an absent hook is a step that does nothing.
#include "lib/core/catalog/themes.h"
#include "lib/core/records/app_control.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace mer {

// Steps of services that are not part of the controller's own core. Each is
// optional; an absent one does nothing (a flag reads false).
struct FeatureHooks {
    using Step = std::function<rt::Task<void>()>;
    using VehicleStep = std::function<rt::Task<void>(QString vehicleId)>;

    // The owner features' step of a sync pass (service records, expenses,
    // car-book entries, reminders, paper photos, notice re-planning).
    Step ownerSync;
    // Whether a vehicle's service records have queued changes, and their sync.
    std::function<bool(const QString& vehicleId)> recordsPending;
    VehicleStep syncRecords;
    // Resets a vehicle's service-record cursor to 0 (after a sign-in).
    VehicleStep resetRecordsCursor;
    // Drops everything the owner features keep for a vehicle.
    VehicleStep dropOwnerData;
    // Forgets a vehicle's parking spots.
    VehicleStep forgetParking;
    // Turns automatic parking off and stops the drive monitor.
    Step stopDevices;
    // Plans the phone notices anew.
    Step replanNotices;
    // Server messages to phone notices.
    Step deliverInbox;
    // The diagnosis guide: load the kept copy (start-up) and refresh it.
    std::function<void()> loadGuide;
    Step refreshGuide;
    // The user themes: load, sync with the service, clear at sign-out.
    std::function<void()> loadOwnThemes;
    Step syncOwnThemes;
    Step clearOwnThemes;
    // The user's own themes as themes.
    std::function<std::vector<ThemeDef>()> ownThemes;
    // The assistant's review of the current vehicle after a sync pass (the
    // review request, its bookkeeping and the urgent notices).
    VehicleStep assistantReview;
    // Repair outcomes, shared figures, fault outlook and the scan-centre
    // state of the current vehicle after a sync pass.
    VehicleStep figuresAfterSync;
    // The user's active repairs at their linked workshops.
    Step refreshRepairs;
    // The push service's token; none when the platform gives none.
    std::function<rt::Task<std::optional<QString>>()> pushToken;
    // Tells the push service to drop its local registration.
    Step dropPushRegistration;
    // Plays a sound: its bytes, a name and a media type.
    std::function<rt::Task<void>(QByteArray bytes, QString name, QString mediaType)> playSound;

    // ---- the remote app control (settings screens) ----
    std::function<std::optional<AppControl>()> appControl;
};

}  // namespace mer
