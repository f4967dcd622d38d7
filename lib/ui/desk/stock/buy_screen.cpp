/*
 * Runs the page on which a workshop enters a purchase: parts are searched or added by hand, a
 * supplier is named, the payment is filled in and the whole is sent. What the user types lives in
 * text controllers; before a rule or the request sees it, it is copied into plain BuyLine values,
 * and what the rules change is written back into the controllers. Totals are worked out anew on
 * every build, so a change of text needs just a rebuild. Saving takes one snapshot, checks it,
 * sends the body made from it, and on success swaps the form for a confirmation that leads to the
 * next purchase.
 */
#include "lib/ui/desk/stock/buy_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/base/uuid.h"
#include "lib/core/desk/buy_form.h"
#include "lib/core/desk/stock_calls.h"
#include "lib/core/desk/stock_numbers.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/money/desk_money_calls.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "runtime/clock.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <vector>

namespace mer {
namespace buy_screen_impl {

using Field = std::shared_ptr<tk::TextEditingController>;
// Controllers are shared, so the line that owns one and a holder such as the callback in clearForm
// can both keep it alive.
Field field() { return std::make_shared<tk::TextEditingController>(); }

// A search that failed says the search failed: the service's refusal would
// otherwise read as if the part were not there ("We couldn't find that.").
// No connection and the workshop's own words keep their texts.
QString findFailedText(const AppLocalizations& l, std::exception_ptr failure) {
    // Rethrowing is how the type held in an exception_ptr is found out. A null pointer throws
    // nothing and goes straight to the general text at the end.
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        // An ApiException with any code but shop_says gets the search text. With shop_says, or
        // with any other exception type, control leaves the handler and shopErrorText chooses the
        // words.
        if (e.code() != u"shop_says") return l.dsFindFailed();
    } catch (...) {
    }
    return shopErrorText(l, failure);
}

// A line with the fields the user types in.
struct UiLine {
    // While the line is on the page the controllers hold the current quantity, price and name; the
    // copies inside line may be behind them. Read a line through current(), not from here.
    BuyLine line;
    Field qty = field(), price = field(), name = field();
};

// Holds the whole purchase between builds. The helpers put, apply, switchCurrency and clearForm
// change members without calling setState, so their callers wrap them in it; a new caller must do
// the same or the page will not redraw.
class BuyState : public tk::State<BuyScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        tk::WidgetPtr body;
        // saved_ alone decides which of the two pages shows. Once it is set the form is not built
        // at all, and next() is the way back.
        if (saved_) {
            body = tk::Center(tk::Column({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                                    .mainAxisSize = tk::MainAxisSize::min,
                                                    .spacing = 12,
                                                    .children = {EmptyState({.icon = merIcon(glyph::check_circle),
                                                                             .message = l.dsBought(ltrIsolate(saved_->no)),
                                                                             .messageKey = "ds-bought"}),
                                                                 tk::FilledButton({.onPressed = [this] { next(); },
                                                                                   .child = tk::Text(l.dsNextBuy()),
                                                                                   .key = "ds-buy-next"})}}));
        } else {
            // The form's controls a gap apart, as every form's are: a label
            // never hugs the helper line above it.
            body = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 32},
                                 .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                          .mainAxisSize = tk::MainAxisSize::min,
                                                          .spacing = 12,
                                                          .children = form()})}});
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.dsBuy())}), .body = body});
    }

    // The timer's callback captures this, so a supplier lookup still waiting is dropped along with
    // the state.
    void dispose() override { timer_.reset(); }

