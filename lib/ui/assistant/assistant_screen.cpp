/*
 * Runs a question-and-answer page about the current car as a growing list of turns. A question
 * from the field, the arrow or a suggestion goes through ask to askTask, which appends a turn,
 * awaits the owner log's answer and writes the answer or an error into that same turn. Build
 * redraws the list from the turns, and the view then glides to its end. One busy flag lets a
 * single question run at a time. Tapping a source under an answer goes through openCitation, which
 * finds the record, attachment or event and opens it.
 */
#include "lib/ui/assistant/assistant_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/vehicle_feed.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/records/passport.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/viewers.h"
#include "lib/ui/owner/records_screen.h"
#include "toolkit/animation/controller.h"
#include "toolkit/animation/curves.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/layout.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace car_memory_detail {

// One question and its outcome. With neither answer nor error set, the question is still waiting
// and build shows a spinner; askTask later fills one of the two.
struct Turn {
    QString question;
    std::optional<AssistantAnswer> answer;
    std::optional<QString> error;
};

class CarMemoryState : public tk::TickerState<AssistantScreen> {
public:
    // This hook can run more than once in the life of a state, so the same usage_ slot is handed
    // over each time instead of a fresh one.
    void didChangeDependencies() override {
        tk::TickerStateBase::didChangeDependencies();
        usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("owner.assistant"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        std::vector<tk::WidgetPtr> items{tk::Text(l.asIntro(), {.key = "assistant-intro"})};
        // A notice and nothing more: questions can still be sent while offline, and a failed one
        // ends as an error in its own turn.
        if (!app.online())
            items.push_back(tk::Row({.spacing = 8,
                                     .children = {tk::Icon(merIcon(glyph::cloud_off), {.size = 18}), tk::Expanded(tk::Text(l.asOffline()))},
                                     .key = "assistant-offline"}));
        const QString suggestions[] = {l.asQ1(), l.asQ2(), l.asQ3()};
        std::vector<tk::WidgetPtr> chips;
        // A tap asks the suggestion at once instead of putting it in the field. The text is copied
        // into the handler because the array is gone after this build.
        for (int i = 0; i < 3; ++i) {
            const QString q = suggestions[i];
            chips.push_back(tk::ChoiceChip({.label = q,
                                            .onSelected = busy_ ? std::function<void(bool)>() : [this, q](bool) { ask(q); },
                                            .showCheckmark = false,
                                            .key = QStringLiteral("assistant-suggest-") + QString::number(i)}));
        }
        items.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
        // The turn's index goes into the widget keys. Turns are appended and never removed or
        // reordered, so a key keeps meaning the same turn.
        for (std::size_t i = 0; i < turns_.size(); ++i) {
            const Turn& t = turns_[i];
            // The bubble's width depends on the space available, which is known at layout: 80
            // percent of it, so 320 of 400. The builder runs after this loop has moved on, so it
            // owns copies of the question and colours; a reference into turns_ could dangle once
            // the vector grows.
            items.push_back(std::make_shared<tk::LayoutBuilder>([q = t.question, bubble = theme.colorScheme.primaryContainer, onBubble = theme.colorScheme.onPrimaryContainer](tk::BuildContext&, const tk::BoxConstraints& box) -> tk::WidgetPtr {
                return tk::Align({.alignment = tk::Alignment::centerEnd(),
                                  .child = tk::ConstrainedBox({.maxWidth = box.maxWidth * 0.8,
                                                               .child = tk::Container({.padding = tk::EdgeInsets::symmetric(14, 10),
                                                                                       .decoration = tk::BoxDecoration{.color = bubble, .borderRadius = tk::BorderRadius::circular(16)},
                                                                                       .child = tk::Text(q, {.style = {.color = onBubble}})})})});
            }));
            if (t.answer)
                items.push_back(answerCard(ctx, int(i), *t.answer));
            else if (t.error)
                items.push_back(SectionCard({.child = tk::Text(*t.error, {.style = {.color = theme.colorScheme.error}}),
                                             .key = QStringLiteral("assistant-error-") + QString::number(i)}));
            else
                items.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                           .child = tk::SizedBox({.width = 20, .height = 20, .child = tk::CircularProgressIndicator({.strokeWidth = 2})})}));
        }
        // While busy the arrow has no handler, but the keyboard's send key still reaches ask().
        // askTask turns that call away before it clears the field, so the typed text is kept.
        const tk::WidgetPtr input = questionBar(ctx, {.controller = field_,
                                                      .hint = l.asHint(),
                                                      .sendTooltip = l.asSend(),
                                                      .onSubmitted = [this](const QString& text) { ask(text); },
                                                      .onSend = busy_ ? tk::VoidCallback() : [this] { ask(field_->text()); },
                                                      .fieldKey = "assistant-input",
                                                      .sendKey = "assistant-send"});
        return tk::Scaffold(
            {.appBar = tk::AppBar({.title = tk::Text(l.toolAssistant())}),
             .body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                 .children = {tk::Expanded(tk::ListView({.controller = scroll_,
                                                                         .padding = tk::EdgeInsets::all(16),
                                                                         .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                  .spacing = 12,
                                                                                                  .children = std::move(items)})}})),
                                              input}})});
    }

