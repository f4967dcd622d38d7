// Keys in a window laid out the way the program's is: Escape sent where the
// window system sends it (to the window when no control has the focus)
// closes the sheet on top; the focus leaves the page under a sheet, Tab
// stays in the sheet, and closing it gives the focus back; Escape first
// drops what a field composes.
#include "tests/toolkit_render/modal_window.h"

#include <QInputMethodEvent>
#include <QLineEdit>

namespace modal_keys_render_test {

using namespace modal_window;

TEST(ModalKeys, TheWindowsKeysReachTheRouteOnTopAndTabStaysInIt) {
    Window w(QSize(1280, 820));
    // Escape while no control has the focus goes to the window, and closes
    // the sheet all the same.
    w.sheet(tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = rows(3), .key = "content"}));
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.routes(), 1) << "Escape sent to the window";

    // The focus stays in the sheet: the field below gives it up, Tab goes
    // through the sheet's controls only, and closing the sheet gives it back.
    QLineEdit* field = qobject_cast<QLineEdit*>(viewOf(*w.host, QStringLiteral("below-field")));
    if (!field) field = viewOf(*w.host, QStringLiteral("below-field"))->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(field->hasFocus());
    w.sheet(tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                        .children = {tk::TextButton({.onPressed = [] {}, .child = tk::Text("One"), .key = "one"}),
                                     tk::TextButton({.onPressed = [] {}, .child = tk::Text("Two"), .key = "two"})},
                        .key = "content"}));
    EXPECT_FALSE(field->hasFocus()) << "the field under the sheet lets the focus go";
    for (int i = 0; i < 5; ++i) {
        w.key(Qt::Key_Tab);
        EXPECT_TRUE(w.focusIn(QStringLiteral("one")) || w.focusIn(QStringLiteral("two"))) << "Tab " << i << " stays in the sheet";
        EXPECT_FALSE(field->hasFocus());
    }
    w.key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(w.focusIn(QStringLiteral("one")) || w.focusIn(QStringLiteral("two")));
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.routes(), 1);
    EXPECT_TRUE(field->hasFocus()) << "the field has the focus back";
}

TEST(ModalKeys, EscapeDropsWhatAFieldComposesBeforeItClosesTheSheet) {
    Window w(QSize(1280, 820));
    w.sheet(tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = {tk::TextField({.autofocus = true, .keepsInput = false, .key = "composer"})}, .key = "content"}));
    QLineEdit* field = viewOf(*w.host, QStringLiteral("composer"))->findChild<QLineEdit*>();
    if (!field) field = qobject_cast<QLineEdit*>(viewOf(*w.host, QStringLiteral("composer")));
    ASSERT_TRUE(field);
    field->setFocus();
    QInputMethodEvent composing(QStringLiteral("كت"), {});
    QApplication::sendEvent(field, &composing);
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.routes(), 2) << "the first Escape is the field's";
    QInputMethodEvent more(QString(), {});
    more.setCommitString(QStringLiteral("ب"));
    QApplication::sendEvent(field, &more);
    EXPECT_EQ(field->text(), QStringLiteral("ب")) << "what was composed was dropped";
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.routes(), 1) << "the next one closes the sheet";
}

}  // namespace modal_keys_render_test
