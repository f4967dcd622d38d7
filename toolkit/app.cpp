/*
 * Builds the frame around the app's pages. Each build picks the window metrics, the theme and the
 * locale from the arguments, then nests the inherited widgets so that pages, snack messenger and
 * navigator sit below all of them. A listener on the window notifier calls setState, and the next
 * build reads the metrics afresh.
 */
#include "toolkit/app.h"

namespace tk {

namespace app_impl {

class AppState : public State<App> {
public:
    void initState() override {
        windowListener_ = detail::elementOf(context()).binding().windowNotifier().addListener([this] { setState(); });
    }
    // Uses the id kept from initState, as the listener captures this and must not outlive the
    // state.
    void dispose() override { detail::elementOf(context()).binding().windowNotifier().removeListener(windowListener_); }
    WidgetPtr build(BuildContext& ctx) override {
        const AppArgs& a = widget().args;
        const MediaQueryData m = a.mediaQuery.value_or(detail::elementOf(ctx).binding().window());
        const bool dark = a.themeMode == ThemeMode::dark ||
                          (a.themeMode == ThemeMode::system && m.platformBrightness == Brightness::dark);
        // Dark mode without a darkTheme falls back to the plain theme.
        const ThemeData& theme = dark && a.darkTheme ? *a.darkTheme : a.theme;
        std::vector<DelegatePtr> delegates = a.localizationsDelegates;
        for (const auto& d : ToolkitLabels::delegates()) delegates.push_back(d);

        WidgetPtr pages = Navigator({.home = a.home, .navigatorKey = a.navigatorKey});
        if (a.builder) {
            auto builder = a.builder;
            // The Builder gives the hook a context below the theme, localizations and media query
            // set up here; ctx itself lies above them.
            pages = Builder([builder, pages](BuildContext& c) { return builder(c, pages); });
        }
        return MediaQuery(
            {.data = m,
             .child = TextScale(m.textScaleFactor, DefaultAssetBundle(
                 {.bundle = a.assets,
                  .child = Localizations(
                      {.locale = App::resolveLocale(a.locale, a.supportedLocales),
                       .delegates = std::move(delegates),
                       .child = Theme({.data = theme,
                                       .child = DefaultTextStyle(
                                           {.style = theme.textTheme.bodyMedium,
                                            .child = IconTheme({.data = {.color = theme.colorScheme.onSurfaceVariant, .size = 24},
                                                                .child = ScaffoldMessenger({.child = pages})})})})})}))});
    }

private:
    ListenerId windowListener_ = 0;
};

}  // namespace app_impl

std::unique_ptr<StateBase> App::createState() const { return std::make_unique<app_impl::AppState>(); }

// An exact match wins over a language match, which wins over the first entry: with en_US and de_DE
// supported, de_AT gives de_DE and fr_FR gives en_US.
Locale App::resolveLocale(const Locale& wanted, const std::vector<Locale>& supported) {
    if (supported.empty()) return wanted;
    for (const auto& l : supported)
        if (l == wanted) return l;
    for (const auto& l : supported)
        if (l.languageCode == wanted.languageCode) return l;
    return supported.front();
}

}  // namespace tk
