/*
 * Lists the current car's papers and lets the owner add, change, delete and photograph them.
 * DocumentsState draws a card for each paper from the store's snapshot; a card or the add button
 * opens DocumentForm in a bottom sheet through showDocumentSheet. The form keeps its edits in its
 * own state until they are saved, and writes through OwnerLogOps, where the list reads too. A
 * photo is stored under its paper's id, so the form saves the paper before it saves the photo. The
 * preview in the form fetches the stored photo and opens it on a page of its own.
 */
#include "lib/ui/papers/documents_screen.h"

#include "lib/controller/facades/entries_view.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/base/uuid.h"
#include "lib/core/carlog/document_photos.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/owner/forms/phone_reminders.h"
#include "lib/ui/papers/paper_pieces.h"
#include "runtime/clock.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/pickers.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QDate>

namespace mer {
namespace papers_list {

// The form's kinds, in the order offered.
const QStringList& formKinds() {
    // Built once and returned by reference, so callers may loop over it without a copy. These
    // strings are stored as the paper's kind and also make up the chips' keys, so changing one
    // would leave papers already saved under it without a matching chip.
    static const QStringList kinds{QStringLiteral("registration"), QStringLiteral("insurance"), QStringLiteral("driving_license"),
                                   QStringLiteral("inspection"),   QStringLiteral("ownership"), QStringLiteral("other")};
    return kinds;
}

// Takes the address of a reference, so the result is not null. Where a null owner can occur below,
// it stands for a missing LogFacade.
OwnerLogOps* ownerOf(LogFacade& app) { return &app.ownerLog(); }

// Pads with zeros to a fixed width, so 9 May 2031 becomes 2031-05-09. The result is ten characters
// long for years of up to four digits, which is the length the cards cut expiresOn to.
QString isoDayOf(const QDate& d) {
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// Keeps blank input from being stored as text: "  AB 12 " gives "AB 12", while three spaces give
// none.
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// ------------------------------------------------------------------ the page

class DocumentsState : public tk::State<DocumentsScreen> {
public:
    void didChangeDependencies() override {
        usageOpen(usage_, &AppScope::read<LogFacade>(context()).usage(), QStringLiteral("owner.documents"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const std::optional<Vehicle> vehicle = app.currentVehicle();
        OwnerLogOps* owner = ownerOf(app);
        // Only a car has documents to wait for. Without one, the build goes on with the empty list
        // below.
        if (vehicle)
            if (tk::WidgetPtr loading = carLogLoadingPage(app, vehicle->id, {CarLogPart::documents}, l.toolDocuments())) return loading;
        // The store's own list, shared and never changed: held by the rows,
        // which are made as they come into view.
        static const auto none = std::make_shared<const std::vector<CarDocument>>();
        const std::shared_ptr<const std::vector<CarDocument>> papers = vehicle && owner ? owner->documentsView().snapshot(vehicle->id) : none;
        const tk::ContextRef ref = ctx.ref();

        PageRows list;
        list.add(tk::Text(l.docIntro(), {.style = text.bodySmall, .key = QStringLiteral("doc-intro")}));
        list.add(PhoneRemindersPrompt());
        if (papers->empty()) {
            EmptyStateArgs empty{.icon = documentKindGlyph(QStringLiteral("other")),
                                 .message = l.docEmpty(),
                                 .messageKey = QStringLiteral("doc-empty")};
            // A new paper needs a car to belong to, so without one the empty state has a message
            // but no button. The id is captured by value because the tap comes after this build
            // has returned.
            if (vehicle) {
                empty.actionLabel = l.docAdd();
                empty.onAction = [ref, id = vehicle->id] { runWhileMounted(ref, [&] { return showDocumentSheet(ref, id); }); };
            }
            list.add(EmptyState(std::move(empty)));
        }
        // The row maker keeps its own share of the snapshot, so the papers it indexes stay alive
        // and unchanged after build returns, even if the store has moved on to a newer list.
        list.each(int(papers->size()), [this, owner, papers](tk::BuildContext& c, int i) { return paperCard(c, *owner, (*papers)[std::size_t(i)]); });

        // Stays empty without a car, so the page then has no add button. The list's bottom padding
        // leaves room for the button, which floats over the last rows.
        tk::WidgetPtr add;
        if (vehicle)
            add = tk::FilledButton({.onPressed = [ref, id = vehicle->id] { runWhileMounted(ref, [&] { return showDocumentSheet(ref, id); }); },
                                    .icon = tk::Icon(merIcon(glyph::add), {.size = 20}),
                                    .child = tk::Text(l.docAdd()),
                                    .key = QStringLiteral("doc-add")});
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.toolDocuments())}),
                             .body = lazyPage(ctx, std::move(list), {.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = kFloatingButtonRoom}, .spacing = 8}),
                             .floatingActionButton = add});
    }

