#pragma once
// The settings tab of the home shell: one scrolling list of cards for
// training, the app language, the look, reminders, the account, the own
// workshop, the sync, the legal links and the deletion of the account. It
// keeps nothing: everything is read from the controller and every control
// calls a controller action or opens a page.
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <vector>

namespace mer {

class SettingsTab : public tk::StatefulWidget {
public:
    explicit SettingsTab(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The radio list of app languages: "system" first, then each language by its
// own name. Choosing the language already chosen stores nothing.
class LanguageChooser : public tk::StatelessWidget {
public:
    explicit LanguageChooser(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// The values LanguageChooser offers, in order.
const std::vector<QString>& languageChoices();

// A card of the tab: an optional title row, then the children in one
// start-aligned column with a faint divider between two of them.
struct SettingsCardArgs {
    tk::IconData icon;
    QString title;  // empty: no title row
    std::vector<tk::WidgetPtr> children;
    tk::Key key;
};
tk::WidgetPtr settingsCard(tk::BuildContext& context, SettingsCardArgs args);

}  // namespace mer
