/*
 * Cleans up what was typed in the settings form and the staff sheet, builds the settings body and
 * reports what still blocks a save. The order for settings is setupBody first, then setupGap on
 * its result, because the check reads the finished JSON and not the form. Numbers pass through
 * officeDigits before they are read, so local digits and grouping marks are accepted.
 */
#include "lib/core/desk/office_setup.h"

#include "lib/core/base/json_view.h"
#include "lib/core/base/typed_number.h"
#include "lib/core/workshop/lenient.h"

namespace mer {
namespace office_setup_rules {

std::optional<QString> setupText(const QString& t) {
    const QString s = t.trimmed();
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

rt::Json setupJson(const std::optional<QString>& t) { return t ? rt::fromQString(*t) : rt::Json(); }

}  // namespace office_setup_rules

// The Arabic decimal mark becomes a point before the grouping marks are dropped, so "1,310٫5" ends
// as "1310.5". A comma is always grouping here: "12,5" becomes "125".
QString officeDigits(const QString& text) {
    QString t = latinDigits(text.trimmed());
    t.replace(QChar(0x066B), u'.');
    QString out;
    for (QChar c : t)
        if (c != u',' && c != QChar(0x066C) && !c.isSpace()) out += c;
    return out;
}

std::optional<QString> latinDigitsLogin(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // An address skips officeDigits, which would strip commas and change digits inside it.
    if (t.contains(u'@')) return t;
    return officeDigits(t);
}

rt::Json setupBody(const SetupForm& f) {
    // Read as their number fields read them: a sign, an exponent or a letter
    // makes no number.
    const double rate = readTypedAmount(officeDigits(f.rate)).value_or(0);
    const qint64 warranty = readTypedWhole(officeDigits(f.warranty)).value_or(0);
    rt::Json body = rt::Json::object();
    body["name"] = rt::fromQString(f.name.trimmed());
    body["city"] = office_setup_rules::setupJson(office_setup_rules::setupText(f.city));
    body["address"] = office_setup_rules::setupJson(office_setup_rules::setupText(f.address));
    body["phone"] = office_setup_rules::setupJson(office_setup_rules::setupText(f.phone));
    body["usd_rate"] = rate;
    body["warranty_days"] = warranty;
    body["footer"] = office_setup_rules::setupJson(office_setup_rules::setupText(f.footer));
    body["listed"] = f.listed;
    body["share_history"] = f.shareHistory;
    body["show_name"] = f.showName;
    // The key appears only for a removal, so other saves do not mention the logo.
    if (f.logoOff) body["logo_off"] = true;
    return body;
}

SetupGap setupGap(JsonView body) {
    if (!body["name"].nonEmpty()) return SetupGap::name;
    const double r = body["usd_rate"].real().value_or(0);
    // Both ends are allowed, and the negated form also catches NaN.
    if (!(r >= 100 && r <= 10000)) return SetupGap::rate;
    return SetupGap::none;
}

StaffGap staffGap(bool isNew, const QString& name, const QString& login, const QString& password) {
    if (isNew && name.trimmed().isEmpty()) return StaffGap::name;
    // An empty password passes this test, so an existing member can be saved without setting a new
    // one. Spaces count towards the 8, as nothing is trimmed.
    if (!password.isEmpty() && password.size() < 8) return StaffGap::password;
    // Catches what the test above lets through: a new member with a login but an empty password.
    if (isNew && !login.trimmed().isEmpty() && password.size() < 8) return StaffGap::password;
    return StaffGap::none;
}

}  // namespace mer
