#include "tests/support/sample_service.h"

#include "tests/support/test_paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QUrlQuery>
#include <stdexcept>

namespace mtest {

namespace sample_service_impl {

FakeAnswer error(int status, const char* code) { return FakeAnswer::json(status, {{"error", {{"code", code}}}}); }

rt::Json bodyOf(const rt::HttpRequest& r) {
    if (r.body.isEmpty()) return rt::Json::object();
    const std::optional<rt::Json> j = rt::tryParseJson(r.body);
    return j ? *j : rt::Json::object();
}

QString textOf(const rt::Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? rt::toQString(it->get<std::string>()) : QString();
}

// The answer kept in the seed: a JSON body with status 200, or an object
// {"status": n, "body": ...} for another status.
FakeAnswer fromSeed(const rt::Json& kept) {
    if (kept.is_object() && kept.contains("status") && kept.size() <= 2 && kept["status"].is_number_integer())
        return FakeAnswer::json(kept["status"].get<int>(), kept.value("body", rt::Json::object()));
    return FakeAnswer::json(200, kept);
}

// The id in a path /a/{id}/b at `index` (0 is the first segment).
QString segment(const QString& path, int index) { return path.section(u'/', index + 1, index + 1); }

// An object of `list` whose "id" is `id` (number or text), or null.
rt::Json* byId(rt::Json& list, const QString& id) {
    if (!list.is_array()) return nullptr;
    for (rt::Json& e : list) {
        const auto it = e.find("id");
        if (it == e.end()) continue;
        if ((it->is_number_integer() && QString::number(it->get<qint64>()) == id) || (it->is_string() && rt::toQString(it->get<std::string>()) == id))
            return &e;
    }
    return nullptr;
}

// The language a request asks its texts in ("en" when it names none).
QString languageOf(const rt::HttpRequest& r) {
    for (const auto& [k, v] : r.headers)
        if (k.compare("accept-language", Qt::CaseInsensitive) == 0) return QString::fromLatin1(v).section(u',', 0, 0).section(u'-', 0, 0).trimmed();
    return QStringLiteral("en");
}

// The seed keeps a text the service words itself (a reminder's title, an
// answer of the assistant) as {"@text": {"en": ..., "ar": ...}}; the
// service sends it in the language asked, else in English.
void speak(rt::Json& j, const std::string& lang) {
    if (j.is_object() && j.size() == 1 && j.contains("@text") && j["@text"].is_object()) {
        const rt::Json& forms = j["@text"];
        j = forms.contains(lang) ? forms[lang] : forms.value("en", rt::Json(""));
        return;
    }
    if (j.is_object() || j.is_array())
        for (rt::Json& e : j) speak(e, lang);
}

}  // namespace sample_service_impl

void serveOnLoopback(LoopbackHttpServer& server, std::function<std::optional<FakeAnswer>(const rt::HttpRequest&)> answer) {
    LoopbackHttpServer* s = &server;
    server.setHandler([s, answer = std::move(answer)](const RecordedRequest& r) -> std::optional<ScriptedReply> {
        rt::HttpRequest request;
        request.method = r.method;
        request.url = s->url(QString::fromLatin1(r.target));
        request.headers = r.headers;
        request.body = r.body;
        const std::optional<FakeAnswer> a = answer(request);
        if (!a) return std::nullopt;
        ScriptedReply reply;
        if (!a->failure.isEmpty()) return ScriptedReply::dropAfterRequest();
        reply.status = a->response.status;
        reply.body = a->response.body;
        for (const auto& [k, v] : a->response.headers) reply.headers.push_back({k, v});
        if (reply.headers.empty() && !reply.body.isEmpty()) reply.headers.push_back({"Content-Type", "application/json"});
        return reply;
    });
}

const std::vector<SampleSignIn>& sampleSignIns() {
    static const std::vector<SampleSignIn> kSignIns{
        {QStringLiteral("owner"), QStringLiteral("sara@example.com"), QStringLiteral("mervane-owner"), QStringLiteral("Sara Ahmed")},
        {QStringLiteral("workshop"), QStringLiteral("karim@example.com"), QStringLiteral("mervane-shop"), QStringLiteral("Karim Hassan")},
    };
    return kSignIns;
}

SampleService::SampleService(quint16 port) {
    QFile f(sourcePath(QStringLiteral("tests/support/sample/seed.json")));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("the sample seed cannot be read: " + f.fileName().toStdString());
    const std::optional<rt::Json> seed = rt::tryParseJson(f.readAll());
    if (!seed || !seed->is_object()) throw std::runtime_error("the sample seed is not a JSON object");
    seed_ = *seed;
    state_ = seed_.value("state", rt::Json::object());
    // The catalog's bundle is served with the hash its manifest names.
    const QByteArray bundle = QByteArray::fromStdString(seed_.value("catalog", rt::Json::object()).dump());
    seed_["any"]["GET /files/catalog.json"] = "";
    state_["catalogBytes"] = bundle.toStdString();
    seed_["any"]["GET /catalog/manifest"] = {{"revision", seed_["catalog"].value("revision", 1)},
                                            {"schemaVersion", 1},
                                            {"minClientContract", 1},
                                            {"bundle", {{"url", "/files/catalog.json"},
                                                        {"sha256", QCryptographicHash::hash(bundle, QCryptographicHash::Sha256).toHex().toStdString()}}},
                                            {"assets", rt::Json::array()}};
    tokens_[tokenOf(QStringLiteral("owner"))] = QStringLiteral("owner");
    tokens_[tokenOf(QStringLiteral("workshop"))] = QStringLiteral("workshop");
    server_ = std::make_unique<LoopbackHttpServer>(port);
    server_->setRecording(false);
    serveOnLoopback(*server_, [this](const rt::HttpRequest& r) { return std::optional<FakeAnswer>(answer(r)); });
}

SampleService::~SampleService() = default;

QString SampleService::baseUrl() const { return server_->url(QString()).toString(QUrl::StripTrailingSlash); }

QString SampleService::tokenOf(const QString& who) { return QStringLiteral("sample-") + who; }

rt::Json SampleService::user(const QString& who) const {
    const auto it = seed_.find("users");
    if (it == seed_.end() || !it->contains(who.toStdString())) return {{"id", "guest"}, {"isGuest", true}};
    return (*it)[who.toStdString()];
}

QString SampleService::whoAsks(const rt::HttpRequest& r) const {
    for (const auto& [k, v] : r.headers) {
        if (k.compare("authorization", Qt::CaseInsensitive) != 0) continue;
        const QString token = QString::fromLatin1(v).section(u' ', 1);
        const auto it = tokens_.find(token);
        return it != tokens_.end() ? it->second : QStringLiteral("guest");
    }
    return QString();
}

FakeAnswer SampleService::answer(const rt::HttpRequest& r) {
    using namespace sample_service_impl;
    QString path = r.url.path();
    if (path.startsWith(QStringLiteral("/api/v1"))) path = path.mid(7);
    const QString line = QString::fromLatin1(r.method) + u' ' + path;
    const QString who = whoAsks(r);
    std::optional<FakeAnswer> a;
    if (const auto it = routes.find(line); it != routes.end()) a = it->second(r);
    if (!a) a = stateful(who, r.method, path, r);
    if (!a) a = seeded(who, line, path);
    if (!a) {
        unanswered_.push_back(line);
        a = error(404, "not_found");
    }
    if (a->response.body.contains("\"@text\"")) {
        if (std::optional<rt::Json> j = rt::tryParseJson(a->response.body)) {
            speak(*j, languageOf(r).toStdString());
            a->response.body = QByteArray::fromStdString(j->dump());
        }
    }
    if (log) log(line, a->response.status);
    return *a;
}

std::optional<FakeAnswer> SampleService::seeded(const QString& who, const QString& line, const QString& path) {
    using namespace sample_service_impl;
    const std::string key = line.toStdString();
    for (const QString& part : {who, QStringLiteral("any")}) {
        const auto section = seed_.find(part.toStdString());
        if (section == seed_.end() || !section->is_object()) continue;
        if (const auto it = section->find(key); it != section->end()) return fromSeed(*it);
    }
    // A car's log collection the seed leaves out is empty.
    if (line.startsWith(u"GET /vehicles/") && path.count(u'/') == 3) return FakeAnswer::json(200, {{"data", rt::Json::array()}, {"cursor", 0}});
    return std::nullopt;
}

std::optional<FakeAnswer> SampleService::stateful(const QString& who, const QByteArray& method, const QString& path, const rt::HttpRequest& r) {
    using namespace sample_service_impl;
    const QString line = QString::fromLatin1(method) + u' ' + path;
    const rt::Json body = bodyOf(r);

    // ---- signing in
    if (line == u"POST /devices/register") {
        if (!who.isEmpty() && who != u"guest") return FakeAnswer::json(200, {{"token", rt::fromQString(tokenOf(who))}, {"user", user(who)}});
        const QString token = QStringLiteral("sample-guest-%1").arg(++guests_);
        tokens_[token] = QStringLiteral("guest");
        return FakeAnswer::json(200, {{"token", rt::fromQString(token)}, {"user", {{"id", rt::fromQString(token.mid(7))}, {"isGuest", true}}}});
    }
    if (line == u"POST /auth/login") {
        const QString email = textOf(body, "email").trimmed().toLower();
        for (const SampleSignIn& s : sampleSignIns())
            if ((s.email == email || (s.who == u"workshop" && email == u"07701234567")) && s.password == textOf(body, "password"))
                return FakeAnswer::json(200, {{"token", rt::fromQString(tokenOf(s.who))}, {"user", user(s.who)}});
        return error(401, "invalid_credentials");
    }
    if (line == u"POST /auth/register") return error(409, "email_taken");
    if (line == u"POST /auth/logout") return FakeAnswer::status(204);
    if (line == u"GET /me") {
        if (who.isEmpty()) return error(401, "unauthenticated");
        return FakeAnswer::json(200, {{"user", who == u"guest" ? rt::Json{{"id", "guest"}, {"isGuest", true}} : user(who)}});
    }
    if (line == u"GET /files/catalog.json")
        return FakeAnswer::status(200, QByteArray::fromStdString(state_["catalogBytes"].get<std::string>()), {{"content-type", "application/json"}});

    // ---- the owner's car and log
    if (who == u"owner" && method == "PUT" && path.startsWith(u"/vehicles/") && path.count(u'/') == 2) {
        rt::Json car = body;
        car["id"] = rt::fromQString(segment(path, 1));
        rt::Json& cars = state_["owner"]["vehicles"];
        if (rt::Json* kept = byId(cars, segment(path, 1))) *kept = car;
        else cars.push_back(car);
        return FakeAnswer::json(200, car);
    }
    if (who == u"owner" && line == u"GET /vehicles") return FakeAnswer::json(200, {{"data", state_["owner"]["vehicles"]}});
    // A guest has no cars on the service.
    if (who.startsWith(u"guest") && line == u"GET /vehicles") return FakeAnswer::json(200, {{"data", rt::Json::array()}});
    if (path.startsWith(u"/vehicles/") && path.count(u'/') >= 3 && (method == "PUT" || method == "POST") && path.count(u'/') == 4) {
        // A log entry written: kept as sent, with its id.
        rt::Json entry = body;
        entry["id"] = rt::fromQString(segment(path, 3));
        if (!entry.contains("rev")) entry["rev"] = ++nextId_;
        return FakeAnswer::json(200, entry);
    }

    // ---- the workshop's jobs
    if (who == u"workshop") {
        rt::Json& jobs = state_["shop"]["jobs"];
        if (line == u"GET /shop/jobs") {
            rt::Json rows = rt::Json::array();
            for (const rt::Json& j : jobs) {
                rt::Json row = {{"id", j["id"]}, {"no", j["no"]}, {"status", j["status"]}, {"car", j["car"].value("label", "")},
                                {"complaint", j.value("complaint", "")}};
                if (j.contains("customer")) {
                    row["name"] = j["customer"].value("name", "");
                    row["phone"] = j["customer"].value("phone", "");
                }
                if (j.contains("technician")) row["technician"] = j["technician"].value("name", "");
                rows.push_back(row);
            }
            return FakeAnswer::json(200, {{"data", rows}});
        }
        if (path.startsWith(u"/shop/jobs/") && path.count(u'/') >= 4) {
            rt::Json* job = byId(jobs, segment(path, 2));
            const QString rest = path.section(u'/', 4);
            if (!job) return std::nullopt;
            if (method == "GET" && rest == u"card") return FakeAnswer::json(200, *job);
            if (method == "POST" && rest == u"status") {
                (*job)["status"] = body.value("to", (*job)["status"].get<std::string>());
                if ((*job)["status"] == "delivered") (*job)["open"] = false;
                return FakeAnswer::json(200, *job);
            }
            if (method == "POST" && rest == u"lines") {
                rt::Json l = body;
                l["id"] = ++nextId_;
                if (!l.contains("qty")) l["qty"] = 1;
                const double qty = l["qty"].is_number() ? l["qty"].get<double>() : QString::fromStdString(l["qty"].dump()).remove(u'"').toDouble();
                const double price = l.contains("price") && l["price"].is_number() ? l["price"].get<double>()
                                                                                   : QString::fromStdString(l.value("price", rt::Json("0")).dump()).remove(u'"').toDouble();
                l["qty"] = qty;
                l["price"] = price;
                l["total"] = qty * price;
                (*job)["lines"].push_back(l);
                double total = 0;
                for (const rt::Json& x : (*job)["lines"]) total += x.value("total", 0.0);
                (*job)["money"]["total"] = total;
                (*job)["money"]["left"] = total - (*job)["money"].value("paid", 0.0);
                return FakeAnswer::json(200, *job);
            }
            if (method == "POST" && (rest == u"notes" || rest == u"details")) {
                for (auto it = body.begin(); it != body.end(); ++it) (*job)[it.key()] = it.value();
                return FakeAnswer::json(200, *job);
            }
        }
        if (line == u"POST /shop/jobs") {
            const qint64 id = ++nextId_;
            rt::Json job = {{"id", id}, {"no", "J-" + std::to_string(id)}, {"status", "waiting"}, {"open", true}, {"currency", body.value("currency", "IQD")},
                            {"car", {{"id", id}, {"label", body.value("car", "")}, {"plate", body.value("plate", rt::Json())}}},
                            {"complaint", body.value("complaint", "")}, {"money", {{"total", 0}, {"paid", 0}, {"left", 0}}},
                            {"lines", rt::Json::array()}, {"before", rt::Json::array()}};
            if (body.contains("name") && body["name"].is_string()) job["customer"] = {{"id", id}, {"name", body["name"]}, {"phone", body.value("phone", "")}};
            jobs.push_back(job);
            return FakeAnswer::json(201, job);
        }
        if (line == u"POST /shop/sell") {
            const qint64 id = ++nextId_;
            return FakeAnswer::json(200, {{"id", id}, {"no", "S-" + std::to_string(id)}, {"kind", "sale"}, {"currency", body.value("currency", "IQD")}});
        }
        if (line == u"GET /shop/cash" || line == u"POST /shop/cash") return FakeAnswer::json(200, state_["shop"]["cash"]);
        if (line == u"POST /shop/items/count") return FakeAnswer::json(200, {{"counted", body.contains("counts") ? body["counts"].size() : 1}});
    }

    // ---- the owner's store orders
    if (who == u"owner") {
        if (line == u"GET /me/orders") return FakeAnswer::json(200, {{"data", state_["owner"]["orders"]}});
        if (line == u"POST /me/orders") {
            const qint64 n = ++nextId_;
            qint64 goods = 0;
            rt::Json items = rt::Json::array();
            for (const rt::Json& it : body.value("items", rt::Json::array())) {
                goods += it.value("price", qint64(0)) * it.value("qty", qint64(1));
                // The line is named as the store names its product.
                rt::Json names = {{"en", "Part"}};
                for (const rt::Json& p : seed_["any"]["GET /store"].value("products", rt::Json::array()))
                    if (it.contains("productId") && p.value("id", rt::Json()) == it["productId"]) names = p.value("names", names);
                items.push_back({{"names", names}, {"price", it.value("price", 0)}, {"qty", it.value("qty", 1)}});
            }
            rt::Json order = {{"number", "MV" + std::to_string(100000 + n)},
                              {"status", {{"id", 1}, {"names", {{"en", "Received"}, {"ar", "استلمنا"}}}, {"kind", "open"}, {"color", "#5B7FFF"}}},
                              {"mayCancel", true}, {"itemsTotal", goods}, {"delivery", body.value("delivery", 0)},
                              {"total", goods + body.value("delivery", qint64(0))}, {"name", body.value("name", "")},
                              {"phone", body.value("phone", "")}, {"city", body.value("city", "")}, {"address", body.value("address", "")},
                              {"placedAt", "2026-03-02T10:00:00Z"}, {"items", items},
                              {"events", {{{"names", {{"en", "Received"}, {"ar", "استلمنا"}}}, {"at", "2026-03-02T10:00:00Z"}}}}};
            state_["owner"]["orders"].insert(state_["owner"]["orders"].begin(), order);
            return FakeAnswer::json(201, order);
        }
    }
    return std::nullopt;
}

}  // namespace mtest
