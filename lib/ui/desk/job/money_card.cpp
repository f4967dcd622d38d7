/*
 * Draws the money part of a job and runs what its buttons start. The card only reads the job it is
 * given. A sheet asks and closes with an answer, and the coroutine that opened it then acts on
 * that answer. Changes to the bill go to args.press as a function that makes the service call, so
 * this code does not edit the sums itself. Waits can outlast the widget, so the coroutines test
 * their ContextRef again before using the context.
 */
#include "lib/ui/desk/job/money_card.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/desk/job_forms.h"
#include "lib/core/desk/stock_numbers.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/platform/services.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QUrl>

namespace mer {
namespace money_card_impl {

tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, tk::Key key = {}) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = 8,
                       .children = std::move(children),
                       .key = std::move(key)});
}

// Asks for amount, account and note, and closes with a PayAnswer. It makes no service call, so
// dismissing it changes nothing.
class PaySheet : public tk::StatefulWidget {
public:
    PaySheet(QStringList accounts, QString currency, std::optional<double> amount, QString title)
        : tk::StatefulWidget(tk::Key(QStringLiteral("dj-pay"))),
          accounts(std::move(accounts)),
          currency(std::move(currency)),
          amount(amount),
          title(std::move(title)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    QStringList accounts;
    QString currency;
    std::optional<double> amount;
    QString title;
};

class PaySheetState : public tk::State<PaySheet> {
public:
    // The controllers are made here and not in build, because picking an account redraws the sheet
    // and must not lose typed text.
    void initState() override {
        const PaySheet& w = widget();
        // The whole amount, every cent of it: 12.25 is suggested as 12.25, not rounded.
        amount_ = std::make_shared<tk::TextEditingController>(w.amount && *w.amount > 0 ? plainNumber(*w.amount) : QString());
        note_ = std::make_shared<tk::TextEditingController>();
        // One account is selected from the start, so save does not have to ask for it.
        account_ = w.accounts.isEmpty() ? QStringLiteral("cash") : w.accounts.first();
    }
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        const auto& text = tk::Theme::of(context).textTheme;
        const PaySheet& w = widget();
        std::vector<tk::WidgetPtr> chips;
        for (const QString& code : w.accounts)
            chips.push_back(tk::ChoiceChip({.label = djAccount(l, code),
                                            .selected = account_ == code,
                                            .onSelected = [this, code](bool) { setState([&] { account_ = code; }); },
                                            .key = tk::Key(QStringLiteral("dj-acc-") + code)}));
        return column({tk::Text(w.title, {.style = text.titleMedium}),
                       DjNumberField({.controller = amount_,
                                      .label = l.recItemAmount() + QStringLiteral(" (") + w.currency + u')',
                                      .decimal = true,
                                      .autofocus = true,
                                      .key = "dj-pay-amount"}),
                       tk::Text(l.djAccount(), {.style = text.labelLarge}),
                       tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}),
                       tk::TextField({.controller = note_, .decoration = {.labelText = l.gwNote()}, .maxLength = 300, .key = "dj-pay-note"}),
                       tk::FilledButton({.onPressed = [this] { save(); }, .child = tk::Text(l.save()), .key = "dj-pay-ok"})},
                      tk::Key(QStringLiteral("dj-pay-sheet")));
    }

private:
    // The button stays active with an empty amount; save says what is missing and leaves the sheet
    // open. The amount is handed on as the trimmed text, not turned into a number here.
    void save() {
        const QString amount = amount_->text().trimmed();
        if (amount.isEmpty()) {
            showSnack(context(), L10nX::l(context()).djAmountNeeded());
            return;
        }
        const QString note = note_->text().trimmed();
        // The answer ends the wait in djAskPay. A note of spaces only counts as no note.
        tk::Navigator::pop(context(), PayAnswer{account_, amount, note.isEmpty() ? std::nullopt : std::optional<QString>(note)});
    }
    std::shared_ptr<tk::TextEditingController> amount_, note_;
    QString account_;
};

std::unique_ptr<tk::StateBase> PaySheet::createState() const { return std::make_unique<PaySheetState>(); }

// What the bill sheet was closed for.
enum class BillStep { none, whatsapp, share, copy, print };

// Decides whether the bill sheet has a chat button: a message with any other kind of link gets
// none.
bool isChatLink(const QString& link) { return link.startsWith(whatsappChatBase()); }

