/*
 * Shows one stock item with its prices, sales and stock movements, lets its count be corrected,
 * and offers a form to add or change an item. The item page keeps the item in i_, which load(),
 * edit() and sendCount() each replace with the desk's answer, and draws itself from that. The form
 * keeps its text in controllers found by key, turns them into one JSON body and sends it. When it
 * was opened by a caller waiting for an item, it closes with the saved one, which is how edit()
 * gets its new value.
 */
#include "lib/ui/desk/stock/stock_item.h"

#include "lib/core/base/typed_number.h"

#include "lib/core/desk/stock_calls.h"
#include "lib/core/desk/stock_numbers.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/money/desk_money_calls.h"
#include "lib/ui/desk/stock/stock_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/controls.h"
#include "toolkit/focus.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <array>
#include <map>
#include <vector>

namespace mer {

// Turns the desk's reason code for a stock movement into words. A code not listed here gets the
// text for a count, so a new code needs its own line or it will read as a stock count.
QString moveReason(const AppLocalizations& l, const QString& reason) {
    if (reason == u"sale") return l.dsWhySale();
    if (reason == u"job") return l.dsWhyJob();
    if (reason == u"purchase") return l.dsWhyPurchase();
    if (reason == u"return") return l.dsWhyReturn();
    if (reason == u"back") return l.dsWhyBack();
    if (reason == u"open") return l.dsWhyOpen();
    if (reason == u"undo") return l.dsWhyUndo();
    return l.dsWhyCount();
}

namespace stock_item_impl {

using Field = std::shared_ptr<tk::TextEditingController>;

// These are the Unicode marks that open and close a left-to-right isolate. They are used as a pair
// around numbers and document references, so that a sign or a dash keeps its place inside
// right-to-left text. An opening mark without its closing one would affect the text after it.
const QString kLri = QStringLiteral("\u2066");
const QString kPdi = QStringLiteral("\u2069");

// ---- the item page ------------------------------------------------------------

class StockItemState : public Loads<StockItemScreen> {
public:
    void initState() override {
        // The item handed over by the caller is put in place before the base class starts up, so
        // the page can draw its name and main card without waiting for load(). Without one, i_ is
        // empty and the body has no content yet.
        i_ = widget().args.item;
        Loads<StockItemScreen>::initState();
    }

    rt::Task<void> load(RunContext run) override {
        const Stock stock = stockOf(context());
        ShopItem item = co_await stock.item(run, widget().args.id);
        setState([&] {
            i_ = std::move(item);
            // Marks that i_ is now the desk's full answer and not the caller's copy. rows() holds
            // back the correction card and the movements until then, and nothing sets it back to
            // false.
            loaded_ = true;
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        std::vector<tk::WidgetPtr> actions;
        if (i_)
            actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::edit)),
                                              .onPressed = busy ? tk::VoidCallback{} : [this] { run(edit()); },
                                              .tooltip = l.dsEdit(),
                                              .key = "ds-item-edit"}));
        // The title may be asked for before there is an item, so it falls back to an empty string.
        // The rows are passed as a function together with whether an item exists, since rows()
        // reads i_ without checking it.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(i_ ? autoIsolate(i_->name) : QString()), .actions = std::move(actions)}),
                             .body = body([this] { return rows(); }, i_.has_value())});
    }

