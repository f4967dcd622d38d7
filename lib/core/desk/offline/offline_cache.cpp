#include "lib/core/desk/offline/offline_cache.h"

#include "lib/core/base/json_aside.h"
#include "lib/core/base/json_read.h"
#include "lib/core/storage/blob_store.h"
#include "runtime/time.h"
#include "runtime/worker.h"

#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>
#include <string_view>
#include <utility>

namespace mer {

namespace desk_cache_impl {

constexpr qsizetype kInlineLimit = 48000;
// From this length a blob is read on a worker.
constexpr qsizetype kReadAsideBytes = 256 * 1024;
constexpr std::size_t kMemoryEntries = 60;
// The texts of long answers the memory cache keeps once they are written,
// in all: a stock list of 200,000 items is some 26 MB; a report of a year
// of a million repairs some 330 MB, which eight spans kept eight times
// over (bench_heavy_screens, BM_ReportSpansMemory).
constexpr qsizetype kMemoryTextBytes = qsizetype(64) << 20;
constexpr std::size_t kIndexMax = 400;
constexpr std::size_t kIndexKeep = 380;

// ISO-8601 UTC with six fraction digits, so that texts sort as times. The
// text of the whole seconds is made once per second (`second`, `secondText`
// keep the last one): a replay keeps many answers each second.
QString isoFixed(rt::Instant t, qint64& second, QString& secondText) {
    qint64 frac = t.us % 1000000;
    if (frac < 0) frac += 1000000;
    const qint64 whole = (t.us - frac) / 1000000;
    if (secondText.isEmpty() || whole != second) {
        secondText = rt::isoUtc(t);
        secondText.chop(1);
        second = whole;
    }
    QString s;
    s.reserve(secondText.size() + 8);
    s += secondText;
    // Written by hand: every answer kept takes one, while a replay sends.
    char16_t tail[8];
    tail[0] = u'.';
    for (int i = 6; i >= 1; --i, frac /= 10) tail[i] = char16_t(u'0' + frac % 10);
    tail[7] = u'Z';
    s.append(reinterpret_cast<const QChar*>(tail), 8);
    return s;
}

// The length in UTF-16 code units of UTF-8 text as the JSON writer gives it
// (valid UTF-8): one unit a character, two for one past U+FFFF.
qsizetype utf16Length(std::string_view utf8) {
    qsizetype n = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) ++n;  // not a continuation byte
        if (b >= 0xF0) ++n;           // the lead byte of four: a surrogate pair
    }
    return n;
}

// A text of the index that JSON writes as it is, between quotes: the digits,
// letters and signs of digests and ISO times.
bool plainText(const std::string& t) {
    return std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == ':' ||
               c == '.';
    });
}

}  // namespace desk_cache_impl

using namespace desk_cache_impl;

void DeskCacheIndex::load(const rt::Json& stored) {
    if (!stored.is_object()) return;
    for (auto it = stored.begin(); it != stored.end(); ++it)
        put(it.key(), std::string(jUtf8(it.value()).value_or(std::string_view())));
}

void DeskCacheIndex::put(const std::string& name, const std::string& when) {
    const auto [it, added] = byName_.try_emplace(name, Entry{when, next_, plainText(name) && plainText(when)});
    // A time past every one kept goes in at the end, looked for there first.
    const auto hint = [this](const std::pair<std::string, quint64>& key) {
        return byTime_.empty() || *std::prev(byTime_.end()) < key ? byTime_.end() : byTime_.lower_bound(key);
    };
    if (!added) {
        // Stored again: a new time, the same place in the order.
        auto node = byTime_.extract({it->second.when, it->second.order});
        it->second.when = when;
        it->second.plain = plainText(name) && plainText(when);
        node.value().first = when;
        byTime_.insert(hint(node.value()), std::move(node));
        return;
    }
    const quint64 order = next_++;
    const std::pair<std::string, quint64> key{when, order};
    byTime_.insert(hint(key), key);
    byOrder_.emplace_hint(byOrder_.end(), order, &*it);
}

