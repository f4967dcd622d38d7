// The workshop's side of the sample service: jobs with their lines, money and
// approvals; the day's till, the bills and their payments; the stock with its
// search and filters; customers and their invites. The home's figures, the
// till's balances and a job's money are worked out from what is kept, so
// every screen shows the same figures.
#include "tests/support/sample_service_impl.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>

namespace mtest {

using namespace sample_impl;

namespace {

// The statuses of a job that is still in the shop. The open flag of a card, the count on the home
// and the default job list read this one list, so they agree; a status outside it, such as
// "delivered", takes the job out of all three.
const QStringList& openStatuses() {
    static const QStringList v{QStringLiteral("waiting"), QStringLiteral("inspecting"), QStringLiteral("approval"), QStringLiteral("working"),
                               QStringLiteral("parts"), QStringLiteral("ready")};
    return v;
}

}  // namespace

// Works out the line totals and the money of a job and writes them into the job it is given, so
// callers hand it a copy. Two pieces at 10,000 that cost 6,000 each, a discount of 1,000 and 5,000
// paid give total 19,000, paid 5,000, left 14,000 and profit 7,000.
void SampleService::recount(rt::Json& job) const {
    double total = 0, cost = 0;
    for (rt::Json& l : job["lines"]) {
        l["total"] = money(num(l, "qty", 1) * num(l, "price"));
        // The sum reads back the line total just stored instead of the raw product, so that the
        // job's total is the sum of the totals its lines show.
        total += num(l, "total");
        cost += num(l, "qty", 1) * num(l, "cost");
    }
    rt::Json& m = job["money"];
    // A job kept without a money object gets an empty one first, because the reads and writes by
    // key below need an object.
    if (!m.is_object()) m = rt::Json::object();
    const double due = total - num(m, "discount");
    const double paid = paidOn(m.value("payments", rt::Json::array()));
    m["total"] = money(due);
    m["paid"] = money(paid);
    m["left"] = money(due - paid);
    // The profit is taken from the sum after the discount, so a discount lowers the profit by its
    // full amount. What has been paid so far plays no part in it.
    m["profit"] = money(due - cost);
}

// The job as its page shows it: a copy with the figures filled in, while the kept job stays as it
// is. The open flag is set anew from the status, since a job is stored with open true at intake
// and the status request does not touch that flag.
rt::Json SampleService::jobCard(const rt::Json& job) const {
    rt::Json card = job;
    recount(card);
    card["open"] = openStatuses().contains(textOf(job, "status"));
    return card;
}

// The short form of a job for the list. It is cut from the full card, so the total in the list
// comes from the same sums as the one on the job's page. Kilometres, customer and technician are
// added only when the job has them.
rt::Json SampleService::jobRow(const rt::Json& job) const {
    rt::Json card = jobCard(job);
    rt::Json row = {{"id", card["id"]}, {"no", card["no"]}, {"status", card["status"]}, {"car", card["car"].value("label", "")},
                    {"complaint", card.value("complaint", "")}, {"currency", card.value("currency", "IQD")}, {"total", card["money"]["total"]}};
    if (card.contains("km")) row["km"] = card["km"];
    if (card.contains("customer")) {
        row["name"] = card["customer"].value("name", "");
        row["phone"] = card["customer"].value("phone", "");
    }
    // The key may be there with something other than an object in it, and a name can be read only
    // from an object; such a job gets a row without a technician.
    if (card.contains("technician") && card["technician"].is_object()) row["technician"] = card["technician"].value("name", "");
    return row;
}

// Builds today's till from the kept entries at each call, so a handler that has changed an entry
// can answer with till() and show the change. With 50,000 from the night before, 20,000 in and
// 5,000 out, the account shows before 50,000 and now 65,000.
rt::Json SampleService::till() const {
    const rt::Json& cash = field(state_, "shop", "cash");
    const QString day = today();
    rt::Json rows = rt::Json::array();
    // Balances: the night before, then every entry of the day.
    std::vector<std::pair<std::pair<std::string, std::string>, std::pair<double, double>>> balances;
    // Finds the balance of an account in a currency, or opens one at zero. The pairs stay in the
    // order they first appear. The reference holds only until the next call, because a new pair
    // may move the others in the vector.
    const auto at = [&](const std::string& account, const std::string& currency) -> std::pair<double, double>& {
        for (auto& [k, v] : balances)
            if (k.first == account && k.second == currency) return v;
        balances.push_back({{account, currency}, {0, 0}});
        return balances.back().second;
    };
    for (const rt::Json& b : cash.value("before", rt::Json::array())) {
        auto& v = at(b.value("account", "cash"), b.value("currency", "IQD"));
        // The opening amount goes into both figures: the first stays as the night before, the
        // second is then moved by the entries of the day.
        v.first += num(b, "amount");
        v.second += num(b, "amount");
    }
    for (const rt::Json& r : cash.value("rows", rt::Json::array())) {
        if (textOf(r, "day") != day) continue;
        // The entry is listed before the check for voided ones: a voided entry still shows on the
        // till but no longer moves a balance.
        rows.push_back(r);
        if (r.value("voided", false)) continue;
        // Amounts are kept without a sign and the way gives the direction: above zero the money
        // came in, otherwise it went out. An entry without a way counts as money in.
        at(r.value("account", "cash"), r.value("currency", "IQD")).second += num(r, "amount") * (r.value("way", 1) > 0 ? 1 : -1);
    }
    rt::Json accounts = rt::Json::array();
    for (const auto& [k, v] : balances) accounts.push_back({{"account", k.first}, {"currency", k.second}, {"now", money(v.second)}, {"before", money(v.first)}});
    rt::Json closings = rt::Json::array();
    for (const rt::Json& c : cash.value("closings", rt::Json::array()))
        if (textOf(c, "day") == day) closings.push_back(c);
    // The day and the two flags are those of today; the request for another day takes this answer
    // and overwrites them.
    return {{"day", rt::fromQString(day)}, {"isToday", true}, {"mayVoid", true}, {"accounts", accounts}, {"rows", rows}, {"closings", closings},
            {"kinds", {"expense", "salary", "draw", "put"}}, {"categories", cash.value("categories", rt::Json::array())},
            {"accountsList", {"cash", "card"}}, {"staff", cash.value("staff", rt::Json::array())}};
}

// Puts an entry on today's till. The caller gives the kind, account, currency, amount and way; the
// id, day and local time are set here, replacing any the row already had. The append may move the
// kept rows, so a pointer to one of them must be looked up again afterwards.
void SampleService::tillRow(rt::Json row) {
    row["id"] = nextId();
    row["day"] = rt::fromQString(today());
    row["time"] = rt::fromQString(now().toLocalTime().toString(u"HH:mm"));
    state_["shop"]["cash"]["rows"].push_back(std::move(row));
}

// The figures of the home screen, counted from the kept jobs and from today's till at each call.
// The requests, late jobs and bookings are fixed at nothing.
rt::Json SampleService::home() const {
    qint64 inShop = 0, ready = 0;
    for (const rt::Json& j : field(state_, "shop", "jobs")) {
        const QString status = textOf(j, "status");
        // A ready car counts twice, as in the shop and as ready, because "ready" is one of the
        // open statuses. One job waiting and one ready give inShop 2 and ready 1.
        if (openStatuses().contains(status)) ++inShop;
        if (status == u"ready") ++ready;
    }
    // Today's takings: the money that came in on today's till, per currency.
    rt::Json today = rt::Json::array();
    // The till is held in a local because the loop walks a reference into it; before C++23,
    // calling till() in the loop's header would leave the loop on a destroyed temporary.
    const rt::Json day = till();
    for (const rt::Json& r : day["rows"]) {
        if (r.value("voided", false) || r.value("way", 1) <= 0) continue;
        const std::string kind = r.value("kind", "");
        // Only payments on bills and debts are takings. Money put into the till by hand comes in
        // too, but with the kind "put", so 20,000 from a sale and 100,000 put in show as 20,000.
        if (kind != "doc" && kind != "debt") continue;
        // The entry for the currency is searched again for every row: adding a currency may move
        // the entries, so a pointer from an earlier round could be stale.
        rt::Json* cur = nullptr;
        for (rt::Json& t : today)
            if (t["currency"] == r.value("currency", "IQD")) cur = &t;
        if (!cur) {
            today.push_back({{"currency", r.value("currency", "IQD")}, {"n", 0}, {"total", 0}});
            cur = &today.back();
        }
        (*cur)["n"] = (*cur)["n"].get<qint64>() + 1;
        (*cur)["total"] = money(num(*cur, "total") + num(r, "amount"));
    }
    // The cases are read from the seed, not from the state that requests change. Where the seed
    // has no list, an empty one goes out, so the answer keeps its shape.
    rt::Json cases = field(seed_, "workshop", "GET /shop/cases", "data");
    if (!cases.is_array()) cases = rt::Json::array();
    return {{"counts", {{"asks", 0}, {"inShop", inShop}, {"ready", ready}, {"late", 0}}}, {"today", today}, {"booked", rt::Json::array()}, {"cases", cases}};
}

// One pass over the stock gives the rows and the two figures above them. The number running low
// and the worth are counted before the filter and the search, so they stay the same whatever the
// user looks for. With pickOnly the rows go out alone.
rt::Json SampleService::itemsPage(const QString& q, const QString& show, bool pickOnly) const {
    rt::Json data = rt::Json::array();
    qint64 low = 0;
    std::vector<std::pair<std::string, double>> worth;
    for (const rt::Json& item : field(state_, "shop", "items")) {
        const bool part = item.value("kind", "part") == "part";
        const bool active = item.value("active", true);
        const double qty = num(item, "qty");
        // Reaching the minimum is enough: 2 left with a minimum of 2 is low. Labour and items
        // taken off the list are never low.
        const bool isLow = part && active && qty <= num(item, "minQty");
        if (isLow) ++low;
        // The worth is the cost of what is there, kept apart for each currency. Four at 5,000 and
        // two at 3,000 make 26,000; a part with none left or below zero adds nothing, so it cannot
        // reduce the sum.
        if (part && active && qty > 0) {
            const std::string cur = item.value("currency", "IQD");
            auto it = std::find_if(worth.begin(), worth.end(), [&](const auto& w) { return w.first == cur; });
            // The insert returns the place of the new entry, which keeps the iterator usable for
            // the next line even when the vector had to grow.
            if (it == worth.end()) it = worth.insert(worth.end(), {cur, 0.0});
            it->second += qty * num(item, "cost");
        }
        // The filters: running low, below zero, labour, and the items taken off the list.
        bool shown = show == u"off" ? !active : active;
        // These filters narrow the active items further. Any other value of show, the empty one
        // included, lists the active items as they are.
        if (show == u"low") shown = shown && isLow;
        else if (show == u"minus") shown = shown && part && qty < 0;
        else if (show == u"labor") shown = shown && !part;
        if (!shown || !matches(q, searchTexts(item, {"name", "brand", "sku", "barcode", "fits", "place"}))) continue;
        rt::Json row = item;
        // The history of movements is dropped from the row's copy to keep the list short; the
        // request for a single item sends it.
        row.erase("moves");
        row["low"] = isLow;
        data.push_back(std::move(row));
    }
    if (pickOnly) return {{"data", data}};
    rt::Json w = rt::Json::array();
    for (const auto& [cur, cost] : worth) w.push_back({{"currency", cur}, {"cost", money(cost)}});
    return {{"page", 1}, {"low", low}, {"more", false}, {"worth", w}, {"data", data}};
}

// Hands a request to the handler for its path. No value means that nothing here answers it, which
// leaves the request to the caller. The handlers may themselves return no value for a path they do
// not know.
std::optional<FakeAnswer> SampleService::desk(Call& c) {
    if (c.line == u"GET /shop") return ok(home());
    if (c.line == u"POST /me/place") return error(409, "shop_exists");
    // This handler is asked before the others under the same first part, so a path it answers
    // never reaches them; with no value from it the search goes on below.
    if (c.part(0) == u"shop")
        if (auto a = deskOffice(c)) return a;
    if (c.part(0) == u"shop" && c.part(1) == u"jobs") return deskJobs(c);
    if (c.part(0) == u"shop" && (c.part(1) == u"cash" || c.part(1) == u"docs" || c.part(1) == u"sell")) return deskMoney(c);
    if (c.part(0) == u"shop" && (c.part(1) == u"items" || (c.part(1) == u"pick" && c.part(2) == u"items"))) return deskStock(c);
    if (c.part(0) == u"shop" && c.part(1) == u"purchases") return deskBuy(c);
    if (c.part(0) == u"shop" && c.part(1) == u"reports") return deskReports(c);
    if (c.part(0) == u"shop" && (c.part(1) == u"people" || c.part(1) == u"contacts" || c.part(1) == u"history" ||
                                 (c.part(1) == u"pick" && (c.part(2) == u"contacts" || c.part(2) == u"cars"))))
        return deskPeople(c);
    return std::nullopt;
}

// Adds a line to a job from what was typed or from the stock. The checks that can fail come before
// the changes: on false neither the job's lines nor the stock have changed, though an id has been
// used up.
bool SampleService::addLine(rt::Json& jobRef, const rt::Json& body) {
    rt::Json* job = &jobRef;
    rt::Json line = {{"id", nextId()}, {"kind", body.value("kind", "part")}};
    // A body without a quantity means one piece. A quantity that cannot be read, zero or a
    // negative one is refused.
    const std::optional<double> qty = numberOf(body.value("qty", rt::Json("1")));
    if (!qty || *qty <= 0) return false;
    line["qty"] = money(*qty);
    // Price and cost stay optional so that "not given" differs from zero: a missing one may still
    // be filled from the stock below, while a typed zero stands.
    std::optional<double> price = numberOf(body.value("price", rt::Json()));
    std::optional<double> cost = numberOf(body.value("cost", rt::Json()));
    if (body.contains("item_id")) {
        // A line from the stock is named and priced as the stock has it,
        // and the stock goes down by what the job takes.
        rt::Json* item = byId(state_["shop"]["items"], QString::number(body.value("item_id", qint64(0))));
        if (!item) return false;
        line["name"] = (*item)["name"];
        line["kind"] = item->value("kind", "part");
        line["item_id"] = (*item)["id"];
        // What was typed wins over the stock's own price, which fills in only when the request has
        // none that can be read. The cost follows the same rule.
        if (!price) price = numberOf(item->value("price", rt::Json()));
        if (!cost) cost = numberOf(item->value("cost", rt::Json()));
        // Only parts are counted; labour from the list takes nothing off the stock. With 5 there
        // and 2 taken, the quantity becomes 3 and the movement says -2, after 3. The quantity is
        // written first because the movement reads it back, and the newest movement goes to the
        // front.
        if (line["kind"] == "part") {
            (*item)["qty"] = money(num(*item, "qty") - *qty);
            if (!(*item)["moves"].is_array()) (*item)["moves"] = rt::Json::array();
            (*item)["moves"].insert((*item)["moves"].begin(), rt::Json{{"at", rt::fromQString(today())}, {"doc", (*job)["no"]}, {"reason", "job"},
                                                                       {"qty", money(-*qty)}, {"after", (*item)["qty"]}});
        }
    } else {
        const QString name = textOf(body, "name").trimmed();
        if (name.isEmpty()) return false;
        line["name"] = rt::fromQString(name);
    }
    // A line has either a price or the noPrice mark, so a line given away at zero can be told from
    // one still to be priced.
    if (price) line["price"] = money(*price);
    else line["noPrice"] = true;
    if (cost) line["cost"] = money(*cost);
    // An id that no member of the staff has is passed over: the line is added without a technician
    // instead of being refused.
    if (body.contains("technician_id"))
        if (const rt::Json* t = byId(state_["shop"]["cash"]["staff"], QString::number(body.value("technician_id", qint64(0))))) line["technician"] = (*t)["name"];
    (*job)["lines"].push_back(line);
    return true;
}

// Answers the list of jobs, the intake of a car and the requests on one job. The changes to a job
// are made in place in the state, and the answer is a fresh card, so its money already includes
// the change.
std::optional<FakeAnswer> SampleService::deskJobs(Call& c) {
    rt::Json& jobs = state_["shop"]["jobs"];
    if (c.is("GET", 2)) {
        const bool all = c.q("show") == u"all";
        rt::Json rows = rt::Json::array();
        for (const rt::Json& j : jobs) {
            // Without show=all the list leaves out the jobs that are no longer in the shop.
            if (!all && !openStatuses().contains(textOf(j, "status"))) continue;
            if (!matches(c.q("q"), searchTexts(j, {"no", "car", "customer", "complaint"}))) continue;
            rows.push_back(jobRow(j));
        }
        return ok({{"data", rows}});
    }
    if (c.is("POST", 2)) {
        // A car taken in: a known car and customer, or new ones as typed. A
        // new customer and car are kept with the customers, so the next
        // visit finds them; the job takes the next number of the workshop's.
        const qint64 id = nextId();
        // The number is worked out before the new job joins the list, from the highest one there.
        const QString no = nextNumber(jobs, QStringLiteral("J-"));
        const QString typed = textOf(c.body, "car").trimmed();
        const rt::Json year = c.body.value("year", rt::Json());
        // The year is added to the label unless it was typed already: "Sedan" with 2015 becomes
        // "Sedan 2015", and "Sedan 2015" stays as it is. A year that is not a whole number is left
        // out of the label.
        const QString label = year.is_number_integer() && !typed.contains(QString::number(year.get<qint64>()))
                                  ? typed + u' ' + QString::number(year.get<qint64>())
                                  : typed;
        rt::Json car = {{"id", nextId()}, {"label", rt::fromQString(label)}, {"name", rt::fromQString(label)}, {"plate", c.body.value("plate", rt::Json())},
                        {"year", year}, {"color", c.body.value("color", rt::Json())}};
        rt::Json customer;
        rt::Json& people = state_["shop"]["people"];
        // An id that belongs to nobody leaves the customer null, so the car's owner or the typed
        // name can still fill it in below.
        if (c.body.contains("contact_id") && c.body["contact_id"].is_number_integer())
            if (const rt::Json* p = byId(people, QString::number(c.body["contact_id"].get<qint64>())))
                customer = {{"id", (*p)["id"]}, {"name", (*p)["name"]}, {"phone", p->value("phone", rt::Json())}};
        bool knownCar = false;
        if (c.body.contains("car_id") && c.body["car_id"].is_number_integer()) {
            // The car is looked for among the cars of everyone, because the request may name a car
            // without its owner.
            for (const rt::Json& p : people)
                for (const rt::Json& pc : p.value("cars", rt::Json::array()))
                    if (pc.value("id", qint64(0)) == c.body["car_id"].get<qint64>()) {
                        car = pc;
                        // A car kept with a customer has its text under "name", while a job reads
                        // it from "label"; the copy gets both.
                        car["label"] = pc.value("name", "");
                        knownCar = true;
                        // The owner of the car becomes the customer only when the request chose
                        // none, so a car can be brought in by someone else.
                        if (customer.is_null()) customer = {{"id", p["id"]}, {"name", p["name"]}, {"phone", p.value("phone", rt::Json())}};
                    }
        }
        // A new customer is made only from a name sent as text. Without one the job is kept with
        // no customer at all.
        if (customer.is_null() && c.body.value("name", rt::Json()).is_string()) {
            rt::Json person = {{"id", nextId()}, {"kind", "customer"}, {"name", c.body["name"]}, {"phone", c.body.value("phone", rt::Json())}, {"cars", rt::Json::array()}};
            // The job's copy of the customer is taken before the person is moved into the list,
            // since the move leaves nothing to read.
            customer = {{"id", person["id"]}, {"name", person["name"]}, {"phone", person["phone"]}};
            people.push_back(std::move(person));
        }
        // A car new to the workshop is added to its customer's cars. The customer is looked up
        // again by id, as a person may just have been added and the list moved. A known car is
        // skipped, or it would be listed twice.
        if (!knownCar && !customer.is_null())
            if (rt::Json* p = byId(people, QString::number(customer["id"].get<qint64>())); p && (*p)["cars"].is_array())
                (*p)["cars"].push_back({{"id", car["id"]}, {"name", car["label"]}, {"plate", car["plate"]}, {"year", car["year"]}, {"color", car["color"]}});
        // The money starts with no total and no profit, because jobCard fills them in for each
        // answer. The staff is copied into the job as it stands at intake.
        rt::Json job = {{"id", id}, {"no", rt::fromQString(no)}, {"status", "waiting"}, {"open", true}, {"currency", c.body.value("currency", "IQD")},
                        {"at", rt::fromQString(nowIso())}, {"car", car}, {"km", c.body.value("km", rt::Json())}, {"fuel", c.body.value("fuel", rt::Json())},
                        {"complaint", c.body.value("complaint", rt::Json())}, {"belongings", c.body.value("belongings", rt::Json())},
                        {"promisedAt", c.body.value("promised_at", rt::Json())},
                        {"techs", state_["shop"]["cash"].value("staff", rt::Json::array())},
                        {"money", {{"discount", 0}, {"paid", 0}, {"payments", rt::Json::array()}, {"accounts", {"cash", "card"}}}},
                        {"lines", rt::Json::array()}, {"before", rt::Json::array()}};
        // The key is set only for a real customer: other requests take its presence to mean there
        // is somebody to write a message to.
        if (!customer.is_null()) job["customer"] = customer;
        if (c.body.contains("technician_id") && c.body["technician_id"].is_number_integer())
            if (const rt::Json* t = byId(state_["shop"]["cash"]["staff"], QString::number(c.body["technician_id"].get<qint64>()))) job["technician"] = *t;
        // The list gets a copy, so the local job can still be used for the answer.
        jobs.push_back(job);
        return FakeAnswer::json(201, jobCard(job));
    }
    // From here on the path must name a job and something about it, as in /shop/jobs/7/card. The
    // bare /shop/jobs/7 is not answered here.
    if (c.parts.size() < 4) return std::nullopt;
    // This points into the kept list, so the changes below are kept too. It holds as long as no
    // job is added or removed.
    rt::Json* job = byId(jobs, c.part(2));
    if (!job) return error(404, "not_found");
    // What follows the job's id, as one text: /shop/jobs/7/lines/3 gives "lines/3".
    const QString rest = c.parts.mid(3).join(u'/');
    if (c.method == "GET" && rest == u"card") return ok(jobCard(*job));
    if (c.method == "POST" && rest == u"status") {
        const QString to = textOf(c.body, "to");
        // Any text but an empty one is taken as the new status. Whether the job is then open
        // follows from the list of open statuses when the card is made.
        if (to.isEmpty()) return error(422, "validation_failed");
        (*job)["status"] = rt::fromQString(to);
        // Delivery stamps the closing time, and "ready" prepares a message with the customer's
        // name and the job's number. Other statuses change neither.
        if (to == u"delivered") (*job)["closedAt"] = rt::fromQString(nowIso());
        if (to == u"ready" && job->contains("customer"))
            (*job)["message"] = {{"text", rt::fromQString(QStringLiteral("%1: your car is ready at Karim Motors (%2).")
                                                            .arg(textOf((*job)["customer"], "name"), textOf(*job, "no")))}};
        return ok(jobCard(*job));
    }
    if (c.method == "POST" && rest == u"ask") {
        // The customer is asked to agree to the work as it stands.
        if ((*job)["lines"].empty()) return error(422, "validation_failed");
        // The total is taken now and kept as the agreed one. Lines added later raise the job's
        // total but not this figure, so the two can be compared.
        const rt::Json card = jobCard(*job);
        (*job)["money"]["askedAt"] = rt::fromQString(nowIso());
        (*job)["money"]["agreedTotal"] = card["money"]["total"];
        (*job)["status"] = "approval";
        if (job->contains("customer"))
            (*job)["message"] = {{"text", rt::fromQString(QStringLiteral("%1: please agree to the work on %2 at Karim Motors, %3 %4.")
                                                            .arg(textOf((*job)["customer"], "name"), textOf(*job, "no"),
                                                                 QString::fromStdString(card["money"]["total"].dump()), textOf(*job, "currency")))}};
        return ok(jobCard(*job));
    }
    if (c.method == "POST" && rest == u"lines") {
        // The answer is an error for an unusable quantity, an unknown stock item or an empty name;
        // addLine has then left the job as it was.
        if (!addLine(*job, c.body)) return error(422, "validation_failed");
        return ok(jobCard(*job));
    }
    // The job's other parts get their turn here, after the requests above and before the single
    // lines and the notes, so whatever it answers goes no further.
    if (auto a = deskJobParts(c, *job, rest)) return a;
    if (c.parts.size() == 5 && c.part(3) == u"lines") {
        rt::Json& lines = (*job)["lines"];
        rt::Json* line = byId(lines, c.part(4));
        if (!line) return error(404, "not_found");
        if (c.method == "DELETE") {
            const QString id = c.part(4);
            // The ids are compared as text, since the one from the path is text while the line
            // holds a number.
            lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const rt::Json& l) { return QString::number(l.value("id", qint64(0))) == id; }), lines.end());
            return ok(jobCard(*job));
        }
        if (c.method == "POST") {
            // A quantity that is missing or cannot be read leaves the old one in place, and the
            // cost below is treated alike. The price differs, because it can be taken away.
            if (const auto q = numberOf(c.body.value("qty", rt::Json()))) (*line)["qty"] = money(*q);
            if (c.body.contains("price")) {
                if (const auto p = numberOf(c.body["price"])) {
                    (*line)["price"] = money(*p);
                    line->erase("noPrice");
                } else {
                    // A price that was sent but cannot be read, such as an emptied field, removes
                    // the old one and marks the line as unpriced. The mark and a price never stand
                    // together.
                    line->erase("price");
                    (*line)["noPrice"] = true;
                }
            }
            if (const auto k = numberOf(c.body.value("cost", rt::Json()))) (*line)["cost"] = money(*k);
            return ok(jobCard(*job));
        }
    }
    if (c.method == "POST" && (rest == u"notes" || rest == u"details" || rest == u"customer")) {
        // Copies the fields sent onto the job, so that fields not sent keep their value. Some
        // names change on the way, such as next_km to nextKm, because the card uses the other
        // spelling.
        for (auto it = c.body.begin(); it != c.body.end(); ++it) {
            if (it.key() == "technician_id") {
                // The request sends an id, while the job keeps the member of the staff as a whole.
                // If none is found for the id, the technician stays as before.
                if (const rt::Json* t = byId(state_["shop"]["cash"]["staff"], QString::number(it.value().is_number_integer() ? it.value().get<qint64>() : 0)))
                    (*job)["technician"] = *t;
                continue;
            }
            // In a change of the customer, name and phone belong inside the customer object; under
            // the job itself the card's readers would not find them.
            if (rest == u"customer" && (it.key() == "name" || it.key() == "phone")) {
                (*job)["customer"][it.key()] = it.value();
                continue;
            }
            (*job)[it.key() == "warranty_days" ? "warrantyDays" : it.key() == "next_km" ? "nextKm" : it.key() == "promised_at" ? "promisedAt" : it.key() == "waiting_for" ? "waitingFor" : it.key()] = it.value();
        }
        return ok(jobCard(*job));
    }
    if (c.method == "POST" && rest == u"reminded") {
        // With "off" the reminder is taken back by removing its time; otherwise the time is set to
        // now, also when there was one already.
        if (c.body.value("off", false)) job->erase("remindedAt");
        else (*job)["remindedAt"] = rt::fromQString(nowIso());
        return ok(jobCard(*job));
    }
    return std::nullopt;
}

