// The rest of what the owner's program asks the sample service: codes
// explained from the catalog's definitions, the assistant's review, guided
// walks and votes, the owner's themes, part requests, cases, ideas and
// service requests, linked devices and screens, workshop visits, the car's
// live values, repairs and passport, and the wiring fixes users report.
#include "tests/support/sample_service_impl.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>

namespace mtest {

using namespace sample_impl;

namespace {

// A list kept in the state under `key` of `owner`, with its next id.
qint64 nextIn(const rt::Json& list) {
    qint64 last = 0;
    for (const rt::Json& e : list)
        if (e.value("id", rt::Json()).is_number_integer()) last = std::max(last, e["id"].get<qint64>());
    return last + 1;
}

}  // namespace

rt::Json SampleService::explainCode(const rt::Json& body, const QString& lang) const {
    // The code as the catalog writes it: capitals, no spaces, a suffix after
    // "-" kept apart. A letter O typed for a zero is offered corrected, never
    // corrected by itself.
    QString typed = textOf(body, "code").simplified().remove(u' ').toUpper();
    QString suffix;
    if (const qsizetype dash = typed.indexOf(u'-'); dash > 0) {
        suffix = typed.mid(dash + 1);
        typed = typed.left(dash);
    }
    rt::Json out = {{"result", "no_reference"}, {"normalizedCode", rt::fromQString(typed)}};
    if (!suffix.isEmpty()) {
        out["baseCode"] = rt::fromQString(typed);
        out["suffix"] = rt::fromQString(suffix);
    }
    static const QRegularExpression standard(QStringLiteral("^[PCBU][0-3][0-9A-F]{3}$"));
    if (!standard.match(typed).hasMatch()) {
        QString fixed = typed;
        if (fixed.size() == 5) fixed.replace(1, 4, fixed.mid(1).replace(u'O', u'0'));
        if (fixed != typed && standard.match(fixed).hasMatch()) out["suggestion"] = {{"correctedCode", rt::fromQString(fixed)}};
        else out["result"] = "not_applicable";
        return out;
    }
    const QString kind = textOf(body, "kind");
    for (const rt::Json& def : field(seed_, "catalog", "codeDefinitions")) {
        if (textOf(def, "code") != typed || (!kind.isEmpty() && textOf(def, "kind") != kind)) continue;
        // The text in the language asked, else in English ("fallback").
        const rt::Json& texts = field(def, "text");
        const bool own = texts.contains(lang.toStdString());
        const std::string used = own ? lang.toStdString() : "en";
        const rt::Json& text = field(texts, used);
        rt::Json e = {{"definitionId", def["id"]}, {"definitionVersion", def.value("version", 1)}, {"code", rt::fromQString(typed)},
                      {"kind", def.value("kind", "")}, {"urgency", def.value("urgency", "info")}, {"simulated", false}, {"matchLevel", "standard"},
                      {"locale", used}, {"translationStatus", own ? text.value("translationStatus", "draft") : "fallback"}};
        for (const char* key : {"title", "meaning", "proves", "causes", "steps", "technician"}) e[key] = text.value(key, rt::Json());
        e["source"] = def.value("source", rt::Json());
        e["reviewedAt"] = def.value("reviewedAt", rt::Json());
        out["result"] = "matched";
        out["explanation"] = std::move(e);
        return out;
    }
    // A code the catalog does not hold: the assistant could write a note.
    if (body.value("aiNotes", false)) out["ai"] = {{"state", "can_ask"}, {"approved", false}};
    return out;
}

rt::Json SampleService::carReview(const QString& carId) const {
    // The rules' review of the car: what its own data says, nothing guessed.
    rt::Json findings = rt::Json::array();
    const rt::Json& book = field(state_, "owner", "cars", carId.toStdString());
    for (const rt::Json& e : book.value("events", rt::Json::array())) {
        if (textOf(e, "type") != u"dtc") continue;
        const QString code = textOf(e, "code");
        rt::Json f = {{"priority", "high"},
                      {"title", fiveWords("A fault code is stored", "أكو كود عطل محفوظ", "کۆدێکی کێشە پاشەکەوت کراوە", "Hay un código de avería guardado",
                                      "Un code défaut est enregistré")},
                      {"detail", rt::fromQString(code)},
                      {"steps", rt::Json::array()},
                      {"action", {{"type", "find_center"}, {"service", "diagnostics"}}},
                      {"evidence", {rt::fromQString(code)}},
                      {"source", "rule"}};
        findings.push_back(std::move(f));
        break;
    }
    const rt::Json due = reminders(carId, QStringLiteral("en"));
    for (const rt::Json& r : due["data"]) {
        const QString st = textOf(r, "state");
        if (st != u"overdue" && st != u"due_soon") continue;
        const bool paper = textOf(r, "key").startsWith(u"paper:");
        findings.push_back({{"priority", st == u"overdue" ? "high" : "medium"},
                            {"title", paper ? fiveWords("A paper runs out soon", "ورقة راح تنتهي قريب", "بەڵگەنامەیەک بەم زووانە بەسەردەچێت",
                                                    "Un documento caduca pronto", "Un papier expire bientôt")
                                            : fiveWords("A service is due", "صيانة حان وقتها", "چاککردنەوەیەک کاتی هاتووە", "Toca un mantenimiento",
                                                    "Un entretien est dû")},
                            {"detail", r.value("title", rt::Json(""))},
                            {"steps", rt::Json::array()},
                            {"action", {{"type", paper ? "documents" : "log_service"}}},
                            {"evidence", {r.value("key", rt::Json(""))}},
                            {"source", "rule"}});
    }
    rt::Json summary = findings.empty() ? fiveWords("Nothing in the car's data needs attention now.", "ماكو شي ببيانات السيارة يحتاج انتباه هسه.",
                                                 "هیچ شتێک لە زانیارییەکانی ئۆتۆمبێلەکەدا ئێستا پێویستی بە ئاگاداری نییە.",
                                                 "Nada en los datos del coche necesita atención ahora.", "Rien dans les données de la voiture ne demande d’attention maintenant.")
                                         : fiveWords("What the car's data shows, by the rules of the maintenance plan.", "شنو تبيّن بيانات السيارة، حسب قواعد جدول الصيانة.",
                                                 "ئەوەی زانیارییەکانی ئۆتۆمبێلەکە نیشانی دەدەن، بەپێی یاساکانی خشتەی چاککردنەوە.",
                                                 "Lo que muestran los datos del coche, según las reglas del plan de mantenimiento.",
                                                 "Ce que montrent les données de la voiture, selon les règles du plan d’entretien.");
    const rt::Json access = aiAccess();
    return {{"review", {{"summary", summary}, {"findings", findings}}}, {"generatedAt", rt::fromQString(nowIso())}, {"unchanged", true},
            {"kind", "watch"}, {"used", access.value("used", 0)}, {"limit", access.value("limit", 0)}};
}

rt::Json SampleService::aiAccess() const {
    rt::Json access = field(seed_, "any", "GET /me/ai");
    const rt::Json& used = field(state_, "owner", "aiUsed");
    if (used.is_number_integer()) access["used"] = used;
    return access;
}

std::optional<FakeAnswer> SampleService::ownerCarMore(Call& c, const QString& carId) {
    rt::Json& owner = state_["owner"];
    const QString rest = c.parts.mid(2).join(u'/');
    if (c.method == "POST" && rest == u"ai/review") return ok(carReview(carId));
    if (c.method == "POST" && rest == u"ai/guide") {
        // No walk is written for this symptom: the assistant says so.
        return error(404, "guide_none");
    }
    if (c.method == "POST" && rest == u"ai/ask") {
        // A question is counted against the day's allowance while some is
        // left; once it is spent the answer comes from the service's own
        // texts, which are not counted. Either way the answer gives the
        // figures the access now has.
        rt::Json answer = field(seed_, "owner", "POST /vehicles/v1/ai/ask");
        const rt::Json access = aiAccess();
        const qint64 used = access.value("used", 0), limit = access.value("limit", 0);
        const bool counted = used < limit;
        if (counted) owner["aiUsed"] = used + 1;
        answer["source"] = counted ? "personal" : "reference";
        answer["used"] = counted ? used + 1 : used;
        answer["limit"] = limit;
        return ok(answer);
    }
    if (c.method == "POST" && rest == u"ai/lamps") return ok({{"lights", rt::Json::array()}, {"sure", false}, {"used", 1}, {"limit", 5}});
    if (c.method == "POST" && (rest == u"fixes" || rest == u"fixes/outcome")) {
        rt::Json& fixes = owner["fixes"];
        rt::Json fix = c.body;
        fix["vehicleId"] = rt::fromQString(carId);
        fix["at"] = rt::fromQString(nowIso());
        fixes.push_back(std::move(fix));
        return ok({{"ok", true}});
    }
    if (rest == u"live" && (c.method == "PUT" || c.method == "DELETE")) {
        if (c.method == "PUT") owner["live"][carId.toStdString()] = c.body;
        else owner["live"].erase(carId.toStdString());
        return c.method == "PUT" ? ok({{"ok", true}}) : FakeAnswer::status(204);
    }
    // A document or photo sent to the car's passport: kept, not read (the
    // sample has no reader of invoices).
    if (c.method == "POST" && rest == u"attachments") {
        const qsizetype at = c.r.body.indexOf("name=\"kind\"");
        const QString kind = at < 0 ? QStringLiteral("photo") : QString::fromUtf8(c.r.body.mid(at, 200)).section(QStringLiteral("\r\n\r\n"), 1, 1).section(QStringLiteral("\r\n"), 0, 0).trimmed();
        rt::Json a = {{"id", rt::fromQString(QUuid::createUuid().toString(QUuid::WithoutBraces))}, {"kind", rt::fromQString(kind.isEmpty() ? QStringLiteral("photo") : kind)},
                      {"ocrStatus", "not_run"}, {"fileAnalyzed", false}, {"simulated", false}};
        owner["attachments"].push_back(a);
        return FakeAnswer::json(201, a);
    }
    if (c.method == "POST" && c.parts.size() == 5 && c.part(2) == u"attachments" && (c.part(4) == u"link" || c.part(4) == u"confirm-codes")) {
        const QString id = c.part(3);
        for (const rt::Json& a : owner["attachments"])
            if (textOf(a, "id") == id) return ok(a);
        return error(404, "not_found");
    }
    if (c.method == "GET" && rest == u"battery") return ok({{"applicable", false}});
    if (c.method == "PUT" && c.parts.size() == 4 && c.part(2) == u"battery") return ok({{"applicable", false}});
    if (c.method == "GET" && rest == u"health") return ok({{"components", rt::Json::array()}, {"indicators", rt::Json::array()}});
    if (c.method == "GET" && rest == u"passport.pdf") {
        const rt::Json* car = byId(field(state_, "owner", "vehicles"), carId);
        return FakeAnswer::status(200, samplePdf(QStringLiteral("Mervane car passport ") + (car ? textOf(*car, "vin") : QString())), {{"content-type", "application/pdf"}});
    }
    return std::nullopt;
}

std::optional<FakeAnswer> SampleService::ownerMore(Call& c) {
    rt::Json& owner = state_["owner"];
    // The sample car's simulator: the scenario's fault comes as a new event.
    if (c.parts.size() == 4 && c.part(0) == u"sim" && c.part(1) == u"vehicles" && c.part(3) == u"trigger" && c.method == "POST") {
        if (!byId(field(owner, "vehicles"), c.part(2)) || !owner["cars"].contains(c.part(2).toStdString())) return error(404, "not_found");
        rt::Json& book = owner["cars"][c.part(2).toStdString()];
        qint64 seq = 0;
        for (const rt::Json& e : book["events"]) seq = std::max(seq, e.value("seq", qint64(0)));
        rt::Json ev = {{"id", rt::fromQString(QStringLiteral("sim-%1").arg(seq + 1))}, {"seq", seq + 1}, {"type", "dtc"}, {"origin", "simulator"}, {"simulated", true},
                       {"code", "P0301"}, {"codeKind", "dtc_standard"}, {"measuredAt", rt::fromQString(nowIso())}, {"explainResult", "matched"}};
        ev["explanation"] = explainCode({{"code", "P0301"}}, c.lang)["explanation"];
        ev["explanation"]["simulated"] = true;
        book["events"].push_back(ev);
        return ok({{"events", {ev}}});
    }

    // A workshop or parts shop the owner applies to run: waiting for the
    // service's people, it shows on the user as it stands.
    if (c.line == u"POST /me/place") {
        const QString name = textOf(c.body, "name").trimmed();
        if (name.isEmpty()) return error(422, "validation_failed");
        if (owner["place"].is_object()) return error(409, "shop_waiting");
        owner["place"] = {{"id", 8}, {"name", rt::fromQString(name)}, {"type", c.body.value("type", "workshop")}, {"status", "waiting"}, {"role", "owner"},
                          {"may", rt::Json::array()}, {"city", c.body.value("city", rt::Json())}, {"phone", c.body.value("phone", rt::Json())}};
        return ok({{"ok", true}});
    }

    // The assistant.
    if (c.line == u"GET /me/ai") return ok(aiAccess());
    if (c.line == u"GET /ai/pack") return ok({{"locale", rt::fromQString(c.lang)}, {"cases", rt::Json::array()}});
    if (c.parts.size() == 4 && c.part(0) == u"ai" && c.part(1) == u"cases" && c.part(3) == u"vote" && c.method == "POST") {
        owner["votes"].push_back({{"caseId", rt::fromQString(c.part(2))}, {"helpful", c.body.value("helpful", false)}});
        return ok({{"ok", true}});
    }

    // The owner's own themes and the theme of the car's screen.
    if (c.line == u"GET /me/themes") return ok({{"themes", owner["themes"]}, {"carThemeId", owner.value("carThemeId", rt::Json())}});
    if (c.line == u"PUT /me/car-theme") {
        owner["carThemeId"] = c.body.value("themeId", rt::Json());
        return ok({{"carThemeId", owner["carThemeId"]}});
    }
    if (c.parts.size() == 3 && c.part(0) == u"me" && c.part(1) == u"themes" && (c.method == "PUT" || c.method == "DELETE")) {
        rt::Json& themes = owner["themes"];
        const QString id = c.part(2);
        themes.erase(std::remove_if(themes.begin(), themes.end(), [&](const rt::Json& t) { return textOf(t, "id") == id; }), themes.end());
        if (c.method == "DELETE") return FakeAnswer::status(204);
        rt::Json theme = c.body;
        theme["id"] = rt::fromQString(id);
        const rt::Json name = rt::fromQString(textOf(c.body, "name"));
        theme["names"] = {{"en", name}, {"ar", name}, {"ckb", name}, {"es", name}, {"fr", name}};
        themes.push_back(theme);
        return ok(theme);
    }

    // Parts the store does not list, asked for.
    if (c.line == u"GET /me/part-requests") return ok({{"data", owner["partRequests"]}});
    if (c.line == u"POST /me/part-requests") {
        rt::Json& asked = owner["partRequests"];
        const QString key = textOf(c.body, "key");
        for (const rt::Json& r : asked)
            if (!key.isEmpty() && textOf(r, "key") == key) return FakeAnswer::json(201, r);
        const QString what = textOf(c.body, "what").trimmed();
        if (what.isEmpty()) return error(422, "validation_failed");
        rt::Json r = {{"id", nextIn(asked)}, {"key", rt::fromQString(key)}, {"what", rt::fromQString(what)}, {"qty", c.body.value("qty", rt::Json(1))},
                      {"status", "new"}, {"note", c.body.value("note", rt::Json())}, {"at", rt::fromQString(nowIso())}};
        if (const rt::Json* car = byId(field(owner, "vehicles"), textOf(c.body, "vehicleId"))) {
            const rt::Json& snap = field(*car, "variantSnapshot");
            r["vehicleName"] = rt::fromQString((wordIn(field(snap, "make"), c.lang) + u' ' + wordIn(field(snap, "model"), c.lang)).trimmed());
        }
        asked.insert(asked.begin(), r);
        return FakeAnswer::json(201, r);
    }
    if (c.parts.size() == 4 && c.part(0) == u"me" && c.part(1) == u"part-requests" && c.part(3) == u"cancel" && c.method == "POST") {
        rt::Json* r = byId(owner["partRequests"], c.part(2));
        if (!r) return error(404, "not_found");
        (*r)["status"] = "cancelled";
        return ok(*r);
    }

    // The workshops the owner is tied to.
    if (c.parts.size() >= 3 && c.part(0) == u"me" && c.part(1) == u"shops") {
        rt::Json& shops = owner["shops"];
        rt::Json* shop = byId(shops, c.part(2));
        if (!shop) return error(404, "not_found");
        if (c.is("DELETE", 3)) {
            const QString id = c.part(2);
            shops.erase(std::remove_if(shops.begin(), shops.end(), [&](const rt::Json& s) { return QString::number(s.value("id", qint64(0))) == id; }), shops.end());
            return FakeAnswer::status(204);
        }
        if (c.is("PUT", 3)) {
            for (const char* key : {"faults", "records"})
                if (c.body.contains(key)) (*shop)[key] = c.body[key];
            return ok(*shop);
        }
        if (c.is("PUT", 5) && c.part(3) == u"cars") return ok({{"added", 0}});
        return std::nullopt;
    }
    if (c.line == u"PUT /me/shops") return ok({{"ok", true}});

    // Asking a workshop about a fault, and talking in the case.
    if (c.line == u"POST /me/cases") {
        const QString title = textOf(c.body, "title").trimmed();
        if (title.isEmpty()) return error(422, "validation_failed");
        rt::Json k = {{"id", nextId()}, {"status", "open"}, {"title", rt::fromQString(title)}, {"open", true}, {"talk", true},
                      {"vehicleId", c.body.value("vehicleId", rt::Json())}, {"messages", rt::Json::array()}, {"offers", rt::Json::array()}};
        owner["cases"].push_back(k);
        return FakeAnswer::json(201, k);
    }
    if (c.line == u"GET /me/cases") {
        // The sample's cases as the seed has them, as they stand since, and the new ones.
        rt::Json data = field(seed_, "owner", "GET /me/cases", "data").is_array() ? seed_["owner"]["GET /me/cases"]["data"] : rt::Json::array();
        for (rt::Json& k : data)
            if (const rt::Json* kept = byId(owner["cases"], QString::number(k.value("id", qint64(0))))) k = *kept;
        for (const rt::Json& k : owner["cases"])
            if (!byId(data, QString::number(k.value("id", qint64(0))))) data.push_back(k);
        return ok({{"data", data}});
    }
    if (c.parts.size() == 3 && c.part(0) == u"me" && c.part(1) == u"cases" && c.method == "GET")
        if (const rt::Json* k = byId(owner["cases"], c.part(2))) return ok(*k);
    if (c.parts.size() == 4 && c.part(0) == u"me" && c.part(1) == u"cases" && c.method == "POST") {
        rt::Json* k = byId(owner["cases"], c.part(2));
        if (!k) {
            // The sample's own case starts as the seed has it.
            const rt::Json& seeded = field(seed_, "owner", ("GET /me/cases/" + c.part(2)).toStdString());
            if (!seeded.is_object()) return error(404, "not_found");
            owner["cases"].push_back(seeded);
            k = &owner["cases"].back();
        }
        const QString action = c.part(3);
        if (action == u"messages" || action == u"message" || action == u"say") {
            const QString text = textOf(c.body, "text").trimmed();
            if (text.isEmpty()) return error(422, "validation_failed");
            (*k)["messages"].push_back({{"id", nextIn((*k)["messages"])}, {"from", "me"}, {"mine", true}, {"text", rt::fromQString(text)}, {"at", rt::fromQString(nowIso())}});
        } else if (action == u"close") {
            (*k)["status"] = "closed";
            (*k)["open"] = false;
        } else if (action == u"accept" || action == u"book") {
            (*k)["status"] = "booked";
            if (c.body.contains("slot")) (*k)["slot"] = c.body["slot"];
        } else {
            return std::nullopt;
        }
        return ok(*k);
    }

    // Linked devices, car screens and the account's own data.
    if (c.line == u"GET /me/devices") {
        rt::Json data = {{{"id", "this-device"}, {"platform", "desktop_linux"}, {"lastSeenAt", rt::fromQString(nowIso())}, {"current", true}}};
        for (const rt::Json& d : owner["devices"]) data.push_back(d);
        return ok({{"data", data}});
    }
    if (c.parts.size() == 3 && c.part(0) == u"me" && c.part(1) == u"devices" && c.method == "DELETE") {
        rt::Json& devices = owner["devices"];
        const QString id = c.part(2);
        devices.erase(std::remove_if(devices.begin(), devices.end(), [&](const rt::Json& d) { return textOf(d, "id") == id; }), devices.end());
        return FakeAnswer::status(204);
    }
    if (c.line == u"POST /pairing/check" || c.line == u"POST /pairing/claim") {
        // The sample has no car screen waiting to be paired.
        return error(404, "pairing_invalid");
    }
    if (c.line == u"GET /me/export") return ok({{"user", user(QStringLiteral("owner"))}, {"vehicles", owner["vehicles"]}, {"cars", owner["cars"]}, {"orders", owner["orders"]}});
    if (c.line == u"POST /me/reports" || c.line == u"POST /me/push/opened") return ok({{"ok", true}});
    if (c.line == u"PUT /me/push" || c.line == u"DELETE /me/push") return ok({{"ok", true}});

    // Service requests to workshops, and the ideas board.
    if (c.line == u"POST /service-requests") {
        const QString title = textOf(c.body, "title").trimmed();
        if (title.isEmpty()) return error(422, "validation_failed");
        rt::Json r = c.body;
        r["id"] = nextId();
        r["status"] = "open";
        r["createdAt"] = rt::fromQString(nowIso());
        owner["requests"].push_back(r);
        return FakeAnswer::json(201, r);
    }
    if (c.line == u"GET /service-requests") return ok({{"data", owner["requests"]}});
    if (c.parts.size() == 3 && c.part(0) == u"service-requests" && c.method == "POST") {
        rt::Json* r = byId(owner["requests"], c.part(1));
        if (!r) return error(404, "not_found");
        static const std::map<QString, const char*> kDone = {{QStringLiteral("revoke"), "revoked"}, {QStringLiteral("rate"), "rated"},
                                                            {QStringLiteral("approve"), "approved"}, {QStringLiteral("accept"), "accepted"}};
        const auto it = kDone.find(c.part(2));
        if (it == kDone.end()) return std::nullopt;
        (*r)["status"] = it->second;
        return ok(*r);
    }
    if (c.line == u"GET /ideas") return ok({{"data", owner["ideas"]}, {"canVote", true}});
    if (c.line == u"POST /ideas") {
        const QString text = textOf(c.body, "text").trimmed();
        if (text.isEmpty()) return error(422, "validation_failed");
        rt::Json idea = {{"id", nextIn(owner["ideas"])}, {"votes", 0}, {"text", rt::fromQString(text)}, {"status", "open"}, {"voted", false}, {"mine", true}};
        owner["ideas"].push_back(idea);
        return FakeAnswer::json(201, idea);
    }
    if (c.parts.size() >= 2 && c.part(0) == u"ideas") {
        rt::Json& ideas = owner["ideas"];
        rt::Json* idea = byId(ideas, c.part(1));
        if (!idea) return error(404, "not_found");
        if (c.is("PUT", 3) && c.part(2) == u"vote") {
            const bool yes = c.body.value("yes", false);
            if (yes != (*idea).value("voted", false)) (*idea)["votes"] = idea->value("votes", qint64(0)) + (yes ? 1 : -1);
            (*idea)["voted"] = yes;
            return ok(*idea);
        }
        if (c.is("DELETE", 2)) {
            const QString id = c.part(1);
            ideas.erase(std::remove_if(ideas.begin(), ideas.end(), [&](const rt::Json& i) { return QString::number(i.value("id", qint64(0))) == id; }), ideas.end());
            return FakeAnswer::status(204);
        }
    }

    // A workshop scanning the car by the code its owner shows, the car's
    // fault outlook and diagrams, and a VIN read from a photo or typed.
    if (c.line == u"POST /workshop/visits") return error(404, "visit_invalid");
    if (c.line == u"GET /faults/outlook")
        return ok({{"coverage", {{"level", "general"}, {"reports", 0}, {"bulletins", 0}, {"inspections", 0}}}, {"items", rt::Json::array()}});
    if (c.line == u"GET /catalog/diagrams") return ok({{"diagrams", rt::Json::array()}, {"shopsOnly", 0}});
    if (c.line == u"POST /vin/read") {
        const QString vin = textOf(c.body, "vin").trimmed().toUpper();
        rt::Json match = {{"sure", "none"}};
        for (const rt::Json& car : field(owner, "vehicles"))
            if (!vin.isEmpty() && textOf(car, "vin").toUpper() == vin) {
                const rt::Json* v = nullptr;
                for (const rt::Json& x : field(seed_, "catalog", "variants"))
                    if (textOf(x, "id") == textOf(car, "variantId")) v = &x;
                if (!v) continue;
                QString make;
                for (const rt::Json& m : field(seed_, "catalog", "models"))
                    if (textOf(m, "id") == textOf(*v, "modelId")) make = textOf(m, "makeId");
                match = {{"sure", "model"}, {"makeId", rt::fromQString(make)}, {"modelId", v->value("modelId", "")}, {"year", car.value("year", rt::Json())}};
            }
        return ok({{"vin", {{"ok", vin.size() == 17}}}, {"match", match}, {"read", rt::Json::object()}, {"said", rt::Json::array()}});
    }
    return std::nullopt;
}

std::optional<FakeAnswer> SampleService::shared(Call& c) {
    // A one-time link into the web desk: a page of this service on this
    // machine (the sample has no web desk; a bill to print is shown as one).
    if (c.line == u"POST /me/web-handoff") {
        if (c.who.isEmpty() || c.who == u"guest") return error(401, "unauthenticated");
        const QString token = QUuid::createUuid().toString(QUuid::Id128);
        handoffs_[token] = c.who;
        const QString to = textOf(c.body, "to").isEmpty() ? QStringLiteral("desk") : textOf(c.body, "to");
        QUrl url(baseUrl() + QStringLiteral("/web/") + to);
        url.setQuery(QStringLiteral("t=") + token);
        return ok({{"url", rt::fromQString(url.toString(QUrl::FullyEncoded))}, {"expiresAt", rt::fromQString(now().addSecs(300).toUTC().toString(Qt::ISODate))}});
    }
    if (c.method == "GET" && c.part(0) == u"web") {
        const auto it = handoffs_.find(c.q("t"));
        if (it == handoffs_.end()) return FakeAnswer::status(403, "<!doctype html><meta charset=utf-8><p>This link has been used or is not one of ours.</p>", {{"content-type", "text/html; charset=utf-8"}});
        handoffs_.erase(it);
        QString page = QStringLiteral("<!doctype html><meta charset=utf-8><title>Mervane</title><p>The sample service has no web desk.</p>");
        if (c.parts.size() == 5 && c.part(1) == u"desk" && c.part(2) == u"docs" && c.part(4) == u"print")
            if (const rt::Json* doc = byId(field(state_, "shop", "docs"), c.part(3))) {
                const rt::Json bill = docCard(*doc);
                page = QStringLiteral("<!doctype html><meta charset=utf-8><title>%1</title><h1>Karim Motors · %1</h1><table>").arg(textOf(bill, "no").toHtmlEscaped());
                for (const rt::Json& l : bill.value("lines", rt::Json::array()))
                    page += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                                .arg(textOf(l, "name").toHtmlEscaped(), QString::fromStdString(l.value("qty", rt::Json(1)).dump()), QString::fromStdString(l.value("total", rt::Json(0)).dump()));
                page += QStringLiteral("</table><p>%1 %2</p>").arg(QString::fromStdString(bill["total"].dump()), textOf(bill, "currency").toHtmlEscaped());
            }
        return FakeAnswer::status(200, page.toUtf8(), {{"content-type", "text/html; charset=utf-8"}});
    }
    if (c.line == u"POST /codes/explain" || c.line == u"POST /codes/note") {
        if (c.who.isEmpty()) return error(401, "unauthenticated");
        return ok(explainCode(c.body, c.lang));
    }
    // The fixes users reported are kept for the service's people to look at;
    // none is published by itself. The list is served with a tag, so a
    // program that has it is answered "not modified".
    if (c.line == u"GET /wiring/fixes") {
        const rt::Json fixes = {{"fixes", seed_.value("wiringFixes", rt::Json::array())}};
        const QByteArray body = QByteArray::fromStdString(fixes.dump());
        const QByteArray tag = '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(16) + '"';
        for (const auto& [k, v] : c.r.headers)
            if (k.compare("if-none-match", Qt::CaseInsensitive) == 0 && v == tag) return FakeAnswer::status(304, {}, {{"etag", tag}});
        return FakeAnswer::status(200, body, {{"content-type", "application/json"}, {"etag", tag}});
    }
    if (c.method != "POST" || (c.line != u"POST /wiring/fixes" && c.line != u"POST /shop/wiring/fixes")) return std::nullopt;
    if (c.who.isEmpty() || c.who == u"guest") return error(401, "unauthenticated");
    if (textOf(c.body, "part").isEmpty() || (textOf(c.body, "kind") != u"absent" && textOf(c.body, "kind") != u"moved")) return error(422, "validation_failed");
    rt::Json report = c.body;
    report.erase("photo");
    report["hasPhoto"] = c.body.contains("photo");
    report["from"] = rt::fromQString(c.who);
    report["at"] = rt::fromQString(nowIso());
    report["id"] = rt::fromQString(QUuid::createUuid().toString(QUuid::WithoutBraces));
    state_["wiringReports"].push_back(std::move(report));
    return FakeAnswer::json(201, {{"ok", true}});
}

}  // namespace mtest
