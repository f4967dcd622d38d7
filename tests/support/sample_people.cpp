// The workshop's customers and suppliers in the sample service: the lists
// and pickers, a contact's page with its bills, payments and balance, its
// account statement and the repairs done for it, all worked out from the
// bills and jobs the desk keeps; new contacts, their cars, changes,
// payments on account, and the invites that tie a customer's own app.
#include "tests/support/sample_service_impl.h"

#include <QRandomGenerator>
#include <algorithm>

namespace mtest {

using namespace sample_impl;

namespace {

qint64 idOf(const rt::Json& j) { return j.is_object() && j.value("id", rt::Json()).is_number_integer() ? j["id"].get<qint64>() : 0; }

// The WhatsApp link the desk reminds a contact by ("07714561230" is
// wa.me/9647714561230), or none for a phone that is not a mobile number.
std::optional<QString> whatsappOf(const QString& phone) {
    QString digits;
    for (const QChar ch : phone)
        if (ch.isDigit()) digits += ch;
    if (digits.size() == 11 && digits.startsWith(QStringLiteral("07"))) return QStringLiteral("https://wa.me/964") + digits.mid(1);
    if (digits.size() == 13 && digits.startsWith(QStringLiteral("9647"))) return QStringLiteral("https://wa.me/") + digits;
    return std::nullopt;
}

// The person a bill is for: its contact, or the customer of its job.
qint64 billPerson(const rt::Json& doc, const rt::Json& jobs) {
    if (const rt::Json* job = doc.contains("jobId") ? byId(jobs, QString::number(doc.value("jobId", qint64(0)))) : nullptr) return idOf(field(*job, "customer"));
    return idOf(field(doc, "contact"));
}

}  // namespace

rt::Json SampleService::repairsOf(const std::function<bool(const rt::Json& job)>& which) const {
    rt::Json rows = rt::Json::array();
    for (const rt::Json& j : field(state_, "shop", "jobs")) {
        if (textOf(j, "status") != u"delivered" || !which(j)) continue;
        const QDate on = dayOf(j, "closedAt");
        rt::Json work = rt::Json::array();
        for (const rt::Json& l : j.value("lines", rt::Json::array())) work.push_back({{"name", l.value("name", "")}, {"qty", l.value("qty", 1)}});
        rt::Json row = {{"on", rt::fromQString(on.toString(Qt::ISODate))}, {"own", true}, {"car", field(j, "car").value("label", "")},
                        {"plate", field(j, "car").value("plate", rt::Json())}, {"complaint", j.value("complaint", rt::Json())},
                        {"found", j.value("found", rt::Json())}, {"work", work}, {"docId", j["id"]}};
        if (j.value("km", rt::Json()).is_number_integer()) row["km"] = j["km"];
        if (j.value("warrantyDays", rt::Json()).is_number_integer())
            row["warrantyUntil"] = rt::fromQString(on.addDays(j["warrantyDays"].get<qint64>()).toString(Qt::ISODate));
        if (j.value("nextKm", rt::Json()).is_number_integer()) row["nextKm"] = j["nextKm"];
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const rt::Json& a, const rt::Json& b) { return textOf(a, "on") > textOf(b, "on"); });
    return rows;
}

