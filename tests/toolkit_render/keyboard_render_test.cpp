// The keyboard as a desktop user uses it, in a window laid out the way the
// program's is: Enter presses the focused button; Tab brings a control
// below the visible part of a sheet or a page into view; the ring shows
// only when the keyboard moved the focus, never after a click, a page
// switched by the mouse or a field that took the focus itself; a frame
// round a whole page takes no Tab stop, and a tile with a switch, a box or
// a radio takes one; a field of several lines left by Tab no longer draws
// itself focused.
#include "tests/toolkit_render/modal_window.h"
#include "toolkit/focus.h"
#include "toolkit/testing/tester.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <set>

namespace keyboard_render_test {

using namespace modal_window;

// The program's window showing `page`, with nothing focused yet.
class Keys : public Window {
public:
    explicit Keys(tk::WidgetPtr page, QSize size = QSize(900, 600), const char* lang = "en") : Window(std::move(page), size, lang) {
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    }
    QWidget* view(const char* key) { return viewOf(*host, QString::fromLatin1(key)); }
    bool focusIn(const char* key) { return Window::focusIn(QString::fromLatin1(key)); }
    // A sheet over the page, with nothing focused in it yet.
    void sheet(tk::WidgetPtr content) {
        Window::sheet(std::move(content));
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    }
};

// Whether `v` shows whole inside every scrolling area it sits in.
bool showsWhole(tk::qt::Host& host, QWidget* v) {
    for (QWidget* p = v->parentWidget(); p && p != &host; p = p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
        if (!area || area->viewport() != p) continue;
        const QRect r(v->mapTo(p, QPoint(0, 0)), v->size());
        if (!p->rect().contains(r)) return false;
    }
    return true;
}

TEST(Keyboard, EnterPressesTheFocusedButtonOfEveryKind) {
    std::map<QString, int> pressed;
    auto press = [&pressed](const char* k) { return [&pressed, k] { ++pressed[QString::fromLatin1(k)]; }; };
    Keys w(tk::Scaffold({.body = tk::Column({.children = {
                             tk::FilledButton({.onPressed = press("filled"), .child = tk::Text("Save"), .key = "filled"}),
                             tk::OutlinedButton({.onPressed = press("outlined"), .child = tk::Text("Cancel"), .key = "outlined"}),
                             tk::TextButton({.onPressed = press("text"), .child = tk::Text("More"), .key = "text"}),
                             tk::IconButton({.icon = tk::Icon(tk::icons::arrowBack), .onPressed = press("icon"), .tooltip = QStringLiteral("Send"), .key = "icon"}),
                         }})}));
    for (const char* k : {"filled", "outlined", "text", "icon"}) {
        SCOPED_TRACE(k);
        w.key(Qt::Key_Tab);
        ASSERT_TRUE(w.focusIn(k));
        w.key(Qt::Key_Return);
        EXPECT_EQ(pressed[QString::fromLatin1(k)], 1) << "Return";
        w.key(Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(pressed[QString::fromLatin1(k)], 2) << "Enter of the number pad";
        w.key(Qt::Key_Space);
        EXPECT_EQ(pressed[QString::fromLatin1(k)], 3) << "Space, as before";
        EXPECT_TRUE(w.focusIn(k)) << "the focus stays on the button";
    }
}

TEST(Keyboard, TabBringsAControlBelowTheVisiblePartIntoView) {
    auto rows = [](const char* prefix) {
        std::vector<tk::WidgetPtr> out;
        for (int i = 0; i < 8; ++i)
            out.push_back(tk::SizedBox({.height = 90,
                                        .child = tk::TextButton({.onPressed = [] {}, .child = tk::Text(QStringLiteral("Row %1").arg(i)),
                                                                 .key = QStringLiteral("%1-%2").arg(QString::fromLatin1(prefix)).arg(i)})}));
        return out;
    };
    Keys w(tk::Scaffold({.body = tk::ListView({.children = rows("page")})}));
    // Down the page and back up it.
    for (int i = 0; i < 8; ++i) {
        w.key(Qt::Key_Tab);
        const QByteArray k = QStringLiteral("page-%1").arg(i).toLatin1();
        ASSERT_TRUE(w.focusIn(k.constData())) << i;
        EXPECT_TRUE(showsWhole(*w.host, QApplication::focusWidget())) << "row " << i << " of the page";
    }
    for (int i = 6; i >= 0; --i) {
        w.key(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_TRUE(showsWhole(*w.host, QApplication::focusWidget())) << "row " << i << " back up the page";
    }
    // In a sheet taller than the window, to its last control.
    w.sheet(tk::SingleChildScrollView({.child = tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = rows("sheet")})}));
    for (int i = 0; i < 8; ++i) {
        w.key(Qt::Key_Tab);
        const QByteArray k = QStringLiteral("sheet-%1").arg(i).toLatin1();
        ASSERT_TRUE(w.focusIn(k.constData())) << i;
        EXPECT_TRUE(showsWhole(*w.host, QApplication::focusWidget())) << "row " << i << " of the sheet";
    }
    w.shot(QStringLiteral("keys-tab-into-view"));
    EXPECT_TRUE(w.ringShown());
}

TEST(Keyboard, TheRingShowsForTheKeyboardOnly) {
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        // Two pages switched by the mouse, as a bar's tabs switch them.
        auto index = std::make_shared<tk::ValueNotifier<int>>(0);
        const tk::WidgetPtr pages = tk::ListenableBuilder({.listenable = index, .builder = [index](tk::BuildContext&, const tk::WidgetPtr&) -> tk::WidgetPtr {
            return tk::IndexedStack({.index = index->value(), .children = {
                tk::Column({.children = {tk::TextField({.key = "field"}),
                                         tk::FilledButton({.onPressed = [] {}, .child = tk::Text("One"), .key = "one"})}}),
                tk::Column({.children = {tk::FilledButton({.onPressed = [] {}, .child = tk::Text("Take in a car"), .key = "take-in"})}}),
            }});
        }});
        Keys w(tk::Scaffold({.body = tk::Column({.children = {
                                 // A tab of a bar: it takes no focus of its own by a click.
                                 tk::GestureDetector({.onTap = [index] { index->setValue(1 - index->value()); },
                                                      .child = tk::SizedBox({.width = 120, .height = 40, .child = tk::Text("Switch")}),
                                                      .key = "switch"}),
                                 tk::Expanded(pages)}})}),
               QSize(900, 600), lang);
        // A click on a button leaves no ring.
        w.click(w.view("one"));
        EXPECT_FALSE(w.ringShown()) << "after a click";
        // The program gives a field the focus, then the mouse switches the
        // page: Qt moves the focus into the new page, and no ring shows.
        QLineEdit* field = w.view("field")->findChild<QLineEdit*>();
        if (!field) field = qobject_cast<QLineEdit*>(w.view("field"));
        ASSERT_TRUE(field);
        field->setFocus(Qt::OtherFocusReason);
        settle(*w.host, 2, &w.clock);
        w.click(w.view("switch"));
        ASSERT_EQ(index->value(), 1);
        EXPECT_FALSE(w.ringShown()) << "after the mouse switched the page";
        // The program gives a button the focus.
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        w.view("take-in")->setFocus(Qt::OtherFocusReason);
        settle(*w.host, 2, &w.clock);
        ASSERT_TRUE(w.focusIn("take-in"));
        EXPECT_FALSE(w.ringShown()) << "after the program moved the focus";
        // Tab shows it.
        w.key(Qt::Key_Tab);
        EXPECT_TRUE(w.ringShown()) << "after Tab";
        w.shot(QStringLiteral("keys-ring-tab-%1").arg(QString::fromLatin1(lang)));
    }
}

