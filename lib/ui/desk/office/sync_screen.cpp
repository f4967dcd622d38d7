/*
 * Shows the desk's queue of writes in two views, a strip and a full page, and lets the user act on
 * it. Both states share a base that listens to the desk, so a change there leads to a rebuild that
 * reads the counts or items afresh. On the page, retry, discard and send-now go through one busy
 * flag, which blocks a second action until the first has ended or failed. The functions at the end
 * turn kinds, bodies, refusal reasons and field names into display text, and the cards call them
 * while being built.
 */
#include "lib/ui/desk/office/sync_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/base/json_read.h"
#include "lib/core/desk/office_queue.h"
#include "lib/core/desk/desk_records.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job_tile.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/animation/implicit.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <functional>

namespace mer {
namespace office_sync_view {

// Follows the desk's change signal: the state rebuilds on every change.
template <typename W>
class Watching : public tk::State<W> {
public:
    // Binds the state to the desk and moves the listener over when a different desk is given. A
    // repeated call with the same desk leaves the listener alone, so one state never listens
    // twice. It has to run before the first build, because build() reads queue().
    void didChangeDependencies() override {
        ShopFacade& app = AppScope::read<ShopFacade>(this->context());
        const DeskOps now = app.deskOps();
        if (desk_ && now == *desk_) return;
        // The old listener goes first: stop() needs the old desk, the old lifetime handle and the
        // old id, which the next lines overwrite.
        stop();
        desk_ = now;
        appAlive_ = app.appLifetime();
        // The callback holds a bare this, so it must be taken off the desk before the state goes
        // away; dispose() does that.
        listener_ = desk_->addListener([this] { this->setState(); });
    }
    void dispose() override { stop(); }

protected:
    // Usable only between didChangeDependencies() and dispose(): it dereferences desk_ unchecked,
    // and stop() empties it.
    const DeskOps& queue() const { return *desk_; }

private:
    // A tree may outlive the controller (and its desk) it listened to.
    void stop() {
        // An expired handle means the controller is gone and the desk may not be called any more;
        // the listener id is then simply forgotten.
        if (desk_ && !appAlive_.expired()) desk_->removeListener(listener_);
        // Emptied so that a second stop() finds nothing to remove.
        desk_.reset();
    }
    std::optional<DeskOps> desk_;
    // Weak, so that an open screen does not itself keep the controller alive.
    std::weak_ptr<const void> appAlive_;
    DeskOps::ListenerId listener_ = 0;
};

// How far in from the body's edges the desk's pages set their content
// (the kit's page padding).
constexpr double kDeskPageInset = 16;

// The strip takes no room while the desk is online and the three counts are zero; otherwise it is
// one line that opens the sync page. Being offline is enough to show it, even with an empty queue.
class BannerState : public Watching<DeskSyncBanner> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const DeskOps& d = queue();
        const int waiting = d.waiting(), refused = d.refused(), clashes = d.clashes();
        const bool offline = d.offline();
        if (!offline && waiting == 0 && refused == 0 && clashes == 0) return tk::SizedBox::shrink();
        const auto& l = L10nX::l(ctx);
        const auto& scheme = tk::Theme::of(ctx).colorScheme;
        // Colour and icon are chosen separately: refusals and clashes decide the colour, the
        // connection decides the icon. Offline with 3 waiting and 1 refused gives the error wash,
        // the cloud icon and a text of three parts.
        const bool alarm = refused > 0 || clashes > 0;
        // The alarm: a pale wash of the error colour under error-coloured ink.
        const tk::Color back = alarm ? tk::lerpValue(scheme.surface, scheme.error, 0.16) : scheme.secondaryContainer;
        const tk::Color ink = alarm ? scheme.error : scheme.onSecondaryContainer;
        QStringList parts;
        if (offline) parts << l.deskOffBanner();
        if (waiting > 0) parts << l.syncWaitingBanner(fmtNumber(ctx, waiting));
        if (refused > 0) parts << l.syncRefusedBanner(fmtNumber(ctx, refused));
        if (clashes > 0) parts << l.syncClashBanner(fmtNumber(ctx, clashes));
        // The tap may come long after this build, so the handler holds a context reference and
        // goes through runWhileMounted() instead of keeping ctx.
        const tk::ContextRef ref = ctx.ref();
        const QString line = parts.join(QStringLiteral(" · "));
        const char32_t icon = offline ? glyph::cloud_off : glyph::sync;
        // As wide as the page's column under it: the pages set their
        // content kDeskPageInset in from the body's edges.
        return tk::Padding(
            {.padding = tk::EdgeInsets{.left = kDeskPageInset, .top = 8, .right = kDeskPageInset},
             .child = tk::GestureDetector(
                 {.onTap = [ref] { runWhileMounted(ref, [&] { return pushRoute(ref, DeskSyncPage{}); }); },
                  .child = tk::AnimatedValue<tk::Color>(
                      {.value = back,
                       .duration = rt::milliseconds(200),
                       .builder = [line, icon, ink](tk::BuildContext&, const tk::Color& colour) -> tk::WidgetPtr {
                           // Only the wash is animated: colour is the value in between, while
                           // line, icon and ink are captured copies that change at once.
                           return tk::Container(
                               {.padding = tk::EdgeInsets::symmetric(16, 8),
                                .decoration = tk::BoxDecoration{.color = colour, .borderRadius = tk::BorderRadius::circular(12)},
                                .child = tk::Row({.spacing = 10,
                                                  .children = {tk::Icon(merIcon(icon), {.size = 18, .color = ink}),
                                                               tk::Expanded(tk::Text(line, {.style = tk::TextStyle{.color = ink},
                                                                                            .key = QStringLiteral("desk-sync-text")})),
                                                               tk::Icon(merIcon(glyph::chevron_right), {.size = 16, .color = ink})}})});
                       }}),
                  .key = QStringLiteral("desk-sync-banner")})});
    }
};

