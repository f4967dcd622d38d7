/*
 * Runs the parts board, where a workshop asks for a part, takes or closes its own asks, and offers
 * prices on the asks of others. The screen state holds the board and hands copies of its entries
 * to the cards; the cards do not write themselves but report back through callbacks. A write
 * passes through did() and write(), and the board it answers with replaces the held one, so the
 * cards are rebuilt from it. Taking an offer and closing an ask are confirmed first. Text being
 * typed lives in controllers outside the board.
 */
#include "lib/ui/desk/stock/asks_screen.h"

#include "lib/core/base/typed_number.h"
#include "lib/core/desk/stock_calls.h"
#include "lib/core/desk/stock_numbers.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/desk/money/desk_money_calls.h"
#include "lib/ui/desk/stock/stock_item.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <functional>
#include <vector>

namespace mer {
namespace asks_screen_impl {

const QString kDot = QStringLiteral(" · ");

using Field = std::shared_ptr<tk::TextEditingController>;
using BoardCall = std::function<rt::Task<PartsBoard>(RunContext)>;
using SendPrice = std::function<void(QString price, QString currency, std::optional<QString> note)>;

// Children are stretched to the full width, which is why the cards wrap their buttons in an Align
// to keep them at the end.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 6) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = spacing,
                       .children = std::move(children)});
}

// The parts of a small line that are there, joined by " · ".
QString smallLine(tk::BuildContext& context, std::initializer_list<std::optional<QString>> parts, const std::optional<QString>& at) {
    QStringList out;
    // Absent and blank parts are skipped before joining, so no separator stands alone: "sedan", a
    // blank note and no time give just "sedan".
    for (const std::optional<QString>& p : parts)
        if (p && !p->trimmed().isEmpty()) out << autoIsolate(*p);
    // The time comes last and is formatted instead of isolated as typed text.
    if (at && !at->isEmpty()) out << fmtWhen(context, at);
    return out.join(kDot);
}

QString priceText(double price, const QString& currency) {
    // An empty code is passed on as no currency at all, so the formatter can tell it from a real
    // one.
    return fmtMoney(price, currency.isEmpty() ? std::nullopt : std::optional<QString>(currency));
}

// ---- an own ask --------------------------------------------------------------

