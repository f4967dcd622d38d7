#pragma once
// The circuit book: test circuits of common sensors, actuators and feeds, with
// their pins, normal readings, test steps and safety notes, in the user's
// language. Read once per language from "assets/circuits/circuits.json" and
// kept for the life of the program. Also the fault-code reader (plainCode) and
// the code-range test (within) that the wiring book uses.
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mer::wiring {

struct CircuitRole {
    quint32 onLight = 0xFF000000;  // wire colour on a light look
    quint32 onDark = 0xFFFFFFFF;   // wire colour on a dark look
    std::vector<double> dash;      // drawn, left out; empty: solid
};

struct CircuitPin {
    QString n;     // pin number or label
    QString role;  // role key
    QString to;    // "fuse", "ecu", "gnd" or another key of the words "to"
};

struct CircuitReading {
    QString value;  // as the book writes it
    QString what;
};

struct CircuitStep {
    QString action;
    QString ifNot;
};

struct Circuit {
    QString key;
    QString group;
    QString tag;
    QString symbol;
    QString templateKey;
    QString unit;
    QString name;
    QString what;
    QStringList codes;
    std::vector<CircuitPin> pins;
    std::vector<CircuitReading> readings;
    std::vector<CircuitStep> steps;
    QStringList safety;
};

// A schematic: its height in drawing units (320 wide) and its items, each a
// JSON list whose first element is its kind ("box", "line", "pin", ...).
struct CircuitDrawing {
    double height = 0;
    std::vector<rt::Json> items;
};

class CircuitBook {
public:
    using Ptr = std::shared_ptr<const CircuitBook>;

    // Builds the book of one language; raises on a malformed book.
    static Ptr parse(const QByteArray& text, const QString& lang);
    // The kept book of the language, reading and parsing the asset the first
    // time. A failure keeps nothing, so the next load tries again.
    static rt::Task<Ptr> load(QString lang);
    static Ptr kept(const QString& lang);
    // Forgets every kept book (tests of a failing load only).
    static void dropKeptForTests();

    // A typed fault code in its five-character form ("p0-101 " -> "P0101",
    // "P0101-1B" -> "P0101"), or none.
    static std::optional<QString> plainCode(QStringView code);
    // Whether a plain code is the single code of a pattern or lies in a range
    // pattern "P0100-P0110" (a range of digits never covers a code with the
    // letters A to F).
    static bool within(const QString& code, const QString& pattern);

    const std::vector<Circuit>& circuits() const { return circuits_; }
    const std::map<QString, CircuitRole>& roles() const { return roles_; }
    const QStringList& groups() const { return groups_; }
    const QStringList& always() const { return always_; }
    const rt::Json& symbol(const QString& name) const;  // null when unknown
    const QString& language() const { return language_; }
    // Words the language's table lacked and that were taken from English (or
    // shown as their key) while the book was read.
    int missingWords() const { return missing_; }

    std::vector<const Circuit*> forCode(QStringView code) const;
    const Circuit* operator[](QStringView key) const;
    std::vector<const Circuit*> find(QStringView query) const;

    // A words entry: the language's, else the English one, else the key.
    QString word(const char* table, const QString& key) const;
    // Whether the language's own table holds the entry (no fallback).
    bool hasWord(const char* table, const QString& key) const;
    QString role(const QString& key) const { return word("roles", key); }
    QString goes(const Circuit& circuit, const CircuitPin& pin) const;
    QString warn() const { return single("warn"); }
    QString after() const { return single("after"); }
    QString colors() const { return single("colors"); }

    CircuitDrawing drawing(const Circuit& circuit) const;
    // The label language of a drawing: "" nothing, "=x" x, "#role" the role's
    // word, "@unit" the unit's word, else the "draw" word.
    QString drawn(const QString& label) const;

private:
    QString single(const char* key) const;
    QString lookup(const char* table, const QString& key, bool count) const;

    QString language_;
    rt::Json words_;
    rt::Json english_;
    std::vector<Circuit> circuits_;
    std::map<QString, CircuitRole> roles_;
    rt::Json layouts_;
    rt::Json symbols_;
    QStringList groups_;
    QStringList always_;
    mutable int missing_ = 0;
};

}  // namespace mer::wiring