private:
    // Builds one card from the paper and from what the store knows about its unsent changes. The
    // lines for expiry and number are left out when the paper has none, so cards differ in height.
    tk::WidgetPtr paperCard(tk::BuildContext& ctx, OwnerLogOps& owner, const CarDocument& paper) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> lines{tk::Text(documentName(l, paper), {.style = text.titleMedium})};
        if (paper.expires())
            lines.push_back(tk::Text(l.docExpires() + l.labelColon() + fmtDay(ctx, paper.expiresOn->left(10)), {.style = text.bodySmall}));
        if (paper.number && !paper.number->isEmpty()) lines.push_back(LtrText(*paper.number, {.style = text.bodySmall}));
        std::vector<tk::WidgetPtr> marks{DocStatusChip(paper)};
        const DocumentsView& repo = owner.documentsView();
        // A photo counts as soon as it is queued, before the paper has a sha256: a paper without a
        // hash but with a queued photo still gets the picture mark.
        if (paper.sha256 || repo.hasQueuedPhoto(paper.vehicleId, paper.id))
            marks.push_back(tk::Icon(merIcon(glyph::image), {.size = 18, .key = QStringLiteral("doc-photo-mark-") + paper.id}));
        // Separate from the photo mark: this is about the paper itself, so a card can show both,
        // either or neither.
        if (repo.isPending(paper.vehicleId, paper.id))
            marks.push_back(tk::Text(l.expWaiting(), {.style = text.labelSmall, .key = QStringLiteral("doc-waiting-") + paper.id}));
        lines.push_back(tk::Wrap({.spacing = 8, .runSpacing = 4, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(marks)}));

        const tk::ContextRef ref = ctx.ref();
        // The tap handler holds a copy of the paper, which becomes the form's existing paper. The
        // form therefore starts from what the card showed, even if the row is gone by then.
        return SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                              .spacing = 12,
                                              .children = {LeadingTile({.icon = documentKindGlyph(paper.kind), .size = 44}),
                                                           tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                    .mainAxisSize = tk::MainAxisSize::min,
                                                                                    .spacing = 4,
                                                                                    .children = std::move(lines)}))}}),
                            .onTap = [ref, paper] { runWhileMounted(ref, [&] { return showDocumentSheet(ref, paper.vehicleId, paper); }); },
                            .key = QStringLiteral("doc-") + paper.id});
    }

    UsageSlot usage_;
};

// ------------------------------------------------------------- photo preview

struct PreviewArgs {
    CarDocument paper;
    QString stamp;  // changes when the paper's photo changes
    tk::Key key;
};
// Fetches the photo by itself, so the form can be built and used before the bytes arrive. Until
// then it takes up an empty box.
class PaperPhotoPreview : public tk::StatefulWidget {
public:
    explicit PaperPhotoPreview(PreviewArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    PreviewArgs args;
};

class PaperPhotoPreviewState : public tk::State<PaperPhotoPreview> {
public:
    void initState() override { load(); }
    // The form rebuilds on each choice of kind or date and passes a new preview widget each time.
    // Comparing the stamps keeps those rebuilds from fetching the same photo again.
    void didUpdateWidget(const PaperPhotoPreview& old) override {
        if (old.args.stamp != widget().args.stamp) load();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        if (!bytes_) return tk::SizedBox({});
        // Decoded on each build, at a width of 1200. Bytes that are no readable picture give an
        // empty box, so there is nothing to tap either.
        auto image = tk::decodeAtWidth(*bytes_, 1200);
        if (!image) return tk::SizedBox({});
        const auto& l = L10nX::l(ctx);
        const tk::ContextRef ref = ctx.ref();
        // The tap handler gets its own QByteArray, which shares its data with bytes_ and costs
        // little to copy. It passes on the undecoded bytes, so the viewer can decode them at full
        // size and isn't tied to the reduced picture shown here.
        const QByteArray bytes = *bytes_;
        const QString title = documentName(l, widget().args.paper);
        return tk::Semantics(
            {.label = l.docPhotoView(),
             .button = true,
             .child = tk::GestureDetector(
                 {.onTap = [ref, bytes, title] { runWhileMounted(ref, [&] { return showDocumentPhoto(ref, bytes, title); }); },
                  .child = tk::SizedBox({.height = 170, .child = tk::RawImage(image, {.height = 170, .fit = tk::BoxFit::cover})}),
                  .key = QStringLiteral("doc-photo-open")})});
    }

private:
    // Leaves bytes_ as it is while fetching, so after a replacement the old picture stays until
    // the new one is in. A failed fetch changes nothing; a fetch that finds no photo empties
    // bytes_, and the preview disappears.
    void load() {
        LogFacade* app = AppScope::maybeRead<LogFacade>(context());
        OwnerLogOps* owner = app ? ownerOf(*app) : nullptr;
        if (!owner) return;
        run<std::optional<QByteArray>>(owner->photos().documentPhoto(widget().args.paper), [this](std::optional<QByteArray> bytes) {
            setState([&] { bytes_ = std::move(bytes); });
        }, [](std::exception_ptr) {});
    }

