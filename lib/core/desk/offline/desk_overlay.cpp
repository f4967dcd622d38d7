/*
 * Shows desk writes still waiting in the queue on pages read locally, by changing the JSON of a
 * page as the write would show on it. deskOverlay takes one write and one page path, gathers both
 * in a Ctx and passes the answer to the handler for the write's kind, which returns it changed or
 * untouched. An answer of nullopt means there is no such page yet; the handlers of writes that
 * make a record can then build the page under the temporary id. Writes must be overlaid in queue
 * order, since a later one may change a row that an earlier one added. The other public functions
 * read typed amounts, map temporary ids to server ids, name the page that answers a write, and
 * make small answers for kinds that have no such page.
 */
#include "lib/core/desk/offline/desk_overlay.h"

#include "lib/core/base/exact_money.h"
#include "lib/core/base/json_read.h"
#include "lib/core/base/latin_digits.h"

#include "lib/core/desk/offline/offline_state.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <charconv>
#include <vector>
#include <cmath>
#include <limits>

namespace mer {

using rt::Json;

namespace desk_overlay_impl {

// ---- JSON helpers -------------------------------------------------------------------------

const Json& field(const Json& obj, const char* key) {
    // A shared null, so that a missing member can be returned by reference and lookups can be
    // chained without checking each step.
    static const Json null;
    if (!obj.is_object()) return null;
    const auto it = obj.find(key);
    return it == obj.end() ? null : *it;
}

// Only null gives way to b: an empty text, 0 or false in a is kept.
Json orElse(const Json& a, const Json& b) { return a.is_null() ? b : a; }

// A value that jReal can't read counts as 0, so sums go on past missing figures.
double asReal(const Json& v) { return jReal(v).value_or(0); }

// Guards the integer branch of the helpers below; they dereference jExactInt without a further
// check.
bool bothInt(const Json& a, const Json& b) { return jExactInt(a) && jExactInt(b); }

// Integers stay integers; a real anywhere makes a real, summed as decimals.
Json nAdd(const Json& a, const Json& b) {
    // 1500 and 250 give the integer 1750; with 0.1 and 0.2 the decimal sum in exactAdd is used, so
    // the page doesn't show a binary rounding tail.
    if (bothInt(a, b)) return *jExactInt(a) + *jExactInt(b);
    return exactAdd(asReal(a), asReal(b));
}
Json nSub(const Json& a, const Json& b) {
    if (bothInt(a, b)) return *jExactInt(a) - *jExactInt(b);
    return exactSub(asReal(a), asReal(b));
}
Json nMul(const Json& a, const Json& b) {
    // 3 times 1500 stays the integer 4500. With a real on either side this is an ordinary double
    // product, not a decimal one as in nAdd and nSub.
    if (bothInt(a, b)) return *jExactInt(a) * *jExactInt(b);
    return asReal(a) * asReal(b);
}
// Subtracting from an integer 0 keeps an integer amount an integer.
Json nNeg(const Json& a) { return nSub(Json(0), a); }
bool nLess(const Json& a, const Json& b) {
    if (bothInt(a, b)) return *jExactInt(a) < *jExactInt(b);
    return asReal(a) < asReal(b);
}
bool nEq(const Json& a, const Json& b) {
    if (bothInt(a, b)) return *jExactInt(a) == *jExactInt(b);
    return asReal(a) == asReal(b);
}

// _n: the value when it is a number, else 0.
Json num(const Json& v) { return v.is_number() ? v : Json(0); }

// Ids are compared as numbers, so one that arrived as a real, such as 12.0, still matches 12.
bool idIs(const Json& v, qint64 id) {
    if (const auto i = jExactInt(v)) return *i == id;
    if (v.is_number_float()) return jReal(v) == double(id);
    return false;
}

QString text(const Json& v) { return jText(v).value_or(QString()); }

// _list: the list under `key`, a new empty one stored there when it is not a list.
Json& list(Json& obj, const char* key) {
    // The index adds the key when it is missing, so merely asking for a list can add a member to
    // obj. Callers that must leave a page as it was have to return before this.
    Json& v = obj[key];
    if (!v.is_array()) v = Json::array();
    return v;
}

// _map of a member: the member itself when it is an object; nothing is added.
Json* objAt(Json& obj, const char* key) {
    // The pointer leads into obj and is good only while obj's members stay in place; nullptr means
    // there is no such object to change.
    if (!obj.is_object()) return nullptr;
    const auto it = obj.find(key);
    return it != obj.end() && it->is_object() ? &*it : nullptr;
}

// Case is ignored on both sides. An empty q is contained in any text, while a value without text
// never matches.
bool says(const Json& v, const QString& q) {
    const std::optional<QString> s = jText(v);
    return s && s->toLower().contains(q.toLower());
}

// ---- the values of one write ---------------------------------------------------------------

// The path is head, the number id and tail ("/shop/jobs/" 12 "/card"), read
// without making the text: every queued write asks it of every local answer.
bool pathIs(const QString& path, QStringView head, qint64 id, QStringView tail = {}) {
    // The path must be longer than head and tail together, so they can't overlap and at least one
    // character is left for the id. For "/shop/jobs/12/card" the head takes 11 characters and the
    // tail 5, which leaves "12".
    if (path.size() <= head.size() + tail.size() || !path.startsWith(head) || !path.endsWith(tail)) return false;
    // A qint64 needs at most 20 characters with its sign, so to_chars can't run out of room. It
    // writes no closing zero, hence the explicit length below.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
    return QStringView(path).mid(head.size(), path.size() - head.size() - tail.size()) ==
           QLatin1String(digits, end - digits);
}

// What the handlers share for one overlay call. The references point at deskOverlay's arguments,
// so a Ctx must not outlive that call. It is filled by position there: a field added or moved here
// has to be matched in that initializer.
struct Ctx {
    const DeskLook& look;
    const DeskQueuedWrite& out;
    const QString& path;
    const DeskQuery& query;
    const Json& body;  // the write's body when it is an object, else an empty object
    // Pieces of the write's path after temporary ids were mapped, so target below carries the
    // server id as soon as it is known.
    QStringList seg;
    // The whole number in the third piece: 12 in "/shop/jobs/12/notes". Unset when the path is
    // shorter or the piece is no number.
    std::optional<qint64> target;
    // The whole number in the fifth piece, which the line changes use to find their row.
    std::optional<qint64> lineId;
    // The id given to a row or record this write adds; 0 when the write has none.
    qint64 temp = 0;

