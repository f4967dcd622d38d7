/*
 * Lays out one month's summary of a car as a single column inside a shaped and patterned box.
 * Build fills the column from the top down: title, each currency's total with its change and
 * categories, the facts, what lies ahead, and notes on what the sums leave out. Sections without
 * data add neither rows nor spacing, except the total, which then shows a no-value text. The
 * figures arrive ready in args.summary; the code here words and rounds them and cuts long lists,
 * but adds nothing up.
 */
#include "lib/ui/owner/summary_card.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_roles.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/owner/forms/expense_labels.h"
#include "lib/ui/papers/paper_pieces.h"

#include <cmath>

namespace mer {
namespace owner_summary_card {

using Rows = std::vector<tk::WidgetPtr>;

// Lists are cut to their first entries and nothing here sorts them, so the order in the summary
// decides which ones are seen.
constexpr std::size_t kShownCategories = 3;
// Applied to documents and reminders separately, so up to six lines can stand under the heading.
constexpr std::size_t kShownAhead = 3;

// "#,##0.##" in Latin digits with the code when there is one, isolated.
QString amountText(std::optional<double> amount, const QString& currency) {
    return fmtMoney(amount, currency.isEmpty() ? std::nullopt : std::optional<QString>(currency));
}

// The sign picks the sentence and the amount is written without it: a change of -25 gives the
// "less" text with 25. No change value gives no text, and the caller then leaves the line out,
// while exactly zero has a sentence of its own.
std::optional<QString> changeText(const AppLocalizations& l, std::optional<double> change, const QString& currency) {
    if (!change) return std::nullopt;
    if (*change == 0) return l.sumSameAsLast();
    const QString amount = amountText(std::abs(*change), currency);
    return *change > 0 ? l.sumMoreThanLast(amount) : l.sumLessThanLast(amount);
}

// Groups the arguments of fact so that callers can name them and leave out the note.
struct FactArgs {
    char32_t glyph;
    QString label, value;
    std::optional<QString> note;
    tk::Key key;
};

// One figure: the icon, then its label, value and note.
tk::WidgetPtr fact(tk::BuildContext& ctx, FactArgs a) {
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);
    const tk::TextStyle muted = text.bodySmall.merge({.color = look.muted()});
    Rows col{tk::Text(a.label, {.style = muted}), tk::Text(a.value, {.style = text.titleMedium.merge({.color = look.title()})})};
    // Without a note the column ends at the value, with no empty line held open.
    if (a.note) col.push_back(tk::Text(*a.note, {.style = muted}));
    return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                    .spacing = 12,
                    .children = {tk::Icon(merIcon(a.glyph), {.size = 22, .color = look.muted()}),
                                 tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                          .mainAxisSize = tk::MainAxisSize::min,
                                                          .children = std::move(col)}))},
                    .key = std::move(a.key)});
}

}  // namespace owner_summary_card

