#include "lib/ui/looks/theme_maker.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {
namespace {

class MakerState : public tk::State<ThemeMakerScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override { return PlaceholderPage({.title = QStringLiteral("Theme")}); }
};

}  // namespace

std::unique_ptr<tk::StateBase> ThemeMakerScreen::createState() const { return std::make_unique<MakerState>(); }

}  // namespace mer
