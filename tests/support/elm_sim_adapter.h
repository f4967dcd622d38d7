#pragma once
// A simulated ELM327 adapter: the command interpreter without any transport.
// It keeps the adapter's settings (echo, spaces, headers, protocol, send
// header, receive filter, flow control), answers AT commands and passes
// requests to the scripted car, framing the answers the way the chip does.
// Every command received is logged.
#include "runtime/instant.h"
#include "tests/support/elm_sim_car.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace mer::sim {

// What the adapter does with one command.
struct SimExchange {
    enum class What { answer, hang, drop };
    What what = What::answer;
    QByteArray bytes;       // the answer including the final ">"
    rt::Micros delay{0};    // time before the answer leaves the adapter
    // A second ">" alone, this long after the answer, in a write of its own.
    std::optional<rt::Micros> strayPrompt;
};

// A scripted deviation for one command (compared without blanks, upper-case).
struct SimScript {
    // late: the usual answer, `delay` later than usual.
    // strayPrompt: the usual answer, and `delay` after it a second prompt.
    // reset: the adapter resets itself (a power dip): it loses the command
    // and its settings and, `delay` later, says `text` (its banner) and its
    // prompt; an empty `text`: nothing at all.
    enum class Kind { text, hang, drop, late, strayPrompt, reset };
    Kind kind = Kind::text;
    QString text;          // for text: the answer lines, "\n" between lines
    rt::Micros delay{0};   // extra time for this exchange
    int times = -1;        // how many exchanges it applies to; -1 for all
};

// What input that arrives while an answer is under way does. The chip stops
// the answer at the first character ("STOPPED" and its prompt), loses that
// character and reads the rest of the line as a command (so "ATI" becomes
// "TI", answered "?"). Some adapters stop and drop the whole line; others
// read the next command only once they have answered, and answer it then.
enum class SimBusyInput { stop, swallow, queue };

// The adapter's serial input: bytes become commands at each carriage return
// (line feeds are ignored), and input while an answer is under way stops it
// or waits, as SimBusyInput says.
class SimInput {
public:
    struct Taken {
        bool stops = false;   // the answer under way stops here ("STOPPED")
        QStringList commands;  // complete commands, in order
    };
    // `busy`: an answer is under way when the bytes arrive.
    Taken take(const QByteArray& bytes, bool busy, SimBusyInput mode);
    void clear();

private:
    QByteArray line_;
    bool dropping_ = false;  // the rest of a line that stopped an answer is dropped
};

// The adapter's current settings, readable by tests.
struct SimSettings {
    bool echo = true;
    bool linefeeds = false;
    bool spaces = true;
    bool headers = false;
    int chosenProtocol = 0;  // ATSP: 0 automatic
    int activeProtocol = 0;  // found by the search; 0 none yet
    QString header;          // ATSH; empty: the broadcast header
    int priority = 0x18;     // ATCP
    QString receiveFilter;   // ATCRA; empty: everything
    QString canFilter;       // ATCF, with canMask: receive where (id & mask) == (filter & mask)
    QString canMask;         // ATCM
    int flowMode = 0;        // ATFCSM
    QString flowHeader;      // ATFCSH
    QString flowData;        // ATFCSD
    int answerTime = 0x32;   // ATST
};

class ElmSimAdapter {
public:
    explicit ElmSimAdapter(SimCar car = SimCar::can11());

    // One command as received, without its carriage return.
    SimExchange handle(const QString& raw);

    SimCar& car() { return car_; }
    const SimSettings& settings() const { return settings_; }

    void setBanner(const QString& banner) { banner_ = banner; }
    const QString& banner() const { return banner_; }
    // Time every exchange takes.
    void setDelay(rt::Micros delay) { delay_ = delay; }
    // Extra time before "NO DATA" when nothing answered.
    void setSilenceDelay(rt::Micros delay) { silenceDelay_ = delay; }
    // Extra time of the protocol search.
    void setSearchDelay(rt::Micros delay) { searchDelay_ = delay; }
    void setBusyInput(SimBusyInput b) { busyInput_ = b; }
    SimBusyInput busyInput() const { return busyInput_; }

    void script(const QString& command, SimScript s);
    void answerWith(const QString& command, const QString& text, int times = -1);
    void hangOn(const QString& command, int times = -1);
    void dropOn(const QString& command, int times = -1);
    void refuse(const QString& command, int times = -1);  // answers "?"
    // The usual answer, `by` later than usual (past a link's time-out, say).
    void answerLate(const QString& command, rt::Micros by, int times = 1);
    // `text` instead of the usual answer, `by` later than usual: a late
    // "NO DATA", a late refusal, a late answer cut short by the prompt.
    void answerLateWith(const QString& command, const QString& text, rt::Micros by, int times = 1);
    // The usual answer, then `after` later a ">" alone, as some adapters send
    // a second prompt.
    void strayPromptAfter(const QString& command, rt::Micros after, int times = 1);
    // On `command` the adapter resets itself, as in a power dip when the
    // engine cranks: the command is lost, the settings are the defaults
    // again (echo on, headers off, the protocol to be found), and `after`
    // later it says its banner, or nothing when `banner` is false.
    void resetOn(const QString& command, rt::Micros after, bool banner = true, int times = 1);
    // The adapter resets itself now, between commands: its settings are the
    // defaults again. The bytes it then says (its banner and prompt) are the
    // transport's to deliver.
    QByteArray resetItself();
    // Acknowledges ATH1 / ATS1 with OK and goes on without headers / spaces,
    // as some adapters do.
    void ignoreHeadersOn(bool ignore = true) { ignoreH1_ = ignore; }
    void ignoreSpacesOn(bool ignore = true) { ignoreS1_ = ignore; }
    // Puts a NUL byte into every answer line (after its first character).
    void setStrayNul(bool on = true) { strayNul_ = on; }
    void clearScripts() { scripts_.clear(); }

    // Every command received, blanks removed and upper-cased, in order.
    const QStringList& log() const { return log_; }
    void clearLog() { log_.clear(); }
    int exchanges() const { return static_cast<int>(log_.size()); }
    int count(const QString& command) const;
    // The logged requests that are not AT commands.
    QStringList requests() const;
    // Logged commands outside the read-only set (should stay empty); a
    // read-only command that lost its first character to a stop counts as one.
    QStringList notReadOnly() const;

private:
    // The settings of a reset (ATZ): the defaults, the chosen protocol kept.
    void resetSettings();
    QString body(const QString& command, rt::Micros& extra);
    QString atCommand(const QString& command);
    QString request(const QString& command, rt::Micros& extra);
    QStringList frames(const SimUnit& unit, const Bytes& payload, bool physical) const;
    QString formatBytes(const Bytes& bytes) const;
    QString headerText(const SimUnit& unit) const;

    SimCar car_;
    SimSettings settings_;
    QString banner_ = QStringLiteral("ELM327 v1.5");
    rt::Micros delay_{0};
    rt::Micros silenceDelay_{0};
    rt::Micros searchDelay_{0};
    SimBusyInput busyInput_ = SimBusyInput::stop;
    bool ignoreH1_ = false;
    bool ignoreS1_ = false;
    bool strayNul_ = false;
    std::map<QString, SimScript> scripts_;
    QStringList log_;
    QString last_;
};

// True for the commands that only read: the adapter settings used by the
// OBD layers and the read requests of modes 01, 02, 03, 07, 0A, 09 and of
// services 21 and 22.
bool isReadOnlyCommand(const QString& command);

}  // namespace mer::sim