tk::WidgetPtr SummaryCard::build(tk::BuildContext& ctx) const {
    using namespace owner_summary_card;
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);
    const MerStyle style = MerStyle::of(ctx);
    const MonthlySummary& s = args.summary;
    // Taken once, so that every paper on the card is counted from the same day. Reminders do not
    // use it: they carry their state with them.
    const rt::LocalDate today = args.today.value_or(rt::localDate(ctx.clock().now()));
    const tk::TextStyle muted = text.bodySmall.merge({.color = look.muted()});

    Rows col{tk::Text(args.title, {.style = text.titleLarge.merge({.fontWeight = 600, .color = look.title()}),
                                   .maxLines = 1,
                                   .overflow = tk::TextOverflow::ellipsis,
                                   .softWrap = false,
                                   .key = "sum-car"}),
             tk::Text(args.subtitle, {.style = text.bodyMedium.merge({.color = look.muted()})}),
             tk::SizedBox({.height = 6}),
             tk::Text(l.sumSpent(), {.style = muted})};
    const tk::TextStyle totalStyle = text.displaySmall.merge({.fontWeight = 600, .color = look.title(), .height = 1.15});
    // Keeps the heading above from standing alone when the month has no spending in any currency.
    if (s.report.currencies.empty()) col.push_back(tk::Text(noValueText(), {.style = text.displaySmall.merge({.color = look.title()}), .key = "sum-total-none"}));
    // Currencies are shown side by side and never converted or added together. The change is
    // looked up by the same currency, and the currency in the keys tells the blocks apart.
    for (const CurrencyReport& c : s.report.currencies) {
        col.push_back(tk::Text(amountText(c.total.toDouble(), c.currency), {.style = totalStyle, .key = "sum-total-" + c.currency}));
        if (const std::optional<QString> change = changeText(l, s.changeFor(c.currency), c.currency))
            col.push_back(tk::Text(*change, {.style = muted, .key = "sum-change-" + c.currency}));
        if (!c.categories.empty()) {
            // Each part is a category's label, a space and its amount in this block's currency.
            // Five categories give three parts joined by two separators.
            QStringList parts;
            for (std::size_t i = 0; i < c.categories.size() && i < kShownCategories; ++i)
                parts << expenseCategoryLabel(l, c.categories[i].first) + u' ' + amountText(c.categories[i].second.toDouble(), c.currency);
            col.push_back(tk::Text(parts.join(QStringLiteral(" · ")), {.style = muted, .key = "sum-categories-" + c.currency}));
        }
    }

    // Collected apart from the main column, so that the gap above them is added only when there is
    // at least one fact.
    Rows facts;
    if (s.report.distanceKm)
        facts.push_back(fact(ctx, {.glyph = glyph::route, .label = l.sumDistance(), .value = l.unitKm(fmtNumber(ctx, *s.report.distanceKm)), .key = "sum-distance"}));
    if (s.fuelFills > 0) {
        const QString fills = l.sumFills(s.fuelFills);
        // Fills may come without liters. Then only the number of fills is written, not a
        // misleading zero in front of it.
        const QString value = s.fuelLiters > 0 ? l.sumLiters(fmtPlain(s.fuelLiters)) + QStringLiteral(" · ") + fills : fills;
        std::optional<QString> note;
        // Keeps one decimal: 7.46 is scaled to 74.6, rounded to 75 and divided back to 7.5.
        // Without fuelStats the fact has no note.
        if (s.fuelStats) note = l.fuelValue(fmtPlain(std::round(s.fuelStats->per100 * 10) / 10));
        facts.push_back(fact(ctx, {.glyph = glyph::local_gas_station, .label = l.sumFuel(), .value = value, .note = note, .key = "sum-fuel"}));
    }
    if (s.visits > 0)
        facts.push_back(fact(ctx, {.glyph = glyph::build, .label = l.expCatMaintenance(), .value = l.sumVisits(s.visits), .key = "sum-visits"}));
    if (!facts.empty()) {
        col.push_back(tk::SizedBox({.height = 6}));
        for (auto& f : facts) col.push_back(std::move(f));
    }

    // One of the two lists is enough for the gap and the heading; documents are written before
    // reminders.
    if (!s.documents.empty() || !s.reminders.empty()) {
        col.push_back(tk::SizedBox({.height = 6}));
        col.push_back(tk::Text(l.sumAhead(), {.style = text.titleSmall.merge({.color = look.title()}), .key = "sum-ahead"}));
        const tk::TextStyle line = text.bodyMedium.merge({.color = look.title()});
        for (std::size_t i = 0; i < s.documents.size() && i < kShownAhead; ++i) {
            const CarDocument& d = s.documents[i];
            // A title that is present but empty counts as missing, so the line does not begin with
            // a bare colon.
            const QString name = d.title && !d.title->isEmpty() ? *d.title : documentKindLabel(l, d.kind);
            col.push_back(tk::Text(name + l.labelColon() + documentStatusText(l, d, today), {.style = line, .key = "sum-doc-" + d.id}));
        }
        for (std::size_t i = 0; i < s.reminders.size() && i < kShownAhead; ++i) {
            const Reminder& r = s.reminders[i];
            col.push_back(tk::Text(r.title + l.labelColon() + reminderStateLabel(l, r.state), {.style = line, .key = "sum-reminder-" + r.id}));
        }
    }
    // The outer test adds the gap once, whichever of the two notes follows.
    if (s.report.unpriced > 0 || s.simulated > 0) {
        col.push_back(tk::SizedBox({.height = 4}));
        if (s.report.unpriced > 0) col.push_back(tk::Text(l.sumUnpriced(s.report.unpriced), {.style = muted, .key = "sum-unpriced"}));
        // The count only decides whether this note appears; unlike the unpriced one, its text does
        // not give the number.
        if (s.simulated > 0) col.push_back(tk::Text(l.sumSimulated(), {.style = muted, .key = "sum-simulated"}));
    }
    col.push_back(tk::SizedBox({.height = 6}));
    col.push_back(tk::Text(l.sumByMervane(), {.style = text.labelMedium.merge({.color = look.muted()})}));

    const bool dark = look.dark();
    const tk::Color ground = look.ground();
    // Mixes the vivid colour into the ground: 0 would be the ground itself and 1 the full vivid
    // colour, so 0.55 lies a little past the middle.
    const auto over = [&](double alpha) { return tk::lerpColor(ground, look.vivid(), alpha); };
    // The glow is strongest at the top centre and fades outwards. Each colour belongs to the stop
    // at the same place in the last list, so both lists need the same length. The dark look mixes
    // in slightly more vivid colour at each stop.
    const tk::Gradient glow = tk::Gradient::radial(tk::Alignment::topCenter(), 1.5,
                                                   dark ? std::vector<tk::Color>{over(0.55), over(0.16), over(0.06)}
                                                        : std::vector<tk::Color>{over(0.42), over(0.14), over(0.05)},
                                                   {0, 0.5, 1});
    // Clipping cuts the painted pattern to the card's outline; without it the pattern could run
    // past the shaped corners.
    return tk::ShapedBox({.shape = style.box(30, tk::BorderSide{atAlpha(look.accent(), 0.28), 1}),
                          .color = ground,
                          .gradient = glow,
                          .clip = true,
                          .child = tk::CustomPaint({.painter = std::make_shared<PatternPainter>(style.pattern, atAlpha(look.title(), 0.08), 1.0, 0.0),
                                                    .child = tk::Padding({.padding = tk::EdgeInsets::all(22),
                                                                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                               .mainAxisSize = tk::MainAxisSize::min,
                                                                                               .spacing = 4,
                                                                                               .children = std::move(col)})})})});
}

}  // namespace mer
