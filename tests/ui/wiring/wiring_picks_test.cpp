// The stack of items opened on the wiring screen carried over to another
// map of the same car (right-hand drive or diesel switched): what the new
// map lacks leaves, ticks stay only on systems whose steps are unchanged.
#include "lib/ui/wiring/wiring_picks.h"

#include <gtest/gtest.h>

namespace wiring_picks_test {

using mer::WiringPick;
using mer::WiringPickKind;
using mer::WiringPicks;
using mer::wiring::WiringMap;

// Sets the id alone and leaves the part's other fields at their defaults, so the tests built on it
// can rest only on ids.
mer::wiring::WiringPart part(const char* id) {
    mer::wiring::WiringPart p;
    p.id = QString::fromLatin1(id);
    return p;
}

// A system whose steps are (part, check) pairs.
mer::wiring::WiringSystem system(const char* id, std::vector<std::pair<const char*, const char*>> steps) {
    mer::wiring::WiringSystem s;
    s.id = QString::fromLatin1(id);
    // Role and label stay empty, so two steps made here can differ only in the part id or the
    // check.
    for (const auto& [p, check] : steps) s.steps.push_back({.part = part(p), .role = {}, .check = QString::fromLatin1(check), .label = {}});
    return s;
}

// The parts and the systems are taken as given: nothing here checks that a step's part is also in
// the part list.
WiringMap map(std::vector<const char*> parts, std::vector<mer::wiring::WiringSystem> systems) {
    WiringMap m;
    for (const char* p : parts) m.parts.push_back(part(p));
    m.systems = std::move(systems);
    return m;
}

TEST(WiringPicks, AnotherMapKeepsWhatItHasAndTheTicksOfUnchangedSteps) {
    const WiringMap old = map({"battery", "alternator", "fuse"},
                              {system("charging", {{"battery", "volts"}, {"alternator", "spin"}}), system("lights", {{"fuse", "look"}})});
    // Differs from the old map in two ways: the fuse is gone from the parts, and the only step of
    // lights changes from fuse/look to battery/other. Charging is identical.
    const WiringMap now = map({"battery", "alternator"},
                              {system("charging", {{"battery", "volts"}, {"alternator", "spin"}}), system("lights", {{"battery", "other"}})});
    WiringPicks picks;
    // The focus names a part the old map has and the new one lacks, so the system must stay while
    // its focus goes.
    picks.openAtStart(WiringPick{.kind = WiringPickKind::system, .id = QStringLiteral("charging"), .focus = QStringLiteral("fuse")});
    picks.push(WiringPick{.kind = WiringPickKind::part, .id = QStringLiteral("fuse")});
    picks.push(WiringPick{.kind = WiringPickKind::system, .id = QStringLiteral("lights"), .focus = QStringLiteral("battery")});
    // One tick on each system, so the unchanged and the changed one can be told apart afterwards.
    picks.toggleTick(QStringLiteral("charging"), 1);
    picks.toggleTick(QStringLiteral("lights"), 0);

    picks.keepOn(&old, now);

    // Three items less the fuse leaves two. The check is fatal because the lines below read the
    // top and pop it.
    ASSERT_EQ(picks.size(), 2) << "the fuse the new map lacks left the stack";
    EXPECT_EQ(picks.top().id, u"lights");
    EXPECT_EQ(picks.top().focus, QStringLiteral("battery")) << "a focus on a part the map has stays";
    EXPECT_FALSE(picks.mayClose()) << "the item opened with the screen is still below";
    picks.pop();
    EXPECT_EQ(picks.top().id, u"charging");
    EXPECT_EQ(picks.top().focus, std::nullopt) << "a focus on a part the map lacks goes";
    EXPECT_TRUE(picks.mayClose());
    EXPECT_TRUE(picks.ticked(QStringLiteral("charging"), 1)) << "the same steps keep their ticks";
    EXPECT_EQ(picks.tickCount(QStringLiteral("lights")), 0u) << "changed steps lose theirs";
}

TEST(WiringPicks, TheItemsOpenedWithTheScreenThatAMapLacksNoLongerHoldBack) {
    const WiringMap old = map({"battery"}, {system("charging", {{"battery", "volts"}})});
    // The battery stays but no system does, so the item the screen opened with has nothing to
    // show.
    const WiringMap now = map({"battery"}, {});
    WiringPicks picks;
    picks.openAtStart(WiringPick{.kind = WiringPickKind::system, .id = QStringLiteral("charging")});
    picks.push(WiringPick{.kind = WiringPickKind::part, .id = QStringLiteral("battery")});
    picks.keepOn(&old, now);
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks.top().id, u"battery");
    EXPECT_TRUE(picks.mayClose()) << "back leaves the screen from the part";
}

}  // namespace wiring_picks_test
