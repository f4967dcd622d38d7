// The Qt renderer, offscreen: every primitive gets a view, rebuilds patch
// views in place, right-to-left layouts mirror, screens render to PNG.
#include "tests/support/png_bytes.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/tk.h"
#include "toolkit/controls/wheel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QProcess>
#include <QPointer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

namespace renderer_test {

// Runs the host until a change has worked its way through. Three passes are made because one pass
// can cause work for the next: a frame may dirty the layout, and a delivered event may ask for
// another frame. The tests call it after showing a host or changing state, before they read
// elements or geometry.
void settle(tk::qt::Host& h) {
    for (int i = 0; i < 3; ++i) {
        // What is due on a fake clock now (resumed waiters) runs first.
        if (auto* fake = dynamic_cast<rt::FakeClock*>(&h.binding().clock())) fake->advance(rt::Micros{0});
        // The frame comes first so that views it makes or patches are part of the layout activated
        // next; the events posted by both are delivered last in the pass.
        h.drawFrame();
        // QWidget::layout() is null for a widget without a layout, hence the guard. Activating
        // applies pending geometry at once instead of waiting for a posted layout request, so
        // positions can be read straight after settling.
        if (h.layout()) h.layout()->activate();
        QCoreApplication::processEvents();
    }
}

// Every element whose widget matches, in tree order.
std::vector<tk::Element*> elements(tk::Element* root, const std::function<bool(const tk::Element&)>& pred) {
    std::vector<tk::Element*> out;
    // The walker is a std::function and not an auto lambda because it has to name itself to
    // recurse. It stores a match before going down to the children, so front() of the result is
    // the outermost, earliest match, which many callers rely on.
    std::function<void(tk::Element*)> go = [&](tk::Element* e) {
        if (pred(*e)) out.push_back(e);
        e->visitChildren(go);
    };
    // A null root gives an empty list. That lets viewAt() take the result of byKey() directly,
    // even when no element has the key.
    if (root) go(root);
    return out;
}

// Walks the whole tree from the root and takes the first element with the key, so a repeated key
// gives the one met first. Null means no such element is built at the moment, which the lazy list
// tests use to show that a row is absent.
tk::Element* byKey(tk::qt::Host& h, const QString& key) {
    auto found = elements(h.binding().rootElement(), [&](const tk::Element& e) { return e.widget().key().value() == key; });
    return found.empty() ? nullptr : found.front();
}

// The view of the first primitive at or below the element.
QWidget* viewAt(tk::qt::Host& h, tk::Element* e) {
    // An element with a key is often a composed one without a view of its own, such as a button
    // made of other widgets. Collecting the render elements below it and taking the first one with
    // a view leads from the key to a QWidget. The result is null when there is none, and for a
    // null element.
    auto prims = elements(e, [](const tk::Element& x) { return x.isRenderElement(); });
    for (auto* p : prims)
        if (QWidget* v = h.viewOf(p)) return v;
    return nullptr;
}

// Encoded in memory so that the image widget needs no picture on disk. everything() shows it at 16
// by 16, twice its 8 by 8 pixels.
QByteArray png() { return mtest::pngBytes({8, 8}, Qt::blue, QImage::Format_ARGB32); }

// The page EveryPrimitiveGetsAView walks. That test depends on details here: the texts "hidden",
// "tab 0" and "tab 1", the "lazy" prefix, a ticked checkbox, one text button without onPressed,
// and more than 60 render elements in all. Change them together with its checks. A new primitive
// is covered by adding it to this tree.
tk::WidgetPtr everything() {
    return tk::Scaffold(
        {.appBar = tk::AppBar({.title = tk::Text("All of it"), .actions = {tk::IconButton({.icon = tk::Icon(tk::IconData{0xE627}), .onPressed = [] {}, .tooltip = "Sync"})}}),
         .body = tk::ListView(
             {.padding = tk::EdgeInsets::all(8),
              .children = {
                  tk::Text("A long line of text that wraps and is cut after two lines with an ellipsis at its end, "
                           "because it would not fit otherwise",
                           {.maxLines = 2, .overflow = tk::TextOverflow::ellipsis}),
                  tk::Row({.spacing = 4,
                           .children = {tk::Icon(tk::IconData{0xE88A}), tk::Expanded(tk::Text("expanded")),
                                        tk::Flexible({.child = tk::Text("flexible")}),
                                        tk::Image::memory(png(), {.width = 16, .height = 16})}}),
                  tk::Wrap({.spacing = 4, .runSpacing = 4, .children = {tk::Text("one"), tk::Text("two"), tk::Text("three")}}),
                  tk::SizedBox({.height = 40,
                                .child = tk::Stack({.children = {tk::ColoredBox(0xFFEEEEEE),
                                                                 tk::Positioned({.top = 4, .start = 4, .child = tk::Text("pos")})}})}),
                  tk::ConstrainedBox({.maxWidth = 200, .child = tk::Center(tk::Text("centred"))}),
                  tk::Align({.alignment = tk::Alignment::centerEnd(), .child = tk::Text("end")}),
                  tk::DecoratedBox({.decoration = {.color = 0xFFFFE58A, .border = tk::BorderSide{0xFF3D2F00, 1},
                                                   .borderRadius = tk::BorderRadius::circular(999)},
                                    .child = tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 8, .top = 4, .end = 10, .bottom = 4},
                                                          .child = tk::Text("chip")})}),
                  tk::Opacity({.opacity = 0.5, .child = tk::Text("half")}),
                  tk::Offstage({.offstage = true, .child = tk::Text("hidden")}),
                  tk::IndexedStack({.index = 1, .children = {tk::Text("tab 0"), tk::Text("tab 1")}}),
                  tk::GestureDetector({.onTap = [] {}, .child = tk::Text("tap me")}),
                  tk::Semantics({.label = "labelled", .child = tk::Text("sem")}),
                  tk::Tooltip({.message = "tip", .child = tk::Text("has tip")}),
                  tk::Wrap({.spacing = 8,
                            .children = {tk::FilledButton({.onPressed = [] {}, .child = tk::Text("Filled")}),
                                         tk::FilledButton::tonal({.onPressed = [] {}, .child = tk::Text("Tonal")}),
                                         tk::OutlinedButton({.onPressed = [] {}, .icon = tk::Icon(tk::IconData{0xE3B8}), .child = tk::Text("Outlined")}),
                                         tk::TextButton({.child = tk::Text("Disabled")})}}),
                  tk::TextField({.decoration = {.labelText = "Field", .helperText = "help"}}),
                  tk::TextField({.decoration = {.labelText = "Notes"}, .maxLines = 3}),
                  tk::Row({.children = {tk::Switch({.value = true, .onChanged = [](bool) {}}),
                                        tk::Checkbox({.value = true, .onChanged = [](std::optional<bool>) {}}),
                                        tk::Radio<int>({.value = 1, .groupValue = 1, .onChanged = [](const int&) {}}),
                                        tk::CircularProgressIndicator()}}),
                  tk::LinearProgressIndicator({.value = 0.4}),
                  tk::Card({.child = tk::ListTile({.leading = tk::Icon(tk::IconData{0xE7FD}), .title = tk::Text("Tile"),
                                                   .subtitle = tk::Text("sub"), .trailing = tk::Icon(tk::icons::chevronRight),
                                                   .onTap = [] {}})}),
                  tk::Divider(),
                  tk::SizedBox({.height = 120,
                                .child = tk::ListView::builder({.itemCount = 50,
                                                                .itemBuilder = [](tk::BuildContext&, int i) {
                                                                    // The viewport is 120 px high and a row 24 px, so
                                                                    // five rows fill it out of 50. The test counts texts
                                                                    // that start with "lazy" and allows fewer than 20,
                                                                    // which leaves room for rows built ahead but fails
                                                                    // if the whole list is built.
                                                                    return tk::Text(QStringLiteral("lazy %1").arg(i));
                                                                },
                                                                .itemExtent = 24})}),
              }})});
}