private:
    std::vector<tk::WidgetPtr> rows() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const ShopItem& i = *i_;
        std::vector<tk::WidgetPtr> list{SectionCard({.child = mainCard(), .key = "ds-item-main"})};
        // Labor has no stock to correct and no movements to show, so it ends with the main card. A
        // part ends here too until load() has finished, because the item passed in by the caller
        // may be older or less complete.
        if (!i.part() || !loaded_) return list;

        list.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                         .mainAxisSize = tk::MainAxisSize::min,
                                                         .spacing = 10,
                                                         .children = {CardTitle({.icon = merIcon(glyph::tune), .title = l.dsCorrect()}),
                                                                      NumberField({.controller = now_, .label = l.dsReally(), .money = true, .key = "ds-count-now"}),
                                                                      tk::TextField({.controller = why_,
                                                                                     .decoration = {.labelText = l.dsWhy()},
                                                                                     .inputFormatters = {tk::formatters::lengthLimit(200)},
                                                                                     .key = "ds-count-why"}),
                                                                      tk::Align({.alignment = tk::Alignment::centerEnd(),
                                                                                 .child = tk::FilledButton({.onPressed = busy ? tk::VoidCallback{} : [this] { run(correct()); },
                                                                                                            .child = tk::Text(l.save()),
                                                                                                            .key = "ds-count-save"})})}}),
                                    .key = "ds-item-count"}));

        if (!i.moves.empty()) {
            list.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 4, .top = 12, .bottom = 2},
                                        .child = tk::Text(l.dsMoves(), {.style = theme.textTheme.titleMedium})}));
            // The keys carry the position in the list and not an id of the movement, so the same
            // movement can have another key after the list changes.
            for (std::size_t n = 0; n < i.moves.size(); ++n) list.push_back(moveCard(i.moves[n], int(n)));
        }
        return list;
    }

    tk::WidgetPtr mainCard() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        const ShopItem& i = *i_;
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const std::optional<QString> cur = i.currency;
        std::vector<tk::WidgetPtr> col;
        if (i.part()) {
            tk::TextStyle big = theme.textTheme.headlineSmall;
            // The stock figure takes the error colour when the item counts as wanting. For labor
            // no figure is shown at all, just its kind.
            if (i.wanting()) big = big.merge({.color = theme.colorScheme.error});
            col.push_back(tk::Text(l.dsInStock(ltrIsolate(fmtNumberIn(lang, i.qty))), {.style = big, .key = "ds-item-qty"}));
        } else {
            col.push_back(tk::Text(l.dsKindLabor(), {.style = theme.textTheme.titleMedium, .key = "ds-item-kind"}));
        }
        if (!i.active) col.push_back(tk::Text(l.dsPutAway(), {.style = small, .key = "ds-item-away"}));

        // Adds a line to col each time it is called, so the order of the calls below is the order
        // on the card. It captures by reference and must not be kept beyond this method.
        auto row = [&](const QString& label, const QString& value, const char* key) {
            col.push_back(LabeledValue({.label = label, .value = tk::Text(value, {.key = key})}));
        };
        row(l.dsRetail(), fmtMoney(i.price, cur), "ds-item-price");
        // Values that may be missing get a line only when they are there, so an item without a
        // wholesale price shows no empty label. The retail price is not optional and is always
        // shown.
        if (i.wholesale) row(l.dsWholesale(), fmtMoney(*i.wholesale, cur), "ds-item-wholesale");
        if (i.cost) row(l.dsCost(), fmtMoney(*i.cost, cur), "ds-item-cost");
        if (i.part()) row(l.dsMin(), ltrIsolate(fmtNumberIn(lang, i.minQty)), "ds-item-min");
        if (i.barcode) row(l.dsBarcode(), ltrIsolate(*i.barcode), "ds-item-barcode");
        if (i.sku) row(l.dsSku(), ltrIsolate(*i.sku), "ds-item-sku");
        if (i.brand) row(l.dsBrand(), *i.brand, "ds-item-brand");
        if (i.fits) row(l.dsFits(), *i.fits, "ds-item-fits");
        if (i.place) row(l.dsPlace(), autoIsolate(*i.place), "ds-item-place");

        if (i.sold) {
            col.push_back(tk::Text(l.dsSold(ltrIsolate(fmtNumberIn(lang, i.sold->q30)), ltrIsolate(fmtNumberIn(lang, i.sold->q90))),
                                   {.style = small, .key = "ds-item-sold"}));
            // There are three cases once sales figures exist. A suggested minimum is shown if
            // there is one. Without it, sales in q90 bring the note that they are few. With q90 at
            // 0, neither line appears: q90 of 2 and no minimum gives the note, q90 of 0 gives just
            // the sales line above.
            if (i.sold->min)
                col.push_back(tk::Text(l.dsSuggestMin(*i.sold->min), {.style = small, .key = "ds-suggest"}));
            else if (i.sold->q90 > 0)
                col.push_back(tk::Text(l.dsFewSales(), {.style = small, .key = "ds-few-sales"}));
        }
        // Labels are offered for parts and not for labor. The button does not wait for load(), as
        // labels() needs nothing but the id from the widget's arguments.
        if (i.part())
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::OutlinedButton({.onPressed = [this] { run(labels()); },
                                                                  .icon = tk::Icon(merIcon(glyph::label)),
                                                                  .child = tk::Text(l.dsLabels()),
                                                                  .key = "ds-item-labels"})}));
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                           .mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 6,
                           .children = std::move(col)});
    }

    tk::WidgetPtr moveCard(const ItemMove& m, int n) {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        const tk::TextStyle small = theme.textTheme.bodySmall;
        QString first = moveReason(l, m.reason);
        // The document reference is isolated because it may mix letters, digits and dashes, which
        // could otherwise change order in right-to-left text.
        if (m.doc) first += QStringLiteral(" · ") + kLri + *m.doc + kPdi;
        QString second = fmtWhenIn(lang, m.at);
        if (m.note && !m.note->isEmpty()) second += QStringLiteral(" · ") + *m.note;
        // The plus is added here for amounts above zero, so 5 is shown as +5. An amount of 0 gets
        // no sign from this line and no error colour below; an amount under zero gets the colour.
        const QString moved = kLri + (m.qty > 0 ? QStringLiteral("+") : QString()) + fmtNumberIn(lang, m.qty) + kPdi;
        tk::TextStyle movedStyle = theme.textTheme.titleSmall;
        if (m.qty < 0) movedStyle = movedStyle.merge({.color = theme.colorScheme.error});
        const QString key = QString::number(n);
        return SectionCard(
            {.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                               .spacing = 12,
                               .children = {tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                               .mainAxisSize = tk::MainAxisSize::min,
                                                                               .spacing = 2,
                                                                               .children = {tk::Text(first, {.key = "ds-move-what-" + key}),
                                                                                            tk::Text(second, {.style = small, .key = "ds-move-when-" + key})}})}),
                                            tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::end,
                                                        .mainAxisSize = tk::MainAxisSize::min,
                                                        .spacing = 2,
                                                        .children = {tk::Text(moved, {.style = movedStyle, .key = "ds-move-qty-" + key}),
                                                                     tk::Text(kLri + fmtNumberIn(lang, m.after) + kPdi,
                                                                              {.style = small, .key = "ds-move-after-" + key})}})}}),
             .padding = tk::EdgeInsets::all(12),
             .key = "ds-move-" + key});
    }

    rt::Task<void> edit() {
        auto shown = pushRoute(context().ref(), StockItemFormPage{.item = i_});
        std::optional<ShopItem> saved = co_await std::move(shown);
        // An empty result means the form was closed without a saved item, so the page keeps what
        // it shows. Otherwise the desk's answer takes the place of i_ without another load.
        if (!saved) co_return;
        setState([&] { i_ = std::move(saved); });
    }

    rt::Task<void> labels() {
        // The number passed is 10, and an empty answer ends the method before any labels are made.
        const std::optional<int> copies = co_await askCopies(context(), 10);
        if (!copies) co_return;
        auto shared = shareLabels(context().ref(), {widget().args.id}, *copies);
        co_await std::move(shared);
    }

    // Corrects the stock to the number really found, with an optional reason. The input is checked
    // first, then the count is sent through sendCount(), and the fields are cleared only after it
    // succeeds.
    rt::Task<void> correct() {
        const auto& l = L10nX::l(context());
        // The count goes as the one amount rule reads it: the service checks it.
        const QString now = typedAmountText(now_->text()).value_or(QString());
        // Empty input and input that cannot be read as an amount both end up as an empty string,
        // so one test and one message cover the two.
        if (now.isEmpty()) {
            showSnack(context(), l.dsWriteQty());
            co_return;
        }
        dropKeyboardFocus(context());
        const QString note = why_->text().trimmed();
        // The lambda passes its run out through this variable, because the closing message is
        // built from it. The variable belongs to this coroutine, which waits for the work to
        // finish, so the reference stays valid.
        RunContext sent;  // shares the run's markers
        auto done = tried([this, now, note, &sent](RunContext r) {
            sent = r;
            return sendCount(r, now, note);
        }, true);
        const bool ok = co_await std::move(done);
        // After a failure both the number and the reason are left in their fields, so they need
        // not be typed again.
        if (!ok) co_return;
        now_->clear();
        why_->clear();
        showSnack(context(), shopDoneText(L10nX::l(context()), sent, L10nX::l(context()).dsCounted()));
    }

    // The desk answers a count with the whole item, so replacing i_ updates the quantity, and the
    // movements it carries, in one step. The strings are taken by value because they must last
    // across the wait.
    rt::Task<void> sendCount(RunContext run, QString now, QString note) {
        const Stock stock = stockOf(context());
        ShopItem item = co_await stock.count(run, widget().args.id, now, note);
        setState([&] { i_ = std::move(item); });
    }

    std::optional<ShopItem> i_;
    bool loaded_ = false;
    Field now_ = std::make_shared<tk::TextEditingController>();
    Field why_ = std::make_shared<tk::TextEditingController>();
};

