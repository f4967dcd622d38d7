// The views of elements that leave the tree are taken out of the window
// together: every one of them is deleted, none stays in the window's focus
// chain, and the focus stays on the control that had it.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/controls.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/text_field.h"
#include "toolkit/tk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace view_removal_test {

using render_settle::settle;

// A field above `count` rows of a text, a button and a padded text each, in
// one plain (not lazy) column.
class Rows : public tk::StatefulWidget {
public:
    Rows() : tk::StatefulWidget(tk::Key()) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class RowsState : public tk::State<Rows> {
public:
    // The field comes first and its key does not depend on count, so a change in the number of
    // rows leaves its place and key as they were.
    tk::WidgetPtr build(tk::BuildContext&) override {
        std::vector<tk::WidgetPtr> rows{tk::TextField({.controller = field_, .key = "keep"})};
        // Keys follow the index, so lowering count drops rows from the end: going from 400 to 200
        // builds row-0 to row-199 again under the same keys and leaves out row-200 to row-399.
        for (int i = 0; i < count; ++i)
            rows.push_back(tk::Row({.children = {tk::Text(QStringLiteral("row %1").arg(i)),
                                                 tk::TextButton({.onPressed = [] {}, .child = tk::Text("go"), .key = tk::Key(QStringLiteral("go-%1").arg(i))}),
                                                 tk::Padding({.padding = tk::EdgeInsets::all(2), .child = tk::Text("end")})},
                                    .key = tk::Key(QStringLiteral("row-%1").arg(i))}));
        return tk::SingleChildScrollView({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(rows)})});
    }
    void setCount(int n) { setState([&] { count = n; }); }
    int count = 0;

private:
    // Held by the state and not made in build(), so each rebuild hands the field the same
    // controller.
    std::shared_ptr<tk::TextEditingController> field_ = std::make_shared<tk::TextEditingController>();
};

// Defined here because make_unique needs RowsState to be complete.
std::unique_ptr<tk::StateBase> Rows::createState() const { return std::make_unique<RowsState>(); }

struct Window {
    Window() : host(tk::Directionality({.child = std::make_shared<Rows>()}), clock) {
        render_settle::showOffscreen(host, QSize(400, 300));
        frames();
    }
    // Frames, then the deletions they left to the event loop.
    void frames() {
        settle(host);
        // processEvents() in settle() can leave deleteLater() deletions pending, since Qt ties
        // them to the event loop's level. Sending them explicitly means the widget counts and
        // QPointers in the tests see finished deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Walks down one child per level, the last one visited, until the element's widget is a Rows.
    // It needs a Rows on that path; the casts below rest on that match and on createState() making
    // a RowsState.
    RowsState& state() {
        tk::Element* e = host.binding().rootElement();
        while (e && !dynamic_cast<const Rows*>(&e->widget())) {
            tk::Element* child = nullptr;
            e->visitChildren([&](tk::Element* c) { child = c; });
            e = child;
        }
        return *static_cast<RowsState*>(static_cast<tk::StatefulElement*>(e)->state());
    }
    void show(int rows) {
        state().setCount(rows);
        frames();
    }
    // Searches depth first for the key and gives null when nothing matches. An element may have no
    // view of its own, so from the match it goes down, last child first, to the nearest element
    // that has one.
    QWidget* viewOfKey(const QString& key) {
        QWidget* found = nullptr;
        std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
            if (found || !e) return;
            if (e->widget().key().value() == key)
                for (tk::Element* at = e; at && !found;) {
                    found = host.viewOf(at);
                    tk::Element* child = nullptr;
                    at->visitChildren([&](tk::Element* c) { child = c; });
                    at = child;
                }
            e->visitChildren(walk);
        };
        walk(host.binding().rootElement());
        return found;
    }
    QLineEdit* field() {
        QWidget* v = viewOfKey(QStringLiteral("keep"));
        if (auto* e = qobject_cast<QLineEdit*>(v)) return e;
        return v ? v->findChild<QLineEdit*>() : nullptr;
    }
    // The window's focus chain holds exactly the widgets in the window.
    void expectWholeFocusChain() {
        // The focus chain is a ring, so the walk from the host must come back to it. The cap ends
        // a walk caught in a loop that bypasses the host.
        int inChain = 0;
        QWidget* w = &host;
        do {
            ASSERT_TRUE(w == &host || host.isAncestorOf(w)) << "a widget outside the window is in its focus chain";
            ++inChain;
            w = w->nextInFocusChain();
        } while (w != &host && inChain <= 100000);
        // The 1 is the host itself; findChildren() counts descendants at every depth. A widget
        // missing from the chain makes the left side smaller.
        EXPECT_EQ(inChain, 1 + int(host.findChildren<QWidget*>().size()));
    }
    // Must stay declared before host: members are built in this order, and host's constructor
    // takes the clock.
    rt::FakeClock clock;
    tk::qt::Host host;
};

TEST(ViewRemoval, EveryViewOfRowsThatLeftIsDeletedAndTheFocusStays) {
    Window w;
    // Taken with no rows but the field already built, and it covers the whole application, so a
    // view detached from the window but not deleted still counts.
    const qsizetype before = QApplication::allWidgets().size();
    w.show(400);
    ASSERT_GT(QApplication::allWidgets().size(), before + 4 * 400);
    QLineEdit* field = w.field();
    ASSERT_TRUE(field);
    field->setFocus();
    // focusWidget() tells which child holds the window's focus even when the window is not active,
    // which hasFocus() would require.
    ASSERT_EQ(w.host.focusWidget(), field);
    std::vector<QPointer<QWidget>> rows;
    // QPointers turn null once their widget is destroyed. With 200 rows left, 0 and 1 stay, 200 is
    // the first to go and 399 the last.
    for (int i : {0, 1, 200, 399}) rows.emplace_back(w.viewOfKey(QStringLiteral("row-%1").arg(i)));

    // Half go, then all.
    w.show(200);
    EXPECT_FALSE(rows[3]);
    EXPECT_TRUE(rows[0]) << "a row that stays keeps its view";
    EXPECT_EQ(w.host.focusWidget(), field);
    w.expectWholeFocusChain();
    w.show(0);
    for (const auto& r : rows) EXPECT_FALSE(r) << "a view of a row that left is still alive";
    EXPECT_EQ(QApplication::allWidgets().size(), before) << "as many live views as before the rows came";
    EXPECT_EQ(w.host.focusWidget(), field);
    w.expectWholeFocusChain();
}

TEST(ViewRemoval, TheFocusInsideARowThatLeftGoesNowhereDeleted) {
    Window w;
    const qsizetype before = QApplication::allWidgets().size();
    w.show(50);
    QWidget* button = w.viewOfKey(QStringLiteral("go-30"));
    ASSERT_TRUE(button);
    button->setFocus();
    ASSERT_EQ(w.host.focusWidget(), button);
    w.show(0);
    EXPECT_EQ(QApplication::allWidgets().size(), before);
    // Either no focus or the field is accepted; the pointer is only compared, not dereferenced.
    QWidget* now = w.host.focusWidget();
    EXPECT_TRUE(now == nullptr || now == w.field()) << "the focus is on a view that is gone or out of the window";
    w.expectWholeFocusChain();
    // The rows come back and the field takes the focus again.
    w.show(10);
    ASSERT_TRUE(w.field());
    w.field()->setFocus();
    EXPECT_EQ(w.host.focusWidget(), w.field());
}

}  // namespace view_removal_test