TEST(Renderer, EveryPrimitiveGetsAView) {
    rt::FakeClock clock;
    tk::qt::Host host(tk::App({.home = everything()}), clock);
    host.resize(420, 1400);
    host.show();
    settle(host);

    auto prims = elements(host.binding().rootElement(), [](const tk::Element& e) { return e.isRenderElement(); });
    // Without a floor, a tree that failed to build would leave the loop below with nothing to
    // check and the test would pass.
    ASSERT_GT(prims.size(), 60u);
    for (tk::Element* e : prims) {
        // These four widgets have no view of their own: viewOf() answers with the view of what
        // they hold. They are told apart here so that the sameness of both views can be checked as
        // well.
        const bool passThrough = dynamic_cast<const tk::Flexible*>(&e->widget()) || dynamic_cast<const tk::Positioned*>(&e->widget()) ||
                                 dynamic_cast<const tk::Semantics*>(&e->widget()) || dynamic_cast<const tk::TooltipBox*>(&e->widget());
        QWidget* v = host.viewOf(e);
        // An EXPECT and not an ASSERT, so one run names each widget type that lacks a view. The
        // null check on the next line is needed because of that.
        EXPECT_TRUE(v != nullptr) << e->widget().typeName().toStdString();
        if (passThrough && v) {
            tk::Element* child = nullptr;
            // Keeps the last child visited, which is the child, as these widgets hold a single
            // one. viewAt() then goes down from it, since the child itself may be composed and
            // have its first view further below.
            e->visitChildren([&](tk::Element* c) { child = c; });
            EXPECT_EQ(v, viewAt(host, child)) << "a pass-through shows its child's view";
        }
    }
    // Searches the tree anew on each call, with the predicate as the filter. The static_casts in
    // the loops below rest on that filter having already matched the type by dynamic_cast.
    auto kind = [&](auto pred) { return elements(host.binding().rootElement(), pred); };
    for (auto* e : kind([](const tk::Element& x) { return dynamic_cast<const tk::Text*>(&x.widget()) != nullptr; }))
        EXPECT_TRUE(dynamic_cast<tk::qt::TextView*>(host.viewOf(e)));
    for (auto* e : kind([](const tk::Element& x) { return dynamic_cast<const tk::EditableText*>(&x.widget()) != nullptr; })) {
        // One line is shown by a QLineEdit, more by a QPlainTextEdit. The "Notes" field with
        // maxLines 3 takes the second branch.
        if (static_cast<const tk::EditableText&>(e->widget()).args.maxLines == 1) {
            EXPECT_TRUE(dynamic_cast<QLineEdit*>(host.viewOf(e)));
        } else {
            EXPECT_TRUE(dynamic_cast<QPlainTextEdit*>(host.viewOf(e)));
        }
    }
    for (auto* e : kind([](const tk::Element& x) { return dynamic_cast<const tk::Checkbox*>(&x.widget()) != nullptr; }))
        EXPECT_TRUE(static_cast<QCheckBox*>(host.viewOf(e))->isChecked());
    // Compares the view with the widget instead of expecting true, because the page mixes both
    // states: "Disabled" is given no onPressed, the other text-labelled buttons are.
    for (auto* e : kind([](const tk::Element& x) { return dynamic_cast<const tk::RawButton*>(&x.widget()) != nullptr; })) {
        auto* b = dynamic_cast<QAbstractButton*>(host.viewOf(e));
        // Stops the test here, as the pointer is used on the next line.
        ASSERT_TRUE(b);
        EXPECT_EQ(b->isEnabled(), static_cast<const tk::RawButton&>(e->widget()).enabled());
    }
    // Shown where expected: the offstage text is hidden, the second tab is shown.
    for (auto* e : kind([](const tk::Element& x) {
             auto* t = dynamic_cast<const tk::Text*>(&x.widget());
             return t && (t->data == "hidden" || t->data == "tab 0" || t->data == "tab 1");
         })) {
        const QString d = static_cast<const tk::Text&>(e->widget()).data;
        // isVisibleTo() asks whether the view would show if the host did, so it reflects hiding by
        // a parent or by the view itself, not scrolling. A text below the fold still counts as
        // visible. With index 1 the IndexedStack shows "tab 1" and hides "tab 0".
        EXPECT_EQ(host.viewOf(e)->isVisibleTo(&host), d == "tab 1") << d.toStdString();
    }
    // The lazy list built only what its 120 px show.
    EXPECT_LT(kind([](const tk::Element& x) {
                  auto* t = dynamic_cast<const tk::Text*>(&x.widget());
                  return t && t->data.startsWith("lazy");
              }).size(),
              20u);
    // Grabbing paints the host with its child views, so their paint code runs as well. The check
    // asks just for an image, not for what is on it.
    const QImage img = host.grab().toImage();
    EXPECT_FALSE(img.isNull());
}

// A page whose label changes on each rebuild, with a text field and a scroll view.
class Editing : public tk::StatefulWidget {
public:
    std::unique_ptr<tk::StateBase> createState() const override;
};

// Holds what has to outlive a rebuild. The Editing widget has no data, so the counter and both
// controllers live here and stay the same objects from one build to the next.
class EditingState : public tk::State<Editing> {
public:
    // Only the two texts made from n differ between builds; the keys, the controllers and the
    // shape of the tree stay. That is what lets the test demand that the views are patched and not
    // replaced.
    tk::WidgetPtr build(tk::BuildContext&) override {
        std::vector<tk::WidgetPtr> rows{tk::Text(QStringLiteral("rebuilt %1").arg(n), {.key = "label"}),
                                        tk::TextField({.controller = controller, .decoration = {.labelText = QStringLiteral("Name %1").arg(n)}, .key = "field"})};
        // Sixty rows of 30 px make 1800 px in a window 400 px high, so the scroll positions 300
        // and 120 used by the test are well within range.
        for (int i = 0; i < 60; ++i) rows.push_back(tk::SizedBox({.height = 30, .child = tk::Text(QStringLiteral("line %1").arg(i))}));
        return tk::SingleChildScrollView({.controller = scroll, .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = rows})});
    }
    // Changes n inside setState so that the element is marked for a rebuild. The test settles
    // after each call before it looks at the result.
    void again() { setState([this] { ++n; }); }
    int n = 0;
    // Made once with the state and shared with each build. A controller made inside build() would
    // start empty on every rebuild, and the typed text would be lost.
    std::shared_ptr<tk::TextEditingController> controller = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::ScrollController> scroll = std::make_shared<tk::ScrollController>();
};

std::unique_ptr<tk::StateBase> Editing::createState() const { return std::make_unique<EditingState>(); }

