/*
 * Loads the repair guide of one job and draws it as a card that shows a spinner, an error with
 * Retry, or the codes. The first load waits for a frame to finish; later ones come from Retry or
 * from closing the guide page. Each passes through loading(), which stores the outcome in guide_
 * and error_ and reports a success to onGuide. build only reads these two fields and tests the
 * error first, so a failed reload covers a guide that is still held.
 */
#include "lib/ui/desk/job/faults_card.h"

#include "lib/core/desk/faults.h"
#include "lib/ui/desk/job/car_faults_screen.h"
#include "lib/ui/desk/job/fault_guide_screen.h"
#include "lib/ui/desk/job/faults_bits.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/controls.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <exception>

namespace mer {
namespace job_faults_impl {

// The two fields together give the card's state: both empty means the first load has not finished,
// error_ set means the last finished load failed, and guide_ alone means there is something to
// list.
class JobFaultsState : public tk::State<JobFaultsCard> {
public:
    void initState() override {
        // The callback can run after this object is gone, so the token is tested first; mounted()
        // may only be called once it is known to be alive.
        addPostFrameCallback([this, alive = token()] {
            if (alive && mounted()) load();
        });
    }

    tk::WidgetPtr build(tk::BuildContext& context) override {
        // For an error that djJobGone recognises, the card vanishes altogether. This has to come
        // before the error branch below, which would offer a Retry.
        if (error_ && djJobGone(error_)) return tk::SizedBox::shrink();
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const tk::TextStyle muted = small.merge({.color = theme.colorScheme.onSurfaceVariant});

        // The badge also requires that there is no error, because guide_ survives a failed reload
        // and would otherwise mark the error view as simulated.
        std::vector<tk::WidgetPtr> list{
            CardTitle({.icon = merIcon(glyph::build), .title = l.fgTitle(), .trailing = guide_ && guide_->simulated && !error_ ? std::make_shared<SimBadge>() : nullptr})};
        if (error_) {
            list.push_back(tk::Text(shopErrorText(l, error_), {.style = small, .key = "jf-error"}));
            list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::TextButton({.onPressed = [this] { load(); }, .child = tk::Text(l.retry()), .key = "jf-retry"})}));
        } else if (!guide_) {
            list.push_back(tk::Center(tk::CircularProgressIndicator()));
        } else {
            const FaultGuide& g = *guide_;
            const qint64 job = widget().args.job;
            if (g.codes.empty()) list.push_back(tk::Text(l.fgNoCodes(), {.style = small, .key = "jf-none"}));
            for (const FaultCode& c : g.codes) {
                // A reviewed code with 2 of its 5 checks done gives the reviewed text, a dot, and
                // fgDone(2, 5).
                const QString under = fgSourceText(l, c) + QStringLiteral(" · ") + l.fgDone(c.done(), qint64(c.checks.size()));
                // The tap handler copies the code, since `c` points into guide_, which the next
                // successful load replaces.
                list.push_back(tk::ListTile({.leading = CodeLabel(c.code),
                                             .title = tk::Text(c.title.value_or(l.fgSrcNone())),
                                             .subtitle = tk::Text(under, {.style = muted}),
                                             .trailing = tk::Icon(tk::IconData{glyph::chevron_right, kMerIconsRegular, true}),
                                             .onTap = [this, code = c.code] { open(code); },
                                             .contentPadding = tk::EdgeInsets::symmetric(0, 0),
                                             .key = tk::Key(QStringLiteral("jf-code-") + c.code)}));
            }
            if (!g.codes.empty())
                list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                          .child = tk::FilledButton::tonal({.onPressed = [this] { open(std::nullopt); }, .child = tk::Text(l.fgOpen()), .key = "jf-open"})}));
            // Independent of the current codes: a job without any can still list those of earlier
            // visits.
            if (!g.earlier.empty()) {
                list.push_back(tk::Divider());
                list.push_back(tk::Text(l.fgEarlier(), {.style = theme.textTheme.titleSmall}));
                for (const FaultEarlier& e : g.earlier) {
                    // Only back and now are passed, so the chip takes one of three forms here:
                    // came back this time, came back, or did not come back.
                    std::vector<tk::WidgetPtr> rows{tk::Wrap({.spacing = 8,
                                                              .runSpacing = 4,
                                                              .crossAxisAlignment = tk::CrossAxisAlignment::center,
                                                              .children = {CodeLabel(e.code),
                                                                           fgBackChip(context, {.back = e.back, .now = e.now, .key = tk::Key(QStringLiteral("jf-back-") + e.code)})}})};
                    if (e.title) rows.push_back(tk::Text(*e.title, {.style = small}));
                    rows.push_back(tk::Text(fgEarlierLine(context, e), {.style = muted, .key = tk::Key(QStringLiteral("jf-line-") + e.code)}));
                    list.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                               .mainAxisSize = tk::MainAxisSize::min,
                                               .spacing = 4,
                                               .children = std::move(rows),
                                               .key = tk::Key(QStringLiteral("jf-earlier-") + e.code)}));
                }
                list.push_back(tk::Text(l.fgNotBackNote(), {.style = small}));
            }
            if (g.carId) {
                // The handler runs after build has returned, so it holds a ContextRef instead of
                // the context reference. Closing the history does not reload the card, unlike
                // closing the guide.
                const tk::ContextRef ref = context.ref();
                list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                          .child = tk::TextButton({.onPressed = [this, ref, job] { run(openCarFaults(ref, job)); },
                                                                   .child = tk::Text(l.fgAllHistory()),
                                                                   .key = "jf-history"})}));
            }
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(list)}),
                            .key = "job-faults"});
    }

private:
    // No busy guard: a Retry during a load starts another, and the last answer wins.
    void load() { run(loading()); }

    // Fetches the guide and publishes the outcome. The result is gathered in locals first, so that
    // guide_ and error_ change together in one setState and no build sees a mix of two loads.
    rt::Task<void> loading() {
        const DeskFaultsCalls calls = deskFaults(context());
        std::exception_ptr failed;
        std::optional<FaultGuide> guide;
        try {
            auto t = calls.faultGuide({}, widget().args.job);
            guide = co_await std::move(t);
        } catch (...) {
            failed = std::current_exception();
        }
        // A success clears error_, because failed is then null. A failure leaves the previous
        // guide in place, and until a retry finishes the old error stays on screen.
        setState([&] {
            error_ = failed;
            if (guide) guide_ = std::move(guide);
        });
        // Reads guide_ because the local was moved from. onGuide must be set: calling an empty
        // std::function throws.
        if (guide_ && !failed) widget().args.onGuide(*guide_);
    }

    void open(std::optional<QString> code) { run(opening(std::move(code))); }

    // Suspends until the guide page is closed, then loads again so that checks ticked there show
    // up in the counts.
    rt::Task<void> opening(std::optional<QString> code) {
        auto page = openFaultGuide(context().ref(), {.job = widget().args.job, .code = std::move(code), .reload = widget().args.reload});
        co_await std::move(page);
        co_await loading();
    }

    // The last guide that loaded successfully; it is replaced by a newer one but never reset.
    std::optional<FaultGuide> guide_;
    std::exception_ptr error_;
};

}  // namespace job_faults_impl

std::unique_ptr<tk::StateBase> JobFaultsCard::createState() const { return std::make_unique<job_faults_impl::JobFaultsState>(); }

}  // namespace mer
