#pragma once
// Who else uses the OBD adapter: the drive monitor, which lends it to the
// program's readings and takes it back.
#include "runtime/task.h"

namespace mer::obd {

class AdapterLender {
public:
    // Lends the adapter: completes once the lender has let go of its own
    // link to it (or gave up waiting for that).
    virtual rt::Task<void> hold() = 0;
    // The adapter goes back to the lender.
    virtual void letGo() = 0;

protected:
    ~AdapterLender() = default;
};

}  // namespace mer::obd
