#pragma once
// The scripted car behind the simulated ELM327 adapter: its bus, its control
// units and what each unit answers to each request.
#include "runtime/instant.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace mer::sim {

using Bytes = std::vector<std::uint8_t>;

// One control unit.
struct SimUnit {
    SimUnit() = default;
    SimUnit(QString name_, QString rx_, QString tx_) : name(std::move(name_)), rx(std::move(rx_)), tx(std::move(tx_)) {}

    QString name;            // for tests and the odometer table ("engine", "cluster")
    QString rx;              // header it answers from: "7E8", "18DAF110"; on K-line its address "10"
    QString tx;              // header it is addressed at: "7E0", "18DA10F1"; on K-line its address
    bool functional = true;  // answers the broadcast requests of ordinary OBD
    bool mute = false;       // never answers anything (a dead unit)
    std::map<QString, Bytes> answers;              // request text (upper-case hex) -> response payload
    std::map<int, std::vector<int>> troubleCodes;  // request mode (3, 7, 0x0A) -> two-byte codes
    std::map<QString, int> pendingFirst;           // request -> "response pending" (7F xx 78) frames before the answer
    // request -> time the unit takes to answer it; an answer slower than the
    // adapter's answer time (ATST) is not heard.
    std::map<QString, rt::Micros> slowAnswers;
    // Consulted before `answers`: a payload, or none to fall through.
    std::function<std::optional<Bytes>(const QString& request)> responder;

    SimUnit& pid(int pid, Bytes data);     // mode 01
    SimUnit& freeze(int pid, Bytes data);  // mode 02, frame 0
    SimUnit& codes(int mode, std::vector<int> dtcs);
    SimUnit& vin(const QString& vin);  // mode 09 PID 02 and data identifier F190
    SimUnit& on(const QString& request, Bytes payload);

    // The payload this unit gives to `request`, or none. `physical`: the unit
    // was addressed on its own (it then refuses unknown requests with 7F).
    std::optional<Bytes> respond(const QString& request, bool can, bool physical) const;
};

// ELM327 protocol numbers.
namespace protocol {
inline constexpr int iso9141 = 3;
inline constexpr int kwpSlow = 4;
inline constexpr int kwpFast = 5;
inline constexpr int can11 = 6;
inline constexpr int can29 = 7;
inline constexpr int can11Slow = 8;
inline constexpr int can29Slow = 9;
}  // namespace protocol

QString protocolName(int number);  // "ISO 15765-4 (CAN 11/500)"

struct SimCar {
    int protocol = protocol::can11;
    bool ignitionOn = true;
    std::optional<QString> searchFailure;  // what a failed search says; by bus when none
    double volts = 12.6;
    std::uint8_t padding = 0x00;  // filler of CAN frames
    std::vector<SimUnit> units;

    bool can() const;
    bool wide() const;  // 29-bit identifiers
    SimUnit& unit(const QString& name);
    SimUnit& add(SimUnit unit);

    // Ready-made cars. Engine P0133 stored, gearbox answering mode 01 too.
    static SimCar can11();
    static SimCar can29();
    static SimCar kLine(int number = protocol::iso9141);
};

// 17 printable characters as bytes.
Bytes asciiBytes(const QString& text);

}  // namespace mer::sim