    std::optional<QByteArray> bytes_;
};

std::unique_ptr<tk::StateBase> PaperPhotoPreview::createState() const { return std::make_unique<PaperPhotoPreviewState>(); }

// ------------------------------------------------------------------ the form

class DocumentFormState : public tk::State<DocumentForm> {
public:
    // Copies the existing paper into the form's own fields once, when the sheet opens. Later
    // builds must not repeat this, or they would overwrite what the user has typed.
    void initState() override {
        const auto& e = widget().args.existing;
        // A new paper starts as a registration. An existing kind that is not among formKinds()
        // leaves every chip unselected, and it is kept on saving unless the user taps one.
        kind_ = e ? e->kind : QStringLiteral("registration");
        title_->setText(e && e->title ? *e->title : QString());
        number_->setText(e && e->number ? *e->number : QString());
        if (e) {
            if (auto day = e->expires()) expires_ = QDate(day->year, day->month, day->day);
        }
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        OwnerLogOps* owner = ownerOf(app);
        const auto& l = L10nX::l(ctx);
        const auto& args = widget().args;
        // Looked up again on each build, because args.existing is only the copy from when the
        // sheet was opened. This is how the preview and the remove button go away after
        // removePhoto. A new paper has nothing stored yet, so hasPhoto is false for it.
        std::optional<CarDocument> stored;
        if (owner && args.existing) stored = owner->documentsView().byId(args.vehicleId, args.existing->id);
        const bool hasPhoto = stored && owner && owner->photos().documentHasPhoto(*stored);

        std::vector<tk::WidgetPtr> kinds;
        // The handler ignores the flag it is given, so tapping the chosen chip again keeps it
        // chosen, and the form can't end up without a kind.
        for (const QString& kind : formKinds())
            kinds.push_back(tk::ChoiceChip({.label = documentKindLabel(l, kind),
                                            .avatar = tk::Icon(documentKindGlyph(kind), {.size = 18}),
                                            .selected = kind_ == kind,
                                            .onSelected = [this, kind](bool) { setState([&] { kind_ = kind; }); },
                                            .showCheckmark = false,
                                            .key = QStringLiteral("doc-kind-") + kind}));

        const QString day = expires_ ? fmtCalendarDay(L10nX::lang(ctx),
                                                      rt::LocalDate{expires_->year(), expires_->month(), expires_->day()})
                                     : l.docNoDate();
        std::vector<tk::WidgetPtr> dateRow{tk::Expanded(tk::OutlinedButton({.onPressed = [this] { run(pickDate()); },
                                                                            .icon = tk::Icon(merIcon(glyph::calendar_today), {.size = 18}),
                                                                            .child = tk::Text(l.docExpires() + l.labelColon() + day),
                                                                            .key = QStringLiteral("doc-expires")}))};
        // The picker can only set a day, so this button is the way back to a paper without an
        // expiry.
        if (expires_)
            dateRow.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::clear)),
                                              .onPressed = [this] { setState([&] { expires_.reset(); }); },
                                              .tooltip = l.docClearDate(),
                                              .key = QStringLiteral("doc-clear-date")}));

        std::vector<tk::WidgetPtr> body{
            tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(kinds)}),
            tk::Row({.spacing = 4, .children = std::move(dateRow)}),
            tk::TextField({.controller = title_,
                           .decoration = {.labelText = l.docTitle()},
                           .maxLength = 120,
                           .key = QStringLiteral("doc-title")}),
            tk::TextField({.controller = number_,
                           .decoration = {.labelText = l.docNumber()},
                           .maxLength = 60,
                           .key = QStringLiteral("doc-number")}),
        };
        // hasPhoto is true only when stored is set, so both can be read here. The stamp joins the
        // hash and the queued state: for a hash of ab12 it goes from ab12/0 to ab12/1 when a photo
        // is queued, which makes the preview load again although the hash is the same.
        if (hasPhoto)
            body.push_back(PaperPhotoPreview({.paper = *stored,
                                              .stamp = stored->sha256.value_or(QString()) + QLatin1Char('/') +
                                                       QString::number(owner->documentsView().hasQueuedPhoto(args.vehicleId, stored->id))}));

        // While a photo is being stored, the photo buttons and the save button get an empty
        // callback, so a tap can't start a second write of the same form.
        const bool busy = busy_;
        std::vector<tk::WidgetPtr> photoButtons{
            tk::OutlinedButton({.onPressed = busy ? tk::VoidCallback() : [this] { run(photo(tk::PictureSource::gallery)); },
                                .icon = tk::Icon(merIcon(glyph::photo_library), {.size = 18}),
                                .child = tk::Text(hasPhoto ? l.docPhotoReplace() : l.docPhotoAdd()),
                                .key = QStringLiteral("doc-photo-gallery")}),
            tk::OutlinedButton({.onPressed = busy ? tk::VoidCallback() : [this] { run(photo(tk::PictureSource::camera)); },
                                .icon = tk::Icon(merIcon(glyph::photo_camera), {.size = 18}),
                                .child = tk::Text(l.docPhotoCamera()),
                                .key = QStringLiteral("doc-photo-camera")}),
        };
        if (hasPhoto)
            photoButtons.push_back(tk::TextButton({.onPressed = busy ? tk::VoidCallback() : [this] { run(removePhoto()); },
                                                   .icon = tk::Icon(merIcon(glyph::delete_), {.size = 18}),
                                                   .child = tk::Text(l.docPhotoRemove()),
                                                   .key = QStringLiteral("doc-photo-remove")}));
        body.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(photoButtons)}));

        std::vector<tk::WidgetPtr> actions;
        // Offered only for an existing paper. remove() reads args.existing without checking it and
        // depends on this condition.
        if (args.existing)
            actions.push_back(tk::TextButton({.onPressed = [this] { run(remove()); },
                                              .child = tk::Text(l.expDelete()),
                                              .key = QStringLiteral("doc-delete")}));
        actions.push_back(tk::Spacer());
        if (busy) actions.push_back(tk::SizedBox({.width = 20, .height = 20, .child = tk::CircularProgressIndicator()}));
        actions.push_back(tk::FilledButton({.onPressed = busy ? tk::VoidCallback() : [this] { save(); },
                                            .child = tk::Text(l.expSave()),
                                            .key = QStringLiteral("doc-save")}));
        body.push_back(tk::Row({.spacing = 8, .children = std::move(actions)}));

        return tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 20, .right = 20, .bottom = 20},
                                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                               .mainAxisSize = tk::MainAxisSize::min,
                                                               .spacing = 14,
                                                               .children = std::move(body)})});
    }

