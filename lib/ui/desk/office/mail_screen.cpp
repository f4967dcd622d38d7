/*
 * Shows the workshop's mail-in address, the inbox of mailed scan reports and the file of one
 * report, and carries out the actions offered on them. The inbox state holds one MailPage and
 * draws everything from it, and the address card inside it is handed that same page instead of
 * reading its own. Each change goes to ScanMail first; after placing or dropping a report the page
 * is read again, while a renewed address comes back to the inbox through onRenewed. Questions to
 * the user are awaited inside coroutines, so values needed after the wait are copied beforehand.
 */
#include "lib/ui/desk/office/mail_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/look.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>

namespace mer {
namespace office_mail {

// Takes the mail service from the facade at each use, so none of the states here keeps a ScanMail
// as a member.
ScanMail mailOf(tk::BuildContext& ctx) {
    ShopFacade& app = AppScope::read<ShopFacade>(ctx);
    return app.scanMail();
}

tk::WidgetPtr muted(tk::BuildContext& ctx, const QString& text, tk::Key key = {}) {
    return tk::Text(text, {.style = tk::Theme::of(ctx).textTheme.bodySmall.merge({.color = MerLook::of(ctx).muted()}), .key = key});
}

// ---- the address card

class AddressState : public tk::State<MailAddressCard> {
public:
    // A card that was given a page has nothing to read. Otherwise the read starts after the first
    // frame, and until it answers build() draws an empty box.
    void initState() override {
        if (widget().args.page) return;
        addPostFrameCallback([this] { run(readOwn()); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        // The page passed in wins over own_. An embedded card therefore shows a renewed address
        // when its parent passes the new page down, not through own_.
        const std::optional<MailPage>& page = widget().args.page ? widget().args.page : own_;
        if (!page) return tk::SizedBox::shrink();
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> col{tk::Text(l.mlAddress(), {.style = text.titleMedium})};
        // Both are needed before anything is offered: a page marked ready but without an address
        // still gets the not-ready note. Past this test the address can be dereferenced.
        if (!page->ready || !page->address) {
            col.push_back(muted(ctx, l.mlNotReady(), QStringLiteral("ml-not-ready")));
        } else {
            // Copied out of the page because the button callbacks run later, when the page may
            // have been replaced by a newer one.
            const QString address = *page->address;
            col.push_back(LtrText(address, {.style = text.titleSmall, .selectable = true, .key = QStringLiteral("ml-address")}));
            col.push_back(tk::Wrap({.spacing = 8,
                                    .children = {tk::OutlinedButton({.onPressed = [this, address] { copy(address); },
                                                                      .icon = tk::Icon(merIcon(glyph::content_copy)),
                                                                      .child = tk::Text(l.mlCopy()),
                                                                      .key = QStringLiteral("ml-copy")}),
                                                 tk::OutlinedButton({.onPressed = [this, address] { share(address); },
                                                                      .icon = tk::Icon(merIcon(glyph::share)),
                                                                      .child = tk::Text(l.mlShare()),
                                                                      .key = QStringLiteral("ml-share")})}}));
            col.push_back(tk::Text(l.mlAddressHint(), {.style = text.bodyMedium}));
            col.push_back(muted(ctx, l.mlPlateHint() + u' ' + l.mlHow()));
            col.push_back(muted(ctx, l.mlSecretHint()));
            // An empty callback while busy_ is set keeps a second renewal from being started
            // during the first.
            if (page->canRenew)
                col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                         .child = tk::TextButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { renew(); },
                                                                  .child = tk::Text(l.mlRenew()),
                                                                  .key = QStringLiteral("ml-renew")})}));
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(col)}),
                            .key = QStringLiteral("ml-address-card")});
    }