// One server note under a sent write.
tk::WidgetPtr note(tk::BuildContext& ctx, const rt::Json& n) {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    // A note that is not an object takes no room instead of failing the card.
    if (!n.is_object()) return tk::SizedBox::shrink();
    if (jText(n, "kind") == u"stock_minus") {
        // A missing or unreadable quantity is shown as 0 and a missing name as empty text, so the
        // note itself still appears.
        const double qty = jReal(jField(n, "qty")).value_or(0);
        return tk::Text(l.syncStockMinus(jText(n, "name").value_or(QString()), fmtNumber(ctx, qty)), {.style = text.bodyMedium});
    }
    // Any kind other than stock_minus is told as an overwrite. Without a fields object this
    // headline is the whole note.
    std::vector<tk::WidgetPtr> lines{tk::Text(l.syncOverwritten(), {.style = text.bodyMedium})};
    if (const auto f = n.find("fields"); f != n.end() && f->is_object())
        for (auto it = f->begin(); it != f->end(); ++it) {
            // An empty value gets words of its own, since a label and colon with nothing after
            // them would look cut off. A field km holding 120 becomes the km label, the colon and
            // 120.
            const QString shown = jTextForm(it.value());
            const QString was = shown.isEmpty() ? l.syncEmptyValue() : shown;
            lines.push_back(tk::Text(syncField(l, rt::toQString(it.key())) + l.labelColon() + autoIsolate(was),
                                     {.style = text.bodyMedium.merge({.fontWeight = 600})}));
        }
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = 2, .children = std::move(lines)});
}

// What a card needs, whichever record it comes from: callers fill it from a queued or a sent
// write. An extra text becomes one line in the error colour, and below holds finished widgets that
// go under the text.
struct RowArgs {
    QString kind;
    rt::Json body;
    rt::Instant at;
    QString extra;
    std::vector<tk::WidgetPtr> below;
    QString key;
};

// The one layout shared by the four groups of the page. The arguments come by value because the
// widgets in below are moved out of them into the column.
tk::WidgetPtr card(tk::BuildContext& ctx, RowArgs r) {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    std::vector<tk::WidgetPtr> col{tk::Text(syncKind(l, r.kind), {.style = text.titleSmall})};
    // A body that yields no detail leaves no blank line behind.
    if (const QString detail = syncDetail(l, r.body); !detail.isEmpty())
        col.push_back(tk::Text(detail, {.style = text.bodyMedium, .maxLines = 2, .overflow = tk::TextOverflow::ellipsis}));
    col.push_back(tk::Text(l.syncMadeAt(fmtDateTime(ctx, r.at)), {.style = text.bodySmall.merge({.color = MerLook::of(ctx).muted()})}));
    if (!r.extra.isEmpty())
        col.push_back(tk::Text(r.extra, {.style = text.bodyMedium.merge({.color = tk::Theme::of(ctx).colorScheme.error})}));
    for (auto& b : r.below) col.push_back(std::move(b));
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 6,
                                             .children = std::move(col)}),
                        .key = tk::Key(r.key)});
}

