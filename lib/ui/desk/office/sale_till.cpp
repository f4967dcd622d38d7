/*
 * Draws and sends a counter sale made of typed rows of parts and labour. Loading fetches the
 * currencies and accounts that the second card is drawn from. Typed text lives in controllers, and
 * a change in a field causes a rebuild that works out the total and the change again, so no sum is
 * stored. Saving gathers the same rows into a form, stops if a gap is found, and otherwise sends
 * it under a key that stays the same for the life of the till. A finished sale replaces the till
 * with its bill.
 */
#include "lib/ui/desk/office/sale_till.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/desk/office_sale.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/desk/office/office_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <cmath>

namespace mer {

// A whole amount is printed as it is. Any other is rounded to a tenth and tested again, since the
// rounding can make it whole: 16.96 becomes 169.6, rounds to 170 and gives 17.0, so the text is
// "17" and not "17.0".
QString tillPlain(double amount) {
    if (amount == std::trunc(amount)) return QString::number(qint64(amount));
    const double one = std::round(amount * 10) / 10;
    return one == std::trunc(one) ? QString::number(qint64(one)) : QString::number(one, 'f', 1);
}

namespace office_till {

using Ctl = std::shared_ptr<tk::TextEditingController>;
Ctl ctl(QString text = {}) { return std::make_shared<tk::TextEditingController>(std::move(text)); }

// One line of the bill while it is being typed. The controllers are shared pointers, so a copied
// Row would edit the same text as the row it was copied from.
struct Row {
    std::optional<PickItem> item;
    QString kind = QStringLiteral("part");
    // These initialisers run for each new Row, so two added rows never share a controller. The
    // quantity starts at 1, while name and price start blank.
    Ctl name = ctl(), qty = ctl(QStringLiteral("1")), price = ctl();
};

// Holds what is typed or chosen on the till. Text is read from the controllers, while the chips,
// the picked customer and the row list are plain members that have to be changed inside setState
// to show.
class TillState : public Loads<QuickSaleScreen> {
public:
    rt::Task<void> load(RunContext run) override {
        ShopFacade* app = &AppScope::read<ShopFacade>(context());
        const DeskJobsCalls calls = app->deskJobs();
        TillSetup setup = co_await calls.tillSetup(run);
        setState([&] {
            // Has to be read before setup is moved from below. The first account becomes the
            // chosen one, or cash when the list is empty; a later load puts the choice back in the
            // same way.
            account_ = setup.accounts.value(0, QStringLiteral("cash"));
            setup_ = std::move(setup);
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // page reaches saleCard, which dereferences setup_, so body is also told whether the setup
        // has arrived.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.gwSell())}),
                             .body = body([this, &ctx] { return page(ctx); }, setup_.has_value())});
    }

private:
    // Takes a snapshot of the rows, in screen order, from the present text of the controllers. The
    // shown total and the saved form both go through here, so they start from the same values.
    std::vector<SaleLine> lines() const {
        std::vector<SaleLine> out;
        for (const Row& r : rows_)
            out.push_back({.item = r.item, .kind = r.kind, .name = r.name->text(), .qty = r.qty->text(), .price = r.price->text()});
        return out;
    }
    double total() const { return saleTotal(lines(), discount_->text()); }
    // The controller already holds the new text, so the argument is not needed. The empty setState
    // makes build run again, which refreshes the total and the change line.
    void redraw(const QString&) { setState(); }

    // A money or quantity field of the till.
    tk::WidgetPtr amountField(const Ctl& c, QString label, QString key, QString helper = {}) {
        return NumberField({.controller = c,
                            .label = std::move(label),
                            .money = true,
                            .helperText = std::move(helper),
                            .onChanged = [this](const QString& t) { redraw(t); },
                            .key = tk::Key(std::move(key))});
    }

    // For the fields that are not amounts. The phone type also adds the digit formatter and forces
    // left-to-right text; with other types the direction stays unset. Without max no length limit
    // is passed on.
    tk::WidgetPtr field(const Ctl& c, QString label, QString key, std::optional<int> max = std::nullopt,
                        tk::TextInputType type = tk::TextInputType::text, QString helper = {}) {
        const bool numeric = type == tk::TextInputType::phone;
        std::vector<tk::FormatterPtr> f;
        if (numeric) f.push_back(latinDigitsFormatter());
        return tk::TextField({.controller = c,
                              .decoration = {.labelText = std::move(label), .helperText = std::move(helper)},
                              .keyboardType = type,
                              .textDirection = numeric ? std::optional(tk::TextDirection::ltr) : std::nullopt,
                              .maxLength = max,
                              .inputFormatters = std::move(f),
                              .onChanged = [this](const QString& t) { redraw(t); },
                              .key = tk::Key(std::move(key))});
    }