private:
    // Fills own_ for a card that stands alone. own_ is set only after the answer has come, so a
    // failed read leaves it empty and the card takes no room.
    rt::Task<void> readOwn() {
        const ScanMail mail = mailOf(context());
        try {
            auto t = mail.page(RunContext{});
            MailPage page = co_await std::move(t);
            setState([&] { own_ = std::move(page); });
        } catch (const std::exception&) {
            // The card stays empty: the screen around it says what failed.
        }
    }

    void copy(const QString& address) {
        tk::PlatformScope::of(context()).clipboard->setText(address);
        showSnack(context(), L10nX::l(context()).mlCopied());
    }

    // The address is taken by value so that it can be moved on to the share service. The outcome
    // of the sharing is ignored, so no message follows it.
    void share(QString address) {
        auto sharing = tk::PlatformScope::of(context()).share;
        run<bool>(sharing->shareText(std::move(address)), [](bool) {});
    }

    void renew() {
        if (busy_) return;
        run(renewing());
    }

    // Asks first, then renews. busy_ is set only after the confirmation, so closing the dialog
    // without agreeing leaves the card as it was.
    rt::Task<void> renewing() {
        const auto& l = L10nX::l(context());
        const bool sure = co_await confirmDialog(context(), l.mlRenew(), l.mlRenewConfirm());
        // busy_ is tested again here because renew() looked at it before the dialog opened, and
        // another renewal may have begun during the wait.
        if (!sure || busy_) co_return;
        setState([&] { busy_ = true; });
        const ScanMail mail = mailOf(context());
        std::optional<MailPage> page;
        // The failure is kept and dealt with after the try block, so success and failure both
        // reach the last setState, which frees the button again.
        std::exception_ptr failed;
        try {
            auto t = mail.renew(RunContext{});
            page = co_await std::move(t);
        } catch (...) {
            failed = std::current_exception();
        }
        if (failed) {
            showSnack(context(), shopErrorText(L10nX::l(context()), failed));
        } else {
            // own_ is set outside setState; the rebuild comes from the setState at the end. The
            // parent is told as well, since a card with a passed page does not draw own_.
            own_ = *page;
            if (widget().args.onRenewed) widget().args.onRenewed(*page);
            showSnack(context(), L10nX::l(context()).mlRenewed());
        }
        setState([&] { busy_ = false; });
    }

    std::optional<MailPage> own_;
    bool busy_ = false;
};

// ---- the inbox

QString reasonText(const AppLocalizations& l, const std::optional<QString>& reason) {
    // An empty optional equals none of these words, so a report without a reason, like one with a
    // word not listed here, ends at the last text.
    if (reason == u"several") return l.mlReasonSeveral();
    if (reason == u"unreadable") return l.mlReasonUnreadable();
    if (reason == u"closed") return l.mlReasonClosed();
    return l.mlReasonNone();
}

// Builds on Loads, which supplies the busy flag, body() and tried() used below; this class adds
// the page, its rows and the actions on a report. After an action the whole page is read again
// rather than edited in place, so the waiting list, the recent list and the job choices stay in
// step with each other.
class InboxState : public Loads<DeskMailScreen> {
public:
    void initState() override {
        // The base class has its own setup to do, and hiding it with this override would skip
        // that, hence the explicit call.
        Loads<DeskMailScreen>::initState();
        // Counted once for each time the inbox is shown.
        ShopFacade& app = AppScope::read<ShopFacade>(context());
        run(app.usage().open(QStringLiteral("desk.mail")));
    }

