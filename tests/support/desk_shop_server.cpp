/*
 * Settles each write with one random draw against a row of widening bands. Two outcomes leave
 * before anything is applied; then the idempotency store or apply() yields the reply, and the
 * remaining faults lose or delay that finished reply. Tallies, jobs and stored replies outlive the
 * request, so a test can compare what a client believes with what was applied. apply() hands out
 * the ids that later line, pay and note writes must name.
 */
#include "tests/support/desk_shop_server.h"

#include <QRegularExpression>
#include <algorithm>

namespace mtest {

namespace desk_shop_server_impl {

ScriptedReply json(int status, const rt::Json& body) {
    ScriptedReply r;
    r.status = status;
    r.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    r.body = QByteArray::fromStdString(rt::dumpJson(body));
    return r;
}

ScriptedReply error(int status, const char* code) {
    return json(status, rt::Json{{"error", rt::Json{{"code", code}, {"message", ""}}}});
}

std::string tagOf(const rt::Json& body) {
    const auto it = body.find("tag");
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace desk_shop_server_impl

DeskShopServer::DeskShopServer() : server_(std::make_unique<LoopbackHttpServer>()) {
    server_->setHandler([this](const RecordedRequest& r) { return handle(r); });
}

DeskShopServer::~DeskShopServer() = default;

QString DeskShopServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_->port()); }

// Reseeding makes the rolls repeat for the same order of writes. Tallies, jobs and stored replies
// stay, so faults can change in the middle of a test.
void DeskShopServer::setFaults(const Faults& faults) {
    f_ = faults;
    rng_.seed(faults.seed);
}

void DeskShopServer::setRecording(bool on) { server_->setRecording(on); }

std::optional<ScriptedReply> DeskShopServer::handle(const RecordedRequest& request) {
    using namespace desk_shop_server_impl;
    ++requests_;
    QString path = QString::fromUtf8(request.path());
    if (!path.startsWith(u"/api/v1")) return error(404, "not_found");
    path = path.mid(7);
    // A GET leaves before the draw, so extra reads do not shift which writes meet a fault.
    if (request.method == "GET") return json(200, rt::Json{{"ok", true}});

    // One roll serves all four faults, each owning the stretch from the previous edge to its own:
    // with serverError 0.1 and dropBefore 0.2, a roll of 0.05 gives the 503, 0.25 the early drop,
    // and 0.4 goes on to the write.
    std::uniform_real_distribution<double> roll(0, 1);
    const double r = roll(rng_);
    double edge = f_.serverError;
    if (r < edge) {
        ++faults_;
        return error(503, "server_error");
    }
    edge += f_.dropBefore;
    if (r < edge) {
        ++faults_;
        return ScriptedReply::dropAfterRequest();
    }

    const QByteArray key = request.header("Idempotency-Key");
    ScriptedReply reply;
    if (!key.isEmpty() && idem_.count(key)) {
        reply = idem_.at(key);  // the same key gets the first answer
    } else {
        const auto body = rt::tryParseJson(request.body).value_or(rt::Json::object());
        reply = apply(request.method, path, body);
        // Stored before the answer can be lost or delayed, so a resend after a lost answer gets
        // this reply and applies nothing twice. A 404 is stored as well.
        if (!key.isEmpty() && reply.status < 500) idem_[key] = reply;
    }
    edge += f_.lostAfter;
    if (r < edge) {
        ++faults_;
        return ScriptedReply::dropAfterRequest();
    }
    edge += f_.lateAfter;
    if (r < edge) {
        ++faults_;
        reply.headerDelay = f_.late;
    }
    // The longest wait wins; waits are not added: 600 ms late with an answerDelay of 100 ms stays
    // 600 ms.
    reply.headerDelay = std::max(reply.headerDelay, f_.answerDelay);
    if (!f_.holdTag.empty()) {
        const auto body = rt::tryParseJson(request.body).value_or(rt::Json::object());
        if (tagOf(body) == f_.holdTag) reply.headerDelay = std::max(reply.headerDelay, f_.hold);
    }
    return reply;
}

ScriptedReply DeskShopServer::apply(const QByteArray& method, const QString& path, const rt::Json& body) {
    using namespace desk_shop_server_impl;
    static const QRegularExpression jobPart(QStringLiteral("^/shop/(jobs|docs)/(-?\\d+)/(lines|pay|notes)$"));
    const std::string tag = tagOf(body);
    if (method != "POST" && method != "PUT" && method != "DELETE") return error(405, "not_allowed");
    if (path == u"/shop/jobs" || path == u"/shop/sell" || path == u"/shop/contacts" || path == u"/shop/purchases" ||
        path == u"/shop/items") {
        const qint64 id = nextId_++;
        ++applied_[tag];
        rt::Json answer{{"id", id}, {"no", "N-" + std::to_string(id)}, {"updatedAt", "2026-01-01T10:00:00Z"}};
        if (path == u"/shop/jobs") {
            jobs_[id] = rt::Json{{"id", id}, {"tag", tag}, {"lines", rt::Json::array()}};
        }
        return json(200, answer);
    }
    if (path == u"/shop/cash") {
        ++applied_[tag];
        return json(200, rt::Json{{"isToday", true}, {"rows", rt::Json::array()}});
    }
    const auto m = jobPart.match(path);
    if (m.hasMatch()) {
        const qint64 id = m.captured(2).toLongLong();
        const auto job = jobs_.find(id);
        // An unknown job is refused before the tallies, so the tag does not show up as applied.
        if (job == jobs_.end()) return error(404, "not_found");
        ++applied_[tag];
        parentOf_[tag] = job->second["tag"].get<std::string>();
        job->second["lines"].push_back(tag);
        rt::Json card = job->second;
        card["updatedAt"] = "2026-01-01T10:00:00Z";
        return json(200, card);
    }
    return error(404, "not_found");
}

}  // namespace mtest
