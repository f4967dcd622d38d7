#pragma once
// The headless widget tester: mounts a widget in an app-like frame on a fake
// clock, pumps frames, finds widgets, taps and types, and reads what is shown.
//
//   tk::testing::WidgetTester t;
//   t.pumpWidget(SettingsTab{});
//   t.tap(find::byKey("lang-ar"));
//   t.pump();
//   EXPECT_TRUE(t.selected(find::byKey("lang-ar")).value());
#include "runtime/clock.h"
#include "toolkit/tk.h"

#include <stdexcept>

namespace tk::testing {

// A finder found nothing, or an action could not be done.
class TesterError : public std::runtime_error {
public:
    explicit TesterError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// Describes which elements to find; evaluated against the current tree.
class Finder {
public:
    using Pred = std::function<bool(const Element&)>;
    Finder(QString description, Pred pred) : desc_(std::move(description)), pred_(std::move(pred)) {}

    Finder first() const { return withIndex(0); }
    Finder last() const { return withIndex(-1); }
    Finder at(int i) const { return withIndex(i); }
    // Also finds widgets that are not shown (covered pages, offstage parts).
    Finder includingOffstage() const {
        Finder f = *this;
        f.skipOffstage_ = false;
        return f;
    }
    const QString& description() const { return desc_; }
    std::vector<Element*> evaluate(Element* root) const;

private:
    friend Finder descendantOf(const Finder&, const Finder&);
    friend Finder ancestorOf(const Finder&, const Finder&);
    Finder withIndex(int i) const {
        Finder f = *this;
        f.index_ = i;
        f.desc_ += QStringLiteral(" [%1]").arg(i);
        return f;
    }
    QString desc_;
    Pred pred_;
    std::optional<int> index_;
    bool skipOffstage_ = true;
    std::shared_ptr<Finder> within_;  // matches must lie below one of these
    std::shared_ptr<Finder> above_;  // matches must lie above one of these
};

// `matching` elements that lie below an element found by `of`.
Finder descendantOf(const Finder& of, const Finder& matching);
// `matching` elements that lie above an element found by `of`.
Finder ancestorOf(const Finder& of, const Finder& matching);

namespace find {
Finder byKey(const QString& key);
// Text widgets (and text fields) showing exactly `text`.
Finder text(const QString& text);
Finder textContaining(const QString& part);
Finder byIcon(char32_t codePoint);
Finder byTooltip(const QString& message);
Finder bySemanticsLabel(const QString& label);
Finder byWidget(std::function<bool(const Widget&)> pred, const QString& description = QStringLiteral("widget predicate"));
template <typename W>
Finder byType() {
    return Finder(QStringLiteral("type ") + typeName(typeid(W)),
                  [](const Element& e) {
                      const Widget& w = e.widget();
                      return typeid(w) == typeid(W);
                  });
}
inline Finder descendant(const Finder& of, const Finder& matching) { return descendantOf(of, matching); }
inline Finder ancestor(const Finder& of, const Finder& matching) { return ancestorOf(of, matching); }
}  // namespace find

namespace tester_detail {
template <typename T>
struct PendingState {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};
// Marks a tracked task done when the coroutine that tracks it goes: also
// when it goes with a task dropped because the task's owner ended (a page's
// state disposed meanwhile), which then fails with rt::OwnerGone.
struct EndsPending {
    bool* done;
    std::exception_ptr* error;
    bool finished = false;
    ~EndsPending() {
        if (!finished && !*error) *error = std::make_exception_ptr(rt::OwnerGone());
        *done = true;
    }
};
template <typename T>
rt::Task<void> runPending(std::shared_ptr<PendingState<T>> s, rt::Task<T> task) {
    EndsPending ends{&s->done, &s->error};
    try {
        s->value.emplace(co_await std::move(task));
    } catch (...) {
        s->error = std::current_exception();
    }
    ends.finished = true;
}
}  // namespace tester_detail

// Runs a task (a pushed page, a dialog) and keeps its result for the test:
//   auto answer = track(tk::showDialog<bool>(ctx, ...));
//   t.tap(find::text("OK")); t.pump();
//   EXPECT_EQ(answer.value(), std::optional<bool>(true));
template <typename T>
class Pending {
public:
    explicit Pending(rt::Task<T> task) : s_(std::make_shared<tester_detail::PendingState<T>>()) {
        rt::spawn(tester_detail::runPending<T>(s_, std::move(task)));
    }
    bool done() const { return s_->done; }
    // The result; an error while the task still runs, its exception when it failed.
    const T& value() const {
        if (!s_->done) throw TesterError(QStringLiteral("the task has not completed"));
        if (s_->error) std::rethrow_exception(s_->error);
        return *s_->value;
    }

private:
    std::shared_ptr<tester_detail::PendingState<T>> s_;
};

// A task without a result: done() and value() (which rethrows its failure).
template <>
class Pending<void> {
public:
    explicit Pending(rt::Task<void> task) : s_(std::make_shared<State>()) { rt::spawn(run(s_, std::move(task))); }
    bool done() const { return s_->done; }
    void value() const {
        if (!s_->done) throw TesterError(QStringLiteral("the task has not completed"));
        if (s_->error) std::rethrow_exception(s_->error);
    }

private:
    struct State {
        bool done = false;
        std::exception_ptr error;
    };
    static rt::Task<void> run(std::shared_ptr<State> s, rt::Task<void> task) {
        tester_detail::EndsPending ends{&s->done, &s->error};
        try {
            co_await std::move(task);
        } catch (...) {
            s->error = std::current_exception();
        }
        ends.finished = true;
    }
    std::shared_ptr<State> s_;
};

template <typename T>
Pending<T> track(rt::Task<T> task) {
    return Pending<T>(std::move(task));
}

struct TesterOptions {
    Locale locale;
    std::optional<TextDirection> textDirection;  // forces a direction below the app frame
    ThemeData theme = ThemeData::light();
    std::optional<ThemeData> darkTheme;
    ThemeMode themeMode = ThemeMode::light;
    MediaQueryData media{.width = 400, .height = 800};
    std::vector<DelegatePtr> delegates;
    std::vector<Locale> supportedLocales;
    std::shared_ptr<const AssetBundle> assets;
    // A build that throws fails the test at the next pump, as it would show
    // an error box to the user. Tests of the error box itself turn this off
    // (or take the errors with takeBuildErrors() before the next pump).
    bool failOnBuildError = true;
};

class WidgetTester {
public:
    explicit WidgetTester(TesterOptions options = {});
    ~WidgetTester();
    WidgetTester(const WidgetTester&) = delete;
    WidgetTester& operator=(const WidgetTester&) = delete;