private:
    // Makes a complete paper from the form's present state. For a new paper each call draws a new
    // id, so a caller that needs the paper twice must keep the result, as photo() does for its two
    // steps.
    CarDocument paperOfForm() const {
        const auto& args = widget().args;
        CarDocument d;
        d.id = args.existing ? args.existing->id : newUuid();
        d.vehicleId = args.vehicleId;
        d.kind = kind_;
        d.title = trimmedOrNone(title_->text());
        d.number = trimmedOrNone(number_->text());
        // The form has no fields for these two values, so they are carried over from the existing
        // paper; without this, saving would drop them.
        if (args.existing) {
            d.issuedOn = args.existing->issuedOn;
            d.note = args.existing->note;
        }
        // A cleared date leaves expiresOn empty, which is how an expiry is taken off a paper.
        if (expires_) d.expiresOn = isoDayOf(*expires_);
        return d;
    }

    void save() {
        LogFacade* app = AppScope::maybeRead<LogFacade>(context());
        OwnerLogOps* owner = app ? ownerOf(*app) : nullptr;
        // The paper is read from the text controllers before the sheet closes, and the write gets
        // this finished copy rather than the form.
        const CarDocument paper = paperOfForm();
        // The store owns the write: it runs on after the sheet has gone.
        if (owner) run(owner->saveDocument(paper));
        // Closes at once and doesn't wait for the write, so the form shows no error from it.
        tk::Navigator::pop(context());
    }

    // Takes today from the app's clock and offers ten years back to thirty years ahead, counted
    // from 1 January: for any day in 2026 the range runs from 2016-01-01 to 2056-01-01. It opens
    // on the day already chosen, or else on today.
    rt::Task<void> pickDate() {
        const rt::LocalDate today = rt::localDate(AppScope::read<LogFacade>(context()).clock().now());
        tk::DatePickerArgs pick{.initialDate = expires_.value_or(QDate(today.year, today.month, today.day)),
                                .firstDate = QDate(today.year - 10, 1, 1),
                                .lastDate = QDate(today.year + 30, 1, 1)};
        const std::optional<QDate> picked = co_await tk::showDatePicker(context(), std::move(pick));
        // Closing the picker without a choice keeps the earlier day; it doesn't clear it.
        if (!picked) co_return;
        setState([&] { expires_ = *picked; });
    }

    // Picks a photo, saves the form as it stands, then stores the photo under the paper's id.
    // Choosing a photo therefore also saves the typed fields, without a tap on the save button. On
    // success the sheet closes; on failure it stays open with its input.
    rt::Task<void> photo(tk::PictureSource source) {
        LogFacade* app = &AppScope::read<LogFacade>(context());
        OwnerLogOps* owner = ownerOf(*app);
        const auto& l = L10nX::l(context());
        // Fetched before the first wait, because the messages are shown after the sheet has been
        // closed and its context should no longer be used.
        tk::ScaffoldMessengerState* messenger = tk::ScaffoldMessenger::maybeOf(context());
        // Replaces a message still on view, so the newest one doesn't have to wait behind it.
        // Without a messenger the message is dropped and the rest goes on.
        const auto tell = [messenger](const QString& message) {
            if (!messenger) return;
            messenger->hideCurrentSnackBar();
            messenger->showSnackBar(tk::SnackBar({.content = tk::Text(message)}));
        };
        const std::optional<QByteArray> bytes = co_await pickPhoto(context(), source);
        // A cancelled pick ends here, before the paper is saved and before busy_ is set, so there
        // is nothing to undo.
        if (!bytes || !owner) co_return;
        const CarDocument paper = paperOfForm();
        // The texts are copied out now for the same reason as the messenger: they are needed after
        // the pop.
        const QString failed = l.docPhotoFailed();
        const QString queued = l.docPhotoQueued();
        const QString tooLarge = l.docPhotoTooLarge();
        const QString refused = l.docPhotoRefused();
        setState([this] { busy_ = true; });
        PhotoSaveOutcome outcome = PhotoSaveOutcome::saved;
        try {
            // The order matters: for a new paper there is no stored record under this id until
            // this step is done, and the photo is attached by that id. If the photo step then
            // throws, the paper stays saved.
            co_await owner->saveDocument(paper);
            outcome = co_await owner->photos().setDocumentPhoto(paper.vehicleId, paper.id, *bytes);
        } catch (...) {
            tell(failed);
            // Makes the buttons work again so the user can try once more. The success path has no
            // need of this, because it closes the sheet.
            setState([this] { busy_ = false; });
            co_return;
        }
        // Closes the sheet for each outcome that didn't throw, including a photo that was too
        // large or refused, as the paper itself is stored by then. At most one of the messages
        // follows, and a plain save shows none.
        tk::Navigator::pop(context());
        if (outcome == PhotoSaveOutcome::queued) tell(queued);
        if (outcome == PhotoSaveOutcome::tooLarge) tell(tooLarge);
        if (outcome == PhotoSaveOutcome::refused) tell(refused);
    }

    // Removes only the photo and leaves the sheet and its unsaved edits in place. It waits for the
    // result, unlike remove(), because the form stays open and has to show the new state.
    rt::Task<void> removePhoto() {
        OwnerLogOps* owner = ownerOf(AppScope::read<LogFacade>(context()));
        if (!owner || !widget().args.existing) co_return;
        const QString needsOnline = L10nX::l(context()).docPhotoRemoveNeedsOnline();
        tk::ScaffoldMessengerState* messenger = tk::ScaffoldMessenger::maybeOf(context());
        bool failed = false;
        try {
            co_await owner->photos().removeDocumentPhoto(widget().args.vehicleId, widget().args.existing->id);
        } catch (...) {
            // Whatever was thrown, the user gets the same message, that removing a photo needs a
            // connection.
            failed = true;
        }
        if (failed && messenger) {
            messenger->hideCurrentSnackBar();
            messenger->showSnackBar(tk::SnackBar({.content = tk::Text(needsOnline)}));
        }
        // Changes no field of its own: it makes build ask the store again whether the paper has a
        // photo. After a failure the photo is then still shown.
        setState();
    }

    // Nothing happens unless the user confirms. The delete is then started without waiting for it,
    // and the sheet closes straight away, so a later failure is not reported here.
    rt::Task<void> remove() {
        const auto& l = L10nX::l(context());
        const bool yes = co_await confirmDialog(context(), l.expDelete(), l.docDeleteConfirm());
        if (!yes) co_return;
        OwnerLogOps* owner = ownerOf(AppScope::read<LogFacade>(context()));
        // Both ids are copied out of the widget while the sheet is still open, so the delete
        // doesn't depend on the form.
        const QString vehicleId = widget().args.vehicleId;
        const QString id = widget().args.existing->id;
        if (owner) run(owner->deleteDocument(vehicleId, id));
        tk::Navigator::pop(context());
    }

    QString kind_;
    // Shared with the text fields and kept for the life of the state, so the typed text survives
    // the rebuilds that a chip or a date sets off.
    std::shared_ptr<tk::TextEditingController> title_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> number_ = std::make_shared<tk::TextEditingController>();
    // None means the paper has no expiry; build then shows the text for no date and hides the
    // clear button.
    std::optional<QDate> expires_;
    // Set only by photo(), from the end of the pick until the stores have answered.
    bool busy_ = false;
};

