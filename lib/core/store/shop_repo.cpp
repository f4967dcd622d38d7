/*
 * Keeps the parts store on the device: the catalogue, the owner's orders and part requests, and a
 * cart held as stored lines. load fills the in-memory copies from the key-value store. refresh and
 * refreshMine replace them from the service, write them back and call the notify hook. The cart
 * has no in-memory copy: each read parses the stored lines and, for display and totals, resolves
 * them against the catalogue and requests now in memory. place ties these together: it saves the
 * contact, records an attempt with an idempotency key, posts the order, then clears the cart or,
 * when the store has changed, reloads and trims it.
 */
#include "lib/core/store/shop_repo.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/base/uuid.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace shop_repo_impl {

// Both paths serve for reading the list and posting to it, and as the prefix of the cancel paths,
// as in "/me/orders/" + number + "/cancel".
const QString kShopOrdersPath = u"/me/orders"_s;
const QString kShopRequestsPath = u"/me/part-requests"_s;

QString shopKey(const char* k) { return QString::fromLatin1(k); }

// The "data" list of a reply; absent gives an empty list; a value that is
// not a list is a malformed answer.
rt::Json shopDataList(const rt::Json& reply) {
    // A missing or null "data" counts as an empty list, so refreshMine then stores an empty list
    // over the kept one. Any other non-list throws, which refreshMine catches to keep what it has.
    const rt::Json& data = jField(reply, "data");
    if (data.is_null()) return rt::Json::array();
    if (!data.is_array()) throw FormatError("\"data\" is not a list");
    return data;
}

// A contact entry as text, or null when the contact lacks it.
rt::Json shopContactText(const ShopContact& c, const QString& k) {
    // An entry that is present but blank is sent as it stands. shopContactOptional differs in
    // turning a blank entry into null.
    const auto it = c.find(k);
    return it == c.end() ? rt::Json() : rt::fromQString(it->second);
}

// A contact entry when it is a non-blank text, else null.
rt::Json shopContactOptional(const ShopContact& c, const QString& k) {
    // Blankness is tested on the trimmed text, but the text goes out untrimmed: "  " gives null,
    // while " 12 " is sent with its spaces.
    const auto it = c.find(k);
    return it == c.end() || it->second.trimmed().isEmpty() ? rt::Json() : rt::fromQString(it->second);
}

rt::Json shopOptionalText(const std::optional<QString>& v) { return v ? rt::fromQString(*v) : rt::Json(); }

}  // namespace shop_repo_impl

using namespace shop_repo_impl;

// Only the addresses of api and kv are kept, so both must outlive this object. notify may be
// empty, as announce tests it; an empty newKey is refused here because place and ask call it
// without a test.
ShopRepo::ShopRepo(ApiClient& api, KvStore& kv, AuthedRun authed, std::function<void()> notify,
                   std::function<QString()> newKey)
    : api_(&api),
      kv_(&kv),
      authed_(requiredRun(std::move(authed))),
      notify_(std::move(notify)),
      newKey_(std::move(newKey)) {
    if (!newKey_) throw std::invalid_argument("the shop needs its maker of idempotency keys");
}

// Tells whether a failed order surely was not taken, so that its attempt record can go. 422 gives
// true; 429 and 503 give false, and the key stays for a repeat.
bool ShopRepo::definiteRefusal(int status) { return status >= 400 && status <= 499 && status != 429; }

void ShopRepo::announce() {
    if (notify_) notify_();
}

// Takes a callable rather than a started request, so the wrapper can run it a second time. For
// that reason the calls passed in capture their data by value.
rt::Task<rt::Json> ShopRepo::authed(Call call) {
    co_return co_await runAuthedFor<rt::Json>(authed_, std::move(call));
}

// ---- reading ----

