#pragma once
// A started-up simulated adapter on an in-process link and a fake clock.
// Every test that uses it also checks that only read-only commands were sent.
#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/link/obd_exception.h"
#include "tests/support/qt_printers.h"
#include "tests/support/sim_adapter_test.h"

#include <gtest/gtest.h>

namespace obd_test {

class SimCarTest : public mer::sim::SimAdapterTest {
protected:
    explicit SimCarTest(mer::sim::SimCar car = mer::sim::SimCar::can11()) : SimAdapterTest(std::move(car)) {}

    void TearDown() override {
        EXPECT_TRUE(adapter.notReadOnly().isEmpty()) << adapter.notReadOnly().join(QLatin1Char(' ')).toStdString();
    }

    mer::sim::SimUnit& engine() { return adapter.car().unit(QStringLiteral("engine")); }

    mer::obd::Elm327 elm{link};
};

}  // namespace obd_test
