// The two clip lists of the dashcam page ("On the phone", "In your Drive"),
// their row actions, and picking clips from files. On the desktop a clip is
// handed over with "Save as…" (a copy where the user chooses) and "Show in
// folder" (the clip folder in the file manager).
#include "lib/core/dashcam/dashcam.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/dashcam/dashcam_parts.h"
#include "lib/ui/dashcam/dashcam_texts.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "runtime/bounded_file.h"
#include "runtime/worker.h"
#include "toolkit/controls.h"
#include "toolkit/platform/services.h"
#include "toolkit/scopes.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QFileInfo>
#include <limits>

namespace mer {
namespace dashcam_parts {
namespace dashcam_lists_detail {

using Rows = std::vector<tk::WidgetPtr>;

// Given to the share service for each clip handed over, whatever the extension of its file.
const QString kVideo = QStringLiteral("video/mp4");

// One picked file read in pieces through the bounded reader, each piece on
// a worker thread: it is a regular file (a pipe or a device is never opened),
// and the copy stops at the size the file had when it was picked.
class PickedClip final : public rt::HttpBodyStream {
public:
    // Expects a reader that is already open and held to its size, as openPicked prepares it.
    explicit PickedClip(std::shared_ptr<rt::BoundedReader> reader) : reader_(std::move(reader)) {}
    // Gives the next piece of at most 1 MiB, or nullopt at the end. If each read fills its piece,
    // a file of 2.5 MiB comes as 1, 1 and 0.5 MiB, and the fourth call ends the stream. Cancelling
    // and read errors leave as HttpFailure, so the consumer can tell them from a normal end.
    rt::Task<std::optional<QByteArray>> next() override {
        if (cancelled_) throw rt::HttpFailure(QStringLiteral("cancelled"));
        // The worker's function holds its own pointer to the reader and returns the piece by
        // value. It touches no member of this object, so cancelled_ stays out of the worker's
        // reach.
        rt::OnWorker<std::pair<rt::BoundedFile::Status, QByteArray>> read{.fn = [reader = reader_] {
            QByteArray piece;
            const rt::BoundedFile::Status status = reader->readPiece(piece, 1024 * 1024);
            return std::make_pair(status, std::move(piece));
        }};
        auto [status, piece] = co_await read;
        // Tested again because cancel() may have been called while the read was under way; the
        // piece just read is then dropped.
        if (cancelled_) throw rt::HttpFailure(QStringLiteral("cancelled"));
        // Must come before the test for an empty piece: a failed read can leave the piece empty
        // and would otherwise pass for the end of the file, giving a cut clip that looks complete.
        if (status != rt::BoundedFile::Status::ok) throw rt::HttpFailure(QStringLiteral("read"));
        if (piece.isEmpty()) co_return std::nullopt;
        co_return piece;
    }
    // Just sets the flag. A read in progress runs to its end, and next() throws at its following
    // check.
    void cancel() override { cancelled_ = true; }

private:
    std::shared_ptr<rt::BoundedReader> reader_;  // a read in flight holds it too
    bool cancelled_ = false;
};

// Opens the picked files off the window's thread; one that is not a regular
// file, or cannot be read, is left out.
std::vector<PickedFile> openPicked(const QStringList& paths) {
    // May end up shorter than paths, or empty, as files that fail to open are skipped without a
    // message.
    std::vector<PickedFile> files;
    for (const QString& path : paths) {
        auto reader = std::make_shared<rt::BoundedReader>();
        // The largest qint64 as the limit means that clips are not refused for their size.
        if (reader->open(path, std::numeric_limits<qint64>::max()) != rt::BoundedFile::Status::ok) continue;
        // Comes after a successful open and before the reader is shared with the stream, so that
        // no piece is read without the bound.
        reader->holdToSize();
        // The name loses its folders: "/videos/trip/a.mp4" becomes "a.mp4". The size is passed
        // along with the stream, so the receiver has it before reading.
        files.push_back({QFileInfo(path).fileName(), std::make_shared<PickedClip>(reader), reader->size()});
    }
    return files;
}

// One row in a form that suits both lists: the caller supplies texts, icon and actions, and
// clipRow does the layout. An empty callback is how a caller switches a button off while the
// service is busy.
struct ClipRow {
    QString title;
    QString details;
    bool kept = false;
    tk::VoidCallback onKeep;
    char32_t handIcon = glyph::save;
    QString handTip;
    tk::VoidCallback onHand;
    QString showTip;  // empty: no "Show in folder" button
    tk::VoidCallback onShow;
    tk::VoidCallback onDelete;
    // Sets the cards of the two lists apart by key; the keys of the parts inside a row are made
    // from id alone.
    QString keyPrefix;
    QString id;
};

tk::WidgetPtr clipRow(tk::BuildContext& ctx, ClipRow r) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    // The title is a file name and is laid out left to right in every language. Its alignment is
    // therefore given as an absolute side: a start alignment would follow the text's own direction
    // and put it on the left of a right-to-left page.
    const bool rtl = tk::Directionality::of(ctx) == tk::TextDirection::rtl;
    // Makes the keys of the row's parts: "keep" with the id "7" gives "dc-keep-7".
    auto k = [&](const char* what) { return tk::Key(QStringLiteral("dc-") + QString::fromLatin1(what) + u'-' + r.id); };
    // The details take the free width, which pushes the buttons to the end of the row.
    Rows buttons{tk::Expanded(tk::Text(r.details, {.style = theme.textTheme.bodySmall.merge({.color = look.muted()}), .key = k("details")})),
                 tk::IconButton({.icon = tk::Icon(merIcon(r.kept ? glyph::star : glyph::star_border), {.color = r.kept ? std::optional<tk::Color>(look.accent()) : std::nullopt}),
                                 .onPressed = r.onKeep,
                                 .tooltip = r.kept ? l.dcKept() : l.dcKeep(),
                                 .isSelected = r.kept,
                                 .key = k("keep")}),
                 tk::IconButton({.icon = tk::Icon(merIcon(r.handIcon)), .onPressed = r.onHand, .tooltip = r.handTip, .key = k("hand")})};
    if (!r.showTip.isEmpty())
        buttons.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::folder_open)), .onPressed = r.onShow, .tooltip = r.showTip, .key = k("show")}));
    buttons.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_)), .onPressed = r.onDelete, .tooltip = l.delete_(), .key = k("delete")}));
    return TintCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                          .mainAxisSize = tk::MainAxisSize::min,
                                          .spacing = 2,
                                          .children = {tk::Text(r.title, {.style = theme.textTheme.bodyLarge.merge({.fontWeight = 600}),
                                                                          .textAlign = rtl ? tk::TextAlign::right : tk::TextAlign::left,
                                                                          .maxLines = 1,
                                                                          .overflow = tk::TextOverflow::ellipsis,
                                                                          .textDirection = tk::TextDirection::ltr}),
                                                       tk::Row({.spacing = 0, .children = std::move(buttons)})}}),
                     .padding = tk::EdgeInsets{.left = 16, .top = 10, .right = 8, .bottom = 4},
                     .radius = 22,
                     .key = tk::Key(r.keyPrefix + r.id)});
}

