/*
 * Builds the assistant's shared widgets from whatever the facades hold at build time: the home
 * card, finding cards, the evidence box, the source line, the vote chips, the consent page and the
 * question bar. A finding flows from the review into FindingCard, which turns its priority into a
 * label and colour and its action code into a button through actionOf. The stateless cards keep
 * nothing between builds. The vote and consent states keep just a busy flag, which they raise
 * before awaiting the facade and lower before passing an unexpected error on. What the user voted
 * or agreed to lives behind AssistantFacade, not here.
 */
#include "lib/ui/assistant/assistant_cards.h"

#include "lib/controller/facades/assistant_facade.h"
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/assistant/assistant_repo.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/account_fields.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/owner/ask_odometer.h"
#include "lib/ui/owner/forms/record_form_screen.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/scroll.h"
#include "toolkit/scopes.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace assistant_cards_detail {

// A finding's action made ready for a button. The button calls `open` long after the build that
// made it, so the closure must own what it captures.
struct ActionLook {
    QString label;
    std::function<rt::Task<void>(tk::ContextRef)> open;
};

// Gives askOdometer the Task<void> shape that ActionLook::open expects, so it can sit in the table
// below beside the page openers.
rt::Task<void> askOdometerOnly(tk::ContextRef ref) {
    co_await askOdometer(ref);  // the answer is not used here
}

// Maps a finding's action to its button, or to nullopt when there is nothing to offer, in which
// case FindingCard leaves the button out. A new FindingAction needs its own case here; without one
// it falls through to nullopt and its card silently has no button.
std::optional<ActionLook> actionOf(const AppLocalizations& l, const AiFinding& f) {
    // Turns a route into an opener. The route is moved into the closure, since this function has
    // returned by the time the button is pressed, and it stays there unchanged so the button can
    // be pressed again.
    const auto page = [](AnyPage to) {
        return [to = std::move(to)](tk::ContextRef ref) { return pushRoute(ref, to); };
    };
    switch (f.action) {
        // The service named by the finding travels with the route, so the centres page starts from
        // what the finding is about.
        case FindingAction::findCenter: return ActionLook{l.smartActFindCenter(), page(CentersPage{.service = f.service})};
        case FindingAction::logService: {
            // Copied out of the finding because `f` is just a reference and the closure may
            // outlive what it points to. An absent category is passed on as absent.
            const std::optional<QString> category = f.category;
            return ActionLook{l.smartActLogService(), [category](tk::ContextRef ref) { return openRecordForm(ref, {.initialCategory = category}); }};
        }
        case FindingAction::addReminder: return ActionLook{l.smartActReminder(), page(RemindersPage{})};
        case FindingAction::scan: return ActionLook{l.smartActScan(), page(ObdPage<ObdMode::scan>{})};
        case FindingAction::batteryTest: return ActionLook{l.hubBattery(), page(ObdPage<ObdMode::battery>{})};
        case FindingAction::liveData: return ActionLook{l.hubLive(), page(ObdPage<ObdMode::live>{})};
        case FindingAction::documents: return ActionLook{l.toolDocuments(), page(DocumentsPage{})};
        case FindingAction::expenses: return ActionLook{l.toolExpenses(), page(ExpensesPage{})};
        case FindingAction::updateOdometer: return ActionLook{l.remUpdateOdometer(), askOdometerOnly};
        case FindingAction::none: break;
    }
    return std::nullopt;
}