TEST(Renderer, RebuildPatchesInPlaceKeepingTextSelectionFocusAndScroll) {
    rt::FakeClock clock;
    tk::qt::Host host(tk::App({.home = Editing{}}), clock);
    host.resize(360, 400);
    host.show();
    // A widget has keyboard focus only while its window is the active one. Without this,
    // hasFocus() below would be false even after setFocus().
    QApplication::setActiveWindow(&host);
    settle(host);

    auto editable = elements(host.binding().rootElement(), [](const tk::Element& e) { return dynamic_cast<const tk::EditableText*>(&e.widget()) != nullptr; });
    ASSERT_EQ(editable.size(), 1u);
    auto* le = dynamic_cast<QLineEdit*>(host.viewOf(editable.front()));
    ASSERT_TRUE(le);
    le->setFocus();
    QCoreApplication::processEvents();
    // Typed one letter at a time as key events, the way a keyboard does it. The key code may be 0
    // because the line edit inserts the event's text. sendEvent() returns after delivery, so the
    // controller can be checked without settling.
    for (QChar c : QString("Zaid")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(le, &press);
    }
    // The state is reached through the element of the Editing widget. The reference stays good as
    // long as that element stays mounted, which holds for the whole test since the root is not
    // replaced.
    auto* stateElement = elements(host.binding().rootElement(), [](const tk::Element& e) { return dynamic_cast<const Editing*>(&e.widget()) != nullptr; }).front();
    auto& state = *static_cast<EditingState*>(static_cast<tk::StatefulElement*>(stateElement)->state());
    EXPECT_EQ(state.controller->text(), "Zaid") << "typing reaches the controller";
    // setSelection() takes a start and a length, the controller a start and an end: start 1 and
    // length 2 become {1, 3}, the "ai" in "Zaid".
    le->setSelection(1, 2);
    EXPECT_EQ(state.controller->selection(), (tk::TextSelection{1, 3}));
    // Kept so that the check after the rebuilds compares with the state before them.
    const bool focused = le->hasFocus();
    EXPECT_TRUE(focused) << "the offscreen window gives focus";

    // Scroll down, then rebuild twice.
    auto scrolls = elements(host.binding().rootElement(), [](const tk::Element& e) { return dynamic_cast<const tk::ScrollViewport*>(&e.widget()) != nullptr; });
    auto* area = dynamic_cast<QScrollArea*>(host.viewOf(scrolls.front()));
    ASSERT_TRUE(area);
    // Moving the bar has to reach the scroll controller at once, as nothing is settled before the
    // offset is read.
    area->verticalScrollBar()->setValue(300);
    EXPECT_EQ(state.scroll->offset(), 300);
    // Seen from the content widget the field's place does not change with scrolling; seen from the
    // viewport it moves up by the bar's value. The difference of 300 shows that the content really
    // moved and not just the number.
    EXPECT_EQ(le->mapTo(area->viewport(), QPoint(0, 0)).y(), le->mapTo(area->widget(), QPoint(0, 0)).y() - 300)
        << "the content moved";
    // Remembers which view belonged to which element before the rebuilds. The element addresses
    // serve as keys for the comparison at the end.
    std::map<const tk::Element*, QWidget*> before;
    for (auto* e : elements(host.binding().rootElement(), [](const tk::Element& x) { return x.isRenderElement(); })) before[e] = host.viewOf(e);

    // Two rebuilds, each settled by itself, so the second one patches a tree that was already
    // patched once.
    state.again();
    settle(host);
    state.again();
    settle(host);

    // Shows that both rebuilds took place. Without it the checks for unchanged views would also
    // pass if nothing had been rebuilt.
    EXPECT_EQ(static_cast<const tk::Text&>(byKey(host, "label")->widget()).data, "rebuilt 2");
    EXPECT_EQ(host.viewOf(editable.front()), le) << "the same line edit, patched";
    EXPECT_EQ(le->text(), "Zaid");
    EXPECT_EQ(le->selectionStart(), 1);
    EXPECT_EQ(le->selectedText(), "ai");
    EXPECT_EQ(le->hasFocus(), focused);
    EXPECT_EQ(area->verticalScrollBar()->value(), 300);
    // The other direction: the controller moves the bar, again without settling in between.
    state.scroll->jumpTo(120);
    EXPECT_EQ(area->verticalScrollBar()->value(), 120) << "the controller drives the view";
    // Compares the elements present both before and after. One that appeared during the rebuilds
    // has no earlier view to match, so it is left out.
    for (auto* e : elements(host.binding().rootElement(), [](const tk::Element& x) { return x.isRenderElement(); }))
        if (before.count(e)) {
            EXPECT_EQ(before[e], host.viewOf(e)) << e->widget().typeName().toStdString();
        }

    // A change made by code shows in the line edit.
    state.controller->setText("Omar");
    EXPECT_EQ(le->text(), "Omar");
}

TEST(Renderer, MultiLineFieldFollowsItsControllerBothWays) {
    rt::FakeClock clock;
    auto c = std::make_shared<tk::TextEditingController>("first\nsecond");
    // The limit is chosen to cut in the middle of the inserted text. "first\nsecond" has 12
    // characters with the line break counted as one, so 8 more fit: " and a t" goes in and "hird
    // part" is dropped.
    tk::qt::Host host(tk::App({.home = tk::TextField({.controller = c, .maxLines = 4, .inputFormatters = {tk::formatters::lengthLimit(20)}})}), clock);
    host.resize(300, 300);
    host.show();
    settle(host);
    auto eds = elements(host.binding().rootElement(), [](const tk::Element& e) { return dynamic_cast<const tk::EditableText*>(&e.widget()) != nullptr; });
    auto* pe = dynamic_cast<QPlainTextEdit*>(host.viewOf(eds.front()));
    ASSERT_TRUE(pe);
    EXPECT_EQ(pe->toPlainText(), "first\nsecond");
    // insertPlainText() writes at the text cursor, so the cursor has to be moved behind "second"
    // first.
    pe->moveCursor(QTextCursor::End);
    pe->insertPlainText(" and a third part");
    EXPECT_EQ(c->text(), "first\nsecond and a t") << "typed text passes the formatters (20 characters)";
    // The shortened text must come back into the view too. If just the controller were cut, the
    // user would still see text that the program does not have.
    EXPECT_EQ(pe->toPlainText(), c->text());
    c->setText("new");
    EXPECT_EQ(pe->toPlainText(), "new");
}

TEST(Renderer, RightToLeftRowIsMirrored) {
    // There is no tk::App here; Directionality alone sets the reading direction. The row is then
    // the whole content of the host, and its left edge is the host's.
    auto row = [](tk::TextDirection d) {
        // The key sits on the SizedBox, whose view is 50 px wide, so the x positions read below
        // are those of the boxes as the row placed them.
        auto box = [](const char* k) { return tk::SizedBox({.width = 50, .height = 20, .child = tk::ColoredBox(0xFF2B6CB0), .key = k}); };
        return tk::Directionality({.textDirection = d, .child = tk::Row({.children = {box("a"), box("b"), box("c")}})});
    };
    for (auto d : {tk::TextDirection::ltr, tk::TextDirection::rtl}) {
        rt::FakeClock clock;
        tk::qt::Host host(row(d), clock);
        host.resize(300, 40);
        host.show();
        settle(host);
        // mapTo() turns the view's origin into host coordinates whatever views lie between them,
        // which makes the two positions comparable.
        const int a = host.viewOf(byKey(host, "a"))->mapTo(&host, QPoint(0, 0)).x();
        const int c = host.viewOf(byKey(host, "c"))->mapTo(&host, QPoint(0, 0)).x();
        if (d == tk::TextDirection::ltr) {
            EXPECT_EQ(a, 0);
            EXPECT_GT(c, a);
        } else {
            // The host is 300 px wide and a box 50 px, so the mirrored first box starts at 300 -
            // 50 = 250 and the third at 150. Read left to right they start at 0 and 100.
            EXPECT_EQ(a, 250) << "the first child sits at the right edge";
            EXPECT_LT(c, a);
        }
    }
}

TEST(Renderer, TapsAndLazyScrollingGoThroughTheViews) {
    rt::FakeClock clock;
    // Captured by reference in the button's callback. It is declared before the host and so is
    // destroyed after it.
    int taps = 0;
    tk::qt::Host host(tk::App({.home = tk::Column({.children = {
                                                      tk::FilledButton({.onPressed = [&] { ++taps; }, .child = tk::Text("Go"), .key = "go"}),
                                                      tk::Expanded(tk::ListView::builder({.itemCount = 1000,
                                                                                          .itemBuilder = [](tk::BuildContext&, int i) {
                                                                                              return tk::Text(QStringLiteral("row %1").arg(i), {.key = tk::Key(QStringLiteral("row-%1").arg(i))});
                                                                                          },
                                                                                          .itemExtent = 40})),
                                                  }})}),
                      clock);
    host.resize(300, 440);
    host.show();
    settle(host);
    // The key is on the FilledButton, which is looked up through viewAt() because the
    // QAbstractButton may belong to an element further down.
    auto* button = dynamic_cast<QAbstractButton*>(viewAt(host, byKey(host, "go")));
    ASSERT_TRUE(button);
    // click() runs the callback before it returns, so the count is read without settling.
    button->click();
    EXPECT_EQ(taps, 1);

    auto lists = elements(host.binding().rootElement(), [](const tk::Element& e) { return dynamic_cast<const tk::LazyListViewport*>(&e.widget()) != nullptr; });
    auto* view = dynamic_cast<tk::qt::LazyListView*>(host.viewOf(lists.front()));
    ASSERT_TRUE(view);
    // Establishes that the row is not built at the top of the list. Otherwise finding it after the
    // scroll would prove nothing.
    EXPECT_FALSE(byKey(host, "row-100"));
    // Rows are 40 px high, so 100 * 40 = 4000 brings row 100 to the very top, which is why its y
    // in the viewport must be 0. The rows for the new position are built while settling.
    view->verticalScrollBar()->setValue(4000);
    settle(host);
    ASSERT_TRUE(byKey(host, "row-100"));
    QWidget* row = host.viewOf(byKey(host, "row-100"));
    EXPECT_EQ(row->mapTo(view->viewport(), QPoint(0, 0)).y(), 0);
    // Rows that have scrolled far away are dropped again, so the number of built elements does not
    // grow with the distance scrolled.
    EXPECT_FALSE(byKey(host, "row-0"));
}