// ---------------------------------------------------------- the photo viewer

class PaperPhotoPage : public tk::StatelessWidget {
public:
    PaperPhotoPage(QByteArray bytes, QString title) : bytes_(std::move(bytes)), title_(std::move(title)) {}
    tk::WidgetPtr build(tk::BuildContext&) const override {
        tk::WidgetPtr body;
        // No width is given, so the picture keeps its full detail for zooming up to six times.
        // Bytes that can't be decoded leave an empty black page with the title and the way back.
        if (auto image = tk::decodeAtWidth(bytes_, std::nullopt))
            body = tk::Center(tk::ZoomView(std::move(image), {.maxScale = 6, .key = QStringLiteral("doc-photo-view")}));
        else
            body = tk::SizedBox({});
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title_),
                                                   .backgroundColor = tk::colors::black,
                                                   .foregroundColor = tk::colors::white}),
                             .body = body,
                             .backgroundColor = tk::colors::black});
    }

private:
    QByteArray bytes_;
    QString title_;
};

}  // namespace papers_list

std::unique_ptr<tk::StateBase> DocumentsScreen::createState() const { return std::make_unique<papers_list::DocumentsState>(); }
std::unique_ptr<tk::StateBase> DocumentForm::createState() const { return std::make_unique<papers_list::DocumentFormState>(); }

