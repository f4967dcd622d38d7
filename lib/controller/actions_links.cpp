// The owner's links to registered workshops, the repairs running there, the
// workshops' bills, and repair cases (owner side under /me/cases, workshop
// side under /shop/cases). Online only: every failure reaches the screen.
#include "lib/controller/app_controller.h"
#include "lib/core/desk/offline/offline.h"
#include "lib/core/base/json_read.h"

#include "runtime/json.h"

#include <utility>

namespace mer {

namespace {

// A status outside these five, including one this code does not know, counts as not active, and
// shopRepairs then leaves the repair out of activeRepairs_.
bool isActiveRepair(const QString& status) {
    return status == u"waiting" || status == u"inspecting" || status == u"approval" || status == u"working" ||
           status == u"ready";
}

// "/me/cases" or "/shop/cases".
QString linkCasesRoot(bool shopSide) { return shopSide ? QStringLiteral("/shop/cases") : QStringLiteral("/me/cases"); }

// An action path of the case screens ("messages", "offers/12", ...), each
// part encoded as a path segment.
QString caseActionPath(const QString& action) {
    // Splitting comes first so that the slashes stay separators while the parts are encoded:
    // "offers/12" becomes "/offers/12". The result starts with a slash and can be appended
    // straight to a case path. An empty action still yields one empty part, and so a trailing
    // slash.
    QString out;
    for (const QString& part : action.split(u'/')) out += u'/' + pathSegment(part);
    return out;
}

// An optional id lets callers compare who is signed in before and after a request; signed out on
// both occasions compares equal.
std::optional<QString> linkUserIdOf(const std::optional<UserInfo>& user) {
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

}  // namespace

// The request is handed to authed as a callable rather than as a started call, so authed decides
// when it runs. The callable holds its own copies of the method, path, body and query.
rt::Task<rt::Json> AppController::signedCall(QByteArray method, QString path, std::optional<rt::Json> body,
                                             std::optional<ApiQuery> query) {
    ApiClient* api = api_.get();
    auto t = authed<rt::Json>([api, method, path, body, query] { return api->call(method, path, body, query); });
    co_return co_await std::move(t);
}

// The workshop counterpart of signedCall: the same authed wrapper, but the request goes through
// deskSend with the desk sync object instead of straight to the API client.
rt::Task<rt::Json> AppController::shopCall(DeskCall call, std::optional<ApiQuery> query) {
    ApiClient* api = api_.get();
    DeskSync* desk = desk_.get();
    auto request = [api, desk, call, query] { return deskSend(*api, *desk, RunContext{}, call, query); };
    co_return co_await authed<rt::Json>(std::move(request));
}

// The userId must be the one read before the request was sent. If another user is signed in by the
// time the answer arrives, the shops are still returned but not kept, so one account's shops do
// not show under another.
rt::Task<MyShops> AppController::keepShops(rt::Json answer, std::optional<QString> userId) {
    MyShops shops = MyShops::of(answer);
    if (linkUserIdOf(user()) == userId) {
        myShops_ = shops;
        notifyAreas({AppArea::shop});
    }
    co_return shops;
}

rt::Task<std::vector<ShopRepair>> AppController::shopRepairs() {
    co_await rt::ownedBy(live_.token());
    // Remembered before the request, because the signed-in user can change while the answer is
    // awaited.
    const std::optional<QString> userId = linkUserIdOf(user());
    const rt::Json answer = co_await signedCall("GET", QStringLiteral("/me/repairs"));
    std::vector<ShopRepair> all = jList(jField(answer, "data"), [](const rt::Json& item) { return ShopRepair::of(item); });
    // After a change of user the caller still gets its answer, but activeRepairs_ stays untouched
    // and no one is notified.
    if (linkUserIdOf(user()) != userId) co_return all;
    std::vector<ShopRepair> active;
    for (const ShopRepair& r : all)
        if (isActiveRepair(r.status)) active.push_back(r);
    // Sizes are compared first, which keeps the index into activeRepairs_ in range. The lists are
    // then compared by position, so the same repairs in another order count as a change.
    bool unchanged = active.size() == activeRepairs_.size();
    for (std::size_t i = 0; unchanged && i < active.size(); ++i) {
        const ShopRepair& a = active[i];
        const ShopRepair& b = activeRepairs_[i];
        // A difference in a field other than these three is stored below but does not notify the
        // listeners.
        unchanged = a.bill == b.bill && a.status == b.status && a.asked == b.asked;
    }
    // Must follow the comparison, which needs the old list and the new one side by side. The new
    // list is stored even when nothing compared differs, so that its other fields are current.
    activeRepairs_ = std::move(active);
    if (!unchanged) notifyListeners();
    co_return all;
}

rt::Task<std::vector<ShopCase>> AppController::shopCases(bool shopSide, bool all) {
    std::optional<ApiQuery> query;
    // Without all, the query stays unset and no "show" parameter is sent.
    if (all) query = ApiQuery{{QStringLiteral("show"), QStringLiteral("all")}};
    // The side decides both the path and the route: the workshop's request goes through the desk,
    // the owner's through signedCall.
    auto call = shopSide ? shopCall({.method = "GET", .path = linkCasesRoot(true)}, std::move(query))
                         : signedCall("GET", linkCasesRoot(false), std::nullopt, std::move(query));
    const rt::Json answer = co_await std::move(call);
    co_return jList(jField(answer, "data"), [](const rt::Json& item) { return ShopCase::of(item); });
}

rt::Task<ShopCase> AppController::shopCase(qint64 caseId, bool shopSide) {
    const QString path = linkCasesRoot(shopSide) + u'/' + pathSegment(caseId);
    auto call = shopSide ? shopCall({.method = "GET", .path = path}) : signedCall("GET", path);
    const rt::Json answer = co_await std::move(call);
    co_return ShopCase::of(answer);
}

rt::Task<ShopCase> AppController::caseDo(qint64 caseId, QString action, rt::Json body, bool shopSide) {
    // For case 12 and action "offers/3" on the owner's side this gives "/me/cases/12/offers/3".
    const QString path = linkCasesRoot(shopSide) + u'/' + pathSegment(caseId) + caseActionPath(action);
    auto call = shopSide ? shopCall({.method = "POST", .path = path, .body = std::move(body)})
                         : signedCall("POST", path, std::move(body));
    const rt::Json answer = co_await std::move(call);
    // The answer itself is read as the case, unlike the list in shopCases, which sits under
    // "data".
    co_return ShopCase::of(answer);
}

rt::Task<ShopCase> AppController::askShop(qint64 linkId, QString text, QStringList codes,
                                          std::optional<QString> vehicleId) {
    co_await rt::ownedBy(live_.token());
    // The request below names the vehicle by id, so its upload comes first. If the upload fails
    // with an exception, no case is opened.
    if (vehicleId) {
        co_await ensureUploaded(*vehicleId);
    }
    rt::Json body = {{"linkId", linkId}, {"text", rt::toUtf8(text)}};
    if (vehicleId) body["vehicleId"] = rt::fromQString(*vehicleId);
    // Both "vehicleId" and "codes" are left out of the body when there is nothing to send, rather
    // than sent as null or an empty list.
    if (!codes.isEmpty()) {
        rt::Json list = rt::Json::array();
        for (const QString& c : codes) list.push_back(rt::toUtf8(c));
        body["codes"] = list;
    }
    const rt::Json answer = co_await signedCall("POST", QStringLiteral("/me/cases"), std::move(body));
    co_return ShopCase::of(answer);
}

rt::Task<AppController::ShopInvite> AppController::shopInvite(QString token) {
    const rt::Json answer = co_await signedCall("GET", QStringLiteral("/shop-invites/") + pathSegment(token));
    ShopInvite out;
    if (auto card = jText(answer, "card")) out.card = *card;
    // An answer whose "cars" is not an array leaves the list of cars empty instead of failing.
    if (const rt::Json& cars = jField(answer, "cars"); cars.is_array())
        for (const rt::Json& car : cars) out.cars << jTextOrJson(car);
    // A missing "shop" is passed on as JSON null, so Garage::of is called either way.
    const auto shop = answer.find("shop");
    out.shop = Garage::of(shop != answer.end() ? *shop : rt::Json(nullptr));
    co_return out;
}

rt::Task<void> AppController::acceptShopInvite(QString token, bool faults, bool records) {
    co_await rt::ownedBy(live_.token());
    {
        rt::Json body = {{"faults", faults}, {"records", records}};
        co_await signedCall("POST", QStringLiteral("/shop-invites/") + pathSegment(token), std::move(body));
    }
    {
        // Runs after the invite is accepted, so that the reloaded list can contain the new link.
        // The sync below starts once both calls have succeeded.
        co_await loadMyShops();
    }
    startSync();
}

rt::Task<void> AppController::leaveShop(qint64 linkId) {
    co_await rt::ownedBy(live_.token());
    {
        co_await signedCall("DELETE", QStringLiteral("/me/shops/") + pathSegment(linkId));
    }
    // The list is fetched again rather than edited here, so what is shown follows the server's
    // answer.
    co_await loadMyShops();
}

rt::Task<void> AppController::changeShop(qint64 linkId, std::optional<bool> faults, std::optional<bool> records) {
    co_await rt::ownedBy(live_.token());
    {
        // Sends just the settings that were given: faults = false goes out as false, while an
        // unset value is left out. With neither given the body is an empty object, not null.
        rt::Json body = rt::Json::object();
        if (faults) body["faults"] = *faults;
        if (records) body["records"] = *records;
        co_await signedCall("PUT", QStringLiteral("/me/shops/") + pathSegment(linkId), std::move(body));
    }
    co_await loadMyShops();
}

rt::Task<qint64> AppController::matchShopCar(qint64 linkId, qint64 carId, std::optional<QString> vehicleId) {
    co_await rt::ownedBy(live_.token());
    if (vehicleId) {
        co_await ensureUploaded(*vehicleId);
    }
    rt::Json answer;
    {
        // Unlike in askShop, a missing vehicle is sent as an explicit null, so the key is present
        // in the body either way.
        rt::Json body = {{"vehicleId", vehicleId ? rt::fromQString(*vehicleId) : rt::Json(nullptr)}};
        auto call = signedCall("PUT",
                               QStringLiteral("/me/shops/") + pathSegment(linkId) + QStringLiteral("/cars/") +
                                   pathSegment(carId),
                               std::move(body));
        answer = co_await std::move(call);
    }
    {
        co_await loadMyShops();
    }
    // A missing or non-integer "added" counts as 0, and then no sync is started. With 3 added, the
    // sync starts and 3 is returned.
    const qint64 added = jExactInt(answer, "added").value_or(0);
    if (added > 0) startSync();
    co_return added;
}

rt::Task<void> AppController::keepShopBill(QString token, QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    {
        co_await signedCall("POST", QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/bills/") + pathSegment(token));
    }
    // Awaited, unlike startSync elsewhere, so the caller resumes after the sync has run and not
    // merely after the bill was posted.
    co_await syncAll();
}

rt::Task<ShopBill> AppController::shopBill(QString token) {
    const rt::Json answer = co_await signedCall("GET", QStringLiteral("/bills/") + pathSegment(token));
    co_return ShopBill::fromJson(answer);
}

rt::Task<MyShops> AppController::saveShopProfile(rt::Json profile) {
    co_await rt::ownedBy(live_.token());
    // Read before the PUT, so that keepShops can tell whether the same user is still signed in
    // when the answer comes. The answer already carries the shops, so no separate reload follows.
    const std::optional<QString> userId = linkUserIdOf(user());
    const rt::Json answer = co_await signedCall("PUT", QStringLiteral("/me/shops"), std::move(profile));
    co_return co_await keepShops(answer, userId);
}

}  // namespace mer
