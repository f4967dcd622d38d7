/*
 * Offers theme suggestions for the current car to a builder, and shows the first of them as a card
 * that can be used, changed or refused. The list asks the facade for suggestions on each build
 * with the photo colour known so far, so it can change once the colour arrives. The card checks
 * the car, the theme and an earlier refusal before it puts the list inside itself, so a hidden
 * card loads no photo. Using and refusing both store a dismissal for the car's id, and the rebuild
 * that follows finds it and hides the card.
 */
#include "lib/ui/looks/theme_suggestions.h"

#include "lib/controller/facades/settings_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/records/garage.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/looks/maker_parts.h"
#include "lib/ui/looks/theme_maker.h"
#include "toolkit/controls.h"

namespace mer {
namespace {

// Tells when the photo colour must be loaded again. Id 7 with photo ab12 gives "7|ab12", without a
// photo "7|null", and no car gives "null|null". A new photo of the same car therefore changes the
// key as well.
QString carKey(const std::optional<Vehicle>& v) {
    const QString id = v ? v->id : QStringLiteral("null");
    const QString photo = v && v->photoSha ? *v->photoSha : QStringLiteral("null");
    return id + QLatin1Char('|') + photo;
}

class SuggestionsState : public tk::State<ThemeSuggestions> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        SettingsFacade& app = AppScope::of<SettingsFacade>(ctx);
        const QString key = carKey(app.currentVehicle());
        // key_ is empty before the first build, so that build always starts a load, even without a
        // car.
        if (!key_ || *key_ != key) {
            // Stored before the load starts, so rebuilds that happen while it runs do not start
            // another.
            key_ = key;
            // The old colour goes at once, or the new car would get suggestions from the previous
            // car's photo until its own is read.
            photoColor_.reset();
            run<std::optional<quint32>>(carPhotoColor(app), [this, key](std::optional<quint32> colour) {
                // A load can end after the car has changed. If it began for car A and key_ now
                // stands for car B, the keys differ and the colour is dropped.
                if (colour && key_ == key) setState([&] { photoColor_ = colour; });
            });
        }
        std::vector<ThemeSuggestion> list = app.themeSuggestions(photoColor_);
        // Names depend on the language, so they are written into this list on each build. Using or
        // changing a suggestion then carries the name that was shown.
        for (ThemeSuggestion& s : list) s.recipe.name = suggestionName(ctx, s);
        return widget().args.builder ? widget().args.builder(ctx, list) : tk::WidgetPtr(tk::SizedBox::shrink());
    }

private:
    std::optional<QString> key_;
    std::optional<quint32> photoColor_;
};

class CardState : public tk::State<ThemeSuggestionCard> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        SettingsFacade& app = AppScope::of<SettingsFacade>(ctx);
        const auto vehicle = app.currentVehicle();
        // A car is needed and no theme id may be set; otherwise the card takes no space.
        if (!vehicle || app.themeId()) return tk::SizedBox::shrink();
        const QString vehicleId = vehicle->id;
        // Dismissal is kept by car, so refusing for one car leaves the card free to appear for
        // another.
        if (app.themeSuggestionDismissed(vehicleId)) return tk::SizedBox::shrink();
        // The builder runs later, in the list's own build, and again when the photo colour
        // arrives. It captures the id by value because the vehicle here is a local.
        return ThemeSuggestions({.builder = [this, vehicleId](tk::BuildContext& c, const std::vector<ThemeSuggestion>& list) {
            return list.empty() ? tk::WidgetPtr(tk::SizedBox::shrink()) : card(c, list.front(), vehicleId);
        }});
    }

