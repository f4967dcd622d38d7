#include "lib/ui/guides/guide_bits.h"

#include "lib/controller/facades/app_facade.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"

#include <QHash>

namespace mer {

char32_t guideIcon(const QString& name) {
    static const QHash<QString, char32_t> glyphs{
        {QStringLiteral("ear"), 0xE70C},           {QStringLiteral("door"), 0xE61C},
        {QStringLiteral("wind"), 0xE5D2},          {QStringLiteral("lightning"), 0xE2DE},
        {QStringLiteral("cloud"), 0xE1AA},         {QStringLiteral("engine"), 0xEA80},
        {QStringLiteral("vibrate"), 0xE4D8},       {QStringLiteral("circleDashed"), 0xE602},
        {QStringLiteral("key"), 0xE2D6},           {QStringLiteral("tire"), 0xEDD2},
        {QStringLiteral("gauge"), 0xE628},         {QStringLiteral("carProfile"), 0xE8CC},
        {QStringLiteral("disc"), 0xE564},          {QStringLiteral("gasPump"), 0xE768},
        {QStringLiteral("steeringWheel"), 0xE9AC}, {QStringLiteral("gear"), 0xE270},
        {QStringLiteral("thermometerHot"), 0xE5CA}, {QStringLiteral("waveform"), 0xE802},
        {QStringLiteral("drop"), 0xE210},          {QStringLiteral("wrench"), 0xE5D4},
        {QStringLiteral("dropHalf"), 0xE566},      {QStringLiteral("lightbulb"), 0xE2DC},
        {QStringLiteral("carBattery"), 0xEE30},    {QStringLiteral("snowflake"), 0xE5AA},
        {QStringLiteral("shieldWarning"), 0xE412}, {QStringLiteral("headlights"), 0xE6FE},
        {QStringLiteral("seatbelt"), 0xEDFE},      {QStringLiteral("power"), 0xE3DA},
        {QStringLiteral("speedometer"), 0xEE74},
    };
    return glyphs.value(name, 0xE4E2);
}

tk::IconData guideGlyph(const QString& name) {
    // The same names drawn from the program's own icon font, by meaning.
    static const QHash<QString, char32_t> ours{
        {QStringLiteral("ear"), 0xE023},           {QStringLiteral("door"), 0xEFFC},
        {QStringLiteral("wind"), 0xEFD8},          {QStringLiteral("lightning"), 0xEA0B},
        {QStringLiteral("cloud"), 0xE2BD},         {QStringLiteral("engine"), 0xEA57},
        {QStringLiteral("vibrate"), 0xE62D},       {QStringLiteral("circleDashed"), 0xE836},
        {QStringLiteral("key"), 0xE73C},           {QStringLiteral("tire"), 0xEBC8},
        {QStringLiteral("gauge"), 0xE9E4},         {QStringLiteral("carProfile"), 0xE531},
        {QStringLiteral("disc"), 0xE019},          {QStringLiteral("gasPump"), 0xE546},
        {QStringLiteral("steeringWheel"), 0xE531}, {QStringLiteral("gear"), 0xE8B8},
        {QStringLiteral("thermometerHot"), 0xE1FF}, {QStringLiteral("waveform"), 0xE1B8},
        {QStringLiteral("drop"), 0xE798},          {QStringLiteral("wrench"), 0xE869},
        {QStringLiteral("dropHalf"), 0xE91C},      {QStringLiteral("lightbulb"), 0xE0F0},
        {QStringLiteral("carBattery"), 0xE1A4},    {QStringLiteral("snowflake"), 0xEB3B},
        {QStringLiteral("shieldWarning"), 0xF014}, {QStringLiteral("headlights"), 0xE25F},
        {QStringLiteral("seatbelt"), 0xE632},      {QStringLiteral("power"), 0xE8AC},
        {QStringLiteral("speedometer"), 0xE9E4},
    };
    return tk::IconData{ours.value(name, 0xE8FD), kMerIconsRegular};
}

tk::Color lightColor(const QString& color) {
    if (color == u"red") return tk::Color(0xFFD92D20);
    if (color == u"amber") return tk::Color(0xFFE8A20C);
    if (color == u"green") return tk::Color(0xFF2E9E5B);
    if (color == u"blue") return tk::Color(0xFF2B7FD9);
    return tk::Color(0xFF5F6272);
}

bool lightFits(const QString& color, const std::optional<QString>& filter) {
    if (!filter) return true;
    if (*filter == u"green") return color == u"green" || color == u"blue";
    return color == *filter;
}

int lightColumns(double width) { return width >= 520 ? 4 : 3; }

double lightTileWidth(double width) {
    const int columns = lightColumns(width);
    return (width - (columns - 1) * 10.0) / columns;
}

std::vector<DashLight> lampMatches(const std::vector<DashLight>& guideLights, const QStringList& ids) {
    std::vector<DashLight> found;
    for (const QString& id : ids)
        for (const DashLight& light : guideLights)
            if (light.id == id) found.push_back(light);
    return found;
}

QString symptomAreaName(const SymptomArea& area, const QString& lang) {
    for (const QString& code : {lang, QStringLiteral("en")}) {
        if (!area.names.is_object()) break;
        const auto it = area.names.find(rt::toUtf8(code));
        if (it != area.names.end() && it->is_string()) return rt::toQString(it->get<std::string>());
    }
    return area.key;
}

std::vector<Symptom> symptomsOfArea(const std::vector<Symptom>& symptoms, const QString& area) {
    std::vector<Symptom> out;
    for (const Symptom& s : symptoms)
        if (s.area == area) out.push_back(s);
    return out;
}

const DiagGuide& heldGuide(tk::BuildContext& context) {
    AppFacade& app = AppScope::of<AppFacade>(context);
    return app.guide();
}

tk::WidgetPtr GuideEmpty::build(tk::BuildContext& context) const {
    const auto& l = L10nX::l(context);
    return tk::Center(tk::Padding({.padding = tk::EdgeInsets::symmetric(24, 0),
                                   .child = EmptyState({.icon = merIcon(0xE7EA), .message = l.guideEmpty(), .key = "guide-empty"})}));
}

tk::WidgetPtr GuideDraftNote::build(tk::BuildContext& context) const {
    if (heldGuide(context).reviewed) return tk::SizedBox::shrink();
    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    const MerLook look = MerLook::of(context);
    return tk::Padding({.padding = tk::Insets{.top = 8},
                        .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                          .spacing = 6,
                                          .children = {tk::Icon(merIcon(0xE34C), {.size = 16, .color = look.muted()}),
                                                       tk::Expanded(tk::Text(l.guideDraftNote(),
                                                                             {.style = theme.textTheme.bodySmall, .key = "guide-draft"}))}})});
}

}  // namespace mer
