/*
 * Builds the theme gallery as one scrolling page: ThemesScreen::build reads the settings facade,
 * lets each section helper add its widgets to a shared list, and hands that list to a ListView.
 * Nothing chosen here is kept in a widget. Builders read the facade through AppScope::of, while
 * tap handlers keep a context ref, fetch the facade again through AppScope::read and start its
 * setters with runWhileMounted. The car screen's theme is picked in a bottom sheet, whose rows and
 * the tile that opens it both draw on carScreenThemes. The small theme pictures and colour pills
 * get their colours from previewLook, so they show the theme they stand for rather than the one in
 * use.
 */
#include "lib/ui/settings/themes_screen.h"


#include "lib/controller/facades/settings_facade.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/look/look.h"
#include "lib/core/looks/own_themes.h"
#include "lib/core/looks/theme_recipe.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/looks/theme_maker.h"
#include "lib/ui/looks/theme_suggestions.h"
#include "lib/ui/settings/settings_pages.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <set>

namespace mer {

namespace {

tk::IconData galleryChevron() {
    tk::IconData i = merIcon(glyph::chevron_right);  // chevron_right
    // The flag mirrors the arrow in right-to-left languages, so it keeps pointing to where the
    // next page comes from.
    i.matchTextDirection = true;
    return i;
}

// `colour` at `opacity` laid over the opaque `ground`.
tk::Color overGround(tk::Color colour, double opacity, tk::Color ground) {
    // Blends one 8-bit channel, picked out by `shift`, and puts it back in its place. Adding 0.5
    // before the cut to int rounds to nearest: 255 at 0.85 over 0 gives 216.75, then 217.25, so
    // 217. The clamp keeps a channel within its 8 bits, as a larger value would spill into its
    // neighbour after the shift.
    auto mix = [opacity](quint32 a, quint32 b, int shift) {
        const double x = double((a >> shift) & 0xFF) * opacity + double((b >> shift) & 0xFF) * (1 - opacity);
        return quint32(qBound(0, int(x + 0.5), 255)) << shift;
    };
    // The result has full alpha whatever alpha `colour` carries; only `opacity` sets the strength
    // of the blend.
    return tk::Color(0xFF000000u | mix(colour.argb, ground.argb, 16) | mix(colour.argb, ground.argb, 8) |
                     mix(colour.argb, ground.argb, 0));
}

// Picks the palette by `dark` and passes the same flag on to Look::of, so palette and brightness
// can't disagree. Tones and ThemePreview both come through here, which keeps the pill and the
// picture of a theme in step.
Look previewLook(const ThemeDef& def, bool dark) { return Look::of(dark ? def.dark : def.light, dark, def.highContrast); }

// A pill of a theme's main colours for one brightness, always left to right.
class Tones : public tk::StatelessWidget {
public:
    // Brightness is a parameter rather than read from the context, so that one card can show the
    // light and the dark pill side by side.
    Tones(ThemeDef theme, bool dark) : theme_(std::move(theme)), dark_(dark) {}
    tk::WidgetPtr build(tk::BuildContext&) const override {
        const Look look = previewLook(theme_, dark_);
        std::vector<tk::WidgetPtr> dots;
        // The dots stand in this order on `look.ground`, which fills the pill below, so the ground
        // colour is seen as well without a dot of its own.
        for (quint32 c : {look.title, look.vivid, look.accent2, look.raised})
            dots.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(2, 0),
                                        .child = tk::ShapedBox({.shape = tk::ShapeBorder::circle(),
                                                                .color = tk::Color(c),
                                                                .child = tk::SizedBox({.width = 14, .height = 14})})}));
        // A Row follows the reading direction; without this wrapper the dots would run the other
        // way in a right-to-left language and the pills would no longer compare.
        return tk::Directionality(
            {.textDirection = tk::TextDirection::ltr,
             .child = tk::ShapedBox({.shape = tk::ShapeBorder::stadium(tk::BorderSide{.color = tk::Color(look.hair)}),
                                     .color = tk::Color(look.ground),
                                     .padding = tk::EdgeInsets::symmetric(4, 3),
                                     .child = tk::Row({.mainAxisSize = tk::MainAxisSize::min, .children = std::move(dots)})})});
    }