rt::Json SampleService::personCard(const rt::Json& p) const {
    const rt::Json& jobs = field(state_, "shop", "jobs");
    const qint64 id = idOf(p);
    rt::Json card = {{"id", id}, {"kind", p.value("kind", "customer")}, {"name", p.value("name", "")}, {"phone", p.value("phone", rt::Json())}};
    for (const char* key : {"note", "price", "active", "shareOff"})
        if (p.contains(key)) card[key] = p[key];
    if (const auto link = whatsappOf(textOf(p, "phone"))) card["remind"] = rt::fromQString(*link);
    // The cars as the desk last saw them: the reading of their latest visit.
    rt::Json cars = rt::Json::array();
    for (const rt::Json& car : p.value("cars", rt::Json::array())) {
        rt::Json shown = car;
        shown["label"] = car.value("name", "");
        for (const rt::Json& j : jobs)
            if (idOf(field(j, "car")) == idOf(car) && j.value("km", rt::Json()).is_number_integer()) shown["km"] = j["km"];
        shown["linked"] = p.value("linked", false);
        cars.push_back(std::move(shown));
    }
    card["cars"] = cars;
    // Its bills, their payments and what is left on them.
    rt::Json docs = rt::Json::array(), payments = rt::Json::array(), balance = rt::Json::object();
    for (const rt::Json& d : field(state_, "shop", "docs")) {
        if (billPerson(d, jobs) != id || textOf(d, "status") == u"cancelled") continue;
        const rt::Json bill = docCard(d);
        docs.push_back({{"id", bill["id"]}, {"no", bill["no"]}, {"kind", bill["kind"]}, {"status", bill["status"]}, {"currency", bill.value("currency", "IQD")},
                        {"at", bill.value("at", rt::Json())}, {"total", bill["total"]}, {"left", bill["left"]}, {"closed", bill["closed"]}});
        const std::string currency = bill.value("currency", "IQD");
        balance[currency] = money(num(balance, currency.c_str()) + num(bill, "left"));
        for (rt::Json pay : bill.value("payments", rt::Json::array())) {
            pay["docNo"] = bill["no"];
            pay["currency"] = currency;
            payments.push_back(std::move(pay));
        }
    }
    for (const rt::Json& pay : p.value("payments", rt::Json::array())) {
        payments.push_back(pay);
        const std::string currency = pay.value("currency", "IQD");
        balance[currency] = money(num(balance, currency.c_str()) - num(pay, "amount"));
    }
    card["balance"] = balance;
    card["docs"] = docs;
    card["payments"] = payments;
    card["accounts"] = {"cash", "card"};
    card["app"] = {{"linked", p.value("linked", false)}, {"faults", p.value("linked", false)}};
    return card;
}

