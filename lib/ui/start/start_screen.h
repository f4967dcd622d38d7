#pragma once
// What the application shows on every start until onboarding is complete:
// the language page, then the desktop welcome, then (for a car owner) the
// welcome tour.
#include "toolkit/tk.h"

#include <QString>
#include <utility>
#include <vector>

namespace mer {

// The languages offered, in order: (code, own name).
const std::vector<std::pair<QString, QString>>& startLanguages();

class StartScreen : public tk::StatefulWidget {
public:
    explicit StartScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

struct LanguagePageArgs {
    tk::VoidCallback onContinue;
    tk::Key key;
};

// The first page: one tile per language, and Continue.
class LanguagePage : public tk::StatelessWidget {
public:
    explicit LanguagePage(LanguagePageArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    LanguagePageArgs args;
};

// Whether the platform or the app asks for no motion here.
bool startMotionOff(tk::BuildContext& context);

}  // namespace mer
