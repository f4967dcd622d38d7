#pragma once
// A key-value store whose writes take `lag` on a clock before they land, as a
// store behind a plug-in does (and the program's store on a first start,
// while it creates its file): reads answer the old value meanwhile.
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mtest {

class LaggingKvStore final : public mer::KvStore {
public:
    LaggingKvStore(rt::Clock& clock, rt::Micros lag) : clock_(clock), lag_(lag) {}
    std::optional<QString> getString(const QString& key) const override { return inner.getString(key); }
    rt::Task<void> setString(const QString& key, const QString& value) override {
        const QString k = key, v = value;
        co_await clock_.delay(lag_);
        co_await inner.setString(k, v);
    }
    rt::Task<void> remove(const QString& key) override {
        const QString k = key;
        co_await clock_.delay(lag_);
        co_await inner.remove(k);
    }
    QStringList keys() const override { return inner.keys(); }

    mer::MemoryKvStore inner;

private:
    rt::Clock& clock_;
    rt::Micros lag_;
};

}  // namespace mtest
