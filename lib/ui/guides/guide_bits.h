#pragma once
// Small pieces shared by the warning-light and symptom guides: the glyph of a
// guide icon name, the colour of a light, the colour filter, the grid's
// columns, the match of a lamp reading against the guide, the empty-guide
// placeholder and the caution shown while the guide is not yet reviewed.
#include "lib/core/diagnosis/diag_guide.h"
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

// The icon drawn for a guide icon name: the glyph of our bundled icon font
// that means the same (a question mark for any other name).
tk::IconData guideGlyph(const QString& name);

// The colour of a light's colour word (grey for any other word).
tk::Color lightColor(const QString& color);
// The near-black disc behind a light's symbol, in light and dark looks alike.
inline constexpr std::uint32_t kLightDisc = 0xFF16181F;

// Whether a light of `color` is listed under the filter (none: every light;
// "green" takes blue lights too; "red" and "amber" only their own colour).
bool lightFits(const QString& color, const std::optional<QString>& filter);
// Columns of the light grid for the width the tiles share.
int lightColumns(double width);
// Width of one tile of the grid.
double lightTileWidth(double width);

// The lights of the guide a reading names: for each id, in the reading's
// order, every light with that id in the guide's order; unknown ids dropped.
std::vector<DashLight> lampMatches(const std::vector<DashLight>& guideLights, const QStringList& ids);

// The area's name in the language, else its "en" name, else its key.
QString symptomAreaName(const SymptomArea& area, const QString& lang);
// The symptoms of an area, in the guide's order.
std::vector<Symptom> symptomsOfArea(const std::vector<Symptom>& symptoms, const QString& area);

// The guide the controller holds (the empty guide without features).
const DiagGuide& heldGuide(tk::BuildContext& context);

// The guide has not arrived (or holds nothing for the screen).
class GuideEmpty : public tk::StatelessWidget {
public:
    GuideEmpty() : tk::StatelessWidget(tk::Key("guide-empty-box")) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// One line of caution while a mechanic has not reviewed the guide's texts;
// nothing once the guide is reviewed.
class GuideDraftNote : public tk::StatelessWidget {
public:
    explicit GuideDraftNote(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