// A bill as its page shows it: a job's bill carries the job's lines and payments.
rt::Json SampleService::docCard(const rt::Json& d) const {
    // The card is a copy: the lines and payments joined to it below never enter the stored bill.
    rt::Json card = d;
    double paid = 0;
    double total = 0;
    // A job's bill holds no figures of its own that count here, so lines, payments and sums come
    // from the job as it is now. A bill without a job id, or whose job is not found, is worked out
    // from its own lines.
    if (const rt::Json* job = d.contains("jobId") ? byId(field(state_, "shop", "jobs"), QString::number(d.value("jobId", qint64(0)))) : nullptr) {
        rt::Json jc = jobCard(*job);
        card["lines"] = jc["lines"];
        card["payments"] = jc["money"].value("payments", rt::Json::array());
        // The job's total has its discount taken off already, so it is not subtracted again here,
        // unlike in the other branch.
        total = num(jc["money"], "total");
        paid = num(jc["money"], "paid");
        card["name"] = field(jc, "customer").is_object() ? jc["customer"].value("name", "") : "";
    } else {
        for (const rt::Json& l : d.value("lines", rt::Json::array())) total += num(l, "total");
        // Lines of 30,000 with a discount of 5,000 and 10,000 paid give total 25,000 and left
        // 15,000.
        total -= num(d, "discount");
        paid = paidOn(d.value("payments", rt::Json::array()));
        card["name"] = d.value("contact", rt::Json::object()).value("name", "");
    }
    card["total"] = money(total);
    card["paid"] = money(paid);
    card["left"] = money(total - paid);
    // A bill with nothing left to pay is closed, and so is one on which more than the total was
    // paid.
    card["closed"] = total - paid <= 0;
    return card;
}

