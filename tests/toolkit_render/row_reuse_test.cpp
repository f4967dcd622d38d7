// The lazy list on the Qt renderer hands the Qt widgets of rows that left it
// to new rows of the same shape. Only the widgets move: what belongs to an
// item (its typed text, a toggled state, its accessible name, where its taps
// go) shows with that item and never with another one.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/controls.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/text_field.h"
#include "toolkit/tk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace row_reuse_test {

using render_settle::settle;

// Types `text` into the field, key by key, as the user does.
void typeInto(QWidget* field, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// The text a button shows (views have no meta-object of their own:
// findChild<TextView*> would find any widget).
QString label(QWidget* button) {
    if (!button) return QStringLiteral("<none>");
    for (QWidget* w : button->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<tk::qt::TextView*>(w)) return t->text();
    return QStringLiteral("<no text>");
}

// What the user did to each item; it outlives the item's row.
struct Item {
    QString typed;
    bool on = false;
};
using Model = std::map<int, Item>;

// A row with a name, a toggle and a field of its own. The first ten rows
// carry an accessible label, the others none (the same primitives either way).
class ItemRow : public tk::StatefulWidget {
public:
    ItemRow(int index, std::shared_ptr<Model> model, std::vector<int>* taps)
        : tk::StatefulWidget(tk::Key(QStringLiteral("row-%1").arg(index))), index(index), model(std::move(model)), taps(taps) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    int index;
    std::shared_ptr<Model> model;
    std::vector<int>* taps;
};

class ItemRowState : public tk::State<ItemRow> {
public:
    void initState() override { field_->setText((*widget().model)[widget().index].typed); }
    tk::WidgetPtr build(tk::BuildContext&) override {
        const int i = widget().index;
        Item& item = (*widget().model)[i];
        auto model = widget().model;
        auto* taps = widget().taps;
        return tk::Semantics(
            {.label = i < 10 ? QStringLiteral("item %1").arg(i) : QString(),
             .child = tk::SizedBox(
                 {.height = 40,
                  .child = tk::Row({.children = {tk::Text(QStringLiteral("name %1").arg(i), {.key = tk::Key(QStringLiteral("name-%1").arg(i))}),
                                                 tk::TextButton({.onPressed =
                                                                     [this, model, taps, i] {
                                                                         taps->push_back(i);
                                                                         setState([&] { (*model)[i].on = !(*model)[i].on; });
                                                                     },
                                                                 .child = tk::Text(item.on ? QStringLiteral("on") : QStringLiteral("off")),
                                                                 .key = tk::Key(QStringLiteral("toggle-%1").arg(i))}),
                                                 tk::Expanded(tk::TextField({.controller = field_,
                                                                             .onChanged = [model, i](const QString& t) { (*model)[i].typed = t; },
                                                                             .key = tk::Key(QStringLiteral("field-%1").arg(i))}))}})})});
    }

private:
    std::shared_ptr<tk::TextEditingController> field_ = std::make_shared<tk::TextEditingController>();
};

std::unique_ptr<tk::StateBase> ItemRow::createState() const { return std::make_unique<ItemRowState>(); }

// A list of `count` item rows, or nothing once `shown` is false.
class Screen : public tk::StatefulWidget {
public:
    Screen(std::shared_ptr<Model> model, std::vector<int>* taps) : tk::StatefulWidget(tk::Key()), model(std::move(model)), taps(taps) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::shared_ptr<Model> model;
    std::vector<int>* taps;
};

class ScreenState : public tk::State<Screen> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        if (!shown) return tk::Text("no list", {.key = "gone"});
        auto model = widget().model;
        auto* taps = widget().taps;
        return tk::ListView::builder({.itemCount = count,
                                      .itemBuilder = [model, taps](tk::BuildContext&, int i) -> tk::WidgetPtr {
                                          return std::make_shared<ItemRow>(i, model, taps);
                                      },
                                      .itemExtent = 40,
                                      .cacheExtent = 0});
    }
    void hide() { setState([&] { shown = false; }); }
    void setCount(int n) { setState([&] { count = n; }); }
    bool shown = true;
    int count = 1000;
};

std::unique_ptr<tk::StateBase> Screen::createState() const { return std::make_unique<ScreenState>(); }

