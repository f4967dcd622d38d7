// The small things the controller keeps for screens in the key-value store:
// agreements, offers made, cards hidden, the tools and checklist items of
// the owner, each under its key here; and the services that keep what the
// OBD tools and the wiring book choose.
#include "lib/controller/app_controller.h"

#include "lib/controller/feature_wiring.h"
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/tool_catalogue.h"
#include "lib/core/obd/pro/recordings.h"
#include "lib/core/obd/records/obd_choices.h"
#include "lib/core/obd/records/pro_scan_book.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/wiring/wiring_choices.h"
#include "lib/core/wiring/wiring_fix_sync.h"
#include "runtime/json.h"

namespace mer {

namespace keeping_impl {

// Flags are kept as this exact text, and isOn tests for equality, so any other stored text reads
// as off. Changing it would turn off the flags that are already stored.
const QString kOn = QStringLiteral("1");

// Gives the key constants as QString, so that an id can be appended to a prefix.
QString keyText(const char* k) { return QString::fromLatin1(k); }

bool isOn(const KvStore& kv, const QString& k) { return kv.getString(k) == kOn; }

// The tyre case leaves the switch and is answered by the return after it. That return also covers
// a value outside the enum, so a key comes back in either case.
const char* readingKey(PhotoReading reading) {
    switch (reading) {
    case PhotoReading::meter:
        return AppController::kMeterConsentKey;
    case PhotoReading::tyre:
        break;
    }
    return AppController::kTyreConsentKey;
}

}  // namespace keeping_impl

using keeping_impl::isOn;
using keeping_impl::keyText;
using keeping_impl::kOn;
using keeping_impl::readingKey;

// ---- the log ----

bool AppController::photoReadingAgreed(PhotoReading reading) const { return isOn(*d_.kv, keyText(readingKey(reading))); }

// Writes under the key that photoReadingAgreed reads, so agreeing to meter photos leaves tyre
// photos unagreed.
rt::Task<void> AppController::agreeToPhotoReading(PhotoReading reading) {
    co_await d_.kv->setString(keyText(readingKey(reading)), kOn);
}

// ---- the home ----

bool AppController::remindersStoredOn() const { return isOn(*d_.kv, keyText(kRemindersKey)); }

// No area is notified here, so a screen that shows this flag has to read it again itself.
rt::Task<void> AppController::storeRemindersOn() {
    co_await d_.kv->setString(keyText(kRemindersKey), kOn);
}

bool AppController::reminderNudgeAnswered() const { return isOn(*d_.kv, keyText(kNudgeAnsweredKey)); }

rt::Task<void> AppController::answerReminderNudge() {
    co_await d_.kv->setString(keyText(kNudgeAnsweredKey), kOn);
}

bool AppController::trainingOffered() const { return isOn(*d_.kv, keyText(kTrainingOfferedKey)); }

rt::Task<void> AppController::markTrainingOffered() {
    co_await d_.kv->setString(keyText(kTrainingOfferedKey), kOn);
}

bool AppController::setupHidden(const QString& vehicleId) const {
    return isOn(*d_.kv, keyText(kSetupHiddenPrefix) + vehicleId);
}

rt::Task<void> AppController::hideSetup(QString vehicleId) {
    // Taken before the first store write, because the notification below uses the controller after
    // the coroutine may have been suspended.
    co_await rt::ownedBy(live_.token());
    co_await d_.kv->setString(keyText(kSetupHiddenPrefix) + vehicleId, kOn);
    notifyAreas({AppArea::home});
}

// The mer:: is needed: inside the class the bare name finds this method, which takes no arguments.
QStringList AppController::recentTools() const { return mer::recentTools(d_.kv->getJson(keyText(kRecentToolsKey))); }

rt::Task<void> AppController::rememberTool(QString toolId) {
    // The new list is worked out from the stored one and then replaces it whole, so the old list
    // must be read before the write.
    const QStringList list = recentToolsAfter(d_.kv->getJson(keyText(kRecentToolsKey)), toolId);
    rt::Json out = rt::Json::array();
    for (const QString& s : list) out.push_back(s.toStdString());
    co_await d_.kv->setJson(keyText(kRecentToolsKey), out);
}

// Nothing stored gives an empty list, the same answer as a list stored with no items.
QStringList AppController::travelChecked() const {
    const std::optional<rt::Json> stored = d_.kv->getJson(keyText(kTravelCheckedKey));
    return stored ? jStrList(*stored) : QStringList();
}

// Replaces the stored list rather than adding to it, so the caller passes the full set of ticked
// items; an empty list clears the ticks.
rt::Task<void> AppController::keepTravelChecked(QStringList itemIds) {
    rt::Json list = rt::Json::array();
    for (const QString& id : itemIds) list.push_back(id.toStdString());
    co_await d_.kv->setJson(keyText(kTravelCheckedKey), list);
}

// ---- settings and the account ----

bool AppController::themeSuggestionDismissed(const QString& vehicleId) const {
    return isOn(*d_.kv, keyText(kThemeSuggestionPrefix) + vehicleId);
}

rt::Task<void> AppController::dismissThemeSuggestion(QString vehicleId) {
    co_await d_.kv->setString(keyText(kThemeSuggestionPrefix) + vehicleId, kOn);
}

// The flag belongs to an account, not to the device. Signed out, the key ends in "null", which
// markCarScreenSetUp does not write because it returns early without a user.
bool AppController::carScreenSetUp() const {
    return isOn(*d_.kv, keyText(kCarScreenSetUpPrefix) + (user() ? user()->id : QStringLiteral("null")));
}

rt::Task<void> AppController::markCarScreenSetUp() {
    if (!user()) co_return;
    co_await rt::ownedBy(live_.token());
    co_await d_.kv->setString(keyText(kCarScreenSetUpPrefix) + user()->id, kOn);
    notifyAreas({AppArea::account});
}

// ---- the OBD tools and the wiring book ----

obd::AdapterChoice AppController::adapterChoice() { return obd::AdapterChoice(*d_.kv); }

// The object is built anew on each call over the shared store, so two callers get separate objects
// but the same store behind them.
obd::LiveFavourites AppController::liveFavourites() { return obd::LiveFavourites(*d_.kv); }

obd::RecBook AppController::recordings() { return obd::RecBook(*d_.kv, *d_.blobs); }

obd::ProScanBook AppController::proScans() { return obd::ProScanBook(*d_.kv); }

wiring::WiringChoices AppController::wiringChoices() { return wiring::WiringChoices(*d_.kv); }

// Works from the store alone, with no API client passed, whereas refreshWiringFixes also hands
// over the client and the clock.
void AppController::useKeptWiringFixes() { wiring::WiringFixSync::fromKv(*d_.kv); }

rt::Task<bool> AppController::refreshWiringFixes() {
    co_return co_await wiring::WiringFixSync::refresh(*api_, *d_.kv, *d_.clock);
}

}  // namespace mer
