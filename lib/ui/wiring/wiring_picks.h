#pragma once
// The items opened on the wiring screen, one above the other: a part, a
// system with its test steps, a symptom or a computer, each with what the
// user did on it (the step their eye is on, the steps ticked off, how far
// its page was scrolled). Back steps down the stack; the items opened with
// the screen are its bottom, below which back leaves the screen.
#include "lib/core/wiring/wiring_book.h"

#include <QString>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace mer {

enum class WiringPickKind { part, system, symptom, module };

struct WiringPick {
    WiringPickKind kind = WiringPickKind::part;
    QString id;
    std::optional<QString> system;  // symptom: its open system
    std::optional<QString> code;    // module: the code it was opened for
    std::optional<QString> focus;   // the part of a step the eye is on
    double offset = 0;              // how far its page was scrolled when another opened above it
    int serial = 0;                 // a number of its own, for each opening
};

class WiringPicks {
public:
    bool empty() const { return picks_.empty(); }
    int size() const { return int(picks_.size()); }
    const WiringPick& top() const { return picks_.back(); }
    WiringPick& top() { return picks_.back(); }
    // Whether `p` is the item on top (the same kind and id).
    bool onTop(const WiringPick& p) const;
    // Whether back leaves the screen.
    bool mayClose() const { return size() <= base_; }

    // Opens an item with the screen, below which back leaves it.
    void openAtStart(WiringPick p);
    // Opens an item on top, with a serial of its own.
    void push(WiringPick p);
    void pop();
    void clear();

    // The symptom on top shows `system`; its focus goes.
    void openSystem(const QString& system);
    // The eye goes onto the part of a step, or off it when it was on it.
    void toggleFocus(const QString& part);

    // The ticked-off steps of a system.
    void toggleTick(const QString& system, int step);
    bool ticked(const QString& system, int step) const;
    std::size_t tickCount(const QString& system) const;

    // Carries the stack over to a new map of the car: items the map lacks
    // leave it, ticks of systems whose steps changed go, and so does a focus
    // on a part the map lacks.
    void keepOn(const wiring::WiringMap* old, const wiring::WiringMap& now);

private:
    std::vector<WiringPick> picks_;
    int base_ = 0;  // how many items were opened with the screen
    int serial_ = 0;
    std::map<QString, std::set<int>> ticks_;  // by system
};

}  // namespace mer
