#pragma once
// The workshop settings form and the staff sheet: the body of a settings
// save, the checks before it, how a staff login is sent, and the checks of
// a staff save. Neither write waits in the desk's queue: a password must
// never be kept on this computer for later.
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QString>
#include <optional>

namespace mer {

// Trimmed; Arabic-Indic and Persian digits made Latin, "٫" as ".", then
// every ",", "٬" and white space removed.
QString officeDigits(const QString& text);

// The login as sent: none when empty after trimming; an e-mail address (it
// holds "@") as trimmed; anything else (a phone) through officeDigits.
std::optional<QString> latinDigitsLogin(const QString& text);

struct SetupForm {
    QString name, city, address, phone, rate, warranty, footer;
    bool listed = false, shareHistory = false, showName = false;
    bool logoOff = false;  // the save removes the logo
};

// The body of PUT /shop/settings, keys in the server's order.
rt::Json setupBody(const SetupForm& form);

enum class SetupGap { none, name, rate };
// An empty name, then a dollar rate outside 100..10000 (unreadable: 0).
SetupGap setupGap(JsonView body);

enum class StaffGap { none, name, password };
// A new member needs a name; a password, when given, at least 8 characters
// as typed; a new member with a login needs a password.
StaffGap staffGap(bool isNew, const QString& name, const QString& login, const QString& password);

}  // namespace mer
