/*
 * Loads a job's scans after the first frame and draws them as tappable tiles, followed by the
 * comparison and, on an open job, a button to add one. What is shown follows from two fields, the
 * last answer and the last error, with the error taking precedence. Tiles and button push a page
 * that closes with a bool, and true leads to a fresh load, so the card does not edit its answer
 * itself. A not_found or forbidden failure makes the card vanish instead of reporting a problem.
 * ScanCompareView keeps no state and shares the layout helpers with the card.
 */
#include "lib/ui/jobscan/job_scans_card.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/code_lookup.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/jobscan/add_job_scan_screen.h"
#include "lib/ui/jobscan/job_scan_screen.h"
#include "lib/ui/jobscan/job_scan_words.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/workshop/code_row.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <utility>

namespace mer {
namespace {
namespace jobscan_card {

const QString kDot = QStringLiteral(" · ");

// Takes only the height of its children and stretches them to the full width. The card, the code
// groups and the comparison all use it, which keeps their spacing equal.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, tk::Key key = {}) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = 8,
                       .children = std::move(children),
                       .key = std::move(key)});
}

// The name is a fixed word for the widget keys, the label is the translated heading. One code can
// stand in two groups at once, such as before and gone, and the name keeps their keys apart: P0301
// gets js-cmp-before-P0301 and js-cmp-gone-P0301. An empty list still gives a heading, ending in
// "(0)".
tk::WidgetPtr group(const AppLocalizations& l, const QString& name, const QString& label, const std::vector<ScanRow>& rows,
                    const tk::TextTheme& text, bool gone = false) {
    (void)l;
    std::vector<tk::WidgetPtr> children{tk::Text(label + QStringLiteral(" (") + QString::number(rows.size()) + u')', {.style = text.titleSmall})};
    for (const ScanRow& row : rows) {
        // A row without a mervane entry still shows its code, just with no title and no urgency.
        children.push_back(ShopCodeRow({.code = row.code,
                                        .title = row.mervane ? std::optional<QString>(row.mervane->title) : std::nullopt,
                                        .urgency = row.mervane ? row.mervane->urgency : std::nullopt,
                                        .gone = gone,
                                        .key = QStringLiteral("js-cmp-") + name + u'-' + row.code}));
    }
    return column(std::move(children), QStringLiteral("js-cmp-") + name);
}

class JobScansCardState : public tk::State<JobScansCard> {
public:
    void initState() override {
        addPostFrameCallback([this] {
            // The callback runs after the frame, when the card may already have left the tree,
            // hence the check before the context is used.
            if (mounted()) run(load());
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        // Checked before anything is built, so a job the service does not show to this user leaves
        // neither a title nor a retry button on the page.
        if (hidden()) return tk::SizedBox({});

        std::vector<tk::WidgetPtr> rows{tk::Text(l.jsTitle(), {.style = text.titleMedium})};
        // The error wins over an answer kept from an earlier load: after a failed reload the
        // message replaces the tiles, and it stays until a retry succeeds.
        if (error_) {
            rows.push_back(tk::Text(shopErrorText(l, error_), {.key = QStringLiteral("js-problem")}));
            rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::TextButton({.onPressed = [this] { run(load()); },
                                                               .child = tk::Text(l.retry()),
                                                               .key = QStringLiteral("js-retry")})}));
        } else if (!answer_) {
            // Neither an error nor an answer means that the first load is still under way.
            rows.push_back(tk::Center(tk::CircularProgressIndicator()));
        } else {
            const JobScans& a = *answer_;
            if (a.scans.empty()) rows.push_back(tk::Text(l.jsNone(), {.key = QStringLiteral("js-none")}));
            for (const JobScan& scan : a.scans) rows.push_back(tile(ctx, scan, a.open));
            if (a.compare.any()) {
                rows.push_back(tk::Divider());
                rows.push_back(ScanCompareView(a.compare));
            }
            if (a.open) {
                // Copied, because the handler outlives this build and a later load replaces the
                // answer that a refers to.
                const QString moment = a.moment;
                const qint64 job = widget().args.job;
                rows.push_back(tk::FilledButton::tonal({.onPressed = [this, job, moment] {
                                                            if (!mounted()) return;
                                                            run(open(tk::pageRoute<bool>(AddJobScanScreen({.job = job, .moment = moment}))));
                                                        },
                                                        .icon = tk::Icon(merIcon(glyph::add), {.size = 18}),
                                                        .child = tk::Text(l.jsAdd()),
                                                        .key = QStringLiteral("js-add")}));
            }
        }
        return SectionCard({.child = column(std::move(rows))});
    }