// A wheel turn over `view` at `at` (its own coordinates), as the window
// system delivers it (so Qt passes it on to the parents while none takes
// it); true when a view took it.
bool turnWheel(QWidget* view, QPointF at, int angle) {
    // The angle is in Qt's eighths of a degree, where 120 is one notch of a common wheel; a
    // negative value scrolls down. The pixel delta stays empty, as with a plain mouse wheel.
    QWheelEvent e(at, view->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Despite its name the QtTest helper sets the flag on events of other types too. Qt hands a
    // wheel event on to the parents only if it is marked as spontaneous.
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(view, &e);  // sendEvent would make it a synthesized one
    return e.isAccepted();
}

TEST(Renderer, TheWheelReachesTheAreaUnderThePointerAndOtherwiseScrollsTheList) {
    rt::FakeClock clock;
    std::vector<tk::WheelDetails> turns;
    // The answer the wheel callback gives. The test flips it to play both an area that uses the
    // turn and one that declines it.
    bool take = true;
    std::vector<tk::WidgetPtr> rows{
        tk::SizedBox({.height = 100,
                      .child = tk::WheelDetector({.onWheel = [&](const tk::WheelDetails& d) {
                                                      turns.push_back(d);
                                                      return take;
                                                  },
                                                  .child = tk::ColoredBox(0xFF336699),
                                                  .key = "zoomable"})}),
        tk::SizedBox({.height = 100, .child = tk::DragDetector({.onUpdate = [](const tk::DragDetails&) {}, .child = tk::ColoredBox(0xFF996633), .key = "draggable"})}),
    };
    // Together with the two boxes of 100 px these rows make 1800 px. The lazy list below takes 120
    // of the 520 px, leaving 400 for this list, so it has room to scroll.
    for (int i = 0; i < 40; ++i) rows.push_back(tk::SizedBox({.height = 40, .child = tk::Text(QStringLiteral("row %1").arg(i))}));
    tk::qt::Host host(tk::App({.home = tk::Column({.children = {
                                                      tk::Expanded(tk::ListView({.children = rows})),
                                                      tk::SizedBox({.height = 120,
                                                                    .child = tk::ListView::builder({.itemCount = 100,
                                                                                                    .itemBuilder = [](tk::BuildContext&, int i) {
                                                                                                        return tk::Text(QStringLiteral("lazy %1").arg(i), {.key = tk::Key(QStringLiteral("lazy-%1").arg(i))});
                                                                                                    },
                                                                                                    .itemExtent = 24})}),
                                                  }})}),
                      clock);
    host.resize(300, 520);
    host.show();
    settle(host);
    // The plain list shows through a ScrollViewport and the builder list through a
    // LazyListViewport, so this search finds the upper list and the one near the end finds the
    // lower.
    auto scrolls = elements(host.binding().rootElement(), [](const tk::Element& e) { return dynamic_cast<const tk::ScrollViewport*>(&e.widget()) != nullptr; });
    ASSERT_FALSE(scrolls.empty());
    auto* area = dynamic_cast<QScrollArea*>(host.viewOf(scrolls.front()));
    ASSERT_TRUE(area);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);

    // Over the wheel area (sent to the view inside it, as Qt does for the
    // view under the pointer): the area gets the turn where the pointer is,
    // and the list stays.
    QWidget* zoomable = host.viewOf(byKey(host, "zoomable"));
    ASSERT_TRUE(zoomable);
    // The view of the ColoredBox inside the wheel area. The turn is sent there so that it has to
    // travel up to the area by itself.
    QWidget* inside = zoomable->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(inside);
    EXPECT_TRUE(turnWheel(inside, QPointF(40, 30), 120));
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_DOUBLE_EQ(turns[0].notches, 1.0);
    // The callback gets the position in the area's coordinates, not in those of the view that was
    // hit first. The inner view's offset is therefore added to the 40 and 30 that were sent.
    EXPECT_DOUBLE_EQ(turns[0].x, 40 + inside->mapTo(zoomable, QPoint(0, 0)).x());
    EXPECT_DOUBLE_EQ(turns[0].y, 30 + inside->mapTo(zoomable, QPoint(0, 0)).y());
    EXPECT_EQ(turns[0].height, zoomable->height());
    EXPECT_EQ(bar->value(), 0);

    // A turn the area does not take scrolls the list, as does one over an
    // area without a wheel callback.
    take = false;
    // The callback is still asked, so the count rises to 2, but it returns false and the turn goes
    // on to the list. Down is used because the list stands at 0 and could not move up.
    turnWheel(inside, QPointF(40, 30), -120);
    EXPECT_EQ(turns.size(), 2u);
    // Remembered so that the next turn, over the drag area, has to move the list further than this
    // one did.
    const int once = bar->value();
    EXPECT_GT(once, 0);
    QWidget* draggable = host.viewOf(byKey(host, "draggable"));
    ASSERT_TRUE(draggable);
    turnWheel(draggable, QPointF(40, 30), -120);
    EXPECT_GT(bar->value(), once);

    // The lazy list scrolls under the wheel as before.
    auto lazies = elements(host.binding().rootElement(), [](const tk::Element& e) { return dynamic_cast<const tk::LazyListViewport*>(&e.widget()) != nullptr; });
    ASSERT_FALSE(lazies.empty());
    auto* lazy = dynamic_cast<tk::qt::LazyListView*>(host.viewOf(lazies.front()));
    ASSERT_TRUE(lazy);
    ASSERT_TRUE(byKey(host, "lazy-0"));
    // Sent to a row and not to the viewport, so the turn also has to pass from the row up to the
    // list. Three notches down.
    turnWheel(host.viewOf(byKey(host, "lazy-0")), QPointF(10, 10), -360);
    EXPECT_GT(lazy->verticalScrollBar()->value(), 0);
}

TEST(Renderer, ArabicScreenRendersToPng) {
    auto screen = tk::App(
        {.home = tk::Scaffold(
             {.appBar = tk::AppBar({.title = tk::Text("الإعدادات")}),
              .body = tk::Padding(
                  {.padding = tk::EdgeInsets::all(16),
                   .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                        .spacing = 12,
                                        .children = {
                                            tk::Text("أهلاً بيك بمرفان", {.style = {.fontSize = 22, .fontWeight = 600}, .key = "welcome"}),
                                            tk::Text("حسابك يخلّي سيارتك محفوظة حتى لو بدّلت تلفونك. رقم الحساب: 1042"),
                                            tk::Text("کوردی: بەخێربێیت بۆ مێرڤان"),
                                            tk::Row({.spacing = 8, .children = {tk::Icon(tk::IconData{0xE7FD}), tk::Expanded(tk::Text("مساعد ذكي: شغّال، 20 سؤال باليوم"))}}),
                                            tk::TextField({.decoration = {.labelText = "البريد أو رقم التلفون", .helperText = "nour@example.com"}, .textDirection = tk::TextDirection::ltr}),
                                            tk::SwitchListTile({.value = true, .onChanged = [](bool) {}, .title = tk::Text("مشاركة أعداد الاستخدام")}),
                                            tk::FilledButton({.onPressed = [] {}, .child = tk::Text("تسجيل الدخول")}),
                                            tk::OutlinedButton({.onPressed = [] {}, .icon = tk::Icon(tk::IconData{0xE3B8}), .child = tk::Text("اتصال")}),
                                        }})})}),
         .locale = {"ar"}});
    // The picture goes into the working directory and stays there after the test. An old one is
    // removed first, because otherwise a failed write could be hidden by the file of an earlier
    // run.
    const QString path = QDir::current().filePath("toolkit_arabic_screen.png");
    QFile::remove(path);
    ASSERT_TRUE(tk::qt::renderToPng(screen, QSize(390, 640), path));
    QImage img(path);
    // An image that could not be read has an empty size, so this check also covers loading. It
    // comes before the pixel loop, which relies on the size.
    ASSERT_EQ(img.size(), QSize(390, 640));
    // Something was drawn: more than one colour on the page.
    QSet<QRgb> colours;
    // A sample of the page is enough: each seventh pixel in both directions, 56 * 92 = 5152 of
    // them. A page filled with just its background would give a single colour.
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7) colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 5);
}

