/*
 * Draws the notes card and the photo buttons of a workshop job and carries what the user enters to
 * the desk calls. Both follow one path: a tap starts a coroutine, edit() or addPhoto(), which asks
 * for the input, gives up when none comes back or the widget's context has gone, and otherwise
 * hands the caller's JobPress an action. That action makes the call and returns the changed job.
 * The two widgets keep no state of their own, so a change shows once their owner builds them with
 * a new DeskJob.
 */
#include "lib/ui/workshop/job_notes.h"

#include "lib/core/desk/job_calls.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace job_notes_impl {

// The sheet's form; closes with the notes body.
class NotesForm : public tk::StatefulWidget {
public:
    explicit NotesForm(DeskJob job) : tk::StatefulWidget(tk::Key("dj-notes-form")), job(std::move(job)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    DeskJob job;
};

// Holds the text of the three fields while the sheet is open. Nothing is written to the job here:
// the save button pops the sheet with the body from jobNotesBody(), and edit() does the sending.
class NotesFormState : public tk::State<NotesForm> {
public:
    // Fills the fields once from the job the sheet was opened with. Doing this in build() would
    // overwrite what the user has typed at the next rebuild.
    void initState() override {
        const DeskJob& job = widget().job;
        found_->setText(job.found.value_or(QString()));
        waiting_->setText(job.waitingFor.value_or(QString()));
        // With no reading the field stays blank, and a blank field leaves "km" out of the body, so
        // saving untouched does not send a reading.
        if (job.km) km_->setText(QString::number(*job.km));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 12,
                           .children = {tk::Text(l.gwFound(), {.style = tk::Theme::of(ctx).textTheme.titleMedium}),
                                        tk::TextField({.controller = found_,
                                                       .decoration = {.labelText = l.gwFound(), .helperText = l.djFoundHint()},
                                                       .keyboardType = tk::TextInputType::multiline,
                                                       .maxLines = 6, .minLines = 3,
                                                       .maxLength = 1500,
                                                       .key = "dj-found"}),
                                        tk::TextField({.controller = waiting_,
                                                       .decoration = {.labelText = l.djWaitingFor(), .helperText = l.djWaitingHint()},
                                                       .maxLength = 120,
                                                       .key = "dj-waiting"}),
                                        DjNumberField({.controller = km_, .label = l.djKm(), .key = "dj-km"}),
                                        tk::FilledButton({.onPressed = [this] { tk::Navigator::pop<rt::Json>(context(), jobNotesBody(found_->text(), waiting_->text(), km_->text())); },
                                                          .child = tk::Text(l.save()),
                                                          .key = "dj-notes-ok"})}});
    }

private:
    // Shared pointers, because the text field built from a controller is handed it as well, while
    // the save button reads the same object.
    std::shared_ptr<tk::TextEditingController> found_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> waiting_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> km_ = std::make_shared<tk::TextEditingController>();
};

// Defined below NotesFormState because make_unique needs the complete type, and that type in turn
// needs NotesForm complete.
std::unique_ptr<tk::StateBase> NotesForm::createState() const { return std::make_unique<NotesFormState>(); }

// Parameters are taken by value so that the coroutine frame owns them across the co_await. The job
// it returns spares the caller of the action a second read.
rt::Task<std::optional<DeskJob>> sendNotes(DeskJobsCalls calls, qint64 id, rt::Json body, RunContext run) {
    DeskJob job = co_await calls.jobNotes(std::move(run), id, std::move(body));
    co_return job;
}