// Asks for a payment, suggesting what is left, and passes the booking to press. A dismissed sheet
// ends here without a call.
rt::Task<void> takeMoney(tk::ContextRef ref, DeskJob job, JobPress press) {
    if (!ref || !job.money) co_return;
    const auto& l = L10nX::l(*ref);
    const std::optional<PayAnswer> pay = co_await djAskPay(*ref, job.money->accounts, job.currency, job.money->left, l.djTakeMoney());
    // The page can go while the sheet is open, so ref is tested again; without that, deskCalls
    // would use a context that is gone.
    if (!pay || !ref) co_return;
    const DeskJobsCalls calls = deskCalls(*ref);
    // The job id and the answer are captured by copy, so the call does not depend on this
    // coroutine still running when press makes it.
    std::function<rt::Task<DeskDoc>(RunContext)> call = [calls, id = job.id, p = *pay](RunContext run) {
        return calls.docPay(std::move(run), id, p.amount, p.account, p.note);
    };
    press(djThen<DeskDoc>(std::move(call)), L10nX::l(*ref).doSaved());
}

// Works like takeMoney but asks for one text, filled with the present discount when it is above
// zero.
rt::Task<void> setDiscount(tk::ContextRef ref, DeskJob job, JobPress press) {
    if (!ref || !job.money) co_return;
    const auto& l = L10nX::l(*ref);
    const std::optional<QString> text = co_await djAskText(*ref, l.djDiscount(), job.money->discount > 0 ? djPlain(job.money->discount) : QString());
    if (!text || !ref) co_return;
    // An emptied field and a dismissed sheet differ: with a discount of 10, clearing the text
    // sends 0, while dismissing returns above and sends nothing, so the 10 stays.
    const QString discount = text->isEmpty() ? QStringLiteral("0") : *text;
    const DeskJobsCalls calls = deskCalls(*ref);
    std::function<rt::Task<DeskDoc>(RunContext)> call = [calls, id = job.id, discount](RunContext run) { return calls.docDiscount(std::move(run), id, discount); };
    press(djThen<DeskDoc>(std::move(call)), std::nullopt);
}

}  // namespace money_card_impl

rt::Task<std::optional<PayAnswer>> djAskPay(tk::BuildContext& context, QStringList accounts, QString currency,
                                            std::optional<double> amount, QString title) {
    // Gives the sheet at least one account to show, and matches the default PaySheetState falls
    // back to.
    if (accounts.isEmpty()) accounts << QStringLiteral("cash");
    tk::WidgetBuilder make = [accounts, currency, amount, title](tk::BuildContext&) -> tk::WidgetPtr {
        return std::make_shared<money_card_impl::PaySheet>(accounts, currency, amount, title);
    };
    co_return co_await djSheet<PayAnswer>(context, std::move(make));
}

rt::Task<void> openDesk(tk::ContextRef ref, QString path) {
    if (!ref) co_return;
    ShopFacade& app = AppScope::read<ShopFacade>(*ref);
    std::optional<QString> url;
    std::optional<QString> failure;
    try {
        url = co_await app.deskUrl(path);
    } catch (const std::exception& e) {
        // With the page gone there is no context to word the error in; the test below then ends
        // the task.
        if (ref) failure = shopErrorText(L10nX::l(*ref), e);
    }
    if (!ref) co_return;
    if (failure) {
        showSnack(*ref, *failure);
        co_return;
    }
    // url is set here: a caught error has either set failure or found ref gone, and both return
    // above.
    co_await openLink(*ref, QUrl(*url));
}

