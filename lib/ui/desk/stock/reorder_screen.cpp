/*
 * Loads the desk's reorder answer and draws one card per part, with buttons to copy or share the
 * list. load() fills list_, and the other methods read from it; until it holds a value the page
 * gets a body without rows and no buttons. The cards come from list_->data, while copy() and
 * share() pass on list_->text as it arrived, so changing how a card looks does not change the text
 * sent. A tap on a card goes through openItem() to the item page.
 */
#include "lib/ui/desk/stock/reorder_screen.h"

#include "lib/core/desk/stock_calls.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/money/desk_money_calls.h"
#include "lib/ui/desk/stock/stock_item.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/look.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <vector>

namespace mer {
namespace reorder_impl {

class ReorderState : public Loads<ReorderScreen> {
public:
    // The answer is awaited into a local and moved into list_ inside setState, so a call that
    // throws leaves the earlier list standing.
    rt::Task<void> load(RunContext run) override {
        const Stock stock = stockOf(context());
        Reorder list = co_await stock.reorder(run);
        setState([&] { list_ = std::move(list); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        std::vector<tk::WidgetPtr> actions;
        // An answer without rows gets no buttons. copy() and share() read list_ without a check of
        // their own and rely on this test.
        if (list_ && !list_->data.empty()) {
            actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::content_copy)),
                                              .onPressed = [this] { copy(); },
                                              .tooltip = l.dsCopyList(),
                                              .key = "ds-reorder-copy"}));
            actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::share)),
                                              .onPressed = [this] { run(share()); },
                                              .tooltip = l.dsShareList(),
                                              .key = "ds-reorder-share"}));
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.dsReorder()), .actions = std::move(actions)}),
                             .body = list_ ? lazyBody(rows(), true) : body({}, false)});
    }

private:
    PageRows rows() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const tk::TextStyle small = tk::Theme::of(ctx).textTheme.bodySmall;
        PageRows list;
        list.add(tk::Text(l.dsReorderSub(), {.style = small}));
        if (list_->data.empty()) list.add(EmptyState({.icon = merIcon(glyph::shopping_cart), .message = l.dsReorderNone(), .messageKey = "ds-reorder-none"}));
        // The callback looks the row up in list_ when it is called, so the count given here and
        // the data must belong to the same answer.
        list.each(int(list_->data.size()), [this](tk::BuildContext& c, int i) { return row(c, list_->data[std::size_t(i)]); });
        if (!list_->data.empty()) list.add(tk::Text(l.dsReorderNote(), {.style = small}));
        return list;
    }

    tk::WidgetPtr row(tk::BuildContext& ctx, const ReorderRow& r) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const tk::TextStyle bad = small.merge({.color = theme.colorScheme.error});
        const ShopItem& item = r.item;
        const QString id = QString::number(item.id);
        std::vector<tk::WidgetPtr> col{tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                                                .spacing = 8,
                                                .children = {tk::Expanded({.child = tk::Text(autoIsolate(item.name), {.style = theme.textTheme.titleSmall})}),
                                                             Pill({.text = l.dsOrderN(r.order), .strong = true, .key = "ds-reorder-order-" + id})}})};
        if (!item.sub().isEmpty()) col.push_back(tk::Text(autoIsolate(item.sub()), {.style = small}));
        // Zero or negative stock takes the error colour even when the item is not marked low.
        col.push_back(tk::Text(l.dsInStock(ltrIsolate(fmtNumberIn(lang, item.qty))),
                               {.style = item.qty <= 0 || item.low ? bad : theme.textTheme.bodyMedium, .key = "ds-reorder-qty-" + id}));
        col.push_back(tk::Text(l.dsSold(ltrIsolate(fmtNumberIn(lang, r.q30)), ltrIsolate(fmtNumberIn(lang, r.q90))), {.style = small}));
        // Without a days figure the card says there are few sales. With one, 6 days is shown in
        // the error colour and 7 is not.
        col.push_back(tk::Text(r.days ? l.dsLastsDays(*r.days) : l.dsFewSales(),
                               {.style = r.days && *r.days < 7 ? bad : small, .key = "ds-reorder-days-" + id}));
        QString mark = l.dsMin() + l.labelColon() + ltrIsolate(fmtNumberIn(lang, item.minQty));
        // The suggested minimum is added only when it differs from the one set: 4 set and 6
        // suggested shows both, 4 and 4 shows 4 once.
        if (r.min && double(*r.min) != item.minQty) mark += QStringLiteral(" · ") + l.dsSuggestMin(*r.min);
        col.push_back(tk::Text(mark, {.style = small, .key = "ds-reorder-min-" + id}));
        if (r.last)
            col.push_back(tk::Text(l.dsLastBought(r.last->supplier ? autoIsolate(*r.last->supplier) : QStringLiteral("—"),
                                                  fmtMoney(r.last->price, r.last->currency)),
                                   {.style = small}));
        // The tap handler keeps its own copy of the item, because r refers into list_, which a
        // later load replaces.
        const ShopItem shown = item;
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 3,
                                                 .children = std::move(col)}),
                            .onTap = [this, shown] { run(openItem(shown)); },
                            .key = "ds-reorder-" + id});
    }

    // The item page shows the item at once while the full item loads.
    rt::Task<void> openItem(ShopItem item) {
        // The id is taken before the item is moved into the page's arguments.
        const qint64 id = item.id;
        auto shown = pushRoute(context().ref(), StockItemPage{.id = id, .item = std::move(item)});
        co_await std::move(shown);
    }

    void copy() {
        const tk::PlatformServices services = tk::PlatformScope::of(context());
        services.clipboard->setText(list_->text);
        if (mounted()) showSnack(context(), L10nX::l(context()).dsCopied());
    }

    // The services are held in a local for the whole wait, so the share call does not depend on
    // the context once it has started.
    rt::Task<void> share() {
        const tk::PlatformServices services = tk::PlatformScope::of(context());
        co_await services.share->shareText(list_->text);
    }

    std::optional<Reorder> list_;
};

}  // namespace reorder_impl

std::unique_ptr<tk::StateBase> ReorderScreen::createState() const { return std::make_unique<reorder_impl::ReorderState>(); }

}  // namespace mer
