/*
 * Builds the closing card of a job page from a job snapshot and the user's rights. The build
 * method decides what to show, then leaves the sections to small builders and the actions to
 * coroutines. Links open another page by id, while giving back and cancelling wait for the user
 * and then report through the page's press callback. Those flows carry a context reference and
 * test it again before using it after a wait, because the page may be gone by then. Both hand
 * press a task with an empty result, which makes the page read the job again.
 */
#include "lib/ui/desk/job/after_card.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/desk/money/doc_page.h"
#include "lib/ui/desk/money/give_back.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace after_card_impl {

const QString kDot = QStringLiteral(" · ");

// The page reads the job card again.
rt::Task<std::optional<DeskJob>> readAgain(RunContext) { co_return std::nullopt; }

// The cancel call's own answer is dropped; the empty result sends the page back to read the job,
// so the cancelled state it shows comes from that read. The parameters are taken by value so that
// the coroutine frame owns them while it is suspended.
rt::Task<std::optional<DeskJob>> cancelled(DeskJobsCalls calls, qint64 id, RunContext run) {
    co_await calls.docCancel(std::move(run), id);
    co_return std::nullopt;
}

// The return sheet of the job; on a return bill the page reads the job again
// and the bill's screen opens over it.
rt::Task<void> giveBackFlow(tk::ContextRef ref, qint64 id, std::vector<DeskLine> lines, QStringList accounts, JobPress press) {
    if (!ref) co_return;
    std::optional<DeskDoc> made = co_await giveBack(ref, id, std::move(lines), std::move(accounts));
    if (!made || !ref) co_return;
    // The reread is started before the bill is pushed, so the job page underneath is already being
    // refreshed while the bill is on top. press runs the page's own code, hence the further test
    // of ref after it.
    press([](RunContext run) { return readAgain(std::move(run)); }, std::nullopt);
    if (!ref) co_return;
    // Copied out before *made is moved into the page's arguments, so the id never depends on a
    // moved-from document.
    const qint64 bill = made->row.id;
    auto page = std::make_shared<DeskDocScreen>(DeskDocScreen::Args{.id = bill, .doc = std::move(*made)});
    co_await tk::Navigator::push(*ref, tk::pageRoute(std::move(page), QStringLiteral("DeskDocScreen")));
}

// Asks first; only a confirmed cancel is sent.
rt::Task<void> cancelFlow(tk::ContextRef ref, qint64 id, JobPress press) {
    if (!ref) co_return;
    const auto& l = L10nX::l(*ref);
    const bool yes = co_await confirmDialog(*ref, l.djCancelJob(), l.djCancelSure());
    if (!yes || !ref) co_return;
    // Looked up after the dialog, once ref is known to be live, and captured by value so that the
    // task given to press does not need the context.
    const DeskJobsCalls calls = deskCalls(*ref);
    press([calls, id](RunContext run) { return cancelled(calls, id, std::move(run)); }, std::nullopt);
}

tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 4) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = spacing,
                       .children = std::move(children)});
}

tk::WidgetPtr heading(tk::BuildContext& context, char32_t icon, const QString& title) {
    return tk::Row({.spacing = 8,
                    .children = {tk::Icon(merIcon(icon), {.size = 20}),
                                 tk::Expanded(tk::Text(title, {.style = tk::Theme::of(context).textTheme.titleMedium}))}});
}

tk::WidgetPtr earlierCards(tk::BuildContext& context, const DeskJob& job) {
    const auto& l = L10nX::l(context);
    const auto& text = tk::Theme::of(context).textTheme;
    const QString lang = L10nX::lang(context);
    const tk::ContextRef ref = context.ref();
    std::vector<tk::WidgetPtr> rows{heading(context, glyph::history, l.djBeforeCards())};
    for (const DeskBefore& b : job.before) {
        // Stays null for a card without a complaint, which leaves the tile with its title alone.
        tk::WidgetPtr sub;
        if (b.complaint)
            sub = tk::Text(*b.complaint, {.style = text.bodySmall, .maxLines = 2, .overflow = tk::TextOverflow::ellipsis});
        // The tap comes long after this loop, so the handler captures the id and the context
        // reference by value, not a reference into job.before.
        const qint64 id = b.id;
        rows.push_back(tk::ListTile({.title = tk::Text(ltrIsolate(b.no) + kDot + fmtDayIn(lang, b.at), {.style = text.bodyMedium}),
                                     .subtitle = std::move(sub),
                                     .onTap = [ref, id] {
                                         if (ref) openRoute(*ref, PlaceJobPage{.id = id});
                                     },
                                     .dense = true,
                                     .contentPadding = tk::EdgeInsets::all(0),
                                     .key = tk::Key(QStringLiteral("dj-before-") + QString::number(id))}));
    }
    return SectionCard({.child = column(std::move(rows)), .key = "dj-before"});
}

