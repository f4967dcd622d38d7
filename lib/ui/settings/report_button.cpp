/*
 * Asks for a reason and an optional note in a dialog, then turns the answer into one JSON request
 * and shows its outcome as a short message. A tap on the button starts askReport, which creates a
 * ReportDraft and shares it with the dialog: chips and text field write into it, and the coroutine
 * reads it once the dialog has closed. The buttons hand back only yes or no. The context can go
 * away during either wait, so it is tested again after each before it is used.
 */
#include "lib/ui/settings/report_button.h"

#include "lib/controller/facades/account_facade.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <memory>

namespace mer {

namespace {

// What the dialog hands back: the chosen reason and the note's field.
struct ReportDraft {
    // Holds a ReportReason value such as "spam", which goes into the request, not the translated
    // label.
    QString reason;
    std::shared_ptr<tk::TextEditingController> note = std::make_shared<tk::TextEditingController>();
};

// The draft is shared with the coroutine that opened the dialog, so the choice and the note can
// still be read after this widget is gone.
class ReportDialog : public tk::StatefulWidget {
public:
    ReportDialog(std::vector<ReportReason> reasons, std::shared_ptr<ReportDraft> draft)
        : reasons(std::move(reasons)), draft(std::move(draft)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::vector<ReportReason> reasons;
    std::shared_ptr<ReportDraft> draft;
};

// Keeps no data of its own: the selected chip is worked out from the draft at each build, and
// setState serves to redraw the chips after the draft has changed.
class ReportDialogState : public tk::State<ReportDialog> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& draft = widget().draft;
        std::vector<tk::WidgetPtr> chips;
        for (const ReportReason& r : widget().reasons) {
            // A copy, because the tap handler runs after the loop variable it comes from has
            // ended.
            const QString value = r.value;
            chips.push_back(tk::ChoiceChip({.label = r.label,
                                            .selected = draft->reason == value,
                                            .onSelected =
                                                [this, value](bool) {
                                                    // The bool of the chip is ignored, so tapping the
                                                    // chosen chip again keeps it chosen and the draft is
                                                    // never left without a reason.
                                                    setState([this, value] { widget().draft->reason = value; });
                                                },
                                            .key = "report-" + value}));
        }
        // The buttons fire after this build, so they hold a reference that can be tested instead
        // of the build context itself.
        const tk::ContextRef ref = ctx.ref();
        return tk::AlertDialog(
            {.title = tk::Text(l.repTitle()),
             .content = tk::SingleChildScrollView(
                 {.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                       .mainAxisSize = tk::MainAxisSize::min,
                                       .spacing = 12,
                                       .children = {tk::Text(l.repWhat()),
                                                    tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}),
                                                    tk::TextField({.controller = draft->note,
                                                                   .decoration = {.labelText = l.repMore()},
                                                                   .keyboardType = tk::TextInputType::multiline,
                                                                   .textInputAction = tk::TextInputAction::newline,
                                                                   .maxLines = 3, .minLines = 1,
                                                                   .maxLength = 300,
                                                                   .key = "report-text"})}})}),
             .actions = {tk::TextButton({.onPressed = [ref] {
                                             if (ref) tk::Navigator::pop(*ref, false);
                                         },
                                         .child = tk::Text(l.cancel()),
                                         .key = "report-cancel"}),
                         tk::FilledButton({.onPressed = [ref] {
                                               // Only this true lets askReport go on to send; the
                                               // reason and note travel in the draft, not in the
                                               // result.
                                               if (ref) tk::Navigator::pop(*ref, true);
                                           },
                                           .child = tk::Text(l.repSend()),
                                           .key = "report-send"})}});
    }
};

std::unique_ptr<tk::StateBase> ReportDialog::createState() const { return std::make_unique<ReportDialogState>(); }

