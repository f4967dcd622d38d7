#pragma once
// A simulated adapter on an in-process link and a fake clock for the pro
// engine. After every test the adapter's log is checked: every command is a
// read or an allowed setting, and no code clearing (04) was sent unless the
// test is about clearing.
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/pro/pro_engine.h"
#include "lib/core/obd/pro/pro_rules.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "tests/support/elm_sim_pro.h"
#include "tests/support/qt_printers.h"
#include "tests/support/sim_adapter_test.h"

#include <gtest/gtest.h>

#include <map>

namespace pro_test {

inline bool sentByTheProgram(const QString& command) {
    return mer::sim::isReadOnlyCommand(command) || mer::obd::proRequestAllowed(command) ||
           mer::obd::proAdapterCommandAllowed(command);
}

class ProSimTest : public mer::sim::SimAdapterTest {
protected:
    explicit ProSimTest(mer::sim::SimCar car = mer::sim::proCar()) : SimAdapterTest(std::move(car)) {}

    void TearDown() override {
        for (const QString& c : adapter.log()) {
            if (c == QLatin1String("04") && mayClear) continue;
            EXPECT_TRUE(sentByTheProgram(c)) << "sent " << c.toStdString();
        }
        if (!mayClear) {
            EXPECT_EQ(adapter.count(QStringLiteral("04")), 0);
        }
    }

    // Wakes the adapter, finds the car and lets the engine learn the bus.
    void start(mer::obd::VadUze& engine) {
        run(engine.elm().start(true));
        run(engine.attach());
    }

    mer::sim::SimUnit& engineUnit() { return adapter.car().unit(QStringLiteral("engine")); }
    // The commands logged since `from`.
    QStringList logFrom(int from) const { return adapter.log().mid(from); }

    bool mayClear = false;
};

// Blobs in memory whose writes can be made to fail.
class FlakyBlobStore : public mer::BlobStore {
public:
    rt::Task<std::optional<QByteArray>> read(const QString& key) override { co_return co_await inner.read(key); }
    rt::Task<void> write(const QString& key, QByteArray bytes) override {
        if (failWrites) throw mer::StoreException(QStringLiteral("io_error"), QStringLiteral("disk full"));
        co_await inner.write(key, std::move(bytes));
    }
    mer::MemoryBlobStore inner;
    bool failWrites = false;
};

}  // namespace pro_test
