#pragma once
// The definitions of OfflineCollection (offline_collection.h), for the one
// source of each store, which instantiates the collection over its policy.
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/offline_collection.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/json_members.h"
#include "runtime/worker.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mer {

template <class Entry, class Policy>
auto OfflineCollection<Entry, Policy>::decode(const std::optional<QString>& text) -> std::shared_ptr<State> {
    // A whole vehicle's store is far longer to take in than a frame.
    refuseOnMainThread(Policy::kWhat);
    auto s = std::make_shared<State>();
    // The store's own text, written by this program: read whatever its size
    // (the bound for answers from outside would read a long log as empty,
    // and the next change would write the empty log over it).
    constexpr rt::JsonLimits kOwnText{.maxBytes = std::numeric_limits<std::size_t>::max()};
    const std::string utf8 = text ? rt::toUtf8(*text) : std::string();
    // Each entry's text as read, by rank (the ranks of a map just filled
    // run from 0): the stored text is kept as it is, not written out again.
    std::vector<std::string_view> texts;
    // The other members as read, applied below in the store's order.
    std::array<rt::Json, std::size(Policy::kStored)> values;
    bool handedOut = false;
    const auto member = [&](std::string_view name, rt::Json value) {
        handedOut = true;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (name == Policy::kStored[i].name) values[i] = std::move(value);
    };
    const auto entry = [&](const rt::Json& item, std::string_view itemText) {
        handedOut = true;
        std::optional<Entry> e = Policy::read(item);
        if (!e) return;
        const QString id = e->id;
        const qsizetype before = s->entries.size();
        s->entries.put(id, std::move(*e));
        // An id given again keeps its place and takes the later text.
        if (s->entries.size() > before)
            texts.push_back(itemText);
        else
            texts[std::size_t(*s->entries.rank(id))] = itemText;
    };
    if (text) {
        try {
            rt::readJsonMembers(utf8, kOwnText, {.list = entriesName(), .member = member, .element = entry});
        } catch (const rt::JsonError&) {
            // Not JSON: an empty state (the reader raises before it hands
            // anything out). A fault while an entry is taken in is no sign
            // of that, and an empty state would be written over the log.
            if (handedOut) throw;
        }
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const StoredMember& m = Policy::kStored[i];
        const rt::Json& value = values[i];  // null when missing
        switch (m.role) {
        case Stored::entries: break;  // read above; anything but a list holds none
        case Stored::cursor:
            if (auto n = jExactInt(value)) s->cursor = *n;
            break;
        case Stored::puts: s->puts = IdQueue::fromJson(value); break;
        case Stored::deletes: s->deletes = IdQueue::fromJson(value); break;
        case Stored::refused: s->refused = IdQueue::fromJson(value); break;
        case Stored::extra:
            if constexpr (!kNoHook<decltype(Policy::readExtra)>)
                Policy::readExtra(m.name, value, s->extra);
            break;
        }
    }
    // The pieces of the stored text, so that the first write encodes only
    // what it changed. An entry whose text the reader could not tell is
    // encoded here; one JSON cannot carry leaves the pieces to the first
    // write, which reports it.
    try {
        makePieces(*s, 0, std::numeric_limits<quint64>::max(), s->stored.pieces, texts);
        s->stored.of = s->entries.version();
        s->entries.markInStep();
    } catch (const rt::JsonError&) {
        s->stored = StoredPieces{};
    }
    return s;
}

template <class Entry, class Policy>
bool OfflineCollection<Entry, Policy>::loaded(const QString& vehicleId) {
    if (reading_.contains(vehicleId)) return false;
    if (states_.find(vehicleId)) return true;
    // Nothing kept for the vehicle: nothing to read.
    if (kv_.getString(keyOf(vehicleId))) return false;
    states_.put(vehicleId, std::make_shared<State>());
    return true;
}