TEST(Keyboard, APageWideFrameTakesNoStopAndATileTakesOne) {
    auto refresh = [] { return []() -> rt::Task<void> { co_return; }; };
    Keys w(tk::Scaffold({.body = tk::RefreshIndicator({.onRefresh = refresh(), .child = tk::ListView({.children = {
                             tk::SwitchListTile({.value = true, .onChanged = [](bool) {}, .title = tk::Text("Full tank"), .key = "switch-tile"}),
                             tk::CheckboxListTile({.value = false, .onChanged = [](std::optional<bool>) {}, .title = tk::Text("Keep it"), .key = "box-tile"}),
                             tk::RadioListTile<int>({.value = 1, .groupValue = 1, .onChanged = [](const int&) {}, .title = tk::Text("One"), .key = "radio-tile"}),
                             tk::FilledButton({.onPressed = [] {}, .child = tk::Text("Save"), .key = "save"}),
                         }})})}));
    std::vector<QWidget*> stops;
    for (int i = 0; i < 8; ++i) {
        w.key(Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f);
        EXPECT_TRUE(f == w.view("save") || !f->isAncestorOf(w.view("save"))) << "a frame round the page took a stop";
        stops.push_back(f);
    }
    EXPECT_EQ(std::set<QWidget*>(stops.begin(), stops.end()).size(), 4u) << "one stop a tile, one for the button";
    EXPECT_EQ(stops[4], stops[0]) << "round again after four";
    for (const char* k : {"switch-tile", "box-tile", "radio-tile", "save"})
        EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [&](QWidget* s) { return s == w.view(k) || w.view(k)->isAncestorOf(s); })) << k;
}

TEST(Keyboard, AFieldOfSeveralLinesLetsItsFocusGoWhenTabMovesOn) {
    auto node = std::make_shared<tk::FocusNode>();
    Keys w(tk::Scaffold({.body = tk::Row({.children = {
                             tk::Expanded(tk::TextField({.focusNode = node, .maxLines = 4, .minLines = 1, .key = "question"})),
                             tk::IconButton({.icon = tk::Icon(tk::icons::arrowBack), .onPressed = [] {}, .tooltip = QStringLiteral("Send"), .key = "send"}),
                         }})}));
    auto* edit = w.view("question")->findChild<QPlainTextEdit*>();
    if (!edit) edit = qobject_cast<QPlainTextEdit*>(w.view("question"));
    ASSERT_TRUE(edit);
    edit->setFocus(Qt::MouseFocusReason);
    settle(*w.host, 2, &w.clock);
    ASSERT_TRUE(node->hasFocus());
    w.key(Qt::Key_Tab);
    ASSERT_TRUE(w.focusIn("send"));
    EXPECT_FALSE(node->hasFocus()) << "the field still draws itself focused";
    EXPECT_TRUE(w.ringShown());
}

}  // namespace keyboard_render_test