void ShopRepo::load() {
    // An absent stored value becomes JSON null, which Shop::of reads as the empty closed store.
    // Nothing here calls announce.
    shop_ = Shop::of(kv_->getJson(shopKey(kShopJson)).value_or(rt::Json()));
    const rt::Json orders = kv_->getJson(shopKey(kOrders)).value_or(rt::Json());
    const rt::Json asked = kv_->getJson(shopKey(kAsked)).value_or(rt::Json());
    orders_.clear();
    asked_.clear();
    // Each stored element is read on its own: one that the record reader rejects is skipped and
    // the others are kept.
    if (orders.is_array())
        for (const rt::Json& e : orders)
            if (auto o = ShopOrder::of(e)) orders_.push_back(std::move(*o));
    if (asked.is_array())
        for (const rt::Json& e : asked)
            if (auto r = PartRequest::of(e)) asked_.push_back(std::move(*r));
}

// Parses the stored value on each call, so a change made through setCart is seen at once. A
// missing or non-list value gives an empty cart, and malformed lines are skipped.
std::vector<CartLine> ShopRepo::cart() const {
    std::vector<CartLine> out;
    const std::optional<rt::Json> stored = kv_->getJson(shopKey(kCart));
    if (!stored || !stored->is_array()) return out;
    for (const rt::Json& e : *stored)
        if (auto line = CartLine::of(e)) out.push_back(*line);
    return out;
}

// Joins the stored lines with shop_ and asked_. A line whose product is gone, or whose request is
// no longer buyable, is left out of the result but stays stored until settle or another cart write
// drops it.
std::vector<CartItem> ShopRepo::items() const {
    std::vector<CartItem> out;
    for (const CartLine& line : cart()) {
        if (line.productId) {
            auto product = shop_.product(*line.productId);
            if (!product) continue;
            CartItem item;
            item.qty = line.qty;
            // The quantity is not cut to the stock here, so qty may exceed max. goods and place
            // both skip such a line, and settle is what lowers it.
            item.max = product->available;
            item.product = std::move(product);
            out.push_back(std::move(item));
            continue;
        }
        const auto it = std::find_if(asked_.begin(), asked_.end(), [&](const PartRequest& r) {
            return line.requestId && r.id == *line.requestId && r.buyable();
        });
        if (it == asked_.end()) continue;
        CartItem item;
        item.request = *it;
        // A request is bought whole: its own quantity replaces the one stored in the line, so qty
        // equals max.
        item.qty = it->qty;
        item.max = it->qty;
        out.push_back(std::move(item));
    }
    return out;
}

qint64 ShopRepo::goods() const {
    qint64 sum = 0;
    // Uses the same test as place, so the sum matches the lines sent. With prices of 5000 and
    // 2000, quantities 2 and 5 and stocks 4 and 3, the second line is skipped entirely and the sum
    // is 10000.
    for (const CartItem& i : items())
        if (i.qty >= 1 && i.qty <= i.max) sum += i.unitPrice() * i.qty;
    return sum;
}

// Counts resolved lines even when their quantity is above max, so this number can cover lines that
// goods leaves out.
qint64 ShopRepo::cartCount() const {
    qint64 sum = 0;
    for (const CartItem& i : items()) sum += i.qty;
    return sum;
}

// Reads the stored quantity without looking at the catalogue, so it also answers for a product
// that items leaves out.
qint64 ShopRepo::qtyOf(qint64 productId) const {
    for (const CartLine& line : cart())
        if (line.productId && *line.productId == productId) return line.qty;
    return 0;
}

std::vector<ShopOrder> ShopRepo::openOrders() const {
    std::vector<ShopOrder> out;
    for (const ShopOrder& o : orders_)
        if (o.status.kind == u"open") out.push_back(o);
    return out;
}

ShopContact ShopRepo::contact() const {
    ShopContact out;
    const std::optional<rt::Json> stored = kv_->getJson(shopKey(kContact));
    if (!stored || !stored->is_object()) return out;
    // Entries whose value is not a text are dropped, so the result may hold fewer keys than the
    // stored object.
    for (auto it = stored->begin(); it != stored->end(); ++it)
        if (auto v = jStr(it.value())) out[rt::toQString(it.key())] = *v;
    return out;
}

