// The element tree: state kept by position, type and key; one rebuild per
// frame; rebuilds limited to dirty elements and to dependents of a scope.
#include "runtime/worker.h"
#include "toolkit/build_later.h"
#include "toolkit/render_equal.h"
#include "toolkit/testing/tester.h"
#include "toolkit/widget_memo.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <thread>

using namespace tk::testing;

namespace framework_test {

// Records every state's life in a shared log.
struct Log {
    // Also the source of the serials: a state takes the value it has just raised this to, so the
    // first state gets 1.
    int created = 0;
    int disposed = 0;
    int builds = 0;
    // One entry for each widget swap a state is told of, as "old->new" labels.
    std::vector<QString> updates;
};

// Borrows the log, and its state still writes there while it is disposed. The log therefore has to
// be declared before the tester, so that it is destroyed after it.
class Tally : public tk::StatefulWidget {
public:
    Tally(QString label, Log* log, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), label(std::move(label)), log(log) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    QString label;
    Log* log;
};

// Shows label:serial:taps. The label comes from the widget, the other two live in the state, so
// the text tells which state sits behind which widget: "B2:2:1" is the second state made, tapped
// once, now under a widget labelled B2.
class TallyState : public tk::State<Tally> {
public:
    void initState() override {
        serial = ++widget().log->created;
    }
    // By the time this runs widget() is already the new one; the replaced widget comes as the
    // argument.
    void didUpdateWidget(const Tally& old) override { widget().log->updates.push_back(old.label + "->" + widget().label); }
    void dispose() override { ++widget().log->disposed; }
    tk::WidgetPtr build(tk::BuildContext&) override {
        ++widget().log->builds;
        // The count rises at the tap, but the text shows it only after the next frame.
        return tk::GestureDetector({.onTap = [this] { setState([this] { ++taps; }); },
                                    .child = tk::Text(QStringLiteral("%1:%2:%3").arg(widget().label).arg(serial).arg(taps))});
    }
    int serial = 0;
    int taps = 0;
};

std::unique_ptr<tk::StateBase> Tally::createState() const { return std::make_unique<TallyState>(); }

// A parent whose children list the test sets from outside.
struct Items {
    std::vector<std::pair<QString, QString>> keyAndLabel;  // empty key: none
};

// Points at a list the test owns. Changing that list does nothing to the tree by itself; the test
// has to call refresh and then pump.
class ListParent : public tk::StatefulWidget {
public:
    ListParent(Items* items, Log* log) : items(items), log(log) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Items* items;
    Log* log;
};

class ListParentState : public tk::State<ListParent> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        std::vector<tk::WidgetPtr> children;
        // "=name": a key that only names the child.
        for (const auto& [k, l] : widget().items->keyAndLabel)
            children.push_back(Tally(l, widget().log, k.startsWith(u'=') ? tk::Key::name(k.mid(1)) : tk::Key(k)));
        return tk::Column({.children = std::move(children)});
    }
    // Changes no field, as the data lies outside the state: it only marks the element dirty so
    // that build reads the list again.
    void refresh() { setState(); }
};

std::unique_ptr<tk::StateBase> ListParent::createState() const { return std::make_unique<ListParentState>(); }

// Collects the texts in tree order, so that one comparison checks order, identity and tap counts
// together. The cast holds because the finder matches Text widgets only.
QStringList shownTexts(WidgetTester& t) {
    QStringList out;
    for (tk::Element* e : t.all(find::byType<tk::Text>())) out << static_cast<const tk::Text&>(e->widget()).data;
    return out;
}