template <class Entry, class Policy>
auto OfflineCollection<Entry, Policy>::stateOf(const QString& vehicleId) -> std::shared_ptr<State> {
    if (!loaded(vehicleId)) throw StoreNotRead(Policy::kWhat, vehicleId);
    return states_.find(vehicleId);
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::whenLoaded(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    // A read dropped meanwhile (drop) ends without a state: read again.
    while (!loaded(vehicleId)) {
        auto at = reading_.find(vehicleId);
        if (at == reading_.end()) {
            const quint64 ticket = ++tickets_;
            at = reading_.emplace(vehicleId, Reading{.ticket = ticket}).first;
            at->second.done = rt::SharedFuture<void>::start(readOnWorker(vehicleId, ticket));
        }
        const rt::SharedFuture<void> done = at->second.done;
        co_await done;
    }
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::readOnWorker(QString vehicleId, quint64 ticket) {
    const rt::LiveToken alive = live_.token();
    std::shared_ptr<State> read;
    std::exception_ptr failed;
    try {
        // The text is shared, not copied: the worker only reads it.
        // The list handed to readers is made there too.
        rt::OnWorker<std::shared_ptr<State>> job{.fn = [text = kv_.getString(keyOf(vehicleId))]() mutable {
            std::shared_ptr<State> s = decode(text);
            makeView(*s);
            // Let go of the text here: once the key was dropped or written
            // meanwhile this is its last holder, and taking apart a long
            // text would cost the window's thread a frame.
            text.reset();
            return s;
        }};
        read = co_await job;
    } catch (...) {
        failed = std::current_exception();
    }
    if (!alive) {
        if (read) rt::releaseOnWorker(std::move(read));
        co_return;
    }
    const auto at = reading_.find(vehicleId);
    if (at == reading_.end() || at->second.ticket != ticket) {  // dropped meanwhile
        if (read) rt::releaseOnWorker(std::move(read));
        co_return;
    }
    reading_.erase(at);
    // Not read: the vehicle stays unread, the writers waiting for it fail
    // with what failed (an empty state in its place would be written over
    // what is kept), and the next reader tries again.
    if (failed) std::rethrow_exception(failed);
    states_.put(vehicleId, std::move(read));
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::afterReading(QString vehicleId) {
    if (loaded(vehicleId)) co_return;
    co_await whenLoaded(vehicleId);
}

template <class Entry, class Policy>
rt::Json OfflineCollection<Entry, Policy>::memberValue(const State& s, const StoredMember& m) {
    switch (m.role) {
    case Stored::entries: break;  // the entries are written by the caller, whole or in pieces
    case Stored::cursor: return s.cursor;
    case Stored::puts: return s.puts.toJson();
    case Stored::deletes: return s.deletes.toJson();
    case Stored::refused: return s.refused.toJson();
    case Stored::extra:
        if constexpr (!kNoHook<decltype(Policy::writeExtra)>) return Policy::writeExtra(m.name, s.extra);
        break;
    }
    return nullptr;
}

template <class Entry, class Policy>
rt::Json OfflineCollection<Entry, Policy>::storedForm(const State& s) const {
    rt::Json o = rt::Json::object();
    for (const StoredMember& m : Policy::kStored) {
        if (!written(m)) continue;
        if (m.role == Stored::entries) {
            rt::Json list = rt::Json::array();
            s.entries.forEach([&](const QString&, const Entry& e) { list.push_back(Policy::write(e)); });
            o[m.name] = std::move(list);
        } else {
            o[m.name] = memberValue(s, m);
        }
    }
    return o;
}

template <class Entry, class Policy>
void OfflineCollection<Entry, Policy>::makePieces(const State& s, quint64 from, quint64 to,
                                                  std::vector<StoredPieces::Piece>& out,
                                                  const std::vector<std::string_view>& kept) {
    std::string text;
    std::size_t count = 0;
    quint64 first = from;
    const auto close = [&] { out.push_back({.from = first, .text = std::make_shared<const std::string>(std::move(text))}); };
    s.entries.forEachRanked(from, to, [&](quint64 rank, const QString&, const Entry& e) {
        if (count == kPieceEntries) {
            close();
            text = std::string();
            count = 0;
            first = rank;
        }
        if (count > 0) text += ',';
        if (rank < kept.size() && !kept[std::size_t(rank)].empty())
            text += kept[std::size_t(rank)];
        else
            text += rt::dumpJson(Policy::write(e));
        ++count;
    });
    // A range left empty keeps its piece, so the pieces still cover every rank.
    close();
}

template <class Entry, class Policy>
void OfflineCollection<Entry, Policy>::updatePieces(State& s) {
    using Piece = StoredPieces::Piece;
    constexpr quint64 kEnd = std::numeric_limits<quint64>::max();
    const OrderedMap<Entry>& entries = s.entries;
    const std::vector<Piece>& pieces = s.stored.pieces;
    if (s.stored.of == entries.version() && entries.inStepAt() == entries.version()) return;
    // The record of changes counts from the version the pieces were made
    // from, unless the entries were put in place of others meanwhile.
    bool inPlace = s.stored.of && entries.inStepAt() == *s.stored.of && !entries.everyChanged() && !pieces.empty();
    std::vector<Piece> made;
    if (inPlace) {
        std::vector<std::size_t> changed;
        changed.reserve(entries.changedRanks().size());
        for (const quint64 rank : entries.changedRanks()) {
            const auto after = std::upper_bound(pieces.begin(), pieces.end(), rank,
                                                [](quint64 r, const Piece& p) { return r < p.from; });
            changed.push_back(after == pieces.begin() ? 0 : std::size_t(after - pieces.begin()) - 1);
        }
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        made.reserve(pieces.size() + 1);
        auto next = changed.begin();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (next != changed.end() && *next == i) {
                ++next;
                makePieces(s, pieces[i].from, i + 1 < pieces.size() ? pieces[i + 1].from : kEnd, made);
            } else {
                made.push_back(pieces[i]);
            }
        }
        // Pieces thinned out by removals are cut anew once there are many.
        if (made.size() > 8 + 2 * (std::size_t(entries.size()) / kPieceEntries)) {
            made.clear();
            inPlace = false;
        }
    }
    if (!inPlace) makePieces(s, 0, kEnd, made);
    s.stored.pieces = std::move(made);
    s.stored.of = entries.version();
    s.entries.markInStep();
}

template <class Entry, class Policy>
QString OfflineCollection<Entry, Policy>::storedText(const State& s) {
    // The members' own texts are short; the entries' are the pieces as they
    // are. Every part is decoded straight into the one text written, with
    // no joined UTF-8 copy of the whole state in between.
    std::deque<std::string> own;  // the texts made here, which `parts` points into
    std::vector<std::string_view> parts;
    parts.reserve(2 * std::size(Policy::kStored) + s.stored.pieces.size() * 2 + 4);
    const auto add = [&](std::string text) { parts.emplace_back(own.emplace_back(std::move(text))); };
    parts.emplace_back("{");
    bool firstMember = true;
    for (const StoredMember& m : Policy::kStored) {
        if (!written(m)) continue;
        add((firstMember ? "" : ",") + rt::dumpJson(rt::Json(m.name)) + ":");
        firstMember = false;
        if (m.role != Stored::entries) {
            add(rt::dumpJson(memberValue(s, m)));
            continue;
        }
        parts.emplace_back("[");
        bool firstPiece = true;
        for (const StoredPieces::Piece& p : s.stored.pieces) {
            if (p.text->empty()) continue;
            if (!firstPiece) parts.emplace_back(",");
            firstPiece = false;
            parts.emplace_back(*p.text);
        }
        parts.emplace_back("]");
    }
    parts.emplace_back("}");
    std::size_t bytes = 0;
    for (const std::string_view part : parts) bytes += part.size();
    // UTF-8 never takes fewer bytes than UTF-16 takes units. A byte order
    // mark inside a text is kept, as QString::fromUtf8 keeps it.
    QString out(qsizetype(bytes), Qt::Uninitialized);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QChar* end = out.data();
    for (const std::string_view part : parts) end = decoder.appendToBuffer(end, QByteArrayView(part.data(), qsizetype(part.size())));
    out.truncate(qsizetype(end - out.constData()));
    return out;
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::persist(QString vehicleId, std::shared_ptr<State> s) {
    ++revision_;
    // Only the pieces whose entries changed are encoded again; the text is
    // made before the first suspension, from the state as it stands now.
    updatePieces(*s);
    const QString text = storedText(*s);
    co_await kv_.setString(keyOf(vehicleId), text);
}

template <class Entry, class Policy>
void OfflineCollection<Entry, Policy>::makeView(State& s) {
    // Sorted as pointers, then copied once in order: an entry is large.
    std::vector<const Entry*> order;
    order.reserve(size_t(s.entries.size()));
    std::as_const(s.entries).forEach([&](const QString&, const Entry& e) {
        if constexpr (Policy::kTombstones) {
            if (e.deletedAt) return;
        }
        order.push_back(&e);
    });
    if constexpr (!kNoHook<decltype(Policy::before)>)
        std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return Policy::before(*a, *b); });
    auto view = std::make_shared<std::vector<Entry>>();
    view->reserve(order.size());
    for (const Entry* e : order) view->push_back(*e);
    s.view = std::move(view);
    s.viewOf = s.entries.version();
}

template <class Entry, class Policy>
bool OfflineCollection<Entry, Policy>::shown(const Entry& e) {
    if constexpr (Policy::kTombstones) return !e.deletedAt;
    (void)e;
    return true;
}

template <class Entry, class Policy>
auto OfflineCollection<Entry, Policy>::changing(const State& s, const QString& id) -> Change {
    Change c;
    c.current = s.view && s.viewOf == s.entries.version();
    if (!c.current) return c;
    if (const Entry* e = s.entries.find(id); e && shown(*e)) c.shownWas = *e;
    c.rankWas = s.entries.rank(id);
    return c;
}

template <class Entry, class Policy>
void OfflineCollection<Entry, Policy>::patchView(State& s, const QString& id, const Change& change) {
    if (!change.current) return;  // made anew when next read
    // The view is ordered by the store's order, then by rank (the stored
    // order), as makeView's stable sort leaves it.
    std::shared_ptr<std::vector<Entry>> view;
    if (s.view.use_count() == 1) {
        // A worker that held the list last let it go with a release; its
        // reads of the list come before the changes made here.
        std::atomic_thread_fence(std::memory_order_acquire);
        view = std::const_pointer_cast<std::vector<Entry>>(s.view);  // made mutable by makeView, held by none else
    } else
        view = std::make_shared<std::vector<Entry>>(*s.view);
    std::vector<Entry>& v = *view;
    const auto rankOf = [&](const Entry& e) -> quint64 {
        if (e.id == id && change.rankWas) return *change.rankWas;
        const std::optional<quint64> r = s.entries.rank(e.id);
        return r ? *r : 0;
    };
    // The range of entries that sort as `e` does, by the store's order.
    const auto sameOrder = [&](const Entry& e) {
        if constexpr (kNoHook<decltype(Policy::before)>) {
            (void)e;
            return std::pair{v.begin(), v.end()};
        } else {
            return std::equal_range(v.begin(), v.end(), e,
                                    [](const Entry& a, const Entry& b) { return Policy::before(a, b); });
        }
    };
    if (change.shownWas) {
        const auto [from, to] = sameOrder(*change.shownWas);
        const quint64 rank = change.rankWas.value_or(0);
        const auto at = std::partition_point(from, to, [&](const Entry& e) { return rankOf(e) < rank; });
        if (at != to && at->id == id) {
            v.erase(at);
        } else {
            makeView(s);  // not where it should be: never so, but a whole view is right
            return;
        }
    }
    if (const Entry* now = std::as_const(s.entries).find(id); now && shown(*now)) {
        const quint64 rank = *s.entries.rank(id);
        const auto [from, to] = sameOrder(*now);
        const auto at = std::partition_point(from, to, [&](const Entry& e) { return rankOf(e) < rank; });
        v.insert(at, *now);
    }
    s.view = std::move(view);
    s.viewOf = s.entries.version();
}

template <class Entry, class Policy>
std::shared_ptr<const std::vector<Entry>> OfflineCollection<Entry, Policy>::snapshot(const QString& vehicleId) {
    const std::shared_ptr<State> s = stateOf(vehicleId);
    if (!s->view || s->viewOf != s->entries.version()) makeView(*s);
    return s->view;
}

template <class Entry, class Policy>
quint64 OfflineCollection<Entry, Policy>::version(const QString& vehicleId) {
    return stateOf(vehicleId)->entries.version();
}

template <class Entry, class Policy>
std::optional<Entry> OfflineCollection<Entry, Policy>::byId(const QString& vehicleId, const QString& id) {
    const std::shared_ptr<State> s = stateOf(vehicleId);
    const Entry* e = std::as_const(s->entries).find(id);
    if (!e) return std::nullopt;
    if constexpr (Policy::kTombstones) {
        if (e->deletedAt) return std::nullopt;
    }
    return *e;
}

template <class Entry, class Policy>
bool OfflineCollection<Entry, Policy>::isPending(const QString& vehicleId, const QString& id) {
    return stateOf(vehicleId)->puts.contains(id);
}

template <class Entry, class Policy>
bool OfflineCollection<Entry, Policy>::isRefused(const QString& vehicleId, const QString& id) {
    return stateOf(vehicleId)->refused.contains(id);
}

template <class Entry, class Policy>
qsizetype OfflineCollection<Entry, Policy>::pendingCount(const QString& vehicleId) {
    const std::shared_ptr<State> s = stateOf(vehicleId);
    return s->puts.size() + s->deletes.size();
}

template <class Entry, class Policy>
qsizetype OfflineCollection<Entry, Policy>::refusedCount(const QString& vehicleId) {
    return refusedIds(vehicleId).size();
}

template <class Entry, class Policy>
QStringList OfflineCollection<Entry, Policy>::refusedIds(const QString& vehicleId) {
    // A mark left on an entry deleted since counts for nothing.
    const std::shared_ptr<State> s = stateOf(vehicleId);
    QStringList out = s->refused.items();
    out.removeIf([&](const QString& id) { return !std::as_const(s->entries).find(id); });
    return out;
}

template <class Entry, class Policy>
void OfflineCollection<Entry, Policy>::put(State& s, Entry entry, bool clearsRefusal, bool patch) {
    const QString id = entry.id;
    if constexpr (!kNoHook<decltype(Policy::onSave)>) Policy::onSave(s, entry);
    const Change change = patch ? changing(s, id) : Change{};
    s.entries.put(id, std::move(entry));
    patchView(s, id, change);
    if constexpr (Policy::kSaveCancelsDelete) s.deletes.remove(id);
    if (clearsRefusal) s.refused.remove(id);
    s.puts.add(id);
    s.edits.bump(id);
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::save(Entry entry) {
    if (!pathIdOk(entry.id)) throw std::invalid_argument(std::string(Policy::kWhat) + " id cannot be sent");
    const QString vehicleId = entry.vehicleId;
    co_await afterReading(vehicleId);
    auto s = stateOf(vehicleId);
    put(*s, std::move(entry), true, true);
    co_await persist(vehicleId, s);
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::saveAll(QString vehicleId, std::vector<Entry> list) {
    for (const Entry& e : list)
        if (!pathIdOk(e.id)) throw std::invalid_argument(std::string(Policy::kWhat) + " id cannot be sent");
    co_await afterReading(vehicleId);
    auto s = stateOf(vehicleId);
    // A refused entry among them is sent again but stays marked refused
    // until it is saved on its own.
    // A long list is sorted once when next read, not placed entry by entry.
    const bool patch = list.size() <= kPatchedAtMost;
    for (Entry& e : list) put(*s, std::move(e), false, patch);
    co_await persist(vehicleId, s);
}

template <class Entry, class Policy>
void OfflineCollection<Entry, Policy>::hardRemove(State& s, const QString& id, bool patch) {
    const Change change = patch ? changing(s, id) : Change{};
    s.entries.remove(id);
    patchView(s, id, change);
    s.puts.remove(id);
    if constexpr (!Policy::kDeleteKeepsRefusal) s.refused.remove(id);
    if constexpr (!kNoHook<decltype(Policy::onRemove)>) Policy::onRemove(s, id);
    s.deletes.add(id);
    s.edits.bump(id);
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::remove(QString vehicleId, QString id)
    requires(!Policy::kTombstones)
{
    co_await afterReading(vehicleId);
    auto s = stateOf(vehicleId);
    hardRemove(*s, id, true);
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::removeAll(QString vehicleId, QStringList ids)
    requires(!Policy::kTombstones)
{
    co_await afterReading(vehicleId);
    auto s = stateOf(vehicleId);
    const bool patch = ids.size() <= qsizetype(kPatchedAtMost);
    for (const QString& id : ids) hardRemove(*s, id, patch);
    co_await persist(vehicleId, s);
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::remove(QString vehicleId, QString id, rt::Instant at)
    requires Policy::kTombstones
{
    co_await afterReading(vehicleId);
    auto s = stateOf(vehicleId);
    const Entry* e = std::as_const(s->entries).find(id);
    if (!e) co_return;
    const bool wasQueued = s->puts.remove(id);
    const bool wasRefused = s->refused.remove(id);
    if constexpr (!kNoHook<decltype(Policy::onRemove)>) Policy::onRemove(*s, id);
    // An entry whose upload is out right now may reach the service: it is
    // deleted there like any uploaded entry.
    const Change change = changing(*s, id);
    if ((wasQueued || wasRefused) && !e->rev && !s->edits.sending(id)) {
        s->entries.remove(id);
    } else {
        Entry marked = Policy::tombstone(*e, at);
        s->entries.put(id, std::move(marked));
        s->deletes.add(id);
    }
    patchView(*s, id, change);
    s->edits.bump(id);
    co_await persist(vehicleId, s);
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::passes(ApiClient& client, QString vehicleId, std::shared_ptr<State> s,
                                                        rt::LiveToken alive) {
    co_await rt::ownedBy(alive);
    const SyncQueues puts{&s->puts, &s->refused, &s->edits, &s->changes};
    const SyncQueues deletes{&s->deletes, &s->refused, &s->edits, &s->changes};
    if constexpr (Policy::kPutsFirst) {
        co_await sendQueuedPuts(puts, Policy::puts(client, vehicleId, s.get()), alive);
        co_await sendQueuedDeletes(deletes, Policy::deletes(client, vehicleId, s.get()), alive);
    } else {
        co_await sendQueuedDeletes(deletes, Policy::deletes(client, vehicleId, s.get()), alive);
        co_await sendQueuedPuts(puts, Policy::puts(client, vehicleId, s.get()), alive);
    }
    if constexpr (Policy::kPaged) {
        ApiClient* api = &client;
        auto pull = pullCursorPages(
            s.get(), [api, vehicleId](qint64 cursor) { return Policy::page(*api, vehicleId, cursor); },
            [](auto& page) -> auto& { return Policy::pageItems(page); }, Policy::kMaxPages, alive);
        co_await std::move(pull);
    }
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::takeList(ApiClient& client, QString vehicleId, std::shared_ptr<State> s,
                                                          quint64 mark, rt::LiveToken alive)
    requires(!Policy::kPaged)
{
    co_await rt::ownedBy(std::move(alive));
    const rt::Json reply = co_await client.call("GET", carlogPath(vehicleId, QString::fromLatin1(Policy::kCollection)));
    if (!states_.holds(vehicleId, s)) co_return;
    OrderedMap<Entry> fresh;
    for (const rt::Json& item : carlogDataList(reply))
        if (auto e = Policy::listItem(item)) fresh.put(e->first, std::move(e->second));
    takeFetched(s->entries, std::move(fresh), s->puts, s->deletes, s->refused, s->changes);
    if constexpr (!kNoHook<decltype(Policy::afterFetch)>) Policy::afterFetch(*s);
    if (s->changes == mark) co_return;  // in step already: nothing to write
    co_await persist(vehicleId, s);
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::sync(ApiClient& client, QString vehicleId) {
    (void)carlogPath(vehicleId, QString::fromLatin1(Policy::kCollection));  // refuses a bad vehicle id before anything
    co_await afterReading(vehicleId);
    auto s = stateOf(vehicleId);
    quint64 mark = s->changes;
    const rt::LiveToken alive = live_.token();
    auto run = passes(client, vehicleId, s, alive);
    auto stored = storeAfterPasses(std::move(run), &s->changes, &mark, alive,
                                   [this, vehicleId, s] { return states_.holds(vehicleId, s); },
                                   [this, vehicleId, s] { return persist(vehicleId, s); });
    const bool goOn = co_await std::move(stored);
    if (!goOn) co_return;
    if constexpr (!Policy::kPaged) {
        co_await takeList(client, vehicleId, s, mark, alive);
    }
}

template <class Entry, class Policy>
qint64 OfflineCollection<Entry, Policy>::cursor(const QString& vehicleId)
    requires Policy::kPaged
{
    return stateOf(vehicleId)->cursor;
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::resetCursor(QString vehicleId)
    requires Policy::kPaged
{
    co_await afterReading(vehicleId);
    auto s = stateOf(vehicleId);
    s->cursor = 0;
    co_await persist(vehicleId, s);
}

template <class Entry, class Policy>
rt::Task<void> OfflineCollection<Entry, Policy>::drop(QString vehicleId) {
    states_.forget(vehicleId);
    reading_.erase(vehicleId);
    ++revision_;
    co_await kv_.remove(keyOf(vehicleId));
}

}  // namespace mer
