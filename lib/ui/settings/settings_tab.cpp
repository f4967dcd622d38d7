#include "lib/ui/settings/settings_tab.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {
namespace {

class SettingsState : public tk::State<SettingsTab> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override { return PlaceholderPage({.title = QStringLiteral("Settings")}); }
};

}  // namespace

std::unique_ptr<tk::StateBase> SettingsTab::createState() const { return std::make_unique<SettingsState>(); }

}  // namespace mer
