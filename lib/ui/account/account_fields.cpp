/*
 * Supplies the pieces the account pages are built from: form fields, the password toggle, the
 * centred scroll column, the identifier and password rules, and the sorting of failed calls. A
 * field's text lives in the page's controller, and the form state around it mainly carries the
 * error text down to the text field. Failures arrive as an exception_ptr and are told apart by
 * rethrowing them here.
 */
#include "lib/ui/account/account_fields.h"

#include "lib/core/service/api_errors.h"
#include "lib/core/workshop/lenient.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/scroll.h"

#include <algorithm>

namespace mer {

tk::WidgetPtr accountField(AccountFieldArgs a) {
    auto ctl = a.controller;
    auto check = a.validator;
    auto field = a.field;
    return tk::FormField<QString>(
        {.initialValue = ctl->text(),
         .validator = [ctl, check](const QString&) -> std::optional<QString> {
             // A field without a validator passes, since nullopt means there is no error.
             return check ? check(ctl->text()) : std::nullopt;
         },
         .builder = [ctl, field](tk::BuildContext&, tk::FormFieldState<QString>& state) -> tk::WidgetPtr {
             tk::TextFieldArgs f = field;
             f.controller = ctl;
             f.decoration.errorText = state.errorText();
             tk::FormFieldState<QString>* s = &state;
             auto changed = field.onChanged;
             // This replaces the onChanged set by the page, so the page's own callback is kept and
             // called after the form state has heard of the edit.
             f.onChanged = [s, changed](const QString& v) {
                 s->didChange(v);
                 if (changed) changed(v);
             };
             return tk::TextField(std::move(f));
         },
         .key = std::move(a.key)});
}

tk::WidgetPtr passwordToggle(bool shown, QString tooltip, tk::VoidCallback onToggle) {
    return tk::IconButton({.icon = tk::Icon(merIcon(glyph::visibility)),  // an open eye
                           .onPressed = std::move(onToggle),
                           .tooltip = std::move(tooltip),
                           .isSelected = shown,
                           .selectedIcon = tk::Icon(merIcon(glyph::visibility_off))});  // the eye struck through
}

tk::WidgetPtr narrowScroll(double maxWidth, tk::Insets padding, tk::WidgetPtr child) {
    // The scroll view takes the whole page (its bar at the window's edge);
    // the column is centred in it by wider side padding.
    return tk::LayoutBuilder([maxWidth, padding, child](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
        tk::Insets p = padding;
        // With maxWidth 440 and 20 of padding on both sides, a page 1000 wide gives (1000 - 440 -
        // 40) / 2 = 260 extra per side and a column of 440. At 400 wide the result is negative, so
        // max() leaves the plain padding.
        const double side = std::max(0.0, (c.maxWidth - maxWidth - padding.horizontal()) / 2);
        p.left += side;
        p.right += side;
        return tk::SingleChildScrollView({.padding = p, .child = child});
    });
}

tk::Validator<QString> passwordRule(const AppLocalizations& l) {
    return [&l](const QString& v) -> std::optional<QString> {
        // size() counts UTF-16 units, so a character outside the basic plane counts as two.
        if (v.size() < 8) return l.validationPassword();
        return std::nullopt;
    };
}

bool isAccountId(const QString& text) { return isEmail(text) || isPhone(text); }

QString signInId(const QString& text) {
    const QString t = text.trimmed();
    // Only text that is not an e-mail has its digits changed; an address keeps them as typed.
    return isEmail(t) ? t : latinDigits(t);
}

std::optional<QString> accountErrorLine(const AppLocalizations& l, std::exception_ptr error) {
    try {
        // Rethrowing gives access to the type. The pointer must not be null, so callers check for
        // a failure first.
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return errorText(l, e);
    } catch (const NetworkException& e) {
        return errorText(l, e);
    } catch (...) {
        return std::nullopt;
    }
}

bool isServiceFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException&) {
        return true;
    } catch (const NetworkException&) {
        return true;
    } catch (...) {
        return false;
    }
}

namespace {
const QString kSite = QStringLiteral("mervane.app");
// The path must start with a slash, because a QUrl with a host and a relative path is invalid.
QUrl page(const QString& path) {
    QUrl u;
    u.setScheme(QStringLiteral("https"));
    u.setHost(kSite);
    u.setPath(path);
    return u;
}
}  // namespace

QUrl privacyUri() { return page(QStringLiteral("/privacy")); }
QUrl supportUri() { return page(QStringLiteral("/support")); }

}  // namespace mer
