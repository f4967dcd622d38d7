#pragma once
// A tree drawn offscreen in a Qt window of the given size on a fake clock,
// once its layout settled, for render tests that write PNG files; and the
// fixture that draws a page under the shell's scope to such a file.
#include "lib/core/look/look.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "tests/support/offscreen_render.h"
#include "tests/support/text_fit.h"
#include "tests/ui/shell/shell_fixture.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/tk.h"

#include <QCoreApplication>
#include <QImage>
#include <QSet>
#include <QStringList>

namespace shell_test {

// Draws the tree offscreen, letting the layout settle over several frames
// (rows whose size is known only after a first layout), and saves it at
// `path`: the picture must not be blank, the page must show each of `words`
// and no text may be cut.
inline void saveSettled(tk::WidgetPtr root, QSize size, const QString& path, const QStringList& words) {
    rt::FakeClock clock;
    mtest::offscreen::Page window(std::move(root), size, clock, 40);
    QCoreApplication::processEvents();
    const QImage img = window.picture();
    const QStringList clipped = mtest::clippedTexts(window.host);
    mtest::offscreen::saveShowing(window.host, img, path, words);
    EXPECT_TRUE(clipped.isEmpty()) << path.toStdString() << ": " << clipped.join(QStringLiteral("; ")).toStdString();
    // Leaving the page (when the window goes) ends what still waits on it (the open sheet).
}

// Draws `home` under the controller and the shell's services to `path`:
// the picture must not be blank, the page must show each of `words` and no
// text may be cut.
class RenderTest : public ShellTest {
public:
    void renderTo(const QString& path, tk::WidgetPtr home, const char* lang, QSize size, const QStringList& words, bool dark = false) {
        const mer::MerStyle style;
        const tk::ThemeData theme = dark ? mer::buildTheme(mer::builtInDarkPalette(), tk::Brightness::dark, style)
                                         : mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
        auto shared = std::make_shared<const mer::ShellServices>(services);
        tk::WidgetPtr root = h.wrap(mer::ShellScope({.data = shared,
                                                     .child = tk::App({.home = std::move(home),
                                                                       .theme = theme,
                                                                       .themeMode = tk::ThemeMode::light,
                                                                       .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                       .localizationsDelegates = mer::appDelegates()})}));
        saveSettled(std::move(root), size, path, words);
    }
};

}  // namespace shell_test