std::vector<std::string> DeskCacheIndex::cut(std::size_t keep) {
    std::vector<std::string> gone;
    while (byName_.size() > keep) {
        const auto oldest = byTime_.begin();
        auto named = byOrder_.find(oldest->second);
        std::string name = named->second->first;
        byOrder_.erase(named);
        byTime_.erase(oldest);
        byName_.erase(name);
        gone.push_back(std::move(name));
    }
    return gone;
}

QString DeskCacheIndex::text() const {
    // {"name":"time",...}: names are digests and times ISO texts, which need
    // no escaping (each entry knows whether its texts are plain); anything
    // else read from the store goes through the writer.
    // Plain texts are ASCII: written as they are, each character one unit.
    QString out;
    out.reserve(qsizetype(byOrder_.size()) * 56 + 2);
    const auto put = [&out](const std::string& t, bool plain) {
        if (!plain) {
            out += QString::fromStdString(rt::dumpJson(rt::Json(t)));
            return;
        }
        out += u'"';
        out += QLatin1StringView(t.data(), qsizetype(t.size()));
        out += u'"';
    };
    out += u'{';
    for (const auto& [order, named] : byOrder_) {
        if (out.size() > 1) out += u',';
        const Entry& e = named->second;
        put(named->first, e.plain);
        out += u':';
        put(e.when, e.plain);
    }
    out += u'}';
    return out;
}

DeskCache::DeskCache(KvStore& kv, BlobStore& blobs, rt::Clock& clock, DeskKeys keys)
    : kv_(kv), blobs_(blobs), clock_(clock), keys_(std::move(keys)), entryPrefix_(keys_(QStringLiteral("c."))) {}

std::optional<QString> DeskCache::hashOfEntry(const QString& entry) const {
    if (!entry.startsWith(entryPrefix_)) return std::nullopt;
    return entry.mid(entryPrefix_.size());
}

std::deque<DeskCache::Kept>::iterator DeskCache::inMemory(const QString& key, std::size_t hash) {
    return std::find_if(memory_.begin(), memory_.end(), [&](const Kept& e) { return e.hash == hash && e.key == key; });
}

QString DeskCache::cacheKey(const QString& path, const DeskQuery& query) {
    if (query.empty()) return path;
    QStringList pairs;
    for (const auto& [name, value] : query) pairs.append(name + u'=' + value);
    return path + u'?' + pairs.join(u'&');
}

QString DeskCache::hashOf(const QString& key) {
    // The first 12 bytes of the digest in hexadecimal, written directly.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    char16_t out[24];
    for (int i = 0; i < 12; ++i) {
        const auto b = static_cast<unsigned char>(digest[i]);
        out[2 * i] = kHex[b >> 4];
        out[2 * i + 1] = kHex[b & 0xF];
    }
    return QString(reinterpret_cast<const QChar*>(out), 24);
}

bool DeskCache::kept(const QString& path) {
    return !path.contains(QStringLiteral("/live")) && !path.startsWith(QStringLiteral("/shop/find"));
}

QString DeskCache::blobName(const QString& hash, bool second) const {
    return second ? keys_.blob(hash) + QStringLiteral("-1") : keys_.blob(hash);
}

std::optional<QString> DeskCache::blobIn(const QString& hash, const rt::Json& entry) const {
    if (!jFlag(jField(entry, "blob"))) return std::nullopt;
    const std::optional<QString> name = jText(jField(entry, "name"));
    if (!name) return blobName(hash, false);  // the form before entries named their blob
    if (*name == blobName(hash, false) || *name == blobName(hash, true)) return name;
    return std::nullopt;
}

std::optional<QString> DeskCache::storedBlob(const QString& hash) const {
    const std::optional<QString> text = kv_.getString(entryOf(hash));
    if (!text) return std::nullopt;
    // Only a marker ({"at":...,"blob":true,...}) says "blob": an entry holding
    // an answer ({"at":"...","j":...}, as this cache writes it) is not read
    // again to learn that it is none.
    static const QString head = QStringLiteral("{\"at\":\"");
    if (text->startsWith(head)) {
        const qsizetype close = text->indexOf(u'"', head.size());
        if (close > 0 && QStringView(*text).mid(close + 1).startsWith(u",\"j\":")) return std::nullopt;
    }
    if (!text->contains(QStringLiteral("\"blob\""))) return std::nullopt;
    const std::optional<rt::Json> entry = rt::tryParseJson(*text);
    return entry ? blobIn(hash, *entry) : std::nullopt;
}

