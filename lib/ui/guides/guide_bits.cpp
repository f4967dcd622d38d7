/*
 * Holds the lookups, filters and small widgets that the guide screens share. The free functions
 * keep no state apart from one constant icon table, and they return copies of the lights and
 * symptoms they pick, in a stable order. Words without a match fall back to a neutral icon, colour
 * or key instead of failing, so guide data with new names still draws. The caution note reads the
 * guide through heldGuide, which takes it from the facade in the widget scope.
 */
#include "lib/ui/guides/guide_bits.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/base/json_read.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"

#include <QHash>

namespace mer {

// The table is built on the first call and kept for the rest of the program. Several names may
// share one glyph: "gauge" and "speedometer" both draw the speed dial, "carProfile" and
// "steeringWheel" both the car.
tk::IconData guideGlyph(const QString& name) {
    // The same names drawn from the program's own icon font, by meaning.
    static const QHash<QString, char32_t> ours{
        {QStringLiteral("ear"), glyph::hearing},           {QStringLiteral("door"), glyph::door_back},
        {QStringLiteral("wind"), glyph::air},          {QStringLiteral("lightning"), glyph::bolt},
        {QStringLiteral("cloud"), glyph::cloud},         {QStringLiteral("engine"), glyph::dinner_dining},
        {QStringLiteral("vibrate"), glyph::vibration},       {QStringLiteral("circleDashed"), glyph::radio_button_unchecked},
        {QStringLiteral("key"), glyph::key},           {QStringLiteral("tire"), glyph::tire_repair},
        {QStringLiteral("gauge"), glyph::speed},         {QStringLiteral("carProfile"), glyph::directions_car},
        {QStringLiteral("disc"), glyph::album},          {QStringLiteral("gasPump"), glyph::local_gas_station},
        {QStringLiteral("steeringWheel"), glyph::directions_car}, {QStringLiteral("gear"), glyph::settings},
        {QStringLiteral("thermometerHot"), glyph::device_thermostat}, {QStringLiteral("waveform"), glyph::graphic_eq},
        {QStringLiteral("drop"), glyph::water_drop},          {QStringLiteral("wrench"), glyph::build},
        {QStringLiteral("dropHalf"), glyph::opacity},      {QStringLiteral("lightbulb"), glyph::lightbulb},
        {QStringLiteral("carBattery"), glyph::battery_full},    {QStringLiteral("snowflake"), glyph::ac_unit},
        {QStringLiteral("shieldWarning"), glyph::gpp_maybe}, {QStringLiteral("headlights"), glyph::highlight},
        {QStringLiteral("seatbelt"), glyph::airline_seat_individual_suite},      {QStringLiteral("power"), glyph::power_settings_new},
        {QStringLiteral("speedometer"), glyph::speed},
    };
    // The code points are looked up in this one font, so glyph and font must be changed together.
    return tk::IconData{ours.value(name, glyph::help_outline), kMerIconsRegular};
}

// Opaque ARGB values. The comparison is exact and case-sensitive: "Red" falls through to grey.
tk::Color lightColor(const QString& color) {
    if (color == u"red") return tk::Color(0xFFD92D20);
    if (color == u"amber") return tk::Color(0xFFE8A20C);
    if (color == u"green") return tk::Color(0xFF2E9E5B);
    if (color == u"blue") return tk::Color(0xFF2B7FD9);
    return tk::Color(0xFF5F6272);
}

// Only the "green" filter spans two colours: a blue light passes it, while a green light does not
// pass "blue".
bool lightFits(const QString& color, const std::optional<QString>& filter) {
    if (!filter) return true;
    if (*filter == u"green") return color == u"green" || color == u"blue";
    return color == *filter;
}

// The limit belongs to the wider grid: 520 gives 4 columns, 519.9 gives 3.
int lightColumns(double width) { return width >= 520 ? 4 : 3; }

// Takes the gaps between columns off first, then shares the rest. Width 520 gives (520 - 30) / 4 =
// 122.5, and width 320 gives (320 - 20) / 3 = 100. The grid must use the same gap of 10, or its
// rows no longer fill the width exactly.
double lightTileWidth(double width) {
    const int columns = lightColumns(width);
    return (width - (columns - 1) * 10.0) / columns;
}

// An id given twice yields its lights twice, since nothing removes duplicates. Ids {"b", "x", "a"}
// with a guide holding a and b give b, then a.
std::vector<DashLight> lampMatches(const std::vector<DashLight>& guideLights, const QStringList& ids) {
    std::vector<DashLight> found;
    for (const QString& id : ids)
        for (const DashLight& light : guideLights)
            if (light.id == id) found.push_back(light);
    return found;
}

// Tries the asked language, then English; for "en" the same lookup simply runs twice.
QString symptomAreaName(const SymptomArea& area, const QString& lang) {
    for (const QString& code : {lang, QStringLiteral("en")}) {
        // Names that are not a JSON object hold no translations at all, so the loop ends at once
        // and the key is used.
        if (!area.names.is_object()) break;
        if (auto name = jText(area.names, rt::toUtf8(code))) return *name;
    }
    return area.key;
}

std::vector<Symptom> symptomsOfArea(const std::vector<Symptom>& symptoms, const QString& area) {
    std::vector<Symptom> out;
    for (const Symptom& s : symptoms)
        if (s.area == area) out.push_back(s);
    return out;
}

// Hands on a reference to the facade's guide, so callers read it during the build and do not keep
// it.
const DiagGuide& heldGuide(tk::BuildContext& context) {
    DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(context);
    return app.guide();
}

tk::WidgetPtr GuideEmpty::build(tk::BuildContext& context) const {
    const auto& l = L10nX::l(context);
    return tk::Center(tk::Padding({.padding = tk::EdgeInsets::symmetric(24, 0),
                                   .child = EmptyState({.icon = merIcon(glyph::cloud_off), .message = l.guideEmpty(), .key = "guide-empty"})}));
}

tk::WidgetPtr GuideDraftNote::build(tk::BuildContext& context) const {
    // The shrunken box takes up no room, so a screen can place this note unconditionally.
    if (heldGuide(context).reviewed) return tk::SizedBox::shrink();
    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    const MerLook look = MerLook::of(context);
    return tk::Padding({.padding = tk::Insets{.top = 8},
                        .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                          .spacing = 6,
                                          .children = {tk::Icon(merIcon(glyph::edit), {.size = 16, .color = look.muted()}),
                                                       tk::Expanded(tk::Text(l.guideDraftNote(),
                                                                             {.style = theme.textTheme.bodySmall, .key = "guide-draft"}))}})});
}

}  // namespace mer
