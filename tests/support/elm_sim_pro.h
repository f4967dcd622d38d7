#pragma once
// Scripting the simulated car for the pro engine: control modules reached by
// their own header (UDS and KWP2000 codes, identity, response-pending and
// negative answers), mode 06 test results, mode 09 information, a car that
// reports a speed, and units that accept or refuse a code clearing.
#include "tests/support/elm_sim_adapter.h"
#include "tests/support/elm_sim_car.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace mer::sim {

// One UDS trouble code: two code bytes (0x0301 is P0301), failure type, status.
struct SimUdsDtc {
    int code = 0;
    int type = 0;
    int status = 0x09;
};

// One KWP2000 trouble code: two code bytes and the status byte.
struct SimKwpDtc {
    int code = 0;
    int status = 0x60;
};

// One mode-06 result of a monitor.
struct SimTest {
    int tid = 1;
    int uas = 1;
    int value = 0;
    int min = 0;
    int max = 0;
};

// A control module that answers only requests sent to its own header.
SimUnit simModule(const QString& name, const QString& tx, const QString& rx);

// Adds a responder consulted before the unit's earlier one.
void addResponder(SimUnit& unit, std::function<std::optional<Bytes>(const QString& request)> responder);

// Answers 1902AF and 190208 with 59 02 <mask> and the codes.
SimUnit& udsCodes(SimUnit& unit, const std::vector<SimUdsDtc>& codes, int mask = 0xFF);
// Answers 1800FF00 with 58 <count> and the codes (19 02 stays refused with 0x11).
SimUnit& kwpCodes(SimUnit& unit, const std::vector<SimKwpDtc>& codes);
// Part number, serial number, software version (and the module's VIN) by identifier.
SimUnit& identity(SimUnit& unit, const QString& part, const QString& serial, const QString& sw,
                  const std::optional<QString>& vin = std::nullopt);
// A positive TesterPresent answer.
SimUnit& testerPresent(SimUnit& unit);
// `request` is answered 7F <service> <nrc>.
SimUnit& refuses(SimUnit& unit, const QString& request, int nrc);
// The first `times` asks of `request` get 7F <service> 78 (busy), later ones the ordinary answer.
SimUnit& busyFirst(SimUnit& unit, const QString& request, int times = 1);

// Mode-06 results of one monitor id; the supported map (0600, 0620 ...) follows.
SimUnit& monitorTests(SimUnit& unit, int mid, const std::vector<SimTest>& tests);
// A mode-09 answer: 49 <type> <count> <data>; the 0900 map follows.
SimUnit& vehicleInfo(SimUnit& unit, int type, const Bytes& data, int count = 1);
// Mode 01 PID 0D.
SimUnit& reportsSpeed(SimUnit& unit, int kmh);
// Engine speed, mode 01 PID 0C (0 for an engine that is off).
SimUnit& reportsRpm(SimUnit& unit, int rpm);

// The unit accepts a code clearing (44) and forgets its codes.
void acceptsClear(ElmSimAdapter& adapter, const QString& unit);
// The unit refuses a code clearing with 7F 04 <nrc>.
SimUnit& refusesClear(SimUnit& unit, int nrc);

// An 11-bit car with the given VIN on its engine, whose engine is off (rpm 0,
// speed 0) and answers mode 06 and 09, plus `modules` extra control modules
// taken in order from a fixed list of addresses of that make's table (at most
// 10; toyota VINs only), each with one UDS code and an identity.
SimCar proCar(int modules = 0, const QString& vin = QStringLiteral("JTDKB20U093456789"));

}  // namespace mer::sim