private:
    // An own copy, so the pill doesn't depend on the list of themes it was built from.
    ThemeDef theme_;
    bool dark_;
};

// Only the chosen state carries a semantic label, so a screen reader hears "selected" on one card
// and no extra words on the rest. The mark takes no taps; the card around it does.
tk::WidgetPtr selectionMark(tk::BuildContext& ctx, bool selected) {
    const auto& l = L10nX::l(ctx);
    if (selected)
        return tk::Icon(merIconFill(glyph::check_circle), {.color = tk::Theme::of(ctx).colorScheme.primary, .semanticLabel = l.themeSelected()});
    return tk::Icon(merIcon(glyph::radio_button_unchecked), {.color = MerLook::of(ctx).muted()});
}

// Adds no fallback for a name that comes back empty; addCatalogThemes puts the theme's id in its
// place.
QString themeNameIn(const ThemeDef& def, const QString& lang) { return def.names.of(lang); }

// The suggestions for the current car, named in the app language.
struct NamedSuggestion {
    // Used for the widget key, which stays the same when the app language changes the name.
    QString id;
    // Its `name` is already the one to show, set by suggestionsFor.
    ThemeRecipe recipe;
};

// Turns the facade's suggestions into pairs of id and recipe that own their data, so the caller
// can copy recipes into tap handlers.
std::vector<NamedSuggestion> suggestionsFor(tk::BuildContext& ctx, SettingsFacade& app) {
    std::vector<NamedSuggestion> out;
    for (ThemeSuggestion& s : app.themeSuggestions(std::nullopt)) {
        // The name is made from the whole suggestion, so this has to run before the next line
        // moves the recipe out of it. Writing it into the recipe also hands the same name to the
        // theme maker when the suggestion is opened.
        s.recipe.name = suggestionName(ctx, s);
        out.push_back({s.id, std::move(s.recipe)});
    }
    return out;
}

tk::WidgetPtr galleryHeading(tk::BuildContext& ctx, const QString& text) {
    return tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 4, .top = 16, .end = 4, .bottom = 6},
                        .child = tk::Text(text, {.style = tk::Theme::of(ctx).textTheme.titleSmall})});
}

rt::Task<void> pickCarTheme(tk::ContextRef ref);

// The controller outlives every screen.
rt::Task<void> playPreview(SettingsFacade* app) {
    // The coroutine holds just the facade pointer and no context, so it touches no widget if the
    // screen closes while it is suspended.
    co_await app->playTapSound(true);
}

// The rows of the car screen's theme picker: a title, a row for the default, then the themes from
// carScreenThemes. A tap stores the choice and closes the sheet, so the opener needs no result
// from it.
class CarThemeSheet : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        SettingsFacade& app = AppScope::of<SettingsFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        // No value means that no theme was chosen for the car screen, which ticks the default row.
        const std::optional<QString> chosen = app.carThemeId();
        const ThemeDef& fallback = app.catalog().bundle().defaultTheme();

        // Builds one row. The lambda itself captures by reference and is used only during this
        // build, but the tap handler inside it lives longer and therefore takes the ref and the id
        // by value.
        auto entry = [&](const ThemeDef& preview, QString title, std::optional<QString> id, bool checked, QString key) {
            return tk::ListTile({.leading = ThemePreview(preview),
                                 .title = tk::Text(std::move(title)),
                                 .trailing = checked ? tk::WidgetPtr(tk::Icon(merIconFill(glyph::check_circle),
                                                                              {.color = tk::Theme::of(ctx).colorScheme.primary,
                                                                               .semanticLabel = l.themeSelected()}))
                                                     : tk::WidgetPtr(),
                                 .onTap = [ref = ctx.ref(), id] {
                                     // The pop below dereferences the ref, so a row whose context
                                     // is gone must do nothing at all.
                                     if (!ref) return;
                                     // Started before the pop, while the sheet's context is still
                                     // there to read the facade from. An empty `id`, from the
                                     // default row, is passed on as it is and clears the choice
                                     // back to the default.
                                     runWhileMounted(ref, [&] { return AppScope::read<SettingsFacade>(*ref).setCarTheme(id); });
                                     tk::Navigator::pop(*ref);
                                 },
                                 .key = std::move(key)});
        };
        std::vector<tk::WidgetPtr> rows{tk::Padding(
            {.padding = tk::EdgeInsets::symmetric(16, 8),
             .child = tk::Text(l.themeCarScreen(), {.style = tk::Theme::of(ctx).textTheme.titleLarge})})};
        // `fallback` only supplies the picture; the row stores no id, so the car screen follows
        // the default instead of being tied to that theme's id.
        rows.push_back(entry(fallback, l.themeDefaultBadge(), std::nullopt, !chosen, QStringLiteral("car-theme-default")));
        for (const ThemeDef& t : carScreenThemes(app)) {
            // The default already has its own row above and would otherwise be listed twice.
            if (t.isDefault) continue;
            // `chosen` is tested before it is dereferenced, as it is empty while the default
            // applies.
            rows.push_back(entry(t, themeNameIn(t, lang), t.id, chosen && *chosen == t.id, QStringLiteral("car-theme-") + t.id));
        }
        return tk::SingleChildScrollView(
            {.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                  .children = std::move(rows)})});
    }
};

