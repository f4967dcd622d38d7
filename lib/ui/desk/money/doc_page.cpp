/*
 * Draws one bill and runs the changes made on it. The whole page is built from a single optional
 * bill, doc_: it may be filled from the page's arguments, is replaced by each read, and is
 * replaced again by the bill that a payment or a cancellation answers with. Changes are never
 * patched into doc_ field by field, so the lines, sums and buttons on screen come from one answer.
 * Giving goods back makes another bill, which opens as a page of its own on top of this one.
 */
#include "lib/ui/desk/money/doc_page.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/desk/job_forms.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/desk/job/money_card.h"
#include "lib/ui/desk/money/docs_screens.h"
#include "lib/ui/desk/money/give_back.h"
#include "lib/ui/desk/money/money_labels.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <functional>
#include <vector>

namespace mer {
namespace doc_page_impl {

const QString kDot = QStringLiteral(" · ");

using DocCall = std::function<rt::Task<DeskDoc>(RunContext)>;

// Children stretch to the full width, while the column itself is only as tall as its content, so
// it fits inside a card in a scrolling page.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 4) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = spacing,
                       .children = std::move(children)});
}

class DocState : public Loads<DeskDocScreen> {
public:
    void initState() override {
        // Set before the base class starts, so that whatever begins there already finds the bill
        // handed over by the opener. Without one, doc_ stays empty and the page has only its
        // general title.
        doc_ = widget().args.doc;
        Loads<DeskDocScreen>::initState();
    }