    // Tells a parameter that is absent from one that is present but empty; the list filters treat
    // the two differently.
    std::optional<QString> q(const char* name) const {
        const auto it = query.find(QString::fromLatin1(name));
        if (it == query.end()) return std::nullopt;
        return it->second;
    }
    // Null both for a missing key and for one sent as null. Where the difference matters, as in an
    // edit that clears a field, ask has() first.
    const Json& b(const char* key) const { return field(body, key); }
    bool has(const char* key) const { return body.contains(key); }
    // The write's time as ISO text, made when a row shows it: most writes
    // leave most pages alone.
    QString atText() const {
        if (!atMade) atMade = rt::isoUtcFull(out.at);
        return *atMade;
    }
    // Mutable because handlers get a const Ctx; the default lets deskOverlay leave it out of its
    // initializer.
    mutable std::optional<QString> atMade = std::nullopt;
    // The page asked for is the card of the job the write is on.
    bool onCard() const { return target && pathIs(path, u"/shop/jobs/", *target, u"/card"); }
};

// Puts the provisional word in brackets after the text, so a reader sees that it hasn't been sent.
// Trimming drops the leading space when the text is empty.
Json mark(const DeskLook& look, const Json& value) {
    return rt::fromQString((jTextForm(value) + QStringLiteral(" (") + look.provisionalWord + u')').trimmed());
}

// Local wall time with both parts padded to two digits: five past nine gives "09:05".
QString hm(rt::Instant t) {
    const auto p = rt::localParts(t);
    return QStringLiteral("%1:%2").arg(p.hour, 2, 10, QLatin1Char('0')).arg(p.minute, 2, 10, QLatin1Char('0'));
}

// The page isn't const because list() may add an empty "lines". A line without a numeric total,
// such as one with no price, is passed over.
Json sumLines(Json& page) {
    Json sum = 0;
    for (const auto& l : list(page, "lines"))
        if (l.is_object() && field(l, "total").is_number()) sum = nAdd(sum, field(l, "total"));
    return sum;
}

// Has to run after any change to a card's lines, discount or paid sum. Lines of 30000 and 15000
// with a discount of 5000 and 10000 paid give total 40000 and left 30000. A card without a money
// object is left alone.
void resum(Json& card) {
    if (!objAt(card, "money")) return;
    const Json sum = sumLines(card);
    // Looked up again because sumLines may have added "lines" to the card; a pointer taken before
    // that would depend on the object not moving its members.
    Json* money = objAt(card, "money");
    Json total = nSub(sum, num(field(*money, "discount")));
    // A discount above the sum gives 0, not a negative total. What is left isn't bounded this way,
    // so it goes below 0 when more was paid than the new total.
    if (nLess(total, Json(0))) total = 0;
    (*money)["total"] = total;
    (*money)["left"] = nSub(total, num(field(*money, "paid")));
}

// The same sums as resum, but a bill keeps discount, paid, total and left at its top level instead
// of under "money".
void resumDoc(Json& bill) {
    const Json sum = sumLines(bill);
    Json total = nSub(sum, num(field(bill, "discount")));
    if (nLess(total, Json(0))) total = 0;
    bill["total"] = total;
    // A cancelled bill keeps the "left" it has, which doc.cancel sets to null.
    if (text(field(bill, "status")) != u"cancelled")
        bill["left"] = nSub(total, num(field(bill, "paid")));
}

// Adds a row to the top of today's till and moves the matching balance with it. The row must
// already carry account, currency, amount and way; a missing number counts as 0 and would leave
// the balance unmoved. Other pages pass through, so callers needn't test the path first.
std::optional<Json> till(const Ctx& c, std::optional<Json> answer, Json row) {
    if (!answer) return std::nullopt;
    if (c.path != u"/shop/cash") return answer;
    // A page asked for by another day must not gain today's row; no day in the query passes on to
    // the next test.
    if (const auto day = c.q("day"); day && *day != c.look.today) return answer;
    // A page that doesn't say isToday is taken as today's.
    if (!jFlagDefaultTrue(field(*answer, "isToday"))) return answer;
    Json& rows = list(*answer, "rows");
    rows.insert(rows.begin(), row);
    // The way is the sign: 25000 with way -1 makes a movement of -25000, so the balance is always
    // changed by adding.
    const Json movement = nMul(num(field(row, "amount")), num(field(row, "way")));
    Json& accounts = list(*answer, "accounts");
    // Both account and currency must match, since one account can hold a balance in several
    // currencies.
    for (auto& a : accounts)
        if (a.is_object() && field(a, "account") == field(row, "account") && field(a, "currency") == field(row, "currency")) {
            a["now"] = nAdd(num(field(a, "now")), movement);
            return answer;
        }
    // The first money on this account and currency today: the page has no balance for the pair, so
    // one is opened that starts from 0.
    Json entry = Json::object();
    entry["account"] = field(row, "account");
    entry["currency"] = field(row, "currency");
    entry["now"] = movement;
    entry["before"] = 0;
    accounts.push_back(std::move(entry));
    return answer;
}

template <typename F>
std::optional<Json> shelf(const QString& path, std::optional<Json> answer, qint64 itemId, F change) {
    // change gets the quantity now shown and returns the new one, so the same walk serves a sale
    // (less), a purchase (more) and a count (replaced).
    if (!answer) return std::nullopt;
    if (pathIs(path, u"/shop/items/", itemId)) {
        // An item shown without a numeric quantity stays without one; the change isn't applied to
        // a guessed 0.
        if (field(*answer, "qty").is_number()) (*answer)["qty"] = change((*answer)["qty"]);
        return answer;
    }
    // The pages that list items with their quantity under "data"; any other path leaves the answer
    // as it was.
    if (path == u"/shop/items" || path == u"/shop/pick/items" || path == u"/shop/purchases/items" ||
        path == u"/shop/items/count") {
        for (auto& row : list(*answer, "data"))
            if (row.is_object() && idIs(field(row, "id"), itemId) && field(row, "qty").is_number())
                row["qty"] = change(row["qty"]);
    }
    return answer;
}

std::optional<Json> itemOf(const Ctx& c, const Json& itemId) {
    // The id is mapped before the lookup, so a line that names an item by its temporary id finds
    // it under the server id once there is one. Without a whole-number id the line is treated as
    // free text.
    const auto id = jExactInt(itemId);
    if (!id) return std::nullopt;
    return c.look.itemSeen(c.look.mapId(*id));
}

Json amountOr(const Json& v, Json fallback) {
    // The fallback stands in for a missing amount and for one that can't be read alike; a typed 0
    // is kept.
    const auto a = deskAmount(v);
    return a ? *a : fallback;
}

// ---- jobs ------------------------------------------------------------------------------------

std::optional<Json> jobTake(const Ctx& c, std::optional<Json> answer) {
    // Only its own card and the job list show a new job.
    const bool ownCard = !answer && pathIs(c.path, u"/shop/jobs/", c.temp, u"/card");
    // With no answer and a path other than the new job's own card this returns nullopt, so the job
    // doesn't make unrelated pages appear.
    if (!ownCard && !(answer && c.path == u"/shop/jobs")) return answer;
    const QString no = deskProvisionalNo(c.look, QStringLiteral("job.take"));
    const QString carText = jTextForm(c.b("car"));
    const Json& plate = c.b("plate");
    QString label = carText;
    // The plate is added only when it has text, so the label never ends in a bare dot.
    if (!plate.is_null() && !jTextForm(plate).isEmpty()) label += QStringLiteral(" · ") + jTextForm(plate);
    if (ownCard) {
        Json card = Json::object();
        // The temporary id stands in for the server's. Later queued writes on this job carry it in
        // their path, and that is how they find this card.
        card["id"] = c.temp;
        card["no"] = rt::fromQString(no);
        card["status"] = "waiting";
        card["statusAt"] = rt::fromQString(c.atText());
        card["open"] = true;
        // A currency left out means "IQD" here and in the other handlers, so that amounts fall
        // under the same balance.
        card["currency"] = orElse(c.b("currency"), "IQD");
        card["pending"] = true;
        Json car = Json::object();
        car["id"] = c.b("car_id");
        car["name"] = rt::fromQString(carText);
        car["label"] = rt::fromQString(label);
        car["plate"] = plate.is_null() ? Json(nullptr) : Json(rt::fromQString(jTextForm(plate)));
        car["year"] = c.b("year");
        car["km"] = c.b("km");
        card["car"] = std::move(car);
        card["km"] = c.b("km");
        card["fuel"] = c.b("fuel");
        card["complaint"] = c.b("complaint");
        card["belongings"] = c.b("belongings");
        card["createdAt"] = rt::fromQString(c.atText());
        // Empty lists, so the card has the same members as one that was loaded, and later writes
        // such as job.line have a place to add to.
        for (const char* k : {"lines", "photos", "codes", "before", "techs", "categories", "sure"}) card[k] = Json::array();
        // Without a name or a phone the card has no "customer" member at all. With a phone alone,
        // the phone also serves as the name.
        if (!c.b("name").is_null() || !c.b("phone").is_null()) {
            Json customer = Json::object();
            customer["id"] = c.b("contact_id");
            customer["name"] = orElse(c.b("name"), c.b("phone"));
            customer["phone"] = c.b("phone");
            card["customer"] = std::move(customer);
        }
        // The money object must exist even with nothing in it: resum and docWrite skip a card that
        // has none, and jobLine would then add its lines without prices.
        Json money = Json::object();
        money["discount"] = 0;
        money["total"] = 0;
        money["paid"] = 0;
        money["left"] = 0;
        money["balance"] = Json::object();
        money["payments"] = Json::array();
        money["accounts"] = Json::array({"cash"});
        money["after"] = Json::array();
        card["money"] = std::move(money);
        return card;
    }
    // The newest job goes first, whatever the query asked for.
    if (c.path == u"/shop/jobs" && answer) {
        Json row = Json::object();
        row["id"] = c.temp;
        row["no"] = rt::fromQString(no);
        row["status"] = "waiting";
        row["name"] = c.b("name");
        row["phone"] = c.b("phone");
        row["car"] = rt::fromQString(label);
        row["km"] = c.b("km");
        row["complaint"] = c.b("complaint");
        row["mine"] = false;
        row["late"] = false;
        row["pending"] = true;
        Json& data = list(*answer, "data");
        data.insert(data.begin(), std::move(row));
    }
    return answer;
}

void copyIf(const Ctx& c, Json& to, const char* from, const char* key) {
    // Tests for the key and not for a value: a field sent as null clears the one on the card, a
    // field not sent leaves it.
    if (c.has(from)) to[key] = c.b(from);
}

// Asking the customer to agree moves a job that is waiting or being
// inspected on to "approval"; a job further on keeps its status.
bool asksApproval(const Json& status) {
    // A null or missing status reads as an empty text and so isn't moved.
    const QString s = text(status);
    return s == u"waiting" || s == u"inspecting";
}

std::optional<Json> jobEdit(const Ctx& c, std::optional<Json> answer) {
    // An edit can't make a page: with no answer there is nothing to change.
    if (!answer) return std::nullopt;
    const QString& kind = c.out.kind;
    if (c.onCard()) {
        Json& card = *answer;
        if (kind == u"job.notes") {
            copyIf(c, card, "found", "found");
            copyIf(c, card, "km", "km");
            copyIf(c, card, "waiting_for", "waitingFor");
        } else if (kind == u"job.details") {
            copyIf(c, card, "complaint", "complaint");
            copyIf(c, card, "promised_at", "promisedAt");
            copyIf(c, card, "warranty_days", "warrantyDays");
            copyIf(c, card, "next_km", "nextKm");
            copyIf(c, card, "next_on", "nextOn");
            copyIf(c, card, "category", "category");
            copyIf(c, card, "note", "note");
            copyIf(c, card, "belongings", "belongings");
            copyIf(c, card, "waiting_for", "waitingFor");
            // The write holds only the id, while the card shows the whole technician, so the entry
            // is copied from the card's own "techs". An id sent as null, or one not in that list,
            // leaves the technician null.
            if (c.has("technician_id")) {
                Json tech = nullptr;
                const auto want = jExactInt(c.b("technician_id"));
                for (const auto& t : list(card, "techs"))
                    if (t.is_object() && want && idIs(field(t, "id"), *want)) {
                        tech = t;
                        break;
                    }
                card["technician"] = std::move(tech);
            }
        } else if (kind == u"job.customer") {
            // The customer is replaced as a whole: a phone not sent becomes null and doesn't
            // linger from the customer before.
            Json customer = Json::object();
            customer["id"] = c.b("contact_id");
            customer["name"] = c.b("name");
            customer["phone"] = c.b("phone");
            card["customer"] = std::move(customer);
        } else if (kind == u"job.ask") {
            // The status moves only from an early stage, but the time of asking is set at any
            // stage when the card has money.
            if (asksApproval(field(card, "status"))) card["status"] = "approval";
            if (Json* money = objAt(card, "money")) (*money)["askedAt"] = rt::fromQString(c.atText());
        } else if (kind == u"job.reminded") {
            // The same kind sets the reminder and takes it back; "off" clears the time.
            card["remindedAt"] = jFlag(c.b("off")) ? Json(nullptr) : Json(rt::fromQString(c.atText()));
        } else if (kind == u"job.status") {
            card["status"] = c.b("to");
            const QString to = text(c.b("to"));
            // "open" follows from the status and must change with it: only "delivered" and
            // "cancelled" close a job.
            card["open"] = !(to == u"delivered" || to == u"cancelled");
        }
        return answer;
    }
    // The jobs list shows the status the card shows.
    if (c.path == u"/shop/jobs" && (kind == u"job.status" || kind == u"job.ask") && c.target) {
        // Applies the same status rules as the card branch above; change both together or the list
        // and the card will disagree.
        for (auto& row : list(*answer, "data")) {
            if (!row.is_object() || !idIs(field(row, "id"), *c.target)) continue;
            if (kind == u"job.status")
                row["status"] = c.b("to");
            else if (asksApproval(field(row, "status")))
                row["status"] = "approval";
        }
    }
    return answer;
}

// A card without money is shown without prices, so handlers ask this before they write a price or
// a total into a line.
bool moneyNotNull(const Json& card) { return !field(card, "money").is_null(); }

std::optional<Json> jobLine(const Ctx& c, std::optional<Json> answer) {
    if (!answer) return std::nullopt;
    // A line sent without a readable quantity counts as one piece.
    const Json qty = amountOr(c.b("qty"), 1);
    const auto item = itemOf(c, c.b("item_id"));
    if (c.onCard()) {
        Json& card = *answer;
        std::optional<Json> price = deskAmount(c.b("price"));
        // The typed price wins, a typed 0 included; the item's own price is used only when none
        // can be read.
        if (!price && item && field(*item, "price").is_number()) price = field(*item, "price");
        Json row = Json::object();
        // The line's temporary id lets a later job.reline or job.dropline in the queue find this
        // row.
        row["id"] = c.temp;
        // The kind comes from the write, then from the item, and is "part" when neither tells it.
        row["kind"] = orElse(c.b("kind"), item ? orElse(field(*item, "kind"), "part") : Json("part"));
        row["name"] = mark(c.look, orElse(c.b("name"), item ? field(*item, "name") : Json(nullptr)));
        row["itemId"] = c.b("item_id");
        row["qty"] = qty;
        row["pending"] = true;
        // When no price is known the row gets neither price nor total, and sumLines leaves it out
        // of the card's sum.
        if (moneyNotNull(card) && price) {
            row["price"] = *price;
            row["total"] = nMul(*price, qty);
            row["noPrice"] = nEq(*price, Json(0));
        }
        list(card, "lines").push_back(std::move(row));
        // Needs the new row in place, as it adds up the lines afresh: 2 pieces at 15000 raise the
        // total by 30000.
        resum(card);
        return answer;
    }
    // On pages other than the card the line shows as stock taken from the shelf. Labor has no
    // stock, and an item that can't be looked up changes nothing.
    if (item && text(field(*item, "kind")) != u"labor")
        if (const auto id = jExactInt(field(*item, "id")))
            return shelf(c.path, std::move(answer), *id, [&](const Json& shown) { return nSub(shown, qty); });
    return answer;
}

std::optional<Json> jobReline(const Ctx& c, std::optional<Json> answer) {
    if (!answer) return std::nullopt;
    // Only the card is changed here; the quantities on the stock pages stay as they are.
    if (!c.onCard()) return answer;
    Json& card = *answer;
    Json& lines = list(card, "lines");
    if (c.out.kind == u"job.dropline") {
        if (c.lineId) {
            // The rows to keep are moved into a new list, which then replaces the old one, so
            // nothing is erased from the list during the walk.
            Json kept = Json::array();
            for (auto& l : lines)
                if (!(l.is_object() && idIs(field(l, "id"), *c.lineId))) kept.push_back(std::move(l));
            lines = std::move(kept);
        }
        resum(card);
        return answer;
    }
    if (c.lineId)
        for (auto& l : lines) {
            if (!(l.is_object() && idIs(field(l, "id"), *c.lineId))) continue;
            // What the write doesn't give is taken from the row: a line of 2 at 15000 changed to 3
            // without a price keeps 15000 and gets a total of 45000.
            const Json qty = amountOr(c.b("qty"), field(l, "qty").is_number() ? field(l, "qty") : Json(0));
            std::optional<Json> price = deskAmount(c.b("price"));
            if (!price && field(l, "price").is_number()) price = field(l, "price");
            l["qty"] = qty;
            // A row that never had a price, in a write that gives none, still takes the new
            // quantity but gets no total.
            if (price && moneyNotNull(card)) {
                l["price"] = *price;
                l["total"] = nMul(*price, qty);
            }
        }
    // Runs once after the walk, when the rows carry their new totals.
    resum(card);
    return answer;
}

// ---- bills, sales, purchases, till ---------------------------------------------------------------

Json payRow(const Ctx& c, const Json& amount) {
    Json row = Json::object();
    // The payment row takes the write's own temporary id, as the write adds just this one row.
    row["id"] = c.temp;
    row["day"] = rt::fromQString(c.look.today);
    row["account"] = orElse(c.b("account"), "cash");
    row["amount"] = amount;
    row["pending"] = true;
    return row;
}

Json tillRow(const Ctx& c, const Json& kind) {
    // Holds what all till rows share. The caller still has to add account, currency, amount and
    // way, which till() reads to move the balance.
    Json row = Json::object();
    row["id"] = c.temp;
    row["at"] = rt::fromQString(c.atText());
    // Uses the same instant as "at" in local hours and minutes, the short form for display.
    row["time"] = rt::fromQString(hm(c.out.at));
    row["kind"] = kind;
    return row;
}

// Money taken in at the till, as its row waits to be sent: on the account
// the write names (cash by default), with the write's note.
Json paidInRow(const Ctx& c, const Json& kind, const Json& currency, const Json& amount) {
    Json row = tillRow(c, kind);
    row["account"] = orElse(c.b("account"), "cash");
    row["currency"] = currency;
    row["amount"] = amount;
    // Way 1 makes till() add the amount to the balance.
    row["way"] = 1;
    row["note"] = mark(c.look, c.b("note"));
    row["voided"] = false;
    row["pending"] = true;
    return row;
}

std::optional<Json> docWrite(const Ctx& c, std::optional<Json> answer) {
    if (!answer) return std::nullopt;
    // Without a whole-number id in the path there is no bill to find. The pages are then tried in
    // turn: job card, bill, bill list, and last the till.
    if (!c.target) return answer;
    const qint64 d = *c.target;
    const QString& kind = c.out.kind;
    // An unreadable amount counts as 0: the payment still appears as a row, but moves no sum.
    const Json amount = amountOr(c.b("amount"), 0);
    if (pathIs(c.path, u"/shop/jobs/", d, u"/card")) {
        Json& card = *answer;
        if (kind == u"doc.cancel") {
            // Cancelling closes the job and leaves its money figures as they were, so resum isn't
            // called on this way.
            card["status"] = "cancelled";
            card["open"] = false;
        } else if (Json* money = objAt(card, "money")) {
            if (kind == u"doc.pay") {
                (*money)["paid"] = nAdd(num(field(*money, "paid")), amount);
                // The sum paid and the list of payments must grow together; resum below then works
                // out what is left from "paid" alone.
                list(*money, "payments").push_back(payRow(c, amount));
            } else if (kind == u"doc.discount") {
                (*money)["discount"] = amountOr(c.b("discount"), 0);
            }
            resum(card);
        }
        return answer;
    }
    if (pathIs(c.path, u"/shop/docs/", d)) {
        Json& bill = *answer;
        if (kind == u"doc.cancel") {
            bill["status"] = "cancelled";
            // Null and not 0: a cancelled bill has no open sum, which isn't the same as being paid
            // off.
            bill["left"] = nullptr;
            bill["mayCancel"] = false;
        } else if (kind == u"doc.pay") {
            bill["paid"] = nAdd(num(field(bill, "paid")), amount);
            // On a bill where money goes out, the payment row shows the amount as negative while
            // "paid" still grows: 10000 gives paid +10000 and a row of -10000.
            list(bill, "payments").push_back(payRow(c, jFlag(field(bill, "moneyOut")) ? nNeg(amount) : amount));
            resumDoc(bill);
        } else if (kind == u"doc.discount") {
            // A new discount replaces the old one and isn't added to it.
            bill["discount"] = amountOr(c.b("discount"), 0);
            resumDoc(bill);
        }
        return answer;
    }
    if (c.path == u"/shop/docs") {
        for (auto& row : list(*answer, "data")) {
            if (!(row.is_object() && idIs(field(row, "id"), d))) continue;
            if (kind == u"doc.cancel") {
                row["status"] = "cancelled";
                // A row in the list has no lines to add up, so "left" is changed directly: null
                // when cancelled, lowered by the amount when paid. A row whose "left" is no number
                // isn't touched by a payment.
                row["left"] = nullptr;
            } else if (kind == u"doc.pay" && field(row, "left").is_number()) {
                row["left"] = nSub(row["left"], amount);
            }
        }
        return answer;
    }
    if (kind == u"doc.pay" && nLess(Json(0), amount)) {
        // Built before the answer is moved into till(), because it reads the page's currency from
        // it. Amounts of 0 or less make no till row.
        Json row = paidInRow(c, "doc", orElse(field(*answer, "currency"), "IQD"), amount);
        return till(c, std::move(answer), std::move(row));
    }
    return answer;
}

std::optional<Json> saleOrPurchase(const Ctx& c, std::optional<Json> answer) {
    // Sales and purchases share one handler; this flag picks price or cost, the sign in the till
    // and the direction of stock.
    const bool sale = c.out.kind == u"sale";
    // Only the sale's own page, the bill list, the till and the stock pages
    // show a sale or a purchase.
    const bool ownPage = sale && !answer && pathIs(c.path, u"/shop/docs/", c.temp);
    // Leaves before any item is looked up when the page can't show the write, as this runs for
    // each queued write on each page.
    if (!ownPage) {
        if (!answer) return std::nullopt;
        // The prefix test covers the stock list, the count page and the pages of single items.
        if (c.path != u"/shop/docs" && c.path != u"/shop/cash" && !c.path.startsWith(u"/shop/items") &&
            c.path != u"/shop/pick/items" && c.path != u"/shop/purchases/items")
            return answer;
    }
    const QString no = deskProvisionalNo(c.look, c.out.kind);
    const Json currency = c.b("currency").is_null() ? Json("IQD") : Json(rt::fromQString(jTextForm(c.b("currency"))));
    Json lines = Json::array();
    if (c.b("lines").is_array())
        for (const auto& e : c.b("lines")) {
            if (!e.is_object()) continue;
            const auto item = itemOf(c, field(e, "item_id"));
            const Json qty = amountOr(field(e, "qty"), 1);
            Json price;
            // The typed price comes first, then the item's selling price for a sale or its cost
            // for a purchase, and 0 last so that every line has a total.
            if (const auto p = deskAmount(field(e, "price")))
                price = *p;
            else if (item && field(*item, sale ? "price" : "cost").is_number())
                price = field(*item, sale ? "price" : "cost");
            else
                price = 0;
            Json line = Json::object();
            line["id"] = nullptr;
            line["kind"] = orElse(field(e, "kind"), item ? orElse(field(*item, "kind"), "part") : Json("part"));
            line["name"] = orElse(field(e, "name"), item ? orElse(field(*item, "name"), "") : Json(""));
            line["qty"] = qty;
            line["price"] = price;
            line["total"] = nMul(price, qty);
            // The id comes from the item that was found. A line whose item wasn't found keeps null
            // and changes no stock below.
            line["itemId"] = item ? field(*item, "id") : Json(nullptr);
            line["pending"] = true;
            lines.push_back(std::move(line));
        }
    // Lines of 50000 and 20000 with a discount of 10000 give a total of 60000. A discount above
    // the sum gives 0.
    Json sum = 0;
    for (const auto& l : lines) sum = nAdd(sum, l["total"]);
    const Json discount = amountOr(c.b("discount"), 0);
    Json total = nSub(sum, discount);
    if (nLess(total, Json(0))) total = 0;
    Json paid = amountOr(c.b("paid"), 0);
    // Money handed over beyond the total isn't counted as paid: 70000 against 60000 is held as
    // 60000, which leaves 0 and puts 60000 in the till.
    if (nLess(total, paid)) paid = total;

    // The members that a list row and the sale's own page have in common; the page is a copy with
    // more added.
    Json bill = Json::object();
    bill["id"] = c.temp;
    bill["no"] = rt::fromQString(no);
    bill["kind"] = rt::fromQString(c.out.kind);
    bill["status"] = "done";
    bill["currency"] = currency;
    bill["at"] = rt::fromQString(c.atText());
    bill["name"] = c.b("name");
    bill["total"] = total;
    bill["left"] = nSub(total, paid);
    bill["closed"] = true;
    bill["pending"] = true;

    if (ownPage) {
        Json page = bill;
        page["job"] = false;
        // A sale to nobody in particular has a null contact; a name without an id is enough to
        // show one.
        if (!c.b("contact_id").is_null() || !c.b("name").is_null()) {
            Json contact = Json::object();
            contact["id"] = c.b("contact_id");
            contact["name"] = c.b("name");
            contact["phone"] = c.b("phone");
            contact["kind"] = "customer";
            page["contact"] = std::move(contact);
        } else {
            page["contact"] = nullptr;
        }
        page["note"] = c.b("note");
        page["lines"] = lines;
        page["discount"] = discount;
        page["paid"] = paid;
        Json payments = Json::array();
        // A sale wholly on credit gets an empty payments list and not a row of 0.
        if (nLess(Json(0), paid)) {
            Json p = Json::object();
            p["id"] = nullptr;
            p["day"] = rt::fromQString(c.look.today);
            p["account"] = orElse(c.b("account"), "cash");
            p["amount"] = paid;
            p["pending"] = true;
            payments.push_back(std::move(p));
        }
        page["payments"] = std::move(payments);
        page["after"] = Json::array();
        page["moneyOut"] = false;
        page["mayReturn"] = false;
        page["mayCancel"] = false;
        page["accounts"] = Json::array({"cash"});
        return page;
    }
    if (!answer) return std::nullopt;
    const auto kindQ = c.q("kind");
    // The new bill goes on top unless the list is filtered to another kind or searched. Even an
    // empty "q" counts as a search here, and the list is then left as it is.
    if (c.path == u"/shop/docs" && (!kindQ || *kindQ == c.out.kind) && !c.q("q")) {
        Json& data = list(*answer, "data");
        data.insert(data.begin(), std::move(bill));
        return answer;
    }
    // A bill with nothing paid doesn't appear in the till.
    if (c.path == u"/shop/cash" && nLess(Json(0), paid)) {
        Json row = tillRow(c, "doc");
        row["account"] = orElse(c.b("account"), "cash");
        row["currency"] = currency;
        row["amount"] = paid;
        // Money comes in with a sale and goes out with a purchase: 20000 paid makes the balance
        // rise by 20000 or fall by it.
        row["way"] = sale ? 1 : -1;
        Json doc = Json::object();
        doc["id"] = c.temp;
        doc["no"] = rt::fromQString(no);
        doc["kind"] = rt::fromQString(c.out.kind);
        row["doc"] = std::move(doc);
        row["contact"] = c.b("name");
        row["note"] = nullptr;
        row["voided"] = false;
        row["pending"] = true;
        return till(c, std::move(answer), std::move(row));
    }
    // Lines are applied one after another, so an item that appears twice is counted twice: with 10
    // on the shelf, sold lines of 2 and 3 leave 5.
    for (const auto& l : lines) {
        const auto id = jExactInt(field(l, "itemId"));
        if (!id || text(field(l, "kind")) == u"labor") continue;
        const Json qty = field(l, "qty");
        // The answer is moved into shelf() and must be taken back each time round; the lambda's
        // references are used only during that call.
        answer = shelf(c.path, std::move(answer), *id,
                       [&](const Json& shown) { return sale ? nSub(shown, qty) : nAdd(shown, qty); });
    }
    return answer;
}

std::optional<Json> tillWrite(const Ctx& c, std::optional<Json> answer) {
    if (!answer) return std::nullopt;
    const QString& kind = c.out.kind;
    if (kind == u"till.write") {
        Json row = tillRow(c, c.b("kind"));
        row["category"] = c.b("category");
        row["account"] = orElse(c.b("account"), "cash");
        row["currency"] = orElse(c.b("currency"), "IQD");
        row["amount"] = amountOr(c.b("amount"), 0);
        // Of the kinds a till write can name, only "put" brings money in; any other one lowers the
        // balance.
        row["way"] = text(c.b("kind")) == u"put" ? 1 : -1;
        row["note"] = mark(c.look, c.b("note"));
        row["voided"] = false;
        row["pending"] = true;
        return till(c, std::move(answer), std::move(row));
    }
    // Closing and voiding change only what the till page shows.
    if (c.path != u"/shop/cash") return answer;
    Json& page = *answer;
    if (kind == u"till.close") {
        if (!jFlagDefaultTrue(field(page, "isToday"))) return answer;
        const Json currency = c.b("currency").is_null() ? Json("IQD") : Json(rt::fromQString(jTextForm(c.b("currency"))));
        const Json counted = amountOr(c.b("counted"), 0);
        // Stays 0 when the page has no "cash" balance in this currency. Other accounts don't enter
        // a closing.
        Json expected = 0;
        for (const auto& a : list(page, "accounts"))
            if (a.is_object() && text(field(a, "account")) == u"cash" &&
                field(a, "currency") == currency) {
                expected = num(field(a, "now"));
                break;
            }
        Json& closings = list(page, "closings");
        // Keeps one closing per currency: an earlier one in the same currency is left out and the
        // new one takes its place at the end.
        Json kept = Json::array();
        for (auto& e : closings)
            if (!(e.is_object() && field(e, "currency") == currency)) kept.push_back(std::move(e));
        Json closing = Json::object();
        closing["currency"] = currency;
        closing["expected"] = expected;
        closing["counted"] = counted;
        // Negative when money is missing: 95000 counted against 100000 expected gives -5000.
        closing["difference"] = nSub(counted, expected);
        closing["note"] = mark(c.look, c.b("note"));
        closing["pending"] = true;
        kept.push_back(std::move(closing));
        closings = std::move(kept);
        return answer;
    }
    if (kind == u"till.void" && c.target) {
        // The voided rows are copied first and the balances changed afterwards, so that list() can
        // add "accounts" to the page without disturbing the walk through "rows".
        std::vector<Json> voided;
        for (auto& row : list(page, "rows")) {
            // A row already voided is skipped, or its amount would be taken back a second time.
            if (!(row.is_object() && idIs(field(row, "id"), *c.target) && !jFlag(field(row, "voided")))) continue;
            row["voided"] = true;
            voided.push_back(row);
        }
        for (const auto& row : voided) {
            // Takes back what till() added. A row of 25000 with way -1 had moved the balance by
            // -25000, and subtracting that returns the 25000.
            const Json change = nMul(num(field(row, "amount")), num(field(row, "way")));
            for (auto& a : list(page, "accounts"))
                if (a.is_object() && field(a, "account") == field(row, "account") &&
                    field(a, "currency") == field(row, "currency"))
                    a["now"] = nSub(num(field(a, "now")), change);
        }
    }
    return answer;
}

// ---- contacts ------------------------------------------------------------------------------------

std::optional<Json> contactNew(const Ctx& c, std::optional<Json> answer) {
    // Only the contact's own page, the contact list and the pickers show it.
    if (!answer && !pathIs(c.path, u"/shop/contacts/", c.temp)) return std::nullopt;
    // Leaves pages that don't show contacts before the row is built.
    if (answer && c.path != u"/shop/contacts" && c.path != u"/shop/pick/contacts" &&
        c.path != u"/shop/purchases/suppliers")
        return answer;
    Json row = Json::object();
    row["id"] = c.temp;
    // A contact without a kind is a customer, which is also the kind the list filters assume when
    // their query names none.
    row["kind"] = c.b("kind").is_null() ? Json("customer") : Json(rt::fromQString(jTextForm(c.b("kind"))));
    row["name"] = mark(c.look, c.b("name"));
    row["phone"] = c.b("phone");
    row["price"] = orElse(c.b("price"), "retail");
    row["note"] = c.b("note");
    row["active"] = true;
    row["pending"] = true;
    const QString kind = text(row["kind"]);
    if (!answer) {
        if (!pathIs(c.path, u"/shop/contacts/", c.temp)) return std::nullopt;
        Json page = row;
        page["balance"] = Json::object();
        page["cars"] = Json::array();
        page["docs"] = Json::array();
        page["payments"] = Json::array();
        page["accounts"] = Json::array({"cash"});
        return page;
    }
    const auto q = c.q("q");
    // Searches the name and phone as typed in the write, not the marked name, so looking for the
    // provisional word doesn't bring up every waiting contact.
    const bool found = q && (says(c.b("name"), *q) || says(c.b("phone"), *q));
    if (c.path == u"/shop/contacts") {
        // The row appears only where the list would hold it: the same kind, no "show" in the
        // query, and a match when there is a search.
        if (c.q("kind").value_or(QStringLiteral("customer")) == kind && !c.q("show") && (!q || found)) {
            Json r = row;
            // In this list "cars" is a number, while the contact's page and the pickers hold a
            // list under the same key.
            r["cars"] = 0;
            r["balance"] = Json::object();
            Json& data = list(*answer, "data");
            data.insert(data.begin(), std::move(r));
        }
        return answer;
    }
    if ((c.path == u"/shop/pick/contacts" && c.q("kind").value_or(QStringLiteral("customer")) == kind) ||
        (c.path == u"/shop/purchases/suppliers" && kind == u"supplier")) {
        // Here an empty search means no search, so the contact is shown.
        if (q && !q->isEmpty() && !found) return answer;
        Json r = row;
        r["cars"] = Json::array();
        Json& data = list(*answer, "data");
        data.insert(data.begin(), std::move(r));
    }
    return answer;
}

std::optional<Json> contactChange(const Ctx& c, std::optional<Json> answer) {
    if (!answer) return std::nullopt;
    if (!c.target) return answer;
    const qint64 id = *c.target;
    const Json amount = amountOr(c.b("amount"), 0);
    const Json currency = c.b("currency").is_null() ? Json("IQD") : Json(rt::fromQString(jTextForm(c.b("currency"))));
    const bool pay = c.out.kind == u"contact.pay";
    // One step for both places a contact appears; page tells the contact's own page, which also
    // lists payments, from a row in the list.
    auto step = [&](Json& target, bool page) {
        if (!pay) {
            // Fields are copied when the key was sent, so a null clears a field.
            for (const char* k : {"name", "phone", "note", "price"})
                if (c.has(k)) target[k] = c.b(k);
            return;
        }
        // The index adds a null "balance" when there is none, and it is then made an object so
        // that the currency can be set in it.
        if (!target["balance"].is_object()) target["balance"] = Json::object();
        Json& balance = target["balance"];
        const std::string cur = rt::toUtf8(jTextForm(currency));
        // A payment lowers the balance in its own currency only: 50000 less 20000 gives 30000, and
        // a currency not there yet starts from 0 and becomes -20000.
        balance[cur] = nSub(num(field(balance, cur.c_str())), amount);
        if (page) {
            Json row = Json::object();
            row["id"] = c.temp;
            row["day"] = rt::fromQString(c.look.today);
            row["note"] = mark(c.look, c.b("note"));
            row["account"] = orElse(c.b("account"), "cash");
            row["amount"] = amount;
            row["currency"] = currency;
            row["voided"] = false;
            row["pending"] = true;
            Json& payments = list(target, "payments");
            payments.insert(payments.begin(), std::move(row));
        }
    };
    if (pathIs(c.path, u"/shop/contacts/", id)) {
        step(*answer, true);
        return answer;
    }
    if (c.path == u"/shop/contacts") {
        for (auto& row : list(*answer, "data"))
            if (row.is_object() && idIs(field(row, "id"), id)) step(row, false);
        return answer;
    }
    // The contact pages have returned by now, so this can only add a row to the till, and till()
    // passes any other page through.
    if (pay && nLess(Json(0), amount)) {
        Json row = paidInRow(c, "debt", currency, amount);
        return till(c, std::move(answer), std::move(row));
    }
    return answer;
}

// ---- stock ----------------------------------------------------------------------------------------

std::optional<Json> itemNew(const Ctx& c, std::optional<Json> answer) {
    // One row serves both the item's own page and the lists; the page gets two more members.
    Json row = Json::object();
    row["id"] = c.temp;
    row["kind"] = orElse(c.b("kind"), "part");
    row["name"] = mark(c.look, c.b("name"));
    for (const char* k : {"sku", "barcode", "brand", "fits", "place"}) row[k] = c.b(k);
    row["currency"] = orElse(c.b("currency"), "IQD");
    row["price"] = amountOr(c.b("price"), 0);
    // A missing wholesale price stays null, to be told apart from a price of 0; the selling price
    // and the quantities fall back to 0.
    row["wholesale"] = amountOr(c.b("wholesale"), nullptr);
    row["qty"] = amountOr(c.b("qty"), 0);
    row["minQty"] = amountOr(c.b("min_qty"), 0);
    row["active"] = true;
    row["low"] = false;
    row["pending"] = true;
    if (!answer) {
        // With no answer only the new item's own page can be made.
        if (!pathIs(c.path, u"/shop/items/", c.temp)) return std::nullopt;
        row["sold"] = Json::object();
        row["moves"] = Json::array();
        return row;
    }
    if ((c.path == u"/shop/items" && !c.q("show")) || c.path == u"/shop/pick/items") {
        const auto q = c.q("q");
        // The search must match the name, barcode or sku of the write; an empty search lets the
        // item in.
        if (q && !q->isEmpty() && !says(c.b("name"), *q) && !says(c.b("barcode"), *q) && !says(c.b("sku"), *q))
            return answer;
        Json& data = list(*answer, "data");
        data.insert(data.begin(), std::move(row));
    }
    return answer;
}

std::optional<Json> itemEdit(const Ctx& c, std::optional<Json> answer) {
    if (!answer) return std::nullopt;
    if (!c.target) return answer;
    const qint64 id = *c.target;
    auto step = [&](Json& item) {
        for (const char* k : {"name", "sku", "barcode", "brand", "fits", "place", "currency", "kind"})
            if (c.has(k)) item[k] = c.b(k);
        // Amounts are read by deskAmount instead of being copied, so "1,500" becomes 1500. The
        // pairs also carry the change of name from "min_qty" to "minQty".
        const std::pair<const char*, const char*> nums[] = {{"price", "price"}, {"wholesale", "wholesale"},
                                                            {"min_qty", "minQty"}};
        // A value sent but unreadable sets null, while one not sent leaves the old figure.
        for (const auto& [from, to] : nums)
            if (c.has(from)) item[to] = amountOr(c.b(from), nullptr);
        if (c.has("active")) item["active"] = jFlag(c.b("active"));
    };
    if (pathIs(c.path, u"/shop/items/", id)) {
        step(*answer);
        return answer;
    }
    if (c.path == u"/shop/items" || c.path == u"/shop/pick/items")
        for (auto& row : list(*answer, "data"))
            if (row.is_object() && idIs(field(row, "id"), id)) step(row);
    return answer;
}

std::optional<Json> itemCount(const Ctx& c, std::optional<Json> answer) {
    if (!answer) return std::nullopt;
    if (c.out.kind == u"item.count") {
        const auto now = deskAmount(c.b("now"));
        if (!now || !c.target) return answer;
        // A count ignores the quantity shown and replaces it. Because writes are overlaid in
        // order, a sale of 2 queued after a count of 7 shows 5.
        return shelf(c.path, std::move(answer), *c.target, [&](const Json&) { return *now; });
    }
    const Json& counts = c.b("now");
    // A count of many items holds an object from item id to quantity: {"12": 7, "-3": 4} sets item
    // 12 to 7 and the item with temporary id -3 to 4.
    if (!counts.is_object()) return answer;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const auto id = deskParseInt(rt::toQString(it.key()));
        const auto qty = deskAmount(it.value());
        // An entry with an unreadable id or quantity is passed over and the others still count.
        if (!id || !qty) continue;
        answer = shelf(c.path, std::move(answer), c.look.mapId(*id), [&](const Json&) { return *qty; });
    }
    return answer;
}

// The third piece of a path split at "/" with the empty pieces dropped
// (deskSegments(path)[2]), or empty: found without splitting the path.
QString thirdPiece(const QString& path) {
    // In "/shop/jobs/-5/card" the pieces are "shop", "jobs" and "-5", and the last of these is
    // returned. Runs of "/" count as one separator.
    const qsizetype n = path.size();
    int piece = 0;
    for (qsizetype i = 0; i < n;) {
        while (i < n && path[i] == u'/') ++i;
        // Only slashes were left, so there is no further piece.
        if (i == n) break;
        qsizetype end = i;
        while (end < n && path[end] != u'/') ++end;
        if (piece++ == 2) return path.mid(i, end - i);
        i = end;
    }
    return QString();
}

}  // namespace desk_overlay_impl

