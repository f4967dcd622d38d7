#pragma once
// The parts store as the app reads it: the catalogue document with its
// categories, delivery cities, order statuses and products; the owner's
// orders and part requests; and the cart, as stored and as shown. Every
// reader takes one decoded JSON value and never raises: a field of the wrong
// type reads as absent or takes its default, and a record without its
// identifying fields is rejected. Money is whole Iraqi dinars.
#include "lib/core/base/json_view.h"
#include "lib/core/base/localized_text.h"
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace mer {

// The colour an order status or event has when it names none.
inline constexpr std::uint32_t kShopDefaultColor = 0xFF5B7FFFu;

struct ShopCategory {
    qint64 id = 0;
    LocalizedText names;
    QString icon = QStringLiteral("box");  // an icon key of the store's controls

    // Absent unless the value is an object with a numeric "id".
    static std::optional<ShopCategory> of(JsonView value);
};

struct ShopCity {
    QString key;  // what an order's `city` holds
    LocalizedText names;
};

struct ShopProduct {
    qint64 id = 0;
    qint64 price = 0;
    qint64 available = 0;  // 0 shows as out of stock
    std::optional<qint64> categoryId;
    std::optional<qint64> wasPrice;
    std::optional<qint64> left;
    std::optional<qint64> warrantyDays;
    std::optional<qint64> yearFrom;
    std::optional<qint64> yearTo;
    LocalizedText names;  // never empty
    LocalizedText descriptions;
    LocalizedText fitNotes;
    std::optional<QString> sku;
    std::optional<QString> brand;
    std::optional<QString> origin;  // "genuine", "used", anything else is aftermarket
    QStringList makeIds;            // empty: any make
    QStringList photos;             // the first is the main photo
    bool featured = false;
    // What a search looks in (shopSearchText), folded once when the product
    // is read, not again for every key typed; empty on a product made by hand.
    QString searchText;

    // Absent unless the value is an object with numeric "id" and "price" and
    // at least one non-blank name.
    static std::optional<ShopProduct> of(JsonView value);

    // The whole percentage taken off `wasPrice`, rounded half away from zero;
    // absent unless `wasPrice` is above `price`.
    std::optional<qint64> percentOff() const;
    // No make and no year named.
    bool forAnyCar() const;
    // Whether it fits a car of that catalogue make and model year (both bounds inclusive).
    bool fits(const std::optional<QString>& makeId, std::optional<qint64> year) const;
};

struct OrderStatus {
    qint64 id = 0;
    LocalizedText names;
    QString kind = QStringLiteral("open");  // "open", "done" or "cancelled"
    std::uint32_t color = kShopDefaultColor;
    qint64 sort = 0;  // place in the progress track, smaller first

    // Never rejects: a value that is not an object gives the defaults.
    static OrderStatus of(JsonView value);
    // The colour rule: the value's text with every "#" removed, prefixed with
    // "FF", read as a hexadecimal number ("#2FA46F" gives 0xFF2FA46F); the
    // default colour when absent or unreadable.
    static std::uint32_t colorOf(JsonView value);
};

struct OrderLine {
    LocalizedText names;
    qint64 price = 0;  // unit price
    qint64 qty = 1;
    std::optional<qint64> requestId;  // set when the line buys a part request
    std::optional<qint64> productId;  // the product the line buys, when the answer names it
    std::optional<QString> photo;

    static OrderLine of(JsonView value);
};

struct OrderEvent {
    LocalizedText names;
    std::uint32_t color = kShopDefaultColor;
    std::optional<QString> note;
    std::optional<rt::Instant> at;

    static OrderEvent of(JsonView value);
};

struct ShopOrder {
    QString number;  // what the owner quotes; used in the cancel path
    OrderStatus status;
    bool mayCancel = false;
    qint64 itemsTotal = 0;
    qint64 delivery = 0;
    qint64 discount = 0;
    qint64 total = 0;  // cash to pay on delivery
    std::optional<QString> vehicleName;
    std::optional<QString> name;
    std::optional<QString> phone;
    std::optional<QString> city;
    std::optional<QString> area;
    std::optional<QString> address;
    std::optional<rt::Instant> placedAt;
    std::vector<OrderLine> items;
    std::vector<OrderEvent> events;  // the order's history, as the answer lists it

    // Absent unless the value is an object whose "number" is a non-blank text.
    static std::optional<ShopOrder> of(JsonView value);
};

struct PartRequest {
    qint64 id = 0;
    QString what;  // as the owner typed it
    qint64 qty = 1;
    QString status = QStringLiteral("new");  // "new", "priced", "none", "ordered", "cancelled"
    std::optional<QString> vehicleName;
    std::optional<QString> origin;
    std::optional<QString> answer;
    std::optional<QString> orderNumber;
    std::optional<qint64> price;  // unit price offered
    std::optional<qint64> days;   // delivery time
    std::optional<rt::Instant> askedAt;

    // Absent unless the value is an object with a numeric "id" and a non-blank "what".
    static std::optional<PartRequest> of(JsonView value);
    // The store offers it at a price: it can go into the cart.
    bool buyable() const;
};

// One stored cart line: a product line ("p") or a request line ("r").
struct CartLine {
    std::optional<qint64> productId;
    std::optional<qint64> requestId;
    qint64 qty = 0;

    // Absent unless the value is an object with a numeric "q" and a numeric "p" or "r".
    static std::optional<CartLine> of(JsonView value);
    // {"p"?, "r"?, "q"}: "p" and "r" only when present.
    rt::Json toJson() const;
    bool operator==(const CartLine&) const = default;
};

// One cart line resolved against the catalogue and the owner's requests.
struct CartItem {
    std::optional<ShopProduct> product;
    std::optional<PartRequest> request;
    qint64 qty = 0;
    qint64 max = 0;  // the product's stock, or the request's own quantity

    // The unit price of the line.
    qint64 unitPrice() const;
};

// The catalogue document.
struct Shop {
    bool open = false;
    bool requests = false;
    qint64 defaultDelivery = 0;
    qint64 freeOver = 0;  // 0: never free
    qint64 minOrder = 0;
    // Fee per city key; an absent fee means no delivery to that city.
    std::map<QString, std::optional<qint64>> delivery;
    std::optional<QString> phone;
    std::optional<QString> whatsapp;
    LocalizedText notice;
    std::vector<ShopCity> cities;
    std::vector<ShopCategory> categories;
    std::vector<OrderStatus> statuses;
    std::vector<ShopProduct> products;

    // Never rejects: a value that is not an object gives the empty closed store.
    static Shop of(JsonView value);

    // The first product with that id.
    std::optional<ShopProduct> product(qint64 id) const;
    // The icon key of a category ("box" for none or one the catalogue lacks),
    // and of a product by its id (its category's): every list shows a
    // product with the same icon.
    QString categoryIcon(std::optional<qint64> categoryId) const;
    QString productIcon(std::optional<qint64> productId) const;
    // The delivery fee to a city for a goods total; absent when there is no
    // city or the store does not deliver there.
    std::optional<qint64> deliveryTo(const std::optional<QString>& city, qint64 goods) const;
};

}  // namespace mer
