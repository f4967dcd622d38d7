#pragma once
// What other parts of the program read of a car's wiring map: its placed
// parts, its systems with their ordered test steps, and the groups of what
// several fault codes share (a bus, a fuse, a ground).
#include <QString>
#include <QStringList>
#include <vector>

namespace mer {

// A placed part of the car's wiring map ("battery", ...).
struct WiringPart {
    QString id;
    QString name;
    bool operator==(const WiringPart&) const = default;
};

// One test step: the part it tests and the text of the check.
struct WiringStep {
    WiringPart part;
    QString check;
    bool operator==(const WiringStep&) const = default;
};

struct WiringSystem {
    QString id;
    QString name;
    QStringList codes;  // code patterns the system covers
    std::vector<WiringStep> steps;
    bool operator==(const WiringSystem&) const = default;
};

// What the codes of a scan share: kind "buses" (several buses), "bus" (one
// bus carrying several of the modules), "part" (a main fuse or ground) or
// "watch" (parts to watch).
struct WiringShared {
    QString kind;
    QString bus;  // kind "bus"
    QStringList modules;
    std::vector<WiringPart> parts;  // not empty for kind "part"
    QStringList systems;
    QStringList codes;
    bool operator==(const WiringShared&) const = default;
};

}  // namespace mer
