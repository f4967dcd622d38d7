/*
 * Explains a fault code that the user types in, optionally narrowed by code type and control unit.
 * The keyboard, the button, a choice chip and an accepted correction all end in explain(), which
 * reads the fields, clears the old result and starts lookUp(). That stores an answer or an error
 * text, and build() draws the result card from it. An ambiguous answer offers chips that fill in a
 * detail and ask again. For the user's own car the result can be written to the log through
 * saveToLog() and keep().
 */
#include "lib/ui/diagnosis/code_tab.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/code_looking_up.h"
#include "lib/ui/diagnosis/explanation_views.h"
#include "lib/ui/diagnosis/fault_extras.h"
#include "lib/ui/diagnosis/outlook_cards.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"

#include <array>

namespace mer {
namespace {

// The code types, in the order the drop-down and the chips offer them.
const std::array<QString, 4>& codeKinds() {
    // The order counts, as the drop-down's position is this index plus one. The strings themselves
    // are passed to the lookup as the kind.
    static const std::array<QString, 4> kKinds{QStringLiteral("dtc_standard"), QStringLiteral("oem_code"),
                                               QStringLiteral("screen_alert"), QStringLiteral("inspection_symbol")};
    return kKinds;
}

// Capital letters while typing; the caret stays where it was.
tk::FormatterPtr upperCase() {
    return tk::formatters::fromFunction([](const tk::TextEditingValue&, const tk::TextEditingValue& next) {
        const QString upper = next.text.toUpper();
        // Some capitals take more room than the small letter: "ß" becomes "SS". The old offsets no
        // longer fit then, so the caret goes to the end.
        if (upper.size() != next.text.size()) return tk::TextEditingValue{upper, tk::TextSelection::collapsed(int(upper.size()))};
        return tk::TextEditingValue{upper, next.selection};
    });
}

// A field holding only spaces counts as not filled in, so the lookup gets no control unit rather
// than an empty one.
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// The typed code and control unit live in the controllers, the chosen type in kind_. A lookup
// works on copies of all three, so edits made meanwhile do not touch it.
class CodeTabState : public tk::State<CodeTab> {
public:
    void initState() override {
        // The code from args is only a starting value, read once here; later rebuilds leave the
        // user's text alone.
        code_ = std::make_shared<tk::TextEditingController>(widget().args.code.value_or(QString()));
        ecu_ = std::make_shared<tk::TextEditingController>();
        codeFocus_ = std::make_shared<tk::FocusNode>();
        ecuFocus_ = std::make_shared<tk::FocusNode>();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const MerLook look = MerLook::of(ctx);
        const bool otherCar = widget().args.otherCar;

        std::vector<tk::WidgetPtr> list;
        // 1. What to type: "for your variant" only where there is a car of one's own.
        const QString intro = otherCar || !app.currentVehicle() ? l.codeIntroAny() : l.codeIntro();
        list.push_back(tk::Text(intro, {.style = text.bodyMedium.merge({.color = look.muted()})}));
        list.push_back(tk::SizedBox({.height = 14}));
        // 2. The code.
        list.push_back(tk::TextField({.controller = code_,
                                      .focusNode = codeFocus_,
                                      .decoration = {.labelText = l.codeFieldLabel(), .hintText = QStringLiteral("P030100"), .errorText = error_},
                                      .textInputAction = tk::TextInputAction::search,
                                      .style = {.fontSize = 24, .letterSpacing = 3},
                                      .textDirection = tk::TextDirection::ltr,
                                      .autocorrect = false,
                                      .enableSuggestions = false,
                                      .inputFormatters = {upperCase()},
                                      .onSubmitted = [this](const QString&) { explain(); },
                                      .key = "code-input"}));
        list.push_back(tk::SizedBox({.height = 12}));
        // 3. The code type; the key names the chosen type, so a chip's choice shows at once.
        QStringList kindLabels{l.codeKindAny()};
        // Position 0 stands for any type, so a kind sits one place after its index: "oem_code" at
        // index 1 is shown at 2, and choosing 2 stores index 1 again.
        int selected = 0;
        for (std::size_t i = 0; i < codeKinds().size(); ++i) {
            kindLabels << kindLabel(l, codeKinds()[i]);
            if (kind_ == codeKinds()[i]) selected = int(i) + 1;
        }
        list.push_back(tk::RawDropdown({.labels = kindLabels,
                                        .selected = selected,
                                        .onChanged = [this](int i) {
                                            setState([&] {
                                                if (i <= 0) kind_.reset();
                                                else kind_ = codeKinds()[std::size_t(i - 1)];
                                            });
                                        },
                                        .label = l.codeKindOptional(),
                                        .key = tk::Key(QStringLiteral("kind-") + kind_.value_or(QStringLiteral("null")))}));
        list.push_back(tk::SizedBox({.height = 12}));
        // 4. The control unit.
        list.push_back(tk::TextField({.controller = ecu_,
                                      .focusNode = ecuFocus_,
                                      .decoration = {.labelText = l.codeEcuOptional()},
                                      .textDirection = tk::TextDirection::ltr,
                                      .autocorrect = false,
                                      .key = "code-ecu"}));
        list.push_back(tk::SizedBox({.height = 14}));
        // 5. Explain.
        list.push_back(tk::FilledButton(
            {.onPressed = busy_ ? tk::VoidCallback() : [this] { explain(); },
             .icon = busy_ ? tk::WidgetPtr(tk::CircularProgressIndicator({.strokeWidth = 2, .size = 18}))
                           : tk::WidgetPtr(tk::Icon(merIcon(glyph::search), {.size = 20})),
             .child = tk::Text(l.codeExplain()),
             .key = "code-explain"}));
        // 6. While the lookup runs.
        if (busy_) list.push_back(CodeLookingUp({.code = lookedUp_}));
        // 7. The answer.
        if (result_) {
            // explain() clears result_ at the start, so neither an old answer nor its save button
            // is on screen during a lookup.
            const ExplainResult& r = *result_;
            if (r.suggestion) list.push_back(suggestion(ctx, *r.suggestion));
            list.push_back(resultCard(ctx, r));
            // Saving needs a car of one's own and an answer that is not still waiting for a
            // detail.
            if (!otherCar && app.currentVehicle() && r.result != u"ambiguous") list.push_back(saveButton(ctx, r));
        }
        list.push_back(tk::SizedBox({.height = 24}));
        return tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(list)});
    }

private:
    // Looks the code up with the fields as they are; nothing waits for it.
    void explain() {
        const QString code = code_->text().trimmed();
        // The check comes before anything is cleared, so pressing explain on an empty field leaves
        // the last result in place.
        if (code.isEmpty()) {
            setState([&] { error_ = L10nX::l(context()).codeEmpty(); });
            return;
        }
        codeFocus_->unfocus();
        ecuFocus_->unfocus();
        // savedId_ belongs to the answer being replaced; if it stayed, the next answer would show
        // as already saved.
        setState([&] {
            busy_ = true;
            lookedUp_ = code;
            error_.reset();
            result_.reset();
            savedId_.reset();
        });
        DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(context());
        const CodeTab::Args& a = widget().args;
        // The variant goes along only as an id, and lookUp() uses it only for another car.
        run(lookUp(app, token(), code, trimmedOrNone(ecu_->text()), kind_, a.otherCar,
                         a.variant ? std::optional<QString>(a.variant->id) : std::nullopt));
    }

