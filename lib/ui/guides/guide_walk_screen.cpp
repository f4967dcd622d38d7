/*
 * Loads a tree of questions for one symptom and lets the user move through it by id. Without
 * consent to the assistant, the consent page stands in front and nothing is fetched until it calls
 * back. load() then fills the walk, sets the position to its start and empties the trail; from
 * there each press only changes position and trail, with no further request. The build method
 * draws from that state alone, so a handler's whole job is to change it inside setState.
 */
#include "lib/ui/guides/guide_walk_screen.h"

#include "lib/controller/facades/assistant_facade.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/guide_actions.h"
#include "lib/ui/assistant/assistant_cards.h"
#include "lib/ui/assistant/smart_error_text.h"
#include "lib/ui/centers/nearest_cards.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/settings/report_button.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"

#include <exception>

namespace mer {
namespace guides_walk_detail {

// Holds the question's id and not its text; walkView looks the text up again in walk_, so a trail
// has meaning only with the walk it was made on.
struct TrailStep {
    QString at;     // the question answered
    QString label;  // the option chosen
};

// The states exclude each other in the order build tests them: consent missing, busy, no walk,
// walk shown. walkView and the handlers below it dereference walk_ unchecked and rely on that
// order.
class WalkState : public tk::State<GuideWalkScreen> {
public:
    // Loading waits until after the first frame and starts only if consent is already given.
    // Otherwise the callback handed to the consent page in build starts it.
    void initState() override {
        addPostFrameCallback([this] {
            if (mounted() && AppScope::read<AssistantFacade>(context()).aiConsented()) run(load());
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AssistantFacade& app = AppScope::of<AssistantFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        tk::WidgetPtr body;
        if (!app.aiConsented()) {
            body = std::make_shared<AiConsentPage>([this] {
                if (mounted()) run(load());
            });
        } else if (busy_) {
            // Busy is tested before walk_, so a retry replaces the problem text with the spinner.
            body = tk::Center(tk::CircularProgressIndicator({.key = "walk-busy"}));
        } else if (!walk_) {
            // error_ is empty when load() ended with an exception it does not translate; the
            // general failure text then stands in, and the retry button is there in both cases.
            const QString text = error_ ? *error_ : l.aiFailed();
            body = tk::Padding({.padding = tk::EdgeInsets::all(20),
                                .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                     .spacing = 12,
                                                     .children = {tk::Text(text, {.key = "walk-problem"}),
                                                                  tk::OutlinedButton({.onPressed = [this] { run(load()); },
                                                                                      .child = tk::Text(l.retry()),
                                                                                      .key = "walk-retry"})}})});
        } else {
            // The direction is set from the app language around the walk's content only; the app
            // bar lies outside this wrapper.
            body = tk::Directionality({.textDirection = textDirectionOf(lang), .child = walkView(ctx)});
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(widget().symptom.title(lang))}), .body = body});
    }