// Needs job.money to be set, since the loop dereferences it; build calls this only when money
// exists and its after list is not empty.
tk::WidgetPtr laterBills(tk::BuildContext& context, const DeskJob& job) {
    const auto& l = L10nX::l(context);
    const auto& text = tk::Theme::of(context).textTheme;
    const tk::ContextRef ref = context.ref();
    // An empty currency string becomes "no currency" here, so fmtMoney is never given an empty
    // code.
    const std::optional<QString> currency = job.currency.isEmpty() ? std::nullopt : std::optional<QString>(job.currency);
    std::vector<tk::WidgetPtr> rows{heading(context, glyph::receipt, l.djCameBack())};
    for (const DeskAfter& a : job.money->after) {
        const qint64 id = a.id;
        rows.push_back(tk::ListTile({.title = tk::Text(djKind(l, a.kind) + u' ' + ltrIsolate(a.no), {.style = text.bodyMedium}),
                                     .trailing = tk::Text(fmtMoney(a.total, currency), {.style = text.bodyMedium}),
                                     .onTap = [ref, id] {
                                         if (ref) openRoute(*ref, DeskDocPage{.id = id});
                                     },
                                     .dense = true,
                                     .contentPadding = tk::EdgeInsets::all(0),
                                     .key = tk::Key(QStringLiteral("dj-after-") + QString::number(id))}));
    }
    return SectionCard({.child = column(std::move(rows)), .key = "dj-came-back"});
}

}  // namespace after_card_impl

// The two offers are decided separately. A closed job with money offers giving back even without
// the undo right, and an open job with that right offers cancelling alone; a cancelled job offers
// neither. giveBack being true also guarantees that job.money is set, which the button in build
// relies on.
JobAfterOffers jobAfterOffers(const DeskJob& job, bool mayUndo) {
    return {.giveBack = job.money.has_value() && job.closedAt.has_value() && !job.cancelled(), .cancel = mayUndo && !job.cancelled()};
}

tk::WidgetPtr JobAfterCard::build(tk::BuildContext& context) const {
    namespace impl = after_card_impl;
    ShopFacade& app = AppScope::of<ShopFacade>(context);
    const DeskJob& job = args.job;
    const JobAfterOffers may = jobAfterOffers(job, djMay(app, QStringLiteral("undo")));
    // Tests money before reading its list, so a job without money simply has no later bills.
    const bool later = job.money && !job.money->after.empty();
    if (job.before.empty() && !later && !may.giveBack && !may.cancel && !job.customer) return tk::SizedBox({});

    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    const tk::ContextRef ref = context.ref();
    const JobPress press = args.press;
    std::vector<tk::WidgetPtr> out;
    if (!job.before.empty()) out.push_back(impl::earlierCards(context, job));
    if (later) out.push_back(impl::laterBills(context, job));

    std::vector<tk::WidgetPtr> buttons;
    // Two conditions guard this link: a customer on the job, whose id is read just below, and the
    // "money" right.
    if (job.customer && djMay(app, QStringLiteral("money"))) {
        const qint64 person = job.customer->id;
        buttons.push_back(tk::OutlinedButton({.onPressed = [ref, person] {
                                                  if (ref) openRoute(*ref, DeskPersonPage{.id = person});
                                              },
                                              .icon = tk::Icon(merIcon(glyph::person)),
                                              .child = tk::Text(l.djCustomerCard()),
                                              .key = "dj-person"}));
    }
    if (may.giveBack) {
        tk::IconData back = merIcon(glyph::undo);
        // Lets the arrow icon mirror in right-to-left languages, where "back" points the other
        // way.
        back.matchTextDirection = true;
        // The handler keeps its own copies of the lines and accounts, so the return sheet works
        // from the job as it was when this card was built. Reading job.money here is covered by
        // may.giveBack.
        buttons.push_back(tk::OutlinedButton({.onPressed =
                                                  [ref, id = job.id, lines = job.lines, accounts = job.money->accounts, press] {
                                                      runWhileMounted(ref, [&] { return impl::giveBackFlow(ref, id, lines, accounts, press); });
                                                  },
                                              .icon = tk::Icon(back),
                                              .child = tk::Text(l.djGiveBack()),
                                              .key = "dj-give-back"}));
    }
    if (may.cancel) {
        buttons.push_back(tk::TextButton({.onPressed = [ref, id = job.id, press] { runWhileMounted(ref, [&] { return impl::cancelFlow(ref, id, press); }); },
                                          .icon = tk::Icon(merIcon(glyph::cancel)),
                                          .child = tk::Text(l.djCancelJob()),
                                          .style = {.foregroundColor = theme.colorScheme.error},
                                          .key = "dj-cancel"}));
    }
    if (!buttons.empty())
        out.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 8),
                                   .child = tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons), .key = "dj-after-actions"})}));
    // No spacing from the column itself: the gap above the buttons comes from their own vertical
    // padding of 8.
    return impl::column(std::move(out), 0);
}

}  // namespace mer