// The next free number with the prefix: one above the highest in use, not the count, so gaps are
// not filled. J-7 and J-12 give J-13, and a list without the prefix starts at J-1.
QString SampleService::nextNumber(const rt::Json& list, const QString& prefix) {
    qint64 last = 0;
    for (const rt::Json& e : list) {
        const QString no = textOf(e, "no");
        if (!no.startsWith(prefix)) continue;
        bool whole = false;
        const qint64 n = no.mid(prefix.size()).toLongLong(&whole);
        // A number whose rest is not wholly digits, such as J-12b, is passed over and does not
        // affect the next one.
        if (whole) last = std::max(last, n);
    }
    return prefix + QString::number(last + 1);
}

// Answers for the till, the bills and the quick sale. Money taken on a bill is written in two
// places, with the bill or its job and as an entry on the till; a change to one must keep the
// other in step.
std::optional<FakeAnswer> SampleService::deskMoney(Call& c) {
    rt::Json& cash = state_["shop"]["cash"];
    rt::Json& docs = state_["shop"]["docs"];
    if (c.part(1) == u"cash") {
        if (c.is("GET", 2)) {
            const QString day = c.q("day");
            // Without a day, or with today's, the live till is the answer. For another day the
            // entries are picked from the same kept rows, voided ones included.
            if (day.isEmpty() || day == today()) return ok(till());
            rt::Json rows = rt::Json::array();
            for (const rt::Json& r : cash["rows"])
                if (textOf(r, "day") == day) rows.push_back(r);
            rt::Json other = till();
            other["day"] = rt::fromQString(day);
            other["isToday"] = false;
            other["mayVoid"] = false;
            other["rows"] = rows;
            return ok(other);
        }
        if (c.line == u"GET /shop/cash/days") {
            // The days before today with entries on the till, newest first.
            std::map<QString, std::map<std::string, std::array<double, 3>>, std::greater<>> days;
            for (const rt::Json& r : cash["rows"]) {
                const QString day = textOf(r, "day");
                // Days are compared as text, and the map sorts them the same way. The order is
                // right only while the text runs from the year down to the day. A day whose
                // entries are all voided does not appear.
                if (day >= today() || r.value("voided", false)) continue;
                auto& f = days[day][r.value("currency", "IQD")];
                // The three figures are the count, the money in and the money out, and a new
                // currency starts at zero. Entries of 20,000 in and 5,000 out give 2, 20,000 and
                // 5,000.
                f[0] += 1;
                f[r.value("way", 1) > 0 ? 1 : 2] += num(r, "amount");
            }
            rt::Json data = rt::Json::array();
            for (const auto& [day, currencies] : days) {
                rt::Json row = {{"day", rt::fromQString(day)}, {"currencies", rt::Json::array()}, {"closings", rt::Json::array()}};
                for (const auto& [currency, f] : currencies)
                    row["currencies"].push_back({{"count", qint64(f[0])}, {"currency", currency}, {"in", money(f[1])}, {"out", money(f[2])}});
                for (const rt::Json& k : cash["closings"])
                    if (textOf(k, "day") == day) row["closings"].push_back({{"currency", k.value("currency", "IQD")}, {"difference", k.value("difference", 0)}});
                data.push_back(std::move(row));
            }
            return ok({{"data", data}});
        }
        if (c.is("POST", 2)) {
            const QString kind = textOf(c.body, "kind");
            const std::optional<double> amount = numberOf(c.body.value("amount", rt::Json()));
            // The amount must be above zero because the direction is kept apart from it, in the
            // way; a negative amount would turn an expense into income.
            if (!amount || *amount <= 0 || kind.isEmpty()) return error(422, "validation_failed");
            // Of the entries made by hand only "put" brings money in; any other kind takes it out.
            rt::Json row = {{"kind", rt::fromQString(kind)}, {"account", c.body.value("account", "cash")}, {"currency", c.body.value("currency", "IQD")},
                            {"amount", money(*amount)}, {"way", kind == u"put" ? 1 : -1}};
            if (c.body.contains("category")) row["category"] = c.body["category"];
            if (c.body.contains("note")) row["note"] = c.body["note"];
            if (c.body.contains("member_id"))
                if (const rt::Json* m = byId(cash["staff"], QString::number(c.body.value("member_id", qint64(0))))) row["member"] = (*m)["name"];
            tillRow(std::move(row));
            return ok(till());
        }
        if (c.is("POST", 3) && c.part(2) == u"close") {
            const std::optional<double> counted = numberOf(c.body.value("counted", rt::Json()));
            if (!counted) return error(422, "validation_failed");
            const std::string currency = c.body.value("currency", "IQD");
            // What the cash drawer should hold is the balance till() works out for the cash
            // account in this currency. It stays zero when there has been no such cash.
            double expected = 0;
            const rt::Json now = till();
            for (const rt::Json& a : now["accounts"])
                if (a.value("account", "") == "cash" && a.value("currency", "") == currency) expected = num(a, "now");
            // With 65,000 expected and 64,000 counted the difference is -1,000: below zero means
            // money is missing. The closing is kept beside the entries and adds none, so the
            // balance does not change with it.
            cash["closings"].push_back({{"day", rt::fromQString(today())}, {"currency", currency}, {"expected", money(expected)}, {"counted", money(*counted)},
                                        {"difference", money(*counted - expected)}});
            return ok(till());
        }
        if (c.is("POST", 4) && c.part(3) == u"void") {
            // The entry is marked and stays in the list; till() then leaves it out of the balance
            // and home() out of the takings.
            rt::Json* row = byId(cash["rows"], c.part(2));
            if (!row) return error(404, "not_found");
            (*row)["voided"] = true;
            return ok(till());
        }
        return std::nullopt;
    }

    if (c.part(1) == u"docs") {
        if (c.is("GET", 2)) {
            rt::Json rows = rt::Json::array();
            for (const rt::Json& d : docs) {
                // The card is made before the filters because what is left and the customer's name
                // are worked out there and are not read from the stored bill.
                const rt::Json card = docCard(d);
                if (!c.q("kind").isEmpty() && textOf(d, "kind") != c.q("kind")) continue;
                // A bill paid in full or beyond is not owed; one with anything left to pay stays
                // in the list.
                if (c.q("show") == u"owed" && num(card, "left") <= 0) continue;
                if (!matches(c.q("q"), searchTexts(card, {"no", "name", "car"}))) continue;
                rows.push_back({{"id", card["id"]}, {"no", card["no"]}, {"kind", card["kind"]}, {"status", card["status"]}, {"currency", card.value("currency", "IQD")},
                                {"total", card["total"]}, {"left", card["left"]}, {"closed", card["closed"]}, {"name", card["name"]}, {"car", card.value("car", rt::Json())},
                                {"at", card.value("at", rt::Json())}});
            }
            return ok({{"next", nullptr}, {"data", rows}});
        }
        if (c.parts.size() < 3) return std::nullopt;
        rt::Json* doc = byId(docs, c.part(2));
        // A job's bill is reached under the job's own id.
        if (!doc)
            if (const rt::Json* job = byId(state_["shop"]["jobs"], c.part(2))) {
                // The bill is made the first time it is asked for, even by a plain GET, and then
                // kept. It takes the job's id and number, and the jobId in it makes docCard read
                // the lines and the money from the job.
                docs.push_back({{"id", (*job)["id"]}, {"no", (*job)["no"]}, {"kind", "job"}, {"job", true}, {"status", "open"}, {"currency", job->value("currency", "IQD")},
                                {"discount", 0}, {"at", rt::fromQString(nowIso())}, {"jobId", (*job)["id"]}, {"contact", job->value("customer", rt::Json::object())},
                                {"car", (*job)["car"].value("label", "")}, {"accounts", {"cash", "card"}}});
                // The pointer is taken after the append, which may have moved the bills already
                // there.
                doc = &docs.back();
            }
        if (!doc) return error(404, "not_found");
        if (c.is("GET", 3)) return ok(docCard(*doc));
        if (c.is("POST", 4) && c.part(3) == u"pay") {
            const std::optional<double> amount = numberOf(c.body.value("amount", rt::Json()));
            // Part payments are accepted, and the amount is not held against what is left on the
            // bill.
            if (!amount || *amount <= 0) return error(422, "validation_failed");
            const std::string currency = doc->value("currency", "IQD");
            rt::Json payment = {{"id", nextId()}, {"day", rt::fromQString(today())}, {"account", c.body.value("account", "cash")}, {"docNo", (*doc)["no"]},
                                {"currency", currency}, {"amount", money(*amount)}};
            if (c.body.contains("note")) payment["note"] = c.body["note"];
            // The payment on a job's bill goes to the job, because docCard reads the payments from
            // there; kept on the bill it would not count. Other bills hold their own.
            if (rt::Json* job = doc->contains("jobId") ? byId(state_["shop"]["jobs"], QString::number(doc->value("jobId", qint64(0)))) : nullptr)
                (*job)["money"]["payments"].push_back(payment);
            else
                (*doc)["payments"].push_back(payment);
            const rt::Json card = docCard(*doc);
            // The same amount goes on the till. A purchase carries moneyOut, so paying 5,000 on it
            // takes 5,000 off the account, while a sale or a job adds it. The name comes from the
            // card, which knows the customer of a job.
            tillRow({{"kind", "doc"}, {"doc", {{"id", (*doc)["id"]}, {"no", (*doc)["no"]}}}, {"contact", card["name"]}, {"account", payment["account"]},
                     {"currency", currency}, {"amount", payment["amount"]}, {"way", doc->value("moneyOut", false) ? -1 : 1}});
            return ok(docCard(*doc));
        }
        if (c.is("POST", 4) && c.part(3) == u"discount") {
            const std::optional<double> off = numberOf(c.body.value("discount", rt::Json()));
            // Zero is allowed and takes an earlier discount away.
            if (!off || *off < 0) return error(422, "validation_failed");
            // The discount is kept where the sum is made: in the job's money, where recount()
            // subtracts it, or on the bill for docCard.
            if (rt::Json* job = doc->contains("jobId") ? byId(state_["shop"]["jobs"], QString::number(doc->value("jobId", qint64(0)))) : nullptr)
                (*job)["money"]["discount"] = money(*off);
            else
                (*doc)["discount"] = money(*off);
            return ok(docCard(*doc));
        }
        if (c.is("POST", 4) && c.part(3) == u"cancel") {
            (*doc)["status"] = "cancelled";
            (*doc)["mayCancel"] = false;
            return ok(docCard(*doc));
        }
        return std::nullopt;
    }
    if (c.part(1) == u"sell" && c.is("POST", 2)) {
        // A quick sale: a bill of the lines sold, the stock down, the money on the till.
        const qint64 id = nextId();
        const std::string currency = c.body.value("currency", "IQD");
        rt::Json lines = rt::Json::array();
        for (const rt::Json& l : c.body.value("lines", rt::Json::array())) {
            // The lines of a sale are numbered within the bill from 1, so they use up no ids of
            // the service.
            rt::Json line = {{"id", qint64(lines.size()) + 1}, {"kind", l.value("kind", "part")}, {"name", l.value("name", "")}};
            // A quantity that is missing or cannot be read counts as one here; the sale is not
            // refused for it.
            const double qty = numberOf(l.value("qty", rt::Json("1"))).value_or(1);
            std::optional<double> price = numberOf(l.value("price", rt::Json()));
            if (rt::Json* item = l.contains("item_id") ? byId(state_["shop"]["items"], QString::number(l.value("item_id", qint64(0)))) : nullptr) {
                line["name"] = (*item)["name"];
                line["kind"] = item->value("kind", "part");
                // A price typed at the sale goes before the stock's. With neither, the line is
                // sold at zero.
                if (!price) price = numberOf(item->value("price", rt::Json()));
                if (line["kind"] == "part") (*item)["qty"] = money(num(*item, "qty") - qty);
            }
            line["qty"] = money(qty);
            line["price"] = money(price.value_or(0));
            line["total"] = money(qty * price.value_or(0));
            lines.push_back(line);
        }
        rt::Json contact = rt::Json::object();
        if (c.body.contains("contact_id"))
            if (const rt::Json* p = byId(state_["shop"]["people"], QString::number(c.body.value("contact_id", qint64(0))))) contact = {{"id", (*p)["id"]}, {"name", (*p)["name"]}, {"phone", p->value("phone", rt::Json())}};
        // Somebody typed in by name only is written on the bill with the id 0 and is not added to
        // the customers.
        if (contact.empty() && c.body.contains("name")) contact = {{"id", 0}, {"name", c.body["name"]}, {"phone", c.body.value("phone", rt::Json())}};
        rt::Json doc = {{"id", id}, {"no", rt::fromQString(nextNumber(docs, QStringLiteral("S-")))}, {"kind", "sale"}, {"status", "open"}, {"currency", currency},
                        {"discount", money(numberOf(c.body.value("discount", rt::Json())).value_or(0))}, {"at", rt::fromQString(nowIso())},
                        {"mayReturn", true}, {"mayCancel", true}, {"contact", contact}, {"accounts", {"cash", "card"}}, {"lines", lines}, {"payments", rt::Json::array()}};
        // Nothing typed as paid means nothing was paid, and the bill stays owed in full. A
        // purchase takes the same silence as paid in full.
        const double paid = numberOf(c.body.value("paid", rt::Json())).value_or(0);
        if (paid > 0) {
            doc["payments"].push_back({{"id", nextId()}, {"day", rt::fromQString(today())}, {"account", c.body.value("account", "cash")}, {"currency", currency}, {"amount", money(paid)}});
            // The payment is put on the till as well as on the bill; without this entry the
            // balances and today's takings would miss the sale.
            tillRow({{"kind", "doc"}, {"doc", {{"id", id}, {"no", doc["no"]}}}, {"contact", contact.value("name", "")}, {"account", c.body.value("account", "cash")},
                     {"currency", currency}, {"amount", money(paid)}, {"way", 1}});
        }
        docs.push_back(doc);
        return ok(docCard(doc));
    }
    return std::nullopt;
}