    tk::WidgetPtr linesCard(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> col;
        if (rows_.empty()) col.push_back(tk::Text(l.djEmptyTill(), {.style = text.bodyMedium}));
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const Row& r = rows_[i];
            // The keys below carry the position of the row and not an identity of its own, so
            // after a drop the rows behind it are drawn under keys one lower.
            const QString n = QString::number(i);
            tk::WidgetPtr first;
            // A row with a stock item shows the item's name and stock as plain text. A row without
            // one gets a name field, and any kind other than labor takes the djWhat label.
            if (r.item)
                first = tk::Text(autoIsolate(r.item->name) + QStringLiteral(" · ") + l.djInStock(ltrIsolate(fmtPlain(r.item->qty))),
                                 {.style = text.titleSmall});
            else
                first = field(r.name, r.kind == u"labor" ? l.djLabor() : l.djWhat(), QStringLiteral("dj-till-line-name-") + n, 160);
            col.push_back(tk::Column(
                {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                 .mainAxisSize = tk::MainAxisSize::min,
                 .spacing = 6,
                 .children = {tk::Row({.spacing = 4,
                                       .children = {tk::Expanded(first),
                                                    tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_)),
                                                                    .onPressed = [this, i] { drop(i); },
                                                                    .tooltip = l.delete_(),
                                                                    .key = QStringLiteral("dj-till-line-drop-") + n})}}),
                              tk::Row({.spacing = 8,
                                       .children = {tk::Expanded(tk::ExpandedArgs{.flex = 1,
                                                                  .child = amountField(r.qty, l.stQty(), QStringLiteral("dj-till-line-qty-") + n)}),
                                                    tk::Expanded(tk::ExpandedArgs{.flex = 2,
                                                                  .child = amountField(r.price, l.salePrice() + QStringLiteral(" (") + currency_ + u')',
                                                                                       QStringLiteral("dj-till-line-price-") + n)})}})},
                 .key = QStringLiteral("dj-till-line-") + n}));
        }
        col.push_back(tk::Wrap({.spacing = 8,
                                .runSpacing = 8,
                                .children = {tk::OutlinedButton({.onPressed = [this] { add(QStringLiteral("part")); },
                                                                 .icon = tk::Icon(merIcon(glyph::add)),
                                                                 .child = tk::Text(l.djAddPart()),
                                                                 .key = QStringLiteral("dj-till-item")}),
                                             tk::OutlinedButton({.onPressed = [this] { add(QStringLiteral("labor")); },
                                                                 .icon = tk::Icon(merIcon(glyph::build)),
                                                                 .child = tk::Text(l.djAddLabor()),
                                                                 .key = QStringLiteral("dj-till-labor")})}}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 12,
                                                 .children = std::move(col)}),
                            .key = QStringLiteral("dj-till-lines")});
    }

    tk::WidgetPtr saleCard(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        // Needs setup_ to hold a value, since dereferencing an empty optional is undefined.
        const TillSetup& setup = *setup_;
        std::vector<tk::WidgetPtr> chips;
        // A tap changes the code that is shown and sent but converts nothing: a typed price of 100
        // stays 100 under the new currency.
        for (const QString& code : setup.currencies)
            chips.push_back(tk::ChoiceChip({.label = code,
                                            .selected = code == currency_,
                                            .onSelected = [this, code](bool) { setState([&] { currency_ = code; }); },
                                            .key = QStringLiteral("dj-till-cur-") + code}));
        // The flag is only kept for the form; neither the rows nor the total on this screen read
        // it.
        chips.push_back(tk::FilterChip({.label = l.djWholesale(),
                                        .selected = wholesale_,
                                        .onSelected = [this](bool on) { setState([&] { wholesale_ = on; }); },
                                        .key = QStringLiteral("dj-till-wholesale")}));
        std::vector<tk::WidgetPtr> col{tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)})};
        if (!who_) {
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::TextButton({.onPressed = [this] { run(pickWho()); },
                                                              .icon = tk::Icon(merIcon(glyph::person)),
                                                              .child = tk::Text(l.djPickCustomer()),
                                                              .key = QStringLiteral("dj-till-pick-who")})}));
            col.push_back(field(name_, l.djCustomerName(), QStringLiteral("dj-till-name"), 120, tk::TextInputType::name, l.djNameIfDebt()));
            col.push_back(field(phone_, l.gwPhone(), QStringLiteral("dj-till-phone"), 30, tk::TextInputType::phone));
        } else {
            QString who = autoIsolate(who_->name);
            // The phone can be missing or blank. Both are tested, so that no separator is left
            // hanging after the name.
            if (who_->phone && !who_->phone->isEmpty()) who += QStringLiteral(" · ") + ltrIsolate(*who_->phone);
            col.push_back(tk::Row({.spacing = 8,
                                   .children = {tk::Expanded(tk::Text(who, {.style = text.titleSmall, .key = QStringLiteral("dj-till-who")})),
                                                tk::IconButton({.icon = tk::Icon(merIcon(glyph::close)),
                                                                .onPressed = [this] { setState([&] { who_.reset(); }); },
                                                                .tooltip = l.djClear(),
                                                                .key = QStringLiteral("dj-till-who-clear")})}}));
        }
        col.push_back(amountField(discount_, l.djDiscount(), QStringLiteral("dj-till-discount")));
        // Taken once per build, so the total line and the comparison with the received money below
        // use one figure.
        const double sum = total();
        col.push_back(SumLine({.label = l.djTotal(), .amount = fmtMoney(sum, currency_), .strong = true,
                               .key = QStringLiteral("dj-till-total")}));
        col.push_back(tk::Text(l.djTotalNote(), {.style = text.bodySmall}));
        col.push_back(amountField(received_, l.djReceived(), QStringLiteral("dj-till-paid")));
        // Both buttons write into the received field instead of setting a flag, so the form learns
        // what was paid from that text alone. The total is worked out at the tap, not taken from
        // the last build.
        col.push_back(tk::Wrap({.spacing = 8,
                                .children = {tk::TextButton({.onPressed = [this] { setReceived(tillPlain(total())); },
                                                             .child = tk::Text(l.djPayAll()),
                                                             .key = QStringLiteral("dj-till-all")}),
                                             tk::TextButton({.onPressed = [this] { setReceived(QStringLiteral("0")); },
                                                             .child = tk::Text(l.djOnDebt()),
                                                             .key = QStringLiteral("dj-till-none")})}}));
        // A blank field means nothing has been entered, so no line is drawn. A typed 0 counts as
        // an amount and shows the whole total as left.
        if (!received_->text().trimmed().isEmpty()) {
            const double got = saleAmount(received_->text());
            // With a total of 25000, receiving 20000 gives 5000 left in the error colour, and
            // receiving 30000 gives 5000 change. An exact 25000 is not short and shows a change of
            // 0.
            const bool short_ = got < sum;
            col.push_back(SumLine({.label = short_ ? l.djLeft() : l.djChange(),
                                   .amount = fmtMoney(std::fabs(got - sum), currency_),
                                   .color = short_ ? std::optional(tk::Theme::of(ctx).colorScheme.error) : std::nullopt,
                                   .key = QStringLiteral("dj-till-change")}));
        }
        std::vector<tk::WidgetPtr> accounts;
        for (const QString& code : setup.accounts)
            accounts.push_back(tk::ChoiceChip({.label = accountLabel(l, code),
                                               .selected = code == account_,
                                               .onSelected = [this, code](bool) { setState([&] { account_ = code; }); },
                                               .key = QStringLiteral("dj-till-acc-") + code}));
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(accounts)}));
        col.push_back(field(note_, l.gwNote(), QStringLiteral("dj-till-note"), 500));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 10,
                                                 .children = std::move(col)})});
    }

    std::vector<tk::WidgetPtr> page(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        // The button loses its callback while a sale is being sent. save tests the same flag
        // again, for a tap that is handled before the rebuild.
        return {linesCard(ctx), saleCard(ctx),
                tk::FilledButton({.onPressed = sending_ ? tk::VoidCallback() : [this] { save(); },
                                  .child = tk::Text(l.djSaveSale()),
                                  .key = QStringLiteral("dj-till-save")})};
    }

    // The contact picker; a picked customer stands in for the typed name and
    // phone, which come back as they were when it is cleared.
    rt::Task<void> pickWho() {
        std::optional<DeskWho> who = co_await djPickContact(context());
        // When the picker gives no contact, the till stays as it was.
        if (!who) co_return;
        setState([&] { who_ = std::move(who); });
    }

    // The text is set before the rebuild, so the change line is drawn from the new amount.
    void setReceived(const QString& t) {
        received_->setText(t);
        setState();
    }

    // Rows are added at the end only, so the positions held by drop buttons already on screen
    // still point at the same rows.
    void add(const QString& kind) {
        // A part without a stock item is named by hand, like labour.
        setState([&] { rows_.push_back(Row{.kind = kind}); });
    }

    void drop(std::size_t i) {
        // A drop button keeps the position it was built with. If the second of two rows is dropped
        // and its old button fires again, i is 1 and the size is 1, so the call ends here instead
        // of reading past the end.
        if (i >= rows_.size()) return;
        // The removed fields leave the tree with this frame; their controllers
        // go with the last reference after it.
        auto gone = std::make_shared<Row>(std::move(rows_[i]));
        // The row was moved from above and must not be read any more. With rows 0, 1 and 2,
        // dropping 1 leaves the old row 2 as row 1, still with its own controllers and text.
        setState([&] { rows_.erase(rows_.begin() + qsizetype(i)); });
        addPostFrameCallback([gone] {});
    }

    // The form is checked before anything is marked as sending, so each early return leaves the
    // till ready for another tap.
    void save() {
        if (sending_) return;
        const auto& l = L10nX::l(context());
        // Filled from the controllers at this moment. The typed name and phone go in even when a
        // contact is picked, next to its id.
        SaleForm form{.currency = currency_,
                      .clientKey = clientKey_,
                      .lines = lines(),
                      .contactId = who_ ? std::optional<qint64>(who_->id) : std::nullopt,
                      .name = name_->text(),
                      .phone = phone_->text(),
                      .discount = discount_->text(),
                      .received = received_->text(),
                      .note = note_->text(),
                      .account = account_,
                      .wholesale = wholesale_};
        // An amount that does not read says why under its field; the snack
        // says what to write.
        switch (saleFormGap(form)) {
            case SaleGap::noLines: showSnack(context(), l.djEmptyTill()); return;
            case SaleGap::name: showSnack(context(), l.djWhatNeeded()); return;
            case SaleGap::price: showSnack(context(), l.djPriceNeeded()); return;
            case SaleGap::qty: showSnack(context(), l.djQtyNeeded()); return;
            case SaleGap::amount: showSnack(context(), l.doNeedAmount()); return;
            case SaleGap::none: break;
        }
        // Raised before the coroutine starts, so a second tap already meets the check at the top.
        setState([&] { sending_ = true; });
        run(send(saleBody(form)));
    }

    // Takes body by value because the coroutine can go on after save has returned, when a
    // reference to the caller's temporary would dangle.
    rt::Task<void> send(rt::Json body) {
        ShopFacade* app = &AppScope::read<ShopFacade>(context());
        const DeskJobsCalls calls = app->deskJobs();
        std::optional<DeskDoc> doc;
        // Carries the exception out of the handler to the check below. Past that check the call
        // has returned, so doc is set.
        std::exception_ptr failed;
        const RunContext run = RunContext::forLoad();
        try {
            doc = co_await calls.sell(run, std::move(body));
        } catch (...) {
            failed = std::current_exception();
        }
        if (failed) {
            showSnack(context(), shopErrorText(L10nX::l(context()), failed));
            // Only a failure gives the button back. The rows and the client key are kept, so the
            // next try goes out under the same key.
            setState([&] { sending_ = false; });
            co_return;
        }
        // Asked after the call and on the same run that sell was given. A queued sale comes back
        // with a document too, so both cases go on to the bill.
        if (run.kept()) showSnack(context(), L10nX::l(context()).deskQueuedDone());
        // The bill takes the till's place, so going back leads to where the
        // till was opened from.
        auto shown = replaceRoute(context().ref(), DeskDocPage{.id = doc->row.id});
        co_await std::move(shown);
    }

    // Empty until the first load answers; load is the only place that sets it.
    std::optional<TillSetup> setup_;
    std::vector<Row> rows_;
    // Changed by the currency chips alone; load sets the account but not the currency.
    QString currency_ = QStringLiteral("IQD");
    bool wholesale_ = false;
    std::optional<DeskWho> who_;
    QString account_ = QStringLiteral("cash");
    // These belong to the state and not to the drawn fields, so their text outlives rebuilds.
    Ctl name_ = ctl(), phone_ = ctl(), discount_ = ctl(), received_ = ctl(), note_ = ctl();
    // Made once with the state: repeated tries from this till share it, and a till opened anew
    // gets another.
    QString clientKey_ = deskKey();
    bool sending_ = false;
};

}  // namespace office_till

std::unique_ptr<tk::StateBase> QuickSaleScreen::createState() const { return std::make_unique<office_till::TillState>(); }

}  // namespace mer