struct Fixture {
    Fixture() : host(tk::Directionality({.child = std::make_shared<Screen>(model, &taps)}), clock) {
        render_settle::showOffscreen(host, QSize(300, 200));
        settle(host);
    }
    std::vector<tk::Element*> all(const std::function<bool(const tk::Element&)>& pred) {
        std::vector<tk::Element*> out;
        std::function<void(tk::Element*)> go = [&](tk::Element* e) {
            if (pred(*e)) out.push_back(e);
            e->visitChildren(go);
        };
        go(host.binding().rootElement());
        return out;
    }
    tk::Element* byKey(const QString& key) {
        auto found = all([&](const tk::Element& e) { return e.widget().key().value() == key; });
        return found.empty() ? nullptr : found.front();
    }
    // The Qt widget of the first primitive at or below the keyed element.
    template <class W = QWidget>
    W* view(const QString& key) {
        tk::Element* e = byKey(key);
        while (e && !host.viewOf(e)) {
            tk::Element* child = nullptr;
            e->visitChildren([&](tk::Element* c) {
                if (!child) child = c;
            });
            e = child;
        }
        return e ? dynamic_cast<W*>(host.viewOf(e)) : nullptr;
    }
    QLineEdit* field(int i) {
        QWidget* v = view(QStringLiteral("field-%1").arg(i));
        if (!v) return nullptr;
        if (auto* le = qobject_cast<QLineEdit*>(v)) return le;
        return v->findChild<QLineEdit*>();
    }
    tk::qt::LazyListView* list() {
        auto lists = all([](const tk::Element& e) { return dynamic_cast<const tk::LazyListViewport*>(&e.widget()) != nullptr; });
        return lists.empty() ? nullptr : dynamic_cast<tk::qt::LazyListView*>(host.viewOf(lists.front()));
    }
    void scrollTo(int y) {
        list()->verticalScrollBar()->setValue(y);
        settle(host);
    }
    // The Qt widgets that show rows first..last now.
    std::set<QWidget*> widgetsOfRows(int first, int last) {
        std::set<QWidget*> out;
        for (int i = first; i <= last; ++i)
            if (QWidget* row = view(QStringLiteral("row-%1").arg(i))) {
                out.insert(row);
                for (QWidget* w : row->findChildren<QWidget*>()) out.insert(w);
            }
        return out;
    }

    std::shared_ptr<Model> model = std::make_shared<Model>();
    std::vector<int> taps;
    rt::FakeClock clock;
    tk::qt::Host host;
};

TEST(ListRowReuse, AReusedRowShowsItsOwnItemsTextToggleNameAndTaps) {
    Fixture f;
    ASSERT_TRUE(f.list());
    ASSERT_TRUE(f.field(0));
    // Item 0 gets typed text, item 1 is toggled on.
    f.field(0)->setFocus();
    typeInto(f.field(0), QStringLiteral("brake pads"));
    settle(f.host);
    ASSERT_EQ((*f.model)[0].typed, QStringLiteral("brake pads"));
    ASSERT_TRUE(f.view<QAbstractButton>(QStringLiteral("toggle-1")));
    f.view<QAbstractButton>(QStringLiteral("toggle-1"))->click();
    settle(f.host);
    ASSERT_TRUE((*f.model)[1].on);
    // Item 3 gets text that is then deleted: empty, but with undo steps.
    typeInto(f.field(3), QStringLiteral("x"));
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(f.field(3), &back);
    settle(f.host);
    ASSERT_EQ(f.field(3)->text(), QString());
    ASSERT_TRUE(f.field(3)->isUndoAvailable());
    const std::set<QWidget*> before = f.widgetsOfRows(0, 4);
    QPointer<QLineEdit> typedInto = f.field(0);

    // Scrolled away: rows 10.. take the widgets rows 0.. left.
    f.scrollTo(400);
    ASSERT_FALSE(f.byKey(QStringLiteral("row-0")));
    const std::set<QWidget*> after = f.widgetsOfRows(10, 14);
    std::size_t reused = 0;
    for (QWidget* w : after) reused += before.count(w);
    EXPECT_GT(reused, after.size() / 2) << "the new rows are shown in the widgets of the rows that left";
    ASSERT_TRUE(typedInto) << "the field typed into is kept, not destroyed";

    for (int i = 10; i <= 14; ++i) {
        SCOPED_TRACE(i);
        QLineEdit* field = f.field(i);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), QString()) << "no other item's typed text";
        EXPECT_FALSE(field->isUndoAvailable()) << "undo brings back no other item's text";
        EXPECT_FALSE(field->hasFocus());
        auto* name = f.view<tk::qt::TextView>(QStringLiteral("name-%1").arg(i));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), QStringLiteral("name %1").arg(i));
        auto* toggle = f.view<QAbstractButton>(QStringLiteral("toggle-%1").arg(i));
        ASSERT_TRUE(toggle);
        EXPECT_EQ(label(toggle), QStringLiteral("off"));
        QWidget* row = f.view(QStringLiteral("row-%1").arg(i));
        EXPECT_EQ(row->accessibleName(), QString()) << "an unnamed row keeps no other row's name";
    }
    // Where a reused field is typed into, and a reused toggle tapped, the
    // new item gets it.
    typeInto(f.field(11), QStringLiteral("oil"));
    settle(f.host);
    EXPECT_EQ((*f.model)[11].typed, QStringLiteral("oil"));
    EXPECT_EQ((*f.model)[0].typed, QStringLiteral("brake pads"));
    f.taps.clear();
    f.view<QAbstractButton>(QStringLiteral("toggle-13"))->click();
    settle(f.host);
    EXPECT_EQ(f.taps, std::vector<int>{13});
    EXPECT_TRUE((*f.model)[13].on);
    EXPECT_FALSE((*f.model)[3].on);

    // Back at the top, in whatever widgets: each item shows its own state.
    f.scrollTo(0);
    ASSERT_TRUE(f.field(0));
    EXPECT_EQ(f.field(0)->text(), QStringLiteral("brake pads"));
    EXPECT_EQ(label(f.view<QAbstractButton>(QStringLiteral("toggle-1"))), QStringLiteral("on"));
    EXPECT_EQ(label(f.view<QAbstractButton>(QStringLiteral("toggle-0"))), QStringLiteral("off"));
    EXPECT_EQ(f.field(1)->text(), QString());
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(f.view(QStringLiteral("row-%1").arg(i))->accessibleName(), QStringLiteral("item %1").arg(i));
    EXPECT_EQ(f.field(11) ? f.field(11)->text() : QString(), QString()) << "row 11 is out of view";
}