TEST(Framework, StateSurvivesRebuildsAndFollowsKeysOnReorder) {
    Log log;  // outlives the tester, whose teardown disposes the states that count into it
    WidgetTester t;
    Items items{{{"a", "A"}, {"b", "B"}, {"c", "C"}}};
    t.pumpBare(ListParent(&items, &log));
    EXPECT_EQ(shownTexts(t), (QStringList{"A:1:0", "B:2:0", "C:3:0"}));

    // The tap marks the second state, so that it can be told from a fresh one in the steps that
    // follow.
    t.tap(find::text("B:2:0"));
    t.pump();
    EXPECT_EQ(shownTexts(t), (QStringList{"A:1:0", "B:2:1", "C:3:0"}));

    // A rebuild with new labels keeps every state and tells it of the new widget.
    items.keyAndLabel = {{"a", "A2"}, {"b", "B2"}, {"c", "C2"}};
    t.state<ListParentState>(find::byType<ListParent>()).refresh();
    t.pump();
    EXPECT_EQ(shownTexts(t), (QStringList{"A2:1:0", "B2:2:1", "C2:3:0"}));
    EXPECT_EQ(log.created, 3);

    // Reordered by key: each state moves with its key; one removed, one added.
    items.keyAndLabel = {{"c", "C"}, {"d", "D"}, {"b", "B"}};
    t.state<ListParentState>(find::byType<ListParent>()).refresh();
    t.pump();
    // "c" brings serial 3 along, "d" is new and takes 4, and "b" keeps both its serial 2 and its
    // tap although it moved from second to last.
    EXPECT_EQ(shownTexts(t), (QStringList{"C:3:0", "D:4:0", "B:2:1"}));
    EXPECT_EQ(log.created, 4);
    EXPECT_EQ(log.disposed, 1);  // "a"
}

TEST(Framework, UnkeyedChildrenMatchByPositionAndType) {
    Log log;
    WidgetTester t;
    Items items{{{"", "A"}, {"", "B"}}};
    t.pumpBare(ListParent(&items, &log));
    t.tap(find::text("A:1:0"));
    t.pump();
    // Same position, same type: the state stays even though the label changed.
    items.keyAndLabel = {{"", "X"}, {"", "Y"}, {"", "Z"}};
    t.state<ListParentState>(find::byType<ListParent>()).refresh();
    t.pump();
    // The third place had no child before, so only Z gets a new state.
    EXPECT_EQ(shownTexts(t), (QStringList{"X:1:1", "Y:2:0", "Z:3:0"}));
    // A key where there was none is a new identity; the unkeyed tail still
    // matches the old tail by position from the end.
    items.keyAndLabel = {{"k", "X"}, {"", "Y"}};
    t.state<ListParentState>(find::byType<ListParent>()).refresh();
    t.pump();
    // Matched from the end, the new Y takes over the state of the old Z, serial 3. The keyed X
    // finds no partner and gets serial 4; the states 1 and 2 go, the tapped one among them.
    EXPECT_EQ(shownTexts(t), (QStringList{"X:4:0", "Y:3:0"}));
}

TEST(Framework, DuplicateKeysAmongSiblingsAreMatchedInOrder) {
    Log log;
    WidgetTester t;
    Items items{{{"k", "A"}, {"k", "B"}, {"j", "C"}}};
    t.pumpBare(ListParent(&items, &log));
    items.keyAndLabel = {{"j", "C"}, {"k", "A"}, {"k", "B"}, {"k", "E"}};
    t.state<ListParentState>(find::byType<ListParent>()).refresh();
    t.pump();
    // "j" takes its state 3 to the front. The three "k" children then use up the old "k" states in
    // order, 1 and 2, and the third finds none left and gets serial 4.
    EXPECT_EQ(shownTexts(t), (QStringList{"C:3:0", "A:1:0", "B:2:0", "E:4:0"}));
    items.keyAndLabel = {{"k", "Only"}};
    t.state<ListParentState>(find::byType<ListParent>()).refresh();
    t.pump();
    // The last old child matches the last new one by type and key.
    EXPECT_EQ(shownTexts(t), (QStringList{"Only:4:0"}));
    // Before this step the states stood as 3, 1, 2, 4. Only the last is kept, so the other three
    // are disposed.
    EXPECT_EQ(log.disposed, 3);
}