// The vote row of one case. The selected chip is read from the assistant view at each build and
// never guessed from the tap, so a failed vote leaves the earlier choice showing.
class AiVoteState : public tk::State<AiVote> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AssistantFacade& app = AppScope::of<AssistantFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        // Three states: no vote yet, yes, or no. Comparing optionals below keeps them apart: with
        // no vote stored, neither chip is selected, because nullopt equals neither true nor false.
        // With false stored, just the "no" chip is.
        const std::optional<bool> stored = app.assistantView().voted(widget().caseId);
        const QString id = QString::number(widget().caseId);
        // Both chips lose their handler while a vote is under way, so a second tap cannot start
        // another one. The bool the chip passes is ignored: a tap on the chip already selected
        // sends the same vote again.
        const auto chip = [&](bool helpful) {
            return tk::ChoiceChip({.label = helpful ? l.aiHelpfulYes() : l.aiHelpfulNo(),
                                   .avatar = tk::Icon(merIcon(helpful ? glyph::thumb_up : glyph::thumb_down), {.size = 16}),
                                   .selected = stored == std::optional<bool>(helpful),
                                   .onSelected = busy_ ? std::function<void(bool)>() : [this, helpful](bool) { run(vote(helpful)); },
                                   .showCheckmark = false,
                                   .key = QStringLiteral("ai-vote-") + id + (helpful ? QStringLiteral("-yes") : QStringLiteral("-no"))});
        };
        return tk::Wrap({.spacing = 8,
                         .runSpacing = 6,
                         .crossAxisAlignment = tk::CrossAxisAlignment::center,
                         .children = {tk::Text(l.aiHelpfulAsk(), {.style = tk::Theme::of(ctx).textTheme.bodySmall}), chip(true), chip(false)}});
    }

private:
    // Sends one vote and reports the outcome in a snack. The busy flag goes up before the await
    // and comes down on both the success and the failure path.
    rt::Task<void> vote(bool helpful) {
        AssistantFacade* app = &AppScope::read<AssistantFacade>(context());
        const auto& l = L10nX::l(context());
        setState([this] { busy_ = true; });
        // The outcome is collected first and acted on after the try block: either a text to show
        // or an unexpected exception to pass on. Each path fills exactly one of the two.
        std::optional<QString> note;
        std::exception_ptr other;
        try {
            co_await app->voteAi(widget().caseId, helpful);
            note = l.aiHelpfulThanks();
        } catch (const NetworkException&) {
            note = l.shareCarNeedsOnline();
        } catch (const ApiException&) {
            note = l.aiFailed();
        } catch (...) {
            // Held rather than rethrown at once, because leaving here would skip the reset of
            // busy_ and the chips would stay without handlers.
            other = std::current_exception();
        }
        if (note) showSnack(context(), *note);
        setState([this] { busy_ = false; });
        // Errors other than the two handled above go on to run(), which started this task.
        if (other) std::rethrow_exception(other);
    }

    bool busy_ = false;
};

// The consent page. It names the provider that receives the data, and leaves what happens after
// consent to the widget's onDone callback.
class AiConsentState : public tk::State<AiConsentPage> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AssistantFacade& app = AppScope::of<AssistantFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        // The provider's name is looked for in the assistant's access data first, then in the
        // diagnosis guide. If neither has one, the notice uses a general wording instead of
        // leaving a gap.
        std::optional<QString> provider = app.assistantView().access().provider;
        if (!provider)
            provider = AppScope::of<DiagnosisFacade>(ctx).guide().provider;
        const QString who = provider ? *provider : l.aiProviderUnknown();
        const tk::TextStyle small = text.bodySmall.merge({.color = MerLook::of(ctx).muted()});
        // The policy link opens from a later tap, so its handler keeps this reference instead of
        // the build context, which is just borrowed for the build.
        const tk::ContextRef ref = ctx.ref();
        return tk::ListView(
            {.padding = tk::EdgeInsets::all(20),
             .children = {tk::Column(
                 {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                  .spacing = 14,
                  .children = {tk::Center(tk::Icon(merIcon(glyph::auto_awesome), {.size = 64, .color = theme.colorScheme.primary})),
                               tk::Text(l.aiIntro(), {.style = text.titleMedium, .textAlign = tk::TextAlign::center}),
                               SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                              .spacing = 10,
                                                              .children = {tk::Icon(merIcon(glyph::lock), {.size = 20}),
                                                                           tk::Expanded(tk::Text(l.aiPrivacy(autoIsolate(who))))}}),
                                            .key = "ai-privacy"}),
                               tk::Text(l.aiReviewNote(), {.style = small}),
                               tk::Text(l.voiceNote(), {.style = small}),
                               tk::Text(l.aiSharedNote(), {.style = small, .key = "ai-shared"}),
                               tk::Text(l.aiLabelLong(), {.style = small}),
                               tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { run(agree()); },
                                                 .child = tk::Text(l.aiConsent()),
                                                 .key = "ai-consent"}),
                               tk::TextButton({.onPressed = [ref] { runWhileMounted(ref, [&] { return openLink(*ref, privacyUri()); }); },
                                               .child = tk::Text(l.privacyTitle()),
                                               .key = "ai-privacy-policy"})}})}});
    }

