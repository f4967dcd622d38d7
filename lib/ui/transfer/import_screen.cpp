/*
 * Takes a picture or document of an invoice or report, sends it up for the current car and shows
 * what came back. The picker path and the shared file path both end in uploading(), which fills
 * attachment_ and choices_. From these, build() draws a status card and then either the invoice
 * card, which leads to a prefilled record form, or the codes card. On the codes card addingCode()
 * appends to choices_, and confirming() sends them and keeps the returned events in confirmed_,
 * which locks the list. While busy_ is set, the buttons that start an upload, add a code or
 * confirm get no callback, so these jobs don't overlap.
 */
#include "lib/ui/transfer/import_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/log_forms.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/diagnosis/code_lookup.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/viewers.h"
#include "lib/ui/owner/forms/record_form_screen.h"

#include <set>

namespace mer {
namespace import_screen_detail {

using Rows = std::vector<tk::WidgetPtr>;

// A run of text kept left to right inside text of either direction.
QString isolated(const QString& s) { return QChar(0x2066) + s + QChar(0x2069); }

// The name becomes part of a widget key, such as "import-ocr-notRun", and is not shown to the
// owner, so it stays untranslated. The switch has no default, which lets a compiler warn when an
// outcome is added. A value outside the listed cases still ends at "unknown".
QString outcomeName(OcrOutcome o) {
    switch (o) {
        case OcrOutcome::analyzed: return QStringLiteral("analyzed");
        case OcrOutcome::unreadable: return QStringLiteral("unreadable");
        case OcrOutcome::notRun: return QStringLiteral("notRun");
        case OcrOutcome::sample: return QStringLiteral("sample");
        case OcrOutcome::unknown: break;
    }
    return QStringLiteral("unknown");
}

// notRun and unknown share the info sign: neither says that reading went well or badly.
char32_t outcomeIcon(OcrOutcome o) {
    switch (o) {
        case OcrOutcome::analyzed: return glyph::check_circle;
        case OcrOutcome::unreadable: return glyph::error;
        case OcrOutcome::notRun: return glyph::info;
        case OcrOutcome::sample: return glyph::visibility;
        case OcrOutcome::unknown: break;
    }
    return glyph::info;
}

// Looks for readings.document.page in the event's JSON and gives nothing as soon as one step is
// missing or has the wrong shape. The caller then leaves the page out of the line instead of
// showing a wrong one.
std::optional<qint64> pageOf(const CarEvent& e) {
    if (!e.readings || !e.readings->is_object()) return std::nullopt;
    const auto doc = e.readings->find("document");
    if (doc == e.readings->end() || !doc->is_object()) return std::nullopt;
    const auto page = doc->find("page");
    if (page == doc->end()) return std::nullopt;
    return jExactInt(*page);
}

// Holds one import at a time. choices_, manual_ and confirmed_ belong to the paper in attachment_,
// so a change of kind and a new upload empty all four together. Clearing just some of them would
// show codes of one paper under another.
class ImportState : public tk::State<ImportScreen> {
public:
    // Anything other than "invoice" counts as a report, so kind_ has two possible values and one
    // segment of the switch is always selected.
    void initState() override { kind_ = widget().args.kind == u"invoice" ? QStringLiteral("invoice") : QStringLiteral("report"); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const bool hasCar = app.currentVehicle().has_value();
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const AiAccess& access = app.aiAccess();

        Rows col{tk::Text(l.impIntro())};
        tk::SegmentedButtonArgs<QString> kinds{.segments = {{.value = QStringLiteral("report"), .label = l.impKindReport()}, {.value = QStringLiteral("invoice"), .label = l.impKindInvoice()}},
                                               .selected = {kind_},
                                               .showSelectedIcon = false,
                                               .keyPrefix = QStringLiteral("import-kind"),
                                               .key = "import-kind"};
        // The upload carries the kind it was started with, so the switch gets no callback until
        // the answer is in.
        if (!busy_)
            kinds.onSelectionChanged = [this](const std::set<QString>& s) {
                // Choosing the selected kind again returns here, which keeps the result on screen.
                if (s.empty() || *s.begin() == kind_) return;
                // The result was read as the old kind, so it is dropped. manual_ stores positions
                // in choices_; emptying one without the other would mark the wrong codes as typed.
                setState([&] {
                    kind_ = *s.begin();
                    attachment_.reset();
                    confirmed_.reset();
                    choices_.clear();
                    manual_.clear();
                });
            };
        col.push_back(tk::SegmentedButton<QString>(std::move(kinds)));

        // The shared file is offered until there is an attachment. Switching the kind resets
        // attachment_, so the card comes back and the same file can be sent as the other kind.
        if (const auto& file = widget().args.file; file && !attachment_) {
            tk::VoidCallback read;
            // Without a car there is nothing to attach the paper to, and the callback stays empty,
            // as it does while busy.
            if (!busy_ && hasCar) read = [this] { readShared(); };
            col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                            .spacing = 8,
                                                            .children = {tk::Text(l.shareInvoice(), {.style = theme.textTheme.titleSmall}),
                                                                         tk::Text(ltrIsolate(file->name), {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis}),
                                                                         tk::FilledButton({.onPressed = read, .child = tk::Text(l.shareInvoiceRead()), .key = "import-shared-read"})}}),
                                       .key = "import-shared"}));
        }

        if (access.available) {
            // The provider's name is looked up in three steps: the access data, then the guide,
            // then a general wording. An empty name is treated like a missing one, so the hint is
            // not left with a gap.
            QString provider = access.provider.value_or(QString());
            if (provider.isEmpty()) provider = app.guide().provider.value_or(QString());
            if (provider.isEmpty()) provider = l.aiProviderUnknown();
            // The switch starts off, so reading by AI happens after the owner has asked for it.
            // uploading() checks the access once more before it passes the wish on.
            tk::SwitchListTileArgs sw{.value = ai_, .title = tk::Text(l.impAiRead()), .subtitle = tk::Text(l.impAiReadHint(provider), {.style = small}), .key = "import-ai"};
            if (!busy_) sw.onChanged = [this](bool v) { setState([&] { ai_ = v; }); };
            col.push_back(tk::SwitchListTile(std::move(sw)));
        }

        // Builds one source button. picking() compares the word in from with "file" and "camera"
        // and takes anything else as the gallery, so a new source needs a branch there too.
        auto source = [&](const QString& label, char32_t glyph, const char* key, const char* from) {
            tk::VoidCallback pick;
            // from is captured as a string of its own because the tap comes after build() has
            // returned.
            if (!busy_ && hasCar) pick = [this, from = QString::fromLatin1(from)] { run(picking(from)); };
            return tk::OutlinedButton({.onPressed = pick, .icon = tk::Icon(merIcon(glyph)), .child = tk::Text(label), .key = QString::fromLatin1(key)});
        };
        col.push_back(tk::Wrap({.spacing = 8,
                                .runSpacing = 8,
                                .children = {source(l.impSourceGallery(), glyph::image, "import-gallery", "gallery"), source(l.impSourceCamera(), glyph::camera, "import-camera", "camera"),
                                             source(l.impSourceFile(), glyph::insert_drive_file, "import-file", "file")}}));
        if (busy_)
            col.push_back(tk::Row({.spacing = 10, .children = {tk::CircularProgressIndicator({.strokeWidth = 2, .size = 18}), tk::Text(l.impUploading())}}));
        // A ready message goes before a stored exception. picking() sets message_ without touching
        // error_, so after a failed upload a picture that is too large shows its own reason, not
        // the old failure.
        if (message_ || error_)
            col.push_back(tk::Text(message_ ? *message_ : ownerErrorText(ctx, error_),
                                   {.style = theme.textTheme.bodyMedium.merge({.color = theme.colorScheme.error}), .key = "import-error"}));
        if (attachment_) {
            col.push_back(statusCard(ctx, *attachment_));
            // The card follows the kind stored with the attachment, not the switch above. Any
            // value other than "invoice" leads to the codes card.
            col.push_back(attachment_->kind == u"invoice" ? invoiceCard(ctx, *attachment_) : codesCard(ctx));
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.impTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24},
                                                   .children = {tk::MaxWidthBox({.maxWidth = 760,
                                                                                 .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 12, .children = std::move(col)})})}})});
    }

