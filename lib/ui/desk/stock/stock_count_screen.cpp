/*
 * Lists stock items page by page with a number field beside each, and sends the filled fields in
 * one call. load() replaces the list and more() appends to it; both then make sure each listed
 * item has a field in counts_. The fields live outside the rows, so typed text survives when a row
 * is rebuilt. save() walks order_ rather than the visible list, sends what is filled in, clears
 * the fields and loads the list again.
 */
#include "lib/ui/desk/stock/stock_count_screen.h"

#include "lib/core/base/typed_number.h"
#include "lib/core/desk/stock_calls.h"
#include "lib/core/desk/stock_numbers.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/desk/money/desk_money_calls.h"
#include "lib/ui/desk/stock/stock_item.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "toolkit/controls.h"
#include "toolkit/focus.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <map>
#include <vector>

namespace mer {
namespace stock_count_impl {

using Field = std::shared_ptr<tk::TextEditingController>;

// items_ holds the rows gathered over the pages, and page_ the last page received, which tells the
// page number and whether more follow. counts_ and order_ must grow together: countOf() is the one
// place that adds to either.
class StockCountState : public Loads<StockCountScreen> {
public:
    rt::Task<void> load(RunContext run) override {
        const Stock stock = stockOf(context());
        ItemsPage page = co_await stock.countList(run, search_->text());
        setState([&] {
            // The rows are copied out first, since the next line moves the page away. fieldsFor()
            // comes last because it reads items_.
            items_ = page.data;
            page_ = std::move(page);
            fieldsFor(items_.begin());
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // While a run is busy the save button gets an empty callback, so a second tap cannot start
        // the same save again.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.dsStocktake())}),
                             .body = page_ ? lazyBody(rows(), true, 0, true) : body({}, false),
                             .floatingActionButton = tk::FilledButton({.onPressed = busy ? tk::VoidCallback{} : [this] { run(save()); },
                                                                       .icon = tk::Icon(merIcon(glyph::save)),
                                                                       .child = tk::Text(l.save()),
                                                                       .key = "ds-take-save"})});
    }

private:
    // Returns the same controller for an id each time, making it on first use. Only that first
    // call adds the id to order_, so an item met again on a later page or load keeps its text and
    // is not sent twice.
    Field countOf(qint64 id) {
        auto it = counts_.find(id);
        if (it == counts_.end()) {
            it = counts_.emplace(id, std::make_shared<tk::TextEditingController>()).first;
            order_.push_back(id);
        }
        return it->second;
    }

    // The count fields of the items from `first` on, in the order of the
    // list: the rows are made as they come into view, the fields are kept.
    void fieldsFor(std::vector<ShopItem>::const_iterator first) {
        for (auto it = first; it != items_.cend(); ++it) countOf(it->id);
    }

    // Counts the fields holding more than blanks, whether or not their item is still in the list.
    // The search uses it to see if work is under way.
    int written() const {
        int n = 0;
        for (const auto& [id, f] : counts_)
            if (!f->text().trimmed().isEmpty()) ++n;
        return n;
    }

    PageRows rows() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        PageRows list;
        list.add(tk::Text(l.dsStocktakeHint(), {.style = theme.textTheme.bodySmall}));
        list.add(tk::TextField({.controller = search_,
                                      .decoration = {.hintText = l.dsFindItem(), .prefixIcon = tk::Icon(merIcon(glyph::search))},
                                      .textInputAction = tk::TextInputAction::search,
                                      .onSubmitted =
                                          [this](const QString&) {
                                              // A new search replaces the list, so it starts only
                                              // while no count is written. Otherwise a typed
                                              // number could leave the screen and still be sent,
                                              // because save() goes by order_.
                                              if (written() == 0) start(loadWork());
                                          },
                                      .key = "ds-take-q"}));
        if (items_.empty()) list.add(EmptyNote(merIcon(glyph::inventory_2), l.dsNoItems(), "ds-take-none"));
        list.each(int(items_.size()), [this](tk::BuildContext& c, int i) { return itemRow(c, items_[std::size_t(i)]); });
        // The button follows the last page's own flag and asks for the page after it, so after
        // page 1 it fetches page 2.
        if (page_->more)
            list.add(tk::Center(tk::TextButton({.onPressed = busy ? tk::VoidCallback{} : [this] { start([this](RunContext r) { return more(r); }, true); },
                                                .child = tk::Text(l.dsMore()),
                                                .key = "ds-take-more"})));
        // Empty space at the end lets the last row be scrolled clear of the floating save button.
        list.add(tk::SizedBox({.height = 70}));
        return list;
    }

