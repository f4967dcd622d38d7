// A page or a dialog the user came to type into takes the focus when it
// opens, in a real Qt window: the sign-in page (on its identifier, or on the
// name when an account is made) and the reminder dialog (on its title). The
// keys typed right away land in that field, none are lost, and no focus
// ring shows for it (the program, not the keyboard, put the focus there).
#include "lib/ui/account/account_screen.h"
#include "lib/ui/owner/forms/reminder_form.h"
#include "tests/ui/pro/window_rig.h"

#include <QApplication>
#include <QKeyEvent>

namespace arrival_focus_test {

using proscreens_test::WindowRig;
namespace find = tk::testing::find;

// The controller of the text field at or below the element keyed `key`.
std::shared_ptr<tk::TextEditingController> controllerOf(WindowRig& w, const char* key) {
    std::shared_ptr<tk::TextEditingController> c;
    std::function<void(tk::Element*)> look = [&](tk::Element* x) {
        if (c || !x) return;
        if (const auto* field = dynamic_cast<const tk::TextField*>(&x->widget())) {
            c = field->args.controller;
            return;
        }
        x->visitChildren(look);
    };
    look(w.find(find::byKey(QString::fromLatin1(key))));
    return c;
}

// Keys typed as the window system sends them: to the focused control, else
// to the window.
void typeIntoWindow(WindowRig& w, QWidget* window, const QString& text) {
    QApplication::setActiveWindow(window);
    for (const QChar ch : text) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(to, &release);
    }
    w.settle(5);
}

bool ringShown(QWidget* window) {
    const QWidget* ring = window->findChild<QWidget*>(QStringLiteral("focus-ring"));
    return ring && ring->isVisible();
}

tk::WidgetPtr firstPage() {
    return std::make_shared<tk::Builder>([](tk::BuildContext& ctx) -> tk::WidgetPtr {
        const tk::ContextRef ref = ctx.ref();
        return tk::Scaffold({.body = tk::Center(tk::FilledButton({.onPressed = [ref] { rt::spawn(mer::showReminderForm(ref)); },
                                                                  .child = tk::Text(QStringLiteral("Reminder")),
                                                                  .key = "go-reminder"}))});
    });
}

TEST(ArrivalFocus, TheSignInPageTakesTheKeysTypedAsItOpens) {
    for (const char* lang : {"en", "ar"})
        for (const bool registering : {false, true}) {
            SCOPED_TRACE(std::string(lang) + (registering ? " registering" : " signing in"));
            WindowRig w(true);
            w.open(firstPage(), QString::fromLatin1(lang), {900, 600});
            w.push(std::make_shared<mer::AccountScreen>(mer::AccountScreenArgs{.registerMode = registering}));
            const char* first = registering ? "account-name" : "account-email";
            ASSERT_TRUE(w.shows(first));
            QWidget* window = w.viewBelow(w.find(find::byKey("account-submit")))->window();
            typeIntoWindow(w, window, QStringLiteral("sara"));
            const auto typed = controllerOf(w, first);
            ASSERT_TRUE(typed);
            EXPECT_EQ(typed->text(), QStringLiteral("sara")) << "what is typed goes into the page's first field";
            EXPECT_FALSE(ringShown(window));
            if (!registering) w.shot(QStringLiteral("arrival-sign-in-%1").arg(QString::fromLatin1(lang)));
        }
}

TEST(ArrivalFocus, TheReminderDialogTakesTheKeysTypedAsItOpens) {
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        WindowRig w(true);
        w.open(firstPage(), QString::fromLatin1(lang), {900, 600});
        ASSERT_TRUE(w.click("go-reminder"));
        w.settle(20);
        ASSERT_TRUE(w.shows("reminder-title"));
        QWidget* window = w.viewBelow(w.find(find::byKey("reminder-save")))->window();
        typeIntoWindow(w, window, QStringLiteral("Brake fluid"));
        const auto typed = controllerOf(w, "reminder-title");
        ASSERT_TRUE(typed);
        EXPECT_EQ(typed->text(), QStringLiteral("Brake fluid"));
        EXPECT_FALSE(ringShown(window));
        w.shot(QStringLiteral("arrival-reminder-%1").arg(QString::fromLatin1(lang)));
    }
}

}  // namespace arrival_focus_test