TEST(ListRowReuse, KeptWidgetsAreBoundedAndGoWithTheList) {
    Fixture f;
    auto* list = f.list();
    ASSERT_TRUE(list);
    QPointer<QWidget> viewport = list->viewport();
    // Jumps far enough that no row stays: every jump leaves a screenful.
    for (int y = 0; y <= 36000; y += 1200) f.scrollTo(y);
    int kept = 0, shown = 0;
    for (QWidget* w : viewport->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        (w->isHidden() || tk::qt::isParked(w) ? kept : shown)++;
    EXPECT_GT(shown, 0);
    EXPECT_LE(kept, 48) << "no more rows kept than a screenful or two";

    std::vector<QPointer<QWidget>> rows;
    for (QWidget* w : viewport->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) rows.emplace_back(w);
    auto screens = f.all([](const tk::Element& e) { return dynamic_cast<const Screen*>(&e.widget()) != nullptr; });
    ASSERT_EQ(screens.size(), 1u);
    static_cast<ScreenState*>(static_cast<tk::StatefulElement*>(screens.front())->state())->hide();
    settle(f.host);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& w : rows) EXPECT_FALSE(w) << "a kept row outlived its list";
}

// Rows that leave with no new row to take them over are kept out of sight,
// still shown: a row that takes one over later shows it without hiding and
// showing every widget inside. A row that holds the focus is hidden instead.
TEST(ListRowReuse, ARowThatLeftIsPutOutOfSightUnlessItHoldsTheFocus) {
    Fixture f;
    auto screens = f.all([](const tk::Element& e) { return dynamic_cast<const Screen*>(&e.widget()) != nullptr; });
    ASSERT_EQ(screens.size(), 1u);
    auto* state = static_cast<ScreenState*>(static_cast<tk::StatefulElement*>(screens.front())->state());
    const auto rowView = [&](int i) { return QPointer<QWidget>(f.view(QStringLiteral("row-%1").arg(i))); };
    auto* list = f.list();
    ASSERT_TRUE(list);
    QWidget* viewport = list->viewport();
    const auto shrinkTo = [&](int n) {
        state->setCount(n);
        settle(f.host);
    };

    // Rows 1.. leave: kept shown, where nothing of them is drawn or hit.
    QPointer<QWidget> left = rowView(3);
    ASSERT_TRUE(left);
    shrinkTo(1);
    ASSERT_FALSE(rowView(3));
    ASSERT_TRUE(left) << "kept for a new row";
    EXPECT_TRUE(tk::qt::isParked(left));
    EXPECT_FALSE(left->isHidden());
    EXPECT_FALSE(viewport->rect().intersects(left->geometry()));
    EXPECT_TRUE(left->visibleRegion().isEmpty()) << "nothing of it is drawn";
    for (QWidget* w : viewport->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !tk::qt::isParked(w)) EXPECT_TRUE(viewport->rect().intersects(w->geometry())) << "only the row in view is in sight";
    // Back: the kept rows are taken over and come into view.
    shrinkTo(20);
    for (int i = 0; i < 5; ++i) {
        QPointer<QWidget> v = rowView(i);
        ASSERT_TRUE(v);
        EXPECT_FALSE(tk::qt::isParked(v));
        EXPECT_TRUE(viewport->rect().intersects(v->geometry()));
    }

    // The focus inside a row that leaves: that row is hidden.
    QPointer<QWidget> focused = rowView(2);
    ASSERT_TRUE(focused);
    QLineEdit* field = focused->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    field->setFocus();
    ASSERT_EQ(f.host.focusWidget(), field);
    QPointer<QWidget> other = rowView(3);
    shrinkTo(1);
    ASSERT_TRUE(focused && other);
    EXPECT_TRUE(focused->isHidden());
    EXPECT_FALSE(tk::qt::isParked(focused));
    EXPECT_TRUE(tk::qt::isParked(other)) << "the rows without the focus are kept out of sight";
}