// ---- the item form ------------------------------------------------------------

constexpr std::array<const char*, 11> kFields{"name", "barcode", "brand", "sku", "fits", "place", "cost", "price", "wholesale", "qty", "min_qty"};

// One form for both a new item and an existing one: widget().args.item decides which. The typed
// values live in f_, while kind, currency and the in-use switch are members of their own, because
// they are choices and not text. build() shows fields by kind and permission, but the controllers
// exist for all keys at all times.
class StockItemFormState : public tk::State<StockItemForm> {
public:
    void initState() override {
        tk::State<StockItemForm>::initState();
        // The controllers must exist before fill() runs, since it looks them up with at(), which
        // throws for an unknown key. A new field therefore needs its key in kFields first.
        for (const char* k : kFields) f_.emplace(QString::fromLatin1(k), std::make_shared<tk::TextEditingController>());
        const auto& item = widget().args.item;
        if (item) {
            kind_ = item->kind;
            currency_ = item->currency;
            active_ = item->active;
        }
        fill(item);
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& item = widget().args.item;
        // Follows the choice made in the form and not the stored item, so switching the kind shows
        // or hides the stock fields at once. Text in a hidden field is kept and comes back when
        // the kind is switched back.
        const bool part = kind_ == u"part";
        std::vector<tk::WidgetPtr> list;
        list.push_back(tk::SegmentedButton<QString>({.segments = {{.value = QStringLiteral("part"), .label = l.dsKindPart(), .icon = tk::Icon(merIcon(glyph::settings))},
                                                                  {.value = QStringLiteral("labor"), .label = l.dsKindLabor(), .icon = tk::Icon(merIcon(glyph::build))}},
                                                     .selected = {kind_},
                                                     .onSelectionChanged =
                                                         [this](const std::set<QString>& s) {
                                                             // The selection arrives as a set. An empty one is
                                                             // ignored, because reading its first element would
                                                             // be undefined and the form needs a kind.
                                                             if (!s.empty()) setState([&] { kind_ = *s.begin(); });
                                                         },
                                                     .keyPrefix = "ds-f-kind",
                                                     .key = "ds-f-kind"}));
        list.push_back(field("name", l.dsItemName(), 160, Kind::plain));
        list.push_back(field("barcode", l.dsBarcode(), 60, Kind::ltr, l.dsBarcodeHint()));
        list.push_back(field("brand", l.dsBrand(), 60, Kind::plain));
        list.push_back(field("sku", l.dsSku(), 60, Kind::ltr));
        list.push_back(field("fits", l.dsFits(), 200, Kind::plain));
        list.push_back(field("place", l.dsPlace(), 40, Kind::plain));
        list.push_back(tk::Text(l.dsCurrency(), {.style = theme.textTheme.labelLarge}));
        list.push_back(tk::SegmentedButton<QString>({.segments = {{.value = QStringLiteral("IQD"), .label = l.dsIqd()},
                                                                  {.value = QStringLiteral("USD"), .label = l.dsUsd()}},
                                                     .selected = {currency_},
                                                     .onSelectionChanged =
                                                         [this](const std::set<QString>& s) {
                                                             if (!s.empty()) setState([&] { currency_ = *s.begin(); });
                                                         },
                                                     .keyPrefix = "ds-f-currency",
                                                     .key = "ds-f-currency"}));
        // The cost field is left out for a user who may not see costs. save() asks for the same
        // permission again before it puts a cost into the request.
        if (placeMay(ctx, QStringLiteral("cost"), true)) list.push_back(field("cost", l.dsCost(), 0, Kind::number));
        list.push_back(field("price", l.dsRetail(), 0, Kind::number));
        list.push_back(field("wholesale", l.dsWholesale(), 0, Kind::number));
        if (part) {
            // The starting quantity is asked for only with a new item. For an existing one the
            // stock is changed by a count on the item page, which also takes a reason.
            if (!item) list.push_back(field("qty", l.dsQtyNow(), 0, Kind::number));
            list.push_back(field("min_qty", l.dsMin(), 0, Kind::number, l.dsMinHint()));
            if (item && item->sold && item->sold->min) {
                const qint64 min = *item->sold->min;
                // A tap only writes the suggestion into the field; it reaches the desk with the
                // next save and can still be changed. The number is captured by value, so the
                // button does not depend on the item it came from.
                list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                          .child = tk::TextButton({.onPressed = [this, min] { f_.at(QStringLiteral("min_qty"))->setText(QString::number(min)); },
                                                                   .child = tk::Text(l.dsUseSuggest(min)),
                                                                   .key = "ds-f-suggest"})}));
            }
        }
        if (item)
            list.push_back(tk::SwitchListTile({.value = active_,
                                               .onChanged = [this](bool on) { setState([&] { active_ = on; }); },
                                               .title = tk::Text(l.dsInUse()),
                                               .key = "ds-f-active"}));
        // While a save is running both save buttons get an empty callback, so one form cannot send
        // the same new item twice.
        list.push_back(tk::FilledButton({.onPressed = saving_ ? tk::VoidCallback{} : [this] { run(save(false)); },
                                         .child = tk::Text(l.save()),
                                         .key = "ds-f-save"}));
        if (!item)
            list.push_back(tk::OutlinedButton({.onPressed = saving_ ? tk::VoidCallback{} : [this] { run(save(true)); },
                                               .child = tk::Text(l.dsSaveAnother()),
                                               .key = "ds-f-another"}));
        list.push_back(tk::SizedBox({.height = 24}));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(item ? autoIsolate(item->name) : l.dsNewItem())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = spaced(std::move(list))})});
    }