private:
    // Stores the consent and then hands over to onDone. A failure lowers busy_ so that the button
    // works again, and onDone is not run.
    rt::Task<void> agree() {
        AssistantFacade* app = &AppScope::read<AssistantFacade>(context());
        setState([this] { busy_ = true; });
        std::exception_ptr failed;
        try {
            co_await app->agreeToAi();
        } catch (...) {
            failed = std::current_exception();
        }
        setState([this] { busy_ = false; });
        // Has to come before onDone: rethrowing here is what stops the page from moving on when
        // the consent was not stored.
        if (failed) std::rethrow_exception(failed);
        // The callback may be empty, hence the test. It is the last step, so nothing here touches
        // the state after the callback has run.
        if (widget().onDone) widget().onDone();
    }

    bool busy_ = false;
};

}  // namespace assistant_cards_detail

// The match is exact and case-sensitive. Anything else, such as "low", "High" or an empty string,
// reads as low priority.
QString priorityLabel(const AppLocalizations& l, const QString& priority) {
    if (priority == u"high") return l.smartPriorityHigh();
    if (priority == u"medium") return l.smartPriorityMedium();
    return l.smartPriorityLow();
}

// Splits the values just as priorityLabel does; change the two together, or a badge's text and
// colour will disagree. The colours are fixed, not taken from the theme, and FindingCard writes
// white text on them, so they need to stay dark enough for that.
tk::Color priorityColor(const QString& priority) {
    if (priority == u"high") return tk::Color(0xFFB42318);
    if (priority == u"medium") return tk::Color(0xFFB7791F);
    return tk::Color(0xFF2B6CB0);
}

tk::WidgetPtr SmartAssistantCard::build(tk::BuildContext& ctx) const {
    AssistantFacade& app = AppScope::of<AssistantFacade>(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    if (!car) return tk::SizedBox::shrink();
    // Without control data the card stays; it is hidden just when the data is there and turns
    // "smart" off.
    if (const std::optional<AppControl> control = app.control(); control && control->isOff(QStringLiteral("smart"))) return tk::SizedBox::shrink();
    // Looked up by the current car's id, so switching cars switches the review too.
    const std::optional<AiReview> review = app.assistantView().review(car->id);
    // A review already held is shown even while the assistant is unavailable. The card disappears
    // when there is neither a review nor access to get one.
    if (!review && !app.assistantView().access().available) return tk::SizedBox::shrink();
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    // The arrow points towards the end of the line, so it is mirrored for right-to-left languages.
    const tk::IconData chevron =
        merIcon(tk::Directionality::of(ctx) == tk::TextDirection::rtl ? glyph::chevron_left : glyph::chevron_right);
    std::vector<tk::WidgetPtr> col{CardTitle({.icon = merIcon(glyph::auto_awesome), .title = l.smartTitle(), .trailing = tk::Icon(chevron)})};
    // Reached without a review just when the assistant is available, so a text about waiting fits
    // here.
    if (!review) {
        col.push_back(tk::Text(l.smartWaiting(), {.key = "smart-card-waiting"}));
    } else {
        if (!review->summary.isEmpty()) col.push_back(tk::Text(review->summary, {.key = "smart-card-summary"}));
        // Shows at most the first three findings, in the order the review gives them; nothing is
        // sorted by priority here. Each title is cut to one line to keep the card short.
        for (std::size_t i = 0; i < review->findings.size() && i < 3; ++i) {
            const AiFinding& f = review->findings[i];
            col.push_back(tk::Row({.spacing = 8,
                                   .children = {tk::Container({.decoration = tk::BoxDecoration{.color = priorityColor(f.priority),
                                                                                               .borderRadius = tk::BorderRadius::circular(4)},
                                                               .width = 8,
                                                               .height = 8}),
                                                tk::Expanded(tk::Text(f.title, {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis}))},
                                   .key = QStringLiteral("smart-card-finding-") + QString::number(i)}));
        }
        // With five findings, three are listed and this line counts 5 - 3 = 2 more; with exactly
        // three it is left out. The size is made signed before the subtraction because the text
        // takes a signed count.
        if (review->findings.size() > 3)
            col.push_back(tk::Text(l.smartMore(qint64(review->findings.size()) - 3), {.style = text.bodySmall, .key = "smart-card-more"}));
    }
    const tk::ContextRef ref = ctx.ref();
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 8, .children = std::move(col)}),
                        .onTap = [ref] {
                            // The card may have left the tree by the time the tap arrives, so the
                            // reference is tested before it is used.
                            if (ref) openRoute(*ref, SmartAssistantPage{});
                        },
                        .key = "smart-card-body"});
}