// Opens the sheet and waits for it. The ref is checked first because the task is handed a ref, not
// a live context.
rt::Task<void> pickCarTheme(tk::ContextRef ref) {
    if (!ref) co_return;
    auto sheet = tk::showModalBottomSheet(*ref, [](tk::BuildContext&) -> tk::WidgetPtr { return CarThemeSheet(); },
                                          tk::SheetOptions{.showDragHandle = true, .isScrollControlled = true});
    // What the sheet returns is dropped: a tapped row has stored the choice by itself, and closing
    // the sheet without a tap changes nothing.
    co_await std::move(sheet);
}

// The gallery's sections, top to bottom.

// Brightness: as the system, light or dark.
void addBrightness(tk::BuildContext& ctx, SettingsFacade& app, std::vector<tk::WidgetPtr>& list) {
    const auto& l = L10nX::l(ctx);
    // Any stored value other than "light" or "dark" counts as "system", an empty one included, so
    // exactly one segment is always marked.
    const QString mode = app.themeMode() == u"light" || app.themeMode() == u"dark" ? app.themeMode() : QStringLiteral("system");
    list.push_back(galleryHeading(ctx, l.themeMode()));
    list.push_back(tk::SegmentedButton<QString>(
        {.segments = {{.value = QStringLiteral("system"), .label = l.themeModeSystem()},
                      {.value = QStringLiteral("light"), .label = l.themeModeLight(), .icon = tk::Icon(merIcon(glyph::light_mode))},
                      {.value = QStringLiteral("dark"), .label = l.themeModeDark(), .icon = tk::Icon(merIcon(glyph::dark_mode))}},
         .selected = {mode},
         .onSelectionChanged =
             [ref = ctx.ref()](const std::set<QString>& chosen) {
                 // The set is checked for being empty because the next line reads its first
                 // element.
                 if (!ref || chosen.empty()) return;
                 runWhileMounted(ref, [&] { return AppScope::read<SettingsFacade>(*ref).setThemeMode(*chosen.begin()); });
             },
         // The fill marks the chosen mode: a tick beside the first mode's
         // words cut them short on a narrow window.
         .showSelectedIcon = false,
         .keyPrefix = QStringLiteral("theme-mode"),
         .key = "theme-mode"}));
}

// The theme maker.
tk::WidgetPtr makerCard(tk::BuildContext& ctx) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    return SectionCard({.child = tk::Row({.spacing = 12,
                                          .children = {LeadingTile({.icon = merIcon(glyph::palette)}),
                                                       tk::Expanded({.child = tk::Column(
                                                                         {.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                          .mainAxisSize = tk::MainAxisSize::min,
                                                                          .children = {tk::Text(l.themeMakerOpen(), {.style = theme.textTheme.titleSmall}),
                                                                                       tk::Text(l.themeMakerOpenSub(), {.style = theme.textTheme.bodySmall})}})}),
                                                       tk::Icon(galleryChevron())}}),
                        .onTap = [ref = ctx.ref()] {
                            // Opened without a recipe, so the maker starts from its own defaults;
                            // the suggestion cards pass a recipe, and the edit buttons of own
                            // themes pass a recipe and an id.
                            if (ref) openPage(*ref, ThemeMakerScreen());
                        },
                        .key = "theme-make"});
}