TEST(Framework, AKeyThatOnlyNamesLeavesTheStateToThePlace) {
    Log log;
    WidgetTester t;
    Items items{{{"=card-1", "A"}, {"=card-2", "B"}}};
    t.pumpBare(ListParent(&items, &log));
    // A naming key still serves the finder, even though it plays no part in matching.
    t.tap(find::byKey("card-1"));
    t.pump();
    // Other names at the same places: the states stay where they are, and the
    // new names find them.
    items.keyAndLabel = {{"=card-7", "X"}, {"=card-1", "Y"}, {"=card-9", "Z"}};
    t.state<ListParentState>(find::byType<ListParent>()).refresh();
    t.pump();
    // "card-1" has moved from the first place to the second, yet the tapped state stays first, now
    // found as "card-7". With an identifying key it would have followed the name.
    EXPECT_EQ(shownTexts(t), (QStringList{"X:1:1", "Y:2:0", "Z:3:0"}));
    EXPECT_EQ(t.text(find::descendant(find::byKey("card-7"), find::byType<tk::Text>())), QStringLiteral("X:1:1"));
    EXPECT_EQ(log.created, 3);
    EXPECT_EQ(log.disposed, 0);
    // A key that identifies is another child than one that only names, even
    // with the same value; an unkeyed child is the same as a named one.
    items.keyAndLabel = {{"card-7", "X"}, {"", "Y"}};
    t.state<ListParentState>(find::byType<ListParent>()).refresh();
    t.pump();
    // The identifying "card-7" does not take over the state of the child named "card-7" and gets
    // serial 4. The unkeyed Y matches the named last child from the end and keeps serial 3, so the
    // states 1 and 2 are disposed.
    EXPECT_EQ(shownTexts(t), (QStringList{"X:4:0", "Y:3:0"}));
    EXPECT_EQ(log.disposed, 2);
}

// Counts its builds; setState twice per tap.
class Twice : public tk::StatefulWidget {
public:
    explicit Twice(int* builds) : builds(builds) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    int* builds;
};

// Shows n, so the text tells how many of the setState closures ran, while the widget's counter
// tells how many builds they cost.
class TwiceState : public tk::State<Twice> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        ++*widget().builds;
        return tk::GestureDetector({.onTap =
                                        [this] {
                                            setState([this] { ++n; });
                                            setState([this] { ++n; });
                                        },
                                    .child = tk::Text(QString::number(n))});
    }
    int n = 0;
};

std::unique_ptr<tk::StateBase> Twice::createState() const { return std::make_unique<TwiceState>(); }

TEST(Framework, SeveralSetStatesBeforeAFrameGiveOneRebuild) {
    WidgetTester t;
    int builds = 0;
    t.pumpBare(Twice(&builds));
    ASSERT_EQ(builds, 1);
    t.tap(find::byType<Twice>());
    EXPECT_EQ(builds, 1) << "nothing is built before the frame";
    // The setState calls have asked for a frame, though nothing has been built yet.
    EXPECT_TRUE(t.binding().frameScheduled());
    t.pump();
    EXPECT_EQ(builds, 2);
    // Both closures ran, so n is 2 after the single rebuild: changes are merged into one frame,
    // not dropped.
    EXPECT_TRUE(t.exists(find::text("2")));
    t.pump();
    EXPECT_EQ(builds, 2) << "a frame with nothing dirty builds nothing";
}

// A parent that keeps handing down the same child widget object.
class SameChild : public tk::StatefulWidget {
public:
    SameChild(tk::WidgetPtr child) : child(std::move(child)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    tk::WidgetPtr child;
};

// Each build makes a new Padding with a new inset around the very same child pointer, so the
// parent's output changes while the child's widget does not.
class SameChildState : public tk::State<SameChild> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override { return tk::Padding({.padding = tk::EdgeInsets::all(n), .child = widget().child}); }
    void bump() { setState([this] { ++n; }); }
    int n = 0;
};

std::unique_ptr<tk::StateBase> SameChild::createState() const { return std::make_unique<SameChildState>(); }

TEST(Framework, RebuildOnlyTouchesDirtyElementsAndReusedWidgets) {
    Log log;
    WidgetTester t;
    t.pumpBare(SameChild(Tally("x", &log)));
    ASSERT_EQ(log.builds, 1);
    // Taken after the first frame, so that the difference counts only what the bump causes.
    const auto before = t.rebuildCount();
    t.state<SameChildState>(find::byType<SameChild>()).bump();
    t.pump();
    EXPECT_EQ(log.builds, 1) << "an identical child widget is not rebuilt";
    // The one rebuild is that of SameChild itself.
    EXPECT_EQ(t.rebuildCount() - before, 1u);
    // The new inset did reach the view, so the low build count does not come from the update being
    // lost.
    EXPECT_EQ(t.resolvedPadding(find::byType<SameChild>()).left, 1);
}

// A parent whose two children are kept in a memo under what they show.
class Memoed : public tk::StatefulWidget {
public:
    // One log for each child, so that a build can be put down to one or the other.
    Memoed(Log* a, Log* b) : a(a), b(b) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Log* a;
    Log* b;
};