// ---- public ------------------------------------------------------------------------------------------

std::optional<Json> deskAmount(const Json& value) {
    using namespace desk_overlay_impl;
    // A value that is already a number keeps its type, integer or real.
    if (value.is_number()) return value;
    const std::optional<QString> read = jText(value);
    if (!read) return std::nullopt;
    QString t = *read;
    QString out;
    for (QChar typed : t) {
        // Digits typed in another script become Latin first, so the test for commas and the
        // patterns below need to know one form only.
        const QChar ch = latinDigit(typed, DigitSet::withSeparators);
        // Grouping is dropped wherever it stands: "1,250 000" reads as 1250000.
        if (ch == u',' || ch.isSpace()) continue;
        out += ch;
    }
    // A blank field is no amount at all, not 0, which lets callers apply their own fallback.
    if (out.isEmpty()) return std::nullopt;
    // An optional sign and digits: an integer; a point or an exponent: a real.
    static const QRegularExpression intRe(QStringLiteral("^[+-]?[0-9]+$"));
    // Takes "1.5", ".5", "5." and "2e3"; a lone point, or letters after the digits, doesn't match.
    static const QRegularExpression realRe(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (intRe.match(out).hasMatch()) {
        if (const std::optional<qint64> v = rt::parseInt(QStringView(out))) return Json(*v);
        // Whole digits that don't fit a qint64 are refused here and don't fall through to the real
        // pattern, where they would lose digits.
        return std::nullopt;
    }
    if (realRe.match(out).hasMatch()) {
        const std::optional<double> v = rt::parseReal(QStringView(out));
        // An exponent too large for a double must not reach the page as infinity.
        if (v && std::isfinite(*v)) return Json(*v);
    }
    return std::nullopt;
}

qint64 DeskLook::mapId(qint64 id) const {
    // Ids from 0 up already belong to the server. A temporary id not in the map comes back
    // unchanged, so rows made offline are still found under it.
    if (id >= 0 || !ids) return id;
    const auto it = ids->find(id);
    return it == ids->end() ? id : it->second;
}

QString DeskLook::mapPath(const QString& path) const {
    // A lasting empty map to bind to when no ids are known; both arms of the choice then refer to
    // an existing map and nothing is copied.
    static const std::map<qint64, qint64> none;
    return DeskQueue::mapPathWith(path, ids ? *ids : none);
}

std::optional<Json> DeskLook::itemSeen(qint64 id) const {
    // The lookup may be unset, and calling an empty std::function would throw.
    if (!item) return std::nullopt;
    return item(id);
}

// Names the page that shows the result of a write. A kind with no entry, such as "purchase" or
// "stock.count", gives nullopt; deskMadeAnswer makes the answer for those.
std::optional<QString> deskAnswerPath(const DeskQueuedWrite& write, const std::function<QString(const QString&)>& mapPath) {
    using namespace desk_overlay_impl;
    // The page of each kind: of the record the write makes (its temporary
    // id), of the record in the third piece of its path, or a fixed one.
    // Looked up once: the replay asks this for every write it sends.
    enum class Of { Made, Third, Fixed };
    struct Page {
        Of of;
        QString prefix;
        QString suffix;
    };
    // Built on the first call and shared from then on; the language makes the building of a local
    // static happen once, even with several threads.
    static const QHash<QString, Page> pages = [] {
        QHash<QString, Page> out;
        const QString jobs = QStringLiteral("/shop/jobs/"), card = QStringLiteral("/card");
        const QString docs = QStringLiteral("/shop/docs/"), contacts = QStringLiteral("/shop/contacts/");
        const QString items = QStringLiteral("/shop/items/");
        out.insert(QStringLiteral("job.take"), {Of::Made, jobs, card});
        for (const char* k : {"job.notes", "job.details", "job.customer", "job.line", "job.reline", "job.dropline",
                              "job.ask", "job.reminded"})
            out.insert(QString::fromLatin1(k), {Of::Third, jobs, card});
        for (const char* k : {"doc.discount", "doc.pay", "doc.cancel"})
            out.insert(QString::fromLatin1(k), {Of::Third, docs, {}});
        out.insert(QStringLiteral("sale"), {Of::Made, docs, {}});
        out.insert(QStringLiteral("contact.new"), {Of::Made, contacts, {}});
        for (const char* k : {"contact.edit", "contact.pay"})
            out.insert(QString::fromLatin1(k), {Of::Third, contacts, {}});
        for (const char* k : {"till.write", "till.close", "till.void"})
            out.insert(QString::fromLatin1(k), {Of::Fixed, QStringLiteral("/shop/cash"), {}});
        out.insert(QStringLiteral("item.new"), {Of::Made, items, {}});
        for (const char* k : {"item.edit", "item.count"}) out.insert(QString::fromLatin1(k), {Of::Third, items, {}});
        return out;
    }();
    const auto page = pages.constFind(write.kind);
    if (page == pages.constEnd()) return std::nullopt;
    switch (page->of) {
    case Of::Fixed:
        return page->prefix;
    case Of::Made:
        // Without a temporary id the piece is the word "null", which pathIs never matches, as it
        // compares against digits.
        return page->prefix + (write.temp ? QString::number(*write.temp) : QStringLiteral("null")) + page->suffix;
    case Of::Third: {
        // The third piece of the path, with its server id when it is a
        // temporary one (mapping changes no other piece, and adds or drops none).
        QString third = thirdPiece(write.path);
        // Mapping is done only for a leading minus, the sign of a temporary id. If -3 is known as
        // 41, a write to "/shop/jobs/-3/notes" gives "/shop/jobs/41/card".
        if (mapPath && third.startsWith(u'-')) third = thirdPiece(mapPath(write.path));
        // A path of fewer than three pieces names no record, so there is no page.
        if (third.isEmpty()) return std::nullopt;
        return page->prefix + third + page->suffix;
    }
    }
    return std::nullopt;
}

QString deskProvisionalNo(const DeskLook& look, const QString& kind) {
    using namespace desk_overlay_impl;
    QString prefix;
    if (kind == u"job.take") prefix = QStringLiteral("W");
    else if (kind == u"sale") prefix = QStringLiteral("S");
    else if (kind == u"purchase") prefix = QStringLiteral("P");
    // The text is the same for all waiting writes of a kind, so it is for display and can't tell
    // two of them apart. Kinds without a letter start with the dash.
    return prefix + u'-' + look.provisionalWord;
}

std::optional<Json> deskMadeAnswer(const DeskLook& look, const DeskQueuedWrite& write) {
    using namespace desk_overlay_impl;
    const QString& k = write.kind;
    const Json body = write.b();
    // Makes the short answers that a page can't give. Kinds not handled here return nullopt, so
    // the caller must be ready for that.
    if (k == u"purchase") {
        Json a = Json::object();
        a["id"] = write.temp ? Json(*write.temp) : Json(nullptr);
        a["no"] = rt::fromQString(deskProvisionalNo(look, k));
        return a;
    }
    if (k == u"stock.count") {
        Json a = Json::object();
        // Counts all the entries sent, including those that itemCount would pass over as
        // unreadable.
        a["counted"] = field(body, "now").is_object() ? field(body, "now").size() : 0;
        return a;
    }
    if (k == u"due.reminded") {
        Json a = Json::object();
        // Gives the day and not the time; "off" takes the reminder back, as for a job.
        a["remindedOn"] = jFlag(field(body, "off")) ? Json(nullptr) : Json(rt::fromQString(look.today));
        return a;
    }
    if (k == u"doc.pay" || k == u"doc.discount" || k == u"doc.cancel") {
        Json a = Json::object();
        // Mapped, so a bill made offline is answered with its server id once that is known; 0 when
        // the write names no id.
        a["id"] = look.mapId(write.idAt().value_or(0));
        return a;
    }
    return std::nullopt;
}

// The answer is taken by value and moved through the handler, so callers should use what is
// returned. An empty answer stays empty unless this write makes the record whose page is asked
// for.
std::optional<Json> deskOverlay(const DeskLook& look, const DeskQueuedWrite& out, const QString& path,
                                const DeskQuery& query, std::optional<Json> answer) {
    using namespace desk_overlay_impl;
    // Read only: the body is looked at where the write holds it. The queue is
    // overlaid write by write on every local answer, so nothing is copied here.
    static const Json noBody = Json::object();
    // The values follow the order of the fields in Ctx. target and lineId start unset because they
    // are read from seg, which exists only after this.
    Ctx c{look,
          out,
          path,
          query,
          out.body.is_object() ? out.body : noBody,
          deskSegments(look.mapPath(out.path)),
          std::nullopt, std::nullopt, out.temp.value_or(0)};
    // The size is tested before indexing, as a path such as that of a new record can have fewer
    // pieces. The ids read here are already mapped.
    if (c.seg.size() >= 3) c.target = deskParseInt(c.seg[2]);
    if (c.seg.size() >= 5) c.lineId = deskParseInt(c.seg[4]);
    const QString& k = out.kind;
    // The kind alone decides which handler runs, and the handler decides by the path whether the
    // page is touched.
    if (k == u"job.take") return jobTake(c, std::move(answer));
    if (k == u"job.notes" || k == u"job.details" || k == u"job.customer" || k == u"job.ask" || k == u"job.reminded" ||
        k == u"job.status")
        return jobEdit(c, std::move(answer));
    if (k == u"job.line") return jobLine(c, std::move(answer));
    if (k == u"job.reline" || k == u"job.dropline") return jobReline(c, std::move(answer));
    if (k == u"doc.pay" || k == u"doc.discount" || k == u"doc.cancel") return docWrite(c, std::move(answer));
    if (k == u"sale" || k == u"purchase") return saleOrPurchase(c, std::move(answer));
    if (k == u"contact.new") return contactNew(c, std::move(answer));
    if (k == u"contact.edit" || k == u"contact.pay") return contactChange(c, std::move(answer));
    if (k == u"till.write" || k == u"till.close" || k == u"till.void") return tillWrite(c, std::move(answer));
    if (k == u"item.new") return itemNew(c, std::move(answer));
    if (k == u"item.edit") return itemEdit(c, std::move(answer));
    if (k == u"item.count" || k == u"stock.count") return itemCount(c, std::move(answer));
    // A kind with no handler here, such as "due.reminded", changes no page.
    return answer;
}

}  // namespace mer
