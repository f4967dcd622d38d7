/*
 * Reads the service's control object into an AppControl and supplies the key and version rules it
 * depends on. fromJson maps the "off" entries through featureKey, and isOff maps its argument the
 * same way, so both sides meet on one feature key. A wrongly typed list raises FormatError, while
 * an unusable version or store address is only left empty.
 */
#include "lib/core/records/app_control.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_view.h"

namespace mer {

namespace app_control_impl {

QStringList textItems(JsonView object, std::string_view key) {
    const JsonView v = object[key];
    if (v.isNull()) return {};
    if (!v.isList()) throw FormatError("app." + std::string(key) + " is not a list");
    return v.strList();
}

// None when the outer value is not an object, so a malformed "min" or "store" raises no error,
// unlike the lists.
std::optional<QString> nested(JsonView object, std::string_view outer, std::string_view inner) {
    const JsonView o = object[outer];
    if (!o.isObject()) return std::nullopt;
    return o[inner].nonEmpty();
}

bool isHttps(const std::optional<QString>& s) { return s && s->startsWith(u"https://"); }

}  // namespace app_control_impl

QString featureKey(const QString& key) {
    // Prefix first, then alias: "main-live" becomes "live" and then "obd".
    const QString k = key.startsWith(u"main-") ? key.mid(5) : key;
    static const QHash<QString, QString> kAliases = {
        {QStringLiteral("shift"), QStringLiteral("work")},       {QStringLiteral("shiftreport"), QStringLiteral("work")},
        {QStringLiteral("diagnosis"), QStringLiteral("obd")},    {QStringLiteral("verdict"), QStringLiteral("obd")},
        {QStringLiteral("live"), QStringLiteral("obd")},         {QStringLiteral("battery12"), QStringLiteral("obd")},
        {QStringLiteral("catalyst"), QStringLiteral("obd")},     {QStringLiteral("repairok"), QStringLiteral("repair-ok")},
        {QStringLiteral("quotes"), QStringLiteral("workshops")}, {QStringLiteral("memory"), QStringLiteral("assistant")},
        {QStringLiteral("ask"), QStringLiteral("assistant")},    {QStringLiteral("anycar"), QStringLiteral("faults")},
        {QStringLiteral("outlook"), QStringLiteral("faults")},   {QStringLiteral("store"), QStringLiteral("shop")},
        {QStringLiteral("request"), QStringLiteral("shop")},
    };
    // A single lookup is enough because no alias leads to another alias. Unknown keys come back
    // unchanged.
    return kAliases.value(k, k);
}

bool isVersion(const QString& text) {
    int groups = 0, digits = 0;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= u'0' && c <= u'9') {
            if (++digits > 3) return false;
        } else if (c == u'.') {
            // Refuses a point with no digits before it, as in ".1.2" or "1..2".
            if (digits == 0) return false;
            ++groups;
            digits = 0;
        } else {
            return false;
        }
    }
    // groups counts the points, so the last group is checked through digits: "1.12.0" ends with 2
    // and 1, while "1.2." ends with 0 digits and fails.
    return groups == 2 && digits > 0;
}

AppControl AppControl::fromJson(JsonView value) {
    using namespace app_control_impl;
    AppControl c;
    if (!value.isObject()) return c;
    // Kept as feature keys, so that an alias switched off ("diagnosis")
    // switches off every key of its feature ("main-live").
    for (const QString& key : textItems(value, "off")) c.off.insert(featureKey(key));
    c.order = textItems(value, "order");
    auto version = [](std::optional<QString> s) { return s && isVersion(*s) ? s : std::nullopt; };
    auto store = [](std::optional<QString> s) { return isHttps(s) ? s : std::nullopt; };
    c.minAndroid = version(nested(value, "min", "android"));
    c.minIos = version(nested(value, "min", "ios"));
    c.storeAndroid = store(nested(value, "store", "android"));
    c.storeIos = store(nested(value, "store", "ios"));
    return c;
}

}  // namespace mer