// ---- the catalogue and the owner's lists ----

rt::Task<void> ShopRepo::refresh() {
    co_await rt::ownedBy(live_.token());
    const std::optional<QString> etag = kv_->getString(shopKey(kShopEtag));
    std::optional<ApiClient::PublicText> answer;
    try {
        answer = co_await api_->publicGet(u"/store"_s, etag);
    } catch (const ApiException& e) {
        if (e.status() == 404) shop_ = Shop();  // closed until the next start or refresh
        co_return;
    } catch (const NetworkException&) {
        co_return;
    } catch (const FormatError&) {
        co_return;
    }
    if (!answer) co_return;  // 304: nothing new
    const std::optional<rt::Json> doc = rt::tryParseJson(answer->body);
    // Leaving here also leaves the stored tag alone, so the next refresh does not name a body that
    // was never kept.
    if (!doc) co_return;  // not JSON: keep what we have
    shop_ = Shop::of(*doc);
    // The body is stored as received, not as parsed records, and load runs it through Shop::of
    // again. Body and tag go into one setAll call.
    KvEntries entries;
    entries.emplace_back(shopKey(kShopJson), answer->body);
    if (answer->etag) entries.emplace_back(shopKey(kShopEtag), *answer->etag);
    co_await kv_->setAll(std::move(entries));
    announce();
}

// Fetches orders, then part requests, and hands them to keep only when both arrived and both are
// lists. If the second fails, the first is discarded too, so the two kept lists come from the same
// round. The failures caught here are not reported to the caller, which lets place and cancel go
// on after them.
rt::Task<void> ShopRepo::refreshMine() {
    co_await rt::ownedBy(live_.token());
    ApiClient* api = api_;
    rt::Json orders;
    rt::Json requests;
    try {
        auto first = authed([api] { return api->call("GET", kShopOrdersPath); });
        const rt::Json a = co_await std::move(first);
        auto second = authed([api] { return api->call("GET", kShopRequestsPath); });
        const rt::Json b = co_await std::move(second);
        orders = shopDataList(a);
        requests = shopDataList(b);
    } catch (const ApiException&) {
        co_return;
    } catch (const NetworkException&) {
        co_return;
    } catch (const FormatError&) {
        co_return;  // a malformed list must not wipe the kept one
    }
    co_await keep(std::move(orders), std::move(requests));
}

// Memory gets the parsed records while the store gets the raw lists, including elements the
// readers rejected; load filters those again. The new vectors are built in full before they
// replace the old ones.
rt::Task<void> ShopRepo::keep(rt::Json orders, rt::Json requests) {
    co_await rt::ownedBy(live_.token());
    std::vector<ShopOrder> o;
    std::vector<PartRequest> r;
    for (const rt::Json& e : orders)
        if (auto x = ShopOrder::of(e)) o.push_back(std::move(*x));
    for (const rt::Json& e : requests)
        if (auto x = PartRequest::of(e)) r.push_back(std::move(*x));
    orders_ = std::move(o);
    asked_ = std::move(r);
    KvEntries entries;
    entries.emplace_back(shopKey(kOrders), rt::dumpJsonText(orders));
    entries.emplace_back(shopKey(kAsked), rt::dumpJsonText(requests));
    co_await kv_->setAll(std::move(entries));
    announce();
}

// ---- the cart ----

rt::Task<void> ShopRepo::setCart(std::vector<CartLine> lines) {
    co_await rt::ownedBy(live_.token());
    rt::Json list = rt::Json::array();
    for (const CartLine& l : lines) list.push_back(l.toJson());
    co_await kv_->setJson(shopKey(kCart), list);
    announce();
}

