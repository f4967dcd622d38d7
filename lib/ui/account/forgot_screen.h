#pragma once
// Replaces a forgotten password in two stages on one page: asks the service
// for a six-digit code, then takes the code and a new password, sets it and
// signs the user in. Closes with true once signed in; the back action leaves
// it without a result.
#include "toolkit/tk.h"

#include <QString>

namespace mer {

struct ForgotScreenArgs {
    QString email;  // the starting text of the identifier field
    tk::Key key;
};

class ForgotScreen : public tk::StatefulWidget {
public:
    explicit ForgotScreen(ForgotScreenArgs a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ForgotScreenArgs args;
};

// What the code field lets through: Latin, Arabic-Indic and Persian digits,
// at most six characters.
std::vector<tk::FormatterPtr> resetCodeFormatters();

}  // namespace mer