class MemoedState : public tk::State<Memoed> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        const QString first = QStringLiteral("a%1").arg(labelA), second = QStringLiteral("b%1").arg(labelB);
        // The first argument names the place in the memo, the second is the signature under which
        // the widget is kept. All that the closure reads and that can change must be in the
        // signature, or a stale widget would be handed out; here the signature is the label
        // itself.
        return tk::Column({.children = {memo.get(QStringLiteral("a"), first, [&] { return Tally(first, widget().a); }),
                                        memo.get(QStringLiteral("b"), second, [&] { return Tally(second, widget().b); })}});
    }
    // Sets both labels in one setState, even when a value is the same as before: the parent
    // rebuilds in any case, and only the memo can spare the children.
    void set(int a, int b) {
        setState([&] {
            labelA = a;
            labelB = b;
        });
    }
    // Belongs to the state, since a memo made inside build would have forgotten its widgets by the
    // next one.
    tk::WidgetMemo memo;
    int labelA = 0, labelB = 0;
};

std::unique_ptr<tk::StateBase> Memoed::createState() const { return std::make_unique<MemoedState>(); }

TEST(Framework, AMemoKeepsAWidgetUntilItsSignatureChanges) {
    Log a, b;
    WidgetTester t;
    t.pumpBare(Memoed(&a, &b));
    ASSERT_EQ(a.builds, 1);
    ASSERT_EQ(b.builds, 1);
    auto& state = t.state<MemoedState>(find::byType<Memoed>());
    // "a0" keeps its signature, while "b0" becomes "b1".
    state.set(0, 1);
    t.pump();
    EXPECT_EQ(a.builds, 1) << "the unchanged child is the same widget and is passed over";
    EXPECT_EQ(b.builds, 2);
    // A new widget from the memo still meets the old state, which gets an update instead of being
    // made again.
    EXPECT_EQ(b.updates, std::vector<QString>{QStringLiteral("b0->b1")});
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("b1:1:0"))));
    state.set(0, 1);
    t.pump();
    // One build of the first child plus two of the second, the same as before this frame.
    EXPECT_EQ(a.builds + b.builds, 3) << "a rebuild with the same signatures makes nothing again";
    state.set(2, 1);
    t.pump();
    EXPECT_EQ(a.builds, 2);
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("a2:1:0"))));
    EXPECT_EQ(a.created + b.created, 2) << "the states stay";
}

// ------------------------------------------------------------ inherited scopes

class Level : public tk::InheritedWidget {
public:
    Level(int v, tk::WidgetPtr child) : tk::InheritedWidget({}, std::move(child)), value(v) {}
    // The old scope is the Level this one replaces, so the cast holds. Returning false leaves
    // dependents alone even though the scope widget is a new object.
    bool updateShouldNotify(const tk::InheritedWidget& old) const override {
        return static_cast<const Level&>(old).value != value;
    }
    int value;
};

// The ways a widget can stand to the scope: listen depends on it, read takes the value without
// depending, none does not look at all.
enum class Use { listen, read, none };

class Reader : public tk::StatelessWidget {
public:
    Reader(Use use, std::map<Use, int>* builds, std::map<Use, int>* seen) : use(use), builds(builds), seen(seen) {}
    // Build is const, so the counts go out through the pointers. The index operator starts a
    // missing count at zero. Under Use::none nothing is put into seen.
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        ++(*builds)[use];
        // dependOn registers this element with the scope, which is what brings it back when the
        // value changes; read below leaves no such tie.
        if (use == Use::listen) (*seen)[use] = ctx.dependOn<Level>()->value;
        if (use == Use::read) (*seen)[use] = ctx.read<Level>()->value;
        return tk::SizedBox({});
    }
    Use use;
    std::map<Use, int>* builds;
    std::map<Use, int>* seen;
};

class LevelHost : public tk::StatefulWidget {
public:
    LevelHost(std::map<Use, int>* b, std::map<Use, int>* s) : builds(b), seen(s) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::map<Use, int>* builds;
    std::map<Use, int>* seen;
};

