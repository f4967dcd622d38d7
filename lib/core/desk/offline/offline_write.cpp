/*
 * Carries out desk writes: a write with a kind and a known user is queued, stored and then sent,
 * while others go straight to the service. write() is the way in; it first lets local() fold a
 * change into a write still waiting in the queue, and hands what cannot be queued to direct().
 * When a queued write gets no answer from the service, answerOf() builds one from page(), which
 * lays the queue over a cached answer. The place and its queue are shared across suspensions, so
 * after waiting on the service or the store the code tests its token before it goes on.
 */
#include "lib/core/desk/offline/offline_write.h"

#include "lib/core/base/json_read.h"
#include "lib/core/desk/offline/offline_util.h"
#include "lib/core/desk/offline/desk_overlay.h"
#include "lib/core/desk/offline/offline_overlay.h"
#include "lib/core/desk/offline/desk_kinds.h"
#include "lib/core/service/desk_entry.h"

#include <QStringList>
#include <exception>
#include <stdexcept>

namespace mer {

// Sends at once or throws DeskNeedsNet, leaving nothing in the queue. An ApiException reaches the
// caller unchanged, while a NetworkException marks the link as failed and becomes DeskNeedsNet.
rt::Task<rt::Json> DeskWrites::direct(std::shared_ptr<DeskPlace> p, RunContext run, QByteArray method, QString path,
                                      std::optional<rt::Json> body) {
    const rt::LiveToken token = core_.token();
    DeskCore& core = core_;
    const QString mapped = p->queue().mapPath(path);
    // The service knows no temporary ids. With -1001 mapped to 57, /shop/jobs/-1001/card goes out
    // as /shop/jobs/57/card; with no mapping yet the negative id remains and the write cannot go.
    if (DeskQueue::tempIn(mapped)) throw DeskNeedsNet();
    if (!p->queue().unmade(path, body ? *body : rt::Json(nullptr)).empty()) throw DeskNeedsNet();
    // A key given by the run is used again, so a repeat by the caller carries the same one;
    // otherwise each call gets a fresh key.
    ApiHeaders headers{{QStringLiteral("Idempotency-Key"), run.writeKey.isEmpty() ? deskUuid() : run.writeKey}};
    std::optional<rt::Json> mappedBody;
    if (body) mappedBody = p->queue().mapBody(*body);
    bool down = false;
    rt::Json answer;
    try {
        auto t = core.send(method, mapped, std::move(mappedBody), std::move(headers), std::nullopt, std::nullopt);
        answer = co_await std::move(t);
    } catch (const ApiException&) {
        throw;
    } catch (const NetworkException&) {
        down = true;
    }
    // Tested before the link is touched: a result for a desk no longer shown must not change the
    // link's state.
    if (!token) throw deskPlaceChanged();
    if (down) {
        core.link.fail();
        throw DeskNeedsNet();
    }
    core.link.ok();
    co_return answer;
}

rt::Task<rt::Json> DeskWrites::write(std::shared_ptr<DeskPlace> p, RunContext run, DeskCall write) {
    const rt::LiveToken token = core_.token();
    DeskCore& core = core_;
    DeskReplay& replay = replay_;
    const DeskKind* route = nullptr;
    if (!write.kind.isEmpty()) {
        route = deskKind(write.kind);
        if (!route || !route->fits(QString::fromLatin1(write.method), write.path))
            throw std::logic_error("a desk write of a kind must have its kind's method and path");
    }
    const QString path = std::move(write.path);
    // Without a known user nothing is queued: the write goes out now or
    // needs the network.
    if (!route || p->scope().user.isEmpty())
        co_return co_await direct(p, std::move(run), std::move(write.method), path, std::move(write.body));
    const rt::Json rawBody = write.body ? *write.body : rt::Json(nullptr);

    // A write of a kind may wait.
    {
        // A change to something that itself still waits is made in the queue, so no second write
        // is added for it. An empty answer means the normal way goes on.
        auto t = local(p, route->name(), path, rawBody);
        auto answer = co_await std::move(t);
        if (!token) throw deskPlaceChanged();
        if (answer) {
            // The queued write it changes still waits to be sent.
            if (run.deskKept) run.deskKept->saw();
            co_return std::move(*answer);
        }
    }

    DeskQueuedWrite w;
    w.method = route->method();
    w.path = path;
    w.kind = route->name();
    // A missing body, or one that is not an object, becomes an empty object, so the fields below
    // can be added.
    w.body = rawBody.is_object() ? rawBody : rt::Json::object();
    if (route->creates() || route->keyed()) {
        // A client_key from the caller is kept; null counts as absent.
        const auto ck = w.body.find("client_key");
        if (ck == w.body.end() || ck->is_null()) w.body["client_key"] = rt::fromQString(deskUuid());
    }
    // "seen" is the updatedAt of the cached answer this write edits, looked up by its path with
    // server ids. One already in the body stays, and without a cached answer the write goes
    // without it.
    if (route->edits() && !w.body.contains("seen")) {
        if (const auto ap = deskAnswerPath(w, [&p](const QString& x) { return p->queue().mapPath(x); })) {
            auto t = p->cached(DeskCache::cacheKey(*ap, {}));
            const auto c = co_await std::move(t);
            if (!token || !core.current(p)) throw deskPlaceChanged();
            if (c && jField(c->answer, "updatedAt").is_string()) w.body["seen"] = jField(c->answer, "updatedAt");
        }
    }
    // From here to enqueue nothing suspends, so the write enters the queue of the place just
    // checked.
    if (!core.current(p)) throw deskPlaceChanged();
    w.id = deskUuid();
    w.key = deskUuid();
    w.at = core.clock.now();
    // Temporary ids count down: after -1001 comes -1002.
    if (route->creates() || route->keyed() || w.kind == u"job.line") w.temp = p->nextTemp();
    const QString id = w.id;
    p->enqueue(w);
    replay.queued(*p, id, run);

    std::exception_ptr saveFailure;
    try {
        auto saving = p->store();
        co_await saving;
    } catch (...) {
        saveFailure = std::current_exception();
    }
    if (!token) throw deskPlaceChanged();
    if (saveFailure) {
        // Not stored, so not sent either: the caller learns that nothing was saved.
        p->drop(id);
        replay.unqueued(*p, id);
        std::rethrow_exception(saveFailure);
    }
    core.notify();

    {
        // Three outcomes: an ApiException is thrown, a JSON answer is returned, and an empty
        // outcome means no answer came and the write is answered locally.
        auto t = replay.send(p, id, run);
        auto outcome = co_await std::move(t);
        if (!token) throw deskPlaceChanged();
        if (outcome) {
            if (auto* e = std::get_if<ApiException>(&*outcome)) throw *e;
            co_return std::get<rt::Json>(std::move(*outcome));
        }
    }
    // Still queued: answered locally from now on, and the caller's run says so.
    if (run.deskKept) run.deskKept->saw();
    // The write is stored by now, so a change of place is reported as queued, not as
    // place_changed.
    if (!core.current(p)) throw DeskQueued();
    // Stands in when the write has left the queue meanwhile; otherwise the queue's present version
    // replaces it.
    DeskQueuedWrite copy = w;
    if (const auto seq = p->queue().seqOf(id)) {
        // The write is stored already, and stored as one nobody waits for:
        // the flag needs no save.
        p->answeredHere(*seq);
        copy = p->queue().at(*seq);
        core.notify();
    }
    auto t = answerOf(p, copy);
    auto answer = co_await std::move(t);
    if (!token) throw deskPlaceChanged();
    if (answer) co_return std::move(*answer);
    throw DeskQueued();
}

rt::Task<std::optional<rt::Json>> DeskWrites::page(std::shared_ptr<DeskPlace> p, QString path, DeskQuery query) {
    auto t = p->cached(DeskCache::cacheKey(path, query));
    auto c = co_await std::move(t);
    std::optional<rt::Json> base;
    if (c) base = std::move(c->answer);
    co_return deskOverlayQueue(core_.look(*p), p->queue(), path, query, std::move(base));
}

// Most kinds are answered by the page they affect, or by a made answer when there is no such page.
// A job.status is answered by the job's list row instead, taken from a list or else put together
// from its card.
rt::Task<std::optional<rt::Json>> DeskWrites::answerOf(std::shared_ptr<DeskPlace> p, DeskQueuedWrite write) {
    if (write.kind != u"job.status") {
        if (const auto path = deskAnswerPath(write, [&p](const QString& x) { return p->queue().mapPath(x); })) {
            auto t = page(p, *path, {});
            if (auto o = co_await std::move(t)) co_return o;
        }
        co_return deskMadeAnswer(core_.look(*p), write);
    }
    const qint64 job = p->queue().mapId(write.idAt().value_or(0));
    // The plain list comes first, then the one with show=all; a list that is absent or lacks the
    // job leads on to the next source.
    for (const DeskQuery& q : {DeskQuery{}, DeskQuery{{QStringLiteral("show"), QStringLiteral("all")}}}) {
        auto t = page(p, QStringLiteral("/shop/jobs"), q);
        const auto list = co_await std::move(t);
        if (!list) continue;
        if (const rt::Json& d = jField(*list, "data"); d.is_array())
            for (const auto& row : d)
                if (row.is_object() && jExactInt(jField(row, "id")) == job) co_return row;
    }
    auto t = page(p, QStringLiteral("/shop/jobs/%1/card").arg(job), {});
    const auto card = co_await std::move(t);
    if (!card) co_return std::nullopt;
    rt::Json row = rt::Json::object();
    row["id"] = job;
    row["no"] = jField(*card, "no");
    row["status"] = jField(*card, "status");
    row["car"] = jField(jField(*card, "car"), "label");
    row["complaint"] = jField(*card, "complaint");
    row["name"] = jField(jField(*card, "customer"), "name");
    co_return row;
}

// Returns nothing when the write is no change to a waiting one, and write() then queues it as
// usual. Throws DeskNeedsNet when a matching write is claimed.
rt::Task<std::optional<rt::Json>> DeskWrites::local(std::shared_ptr<DeskPlace> p, QString kind, QString path,
                                                    rt::Json body) {
    if (kind != u"job.reline" && kind != u"job.dropline" && kind != u"till.void") co_return std::nullopt;
    const QStringList seg = deskSegments(path);
    // Counting pieces from 0, a job path has the job at 2 and its line at 4; a till.void has its
    // entry at 2.
    const int at = kind == u"till.void" ? 2 : 4;
    if (seg.size() <= at) co_return std::nullopt;
    const auto target = deskParseInt(seg[at]);
    // Only negative ids are temporary; a server id has nothing to change in the queue.
    if (!target || *target >= 0) co_return std::nullopt;
    const DeskQueue& q = p->queue();
    std::optional<DeskQueue::Seq> queued;
    // The loop runs on after the first match, so a claim on any later match still stops the change
    // before anything is touched.
    for (const DeskQueue::Seq seq : q.withTemp(*target)) {
        const DeskQueuedWrite& w = q.at(seq);
        if (!w.waits() || (kind != u"till.void" && w.kind != u"job.line")) continue;
        // Changed here only while it never went out: once the server may
        // have it, the change there needs the connection.
        if (q.claimed(w.id)) throw DeskNeedsNet();
        if (!queued) queued = seq;
    }
    if (!queued) co_return std::nullopt;
    QString shown;
    if (kind == u"till.void") {
        p->drop(q.at(*queued).id);
        shown = QStringLiteral("/shop/cash");
    } else {
        if (kind == u"job.dropline")
            p->drop(q.at(*queued).id);
        else
            p->changeLine(*queued, body);
        // The job itself may have got its server id already, and the card is then looked up under
        // that one.
        const auto job = deskParseInt(seg[2]);
        shown = QStringLiteral("/shop/jobs/%1/card").arg(q.mapId(job.value_or(0)));
    }
    replay_.changedHere(*p);
    // Nothing above suspends, so the claims checked still hold when the queue is changed; the
    // token is needed only from the save on.
    const rt::LiveToken token = core_.token();
    {
        auto run = p->store();
        co_await run;
    }
    if (!token) throw deskPlaceChanged();
    core_.notify();
    auto t = page(p, shown, {});
    auto o = co_await std::move(t);
    if (!token) throw deskPlaceChanged();
    if (o) co_return o;
    // The queued write is already changed and stored: saved, not lost.
    throw DeskQueued();
}

}  // namespace mer