// Suggestions for the car.
void addSuggestions(tk::BuildContext& ctx, SettingsFacade& app, std::vector<tk::WidgetPtr>& list) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const std::vector<NamedSuggestion> suggestions = suggestionsFor(ctx, app);
    // With no suggestions the section leaves no trace, not even its heading.
    if (!suggestions.empty()) {
        list.push_back(galleryHeading(ctx, l.themeSugList()));
        std::vector<tk::WidgetPtr> strip;
        for (const NamedSuggestion& s : suggestions) {
            // The handler below takes this recipe by value, because `suggestions` is gone once
            // this function returns while the card can still be tapped.
            const ThemeRecipe recipe = s.recipe;
            strip.push_back(tk::GestureDetector(
                {.onTap = [ref = ctx.ref(), recipe] {
                     // A tap applies nothing: it opens the maker filled with the recipe. No editId
                     // is given, unlike when an own theme is edited.
                     if (ref) openPage(*ref, ThemeMakerScreen({.recipe = recipe}));
                 },
                 .child = tk::SizedBox({.width = 96,
                                        .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                                             .spacing = 6,
                                                             .children = {ThemePreview(recipe.toTheme(QStringLiteral("suggested"))),
                                                                          tk::Text(recipe.name, {.style = theme.textTheme.bodySmall,
                                                                                                 .textAlign = tk::TextAlign::center,
                                                                                                 .maxLines = 2,
                                                                                                 .overflow = tk::TextOverflow::ellipsis})}})}),
                 .key = "suggest-" + s.id}));
        }
        // A Wrap rather than a Row, so that the 96-wide cards move on to a new line when the
        // window is narrow.
        list.push_back(tk::Wrap({.spacing = 10, .runSpacing = 10, .children = std::move(strip)}));
    }
}

// The user's own themes.
void addOwnThemes(tk::BuildContext& ctx, SettingsFacade& app, std::vector<tk::WidgetPtr>& list) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const QString lang = L10nX::lang(ctx);
    // Compared with each card's id to place the selection mark; the catalog section does the same,
    // so a theme is marked in whichever of the two sections lists it.
    const QString activeId = app.activeTheme().id;
    // A reference into the facade's own list, used only while building. What the handlers need is
    // copied out of it in the loop.
    const std::vector<ThemeDef>& own = app.ownThemes().list();
    if (!own.empty()) {
        list.push_back(galleryHeading(ctx, l.themeMine()));
        for (const ThemeDef& t : own) {
            const QString id = t.id;
            const QString name = themeNameIn(t, lang);
            // The edit handler may run long after this build, when the list may have changed, so
            // it keeps the whole theme and not a reference to it.
            const ThemeDef copy = t;
            list.push_back(SectionCard(
                {.child = tk::Row({.spacing = 12,
                                   .children = {ThemePreview(t),
                                                tk::Expanded({.child = tk::Text(name, {.style = theme.textTheme.titleSmall})}),
                                                tk::IconButton({.icon = tk::Icon(merIcon(glyph::edit)),
                                                                .onPressed =
                                                                    [ref = ctx.ref(), copy, name] {
                                                                        if (!ref) return;
                                                                        // The maker gets the theme turned back into a
                                                                        // recipe, under the name shown on the card. `mid(3)`
                                                                        // drops the first three characters of the id, so
                                                                        // "abc42" becomes "42", and an id of three
                                                                        // characters or fewer becomes empty. The card's own
                                                                        // tap below passes the full id to setTheme; the two
                                                                        // forms must not be mixed up.
                                                                        openPage(*ref, ThemeMakerScreen({.recipe = ThemeRecipe::read(copy, name),
                                                                                                         .editId = copy.id.mid(3)}));
                                                                    },
                                                                .tooltip = l.themeEdit(),
                                                                .key = "theme-edit-" + id}),
                                                selectionMark(ctx, id == activeId)}}),
                 .onTap = [ref = ctx.ref(), id] {
                     // Applies the theme at once, by its full id. The edit button inside the card
                     // has a handler of its own for opening the maker.
                     runWhileMounted(ref, [&] { return AppScope::read<SettingsFacade>(*ref).setTheme(id); });
                 },
                 .key = "theme-" + id}));
        }
    }
}