DeskCache::Stored DeskCache::storedOf(const rt::Json& answer) {
    std::string text = rt::dumpJson(answer);
    // The entry {"at":"...","j":answer} or {"at":"...","blob":true}, joined
    // from the answer's text (the time needs no escaping): the same text a
    // dump of the object gives, without writing the answer twice. A long
    // answer goes to its blob as the UTF-8 it was written in.
    Stored out;
    out.inline_ = utf16Length(text) <= kInlineLimit;
    if (out.inline_)
        out.tail = QStringLiteral(",\"j\":") + QString::fromStdString(text) + u'}';
    else
        out.blob = QByteArray::fromStdString(text);
    return out;
}

DeskCache::Stored DeskCache::storedOfText(QByteArray text) {
    Stored out;
    out.inline_ = utf16Length(std::string_view(text.constData(), std::size_t(text.size()))) <= kInlineLimit;
    if (out.inline_)
        out.tail = QStringLiteral(",\"j\":") + QString::fromUtf8(text) + u'}';
    else
        out.blob = std::move(text);
    return out;
}

void DeskCache::stage(const QString& key, rt::Json answer) {
    keepSoon();
    // Whatever of the key is still awaited is older than this.
    arriving_.erase(key);
    keep(key, std::nullopt, std::optional<rt::Json>(std::move(answer)), clock_.now());
}

void DeskCache::stageSoon(const QString& key, rt::Json answer) {
    soon_.push_back(Soon{key, std::move(answer), clock_.now()});
}

void DeskCache::keepSoon() {
    if (soon_.empty()) return;
    std::vector<Soon> soon = std::exchange(soon_, {});
    for (Soon& s : soon) {
        arriving_.erase(s.key);
        keep(s.key, std::nullopt, std::optional<rt::Json>(std::move(s.answer)), s.at);
    }
}

quint64 DeskCache::arrive(const QString& key) {
    keepSoon();
    return arriving_[key] = ++turns_;
}

bool DeskCache::stage(const QString& key, quint64 turn, Stored stored, std::optional<rt::Json> answer, rt::Instant at) {
    keepSoon();
    const auto it = arriving_.find(key);
    if (it == arriving_.end() || it->second != turn) {
        if (answer && jsonAtLeast(*answer, kJsonAsideValues)) rt::releaseOnWorker(std::move(*answer));
        return false;
    }
    arriving_.erase(it);
    keep(key, std::move(stored), std::move(answer), at);
    return true;
}

QString DeskCache::entryValue(const QString& hash, const QString& when, Stored stored, bool known,
                              std::vector<std::pair<QString, QByteArray>>& blobs,
                              std::vector<QString>& cleared) const {
    // The blob the stored entry reads stays as it is until this entry is
    // committed, and is cleared then: an answer that fits the key-value store
    // now lets go of the one an earlier, larger answer of the page left. A
    // long answer always looks, whatever the index says, so as never to
    // write over the blob a stored entry reads.
    const std::optional<QString> before = known || !stored.inline_ ? storedBlob(hash) : std::nullopt;
    // Made in one piece: an answer's text is copied once, into its entry.
    QString value;
    value.reserve(8 + when.size() + (stored.inline_ ? stored.tail.size() : 96));
    value += QStringLiteral("{\"at\":\"");
    value += when;
    value += u'"';
    if (stored.inline_) {
        value += stored.tail;
    } else {
        const QString name = blobName(hash, before == blobName(hash, false));
        blobs.emplace_back(name, std::move(stored.blob));
        // The name is the scope's digits and letters, the hash and a dash.
        value += QStringLiteral(",\"blob\":true,\"name\":\"");
        value += name;
        value += QStringLiteral("\"}");
    }
    if (before) cleared.push_back(*before);
    return value;
}