private:
    // An exception_ptr cannot be looked into directly, so it is rethrown here to read its type and
    // code. The catch-all keeps other failures from escaping into build(); they return false and
    // are shown with a retry.
    bool hidden() const {
        if (!error_) return false;
        try {
            std::rethrow_exception(error_);
        } catch (const ApiException& e) {
            return e.code() == u"not_found" || e.code() == u"forbidden";
        } catch (...) {
        }
        return false;
    }

    tk::WidgetPtr tile(tk::BuildContext& ctx, const JobScan& scan, bool open) {
        const auto& l = L10nX::l(ctx);
        char32_t icon = glyph::keyboard;
        if (scan.source == u"tool_report") icon = glyph::description;
        else if (scan.source == u"phone_adapter") icon = glyph::smartphone;
        // A report that names its tool shows that name in place of the general word for a report;
        // a report without one falls back to the word.
        const QString source = scan.source == u"tool_report" && scan.tool ? autoIsolate(*scan.tool) : jsSourceText(l, scan.source);
        // The parts have a fixed order and absent ones leave no stray dot: a simulated draft with
        // three codes shows the draft word, the count of 3 and the simulation badge, while a plain
        // scan shows the count alone.
        QStringList sub;
        if (scan.state == u"draft") sub << l.jsDraft();
        sub << l.jsNCodes(qint64(scan.codes().size()));
        if (scan.simulated) sub << l.simBadge();
        const qint64 job = widget().args.job;
        // The tap handler holds its own copy of the scan, since the list it comes from is replaced
        // when a load answers.
        return tk::ListTile({.leading = tk::Icon(merIcon(icon)),
                             .title = tk::Text(jsMomentText(l, scan.moment) + kDot + source),
                             .subtitle = tk::Text(sub.join(kDot)),
                             .trailing = tk::Icon(tk::IconData{glyph::chevron_right, kMerIconsRegular, true}),
                             .onTap = [this, job, scan, open] {
                                 if (!mounted()) return;
                                 // The this-> is needed: the captured bool named open hides the
                                 // method of the same name.
                                 run(this->open(tk::pageRoute<bool>(JobScanScreen({.job = job, .scan = scan, .open = open}))));
                             },
                             .key = QStringLiteral("js-scan-") + QString::number(scan.id)});
    }

    // Shows a page; reloads when it closes with true.
    rt::Task<void> open(tk::RoutePtr route) {
        const std::optional<bool> result = co_await tk::Navigator::push<bool>(context(), std::move(route));
        // An empty result is unequal to true, so a page closed without a value counts as no
        // change, just like one closed with false.
        if (result != true) co_return;
        co_await load();
    }

    rt::Task<void> load() {
        ShopFacade& app = AppScope::read<ShopFacade>(context());
        const JobScansApi api = app.jobScans();
        try {
            JobScans answer = co_await api.jobScans(widget().args.job);
            // Both fields change in one step, so a success after a failure clears the message and
            // shows the new tiles in the same rebuild.
            setState([&] {
                answer_ = std::move(answer);
                error_ = nullptr;
            });
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // The old answer is left in place; only error_ decides that it is not drawn.
            setState([&] { error_ = failure; });
        }
    }

    // Empty until the first load succeeds, then the latest successful answer, even if a later load
    // fails.
    std::optional<JobScans> answer_;
    // Null unless the most recently finished load failed.
    std::exception_ptr error_;
};

}  // namespace jobscan_card
}  // namespace

// Has three layouts: arrival and after scans give the full comparison, an arrival scan alone gives
// its codes and a note that the second is absent, and no arrival scan gives a note and the codes
// found later.
tk::WidgetPtr ScanCompareView::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const ScanCompare& c = compare;
    std::vector<tk::WidgetPtr> rows{tk::Text(l.jsCompare(), {.style = text.titleMedium})};
    if (c.arrival) {
        // Drawn even when empty, so that an arrival scan without codes shows a count of 0; the
        // groups below are left out when they have no rows.
        rows.push_back(jobscan_card::group(l, QStringLiteral("before"), l.jsBefore(), c.before, text));
        if (c.after) {
            if (!c.gone.empty()) rows.push_back(jobscan_card::group(l, QStringLiteral("gone"), l.jsGone(), c.gone, text, true));
            if (!c.remain.empty()) rows.push_back(jobscan_card::group(l, QStringLiteral("remain"), l.jsRemain(), c.remain, text));
            if (!c.newCodes.empty()) rows.push_back(jobscan_card::group(l, QStringLiteral("new"), l.jsNew(), c.newCodes, text));
            if (!c.unchecked.empty()) rows.push_back(jobscan_card::group(l, QStringLiteral("unchecked"), l.jsUnchecked(), c.unchecked, text));
        } else {
            rows.push_back(tk::Text(l.jsNoAfter(), {.key = QStringLiteral("js-no-after")}));
        }
    } else {
        rows.push_back(tk::Text(l.jsNoBefore(), {.key = QStringLiteral("js-no-before")}));
        // With no arrival scan there is nothing to call these codes new against, so the same list
        // goes under the later heading.
        if (!c.newCodes.empty()) rows.push_back(jobscan_card::group(l, QStringLiteral("later"), l.jsLater(), c.newCodes, text));
    }
    rows.push_back(tk::Text(l.jsCompareNote(), {.style = text.bodySmall, .key = QStringLiteral("js-compare-note")}));
    return jobscan_card::column(std::move(rows));
}

std::unique_ptr<tk::StateBase> JobScansCard::createState() const { return std::make_unique<jobscan_card::JobScansCardState>(); }

}  // namespace mer