// One theme per car.
tk::WidgetPtr perCarSwitch(tk::BuildContext& ctx, SettingsFacade& app) {
    const auto& l = L10nX::l(ctx);
    // The switch shows what the facade says and keeps no value itself; a tap only asks the facade
    // to change it.
    return tk::SwitchListTile({.value = app.themePerCar(),
                               .onChanged =
                                   [ref = ctx.ref()](bool on) {
                                       runWhileMounted(ref, [&] { return AppScope::read<SettingsFacade>(*ref).setThemePerCar(on); });
                                   },
                               .title = tk::Text(l.themePerCar()),
                               .subtitle = tk::Text(l.themePerCarSub()),
                               .key = "theme-per-car"});
}

// The car screen's theme.
tk::WidgetPtr carScreenTile(tk::BuildContext& ctx, SettingsFacade& app) {
    const auto& l = L10nX::l(ctx);
    const QString lang = L10nX::lang(ctx);
    // The name in the subtitle and the tick in the sheet follow the same rules: both start from
    // carThemeId, both treat no choice as the default, and both look the id up in carScreenThemes.
    // A change to one side has to be made on the other too.
    return tk::ListTile({.leading = tk::Icon(merIcon(glyph::tv)),
                         .title = tk::Text(l.themeCarScreen()),
                         .subtitle = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .children = {tk::Text(carScreenThemeName(app, lang, l.themeDefaultBadge()),
                                                                       {.key = "theme-car-screen-name"}),
                                                              tk::Text(l.themeCarScreenSub())}}),
                         .trailing = tk::Icon(galleryChevron()),
                         .onTap = [ref = ctx.ref()] { runWhileMounted(ref, [&] { return pickCarTheme(ref); }); },
                         .key = "theme-car-screen"});
}

// The catalog's themes for the car.
void addCatalogThemes(tk::BuildContext& ctx, SettingsFacade& app, std::vector<tk::WidgetPtr>& list) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const QString lang = L10nX::lang(ctx);
    const QString activeId = app.activeTheme().id;
    // Used for the badge below, which goes by this theme's id and not by the isDefault flag of the
    // listed themes.
    const ThemeDef catalogDefault = app.catalog().bundle().defaultTheme();
    // Added without looking at the list first, so this heading stands even when no theme follows,
    // unlike those of the suggestions and the own themes.
    list.push_back(galleryHeading(ctx, l.themeAvailable()));
    for (const ThemeDef& t : app.availableThemes()) {
        const QString id = t.id;
        QString name = themeNameIn(t, lang);
        // A theme without a usable name would otherwise show a card with a blank title.
        if (name.isEmpty()) name = t.id;
        // Light pill first, then dark, whatever the app's brightness is now; the picture on the
        // same card shows only the current one.
        std::vector<tk::WidgetPtr> marks{Tones(t, false), Tones(t, true)};
        if (t.id == catalogDefault.id) marks.push_back(TagChip({.label = l.themeDefaultBadge()}));
        if (t.highContrast) marks.push_back(TagChip({.label = l.themeHighContrast(), .icon = merIcon(glyph::contrast)}));
        // Only "calm" and "lively" get a chip; any other motion value adds none.
        if (t.motion == u"calm") marks.push_back(TagChip({.label = l.themeMotionCalm()}));
        if (t.motion == u"lively") marks.push_back(TagChip({.label = l.themeMotionLively()}));
        list.push_back(SectionCard(
            {.child = tk::Row({.spacing = 12,
                               .children = {ThemePreview(t),
                                            tk::Expanded({.child = tk::Column(
                                                              {.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                               .mainAxisSize = tk::MainAxisSize::min,
                                                               .spacing = 6,
                                                               .children = {tk::Text(name, {.style = theme.textTheme.titleSmall}),
                                                                            tk::Wrap({.spacing = 6, .runSpacing = 6, .children = std::move(marks)})}})}),
                                            selectionMark(ctx, id == activeId)}}),
             .onTap = [ref = ctx.ref(), id] {
                 // The id was copied out of the loop's theme, so the handler doesn't rely on the
                 // list from this build.
                 runWhileMounted(ref, [&] { return AppScope::read<SettingsFacade>(*ref).setTheme(id); });
             },
             .key = "theme-" + id}));
    }
}