tk::WidgetPtr heading(tk::BuildContext& ctx, const QString& text) {
    return tk::Padding({.padding = tk::EdgeInsets{.left = 4, .top = 16, .right = 4, .bottom = 4},
                        .child = tk::Text(text, {.style = tk::Theme::of(ctx).textTheme.titleMedium})});
}

tk::WidgetPtr mutedLine(tk::BuildContext& ctx, const QString& text, const char* key) {
    return tk::Text(text, {.style = tk::Theme::of(ctx).textTheme.bodyMedium.merge({.color = MerLook::of(ctx).muted()}), .key = tk::Key(QString::fromLatin1(key))});
}

// Takes the getter and not the finished text, so the language is looked up when the message is
// shown, often after a wait. If the page has gone by then, the message is dropped.
void snack(const tk::ContextRef& ref, QString (AppLocalizations::*text)() const) {
    if (ref) showSnack(*ref, (L10nX::l(*ref).*text)());
}

// Runs one Drive action; its failure ends in one message.
rt::Task<void> onDrive(tk::ContextRef ref, rt::Task<void> action) {
    // The handlers below just note which text fits, and the one call at the end shows it; null
    // means success, which is silent. DriveException is caught ahead of the general handler
    // because unlinked() decides between two texts, while other exceptions get the network text.
    QString (AppLocalizations::*failed)() const = nullptr;
    try {
        co_await std::move(action);
    } catch (const DriveException& e) {
        failed = e.unlinked() ? &AppLocalizations::dcDriveUnlinked : &AppLocalizations::dcDriveError;
    } catch (const std::exception&) {
        failed = &AppLocalizations::dcDriveNet;
    }
    if (failed) snack(ref, failed);
}

