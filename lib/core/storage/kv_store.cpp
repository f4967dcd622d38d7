/*
 * Holds what the stores share, the JSON and batch helpers, and two stores: one mirrors a plug-in's
 * entries in memory, the other is a plain map. Reads of both are answered from memory without
 * suspending. In the plug-in store each change goes through write, which notes the key as on its
 * way, changes memory, sends the call and settles the note once the answer is in. That note is
 * what lets overlapping writes of one key succeed or fail separately while memory still ends at
 * the value the file holds.
 */
#include "lib/core/storage/kv_store.h"

#include "lib/core/base/json_read.h"
#include <algorithm>

namespace mer {

// --- KvStore ------------------------------------------------------------------

rt::Task<void> KvStore::setAll(KvEntries entries) {
    // The entries were taken by value and live in the coroutine's frame, so these references stay
    // good across each suspension.
    for (const auto& [key, value] : entries) co_await setString(key, value);
}

rt::Task<void> KvStore::removeAllInBackground(QStringList keys) {
    for (const QString& key : keys) {
        auto r = remove(key);
        co_await std::move(r);
    }
}

std::shared_ptr<void> KvStore::attachment(const void* tag, const std::function<std::shared_ptr<void>()>& make) {
    // A reference into a std::map stays valid when other tags are added, so `make` may itself
    // attach something under another tag. When `make` throws, the slot stays empty and the next
    // call tries again.
    auto& slot = attachments_.items[tag];
    if (!slot) slot = make();
    return slot;
}

std::optional<rt::Json> KvStore::getJson(const QString& key) const {
    const auto text = getString(key);
    if (!text) return std::nullopt;
    auto value = rt::tryParseJson(*text);
    if (!value || value->is_null()) return std::nullopt;
    return value;
}

rt::Task<void> KvStore::setJson(const QString& key, const rt::Json& value) {
    // Encode before the first suspension: `value` belongs to the caller. The
    // encoder's UTF-8 goes to the store with the text made from it, so that
    // the text is not encoded back (for a 100 KB value with Arabic letters
    // that held the window's thread about 45 us more a write:
    // bench_stores, BM_PrefsSetJsonInTask).
    std::string utf8 = rt::dumpJson(value);
    // Made before the bytes are moved away in the call below.
    QString text = rt::toQString(utf8);
    co_await setEncoded(key, std::move(text), std::move(utf8));
}

// A coroutine: the text lives in its frame until the write completes.
rt::Task<void> KvStore::setEncoded(const QString& key, QString text, std::string /*utf8*/) { co_await setString(key, text); }

// --- PrefsKvStore ---------------------------------------------------------------

rt::Task<std::unique_ptr<PrefsKvStore>> PrefsKvStore::open(QString channel) {
    return open(rt::MethodChannel(std::move(channel)));
}

rt::Task<std::unique_ptr<PrefsKvStore>> PrefsKvStore::open(rt::MethodChannel channel) {
    // The constructor only keeps the channel. The caller gets the store after memory is filled,
    // and a failure on the way destroys it.
    std::unique_ptr<PrefsKvStore> store(new PrefsKvStore(std::move(channel)));
    const rt::Json all = co_await store->channel_.invoke(QStringLiteral("getAll"));
    if (!all.is_object())
        throw rt::ChannelException(QStringLiteral("bad_answer"), QStringLiteral("getAll answered no object"));
    store->memory_.reserve(qsizetype(all.size()));
    // An entry whose value jText does not read as text is left out, so its key reads as absent.
    for (auto it = all.begin(); it != all.end(); ++it)
        if (std::optional<QString> text = jText(it.value())) store->memory_.insert(rt::toQString(it.key()), std::move(*text));
    co_return store;
}

std::optional<QString> PrefsKvStore::getString(const QString& key) const {
    const auto it = memory_.constFind(key);
    if (it == memory_.constEnd()) return std::nullopt;
    return *it;
}

// Not a coroutine: setEncoded copies the key before it returns, so the caller's key and value need
// not live until the answer.
rt::Task<void> PrefsKvStore::setString(const QString& key, const QString& value) { return setEncoded(key, value, rt::toUtf8(value)); }

// Each text is converted once and moved into the call's arguments; the
// plug-in reads it where it is.
rt::Task<void> PrefsKvStore::setEncoded(const QString& key, QString text, std::string utf8) {
    rt::Json args = rt::Json::object();
    args["key"] = rt::toUtf8(key);
    args["value"] = std::move(utf8);
    return write(QStringLiteral("set"), std::move(args), {{key, std::move(text)}});
}

rt::Task<void> PrefsKvStore::remove(const QString& key) {
    rt::Json args = rt::Json::object();
    args["key"] = rt::toUtf8(key);
    // nullopt marks a removal, both for memory now and for the file's value once answered.
    return write(QStringLiteral("remove"), std::move(args), {{key, std::nullopt}});
}

rt::Task<void> PrefsKvStore::removeAllInBackground(QStringList keys) {
    rt::Json list = rt::Json::array();
    list.get_ref<rt::Json::array_t&>().reserve(std::size_t(keys.size()));
    Changes changes;
    changes.reserve(std::size_t(keys.size()));
    for (QString& key : keys) {
        // Converted first, because the next line moves the key away.
        list.push_back(rt::toUtf8(key));
        changes.emplace_back(std::move(key), std::nullopt);
    }
    rt::Json args = rt::Json::object();
    args["keys"] = std::move(list);
    return write(QStringLiteral("removeAll"), std::move(args), std::move(changes));
}

QStringList PrefsKvStore::keys() const {
    QStringList out = memory_.keys();
    // QHash gives its keys in no fixed order.
    std::sort(out.begin(), out.end());
    return out;
}

rt::Task<void> PrefsKvStore::setAll(KvEntries entries) {
    // A braced list would copy each converted text again.
    rt::Json list = rt::Json::array();
    list.get_ref<rt::Json::array_t&>().reserve(entries.size());
    Changes changes;
    changes.reserve(entries.size());
    // Entries {a, 1} and {b, 2} become [["a","1"],["b","2"]] for the plug-in and the same pairs in
    // `changes` for memory. The texts are converted before they are moved.
    for (auto& [key, value] : entries) {
        rt::Json pair = rt::Json::array();
        pair.push_back(rt::toUtf8(key));
        pair.push_back(rt::toUtf8(value));
        list.push_back(std::move(pair));
        changes.emplace_back(std::move(key), std::move(value));
    }
    rt::Json args = rt::Json::object();
    args["entries"] = std::move(list);
    return write(QStringLiteral("setAll"), std::move(args), std::move(changes));
}

rt::Task<void> PrefsKvStore::setAllInBackground(KvEntries entries) { return setAll(std::move(entries)); }

rt::Task<void> PrefsKvStore::write(QString method, rt::Json args, Changes changes) {
    // Taken before the suspension: the store may be destroyed while the call is on its way, and
    // its maps must not be touched after that.
    const rt::LiveToken live = live_.token();
    for (const auto& [key, value] : changes) {
        // Must come before memory changes, since sent may take the old value from there.
        sent(key);
        if (value)
            memory_.insert(key, *value);
        else
            memory_.remove(key);
    }
    auto call = channel_.registry().invoke(channel_.name(), std::move(method), std::move(args));
    try {
        co_await std::move(call);
    } catch (...) {
        // The call failed as a whole, so each of its changes is settled as not stored. The caller
        // gets the exception even when the store is gone.
        if (live)
            for (const auto& change : changes) answered(change.first, nullptr);
        throw;
    }
    if (!live) co_return;
    // The pointer is never null here; an empty optional behind it means that the removal was
    // stored. A key listed twice was counted twice and is settled twice, the later value last.
    for (const auto& [key, value] : changes) answered(key, &value);
}

void PrefsKvStore::sent(const QString& key) {
    auto it = unanswered_.find(key);
    // With nothing on its way, memory holds what the file holds.
    if (it == unanswered_.end()) it = unanswered_.insert(key, Unanswered{0, getString(key)});
    ++it->writes;
}

// Say the file holds 1, and 2 and then 3 are sent: the count is 2 and `stored` is 1. If 2 is
// stored and 3 fails, `stored` becomes 2 and memory goes back from 3 to 2. If 2 fails and 3 is
// stored, memory keeps 3.
void PrefsKvStore::answered(const QString& key, const std::optional<QString>* stored) {
    // Needs a sent for the same key before it: the entry exists until its count reaches 0, so the
    // iterator is used unchecked.
    const auto it = unanswered_.find(key);
    if (stored) it->stored = *stored;
    if (--it->writes > 0) return;
    // The key's last write answered. Memory holds its value when it was
    // stored; when it failed, memory takes the file's value back.
    if (!stored) {
        if (it->stored)
            memory_.insert(key, *it->stored);
        else
            memory_.remove(key);
    }
    unanswered_.erase(it);
}

// --- MemoryKvStore --------------------------------------------------------------

MemoryKvStore::MemoryKvStore(const KvEntries& initial) {
    // Of two entries with one key the later stays.
    for (const auto& [key, value] : initial) values_[key] = value;
}

std::optional<QString> MemoryKvStore::getString(const QString& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

rt::Task<void> MemoryKvStore::setString(const QString& key, const QString& value) {
    if (onWrite) onWrite(QStringLiteral("set"), key);
    values_[key] = value;
    co_return;
}

rt::Task<void> MemoryKvStore::remove(const QString& key) {
    if (onWrite) onWrite(QStringLiteral("remove"), key);
    // Removing an absent key succeeds, and onWrite has heard of it all the same.
    values_.erase(key);
    co_return;
}

QStringList MemoryKvStore::keys() const {
    QStringList out;
    out.reserve(qsizetype(values_.size()));
    // std::map runs in key order, so the list needs no sorting.
    for (const auto& entry : values_) out.append(entry.first);
    return out;
}

}  // namespace mer