// The sheet only reports which step was picked, as a number; the step runs after it has closed, on
// the caller's context rather than the sheet's.
rt::Task<void> djShareBill(tk::ContextRef ref, qint64 docId, std::optional<DeskMessage> message, std::optional<QString> link) {
    using money_card_impl::BillStep;
    if (!ref) co_return;
    const auto& l = L10nX::l(*ref);
    const bool chat = message && money_card_impl::isChatLink(message->whatsapp);
    tk::WidgetBuilder make = [chat, link](tk::BuildContext& sheet) -> tk::WidgetPtr {
        const auto& l = L10nX::l(sheet);
        const tk::ContextRef s = sheet.ref();
        const auto& text = tk::Theme::of(sheet).textTheme;
        // Makes the handler for one button. It holds the sheet's own context and tests it, since
        // popping needs the sheet to be still there.
        const auto close = [s](BillStep step) {
            return [s, step] {
                if (s) tk::Navigator::pop(*s, int(step));
            };
        };
        std::vector<tk::WidgetPtr> list{tk::Text(l.djBill(), {.style = text.titleMedium}), tk::Text(l.djBillHint(), {.style = text.bodySmall})};
        if (chat)
            list.push_back(tk::FilledButton({.onPressed = close(BillStep::whatsapp),
                                             .icon = tk::Icon(merIcon(glyph::chat)),
                                             .child = tk::Text(l.gwTellWa()),
                                             .key = "dj-bill-wa"}));
        // Sharing and copying need a link, so both are left out without one. Printing needs just
        // the document id and is offered each time: with no chat link and no bill link it is the
        // sheet's single button.
        if (link) {
            list.push_back(tk::OutlinedButton({.onPressed = close(BillStep::share),
                                               .icon = tk::Icon(merIcon(glyph::share)),
                                               .child = tk::Text(l.djShareLink()),
                                               .key = "dj-bill-share"}));
            list.push_back(tk::OutlinedButton({.onPressed = close(BillStep::copy),
                                               .icon = tk::Icon(merIcon(glyph::content_copy)),
                                               .child = tk::Text(l.djCopyLink()),
                                               .key = "dj-bill-copy"}));
        }
        list.push_back(tk::OutlinedButton({.onPressed = close(BillStep::print),
                                           .icon = tk::Icon(merIcon(glyph::print)),
                                           .child = tk::Text(l.djPrintA5()),
                                           .key = "dj-bill-print"}));
        return money_card_impl::column(std::move(list), tk::Key(QStringLiteral("dj-bill-sheet")));
    };
    const std::optional<int> step = co_await djSheet<int>(*ref, std::move(make));
    if (!step || !ref) co_return;
    const tk::PlatformServices services = tk::PlatformScope::of(*ref);
    switch (BillStep(*step)) {
        case BillStep::whatsapp: {
            // message is set here, because the chat button is shown only with one.
            co_await openLink(*ref, QUrl(message->whatsapp));
            break;
        }
        case BillStep::share: {
            // The prepared message is preferred to the bare link. Without a message the link is
            // there, since this button needs one.
            auto share = services.share->shareText(message ? message->text : *link);
            co_await std::move(share);
            break;
        }
        case BillStep::copy:
            services.clipboard->setText(*link);
            showSnack(*ref, l.djCopied());
            break;
        case BillStep::print: {
            // For document 42 the path is desk/docs/42/print.
            co_await openDesk(ref, QStringLiteral("desk/docs/") + QString::number(docId) + QStringLiteral("/print"));
            break;
        }
        case BillStep::none: break;
    }
}