// The text view that shows `text`.
tk::qt::TextView* textView(tk::qt::Host& host, const QString& text) {
    // Matches the whole text exactly. The result is null when no element has it or when its view
    // is of another kind, so callers check it before use.
    auto found = elements(host.binding().rootElement(), [&](const tk::Element& e) {
        const auto* t = dynamic_cast<const tk::Text*>(&e.widget());
        return t && t->data == text;
    });
    return found.empty() ? nullptr : dynamic_cast<tk::qt::TextView*>(host.viewOf(found.front()));
}

TEST(Renderer, ArabicTitleIsRightAlignedInAFaceThatCoversArabicAndSorani) {
    rt::FakeClock clock;
    const QString title = QStringLiteral("الإعدادات");
    const QString sorani = QStringLiteral("بەخێربێیت بۆ مێرڤان، ڕێگا و ڵ");
    // The family is given without spaces, as a theme may name it. Further down the test expects it
    // to resolve to the family called "IBM Plex Sans Arabic".
    auto theme = tk::ThemeData::fromScheme(tk::ColorScheme::light(), "IBMPlexSansArabic");
    tk::qt::Host host(tk::App({.home = tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}),
                                                     .body = tk::Text(sorani)}),
                               .theme = theme,
                               .locale = {"ar"}}),
                      clock);
    host.resize(390, 300);
    host.show();
    settle(host);
    tk::qt::TextView* t = textView(host, title);
    tk::qt::TextView* k = textView(host, sorani);
    ASSERT_TRUE(t && k);

    // Right-aligned, and placed at the right (start) edge of the bar.
    EXPECT_TRUE(t->textAlignment() & Qt::AlignRight);
    EXPECT_EQ(t->textDirection(), Qt::RightToLeft);
    // The text view's box in host coordinates, which are also those of the grabbed image, so the
    // pixel loops can use it directly.
    const QRect r(t->mapTo(&host, QPoint(0, 0)), t->size());
    EXPECT_GT(r.center().x(), host.width() / 2) << "the title sits on the right half";
    const QImage img = host.grab().toImage();
    // Both start outside the image, on the side away from their goal. If no dark pixel is found,
    // rightmostInk stays -1 and the assertion below fails instead of comparing meaningless
    // positions.
    int rightmostInk = -1, leftmostInk = img.width();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                rightmostInk = std::max(rightmostInk, x);
                leftmostInk = std::min(leftmostInk, x);
            }
    ASSERT_GE(rightmostInk, 0) << "the title was drawn";
    EXPECT_GT(leftmostInk, host.width() / 2) << "its ink lies on the right half of the bar";
    // The box alone could sit at the right while the text inside it is drawn at its left end, so
    // the ink is measured too. Four pixels are allowed for the blank space beside the last glyph.
    EXPECT_GE(rightmostInk, r.right() - 4) << "and ends at the right end of its box";

    // The theme's name reaches the program's own face, not a system stand-in.
    EXPECT_EQ(QFontInfo(t->textFont()).family(), QStringLiteral("IBM Plex Sans Arabic"));
    // The face Qt chose has the letters itself (no tofu, no per-glyph fallback).
    for (tk::qt::TextView* v : {t, k}) {
        // inFont() looks at the chosen face itself, so a letter that Qt would borrow from another
        // font counts as lacking.
        const QFontMetrics fm(v->textFont());
        for (const QChar c : v->text()) {
            // Spaces and punctuation, such as the Arabic comma in the sample, are left out: the
            // check is about letters.
            if (c.isSpace() || c.isPunct()) continue;
            EXPECT_TRUE(fm.inFont(c)) << QFontInfo(v->textFont()).family().toStdString() << " lacks U+"
                                      << QString::number(c.unicode(), 16).toStdString();
        }
    }
    // Lists the Sorani letters once more by themselves, so they stay covered when the sample
    // sentence is changed.
    for (const char16_t c : {u'ێ', u'ڤ', u'ڕ', u'ۆ', u'ڵ', u'ە', u'ی'})
        EXPECT_TRUE(QFontMetrics(k->textFont()).inFont(QChar(c))) << "Sorani letter U+" << QString::number(c, 16).toStdString();
    ASSERT_TRUE(host.grab().save(QDir::current().filePath("toolkit_arabic_title.png")));
}

TEST(Renderer, ModalRoutesCoverTheirPageAndOpaquePagesHideIt) {
    rt::FakeClock clock;
    // Gives the test access to the navigator from outside the tree. It has no state until the app
    // is mounted, which is why currentState() is checked after settling. Declared before the host,
    // it also outlives it.
    tk::NavigatorKey nav;
    auto theme = tk::ThemeData::fromScheme(tk::ColorScheme::light(), "IBMPlexSansArabic");
    tk::qt::Host host(tk::App({.home = tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text("السجل")}),
                                                     .body = tk::Center(tk::Text("صفحة السجل", {.key = "page"}))}),
                               .theme = theme,
                               .locale = {"ckb"},
                               .navigatorKey = &nav}),
                      clock);
    host.resize(360, 480);
    host.show();
    settle(host);
    ASSERT_TRUE(nav.currentState());
    // The push hands back a result that becomes ready when the route is popped. Here it is the
    // bool passed to pop(): false from Cancel, true from the other button.
    auto dialog = nav.currentState()->push<bool>(std::make_shared<tk::DialogRoute>(
        [](tk::BuildContext& c) {
            // The button callbacks run long after this builder has returned, so they capture
            // c.ref() and not the context parameter, and reach the navigator through that.
            return tk::AlertDialog({.title = tk::Text("سڕینەوە؟"),
                                    .content = tk::Text("ئەم تۆمارە بە تەواوی دەسڕدرێتەوە.", {.key = "message"}),
                                    .actions = {tk::TextButton({.onPressed = [ref = c.ref()] { tk::Navigator::pop(*ref, false); },
                                                                .child = tk::Text(tk::ToolkitLabels::of(c).cancelButtonLabel)}),
                                                tk::FilledButton({.onPressed = [ref = c.ref()] { tk::Navigator::pop(*ref, true); },
                                                                  .child = tk::Text("سڕینەوە")})}});
        },
        tk::DialogOptions{})->withResult<bool>());
    settle(host);
    // The pointer is kept to the end of the test, where it is compared with the view found after
    // the page was covered and shown again.
    QWidget* page = host.viewOf(byKey(host, "page"));
    QWidget* message = host.viewOf(byKey(host, "message"));
    ASSERT_TRUE(page && message);
    EXPECT_TRUE(page->isVisibleTo(&host)) << "a dialog leaves its page in view";
    EXPECT_TRUE(message->isVisibleTo(&host));
    auto barriers = elements(host.binding().rootElement(), [](const tk::Element& e) { return dynamic_cast<const tk::ModalBarrier*>(&e.widget()) != nullptr; });
    // One barrier for the one open dialog. The page itself brings none, so after Cancel the count
    // has to be back at zero.
    ASSERT_EQ(barriers.size(), 1u);
    QWidget* barrier = host.viewOf(barriers.front());
    EXPECT_EQ(barrier->geometry().size(), host.size()) << "the barrier covers the whole page";
    EXPECT_EQ(message->layoutDirection(), Qt::RightToLeft) << "Kurdish is laid out right to left";
    const QString path = QDir::current().filePath("toolkit_dialog_screen.png");
    ASSERT_TRUE(host.grab().save(path));

    // Cancel through the real button, then cover the page with another page.
    auto buttons = elements(host.binding().rootElement(), [](const tk::Element& e) { return dynamic_cast<const tk::RawButton*>(&e.widget()) != nullptr; });
    // Buttons come in tree order and the dialog's two actions are the last ones, Cancel before the
    // confirming one, so the second from the end is Cancel. Adding an action to the dialog, or a
    // button behind it, shifts this index.
    static_cast<QAbstractButton*>(host.viewOf(buttons[buttons.size() - 2]))->click();
    settle(host);
    EXPECT_TRUE(dialog.isReady());
    EXPECT_TRUE(elements(host.binding().rootElement(), [](const tk::Element& e) { return dynamic_cast<const tk::ModalBarrier*>(&e.widget()) != nullptr; }).empty());
    auto next = nav.currentState()->push(tk::pageRoute(tk::Scaffold({.body = tk::Text("next")})));
    settle(host);
    // The difference to the dialog above: that route left its page visible, whereas this one fills
    // the screen and the page below is hidden.
    EXPECT_FALSE(page->isVisibleTo(&host)) << "an opaque page hides the one below";
    nav.currentState()->pop();
    settle(host);
    EXPECT_TRUE(page->isVisibleTo(&host));
    // The same QWidget address shows that the page was hidden and shown again, not torn down and
    // rebuilt, so state held in its views is kept.
    EXPECT_EQ(host.viewOf(byKey(host, "page")), page) << "the page kept its views while covered";
}