    // page_ is replaced only once the new page has arrived. When the read throws, the exception
    // goes on to the caller and the rows of the previous page remain.
    rt::Task<void> load(RunContext run) override {
        const ScanMail mail = mailOf(context());
        MailPage page = co_await mail.page(run);
        setState([&] { page_ = std::move(page); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // rows() dereferences page_, so body() is told through the flag whether there is a page to
        // draw yet.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.mlTitle())}),
                             .body = body([this, &ctx] { return rows(ctx); }, page_.has_value())});
    }

private:
    std::vector<tk::WidgetPtr> rows(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const MailPage& p = *page_;
        // The address card comes first and gets the page, which spares it a read of its own. A
        // renewal replaces the whole page_, so the lists below are redrawn from the same answer as
        // the new address.
        std::vector<tk::WidgetPtr> out{MailAddressCard({.page = p, .onRenewed = [this](const MailPage& np) {
                                                            setState([&] { page_ = np; });
                                                        }})};
        // Without an inbox, or before the address is ready, the address card is all that is shown:
        // no count, no empty note and no lists.
        if (!p.inbox || !p.ready) return out;
        out.push_back(tk::Row({.spacing = 8,
                               .children = {tk::Flexible({.child = tk::Text(l.mlWaiting(), {.style = text.titleMedium})}),
                                            Pill({.text = fmtNumber(ctx, qint64(p.waiting.size()))})},
                               .key = QStringLiteral("ml-waiting")}));
        if (p.waiting.empty()) out.push_back(EmptyNote(merIcon(glyph::email), l.mlWaitingNone(), QStringLiteral("ml-waiting-none")));
        for (const MailItem& m : p.waiting) out.push_back(waitingCard(ctx, m));
        // The heading is tied to the list: with nothing placed lately both are left out, unlike
        // the waiting part, which keeps its heading and says that it is empty.
        if (!p.recent.empty()) {
            out.push_back(tk::Text(l.mlRecent(), {.style = text.titleMedium}));
            for (const MailItem& m : p.recent) out.push_back(recentCard(ctx, m));
        }
        return out;
    }

    // A report that does not say what it is about gets the general tool text as its title. The
    // result is isolated because it may run in the other direction than the language around it.
    static QString titleOf(const AppLocalizations& l, const MailItem& m) { return autoIsolate(m.about().value_or(l.mlATool())); }