private:
    tk::WidgetPtr card(tk::BuildContext& ctx, const ThemeSuggestion& s, const QString& vehicleId) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        // Copied because s points into a list that is local to the list widget's build, while the
        // button handlers below live on after it.
        const ThemeRecipe recipe = s.recipe;
        return SectionCard(
            {.child = tk::Column(
                 {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                  .mainAxisSize = tk::MainAxisSize::min,
                  .spacing = 12,
                  .children = {
                      tk::Row({.spacing = 12,
                               .children = {StylePreview({.theme = recipe.toTheme(QStringLiteral("suggested"))}),
                                            tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                     .mainAxisSize = tk::MainAxisSize::min,
                                                                     .spacing = 4,
                                                                     .children = {tk::Text(l.themeSugTitle(), {.style = text.titleSmall}),
                                                                                  tk::Text(recipe.name, {.style = text.bodyMedium,
                                                                                                         .key = QStringLiteral("theme-suggestion-name")})}}))}}),
                      tk::Wrap({.spacing = 8,
                                .runSpacing = 8,
                                .children = {
                                    tk::FilledButton::tonal({.onPressed = [this, recipe, vehicleId] { use(recipe, vehicleId); },
                                                             .child = tk::Text(l.themeSugUse()),
                                                             .key = QStringLiteral("theme-suggestion-use")}),
                                    tk::TextButton({.onPressed = [this, recipe] { change(recipe); },
                                                    .child = tk::Text(l.themeSugEdit()),
                                                    .key = QStringLiteral("theme-suggestion-edit")}),
                                    tk::TextButton({.onPressed = [this, vehicleId] { dismiss(vehicleId); },
                                                    .child = tk::Text(l.themeSugNo()),
                                                    .key = QStringLiteral("theme-suggestion-no")}),
                                }}),
                  }}),
             .key = QStringLiteral("theme-suggestion")});
    }

    // Stored first, so the card is gone however the save ends.
    static rt::Task<void> useIt(SettingsFacade* app, ThemeRecipe recipe, QString vehicleId) {
        // The recipe and the id are taken by value, so they live in the coroutine and stay valid
        // across the suspension.
        co_await app->dismissThemeSuggestion(vehicleId);
        // No edit id is passed, so this adds a theme and replaces none.
        co_await app->saveOwnTheme(std::move(recipe));
    }

    void use(const ThemeRecipe& recipe, const QString& vehicleId) {
        // The state has no field to change; the empty setState only makes build() ask the facade
        // about the dismissal again.
        run(useIt(&AppScope::read<SettingsFacade>(context()), recipe, vehicleId), [this] { setState([] {}); });
    }

    void change(const ThemeRecipe& recipe) {
        // Only the recipe is passed, so the editor opens in its mode for a new theme. Nothing is
        // dismissed here, so the card is still there if the user comes back without saving.
        run<std::optional<tk::NoResult>>(tk::Navigator::push(context(), tk::pageRoute(ThemeMakerScreen({.recipe = recipe}))));
    }

    void dismiss(const QString& vehicleId) {
        run(AppScope::read<SettingsFacade>(context()).dismissThemeSuggestion(vehicleId), [this] { setState([] {}); });
    }
};

}  // namespace

// Turns a suggestion's id into the name to show. An id without a branch gets the sedan name, so
// the result does not depend on the list here being complete.
QString suggestionName(tk::BuildContext& context, const ThemeSuggestion& suggestion) {
    const auto& l = L10nX::l(context);
    const QString& id = suggestion.id;
    if (id == u"photo") return l.themeSugPhoto();
    if (id == u"body_suv") return l.themeSugSuv();
    if (id == u"body_pickup") return l.themeSugPickup();
    if (id == u"body_hatchback") return l.themeSugHatch();
    if (id == u"power_bev") return l.themeSugBev();
    if (id == u"power_hybrid") return l.themeSugHybrid();
    if (id == u"power_ice") return l.themeSugIce();
    if (id == u"model") {
        SettingsFacade& app = AppScope::of<SettingsFacade>(context);
        // The name comes from the catalog and the car instead of a fixed text. Without a current
        // car the code goes on to the sedan name below.
        if (const auto vehicle = app.currentVehicle()) return vehicleModelLine(context, app.catalog().bundle(), *vehicle);
    }
    return l.themeSugSedan();
}

std::unique_ptr<tk::StateBase> ThemeSuggestions::createState() const { return std::make_unique<SuggestionsState>(); }
std::unique_ptr<tk::StateBase> ThemeSuggestionCard::createState() const { return std::make_unique<CardState>(); }

}  // namespace mer
