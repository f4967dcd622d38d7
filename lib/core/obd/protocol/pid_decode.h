#pragma once
// Mode-01 and mode-02 values: decoding the data bytes of one PID into named,
// scaled values, plus the hex helpers and supported-PID bitmaps of the OBD stack.
#include "lib/core/base/json_view.h"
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
    int digits = 0;               // decimals to show, 0 to kMaxDigits
    static constexpr int kMaxDigits = 6;
    std::vector<int> raw;         // the data bytes received

    // The value with `digits` decimals, else the text, else "".
    QString figure() const;
    bool undecoded() const { return key == QLatin1String("raw"); }

    rt::Json toJson() const;
    static std::optional<PidValue> tryParse(JsonView json);

    bool operator==(const PidValue&) const = default;
};

// The PID of a value id ("0C", "14a"): its first two characters read as
// hexadecimal; -1 when they do not read.
int pidOfValueId(const QString& id);

// A formula on the data bytes A, B, C, D of one answer.
using PidFormula = double (*)(const ObdBytes& bytes);
// A coded word or label read from the data bytes; none when there is none.
using PidWord = std::optional<QString> (*)(const ObdBytes& bytes);

// One row of the PID table: one value of one mode-01 / mode-02 PID. The
// decoding of answers, the live values and the freeze frames all read it.
struct PidRow {
    int pid = 0;
    QString part;                  // "" for a PID's only value, else "a", "b"
    QString key;                   // the value's name: "rpm", "o2_volts" ...
    int bytes = 1;                 // data bytes this value needs
    PidFormula value = nullptr;    // none for values that only have a word
    PidWord word = nullptr;        // the text beside (or instead of) the value
    QString unit;                  // empty when none
    int digits = 0;                // decimals to show
    std::vector<int> args;         // bank / sensor / position numbers
    int o2First = 0;               // oxygen sensors: args follow from the PID and this first PID of its group
    bool (*shown)(const ObdBytes& bytes) = nullptr;  // none: shown whenever the bytes are there
};

// The whole table, in PID order.
const std::vector<PidRow>& pidTable();
// The rows of one PID, in table order; empty for PIDs that are not decoded.
// A PID is decoded when its answer has at least the first row's bytes.
const std::vector<const PidRow*>& pidRows(int pid);
// The number of the PID's first row, or none (no bytes, too few, not a number).
std::optional<double> pidNumber(int pid, const std::optional<ObdBytes>& bytes);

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