struct MyAskCardArgs {
    // A copy of the board's entry, so the card does not depend on the board staying in place.
    MyAsk ask;
    bool busy = false;
    // Gets the offer alone; the screen binds the ask it belongs to when it makes the card.
    std::function<void(const AskOffer&)> onTake;
    tk::VoidCallback onClose;
};
// One own ask with the offers made on it. While the ask is open, each offer can be taken and the
// ask closed; after that the card has no take or close button.
class MyAskCard : public tk::StatelessWidget {
public:
    // The base class is initialised before args, so the id for the key is read before a is moved
    // from.
    explicit MyAskCard(MyAskCardArgs a) : tk::StatelessWidget(tk::Key(QStringLiteral("ds-ask-") + QString::number(a.ask.id))), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override {
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        const MyAsk& a = args.ask;
        const QString id = QString::number(a.id);
        std::vector<tk::WidgetPtr> col{tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                                                .spacing = 8,
                                                .children = {tk::Expanded({.child = tk::Text(autoIsolate(a.what), {.style = theme.textTheme.titleSmall})}),
                                                             Pill({.text = askStatus(l, a.status), .strong = a.open(), .key = "ds-ask-status-" + id})}})};
        const QString line = smallLine(context, {a.car, a.note}, a.at);
        if (!line.isEmpty()) col.push_back(tk::Text(line, {.style = theme.textTheme.bodySmall}));
        // Said only for an open ask: a closed one without offers has nothing left to wait for.
        if (a.offers.empty() && a.open()) col.push_back(tk::Text(l.dsNoOffers(), {.style = theme.textTheme.bodyMedium, .key = "ds-no-offers-" + id}));
        for (const AskOffer& o : a.offers) {
            const QString oid = QString::number(o.id);
            QString shop = autoIsolate(o.shop);
            // The city is isolated on its own, so that a shop name and a city in different scripts
            // do not reorder each other around the dot.
            if (o.city && !o.city->isEmpty()) shop += kDot + autoIsolate(*o.city);
            std::vector<tk::WidgetPtr> block{
                tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                         .spacing = 12,
                         .children = {tk::Expanded({.child = tk::Text(shop, {.style = theme.textTheme.bodyMedium.merge({.fontWeight = o.taken ? 600 : 400})})}),
                                      tk::Text(priceText(o.price, o.currency), {.style = theme.textTheme.titleSmall, .key = "ds-offer-price-of-" + oid})}})};
            if (o.note && !o.note->isEmpty()) block.push_back(tk::Text(autoIsolate(*o.note), {.style = theme.textTheme.bodySmall}));
            // The call row needs both a taken offer and a number. An offer that was not taken
            // shows no phone, even if one came with it.
            if (o.taken && o.phone && !o.phone->isEmpty())
                block.push_back(CallRow({.phone = o.phone, .text = l.dsAboutAsk(a.what), .key = "ds-offer-call-" + oid}));
            if (a.open()) {
                // The offer and the callback are copied into the handler: o is a reference into
                // this card's data, which may be gone once a new board has replaced the card.
                const AskOffer offer = o;
                const auto take = args.onTake;
                // While a write runs the button gets an empty callback, so an offer cannot be
                // taken twice from here.
                block.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(),
                                           .child = tk::TextButton({.onPressed = args.busy ? tk::VoidCallback{} : [take, offer] { take(offer); },
                                                                    .child = tk::Text(l.dsTakeOffer()),
                                                                    .key = "ds-take-" + oid})}));
            }
            col.push_back(tk::Padding({.padding = tk::EdgeInsets{.top = 4},
                                       .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                            .spacing = 2,
                                                            .children = std::move(block),
                                                            .key = "ds-offer-" + oid})}));
        }
        if (a.open())
            col.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(),
                                     .child = tk::TextButton({.onPressed = args.busy ? tk::VoidCallback{} : args.onClose,
                                                              .child = tk::Text(l.dsCloseAsk()),
                                                              .key = "ds-close-" + id})}));
        return SectionCard({.child = column(std::move(col))});
    }
    MyAskCardArgs args;
};

// ---- another workshop's ask ---------------------------------------------------

struct OtherAskCardArgs {
    // Holds the reader's own offer too, if one was made, in ask.mine.
    OtherAsk ask;
    bool busy = false;
    // Gets the price as text and the note as absent when blank; the screen adds the ask's id.
    SendPrice onSend;
};
// Stateful because a price, currency and note can be typed here before they are sent. The key is
// built from the ask's id, not from its place in the list.
class OtherAskCard : public tk::StatefulWidget {
public:
    explicit OtherAskCard(OtherAskCardArgs a) : tk::StatefulWidget(tk::Key(QStringLiteral("ds-other-") + QString::number(a.ask.id))), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    OtherAskCardArgs args;
};