tk::WidgetPtr JobMoneyCard::build(tk::BuildContext& context) const {
    using namespace money_card_impl;
    const DeskJob& job = args.job;
    // No money part means nothing to show; takeMoney and setDiscount repeat the test on their own
    // copy of the job.
    if (!job.money) return tk::SizedBox({});
    ShopFacade& app = AppScope::of<ShopFacade>(context);
    const JobMoney& m = *job.money;
    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    const std::optional<QString> cur = job.currency.isEmpty() ? std::nullopt : std::optional<QString>(job.currency);
    const tk::ContextRef ref = context.ref();
    const JobPress press = args.press;

    std::vector<tk::WidgetPtr> list{tk::Text(l.djMoney(), {.style = theme.textTheme.titleMedium})};
    // The sign is put in front as text, since the discount is positive here. A zero discount gets
    // no row.
    if (m.discount > 0) list.push_back(DjSumRow({.label = l.djDiscount(), .value = QStringLiteral("\u2212 ") + fmtMoney(m.discount, cur)}));
    list.push_back(DjSumRow({.label = l.djTotal(), .value = fmtMoney(m.total, cur), .strong = true, .key = "dj-total"}));
    list.push_back(DjSumRow({.label = l.djPaid(), .value = fmtMoney(m.paid, cur)}));
    // The two marks exclude each other: 5 left raises the alarm, while 0 or an overpaid -5 counts
    // as good.
    list.push_back(DjSumRow({.label = l.djLeft(), .value = fmtMoney(m.left, cur), .alarm = m.left > 0, .good = m.left <= 0, .key = "dj-left"}));
    if (m.profit) list.push_back(DjSumRow({.label = l.djProfit(), .value = fmtMoney(m.profit, cur)}));
    // Each balance comes with its own currency, so there is one row per entry, formatted with that
    // code and not with the job's.
    for (const auto& [code, amount] : m.balance)
        list.push_back(DjSumRow({.label = l.djBalanceAll(),
                                 .value = fmtMoney(amount, code.isEmpty() ? std::nullopt : std::optional<QString>(code)),
                                 .alarm = amount > 0}));
    const QString lang = tk::Localizations::localeOf(context).languageCode;
    // A payment with no account is shown as cash, the same default the pay sheet uses.
    for (const DeskPayment& p : m.payments)
        list.push_back(tk::Text(fmtDayIn(lang, p.day) + QStringLiteral(" · ") + djAccount(l, p.account.value_or(QStringLiteral("cash"))) +
                                    QStringLiteral(" · ") + fmtMoney(p.amount, cur),
                                {.style = theme.textTheme.bodySmall}));
    // One of three texts: agreed, with who and how much; asked and waiting; or not asked yet.
    // agreedAt is tested first, so an agreement hides the waiting text even though askedAt may
    // still be set.
    QString agreement;
    tk::TextStyle agreementStyle = theme.textTheme.bodyMedium;
    if (m.agreedAt) {
        agreement = l.djAgreed(m.agreedBy.value_or(QString()), fmtMoney(m.agreedTotal.value_or(0), cur));
        agreementStyle = agreementStyle.merge({.color = MerLook::of(context).accent()});
    } else {
        agreement = m.askedAt ? l.djAskedWait() : l.djAskHint();
    }
    list.push_back(tk::Text(agreement, {.style = agreementStyle, .key = "dj-agreement"}));
    if (m.aboveAgreed)
        list.push_back(tk::Text(l.djAboveAgreed(fmtMoney(m.aboveAgreed, cur)),
                                {.style = theme.textTheme.bodySmall.merge({.color = theme.colorScheme.error})}));

    // Each button has its own condition. A job that is neither open nor cancelled can still take
    // money and give a bill, but has no discount or ask button.
    std::vector<tk::WidgetPtr> buttons;
    // The handler keeps a copy of the job as drawn, so the suggested amount is what this card
    // shows as left.
    if (!job.cancelled())
        buttons.push_back(tk::FilledButton({.onPressed = [ref, job, press] { runWhileMounted(ref, [&] { return takeMoney(ref, job, press); }); },
                                            .icon = tk::Icon(merIcon(glyph::attach_money)),
                                            .child = tk::Text(l.djTakeMoney()),
                                            .key = "dj-pay"}));
    if (job.open)
        buttons.push_back(tk::OutlinedButton({.onPressed = [ref, job, press] { runWhileMounted(ref, [&] { return setDiscount(ref, job, press); }); },
                                              .child = tk::Text(l.djDiscount()),
                                              .key = "dj-discount"}));
    if (job.open && !job.lines.empty() && djMay(app, QStringLiteral("jobs"))) {
        // Taken while drawing, because the handler below holds no context to get them from later.
        const DeskJobsCalls calls = deskCalls(context);
        const QString done = l.djAsked();
        buttons.push_back(tk::OutlinedButton({.onPressed = [press, calls, id = job.id, done] {
                                                  press([calls, id](RunContext run) { return answeredJob(calls.askCustomer(std::move(run), id)); }, done);
                                              },
                                              .child = tk::Text(m.askedAt ? l.djAskAgain() : l.djAsk()),
                                              .key = "dj-ask"}));
    }
    if (!job.cancelled())
        buttons.push_back(tk::OutlinedButton({.onPressed = [ref, id = job.id, message = job.message, link = job.billUrl] {
                                                  // Takes just the id, message and link, not the whole
                                                  // job; either of the last two may be absent, which
                                                  // djShareBill handles by leaving buttons out.
                                                  runWhileMounted(ref, [&] { return djShareBill(ref, id, message, link); });
                                              },
                                              .icon = tk::Icon(merIcon(glyph::print)),
                                              .child = tk::Text(l.djBill()),
                                              .key = "dj-bill"}));
    list.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)}));
    return SectionCard({.child = column(std::move(list)), .key = args.key});
}

}  // namespace mer