// A left click at the middle of a view, pressed and released.
void clickMiddle(QWidget* w) {
    // Taken from a QRectF because the integer centre of a QRect is rounded: 40 px give 20.0 here
    // and not 19.
    const QPointF at = QRectF(w->rect()).center();
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // On release the button is the one that changed, while the set of held buttons is already
    // empty. Qt expects this difference between the two arguments.
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Sent straight to the view with no search for what lies under the point, so a view covering
    // it would not get the click. A press the view ignores still goes on to its parents, which the
    // test of shapes without a tap depends on.
    QCoreApplication::sendEvent(w, &down);
    QCoreApplication::sendEvent(w, &up);
}

}  // namespace renderer_test

namespace renderer_test {
// What a tooltip shows: Qt reads a text that might be markup as rich text.
QString shownTooltip(const QWidget* v) {
    const QString tip = v->toolTip();
    // The document turns the stored tooltip back into what a reader sees. Markup that is not
    // escaped would lose its tags here: "<b>Sync</b>" would come back as "Sync", so a comparison
    // with the original text fails.
    QTextDocument doc;
    if (Qt::mightBeRichText(tip))
        doc.setHtml(tip);
    else
        doc.setPlainText(tip);
    return doc.toPlainText();
}
}  // namespace renderer_test

// The icon names reach the program's own icon face, which Qt maps as it is;
// a system font of the same family (a compressed copy, inflated at every
// start) must never stand in for it.
TEST(Renderer, IconNamesReachTheProgramsOwnIconFace) {
    tk::qt::installFonts();
    // Different names are asked for, and all have to end at the one family "MerIconsRegular". The
    // second check makes sure that the matched face really holds a glyph used by the program.
    for (const char* name : {"MaterialIcons", "MerIconsRegular", "MerIconsFill"}) {
        const QFont font(QString::fromLatin1(name), 24);
        EXPECT_EQ(QFontInfo(font).family().toStdString(), "MerIconsRegular") << name;
        EXPECT_TRUE(QFontMetrics(font).inFont(QChar(0xE5C4))) << name << " draws the back arrow";
    }
}

// The program's start (installOwnFonts) reads its own font configuration
// only: the font database then holds the program's faces and Qt's generic
// names, nothing of the system's, and Arabic and Sorani letters reach the
// Arabic face. Checked in a fresh run of this test program, whose font
// database nothing read before; the environment of programs started later
// stays as it was.
TEST(Renderer, TheProgramsStartReadsOnlyItsOwnFonts) {
    // This test plays three parts, chosen by the variable. Unset, it is the outer run, which
    // starts this program again once with "1" and once with "late". In such a child it does the
    // checks for its mode and returns, so a child never starts another one.
    if (qEnvironmentVariable("MER_OWN_FONTS_RUN") == u"late") {
        // Something read the font database before the start asked for its
        // own fonts: they are there all the same.
        (void)QFontDatabase::families();
        (void)tk::qt::installOwnFonts();
        // Asked for after the fonts were installed; a list taken earlier would not show them.
        const QStringList families = QFontDatabase::families();
        for (const char* family : {"IBM Plex Sans Arabic", "Barlow", "MerIconsRegular"})
            EXPECT_TRUE(families.contains(QString::fromLatin1(family))) << family;
        return;
    }
    // Reached with the value "1", as "late" has returned above. Nothing may touch the font
    // database before the next line, since this mode checks a start in which the program's
    // configuration is the first thing read.
    if (qEnvironmentVariableIsSet("MER_OWN_FONTS_RUN")) {
        ASSERT_TRUE(tk::qt::installOwnFonts());
        EXPECT_TRUE(QFontDatabase::writingSystems(QStringLiteral("IBM Plex Sans Arabic")).contains(QFontDatabase::Arabic));
        EXPECT_TRUE(QFontDatabase::writingSystems(QStringLiteral("Barlow")).contains(QFontDatabase::Latin));
        // The variables must not stay set once the fonts are in, because programs started from
        // here inherit the environment and would be limited to these fonts.
        EXPECT_FALSE(qEnvironmentVariableIsSet("FONTCONFIG_FILE"));
        EXPECT_FALSE(qEnvironmentVariableIsSet("FONTCONFIG_SYSROOT"));
        const QStringList generic{QStringLiteral("Monospace"), QStringLiteral("Sans Serif"), QStringLiteral("Serif")};
        const QStringList families = QFontDatabase::families();
        EXPECT_TRUE(families.contains(QStringLiteral("IBM Plex Sans Arabic")));
        EXPECT_TRUE(families.contains(QStringLiteral("Barlow")));
        for (const QString& family : families) {
            // Text families are matched by their beginning, as a weight can appear as a family of
            // its own, like "Barlow Medium". The icon face has a single name and is compared in
            // full.
            const bool ours = family.startsWith(u"Barlow") || family.startsWith(u"IBM Plex Sans Arabic") || family == u"MerIconsRegular";
            EXPECT_TRUE(ours || generic.contains(family)) << family.toStdString();
        }
        const QFont arabic(QStringLiteral("IBMPlexSansArabic"), 14);
        EXPECT_EQ(QFontInfo(arabic).family(), QStringLiteral("IBM Plex Sans Arabic"));
        for (const char16_t c : {u'ع', u'ێ', u'ڤ', u'ڕ', u'ۆ', u'ڵ', u'ە'})
            EXPECT_TRUE(QFontMetrics(arabic).inFont(QChar(c))) << "U+" << QString::number(c, 16).toStdString();
        // The faces no first page draws are in by the frame after the
        // program's first, before anything can draw with them.
        const QStringList later{QStringLiteral("Barlow Medium"), QStringLiteral("Barlow SemiBold")};
        // Uses the list taken before any frame was drawn. These two weights must be absent at this
        // point, or the check after the two frames would say nothing.
        for (const QString& family : later) EXPECT_FALSE(families.contains(family)) << family.toStdString();
        // The logo's "Barlow" at its weight is drawn with the bold face, which
        // the first frame has.
        QFont logo(QStringLiteral("Barlow"), 26);
        // No face of this exact weight is in yet, so Qt has to settle for another one of the
        // family. The check makes sure that it stays within "Barlow" and does not go to a generic
        // font.
        logo.setWeight(QFont::DemiBold);
        EXPECT_EQ(QFontInfo(logo).family(), QStringLiteral("Barlow"));
        rt::FakeClock clock;
        tk::qt::Host host(tk::App({.home = tk::Text("Mervane")}), clock);
        // Frames are drawn by hand, without settle(), because their number matters: the later
        // weights have to be in after the second one.
        host.drawFrame();
        host.drawFrame();
        // Asks the database again on each turn, since the list stored above dates from before the
        // frames.
        for (const QString& family : later) EXPECT_TRUE(QFontDatabase::families().contains(family)) << family.toStdString();
        return;
    }
    for (const char* mode : {"1", "late"}) {
        SCOPED_TRACE(mode);
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A font configuration set from outside would be respected, as the end of this test shows,
        // and installOwnFonts() would return false in the child. So these variables are taken out
        // of the child's environment.
        env.remove(QStringLiteral("FONTCONFIG_FILE"));
        env.remove(QStringLiteral("FONTCONFIG_PATH"));
        env.remove(QStringLiteral("FONTCONFIG_SYSROOT"));
        env.insert(QStringLiteral("MER_OWN_FONTS_RUN"), QString::fromLatin1(mode));
        // Lets the child run without a display, but keeps a platform that the caller has chosen.
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(env);
        // Brings the child's error output into the same stream, so readAll() below shows the whole
        // report when the child fails.
        run.setProcessChannelMode(QProcess::MergedChannels);
        // The filter limits the child to this one test, so no other test can read the font
        // database before it does.
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Renderer.TheProgramsStartReadsOnlyItsOwnFonts")});
        ASSERT_TRUE(run.waitForFinished(60000));
        // Checked apart from the exit code, which has no meaning when the process crashed.
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
    }

    // A configuration that was chosen is kept.
    const QByteArray kept = qgetenv("FONTCONFIG_FILE");
    // The path does not have to exist: that the variable is set is enough for installOwnFonts() to
    // leave it alone and return false.
    qputenv("FONTCONFIG_FILE", "/nonexistent/chosen.conf");
    EXPECT_FALSE(tk::qt::installOwnFonts());
    EXPECT_EQ(qgetenv("FONTCONFIG_FILE"), QByteArray("/nonexistent/chosen.conf"));
    if (kept.isNull()) qunsetenv("FONTCONFIG_FILE");
    else qputenv("FONTCONFIG_FILE", kept);
}