// Answers for the stock: the lists, the count of many items at once and the requests on one item.
// The fixed paths are compared first, since "count" stands where an item's id would be.
std::optional<FakeAnswer> SampleService::deskStock(Call& c) {
    rt::Json& items = state_["shop"]["items"];
    if (c.line == u"GET /shop/pick/items") return ok(itemsPage(c.q("q"), {}, true));
    if (c.is("GET", 2)) return ok(itemsPage(c.q("q"), c.q("show"), false));
    if (c.line == u"GET /shop/items/count") {
        rt::Json page = itemsPage(c.q("q"), {}, false);
        rt::Json parts = rt::Json::array();
        // Labour is taken out of the page, as there is nothing on a shelf to count.
        for (const rt::Json& i : page["data"])
            if (i.value("kind", "part") == "part") parts.push_back(i);
        page["data"] = parts;
        return ok(page);
    }
    if (c.line == u"POST /shop/items/count") {
        qint64 counted = 0;
        const rt::Json counts = c.body.value("now", rt::Json::object());
        // The body maps item ids to the amounts found. Unknown ids and amounts that cannot be read
        // are skipped and not counted: with items 3 and 4 in stock, entries for 3, 4 and 99 give
        // counted 2.
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (rt::Json* item = byId(items, QString::fromStdString(it.key())))
                if (const auto n = numberOf(it.value())) {
                    (*item)["qty"] = money(*n);
                    ++counted;
                }
        return ok({{"counted", counted}});
    }
    if (c.parts.size() >= 3) {
        bool whole = false;
        c.part(2).toLongLong(&whole);
        // A third part that is not a number is no item id, so the request is left unanswered here
        // instead of ending as an item not found.
        if (!whole) return std::nullopt;
        rt::Json* item = byId(items, c.part(2));
        if (!item) return error(404, "not_found");
        if (c.is("GET", 3)) return ok(*item);
        if (c.is("POST", 4) && c.part(3) == u"count") {
            const std::optional<double> n = numberOf(c.body.value("now", rt::Json()));
            if (!n) return error(422, "validation_failed");
            // The old amount is read before it is overwritten, because the movement records the
            // difference. With 8 on record and 6 found it says -2, after 6.
            const double was = num(*item, "qty");
            (*item)["qty"] = money(*n);
            if (!(*item)["moves"].is_array()) (*item)["moves"] = rt::Json::array();
            (*item)["moves"].insert((*item)["moves"].begin(), rt::Json{{"at", rt::fromQString(today())}, {"reason", "count"}, {"qty", money(*n - was)}, {"after", money(*n)},
                                                                 {"note", c.body.value("note", rt::Json())}});
            return ok(*item);
        }
    }
    return std::nullopt;
}