tk::WidgetPtr heading(tk::BuildContext& ctx, const QString& title) {
    return tk::Padding({.padding = tk::EdgeInsets{.top = 12},
                        .child = tk::Text(title, {.style = tk::Theme::of(ctx).textTheme.titleMedium})});
}

// The page is built again from a fresh view of the queue on each desk change: refused writes
// first, then clashes, waiting ones and those lately sent. A group with no entries drops its
// heading as well.
class ScreenState : public Watching<DeskSyncScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const DeskOps& d = queue();
        // Held by the rows, which are made as they come into view.
        auto v = std::make_shared<const QueueView>(QueueView::of(d.items(), d.sent()));
        PageRows list;
        if (d.offline())
            list.add(tk::Text(l.deskOffBanner(), {.style = text.bodyMedium.merge({.color = tk::Theme::of(ctx).colorScheme.error}),
                                                  .key = QStringLiteral("sync-offline")}));
        // With no last success to report the line is left out, so no empty time is ever formatted.
        if (const auto ok = d.lastOk()) list.add(tk::Text(l.syncLastOk(fmtDateTime(ctx, *ok)), {.style = text.bodySmall}));
        if (v->nothing()) list.add(tk::Text(l.syncNothing(), {.key = QStringLiteral("sync-nothing")}));

        if (!v->refused.empty()) {
            list.add(heading(ctx, l.syncRefused()));
            // Capturing v by value makes the row callback a co-owner of the view, so the element
            // references it takes stay valid after build() has returned.
            list.each(int(v->refused.size()), [this, v](tk::BuildContext& c, int i) { return refusedCard(c, v->refused[std::size_t(i)]); });
        }
        if (!v->clashes.empty()) {
            list.add(heading(ctx, l.syncClashes()));
            list.each(int(v->clashes.size()), [this, v](tk::BuildContext& c, int i) { return clashCard(c, v->clashes[std::size_t(i)]); });
        }
        if (!v->waiting.empty()) {
            list.add(heading(ctx, l.syncWaiting()));
            list.each(int(v->waiting.size()), [v](tk::BuildContext& c, int i) {
                const DeskQueuedWrite& w = v->waiting[std::size_t(i)];
                // A waiting write may carry a code as well; the reason is looked up only then.
                return card(c, {.kind = w.kind, .body = w.body, .at = w.at, .extra = w.code ? syncWhy(L10nX::l(c), w) : QString(),
                                .key = QStringLiteral("sync-waiting-") + w.id});
            });
            // Sits inside the waiting group, so there is no send button when nothing waits, even
            // if refused writes are listed. While busy_ is set the button gets an empty callback.
            list.add(tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { send([this] { return flushNow(); }); },
                                       .child = tk::Text(l.syncSendNow()),
                                       .key = QStringLiteral("sync-now")}));
        }
        if (!v->lately.empty()) {
            list.add(heading(ctx, l.syncSent()));
            list.each(int(v->lately.size()), [v](tk::BuildContext& c, int i) {
                const DeskSent& s = v->lately[std::size_t(i)];
                return card(c, {.kind = s.kind, .body = s.body, .at = s.at,
                                .extra = s.no ? L10nX::l(c).syncNumbered(ltrIsolate(*s.no)) : QString(),
                                .key = QStringLiteral("sync-sent-") + s.id});
            });
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.settingsSync())}),
                             .body = lazyPage(ctx, std::move(list), {.padding = tk::EdgeInsets::symmetric(16, 12), .spacing = 8})});
    }