// A round box cuts what it holds to its outline only where that reaches the
// round corners. Held clear of them by press feedback of the box's own shape
// (which cuts its own drawing), nothing is cut; when the feedback's padding
// shrinks, or its shape differs, the cut is back.
TEST(Renderer, RoundBoxesCutOnlyWhatReachesTheirCorners) {
    rt::FakeClock clock;
    // The two values the test turns: the padding between the feedback's edge and the content, and
    // the corner radius of the feedback's own shape. The box round them keeps its radius of 24.
    struct Look {
        double inset;
        double inkRadius;
        bool operator==(const Look&) const = default;
    };
    auto look = std::make_shared<tk::ValueNotifier<Look>>(Look{8, 24});
    // Runs again when the notifier changes, so setValue() followed by settle() patches the same
    // box with new values. It captures the shared pointer by value and so keeps the notifier
    // alive.
    const auto card = [look](tk::BuildContext&, const tk::WidgetPtr&) -> tk::WidgetPtr {
        const Look l = look->value();
        return tk::ShapedBox({.shape = tk::ShapeBorder::rounded(24),
                              .color = 0xFF000000,
                              .child = tk::ShapedInk({.shape = tk::ShapeBorder::rounded(l.inkRadius),
                                                      .onTap = [] {},
                                                      .padding = tk::EdgeInsets::all(l.inset),
                                                      .child = tk::ColoredBox(0xFFFF0000)}),
                              .key = "card"});
    };
    tk::qt::Host host(tk::App({.home = tk::Align({.alignment = tk::Alignment::topLeft(),
                                                  .child = tk::SizedBox({.width = 100,
                                                                         .height = 100,
                                                                         .child = tk::ListenableBuilder({.listenable = look, .builder = card})})})}),
                      clock);
    // The host is laid out and counts as shown, but no window appears on the screen.
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(120, 120);
    host.show();
    renderer_test::settle(host);
    QWidget* box = renderer_test::viewAt(host, renderer_test::byKey(host, "card"));
    ASSERT_TRUE(box);
    // An empty mask means that Qt does not clip the box. At 8 px padding the content's corner lies
    // at (8, 8), about 22.6 from the corner circle's centre at (24, 24). That is less than the
    // radius of 24, so it stays inside the outline.
    EXPECT_TRUE(box->mask().isEmpty());
    look->setValue({0, 24});  // the content now fills the box, round corners and all
    renderer_test::settle(host);
    EXPECT_FALSE(box->mask().isEmpty());
    // Pixel (1, 1) is about 32.5 from the centre of the corner circle and so outside the round
    // outline. The red content now covers the full square, and only the cut keeps red away from
    // this pixel.
    EXPECT_NE(host.grab().toImage().pixelColor(1, 1), QColor(0xFFFF0000u));
    // Back to the first look, to show that a mask set earlier is taken off again and does not
    // stick.
    look->setValue({8, 24});
    renderer_test::settle(host);
    EXPECT_TRUE(box->mask().isEmpty());
    look->setValue({8, 4});  // feedback of another shape may draw into the corners
    renderer_test::settle(host);
    EXPECT_FALSE(box->mask().isEmpty());
}

// The border of a round box is drawn over what it holds by a sheet of its
// own only when what it holds can reach the border; else the box draws it.
TEST(Renderer, ABorderGoesOverTheChildrenOnlyWhenTheyCanReachIt) {
    rt::FakeClock clock;
    // The padding inside the box. With a border of 4 px and a radius of 24, the border's inner
    // edge has a corner radius of 20. A content corner at (12, 12) is about 17 from the centre at
    // (24, 24) and so clear of it; one at (0, 0) is not.
    auto inset = std::make_shared<tk::ValueNotifier<double>>(12);
    const auto card = [inset](tk::BuildContext&, const tk::WidgetPtr&) -> tk::WidgetPtr {
        return tk::ShapedBox({.shape = tk::ShapeBorder::rounded(24, tk::BorderSide{0xFF0000FF, 4}),
                              .color = 0xFF000000,
                              .padding = tk::EdgeInsets::all(inset->value()),
                              .child = tk::ColoredBox(0xFFFF0000),
                              .key = "card"});
    };
    tk::qt::Host host(tk::App({.home = tk::Align({.alignment = tk::Alignment::topLeft(),
                                                  .child = tk::SizedBox({.width = 100,
                                                                         .height = 100,
                                                                         .child = tk::ListenableBuilder({.listenable = inset, .builder = card})})})}),
                      clock);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(120, 120);
    host.show();
    // Filled in after the first settle, because the view does not exist before that. shownInside()
    // captures the variable by reference and must not be called until then.
    QWidget* box = nullptr;
    const auto shownInside = [&] {
        int n = 0;
        // Counts the visible direct children of the box: 1 is the content alone, 2 the content and
        // the sheet with the border. A hidden sheet is not counted, so it may be kept for later
        // use.
        for (QWidget* w : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) n += w->isVisible() ? 1 : 0;
        return n;
    };
    // The fill is black and the content red, both without blue, so a high blue value can come just
    // from the border. The threshold leaves room for smoothed edges.
    const auto blueAt = [&](int x, int y) { return host.grab().toImage().pixelColor(x, y).blue() > 200; };
    renderer_test::settle(host);
    box = renderer_test::viewAt(host, renderer_test::byKey(host, "card"));
    ASSERT_TRUE(box);
    // Held 12 px in, the child keeps inside the border's inner edge: no sheet,
    // and the border is there at the round corner and along the sides.
    EXPECT_EQ(shownInside(), 1);
    // Pixel (9, 9) lies about 21 from the centre of the corner circle, between the inner radius 20
    // and the outer 24, and thus on the curved border. (1, 50) is on the straight left side, and
    // (50, 50) must still show the red content.
    EXPECT_TRUE(blueAt(9, 9));
    EXPECT_TRUE(blueAt(1, 50));
    EXPECT_GT(host.grab().toImage().pixelColor(50, 50).red(), 200);
    // Filling the box, the child reaches the corner's border: the sheet draws it over the child.
    inset->setValue(0);
    renderer_test::settle(host);
    EXPECT_EQ(shownInside(), 2);
    // The red content now covers this pixel as well, so blue here means that the border is drawn
    // above it.
    EXPECT_TRUE(blueAt(9, 9));
    inset->setValue(12);
    renderer_test::settle(host);
    EXPECT_EQ(shownInside(), 1);
    EXPECT_TRUE(blueAt(9, 9));
}