// Hands one local file over: "Save as…".
rt::Task<void> hand(tk::ContextRef ref, QString path, QString name) {
    // The parameters are values and the share service is held by a shared pointer, so all of them
    // last through the wait even if the page closes meanwhile.
    if (!ref) co_return;
    std::shared_ptr<tk::ShareService> share = tk::PlatformScope::of(*ref).share;
    const bool saved = co_await share->shareLocalFile(path, name, kVideo);
    // A false result ends without a message.
    if (saved) snack(ref, &AppLocalizations::dcSaved);
}

rt::Task<void> shareWaiting(tk::ContextRef ref, DashCam* dc, DcItem item) {
    // The path is asked for at the tap and not when the row was built, as the clip's file may have
    // gone in between.
    const std::optional<QString> path = dc->pathOf(item);
    if (!path) {
        snack(ref, &AppLocalizations::dcNoFile);
        co_return;
    }
    co_await hand(ref, *path, item.name);
}

rt::Task<void> showWaiting(tk::ContextRef ref, DashCam* dc, DcItem item) {
    const std::optional<QString> path = dc->pathOf(item);
    // The context is tested as well, since the platform scope is read from it next. With a dead
    // context snack does nothing, so one branch serves both cases.
    if (!path || !ref) {
        snack(ref, &AppLocalizations::dcNoFile);
        co_return;
    }
    std::shared_ptr<tk::ShareService> share = tk::PlatformScope::of(*ref).share;
    const bool shown = co_await share->showInFolder(*path);
    if (!shown) snack(ref, &AppLocalizations::dcNoFile);
}

rt::Task<void> dropWaiting(tk::ContextRef ref, DashCam* dc, DcItem item) {
    if (!ref) co_return;
    // This reference is used just to form the dialog's texts, before the wait; afterwards the
    // context may be gone and the texts with it.
    const auto& l = L10nX::l(*ref);
    const bool yes = co_await confirmDialog(*ref, l.delete_(), l.dcDropAsk());
    // The page can close while the question is open, so the context is tested again; the clip then
    // stays, even after a yes.
    if (!yes || !ref) co_return;
    co_await dc->dropWaiting(item);
}

rt::Task<void> removeFromDrive(tk::ContextRef ref, DashCam* dc, DriveFile file) {
    if (!ref) co_return;
    const auto& l = L10nX::l(*ref);
    // The question follows the setting: with forGood it warns that the file is deleted for ever,
    // otherwise it speaks of the bin.
    const bool yes = co_await confirmDialog(*ref, l.delete_(), dc->cfg().forGood ? l.dcDeleteForeverAsk() : l.dcDeleteBinAsk());
    if (!yes || !ref) co_return;
    co_await onDrive(ref, dc->removeFromDrive(file));
}

rt::Task<void> download(tk::ContextRef ref, DashCam* dc, DriveFile file) {
    // Has its own handlers in place of onDrive, which takes a task without a result, while the
    // path is needed here. The choice of messages is the same.
    std::optional<QString> path;
    QString (AppLocalizations::*failed)() const = nullptr;
    try {
        path = co_await dc->download(file);
    } catch (const DriveException& e) {
        failed = e.unlinked() ? &AppLocalizations::dcDriveUnlinked : &AppLocalizations::dcDriveError;
    } catch (const std::exception&) {
        failed = &AppLocalizations::dcDriveNet;
    }
    // With the page gone there is nowhere to ask for a target, so a finished download is not
    // handed over.
    if (!ref) co_return;
    if (failed) {
        snack(ref, failed);
        co_return;
    }
    // No exception and yet no path is a third outcome, told apart from the Drive and network
    // failures by its own message.
    if (!path) {
        snack(ref, &AppLocalizations::dcNoFile);
        co_return;
    }
    // The suggested name comes from the local file and not from the name shown in the Drive list.
    co_await hand(ref, *path, QFileInfo(*path).fileName());
}

rt::Task<void> refresh(tk::ContextRef ref, DashCam* dc) {
    // Failure comes back as false here and not as an exception, so one message covers it.
    const bool ok = co_await dc->refreshDrive();
    if (!ok) snack(ref, &AppLocalizations::dcDriveNet);
}

}  // namespace dashcam_lists_detail

using namespace dashcam_lists_detail;

