/*
 * Shows the screen where the user puts questions to the assistant and reads the answers as a
 * growing list of cards. A consent page stands in front until consent is given. Typed text,
 * suggestion chips and the button for an exact answer all go through ask() to askTask(), which
 * allows one request at a time and ends in a new card or a problem code; speech only fills the
 * text field. When the network fails, an answer kept for a single trouble code can stand in. The
 * allowance is fetched after the first frame and then updated from answers that carry counts.
 */
#include "lib/ui/assistant/ai_ask_screen.h"

#include "lib/controller/facades/assistant_facade.h"
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/assistant/assistant_repo.h"
#include "lib/core/base/json_read.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/assistant/assistant_cards.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/settings/report_button.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QRegularExpression>

namespace mer {
namespace ai_ask_detail {

// Applies to typed text through the field's formatter and to spoken text through the cut in
// listen().
constexpr int kQuestionLimit = 400;

// The question is kept in its trimmed form beside its answer: it is shown above the card and sent
// again when the user asks for the exact answer.
struct Asked {
    AiAnswer answer;
    QString question;
};

class AiAskState : public tk::State<AiAskScreen> {
public:
    void initState() override {
        // Waits for the first frame because loadQuota() looks up the scope through context() and
        // calls setState. The screen may be gone by the time the callback runs, hence the
        // mounted() check.
        addPostFrameCallback([this] {
            if (mounted()) run(loadQuota());
        });
    }
    void didChangeDependencies() override {
        usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("owner.ai_ask"));
        AssistantFacade& app = AppScope::read<AssistantFacade>(context());
        // This method can run again whenever a dependency changes. Consent is read only the first
        // time, so a later run cannot overwrite the value the consent page's callback has set.
        if (!consentRead_) {
            consented_ = app.aiConsented();
            consentRead_ = true;
        }
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AppScope::of<AssistantFacade>(ctx);  // the allowance and votes follow the controller
        const auto& l = L10nX::l(ctx);
        tk::WidgetPtr body;
        if (!consented_)
            body = std::make_shared<AiConsentPage>([this] { setState([this] { consented_ = true; }); });
        else
            body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                               .children = {tk::Expanded(list(ctx)), bottom(ctx)}});
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.hubAsk())}), .body = body});
    }

