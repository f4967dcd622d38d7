#pragma once
// Offscreen renders for pixel probes (tests that link the Qt renderer):
//
//   QImage img = tk::testing::render(MyCard{}, {200, 100}, {.locale = {"ar"}});
//   EXPECT_GT(tk::testing::pixel(img, 10, 10).red(), 200);
#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"

#include <QColor>

namespace tk::testing {

struct RenderOptions {
    Locale locale;
    ThemeData theme = ThemeData::light();
    std::optional<TextDirection> textDirection;
    double devicePixelRatio = 1.0;
};

// `widget` as the page of an app frame (theme, locale, direction), drawn offscreen.
inline QImage render(WidgetPtr widget, QSize size, RenderOptions o = {}) {
    if (o.textDirection) widget = Directionality({.textDirection = *o.textDirection, .child = widget});
    return tk::qt::renderToImage(App({.home = std::move(widget), .theme = o.theme, .themeMode = ThemeMode::light, .locale = o.locale}),
                                 size, o.devicePixelRatio);
}

// The colour at a logical point.
inline QColor pixel(const QImage& img, int x, int y) {
    const double dpr = img.devicePixelRatio();
    return img.pixelColor(int(x * dpr), int(y * dpr));
}

}  // namespace tk::testing