private:
    // The part both kinds share: how reading went, the name of the file and a way to open the
    // original.
    tk::WidgetPtr statusCard(tk::BuildContext& ctx, const Attachment& a) {
        const auto& l = L10nX::l(ctx);
        const OcrOutcome outcome = a.outcome();
        Rows rows;
        // A duplicate gets a notice and nothing more; the rest of the result is shown as for a new
        // paper.
        if (a.duplicate) rows.push_back(tk::Text(l.impDuplicate(), {.key = "import-duplicate"}));
        rows.push_back(tk::Row({.spacing = 8,
                                .children = {tk::Icon(merIcon(outcomeIcon(outcome)), {.size = 20}),
                                             tk::Expanded({.child = tk::Text(ocrStatusText(l, a), {.key = "import-ocr-" + outcomeName(outcome)})})}}));
        if (a.ai) {
            // Three answers have their own text and all others read as a failed AI reading. The
            // raw answer goes into the key, so two different failures can still be told apart
            // there. Without an answer the line is left out.
            const QString text = *a.ai == u"read" ? l.impAiDone() : *a.ai == u"ai_limit" ? l.aiLimit() : *a.ai == u"ai_unavailable" ? l.aiUnavailable() : l.impAiFailed();
            rows.push_back(tk::Text(text, {.key = "import-ai-" + *a.ai}));
        }
        // Either sign is enough for the badge: the flag on the attachment or an outcome of sample.
        if (a.simulated || outcome == OcrOutcome::sample) rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
        if (a.originalName) rows.push_back(LtrText(*a.originalName));
        const tk::ContextRef ref = ctx.ref();
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const QString vehicleId = app.currentVehicle() ? app.currentVehicle()->id : QString();
        OwnerLogOps* owner = &app.ownerLog();
        rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::TextButton({.onPressed = [ref, vehicleId, id = a.id, owner] {
                                                               AttachmentLink link;
                                                               if (owner) link = [owner](QString v, QString at) { return owner->attachmentUrl(std::move(v), std::move(at)); };
                                                               runWhileMounted(ref, [&] { return openAttachment(*ref, vehicleId, id, std::nullopt, std::move(link)); });
                                                           },
                                                           .icon = tk::Icon(merIcon(glyph::open_in_new)),
                                                           .child = tk::Text(l.impOpenOriginal()),
                                                           .key = "import-open-original"})}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 8, .children = std::move(rows)}),
                            .key = "import-status"});
    }

    // Lists the amounts, dates and odometer reading that were found and hands the whole attachment
    // to the record form. Nothing is stored here.
    tk::WidgetPtr invoiceCard(tk::BuildContext& ctx, const Attachment& a) {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        // A paper without extracted data is handled as one with empty data. The card then says
        // that nothing was found, but the button stays and the record can be filled in by hand.
        const Extracted x = a.extracted.value_or(Extracted{});
        // The odometer is tested for being there, not for its value, so a reading of 0 still
        // counts as found. Codes play no part here: an invoice with codes alone gets the "nothing"
        // text.
        const bool found = !x.amounts.empty() || !x.dates.isEmpty() || x.odometerKm;
        Rows rows{tk::Text(found ? l.impInvoiceFound() : l.impInvoiceNothing())};
        if (found) {
            for (const ExtractedAmount& m : x.amounts) {
                // The conversion to double serves the display alone; the form gets the attachment
                // with its own amounts. A missing or empty currency leaves the bare number without
                // a trailing space.
                QString v = fmtPlain(m.amount.toDouble());
                if (m.currency && !m.currency->isEmpty()) v += u' ' + *m.currency;
                rows.push_back(LabeledValue({.label = l.impFoundAmount(), .value = tk::Text(ltrIsolate(v))}));
            }
            for (const QString& d : x.dates) rows.push_back(LabeledValue({.label = l.impFoundDate(), .value = tk::Text(fmtDayIn(lang, d))}));
            if (x.odometerKm) rows.push_back(LabeledValue({.label = l.expOdometer(), .value = tk::Text(l.unitKm(fmtNumber(ctx, *x.odometerKm)))}));
            rows.push_back(tk::Text(l.recSourceOcrPending(), {.style = tk::Theme::of(ctx).textTheme.bodySmall}));
        }
        const tk::ContextRef ref = ctx.ref();
        // The attachment is copied into the callback, as attachment_ may be reset or replaced
        // between this build and the tap.
        rows.push_back(tk::FilledButton({.onPressed = [ref, a] {
                                             runWhileMounted(ref, [&] { return openRecordForm(ref, {.prefill = RecordPrefill::fromAttachment(a)}); });
                                         },
                                         .child = tk::Text(l.impContinueToRecord()),
                                         .key = "import-to-record"}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 8, .children = std::move(rows)}),
                            .key = "import-invoice"});
    }

    // Draws choices_ as tick boxes until the codes are confirmed, then keeps them on view without
    // callbacks and lists the stored events below.
    tk::WidgetPtr codesCard(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        Rows rows{CardTitle({.icon = merIcon(glyph::bug_report), .title = l.impCodesTitle()})};
        if (choices_.empty()) rows.push_back(tk::Text(l.impCodesNone()));
        // An empty confirmed_ means the list can still be changed. A confirmed list with no events
        // in it is locked as well, since the test is for the value being there, not for its size.
        const bool open = !confirmed_;
        for (std::size_t i = 0; i < choices_.size(); ++i) {
            const CodeChoice& c = choices_[i];
            // The corrected code is shown when there is a suggestion and the owner has accepted
            // it. The subtitle goes on showing the raw text, so the change stays visible.
            const bool useFix = c.useSuggestion && c.code.suggestion;
            // A typed code has no reading to quote, so it is marked as entered by hand instead.
            QString sub = manual_.count(int(i)) ? l.impCodeManual() : l.impCodeAsRead(isolated(c.code.raw));
            if (c.code.page) sub += QStringLiteral(" · ") + l.impDocPosition(isolated(QString::number(*c.code.page)));
            tk::CheckboxListTileArgs tick{.value = c.chosen,
                                          .title = CodeLabel(useFix ? c.code.suggestion->correctedCode : c.code.code),
                                          .subtitle = tk::Text(sub, {.style = theme.textTheme.bodySmall}),
                                          .key = "import-code-" + QString::number(i)};
            // The callback keeps the index, not a reference to c: adding a code can move the
            // vector's storage, and a reference would then point nowhere. The index holds because
            // single codes are not removed. A tick without a value counts as off.
            if (open) tick.onChanged = [this, i](std::optional<bool> v) { setState([&] { choices_[i].chosen = v.value_or(false); }); };
            rows.push_back(tk::CheckboxListTile(std::move(tick)));
            if (c.code.suggestion) {
                tk::CheckboxListTileArgs fix{.value = c.useSuggestion,
                                             .title = tk::Text(l.impApplySuggestion(isolated(c.code.suggestion->correctedCode)), {.style = theme.textTheme.bodySmall}),
                                             .key = "import-suggest-" + QString::number(i)};
                // A correction can be changed while its code is ticked. Unticking the code leaves
                // useSuggestion as it was, so ticking it again brings the accepted correction
                // back.
                if (open && c.chosen) fix.onChanged = [this, i](std::optional<bool> v) { setState([&] { choices_[i].useSuggestion = v.value_or(false); }); };
                rows.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 32}, .child = tk::CheckboxListTile(std::move(fix))}));
            }
        }
        if (open) {
            // Confirming needs at least one ticked code, while adding needs none. This lets a
            // report on which nothing was read be completed by hand: add a code, which arrives
            // ticked, and the confirm button wakes up.
            const bool any = std::any_of(choices_.begin(), choices_.end(), [](const CodeChoice& c) { return c.chosen; });
            tk::VoidCallback add, confirm;
            if (!busy_) add = [this] { run(addingCode()); };
            if (!busy_ && any) confirm = [this] { run(confirming()); };
            rows.push_back(tk::Wrap({.spacing = 8,
                                     .runSpacing = 8,
                                     .children = {tk::OutlinedButton({.onPressed = add, .icon = tk::Icon(merIcon(glyph::add)), .child = tk::Text(l.impAddCode()), .key = "import-add-code"}),
                                                  tk::FilledButton({.onPressed = confirm, .child = tk::Text(l.impConfirmCodes()), .key = "import-confirm"})}}));
        } else {
            rows.push_back(tk::Divider(tk::DividerArgs{}));
            // The count and the rows come from the events that were returned, not from the ticks,
            // so they show what was stored.
            rows.push_back(tk::Text(l.impCodesConfirmed(qint64(confirmed_->size())), {.key = "import-confirmed"}));
            const tk::ContextRef ref = ctx.ref();
            for (const CarEvent& e : *confirmed_) {
                QString under = originLabel(l, e.origin);
                if (const auto page = pageOf(e)) under += QStringLiteral(" · ") + l.impDocPosition(isolated(QString::number(*page)));
                // An event without a code shows its raw text, and one with neither an empty title.
                rows.push_back(tk::ListTile({.title = CodeLabel(e.code.value_or(e.rawText.value_or(QString()))),
                                             .subtitle = tk::Text(under, {.style = theme.textTheme.bodySmall}),
                                             .onTap = [ref, id = e.id] {
                                                 if (ref) openRoute(*ref, EventDetailPage{.eventId = id});
                                             },
                                             .key = "import-event-" + e.id}));
            }
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 4, .children = std::move(rows)}),
                            .key = "import-codes"});
    }

    // The shared file does not pass through picking(), so the size limit is checked here as well.
    // The limit itself is allowed: 8388608 bytes go up and 8388609 are refused.
    void readShared() {
        const auto& file = widget().args.file;
        if (!file) return;
        if (file->bytes.size() > ImportScreen::kMaxBytes) {
            setState([&] { message_ = L10nX::l(context()).impFileTooLarge(); });
            return;
        }
        // The bytes are copied, not moved, so the widget keeps the file and it can be read again
        // after a failure or a change of kind.
        run(uploading(file->bytes, file->name));
    }

    // Asks the platform for a file or picture, checks it and passes it to uploading(). Leaving
    // early keeps an earlier result on screen, because attachment_ is not cleared before the
    // upload begins.
    rt::Task<void> picking(QString from) {
        const tk::PlatformServices services = tk::PlatformScope::of(context());
        const auto& l = L10nX::l(context());
        std::optional<QByteArray> bytes;
        QString name;
        std::optional<QString> refused;  // why the picked file was not taken
        try {
            if (from == u"file") {
                if (!services.files) co_return;
                auto choosing = services.files->chooseFile(ImportScreen::extensions(), ImportScreen::kMaxBytes);
                const std::optional<tk::ChosenFile> file = co_await std::move(choosing);
                // No file came back, so the screen stays as it is, without a message.
                if (!file) co_return;
                // The problem is only noted here and shown further down, where both kinds of
                // source meet again.
                if (file->problem) refused = documentProblemText(l, *file->problem);
                bytes = file->bytes;
                name = file->name;
            } else {
                if (!services.pictures) co_return;
                auto choosing = services.pictures->choose(from == u"camera" ? tk::PictureSource::camera : tk::PictureSource::gallery);
                const std::optional<tk::ChosenPicture> picture = co_await std::move(choosing);
                if (!picture) co_return;
                if (picture->problem) refused = photoProblemText(l, *picture->problem);
                bytes = picture->jpeg;
                name = picture->name;
            }
        } catch (...) {
            // A failing camera has its own text; the gallery and the file picker share the general
            // one.
            setState([&] { message_ = from == u"camera" ? l.impCameraUnavailable() : l.errUploadInvalid(); });
            co_return;
        }
        // This has to come before the test for empty bytes. A refused file may arrive without
        // content and would otherwise end in silence instead of giving its reason.
        if (refused) {
            setState([&] { message_ = std::move(refused); });
            co_return;
        }
        if (!bytes || bytes->isEmpty()) co_return;
        // section() returns the whole name when there is no dot, so a file called just "pdf" would
        // pass as a PDF; the test for a dot below stops it. "Scan.PDF" gives "pdf" and is
        // accepted. Pictures skip this test.
        const QString suffix = name.section(u'.', -1).toLower();
        if (from == u"file" && (!name.contains(u'.') || !ImportScreen::extensions().contains(suffix))) {
            // The picker's filter is a hint on some systems: another type is refused here, before upload.
            setState([&] { message_ = l.errUploadInvalid(); });
            co_return;
        }
        // The picture picker was given no size limit, so this is where a large photo is stopped.
        if (bytes->size() > ImportScreen::kMaxBytes) {
            setState([&] { message_ = l.impFileTooLarge(); });
            co_return;
        }
        co_await uploading(std::move(*bytes), name);
    }

    // Sends the bytes up and replaces the old result with the new one. Both ways in have checked
    // the size by now; this method does not look at it again.
    rt::Task<void> uploading(QByteArray bytes, QString name) {
        LogFacade& app = AppScope::read<LogFacade>(context());
        // A copy of the car, so the upload belongs to the car that was current at the start, even
        // if another is chosen while it runs.
        const std::optional<Vehicle> car = app.currentVehicle();
        if (!car) co_return;
        OwnerLogOps* owner = &app.ownerLog();
        // The switch may have been turned on while AI was available and still be on after the
        // access has gone, so both are needed.
        const bool ai = ai_ && AppScope::read<DiagnosisFacade>(context()).aiAccess().available;
        // The old result goes before the upload starts. If the upload fails, the error stands
        // alone and not above the data of an earlier paper.
        setState([&] {
            busy_ = true;
            error_ = nullptr;
            message_.reset();
            attachment_.reset();
            confirmed_.reset();
            choices_.clear();
            manual_.clear();
        });
        std::optional<Attachment> got;
        std::exception_ptr failed;
        try {
            got = co_await owner->uploadAttachment(car->id, std::move(bytes), std::move(name), kind_, ai);
        } catch (...) {
            // The exception is kept so that a single setState handles success and failure alike:
            // busy_ falls in the same step in which the result or the error appears.
            failed = std::current_exception();
        }
        setState([&] {
            busy_ = false;
            if (failed) {
                error_ = failed;
                // This leaves the lambda, not the coroutine, and skips got, which is empty after a
                // failure.
                return;
            }
            attachment_ = got;
            // Codes that were read start ticked with their correction off, so a corrected code is
            // used only after the owner accepts it.
            if (got->extracted)
                for (const ExtractedCode& c : got->extracted->codes) choices_.push_back({.code = c, .chosen = true, .useSuggestion = false});
        });
    }

    // Sends the choices for storing and locks the list once events come back.
    rt::Task<void> confirming() {
        LogFacade& app = AppScope::read<LogFacade>(context());
        const std::optional<Vehicle> car = app.currentVehicle();
        if (!attachment_ || !car) co_return;
        OwnerLogOps* owner = &app.ownerLog();
        const AppLocalizations* l = &L10nX::l(context());
        setState([&] {
            busy_ = true;
            error_ = nullptr;
        });
        std::optional<std::vector<CarEvent>> events;
        std::exception_ptr failed;
        try {
            // All choices are handed over, the unticked ones too, with their chosen and
            // useSuggestion marks. The ticked ones are not filtered out here.
            events = co_await owner->confirmCodes(car->id, attachment_->id, choices_);
        } catch (...) {
            failed = std::current_exception();
        }
        // After a failure confirmed_ stays empty, so the list remains open with its ticks and can
        // be sent again.
        setState([&] {
            busy_ = false;
            if (failed) error_ = failed;
            else confirmed_ = std::move(events);
        });
        if (confirmed_) showSnack(context(), l->impCodesConfirmed(qint64(confirmed_->size())));
    }

    // Asks for a code in a dialog and appends it to the list. The code stays on the screen until
    // confirming() sends it.
    rt::Task<void> addingCode() {
        const auto& l = L10nX::l(context());
        // The texts are copied out first because the dialog's builder runs later and captures by
        // value.
        const QString title = l.impAddCode(), label = l.codeFieldLabel(), cancel = l.cancel(), add = l.add();
        // The builder and the add button both need the controller after this line, so they share
        // its ownership.
        auto field = std::make_shared<tk::TextEditingController>();
        auto dialog = tk::showDialog<QString>(context(), [=](tk::BuildContext& c) -> tk::WidgetPtr {
            const tk::ContextRef ref = c.ref();
            return tk::AlertDialog({.title = tk::Text(title),
                                    .content = tk::TextField({.controller = field,
                                                              .decoration = {.labelText = label, .hintText = QStringLiteral("P030100")},
                                                              .textDirection = tk::TextDirection::ltr,
                                                              .autocorrect = false,
                                                              .autofocus = true,
                                                              .inputFormatters = {tk::formatters::fromFunction([](const tk::TextEditingValue&, const tk::TextEditingValue& v) {
                                                                  // Letters turn into capitals while typing: "p0301"
                                                                  // reads "P0301". Copying v first keeps whatever else
                                                                  // the value carries.
                                                                  tk::TextEditingValue up = v;
                                                                  up.text = v.text.toUpper();
                                                                  return up;
                                                              })},
                                                              .onSubmitted = [ref](const QString& t) {
                                                                  // Pressing enter returns the text just as the add
                                                                  // button does; cancel closes the dialog without one.
                                                                  if (ref) tk::Navigator::pop(*ref, t);
                                                              },
                                                              .key = "import-add-code-field"}),
                                    .actions = {tk::TextButton({.onPressed = [ref] {
                                                                    if (ref) tk::Navigator::pop(*ref);
                                                                },
                                                                .child = tk::Text(cancel)}),
                                                tk::FilledButton({.onPressed = [ref, field] {
                                                                      if (ref) tk::Navigator::pop(*ref, field->text());
                                                                  },
                                                                  .child = tk::Text(add),
                                                                  .key = "import-add-code-ok"})}});
        });
        const std::optional<QString> text = co_await std::move(dialog);
        if (!text || text->trimmed().isEmpty()) co_return;
        setState([&] {
            // The position is noted before the code is appended. With three codes in the list, 3
            // goes into manual_ and the new code lands at index 3; the other way round, 4 would be
            // marked and the code would pass as read from the paper.
            manual_.insert(int(choices_.size()));
            choices_.push_back({.code = manualCode(*text), .chosen = true, .useSuggestion = false});
        });
    }

    QString kind_;
    // Covers uploading and confirming alike.
    bool busy_ = false;
    bool ai_ = false;
    // Kept as an exception and turned into words in build(), unlike message_, which holds finished
    // text.
    std::exception_ptr error_;
    std::optional<QString> message_;
    std::optional<Attachment> attachment_;
    std::vector<CodeChoice> choices_;
    // Positions in choices_ of the codes typed by hand. They stay right because choices_ is only
    // appended to or emptied as a whole, so removing or sorting single codes would break them.
    std::set<int> manual_;
    // The events that were stored; as soon as it has a value the list is locked.
    std::optional<std::vector<CarEvent>> confirmed_;
};

}  // namespace import_screen_detail

// Built on the first call and shared afterwards. The entries must be in lower case, because
// picking() lowers the suffix before it looks it up.
const QStringList& ImportScreen::extensions() {
    static const QStringList list{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("pdf")};
    return list;
}

std::unique_ptr<tk::StateBase> ImportScreen::createState() const { return std::make_unique<import_screen_detail::ImportState>(); }

// raw keeps what was typed apart from the outer spaces, while code holds the normalized form. The
// suggestion is worked out from that form, so it has to come after it.
ExtractedCode manualCode(const QString& text) {
    ExtractedCode c;
    c.raw = text.trimmed();
    c.code = normalizeCode(text).full;
    c.suggestion = oZeroSuggestion(c.code);
    return c;
}

}  // namespace mer