// Sets the scope's value from outside. As the readers are kept, a reader can be rebuilt only
// through its dependence on the scope, not because its parent was.
class LevelHostState : public tk::State<LevelHost> {
public:
    void initState() override {
        // Built once: the readers below are the same widgets on every rebuild.
        readers = tk::Column({.children = {Reader(Use::listen, widget().builds, widget().seen),
                                           Reader(Use::read, widget().builds, widget().seen),
                                           Reader(Use::none, widget().builds, widget().seen)}});
    }
    // Each build makes a new Level, also when the value is the same, so updateShouldNotify is
    // asked every time.
    tk::WidgetPtr build(tk::BuildContext&) override { return Level(value, readers); }
    void set(int v) { setState([&] { value = v; }); }
    int value = 1;
    tk::WidgetPtr readers;
};

std::unique_ptr<tk::StateBase> LevelHost::createState() const { return std::make_unique<LevelHostState>(); }

TEST(Framework, OnlyDependentsOfAChangedScopeRebuild) {
    WidgetTester t;
    std::map<Use, int> builds, seen;
    t.pumpBare(LevelHost(&builds, &seen));
    auto& host = t.state<LevelHostState>(find::byType<LevelHost>());
    ASSERT_EQ(builds, (std::map<Use, int>{{Use::listen, 1}, {Use::read, 1}, {Use::none, 1}}));

    host.set(2);
    t.pump();
    // Only the listener runs again. The reader that merely read the value keeps what it saw in its
    // first build.
    EXPECT_EQ(builds, (std::map<Use, int>{{Use::listen, 2}, {Use::read, 1}, {Use::none, 1}}));
    EXPECT_EQ(seen[Use::listen], 2);

    // The host itself does rebuild here, as setState was called; it stops at the scope.
    host.set(2);  // same value: updateShouldNotify says no
    t.pump();
    EXPECT_EQ(builds[Use::listen], 2);
}

class Counter : public tk::ChangeNotifier {
public:
    // The number goes up before the listeners are told, so that a listener that looks at once
    // finds the new one.
    void bump() {
        ++n;
        notifyListeners();
    }
    int n = 0;
};

class CounterScope : public tk::InheritedNotifier<Counter> {
public:
    CounterScope(std::shared_ptr<Counter> c, tk::WidgetPtr child) : tk::InheritedNotifier<Counter>({}, std::move(c), std::move(child)) {}
    // Depends on the scope, so a bump rebuilds the caller. The result of the lookup is used
    // unchecked: there must be a CounterScope above.
    static Counter& of(tk::BuildContext& ctx) { return *ctx.dependOn<CounterScope>()->notifier(); }
    // The same lookup without the tie, for code that acts on the counter but shows nothing of it.
    // It also needs a scope above.
    static Counter& read(tk::BuildContext& ctx) { return *ctx.read<CounterScope>()->notifier(); }
};

TEST(Framework, NotifierScopeRebuildsListenersOnlyAndListenableBuilderFollows) {
    WidgetTester t;
    auto counter = std::make_shared<Counter>();
    auto value = std::make_shared<tk::ValueNotifier<int>>(5);
    int listenerBuilds = 0, readerBuilds = 0;
    // Three ways to use a notifier side by side: through the scope with a dependence, through the
    // scope without one, and through a ListenableBuilder that is handed its notifier and needs no
    // scope.
    t.pumpBare(CounterScope(
        counter, tk::Column({.children = {tk::Builder([&](tk::BuildContext& c) {
                                              ++listenerBuilds;
                                              return tk::Text(QStringLiteral("of %1").arg(CounterScope::of(c).n));
                                          }),
                                          tk::Builder([&](tk::BuildContext& c) {
                                              ++readerBuilds;
                                              return tk::Text(QStringLiteral("read %1").arg(CounterScope::read(c).n));
                                          }),
                                          tk::ListenableBuilder({.listenable = value,
                                                                 .builder = [value](tk::BuildContext&, const tk::WidgetPtr&) {
                                                                     return tk::Text(QString::number(value->value()));
                                                                 }})}})));
    // Two notices before one frame: the listener goes from one build to two, not to three, and
    // shows the final number.
    counter->bump();
    counter->bump();
    t.pump();
    EXPECT_TRUE(t.exists(find::text("of 2")));
    // Still 0 although the counter is at 2, because reading left no dependence behind.
    EXPECT_TRUE(t.exists(find::text("read 0")));
    EXPECT_EQ(listenerBuilds, 2);
    EXPECT_EQ(readerBuilds, 1);

    // Only the ListenableBuilder shows this value, so it has to follow the notifier by itself.
    value->setValue(6);
    t.pump();
    EXPECT_TRUE(t.exists(find::text("6")));
}