private:
    // ---- the form

    std::vector<tk::WidgetPtr> form() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        std::vector<tk::WidgetPtr> list;
        list.push_back(tk::Text(l.dsBuySub(), {.style = theme.textTheme.bodySmall}));
        list.push_back(tk::TextField({.controller = find_,
                                      .decoration = {.labelText = l.dsScanOrWrite(),
                                                     .helperText = l.dsScanHint(),
                                                     .prefixIcon = tk::Icon(merIcon(glyph::search))},
                                      .textInputAction = tk::TextInputAction::search,
                                      .onSubmitted = [this](const QString&) { run(look()); },
                                      .key = "ds-buy-find"}));
        // found_ is empty both before any search and after a search without results; searched_
        // tells the two apart, so the message does not greet a user who has not searched yet.
        if (searched_ && found_.empty()) list.push_back(tk::Text(l.dsNotFound(), {.style = theme.textTheme.bodySmall, .key = "ds-buy-none"}));
        // The parts found, and below the supplier the suppliers known by
        // what is typed, are each one list, their rows together.
        std::vector<tk::WidgetPtr> found;
        for (const BuyItem& item : found_) {
            QStringList sub;
            if (item.brand) sub << autoIsolate(*item.brand);
            sub << l.dsInStock(ltrIsolate(fmtNumberIn(lang, item.qty)));
            // The tap handler keeps its own copy of the item. put() empties found_, so a reference
            // into that list would be left dangling.
            found.push_back(tk::ListTile({.title = tk::Text(autoIsolate(item.name)),
                                          .subtitle = tk::Text(sub.join(QStringLiteral(" · "))),
                                          .onTap = [this, item] { setState([&] { put(item); }); },
                                          .key = QStringLiteral("ds-buy-found-") + QString::number(item.id)}));
        }
        if (!found.empty())
            list.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(found)}));
        list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::OutlinedButton({.onPressed = [this] { addFree(); },
                                                               .icon = tk::Icon(merIcon(glyph::add)),
                                                               .child = tk::Text(l.dsFreePart()),
                                                               .key = "ds-buy-free"})}));
        // Cards and their keys go by position, while the text belongs to the line's controllers.
        // When the first of two lines is dropped, the second is built as number 0 and still shows
        // its own text.
        for (size_t i = 0; i < lines_.size(); ++i) list.push_back(lineCard(i));

        list.push_back(tk::SegmentedButton<QString>({.segments = {{.value = QStringLiteral("IQD"), .label = l.dsIqd()},
                                                                  {.value = QStringLiteral("USD"), .label = l.dsUsd()}},
                                                     .selected = {currency_},
                                                     .onSelectionChanged =
                                                         [this](const std::set<QString>& s) {
                                                             // An empty selection is ignored, since there would
                                                             // be no first element to read; the currency then
                                                             // stays as it was.
                                                             if (!s.empty()) setState([&] { switchCurrency(*s.begin()); });
                                                         },
                                                     .keyPrefix = "ds-buy-currency",
                                                     .key = "ds-buy-currency"}));
        list.push_back(tk::TextField({.controller = who_,
                                      .decoration = {.labelText = l.dsSupplier(), .helperText = l.dsSupplierHint()},
                                      .maxLength = 120,
                                      .onChanged = [this](const QString& text) { whoTyped(text); },
                                      .key = "ds-buy-who"}));
        std::vector<tk::WidgetPtr> known;
        // As with the parts found, the handler copies the supplier, because choose() clears the
        // list this loop walks over.
        for (const Supplier& s : suggestions_)
            known.push_back(tk::ListTile({.title = tk::Text(autoIsolate(s.name)),
                                          .subtitle = s.phone ? tk::Text(ltrIsolate(*s.phone)) : tk::WidgetPtr{},
                                          .onTap = [this, s] { choose(s); },
                                          .key = QStringLiteral("ds-buy-supplier-") + QString::number(s.id)}));
        if (!known.empty())
            list.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(known)}));
        if (chosen_) list.push_back(tk::Text(l.dsSupplierKnown(), {.style = theme.textTheme.bodySmall, .key = "ds-buy-known"}));
        // The phone is locked while a known supplier is chosen, since choose() filled it in from
        // that supplier. Typing in the supplier field resets chosen_ and unlocks it again.
        list.push_back(tk::TextField({.controller = phone_,
                                      .decoration = {.labelText = l.dsPhone()},
                                      .keyboardType = tk::TextInputType::phone,
                                      .textDirection = tk::TextDirection::ltr,
                                      .enabled = !chosen_,
                                      .maxLength = 30,
                                      .key = "ds-buy-phone"}));
        list.push_back(tk::TextField({.controller = supplierNo_,
                                      .decoration = {.labelText = l.dsSupplierNo()},
                                      .maxLength = 60,
                                      .key = "ds-buy-no"}));
        list.push_back(amountField(discount_, l.dsDiscount(), "ds-buy-discount"));
        list.push_back(moneyCard());
        list.push_back(tk::TextField({.controller = note_,
                                      .decoration = {.labelText = l.dsNote()},
                                      .maxLength = 500,
                                      .key = "ds-buy-note"}));
        // An empty callback takes the press away while a send is under way; save() checks the same
        // flag for itself.
        list.push_back(tk::FilledButton({.onPressed = saving_ ? tk::VoidCallback{} : [this] { save(); },
                                         .child = tk::Text(l.dsSaveBuy()),
                                         .key = "ds-buy-save"}));
        return list;
    }

    // The empty setState is there for the rebuild: line sums, the total and the rest on account
    // are computed from the controllers during build and stored nowhere.
    tk::WidgetPtr amountField(const Field& f, const QString& label, const QString& key) {
        return NumberField({.controller = f, .label = label, .money = true, .onChanged = [this](const QString&) { setState(); }, .key = key});
    }

    // Builds the card for the line at i, which must be a valid index into lines_. The handlers
    // keep the index and not the reference, and check it again when they run.
    tk::WidgetPtr lineCard(size_t i) {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        const UiLine& u = lines_[i];
        const QString n = QString::number(i);
        std::vector<tk::WidgetPtr> head;
        // A line with an itemId shows its name as fixed text, with the stock if that is known. A
        // line without one is a free part, whose name the user writes.
        if (u.line.itemId) {
            std::vector<tk::WidgetPtr> names{tk::Text(autoIsolate(u.line.name), {.style = theme.textTheme.titleSmall})};
            if (u.line.stock)
                names.push_back(tk::Text(l.dsInStock(ltrIsolate(fmtNumberIn(lang, *u.line.stock))), {.style = theme.textTheme.bodySmall}));
            head.push_back(tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                              .mainAxisSize = tk::MainAxisSize::min,
                                                              .children = std::move(names)})}));
        } else {
            head.push_back(tk::Expanded({.child = tk::TextField({.controller = u.name,
                                                                 .decoration = {.labelText = l.dsItemName()},
                                                                 .maxLength = 160,
                                                                 .key = "ds-buy-name-" + n})}));
        }
        head.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_)),
                                       .onPressed = [this, i] { drop(i); },
                                       .tooltip = l.dsDrop(),
                                       .key = "ds-buy-drop-" + n}));
        // The sum comes from the text as it stands now. Taking it from u.line would show the
        // amount from the last time a rule wrote to the line.
        const BuyLine now = current(i);
        const QString sum = fmtMoney(now.sum().toDouble(), currency_);
        return SectionCard(
            {.child = tk::Column(
                 {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                  .mainAxisSize = tk::MainAxisSize::min,
                  .spacing = 8,
                  .children = {tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center, .spacing = 8, .children = std::move(head)}),
                               tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                        .spacing = 12,
                                        .children = {tk::Expanded({.flex = 2, .child = amountField(u.qty, l.dsQty(), "ds-buy-qty-" + n)}),
                                                     tk::Expanded({.flex = 3,
                                                                   .child = NumberField({.controller = u.price,
                                                                                         .label = l.dsCostEach(),
                                                                                         .money = true,
                                                                                         .onChanged =
                                                                                               [this, i](const QString&) {
                                                                                                   setState([&] {
                                                                                                       // Editing the price marks it as the user's own, and
                                                                                                       // the mark travels with the line into putBuyItem and
                                                                                                       // switchBuyCurrency. The index was captured at build
                                                                                                       // time, so it is compared with the present number of
                                                                                                       // lines first.
                                                                                                       if (i < lines_.size()) lines_[i].line.typed = true;
                                                                                                   });
                                                                                               },
                                                                                           .key = "ds-buy-price-" + n})})}}),
                               tk::Align({.alignment = tk::Alignment::centerEnd(),
                                          .child = tk::Text(sum, {.style = theme.textTheme.titleSmall, .key = "ds-buy-sum-" + n})})}}),
             .key = "ds-buy-line-" + n});
    }

    tk::WidgetPtr moneyCard() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        // The discount goes in as raw text, so the total follows every keystroke in that field as
        // well as in the lines.
        const Decimal total = buyTotal(lines(), discount_->text());
        // A discount larger than the lines can push the total below zero. A total of -2000 is
        // shown as 0, and the button that pays all writes that same 0 into the paid field, not a
        // negative amount.
        const Decimal shown = total.negative() ? Decimal{} : total;
        std::vector<tk::WidgetPtr> col{
            tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                     .children = {tk::Expanded({.child = tk::Text(l.dsTotal(), {.style = theme.textTheme.titleMedium})}),
                                  tk::Text(fmtMoney(shown.toDouble(), currency_), {.style = theme.textTheme.titleMedium, .key = "ds-buy-total"})}}),
            NumberField({.controller = paid_,
                         .label = l.dsPaidOut(),
                         .money = true,
                         .helperText = l.dsPaidHint(),
                         .onChanged = [this](const QString&) { setState(); },
                         .key = "ds-buy-paid"}),
            tk::Wrap({.spacing = 8,
                      .runSpacing = 8,
                      .children = {tk::OutlinedButton({.onPressed = [this, shown] { setState([&] { paid_->setText(buyPlain(shown, currency_)); }); },
                                                       .child = tk::Text(l.dsPayAll()),
                                                       .key = "ds-buy-all"}),
                                   tk::OutlinedButton({.onPressed = [this] { setState([&] { paid_->setText(QStringLiteral("0")); }); },
                                                       .child = tk::Text(l.dsOnCredit()),
                                                       .key = "ds-buy-credit"})}}),
        };
        // An empty paid field means nothing has been decided yet, so no rest is shown. The credit
        // button writes "0", which is not empty, and so the whole total appears as owed.
        if (!paid_->text().trimmed().isEmpty()) {
            // With a total of 50000 and 20000 paid, 30000 is shown as left; with 50000 or more
            // paid the line is absent. A subtraction that gives no value counts as zero and also
            // shows nothing.
            const Decimal rest = total.minus(buyAmount(paid_->text())).value_or(Decimal{});
            if (rest.units > 0)
                col.push_back(tk::Text(l.dsOnAccount(fmtMoney(rest.toDouble(), currency_)),
                                       {.style = theme.textTheme.bodyMedium.merge({.color = theme.colorScheme.error}), .key = "ds-buy-left"}));
        }
        // The first string of each pair is the code kept in account_ and sent with the request;
        // the second is just its label in the user's language.
        std::vector<tk::DropdownItem<QString>> accounts{{QStringLiteral("cash"), l.dsAccCash()},
                                                        {QStringLiteral("card"), l.dsAccCard()},
                                                        {QStringLiteral("wallet"), l.dsAccWallet()},
                                                        {QStringLiteral("bank"), l.dsAccBank()}};
        col.push_back(tk::DropdownField<QString>({.items = std::move(accounts),
                                                  .value = account_,
                                                  .onChanged =
                                                      [this](const QString& a) {
                                                          // A cleared choice falls back to cash, so account_
                                                          // does not become empty.
                                                          setState([&] { account_ = a.isEmpty() ? QStringLiteral("cash") : a; });
                                                      },
                                                  .label = l.dsAccount(),
                                                  .key = "ds-buy-account"}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(col)})});
    }

    // ---- the lines as typed

    BuyLine current(size_t i) const {
        // Starts from the stored line, which carries the itemId, stock and typed mark, and lays
        // the three typed texts over it. The stored line itself is left as it was.
        BuyLine b = lines_[i].line;
        b.qty = lines_[i].qty->text();
        b.price = lines_[i].price->text();
        b.typedName = lines_[i].name->text();
        return b;
    }
    // Returns copies, in the order of the cards. A rule may change them freely, but nothing
    // reaches the page until they are handed to apply().
    std::vector<BuyLine> lines() const {
        std::vector<BuyLine> out;
        for (size_t i = 0; i < lines_.size(); ++i) out.push_back(current(i));
        return out;
    }
    // Takes back what a rule changed into the fields.
    void apply(const std::vector<BuyLine>& changed) {
        // Entries are matched by position, so a rule may change lines or append new ones but must
        // not reorder or remove any: a line missing from the end of changed would simply stay on
        // the page.
        for (size_t i = 0; i < changed.size(); ++i) {
            // An entry beyond the present lines is one the rule added. With two lines on the page
            // and three in changed, index 2 gets a new UiLine with empty controllers, which the
            // steps below then fill.
            if (i >= lines_.size()) {
                UiLine u;
                u.line = changed[i];
                lines_.push_back(std::move(u));
            }
            UiLine& u = lines_[i];
            u.line = changed[i];
            // A field that already holds the right text is not set again, so a rule that touched
            // one line does not disturb the fields of the others.
            if (u.qty->text() != changed[i].qty) u.qty->setText(changed[i].qty);
            if (u.price->text() != changed[i].price) u.price->setText(changed[i].price);
        }
    }

    // The typed texts are read before the rule runs; otherwise apply() would write older
    // quantities and prices over what the user has just entered. The results of the search are
    // cleared afterwards, as the part is now on the purchase.
    void put(const BuyItem& item) {
        std::vector<BuyLine> all = lines();
        putBuyItem(all, item, currency_, rate_);
        apply(all);
        found_.clear();
        searched_ = false;
    }

    // A free line has no itemId, which is what makes lineCard() offer a name field. It starts with
    // quantity 1, an empty price and the typed mark already set.
    void addFree() {
        setState([&] {
            UiLine u;
            u.line.typed = true;
            u.line.price.clear();
            u.qty->setText(QStringLiteral("1"));
            lines_.push_back(std::move(u));
        });
    }

    void drop(size_t i) {
        // The index dates from the build that made the button, so one that is now past the end
        // does nothing.
        if (i >= lines_.size()) return;
        setState([&] { lines_.erase(lines_.begin() + qsizetype(i)); });
    }

    // Sets the new currency and lets the rule rework the lines at the rate now held; apply() then
    // puts the reworked prices into the fields.
    void switchCurrency(const QString& code) {
        currency_ = code;
        std::vector<BuyLine> all = lines();
        switchBuyCurrency(all, code, rate_);
        apply(all);
    }

    rt::Task<void> look() {
        const QString text = find_->text().trimmed();
        // A blank search makes no call and leaves the earlier results in place.
        if (text.isEmpty()) co_return;
        const Stock stock = stockOf(context());
        std::optional<BuyFind> found;
        std::exception_ptr failure;
        try {
            auto call = stock.buyItems(RunContext{}, text);
            found = co_await std::move(call);
        } catch (...) {
            // A failure that LoadsCore has recorded is turned into a message for the user.
            // Anything else is thrown on and not hidden behind that message.
            if (!LoadsCore::recorded(std::current_exception())) throw;
            failure = std::current_exception();
        }
        if (!found) {
            showSnack(context(), findFailedText(L10nX::l(context()), failure));
            co_return;
        }
        setState([&] {
            // The rate is taken first, because put() passes rate_ to the rule that fills in the
            // line; in the other order the part would be entered at the previous rate.
            rate_ = found->rate;
            // When buyPick settles on one part, it goes straight onto the purchase and the search
            // field is emptied for the next one. Otherwise the results are listed for the user to
            // tap, and the search text stays.
            if (const auto pick = buyPick(*found)) {
                put(*pick);
                find_->clear();
            } else {
                found_ = found->data;
                searched_ = true;
            }
        });
    }

    void whoTyped(const QString& text) {
        // Once the name is edited it may no longer be that of the chosen supplier, so the link is
        // dropped and the purchase goes by the text instead.
        setState([&] { chosen_.reset(); });
        timer_.reset();
        // Each change replaces the timer, so the lookup waits for a pause of 350 ms. If a second
        // letter comes 200 ms after the first, the first timer is gone and one lookup runs, 350 ms
        // after the second letter.
        timer_.emplace(AppScope::read<GarageFacade>(context()).clock(), rt::milliseconds(350), [this, text] { run(suggest(text)); });
    }

    // The text is taken by value because the coroutine goes on after the timer's callback, which
    // owns the original, has returned.
    rt::Task<void> suggest(QString text) {
        // Fewer than two characters, not counting spaces at the ends, is too little to search by:
        // "a " counts as one. The old suggestions are cleared without a call.
        if (text.trimmed().size() < 2) {
            if (mounted()) setState([&] { suggestions_.clear(); });
            co_return;
        }
        const Stock stock = stockOf(context());
        std::optional<std::vector<Supplier>> answer;
        try {
            auto call = stock.suppliers(RunContext{}, text);
            answer = co_await std::move(call);
        } catch (...) {
            // A recorded failure stays silent here: answer remains empty, the suggestions stay as
            // they were and the user can write the name by hand.
            if (!LoadsCore::recorded(std::current_exception())) throw;
        }
        // An answer is used only if the field still reads as it did when asked. One for "Al" that
        // arrives when the field says "Ali" is dropped, so slow answers cannot replace newer ones.
        if (!answer || who_->text() != text) co_return;
        setState([&] { suggestions_ = std::move(*answer); });
    }

    void choose(const Supplier& s) {
        // A lookup still waiting for the typed text is dropped first, so it does not start after
        // the choice and bring the list back.
        timer_.reset();
        setState([&] {
            chosen_ = s;
            who_->setText(s.name);
            phone_->setText(s.phone.value_or(QString()));
            suggestions_.clear();
        });
    }

    void save() {
        if (saving_) return;
        const auto& l = L10nX::l(context());
        // The same snapshot is checked and then turned into the body, so what is sent is exactly
        // what passed the check.
        const BuyRequest r = request();
        // The field that does not read says why under it; the snack names it.
        switch (buyProblem(r)) {
            // Each problem returns before saving_ is set, so the form stays as typed and the
            // button can be pressed again.
            case BuyProblem::noLines: showSnack(context(), l.dsBuyEmpty()); return;
            case BuyProblem::needName: showSnack(context(), l.dsNeedName()); return;
            case BuyProblem::badPrice: showSnack(context(), l.dsCostEach()); return;
            case BuyProblem::badQty: showSnack(context(), l.dsQty()); return;
            case BuyProblem::badDiscount: showSnack(context(), l.dsDiscount()); return;
            case BuyProblem::badPaid: showSnack(context(), l.dsPaidOut()); return;
            case BuyProblem::none: break;
        }
        // Set before the send starts, so a second press finds the flag and does not send the
        // purchase twice.
        setState([&] { saving_ = true; });
        run(send(buyBody(r)));
    }

    BuyRequest request() {
        BuyRequest r;
        // The key belongs to the purchase, not to the attempt: after a failed send it is
        // unchanged, and pressing save again sends the same key.
        r.clientKey = clientKey_;
        r.currency = currency_;
        r.supplier = chosen_;
        r.who = who_->text();
        r.phone = phone_->text();
        r.supplierNo = supplierNo_->text();
        r.discount = discount_->text();
        r.paid = paid_->text();
        r.note = note_->text();
        r.account = account_;
        r.lines = lines();
        return r;
    }

    rt::Task<void> send(rt::Json body) {
        const Stock stock = stockOf(context());
        std::optional<BuyDone> done;
        std::exception_ptr failure;
        // Kept in a variable because the same context is asked after the call whether the purchase
        // was kept.
        const RunContext run = RunContext::forLoad();
        try {
            done = co_await stock.buy(run, body);
        } catch (...) {
            if (!LoadsCore::recorded(std::current_exception())) throw;
            failure = std::current_exception();
        }
        setState([&] {
            // The flag is lowered on success and on a handled failure. After a failure the lambda
            // ends here, so everything typed is still there for another try.
            saving_ = false;
            if (!done) return;
            saved_ = *done;
            // What was typed is saved: the page holds nothing to lose now.
            clearForm();
        });
        if (!done) showSnack(context(), shopErrorText(L10nX::l(context()), failure));
        else if (run.kept()) showSnack(context(), L10nX::l(context()).deskQueuedDone());
    }

    // Going back to the form also takes a new key; with the old one, the next purchase would carry
    // the key of the one just saved.
    void next() {
        setState([&] {
            clearForm();
            saved_.reset();
            clientKey_ = newUuid();
        });
    }

    // Currency, account and rate are not touched, so the next purchase starts with those last
    // used.
    void clearForm() {
        // The lines' fields leave the tree with the next frame; their
        // controllers go with the last reference after it.
        auto gone = std::make_shared<std::vector<UiLine>>(std::move(lines_));
        // A vector that was moved from is valid but its content is not specified; clearing it
        // makes sure no line is left.
        lines_.clear();
        // The callback has no work to do. Its capture holds the lines, and with them their
        // controllers, until the frame is over.
        addPostFrameCallback([gone] {});
        for (const Field& f : {find_, who_, phone_, supplierNo_, discount_, paid_, note_}) f->clear();
        chosen_.reset();
        suggestions_.clear();
        found_.clear();
        searched_ = false;
    }

    Field find_ = field(), who_ = field(), phone_ = field(), supplierNo_ = field(), discount_ = field(), paid_ = field(), note_ = field();
    std::vector<UiLine> lines_;
    std::vector<BuyItem> found_;
    std::vector<Supplier> suggestions_;
    std::optional<Supplier> chosen_;
    QString currency_ = QStringLiteral("IQD");
    QString account_ = QStringLiteral("cash");
    // A starting value, used until the first successful search brings the rate of the service.
    double rate_ = 1320;
    QString clientKey_ = newUuid();
    bool saving_ = false;
    bool searched_ = false;
    // Empty while the form is open; after a successful send it holds the answer, whose number the
    // confirmation shows.
    std::optional<BuyDone> saved_;
    std::optional<rt::Timer> timer_;
};

}  // namespace buy_screen_impl

std::unique_ptr<tk::StateBase> BuyScreen::createState() const { return std::make_unique<buy_screen_impl::BuyState>(); }

}  // namespace mer