// All parameters are taken by value: the coroutine outlives the tap that started it and needs its
// own strings across both waits.
rt::Task<void> askReport(tk::ContextRef ref, QString kind, std::optional<QString> refId, std::optional<QString> text) {
    if (!ref) co_return;
    AccountFacade* app = &AppScope::read<AccountFacade>(*ref);
    const std::vector<ReportReason> reasons = reportReasons(L10nX::l(*ref), kind);
    auto draft = std::make_shared<ReportDraft>();
    // Preselects the first reason, so sending at once is valid. This relies on reportReasons
    // returning a non-empty list for every kind, as it does now.
    draft->reason = reasons.front().value;
    // The builder captures the list and the draft by value, so it can run again and still show the
    // same choice and note.
    auto dialog = tk::showDialog<bool>(
        *ref, [reasons, draft](tk::BuildContext&) -> tk::WidgetPtr { return ReportDialog(reasons, draft); });
    const std::optional<bool> sent = co_await std::move(dialog);
    // An empty result, one without true or false, counts as a cancel. Nothing is sent then, nor
    // when the screen under the dialog has gone.
    if (!sent.value_or(false) || !ref) co_return;

    const rt::Json body = reportBody(kind, refId, draft->reason, draft->note->text(), text);
    QString message;
    try {
        // The two handlers below turn service errors and network errors into text; an exception of
        // another type leaves this task.
        co_await app->sendReport(body);
        if (!ref) co_return;
        message = L10nX::l(*ref).repDone();
    } catch (const ApiException& e) {
        if (!ref) co_return;
        message = errorCodeText(L10nX::l(*ref), e.code());
    } catch (const NetworkException&) {
        if (!ref) co_return;
        message = L10nX::l(*ref).errOffline();
    }
    // Reached with a valid context on all three paths, since each has just tested it and nothing
    // waits in between.
    showSnack(*ref, message);
}

}  // namespace

std::vector<ReportReason> reportReasons(const AppLocalizations& l, const QString& kind) {
    // Any kind other than "ai" gets the second list. The value "wrong" occurs in both, with a
    // label that suits the kind.
    if (kind == u"ai")
        return {{QStringLiteral("wrong"), l.repWrong()}, {QStringLiteral("harm"), l.repHarm()}, {QStringLiteral("abuse"), l.repAbuse()}};
    return {{QStringLiteral("abuse"), l.repAbuse()}, {QStringLiteral("spam"), l.repSpam()}, {QStringLiteral("wrong"), l.repMisleading()}};
}

rt::Json reportBody(const QString& kind, const std::optional<QString>& ref, const QString& reason, const QString& note,
                    const std::optional<QString>& text) {
    rt::Json body = rt::Json::object();
    body["kind"] = kind.toStdString();
    // A missing reference leaves the key out instead of sending null; an empty string that is
    // present is still sent.
    if (ref) body["ref"] = ref->toStdString();
    body["reason"] = reason.toStdString();
    const QString trimmed = note.trimmed();
    if (!trimmed.isEmpty()) body["note"] = trimmed.toStdString();
    if (text) {
        QString cut = *text;
        // With the limit of 2000, a text of 2001 units is cut to 2000, or to 1999 when the 2000th
        // unit is the first half of a pair. A text of exactly 2000 is sent whole.
        if (cut.size() > kReportTextLimit) {
            cut.truncate(kReportTextLimit);
            // Half a character would reach the service as a replacement mark.
            if (cut.back().isHighSurrogate()) cut.chop(1);
        }
        body["text"] = cut.toStdString();
    }
    return body;
}

tk::WidgetPtr ReportButton::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    // The tap handler keeps this copy, so it does not depend on the widget object still existing.
    const ReportButtonArgs a = args;
    return tk::Align({.alignment = tk::Alignment::centerStart(),
                      .child = tk::TextButton({.onPressed = [ref = ctx.ref(), a] { runWhileMounted(ref, [&] { return askReport(ref, a.kind, a.ref, a.text); }); },
                                               .icon = tk::Icon(merIcon(glyph::flag), {.size = 16}),
                                               .child = tk::Text(l.repTitle()),
                                               .key = "report-" + args.kind})});
}

}  // namespace mer