private:
    // Both checks are false while quota_ is empty, so questions are allowed before the allowance
    // has arrived or when it could not be fetched.
    bool switchedOff() const { return quota_ && !quota_->available; }
    // With a limit of 10, 9 used is not spent and 10 is. Being spent blocks only the exact-answer
    // button and adds a note; the send button stays usable.
    bool spent() const { return quota_ && quota_->available && quota_->used >= quota_->limit; }
    // Gives 0 when there is no scan, when it is not an object, or when "codes" is missing or not
    // an array, and the line about the scan is then left out.
    qint64 scanCodeCount() const {
        const auto& scan = widget().args.scan;
        if (!scan || !scan->is_object()) return 0;
        const auto it = scan->find("codes");
        return it != scan->end() && it->is_array() ? qint64(it->size()) : 0;
    }

    tk::WidgetPtr list(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        std::vector<tk::WidgetPtr> items;
        if (const qint64 n = scanCodeCount(); n > 0)
            items.push_back(tk::Row({.spacing = 8, .children = {tk::Icon(merIcon(glyph::settings_suggest), {.size = 18}), tk::Expanded(tk::Text(l.aiAboutScan(n)))},
                                     .key = "ai-scan"}));
        // The intro and the chips go for good once the first answer is in, as asked_ only ever
        // grows. They stay after a failed question.
        if (asked_.empty() && !switchedOff()) {
            items.push_back(tk::Text(l.aiIntro(), {.style = text.titleSmall, .key = "ai-intro"}));
            const QString suggestions[] = {l.aiSuggest1(), l.aiSuggest2(), l.aiSuggest3()};
            std::vector<tk::WidgetPtr> chips;
            for (int i = 0; i < 3; ++i) {
                const QString q = suggestions[i];
                // An empty callback disables the chip while a request runs. The lambda copies `q`,
                // since the array of suggestions ends with this build.
                chips.push_back(tk::ChoiceChip({.label = q,
                                                .onSelected = busy_ ? std::function<void(bool)>() : [this, q](bool) { ask(q); },
                                                .showCheckmark = false,
                                                .key = QStringLiteral("ai-suggest-") + QString::number(i)}));
            }
            items.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
        }
        // Oldest first. Answers are only appended, so an index keeps naming the same answer and
        // can serve in the widget keys.
        for (std::size_t i = 0; i < asked_.size(); ++i) {
            items.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(),
                                       .child = tk::Container({.padding = tk::EdgeInsets::symmetric(14, 10),
                                                               .decoration = tk::BoxDecoration{.color = theme.colorScheme.primaryContainer,
                                                                                               .borderRadius = tk::BorderRadius::circular(16)},
                                                               .child = tk::Text(asked_[i].question, {.style = {.color = theme.colorScheme.onPrimaryContainer}})})}));
            items.push_back(answerCard(ctx, int(i)));
        }
        if (busy_) items.push_back(tk::Center(tk::CircularProgressIndicator({.key = "ai-busy"})));
        if (problem_) items.push_back(SectionCard({.child = tk::Text(problemText(l, *problem_)), .key = "ai-problem"}));
        // Skipped while a problem is shown: for "ai_unavailable" problemText() gives these same
        // words, and they would appear twice.
        if (switchedOff() && !problem_) items.push_back(SectionCard({.child = tk::Text(l.aiUnavailable()), .key = "ai-off"}));
        return tk::ListView({.controller = scroll_,
                             .padding = tk::EdgeInsets::all(16),
                             .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 12, .children = std::move(items)})}});
    }

    // The source decides what the card offers. A reference answer gets its own label and no report
    // button; a personal one gets no button for an exact answer, while the other sources do.
    tk::WidgetPtr answerCard(tk::BuildContext& ctx, int i) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const AiAnswer& a = asked_[std::size_t(i)].answer;
        const QString n = QString::number(i);
        std::vector<tk::WidgetPtr> col;
        if (a.understood) col.push_back(tk::Text(l.aiUnderstood(*a.understood), {.style = text.bodySmall, .key = QStringLiteral("ai-understood-") + n}));
        col.push_back(tk::Text(a.answer, {.selectable = true, .key = QStringLiteral("ai-answer-text-") + n}));
        col.push_back(std::make_shared<AiEvidence>(a.evidence));
        col.push_back(std::make_shared<AiSourceLine>(a.source, a.approved, QStringLiteral("ai-source-") + n));
        col.push_back(tk::Row({.spacing = 6,
                               .children = {tk::Icon(merIcon(glyph::info), {.size = 16}),
                                            tk::Expanded(tk::Text(a.source == AiSource::reference ? l.aiLabelReference() : l.aiLabel(), {.style = text.bodySmall}))},
                               .key = QStringLiteral("ai-label-") + n}));
        // Voting needs a case to vote on, so an answer without a caseId, such as one from
        // offlineAnswer(), has no vote row.
        if (a.caseId) col.push_back(std::make_shared<AiVote>(*a.caseId));
        if (a.source != AiSource::reference)
            col.push_back(ReportButton({.kind = QStringLiteral("ai"),
                                        .ref = a.caseId ? std::optional<QString>(QString::number(*a.caseId)) : std::nullopt,
                                        .text = a.answer,
                                        .key = QStringLiteral("report-ai-") + n}));
        if (a.source != AiSource::personal) {
            // Copied for the button's callback: `a` and the entry it points into may move when
            // asked_ grows, so a reference must not outlive this build.
            const QString question = asked_[std::size_t(i)].question;
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::TextButton({.onPressed = busy_ || spent() ? tk::VoidCallback() : [this, question] { ask(question, true); },
                                                              .child = tk::Text(l.aiExact()),
                                                              .key = QStringLiteral("ai-exact-") + n})}));
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 8, .children = std::move(col)}),
                            .key = QStringLiteral("ai-answer-") + n});
    }

    tk::WidgetPtr bottom(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        std::vector<tk::WidgetPtr> col;
        // The count appears only once an allowance is known and the assistant is available; until
        // then the bar has nothing above it.
        if (quota_ && quota_->available) {
            col.push_back(tk::Text(l.aiLeft(quota_->used, quota_->limit), {.style = theme.textTheme.bodySmall, .key = "ai-left"}));
            if (spent()) col.push_back(tk::Text(l.aiSpentNote(), {.style = theme.textTheme.bodySmall, .key = "ai-spent"}));
        }
        const std::shared_ptr<tk::SpeechInput> speech = tk::PlatformScope::of(ctx).speech;
        // Stays null when the platform has no speech input or it is not available, and the bar is
        // then built without a microphone.
        tk::WidgetPtr voice;
        if (speech && speech->available())
            voice = tk::IconButton({.icon = tk::Icon(listening_ ? merIconFill(glyph::mic) : merIcon(glyph::mic)),
                                    .onPressed = busy_ || switchedOff() ? tk::VoidCallback() : [this] { run(listen()); },
                                    .tooltip = listening_ ? l.voiceListening() : l.voiceStart(),
                                    .key = "ai-voice"});
        // Submitting from the keyboard is not held back by busy_ here, unlike the send button;
        // askTask() turns such a call away itself.
        return questionBar(ctx, {.controller = field_,
                                 .hint = l.aiHint(),
                                 .sendTooltip = l.aiSend(),
                                 .enabled = !switchedOff(),
                                 .maxLines = 3, .minLines = 1,
                                 .inputFormatters = {tk::formatters::lengthLimit(kQuestionLimit)},
                                 .onSubmitted = [this](const QString&) { ask(std::nullopt); },
                                 .onSend = busy_ || switchedOff() ? tk::VoidCallback() : [this] { ask(std::nullopt); },
                                 .above = std::move(col),
                                 .voice = voice,
                                 .fieldKey = "ai-question",
                                 .sendKey = "ai-send"});
    }

    // Takes the codes stored in problem_: "offline" is set by this class, the rest come from
    // ApiException::code(). A code not listed gets the general failure text.
    static QString problemText(const AppLocalizations& l, const QString& code) {
        if (code == u"offline") return l.shareCarNeedsOnline();
        if (code == u"ai_unavailable") return l.aiUnavailable();
        if (code == u"ai_limit") return l.aiLimit();
        if (code == u"ai_busy") return l.aiBusy();
        if (code == u"ai_not_enabled") return l.smartNotEnabled();
        return l.aiFailed();
    }

    // Without `given` the text field supplies the question; chips and the exact-answer button pass
    // their own text.
    void ask(std::optional<QString> given, bool exact = false) { run(askTask(std::move(given), exact)); }

    // Sends one question and records the outcome. The typed text is cleared only when an answer
    // was added, so after a failure the user can send it again without retyping.
    rt::Task<void> askTask(std::optional<QString> given, bool exact) {
        const QString question = given.value_or(field_->text()).trimmed();
        // The length is checked after trimming, so "  a " counts as 1 and is ignored. There is no
        // suspension between testing busy_ and setting it below, so a second tap cannot slip in
        // between.
        if (question.size() < 2 || busy_) co_return;
        // Both facades are looked up before the first co_await, so the code that runs after it
        // needs no further lookup through context().
        AssistantFacade* app = &AppScope::read<AssistantFacade>(context());
        DiagnosisFacade* diagnosis = &AppScope::read<DiagnosisFacade>(context());
        setState([this] {
            busy_ = true;
            problem_.reset();
        });
        // Holds an unexpected exception so that busy_ is cleared before it is passed on; thrown
        // straight away, it would leave the screen busy with its buttons disabled.
        std::exception_ptr other;
        try {
            AiAnswer answer = co_await app->askAi(question, exact, widget().args.scan);
            // `answer` is moved into asked_ here, so its counts must be read first. The field is
            // cleared even if the question came from a chip or the exact-answer button.
            setState([&] {
                // Only an answer that gave both counts says anything about the allowance.
                if (answer.counted) quota_ = AiQuota{true, answer.limit, answer.used};
                asked_.push_back({std::move(answer), question});
                field_->setText(QString());
            });
        } catch (const NetworkException&) {
            // A kept answer replaces the offline message altogether; problem_ is then left empty,
            // as it was reset at the start.
            std::optional<AiAnswer> kept = offlineAnswer(*diagnosis, question);
            setState([&] {
                if (kept) {
                    asked_.push_back({std::move(*kept), question});
                    field_->setText(QString());
                } else {
                    problem_ = QStringLiteral("offline");
                }
            });
        } catch (const ApiException& e) {
            setState([&] { problem_ = e.code(); });
        } catch (...) {
            other = std::current_exception();
        }
        setState([this] { busy_ = false; });
        if (other) std::rethrow_exception(other);
    }

    // Codes named in the question come first, and the scan is used only if there are none. Exactly
    // one code must result: "What is P0420?" is looked up, while "P0420 or P0171" gives no answer,
    // since a kept answer belongs to a single code.
    std::optional<AiAnswer> offlineAnswer(DiagnosisFacade& app, const QString& question) const {
        QStringList codes = codesInQuestion(question);
        if (codes.isEmpty()) {
            const auto& scan = widget().args.scan;
            if (scan && scan->is_object())
                if (const auto it = scan->find("codes"); it != scan->end() && it->is_array())
                    for (const rt::Json& c : *it)
                        if (c.is_object()) codes.push_back(c.contains("code") ? jTextOrJson(jField(c, "code")) : QString());
        }
        if (codes.size() != 1) return std::nullopt;
        const std::optional<KeptAnswer> kept = app.keptAnswer(codes.front());
        if (!kept || !kept->answer) return std::nullopt;
        AiAnswer a;
        a.answer = *kept->answer;
        // Marked as learned, so the card carries the ordinary AI label and the report button. The
        // code fills `understood`, which shows the user what the answer was matched to.
        a.source = AiSource::learned;
        a.approved = kept->approved;
        a.understood = codes.front();
        return a;
    }

    // On a failure quota_ stays empty, which hides the count but does not block asking; the
    // problem shown is cleared by the next question.
    rt::Task<void> loadQuota() {
        AssistantFacade* app = &AppScope::read<AssistantFacade>(context());
        try {
            const AiQuota quota = co_await app->aiQuota();
            setState([&] { quota_ = quota; });
        } catch (const ApiException& e) {
            setState([&] { problem_ = e.code(); });
        } catch (const NetworkException&) {
            setState([&] { problem_ = QStringLiteral("offline"); });
        }
    }

    rt::Task<void> listen() {
        const std::shared_ptr<tk::SpeechInput> speech = tk::PlatformScope::of(context()).speech;
        // The button can still be pressed while listening, so this check keeps a second session
        // from starting.
        if (!speech || listening_) co_return;
        setState([this] { listening_ = true; });
        const std::optional<QString> text = co_await speech->listen(L10nX::lang(context()));
        setState([this] { listening_ = false; });
        // Heard text replaces what is in the field and waits there for the user to send it. An
        // empty result changes nothing, and no result at all brings up the voice-off message.
        if (text && !text->isEmpty())
            field_->setText(text->left(kQuestionLimit));
        else if (!text)
            showSnack(context(), L10nX::l(context()).voiceOff());
    }

    std::shared_ptr<tk::TextEditingController> field_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::ScrollController> scroll_ = std::make_shared<tk::ScrollController>();
    std::vector<Asked> asked_;
    bool busy_ = false;
    bool listening_ = false;
    bool consented_ = false;
    bool consentRead_ = false;
    // A code for problemText(), not text to show, so the message is made in the current language
    // at every build.
    std::optional<QString> problem_;
    // Empty means not known yet, which is different from an allowance that says unavailable.
    std::optional<AiQuota> quota_;
    UsageSlot usage_;
};

}  // namespace ai_ask_detail

std::unique_ptr<tk::StateBase> AiAskScreen::createState() const { return std::make_unique<ai_ask_detail::AiAskState>(); }

// Finds trouble codes in any letter case, upper-cases them and keeps each once, in order of first
// appearance: "p0420, U0100 and P0420" gives P0420 and U0100. The pattern asks for no word
// boundary, so a code inside a longer run of characters is found too.
QStringList codesInQuestion(const QString& question) {
    // Static, so the pattern is built on the first call only.
    static const QRegularExpression code(QStringLiteral("[PCBU][0-9][0-9A-F]{3}"), QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    auto it = code.globalMatch(question);
    while (it.hasNext()) {
        const QString c = it.next().captured(0).toUpper();
        if (!out.contains(c)) out.push_back(c);
    }
    return out;
}

}  // namespace mer