// Stacks the parts of one finding from the badge down to the action button. Detail, steps,
// approval, vote and action each appear just when the finding has them.
tk::WidgetPtr FindingCard::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const auto& text = theme.textTheme;
    const tk::Color colour = priorityColor(finding.priority);
    std::vector<tk::WidgetPtr> col{
        tk::Row({.children = {tk::Container({.padding = tk::EdgeInsets::symmetric(10, 3),
                                             .decoration = tk::BoxDecoration{.color = colour, .borderRadius = tk::BorderRadius::circular(12)},
                                             .child = tk::Text(priorityLabel(l, finding.priority),
                                                               {.style = text.labelMedium.merge({.fontWeight = 600, .color = tk::Color(0xFFFFFFFF)})})})}}),
        tk::Text(finding.title, {.style = text.titleMedium.merge({.fontWeight = 600})}),
    };
    if (!finding.detail.isEmpty()) col.push_back(tk::Text(finding.detail));
    if (!finding.steps.isEmpty()) col.push_back(NumberedSteps({.steps = finding.steps}));
    // Added without a test because AiEvidence shrinks to nothing when its list is empty.
    col.push_back(std::make_shared<AiEvidence>(finding.evidence));
    if (finding.approved) col.push_back(tk::Text(l.aiApproved(), {.style = text.bodySmall}));
    // A vote is stored against a case, so a finding without a case id gets no vote row.
    if (finding.caseId) col.push_back(std::make_shared<AiVote>(*finding.caseId));
    if (const std::optional<assistant_cards_detail::ActionLook> action = assistant_cards_detail::actionOf(l, finding)) {
        const tk::ContextRef ref = ctx.ref();
        // Copied out because `action` ends with this block, while the button's handler must keep
        // the opener for later presses.
        auto open = action->open;
        col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                 .child = tk::FilledButton({.onPressed = [ref, open] { runWhileMounted(ref, [&] { return open(ref); }); },
                                                            .child = tk::Text(action->label),
                                                            .key = QStringLiteral("smart-action-") + QString::number(index)})}));
    }
    // The border repeats the badge's colour, so the priority can be seen from the outline too.
    return tk::Container({.padding = tk::EdgeInsets::all(16),
                          .decoration = tk::BoxDecoration{.color = theme.colorScheme.surface,
                                                          .border = tk::BorderSide{.color = colour, .width = 1.5},
                                                          .borderRadius = tk::BorderRadius::circular(18)},
                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 8, .children = std::move(col)})});
}

// Draws the evidence lines in a tinted box, or nothing at all for an empty list, so callers need
// not check first.
tk::WidgetPtr AiEvidence::build(tk::BuildContext& ctx) const {
    if (evidence.isEmpty()) return tk::SizedBox::shrink();
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    std::vector<tk::WidgetPtr> col{tk::Row({.spacing = 6,
                                            .children = {tk::Icon(merIcon(glyph::directions_car), {.size = 18}),
                                                         tk::Text(l.aiForYourCar(), {.style = theme.textTheme.titleSmall.merge({.fontWeight = 600})})}})};
    // The lines follow the direction of the language in use for this context; the direction is not
    // worked out from each line's own text.
    for (const QString& e : evidence) col.push_back(tk::Text(e, {.textDirection = textDirectionOf(L10nX::lang(ctx))}));
    return tk::Container({.padding = tk::EdgeInsets::all(12),
                          .decoration = tk::BoxDecoration{.color = theme.colorScheme.primary.withOpacity(0.07), .borderRadius = tk::BorderRadius::circular(12)},
                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 4, .children = std::move(col)}),
                          .key = "ai-evidence"});
}

