// Language, region, themes and sounds; push registration, the workshop
// mode and links, and simulated events.
#include "lib/controller/app_controller.h"
#include "lib/core/base/typed_number.h"

#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/service/calls/account_api.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/numbers.h"

#include <QRegularExpression>
#include <utility>

namespace mer {

namespace {

QString flagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

// ---- language and region ----

QString AppController::resolveLocale(const QString& choice, const QStringList& deviceTags,
                                     const QStringList& supported) {
    // An explicit choice counts only if it is supported. Otherwise it is treated like "system" and
    // the device's tags decide, in their order of preference.
    if (choice != u"system" && supported.contains(choice)) return choice;
    for (const QString& tag : deviceTags) {
        QString lang = tag;
        // The language ends at the first dash or underscore: "zh_Hant-TW" has them at 2 and 7, so
        // the cut is 2 and leaves "zh". With neither, the cut is -1 and the whole tag is used.
        const qsizetype cut = [&] {
            const qsizetype dash = tag.indexOf(u'-');
            const qsizetype under = tag.indexOf(u'_');
            if (dash < 0) return under;
            if (under < 0) return dash;
            return std::min(dash, under);
        }();
        if (cut >= 0) lang = tag.left(cut);
        lang = lang.toLower();
        // Kurdish reported under the general code "ku" is served by the Central Kurdish texts,
        // "ckb", when the app has them.
        if (lang == u"ku" && supported.contains(QStringLiteral("ckb"))) lang = QStringLiteral("ckb");
        if (supported.contains(lang)) return lang;
    }
    // The last resort, returned without consulting the supported list.
    return QStringLiteral("en");
}

std::optional<QString> AppController::regionOf(const QStringList& deviceTags) {
    // An optional four-letter script may stand between language and region: "zh-Hant-TW" gives
    // "TW" and "en_US.UTF-8" gives "US". The end condition keeps "zh-Hant" from yielding "HA", and
    // a numeric region such as "es-419" does not match.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z]{2,3}(?:[-_][A-Za-z]{4})?[-_]([A-Za-z]{2})(?:$|[-_.@])"));
    for (const QString& tag : deviceTags) {
        const auto m = pattern.match(tag);
        if (m.hasMatch()) return m.captured(1).toUpper();
    }
    return std::nullopt;
}

QString AppController::localeCode() const {
    // Worked out on each call rather than stored, so the result follows both the user's choice and
    // the tags the device reports at that moment.
    return resolveLocale(localeChoice_, d_.deviceLocales->tags(), d_.supportedLocales);
}

void AppController::touch() {
    // Set before listeners run, so whatever they read or redraw already uses the current language
    // for typed numbers.
    setTypingLanguage(localeCode());
    notifyListeners();
}

void AppController::notifyAreas(std::initializer_list<AppArea> areas) {
    if (disposed()) return;
    bool garage = false;
    // The garage area stands for everything: if it is among the areas, all area notifiers fire.
    // Otherwise only the named ones do, so a settings change does not wake shop listeners.
    for (AppArea area : areas) garage = garage || area == AppArea::garage;
    if (garage) {
        for (ChangeNotifier& each : areas_) each.notifyListeners();
    } else {
        for (AppArea area : areas) areaChanges(area).notifyListeners();
    }
    // Listeners on the controller itself hear of every change, once per call. The qualified name
    // matters: a plain notifyListeners() would come back into notifyAreas and recurse without end.
    ChangeNotifier::notifyListeners();
}

// A notification without a named area is treated as a garage change and so reaches every area.
void AppController::notifyListeners() { notifyAreas({AppArea::garage}); }

rt::Task<void> AppController::setLocaleChoice(QString code) {
    if (code == localeChoice_) co_return;
    const rt::LiveToken alive = live_.token();
    co_await rt::ownedBy(alive);
    // Must be set before localeCode() is called below, since that reads this field.
    localeChoice_ = code;
    // Typed numbers are read as the new language writes them at once.
    setTypingLanguage(localeCode());
    co_await d_.kv->setString(QStringLiteral("prefs.locale"), code);
    notifyListeners();
    // The notices and the service's worded views follow the new language
    // at once, not at the next sync.
    rt::spawn(planner_->languageChanged());
    rt::spawn([](AppController* self, rt::LiveToken alive) -> rt::Task<void> {
        if (!alive) co_return;
        co_await self->refreshEventsQuietly(true);
    }(this, alive));
}

// ---- themes ----

std::optional<QString> AppController::chosenThemeId() const {
    // The car's own stored theme wins while the per-car setting is on. A car without one, or no
    // car at all, falls back to the shared choice.
    if (themePerCar_) {
        if (const auto v = currentVehicle()) {
            if (auto own = d_.kv->getString(QStringLiteral("prefs.theme.") + v->id)) return own;
        }
    }
    return themeId_;
}

std::vector<ThemeDef> AppController::availableThemes() const {
    return catalog_->bundle().themesFor(currentVariant());
}

// The user's own themes are searched before the catalog's, so they win if ids coincide. A chosen
// id found in neither shows the default theme but stays stored, and takes effect again once that
// theme is available.
ThemeDef AppController::activeTheme() const {
    const auto chosen = chosenThemeId();
    if (chosen) {
        if (ownThemes_)
            for (const ThemeDef& t : ownThemes_->list())
                if (t.id == *chosen) return t;
        for (const ThemeDef& t : availableThemes())
            if (t.id == *chosen) return t;
    }
    return catalog_->bundle().defaultTheme();
}

rt::Task<void> AppController::setTheme(QString id) {
    co_await rt::ownedBy(live_.token());
    const auto v = currentVehicle();
    // With the per-car setting on but no vehicle selected there is no key to write to, so the
    // choice becomes the shared one.
    if (themePerCar_ && v) {
        auto w = d_.kv->setString(QStringLiteral("prefs.theme.") + v->id, id);
        co_await std::move(w);
    } else {
        themeId_ = id;
        co_await d_.kv->setString(QStringLiteral("prefs.themeId"), id);
    }
    notifyAreas({AppArea::settings});
}

rt::Task<void> AppController::setThemePerCar(bool on) {
    co_await rt::ownedBy(live_.token());
    // Read before the flag changes, because activeTheme() depends on it.
    const QString seen = activeTheme().id;
    themePerCar_ = on;
    {
        co_await d_.kv->setString(QStringLiteral("prefs.themePerCar"), flagText(on));
    }
    // Turning the setting off keeps the look on screen: if the current car shows theme X and the
    // shared choice is Y, X becomes the shared choice. The cars' own entries are not erased, so
    // they apply again when the setting is turned back on.
    if (!on) {
        themeId_ = seen;
        co_await d_.kv->setString(QStringLiteral("prefs.themeId"), seen);
    }
    notifyAreas({AppArea::settings});
}

rt::Task<void> AppController::setThemeMode(QString mode) {
    co_await rt::ownedBy(live_.token());
    themeMode_ = mode;
    co_await d_.kv->setString(QStringLiteral("prefs.themeMode"), mode);
    notifyAreas({AppArea::settings});
}

rt::Task<void> AppController::restoreDefaultTheme() {
    co_await rt::ownedBy(live_.token());
    themeId_.reset();
    themeMode_ = QStringLiteral("system");
    {
        co_await d_.kv->remove(QStringLiteral("prefs.themeId"));
    }
    // The current car's own choice is removed too, whether or not the per-car setting is on;
    // otherwise it would still override the default. Other cars keep theirs.
    if (const auto v = currentVehicle()) {
        co_await d_.kv->remove(QStringLiteral("prefs.theme.") + v->id);
    }
    co_await d_.kv->setString(QStringLiteral("prefs.themeMode"), QStringLiteral("system"));
    notifyAreas({AppArea::settings});
}

rt::Task<void> AppController::setUiSounds(bool on) {
    co_await rt::ownedBy(live_.token());
    uiSounds_ = on;
    co_await d_.kv->setString(QStringLiteral("prefs.uiSounds"), flagText(on));
    notifyAreas({AppArea::settings});
}

namespace {

// The result points into the manifest's asset list and is valid only as long as that list is. It
// is null without a manifest, for a theme without a tap sound, and when the sound's id is not
// listed.
const AssetRef* tapAsset(const CatalogManifest* manifest, const ThemeDef& theme) {
    if (!manifest || !theme.tapSound) return nullptr;
    for (const AssetRef& a : manifest->assets)
        if (a.id == *theme.tapSound) return &a;
    return nullptr;
}

}  // namespace

bool AppController::themeHasSound() const { return tapAsset(catalog_->manifest(), activeTheme()) != nullptr; }

rt::Task<bool> AppController::playTapSound(bool preview) {
    // A preview plays even with interface sounds switched off, so a theme can be tried out.
    if (!uiSounds_ && !preview) co_return false;
    const AssetRef* asset = tapAsset(catalog_->manifest(), activeTheme());
    if (!asset) co_return false;
    // Copied before the first await, since the catalog may replace its manifest while the
    // coroutine is suspended and leave the pointer dangling.
    const AssetRef ref = *asset;
    co_await rt::ownedBy(live_.token());
    const auto bytes = co_await catalog_->assetBytes(ref.id);
    if (!bytes) co_return false;
    co_await d_.sound->play(*bytes, ref.sha256, ref.mime.value_or(QString()));
    co_return true;
}

// ---- push ----

rt::Task<void> AppController::syncPush() {
    if (!phoneReminders_ || !user()) co_return;
    co_await rt::ownedBy(live_.token());
    const std::optional<QString> token = co_await d_.push->token();
    // The user is checked again because a sign-out can happen while the token is awaited, and
    // user() is dereferenced just below.
    if (!token || token->isEmpty() || !user()) co_return;
    // Joins everything the registration depends on, for example "u1|server|true|tok". A change of
    // account, server, offers setting or token gives a different line and so a new request; an
    // equal line means the service already has it.
    const QString line = QStringList{user()->id, serverUrl_, pushOffers_ ? QStringLiteral("true") : QStringLiteral("false"),
                                     *token}
                             .join(u'|');
    if (d_.kv->getString(QStringLiteral("push.sent")) == line) co_return;
    rt::Json body = rt::Json::object();
    body["kind"] = "fcm";
    body["token"] = rt::fromQString(*token);
    body["offers"] = pushOffers_;
    ApiClient* api = api_.get();
    try {
        auto put = authed<rt::Json>([api, body] { return api->direct("PUT", QStringLiteral("/me/push"), body); });
        co_await std::move(put);
    } catch (const ApiException&) {
        // The line is not recorded after a failure, so the next syncPush tries again.
        co_return;
    } catch (const NetworkException&) {
        co_return;
    }
    co_await d_.kv->setString(QStringLiteral("push.sent"), line);
}

rt::Task<void> AppController::stopPush() {
    const auto sent = d_.kv->getString(QStringLiteral("push.sent"));
    // No recorded registration means there is nothing to withdraw, and no request is made.
    if (!sent || sent->isEmpty()) co_return;
    co_await rt::ownedBy(live_.token());
    {
        // Cleared before the request, so that even if withdrawing fails or is cut short, a later
        // syncPush does not take the old registration as still current.
        co_await d_.kv->setString(QStringLiteral("push.sent"), QString());
    }
    ApiClient* api = api_.get();
    try {
        auto del = authed<rt::Json>(
            [api] { return api->direct("DELETE", QStringLiteral("/me/push"), rt::Json::object()); });
        co_await std::move(del);
    } catch (const std::exception&) {
        // Withdrawing is best effort.
    }
    // The device's side is dropped even when the service could not be reached.
    co_await d_.push->forget();
}

rt::Task<void> AppController::pushOpened(QString id) {
    const std::optional<qint64> n = rt::parseInt(QStringView(id));
    // An id that is not a whole number is ignored without a request, because the body carries it
    // as a number.
    if (!n) co_return;
    rt::Json body = rt::Json::object();
    body["id"] = *n;
    ApiClient* api = api_.get();
    try {
        auto t = authed<rt::Json>([api, body] { return api->direct("POST", QStringLiteral("/me/push/opened"), body); });
        co_await std::move(t);
    } catch (const std::exception&) {
    }
}

rt::Task<void> AppController::setPushOffers(bool on) {
    co_await rt::ownedBy(live_.token());
    // Set before syncPush runs, as the offers flag is part of the line compared there. Changing it
    // is what causes the registration to be sent again.
    pushOffers_ = on;
    {
        co_await d_.kv->setString(QStringLiteral("prefs.pushOffers"), flagText(on));
    }
    notifyAreas({AppArea::settings});
    co_await syncPush();
}

// ---- workshop mode and links ----

rt::Task<void> AppController::setShopMode(bool on) {
    co_await rt::ownedBy(live_.token());
    shopMode_ = on;
    co_await d_.kv->setString(QStringLiteral("prefs.shopMode"), flagText(on));
    notifyAreas({AppArea::shop});
}

rt::Task<MyShops> AppController::loadMyShops() {
    co_await rt::ownedBy(live_.token());
    // Remembers who asked. The account can change while the request is out.
    const std::optional<QString> userId = user() ? std::optional<QString>(user()->id) : std::nullopt;
    ApiClient* api = api_.get();
    auto t = authed<rt::Json>([api] { return api->direct("GET", QStringLiteral("/me/shops")); });
    const rt::Json answer = co_await std::move(t);
    MyShops shops = MyShops::of(answer);
    const std::optional<QString> nowId = user() ? std::optional<QString>(user()->id) : std::nullopt;
    // The list is kept only if the same account is still signed in, or still none; otherwise one
    // user's shops would show under another. The caller gets the answer either way.
    if (userId == nowId) {
        myShops_ = shops;
        notifyAreas({AppArea::shop});
    }
    co_return shops;
}

// ---- simulated events ----

rt::Task<void> AppController::triggerSimulation(QString scenario) {
    const auto v = currentVehicle();
    if (!v) co_return;
    co_await rt::ownedBy(live_.token());
    const QString id = v->id;
    // The error is held back so that listeners are told of the outcome first, then rethrown to the
    // caller at the end.
    std::exception_ptr failure;
    try {
        // The service must know the vehicle before it can simulate an event for it, so unsent
        // edits are pushed first.
        if (v->dirty) {
            co_await pushGarage();
        }
        ApiClient* api = api_.get();
        rt::Json body = rt::Json::object();
        body["scenario"] = rt::fromQString(scenario);
        body["seed"] = nullptr;
        const QString path = QStringLiteral("/sim/vehicles/") + pathSegment(id) + QStringLiteral("/trigger");
        auto t = authed<rt::Json>([api, path, body] { return api->direct("POST", path, body); });
        co_await std::move(t);
        // Fetches the events at once, so the simulated one does not have to wait for the next
        // sync.
        co_await pullEvents(id, false);
        sawService(true);
    } catch (const NetworkException&) {
        failure = std::current_exception();
        // Only a network failure marks the service as out of reach. Other errors, such as a
        // refusal by the service, go to the caller without changing that state.
        sawService(false);
    } catch (...) {
        failure = std::current_exception();
    }
    notifyListeners();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace mer