    // One waiting report with what is known about it and its actions. Sender, subject and VIN are
    // optional and each gets a line only when present; the number of codes and the reason for
    // waiting are always there. The id is part of the keys, which keeps the buttons of one card
    // apart from those of the next.
    tk::WidgetPtr waitingCard(tk::BuildContext& ctx, const MailItem& m) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const QString id = QString::number(m.id);
        std::vector<tk::WidgetPtr> col{tk::Text(titleOf(l, m), {.style = text.titleSmall}), muted(ctx, fmtWhen(ctx, m.at))};
        // The sender and subject are shown as they came, as plain text.
        if (m.sender) col.push_back(tk::Text(l.djFromDoc(ltrIsolate(*m.sender)), {.style = text.bodyMedium}));
        if (m.subject) col.push_back(tk::Text(l.mlSubject(autoIsolate(*m.subject)), {.style = text.bodyMedium}));
        if (m.vin) col.push_back(tk::Text(l.mlVin(ltrIsolate(*m.vin)), {.style = text.bodyMedium}));
        col.push_back(tk::Text(l.mlCodes(fmtNumber(ctx, m.codes)), {.style = text.bodyMedium}));
        col.push_back(tk::Text(reasonText(l, m.reason), {.style = text.bodyMedium.merge({.color = tk::Theme::of(ctx).colorScheme.error}),
                                                          .key = QStringLiteral("ml-reason-") + id}));
        // The callback holds a copy of the item: m refers into page_, which the next load
        // replaces. An empty callback while busy keeps a second change from being started.
        std::vector<tk::WidgetPtr> buttons{tk::FilledButton::tonal({.onPressed = busy ? tk::VoidCallback() : [this, m] { pick(m); },
                                                                    .child = tk::Text(l.mlPick()),
                                                                    .key = QStringLiteral("ml-pick-") + id})};
        // Looking at the file changes nothing on the server, so this button stays usable while
        // busy, unlike the two that place or remove the report.
        if (m.hasFile)
            buttons.push_back(tk::OutlinedButton({.onPressed = [this, m] { openFile(m.id); },
                                                  .child = tk::Text(l.mlOpenFile()),
                                                  .key = QStringLiteral("ml-file-") + id}));
        buttons.push_back(tk::TextButton({.onPressed = busy ? tk::VoidCallback() : [this, m] { drop(m.id); },
                                          .child = tk::Text(l.mlDrop()),
                                          .key = QStringLiteral("ml-drop-") + id}));
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 4, .children = std::move(buttons)}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 4,
                                                 .children = std::move(col)}),
                            .key = QStringLiteral("ml-item-") + id});
    }

    // A report already placed. With a job it names the job, adds the car when known, and can be
    // tapped; without one it is a plain card with a title and a time.
    tk::WidgetPtr recentCard(tk::BuildContext& ctx, const MailItem& m) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> col{tk::Text(titleOf(l, m), {.style = text.titleSmall})};
        if (m.job) {
            QString on = l.mlOnJob(ltrIsolate(m.job->no));
            if (m.job->car) on += QStringLiteral(" · ") + autoIsolate(*m.job->car);
            col.push_back(tk::Text(on, {.style = text.bodyMedium}));
        }
        col.push_back(muted(ctx, fmtWhen(ctx, m.at)));
        tk::WidgetPtr body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                         .mainAxisSize = tk::MainAxisSize::min,
                                         .spacing = 4,
                                         .children = std::move(col)});
        // Stays empty for a report without a job, and the card then has no tap action and no
        // arrow.
        tk::VoidCallback tap;
        if (m.job) {
            // The old column is put into the new row before body is assigned again, so the row
            // wraps it and adds the arrow at its end.
            body = tk::Row({.children = {tk::Expanded(body), tk::Icon(merIcon(glyph::chevron_right), {.size = 18})}});
            // Only the id is captured, since m refers into the page and may be gone by the time of
            // the tap.
            const qint64 job = m.job->id;
            tap = [this, job] {
                if (widget().args.openJob) widget().args.openJob(context(), job);
            };
        }
        return SectionCard({.child = body, .onTap = tap, .key = QStringLiteral("ml-recent-") + QString::number(m.id)});
    }

    // The file page gets just the report id and reads the bytes itself. It returns no result, so
    // the handler for its closing is empty.
    void openFile(qint64 report) {
        auto shown = tk::Navigator::push(context(), tk::pageRoute(MailFileScreen(report)));
        run<std::optional<tk::NoResult>>(std::move(shown), [](std::optional<tk::NoResult>) {});
    }

    void drop(qint64 report) { run(dropping(report)); }

    // Removes a report after a confirmation. The message at the end appears only when the removal
    // and the reload both went through.
    rt::Task<void> dropping(qint64 report) {
        const auto& l = L10nX::l(context());
        const bool sure = co_await confirmDialog(context(), l.mlDrop(), l.mlDropConfirm());
        if (!sure) co_return;
        // The lambda is no coroutine itself; it calls a member coroutine that copies its arguments
        // into its own frame, so nothing depends on the captures once the waiting starts.
        auto t = tried([this, report](RunContext run) { return dropAndLoad(run, report); }, true);
        const bool ok = co_await std::move(t);
        if (!ok) co_return;
        showSnack(context(), L10nX::l(context()).mlDropped());
    }

    // The removal must be finished before the page is read, or the fresh page could still hold the
    // dropped report. If the removal throws, the reload is skipped.
    rt::Task<void> dropAndLoad(RunContext run, qint64 report) {
        const ScanMail mail = mailOf(context());
        co_await mail.drop(run, report);
        co_await load(run);
    }

    // The job choices are those that came with the current page, so the sheet opens without
    // another request.
    void pick(const MailItem& m) {
        if (!page_) return;
        run(picking(m, page_->jobs));
    }

    // Takes the item and the jobs by value: references into page_ would dangle if a load replaced
    // the page while the sheet is open. The sheet gives a job id, the report is placed on it, and
    // the message then depends on how far that got.
    rt::Task<void> picking(MailItem m, std::vector<MailJob> jobs) {
        // Taken before the first wait and kept by the snack bar's action, which can be tapped
        // after this screen has gone.
        const rt::LiveToken alive = token();
        auto sheet = tk::showModalBottomSheet<qint64>(
            context(), [m, jobs](tk::BuildContext& ctx) { return pickSheet(ctx, m, jobs); },
            {.showDragHandle = true, .isScrollControlled = true});
        const std::optional<qint64> job = co_await std::move(sheet);
        // Closing the sheet without a choice gives no value, and nothing is sent.
        if (!job) co_return;
        // Cleared for each attempt, so that a success from an earlier one cannot pass for this
        // one.
        placed_ = false;
        auto t = tried([this, id = m.id, j = *job](RunContext run) { return placeAndLoad(run, id, j); }, true);
        const bool ok = co_await std::move(t);
        // placed_ decides here, not ok. Say the placing succeeds and the reload then fails: ok is
        // false, yet the report is on its job, so the user is still told so, without the button to
        // open it. If the placing itself failed, no such message is shown.
        if (!placed_) co_return;
        auto& messenger = tk::ScaffoldMessenger::of(context());
        messenger.hideCurrentSnackBar();
        std::optional<tk::SnackBarAction> action;
        if (ok) {
            const qint64 chosen = *job;
            action = tk::SnackBarAction{.label = L10nX::l(context()).mlOpenJob(), .onPressed = [this, chosen, alive] {
                                            // The token has to be tested first: mounted() and
                                            // widget() use this, which may no longer exist when
                                            // the action is tapped.
                                            if (alive && mounted() && widget().args.openJob) widget().args.openJob(context(), chosen);
                                        }};
        }
        messenger.showSnackBar(tk::SnackBar({.content = tk::Text(L10nX::l(context()).mlPlaced()), .action = action}));
    }

    // Sets placed_ between the two requests, which is how picking() can tell a failed placing from
    // a failed reload after it.
    rt::Task<void> placeAndLoad(RunContext run, qint64 report, qint64 job) {
        const ScanMail mail = mailOf(context());
        co_await mail.place(run, report, job);
        placed_ = true;
        co_await load(run);
    }

    // One job to choose. With number 1042, car "blue van", plate and customer known, the title
    // reads "1042 · blue van" and the second line "plate · customer"; parts that are absent are
    // left out together with their separator.
    static tk::WidgetPtr jobRow(tk::BuildContext& ctx, const MailJob& j) {
        QString title = ltrIsolate(j.no);
        if (j.car) title += QStringLiteral(" · ") + autoIsolate(*j.car);
        QStringList sub;
        if (j.plate) sub << ltrIsolate(*j.plate);
        if (j.customer) sub << autoIsolate(*j.customer);
        const qint64 id = j.id;
        return tk::ListTile({.title = tk::Text(title),
                             .subtitle = sub.isEmpty() ? tk::WidgetPtr() : tk::WidgetPtr(tk::Text(sub.join(QStringLiteral(" · ")))),
                             .onTap = [ref = ctx.ref(), id] {
                                 if (ref) tk::Navigator::pop<qint64>(*ref, id);
                             },
                             .key = QStringLiteral("ml-job-") + QString::number(j.id)});
    }

    // Lists each open choice once, the likely jobs before the rest. With jobs 5, 7, 9 and
    // candidates 9, 5, the likely part shows 5 and 9, in the order of the jobs, and 7 follows
    // below the divider. A candidate that is not among the jobs is not shown.
    static tk::WidgetPtr pickSheet(tk::BuildContext& ctx, const MailItem& m, const std::vector<MailJob>& jobs) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> col{tk::Text(l.mlPickTitle(), {.style = text.titleMedium})};
        if (jobs.empty()) col.push_back(tk::Text(l.mlPickNone(), {.key = QStringLiteral("ml-pick-none")}));
        auto likely = [&m](const MailJob& j) { return std::find(m.candidates.begin(), m.candidates.end(), j.id) != m.candidates.end(); };
        // Heading and divider appear only when at least one candidate is in the list; otherwise
        // the jobs follow the title directly.
        if (std::any_of(jobs.begin(), jobs.end(), likely)) {
            col.push_back(tk::Text(l.mlLikely(), {.style = text.labelLarge}));
            for (const MailJob& j : jobs)
                if (likely(j)) col.push_back(jobRow(ctx, j));
            col.push_back(tk::Divider());
        }
        for (const MailJob& j : jobs)
            if (!likely(j)) col.push_back(jobRow(ctx, j));
        // A long list scrolls inside at most 80 percent of the window height: 640 of 800.
        return tk::ConstrainedBox({.maxHeight = tk::MediaQuery::of(ctx).height * 0.8,
                                   .child = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 8),
                                                          .children = std::move(col)})});
    }

    // Empty until the first load succeeds; after that it is replaced as a whole, so references
    // into it must not be kept across a wait.
    std::optional<MailPage> page_;
    bool placed_ = false;
};