rt::Task<void> ShopRepo::setQty(qint64 productId, qint64 qty) {
    const std::optional<ShopProduct> product = shop_.product(productId);
    const qint64 max = product ? product->available : 0;
    // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
    // its bounds cross. With 3 in stock, asking for 5 gives 3 and asking for -1 gives 0; an
    // unknown product gives 0, which removes its line.
    const qint64 q = std::clamp<qint64>(qty, 0, std::max<qint64>(max, 0));
    std::vector<CartLine> next;
    bool had = false;
    for (const CartLine& line : cart()) {
        if (line.productId && *line.productId == productId) {
            had = true;
            // The new quantity takes the place of the old line, so the cart keeps its order. Only
            // a product not yet in the cart is appended.
            if (q > 0) next.push_back(CartLine{productId, std::nullopt, q});
            continue;
        }
        next.push_back(line);
    }
    if (!had && q > 0) next.push_back(CartLine{productId, std::nullopt, q});
    auto write = setCart(std::move(next));
    co_await std::move(write);
}

rt::Task<void> ShopRepo::removeLine(CartItem item) {
    std::vector<CartLine> next;
    for (const CartLine& line : cart()) {
        // Matches by id on the kind of line the item resolved to, so a product and a request with
        // the same number are not confused. Lines that items leaves out are copied over unchanged.
        const bool drop = item.product ? (line.productId && *line.productId == item.product->id)
                                       : (item.request && line.requestId && *line.requestId == item.request->id);
        if (!drop) next.push_back(line);
    }
    auto write = setCart(std::move(next));
    co_await std::move(write);
}

rt::Task<void> ShopRepo::clearCart() {
    auto write = setCart({});
    co_await std::move(write);
}

// An earlier line for the same request is dropped first, so adding it twice leaves one line, at
// the end of the cart. Whether the request is buyable is not tested here; items tests that on each
// read.
rt::Task<void> ShopRepo::addRequest(PartRequest request) {
    std::vector<CartLine> next;
    for (const CartLine& line : cart())
        if (!(line.requestId && *line.requestId == request.id)) next.push_back(line);
    next.push_back(CartLine{std::nullopt, request.id, request.qty});
    co_await setCart(std::move(next));
}

// Brings the stored cart into line with the current catalogue and requests, and returns whether
// anything changed. shop_ and asked_ must be up to date first, which is why place refreshes both
// before calling it.
rt::Task<bool> ShopRepo::settle() {
    bool changed = false;
    std::vector<CartLine> next;
    for (const CartLine& line : cart()) {
        if (!line.requestId) {
            const auto product = line.productId ? shop_.product(*line.productId) : std::nullopt;
            const qint64 available = product ? product->available : 0;
            // A line of 5 with 2 in stock becomes 2; with none in stock, or with the product gone
            // from the catalogue, it is dropped.
            if (available < line.qty) {
                changed = true;
                if (available > 0) next.push_back(CartLine{line.productId, std::nullopt, available});
            } else {
                next.push_back(line);
            }
            continue;
        }
        const bool buyable = std::any_of(asked_.begin(), asked_.end(), [&](const PartRequest& r) {
            return r.id == *line.requestId && r.buyable();
        });
        if (buyable)
            next.push_back(line);
        else
            changed = true;
    }
    // An unchanged cart is not written, so listeners are not called for nothing.
    if (changed) {
        co_await setCart(std::move(next));
    }
    co_return changed;
}

// ---- orders and requests ----

