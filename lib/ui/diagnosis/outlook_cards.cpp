/*
 * Turns the outlook kept for the current vehicle into two cards: one filters it down to faults
 * expected soon, the other ranks it against the codes, lamps and symptoms it is given. Both go
 * through the same lookup and collapse to an empty box when there is no vehicle, no outlook or no
 * fault left, so a screen can place them without checking first. They show what is stored and
 * never ask for a refresh. Taps lead on through openOutlookPage.
 */
#include "lib/ui/diagnosis/outlook_cards.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/base/checked_math.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/fault_card.h"
#include "lib/ui/diagnosis/outlook_pages.h"
#include "lib/ui/diagnosis/outlook_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>

namespace mer {

namespace {

// Empty in two cases the callers need not tell apart: no vehicle is current, or the view has no
// outlook for its id.
std::optional<FaultOutlook> keptCarOutlook(DiagnosisFacade& app) {
    const auto car = app.currentVehicle();
    if (!car) return std::nullopt;
    return app.outlookView().of(car->id);
}

// A routine fault is out whatever its level, and so is a fault with a level other than these two.
bool outlookComingSoon(const ExpectedFault& f) { return !f.routine && (f.level == u"likely" || f.level == u"watch"); }

tk::IconData outlookChevron() {
    tk::IconData i = merIcon(glyph::chevron_right);  // chevron_right
    // Mirrors the arrow in right-to-left languages, so it still points the way the page opens.
    i.matchTextDirection = true;
    return i;
}

}  // namespace

std::vector<ExpectedFault> homeCardFaults(const FaultOutlook& outlook) {
    std::vector<ExpectedFault> out;
    // The same fault can come from both known() and soon(), so ids already taken are remembered
    // across the two passes.
    QSet<QString> seen;
    const auto take = [&](const std::vector<ExpectedFault>& faults) {
        for (const ExpectedFault& f : faults) {
            // The limit spans both calls. If known() gives A and soon() gives A and C, the result
            // is A, C; if known() already gives two, the second call returns at its first fault.
            if (out.size() >= 2) return;
            if (!outlookComingSoon(f) || seen.contains(f.id)) continue;
            seen.insert(f.id);
            out.push_back(f);
        }
    };
    take(outlook.known());
    take(outlook.soon());
    return out;
}

// The share is a fraction, so 0.256 becomes 25.6 and then 26.
std::optional<qint64> sharePercent(double share) { return realToWhole(share * 100); }

QString sharePercentText(double share) {
    const std::optional<qint64> percent = sharePercent(share);
    // Number and sign are isolated together, so the "%" does not jump to the other side of the
    // digits in a right-to-left sentence.
    return percent ? ltrIsolate(QString::number(*percent) + u'%') : noValueText();
}

// The floor keeps a sliver of the bar visible for tiny shares: 0.01 is drawn as 0.04 although the
// text beside it still says 1%. Anything above 1 simply fills the bar.
double shareBar(double share) { return std::clamp(share, 0.04, 1.0); }

tk::WidgetPtr OutlookHomeCard::build(tk::BuildContext& context) const {
    DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(context);
    const std::optional<FaultOutlook> outlook = keptCarOutlook(app);
    if (!outlook) return tk::SizedBox::shrink();
    const std::vector<ExpectedFault> faults = homeCardFaults(*outlook);
    if (faults.empty()) return tk::SizedBox::shrink();
    const auto& l = L10nX::l(context);

    std::vector<tk::WidgetPtr> rows{
        CardTitle({.icon = merIcon(glyph::trending_up), .title = l.outTitle(), .trailing = tk::Icon(outlookChevron())})};  // trending_up
    // The row keys are built from fault ids and cannot clash, because homeCardFaults lets each id
    // in once.
    for (const ExpectedFault& f : faults)
        rows.push_back(tk::Row({.spacing = 8,
                                .children = {tk::Expanded({.child = tk::Text(f.name, {.maxLines = 2, .overflow = tk::TextOverflow::ellipsis})}),
                                             StateChip({.text = faultLevelLabel(l, f.level), .colour = faultLevelColour(f.level)})},
                                .key = QStringLiteral("outlook-card-") + f.id}));
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 8,
                                             .children = std::move(rows)}),
                        .onTap = [ref = context.ref()] {
                            // The tap may come after the card has left the tree, so the ref is
                            // tested before it is dereferenced.
                            if (ref) openOutlookPage(*ref, OutlookScreen());
                        },
                        .key = "outlook-card"});
}

