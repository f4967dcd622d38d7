#pragma once
// Helpers of the catalog tests: gzip packing, hashes, and stores that count,
// hold or slow down their work.
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "tests/support/lagging_kv_store.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <coroutine>
#include <map>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace cattest {

// Packs bytes as one gzip member.
inline QByteArray gzipOf(const QByteArray& plain) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    QByteArray out(qsizetype(deflateBound(&zs, uLong(plain.size())) + 32), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    zs.avail_in = uInt(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const auto size = qsizetype(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(size);
    return out;
}

inline QByteArray gzipJson(const rt::Json& doc) { return gzipOf(QByteArray::fromStdString(rt::dumpJson(doc))); }

inline QString sha256Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A blob store in memory that counts reads and writes, and can hold the
// reads of one key until released.
class TestBlobStore final : public mer::BlobStore {
public:
    rt::Task<std::optional<QByteArray>> read(const QString& key) override {
        const QString k = key;
        ++reads[k];
        if (k == heldKey && skipHeld-- <= 0) co_await Hold{this};
        const auto it = blobs.find(k);
        if (it == blobs.end()) co_return std::nullopt;
        // A copy: the task would move from a plain lvalue of another type.
        co_return std::optional<QByteArray>(it->second);
    }
    rt::Task<void> write(const QString& key, QByteArray bytes) override {
        if (failWrites) throw mer::StoreException(QStringLiteral("io_error"), QStringLiteral("disk full"));
        writes.push_back(key);
        blobs[key] = std::move(bytes);
        co_return;
    }

    // Reads of `key`, after the first `skip` of them, wait until release().
    void hold(const QString& key, int skip = 0) {
        heldKey = key;
        skipHeld = skip;
    }
    void release() {
        heldKey.clear();
        auto waiting = std::move(held);
        held.clear();
        for (auto h : waiting) h.resume();
    }
    bool holding() const { return !held.empty(); }

    std::map<QString, QByteArray> blobs;
    std::map<QString, int> reads;
    std::vector<QString> writes;
    bool failWrites = false;

private:
    struct Hold {
        TestBlobStore* store;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { store->held.push_back(h); }
        void await_resume() const noexcept {}
    };
    QString heldKey;
    int skipHeld = 0;
    std::vector<std::coroutine_handle<>> held;
};

using LaggingKvStore = mtest::LaggingKvStore;

}  // namespace cattest