// Lifecycle order, post-frame callbacks and setState after dispose.
class Life : public tk::StatefulWidget {
public:
    explicit Life(QStringList* log) : log(log) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    QStringList* log;
};

// Writes each step of its life into the log. Reading Directionality in build is what ties it to
// that scope, and so what lets a change of direction reach it.
class LifeState : public tk::State<Life> {
public:
    void initState() override {
        widget().log->append("init");
        // Asked for before the first build, yet run after it, when the state is mounted and may
        // call setState.
        addPostFrameCallback([this] {
            widget().log->append(QStringLiteral("after first frame, mounted=%1").arg(mounted()));
            // Too late for the frame just finished: that one still shows "loading", and the change
            // appears with the next pump.
            setState([this] { loaded = true; });
        });
    }
    void didChangeDependencies() override { widget().log->append("deps"); }
    void dispose() override { widget().log->append("dispose"); }
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        // The comparison is a bool, which arg() prints as 1 or 0.
        widget().log->append(QStringLiteral("build ltr=%1").arg(tk::Directionality::of(ctx) == tk::TextDirection::ltr));
        return tk::Text(loaded ? "loaded" : "loading");
    }
    bool loaded = false;
};

std::unique_ptr<tk::StateBase> Life::createState() const { return std::make_unique<LifeState>(); }

TEST(Framework, LifecycleRunsInOrderAndPostFrameWorkAsksForAnotherFrame) {
    WidgetTester t;
    QStringList log;
    t.pumpBare(tk::Directionality({.textDirection = tk::TextDirection::ltr, .child = Life(&log)}));
    EXPECT_EQ(log, (QStringList{"init", "deps", "build ltr=1", "after first frame, mounted=1"}));
    EXPECT_TRUE(t.exists(find::text("loading")));
    t.pump();
    EXPECT_TRUE(t.exists(find::text("loaded")));

    auto& state = t.state<LifeState>(find::byType<Life>());
    // Taken out while the state lives. After the teardown the reference above must not be used any
    // more, whereas the token can still be asked.
    const rt::LiveToken token = state.token();
    log.clear();
    // The same types stand at the same places, so the state is kept: the log gets no second
    // "init", only the change of dependencies and the build it leads to.
    t.pumpBare(tk::Directionality({.textDirection = tk::TextDirection::rtl, .child = Life(&log)}));
    EXPECT_EQ(log, (QStringList{"deps", "build ltr=0"})) << "a scope change reaches didChangeDependencies";

    log.clear();
    // Another type at the root leaves the old tree without a match, so its state is disposed.
    t.pumpBare(tk::SizedBox({}));
    EXPECT_EQ(log, (QStringList{"dispose"}));
    EXPECT_FALSE(token.alive());
}

// Asks for `left` more frames, one after another (an animation stand-in).
class Frames : public tk::StatefulWidget {
public:
    explicit Frames(int left, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), left(left) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    int left;
};

// Counts down a copy of its own, as a widget's fields do not change. Each build with a count other
// than zero asks for one callback after the frame, whose setState brings the next build.
class FramesState : public tk::State<Frames> {
public:
    void initState() override { left = widget().left; }
    tk::WidgetPtr build(tk::BuildContext&) override {
        // Tests for not zero rather than for more than zero, so a start at -1 moves away from zero
        // and keeps asking for frames.
        if (left != 0)
            addPostFrameCallback([this] { setState([this] { --left; }); });
        return tk::Text(QString::number(left));
    }
    int left = 0;
};

std::unique_ptr<tk::StateBase> Frames::createState() const { return std::make_unique<FramesState>(); }

TEST(Framework, PumpAndSettleRunsUntilNoFrameIsAskedFor) {
    WidgetTester t;
    t.pumpBare(Frames(5));
    EXPECT_TRUE(t.exists(find::text("5")));
    // The first frame shows 5, and each pump takes one off, so five pumps reach 0, where no
    // further frame is asked for.
    EXPECT_EQ(t.pumpAndSettle(), 5);
    EXPECT_TRUE(t.exists(find::text("0")));
    const auto before = t.clock().now();
    // The key makes this another child. Without it the state that has counted down to 0 would be
    // kept, initState would not run again and there would be nothing endless to settle.
    t.pumpBare(Frames(-1, "endless"));  // never settles
    // At most 50 pumps of 100 ms each; running out of them is reported by a throw instead of
    // looping on.
    EXPECT_THROW(t.pumpAndSettle(rt::milliseconds(100), 50), TesterError);
    EXPECT_EQ(t.clock().now() - before, rt::milliseconds(100 * 50)) << "each pump after the first moves the clock";
    t.pumpBare(tk::SizedBox({}));
}

