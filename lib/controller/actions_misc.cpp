// The remaining actions: linked car screens and their pairing, the members
// of a shared vehicle, the service-centre directory, the parts store, the
// ideas board, recalls and the VIN check, the server-made PDF papers, catalog
// assets and whether a vehicle's catalog variant has gone.
#include "lib/controller/app_controller.h"

#include "lib/core/base/json_read.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/core/store/shop_repo.h"
#include "runtime/time.h"

#include <utility>

namespace mer {

// ---- car screens ----

rt::Task<std::vector<LinkedDevice>> AppController::linkedDevices() {
    const rt::Json answer = co_await signedCall("GET", QStringLiteral("/me/devices"));
    std::vector<LinkedDevice> out;
    // A missing or non-array "data" gives an empty list, and items that are not objects are
    // skipped.
    if (const auto it = answer.find("data"); it != answer.end() && it->is_array())
        for (const rt::Json& item : *it)
            if (item.is_object()) out.push_back(LinkedDevice::fromJson(item));
    co_return out;
}

rt::Task<void> AppController::unlinkDevice(QString deviceId) {
    // The answer is not used, and no area is notified, so a screen showing the devices has to ask
    // for the list again.
    co_await signedCall("DELETE", QStringLiteral("/me/devices/") + pathSegment(deviceId));
}

rt::Task<LinkedDevice> AppController::pairCarScreen(QString code) {
    rt::Json body = {{"code", rt::toUtf8(code)}};
    const rt::Json answer = co_await signedCall("POST", QStringLiteral("/pairing/claim"), std::move(body));
    const auto device = answer.find("device");
    // When "device" is missing or not an object, an empty object is parsed instead, so fromJson is
    // handed an object in either case.
    co_return LinkedDevice::fromJson(device != answer.end() && device->is_object() ? *device : rt::Json::object());
}

// Sends the same body as pairCarScreen but to the check path, and returns what is known about the
// screen instead of a linked device.
rt::Task<AppController::CarScreenCheck> AppController::checkCarScreen(QString code) {
    rt::Json body = {{"code", rt::toUtf8(code)}};
    const rt::Json answer = co_await signedCall("POST", QStringLiteral("/pairing/check"), std::move(body));
    CarScreenCheck out;
    // Without a readable boolean the field keeps the default from CarScreenCheck.
    if (const auto linked = jBool(jField(answer, "alreadyLinked"))) out.alreadyLinked = *linked;
    out.appVersion = jText(answer, "appVersion");
    // A missing platform becomes an empty string, while a missing version stays unset, so a caller
    // can tell that it was not given.
    out.platform = jText(answer, "platform").value_or(QString());
    if (const auto at = jText(answer, "setUpAt")) out.setUpAt = rt::parseIso(QStringView(*at));
    co_return out;
}

// ---- members of a shared vehicle ----

rt::Task<VehicleMembers> AppController::membersOf(QString vehicleId) {
    const rt::Json answer = co_await signedCall("GET", QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/members"));
    co_return VehicleMembers::fromJson(answer);
}

rt::Task<void> AppController::removeMember(QString vehicleId, qint64 userId) {
    // Only a 2xx answer succeeds; the client raises ApiException for the rest.
    co_await signedCall("DELETE", QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/members/") + pathSegment(userId));
}

// ---- the directory ----

rt::Task<void> AppController::refreshDirectory() {
    co_await rt::ownedBy(live_.token());
    // The refresh reports whether something changed, and the screens are notified just in that
    // case, which spares them a needless redraw.
    const bool changed = co_await directoryRepo().refresh();
    if (changed) notifyAreas({AppArea::diagnosis, AppArea::assistant});
}

rt::Task<void> AppController::chooseCity(std::optional<QString> cityKey) {
    co_await rt::ownedBy(live_.token());
    // A chosen city replaces the owner's position, so the position is dropped first. It stays
    // dropped even if storing the city then fails.
    myLocation_.reset();
    co_await directoryRepo().setCity(std::move(cityKey));
    notifyAreas({AppArea::diagnosis, AppArea::assistant});
}

rt::Task<bool> AppController::useMyLocation() {
    co_await rt::ownedBy(live_.token());
    const std::optional<GeoPoint> at = co_await ports().currentPosition();
    // Without a position the earlier one, if there was one, stays in place, nobody is notified,
    // and the caller learns of it through false.
    if (!at) co_return false;
    // Held in the controller and not written to the store here. It lasts until chooseCity resets
    // it or a new position replaces it.
    myLocation_ = at;
    notifyAreas({AppArea::diagnosis, AppArea::assistant});
    co_return true;
}

rt::Task<void> AppController::rateCenter(ServiceCenter center, qint64 stars, QString text) {
    co_await rt::ownedBy(live_.token());
    DirectoryRepo* repo = &directoryRepo();
    // The rating is sent by the directory repo, so the callable keeps a pointer to the repo and
    // its own copies of the centre, stars and text.
    auto r = runAuthed(authedRun(), [repo, center, stars, text] { return repo->rate(center, stars, text); });
    co_await std::move(r);
    // Reached after the rating has gone through; if it fails with an exception, the screens are
    // not told of a change.
    notifyAreas({AppArea::diagnosis, AppArea::assistant});
}

rt::Task<void> AppController::bannersViewed(std::vector<BannerAd> shown) {
    // Returns the repo's own task rather than wrapping it in a coroutine, so no controller code
    // runs after it and no area is notified.
    return directoryRepo().viewed(std::move(shown));
}

rt::Task<void> AppController::bannerTapped(BannerAd banner) { return directoryRepo().tapped(std::move(banner)); }

rt::Task<void> AppController::dismissBanner(BannerAd banner) {
    co_await rt::ownedBy(live_.token());
    // Awaited before the notification, so the screens look again after the dismissal is done.
    co_await directoryRepo().dismiss(std::move(banner));
    notifyAreas({AppArea::diagnosis, AppArea::assistant});
}

// ---- the parts store ----

rt::Task<void> AppController::refreshShop() { return shopRepo().refresh(); }

// Like its neighbours in this section, it hands back the shop repo's task as it is. The result and
// any failure go straight to the caller, and the controller sends no notification.
rt::Task<void> AppController::refreshMyOrders() { return shopRepo().refreshMine(); }

rt::Task<void> AppController::setCartQty(qint64 productId, qint64 qty) { return shopRepo().setQty(productId, qty); }

rt::Task<void> AppController::removeCartLine(CartItem item) { return shopRepo().removeLine(std::move(item)); }

rt::Task<void> AppController::addRequestToCart(PartRequest request) {
    return shopRepo().addRequest(std::move(request));
}

rt::Task<ShopOrder> AppController::placeOrder(qint64 delivery, std::map<QString, QString> contact,
                                              std::optional<QString> vehicleId) {
    // Contact and vehicle id are moved on, so the repo's task is given the values themselves and
    // not references to this call's parameters.
    return shopRepo().place(delivery, std::move(contact), std::move(vehicleId));
}

rt::Task<void> AppController::cancelOrder(ShopOrder order) { return shopRepo().cancel(std::move(order)); }

rt::Task<void> AppController::askForPart(QString what, qint64 qty, std::optional<QString> note,
                                         std::optional<QString> vehicleId, std::optional<QByteArray> photo) {
    // A missing note, vehicle or photo is passed on as unset, not replaced by an empty value.
    return shopRepo().ask(std::move(what), qty, std::move(note), std::move(vehicleId), std::move(photo));
}

rt::Task<void> AppController::cancelPartRequest(PartRequest request) {
    return shopRepo().cancelRequest(std::move(request));
}

// ---- ideas ----

rt::Task<IdeaList> AppController::ideas() {
    const rt::Json answer = co_await signedCall("GET", QStringLiteral("/ideas"));
    co_return IdeaList::fromJson(answer);
}

rt::Task<void> AppController::sendIdea(QString text) {
    rt::Json body = {{"text", rt::toUtf8(text)}};
    co_await signedCall("POST", QStringLiteral("/ideas"), std::move(body));
}

rt::Task<void> AppController::voteIdea(qint64 ideaId, bool yes) {
    // A vote against is sent as yes = false in the same PUT; this method has no way to withdraw a
    // vote.
    rt::Json body = {{"yes", yes}};
    co_await signedCall("PUT", QStringLiteral("/ideas/") + pathSegment(ideaId) + QStringLiteral("/vote"), std::move(body));
}

rt::Task<void> AppController::dropIdea(qint64 ideaId) {
    co_await signedCall("DELETE", QStringLiteral("/ideas/") + pathSegment(ideaId));
}

// ---- recalls and the VIN ----

rt::Task<RecallList> AppController::recalls(std::optional<QString> make, std::optional<QString> model,
                                            std::optional<qint64> year) {
    // A copy of the vehicle, so its id stays usable while the request is awaited, even if the
    // garage changes meanwhile.
    const Vehicle v = needVehicle();
    ApiQuery pairs;
    if (make) pairs.emplace_back(QStringLiteral("make"), *make);
    if (model) pairs.emplace_back(QStringLiteral("model"), *model);
    if (year) pairs.emplace_back(QStringLiteral("year"), QString::number(*year));
    std::optional<ApiQuery> query;
    // With no filter given the query stays unset rather than being an empty list. With just the
    // year 2015 it holds the single pair "year" and "2015".
    if (!pairs.empty()) query = std::move(pairs);
    auto call = signedCall("GET", QStringLiteral("/vehicles/") + pathSegment(v.id) + QStringLiteral("/recalls"),
                           std::nullopt, std::move(query));
    const rt::Json answer = co_await std::move(call);
    co_return RecallList::fromJson(answer);
}

rt::Task<VinFacts> AppController::checkVin(QString vin, bool compare) {
    const Vehicle v = needVehicle();
    // The agreement is sent as true on every call and is not a parameter, so asking the owner is
    // left to the caller.
    rt::Json body = {{"vin", rt::toUtf8(vin)}, {"agree", true}, {"compare", compare}};
    const rt::Json answer = co_await signedCall("POST", QStringLiteral("/vehicles/") + pathSegment(v.id) + QStringLiteral("/vin"), std::move(body));
    co_return VinFacts::fromJson(answer);
}

// ---- papers made by the service ----

rt::Task<QByteArray> AppController::inspectionPdf(rt::Json report) {
    ApiClient* api = api_.get();
    // signedCall yields JSON, so the paper, which arrives as bytes, needs authed with a byte type.
    // The callable holds its own copy of the report.
    auto t = authed<QByteArray>(
        [api, report] { return api->postForBytes(QStringLiteral("/inspections/report.pdf"), report); });
    co_return co_await std::move(t);
}

rt::Task<QByteArray> AppController::salePaper(rt::Json contract) {
    ApiClient* api = api_.get();
    // Follows the same route as inspectionPdf, with the contract copied into the callable.
    auto t = authed<QByteArray>(
        [api, contract] { return api->postForBytes(QStringLiteral("/contracts/sale.pdf"), contract); });
    co_return co_await std::move(t);
}

// ---- the catalog ----

rt::Task<std::optional<QByteArray>> AppController::assetBytes(QString key) {
    // An empty optional from the catalog reaches the caller unchanged, so a missing asset has to
    // be handled there.
    co_return co_await catalog_->assetBytes(std::move(key));
}

bool AppController::isVariantArchived(const Vehicle& vehicle) const {
    // A vehicle without a variant has nothing that could have gone from the catalog.
    if (!vehicle.variantId) return false;
    const CatalogBundle& bundle = catalog_->bundle();
    // Without a positive revision, a variant that is not found proves nothing, so the answer is
    // false.
    if (bundle.revision() <= 0) return false;
    // A missing variant counts as archived just when the catalog also reports its world ready. At
    // revision 5 with the world ready, an absent variant gives true; before it is ready, the same
    // absence gives false.
    return catalog_->worldReady() && !bundle.variant(*vehicle.variantId);
}

}  // namespace mer
