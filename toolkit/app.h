#pragma once
// The app frame every screen runs in: screen metrics, assets, locale and
// direction, theme, default text style, snack messenger and the navigator.
#include "toolkit/image.h"
#include "toolkit/localizations.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"

namespace tk {

enum class ThemeMode { system, light, dark };

struct AppArgs {
    WidgetPtr home;
    QString title;
    ThemeData theme = ThemeData::light();
    std::optional<ThemeData> darkTheme;
    ThemeMode themeMode = ThemeMode::system;
    Locale locale;
    // When not empty, a locale outside it falls back to the first one.
    std::vector<Locale> supportedLocales;
    // Asked before the toolkit's own label delegates.
    std::vector<DelegatePtr> localizationsDelegates;
    NavigatorKey* navigatorKey = nullptr;
    // Wraps the page stack (an update gate, a tap listener).
    std::function<WidgetPtr(BuildContext&, const WidgetPtr& pages)> builder;
    std::shared_ptr<const AssetBundle> assets;
    // Replaces the host's window metrics (tests).
    std::optional<MediaQueryData> mediaQuery;
    Key key;
};

class App : public StatefulWidget {
public:
    explicit App(AppArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    // The locale the app shows for `wanted`.
    static Locale resolveLocale(const Locale& wanted, const std::vector<Locale>& supported);
    AppArgs args;
};

}  // namespace tk