    // Text and options are taken by value because the coroutine runs on after explain() has
    // returned and its locals are gone.
    rt::Task<void> lookUp(DiagnosisFacade* app, rt::LiveToken alive, QString code, std::optional<QString> ecu,
                          std::optional<QString> kind, bool otherCar, std::optional<QString> variantId) {
        // Binds the coroutine to the state's token before the first real wait. The code after the
        // lookup uses this and context() with no check of its own, so it relies on this line
        // coming first.
        co_await rt::ownedBy(alive);
        std::optional<ExplainResult> answer;
        std::exception_ptr failure;
        try {
            // Another car is looked up by its variant, which may be missing; for the user's own
            // car no variant is passed.
            if (otherCar) {
                auto call = app->explainFor(variantId, code, ecu, kind);
                answer = co_await std::move(call);
            } else {
                answer = co_await app->explain(code, ecu, kind);
            }
        } catch (...) {
            // The failure is kept and dealt with after the try, so one setState serves both
            // outcomes and busy_ is cleared either way.
            failure = std::current_exception();
        }
        setState([&] {
            if (answer) result_ = std::move(*answer);
            if (failure) error_ = errorText(L10nX::l(context()), failure);
            busy_ = false;
        });
    }

    // The missing detail of an ambiguous code: a prompt and one chip per choice.
    tk::WidgetPtr needsField(tk::BuildContext& ctx, const ExplainResult& r) {
        const auto& l = L10nX::l(ctx);
        // Without a named field the prompt is the general one at the end of the chain, and any
        // options still appear as chips.
        const QString field = r.needsField.value_or(QString());
        QString prompt;
        if (field == u"kind") prompt = l.codeNeedsKind();
        else if (field == u"ecu") prompt = l.codeNeedsEcu();
        else if (field == u"variant") prompt = l.codeNeedsVariant();
        else prompt = l.explAmbiguous();
        QStringList choices = r.options;
        // A question about the type may come without choices; the full set of types then stands
        // in, so there is something to press.
        if (field == u"kind" && choices.isEmpty())
            for (const QString& k : codeKinds()) choices << k;
        std::vector<tk::WidgetPtr> chips;
        for (const QString& choice : choices) {
            if (field == u"kind") {
                chips.push_back(tk::ChoiceChip({.label = kindLabel(l, choice),
                                                .selected = kind_ == choice,
                                                .onSelected = [this, choice](bool) {
                                                    // explain() passes kind_ on, so it is set first. The
                                                    // bool is ignored: pressing the chip already
                                                    // selected looks the code up again instead of taking
                                                    // the type away.
                                                    setState([&] { kind_ = choice; });
                                                    explain();
                                                },
                                                .key = tk::Key(QStringLiteral("code-choice-") + choice)}));
            } else {
                // These choices are shown as they came, not translated, so they are laid out left
                // to right in every language.
                chips.push_back(tk::Directionality(
                    {.textDirection = tk::TextDirection::ltr,
                     .child = tk::ChoiceChip({.label = choice,
                                              .onSelected = [this, choice](bool) {
                                                  ecu_->setText(choice);
                                                  explain();
                                              },
                                              .key = tk::Key(QStringLiteral("code-choice-") + choice)})}));
            }
        }
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .children = {tk::Text(prompt, {.style = tk::Theme::of(ctx).textTheme.bodyLarge, .key = "code-needs"}),
                                        tk::SizedBox({.height = 10}),
                                        tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)})},
                           .key = "code-needs-field"});
    }

    // The corrected code, applied only when the user confirms.
    tk::WidgetPtr suggestion(tk::BuildContext& ctx, const ExplainSuggestion& s) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        // A copy, because the handler runs later, when s may be gone together with result_.
        const QString corrected = s.correctedCode;
        return SectionCard(
            {.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .children = {tk::Text(l.codeSuggestionTitle(ltrIsolate(corrected)), {.style = text.titleMedium}),
                                               tk::SizedBox({.height = 6}),
                                               tk::Text(l.codeSuggestionBody(), {.style = text.bodyMedium}),
                                               tk::SizedBox({.height = 10}),
                                               tk::Align({.alignment = tk::Alignment::centerStart(),
                                                          .child = tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback()
                                                                                                         : [this, corrected] {
                                                                                                               // The field is rewritten first, since explain()
                                                                                                               // reads the code from there.
                                                                                                               code_->setText(corrected);
                                                                                                               explain();
                                                                                                           },
                                                                                     .child = tk::Text(l.codeSuggestionApply()),
                                                                                     .key = "code-suggestion-apply"})})}}),
             .key = "code-suggestion"});
    }

    // Stacks the code, the notes, one of three bodies and the actions. The code shown and handed
    // on is normalizedCode from the answer, not the field's text, which may have changed since.
    tk::WidgetPtr resultCard(tk::BuildContext& ctx, const ExplainResult& r) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const MerLook look = MerLook::of(ctx);
        const CodeTab::Args& a = widget().args;
        std::vector<tk::WidgetPtr> col;
        col.push_back(CodeLabel(r.normalizedCode, {.style = text.headlineMedium, .key = "code-normalized"}));
        // A missing suffix and an empty one both leave the row out.
        if (r.suffix && !r.suffix->isEmpty()) col.push_back(LabeledValue({.label = l.labelSuffix(), .value = CodeLabel(*r.suffix)}));
        if (r.offline) {
            col.push_back(tk::SizedBox({.height = 6}));
            col.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                   .children = {tk::Icon(merIcon(glyph::info), {.size = 16, .color = look.muted()}), tk::SizedBox({.width = 6}),
                                                tk::Expanded(tk::Text(l.codeOfflineNote(), {.style = text.bodySmall.merge({.color = look.muted()})}))},
                                   .key = "code-offline"}));
        }
        if (!a.otherCar) col.push_back(LikelyFaultsCard({.codes = {r.normalizedCode}}));
        col.push_back(tk::SizedBox({.height = 10}));
        // A match that carries no explanation runs on to the last branch, so the explanation is
        // read only when it is there.
        if (r.result == u"matched" && r.explanation) {
            col.push_back(ExplanationView({.explanation = *r.explanation, .forShop = a.otherCar}));
        } else if (r.result == u"ambiguous") {
            col.push_back(needsField(ctx, r));
        } else {
            // The AI state is handed on only if the answer has an AI part; otherwise the view gets
            // nullopt.
            col.push_back(NoExplanationView({.result = r.result, .aiState = r.ai ? std::optional<QString>(r.ai->state) : std::nullopt}));
            col.push_back(NearestCenterCard({.code = r.normalizedCode, .urgency = QStringLiteral("info")}));
            col.push_back(tk::SizedBox({.height = 8}));
            col.push_back(tk::Text(l.explDisclaimer(), {.style = text.bodySmall.merge({.color = look.muted()})}));
        }
        // The actions close the card for each outcome, ambiguous ones included.
        col.push_back(CodeActions({.code = r.normalizedCode, .otherCar = a.otherCar, .variant = a.variant, .askWorkshop = !a.otherCar}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(col)}),
                            .key = "code-result"});
    }

    // Keeps the shown result in the car's log, once per lookup.
    tk::WidgetPtr saveButton(tk::BuildContext& ctx, const ExplainResult& r) {
        const auto& l = L10nX::l(ctx);
        const bool saved = savedId_.has_value();
        tk::VoidCallback save;
        // r is copied into the handler because a new lookup clears result_, which the reference
        // points into. The callback stays empty while a write runs and once savedId_ is set.
        if (!saved && !saving_) save = [this, r] { saveToLog(r); };
        return tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 8},
                            .child = tk::OutlinedButton({.onPressed = save,
                                                         .icon = tk::Icon(merIcon(saved ? glyph::done : glyph::save), {.size = 20}),
                                                         .child = tk::Text(saved ? l.savedToLog() : l.saveToLog()),
                                                         .key = "code-save"})});
    }

    void saveToLog(ExplainResult r) {
        // Set before the coroutine starts, so the rebuilt button has no action while the write is
        // under way.
        setState([&] { saving_ = true; });
        run(keep(&AppScope::read<DiagnosisFacade>(context()), token(), std::move(r)));
    }

    rt::Task<void> keep(DiagnosisFacade* app, rt::LiveToken alive, ExplainResult r) {
        // Bound to the state's token as in lookUp(), since the lines after the write use context()
        // again.
        co_await rt::ownedBy(alive);
        std::optional<LogEntry> entry;
        std::exception_ptr failure;
        try {
            entry = co_await app->saveExplanationToLog(std::move(r));
        } catch (...) {
            failure = std::current_exception();
        }
        // saving_ is cleared on failure too, and savedId_ then stays empty, so the user can press
        // save again.
        setState([&] {
            saving_ = false;
            if (entry) savedId_ = entry->id;
        });
        const auto& l = L10nX::l(context());
        // Only a written entry is told as saved; a failed write says why.
        if (failure) showSnack(context(), errorText(l, failure));
        else if (entry) showSnack(context(), ownerDoneText(l, app->online(), l.savedSnack()));
    }

    std::shared_ptr<tk::TextEditingController> code_, ecu_;
    std::shared_ptr<tk::FocusNode> codeFocus_, ecuFocus_;
    // Empty means any type, and the lookup then gets no kind.
    std::optional<QString> kind_;
    // Set for the time of a lookup; the explain button has no action meanwhile.
    bool busy_ = false;
    bool saving_ = false;
    // Kept apart from the field, so the progress row stays with the code that was sent even if the
    // user goes on typing.
    QString lookedUp_;
    std::optional<ExplainResult> result_;
    // The save button asks only whether this is set.
    std::optional<QString> savedId_;
    // Holds the message for an empty code as well as the text of a failed lookup, both shown at
    // the code field.
    std::optional<QString> error_;
};

}  // namespace

std::unique_ptr<tk::StateBase> CodeTab::createState() const { return std::make_unique<CodeTabState>(); }

// The tab's own build() returns a bare list, so this adds the app bar it needs to stand as a page
// and hands the same args on.
tk::WidgetPtr CodePage::build(tk::BuildContext& ctx) const {
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(L10nX::l(ctx).codeTitle())}), .body = CodeTab(args)});
}

}  // namespace mer