rt::Task<ShopOrder> ShopRepo::place(qint64 delivery, ShopContact contact, std::optional<QString> vehicleId) {
    // The token is tested after each wait before any member is used again. Unlike the methods that
    // await ownedBy, this one still owes its caller an order or an exception, so it checks by
    // hand.
    const rt::LiveToken alive = live_.token();
    // Taken before the first wait, so the order is built from the cart as it stood at the call,
    // even if the cart changes during the writes below.
    const std::vector<CartItem> lines = items();

    rt::Json stored = rt::Json::object();
    for (const auto& [k, v] : contact) stored[rt::toUtf8(k)] = rt::fromQString(v);
    // Saved before sending, so what the owner typed is kept even when the order fails.
    co_await kv_->setJson(shopKey(kContact), stored);
    if (!alive) throw NetworkException(u"cancelled"_s);

    rt::Json body = rt::Json::object();
    rt::Json list = rt::Json::array();
    for (const CartItem& i : lines) {
        // Only the lines the goods total counts are ordered, so the total the
        // owner confirmed is the total of what is sent.
        if (i.qty < 1 || i.qty > i.max) continue;
        rt::Json line = rt::Json::object();
        if (i.product)
            line["productId"] = i.product->id;
        else
            line["requestId"] = i.request ? i.request->id : 0;
        line["qty"] = i.qty;
        line["price"] = i.unitPrice();
        list.push_back(std::move(line));
    }
    body["items"] = std::move(list);
    body["delivery"] = delivery;
    body["name"] = shopContactText(contact, u"name"_s);
    body["phone"] = shopContactText(contact, u"phone"_s);
    body["phone2"] = shopContactOptional(contact, u"phone2"_s);
    body["city"] = shopContactText(contact, u"city"_s);
    body["area"] = shopContactOptional(contact, u"area"_s);
    body["address"] = shopContactText(contact, u"address"_s);
    body["note"] = shopContactOptional(contact, u"note"_s);
    body["vehicleId"] = shopOptionalText(vehicleId);
    // This text is the identity of the attempt, so the idempotency key must stay out of body and
    // is added only to sent. After a time-out, the same cart and contact give the same text and
    // reuse the key; changing a quantity from 1 to 2 gives another text and a new key.
    const QString text = rt::dumpJsonText(body);

    // The same order content reuses the shopKey of the attempt in flight.
    QString idempotencyKey;
    const std::optional<rt::Json> attempt = kv_->getJson(shopKey(kTry));
    if (attempt && jText(*attempt, "of") == text) {
        if (auto k = jNonBlank(jField(*attempt, "key"))) idempotencyKey = *k;
    }
    if (idempotencyKey.isEmpty()) idempotencyKey = newKey_();
    rt::Json tryRecord = rt::Json::object();
    tryRecord["of"] = rt::fromQString(text);
    tryRecord["key"] = rt::fromQString(idempotencyKey);
    // The record must be stored before the post: if the app stops while the answer is under way,
    // the next identical order still finds its key.
    co_await kv_->setJson(shopKey(kTry), tryRecord);
    if (!alive) throw NetworkException(u"cancelled"_s);

    rt::Json sent = rt::Json::object();
    sent["key"] = rt::fromQString(idempotencyKey);
    for (auto it = body.begin(); it != body.end(); ++it) sent[it.key()] = it.value();

    ApiClient* api = api_;
    std::optional<ShopOrder> order;
    // C++ does not allow co_await inside a catch handler, so the refusal is carried out of it and
    // the cleanup runs below.
    std::optional<ApiException> refused;
    try {
        // The wrapper's one repeat runs this same call, so it sends the same shopKey.
        auto post = authed([api, sent] { return api->call("POST", kShopOrdersPath, sent); });
        const rt::Json answer = co_await std::move(post);
        order = ShopOrder::of(answer);
    } catch (const ApiException& e) {
        refused = e;
    }
    // Any other failure (no answer, a time-out) leaves the attempt and its shopKey in place.
    if (refused) {
        if (!alive) throw *refused;
        // Only a definite refusal ends the attempt: after a 5xx or 429 the
        // service may have taken the order, so a repeat must send the same shopKey.
        if (definiteRefusal(refused->status())) {
            co_await kv_->remove(shopKey(kTry));
            if (!alive) throw *refused;
        }
        // These codes mean the order was built on outdated data. Catalogue and requests are
        // reloaded first, then settle trims the cart against them; the refusal is still thrown, so
        // the caller learns that nothing was confirmed.
        const QString& code = refused->code();
        if (code == u"store_changed" || code == u"store_closed") {
            co_await refresh();
            if (!alive) throw *refused;
            co_await refreshMine();
            if (!alive) throw *refused;
            co_await settle();
        }
        throw *refused;
    }
    // Thrown before the attempt record is removed, so a repeat after an unreadable answer sends
    // the same key.
    if (!order) throw FormatError("the answer of the order is no order");
    // From here on the order exists at the service, so a repo that is gone ends the work early but
    // still returns the order instead of throwing.
    if (!alive) co_return *order;

    // With the record gone, a later order with the same content gets a fresh key and counts as a
    // new order.
    co_await kv_->remove(shopKey(kTry));
    if (!alive) co_return *order;
    co_await clearCart();
    if (!alive) co_return *order;
    std::vector<ShopOrder> next;
    // The new order goes first, and any held entry with its number is dropped to avoid a
    // duplicate. This shows it at once, even if the refreshMine below fails and leaves the list as
    // it is.
    next.push_back(*order);
    for (const ShopOrder& o : orders_)
        if (o.number != order->number) next.push_back(o);
    orders_ = std::move(next);
    announce();
    co_await refreshMine();
    if (!alive) co_return *order;
    co_await refresh();
    co_return *order;
}