// Goes from the chooser through openPicked on a worker to addFiles. Each wait can outlast the
// page, so the context is tested after each one; if the page closes before addFiles is called,
// nothing is added.
rt::Task<void> pickFiles(tk::ContextRef ref, DashCam* dc) {
    if (!ref || !dc) co_return;
    std::shared_ptr<tk::FileChooser> chooser = tk::PlatformScope::of(*ref).files;
    std::optional<QStringList> paths;
    try {
        auto t = chooser->chooseFilePaths({QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("ts"), QStringLiteral("avi"),
                                           QStringLiteral("mkv"), QStringLiteral("m4v")});
        paths = co_await std::move(t);
    } catch (const std::exception&) {
        // An absent list marks a chooser that failed and gets a message below. An empty list means
        // that nothing was picked and ends quietly, so the two must stay distinct.
        paths.reset();
    }
    if (!ref) co_return;
    if (!paths) {
        snack(ref, &AppLocalizations::dcPickFailed);
        co_return;
    }
    if (paths->isEmpty()) co_return;
    // The worker gets its own copy of the paths, and opening happens there because a slow disk
    // would hold up the window.
    rt::OnWorker<std::vector<PickedFile>> open{.fn = [picked = *paths] { return openPicked(picked); }};
    std::vector<PickedFile> files = co_await open;
    if (!ref) co_return;
    // The count reported is what addFiles returns, not the number picked. Of five paths with one
    // unreadable, at most four streams reach it.
    const int added = co_await dc->addFiles(std::move(files));
    if (ref) showSnack(*ref, L10nX::l(*ref).dcPicked(ltrIsolate(QString::number(added))));
}

// Builds the phone list, then the Drive list, as one flat column. The work behind a button is
// started through run, so the caller decides how the tasks are kept.
std::vector<tk::WidgetPtr> clipLists(tk::BuildContext& ctx, DashCam& dc, const RunWork& run, ClipRowCache* rows) {
    const auto& l = L10nX::l(ctx);
    const bool busy = dc.busy();
    const tk::ContextRef ref = ctx.ref();
    // The callbacks outlive this call and hold this plain pointer, so the service must live as
    // long as rows made from it can be tapped.
    DashCam* d = &dc;
    // Without a cache from the caller this empty one serves for the one call, and the rows are
    // then all built anew.
    ClipRowCache none;
    ClipRowCache& kept = rows ? *rows : none;
    // Called once before either list asks for a row, because both share the same pass over the
    // cache.
    kept.begin();
    Rows out{heading(ctx, l.dcOnPhone())};
    const QList<DcItem> waiting = dc.waiting();
    // A row is looked up by its id, the clip's data and busy. Whatever else it shows, such as
    // language, date format and colours, is not among these, so the cache has to be cleared when
    // those change. The builder captures by reference and must run within this call.
    for (const DcItem& item : waiting) out.push_back(kept.row(item.id, item, busy, [&]() -> tk::WidgetPtr {
        QStringList details;
        if (item.taken) details << fmtDateTime(ctx, item.taken);
        details << dcSizeText(l, item.have);
        if (item.locked) details << l.dcLocked();
        // Keep and "Show in folder" stay available while the service is busy; saving and deleting
        // are switched off.
        return clipRow(ctx, {.title = item.name,
                             .details = details.join(QStringLiteral(" · ")),
                             .kept = item.keep,
                             .onKeep = [run, d, item] { run(d->keepWaiting(item, !item.keep)); },
                             .handIcon = glyph::save,
                             .handTip = l.dcSaveAs(),
                             .onHand = busy ? tk::VoidCallback() : tk::VoidCallback([run, ref, d, item] { run(shareWaiting(ref, d, item)); }),
                             .showTip = l.dcShowInFolder(),
                             .onShow = [run, ref, d, item] { run(showWaiting(ref, d, item)); },
                             .onDelete = busy ? tk::VoidCallback() : tk::VoidCallback([run, ref, d, item] { run(dropWaiting(ref, d, item)); }),
                             .keyPrefix = QStringLiteral("dc-item-"),
                             .id = item.id});
    }));
    if (waiting.isEmpty()) out.push_back(mutedLine(ctx, l.dcOnPhoneEmpty(), "dc-phone-empty"));

    // Having an address stands for a linked account: it brings the refresh button, and it decides
    // whether an empty list reads as "nothing there" or as "link first".
    const std::optional<QString> email = dc.account().email();
    Rows head{tk::Expanded(tk::Text(l.dcOnDriveTitle(), {.style = tk::Theme::of(ctx).textTheme.titleMedium}))};
    if (email)
        head.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::refresh)),
                                       .onPressed = busy ? tk::VoidCallback() : tk::VoidCallback([run, ref, d] { run(refresh(ref, d)); }),
                                       .tooltip = l.dcRefresh(),
                                       .key = tk::Key(QStringLiteral("dc-refresh"))}));
    out.push_back(tk::Padding({.padding = tk::EdgeInsets{.left = 4, .top = 16, .right = 4, .bottom = 4}, .child = tk::Row({.children = std::move(head)})}));
    const std::vector<DriveFile>& files = dc.onDrive();
    // Returns before the hint about keeping, which would have no row to refer to.
    if (files.empty()) {
        out.push_back(mutedLine(ctx, email ? l.dcOnDriveEmpty() : l.dcOnDriveNeedsLink(), "dc-drive-empty"));
        return out;
    }
    out.push_back(tk::Text(l.dcKeepHint(), {.style = tk::Theme::of(ctx).textTheme.bodySmall}));
    for (const DriveFile& file : files) out.push_back(kept.row(file.id, file, busy, [&]() -> tk::WidgetPtr {
        // The time of recording is preferred; the file's creation time in Drive stands in when it
        // is unknown.
        QStringList details{fmtDateTime(ctx, file.taken ? *file.taken : file.createdTime), dcSizeText(l, file.size)};
        if (!file.car.isEmpty()) details << file.car;
        // No showTip is set, so the row has no folder button: the clip lies in Drive and not in a
        // local folder. Unlike the phone rows, all its actions are off while busy.
        return clipRow(ctx, {.title = file.name,
                             .details = details.join(QStringLiteral(" · ")),
                             .kept = file.keep,
                             .onKeep = busy ? tk::VoidCallback() : tk::VoidCallback([run, ref, d, file] { run(onDrive(ref, d->keepOnDrive(file, !file.keep))); }),
                             .handIcon = glyph::file_download,
                             .handTip = l.dcDownload(),
                             .onHand = busy ? tk::VoidCallback() : tk::VoidCallback([run, ref, d, file] { run(download(ref, d, file)); }),
                             .onDelete = busy ? tk::VoidCallback() : tk::VoidCallback([run, ref, d, file] { run(removeFromDrive(ref, d, file)); }),
                             .keyPrefix = QStringLiteral("dc-file-"),
                             .id = file.id});
    }));
    return out;
}

