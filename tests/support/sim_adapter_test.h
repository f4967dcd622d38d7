#pragma once
// A simulated adapter on an in-process link and a fake clock, opened before
// each test: the common base of the adapter and pro engine fixtures.
#include "lib/core/obd/link/obd_exception.h"
#include "runtime/clock.h"
#include "runtime/task.h"
#include "tests/support/elm_sim_adapter.h"
#include "tests/support/elm_sim_link.h"

#include <gtest/gtest.h>

#include <utility>

namespace mer::sim {

class SimAdapterTest : public ::testing::Test {
protected:
    explicit SimAdapterTest(SimCar car) : adapter(std::move(car)) {}

    void SetUp() override { runFaked(clock, link.open()); }

    template <typename T>
    T run(rt::Task<T> task) {
        return runFaked(clock, std::move(task));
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

    SimCar& car() { return adapter.car(); }

    rt::FakeClock clock;
    ElmSimAdapter adapter;
    ElmSimLink link{clock, adapter};
};

}  // namespace mer::sim
