/*
 * Lays out the findings of a scan comparison as one card, a row with icon and sentence for each
 * insight. The kind string of an insight steers both halves of its row: lookOf() picks icon and
 * colour, insightLine() the text. In both, a kind that is not named is taken for the consumption
 * insight, so a new kind has to be added in both places.
 */
#include "lib/ui/diagnosis/insights_card.h"

#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/obd/obd_report.h"
#include "toolkit/controls.h"

#include <algorithm>

namespace mer {
namespace {

constexpr tk::Color kCaution = tk::Color(0xFFB7791F);
constexpr tk::Color kWarning = tk::Color(0xFFC2410C);
constexpr tk::Color kGood = tk::Color(0xFF2E9E5B);

struct InsightLook {
    char32_t icon;
    std::optional<tk::Color> colour;  // none: the default icon colour
};

// A kind without a branch ends at the fuel pump icon. "gone" alone leaves the colour unset and so
// takes the default one.
InsightLook lookOf(const QString& kind) {
    if (kind == u"pending_confirmed") return {glyph::warning, kCaution};
    if (kind == u"returned") return {glyph::history, kWarning};
    if (kind == u"repair_held") return {glyph::check_circle, kGood};
    if (kind == u"new_code") return {glyph::new_releases, kCaution};
    if (kind == u"gone") return {glyph::check, std::nullopt};
    if (kind == u"voltage_falling" || kind == u"crank_weak" || kind == u"charge_low" || kind == u"charge_high")
        return {glyph::battery_full, kCaution};
    if (kind == u"ran_hot") return {glyph::device_thermostat, kWarning};
    return {glyph::local_gas_station, kCaution};
}

}  // namespace

QString insightLine(const AppLocalizations& l, const ScanInsight& insight, const QSet<QString>& codes) {
    QString text = insightText(l, insight);
    const QString& kind = insight.kind;
    // Lists the same kinds as lookOf(). What is left counts as consumption, the one case where a
    // mixture code in the newest scan adds a second sentence. With no codes any_of is false and
    // the text stays as it is.
    const bool known = kind == u"pending_confirmed" || kind == u"returned" || kind == u"repair_held" ||
                       kind == u"new_code" || kind == u"gone" || kind == u"voltage_falling" || kind == u"crank_weak" ||
                       kind == u"charge_low" || kind == u"charge_high" || kind == u"ran_hot";
    if (!known && std::any_of(codes.begin(), codes.end(), [](const QString& c) { return isMixtureCode(c); }))
        text += QLatin1Char(' ') + l.insightConsumptionCode();
    return text;
}

tk::WidgetPtr InsightsCard::build(tk::BuildContext& context) const {
    const AppLocalizations& l = L10nX::l(context);
    const auto& text = tk::Theme::of(context).textTheme;
    std::vector<tk::WidgetPtr> column{CardTitle({.icon = merIcon(glyph::compare_arrows), .title = l.insightsTitle()})};
    // One simulated insight is enough to mark the whole card; the badge stands once above the
    // rows, not beside the insight it stems from.
    const bool simulated =
        std::any_of(args.insights.begin(), args.insights.end(), [](const ScanInsight& i) { return i.simulated; });
    if (simulated) column.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
    // Rows keep the order in which the insights were passed in. With none, the card still shows
    // its title.
    for (const ScanInsight& insight : args.insights) {
        const InsightLook look = lookOf(insight.kind);
        column.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                  .spacing = 10,
                                  .children = {tk::Icon(merIcon(look.icon), {.size = 20, .color = look.colour}),
                                               tk::Expanded(tk::Text(insightLine(l, insight, args.codes),
                                                                     {.style = text.bodyMedium,
                                                                      .key = QStringLiteral("insight-") + insight.toString()}))}}));
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .spacing = 10,
                                             .children = std::move(column)}),
                        .key = QStringLiteral("insights")});
}

}  // namespace mer