private:
    tk::WidgetPtr walkView(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        std::vector<tk::WidgetPtr> rows;
        for (std::size_t i = 0; i < trail_.size(); ++i) {
            // An id the walk does not know gives a null question; the row then shows the chosen
            // label without the question before it.
            const GuideQuestion* q = walk_->question(trail_[i].at);
            rows.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                    .spacing = 6,
                                    .children = {tk::Icon(merIcon(glyph::check), {.size = 16, .color = look.muted()}),
                                                 tk::Expanded(tk::Text((q ? q->ask : QString()) + u' ' + trail_[i].label,
                                                                       {.style = theme.textTheme.bodySmall,
                                                                        .key = QStringLiteral("walk-trail-") + QString::number(i)}))}}));
        }
        // at_ may name a question or an end, so both lookups are tried. The start screen has an
        // empty trail and thus shows the question with no buttons below it.
        if (const GuideQuestion* q = walk_->question(at_)) {
            rows.push_back(tk::Padding({.padding = tk::Insets{.top = 8},
                                        .child = tk::Text(q->ask, {.style = theme.textTheme.titleLarge, .key = "walk-question"})}));
            for (std::size_t i = 0; i < q->options.size(); ++i) {
                // Label and target are copied into the press handler, which runs long after this
                // loop's variables are gone.
                const QString label = q->options[i].first;
                const QString to = q->options[i].second;
                rows.push_back(tk::FilledButton::tonal({.onPressed = [this, label, to] { answer(label, to); },
                                                        .child = tk::Text(label, {.textAlign = tk::TextAlign::center}),
                                                        .key = QStringLiteral("walk-option-") + QString::number(i)}));
            }
        }
        if (const GuideEnd* end = walk_->end(at_)) rows.push_back(endCard(ctx, *end));
        // This depends on the trail and not on what at_ names, so the way back is there on
        // questions and ends alike. Starting over is added only at an end.
        if (!trail_.empty()) {
            std::vector<tk::WidgetPtr> actions{tk::TextButton({.onPressed = [this] { back(); },
                                                               .icon = tk::Icon(merIcon(glyph::undo)),
                                                               .child = tk::Text(l.walkBack()),
                                                               .key = "walk-back"})};
            if (walk_->end(at_))
                actions.push_back(tk::TextButton({.onPressed = [this] { startOver(); }, .child = tk::Text(l.walkAgain()), .key = "walk-again"}));
            rows.push_back(tk::Padding({.padding = tk::Insets{.top = 8}, .child = tk::Wrap({.spacing = 8, .runSpacing = 4, .children = std::move(actions)})}));
        }
        std::vector<tk::WidgetPtr> spaced;
        for (auto& r : rows) spaced.push_back(tk::Padding({.padding = tk::Insets{.bottom = 10}, .child = std::move(r)}));
        return tk::ListView({.padding = tk::Insets{.left = 16, .top = 8, .right = 16, .bottom = 28}, .children = std::move(spaced), .key = "walk-list"});
    }

    // Builds the verdict from the end reached plus caseId_ and approved_, which belong to the
    // whole answer and so are the same at every end of this walk.
    tk::WidgetPtr endCard(tk::BuildContext& ctx, const GuideEnd& end) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        std::vector<tk::WidgetPtr> col{tk::Align({.alignment = tk::Alignment::centerStart(), .child = UrgencyChip({.urgency = end.urgency})}),
                                       tk::Text(end.title, {.style = theme.textTheme.titleLarge, .key = "walk-end-title"})};
        if (!end.why.isEmpty()) col.push_back(tk::Text(end.why, {.style = theme.textTheme.bodyMedium, .key = "walk-end-why"}));
        col.push_back(tk::Text(l.explSteps(), {.style = theme.textTheme.titleSmall.merge({.fontWeight = 600})}));
        col.push_back(NumberedSteps({.steps = end.steps}));
        col.push_back(tk::Row({.spacing = 6,
                               .children = {tk::Icon(merIcon(glyph::verified), {.size = 16, .color = look.muted()}),
                                            tk::Expanded(tk::Text(approved_ ? l.aiApproved() : l.aiLabel(),
                                                                  {.style = theme.textTheme.bodySmall, .key = "walk-approved"}))}}));
        // A vote needs a case to refer to, so without an id the card has none. The report button
        // stays, with an empty reference.
        if (caseId_) col.push_back(std::make_shared<AiVote>(*caseId_));
        // An empty reason leaves its line blank: the title "Stop" with steps "A" and "B" gives
        // "Stop", an empty line, "A", "B".
        const QString reported = end.title + u'\n' + end.why + u'\n' + end.steps.join(u'\n');
        col.push_back(ReportButton({.kind = QStringLiteral("ai"),
                                    .ref = caseId_ ? std::optional<QString>(QString::number(*caseId_)) : std::nullopt,
                                    .text = reported}));
        col.push_back(NearestForService({.services = {end.service}}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(col)}),
                            .key = "walk-end"});
    }

    // Fetches the walk and resets the position. The symptom id is copied before the wait, and a
    // failure leaves walk_ as it was, so a first load that fails ends on the retry view.
    rt::Task<void> load() {
        AssistantFacade* app = &AppScope::read<AssistantFacade>(context());
        const QString symptom = widget().symptom.id;
        setState([&] {
            busy_ = true;
            error_.reset();
        });
        try {
            GuideAnswer answer = co_await fetchGuideWalk(*app, symptom);
            setState([&] {
                walk_ = std::move(answer.walk);
                caseId_ = answer.caseId;
                approved_ = answer.approved;
                // Must follow the move into walk_, since the start is read from there. The trail
                // goes too, because its ids belong to the walk being replaced.
                at_ = walk_->start;
                trail_.clear();
            });
        } catch (const ApiException& e) {
            setState([&] { error_ = smartErrorText(context(), e); });
        } catch (const NetworkException& e) {
            setState([&] { error_ = smartErrorText(context(), e); });
        } catch (...) {
            // The rethrow skips the last line of load(), so the flag is cleared here as well;
            // otherwise the spinner would stay for good.
            setState([&] { busy_ = false; });
            throw;
        }
        setState([&] { busy_ = false; });
    }

    // The trail takes at_ before it is overwritten. At "q1", choosing "Yes" with target "e2"
    // stores {q1, Yes} and moves to e2; back() then restores q1 and drops the entry.
    void answer(const QString& label, const QString& to) {
        setState([&] {
            trail_.push_back({at_, label});
            at_ = to;
        });
    }
    void back() {
        if (trail_.empty()) return;
        setState([&] {
            at_ = trail_.back().at;
            trail_.pop_back();
        });
    }
    void startOver() {
        setState([&] {
            trail_.clear();
            at_ = walk_->start;
        });
    }

    std::optional<GuideWalk> walk_;
    std::optional<qint64> caseId_;
    bool approved_ = false;
    std::optional<QString> error_;
    // Starts true so that the frame before the first load shows the spinner and not the failure
    // text.
    bool busy_ = true;
    QString at_;
    std::vector<TrailStep> trail_;
};

}  // namespace guides_walk_detail

std::unique_ptr<tk::StateBase> GuideWalkScreen::createState() const { return std::make_unique<guides_walk_detail::WalkState>(); }

}  // namespace mer