rt::Json SampleService::statementOf(const rt::Json& p, const QString& currency) const {
    // Every bill in the currency adds to what is owed, every payment takes
    // from it, in the order they were made.
    const rt::Json& jobs = field(state_, "shop", "jobs");
    std::vector<std::pair<QString, rt::Json>> rows;
    for (const rt::Json& d : field(state_, "shop", "docs")) {
        if (billPerson(d, jobs) != idOf(p) || textOf(d, "status") == u"cancelled" || textOf(d, "currency") != currency) continue;
        const rt::Json bill = docCard(d);
        rows.emplace_back(textOf(d, "at"), rt::Json{{"at", d.value("at", rt::Json())}, {"what", bill["no"]}, {"n", bill["total"]}});
        for (const rt::Json& pay : bill.value("payments", rt::Json::array())) {
            rt::Json what = fiveWords("Payment", "دفعة", "پارەدان", "Pago", "Paiement");
            for (auto& [lang, text] : what["@text"].items()) text = text.get<std::string>() + " · " + textOf(bill, "no").toStdString();
            const QString day = textOf(pay, "day");
            rows.emplace_back(day + QStringLiteral("T23:00:00Z"), rt::Json{{"at", rt::fromQString(day + QStringLiteral("T12:00:00Z"))}, {"what", what}, {"n", money(-num(pay, "amount"))}});
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    rt::Json out = rt::Json::array();
    double after = 0;
    for (auto& [at, row] : rows) {
        after += num(row, "n");
        row["after"] = money(after);
        out.push_back(std::move(row));
    }
    return {{"currency", rt::fromQString(currency)}, {"name", p.value("name", "")}, {"opening", 0}, {"end", money(after)}, {"rows", out}};
}

std::optional<FakeAnswer> SampleService::deskPeople(Call& c) {
    rt::Json& people = state_["shop"]["people"];
    const bool pick = c.part(1) == u"pick";
    if (c.method == "GET" && (c.parts.size() == 2 || (pick && c.parts.size() == 3))) {
        if (pick && c.part(2) == u"cars") {
            // The cars the desk knows, by name, plate or owner.
            rt::Json rows = rt::Json::array();
            for (const rt::Json& p : people) {
                const rt::Json shown = personCard(p);
                for (const rt::Json& card : shown["cars"]) {
                    const rt::Json who = {{"id", p["id"]}, {"name", p["name"]}, {"phone", p.value("phone", rt::Json())}};
                    if (!matches(c.q("q"), searchTexts(card, {"name", "plate", "label"}) + searchTexts(who, {"name", "phone"}))) continue;
                    rt::Json row = card;
                    row["contact"] = who;
                    if (rows.size() < 12) rows.push_back(std::move(row));
                }
            }
            return ok({{"data", rows}});
        }
        // The customers (the workshop's people list), or the contacts of a
        // kind (customers unless the query names another).
        const bool customers = c.part(1) == u"people";
        const QString kind = customers || c.q("kind").isEmpty() ? QStringLiteral("customer") : c.q("kind");
        rt::Json rows = rt::Json::array();
        for (const rt::Json& p : people) {
            if (textOf(p, "kind").isEmpty() ? kind != u"customer" : textOf(p, "kind") != kind) continue;
            if (!matches(c.q("q"), searchTexts(p, {"name", "phone"}))) continue;
            rt::Json row = {{"id", p["id"]}, {"name", p["name"]}, {"phone", p.value("phone", rt::Json())}, {"kind", p.value("kind", "customer")}};
            if (customers) {
                row["linked"] = p.value("linked", false);
                row["cars"] = p.value("cars", rt::Json::array());
            }
            if (!pick || rows.size() < 12) rows.push_back(std::move(row));
        }
        return ok({{"data", rows}});
    }
    if (c.line == u"GET /shop/history") {
        // Earlier repairs of a car by its plate or VIN, or of a customer by phone.
        const QString q = c.q("q").simplified();
        const auto key = [](QString t) { return t.remove(u' ').toUpper(); };
        if (key(q).size() < 4) return ok({{"what", nullptr}, {"rows", rt::Json::array()}});
        QString what;
        const rt::Json rows = repairsOf([&](const rt::Json& j) {
            const rt::Json& car = field(j, "car");
            if (key(textOf(car, "plate")).contains(key(q))) what = QStringLiteral("plate");
            else if (key(textOf(car, "vin")) == key(q)) what = QStringLiteral("vin");
            else if (key(textOf(field(j, "customer"), "phone")) == key(q)) what = QStringLiteral("phone");
            else return false;
            return true;
        });
        return ok({{"what", what.isEmpty() ? rt::Json() : rt::fromQString(what)}, {"rows", rows}});
    }
    if (c.is("POST", 2)) {
        const QString name = textOf(c.body, "name").trimmed();
        if (name.isEmpty()) return error(422, "validation_failed");
        rt::Json p = {{"id", nextId()}, {"kind", c.body.value("kind", "customer")}, {"name", rt::fromQString(name)}, {"phone", c.body.value("phone", rt::Json())}, {"cars", rt::Json::array()}};
        for (const char* key : {"note", "price"})
            if (c.body.contains(key)) p[key] = c.body[key];
        people.push_back(p);
        return FakeAnswer::json(201, personCard(people.back()));
    }
    if (c.parts.size() < 3) return std::nullopt;
    rt::Json* p = byId(people, c.part(2));
    if (!p) return error(404, "not_found");
    const qint64 id = idOf(*p);
    const QString rest = c.parts.mid(3).join(u'/');
    if (c.part(1) == u"people") {
        if (c.is("GET", 3)) {
            // A customer as the workshop app shows it: the cars and the repairs done.
            rt::Json cars = rt::Json::array();
            for (const rt::Json& car : p->value("cars", rt::Json::array())) cars.push_back({{"id", car["id"]}, {"name", car.value("name", "")}, {"linked", p->value("linked", false)}});
            rt::Json cases = rt::Json::array();
            for (const rt::Json& k : field(seed_, "workshop", "GET /shop/cases", "data"))
                if (textOf(k, "name") == textOf(*p, "name")) cases.push_back(k);
            return ok({{"id", id}, {"name", (*p)["name"]}, {"phone", p->value("phone", rt::Json())}, {"linked", p->value("linked", false)},
                       {"shares", !p->value("shareOff", false)}, {"cars", cars}, {"cases", cases},
                       {"rows", repairsOf([&](const rt::Json& j) { return idOf(field(j, "customer")) == id; })}});
        }
        if (c.method == "POST" && rest == u"invite") {
            // A link the customer opens in the program to link up with the workshop.
            static const char kAlnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
            QString token;
            for (int i = 0; i < 40; ++i) token += QChar::fromLatin1(kAlnum[QRandomGenerator::global()->bounded(62)]);
            state_["shop"]["invites"].push_back({{"token", rt::fromQString(token)}, {"personId", id}, {"at", rt::fromQString(nowIso())}});
            const QString url = QStringLiteral("mervane://shop/") + token;
            const QString name = textOf(*p, "name");
            const auto say = [&](const QString& text) { return rt::fromQString(text.arg(name, url)); };
            return ok({{"text", {{"@text", {{"en", say(QStringLiteral("%1, Karim Motors invites you to follow your car's work in Mervane: %2"))},
                                           {"ar", say(QStringLiteral(u"%1، كريم موتورز يدعوك تتابع شغل سيارتك بـ Mervane: %2"))},
                                           {"ckb", say(QStringLiteral(u"%1، کەریم مۆتۆرز بانگهێشتت دەکات کاری ئۆتۆمبێلەکەت لە Mervane بەدوادا بچیت: %2"))},
                                           {"es", say(QStringLiteral(u"%1, Karim Motors te invita a seguir el trabajo de tu coche en Mervane: %2"))},
                                           {"fr", say(QStringLiteral(u"%1, Karim Motors vous invite à suivre les travaux de votre voiture dans Mervane : %2"))}}}}},
                       {"url", rt::fromQString(url)}});
        }
        return std::nullopt;
    }
    // A contact's page and what is done to it.
    if (c.is("GET", 3)) return ok(personCard(*p));
    if (c.method == "GET" && rest == u"statement") return ok(statementOf(*p, c.q("currency").isEmpty() ? QStringLiteral("IQD") : c.q("currency")));
    if (c.method == "GET" && rest == u"history") return ok({{"rows", repairsOf([&](const rt::Json& j) { return idOf(field(j, "customer")) == id; })}});
    if (c.is("PUT", 3)) {
        if (c.body.contains("name") && textOf(c.body, "name").trimmed().isEmpty()) return error(422, "validation_failed");
        for (auto it = c.body.begin(); it != c.body.end(); ++it)
            if (it.key() != "id" && it.key() != "cars") (*p)[it.key()] = it.value();
        return ok(personCard(*p));
    }
    if (c.method == "POST" && rest == u"cars") {
        const QString name = textOf(c.body, "name").trimmed();
        if (name.isEmpty()) return error(422, "validation_failed");
        rt::Json car = {{"id", nextId()}, {"name", rt::fromQString(name)}};
        for (const char* key : {"plate", "vin", "year", "color"})
            if (c.body.contains(key)) car[key] = c.body[key];
        (*p)["cars"].push_back(std::move(car));
        return ok(personCard(*p));
    }
    if (c.method == "POST" && rest == u"pay") {
        // Money on account: it goes on the till and off the balance.
        const std::optional<double> amount = numberOf(c.body.value("amount", rt::Json()));
        if (!amount || *amount <= 0) return error(422, "validation_failed");
        const std::string currency = c.body.value("currency", "IQD");
        const std::string account = c.body.value("account", "cash");
        if (!(*p)["payments"].is_array()) (*p)["payments"] = rt::Json::array();
        (*p)["payments"].push_back({{"id", nextId()}, {"day", rt::fromQString(today())}, {"account", account}, {"currency", currency}, {"amount", money(*amount)},
                                    {"note", c.body.value("note", rt::Json())}});
        const bool supplier = textOf(*p, "kind") == u"supplier";
        tillRow({{"kind", "debt"}, {"contact", (*p)["name"]}, {"account", account}, {"currency", currency}, {"amount", money(*amount)}, {"way", supplier ? -1 : 1},
                 {"note", c.body.value("note", rt::Json())}});
        return ok(personCard(*byId(state_["shop"]["people"], QString::number(id))));
    }
    if (c.method == "POST" && rest == u"share") {
        (*p)["shareOff"] = !c.body.value("share", true);
        return ok(personCard(*p));
    }
    if (c.method == "POST" && rest == u"unlink") {
        (*p)["linked"] = false;
        return ok(personCard(*p));
    }
    return std::nullopt;
}

}  // namespace mtest