// One muted line naming the origin of an answer, and a second one below it when the answer is
// approved.
tk::WidgetPtr AiSourceLine::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const tk::Color muted = MerLook::of(ctx).muted();
    // These starting values cover a source that matches no case below: the line would show the
    // info icon and no text. A new AiSource therefore needs a case of its own.
    QString label;
    char32_t icon = glyph::info;
    switch (source) {
        case AiSource::learned: label = l.aiSrcLearned(); icon = glyph::history_edu; break;
        case AiSource::written: label = l.aiSrcNew(); icon = glyph::edit; break;
        case AiSource::personal: label = l.aiSrcPersonal(); icon = glyph::directions_car; break;
        case AiSource::reference: label = l.aiSrcReference(); icon = glyph::book; break;
    }
    std::vector<tk::WidgetPtr> col{tk::Row({.spacing = 6,
                                            .children = {tk::Icon(merIcon(icon), {.size = 16, .color = muted}),
                                                         tk::Expanded(tk::Text(label, {.style = text.bodySmall.merge({.color = muted})}))}})};
    if (approved)
        col.push_back(tk::Row({.spacing = 6,
                               .children = {tk::Icon(merIcon(glyph::check_circle), {.size = 16, .color = muted}),
                                            tk::Expanded(tk::Text(l.aiApproved(), {.style = text.bodySmall.merge({.color = muted})}))}}));
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 2, .children = std::move(col)});
}

// The state classes are defined just in this file, so both createState methods have to be defined
// here rather than in the header.
std::unique_ptr<tk::StateBase> AiVote::createState() const { return std::make_unique<assistant_cards_detail::AiVoteState>(); }
std::unique_ptr<tk::StateBase> AiConsentPage::createState() const { return std::make_unique<assistant_cards_detail::AiConsentState>(); }

// Lays out the bar from arguments it takes by value, so their handlers and widgets can be moved
// into the new widgets. `enabled` reaches the text field and not the arrow: to stop sending, the
// caller must also leave onSend empty. Even then onSubmitted still fires from the keyboard, so a
// caller that allows one question at a time has to check that itself.
tk::WidgetPtr questionBar(tk::BuildContext& context, QuestionBarArgs a) {
    const auto& theme = tk::Theme::of(context);
    std::vector<tk::WidgetPtr> row{tk::Expanded(tk::TextField({.controller = a.controller,
                                                               .decoration = {.hintText = a.hint},
                                                               .textInputAction = tk::TextInputAction::send,
                                                               .enabled = a.enabled,
                                                               .maxLines = a.maxLines,
                                                               .minLines = a.minLines,
                                                               .inputFormatters = std::move(a.inputFormatters),
                                                               .onSubmitted = std::move(a.onSubmitted),
                                                               .key = a.fieldKey}))};
    // An empty pointer means there is no voice button; the field then takes the freed width.
    if (a.voice) row.push_back(a.voice);
    row.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::send)),  // send
                                  .onPressed = std::move(a.onSend),
                                  .tooltip = a.sendTooltip,
                                  .filled = true,
                                  .key = a.sendKey}));
    // The notes come first and the input row is added after them, which puts them over the field.
    std::vector<tk::WidgetPtr> col = std::move(a.above);
    col.push_back(tk::Row({.spacing = 8, .children = std::move(row)}));
    return tk::Container({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 12},
                          .color = theme.colorScheme.surface,
                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                               .mainAxisSize = tk::MainAxisSize::min,
                                               .spacing = 6,
                                               .children = std::move(col)})});
}

}  // namespace mer