// Awaits a job on the shared pool and, once the job is started, holds the
// window's thread until the job's answer is posted: as a fast worker does
// while the answer before is still being delivered.
struct AnsweredAtOnce {
    rt::OnWorker<int> job;
    // Not ready even if the answer could be quick, so that await_suspend and its waiting loop run
    // each time.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        // Must be read before the job starts. Read afterwards, it could already include the job's
        // answer, and the loop would wait for one more that need not come.
        const int before = rt::worker_detail::resumesWaiting();
        // Starts the job. The loop after it keeps this thread from delivering answers until the
        // number waiting has gone above the one read before.
        job.await_suspend(h);
        while (rt::worker_detail::resumesWaiting() <= before) std::this_thread::yield();
    }
    int await_resume() { return job.await_resume(); }
};

// Settling goes on while answers of jobs come, one of which starts the next
// job and whose answer is there before the first one has been counted.
TEST(Framework, PumpAndSettleWaitsForAJobThatAnAnswerStarted) {
    WidgetTester t;
    t.pumpBare(tk::SizedBox({}));
    int got = 0;
    // The lambda captures nothing and takes its target as an argument: an argument is copied into
    // the coroutine's frame, whereas captures would go with the temporary lambda while the task is
    // still suspended.
    rt::spawn([](int* out) -> rt::Task<void> {
        rt::OnWorker<int> first{.fn = [] { return 1; }};
        const int a = co_await first;
        // Reached only when the first answer is delivered, so this job starts in the middle of a
        // delivery that settling is busy with.
        AnsweredAtOnce second{{.fn = [] { return 2; }}};
        const int b = co_await second;
        *out = a + b;
    }(&got));
    t.pumpAndSettle();
    // 1 + 2. Had settling stopped after the first answer, got would still be 0.
    EXPECT_EQ(got, 3);
}

}  // namespace framework_test

