#pragma once
// The theme editor page: given nothing it makes a new theme; given a recipe it
// starts from it; given also an own theme's id (without "my_") it edits and
// replaces that theme.
#include "lib/core/looks/theme_recipe.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

class ThemeMakerScreen : public tk::StatefulWidget {
public:
    struct Args {
        std::optional<ThemeRecipe> recipe;
        std::optional<QString> editId;
        tk::Key key;
    };
    explicit ThemeMakerScreen(Args a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
