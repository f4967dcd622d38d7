#pragma once
// The key-value store: text values under dotted text keys ("prefs.*",
// "state.*", "garage.*", ...), structured values kept as JSON text.
#include "runtime/channel.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mer {

// Entries for setAll, written in this order.
using KvEntries = std::vector<std::pair<QString, QString>>;

class KvStore {
public:
    virtual ~KvStore() = default;

    // The text under `key`, or nullopt. Answered from memory.
    virtual std::optional<QString> getString(const QString& key) const = 0;
    // Completes when the value is stored; a read after that sees it. Writes
    // of a store are committed in the order they were asked for, so of two
    // writes of a key asked for one after the other the second stays.
    virtual rt::Task<void> setString(const QString& key, const QString& value) = 0;
    // Completes when the key is gone.
    virtual rt::Task<void> remove(const QString& key) = 0;
    // Every key stored now, each once, sorted.
    virtual QStringList keys() const = 0;
    // Stores the entries in order. This base form writes them one after the
    // other with setString, each awaited before the next; when one fails the
    // earlier ones stay and the rest are not attempted. A store may do better
    // (PrefsKvStore writes all or nothing).
    virtual rt::Task<void> setAll(KvEntries entries);
    // The same, but the calling thread does not wait on the disk while the
    // entries are committed (it goes on with other work until they are):
    // for writes made beside other work, as a replay's. By default setAll.
    virtual rt::Task<void> setAllInBackground(KvEntries entries) { return setAll(std::move(entries)); }
    // Removes the keys, committed as setAllInBackground commits: the calling thread
    // does not wait on the disk meanwhile. This base form removes them one
    // after the other with remove; PrefsKvStore removes them in one
    // transaction.
    virtual rt::Task<void> removeAllInBackground(QStringList keys);

    // The decoded JSON under `key`; nullopt when the key is absent, its text
    // is not valid JSON, or it holds JSON null. Never fails.
    std::optional<rt::Json> getJson(const QString& key) const;
    // Encodes the value as JSON text and stores it with setString. Raises
    // rt::JsonError("unencodable") for a value JSON cannot carry (NaN, an
    // infinity, malformed UTF-8) before anything is written.
    rt::Task<void> setJson(const QString& key, const rt::Json& value);

    // An object kept with this store and destroyed with it (a per-store
    // cache such as the side-picture catalogue): made by `make` on the first
    // call with `tag` (the address of a static of the caller), the same
    // object on every later call. A copy of a store starts without any.
    std::shared_ptr<void> attachment(const void* tag, const std::function<std::shared_ptr<void>()>& make);

protected:
    // Stores `text` as setString does, given its UTF-8 bytes too (setJson
    // has them from the encoder): a store that writes UTF-8 takes those
    // instead of encoding the text again. By default setString.
    virtual rt::Task<void> setEncoded(const QString& key, QString text, std::string utf8);

private:
    struct Attachments {
        Attachments() = default;
        Attachments(const Attachments&) {}
        Attachments& operator=(const Attachments&) { return *this; }
        std::map<const void*, std::shared_ptr<void>> items;
    };
    Attachments attachments_;
};

// The store of the program: the preferences plug-in (SQLite in the
// application-support folder) behind its method channel. The whole store is
// read into memory once when opened; reads are answered from that copy. A
// write goes into the copy at once (a read right after the call sees it) and
// is handed to the plug-in, which commits the writes one at a time in the
// order they were made; it completes once committed. A write that fails puts
// back what the file holds, unless a later write of the key is on its way.
class PrefsKvStore final : public KvStore {
public:
    static constexpr const char* kChannel = "mervane/preferences";

    // Completes with a store once the plug-in behind `channel` has loaded
    // every entry. A failure of the plug-in (rt::ChannelException) is passed
    // on. The channel's registry must outlive the store.
    static rt::Task<std::unique_ptr<PrefsKvStore>> open(rt::MethodChannel channel);
    // The same on the named channel of the process-wide registry.
    static rt::Task<std::unique_ptr<PrefsKvStore>> open(QString channel = QString::fromLatin1(kChannel));

    std::optional<QString> getString(const QString& key) const override;
    rt::Task<void> setString(const QString& key, const QString& value) override;
    rt::Task<void> remove(const QString& key) override;
    QStringList keys() const override;
    // One transaction in the plug-in: after a failure or a crash either every
    // entry is stored or none is.
    rt::Task<void> setAll(KvEntries entries) override;
    // Every write is committed on the plug-in's thread: the same as setAll.
    rt::Task<void> setAllInBackground(KvEntries entries) override;
    // One transaction.
    rt::Task<void> removeAllInBackground(QStringList keys) override;

private:
    // The bytes go to the plug-in as they are.
    rt::Task<void> setEncoded(const QString& key, QString text, std::string utf8) override;
    // Per key, a value to store or none to remove it.
    using Changes = std::vector<std::pair<QString, std::optional<QString>>>;
    explicit PrefsKvStore(rt::MethodChannel channel) : channel_(std::move(channel)) {}
    // Puts the changes into memory and sends the plug-in `method` with `args`.
    rt::Task<void> write(QString method, rt::Json args, Changes changes);
    // A key's writes sent and not answered yet, and its value in the file as
    // far as the answers tell.
    struct Unanswered {
        int writes = 0;
        std::optional<QString> stored;
    };
    void sent(const QString& key);
    void answered(const QString& key, const std::optional<QString>* stored);
    rt::MethodChannel channel_;
    QHash<QString, QString> memory_;
    QHash<QString, Unanswered> unanswered_;
    rt::Liveness live_;
};

// A store in memory, for tests. onWrite, when set, is called before every
// write with the operation ("set" or "remove") and the key; throwing from it
// makes that write fail without changing anything.
class MemoryKvStore final : public KvStore {
public:
    MemoryKvStore() = default;
    explicit MemoryKvStore(const KvEntries& initial);

    std::optional<QString> getString(const QString& key) const override;
    rt::Task<void> setString(const QString& key, const QString& value) override;
    rt::Task<void> remove(const QString& key) override;
    QStringList keys() const override;

    std::function<void(const QString& op, const QString& key)> onWrite;
    const std::map<QString, QString>& values() const { return values_; }

private:
    std::map<QString, QString> values_;
};

}  // namespace mer
