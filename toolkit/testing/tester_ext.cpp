/*
 * Adds gestures, picker handling and painter checks on top of WidgetTester, working through widget
 * callbacks rather than real input events. Most helpers use at<W>() to get from a finder to the
 * nearest element of the type they need, which is what makes their static_cast to W valid.
 * chooseDropdown(), pickDate() and dismissByBarrier() settle the tree themselves, and drag() pumps
 * after each move; after the other actions the caller has to pump.
 */
#include "toolkit/testing/tester_ext.h"

#include "toolkit/controls/input.h"
#include "toolkit/controls/pickers.h"

namespace tk::testing {

// Elements hidden from semantics never match. A SemanticNode is compared by the label
// semanticsOf() works out for it, any other widget by its own description alone.
Finder find::bySemantics(const QString& label) {
    return Finder(QStringLiteral("semantics \"%1\"").arg(label), [label](const Element& e) {
        if (semanticsHidden(e)) return false;
        if (dynamic_cast<const SemanticNode*>(&e.widget())) return semanticsOf(e).label == label;
        SemanticsData d;
        e.widget().describe(d);
        return d.label == label;
    });
}

// Prefers the match itself, then the first fit below it in pre-order, then the closest ancestor.
// It throws instead of returning null, so callers use the result unchecked.
Element* elementOfType(WidgetTester& t, const Finder& f, const std::function<bool(const Widget&)>& is, const QString& what) {
    Element* start = &t.first(f);
    if (is(start->widget())) return start;
    Element* found = nullptr;
    std::function<void(Element*)> walk = [&](Element* e) {
        if (found) return;
        if (is(e->widget())) {
            found = e;
            return;
        }
        e->visitChildren([&](Element* c) {
            if (const auto* o = dynamic_cast<const Offstage*>(&e->widget()); o && o->offstage) return;
            walk(c);
        });
    };
    start->visitChildren([&](Element* c) { walk(c); });
    if (found) return found;
    for (Element* p = start->parent(); p; p = p->parent())
        if (is(p->widget())) return p;
    throw TesterError(QStringLiteral("no %1 at ").arg(what) + f.description());
}

namespace {
// The dynamic_cast accepts classes derived from W too, unlike find::byType(), which wants the
// exact type.
template <typename W>
Element* at(WidgetTester& t, const Finder& f, const QString& what) {
    return elementOfType(t, f, [](const Widget& w) { return dynamic_cast<const W*>(&w) != nullptr; }, what);
}
}  // namespace

void drag(WidgetTester& t, const Finder& f, double dx, double dy, int steps) {
    Element* e = at<DragDetector>(t, f, QStringLiteral("drag area"));
    const auto args = static_cast<const DragDetector&>(e->widget()).args;  // a copy: callbacks may rebuild
    // Keeps the divisions below from dividing by zero.
    steps = std::max(1, steps);
    // The drag starts in the middle of the assumed area. With width 200, dx 100 and 4 steps, x
    // starts at 100 and goes 125, 150, 175, 200, with d.dx at 25 each time.
    DragDetails d{args.assumedWidth / 2, args.assumedHeight / 2, 0, 0, args.assumedWidth, args.assumedHeight};
    if (args.onStart) args.onStart(d);
    for (int i = 0; i < steps; ++i) {
        d.dx = dx / steps;
        d.dy = dy / steps;
        d.x += d.dx;
        d.y += d.dy;
        // Each move reaches the area's current callbacks, as the renderer's would.
        if (e->mounted()) {
            const auto& now = static_cast<const DragDetector&>(e->widget()).args;
            if (now.onUpdate) now.onUpdate(d);
        }
        t.pump();
    }
    // The end reports the final position with no movement. The element is checked again because
    // the last pump may have removed it.
    d.dx = d.dy = 0;
    if (e->mounted()) {
        const auto& now = static_cast<const DragDetector&>(e->widget()).args;
        if (now.onEnd) now.onEnd(d);
    }
}

void swipe(WidgetTester& t, const Finder& f, double dx) {
    // Called only for its error when there is no page view; drag() does its own search from the
    // same finder.
    Element* e = at<PageView>(t, f, QStringLiteral("page view"));
    (void)e;
    drag(t, f, dx, 0);
}

void setSlider(WidgetTester& t, const Finder& f, double value) {
    Element* e = at<Slider>(t, f, QStringLiteral("slider"));
    // A copy, because onChanged may rebuild the slider while onChangeEnd is still to be called.
    const Slider s = static_cast<const Slider&>(e->widget());
    if (!s.args.onChanged) throw TesterError(QStringLiteral("the slider at %1 is disabled").arg(f.description()));
    const double v = s.snap(value);
    // A value that snaps to the present one reports no change, but the end of the gesture is
    // reported either way.
    if (v != s.args.value) s.args.onChanged(v);
    if (s.args.onChangeEnd) s.args.onChangeEnd(v);
}

// Hands the key straight to the handler's callback, past the focus manager that
// WidgetTester::sendKey() uses. False when there is no callback or it did not use the key.
bool sendKey(WidgetTester& t, const Finder& f, int key) {
    Element* e = at<KeyHandler>(t, f, QStringLiteral("key area"));
    const auto onKey = static_cast<const KeyHandler&>(e->widget()).args.onKey;
    return onKey && onKey(key);
}

void chooseDropdown(WidgetTester& t, const Finder& f, const QString& label) {
    Element* e = at<RawDropdown>(t, f, QStringLiteral("drop-down"));
    const auto labels = static_cast<const RawDropdown&>(e->widget()).args.labels;
    // The position gives the item's key: the third label is "dropdown-item-2". Of equal labels the
    // first is taken. An unknown label throws before the menu is opened.
    const int i = labels.indexOf(label);
    if (i < 0) throw TesterError(QStringLiteral("the drop-down at %1 has no item \"%2\"").arg(f.description(), label));
    t.tap(f);
    // The item can be found only once the menu is built, hence a settle between the two taps.
    t.pumpAndSettle();
    t.tap(find::byKey(QStringLiteral("dropdown-item-%1").arg(i)));
    t.pumpAndSettle();
}

// Starts the refresh through the state, without a drag, and passes on what refresh() returns.
bool pull(WidgetTester& t, const Finder& f) {
    Element* e = at<RefreshIndicator>(t, f, QStringLiteral("refresh indicator"));
    auto* s = dynamic_cast<RefreshIndicatorState*>(static_cast<StatefulElement*>(e)->state());
    return s && s->refresh();
}

bool refreshing(WidgetTester& t, const Finder& f) {
    Element* e = at<RefreshIndicator>(t, f, QStringLiteral("refresh indicator"));
    auto* s = dynamic_cast<RefreshIndicatorState*>(static_cast<StatefulElement*>(e)->state());
    return s && s->refreshing();
}

void pickDate(WidgetTester& t, const QDate& d) {
    const Finder day = find::byKey(QStringLiteral("day-") + d.toString(Qt::ISODate));
    // Pages until the day is shown, at most 1200 times; if it never appears, the tap after the
    // loop throws.
    for (int guard = 0; guard < 1200 && !t.exists(day); ++guard) {
        // Which way: compare with a day shown now.
        QDate shown;
        // The last day key in tree order remains in `shown`; mid(4) cuts off "day-" and leaves the
        // ISO date. With no such key, `shown` stays invalid.
        for (Element* e : t.all(find::byWidget([](const Widget& w) { return w.key().value().startsWith(QStringLiteral("day-")); })))
            shown = QDate::fromString(e->widget().key().value().mid(4), Qt::ISODate);
        if (!shown.isValid()) throw TesterError(QStringLiteral("no date picker is open"));
        t.tap(find::byKey(d < shown ? QStringLiteral("picker-prev") : QStringLiteral("picker-next")));
        t.pump();
    }
    t.tap(day);
    t.pump();
    t.tap(find::byKey(QStringLiteral("picker-ok")));
    t.pumpAndSettle();
}

void dismissByBarrier(WidgetTester& t) {
    t.tapBarrier();
    t.pumpAndSettle();
}

// The reference points to the painter the widget holds, so read it before a pump that could
// replace the widget.
const CustomPainter& painterAt(WidgetTester& t, const Finder& f, bool foreground) {
    Element* e = at<CustomPaint>(t, f, QStringLiteral("custom paint"));
    const auto& a = static_cast<const CustomPaint&>(e->widget()).args;
    const PainterPtr& p = foreground ? a.foregroundPainter : a.painter;
    if (!p) throw TesterError(QStringLiteral("the custom paint at %1 has no painter").arg(f.description()));
    return *p;
}

QVariantMap paintedParameters(WidgetTester& t, const Finder& f) { return painterAt(t, f).parameters(); }

SemanticsInfo semantics(WidgetTester& t, const Finder& f) { return semanticsOf(t.first(f)); }

}  // namespace tk::testing
