/*
 * Draws one scan as a card: its origin, a row per code, a plan, the wiring the codes share and up
 * to three likely faults. The explanations are requested once, when the state is created, and
 * their shared futures have two readers: the rows, which fill in as follow() records each result,
 * and the plan card, which receives the same map. The requests belong to the scan the state
 * started with, so a card for another scan needs a key of its own.
 */
#include "lib/ui/jobscan/visit_scan_card.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/code_looking_up.h"
#include "lib/ui/diagnosis/fault_card.h"
#include "lib/ui/diagnosis/plan_texts.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/wiring/wiring_button.h"
#include "runtime/task.h"
#include "toolkit/controls.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace mer {
namespace {
namespace jobscan_visit_card {

class VisitScanCardState : public tk::State<VisitScanCard> {
public:
    void initState() override {
        // One request per code entry, in the scan's order; a repeated code
        // replaces the earlier request.
        DiagnosisFacade& app = AppScope::read<DiagnosisFacade>(context());
        const CarScanInfo& scan = widget().args.scan;
        // Filled while it is still local, then kept as a pointer to const: the plan card shares
        // ownership of it, and its entries no longer change.
        auto explained = std::make_shared<ExplainMap>();
        for (const auto& [code, status] : scan.codes) {
            (void)status;
            (*explained)[code] = rt::SharedFuture<ExplainResult>::start(app.explain(code, std::nullopt, std::nullopt, scan.simulated));
        }
        // Goes through the map and not the scan's list, so a code that occurs twice is followed
        // once.
        for (const auto& [code, pending] : *explained) run(follow(code, pending));
        explained_ = std::move(explained);
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const auto& a = widget().args;
        const CarScanInfo& scan = a.scan;

        std::vector<tk::WidgetPtr> rows;
        // A scan without a center name is worded as the user's own.
        const QString who = scan.centerName ? autoIsolate(*scan.centerName) : l.scanByMe();
        std::vector<tk::WidgetPtr> by{tk::Expanded(tk::Text(l.scanBy(who, fmtDateTime(ctx, scan.at)), {.style = text.bodySmall, .key = QStringLiteral("scan-by")}))};
        if (scan.simulated) by.push_back(SimBadge());
        rows.push_back(tk::Row({.spacing = 8, .children = std::move(by)}));

        // Rows keep the scan's order and its repeats. Their keys are built from the index because
        // two entries of one code would otherwise get the same key.
        for (int i = 0; i < int(scan.codes.size()); ++i) {
            const auto& [code, status] = scan.codes[size_t(i)];
            rows.push_back(codeRow(ctx, i, code, status));
        }
        if (scan.codes.empty())
            rows.push_back(tk::Text(scan.answered ? l.scanNone() : l.scanNoAnswer(), {.key = QStringLiteral("scan-empty")}));

        // The plan of the scan, drawn inside this card.
        if (!scan.codes.empty()) {
            // Gives the plan each code once, in order of first appearance. A code stays pending
            // only if all its entries are: P0301 pending, P0301 current, P0420 pending becomes
            // P0301 not pending and P0420 pending.
            std::vector<ScanCodeEntry> codes;
            for (const auto& [code, status] : scan.codes) {
                auto known = std::find_if(codes.begin(), codes.end(), [&](const ScanCodeEntry& e) { return e.code == code; });
                if (known == codes.end()) codes.push_back({.code = code, .pending = status == u"pending"});
                else if (status != u"pending") known->pending = false;
            }
            // Wiring is asked for only on the owner's side or with a known variant, the same
            // condition as for the shared wiring below. The plan is drawn without a frame, as this
            // card already has one.
            rows.push_back(ScanPlanCard({.codes = std::move(codes),
                                         .explains = explained_,
                                         .voltage = scan.voltage,
                                         .simulated = scan.simulated,
                                         .ownCar = a.owner,
                                         .variant = a.variant,
                                         .outlook = a.outlook,
                                         .withWiring = a.owner || a.variant.has_value(),
                                         .asCard = false,
                                         .key = QStringLiteral("scan-plan")}));
        }
        // What the codes share on the car's wiring, drawn inside this card.
        if (scan.codes.size() >= 2 && (a.owner || a.variant)) {
            QStringList all;
            for (const auto& entry : scan.codes) all << entry.first;
            rows.push_back(WiringTogetherCard({.codes = all, .variant = a.variant, .framed = false, .key = QStringLiteral("scan-wire-together")}));
        }

        // The faults the car's outlook ranks highest for these codes.
        if (a.outlook) {
            QStringList codes;
            for (const auto& entry : scan.codes) codes << entry.first;
            std::vector<RankedFault> ranked = a.outlook->rank(codes);
            // Cuts from the end, so of five ranked faults the first three remain. When none match,
            // the heading is left out as well.
            if (ranked.size() > 3) ranked.resize(3);
            if (!ranked.empty()) {
                rows.push_back(tk::Text(l.outMostLikely(), {.style = text.titleSmall, .key = QStringLiteral("scan-likely")}));
                for (const RankedFault& r : ranked)
                    rows.push_back(FaultCard({.fault = r.fault, .key = QStringLiteral("scan-fault-") + r.fault.id}));
            }
        }

        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(rows)})});
    }

private:
    // Both parameters are taken by value, because the coroutine goes on after the loop that
    // started it has ended.
    rt::Task<void> follow(QString code, rt::SharedFuture<ExplainResult> pending) {
        try {
            ExplainResult answer = co_await pending;
            setState([&] { answers_[code] = std::move(answer); });
        } catch (...) {
            // A failure is only noted by code: the row stops showing that it is looking up and
            // stays without a title.
            setState([&] { failed_.insert(code); });
        }
    }

    tk::WidgetPtr codeRow(tk::BuildContext& ctx, int index, const QString& code, const QString& status) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        QString title;
        bool ai = false;
        const auto answer = answers_.find(code);
        if (answer != answers_.end() && answer->second.explanation) {
            title = answer->second.explanation->title;
            ai = answer->second.explanation->ai.has_value();
        }
        // An answer that holds no explanation still counts as arrived, so its row has no title but
        // is not waiting either.
        const bool waiting = answer == answers_.end() && !failed_.contains(code);
        std::vector<tk::WidgetPtr> under{tk::Text(title.isEmpty() ? QString() : autoIsolate(title))};
        if (ai) under.push_back(tk::Text(l.jsAiNote(), {.style = text.labelSmall}));
        if (waiting) under.push_back(CodeLookingUp({.code = code}));
        std::vector<tk::WidgetPtr> row{CodeLabel(code, {.style = text.titleSmall}),
                                       tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                .mainAxisSize = tk::MainAxisSize::min,
                                                                .children = std::move(under)}))};
        // Only a pending code gets a chip; any other status goes unmarked in the row.
        if (status == u"pending") row.push_back(StateChip({.text = l.obdStatusPending(), .colour = tk::Color(kPendingChipColour)}));
        return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                        .spacing = 12,
                        .children = std::move(row),
                        .key = QStringLiteral("scan-code-") + QString::number(index)});
    }

    std::shared_ptr<const ExplainMap> explained_;
    // A followed code ends up here or in failed_; while it is in neither, its row shows that it is
    // being looked up.
    std::map<QString, ExplainResult> answers_;
    std::set<QString> failed_;
};

}  // namespace jobscan_visit_card
}  // namespace

std::unique_ptr<tk::StateBase> VisitScanCard::createState() const { return std::make_unique<jobscan_visit_card::VisitScanCardState>(); }

}  // namespace mer