    rt::FakeClock& clock() { return clock_; }
    Binding& binding() { return *binding_; }
    TesterOptions& options() { return options_; }

    // Shows `home` as the first page of an app frame and draws a frame.
    void pumpWidget(WidgetPtr home);
    // Mounts `root` as it is, without the app frame.
    void pumpBare(WidgetPtr root);
    // Moves the fake clock by `d` (firing timers on the way) and draws a frame.
    void pump(rt::Micros d = rt::Micros{0});
    // Pumps frames `step` apart until none is asked for; the number of pumps.
    int pumpAndSettle(rt::Micros step = rt::milliseconds(100), int maxPumps = 500);
    // The builds that failed since the last call (each showed an error box).
    std::vector<BuildError> takeBuildErrors();
    std::uint64_t rebuildCount() const { return binding_->owner().rebuildCount(); }

    // Finding.
    std::vector<Element*> all(const Finder& f) const;
    int count(const Finder& f) const { return int(all(f).size()); }
    bool exists(const Finder& f) const { return !all(f).empty(); }
    // The one element found (an error when none or several are found).
    Element& one(const Finder& f) const;
    Element& first(const Finder& f) const;
    template <typename W>
    const W& widget(const Finder& f) const {
        const auto* w = dynamic_cast<const W*>(&first(f).widget());
        if (!w) throw TesterError(f.description() + QStringLiteral(" is not a ") + typeName(typeid(W)));
        return *w;
    }
    template <typename S>
    S& state(const Finder& f) const {
        for (Element* e : all(f))
            if (auto* se = dynamic_cast<StatefulElement*>(e))
                if (auto* s = dynamic_cast<S*>(se->state())) return *s;
        throw TesterError(QStringLiteral("no state ") + typeName(typeid(S)) + QStringLiteral(" at ") + f.description());
    }

    // Acting. Like a finger: the tap goes to the control at the widget found
    // (itself, else a control inside it, else the control around it). Actions
    // do not draw a frame: pump() afterwards.
    void tap(const Finder& f);
    void longPress(const Finder& f);
    void enterText(const Finder& f, const QString& text);
    // The keyboard's submit action of the field found.
    void submit(const Finder& f);
    // The system back action on the root navigator; false when nothing was popped or blocked.
    bool back();
    // A tap on the barrier of the top modal route (outside a dialog or sheet).
    void tapBarrier();
    // A key press as the keyboard gives it (Tab, Shift+Tab, Enter, Escape,
    // shortcuts); false when nothing used it. Pump afterwards.
    bool sendKey(QKeyCombination key);
    // The focus node that has the keyboard focus now (null when none).
    FocusNode* focusedNode() const;
    // Scrolls the scrollable at (or around) the widget found by `delta` pixels down.
    void scroll(const Finder& f, double delta);

    // Reading what a widget shows.
    QString text(const Finder& f) const;
    bool enabled(const Finder& f) const;
    std::optional<bool> selected(const Finder& f) const;
    std::optional<double> value(const Finder& f) const;
    std::optional<QString> errorText(const Finder& f) const;
    std::shared_ptr<TextEditingController> controller(const Finder& f) const;
    // Padding of a Padding widget with start/end made left/right for its direction.
    Insets resolvedPadding(const Finder& f) const;
    TextDirection directionAt(const Finder& f) const;
    // The snack message shown now (empty when none).
    QString snackText() const;
    bool snackShown() const;
    // Route names of the root navigator, first page first.
    QStringList routes() const;
    NavigatorState& navigator() const;
    Element* root() const { return binding_->rootElement(); }
    // The tree as indented type names (for failure messages).
    QString dumpTree() const;

private:
    Element* tapTarget(Element* e, bool longPress) const;
    void checkNotCovered(Element* target, const Finder& f) const;
    void checkBuildErrors();

    TesterOptions options_;
    rt::FakeClock clock_;
    std::unique_ptr<Binding> binding_;
    std::vector<BuildError> buildErrors_;
};

}  // namespace tk::testing