tk::WidgetPtr LikelyFaultsCard::build(tk::BuildContext& context) const {
    DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(context);
    const std::optional<FaultOutlook> outlook = keptCarOutlook(app);
    if (!outlook) return tk::SizedBox::shrink();
    QStringList codes;
    // Only the first five characters take part in the ranking: "P0420-00" becomes "P0420", while a
    // shorter code stays as it is. The same cut form is compared with the model's codes further
    // down.
    for (const QString& c : args.codes) codes << (c.size() > 5 ? c.left(5) : c);
    std::vector<RankedFault> ranked = outlook->rank(codes, args.lamps, args.symptoms);
    // Keeps the front of the ranking. Without the size test, resize would pad a shorter list with
    // blank faults.
    if (ranked.size() > 3) ranked.resize(3);
    if (ranked.empty()) return tk::SizedBox::shrink();

    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    // Decides the caption under the title. One cut code found among the model's codes is enough;
    // lamps and symptoms do not count, so a card asked about symptoms alone gets the rules
    // caption.
    const bool fromModel = std::any_of(codes.begin(), codes.end(), [&outlook](const QString& c) {
        return std::any_of(outlook->modelCodes.begin(), outlook->modelCodes.end(), [&c](const auto& w) { return w.first == c; });
    });

    std::vector<tk::WidgetPtr> rows{tk::Text(l.outMostLikely(), {.style = theme.textTheme.titleSmall}),
                                    tk::Text(fromModel ? l.outFromModel() : l.outFromRules(), {.style = theme.textTheme.bodySmall})};
    for (const RankedFault& r : ranked) {
        // The tap handler outlives this build and its local ranking, so it captures a copy of the
        // fault and not a reference into the vector.
        const ExpectedFault fault = r.fault;
        // The bar is kept out of the semantics tree because the percentage text next to it already
        // says the same to a screen reader.
        rows.push_back(tk::InkWell(
            {.onTap = [ref = context.ref(), fault] {
                 if (!ref) return;
                 openOutlookPage(*ref, tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(fault.name)}),
                                                     .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12),
                                                                           .children = {FaultCard({.fault = fault, .key = QStringLiteral("likely-card-") + fault.id})}})}));
             },
             .child = tk::Padding(
                 {.padding = tk::EdgeInsets::symmetric(0, 6),
                  .child = tk::Row({.spacing = 10,
                                    .children = {tk::Expanded({.child = tk::Column(
                                                                   {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                    .mainAxisSize = tk::MainAxisSize::min,
                                                                    .spacing = 4,
                                                                    .children = {tk::Text(fault.name),
                                                                                 tk::Semantics({.excludeSemantics = true,
                                                                                                .child = tk::LinearProgressIndicator(
                                                                                                    tk::ProgressArgs{.value = shareBar(r.share)})})}})}),
                                                 tk::Text(sharePercentText(r.share),
                                                          {.style = theme.textTheme.labelLarge}),
                                                 tk::Icon(outlookChevron(), {.size = 20})}})}),
             .key = QStringLiteral("likely-") + fault.id}));
    }
    tk::WidgetPtr content = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                        .mainAxisSize = tk::MainAxisSize::min,
                                        .spacing = 4,
                                        .children = std::move(rows),
                                        .key = "likely-faults"});
    // Unframed content gets only a gap above it, for use inside a surface that already has its own
    // frame.
    if (args.framed) return SectionCard({.child = content});
    return tk::Padding({.padding = tk::EdgeInsets{.top = 14}, .child = content});
}

}  // namespace mer
