/*
 * Finders are filtered walks over the element tree, and the tester drives one Binding on a fake
 * clock. A Finder keeps a predicate and optional limits, and searches afresh at each evaluate(),
 * so the elements it returns belong to the tree as it stands then. Actions take the first match,
 * look near it for an element that can handle the action, and call into the widget or its
 * controller directly. Taps and text entry first check that no route covers the target. No action
 * draws, so its effect shows after a pump. Build errors gather in a list through the binding's
 * callback and are thrown once the frame is drawn.
 */
#include "toolkit/testing/tester.h"
#include "runtime/resume_count.h"
#include "runtime/worker.h"
#include "toolkit/fill_icon.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <functional>
#include <unordered_set>

namespace tk::testing {

namespace tester_impl {

// Tells whether `e` keeps this child from view; widgets other than these two hide nothing.
// Offstage gives one answer for all its children.
bool hidesChildren(const Element& e, const Element* child) {
    const Widget& w = e.widget();
    if (const auto* o = dynamic_cast<const Offstage*>(&w)) return o->offstage;
    if (const auto* s = dynamic_cast<const IndexedStack*>(&w)) {
        // The child's position is counted in visiting order. With index 1, the second child gets
        // shown = 1 and is visible, while the first gets 0 and counts as hidden. A child that is
        // not found keeps -1.
        int i = 0, shown = -1;
        e.visitChildren([&](Element* c) {
            if (c == child) shown = i;
            ++i;
        });
        return shown != s->args.index;
    }
    return false;
}

// Pre-order: a parent reaches fn before its children, and finders and firstState() rely on this
// order for what "first" means. Hiding is judged only on the way down from `e`, so a walk that
// starts inside a hidden part still visits it. The walk cannot be cut short; a caller that has its
// answer must ignore the later calls.
void walk(Element* e, bool skipOffstage, const std::function<void(Element*)>& fn) {
    if (!e) return;
    fn(e);
    e->visitChildren([&](Element* c) {
        if (skipOffstage && hidesChildren(*e, c)) return;
        walk(c, skipOffstage, fn);
    });
}

// Asks only the element's own widget; nothing is merged in from its children.
SemanticsData describe(const Element& e) {
    SemanticsData s;
    e.widget().describe(s);
    return s;
}

// The first element at or below `e` (pre-order, shown parts only) for which fn is true.
Element* firstBelow(Element* e, const std::function<bool(Element*)>& fn) {
    Element* found = nullptr;
    // A std::function, since the lambda has to call itself by name.
    std::function<void(Element*)> go = [&](Element* x) {
        if (found) return;
        if (fn(x)) {
            found = x;
            return;
        }
        x->visitChildren([&](Element* c) {
            // visitChildren offers no early exit, so `found` is tested again for each sibling to
            // keep the first match.
            if (!found && !hidesChildren(*x, c)) go(c);
        });
    };
    go(e);
    return found;
}

// Searches hidden parts too, and returns the outermost S in pre-order, or null when there is none
// or the root is null.
template <typename S>
S* firstState(Element* root) {
    S* found = nullptr;
    walk(root, false, [&](Element* e) {
        if (found) return;
        if (auto* se = dynamic_cast<StatefulElement*>(e))
            if (auto* s = dynamic_cast<S*>(se->state())) found = s;
    });
    return found;
}

}  // namespace tester_impl

// ---------------------------------------------------------------- finders

std::vector<Element*> Finder::evaluate(Element* root) const {
    std::vector<Element*> out;
    if (!root) return out;
    // The two limits are finders of their own, evaluated from the same root with their own index
    // and offstage setting before the main walk begins.
    std::unordered_set<const Element*> within, above;
    if (within_)
        for (Element* e : within_->evaluate(root)) within.insert(e);
    // Collects the strict ancestors of each element found, so an element is not above itself. The
    // main walk then needs just one lookup per candidate.
    if (above_)
        for (Element* e : above_->evaluate(root))
            for (Element* p = e->parent(); p; p = p->parent()) above.insert(p);
    tester_impl::walk(root, skipOffstage_, [&](Element* e) {
        if (!pred_(*e)) return;
        if (within_) {
            bool ok = false;
            // Starts at the parent: an element matched by `within_` does not count as lying below
            // itself.
            for (Element* p = e->parent(); p && !ok; p = p->parent()) ok = within.count(p) > 0;
            if (!ok) return;
        }
        if (above_ && !above.count(e)) return;
        out.push_back(e);
    });
    // The index is applied last, to what the predicate and both limits let through. Negative
    // values count from the end: with 3 matches, -1 becomes 2 and picks the last, while -4 becomes
    // -1 and gives an empty result, not an error.
    if (index_) {
        const int n = int(out.size());
        const int i = *index_ < 0 ? n + *index_ : *index_;
        if (i < 0 || i >= n) return {};
        return {out[std::size_t(i)]};
    }
    return out;
}

// The copy keeps the predicate, index and offstage setting of `matching`. Because the index is
// applied after the limit, a `matching` made with first() yields the first match below `of`, not
// the first in the whole tree.
Finder descendantOf(const Finder& of, const Finder& matching) {
    Finder f = matching;
    f.within_ = std::make_shared<Finder>(of);
    f.desc_ = matching.desc_ + QStringLiteral(" below ") + of.desc_;
    return f;
}

// Mirrors descendantOf(): the index of `matching` counts among the ancestors in pre-order, so 0 is
// the outermost one and -1 comes last in the walk.
Finder ancestorOf(const Finder& of, const Finder& matching) {
    Finder f = matching;
    f.above_ = std::make_shared<Finder>(of);
    f.desc_ = matching.desc_ + QStringLiteral(" above ") + of.desc_;
    return f;
}

Finder find::byKey(const QString& key) {
    // An empty key matches nothing; without that test, each widget with an empty key value would
    // be found.
    return Finder(QStringLiteral("key \"%1\"").arg(key), [key](const Element& e) { return e.widget().key().value() == key && !key.isEmpty(); });
}

// A text field is compared by what its controller holds, so one without a controller never
// matches.
Finder find::text(const QString& text) {
    return Finder(QStringLiteral("text \"%1\"").arg(text), [text](const Element& e) {
        if (const auto* t = dynamic_cast<const Text*>(&e.widget())) return t->data == text;
        if (const auto* f = dynamic_cast<const EditableText*>(&e.widget())) return f->args.controller && f->args.controller->text() == text;
        return false;
    });
}

// Looks at Text widgets only; unlike text(), it does not see what a field contains.
Finder find::textContaining(const QString& part) {
    return Finder(QStringLiteral("text containing \"%1\"").arg(part), [part](const Element& e) {
        if (const auto* t = dynamic_cast<const Text*>(&e.widget())) return t->data.contains(part);
        return false;
    });
}

Finder find::byIcon(char32_t codePoint) {
    // toUpper() covers the whole description, so code point 0x2b reads "ICON U+002B" in error
    // messages.
    return Finder(QStringLiteral("icon U+%1").arg(uint(codePoint), 4, 16, QLatin1Char('0')).toUpper(),
                  [codePoint](const Element& e) {
                      if (const auto* i = dynamic_cast<const Icon*>(&e.widget())) return i->icon.codePoint == codePoint;
                      // A filled box with a glyph shows its icon too.
                      const auto* f = dynamic_cast<const FillIcon*>(&e.widget());
                      return f && f->args.icon.codePoint == codePoint;
                  });
}

Finder find::byTooltip(const QString& message) {
    return Finder(QStringLiteral("tooltip \"%1\"").arg(message),
                  [message](const Element& e) { return tester_impl::describe(e).tooltip == message; });
}

Finder find::bySemanticsLabel(const QString& label) {
    return Finder(QStringLiteral("semantics label \"%1\"").arg(label),
                  [label](const Element& e) { return tester_impl::describe(e).label == label; });
}

Finder find::byWidget(std::function<bool(const Widget&)> pred, const QString& description) {
    return Finder(description, [pred = std::move(pred)](const Element& e) { return pred(e.widget()); });
}

// ----------------------------------------------------------------- tester

WidgetTester::WidgetTester(TesterOptions options) : options_(std::move(options)) {
    // The binding works on clock_, which is declared before it and therefore outlives it.
    binding_ = std::make_unique<Binding>(clock_);
    binding_->setWindow(options_.media);
    // The callback holds `this`, which stays valid because the tester can be neither copied nor
    // moved. Errors are only noted here; checkBuildErrors() throws after the frame.
    binding_->onBuildError = [this](const BuildError& e) { buildErrors_.push_back(e); };
}

// Both steps run in the body, while the members still exist, so code resumed by the clock can
// still reach the tester's binding.
WidgetTester::~WidgetTester() {
    binding_->teardown();
    // Whoever still waits on a route of the torn-down tree is resumed now.
    clock_.advance(rt::Micros{0});
}

// Throws for the first error only and drops the others, so the next pump does not fail again for
// the same frame. With failOnBuildError off, the list grows until takeBuildErrors() empties it.
void WidgetTester::checkBuildErrors() {
    if (!options_.failOnBuildError || buildErrors_.empty()) return;
    // Copied, since clear() destroys the element that front() refers to.
    const BuildError e = buildErrors_.front();
    buildErrors_.clear();
    throw TesterError(e.widget + QStringLiteral(" failed to build: ") + e.message);
}

std::vector<BuildError> WidgetTester::takeBuildErrors() { return std::exchange(buildErrors_, {}); }

bool WidgetTester::sendKey(QKeyCombination key) { return binding_->focusManager().handleKey(key); }

FocusNode* WidgetTester::focusedNode() const { return binding_->focusManager().primary(); }

// Options are read at each call, so changes made through options() count from the next
// pumpWidget(). A forced direction wraps only the home widget; the app frame stays outside it.
void WidgetTester::pumpWidget(WidgetPtr home) {
    if (options_.textDirection) home = Directionality({.textDirection = *options_.textDirection, .child = home});
    binding_->setWindow(options_.media);
    pumpBare(App({.home = std::move(home),
                  .theme = options_.theme,
                  .darkTheme = options_.darkTheme,
                  .themeMode = options_.themeMode,
                  .locale = options_.locale,
                  .supportedLocales = options_.supportedLocales,
                  .localizationsDelegates = options_.delegates,
                  .assets = options_.assets}));
}

// Draws without moving the clock: timers already due wait for the next pump().
void WidgetTester::pumpBare(WidgetPtr root) {
    binding_->setRoot(std::move(root));
    binding_->drawFrame();
    checkBuildErrors();
}

// The clock moves before the frame is drawn, so whatever its timers change is visible in this same
// frame. A negative duration counts as zero.
void WidgetTester::pump(rt::Micros d) {
    // Also fires what is due now (awaiting code resumed from the event loop).
    clock_.advance(d.count() > 0 ? d : rt::Micros{0});
    binding_->drawFrame();
    checkBuildErrors();
}

namespace {
// Whether answers of jobs on worker threads came and were delivered (after
// waiting for the jobs still running on the shared pool), for the next pump
// to show. Counted by deliveries: a delivered answer can start the next job,
// whose answer may be waiting again before this one is counted.
bool workersAnswered() {
    QThreadPool* pool = QThreadPool::globalInstance();
    // Waits in real time, at most 10 seconds, so a job that never ends cannot hang the test here.
    if (pool->activeThreadCount() > 0) pool->waitForDone(10000);
    if (rt::worker_detail::resumesWaiting() == 0) return false;
    const std::uint64_t before = rt::worker_detail::resumesDelivered();
    // Delivers the waiting answers on this thread, without running a full event loop.
    QCoreApplication::sendPostedEvents();
    return rt::worker_detail::resumesDelivered() > before;
}
}  // namespace

// The first pump leaves the time alone and each later one moves it by `step`. Timers that lie in
// the future do not keep the loop going; only those due by now do. The worker check stands last in
// the condition because it may block, and is reached only when nothing else asks for a frame.
int WidgetTester::pumpAndSettle(rt::Micros step, int maxPumps) {
    int n = 0;
    do {
        pump(n == 0 ? rt::Micros{0} : step);
        ++n;
        // With the defaults, the 501st pump throws, after 500 steps of 100 ms, or 50 seconds of
        // fake time. An endless animation ends up here.
        if (n > maxPumps) throw TesterError(QStringLiteral("pumpAndSettle: frames still asked for after %1 pumps").arg(maxPumps));
    } while (binding_->frameScheduled() || binding_->owner().hasDirty() ||
             (clock_.nextDue() && *clock_.nextDue() <= clock_.now()) || workersAnswered());
    return n;
}

std::vector<Element*> WidgetTester::all(const Finder& f) const { return f.evaluate(root()); }

Element& WidgetTester::one(const Finder& f) const {
    auto found = all(f);
    if (found.empty()) throw TesterError(QStringLiteral("found nothing: ") + f.description());
    if (found.size() > 1) throw TesterError(QStringLiteral("found %1, expected one: ").arg(found.size()) + f.description());
    return *found.front();
}

// Further matches are ignored, where one() would throw.
Element& WidgetTester::first(const Finder& f) const {
    auto found = all(f);
    if (found.empty()) throw TesterError(QStringLiteral("found nothing: ") + f.description());
    return *found.front();
}

// Tries the element itself, then the parts shown below it, then its ancestors from the inside out.
// Null when none fits.
Element* WidgetTester::tapTarget(Element* e, bool longPress) const {
    auto wants = [longPress](Element* x) {
        const TapTarget t = x->widget().tapTarget();
        // A Tooltip reacts to a long press without an onLongPress of its own, so it has to be
        // accepted by type.
        if (longPress) return bool(t.onLongPress) || dynamic_cast<const Tooltip*>(&x->widget()) != nullptr;
        // isTarget decides, not onTap: a control with no callback still takes the tap, which then
        // does nothing instead of reaching the control around it.
        return t.isTarget;
    };
    if (wants(e)) return e;
    if (Element* d = tester_impl::firstBelow(e, wants)) return d;
    for (Element* p = e->parent(); p; p = p->parent())
        if (wants(p)) return p;
    return nullptr;
}

void WidgetTester::checkNotCovered(Element* target, const Finder& f) const {
    // Walk out through the routes the element sits in: each must be on top.
    const Element* e = target;
    // One round per nested navigator. Take a page in an inner navigator with a dialog on the outer
    // one: the inner route is current, so the first round passes; the second finds the outer page
    // under the dialog and throws.
    while (e) {
        Route* r = ModalRoute::read(*e);
        // Outside any route, nothing further can cover the element.
        if (!r) return;
        if (!r->isCurrent())
            throw TesterError(f.description() + QStringLiteral(" lies under the route \"%1\" and cannot be reached")
                                                    .arg(r->navigator() && r->navigator()->top() ? r->navigator()->top()->name() : QString()));
        NavigatorState* nav = r->navigator();
        if (!nav || !nav->mounted()) return;
        // Goes on from above the navigator, so that the next read finds the route enclosing it
        // rather than the same one again.
        e = detail::elementOf(nav->context()).parent();
    }
}

void WidgetTester::tap(const Finder& f) {
    Element* e = &first(f);
    Element* t = tapTarget(e, false);
    if (!t) throw TesterError(QStringLiteral("nothing to tap at ") + f.description());
    checkNotCovered(t, f);
    // A local copy, so the callback stays alive while it runs even if it replaces the widget it
    // came from.
    const TapTarget tt = t->widget().tapTarget();
    if (tt.onTap) tt.onTap();
}

void WidgetTester::longPress(const Finder& f) {
    Element* e = &first(f);
    Element* t = tapTarget(e, true);
    if (!t) throw TesterError(QStringLiteral("nothing to long-press at ") + f.description());
    checkNotCovered(t, f);
    // A Tooltip target shows its message, and no onLongPress is looked up.
    if (dynamic_cast<const Tooltip*>(&t->widget())) {
        Tooltip::show(*t);
        return;
    }
    const TapTarget tt = t->widget().tapTarget();
    if (tt.onLongPress) tt.onLongPress();
}

namespace tester_impl {
// Looks at the element and below it, never around it: a finder for a label inside a field does not
// lead to the field.
Element* editableAt(Element* e) {
    return firstBelow(e, [](Element* x) { return dynamic_cast<const EditableText*>(&x->widget()) != nullptr; });
}
}  // namespace tester_impl

void WidgetTester::enterText(const Finder& f, const QString& text) {
    Element* e = tester_impl::editableAt(&first(f));
    if (!e) throw TesterError(QStringLiteral("no text field at ") + f.description());
    checkNotCovered(e, f);
    const auto& w = static_cast<const EditableText&>(e->widget());
    if (w.args.focusNode && w.args.enabled) w.args.focusNode->requestFocus();
    // Replaces the whole content and puts the caret at the end: "abc" gives a collapsed selection
    // at 3. Going through userEdited() makes it the user's edit instead of a plain controller
    // change.
    w.userEdited(*e, {text, TextSelection::collapsed(int(text.size()))});
}

// Submits what the field holds at this moment, so enterText() has to come first.
void WidgetTester::submit(const Finder& f) {
    Element* e = tester_impl::editableAt(&first(f));
    if (!e) throw TesterError(QStringLiteral("no text field at ") + f.description());
    static_cast<const EditableText&>(e->widget()).submitted();
}

bool WidgetTester::back() { return navigator().maybePop(); }

void WidgetTester::tapBarrier() {
    Element* barrier = nullptr;
    // Stacked dialogs each have a barrier, but only one whose route is current qualifies. If
    // several do, as with nested navigators, the last in pre-order wins.
    tester_impl::walk(root(), true, [&](Element* e) {
        if (dynamic_cast<const ModalBarrier*>(&e->widget())) {
            Route* r = ModalRoute::read(*e);
            if (r && r->isCurrent()) barrier = e;
        }
    });
    if (!barrier) throw TesterError(QStringLiteral("no modal barrier on top"));
    const TapTarget t = barrier->widget().tapTarget();
    // A barrier without onTap swallows the tap: no error, and nothing closes.
    if (t.onTap) t.onTap();
}

void WidgetTester::scroll(const Finder& f, double delta) {
    Element* e = &first(f);
    auto isScrollable = [](Element* x) {
        return dynamic_cast<const ScrollViewport*>(&x->widget()) || dynamic_cast<const LazyListViewport*>(&x->widget());
    };
    // Same order as tapTarget(): itself, then below, then the loop over ancestors, which runs only
    // while `s` is null.
    Element* s = isScrollable(e) ? e : tester_impl::firstBelow(e, isScrollable);
    for (Element* p = e->parent(); !s && p; p = p->parent())
        if (isScrollable(p)) s = p;
    if (!s) throw TesterError(QStringLiteral("nothing scrolls at ") + f.description());
    std::shared_ptr<ScrollController> c;
    if (const auto* v = dynamic_cast<const ScrollViewport*>(&s->widget())) c = v->args.controller;
    if (const auto* l = dynamic_cast<const LazyListViewport*>(&s->widget())) c = l->args.controller;
    // Relative to the present offset: at 120, a delta of 50 asks for 170, and a negative delta
    // scrolls back. A viewport without a controller is left as it is.
    if (c) c->jumpTo(c->offset() + delta);
}

// An editable at or below the match goes before any Text there, so a field reports its content
// rather than its label. Without a controller it reads as empty.
QString WidgetTester::text(const Finder& f) const {
    Element* e = &first(f);
    if (Element* ed = tester_impl::editableAt(e)) {
        const auto& w = static_cast<const EditableText&>(ed->widget());
        return w.args.controller ? w.args.controller->text() : QString();
    }
    Element* t = tester_impl::firstBelow(e, [](Element* x) { return dynamic_cast<const Text*>(&x->widget()) != nullptr; });
    if (!t) throw TesterError(QStringLiteral("no text at ") + f.description());
    return static_cast<const Text&>(t->widget()).data;
}

// Throws when nothing reports an enabled state, whereas selected(), value() and errorText() return
// nullopt for a missing answer.
bool WidgetTester::enabled(const Finder& f) const {
    Element* x = tester_impl::firstBelow(&first(f), [](Element* e) { return tester_impl::describe(*e).enabled.has_value(); });
    if (!x) throw TesterError(QStringLiteral("nothing that can be enabled at ") + f.description());
    return *tester_impl::describe(*x).enabled;
}

std::optional<bool> WidgetTester::selected(const Finder& f) const {
    Element* x = tester_impl::firstBelow(&first(f), [](Element* e) { return tester_impl::describe(*e).selected.has_value(); });
    if (!x) return std::nullopt;
    return tester_impl::describe(*x).selected;
}

std::optional<double> WidgetTester::value(const Finder& f) const {
    Element* x = tester_impl::firstBelow(&first(f), [](Element* e) {
        const auto s = tester_impl::describe(*e);
        return s.numeric.has_value() || s.selected.has_value();
    });
    if (!x) return std::nullopt;
    const auto s = tester_impl::describe(*x);
    // A number goes before a selected state; otherwise selected reads as 1.0 and unselected as
    // 0.0. The search accepted only elements with one of the two, so `selected` is set here.
    if (s.numeric) return s.numeric;
    return *s.selected ? 1.0 : 0.0;
}

std::optional<QString> WidgetTester::errorText(const Finder& f) const {
    Element* x = tester_impl::firstBelow(&first(f), [](Element* e) { return tester_impl::describe(*e).errorText.has_value(); });
    if (!x) return std::nullopt;
    return tester_impl::describe(*x).errorText;
}

// Throws without a field, but the pointer returned may be null when the field has no controller.
std::shared_ptr<TextEditingController> WidgetTester::controller(const Finder& f) const {
    Element* ed = tester_impl::editableAt(&first(f));
    if (!ed) throw TesterError(QStringLiteral("no text field at ") + f.description());
    return static_cast<const EditableText&>(ed->widget()).args.controller;
}

Insets WidgetTester::resolvedPadding(const Finder& f) const {
    Element* p = tester_impl::firstBelow(&first(f), [](Element* e) { return dynamic_cast<const Padding*>(&e->widget()) != nullptr; });
    if (!p) throw TesterError(QStringLiteral("no padding at ") + f.description());
    return static_cast<const Padding&>(p->widget()).resolvedPadding(*p);
}

// Falls back to left-to-right when no Directionality is in reach.
TextDirection WidgetTester::directionAt(const Finder& f) const {
    const auto* d = first(f).read<Directionality>();
    return d ? d->textDirection : TextDirection::ltr;
}

// An empty string can also mean a snack bar without a Text; snackShown() tells the two apart.
QString WidgetTester::snackText() const {
    auto snacks = find::byType<SnackBar>().evaluate(root());
    if (snacks.empty()) return {};
    Element* t = tester_impl::firstBelow(snacks.front(), [](Element* x) { return dynamic_cast<const Text*>(&x->widget()) != nullptr; });
    return t ? static_cast<const Text&>(t->widget()).data : QString();
}

bool WidgetTester::snackShown() const { return !find::byType<SnackBar>().evaluate(root()).empty(); }

// The outermost navigator in the tree, even when it is hidden. back() and routes() go through it
// and so throw when there is none.
NavigatorState& WidgetTester::navigator() const {
    auto* n = tester_impl::firstState<NavigatorState>(root());
    if (!n) throw TesterError(QStringLiteral("no navigator in the tree"));
    return *n;
}

QStringList WidgetTester::routes() const { return navigator().routeNames(); }

QString WidgetTester::dumpTree() const {
    QString out;
    // Hidden children are printed as well, which helps when a finder misses something that is in
    // the tree. Two spaces mark each level, so an element at depth 2 starts after four.
    std::function<void(Element*, int)> go = [&](Element* e, int depth) {
        out += QString(depth * 2, QLatin1Char(' ')) + e->widget().typeName();
        if (!e->widget().key().isNull()) out += QStringLiteral(" key=") + e->widget().key().value();
        if (const auto* t = dynamic_cast<const Text*>(&e->widget())) out += QStringLiteral(" \"") + t->data + u'"';
        out += u'\n';
        e->visitChildren([&](Element* c) { go(c, depth + 1); });
    };
    if (root()) go(root(), 0);
    return out;
}

}  // namespace tk::testing
