#include "lib/core/storage/kv_store.h"

#include "lib/core/base/json_read.h"
#include <algorithm>

namespace mer {

// --- KvStore ------------------------------------------------------------------

rt::Task<void> KvStore::setAll(KvEntries entries) {
    for (const auto& [key, value] : entries) co_await setString(key, value);
}

rt::Task<void> KvStore::removeAllAside(QStringList keys) {
    for (const QString& key : keys) {
        auto r = remove(key);
        co_await std::move(r);
    }
}

std::shared_ptr<void> KvStore::attachment(const void* tag, const std::function<std::shared_ptr<void>()>& make) {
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
    // Encode before the first suspension: `value` belongs to the caller.
    const QString text = rt::dumpJsonText(value);
    co_await setString(key, text);
}

// --- PrefsKvStore ---------------------------------------------------------------

rt::Task<std::unique_ptr<PrefsKvStore>> PrefsKvStore::open(QString channel) {
    return open(rt::MethodChannel(std::move(channel)));
}

rt::Task<std::unique_ptr<PrefsKvStore>> PrefsKvStore::open(rt::MethodChannel channel) {
    std::unique_ptr<PrefsKvStore> store(new PrefsKvStore(std::move(channel)));
    const rt::Json all = co_await store->channel_.invoke(QStringLiteral("getAll"));
    if (!all.is_object())
        throw rt::ChannelException(QStringLiteral("bad_answer"), QStringLiteral("getAll answered no object"));
    store->memory_.reserve(qsizetype(all.size()));
    for (auto it = all.begin(); it != all.end(); ++it)
        if (std::optional<QString> text = jText(it.value())) store->memory_.insert(rt::toQString(it.key()), std::move(*text));
    co_return store;
}

std::optional<QString> PrefsKvStore::getString(const QString& key) const {
    const auto it = memory_.constFind(key);
    if (it == memory_.constEnd()) return std::nullopt;
    return *it;
}

rt::Task<void> PrefsKvStore::setString(const QString& key, const QString& value) {
    const rt::LiveToken live = live_.token();
    // Copy what is needed before suspending; the caller's references may go.
    const QString k = key;
    const QString v = value;
    // Converted once, then handed over: the registry takes the arguments by
    // value and the plug-in reads the texts where they are.
    rt::Json args = rt::Json::object();
    args["key"] = rt::toUtf8(k);
    args["value"] = rt::toUtf8(v);
    const quint64 issued = ++issued_;
    auto call = channel_.registry().invoke(channel_.name(), QStringLiteral("set"), std::move(args));
    co_await std::move(call);
    if (!live) co_return;
    if (newest(k, issued)) memory_.insert(k, v);
}

bool PrefsKvStore::newest(const QString& key, quint64 issued) {
    quint64& stored = stored_[key];
    if (issued < stored) return false;
    stored = issued;
    return true;
}

rt::Task<void> PrefsKvStore::remove(const QString& key) {
    const rt::LiveToken live = live_.token();
    const QString k = key;
    rt::Json args = rt::Json::object();
    args["key"] = rt::toUtf8(k);
    const quint64 issued = ++issued_;
    auto call = channel_.registry().invoke(channel_.name(), QStringLiteral("remove"), std::move(args));
    co_await std::move(call);
    if (!live) co_return;
    if (newest(k, issued)) memory_.remove(k);
}

rt::Task<void> PrefsKvStore::removeAllAside(QStringList keys) {
    const rt::LiveToken live = live_.token();
    rt::Json list = rt::Json::array();
    list.get_ref<rt::Json::array_t&>().reserve(std::size_t(keys.size()));
    for (const QString& key : keys) list.push_back(rt::toUtf8(key));
    rt::Json args = rt::Json::object();
    args["keys"] = std::move(list);
    args["aside"] = true;
    const quint64 issued = ++issued_;
    auto call = channel_.registry().invoke(channel_.name(), QStringLiteral("removeAll"), std::move(args));
    co_await std::move(call);
    if (!live) co_return;
    for (const QString& key : keys)
        if (newest(key, issued)) memory_.remove(key);
}

QStringList PrefsKvStore::keys() const {
    QStringList out = memory_.keys();
    std::sort(out.begin(), out.end());
    return out;
}

rt::Task<void> PrefsKvStore::setAll(KvEntries entries) { return commit(std::move(entries), false); }

rt::Task<void> PrefsKvStore::setAllAside(KvEntries entries) { return commit(std::move(entries), true); }

rt::Task<void> PrefsKvStore::commit(KvEntries entries, bool aside) {
    const rt::LiveToken live = live_.token();
    // Each text converted once and moved in: a braced list would copy it again.
    rt::Json list = rt::Json::array();
    list.get_ref<rt::Json::array_t&>().reserve(entries.size());
    for (const auto& [key, value] : entries) {
        rt::Json pair = rt::Json::array();
        pair.push_back(rt::toUtf8(key));
        pair.push_back(rt::toUtf8(value));
        list.push_back(std::move(pair));
    }
    rt::Json args = rt::Json::object();
    args["entries"] = std::move(list);
    if (aside) args["aside"] = true;
    const quint64 issued = ++issued_;
    auto call = channel_.registry().invoke(channel_.name(), QStringLiteral("setAll"), std::move(args));
    co_await std::move(call);
    if (!live) co_return;
    for (auto& [key, value] : entries)
        if (newest(key, issued)) memory_.insert(key, std::move(value));
}

// --- MemoryKvStore --------------------------------------------------------------

MemoryKvStore::MemoryKvStore(const KvEntries& initial) {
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
    values_.erase(key);
    co_return;
}

QStringList MemoryKvStore::keys() const {
    QStringList out;
    out.reserve(qsizetype(values_.size()));
    for (const auto& entry : values_) out.append(entry.first);
    return out;
}

}  // namespace mer