    // The bill is asked for by args.id; the bill in the arguments only fills the page meanwhile.
    // If the call throws, setState is not reached and the earlier bill stays in doc_.
    rt::Task<void> load(RunContext run) override {
        const DeskJobsCalls calls = deskCalls(context());
        DeskDoc doc = co_await calls.deskDoc(run, widget().args.id);
        setState([&] { doc_ = std::move(doc); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        // Rebuilt whenever the controller reports a change.
        AppScope::of<ShopFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        // A bill of kind "sale" with number 17 gives the kind's label, a space and 17. The number
        // is isolated as left-to-right text so that it keeps its order inside a right-to-left
        // title.
        const QString title = doc_ ? djKind(l, doc_->row.kind) + u' ' + ltrIsolate(doc_->row.no) : l.djDoc();
        // The builder is paired with has_value() because items() and the card builders under it
        // dereference doc_ without checking it.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title, {.key = "dj-doc-title"})}),
                             .body = body([this] { return items(); }, doc_.has_value())});
    }

private:
    // Puts the cards in reading order: notices first, then the head, the sums, the papers that
    // came back and the buttons. Must run only when doc_ holds a bill.
    std::vector<tk::WidgetPtr> items() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const DeskDoc& d = *doc_;
        std::vector<tk::WidgetPtr> list;
        // A job's bill is handled on the job page. This card leads there, and actions() leaves out
        // paying, sending and giving back for the same flag.
        if (d.job)
            list.push_back(SectionCard({.child = column({tk::Text(l.djIsJob(), {.style = theme.textTheme.bodyMedium}),
                                                         tk::Align({.alignment = tk::Alignment::centerStart(),
                                                                    .child = tk::TextButton({.onPressed = [this] { run(openJob()); },
                                                                                             .child = tk::Text(l.gwOpenJob()),
                                                                                             .key = "dj-doc-open-job"})})}),
                                        .key = "dj-doc-job"}));
        if (d.row.cancelled())
            list.push_back(SectionCard({.child = tk::Text(l.djIsCancelled(),
                                                          {.style = theme.textTheme.bodyMedium.merge({.color = theme.colorScheme.error}),
                                                           .key = "dj-doc-cancelled"})}));
        list.push_back(head());
        list.push_back(money());
        if (!d.after.empty()) list.push_back(after());
        list.push_back(actions());
        return djPageColumn(ctx, std::move(list));
    }

    // Who, when and where from. Each part is left out when the bill lacks it, except the customer,
    // who is replaced by the walk-in text.
    tk::WidgetPtr head() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const DeskDoc& d = *doc_;
        const tk::TextStyle small = theme.textTheme.bodySmall;
        std::vector<tk::WidgetPtr> col;
        // Date and car share one line. Collecting them first puts the dot only between two present
        // parts: with a date and no car the line is just the date, and with neither there is no
        // line.
        QStringList when;
        if (d.row.at) when << autoIsolate(fmtDateTime(ctx, d.row.at));
        if (d.row.car && !d.row.car->isEmpty()) when << autoIsolate(*d.row.car);
        if (!when.isEmpty()) col.push_back(tk::Text(when.join(kDot), {.style = small, .key = "dj-doc-when"}));
        if (!d.contact) {
            col.push_back(tk::Text(l.djWalkIn(), {.style = theme.textTheme.bodyMedium, .key = "dj-doc-walk-in"}));
        } else {
            QString who = autoIsolate(d.contact->name);
            if (d.contact->phone && !d.contact->phone->isEmpty()) who += kDot + ltrIsolate(*d.contact->phone);
            // Copied out because the tap comes later, when doc_ may already hold a newer answer
            // and d would no longer describe what was drawn.
            const qint64 person = d.contact->id;
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::TextButton({.onPressed = [this, person] {
                                                                  openRoute(context(), DeskPersonPage{.id = person});
                                                              },
                                                              .icon = tk::Icon(merIcon(glyph::person)),
                                                              .child = tk::Text(who),
                                                              .key = "dj-doc-contact"})}));
        }
        if (d.ref) {
            // The source paper is copied into the button for the same reason. Its kind travels
            // with the id, since openDeskDoc picks the page by kind.
            const DocRef ref = *d.ref;
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::TextButton({.onPressed = [this, ref] { run(openDeskDoc(context().ref(), ref.id, ref.kind)); },
                                                              .child = tk::Text(l.djFromDoc(ltrIsolate(ref.no))),
                                                              .key = "dj-doc-ref"})}));
        }
        if (d.supplierNo)
            col.push_back(tk::Text(l.djSupplierNo() + l.labelColon() + ltrIsolate(*d.supplierNo), {.style = small, .key = "dj-doc-supplier-no"}));
        if (d.note) col.push_back(tk::Text(autoIsolate(*d.note), {.style = small, .key = "dj-doc-note"}));
        return SectionCard({.child = column(std::move(col)), .key = "dj-doc-head"});
    }

    // Sums in the order a reader adds them up: lines, discount, total, paid, left, profit, then
    // each payment. All amounts use the bill's own currency; nothing is calculated here, the
    // figures are shown as the bill carries them.
    tk::WidgetPtr money() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const DeskDoc& d = *doc_;
        const QString& cur = d.row.currency;
        std::vector<tk::WidgetPtr> col;
        // Three of an item named Filter read "Filter × 3". A line without a total shows the
        // no-value text, which keeps an unknown price apart from a price of zero.
        for (const DeskLine& line : d.lines)
            col.push_back(SumLine({.label = autoIsolate(line.name) + QStringLiteral(" × ") + ltrIsolate(fmtNumber(ctx, line.qty)),
                                   .amount = line.total ? fmtMoney(*line.total, cur) : noValueText(),
                                   .key = QStringLiteral("dj-doc-line-") + QString::number(line.id)}));
        col.push_back(tk::Divider(tk::DividerArgs{}));
        // The discount is held as a positive number and the minus is added only for display, so
        // 500 appears as "− 500" in money format. Sign and amount are isolated together, which
        // keeps the minus in front in right-to-left text. Zero gives no row.
        if (d.discount > 0)
            col.push_back(SumLine({.label = l.djDiscount(), .amount = ltrIsolate(QStringLiteral("\u2212 ") + fmtMoney(d.discount, cur)), .key = "dj-doc-discount"}));
        col.push_back(SumLine({.label = l.djTotal(), .amount = fmtMoney(d.row.total, cur), .strong = true, .key = "dj-doc-total"}));
        col.push_back(SumLine({.label = l.djPaid(), .amount = fmtMoney(d.paid, cur), .key = "dj-doc-paid"}));
        // A missing rest and a rest of zero differ: missing gives no row, 0 gives a row in the
        // normal colour, and 300 gives a row in the error colour.
        if (d.row.left)
            col.push_back(SumLine({.label = l.djLeft(),
                                   .amount = fmtMoney(*d.row.left, cur),
                                   .color = *d.row.left > 0 ? std::optional<tk::Color>(theme.colorScheme.error) : std::nullopt,
                                   .key = "dj-doc-left"}));
        if (d.profit) col.push_back(SumLine({.label = l.djProfit(), .amount = fmtMoney(*d.profit, cur), .key = "dj-doc-profit"}));
        const QString lang = L10nX::lang(ctx);
        // Payments are keyed by their place in the list: the first is dj-doc-payment-0, the second
        // dj-doc-payment-1.
        int n = 0;
        // A payment that names no account is labelled as cash.
        for (const DeskPayment& p : d.payments)
            col.push_back(tk::Text(fmtDayIn(lang, p.day) + kDot + djAccount(l, p.account.value_or(QStringLiteral("cash"))) + kDot + fmtMoney(p.amount, cur),
                                   {.style = theme.textTheme.bodySmall, .key = QStringLiteral("dj-doc-payment-") + QString::number(n++)}));
        return SectionCard({.child = column(std::move(col)), .key = "dj-doc-lines"});
    }

    // Papers made from this bill, such as returns. A cancelled one stays listed with a mark behind
    // its number. Called only when there is at least one.
    tk::WidgetPtr after() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const DeskDoc& d = *doc_;
        std::vector<tk::WidgetPtr> col{tk::Text(l.djCameBack(), {.style = theme.textTheme.titleMedium})};
        for (const DeskAfter& a : d.after) {
            QString label = djKind(l, a.kind) + u' ' + ltrIsolate(a.no);
            if (a.status == u"cancelled") label += kDot + l.djCancelled();
            // The tap needs its own copies, since a refers to an element of doc_ that the next
            // answer replaces.
            const qint64 id = a.id;
            const QString kind = a.kind;
            col.push_back(tk::ListTile({.title = tk::Text(label, {.style = theme.textTheme.bodyMedium}),
                                        .trailing = tk::Text(fmtMoney(a.total, d.row.currency), {.style = theme.textTheme.bodyMedium}),
                                        .onTap = [this, id, kind] { run(openDeskDoc(context().ref(), id, kind)); },
                                        .dense = true,
                                        .contentPadding = tk::EdgeInsets::all(0),
                                        .key = QStringLiteral("dj-doc-after-") + QString::number(id)}));
        }
        return SectionCard({.child = column(std::move(col)), .key = "dj-doc-after"});
    }

    // Chooses the buttons from the bill's state. Those that change something get an empty callback
    // while busy, so a second tap cannot start another change on top of a running one.
    tk::WidgetPtr actions() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const DeskDoc& d = *doc_;
        const bool cancelled = d.row.cancelled();
        std::vector<tk::WidgetPtr> buttons;
        // A missing rest counts as 0 and hides the button. With 300 left it shows, unless the bill
        // is cancelled or belongs to a job. moneyOut changes only the wording, from taking money
        // to giving it.
        if (d.row.left.value_or(0) > 0 && !cancelled && !d.job)
            buttons.push_back(tk::FilledButton({.onPressed = busy ? tk::VoidCallback{} : [this] { run(pay()); },
                                                .icon = tk::Icon(merIcon(glyph::attach_money)),
                                                .child = tk::Text(d.moneyOut ? l.djGiveMoney() : l.djTakeMoney()),
                                                .key = "dj-doc-pay"}));
        if (!cancelled && !d.job)
            buttons.push_back(tk::OutlinedButton({.onPressed = [this] { run(djShareBill(context().ref(), doc_->row.id, doc_->message, doc_->billUrl)); },
                                                  .icon = tk::Icon(merIcon(glyph::print)),
                                                  .child = tk::Text(l.djBill()),
                                                  .key = "dj-doc-bill"}));
        // Whether goods can be given back or the bill cancelled is told by flags carried in the
        // bill, not worked out from its sums here.
        if (d.mayReturn && !d.job)
            buttons.push_back(tk::OutlinedButton({.onPressed = busy ? tk::VoidCallback{} : [this] { run(back()); },
                                                  .icon = tk::Icon(merIcon(glyph::undo)),
                                                  .child = tk::Text(l.djGiveBack()),
                                                  .key = "dj-doc-back"}));
        if (d.mayCancel)
            buttons.push_back(tk::TextButton({.onPressed = busy ? tk::VoidCallback{} : [this] { run(cancel()); },
                                              .child = tk::Text(l.djCancelDoc()),
                                              .style = {.foregroundColor = theme.colorScheme.error},
                                              .key = "dj-doc-cancel"}));
        return tk::Padding({.padding = tk::EdgeInsets{.top = 8, .bottom = 24},
                            .child = tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons), .key = "dj-doc-actions"})});
    }

    // Runs one change of the bill; the answered bill is shown.
    void press(DocCall call) { start([this, call](RunContext r) { return pressWork(r, call); }, true); }
    // call is taken by value, so the function and everything it captured live in this coroutine
    // until the answer arrives. When the run reports that it was kept, a notice with the queued
    // text follows the redraw.
    rt::Task<void> pressWork(RunContext run, DocCall call) {
        DeskDoc doc = co_await call(run);
        setState([&] { doc_ = std::move(doc); });
        if (run.kept()) showSnack(context(), L10nX::l(context()).deskQueuedDone());
    }

    rt::Task<void> pay() {
        // A copy is taken because the page can be redrawn with another answer while the dialog is
        // open; the payment then still goes to the bill the question was about.
        const DeskDoc d = *doc_;
        const auto& l = L10nX::l(context());
        auto ask = djAskPay(context(), d.accounts, d.row.currency, d.row.left, d.moneyOut ? l.djGiveMoney() : l.djTakeMoney());
        const std::optional<PayAnswer> answer = co_await std::move(ask);
        // Closing the dialog without an answer changes nothing.
        if (!answer) co_return;
        const DeskJobsCalls calls = deskCalls(context());
        // press() only starts the change and returns nothing to wait for, so the lambda must own
        // its values: it runs on after pay() has ended.
        press([calls, id = d.row.id, p = *answer](RunContext r) { return calls.docPay(r, id, p.amount, p.account, p.note); });
    }

    // Asks first, and a refusal ends here. The cancelled bill comes back as the answer and
    // replaces doc_, which brings in the cancelled notice and drops the pay and send buttons.
    rt::Task<void> cancel() {
        const auto& l = L10nX::l(context());
        const bool yes = co_await confirmDialog(context(), l.djCancelDoc(), l.djCancelSure());
        if (!yes) co_return;
        const DeskJobsCalls calls = deskCalls(context());
        press([calls, id = doc_->row.id](RunContext r) { return calls.docCancel(r, id); });
    }

    rt::Task<void> back() {
        const DeskDoc d = *doc_;
        // The last argument tells whether the goods were bought rather than sold. The result is
        // the new bill made by giving back, or nothing, in which case this page stays as it is.
        std::optional<DeskDoc> made = co_await giveBack(context().ref(), d.row.id, d.lines, d.accounts, d.row.kind == u"purchase");
        if (!made) co_return;
        co_await tried();
        // The id is taken out before the bill is moved into the new page. That page is built here
        // and not through openDeskDoc, which passes on only id and kind: this way the new bill
        // shows at once.
        const qint64 id = made->row.id;
        auto page = std::make_shared<DeskDocScreen>(DeskDocScreen::Args{.id = id, .doc = std::move(*made)});
        co_await tk::Navigator::push(context(), tk::pageRoute(std::move(page), QStringLiteral("DeskDocScreen")));
    }

    // The job page takes this page's place.
    rt::Task<void> openJob() {
        // The bill's id is used as the job's id. That holds only for a job's bill, and the button
        // calling this is drawn only when d.job is set.
        auto shown = replaceRoute(context().ref(), PlaceJobPage{.id = doc_->row.id});
        co_await std::move(shown);
    }

    // Empty until a bill is handed over or read; from then on it is only ever replaced, never
    // cleared.
    std::optional<DeskDoc> doc_;
};

}  // namespace doc_page_impl

std::unique_ptr<tk::StateBase> DeskDocScreen::createState() const { return std::make_unique<doc_page_impl::DocState>(); }

}  // namespace mer
