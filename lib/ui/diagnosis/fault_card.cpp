/*
 * Turns one expected fault into a card that a tap opens and closes. The evidence of the fault is
 * first boiled down to an ordered list of sentences; the closed card shows the first of them and
 * the open card adds the rest below the signs and steps. Whether the card is open lives in its
 * state object, and each tap flips it through setState, which builds the card anew.
 */
#include "lib/ui/diagnosis/fault_card.h"

#include "lib/ui/diagnosis/nearest_for_service.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <cmath>
#include <vector>

namespace mer {

QString faultLevelLabel(const AppLocalizations& l, const QString& level) {
    if (level == u"likely") return l.outLikely();
    if (level == u"watch") return l.outWatch();
    if (level == u"possible") return l.outPossible();
    return l.outRare();
}

tk::Color faultLevelColour(const QString& level) {
    if (level == u"likely") return tk::Color(0xFFC2410C);
    if (level == u"watch") return tk::Color(0xFFB7791F);
    if (level == u"possible") return tk::Color(0xFF2B6CB0);
    return tk::Color(0xFF5F6272);
}

// The order of the checks is the order on the card, so whichever line comes first is the one a
// closed card shows. The list may come out empty.
QStringList faultEvidenceLines(const AppLocalizations& l, const QString& lang, const ExpectedFault& fault) {
    QStringList lines;
    const auto n = [&lang](qint64 v) { return fmtNumberIn(lang, v); };
    if (const auto& ev = fault.evidence) {
        const bool model = ev->level == u"model";
        if (ev->owners > 0) lines << l.outOwners(n(ev->owners));
        // The threshold is tested on the raw lift, before rounding: 1.38 gives no line although it
        // would print as 1.4. A missing lift counts as 0, which also guards the dereference below.
        // A lift of 2.34 becomes round(23.4) / 10 = 2.3 and reads "×2.3".
        if (model && ev->lift.value_or(0) >= 1.4 && ev->reports >= 15) {
            const double tenths = std::round(*ev->lift * 10) / 10;
            lines << l.outMore(ltrIsolate(QStringLiteral("×") + QString::number(tenths, 'f', 1)));
        }
        if (model && ev->kmLow && ev->kmHigh) lines << l.outAt(n(*ev->kmLow), n(*ev->kmHigh));
        if (ev->foundLift.value_or(0) >= 1.3 && ev->found >= 30) lines << l.outInspections(n(ev->found), n(ev->inspections));
        if (ev->bulletins >= 3 && model) lines << l.outBulletins(n(ev->bulletins));
    }
    // Stands outside the evidence block, so a fault without evidence can still get this line. A
    // known `since` wins over `lastUnknown`.
    if (fault.since)
        lines << l.outSince(n(*fault.since));
    else if (fault.lastUnknown)
        lines << l.outLastUnknown();
    return lines;
}

namespace {

class FaultCardState : public tk::State<FaultCard> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const ExpectedFault& fault = widget().args.fault;
        const QStringList lines = faultEvidenceLines(l, L10nX::lang(ctx), fault);
        const tk::TextStyle small = theme.textTheme.bodySmall;

        const QString level = faultLevelLabel(l, fault.level);
        const tk::Color colour = faultLevelColour(fault.level);
        const QString name = fault.name;
        // The chip is held to 60 % of the width known only at layout, 180 of 300 for example, so a
        // long label cannot squeeze out the title. The builder captures copies because it runs
        // after this method has set it up.
        tk::WidgetPtr header = tk::LayoutBuilder([name, level, colour](tk::BuildContext& c, const tk::BoxConstraints& box) -> tk::WidgetPtr {
            return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                            .spacing = 8,
                            .children = {tk::Expanded({.child = tk::Text(name, {.style = tk::Theme::of(c).textTheme.titleSmall})}),
                                         tk::ConstrainedBox({.maxWidth = box.maxWidth * 0.6,
                                                             .child = StateChip({.text = level, .colour = colour})})}});
        });

        std::vector<tk::WidgetPtr> rows{header};
        if (!lines.isEmpty()) rows.push_back(tk::Text(lines.first(), {.style = small}));
        if (expanded_) {
            rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = UrgencyChip({.urgency = fault.urgency})}));
            rows.push_back(tk::Text(l.outSigns(), {.style = theme.textTheme.labelLarge}));
            rows.push_back(tk::Text(fault.signs));
            rows.push_back(tk::Text(l.outFirst(), {.style = theme.textTheme.labelLarge}));
            rows.push_back(NumberedSteps({.steps = fault.steps}));
            for (qsizetype i = 1; i < lines.size(); ++i) rows.push_back(tk::Text(lines[i], {.style = small}));
            rows.push_back(NearestForService({.services = fault.services}));
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 6,
                                                 .children = std::move(rows)}),
                            .onTap = [this] { setState([this] { expanded_ = !expanded_; }); }});
    }

private:
    bool expanded_ = false;
};

}  // namespace

std::unique_ptr<tk::StateBase> FaultCard::createState() const { return std::make_unique<FaultCardState>(); }

}  // namespace mer