// Opens the form for a new paper when existing is none, or else for that paper, and finishes when
// the sheet is closed. The parameters are taken by value because the task outlives the call that
// started it; references could point at a card or a lambda that is gone.
rt::Task<void> showDocumentSheet(tk::ContextRef context, QString vehicleId, std::optional<CarDocument> existing) {
    if (!context) co_return;
    auto sheet = tk::showModalBottomSheet<tk::NoResult>(
        *context,
        [vehicleId, existing](tk::BuildContext&) -> tk::WidgetPtr {
            // Built from copies held by the lambda, not moved out of it, so the builder gives the
            // same form if it is called more than once.
            return std::make_shared<DocumentForm>(DocumentFormArgs{.vehicleId = vehicleId, .existing = existing});
        },
        tk::SheetOptions{.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("DocumentSheet")});
    co_await std::move(sheet);
}

// Finishes when the photo page is closed. The bytes are moved into the page, which is made once,
// so no builder needs them again.
rt::Task<void> showDocumentPhoto(tk::ContextRef context, QByteArray bytes, QString title) {
    if (!context) co_return;
    auto page = tk::Navigator::push(*context, tk::pageRoute(std::make_shared<papers_list::PaperPhotoPage>(std::move(bytes), std::move(title)),
                                                            QStringLiteral("DocumentPhoto")));
    co_await std::move(page);
}

}  // namespace mer
