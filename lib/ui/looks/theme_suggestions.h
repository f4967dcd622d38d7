#pragma once
// Theme suggestions for the current car with their localized names, and the
// home card that offers the first of them once per car.
#include "lib/core/looks/theme_recipe.h"
#include "toolkit/tk.h"

#include <functional>
#include <optional>
#include <vector>

namespace mer {

// The name a suggestion is shown under.
QString suggestionName(tk::BuildContext& context, const ThemeSuggestion& suggestion);

// Computes the suggestions of the current car (its photo colour asked once
// per car and photo) and hands them, named, to the builder.
struct ThemeSuggestionsArgs {
    std::function<tk::WidgetPtr(tk::BuildContext&, const std::vector<ThemeSuggestion>&)> builder;
    tk::Key key;
};
class ThemeSuggestions : public tk::StatefulWidget {
public:
    explicit ThemeSuggestions(ThemeSuggestionsArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ThemeSuggestionsArgs args;
};

// The card offering the first suggestion for the current car; gone for good
// for that car after "Use it" or "No, thanks", and while a theme is chosen
// for the whole app.
class ThemeSuggestionCard : public tk::StatefulWidget {
public:
    explicit ThemeSuggestionCard(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
