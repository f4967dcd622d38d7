/*
 * Turns a car paper's kind and its days left into a glyph, a sentence and a pair of colours, and
 * builds the chip, the banner and a few form pieces shared by the paper screens. The chip and the
 * banner each take one local day from the facade's clock and use it for both wording and colour,
 * so the two cannot disagree around midnight. The banner needs a current car, its loaded documents
 * and an urgent paper, in that order, and shrinks to an empty box when one is missing. Nothing
 * here keeps state: the chosen chip belongs to the caller, who gets taps through a callback and
 * rebuilds with the new value.
 */
#include "lib/ui/papers/paper_pieces.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/service/calls/market_api.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "runtime/clock.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/pickers.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QDate>

#include <cmath>

namespace mer {
namespace paper_pieces_detail {

// `top` at `opacity` laid over `below`.
tk::Color over(tk::Color top, double opacity, tk::Color below) {
    // Each channel is weighted and rounded to the nearest integer: 179 at 0.12 over 255 gives
    // 21.48 + 224.4 = 245.88, so 246. The alpha of both inputs is ignored and the result is fully
    // opaque.
    const auto mix = [opacity](int a, int b) { return int(std::lround(a * opacity + b * (1 - opacity))); };
    return tk::Color(0xFF000000u | (std::uint32_t(mix(top.red(), below.red())) << 16) |
                     (std::uint32_t(mix(top.green(), below.green())) << 8) | std::uint32_t(mix(top.blue(), below.blue())));
}

}  // namespace paper_pieces_detail

// The kind is matched exactly, case included. An unknown key gets the same page glyph as a
// registration, so a new kind still draws before it has a line of its own.
char32_t documentKindIcon(const QString& kind) {
    if (kind == u"registration") return glyph::description;
    if (kind == u"insurance") return glyph::security;
    if (kind == u"driving_license") return glyph::credit_card;  // a licence card
    if (kind == u"inspection") return glyph::fact_check;
    if (kind == u"ownership") return glyph::person;  // the owner
    return glyph::description;                        // any other paper: a page of text
}

tk::IconData documentKindGlyph(const QString& kind) { return merIcon(documentKindIcon(kind)); }

// The missing date has to be tested first, since the later branches read the number. A negative
// count is turned round for the wording: -3 is told as expired 3 days ago.
QString documentStatusText(const AppLocalizations& l, const CarDocument& paper, rt::LocalDate day) {
    const std::optional<qint64> n = paper.daysLeft(day);
    if (!n) return l.docNoExpiry();
    if (*n == 0) return l.docExpiresToday();
    if (*n > 0) return l.docDaysLeft(*n);
    return l.docExpiredDays(-*n);
}

// The alarm colours are fixed pairs for each look, while valid and undated papers leave the switch
// and take the theme's colours below.
std::pair<tk::Color, tk::Color> documentStateColors(DocState state, bool dark, const tk::ColorScheme& scheme) {
    switch (state) {
        case DocState::expired:
            return dark ? std::pair{tk::Color(0xFFFF8A80), tk::Color(0xFF330A07)} : std::pair{tk::Color(0xFFB3261E), tk::colors::white};
        case DocState::dueSoon:
            return dark ? std::pair{tk::Color(0xFFFFC857), tk::Color(0xFF2B1E00)} : std::pair{tk::Color(0xFF8A5A00), tk::colors::white};
        case DocState::valid:
        case DocState::noExpiry:
            break;
    }
    // A fully transparent container colour counts as one the theme has not set. Fill and ink test
    // the same field, so they come from the same pair and the text keeps its intended contrast.
    const tk::Color fill = scheme.secondaryContainer.alpha() ? scheme.secondaryContainer : scheme.secondary;
    const tk::Color ink = scheme.secondaryContainer.alpha() ? scheme.onSecondaryContainer : scheme.onSecondary;
    return {fill, ink};
}

tk::WidgetPtr DocStatusChip::build(tk::BuildContext& context) const {
    const auto& theme = tk::Theme::of(context);
    const rt::LocalDate today = rt::localDate(AppScope::of<GarageFacade>(context).clock().now());
    // State and text are both worked out for the same `today`; reading the clock again for the
    // text could put yesterday's colour under today's words.
    const auto [fill, ink] = documentStateColors(paper.state(today), theme.isDark(), theme.colorScheme);
    tk::TextStyle style = theme.textTheme.labelMedium;
    style.fontWeight = 600;
    style.color = ink;
    return tk::Container({.padding = tk::EdgeInsets::symmetric(10, 4),
                          .decoration = tk::BoxDecoration{.color = fill, .borderRadius = tk::BorderRadius::circular(20)},
                          .child = tk::Text(documentStatusText(L10nX::l(context), paper, today),
                                            {.style = style, .key = QStringLiteral("doc-chip-") + paper.id})});
}

tk::WidgetPtr DocumentBanner::build(tk::BuildContext& context) const {
    LogFacade& app = AppScope::of<LogFacade>(context);
    const rt::LocalDate today = rt::localDate(app.clock().now());
    const std::optional<Vehicle> car = app.currentVehicle();
    // Without a car there is no id to look papers up by.
    if (!car) return tk::SizedBox({});
    // Until the documents are loaded the banner stays empty, so a list that has not arrived yet is
    // not taken for a car without urgent papers.
    if (!app.carLogLoaded(car->id, {CarLogPart::documents})) return tk::SizedBox({});
    // The store's own list, not a copy.
    const std::optional<CarDocument> urgent = mostUrgentDocument(app.ownerLog().documentsView().live(car->id), today);
    if (!urgent) return tk::SizedBox({});
    const auto& theme = tk::Theme::of(context);
    const auto& l = L10nX::l(context);
    // Just the fill of the pair is used here. It serves as ink, icon and border colour, and
    // thinned to 12 percent over the surface it becomes the background, which keeps the text
    // readable on its own tint.
    const tk::Color c = documentStateColors(urgent->state(today), theme.isDark(), theme.colorScheme).first;
    tk::TextStyle style = theme.textTheme.titleSmall;
    style.color = c;
    // The tap can come long after this build, so the closure holds a reference that can be tested
    // and not the context itself.
    const tk::ContextRef ref = context.ref();
    return tk::Padding(
        {.padding = tk::EdgeInsets{.bottom = 10},
         .child = tk::GestureDetector(
             {.onTap = [ref] {
                  // The reference tests false once the banner has left the tree, and the tap then
                  // does nothing.
                  if (ref) openRoute(*ref, DocumentsPage{});
              },
              .child = tk::Container(
                  {.padding = tk::EdgeInsets::symmetric(16, 10),
                   .decoration = tk::BoxDecoration{.color = paper_pieces_detail::over(c, 0.12, theme.colorScheme.surface),
                                                   .border = tk::BorderSide{.color = c.withOpacity(0.7)},
                                                   .borderRadius = tk::BorderRadius::circular(28)},
                   .child = tk::Row({.spacing = 10,
                                     .children = {tk::Icon(documentKindGlyph(urgent->kind), {.size = 20, .color = c}),
                                                  tk::Expanded(tk::Text(l.docBannerSoon(documentName(l, *urgent),
                                                                                        documentStatusText(l, *urgent, today)),
                                                                        {.style = style})),
                                                  tk::Icon(tk::IconData{.codePoint = glyph::chevron_right,
                                                                        .fontFamily = kMerIconsRegular,
                                                                        .matchTextDirection = true},
                                                           {.size = 20, .color = c})}})}),
              .key = QStringLiteral("doc-banner")})});
}

// The list has one child, a column holding the items, because the column is what stretches them
// and puts `spacing` between them. Items and actions are moved in, so the caller's vectors are
// used up.
tk::WidgetPtr paperPage(const QString& title, std::vector<tk::WidgetPtr> items, double spacing, std::vector<tk::WidgetPtr> actions) {
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title), .actions = std::move(actions)}),
                         .body = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 32},
                                               .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                        .mainAxisSize = tk::MainAxisSize::min,
                                                                        .spacing = spacing,
                                                                        .children = std::move(items)})}})});
}