void DeskCache::keep(const QString& key, std::optional<Stored> stored, std::optional<rt::Json> answer,
                     rt::Instant now) {
    const QString hash = hashOf(key);
    const QString when = isoFixed(now, second_, secondText_);
    const std::size_t keyHash = qHash(key);
    // Without the answer, the memory cache keeps its text (shared with the
    // blob written), read again when asked for.
    Kept kept{key, keyHash, now, nullptr, answer || !stored ? QByteArray() : stored->blob};
    if (answer) kept.answer = std::make_shared<const rt::Json>(std::move(*answer));
    // The cache index, kept in memory once read. An entry it does not name
    // and that waits for no removal was never stored, or was let go with
    // its blob.
    if (!cidx_) {
        cidx_.emplace();
        if (const auto stored = kv_.getJson(keys_(QStringLiteral("cidx")))) cidx_->load(*stored);
    }
    const std::string name = rt::toUtf8(hash);
    const bool removing = !removes_.isEmpty() && removes_.remove(hash);
    const bool known = removing || cidx_->contains(name);
    // Written out by the save that takes it; until then this answer is the
    // entry, whatever was made of an earlier one.
    if (stored) {
        unwritten_.remove(hash);
        entries_.insert(hash, Made{when, now, std::move(*stored), known});
    } else {
        entries_.remove(hash);
        unwritten_.insert(hash, Unwritten{when, now, kept.answer, known});
    }

    // The answer kept before (a list of thousands of rows, maybe) is let go
    // on a worker: taking it apart costs about what reading it did.
    auto letGo = [](std::shared_ptr<const rt::Json> old) {
        if (old && jsonAtLeast(*old, kJsonAsideValues)) rt::releaseOnWorker(std::move(old));
    };
    const auto it = inMemory(key, keyHash);
    if (it != memory_.end()) {
        letGo(std::exchange(*it, std::move(kept)).answer);
    } else {
        memory_.push_back(std::move(kept));
    }
    if (memory_.size() > kMemoryEntries) {
        letGo(std::move(memory_.front().answer));
        memory_.pop_front();
    }
    trimMemory();

    cidx_->put(name, rt::toUtf8(when));
    if (cidx_->size() > kIndexMax) {
        for (const std::string& gone : cidx_->cut(kIndexKeep)) {
            const QString h = rt::toQString(gone);
            // Only an entry whose answer lies in the blob store has a blob to
            // clear: the one it reads (one made since is not written now).
            const QString blob = storedBlob(h).value_or(QString());
            entries_.remove(h);
            unwritten_.remove(h);
            removes_.insert(h, blob);
        }
    }
    // Written once per save, after the entries it names.
    cidxDirty_ = true;
}

rt::Task<std::optional<rt::Json>> DeskCache::readText(QByteArray text) {
    // A long answer is read on a worker, as a long answer of the service is.
    if (text.size() < kReadAsideBytes) co_return rt::tryParseJson(text);
    rt::OnWorker<std::optional<rt::Json>> read{nullptr, [text] { return rt::tryParseJson(text); }, {}, {}};
    co_return co_await read;
}

rt::Task<std::optional<DeskCached>> DeskCache::readStored(rt::Instant at, Stored stored) {
    std::optional<rt::Json> answer;
    if (stored.inline_) {
        if (const auto entry = rt::tryParseJson(QStringLiteral("{\"at\":0") + stored.tail)) answer = jField(*entry, "j");
    } else {
        auto read = readText(std::move(stored.blob));
        answer = co_await std::move(read);
    }
    if (!answer || !answer->is_object()) co_return std::nullopt;
    co_return DeskCached{at, std::move(*answer)};
}