private:
    enum class Kind { plain, ltr, number };

    // Puts a gap between neighbours and none before the first or after the last, so 3 widgets
    // become 5 entries.
    static std::vector<tk::WidgetPtr> spaced(std::vector<tk::WidgetPtr> list) {
        std::vector<tk::WidgetPtr> out;
        for (auto& w : list) {
            if (!out.empty()) out.push_back(tk::SizedBox({.height = 12}));
            out.push_back(std::move(w));
        }
        return out;
    }

    // Builds the input for one key. The key names the controller in f_ and also ends the widget's
    // own key. A limit of 0 means none for text, while a number field then takes 13 characters.
    tk::WidgetPtr field(const char* key, const QString& label, int limit, Kind kind, const QString& hint = {}) {
        if (kind == Kind::number)
            return NumberField({.controller = f_.at(QString::fromLatin1(key)),
                                .label = label,
                                .money = true,
                                .maxLength = limit > 0 ? limit : 13,
                                .helperText = hint,
                                .key = QStringLiteral("ds-f-") + QString::fromLatin1(key)});
        tk::TextFieldArgs a{.controller = f_.at(QString::fromLatin1(key)),
                            .decoration = {.labelText = label, .helperText = hint},
                            .key = QStringLiteral("ds-f-") + QString::fromLatin1(key)};
        // Numbers have already returned above, so this concerns the codes, such as the barcode,
        // which read left to right in any language.
        if (kind != Kind::plain) a.textDirection = tk::TextDirection::ltr;
        if (limit > 0) a.inputFormatters.push_back(tk::formatters::lengthLimit(limit));
        return tk::TextField(std::move(a));
    }

    // Clears all fields before filling, so nothing typed earlier is left behind. Called without an
    // item it just empties the form, which save() uses to get ready for the next one. Kind and
    // currency are not touched here.
    void fill(const std::optional<ShopItem>& item) {
        for (auto& [k, c] : f_) c->clear();
        if (!item) return;
        auto put = [this](const char* key, const QString& text) { f_.at(QString::fromLatin1(key))->setText(text); };
        put("name", item->name);
        put("barcode", item->barcode.value_or(QString()));
        put("brand", item->brand.value_or(QString()));
        put("sku", item->sku.value_or(QString()));
        put("fits", item->fits.value_or(QString()));
        put("place", item->place.value_or(QString()));
        put("price", plainNumber(item->price));
        // Wholesale and cost stay blank when the item has none, so a missing value is not mistaken
        // for a price of 0.
        if (item->wholesale) put("wholesale", plainNumber(*item->wholesale));
        if (item->cost) put("cost", plainNumber(*item->cost));
        // The quantity is not filled in, as its field is not shown for an existing item.
        put("min_qty", plainNumber(item->minQty));
    }

    // Gives the trimmed text of a field, or nothing when it is blank, so callers can tell missing
    // from filled. A number that cannot be read comes back as typed; save() stops on
    // numberUnread() before such text could be sent.
    std::optional<QString> v(const char* key) const {
        const QString text = f_.at(QString::fromLatin1(key))->text().trimmed();
        if (text.isEmpty()) return std::nullopt;
        // A number goes in the plain form the one amount rule reads.
        if (isNumberKey(key)) return typedAmountText(text).value_or(text);
        return text;
    }
    static bool isNumberKey(const char* key) {
        for (const char* k : kNumberKeys)
            if (qstrcmp(k, key) == 0) return true;
        return false;
    }
    // A number field that holds what is no number.
    bool numberUnread() const {
        for (const char* k : kNumberKeys)
            if (const auto it = f_.find(QString::fromLatin1(k)); it != f_.end())
                if (!it->second->text().trimmed().isEmpty() && !typedAmountText(it->second->text())) return true;
        return false;
    }
    // These keys must also be in kFields and match the fields built as Kind::number. A number key
    // missing here would be sent as typed, without the check or the plain form.
    static constexpr const char* kNumberKeys[] = {"cost", "price", "wholesale", "qty", "min_qty"};

    // Builds the request from the fields. Amounts go as text and not as JSON numbers, which keeps
    // them exactly as written. With price, wholesale and minimum all blank, the body carries price
    // "0", wholesale null and min_qty "0".
    rt::Json bodyOf(bool cost) const {
        const bool editing = widget().args.item.has_value();
        auto textOrNull = [](const std::optional<QString>& t) { return t ? rt::fromQString(*t) : rt::Json(); };
        rt::Json body = rt::Json::object();
        body["kind"] = rt::fromQString(kind_);
        // Reads the name without a check, so the caller must make sure it is not blank; save()
        // does so first.
        body["name"] = rt::fromQString(*v("name"));
        body["currency"] = rt::fromQString(currency_);
        for (const char* k : {"barcode", "brand", "sku", "fits", "place"}) body[k] = textOrNull(v(k));
        body["price"] = rt::fromQString(v("price").value_or(QStringLiteral("0")));
        body["wholesale"] = textOrNull(v("wholesale"));
        // Cost is left out altogether when the user lacks the permission or the field is blank, so
        // its absence is not the same as the null sent for a blank wholesale price.
        if (cost && v("cost")) body["cost"] = rt::fromQString(*v("cost"));
        body["min_qty"] = rt::fromQString(v("min_qty").value_or(QStringLiteral("0")));
        // A starting quantity goes along only for a new part. One typed before the kind was
        // switched to labor is not sent.
        if (!editing && kind_ == u"part" && v("qty")) body["qty"] = rt::fromQString(*v("qty"));
        if (editing) body["active"] = active_;
        return body;
    }

    // Checks the input, sends it, and then either empties the form for another item or closes it.
    // The checks come before saving_ is set, so a refused form stays usable at once.
    rt::Task<void> save(bool another) {
        const auto& l = L10nX::l(context());
        if (!v("name")) {
            showSnack(context(), l.dsNeedName());
            co_return;
        }
        if (numberUnread()) {
            showSnack(context(), l.validationNumber());
            co_return;
        }
        // The permission and the navigator are read before the request starts, so the context is
        // not asked for them after the wait.
        const bool cost = placeMay(context(), QStringLiteral("cost"), false);
        tk::NavigatorState* nav = tk::Navigator::maybeOf(context());
        setState([&] { saving_ = true; });
        std::exception_ptr failed;
        try {
            const Stock stock = stockOf(context());
            const auto& item = widget().args.item;
            // No id means a new item; with one, the desk is told which item to change.
            const std::optional<qint64> id = item ? std::optional<qint64>(item->id) : std::nullopt;
            const RunContext run = RunContext::forLoad();
            ShopItem saved = co_await stock.saveItem(run, id, bodyOf(cost));
            // The form stays open for the next item. Its text is cleared, but kind and currency
            // keep their last choice, which helps when several similar items are entered in a row.
            if (another) {
                showSnack(context(), shopDoneText(l, run, l.dsSaved(saved.name)));
                fill(std::nullopt);
            } else if (nav) {
                // The state is reset and the message shown before the pop, because the form may be
                // gone once its route has closed.
                setState([&] { saving_ = false; });
                if (run.kept()) showSnack(context(), l.deskQueuedDone());
                // A caller that waits for the item gets it; any other caller only sees the form close.
                if (nav->top() && nav->top()->resultType() == typeid(ShopItem))
                    nav->pop(std::move(saved));
                else
                    nav->pop();
                co_return;
            }
        } catch (...) {
            // The exception is carried out of the handler and dealt with after the try block.
            failed = std::current_exception();
        }
        if (failed) {
            // An exception that recorded() does not accept is passed on. The others are shown as
            // text, and the form stays open with what was typed.
            if (!LoadsCore::recorded(failed)) std::rethrow_exception(failed);
            showSnack(context(), shopErrorText(L10nX::l(context()), failed));
        }
        // Reached after saving for another item, after a reported failure, or when there was no
        // navigator to close the form with.
        setState([&] { saving_ = false; });
    }

    // Keyed by the names in kFields. Entries are added in initState() and not removed, so the
    // lookups with at() hold for those names.
    std::map<QString, Field> f_;
    QString kind_ = QStringLiteral("part");
    QString currency_ = QStringLiteral("IQD");
    bool active_ = true;
    bool saving_ = false;
};

}  // namespace stock_item_impl

std::unique_ptr<tk::StateBase> StockItemScreen::createState() const { return std::make_unique<stock_item_impl::StockItemState>(); }
std::unique_ptr<tk::StateBase> StockItemForm::createState() const { return std::make_unique<stock_item_impl::StockItemFormState>(); }

// Takes the focus from whichever field has it, and does nothing when none does. The cast relies on
// the context being an Element, so a different kind of BuildContext must not be passed. The stock
// count screen calls this too before it sends.
void dropKeyboardFocus(tk::BuildContext& context) {
    if (tk::FocusNode* focused = static_cast<tk::Element&>(context).binding().focusManager().primary()) focused->unfocus();
}

}  // namespace mer