// How many IQD one USD is worth, from the workshop's settings. A rate that is missing, unreadable
// or not above zero gives way to 1320, which matters because a purchase divides by it.
double SampleService::usdRate() const {
    const std::optional<double> rate = numberOf(field(state_, "shop", "settings", "usdRate"));
    return rate && *rate > 0 ? *rate : 1320;
}

// Answers for buying: the search for items, the search for suppliers and the purchase itself. The
// purchase is checked as a whole before stock, suppliers, bills or till are touched, so a refused
// one leaves no trace.
std::optional<FakeAnswer> SampleService::deskBuy(Call& c) {
    rt::Json& people = state_["shop"]["people"];
    if (c.line == u"GET /shop/purchases/items") {
        // What can be bought into stock: every part of the stock (labour
        // aside) found by its name, brand, barcode, part number or the cars
        // it fits; an exact barcode or part number marks the one meant.
        const QString q = c.q("q").trimmed();
        rt::Json data = rt::Json::array();
        for (const rt::Json& item : field(state_, "shop", "items")) {
            if (item.value("kind", "part") == "labor" || !item.value("active", true)) continue;
            if (!matches(q, searchTexts(item, {"name", "brand", "barcode", "sku", "fits"}))) continue;
            // An empty search is never exact; it would otherwise equal the code of an item that
            // has an empty one. Upper and lower case make no difference.
            const bool exact = !q.isEmpty() && (textOf(item, "barcode").compare(q, Qt::CaseInsensitive) == 0 || textOf(item, "sku").compare(q, Qt::CaseInsensitive) == 0);
            rt::Json row = {{"id", item["id"]}, {"name", item.value("name", "")}, {"currency", item.value("currency", "IQD")}, {"qty", item.value("qty", 0)}, {"exact", exact}};
            if (item.contains("brand")) row["brand"] = item["brand"];
            if (item.contains("cost")) row["cost"] = item["cost"];
            data.push_back(std::move(row));
            // The answer ends at twenty rows, in the order of the stock, so an exact match further
            // down may not be among them.
            if (data.size() == 20) break;
        }
        return ok({{"rate", money(usdRate())}, {"data", data}});
    }
    if (c.line == u"GET /shop/purchases/suppliers") {
        rt::Json data = rt::Json::array();
        for (const rt::Json& p : people)
            if (p.value("kind", "customer") == "supplier" && matches(c.q("q"), searchTexts(p, {"name", "phone"})))
                data.push_back({{"id", p["id"]}, {"name", p["name"]}, {"phone", p.value("phone", rt::Json())}});
        return ok({{"data", data}});
    }
    if (c.line != u"POST /shop/purchases") return std::nullopt;

    // A purchase: the goods come into stock at the cost paid (in the item's
    // own currency), what was paid leaves the till, the rest stays owed to
    // the supplier (a new name is a new supplier).
    const QString currency = textOf(c.body, "currency").isEmpty() ? QStringLiteral("IQD") : textOf(c.body, "currency");
    const rt::Json& sent = field(c.body, "lines");
    if (!sent.is_array() || sent.empty()) return error(422, "validation_failed");
    rt::Json contact;
    if (c.body.contains("contact_id")) {
        const rt::Json* p = byId(people, QString::number(c.body.value("contact_id", qint64(0))));
        // An id sent for a supplier must be known; the purchase is refused instead of being booked
        // to nobody.
        if (!p) return error(422, "validation_failed");
        contact = {{"id", (*p)["id"]}, {"name", (*p)["name"]}, {"phone", p->value("phone", rt::Json())}};
    }
    const auto inItems = [&](const rt::Json& l) { return byId(state_["shop"]["items"], QString::number(l.value("item_id", qint64(0)))); };
    for (const rt::Json& l : sent) {
        // Both must be there and readable, the quantity above zero; a price of zero is fine, as
        // for goods received free. The loops further down read them again without asking, relying
        // on this check.
        const std::optional<double> qty = numberOf(field(l, "qty"));
        const std::optional<double> price = numberOf(field(l, "price"));
        if (!qty || *qty <= 0 || !price || *price < 0) return error(422, "validation_failed");
        // A line naming a stock item needs one that exists, and a line without an item needs a
        // name. One bad line refuses the whole purchase.
        if (l.contains("item_id") ? !inItems(l) : textOf(l, "name").trimmed().isEmpty()) return error(422, "validation_failed");
    }
    // No discount sent means zero, but one that was sent and cannot be read is an error.
    const std::optional<double> discount = c.body.contains("discount") ? numberOf(c.body["discount"]) : std::optional<double>(0);
    if (!discount || *discount < 0) return error(422, "validation_failed");
    // Paid: what was typed, all of it when nothing was; what is not paid
    // needs a supplier to owe it to. Everything is checked before anything changes.
    double total = -*discount;
    // Four at 5,000 with a discount of 2,000 come to 18,000. With 10,000 paid, 8,000 stays owed,
    // and the purchase is refused if it names no supplier.
    for (const rt::Json& l : sent) total += *numberOf(field(l, "qty")) * *numberOf(field(l, "price"));
    // Leaving the field out means paid in full; sending something that cannot be read counts as
    // nothing paid.
    const double paid = c.body.contains("paid") ? numberOf(c.body["paid"]).value_or(0) : total;
    if (paid < total && contact.is_null() && textOf(c.body, "name").trimmed().isEmpty()) return error(422, "validation_failed");
    if (contact.is_null() && !textOf(c.body, "name").trimmed().isEmpty()) {
        const QString name = textOf(c.body, "name").trimmed();
        // A typed name is first compared with the known suppliers, in any case of letters, so the
        // same one is not added twice. A customer of that name does not count.
        for (const rt::Json& p : people)
            if (p.value("kind", "customer") == "supplier" && textOf(p, "name").compare(name, Qt::CaseInsensitive) == 0)
                contact = {{"id", p["id"]}, {"name", p["name"]}, {"phone", p.value("phone", rt::Json())}};
        if (contact.is_null()) {
            rt::Json p = {{"id", nextId()}, {"kind", "supplier"}, {"name", rt::fromQString(name)}, {"phone", c.body.value("phone", rt::Json())}, {"cars", rt::Json::array()}};
            // The bill's copy of the supplier is taken before the record is moved into the list.
            contact = {{"id", p["id"]}, {"name", p["name"]}, {"phone", p["phone"]}};
            people.push_back(std::move(p));
        }
    }
    const qint64 id = nextId();
    rt::Json& docs = state_["shop"]["docs"];
    // The number is needed before the lines are made, because each stock movement names the bill
    // it came from.
    const QString no = nextNumber(docs, QStringLiteral("P-"));
    // The rate is read once, so the lines of one purchase are converted alike.
    const double rate = usdRate();
    rt::Json lines = rt::Json::array();
    for (const rt::Json& l : sent) {
        const double qty = *numberOf(field(l, "qty"));
        const double price = *numberOf(field(l, "price"));
        rt::Json line = {{"id", qint64(lines.size()) + 1}, {"kind", "part"}, {"name", l.value("name", rt::Json(""))}, {"qty", money(qty)}, {"price", money(price)},
                         {"total", money(qty * price)}};
        // A line typed by name without a stock item stays on the bill only; no new item is made
        // from it.
        if (rt::Json* item = l.contains("item_id") ? inItems(l) : nullptr) {
            line["name"] = (*item)["name"];
            line["item_id"] = (*item)["id"];
            const QString own = textOf(*item, "currency").isEmpty() ? QStringLiteral("IQD") : textOf(*item, "currency");
            // The cost is kept in the item's own currency. At a rate of 1320, a price of 10 USD
            // becomes 13,200 for an item in IQD, rounded to whole units, and 20,000 IQD becomes
            // 15.15 for one in USD, rounded to hundredths.
            const double cost = own == currency ? price : own == u"IQD" ? std::round(price * rate) : std::round(price / rate * 100) / 100;
            (*item)["qty"] = money(num(*item, "qty") + qty);
            (*item)["cost"] = money(cost);
            // The movement is written after the quantity has gone up, so its "after" already
            // includes the goods. With 3 there and 4 bought it says 4, after 7.
            if (!(*item)["moves"].is_array()) (*item)["moves"] = rt::Json::array();
            (*item)["moves"].insert((*item)["moves"].begin(), rt::Json{{"at", rt::fromQString(today())}, {"doc", rt::fromQString(no)}, {"reason", "purchase"},
                                                                       {"qty", money(qty)}, {"after", (*item)["qty"]}});
        }
        lines.push_back(std::move(line));
    }
    rt::Json doc = {{"id", id}, {"no", rt::fromQString(no)}, {"kind", "purchase"}, {"status", "open"}, {"currency", rt::fromQString(currency)},
                    {"discount", money(*discount)}, {"at", rt::fromQString(nowIso())}, {"supplierNo", c.body.value("supplier_no", rt::Json())},
                    {"note", c.body.value("note", rt::Json())}, {"moneyOut", true}, {"mayReturn", true}, {"mayCancel", true},
                    {"contact", contact.is_null() ? rt::Json::object() : contact}, {"accounts", {"cash", "card"}}, {"lines", lines}, {"payments", rt::Json::array()}};
    const std::string account = c.body.value("account", "cash");
    // A purchase wholly on credit gets neither a payment nor an entry on the till; what is owed
    // shows as left on its bill.
    if (paid > 0) {
        doc["payments"].push_back({{"id", nextId()}, {"day", rt::fromQString(today())}, {"account", account}, {"currency", rt::fromQString(currency)}, {"amount", money(paid)}});
        // The way is -1 because the money leaves the account. The purchase may have no supplier
        // when it is paid in full, and the entry then carries an empty name.
        tillRow({{"kind", "doc"}, {"doc", {{"id", id}, {"no", rt::fromQString(no)}}}, {"contact", contact.is_null() ? rt::Json("") : contact["name"]},
                 {"account", account}, {"currency", rt::fromQString(currency)}, {"amount", money(paid)}, {"way", -1}});
    }
    docs.push_back(doc);
    return FakeAnswer::json(201, docCard(docs.back()));
}

}  // namespace mtest