rt::Task<std::optional<DeskCached>> DeskCache::cached(QString key) {
    keepSoon();
    const std::size_t keyHash = qHash(key);
    for (const Kept& k : memory_)
        if (k.hash == keyHash && k.key == key) {
            const rt::Instant at = k.at;
            if (!k.answer) {
                // Kept as its text: read again, on a worker when long.
                auto read = readText(k.text);
                auto answer = co_await std::move(read);
                if (!answer || !answer->is_object()) co_return std::nullopt;
                co_return DeskCached{at, std::move(*answer)};
            }
            std::shared_ptr<const rt::Json> answer = k.answer;
            if (!jsonAtLeast(*answer, kJsonAsideValues)) co_return DeskCached{at, *answer};
            // A long answer is copied out on a worker; the one kept is shared
            // with it meanwhile, and stays as it is.
            rt::OnWorker<rt::Json> copy{nullptr, [answer] { return rt::Json(*answer); }, {}, {}};
            co_return DeskCached{at, co_await copy};
        }
    const QString hash = hashOf(key);
    if (const auto it = unwritten_.constFind(hash); it != unwritten_.constEnd()) {
        // Not written yet, and no longer among the answers in memory.
        std::shared_ptr<const rt::Json> answer = it->answer;
        const rt::Instant at = it->at;
        if (!answer->is_object()) co_return std::nullopt;
        if (!jsonAtLeast(*answer, kJsonAsideValues)) co_return DeskCached{at, *answer};
        rt::OnWorker<rt::Json> copy{nullptr, [answer] { return rt::Json(*answer); }, {}, {}};
        co_return DeskCached{at, co_await copy};
    }
    // Made, not written yet; or taken by a save that has not committed it.
    for (const QHash<QString, Made>* made : {&entries_, &taken_})
        if (const auto it = made->constFind(hash); it != made->constEnd()) {
            auto read = readStored(it->at, it->stored);
            co_return co_await std::move(read);
        }
    const std::optional<rt::Json> entry = kv_.getJson(entryOf(hash));
    if (!entry || !entry->is_object()) co_return std::nullopt;
    const auto t = jTime(jField(*entry, "at"));
    if (!t) co_return std::nullopt;
    rt::Json answer;
    if (jFlag(jField(*entry, "blob"))) {
        const std::optional<QString> blob = blobIn(hash, *entry);
        if (!blob) co_return std::nullopt;
        auto r = blobs_.read(*blob);
        const std::optional<QByteArray> bytes = co_await std::move(r);
        if (!bytes || bytes->isEmpty()) co_return std::nullopt;
        auto read = readText(*bytes);
        std::optional<rt::Json> parsed = co_await std::move(read);
        if (!parsed) co_return std::nullopt;
        answer = std::move(*parsed);
    } else {
        answer = jField(*entry, "j");
    }
    if (!answer.is_object()) co_return std::nullopt;
    co_return DeskCached{*t, std::move(answer)};
}

bool DeskCache::dirty() const {
    return !soon_.empty() || !entries_.empty() || !unwritten_.empty() || !removes_.empty() || cidxDirty_;
}

void DeskCache::take(KvEntries& entries, std::vector<std::pair<QString, QByteArray>>& blobs,
                     std::vector<std::pair<QString, QString>>& removes, std::vector<QString>& cleared) {
    keepSoon();
    // The answers kept since the last save are written out now, each once;
    // until they are committed they are read from what was taken.
    for (auto it = unwritten_.cbegin(); it != unwritten_.cend(); ++it) {
        Stored stored = storedOf(*it->answer);
        taken_.insert(it.key(), Made{it->when, it->at, stored, it->known});
        entries.emplace_back(entryOf(it.key()), entryValue(it.key(), it->when, std::move(stored), it->known, blobs, cleared));
    }
    unwritten_.clear();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        taken_.insert(it.key(), *it);
        entries.emplace_back(entryOf(it.key()),
                             entryValue(it.key(), it->when, std::move(it->stored), it->known, blobs, cleared));
    }
    entries_.clear();
    if (cidxDirty_ && cidx_) entries.emplace_back(keys_(QStringLiteral("cidx")), cidx_->text());
    cidxDirty_ = false;
    for (auto it = removes_.begin(); it != removes_.end(); ++it)
        removes.emplace_back(entryOf(it.key()), std::move(*it));
    removes_.clear();
}

void DeskCache::written() {
    taken_.clear();
    trimMemory();
}

void DeskCache::trimMemory() {
    qsizetype texts = 0;
    for (const Kept& k : memory_) texts += k.text.size();
    for (auto it = memory_.begin(); texts > kMemoryTextBytes && it != memory_.end();) {
        if (it->text.isEmpty()) {
            ++it;
            continue;
        }
        const QString hash = hashOf(it->key);
        if (entries_.contains(hash) || unwritten_.contains(hash) || taken_.contains(hash)) {
            ++it;
            continue;
        }
        texts -= it->text.size();
        it = memory_.erase(it);
    }
}

bool DeskCache::pending(const QString& key) {
    keepSoon();
    const std::optional<QString> hash = hashOfEntry(key);
    return hash && (entries_.contains(*hash) || unwritten_.contains(*hash));
}

}  // namespace mer
