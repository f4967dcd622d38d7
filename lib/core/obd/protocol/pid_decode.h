#pragma once
// Mode-01 and mode-02 values: decoding the data bytes of one PID into named,
// scaled values, plus the hex helpers and supported-PID bitmaps of the OBD stack.
#include "runtime/json.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace mer::obd {

using ObdBytes = std::vector<std::uint8_t>;

// One decoded value.
struct PidValue {
    int pid = 0;
    QString id;                   // hex2(pid) + part letter: "0C", "14a", "14b"
    QString key;                  // "rpm", "o2_volts" ...; "raw" when not decoded
    std::vector<int> args;        // bank / sensor / position numbers
    QString unit;                 // empty when none
    std::optional<double> value;  // none for coded results that only have a text
    std::optional<QString> text;  // coded word, label, or the hex of an undecoded answer
    int digits = 0;               // decimals to show
    std::vector<int> raw;         // the data bytes received

    // The value with `digits` decimals, else the text, else "".
    QString figure() const;
    bool undecoded() const { return key == QLatin1String("raw"); }

    rt::Json toJson() const;
    static std::optional<PidValue> tryParse(const rt::Json& json);

    bool operator==(const PidValue&) const = default;
};

// One or two values for the data bytes (A, B, C ...) of a PID; never empty.
// `fourBanks` numbers oxygen sensors as four banks of two instead of two of four.
std::vector<PidValue> decodePid(int pid, const ObdBytes& bytes, bool fourBanks = false);

// Upper-case hex, at least two digits: 12 -> "0C", 422 -> "1A6".
QString hex2(int value);
// hex2 of every byte joined by blanks; "" for none.
QString hexBytes(const ObdBytes& bytes);
QString hexBytes(const std::vector<int>& bytes);

// PIDs announced by a supported-PID answer to request `base` (0x00, 0x20 ...).
std::set<int> supportedIds(int base, const ObdBytes& bytes);

// True for bit-field PIDs (supported maps, monitor status, sensor presence).
bool pidIsPlumbing(int pid);

}  // namespace mer::obd