private:
    // Offers the retry that queueRetry() allows, if any, and a discard in every case, so a write
    // that cannot be sent again can still be removed. The retry kinds differ here in label only:
    // each makes the same queue().retry(id) call.
    tk::WidgetPtr refusedCard(tk::BuildContext& ctx, const DeskQueuedWrite& w) {
        const auto& l = L10nX::l(ctx);
        std::vector<tk::WidgetPtr> buttons;
        const QueueRetry retry = queueRetry(w);
        // The buttons capture this copy, because w belongs to a view that a later rebuild
        // replaces.
        const QString id = w.id;
        if (retry != QueueRetry::none) {
            const QString label = retry == QueueRetry::today ? l.syncRetryToday() : retry == QueueRetry::second ? l.syncRetrySecond() : l.syncRetry();
            buttons.push_back(tk::FilledButton::tonal({.onPressed = busy_ ? tk::VoidCallback() : [this, id] { send([this, id] { return queue().retry(id); }); },
                                                       .child = tk::Text(label),
                                                       .key = QStringLiteral("sync-retry-") + w.id}));
        }
        buttons.push_back(tk::TextButton({.onPressed = busy_ ? tk::VoidCallback() : [this, id] { letGo(id); },
                                          .child = tk::Text(l.syncDiscard()),
                                          .key = QStringLiteral("sync-discard-") + w.id}));
        return card(ctx, {.kind = w.kind, .body = w.body, .at = w.at, .extra = syncWhy(l, w),
                          .below = {tk::Wrap({.spacing = 8, .runSpacing = 4, .children = std::move(buttons)})},
                          .key = QStringLiteral("sync-refused-") + w.id});
    }

    // For a write that was sent but came back with notes. They are listed in their stored order
    // above the button that marks them as seen.
    tk::WidgetPtr clashCard(tk::BuildContext& ctx, const DeskSent& s) {
        const auto& l = L10nX::l(ctx);
        std::vector<tk::WidgetPtr> below;
        for (const auto& n : s.notes) below.push_back(note(ctx, n));
        const QString id = s.id;
        // Runs outside send(): marking the notes as seen neither waits for busy_ nor sets it.
        below.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(),
                                   .child = tk::TextButton({.onPressed = [this, id] { run(queue().seenNote(id)); },
                                                            .child = tk::Text(l.syncGotIt()),
                                                            .key = QStringLiteral("sync-seen-") + s.id})}));
        return card(ctx, {.kind = s.kind, .body = s.body, .at = s.at, .below = std::move(below), .key = QStringLiteral("sync-said-") + s.id});
    }

    // Wraps the flush in a task without a result, the shape send() takes; whatever flush() answers
    // is dropped here.
    rt::Task<void> flushNow() {
        auto f = queue().flush();
        co_await f;
    }

    // One queue action at a time; its failure is said in a snack.
    void send(std::function<rt::Task<void>()> action) {
        // Disabled buttons take effect at the next build. This check also stops a call that
        // arrives before then, or from a dialog opened earlier; such a call is dropped, not put
        // off.
        if (busy_) return;
        setState([this] { busy_ = true; });
        // Both endings clear the flag. If one of them missed it, the buttons would stay disabled
        // for the rest of this state's life.
        run(action(), [this] { setState([this] { busy_ = false; }); },
            [this](std::exception_ptr e) {
                setState([this] { busy_ = false; });
                showSnack(context(), shopErrorText(L10nX::l(context()), e));
            });
    }

    void letGo(QString id) { run(askLetGo(std::move(id))); }

    // Asks before anything is removed. The id comes by value, so it lives in the coroutine while
    // the dialog is open, whatever happens to the card meanwhile.
    rt::Task<void> askLetGo(QString id) {
        const auto& l = L10nX::l(context());
        const bool sure = co_await confirmDialog(context(), l.syncDiscard(), l.syncDiscardSure());
        if (!sure) co_return;
        // The busy flag is taken only after the answer, so an open question does not block the
        // queue's other actions.
        send([this, id] { return queue().discard(id); });
    }

    bool busy_ = false;
};

}  // namespace office_sync_view