// Back to the default.
tk::WidgetPtr restoreButton(tk::BuildContext& ctx) {
    const auto& l = L10nX::l(ctx);
    // The button is there whether or not the default is already active, as no state is looked at
    // here.
    return tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 8),
                        .child = tk::Align({.alignment = tk::Alignment::centerStart(),
                                            .child = tk::OutlinedButton({.onPressed =
                                                                             [ref = ctx.ref()] {
                                                                                 runWhileMounted(ref, [&] { return AppScope::read<SettingsFacade>(*ref).restoreDefaultTheme(); });
                                                                             },
                                                                         .icon = tk::Icon(merIcon(glyph::replay), {.size = 18}),
                                                                         .child = tk::Text(l.themeRestoreDefault()),
                                                                         .key = "theme-restore"})})});
}

// Interface sounds, with a sample when the theme has them.
void addSounds(tk::BuildContext& ctx, SettingsFacade& app, std::vector<tk::WidgetPtr>& list) {
    const auto& l = L10nX::l(ctx);
    // Decides two things below: which hint the switch shows and whether the sample button is
    // added. The switch itself stays usable without theme sounds, so the user's choice is kept
    // apart from the theme.
    const bool hasSound = app.themeHasSound();
    list.push_back(tk::SwitchListTile({.value = app.uiSounds(),
                                       .onChanged =
                                           [ref = ctx.ref()](bool on) {
                                               runWhileMounted(ref, [&] { return AppScope::read<SettingsFacade>(*ref).setUiSounds(on); });
                                           },
                                       .title = tk::Text(l.soundsTitle()),
                                       .subtitle = tk::Text(hasSound ? l.soundsHint() : l.soundsNone()),
                                       .key = "theme-sounds"}));
    // Depends on the theme alone, not on the switch, so a sample is offered even while interface
    // sounds are off.
    if (hasSound)
        list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::TextButton({.onPressed =
                                                               [ref = ctx.ref()] {
                                                                   if (!ref) return;
                                                                   // The facade's address is taken here, while the
                                                                   // context can still be read, and the coroutine keeps
                                                                   // it from then on.
                                                                   runWhileMounted(ref, [&] { return playPreview(&AppScope::read<SettingsFacade>(*ref)); });
                                                               },
                                                           .icon = tk::Icon(merIcon(glyph::volume_up), {.size = 18}),
                                                           .child = tk::Text(l.soundsPreview()),
                                                           .key = "theme-sound-preview"})}));
}

// Notes and the alert colours no theme changes.
tk::WidgetPtr themeNotes(tk::BuildContext& ctx) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    // The four urgency levels are written out by hand, so a new level has to be added here to
    // appear among the samples.
    return tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 4, .top = 12, .end = 4},
                        .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 8,
                                             .children = {tk::Text(l.themeAppliesNote(), {.style = theme.textTheme.bodySmall}),
                                                          tk::Text(l.themeMotionNote(), {.style = theme.textTheme.bodySmall}),
                                                          tk::Wrap({.spacing = 6,
                                                                    .runSpacing = 6,
                                                                    .children = {UrgencyChip({.urgency = QStringLiteral("info")}),
                                                                                 UrgencyChip({.urgency = QStringLiteral("check_soon")}),
                                                                                 UrgencyChip({.urgency = QStringLiteral("urgent")}),
                                                                                 UrgencyChip({.urgency = QStringLiteral("stop_safely")})}})}})});
}

}  // namespace

