#pragma once
// TCP connections to cameras (the socket camera family talks JSON on them).
#include "lib/core/dashcam/dc_link.h"
#include "runtime/clock.h"

namespace mer {

// Opens a TCP connection to a camera within a time-out measured on `clock`;
// fails with DcException "no-answer" when it cannot. The clock must outlive
// the connector.
DcConnect cameraConnector(rt::Clock& clock);

// The device's own reach: cameraConnector(clock) and the device's address on
// the camera's /24 network (phoneAddressNear). The clock must outlive it.
DcReach deviceReach(rt::Clock& clock);

}  // namespace mer