    tk::WidgetPtr itemRow(tk::BuildContext& ctx, const ShopItem& item) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        QStringList sub;
        if (item.brand) sub << autoIsolate(*item.brand);
        if (item.place) sub << l.dsPlace() + l.labelColon() + autoIsolate(*item.place);
        // The quantity on record stands beside the field, so the person counting can compare the
        // two.
        sub << l.dsWritten(ltrIsolate(fmtNumberIn(lang, item.qty)));
        const QString id = QString::number(item.id);
        return SectionCard(
            {.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                               .spacing = 12,
                               .children = {tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                               .mainAxisSize = tk::MainAxisSize::min,
                                                                               .spacing = 2,
                                                                               .children = {tk::Text(autoIsolate(item.name), {.style = theme.textTheme.titleSmall}),
                                                                                            tk::Text(sub.join(QStringLiteral(" · ")),
                                                                                                     {.style = theme.textTheme.bodySmall})}})}),
                                            // The count's name stands above its field, on as many
                                            // lines as it needs, never cut inside a narrow box.
                                            tk::SizedBox({.width = 132,
                                                          .child = NumberField({.controller = countOf(item.id),
                                                                                .label = l.dsReally(),
                                                                                .money = true,
                                                                                .key = "ds-take-now-" + id})})}}),
             .padding = tk::EdgeInsets::all(12),
             .key = "ds-take-" + id});
    }

    rt::Task<void> more(RunContext run) {
        if (!page_) co_return;
        const Stock stock = stockOf(context());
        ItemsPage page = co_await stock.countList(run, search_->text(), page_->page + 1);
        setState([&] {
            // The old length is kept as an index because the insert may move the vector's storage.
            // With 50 rows held and 20 added, had is 50 and fields are made for rows 50 to 69.
            const std::size_t had = items_.size();
            items_.insert(items_.end(), page.data.begin(), page.data.end());
            fieldsFor(items_.begin() + std::ptrdiff_t(had));
            page_ = std::move(page);
        });
    }

    // Works in three steps: gather and check the filled fields, send them together, then clear and
    // reload. One unreadable number ends it before anything is sent, even if the counts before it
    // were good.
    rt::Task<void> save() {
        const auto& l = L10nX::l(context());
        std::vector<std::pair<qint64, QString>> taken;
        for (qint64 id : order_) {
            const QString text = counts_[id]->text();
            // A blank field means not counted and is skipped. A typed 0 is not blank, so it goes
            // on to be read like other input.
            if (text.trimmed().isEmpty()) continue;
            // A count goes as the one amount rule reads it; one that does
            // not read is said at its field and nothing is sent.
            const std::optional<QString> plain = typedAmountText(text);
            if (!plain) {
                showSnack(context(), l.validationNumber());
                co_return;
            }
            taken.emplace_back(id, *plain);
        }
        if (taken.empty()) {
            showSnack(context(), l.dsWriteQty());
            co_return;
        }
        // The keyboard closes: no field keeps the focus.
        dropKeyboardFocus(context());
        // counted and sent are filled by reference from the lambda. They live in this coroutine,
        // which waits for the work below, so they outlast it.
        qint64 counted = 0;
        RunContext sent;  // shares the run's markers
        auto done = tried([this, taken, &counted, &sent](RunContext r) {
            sent = r;
            return send(r, taken, &counted);
        }, true);
        const bool ok = co_await std::move(done);
        // On failure the typed counts stay in their fields, ready for another try.
        if (!ok) co_return;
        // The controllers are emptied, not removed, because the rows on screen still use them.
        // With no count written, searching works again.
        for (auto& [id, f] : counts_) f->clear();
        showSnack(context(), shopDoneText(L10nX::l(context()), sent, L10nX::l(context()).dsCountedN(counted)));
        // The list is fetched again so that the rows show the quantities as they stand after the
        // save.
        co_await tried(loadWork(), false);
    }

    // Takes the counts by value, since a coroutine may run on after its caller's expression has
    // ended. The target of out is written only once the desk has answered.
    rt::Task<void> send(RunContext run, std::vector<std::pair<qint64, QString>> counts, qint64* out) {
        const Stock stock = stockOf(context());
        *out = co_await stock.countSave(run, std::move(counts));
    }

    Field search_ = std::make_shared<tk::TextEditingController>();
    std::optional<ItemsPage> page_;
    std::vector<ShopItem> items_;
    std::map<qint64, Field> counts_;
    std::vector<qint64> order_;
};

}  // namespace stock_count_impl

std::unique_ptr<tk::StateBase> StockCountScreen::createState() const { return std::make_unique<stock_count_impl::StockCountState>(); }

}  // namespace mer