// Rows that stay in the list (keyed by place) hold three parts keyed by what
// they show, as a grid of product cards does: a new search puts other parts
// in the same rows.
class Grid : public tk::StatefulWidget {
public:
    Grid() : tk::StatefulWidget(tk::Key()) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class GridState : public tk::State<Grid> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        const int first = first_;
        return tk::ListView::builder({.itemCount = 50,
                                      .itemBuilder = [first](tk::BuildContext&, int row) -> tk::WidgetPtr {
                                          std::vector<tk::WidgetPtr> parts;
                                          for (int c = 0; c < 3; ++c) {
                                              const int id = first + row * 3 + c;
                                              parts.push_back(tk::Expanded(tk::Padding({.padding = tk::EdgeInsets::all(4),
                                                                                        .child = tk::Text(QStringLiteral("part %1").arg(id)),
                                                                                        .key = tk::Key(QStringLiteral("part-%1").arg(id))})));
                                          }
                                          return tk::Row({.children = std::move(parts)});
                                      },
                                      .itemExtent = 40,
                                      .cacheExtent = 0});
    }
    void showFrom(int first) { setState([&] { first_ = first; }); }

private:
    int first_ = 0;
};

std::unique_ptr<tk::StateBase> Grid::createState() const { return std::make_unique<GridState>(); }

// Counts the times a widget is hidden.
class HideCount : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) ++hides;
        return false;
    }
    int hides = 0;
};

TEST(ListRowReuse, APartReplacedInARowThatStaysTakesTheViewsItLeftInItsPlace) {
    rt::FakeClock clock;
    tk::qt::Host host(tk::Directionality({.child = std::make_shared<Grid>()}), clock);
    render_settle::showOffscreen(host, QSize(300, 200));
    settle(host);
    std::function<tk::Element*(tk::Element*, const std::function<bool(const tk::Element&)>&)> find =
        [&](tk::Element* e, const std::function<bool(const tk::Element&)>& pred) -> tk::Element* {
        if (pred(*e)) return e;
        tk::Element* found = nullptr;
        e->visitChildren([&](tk::Element* c) {
            if (!found) found = find(c, pred);
        });
        return found;
    };
    const auto part = [&](int id) {
        return find(host.binding().rootElement(), [key = QStringLiteral("part-%1").arg(id)](const tk::Element& e) { return e.widget().key().value() == key; });
    };
    // Rows 0..3 are on screen: parts 0..11.
    std::vector<QWidget*> before;
    HideCount count;
    for (int id = 0; id < 12; ++id) {
        ASSERT_TRUE(part(id) && host.viewOf(part(id))) << id;
        before.push_back(host.viewOf(part(id)));
        before.back()->installEventFilter(&count);
    }
    tk::Element* grid = find(host.binding().rootElement(), [](const tk::Element& e) { return dynamic_cast<const Grid*>(&e.widget()) != nullptr; });
    ASSERT_TRUE(grid);
    static_cast<GridState*>(static_cast<tk::StatefulElement*>(grid)->state())->showFrom(1000);
    settle(host);

    for (int id = 0; id < 12; ++id) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(part(id));
        ASSERT_TRUE(part(1000 + id));
        QWidget* now = host.viewOf(part(1000 + id));
        EXPECT_EQ(now, before[std::size_t(id)]) << "the new part shows in the views the old one left in its place";
        ASSERT_TRUE(now);
        EXPECT_TRUE(now->isVisible());
        EXPECT_EQ(label(now), QStringLiteral("part %1").arg(1000 + id));
    }
    EXPECT_EQ(count.hides, 0) << "no view was hidden and shown again on the way";
}

}  // namespace row_reuse_test