class OtherAskState : public tk::State<OtherAskCard> {
public:
    // Fills the inputs once, from the offer already made if there is one; otherwise they start
    // empty with IQD. build() does not write to the controllers, so a rebuild with a new board
    // leaves half-typed text alone.
    void initState() override {
        const std::optional<MyOffer>& mine = widget().args.ask.mine;
        price_ = std::make_shared<tk::TextEditingController>(mine ? plainNumber(mine->price) : QString());
        note_ = std::make_shared<tk::TextEditingController>(mine ? mine->note.value_or(QString()) : QString());
        currency_ = mine ? mine->currency : QStringLiteral("IQD");
    }

    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        const OtherAskCardArgs& a = widget().args;
        const QString id = QString::number(a.ask.id);
        std::vector<tk::WidgetPtr> col{tk::Text(autoIsolate(a.ask.what), {.style = theme.textTheme.titleSmall})};
        const QString line = smallLine(context, {a.ask.car, a.ask.note, a.ask.city}, a.ask.at);
        if (!line.isEmpty()) col.push_back(tk::Text(line, {.style = theme.textTheme.bodySmall}));
        std::vector<tk::DropdownItem<QString>> currencies{{QStringLiteral("IQD"), l.dsIqd()}, {QStringLiteral("USD"), l.dsUsd()}};
        col.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                               .spacing = 12,
                               .children = {tk::Expanded({.child = NumberField({.controller = price_, .label = l.dsPrice(), .money = true, .key = "ds-offer-price-" + id})}),
                                            tk::SizedBox({.width = 150,
                                                          .child = tk::DropdownField<QString>({.items = std::move(currencies),
                                                                                               .value = currency_,
                                                                                               .onChanged =
                                                                                                   [this](const QString& c) {
                                                                                                       // An empty choice falls back to IQD, so the dropdown
                                                                                                       // cannot leave an offer without a currency.
                                                                                                       setState([&] { currency_ = c.isEmpty() ? QStringLiteral("IQD") : c; });
                                                                                                   },
                                                                                               .key = "ds-offer-cur-" + id})})}}));
        col.push_back(tk::TextField({.controller = note_, .decoration = {.labelText = l.dsOfferNote()}, .maxLength = 300, .key = "ds-offer-note-" + id}));
        // One handler serves both buttons below. A first offer and a changed one are sent the same
        // way; only the look and the label differ.
        const tk::VoidCallback send = a.busy ? tk::VoidCallback{} : [this] { sendPrice(); };
        tk::WidgetPtr button;
        if (a.ask.mine)
            button = tk::OutlinedButton({.onPressed = send, .child = tk::Text(l.dsChangeOffer()), .key = "ds-offer-send-" + id});
        else
            button = tk::FilledButton({.onPressed = send, .child = tk::Text(l.dsMakeOffer()), .key = "ds-offer-send-" + id});
        col.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(), .child = std::move(button)}));
        return SectionCard({.child = column(std::move(col))});
    }

private:
    void sendPrice() {
        // The price goes as the one amount rule reads it: the service checks it.
        const QString price = typedAmountText(price_->text()).value_or(QString());
        if (price.isEmpty()) {
            showSnack(context(), L10nX::l(context()).dsWritePrice());
            return;
        }
        // A note of blanks only is sent as no note, not as an empty text.
        const QString note = note_->text().trimmed();
        // The inputs are not cleared, so the price stays in view and can be corrected if sending
        // fails.
        widget().args.onSend(price, currency_, note.isEmpty() ? std::nullopt : std::optional<QString>(note));
    }

    Field price_, note_;
    // Kept outside the controllers because it comes from the dropdown; it changes only inside
    // setState(), which redraws the chosen value.
    QString currency_;
};

// Defined here and not in the class because make_unique needs the complete OtherAskState, which
// comes after the widget.
std::unique_ptr<tk::StateBase> OtherAskCard::createState() const { return std::make_unique<OtherAskState>(); }

// ---- the screen -----------------------------------------------------------------

