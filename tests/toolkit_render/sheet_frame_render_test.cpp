// Sheets and dialogs in a window laid out the way the program's is: a
// sheet as wide as the window up to its limit and as tall as its content
// within the window, growing with it and scrolling when taller so its last
// button stays in reach; a dialog as tall as its parts, its message
// scrolling between title and buttons; a click on the dimmed barrier closes
// what is on top. Renders: toolkit-sheet-*.png, toolkit-dialog-*.png.
#include "tests/toolkit_render/modal_window.h"
#include "toolkit/notifier.h"
#include "toolkit/scroll.h"

#include <QScrollArea>
#include <QScrollBar>

namespace sheet_frame_render_test {

using namespace modal_window;

TEST(SheetFrameRender, ASheetTakesItsContentsSizeWithinTheWindowAndScrollsWhenTaller) {
    struct Content {
        const char* name;
        bool scrollControlled;
        std::function<tk::WidgetPtr()> make;
    };
    const Content contents[] = {
        {"menu", false,
         [] {
             return tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                .children = {tk::ListTile({.title = tk::Text("Count the stock"), .onTap = [] {}}),
                                             tk::ListTile({.title = tk::Text("Export"), .onTap = [] {}, .key = "save"})},
                                .key = "content"});
         }},
        {"tall-column", true,
         [] { return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = rows(60), .key = "content"}); }},
        {"tall-scrolling", true,
         [] {
             return tk::SingleChildScrollView({.padding = tk::EdgeInsets::all(16),
                                               .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                    .mainAxisSize = tk::MainAxisSize::min,
                                                                    .spacing = 12,
                                                                    .children = rows(40)}),
                                               .key = "content"});
         }},
        {"tall-no-room", false,
         [] { return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = rows(30), .key = "content"}); }},
    };
    for (const char* lang : {"en", "ar"})
        for (const QSize size : {QSize(900, 600), QSize(1280, 820), QSize(1920, 1080)})
            for (const Content& c : contents) {
                const QString name = QStringLiteral("toolkit-sheet-%1-%2x%3-%4").arg(QString::fromLatin1(c.name)).arg(size.width()).arg(size.height()).arg(QString::fromLatin1(lang));
                SCOPED_TRACE(name.toStdString());
                Window w(size, lang);
                w.sheet(c.make(), c.scrollControlled);
                QWidget* content = viewOf(*w.host, QStringLiteral("content"));
                QWidget* save = viewOf(*w.host, QStringLiteral("save"));
                ASSERT_TRUE(content && save);
                w.shot(name);
                QWidget* sheet = content;
                while (sheet->parentWidget() != w.host && !dynamic_cast<tk::qt::BoxView*>(sheet)) sheet = sheet->parentWidget();
                const QRect frame = inHost(*w.host, sheet);
                const int width = std::min(size.width(), 640);
                EXPECT_EQ(frame.width(), width) << "as wide as the window, up to its limit";
                EXPECT_EQ(frame.left(), (size.width() - width) / 2) << "in the middle";
                // The content takes the sheet's width, but for a scroll bar.
                EXPECT_GE(inHost(*w.host, content).width(), width - 20);
                // The top of the sheet leaves the barrier above it in view.
                const int room = c.scrollControlled ? size.height() - 56 : size.height() * 9 / 16;
                EXPECT_EQ(frame.bottom(), size.height() - 1) << "at the window's foot";
                EXPECT_GE(frame.top(), size.height() - room) << "within its room";
                // The last button can be scrolled to and is then in the window.
                for (QWidget* up = save->parentWidget(); up; up = up->parentWidget())
                    if (auto* area = qobject_cast<QScrollArea*>(up)) {
                        area->ensureWidgetVisible(save, 0, 0);
                        break;
                    }
                settle(*w.host, 2, &w.clock);
                const QRect button = inHost(*w.host, save);
                EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(button)) << "the last button is in reach, at " << button.y();
                EXPECT_TRUE(frame.contains(button));
            }
}