// Own themes come first, then the catalog's themes for the current variant and "car_app". The
// order matters twice: it is the order of the rows in the sheet, and carScreenThemeName takes the
// first match, so an own theme wins if an id occurs in both. The caller gets its own copies.
std::vector<ThemeDef> carScreenThemes(SettingsFacade& app) {
    std::vector<ThemeDef> out = app.ownThemes().list();
    for (ThemeDef& t : app.catalog().bundle().themesFor(app.currentVariant(), QStringLiteral("car_app")))
        out.push_back(std::move(t));
    return out;
}

// Falls back to `defaultName` in two cases: nothing was chosen, or the chosen id isn't among the
// themes offered now, for instance because the current variant has a different list. The stored
// choice is left as it is in both.
QString carScreenThemeName(SettingsFacade& app, const QString& lang, const QString& defaultName) {
    const std::optional<QString> chosen = app.carThemeId();
    if (!chosen) return defaultName;
    for (const ThemeDef& t : carScreenThemes(app))
        if (t.id == *chosen) return themeNameIn(t, lang);
    return defaultName;
}

// Paints a small picture of a theme with the theme's own colours, shapes and pattern, without
// applying it. Only light or dark is taken from the app's current look, so the picture shows how
// the theme would appear now.
tk::WidgetPtr ThemePreview::build(tk::BuildContext& ctx) const {
    const bool dark = tk::Theme::of(ctx).colorScheme.brightness == tk::Brightness::dark;
    const Look look = previewLook(theme, dark);
    // Corners and the pill come from the previewed theme as well, not from the style in use around
    // it.
    const MerStyle style = MerStyle::from(theme);
    const tk::Color ground(look.ground);
    const tk::Color vivid(look.vivid);
    // The glow's centre lies midway between the middle and the top edge and fades into the plain
    // ground at the rim. Its stops are opaque blends: a vivid channel of 200 over a ground of 40
    // gives 176 at 0.85, 69 at 0.18 and 40 at the end.
    const tk::Gradient glow = tk::Gradient::radial(tk::Alignment{0, -0.5}, 1.0,
                                                   {overGround(vivid, 0.85, ground), overGround(vivid, 0.18, ground), ground},
                                                   {0, 0.6, 1});
    // Hidden from screen readers, as the picture is decoration: the gallery and the sheet show
    // each theme's name as text next to it.
    return tk::Semantics(
        {.excludeSemantics = true,
         .child = tk::SizedBox(
             {.width = 84,
              .height = 62,
              .child = tk::ShapedBox(
                  {.shape = style.box(18, tk::BorderSide{.color = tk::Color(look.hair)}),
                   .color = ground,
                   .gradient = glow,
                   .clip = true,
                   .child = tk::Stack(
                       {.fit = tk::StackFit::expand,
                        .children = {tk::CustomPaint({.painter = std::make_shared<PatternPainter>(
                                                          theme.pattern, tk::Color(look.title).withOpacity(0.22), 1.0, 0.0)}),
                                     tk::Positioned({.bottom = 9,
                                                     .start = 9,
                                                     .child = tk::ShapedBox({.shape = style.pill(13),
                                                                             .color = tk::Color(look.loud),
                                                                             .child = tk::SizedBox({.width = 32, .height = 13})})})}})})})});
}

// Puts the sections together in the order they appear on the page. Helpers that add a varying
// number of widgets, or none, get the list itself; those that make exactly one return it.
tk::WidgetPtr ThemesScreen::build(tk::BuildContext& ctx) const {
    SettingsFacade& app = AppScope::of<SettingsFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    std::vector<tk::WidgetPtr> list;
    addBrightness(ctx, app, list);
    list.push_back(makerCard(ctx));
    // Suggestions are made for a car, so without a current vehicle the facade isn't asked for
    // them.
    if (app.currentVehicle().has_value()) addSuggestions(ctx, app, list);
    addOwnThemes(ctx, app, list);
    list.push_back(perCarSwitch(ctx, app));
    list.push_back(carScreenTile(ctx, app));
    addCatalogThemes(ctx, app, list);
    list.push_back(restoreButton(ctx));
    addSounds(ctx, app, list);
    list.push_back(themeNotes(ctx));
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.themeTitle())}),
                         .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12), .children = std::move(list)})});
}


}  // namespace mer
