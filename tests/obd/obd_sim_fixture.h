#pragma once
// A started-up simulated adapter on an in-process link and a fake clock.
// Every test that uses it also checks that only read-only commands were sent.
#include "lib/core/obd/elm327.h"
#include "lib/core/obd/obd_exception.h"
#include "runtime/clock.h"
#include "tests/support/elm_sim_adapter.h"
#include "tests/support/elm_sim_link.h"

#include <gtest/gtest.h>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace obd_test {

class SimCarTest : public ::testing::Test {
protected:
    explicit SimCarTest(mer::sim::SimCar car = mer::sim::SimCar::can11()) : adapter(std::move(car)) {}

    void SetUp() override { mer::sim::runFaked(clock, link.open()); }
    void TearDown() override {
        EXPECT_TRUE(adapter.notReadOnly().isEmpty()) << adapter.notReadOnly().join(QLatin1Char(' ')).toStdString();
    }

    template <typename T>
    T run(rt::Task<T> task) {
        return mer::sim::runFaked(clock, std::move(task));
    }

    // The ObdException a task ends with (fails the test when it succeeds).
    template <typename T>
    mer::obd::ObdException failure(rt::Task<T> task) {
        try {
            run(std::move(task));
        } catch (const mer::obd::ObdException& e) {
            return e;
        }
        ADD_FAILURE() << "no ObdException";
        return mer::obd::ObdException(QStringLiteral("none"));
    }

    mer::sim::SimCar& car() { return adapter.car(); }
    mer::sim::SimUnit& engine() { return adapter.car().unit(QStringLiteral("engine")); }

    rt::FakeClock clock;
    mer::sim::ElmSimAdapter adapter;
    mer::sim::ElmSimLink link{clock, adapter};
    mer::obd::Elm327 elm{link};
};

}  // namespace obd_test
