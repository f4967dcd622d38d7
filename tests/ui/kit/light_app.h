#pragma once
// A page as the program's app frame draws it in the built-in light look, in
// one of its languages, for render tests.
#include "lib/core/look/look.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "toolkit/tk.h"

namespace mer::kit_test {

inline tk::WidgetPtr lightApp(tk::WidgetPtr home, const char* lang) {
    const MerStyle style;
    return tk::App({.home = std::move(home),
                    .theme = buildTheme(builtInLightPalette(), tk::Brightness::light, style),
                    .themeMode = tk::ThemeMode::light,
                    .locale = tk::Locale{QString::fromLatin1(lang)},
                    .localizationsDelegates = appDelegates()});
}

}  // namespace mer::kit_test