// Opens the sheet and, on save, passes the change on through press. The job is a copy, so the form
// and the id stay those of the job that was tapped, even if the page reloads meanwhile.
rt::Task<void> edit(tk::ContextRef ref, DeskJob job, JobPress press) {
    if (!ref) co_return;
    auto sheet = djSheet<rt::Json>(*ref, [job](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<NotesForm>(job); });
    std::optional<rt::Json> body = co_await std::move(sheet);
    // No body means the sheet was closed without saving. The context is tested again because the
    // widget may have gone while the sheet was open, and deskCalls() below dereferences it.
    if (!body || !ref) co_return;
    const DeskJobsCalls calls = deskCalls(*ref);
    const qint64 id = job.id;
    // The action owns copies of all it needs and keeps no context, as it may run after this
    // coroutine has ended. The nullopt means that no done text is given.
    press([calls, id, body = *body](RunContext run) { return sendNotes(calls, id, body, std::move(run)); }, std::nullopt);
}

// Counterpart of sendNotes() for a picture: bytes and stage are owned by the frame, and the job
// that comes back is returned as the action's result.
rt::Task<std::optional<DeskJob>> uploadPhoto(DeskJobsCalls calls, qint64 id, QByteArray bytes, QString stage) {
    DeskJob job = co_await calls.addJobPhoto(id, std::move(bytes), std::move(stage));
    co_return job;
}

// Two tiles, "before" and "after", each closing the sheet with its stage as the result. The
// suggestion only decides which tile carries the check mark; a tap is still needed to choose.
tk::WidgetPtr stageSheet(tk::BuildContext& context, const QString& suggested) {
    const auto& l = L10nX::l(context);
    const tk::ContextRef ref = context.ref();
    // Captures by reference, which holds only because tile is called before stageSheet() returns.
    // The tap handler inside outlives that, so it copies ref and s instead.
    auto tile = [&](const char* stage, const QString& label) {
        const QString s = QString::fromLatin1(stage);
        return tk::ListTile({.leading = tk::Icon(merIcon(s == suggested ? glyph::check_circle : glyph::radio_button_unchecked)),
                             .title = tk::Text(label),
                             .onTap = [ref, s] { if (ref) tk::Navigator::pop<QString>(*ref, s); },
                             .key = tk::Key(QStringLiteral("dj-stage-") + s)});
    };
    // The sheet takes the width of what it holds: without a width of their
    // own the two tiles would shrink it to their two short words.
    return tk::ConstrainedBox({.minWidth = 320,
                               .child = tk::Padding({.padding = tk::EdgeInsets{.left = 0, .top = 0, .right = 0, .bottom = 16},
                                                     .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                          .mainAxisSize = tk::MainAxisSize::min,
                                                                          .children = {tile("before", l.djBefore()), tile("after", l.djAfter())},
                                                                          .key = "dj-stage-sheet"})})});
}

// Takes the picture first and asks for its stage second, so cancelling the picker never brings up
// the stage sheet. Each wait is followed by a fresh test of ref, since the widget can go during
// either.
rt::Task<void> addPhoto(tk::ContextRef ref, DeskJob job, JobPress press, tk::PictureSource source) {
    if (!ref) co_return;
    std::optional<QByteArray> bytes = co_await pickPhoto(*ref, source);
    if (!bytes || !ref) co_return;
    // Worked out from the status at the time of the tap: a job in "working" offers "after", one in
    // "approval" offers "before".
    const QString suggested = suggestedStage(job.status);
    auto sheet = tk::showModalBottomSheet<QString>(*ref, [suggested](tk::BuildContext& c) { return stageSheet(c, suggested); },
                                                   {.showDragHandle = true, .name = QStringLiteral("PhotoStage")});
    std::optional<QString> stage = co_await std::move(sheet);
    // Closing the stage sheet without a choice drops the picture; the suggested stage is not used
    // in its place.
    if (!stage || !ref) co_return;
    const DeskJobsCalls calls = deskCalls(*ref);
    const qint64 id = job.id;
    // The lambda keeps bytes and stage and passes copies to uploadPhoto(), so its own captures
    // stay whole after a call.
    press([calls, id, bytes = *bytes, stage = *stage](RunContext) { return uploadPhoto(calls, id, bytes, stage); }, std::nullopt);
}

}  // namespace job_notes_impl

