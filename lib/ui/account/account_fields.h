#pragma once
// What the account pages share: their text fields (a form field over a text
// field whose controller the page owns), the show-password toggle, the two
// identifier rules as the pages apply them, the one error line of a failed
// service call, and the product's web pages.
#include "lib/l10n/app_localizations.h"
#include "toolkit/controls/forms.h"
#include "toolkit/text_field.h"
#include "toolkit/widgets.h"

#include <QString>
#include <QUrl>
#include <exception>
#include <memory>
#include <optional>

namespace mer {

struct AccountFieldArgs {
    std::shared_ptr<tk::TextEditingController> controller;
    // Checks the controller's text when the form is validated.
    tk::Validator<QString> validator;
    // Everything else of the field; its controller and error text are set here.
    tk::TextFieldArgs field;
    tk::Key key;
};
// A field of a form whose check reads the page's own controller, so text set
// by the page (a starting e-mail) is checked as well as text typed.
tk::WidgetPtr accountField(AccountFieldArgs a);

// The trailing button of a password field: flips between hidden and shown,
// drawn selected while the password shows.
tk::WidgetPtr passwordToggle(bool shown, QString tooltip, tk::VoidCallback onToggle);

// An e-mail address or a phone number by the two identifier rules.
bool isAccountId(const QString& text);
// The identifier as sent for signing in: trimmed; a phone number also with
// its Arabic-Indic and Persian digits as Latin digits.
QString signInId(const QString& text);

// The error line of a failed account call: the text of an ApiException's
// code, the offline text for a NetworkException; none for any other failure
// (which the caller passes on).
std::optional<QString> accountErrorLine(const AppLocalizations& l, std::exception_ptr error);
// A password's check in both modes: at least 8 characters as typed (spaces
// count), else `validationPassword`.
tk::Validator<QString> passwordRule(const AppLocalizations& l);
// True for the failures that get an error line (ApiException, NetworkException).
bool isServiceFailure(std::exception_ptr error);

// A scrolling column of at most `maxWidth` (plus `padding`), centred in the
// width it is given and as wide as it can be whatever its content, so a page
// keeps one width in every language. The scroll view spans the page, so its
// bar stands at the window's edge.
tk::WidgetPtr narrowScroll(double maxWidth, tk::Insets padding, tk::WidgetPtr child);

// The product's privacy page and its help and contact page.
QUrl privacyUri();
QUrl supportUri();

}  // namespace mer
