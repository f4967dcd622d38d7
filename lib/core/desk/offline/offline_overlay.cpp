#include "lib/core/desk/offline/offline_overlay.h"

#include "lib/core/desk/offline/desk_overlay.h"

#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <initializer_list>

namespace mer {

namespace desk_overlay_queue_impl {

using Seq = DeskQueue::Seq;
using Kinds = std::initializer_list<QStringView>;

struct Reach {
    const DeskQueue& q;
    std::vector<Seq> out;

    // Every write of these kinds.
    void kinds(Kinds ks) {
        for (const QStringView k : ks)
            if (const auto* seqs = q.ofKind(k.toString())) out.insert(out.end(), seqs->begin(), seqs->end());
    }
    // The writes of these kinds on record `id`: their path names it, or names
    // a temporary id that the service has given `id` for.
    template <typename List = Kinds>
    void aimedAt(qint64 id, const List& ks) {
        auto add = [&](qint64 t) {
            if (const auto* seqs = q.aimingAt(t))
                for (const Seq s : *seqs)
                    if (std::find(std::begin(ks), std::end(ks), QStringView(q.at(s).kind)) != std::end(ks)) out.push_back(s);
        };
        add(id);
        for (const qint64 t : q.tempsOf(id)) add(t);
    }
    // The write of this kind that made record `id` offline (its page).
    void madeAs(qint64 id, QStringView kind) {
        for (const Seq s : q.withTemp(id))
            if (q.at(s).kind == kind) out.push_back(s);
    }
};

constexpr QStringView kJobPage[] = {u"job.notes", u"job.details", u"job.customer", u"job.ask",  u"job.reminded",
                                    u"job.status", u"job.line",   u"job.reline",   u"job.dropline", u"doc.pay",
                                    u"doc.discount", u"doc.cancel"};

// "/shop/{area}/{id}" and "/shop/{area}/{id}/{tail}": the id, else none.
std::optional<qint64> idOf(const QStringList& seg, QStringView area, int size, QStringView tail = {}) {
    if (seg.size() != size || seg[0] != u"shop" || seg[1] != area) return std::nullopt;
    if (size == 4 && seg[3] != tail) return std::nullopt;
    return deskParseInt(seg[2]);
}

}  // namespace desk_overlay_queue_impl

using namespace desk_overlay_queue_impl;

std::vector<DeskQueue::Seq> deskOverlayReach(const DeskQueue& queue, const QString& path) {
    // Which kinds change which pages is the overlay's own table; a kind that
    // changes nothing on a page leaves its answer as it is, so leaving it out
    // here changes nothing either.
    Reach r{queue, {}};
    const QStringList seg = deskSegments(path);
    if (path == u"/shop/jobs") {
        r.kinds({u"job.take", u"job.status", u"job.ask"});
    } else if (const auto job = idOf(seg, u"jobs", 4, u"card")) {
        r.aimedAt(*job, kJobPage);
        r.madeAs(*job, u"job.take");
    } else if (path == u"/shop/docs") {
        r.kinds({u"doc.pay", u"doc.discount", u"doc.cancel", u"sale", u"purchase"});
    } else if (const auto doc = idOf(seg, u"docs", 3)) {
        r.aimedAt(*doc, Kinds{u"doc.pay", u"doc.discount", u"doc.cancel"});
        r.madeAs(*doc, u"sale");
    } else if (path == u"/shop/cash") {
        r.kinds({u"doc.pay", u"sale", u"purchase", u"contact.pay", u"till.write", u"till.close", u"till.void"});
    } else if (path == u"/shop/contacts") {
        r.kinds({u"contact.new", u"contact.edit", u"contact.pay"});
    } else if (const auto contact = idOf(seg, u"contacts", 3)) {
        r.aimedAt(*contact, Kinds{u"contact.edit", u"contact.pay"});
        r.madeAs(*contact, u"contact.new");
    } else if (path == u"/shop/pick/contacts" || path == u"/shop/purchases/suppliers") {
        r.kinds({u"contact.new"});
    } else if (path == u"/shop/items" || path == u"/shop/pick/items") {
        r.kinds({u"item.new", u"item.edit", u"item.count", u"stock.count", u"job.line", u"sale", u"purchase"});
    } else if (const auto item = idOf(seg, u"items", 3)) {
        r.aimedAt(*item, Kinds{u"item.edit", u"item.count"});
        r.madeAs(*item, u"item.new");
        // Lines, sales, purchases and stocktakes name their items in the body.
        r.kinds({u"stock.count", u"job.line", u"sale", u"purchase"});
    } else if (path == u"/shop/purchases/items" || path == u"/shop/items/count") {
        r.kinds({u"item.count", u"stock.count", u"job.line", u"sale", u"purchase"});
    } else if (path.startsWith(u"/shop/items")) {
        r.kinds({u"sale", u"purchase"});
    }
    std::sort(r.out.begin(), r.out.end());
    r.out.erase(std::unique(r.out.begin(), r.out.end()), r.out.end());
    std::erase_if(r.out, [&](Seq s) { return !queue.at(s).waits(); });
    return r.out;
}

std::optional<rt::Json> deskOverlayQueue(const DeskLook& look, const DeskQueue& queue, const QString& path,
                                         const DeskQuery& query, std::optional<rt::Json> answer) {
    // The caller's answer is a copy already; the cached objects stay as stored.
    for (const DeskQueue::Seq s : deskOverlayReach(queue, path))
        answer = deskOverlay(look, queue.at(s), path, query, std::move(answer));
    return answer;
}

}  // namespace mer