// A sheet is as tall as its content, a content that scrolls itself too, and
// grows with it (search results arriving), up to its room.
TEST(SheetFrameRender, ASheetFollowsItsContent) {
    Window w(QSize(1280, 820));
    auto found = std::make_shared<tk::ValueNotifier<int>>(0);
    w.sheet(tk::SingleChildScrollView(
        {.padding = tk::EdgeInsets::all(16),
         .child = tk::ListenableBuilder({.listenable = found,
                                         .builder = [found](tk::BuildContext&, const tk::WidgetPtr&) -> tk::WidgetPtr {
                                             std::vector<tk::WidgetPtr> list{
                                                 tk::Text("A part from the stock"),
                                                 tk::Text(QStringLiteral("The customer's own page: price, pictures and where the job is. No cost and no phone number on it."))};
                                             for (int i = 0; i < found->value(); ++i) list.push_back(tk::Text(QStringLiteral("Result %1").arg(i)));
                                             list.push_back(tk::FilledButton({.onPressed = [] {}, .child = tk::Text("Save"), .key = "save"}));
                                             return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                .mainAxisSize = tk::MainAxisSize::min,
                                                                .spacing = 8,
                                                                .children = std::move(list),
                                                                .key = "content"});
                                         }})}));
    const auto sheetTop = [&] {
        QWidget* sheet = viewOf(*w.host, QStringLiteral("content"));
        while (sheet->parentWidget() != w.host && !dynamic_cast<tk::qt::BoxView*>(sheet)) sheet = sheet->parentWidget();
        return inHost(*w.host, sheet).top();
    };
    const auto saveBottom = [&] { return inHost(*w.host, viewOf(*w.host, QStringLiteral("save"))).bottom(); };
    const int shortTop = sheetTop();
    EXPECT_GT(shortTop, 820 / 2) << "a short content makes a short sheet";
    EXPECT_GE(saveBottom(), 820 - 40) << "with no room under its content";
    found->setValue(12);
    settle(*w.host, 6, &w.clock);
    w.shot(QStringLiteral("toolkit-sheet-grown"));
    EXPECT_LT(sheetTop(), shortTop - 12 * 15) << "it grew with its content";
    EXPECT_LE(saveBottom(), 819);
    EXPECT_GE(saveBottom(), 820 - 40);
}

// A dialog is as tall as its parts; a message taller than the window
// scrolls between the title and the buttons, which stay in the window.
TEST(SheetFrameRender, ADialogFitsItsMessageAndKeepsItsButtonsInTheWindow) {
    for (const int lines : {1, 80}) {
        SCOPED_TRACE(lines);
        Window w(QSize(900, 600));
        QStringList message;
        for (int i = 0; i < lines; ++i) message << QStringLiteral("Close without saving? What you typed will be lost.");
        w.dialog(tk::AlertDialog({.title = tk::Text("Leave?"),
                                  .content = tk::Text(message.join(u'\n'), {.key = "message"}),
                                  .actions = {tk::FilledButton({.onPressed = [] {}, .child = tk::Text("Discard"), .key = "save"})}}));
        w.shot(QStringLiteral("toolkit-dialog-%1-lines").arg(lines));
        QWidget* text = viewOf(*w.host, QStringLiteral("message"));
        QWidget* button = viewOf(*w.host, QStringLiteral("save"));
        ASSERT_TRUE(text && button);
        EXPECT_TRUE(QRect(0, 0, 900, 600).contains(inHost(*w.host, button))) << "the button is in the window";
        QScrollArea* area = nullptr;
        for (QWidget* up = text->parentWidget(); up && !area; up = up->parentWidget()) area = qobject_cast<QScrollArea*>(up);
        ASSERT_TRUE(area);
        if (lines == 1) EXPECT_EQ(area->height(), area->widget()->sizeHint().height()) << "no room left under a short message";
        else EXPECT_GT(area->verticalScrollBar()->maximum(), 0) << "a long one scrolls";
    }
}

// A click on the dimmed barrier closes the sheet or dialog over it.
TEST(SheetFrameRender, AClickOnTheBarrierClosesWhatIsOnTop) {
    Window w(QSize(1280, 820));
    // Above a sheet.
    w.sheet(tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = rows(3), .key = "content"}));
    ASSERT_EQ(w.routes(), 2);
    w.clickAt(QPoint(20, 200));
    EXPECT_EQ(w.routes(), 1) << "a click on the barrier";
    // Beside a sheet that is narrower than the window.
    w.sheet(tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = rows(3), .key = "content"}));
    w.clickAt(QPoint(20, 810));
    EXPECT_EQ(w.routes(), 1) << "a click on the barrier beside the sheet";
    // Around a dialog.
    w.dialog(tk::AlertDialog({.content = tk::Text("Sure?"), .actions = {tk::TextButton({.onPressed = [] {}, .child = tk::Text("OK")})}}));
    ASSERT_EQ(w.routes(), 2);
    w.clickAt(QPoint(200, 400));
    EXPECT_EQ(w.routes(), 1) << "a click beside the dialog";
}

}  // namespace sheet_frame_render_test