// A failed post reaches the caller and skips both reloads. After a success, the new status comes
// from the reloaded list, not from a local edit.
rt::Task<void> ShopRepo::cancel(ShopOrder order) {
    co_await rt::ownedBy(live_.token());
    ApiClient* api = api_;
    const QString path = kShopOrdersPath + u'/' + pathSegment(order.number) + u"/cancel"_s;
    auto post = authed([api, path] { return api->call("POST", path, rt::Json::object()); });
    co_await std::move(post);
    co_await refreshMine();
    co_await refresh();
}

rt::Task<void> ShopRepo::ask(QString what, qint64 qty, std::optional<QString> note, std::optional<QString> vehicleId,
                             std::optional<QByteArray> photo) {
    co_await rt::ownedBy(live_.token());
    ApiClient* api = api_;
    // Made once per call: only the wrapper's repeat of this very call sends it again.
    const QString k = newKey_();
    Call call;
    // Without a photo the request goes as JSON, where a missing note or vehicle is null. With one
    // it goes as an upload whose fields are texts, so the quantity is written as digits and
    // missing fields are left out.
    if (!photo) {
        rt::Json body = rt::Json::object();
        body["key"] = rt::fromQString(k);
        body["what"] = rt::fromQString(what);
        body["note"] = shopOptionalText(note);
        body["qty"] = qty;
        body["vehicleId"] = shopOptionalText(vehicleId);
        call = [api, body] { return api->call("POST", kShopRequestsPath, body); };
    } else {
        ApiQuery fields;
        fields.emplace_back(u"key"_s, k);
        fields.emplace_back(u"what"_s, what);
        if (note) fields.emplace_back(u"note"_s, *note);
        fields.emplace_back(u"qty"_s, QString::number(qty));
        if (vehicleId) fields.emplace_back(u"vehicleId"_s, *vehicleId);
        const QByteArray bytes = *photo;
        // The bytes and fields, key included, are captured by value, so the wrapper's repeat
        // uploads exactly the same request.
        call = [api, bytes, fields] {
            return api->upload(kShopRequestsPath, bytes, u"part.jpg"_s, u"photo"_s, fields);
        };
    }
    co_await authed(std::move(call));
    co_await refreshMine();
}

rt::Task<void> ShopRepo::cancelRequest(PartRequest request) {
    co_await rt::ownedBy(live_.token());
    ApiClient* api = api_;
    const QString path = kShopRequestsPath + u'/' + pathSegment(request.id) + u"/cancel"_s;
    auto post = authed([api, path] { return api->call("POST", path, rt::Json::object()); });
    co_await std::move(post);
    co_await refreshMine();
}

// Drops what belongs to the owner, in memory and in the store. The attempt record goes too, so its
// key cannot be reused by a later order; the catalogue stays, as it comes from a public read.
rt::Task<void> ShopRepo::forget() {
    co_await rt::ownedBy(live_.token());
    orders_.clear();
    asked_.clear();
    KvStore* kv = kv_;
    for (const char* k : {kOrders, kAsked, kContact, kCart, kTry}) {
        co_await kv->remove(shopKey(k));
    }
}

}  // namespace mer