private:
    // Builds the card of one answer: the text, its sources as tappable rows, and a note when the
    // answer came from the rules engine. The text takes its direction from the answer's own
    // locale, which may differ from that of the app.
    tk::WidgetPtr answerCard(tk::BuildContext& ctx, int index, const AssistantAnswer& a) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const tk::TextStyle small = text.bodySmall.merge({.color = MerLook::of(ctx).muted()});
        std::vector<tk::WidgetPtr> col{tk::Text(a.answer, {.textDirection = textDirectionOf(a.locale)}),
                                       tk::Text(l.asSources(), {.style = text.titleSmall.merge({.fontWeight = 600})})};
        if (a.citations.empty()) col.push_back(tk::Text(l.asNoSources(), {.style = small}));
        for (std::size_t c = 0; c < a.citations.size(); ++c) {
            const Citation& cite = a.citations[c];
            std::vector<tk::WidgetPtr> under{tk::Text(citationTypeLabel(l, cite.type), {.style = small})};
            if (cite.at) under.push_back(tk::Text(fmtWhen(ctx, cite.at), {.style = small}));
            // The currency is optional: an amount of 80 with EUR gives the formatted number, a
            // space and "EUR", and without a currency the number stands alone. The whole is
            // isolated as left-to-right so that its parts keep their order inside right-to-left
            // text.
            if (cite.amount) {
                QString amount = fmtPlain(cite.amount->toDouble());
                if (cite.currency && !cite.currency->isEmpty()) amount += u' ' + *cite.currency;
                under.push_back(tk::Text(ltrIsolate(amount), {.style = small, .key = QStringLiteral("assistant-cite-amount-") + QString::number(index) + u'-' + QString::number(c)}));
            }
            if (cite.simulated) under.push_back(SimBadge());
            // The handler copies the citation, since `cite` refers into the stored answer and the
            // tap comes later. The key joins turn and source, so the first source of the third
            // turn ends in "2-0".
            col.push_back(tk::ListTile({.leading = tk::Icon(merIcon(cite.type == u"event" ? glyph::event : glyph::description)),
                                        .title = tk::Text(cite.label),
                                        .subtitle = tk::Wrap({.spacing = 10, .runSpacing = 2, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(under)}),
                                        .onTap = [this, cite] { run(openCitation(cite)); },
                                        .contentPadding = tk::EdgeInsets::all(0),
                                        .key = QStringLiteral("assistant-cite-") + QString::number(index) + u'-' + QString::number(c)}));
        }
        // Compared as optionals, so an answer that names no engine does not get the note.
        if (a.engine == std::optional<QString>(QStringLiteral("rules"))) col.push_back(tk::Text(l.asEngineRules(), {.style = small, .key = "assistant-rules"}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(col)}),
                            .key = QStringLiteral("assistant-answer-") + QString::number(index)});
    }

    void ask(const QString& text) { run(askTask(text)); }

    // Takes the text by value because the coroutine goes on after ask() has returned, when the
    // caller's string may be gone.
    rt::Task<void> askTask(QString text) {
        const QString question = text.trimmed();
        LogFacade* app = &AppScope::read<LogFacade>(context());
        const std::optional<Vehicle> car = app->currentVehicle();
        OwnerLogOps* owner = &app->ownerLog();
        // Blank text, no car or a question already running ends the task before anything has
        // changed. This is the one check that all the ways of asking share.
        if (question.isEmpty() || !car || busy_) co_return;
        // The position the new turn is about to get: with two turns present it is 2. An index
        // stays right if the vector reallocates, where a pointer or reference would not.
        const std::size_t at = turns_.size();
        // The turn is added before the await, so the question and its spinner are on screen while
        // the answer is fetched.
        setState([&] {
            turns_.push_back({question, std::nullopt, std::nullopt});
            busy_ = true;
            field_->setText(QString());
        });
        const QString offline = L10nX::l(context()).asOffline();
        try {
            AssistantAnswer answer = co_await owner->ask(car->id, question);
            setState([&] { turns_[at].answer = std::move(answer); });
        } catch (const NetworkException&) {
            // Uses the same text as the offline notice at the top of the list.
            setState([&] { turns_[at].error = offline; });
        } catch (const std::exception& e) {
            const QString message = ownerErrorText(context(), e);
            setState([&] { turns_[at].error = message; });
        }
        setState([this] { busy_ = false; });
        // The list gets its new height in the next layout, so scrolling right now would stop at
        // the old end. The page may be closed by then, hence the mounted test.
        addPostFrameCallback([this] {
            if (mounted()) scrollToEnd();
        });
    }

    // Glides to the end of the list in a quarter of a second, easing out.
    void scrollToEnd() {
        // Before the list has been laid out there is no range to scroll in.
        if (!scroll_->hasExtent()) return;
        // Made on first use and then kept. The listener is added just here, so each tick moves the
        // list once however many questions are asked.
        if (!toEnd_) {
            toEnd_ = std::make_unique<tk::AnimationController>(*this, tk::AnimationArgs{.duration = rt::milliseconds(250), .curve = tk::curves::easeOut()});
            // Moves a fraction of the way from the start to the end: from 200 with an end at 1000,
            // a value of 0.5 gives 600. The end is read again on every tick, so the glide still
            // lands there if the list grows meanwhile.
            toEnd_->addListener([this] { scroll_->jumpTo(from_ + (scroll_->maxScrollExtent() - from_) * toEnd_->value()); });
        }
        // Must be set before the animation starts, because the listener measures from it.
        from_ = scroll_->offset();
        toEnd_->forward(0.0);
    }

    // The controller is tied to this state and its listener captures `this`, so it is released
    // here while the state still exists.
    void dispose() override { toEnd_.reset(); }

    // Opens what a citation points at. Records and invoices try the record first and then the
    // attachment, and events are searched in the car's feed. Each successful branch returns, so
    // running on to the end means that nothing was found.
    rt::Task<void> openCitation(Citation cite) {
        LogFacade* app = &AppScope::read<LogFacade>(context());
        HomeFacade* home = &AppScope::read<HomeFacade>(context());
        const std::optional<Vehicle> car = app->currentVehicle();
        if (!car) co_return;
        const auto& l = L10nX::l(context());
        OwnerLogOps* owner = &app->ownerLog();
        if (cite.type == u"record" || cite.type == u"invoice") {
            {
                // The lookup below needs the car's records in memory; without this wait, a record
                // not loaded yet would look like a missing one.
                co_await owner->recordsView().whenLoaded(car->id);
            }
            if (cite.id && owner->recordsView().byId(car->id, *cite.id)) {
                co_await push(tk::pageRoute(std::make_shared<RecordDetailScreen>(*cite.id), QStringLiteral("RecordDetailScreen")));
                co_return;
            }
            if (cite.attachmentId) {
                // Wraps the owner log's method so that openAttachment can ask for the address by
                // vehicle and attachment id without knowing where it comes from.
                AttachmentLink link = [owner](QString v, QString a) { return owner->attachmentUrl(std::move(v), std::move(a)); };
                co_await openAttachment(context(), car->id, *cite.attachmentId, std::nullopt, link);
                co_return;
            }
        } else if (cite.type == u"event") {
            if (cite.id) {
                for (const CarEvent& e : home->feed(car->id).events)
                    if (e.id == *cite.id) {
                        auto page = pushRoute(context().ref(), EventDetailPage{.eventId = *cite.id});
                        co_await std::move(page);
                        // Leaves as soon as the page is done, so the loop never resumes over a
                        // list that may have changed during the wait.
                        co_return;
                    }
            }
        } else {
            // Other types have no page to open, so the tap just shows the source's label.
            showSnack(context(), cite.label);
            co_return;
        }
        showSnack(context(), l.asCiteMissing());
    }

    rt::Task<void> push(tk::RoutePtr route) {
        co_await tk::Navigator::push(context(), std::move(route));
    }

    std::shared_ptr<tk::TextEditingController> field_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::ScrollController> scroll_ = std::make_shared<tk::ScrollController>();
    std::unique_ptr<tk::AnimationController> toEnd_;
    double from_ = 0;
    // Append-only: askTask relies on a turn's index staying valid across its await, and the widget
    // keys rely on it too.
    std::vector<Turn> turns_;
    // True from the moment a turn is added until its answer or error is in.
    bool busy_ = false;
    UsageSlot usage_;
};

}  // namespace car_memory_detail

std::unique_ptr<tk::StateBase> AssistantScreen::createState() const { return std::make_unique<car_memory_detail::CarMemoryState>(); }

}  // namespace mer
