#pragma once
// Tester actions and readings for the controls, painters, pictures and
// semantics beyond the core tester:
//
//   drag(t, find::byType<tk::Slider>(), 60, 0);   t.pump();
//   setSlider(t, find::byKey("volume"), 0.25);
//   chooseDropdown(t, find::byKey("fuel"), "Diesel");
//   pull(t, find::byType<tk::RefreshIndicator>());
//   auto date = track(tk::showDatePicker(ctx, {...})); t.pumpAndSettle(); pickDate(t, QDate(2025, 3, 14));
//   swipe(t, find::byType<tk::PageView>(), -200);
//   const auto& p = painter<RingPainter>(t, find::byKey("ring"));
#include "toolkit/controls/choice.h"
#include "toolkit/controls/layout.h"
#include "toolkit/semantics/semantic_node.h"
#include "toolkit/testing/tester.h"

namespace tk::testing {

namespace find {
// Semantic nodes (and any widget describing itself) whose label, merged for
// merged nodes, is `label`; hidden subtrees are skipped.
Finder bySemantics(const QString& label);
}  // namespace find

// The first element at, inside or around `f`'s match whose widget is a W.
Element* elementOfType(WidgetTester& t, const Finder& f, const std::function<bool(const Widget&)>& is, const QString& what);

// A drag from the centre of the drag area by (dx, dy), in `steps` moves.
void drag(WidgetTester& t, const Finder& f, double dx, double dy, int steps = 4);
// A sideways swipe over a page view (negative: toward the left).
void swipe(WidgetTester& t, const Finder& f, double dx);
// Sets a slider as the user would (kept in range and on a division).
void setSlider(WidgetTester& t, const Finder& f, double value);
// A key press (Qt::Key_Right ...) in the key area at the widget; true when handled.
bool sendKey(WidgetTester& t, const Finder& f, int key);
// Opens the drop-down at the widget, chooses the item labelled `label`, and settles.
void chooseDropdown(WidgetTester& t, const Finder& f, const QString& label);
// Pull to refresh on the indicator at the widget; false when one already runs.
bool pull(WidgetTester& t, const Finder& f);
bool refreshing(WidgetTester& t, const Finder& f);
// In an open date picker: goes to the month of `d`, picks the day and confirms.
void pickDate(WidgetTester& t, const QDate& d);
// Taps the barrier of the top modal route and settles.
void dismissByBarrier(WidgetTester& t);

// The painter of the custom paint at (or inside) the widget.
const CustomPainter& painterAt(WidgetTester& t, const Finder& f, bool foreground = false);
template <typename P>
const P& painter(WidgetTester& t, const Finder& f, bool foreground = false) {
    const CustomPainter& p = painterAt(t, f, foreground);
    const auto* typed = dynamic_cast<const P*>(&p);
    if (!typed) throw TesterError(QStringLiteral("the painter at ") + f.description() + QStringLiteral(" is a ") + typeName(typeid(p)));
    return *typed;
}
QVariantMap paintedParameters(WidgetTester& t, const Finder& f);

// What the node at the widget says to assistive technology.
SemanticsInfo semantics(WidgetTester& t, const Finder& f);

}  // namespace tk::testing