// Stops the former watch first, so one object holds at most one listener. A reference without a
// service is accepted and simply registers nothing.
void ServiceWatch::watch(const ServiceRef& to, std::function<void()> fn) {
    stop();
    ref_ = to;
    if (ref_.dc) id_ = ref_.dc->addListener(std::move(fn));
}

void ServiceWatch::stop() {
    // The pointer to the service is plain, so alive is asked first: once it has expired, the
    // service and its listeners are gone and the pointer must not be followed.
    if (ref_.dc && !ref_.alive.expired()) ref_.dc->removeListener(id_);
    // Clearing the reference makes a second stop() do nothing, so the same id is not removed
    // twice.
    ref_ = {};
}

namespace dashcam_lists_detail {

// What the lists show and what their buttons depend on.
struct ListFacts {
    bool busy = false;
    QList<DcItem> waiting;
    std::vector<DriveFile> drive;
    std::optional<QString> email;
    // Compares each field. A new value that the lists show or their buttons depend on must become
    // a field here, or a change in it goes unnoticed by this comparison.
    bool operator==(const ListFacts&) const = default;
};

// The values are given in the order of the fields. They are copies, so an earlier set can still be
// compared after the service has moved on.
ListFacts listFactsOf(DashCam& dc) { return {dc.busy(), dc.waiting(), dc.onDrive(), dc.account().email()}; }

class ClipListsState : public FollowingState<ClipLists, ListFacts, &listFactsOf> {
public:
    // Theme, language and reading direction come in through the context and are not part of what a
    // cached row is looked up by; without this, rows would keep their old texts and colours.
    void didChangeDependencies() override { rows_.clear(); }
    void didUpdateWidget(const ClipLists& old) override {
        // Callbacks in cached rows hold a pointer to the former service, so the rows are dropped
        // before the base class handles the change. An equal reference keeps them.
        if (!(old.service == widget().service)) rows_.clear();
        FollowingState::didUpdateWidget(old);
    }
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DashCam* dc = widget().service.dc;
        if (!dc) return tk::SizedBox::shrink();
        // The function passed here is copied into row callbacks and holds this state, which is why
        // the rows are cached in the state itself and not shared with another.
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .children = clipLists(ctx, *dc, [this](rt::Task<void> t) { run(std::move(t)); }, &rows_)});
    }

private:
    ClipRowCache rows_;
};

}  // namespace dashcam_lists_detail

std::unique_ptr<tk::StateBase> ClipLists::createState() const { return std::make_unique<ClipListsState>(); }

}  // namespace dashcam_parts
}  // namespace mer
