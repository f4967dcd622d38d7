// The owner's side of the sample service: the garage, each car's collections
// as they were written, the reminders worked out from the car's odometer, its
// records and papers, sharing the car, the car's history and workshop invites.
#include "tests/support/sample_service_impl.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

namespace mtest {

using namespace sample_impl;

namespace {

// The collections a car keeps as written: those read page by page after a
// revision, and those read whole.
bool pagedCollection(const QString& name) { return name == u"records" || name == u"log"; }
// A name outside this list and the paged one falls past the shared read, write and delete branch
// in ownerCar, so a new collection has to be named in one of the two to get those operations.
bool wholeCollection(const QString& name) { return name == u"expenses" || name == u"documents" || name == u"entries" || name == u"accidents"; }

// The file part of a multipart upload, or the body as it came.
QByteArray uploadedFile(const rt::HttpRequest& r) {
    // The first blank line ends the part's headers. With "--x\r\nA: b\r\n\r\nDATA\r\n--x--" it
    // stands at 9, the file begins at 13, the closing boundary is found at 17, and 17 - 9 - 4
    // leaves the four bytes of DATA.
    const qsizetype head = r.body.indexOf("\r\n\r\n");
    // Both signs of multipart are needed, a leading "--" and a blank line. Without either, the
    // body is taken as the raw file.
    if (!r.body.startsWith("--") || head < 0) return r.body;
    // The boundary is read from the body's own first line rather than from the content type. The
    // line break in front belongs to it, so the file doesn't end with a stray one.
    const QByteArray boundary = "\r\n" + r.body.left(r.body.indexOf("\r\n"));
    const qsizetype end = r.body.indexOf(boundary, head + 4);
    // Without a closing boundary the length is -1, which makes mid() take everything to the end.
    // Only the first part of the body is read.
    return r.body.mid(head + 4, end < 0 ? -1 : end - head - 4);
}

// "overdue", "due_soon" or "upcoming" from what is left.
const char* stateOf(std::optional<qint64> km, std::optional<qint64> days) {
    // One limit passed is enough, and this test comes first: 5000 km left with -1 days is overdue.
    // Exactly 0 left isn't overdue yet but due_soon, and a limit that is absent has no say.
    if ((km && *km < 0) || (days && *days < 0)) return "overdue";
    if ((km && *km <= 1000) || (days && *days <= 30)) return "due_soon";
    return "upcoming";
}

// A VIN's fault, as the look-up names it: none when it is well formed.
std::optional<QString> vinProblem(const QString& vin) {
    // The order of the checks decides which fault is named: a wrong length hides the others, and a
    // VIN with both an O and a dash reports "letters". Lower-case letters count as "chars", so the
    // caller has to upper-case first.
    if (vin.size() != 17) return QStringLiteral("length");
    static const QRegularExpression ioq(QStringLiteral("[IOQ]"));
    if (ioq.match(vin).hasMatch()) return QStringLiteral("letters");
    static const QRegularExpression good(QStringLiteral("^[A-Z0-9]{17}$"));
    if (!good.match(vin).hasMatch()) return QStringLiteral("chars");
    return std::nullopt;
}

}  // namespace

// Compares the car's own reading with those in its expenses and records, and carries the date
// along with whichever reading wins. Reminders and the marks set on them both measure from this
// result.
rt::Json SampleService::odometer(const QString& carId) const {
    // The highest reading the service holds: the car's own, or one written
    // with a fill or a record since.
    const rt::Json* car = byId(field(state_, "owner", "vehicles"), carId);
    // An unknown car, or one without a reading, starts from 0, so any positive reading in the book
    // replaces it.
    qint64 km = car ? car->value("odometerKm", qint64(0)) : 0;
    QString at = car ? textOf(*car, "odometerUpdatedAt") : QString();
    const rt::Json& book = field(state_, "owner", "cars", carId.toStdString());
    for (const char* coll : {"expenses", "records"})
        for (const rt::Json& e : book.value(coll, rt::Json::array())) {
            // Deleted records stay in the list with a deletedAt, so they must be passed over here
            // or a removed reading would still count.
            if (!e.is_object() || e.contains("deletedAt")) continue;
            const auto reading = e.find("odometerKm");
            // Only a strictly higher whole number takes over. With the car at 52000, an entry of
            // 52000 leaves the car's date alone, while one of 53100 replaces both reading and
            // date.
            if (reading == e.end() || !reading->is_number_integer() || reading->get<qint64>() <= km) continue;
            km = reading->get<qint64>();
            // Expenses and records name their date differently. Only the day part is kept, and
            // noon UTC is put after it to make a full timestamp.
            at = textOf(e, std::string_view(coll) == "expenses" ? "spentOn" : "performedOn").left(10) + QStringLiteral("T12:00:00Z");
        }
    // A reading of 0 is treated as not known, which is what asks the owner for an update.
    rt::Json out = {{"km", km}, {"needsUpdate", km == 0}};
    if (!at.isEmpty()) out["updatedAt"] = rt::fromQString(at);
    return out;
}

// Builds one list from three sources in turn: the maintenance plan, the papers that expire and the
// owner's own reminders. The marks saved by a PUT on a reminder decide which are hidden and where
// counting starts. The list isn't sorted by urgency.
rt::Json SampleService::reminders(const QString& carId, const QString& lang) const {
    const rt::Json& book = field(state_, "owner", "cars", carId.toStdString());
    const rt::Json odo = odometer(carId);
    const qint64 km = odo.value("km", qint64(0));
    // Days left are counted from the local calendar day, not the UTC one, so the count changes at
    // local midnight.
    const QDate day = now().toLocalTime().date();
    const rt::Json& plan = field(seed_, "plan");
    const rt::Json& marks = book.value("reminders", rt::Json::array());
    const auto markOf = [&](const QString& id) -> const rt::Json* { return byId(marks, id); };
    rt::Json out = rt::Json::array();
    // Finishes a reminder from whichever limits it has. A limit that is absent leaves out its due
    // and remaining fields. With the odometer at 59300 and dueKm 60000, remainingKm is 700 and the
    // state due_soon.
    const auto add = [&](rt::Json r, std::optional<qint64> dueKm, std::optional<QDate> dueOn) {
        std::optional<qint64> leftKm, leftDays;
        if (dueKm) {
            r["dueKm"] = *dueKm;
            // Negative once the car has passed the limit, which stateOf reads as overdue.
            leftKm = *dueKm - km;
            r["remainingKm"] = *leftKm;
        }
        if (dueOn) {
            r["dueOn"] = dueOn->toString(Qt::ISODate).toStdString();
            leftDays = day.daysTo(*dueOn);
            r["remainingDays"] = *leftDays;
        }
        r["state"] = stateOf(leftKm, leftDays);
        out.push_back(std::move(r));
    };

    // The maintenance plan, counted from the last record of each kind (or
    // from the day it was marked done).
    const rt::Json& maintenance = field(plan, "maintenance");
    // The key of each rule does two jobs: it is the category that records are matched by, and with
    // "plan-" in front it is the id a mark is saved under. Renaming a key cuts off both.
    for (auto it = maintenance.begin(); it != maintenance.end(); ++it) {
        const QString id = QStringLiteral("plan-") + QString::fromStdString(it.key());
        const rt::Json* mark = markOf(id);
        // A dismissed plan item is left out altogether, even if a newer record of its kind has
        // been written since.
        if (mark && textOf(*mark, "status") == u"dismissed") continue;
        QDate last;
        std::optional<qint64> lastKm;
        for (const rt::Json& rec : book.value("records", rt::Json::array())) {
            // Deleted records must not serve as the last service, though they are still in the
            // list.
            if (!rec.is_object() || rec.contains("deletedAt") || textOf(rec, "category").toStdString() != it.key()) continue;
            const QDate on = dayOf(rec, "performedOn");
            // The latest date wins whatever the order of the list, and on equal dates the first
            // one found stays.
            if (on.isValid() && (!last.isValid() || on > last)) {
                last = on;
                // The reading is replaced along with the date, even by nothing. A newer record
                // without a reading thus drops the distance limit instead of mixing its date with
                // an older record's kilometres.
                lastKm = rec.contains("odometerKm") && rec["odometerKm"].is_number_integer() ? std::optional<qint64>(rec["odometerKm"].get<qint64>()) : std::nullopt;
            }
        }
        // A done mark counts like a service when it is as recent as the last record or there is
        // none. Marked on 2 May it beats a record of 1 March, but a record of August beats the
        // mark.
        if (mark && textOf(*mark, "status") == u"done" && (!last.isValid() || dayOf(*mark, "on") >= last)) {
            last = dayOf(*mark, "on");
            lastKm = mark->value("km", km);
        }
        const rt::Json& rule = it.value();
        rt::Json r = {{"id", rt::fromQString(id)}, {"key", it.key()}, {"title", rt::fromQString(wordIn(field(rule, "title"), lang))}};
        const rt::Json& schedule = field(plan, "schedule");
        rt::Json basis = {{"type", "plan"},
                          {"source", {{"title", rt::fromQString(wordIn(field(schedule, "title"), lang))}, {"documentDate", field(schedule, "documentDate")}}},
                          {"intervalKm", field(rule, "intervalKm")},
                          {"intervalMonths", field(rule, "intervalMonths")}};
        // With no service to count from there is no due point, so this entry skips add() and gets
        // its own state, without any due or remaining fields.
        if (!last.isValid()) {
            r["state"] = "no_baseline";
            r["basis"] = basis;
            out.push_back(std::move(r));
            continue;
        }
        basis["lastPerformedOn"] = last.toString(Qt::ISODate).toStdString();
        if (lastKm) basis["lastOdometerKm"] = *lastKm;
        // The basis is set before r is moved into add(), since r can't be used afterwards.
        r["basis"] = basis;
        // Both limits run from the same service. Last done at 40000 km on 10 March with 10000 km
        // and 6 months gives 50000 km and 10 September. A rule that names no months gets 12.
        add(std::move(r), lastKm ? std::optional<qint64>(*lastKm + rule.value("intervalKm", qint64(0))) : std::nullopt,
            last.addMonths(rule.value("intervalMonths", 12)));
    }
    // Each paper that runs out: the day it does.
    for (const rt::Json& doc : book.value("documents", rt::Json::array())) {
        const QString kind = textOf(doc, "kind");
        const QDate expires = dayOf(doc, "expiresOn");
        // Only kinds of paper that the plan has a title for give a reminder, and only when their
        // expiry is a valid date.
        if (!expires.isValid() || field(plan, "papers", kind.toStdString()).is_null()) continue;
        const QString id = QStringLiteral("doc-") + textOf(doc, "id");
        // The mark hides the reminder for one expiry date only. Once the paper is renewed its date
        // differs from the marked one, and the reminder comes back without the mark being cleared.
        if (const rt::Json* mark = markOf(id); mark && dayOf(*mark, "expiresOn") == expires) continue;
        rt::Json source = {{"kind", "document"}, {"id", field(doc, "id")}};
        if (field(doc, "issuedOn").is_string()) source["documentDate"] = field(doc, "issuedOn");
        add({{"id", rt::fromQString(id)}, {"key", rt::fromQString(QStringLiteral("paper:") + kind)},
             {"title", rt::fromQString(wordIn(field(plan, "papers", kind.toStdString()), lang))},
             {"basis", {{"type", "document"}, {"source", source}}}},
            std::nullopt, expires);
    }
    // The owner's own, as written.
    for (const rt::Json& mark : marks) {
        // Marks on plan items and papers share this list, so custom tells the owner's own apart.
        // Any status on one of these takes it out of the answer, though the mark itself stays
        // stored.
        if (!mark.value("custom", false) || !textOf(mark, "status").isEmpty()) continue;
        const QDate dueOn = dayOf(mark, "dueOn");
        add({{"id", field(mark, "id")}, {"key", "custom"}, {"title", mark.value("title", "")}, {"basis", {{"type", "owner"}}}},
            field(mark, "dueKm").is_number_integer() ? std::optional<qint64>(field(mark, "dueKm").get<qint64>()) : std::nullopt,
            dueOn.isValid() ? std::optional<QDate>(dueOn) : std::nullopt);
    }
    return {{"data", out}, {"odometer", odo}, {"plan", {{"name", "maintenance"}}}};
}

// Answers what owners have chosen to show for a VIN. The check on the VIN is returned too, so a
// malformed one still gets an answer, with its problem and an empty list of owners.
rt::Json SampleService::historyLookup(const QString& typed, const QString& lang) const {
    // Trimming and upper-casing come before the check, because vinProblem accepts capitals only.
    // The length reported is that of the trimmed text.
    const QString vin = typed.trimmed().toUpper();
    rt::Json check = {{"ok", true}, {"length", vin.size()}};
    if (const auto problem = vinProblem(vin)) check = {{"ok", false}, {"problem", rt::fromQString(*problem)}, {"length", vin.size()}};
    rt::Json owners = rt::Json::array();
    if (check["ok"].get<bool>()) {
        for (const rt::Json& car : field(state_, "owner", "vehicles")) {
            // The search goes on after a match, so two cars with the same VIN each give an entry.
            if (textOf(car, "vin").toUpper() != vin) continue;
            const rt::Json& book = field(state_, "owner", "cars", textOf(car, "id").toStdString());
            const rt::Json& share = book.value("historyShare", rt::Json::object());
            // Without a share switched on the car is passed over silently, and the answer looks
            // the same as for a VIN that isn't in the garage.
            if (!share.value("on", false)) continue;
            const rt::Json& snap = car.value("variantSnapshot", rt::Json::object());
            rt::Json o = {{"car", {{"name", rt::fromQString(wordIn(snap.value("make", rt::Json()), lang) + u' ' + wordIn(snap.value("model", rt::Json()), lang))},
                                   {"years", rt::fromQString(QString::number(snap.value("yearFrom", 0)))}}},
                          {"since", share.value("since", "")},
                          {"accidents", rt::Json::array()}};
            for (const rt::Json& a : book.value("accidents", rt::Json::array()))
                o["accidents"].push_back({{"happenedOn", a.value("happenedOn", "")}, {"damage", a.value("damage", rt::Json())},
                                          {"note", a.value("note", rt::Json())}, {"repaired", a.value("repaired", rt::Json())}, {"photos", rt::Json::array()}});
            // Accidents go with every share, but records need this second consent. Without it the
            // records key is absent, not empty.
            if (share.value("withRecords", false)) {
                rt::Json records = rt::Json::array();
                for (const rt::Json& rec : book.value("records", rt::Json::array())) {
                    if (rec.contains("deletedAt")) continue;
                    const std::string cat = rec.value("category", std::string());
                    records.push_back({{"on", rec.value("performedOn", "")},
                                       {"categoryName", rt::fromQString(wordIn(field(seed_, "plan", "categories", cat), lang))},
                                       {"title", rec.value("title", "")},
                                       {"km", rec.value("odometerKm", rt::Json())},
                                       {"workshop", rec.value("confirmedBy", "") == "workshop"}});
                }
                // Newest first. The dates are compared as text, which gives the right order as
                // long as they are written year first.
                std::sort(records.begin(), records.end(), [](const rt::Json& a, const rt::Json& b) { return a.value("on", "") > b.value("on", ""); });
                o["records"] = records;
            }
            owners.push_back(std::move(o));
        }
    }
    // No auction-record provider is connected to the sample service.
    return {{"vin", check}, {"owners", owners}, {"ownersDisputed", false}, {"provider", {{"state", "off"}}}};
}

// Tries the owner's routes from top to bottom and hands a request that none of them answers to
// ownerMore. The references taken from state_ are live, so writing through them changes what later
// calls see.
std::optional<FakeAnswer> SampleService::owner(Call& c) {
    rt::Json& garage = state_["owner"]["vehicles"];
    if (c.line == u"GET /vehicles") return ok({{"data", garage}});
    if (c.parts.value(0) == u"vehicles" && c.parts.size() == 2) {
        const QString id = c.part(1);
        if (c.method == "PUT") {
            // The body replaces the whole car, nothing is merged from the old one. The id in the
            // path overrides any id in the body.
            rt::Json car = c.body;
            car["id"] = rt::fromQString(id);
            if (rt::Json* kept = byId(garage, id))
                *kept = car;
            else
                garage.push_back(car);
            // Runs on every PUT, for a new car and a replaced one alike; the index creates the
            // car's book if it has none yet.
            fillBook(state_["owner"]["cars"][id.toStdString()]);
            return ok(car);
        }
        if (c.method == "DELETE") {
            // The size before the removal is the only sign of whether a car was found: smaller
            // afterwards gives 204, unchanged gives 404.
            const auto before = garage.size();
            garage.erase(std::remove_if(garage.begin(), garage.end(), [&](const rt::Json& v) { return textOf(v, "id") == id; }), garage.end());
            // The book is kept apart from the car under the same id, so it has to be removed as
            // well, or a car put back under that id would find its old entries.
            state_["owner"]["cars"].erase(id.toStdString());
            return garage.size() < before ? FakeAnswer::status(204) : error(404, "not_found");
        }
    }
    if (c.parts.value(0) == u"vehicles" && c.parts.size() >= 3) {
        // This must come before ownerCar, which indexes the book by id and would create one for a
        // car that isn't in the garage.
        if (!byId(garage, c.part(1))) return error(404, "not_found");
        return ownerCar(c, c.part(1));
    }
    if (c.line == u"POST /car-history/lookup") return ok(historyLookup(textOf(c.body, "vin"), c.lang));
    if (c.line == u"POST /vehicle-invites/redeem") {
        // Codes are handed out in capitals, so the typed one is brought to that form before
        // comparing.
        const QString code = textOf(c.body, "code").trimmed().toUpper();
        // Looks through the invites of all the owner's cars. A code found there is the owner's own
        // and gives 409; any other code gives 404.
        for (auto it = state_["owner"]["cars"].begin(); it != state_["owner"]["cars"].end(); ++it)
            for (const rt::Json& inv : it.value().value("invites", rt::Json::array()))
                if (textOf(inv, "code") == code) return error(409, "invite_own");
        return error(404, "invite_invalid");
    }
    // A workshop's invite to link up, opened by its link.
    if (c.parts.value(0) == u"shop-invites" && c.parts.size() == 2) {
        const rt::Json* invite = nullptr;
        for (const rt::Json& inv : state_["shop"]["invites"])
            if (textOf(inv, "token") == c.part(1)) invite = &inv;
        if (!invite) return error(404, "not_found");
        // The invite holds the person's id as a number while byId looks up text, hence the
        // conversion. The person may be missing: GET then shows an empty card, and POST links the
        // shop without marking anyone.
        const rt::Json* person = byId(state_["shop"]["people"], QString::number(invite->value("personId", qint64(0))));
        const rt::Json place = user(QStringLiteral("workshop"))["shop"];
        if (c.method == "GET") {
            rt::Json cars = rt::Json::array();
            if (person)
                for (const rt::Json& car : person->value("cars", rt::Json::array())) cars.push_back(car.value("name", ""));
            return ok({{"card", person ? person->value("name", "") : ""}, {"cars", cars},
                       {"shop", {{"id", place["id"]}, {"name", place["name"]}, {"city", "Baghdad"}, {"verified", true}}}});
        }
        if (c.method == "POST") {
            rt::Json& shops = state_["owner"]["shops"];
            // The shop is added only once. Accepting again leaves the stored faults and records
            // choices as they were first given.
            if (!byId(shops, QString::number(place["id"].get<qint64>())))
                shops.push_back({{"id", place["id"]}, {"name", place["name"]}, {"city", "Baghdad"}, {"verified", true},
                                 {"faults", c.body.value("faults", false)}, {"records", c.body.value("records", false)}});
            // Looked up a second time because the pointer above is const. The person was found in
            // the same list, which hasn't changed since, so the result can't be null here.
            if (person) (*byId(state_["shop"]["people"], QString::number(invite->value("personId", qint64(0)))))["linked"] = true;
            return ok({{"ok", true}});
        }
    }
    if (c.line == u"GET /me/shops") return ok({{"data", state_["owner"]["shops"]}});

    // The store's orders.
    if (c.line == u"GET /me/orders") return ok({{"data", state_["owner"]["orders"]}});
    if (c.line == u"POST /me/orders") {
        // An order sent again under its key is the order it made the first time.
        rt::Json& orders = state_["owner"]["orders"];
        // An order without a key can't be recognised as a repeat, so each sending of it makes a
        // new one. With a key, the stored order is returned as it is now and the rest of the body
        // is ignored.
        const QString key = textOf(c.body, "key");
        for (const rt::Json& o : orders)
            if (!key.isEmpty() && textOf(o, "key") == key) return FakeAnswer::json(201, o);
        const rt::Json& store = field(seed_, "any", "GET /store");
        const QString name = textOf(c.body, "name").trimmed(), phone = textOf(c.body, "phone").trimmed();
        const rt::Json& lines = field(c.body, "items");
        if (name.isEmpty() || phone.isEmpty() || !lines.is_array() || lines.empty()) return error(422, "validation_failed");
        // The number follows from how many orders there are: with two stored, n is 3 and the order
        // becomes MV100003.
        const qint64 n = qint64(orders.size()) + 1;
        qint64 goods = 0;
        rt::Json items = rt::Json::array();
        for (const rt::Json& it : lines) {
            const qint64 qty = it.value("qty", rt::Json(1)).is_number_integer() ? it["qty"].get<qint64>() : 1;
            const qint64 price = it.value("price", rt::Json(0)).is_number_integer() ? it["price"].get<qint64>() : 0;
            // One bad line refuses the whole order. Nothing has been stored by this point, so
            // there is nothing to undo.
            if (qty < 1 || price < 0) return error(422, "validation_failed");
            // The total is worked out here from the lines: 2 at 15000 and 1 at 5000 make 35000. No
            // total is read from the body.
            goods += price * qty;
            // The line is named as the store names its product.
            rt::Json names = {{"en", "Part"}, {"ar", "قطعة"}, {"ckb", "پارچە"}, {"es", "Pieza"}, {"fr", "Pièce"}};
            // A line without a productId, or with one the store doesn't list, keeps the general
            // names above.
            for (const rt::Json& p : field(store, "products"))
                if (it.contains("productId") && p.value("id", rt::Json()) == it["productId"]) names = p.value("names", names);
            rt::Json line = {{"names", names}, {"price", price}, {"qty", qty}};
            if (it.contains("productId")) line["productId"] = it["productId"];
            if (it.contains("requestId")) line["requestId"] = it["requestId"];
            items.push_back(std::move(line));
        }
        const qint64 delivery = c.body.value("delivery", rt::Json(0)).is_number_integer() ? c.body["delivery"].get<qint64>() : 0;
        // A new order takes the first status in the store's list, so the order of that list
        // matters. Without a list the status is an empty object.
        const rt::Json received = field(store, "statuses").is_array() && !store["statuses"].empty() ? store["statuses"][0] : rt::Json::object();
        rt::Json order = {{"number", "MV" + std::to_string(100000 + n)}, {"key", rt::fromQString(key)},
                          {"status", received}, {"mayCancel", true}, {"itemsTotal", goods}, {"delivery", delivery}, {"discount", 0},
                          {"total", goods + delivery}, {"name", rt::fromQString(name)}, {"phone", rt::fromQString(phone)},
                          {"phone2", c.body.value("phone2", rt::Json())}, {"city", c.body.value("city", "")}, {"area", c.body.value("area", rt::Json())},
                          {"address", c.body.value("address", "")}, {"note", c.body.value("note", rt::Json())},
                          {"placedAt", nowIso().toStdString()}, {"items", items},
                          {"events", {{{"names", received.value("names", rt::Json::object())}, {"at", nowIso().toStdString()}}}}};
        // An unknown vehicleId doesn't refuse the order; it only goes without a vehicleName.
        if (const rt::Json* car = byId(garage, textOf(c.body, "vehicleId"))) {
            const rt::Json& snap = field(*car, "variantSnapshot");
            order["vehicleName"] = rt::fromQString((wordIn(field(snap, "make"), c.lang) + u' ' + wordIn(field(snap, "model"), c.lang)).trimmed());
        }
        // Put at the front, so GET lists the newest order first.
        orders.insert(orders.begin(), order);
        return FakeAnswer::json(201, order);
    }
    if (c.parts.size() == 4 && c.part(0) == u"me" && c.part(1) == u"orders" && c.part(3) == u"cancel" && c.method == "POST") {
        rt::Json& orders = state_["owner"]["orders"];
        for (rt::Json& o : orders) {
            if (textOf(o, "number") != c.part(2)) continue;
            // Cancelling clears mayCancel, so a second cancel of the same order ends here with
            // 409.
            if (!o.value("mayCancel", false)) return error(409, "order_closed");
            const rt::Json& statuses = field(seed_, "any", "GET /store", "statuses");
            for (const rt::Json& st : statuses)
                if (textOf(st, "kind") == u"cancelled") o["status"] = st;
            o["mayCancel"] = false;
            // The event copies its names from the order's status, so it must be written after the
            // status has changed.
            o["events"].push_back({{"names", field(o, "status", "names")}, {"at", nowIso().toStdString()}});
            return ok(o);
        }
        return error(404, "not_found");
    }
    return ownerMore(c);
}

// Answers for one car by the third part of the path. The stored collections and the reminders give
// up with nullopt on a request they don't know, while the later groups let it run on to
// ownerCarMore.
std::optional<FakeAnswer> SampleService::ownerCar(Call& c, const QString& carId) {
    rt::Json& book = state_["owner"]["cars"][carId.toStdString()];
    const QString coll = c.part(2);
    const bool paged = pagedCollection(coll);

    if (paged || wholeCollection(coll)) {
        rt::Json& list = book[coll.toStdString()];
        if (c.is("GET", 3)) {
            rt::Json out = rt::Json::array();
            if (paged) {
                // A missing or unreadable after becomes 0, which reads from the start. With after
                // 103 and revisions 101, 104 and 106, the last two are sent and the cursor becomes
                // 106.
                const qint64 after = c.q("after").toLongLong();
                // Starting from after keeps the reader's place when nothing is new. Deleted
                // entries are sent too, with their deletedAt, so the reader learns of them.
                qint64 cursor = after;
                for (const rt::Json& e : list) {
                    const qint64 rev = e.value("rev", qint64(0));
                    if (rev <= after) continue;
                    out.push_back(e);
                    cursor = std::max(cursor, rev);
                }
                // Entries changed in place keep their position in the list, so the page has to be
                // put in revision order here.
                std::sort(out.begin(), out.end(), [](const rt::Json& a, const rt::Json& b) { return a.value("rev", 0) < b.value("rev", 0); });
                return ok({{"data", out}, {"cursor", cursor}});
            }
            return ok({{"data", list}});
        }
        if (c.is("PUT", 4)) {
            rt::Json entry = c.body;
            // The path decides the id and the car, whatever the body says.
            entry["id"] = rt::fromQString(c.part(3));
            entry["vehicleId"] = rt::fromQString(carId);
            rt::Json* kept = byId(list, c.part(3));
            // Photos have their own route, so the value in the body is ignored and the stored one
            // kept. Otherwise saving a paper's fields would lose its photo.
            if (coll == u"documents") entry["photo"] = kept ? kept->value("photo", rt::Json()) : rt::Json();
            if (coll == u"accidents") entry["photos"] = kept ? kept->value("photos", 0) : 0;
            if (paged) {
                // One counter serves records and log of all cars. Each write takes the next
                // number, 101 being the first when none is stored, so a changed entry lands past
                // every cursor handed out before.
                const qint64 rev = state_.value("rev", qint64(100)) + 1;
                state_["rev"] = rev;
                entry["rev"] = rev;
                // Writing to a deleted entry brings it back.
                entry.erase("deletedAt");
            }
            if (kept)
                *kept = entry;
            else
                list.push_back(entry);
            return ok(entry);
        }
        if (c.is("DELETE", 4)) {
            rt::Json* kept = byId(list, c.part(3));
            // A paged entry that is already marked deleted counts as gone, so deleting it twice
            // gives 404 the second time.
            if (!kept || kept->contains("deletedAt")) return error(404, "not_found");
            // Paged entries are marked and given a new revision instead of being removed; a reader
            // that asks only for later revisions would otherwise never hear of the deletion.
            if (paged) {
                const qint64 rev = state_.value("rev", qint64(100)) + 1;
                state_["rev"] = rev;
                (*kept)["rev"] = rev;
                (*kept)["deletedAt"] = nowIso().toStdString();
            } else {
                const QString id = c.part(3);
                // An id may be stored as text or as a number. The number 12 dumps as 12 and
                // matches the path, while a text id would dump with its quotes and so needs the
                // first comparison.
                list.erase(std::remove_if(list.begin(), list.end(), [&](const rt::Json& e) { return textOf(e, "id") == id || (e.contains("id") && e["id"].dump() == id.toStdString()); }), list.end());
            }
            return FakeAnswer::status(204);
        }
        // A paper's photo.
        if (coll == u"documents" && c.parts.size() == 5 && c.part(4) == u"photo") {
            // The pictures sit in the book under the paper's id, apart from the paper itself,
            // which carries only a hash. This stays null until the first upload, hence the
            // is_object checks below.
            rt::Json& photos = book["photos"];
            rt::Json* doc = byId(list, c.part(3));
            if (!doc) return error(404, "not_found");
            const std::string id = c.part(3).toStdString();
            if (c.method == "POST" || c.method == "PUT") {
                const QByteArray bytes = uploadedFile(c.r);
                // JSON text can't hold arbitrary bytes, so the picture is stored as base64 and
                // decoded again on GET.
                photos[id] = bytes.toBase64().toStdString();
                (*doc)["photo"] = {{"sha256", QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString()}};
                return ok(*doc);
            }
            if (c.method == "GET") {
                if (!photos.is_object() || !photos.contains(id)) return error(404, "not_found");
                return FakeAnswer::status(200, QByteArray::fromBase64(QByteArray::fromStdString(photos[id].get<std::string>())), {{"content-type", "image/jpeg"}});
            }
            if (c.method == "DELETE") {
                if (photos.is_object()) photos.erase(id);
                (*doc)["photo"] = nullptr;
                return FakeAnswer::status(204);
            }
        }
        return std::nullopt;
    }

    if (coll == u"reminders") {
        if (c.is("GET", 3)) return ok(reminders(carId, c.lang));
        if (c.is("PUT", 4)) {
            rt::Json& marks = book["reminders"];
            const QString id = c.part(3);
            rt::Json* mark = byId(marks, id);
            // Plan items and papers have no mark until the owner first acts on one, so the PUT
            // creates it under the id the reminder was shown with.
            if (!mark) {
                marks.push_back({{"id", rt::fromQString(id)}});
                mark = &marks.back();
            }
            const QString status = textOf(c.body, "status");
            // A body with a status marks an existing reminder, one without writes the owner's own.
            // The day and odometer saved with the status are what a plan item marked done is
            // counted from.
            if (!status.isEmpty()) {
                (*mark)["status"] = rt::fromQString(status);
                (*mark)["on"] = rt::fromQString(today());
                (*mark)["km"] = odometer(carId).value("km", qint64(0));
                // A paper's reminder stays away until the paper runs out on another day.
                if (id.startsWith(u"doc-"))
                    if (const rt::Json* doc = byId(book["documents"], id.mid(4))) (*mark)["expiresOn"] = doc->value("expiresOn", rt::Json());
                // For a paper, done and dismissed come to the same: hidden until its expiry date
                // changes.
                if (id.startsWith(u"doc-") && status == u"done") (*mark)["status"] = "dismissed";
            } else {
                const QString title = textOf(c.body, "title").trimmed();
                // A reminder of the owner's own needs a title and at least one limit, by distance
                // or by date.
                if (title.isEmpty() || (!c.body.contains("dueKm") && !c.body.contains("dueOn"))) return error(422, "validation_failed");
                (*mark)["custom"] = true;
                (*mark)["title"] = rt::fromQString(title);
                (*mark)["dueKm"] = c.body.value("dueKm", rt::Json());
                (*mark)["dueOn"] = c.body.value("dueOn", rt::Json());
                // A status hides such a reminder, so writing it anew clears the status and shows
                // it again.
                mark->erase("status");
            }
            return ok({{"ok", true}});
        }
        return std::nullopt;
    }
    if (coll == u"events" && c.is("GET", 3)) {
        const qint64 after = c.q("after").toLongLong();
        rt::Json out = rt::Json::array();
        // As with the paged collections, an answer without new events returns the cursor it was
        // given.
        qint64 cursor = after;
        for (const rt::Json& e : book.value("events", rt::Json::array()))
            if (e.value("seq", qint64(0)) > after) {
                out.push_back(e);
                cursor = std::max(cursor, e.value("seq", qint64(0)));
            }
        return ok({{"data", out}, {"cursor", cursor}, {"provider", book.value("provider", rt::Json::object())}});
    }
    if (coll == u"members" && c.is("GET", 3)) return ok(book["members"]);
    if (coll == u"invites" && c.is("POST", 3)) {
        // A code a family member types to join the car, good for 48 hours
        // (as the sharing screen tells the owner).
        QString code = QStringLiteral("MV");
        // Six random digits, zeros in front included, give codes such as MV048213.
        for (int i = 0; i < 6; ++i) code += QChar(u'0' + int(QRandomGenerator::global()->bounded(10)));
        const QString expires = now().addSecs(48 * 3600).toUTC().toString(u"yyyy-MM-ddTHH:mm:ssZ");
        // Kept in the car's book, where the redeem route finds it and recognises the owner's own
        // code.
        book["invites"].push_back({{"code", rt::fromQString(code)}, {"expiresAt", rt::fromQString(expires)}});
        return FakeAnswer::json(201, {{"code", rt::fromQString(code)}, {"expiresAt", rt::fromQString(expires)}});
    }
    if (coll == u"history-share") {
        rt::Json& share = book["historyShare"];
        // Reads the share each time it is called, so the answer to a PUT shows the values just
        // written.
        const auto shown = [&] {
            const rt::Json* car = byId(state_["owner"]["vehicles"], carId);
            const bool vin = car && !textOf(*car, "vin").isEmpty();
            rt::Json out = {{"on", share.value("on", false)}, {"withRecords", share.value("withRecords", false)}, {"may", vin}};
            if (!vin) out["blocker"] = "vin";
            if (share.contains("since")) out["since"] = share["since"];
            out["accidents"] = book.value("accidents", rt::Json::array());
            return out;
        };
        if (c.is("GET", 3)) return ok(shown());
        if (c.is("PUT", 3)) {
            const bool on = c.body.value("on", false);
            // Consent is asked for whenever the body has sharing on, even if it is on already;
            // switching it off needs none.
            if (on && !c.body.value("agree", false)) return error(422, "validation_failed");
            // The start date is set only on the change from off to on. Changing withRecords while
            // sharing keeps the old date, and switching off clears it.
            if (on && !share.value("on", false)) share["since"] = nowIso().toStdString();
            if (!on) share.erase("since");
            share["on"] = on;
            share["withRecords"] = c.body.value("withRecords", false);
            return ok(shown());
        }
    }
    if (coll == u"shares") {
        rt::Json& shares = book["shares"];
        if (c.is("GET", 3)) return ok({{"data", shares}});
        if (c.is("POST", 3)) {
            const QString id = QString::number(nextId());
            // The id appears in the link as well as in the entry. A body without days gives the
            // link seven.
            rt::Json s = {{"id", rt::fromQString(id)}, {"url", rt::fromQString(QStringLiteral("mervane://passport/") + id)},
                          {"expiresAt", rt::fromQString(now().addDays(c.body.value("days", 7)).toUTC().toString(u"yyyy-MM-ddTHH:mm:ssZ"))},
                          {"createdAt", rt::fromQString(nowIso())}};
            shares.push_back(s);
            return FakeAnswer::json(201, s);
        }
        if (c.is("DELETE", 4)) {
            const QString id = c.part(3);
            // Removing a link that isn't there also answers 204, unlike the collections above.
            shares.erase(std::remove_if(shares.begin(), shares.end(), [&](const rt::Json& e) { return textOf(e, "id") == id; }), shares.end());
            return FakeAnswer::status(204);
        }
    }
    // The rest is what the seed keeps for the sample car (its VIN facts,
    // recalls, the assistant), or of the car's extras.
    return ownerCarMore(c, carId);
}

}  // namespace mtest
