#pragma once
// The store's one service object: the catalogue, the owner's orders and part
// requests, and the cart, all kept in the key-value store; every server call
// of the store goes through it. It has no listeners of its own: every change
// it announces goes through the `notify` function it was given.
#include "lib/core/base/uuid.h"
#include "lib/core/service/authed_run.h"
#include "lib/core/store/shop_records.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

// The checkout contact: "name", "phone", "phone2", "city", "area", "address", "note".
using ShopContact = std::map<QString, QString>;

class ShopRepo {
public:
    // One service call, made anew each time it is run.
    using Call = std::function<rt::Task<rt::Json>()>;
    // Calls run signed in through the runner given (the controller's
    // authenticated wrapper; directRun() runs them as they are).

    static constexpr const char* kShopJson = "shop.json";
    static constexpr const char* kShopEtag = "shop.etag";
    static constexpr const char* kOrders = "shop.orders";
    static constexpr const char* kAsked = "shop.asked";
    static constexpr const char* kCart = "shop.cart";
    static constexpr const char* kContact = "shop.contact";
    static constexpr const char* kTry = "shop.try";

    // `api` and `kv` must outlive the repository; the runner must be given
    // (an empty one is refused). `newKey` makes the idempotency keys (random
    // version-4 UUIDs by default).
    ShopRepo(ApiClient& api, KvStore& kv, AuthedRun authed, std::function<void()> notify = {},
             std::function<QString()> newKey = &newUuid);
    ShopRepo(const ShopRepo&) = delete;
    ShopRepo& operator=(const ShopRepo&) = delete;

    // ---- state ----
    const Shop& shop() const { return shop_; }
    const std::vector<ShopOrder>& orders() const { return orders_; }
    const std::vector<PartRequest>& asked() const { return asked_; }
    // The stored cart lines, read afresh on every use.
    std::vector<CartLine> cart() const;
    // The cart resolved against the catalogue and the buyable requests.
    std::vector<CartItem> items() const;
    // Price × quantity of the items whose quantity is within 1 … max.
    qint64 goods() const;
    // Units of all items (a line above its stock counts in full).
    qint64 cartCount() const;
    // The stored quantity of a product, also of one that left the catalogue.
    qint64 qtyOf(qint64 productId) const;
    std::vector<ShopOrder> openOrders() const;
    // The contact of the last checkout.
    ShopContact contact() const;

    // ---- operations ----
    // Reads the stored catalogue, orders and requests. No notification.
    void load();
    // Refreshes the catalogue with its ETag. Service and network failures
    // change nothing and reach nobody (404 closes the store in memory).
    rt::Task<void> refresh();
    // Refreshes the owner's orders and part requests; service and network
    // failures change nothing and reach nobody.
    rt::Task<void> refreshMine();
    rt::Task<void> setQty(qint64 productId, qint64 qty);
    rt::Task<void> removeLine(CartItem item);
    rt::Task<void> clearCart();
    rt::Task<void> addRequest(PartRequest request);
    // Places the cart as an order and gives it. The attempt keeps one
    // idempotency key until the service has either taken the order or
    // refused it outright, so repeating after a lost answer cannot place a
    // second order.
    rt::Task<ShopOrder> place(qint64 delivery, ShopContact contact, std::optional<QString> vehicleId);
    // Trims the cart to the catalogue's stock and the buyable requests;
    // answers whether it changed the cart.
    rt::Task<bool> settle();
    rt::Task<void> cancel(ShopOrder order);
    rt::Task<void> ask(QString what, qint64 qty, std::optional<QString> note, std::optional<QString> vehicleId,
                       std::optional<QByteArray> photo);
    rt::Task<void> cancelRequest(PartRequest request);
    // Sign-out: the owner's orders, requests, cart, contact and order attempt
    // go; the catalogue stays. No notification.
    rt::Task<void> forget();

    // Whether a refusal of an order is definite: a 4xx other than 429.
    // Anything else (5xx, 429, no answer) may have been taken.
    static bool definiteRefusal(int status);

private:
    rt::Task<rt::Json> authed(Call call);
    rt::Task<void> keep(rt::Json orders, rt::Json requests);
    rt::Task<void> setCart(std::vector<CartLine> lines);
    void announce();

    ApiClient* api_;
    KvStore* kv_;
    AuthedRun authed_;
    std::function<void()> notify_;
    std::function<QString()> newKey_;
    Shop shop_;
    std::vector<ShopOrder> orders_;
    std::vector<PartRequest> asked_;
    rt::Liveness live_;
};

}  // namespace mer