// An unknown or empty status falls to "before" as well, since only the two named ones give
// "after".
QString suggestedStage(const QString& status) {
    return status == u"working" || status == u"ready" ? QStringLiteral("after") : QStringLiteral("before");
}

tk::WidgetPtr JobPhotoAdd::build(tk::BuildContext& context) const {
    if (!args.job.open) return tk::SizedBox({});
    const auto& l = L10nX::l(context);
    const tk::ContextRef ref = context.ref();
    // Makes one tap handler per picture source. The handler holds its own copies of the job and
    // press, because it is called long after build() has returned.
    auto add = [ref, job = args.job, press = args.press](tk::PictureSource source) {
        return [ref, job, press, source] { runWhileMounted(ref, [&] { return job_notes_impl::addPhoto(ref, job, press, source); }); };
    };
    return tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 4),
                        .child = tk::Wrap({.spacing = 8,
                                           .runSpacing = 6,
                                           .children = {tk::FilledButton::tonal({.onPressed = add(tk::PictureSource::camera),
                                                                                 .icon = tk::Icon(merIcon(glyph::photo_camera)),
                                                                                 .child = tk::Text(l.djTakePhoto()),
                                                                                 .key = "dj-photo-camera"}),
                                                        tk::OutlinedButton({.onPressed = add(tk::PictureSource::gallery),
                                                                            .icon = tk::Icon(merIcon(glyph::collections)),
                                                                            .child = tk::Text(l.jsGallery()),
                                                                            .key = "dj-photo-gallery"})}})});
}

// Both texts are sent even when empty, so clearing a field reaches the service as "". For example
// " worn pads ", "" and "84000" give found "worn pads", waiting_for "" and km 84000.
rt::Json jobNotesBody(const QString& found, const QString& waitingFor, const QString& km) {
    rt::Json body = rt::Json::object();
    body["found"] = found.trimmed().toStdString();
    body["waiting_for"] = waitingFor.trimmed().toStdString();
    // Three cases are kept apart: blank leaves the key out, a whole number sends it, and other
    // text such as "12a" sends null.
    if (!km.trimmed().isEmpty()) {
        const std::optional<qint64> value = intOf(km);
        body["km"] = value ? rt::Json(*value) : rt::Json(nullptr);
    }
    return body;
}

tk::WidgetPtr JobNotesCard::build(tk::BuildContext& context) const {
    const DeskJob& job = args.job;
    // An empty text counts as no findings: an open job then shows the placeholder line, and a
    // closed one draws no card.
    const bool hasFound = job.found && !job.found->isEmpty();
    if (!job.open && !hasFound) return tk::SizedBox({});
    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    const tk::ContextRef ref = context.ref();
    // Stays null for a closed job, which can be read but not edited; the row below puts an empty
    // box in its place.
    tk::WidgetPtr editButton;
    if (job.open)
        editButton = tk::IconButton({.icon = tk::Icon(merIcon(glyph::edit)),
                                     .onPressed = [ref, job, press = args.press] { runWhileMounted(ref, [&] { return job_notes_impl::edit(ref, job, press); }); },
                                     .tooltip = l.djEdit(),
                                     .key = "dj-notes-edit"});
    std::vector<tk::WidgetPtr> col{tk::Row({.children = {tk::Expanded(tk::Text(l.gwFound(), {.style = theme.textTheme.titleMedium})),
                                                         editButton ? editButton : tk::WidgetPtr(tk::SizedBox({}))}}),
                                   tk::Text(hasFound ? *job.found : l.djFoundNone(), {.style = theme.textTheme.bodyMedium, .key = "dj-found-text"})};
    // Added only when there is something to wait for, in the error colour so that it stands out
    // from the findings.
    if (job.waitingFor && !job.waitingFor->isEmpty())
        col.push_back(tk::Text(l.djWaitsFor(*job.waitingFor), {.style = theme.textTheme.bodyMedium.merge({.color = theme.colorScheme.error}), .key = "dj-waits"}));
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 6,
                                             .children = std::move(col)}),
                        .key = args.key});
}

}  // namespace mer