namespace framework_test {

// What a primitive shows is compared field by field, derived from its arguments.
TEST(Framework, RenderEqualityIsDerivedFromTheArguments) {
    using tk::renderEqual;
    // The reference for the table below, where every case but the first changes one argument
    // against it.
    const tk::ModalBarrierArgs barrier{.semanticsLabel = "Dismiss"};
    struct Case {
        const char* what;
        tk::ModalBarrierArgs other;
        bool same;
    };
    // A handler given where there was none makes a difference, since it changes whether the
    // barrier reacts. The key makes none: it serves matching in the tree, not the view.
    const Case cases[] = {
        {"identical", {.semanticsLabel = "Dismiss"}, true},
        {"another label", {.semanticsLabel = "Close"}, false},
        {"another colour", {.color = 0x80000000, .semanticsLabel = "Dismiss"}, false},
        {"a handler given", {.onDismiss = [] {}, .semanticsLabel = "Dismiss"}, false},
        {"another key", {.semanticsLabel = "Dismiss", .key = "b"}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(renderEqual(barrier, c.other), c.same) << c.what;

    // Two handlers are alike for the view; children are the element's business.
    const tk::GestureDetectorArgs tap{.onTap = [] {}, .child = tk::Text("a")};
    // The two closures have different types and bodies and the children differ in text, and still
    // the arguments count as equal for the view.
    EXPECT_TRUE(renderEqual(tap, tk::GestureDetectorArgs{.onTap = [] { (void)0; }, .child = tk::Text("b")}));
    // Nested plain structs are compared by their fields.
    tk::TextFieldArgs field{.decoration = {.labelText = "Name"}};
    tk::TextFieldArgs relabelled{.decoration = {.labelText = "Plate"}};
    EXPECT_FALSE(renderEqual(field, relabelled));
    // Back to the same label, so that the controller set next is the only difference left.
    relabelled.decoration.labelText = "Name";
    EXPECT_TRUE(renderEqual(field, relabelled));
    relabelled.controller = std::make_shared<tk::TextEditingController>();
    EXPECT_FALSE(renderEqual(field, relabelled)) << "another controller is another view state";
}

// A child that tells the scope above at once, as a load that finds its answer
// ready does, when it is first made.
class BumpOnInit : public tk::StatefulWidget {
public:
    explicit BumpOnInit(tk::Key key) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};
class BumpOnInitState : public tk::State<BumpOnInit> {
public:
    // Runs while the frame that makes this child is still under way, after the listener above has
    // read the number. It uses read because it only tells the counter and has no need to be
    // rebuilt by it.
    void initState() override { CounterScope::read(context()).bump(); }
    tk::WidgetPtr build(tk::BuildContext&) override { return tk::SizedBox::shrink(); }
};
std::unique_ptr<tk::StateBase> BumpOnInit::createState() const { return std::make_unique<BumpOnInitState>(); }

TEST(Framework, AChangeToldWhileTheListenersChildIsMadeRebuildsTheListener) {
    WidgetTester t;
    auto counter = std::make_shared<Counter>();
    t.pumpBare(CounterScope(counter, tk::Builder([](tk::BuildContext& c) {
                                // Depends on the scope, and its own output sets off the next
                                // change. With n at 0 the child keyed "0" raises it to 1; the new
                                // key "1" makes another child, which raises it to 2, and "2"
                                // raises it to 3, where no such child is made and the chain ends.
                                const int n = CounterScope::of(c).n;
                                // A new child for each value up to 3, each telling the scope when made.
                                return tk::Column({.children = {tk::Text(QStringLiteral("of %1").arg(n)),
                                                                n < 3 ? tk::WidgetPtr(std::make_shared<BumpOnInit>(tk::Key(QString::number(n))))
                                                                      : tk::WidgetPtr(tk::SizedBox::shrink())}});
                            })));
    // More frames than the three changes call for, so the count at the end also shows that the
    // chain stops at 3.
    for (int i = 0; i < 5; ++i) t.pump();
    EXPECT_EQ(counter->n, 3);
    EXPECT_TRUE(t.exists(find::text("of 3")));
    // A change from outside, after those told in the middle of a build: the dependence must have
    // come through them intact.
    counter->bump();
    t.pump();
    EXPECT_TRUE(t.exists(find::text("of 4"))) << "the listener still follows the scope";
}

// A part built later is there after the frames it waits, keeps its state
// once built (a rebuild of the page does not take it away again), and a part
// that waits no frame is there in the first.
TEST(Framework, APartBuiltLaterComesAfterItsFramesAndStays) {
    struct Case {
        int frames;
    };
    // Zero frames is the edge case, where the part has to be there with the first frame; one and
    // three check that the wait is counted out exactly.
    for (const Case c : {Case{0}, Case{1}, Case{3}}) {
        SCOPED_TRACE(c.frames);
        Log log;  // outlives the tree, which tells it of the disposal
        WidgetTester t;
        auto counter = std::make_shared<Counter>();
        // The counter is there to rebuild the page later, which hands BuildLater a new child
        // widget with the same label.
        t.pumpBare(CounterScope(counter, tk::Builder([&](tk::BuildContext& ctx) {
                                    const int n = CounterScope::of(ctx).n;
                                    return tk::Column({.children = {tk::Text(QStringLiteral("top %1").arg(n)),
                                                                    tk::BuildLater({.frames = c.frames,
                                                                                    .height = 300,
                                                                                    .child = std::make_shared<Tally>(QStringLiteral("below"), &log),
                                                                                    .key = "later"})}});
                                })));
        EXPECT_TRUE(t.exists(find::text("top 0")));
        // With 3 frames the log is found empty three times, each time before a pump; with 0 the
        // loop is skipped and the part must already exist.
        for (int i = 0; i < c.frames; ++i) {
            EXPECT_EQ(log.created, 0) << "not yet, after frame " << i;
            t.pump();
        }
        EXPECT_EQ(log.created, 1);
        counter->bump();
        // The first frame rebuilds the page; the second would bring to light a part that had begun
        // its wait anew and was made a second time.
        t.pump();
        t.pump();
        EXPECT_TRUE(t.exists(find::text("top 1")));
        EXPECT_EQ(log.created, 1) << "built once";
        EXPECT_EQ(log.disposed, 0) << "and kept";
    }
}

}  // namespace framework_test
