/*
 * Keeps the opened items in a vector whose last element is the item on top, and in base_ the depth
 * at which back leaves the screen. Serials come from a counter that only grows, so an item opened
 * again gets a new one. Ticks are stored apart from the stack, by system id, and outlive the
 * closing of an item. top, pop, openSystem and toggleFocus need a stack that is not empty.
 */
#include "lib/ui/wiring/wiring_picks.h"

#include <QStringList>
#include <algorithm>

namespace mer {
namespace wiring_picks_detail {

bool has(const wiring::WiringMap& map, const WiringPick& p) {
    switch (p.kind) {
        case WiringPickKind::part: return map.part(p.id) != nullptr;
        case WiringPickKind::system: return map.system(p.id) != nullptr;
        case WiringPickKind::symptom:
            return std::any_of(map.symptoms.begin(), map.symptoms.end(), [&](const wiring::WiringSymptom& s) { return s.id == p.id; });
        case WiringPickKind::module:
            return std::any_of(map.modules.begin(), map.modules.end(), [&](const wiring::WiringModule& m) { return m.id == p.id; });
    }
    return false;
}

// The step signature of a system in a map, none when either is missing.
std::optional<QString> signature(const wiring::WiringMap* map, const QString& system) {
    if (!map) return std::nullopt;
    const wiring::WiringSystem* s = map->system(system);
    if (!s) return std::nullopt;
    QStringList lines;
    // The \x01 stands for an absent label, so a step without a label and one with an empty label
    // give different lines.
    for (const auto& step : s->steps) lines << QStringList{step.part.id, step.label.value_or(QStringLiteral("\x01")), step.check}.join(u'|');
    return lines.join(u'\n');
}

}  // namespace wiring_picks_detail

bool WiringPicks::onTop(const WiringPick& p) const { return !picks_.empty() && picks_.back().kind == p.kind && picks_.back().id == p.id; }

void WiringPicks::openAtStart(WiringPick p) {
    p.serial = ++serial_;
    picks_.push_back(std::move(p));
    // Set to 1 rather than raised by one, which fits a stack that was empty before the call.
    base_ = 1;
}

void WiringPicks::push(WiringPick p) {
    p.serial = ++serial_;
    picks_.push_back(std::move(p));
}

void WiringPicks::pop() {
    picks_.pop_back();
    // Popping the single start item takes base_ from 1 to 0. Left at 1, it would make the next
    // pushed item the bottom, and back would leave the screen from there.
    if (size() < base_) base_ = size();
}

void WiringPicks::clear() {
    picks_.clear();
    base_ = 0;
}

void WiringPicks::openSystem(const QString& system) {
    top().system = system;
    top().focus.reset();
}

void WiringPicks::toggleFocus(const QString& part) {
    auto& f = top().focus;
    if (f && *f == part)
        f.reset();
    else
        f = part;
}

void WiringPicks::toggleTick(const QString& system, int step) {
    auto& set = ticks_[system];
    if (set.count(step))
        set.erase(step);
    else
        set.insert(step);
}

bool WiringPicks::ticked(const QString& system, int step) const {
    const auto it = ticks_.find(system);
    return it != ticks_.end() && it->second.count(step);
}

std::size_t WiringPicks::tickCount(const QString& system) const {
    const auto it = ticks_.find(system);
    return it == ticks_.end() ? 0 : it->second.size();
}

void WiringPicks::keepOn(const wiring::WiringMap* old, const wiring::WiringMap& now) {
    std::vector<WiringPick> kept;
    for (const WiringPick& p : picks_)
        if (wiring_picks_detail::has(now, p)) kept.push_back(p);
    picks_ = std::move(kept);
    if (size() < base_) base_ = size();
    for (auto it = ticks_.begin(); it != ticks_.end();) {
        const auto a = wiring_picks_detail::signature(old, it->first), b = wiring_picks_detail::signature(&now, it->first);
        // Ticks are step numbers, which mean something only while the steps stay the same. A
        // system missing from either map, or no old map at all, gives no signature and loses its
        // ticks.
        if (!a || !b || *a != *b)
            it = ticks_.erase(it);
        else
            ++it;
    }
    for (WiringPick& p : picks_)
        if (p.focus && !now.part(*p.focus)) p.focus.reset();
}

}  // namespace mer