tk::DatePickerArgs pastDayPicker(rt::LocalDate start, rt::LocalDate today) {
    // For a `today` of 10 June 2025 the range runs from 1 January 2010 to 10 June 2025, so a day
    // in the future cannot be chosen.
    return {.initialDate = QDate(start.year, start.month, start.day),
            .firstDate = QDate(today.year - 15, 1, 1),
            .lastDate = QDate(today.year, today.month, today.day)};
}

tk::WidgetPtr currencyChips(const QString& current, std::function<void(const QString&)> pick, const QString& keyPrefix) {
    QStringList currencies{QStringLiteral("IQD"), QStringLiteral("USD")};
    // A sum already kept in another currency must still show its chip as selected: for EUR the row
    // reads IQD, USD, EUR, for USD it stays at two.
    if (!currencies.contains(current)) currencies << current;
    std::vector<tk::WidgetPtr> chips;
    for (const QString& c : currencies)
        chips.push_back(tk::ChoiceChip({.label = c, .selected = current == c, .onSelected = [pick, c](bool) { pick(c); }, .key = keyPrefix + c}));
    return tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)});
}

// An absent quality compares unequal to each of the words, so it falls through to none without a
// test of its own.
std::optional<QString> partQualityLabel(const AppLocalizations& l, const std::optional<QString>& quality) {
    if (quality == u"genuine") return l.partGenuine();
    if (quality == u"aftermarket") return l.partAftermarket();
    if (quality == u"used") return l.partUsed();
    return std::nullopt;
}

tk::WidgetPtr qualityChips(const AppLocalizations& l, const std::optional<QString>& current,
                           std::function<void(std::optional<QString>)> pick, const QString& keyPrefix) {
    std::vector<tk::WidgetPtr> chips;
    // The label is dereferenced unchecked below. That holds because these three keys are the ones
    // partQualityLabel answers; a key added here needs its word there first.
    for (const char* k : {"genuine", "aftermarket", "used"}) {
        const QString key = QString::fromLatin1(k);
        chips.push_back(tk::FilterChip({.label = *partQualityLabel(l, key),
                                        .selected = current == key,
                                        .onSelected = [pick, key, current](bool on) {
                                            // Switching a chip off clears the quality just when
                                            // that chip was the chosen one at build time.
                                            // Switching another one on replaces the value in a
                                            // single call, with no clearing in between.
                                            if (on) pick(key);
                                            else if (current == key) pick(std::nullopt);
                                        },
                                        .showCheckmark = false,
                                        .key = keyPrefix + key}));
    }
    return tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)});
}

// The lookup may come back null, so callers have to test the result before use, as the part sheet
// does when it saves or deletes.
LogFacade* paperLog(tk::BuildContext& context) { return AppScope::maybeRead<LogFacade>(context); }

}  // namespace mer