QString syncKind(const AppLocalizations& l, const QString& kind) {
    using L = AppLocalizations;
    // Built once, on the first call. It holds member function pointers instead of finished texts,
    // so the label is asked of the l passed in and follows a change of language.
    static const std::vector<std::pair<QStringList, QString (L::*)() const>> table{
        {{QStringLiteral("job.take")}, &L::syncKindJobTake},
        {{QStringLiteral("job.notes"), QStringLiteral("job.details"), QStringLiteral("job.customer"), QStringLiteral("job.ask"),
          QStringLiteral("job.reminded"), QStringLiteral("due.reminded")},
         &L::syncKindJobEdit},
        {{QStringLiteral("job.line"), QStringLiteral("job.reline"), QStringLiteral("job.dropline")}, &L::syncKindJobLine},
        {{QStringLiteral("job.status")}, &L::syncKindJobStatus},
        {{QStringLiteral("doc.pay")}, &L::syncKindDocPay},
        {{QStringLiteral("doc.discount")}, &L::syncKindDocDiscount},
        {{QStringLiteral("doc.cancel")}, &L::syncKindDocCancel},
        {{QStringLiteral("sale")}, &L::syncKindSale},
        {{QStringLiteral("contact.new")}, &L::syncKindContactNew},
        {{QStringLiteral("contact.edit")}, &L::syncKindContactEdit},
        {{QStringLiteral("contact.pay")}, &L::syncKindContactPay},
        {{QStringLiteral("till.write")}, &L::syncKindTill},
        {{QStringLiteral("till.close")}, &L::syncKindTillClose},
        {{QStringLiteral("till.void")}, &L::syncKindTillVoid},
        {{QStringLiteral("item.new")}, &L::syncKindItemNew},
        {{QStringLiteral("item.edit")}, &L::syncKindItemEdit},
        {{QStringLiteral("item.count"), QStringLiteral("stock.count")}, &L::syncKindCount},
        {{QStringLiteral("purchase")}, &L::syncKindPurchase},
    };
    // The first row that lists the kind wins: job.reline is found in the job line row and gets the
    // same label as job.line.
    for (const auto& [kinds, text] : table)
        if (kinds.contains(kind)) return (l.*text)();
    // A kind missing from the table still gets a general label, so its card keeps a title.
    return l.syncKindOther();
}

QString syncDetail(const AppLocalizations& l, const rt::Json& body) {
    using Kind = QueueDetailPart::Kind;
    // Example: a typed part "Oil filter", a figure "25" and a lines part "2" give "Oil filter · 25
    // · × 2", apart from the invisible direction marks. The order is the one queueDetailParts()
    // returns, and no parts give an empty string, which card() leaves out.
    QStringList parts;
    // Each part keeps its own reading order: typed names by their first
    // letter, amounts and counts left to right; a step is said in the
    // screen's language.
    for (const QueueDetailPart& p : queueDetailParts(body)) {
        switch (p.kind) {
            case Kind::typed: parts << autoIsolate(p.text); break;
            case Kind::status: parts << jobStatus(l, p.text); break;
            case Kind::figure: parts << ltrIsolate(p.text); break;
            case Kind::lines: parts << ltrIsolate(QStringLiteral("× ") + p.text); break;
        }
    }
    return parts.join(QStringLiteral(" · "));
}

QString syncWhy(const AppLocalizations& l, const DeskQueuedWrite& write) {
    // The switch names its cases without a default, so a compiler that checks enum switches can
    // point out a value added later.
    switch (queueWhy(write)) {
        case QueueWhy::none: return QString();
        case QueueWhy::depends: return l.syncDepends();
        case QueueWhy::notFound: return l.syncNotFound();
        case QueueWhy::forbidden: return l.syncForbidden();
        // Shown as it was stored, not translated. The dereference requires message to be set
        // whenever queueWhy() answers with this case.
        case QueueWhy::message: return *write.message;
        case QueueWhy::invalid: return l.syncInvalid();
        case QueueWhy::held: return l.syncHeld();
    }
    return QString();
}

// Field names are matched exactly, with case. One without a label is returned as it is, so an
// overwritten field is still named in the note.
QString syncField(const AppLocalizations& l, const QString& name) {
    if (name == u"complaint") return l.syncFieldComplaint();
    if (name == u"note") return l.syncFieldNote();
    if (name == u"found") return l.syncFieldFound();
    if (name == u"km") return l.syncFieldKm();
    if (name == u"name") return l.stName();
    if (name == u"phone") return l.doPhone();
    if (name == u"price") return l.salePrice();
    return name;
}

std::unique_ptr<tk::StateBase> DeskSyncBanner::createState() const { return std::make_unique<office_sync_view::BannerState>(); }
std::unique_ptr<tk::StateBase> DeskSyncScreen::createState() const { return std::make_unique<office_sync_view::ScreenState>(); }

}  // namespace mer