TEST(Renderer, TooltipsArePlainText) {
    rt::FakeClock clock;
    // Holds tags and an ampersand, so it catches both a tooltip shown as formatted text and one
    // escaped twice.
    const QString marked = QStringLiteral("<b>Sync</b> & <i>save</i>");
    tk::qt::Host host(tk::App({.home = tk::Row({.children = {
                                                  tk::Tooltip({.message = marked, .child = tk::Text("code")}),
                                                  tk::IconButton({.icon = tk::Icon(tk::IconData{0xE627}),
                                                                  .onPressed = [] {},
                                                                  .tooltip = QStringLiteral("a < b\nnext line")}),
                                              }})}),
                      clock);
    host.resize(400, 200);
    host.show();
    renderer_test::settle(host);
    auto boxes = renderer_test::elements(host.binding().rootElement(), [](const tk::Element& e) {
        return dynamic_cast<const tk::TooltipBox*>(&e.widget()) != nullptr;
    });
    // Just the Tooltip widget makes a TooltipBox. The icon button carries its text on the button's
    // own view, which is why that one is looked up through RawButton.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(renderer_test::shownTooltip(host.viewOf(boxes.front())), marked);
    auto buttons = renderer_test::elements(host.binding().rootElement(), [](const tk::Element& e) {
        return dynamic_cast<const tk::RawButton*>(&e.widget()) != nullptr;
    });
    ASSERT_FALSE(buttons.empty());
    // The line break has to survive as well as the "<": in rich text an unconverted break would
    // collapse into a space.
    EXPECT_EQ(renderer_test::shownTooltip(host.viewOf(buttons.front())), QStringLiteral("a < b\nnext line"));
}

// Press feedback without a tap of its own takes no click: the tap area round
// it gets it, while feedback with a tap keeps its clicks.
TEST(Renderer, AShapeWithoutATapLetsTheClickThrough) {
    rt::FakeClock clock;
    int outer = 0;
    int inner = 0;
    // Both shapes hold an equal piece of content, so the tap callback is the one thing that sets
    // their behaviour apart.
    const auto face = [] { return tk::SizedBox({.width = 40, .height = 40, .child = tk::ColoredBox(0xFF2060C0)}); };
    tk::qt::Host host(tk::App({.home = tk::Align({.alignment = tk::Alignment::topLeft(),
                                                  .child = tk::GestureDetector(
                                                      {.onTap = [&] { ++outer; },
                                                       .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                                                            .children = {tk::ShapedInk({.shape = tk::ShapeBorder::circle(),
                                                                                                        .child = face(),
                                                                                                        .key = "plain"}),
                                                                                         tk::ShapedInk({.shape = tk::ShapeBorder::circle(),
                                                                                                        .onTap = [&] { ++inner; },
                                                                                                        .child = face(),
                                                                                                        .key = "own"})}})})})}),
                      clock);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(120, 120);
    host.show();
    renderer_test::settle(host);
    QWidget* plain = host.viewOf(renderer_test::byKey(host, "plain"));
    QWidget* own = host.viewOf(renderer_test::byKey(host, "own"));
    ASSERT_TRUE(plain && own);
    // The shape does not take the press, so Qt passes it up to the view of the surrounding
    // GestureDetector, and the outer count rises.
    renderer_test::clickMiddle(plain);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 0);
    // Here the shape takes the click itself. The outer count must stay at 1, as otherwise one
    // click would run both callbacks.
    renderer_test::clickMiddle(own);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);
}

// A drop-down's menu opens under its field as wide as the field, in either
// reading direction, so it never stands as a narrow box over the next field.
TEST(Renderer, ADropDownsMenuIsAsWideAsItsField) {
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        rt::FakeClock clock;
        tk::qt::Host host(tk::App({.home = tk::Scaffold({.body = tk::Padding(
                                                              {.padding = tk::EdgeInsets::all(16),
                                                               .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                    .children = {tk::RawDropdown({.labels = {"Baghdad", "Basra", "Erbil"},
                                                                                                                  .onChanged = [](int) {},
                                                                                                                  .label = "Province",
                                                                                                                  .key = "field"}),
                                                                                                 tk::TextField({.decoration = {.labelText = "Area"}})}})})}),
                                   .locale = {QString::fromLatin1(lang)}}),
                          clock);
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(700, 500);
        host.show();
        renderer_test::settle(host);
        tk::Element* field = renderer_test::byKey(host, "field");
        ASSERT_TRUE(field);
        // Searched below the field and not from the root, so that it finds the area that opens the
        // menu. The first match in tree order is the outermost one.
        auto taps = renderer_test::elements(field, [](const tk::Element& e) { return dynamic_cast<const tk::GestureDetector*>(&e.widget()) != nullptr; });
        ASSERT_FALSE(taps.empty());
        QWidget* box = renderer_test::viewAt(host, taps.front());
        ASSERT_TRUE(box);
        renderer_test::clickMiddle(box);
        renderer_test::settle(host);
        tk::Element* item = renderer_test::byKey(host, "dropdown-item-0");
        ASSERT_TRUE(item) << "the menu opened";
        // A composed field has no view of its own; then the first view below it stands for the
        // field's extent.
        QWidget* fieldView = host.viewOf(field) ? host.viewOf(field) : renderer_test::viewAt(host, field);
        QWidget* itemView = renderer_test::viewAt(host, item);
        ASSERT_TRUE(fieldView && itemView);
        // The item's row spans the menu, which spans the field.
        const QRect fieldRect(fieldView->mapTo(&host, QPoint(0, 0)), fieldView->size());
        const QRect itemRect(itemView->mapTo(&host, QPoint(0, 0)), itemView->size());
        // The column stretches the field to 700 - 2 * 16 = 668 px, while a menu sized by its
        // longest label would be far narrower. Comparing the left edges too catches a menu of the
        // right width in the wrong place. Two pixels of difference are allowed.
        EXPECT_NEAR(itemRect.width(), fieldRect.width(), 2);
        EXPECT_NEAR(itemRect.left(), fieldRect.left(), 2);
        // Choosing closes the menu, which ends its wait.
        renderer_test::clickMiddle(itemView);
        renderer_test::settle(host);
        EXPECT_FALSE(renderer_test::byKey(host, "dropdown-item-0"));
    }
}

namespace renderer_test {
// Counts the widgets shown as windows of their own.
class WindowShows : public QObject {
public:
    // A filter on the application object sees the events of the widgets made later, with no need
    // to register them one by one.
    WindowShows() { qApp->installEventFilter(this); }
    ~WindowShows() override { qApp->removeEventFilter(this); }
    // Show events of views inside a parent are passed over; what counts is a widget that is a
    // window at the moment it is shown. Returning false lets the event go on, so the filter
    // watches without changing anything.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            shown.push_back(static_cast<QWidget*>(o));
        return false;
    }
    // QPointer turns null when its widget is deleted, so the list can be compared later without
    // holding a dangling address.
    std::vector<QPointer<QWidget>> shown;
};
}  // namespace renderer_test

// A view whose own element shows or hides it (an offstage part, the pages of
// a navigator) is built before the view that holds it: it never opens as a
// window of its own meanwhile, and it shows or hides once in its place.
TEST(Renderer, AViewBuiltBeforeItsParentNeverOpensAWindowOfItsOwn) {
    using namespace renderer_test;
    rt::FakeClock clock;
    WindowShows windows;
    // The text gets its direction by hand because these trees have no tk::App or Directionality
    // above them.
    auto page = [](bool offstage, const char* key) {
        return tk::Offstage({.offstage = offstage, .child = tk::Text(key, {.textDirection = tk::TextDirection::ltr, .key = key})});
    };
    // Covers a part that is shown, one that is hidden, and one shown part within another, where
    // the inner view is ready before either of its holders. The filter is already installed, so
    // shows during construction are caught.
    tk::qt::Host host(tk::Stack({.children = {page(false, "front"), page(true, "kept"),
                                             tk::Offstage({.offstage = false, .child = page(false, "inner")})}}),
                      clock);
    // The root itself too: it is an offstage part.
    tk::qt::Host single(page(false, "alone"), clock);
    // Checked before show() is called on either host. At this point any recorded window would be a
    // view that opened by itself.
    EXPECT_TRUE(windows.shown.empty()) << "a view opened as a window before its parent took it";

    for (tk::qt::Host* h : {&host, &single}) {
        h->resize(200, 100);
        h->show();
        settle(*h);
    }
    // Just the two hosts may open as windows, in the order of the loop above. A view that flashed
    // up as a window while settling would make the count larger.
    ASSERT_EQ(windows.shown.size(), 2u);
    EXPECT_EQ(windows.shown[0], &host);
    EXPECT_EQ(windows.shown[1], &single);
    for (const char* key : {"front", "inner"}) EXPECT_TRUE(viewAt(host, byKey(host, key))->isVisibleTo(&host)) << key;
    EXPECT_FALSE(viewAt(host, byKey(host, "kept"))->isVisibleTo(&host));
    EXPECT_TRUE(viewAt(single, byKey(single, "alone"))->isVisibleTo(&single));
}