class AsksState : public Loads<PartsAsksScreen> {
public:
    rt::Task<void> load(RunContext run) override {
        // Taken from the context before the wait; the coroutine then works on its own copy.
        const Stock stock = stockOf(context());
        PartsBoard board = co_await stock.partsAsks(run);
        setState([&] { board_ = std::move(board); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // The content is passed as a function together with a loaded flag, because items() cannot
        // be run without a board.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.dsPartsAsks())}), .body = body([this] { return items(); }, board_.has_value())});
    }

private:
    // Lists the page from top to bottom: the introduction, the form for a new ask, own asks, the
    // asks of others and, if there are some, the offers taken.
    std::vector<tk::WidgetPtr> items() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        // Dereferenced unchecked, so board_ must be set. The reference is good for this call only:
        // a write that succeeds later assigns a new board.
        const PartsBoard& b = *board_;
        std::vector<tk::WidgetPtr> list{tk::Text(l.dsAsksSub(), {.style = theme.textTheme.bodySmall})};
        list.push_back(askCard());
        for (const MyAsk& a : b.mine) {
            // The callbacks keep their own copy of the ask, because they run after this loop and
            // perhaps after the board was replaced.
            const MyAsk ask = a;
            list.push_back(std::make_shared<MyAskCard>(MyAskCardArgs{.ask = a,
                                                                     .busy = busy,
                                                                     .onTake = [this, ask](const AskOffer& o) { run(take(ask, o)); },
                                                                     .onClose = [this, ask] { run(close(ask)); }}));
        }
        list.push_back(heading(l.dsOthersAsk()));
        // The two notes exclude each other: a reader who may not see the asks of others gets the
        // locked card, and only one who may is told that there are none.
        if (!b.sees)
            list.push_back(SectionCard({.child = tk::Text(l.dsAsksLocked(), {.style = theme.textTheme.bodyMedium}), .key = "ds-asks-locked"}));
        else if (b.others.empty())
            list.push_back(SectionCard({.child = tk::Text(l.dsNoOthers(), {.style = theme.textTheme.bodyMedium}), .key = "ds-no-others"}));
        for (const OtherAsk& a : b.others) {
            // Only the id is needed to send an offer, so the callback captures that instead of the
            // whole ask.
            const qint64 id = a.id;
            list.push_back(std::make_shared<OtherAskCard>(OtherAskCardArgs{
                .ask = a, .busy = busy, .onSend = [this, id](QString price, QString currency, std::optional<QString> note) {
                    const Stock stock = stockOf(context());
                    // The order changes here: the card reports price, currency, note, while
                    // stock.offer() is called with currency, note, price. These are text or
                    // optional text, so the compiler would accept a swapped pair.
                    run(did([stock, id, price, currency, note](RunContext r) { return stock.offer(r, id, currency, note, price); },
                            L10nX::l(context()).dsOfferSent()));
                }}));
        }
        // With no taken offers the heading is left out too, unlike the section above, which has a
        // card for the empty case.
        if (!b.taken.empty()) {
            list.push_back(heading(l.dsTakenOffers()));
            for (const TakenOffer& t : b.taken) {
                std::vector<tk::WidgetPtr> col{tk::Text(autoIsolate(t.what), {.style = theme.textTheme.titleSmall}),
                                               tk::Text(autoIsolate(t.shop), {.style = theme.textTheme.bodyMedium})};
                // The call row appears only with a number, as in an own ask's card; the part's
                // name goes along as the text of the message.
                if (t.phone && !t.phone->isEmpty()) col.push_back(CallRow({.phone = t.phone, .text = l.dsAboutAsk(t.what)}));
                list.push_back(SectionCard({.child = column(std::move(col)), .key = QStringLiteral("ds-taken-") + QString::number(t.id)}));
            }
        }
        list.push_back(tk::SizedBox({.height = 24}));
        return djPageColumn(ctx, std::move(list));
    }

    tk::WidgetPtr heading(const QString& text) {
        return tk::Padding({.padding = tk::EdgeInsets{.top = 16, .bottom = 4}, .child = tk::Text(text, {.style = tk::Theme::of(context()).textTheme.titleMedium})});
    }

    // The form for a new ask. Its texts are held by controllers in this state, so they survive the
    // rebuild that follows each new board.
    tk::WidgetPtr askCard() {
        const auto& l = L10nX::l(context());
        const auto& theme = tk::Theme::of(context());
        return SectionCard(
            {.child = column({tk::Text(l.dsAskPart(), {.style = theme.textTheme.titleMedium}),
                              tk::TextField({.controller = what_, .decoration = {.labelText = l.dsAskWhat()}, .maxLength = 200, .key = "ds-ask-what"}),
                              tk::TextField({.controller = car_, .decoration = {.labelText = l.dsForCar()}, .maxLength = 120, .key = "ds-ask-car"}),
                              tk::TextField({.controller = note_, .decoration = {.labelText = l.dsNote()}, .maxLength = 300, .key = "ds-ask-note"}),
                              tk::Align({.alignment = tk::Alignment::centerEnd(),
                                         .child = tk::FilledButton({.onPressed = busy ? tk::VoidCallback{} : [this] { run(ask()); },
                                                                    .child = tk::Text(l.dsAskPart()),
                                                                    .key = "ds-ask-send"})})},
                             8),
             .key = "ds-ask-card"});
    }

    // Runs one write; the answered board is shown, and `said` once it succeeded.
    rt::Task<bool> did(BoardCall call, std::optional<QString> said) {
        // write() runs inside tried(), whose answer becomes ok. The call is captured by value so
        // that the task owns what it runs.
        auto done = tried([this, call](RunContext r) { return write(r, call); }, true);
        const bool ok = co_await std::move(done);
        // The message waits for the success, so a failed write does not claim to be done. Closing
        // an ask passes no text and ends silently.
        if (ok && said) showSnack(context(), *said);
        co_return ok;
    }
    rt::Task<void> write(RunContext run, BoardCall call) {
        PartsBoard board = co_await call(run);
        // A write answers with the whole board, so it is swapped in as it is and no second load is
        // needed. If the call throws, this line is not reached and the old board stays.
        setState([&] { board_ = std::move(board); });
    }

    // Sends a new ask from the form. Only the part's name is required; the car and the note may be
    // empty.
    rt::Task<void> ask() {
        const auto& l = L10nX::l(context());
        // Trimming serves the test only: blanks count as empty, but the text is sent as typed.
        if (what_->text().trimmed().isEmpty()) {
            showSnack(context(), l.dsAskWhatNeeded());
            co_return;
        }
        // Comes after the check, so a refused empty ask leaves the focus in the form.
        dropKeyboardFocus(context());
        const Stock stock = stockOf(context());
        // The three texts are captured when the button is pressed, so typing during the write does
        // not change what is sent. stock.ask() takes car, note, what, which is not the order of
        // the form, and a swap would still compile.
        BoardCall call = [stock, what = what_->text(), car = car_->text(), note = note_->text()](RunContext r) { return stock.ask(r, car, note, what); };
        const bool ok = co_await did(std::move(call), l.dsAsked());
        if (!ok) co_return;
        // Reached only after a success: a failed ask returns above and keeps what was typed.
        for (const Field& f : {what_, car_, note_}) f->clear();
    }

    // Both arguments come by value: they have to outlive the dialog, during which the board they
    // were copied from may be replaced.
    rt::Task<void> take(MyAsk ask, AskOffer offer) {
        const auto& l = L10nX::l(context());
        // The question names the shop and the price, so the user confirms this offer and not just
        // some offer on the ask.
        auto sure = confirmDialog(context(), l.dsTakeOffer(), l.dsTakeSure(autoIsolate(offer.shop), priceText(offer.price, offer.currency)));
        const bool yes = co_await std::move(sure);
        if (!yes) co_return;
        // The service is fetched only after a yes, so a cancelled dialog has touched nothing.
        const Stock stock = stockOf(context());
        auto done = did([stock, a = ask.id, o = offer.id](RunContext r) { return stock.take(r, a, o); }, l.dsOfferTaken());
        co_await std::move(done);
    }

    // Like take(), it holds its own copy of the ask across the dialog, and a no ends it without a
    // write.
    rt::Task<void> close(MyAsk ask) {
        const auto& l = L10nX::l(context());
        const bool yes = co_await confirmDialog(context(), l.dsCloseAsk(), l.dsCloseSure());
        if (!yes) co_return;
        const Stock stock = stockOf(context());
        // The missing text means no message on success; the board that comes back shows the
        // change.
        auto done = did([stock, a = ask.id](RunContext r) { return stock.closeAsk(r, a); }, std::nullopt);
        co_await std::move(done);
    }

    // Created with the state, so the form can be typed in as soon as it is shown; clear() empties
    // them but they are never replaced.
    Field what_ = std::make_shared<tk::TextEditingController>();
    Field car_ = std::make_shared<tk::TextEditingController>();
    Field note_ = std::make_shared<tk::TextEditingController>();
    // Empty until the first load has ended, which is what build() tests; from then on it is
    // replaced whole and not edited in place.
    std::optional<PartsBoard> board_;
};

}  // namespace asks_screen_impl

// Compares with the exact status words. Anything other than open or taken reads as closed,
// including a word this code does not know.
QString askStatus(const AppLocalizations& l, const QString& status) {
    if (status == u"open") return l.dsAskOpen();
    if (status == u"taken") return l.dsAskTaken();
    return l.dsAskClosed();
}

std::unique_ptr<tk::StateBase> PartsAsksScreen::createState() const { return std::make_unique<asks_screen_impl::AsksState>(); }

}  // namespace mer