// ---- the file as it came

class FileState : public tk::State<MailFileScreen> {
public:
    void initState() override {
        // The read waits for the first frame and ends in one of two members: bytes_ on success,
        // error_ on failure. While neither is set, build() shows the spinner.
        addPostFrameCallback([this] {
            const ScanMail mail = mailOf(context());
            run<QByteArray>(mail.file(widget().report), [this](QByteArray b) { setState([&] { bytes_ = std::move(b); }); },
                            [this](std::exception_ptr e) { setState([&] { error_ = std::move(e); }); });
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        tk::WidgetPtr content;
        std::vector<tk::WidgetPtr> actions;
        if (error_) {
            content = tk::Center(tk::Padding({.padding = tk::EdgeInsets::all(24),
                                              .child = tk::Text(shopErrorText(l, error_), {.textAlign = tk::TextAlign::center,
                                                                                          .key = QStringLiteral("ml-file-error")})}));
        } else if (!bytes_) {
            content = tk::Center(tk::CircularProgressIndicator());
        } else {
            // Shown here only, never handed to another program to open; kept
            // only under a name made here, with the extension of its content.
            if (const auto name = mailFileName(widget().report, *bytes_))
                actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::save)),
                                                  .onPressed = [this, n = *name] { keep(n); },
                                                  .tooltip = l.save(),
                                                  .key = QStringLiteral("ml-file-save")}));
            // The kind is judged from the first bytes, not from a name. Content of just the four
            // marker bytes is not taken as a PDF and goes on to the image decoder; what that
            // cannot read either ends in the error text.
            if (bytes_->size() > 4 && bytes_->startsWith("%PDF"))
                content = tk::PdfView(*bytes_, {.key = QStringLiteral("ml-file-pdf")});
            else if (auto image = tk::decodeAtWidth(*bytes_, std::nullopt))
                content = tk::Center(tk::ZoomView(std::move(image), {.maxScale = 6, .key = QStringLiteral("ml-file-image")}));
            else
                content = tk::Center(tk::Text(l.errServer(), {.key = QStringLiteral("ml-file-image")}));
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.mlFile()), .actions = std::move(actions)}), .body = content});
    }

private:
    // Passes the bytes on under the name made in build(). The MIME type follows from the ending of
    // that name: .pdf and .png have their own, and other endings count as JPEG.
    void keep(const QString& name) {
        if (!bytes_) return;
        const QString mime = name.endsWith(u".pdf") ? QStringLiteral("application/pdf")
                             : name.endsWith(u".png") ? QStringLiteral("image/png")
                                                      : QStringLiteral("image/jpeg");
        auto sharing = tk::PlatformScope::of(context()).share;
        run<bool>(sharing->shareFile(name, *bytes_, mime), [](bool) {});
    }

    std::optional<QByteArray> bytes_;
    std::exception_ptr error_;
};

}  // namespace office_mail

// The widgets are declared in the header without their states, so the states can stay private to
// this source file.
std::unique_ptr<tk::StateBase> MailAddressCard::createState() const { return std::make_unique<office_mail::AddressState>(); }
std::unique_ptr<tk::StateBase> DeskMailScreen::createState() const { return std::make_unique<office_mail::InboxState>(); }
std::unique_ptr<tk::StateBase> MailFileScreen::createState() const { return std::make_unique<office_mail::FileState>(); }

}  // namespace mer
