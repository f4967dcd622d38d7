/*
 * Draws the cart from the shop repository and decides whether the user may go on to the checkout.
 * The page keeps no state of its own: build reads the items and the goods total, and lineCard
 * turns an item into a card whose buttons change the cart through the HomeFacade. While it adds
 * the cards, build also notes whether a quantity is out of range. That result, together with the
 * total and the smallest order, decides if the checkout button gets a handler. The handler runs
 * checkOut, which asks for an account before it opens the checkout page.
 */
#include "lib/ui/store/cart_screen.h"

#include "lib/controller/facades/home_facade.h"
#include "lib/core/store/shop_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/store/shop_parts.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace cart_page_detail {


// The account step comes first, and a false answer ends the task with the user still on the cart.
// The ref is tested after that wait, not before it, because the page may have gone away in the
// meantime and pushRoute needs a live context. The task then lasts until the one from pushRoute is
// finished.
rt::Task<void> checkOut(tk::ContextRef ref) {
    if (!co_await needAccount(ref) || !ref) co_return;
    auto go = pushRoute(ref, CheckoutPage{});
    co_await std::move(go);
}

// Draws one cart line, which holds either a listed product or a part request. Most choices below
// turn on item.product: the name, photo, icon, key and control. When it is null, the name is taken
// from item.request.
tk::WidgetPtr lineCard(tk::BuildContext& ctx, const Shop& shop, const CartItem& item) {
    const AppLocalizations& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const QString lang = L10nX::lang(ctx);
    // A line is blocked when its quantity is above its maximum or below 1. With a maximum of 3,
    // quantities 1 to 3 are fine, while 4 and 0 are blocked. CartScreen::build repeats this test
    // to hold back the checkout, so the two must change together, or a card could warn while the
    // button still works.
    const bool blocked = item.qty > item.max || item.qty < 1;
    const qint64 unit = item.unitPrice();
    // The r keeps a request apart from a product that has the same number: id 12 gives line-12 for
    // a product and line-r12 for a request. The warning, the total, the stepper and the remove
    // button build their own keys from this one.
    const QString key = item.product ? QStringLiteral("line-") + QString::number(item.product->id)
                                     : QStringLiteral("line-r") + QString::number(item.request ? item.request->id : 0);
    // Only the first photo is used. A request, or a product without photos, leaves the url without
    // a value, and an icon is passed along in either case.
    std::optional<QString> photo;
    if (item.product && !item.product->photos.isEmpty()) photo = item.product->photos.first();
    std::vector<tk::WidgetPtr> info{tk::Text(item.product ? item.product->names.of(lang) : item.request->what,
                                             {.style = text.titleMedium, .maxLines = 2, .overflow = tk::TextOverflow::ellipsis}),
                                    tk::Text(fmtMoney(double(unit), QStringLiteral("IQD")), {.style = text.bodyMedium})};
    if (blocked) {
        tk::TextStyle warn = text.bodySmall;
        warn.color = tk::Color(kShopWarn);
        // The wording depends on the maximum, not on the quantity: above 0 the text names how many
        // can be had, otherwise it says the part is out.
        info.push_back(tk::Text(item.max > 0 ? l.stOnly(ltrIsolate(QString::number(item.max))) : l.stOut(), {.style = warn, .key = key + QStringLiteral("-warn")}));
    }
    // The handlers below run after build has returned, so they hold this ref instead of the build
    // context itself. They dereference it only inside the work given to runWhileMounted.
    const tk::ContextRef ref = ctx.ref();
    tk::WidgetPtr control;
    if (item.product) {
        // The id is copied out so that the handler does not depend on the item, which belongs to a
        // list that is gone once build ends.
        const qint64 id = item.product->id;
        control = QtyStepper(ctx, {.qty = item.qty,
                                   .max = item.max,
                                   .onChanged = [ref, id](qint64 q) {
                                       runWhileMounted(ref, [&] { return AppScope::read<HomeFacade>(*ref).setCartQty(id, q); });
                                   },
                                   .keyPrefix = key});
    } else {
        // A request has no stepper here: its quantity is shown as plain text and the line can only
        // be removed. The remove handler captures the whole item by value, because removeCartLine
        // takes the item and the reference passed to this function would no longer be valid at the
        // time of the tap.
        control = tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                           .spacing = 8,
                           .children = {tk::OutlinedButton({.onPressed = [ref, item] {
                                                                runWhileMounted(ref, [&] { return AppScope::read<HomeFacade>(*ref).removeCartLine(item); });
                                                            },
                                                            .child = tk::Icon(merIcon(glyph::delete_), {.size = 18}),
                                                            .key = key + QStringLiteral("-remove")}),
                                        tk::Text(QStringLiteral("× ") + fmtNumberIn(QStringLiteral("en"), qint64(item.qty)), {.style = text.titleMedium})}});
    }
    // The line total is unit price times quantity, so 3 pieces at 2500 show 7500. It is drawn for
    // a blocked line as well, using the quantity as it stands in the cart.
    return SectionCard(
        {.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                              .mainAxisSize = tk::MainAxisSize::min,
                              .spacing = 10,
                              .children = {tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                    .spacing = 12,
                                                    .children = {tk::SizedBox({.width = 64,
                                                                               .height = 64,
                                                                               .child = std::make_shared<ShopPhoto>(
                                                                                   ShopPhotoArgs{.url = photo,
                                                                                                 .icon = merIcon(item.product ? shopIcon(shop.categoryIcon(item.product->categoryId)) : glyph::build),
                                                                                                 .shape = tk::ShapeBorder::rounded(14)})}),
                                                                 tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                          .mainAxisSize = tk::MainAxisSize::min,
                                                                                          .spacing = 2,
                                                                                          .children = std::move(info)}))}}),
                                           tk::Row({.children = {control, tk::Spacer(),
                                                                 tk::Text(fmtMoney(double(unit * item.qty), QStringLiteral("IQD")),
                                                                          {.style = text.titleMedium, .key = key + QStringLiteral("-total")})}})}}),
         .key = key});
}

}  // namespace cart_page_detail


// Everything shown is worked out anew on each build from the repository, so the cards, the total
// and the state of the button come from the same reading of the cart.
tk::WidgetPtr CartScreen::build(tk::BuildContext& ctx) const {
    HomeFacade& app = AppScope::of<HomeFacade>(ctx);
    const ShopRepo& repo = app.shop();
    const Shop& shop = repo.shop();
    const AppLocalizations& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);
    const std::vector<CartItem> items = repo.items();
    const auto appBar = tk::AppBar({.title = tk::Text(l.stCart())});
    // An empty cart returns early with a message and a button that goes back. The code after this
    // point can count on at least one item. The button tests its ref first, as the tap comes later
    // than the build.
    if (items.empty())
        return tk::Scaffold({.appBar = appBar,
                             .body = tk::Center(tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                                            .spacing = 16,
                                                            .children = {RingIcon({.icon = merIcon(glyph::shopping_cart), .size = 88}),
                                                                         tk::Text(l.stCartEmpty(), {.style = text.titleMedium, .key = QStringLiteral("cart-empty")}),
                                                                         tk::TextButton({.onPressed = [ref = ctx.ref()] { if (ref) tk::Navigator::maybePop(*ref); },
                                                                                         .child = tk::Text(l.stBrowse()),
                                                                                         .key = QStringLiteral("cart-browse")})}}))});

    const qint64 goods = repo.goods();
    bool blocked = false;
    std::vector<tk::WidgetPtr> list;
    // One blocked line is enough to block the whole cart. The loop does not stop at it, since the
    // remaining cards still have to be built.
    for (const CartItem& item : items) {
        if (item.qty > item.max || item.qty < 1) blocked = true;
        list.push_back(cart_page_detail::lineCard(ctx, shop, item));
    }
    // The hint needs a threshold above 0, which also keeps the division for the bar valid, and a
    // total strictly between 0 and that threshold. With a threshold of 50000 and goods of 20000,
    // the text says 30000 is left and the bar stands at 0.4. At exactly 50000 the hint is gone.
    if (shop.freeOver > 0 && goods > 0 && goods < shop.freeOver)
        list.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(4, 8),
                                    .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                         .mainAxisSize = tk::MainAxisSize::min,
                                                         .spacing = 8,
                                                         .children = {tk::Text(l.stFreeLeft(fmtMoney(double(shop.freeOver - goods), QStringLiteral("IQD"))),
                                                                               {.key = QStringLiteral("cart-free-left")}),
                                                                      tk::ShapedBox({.shape = tk::ShapeBorder::rounded(tk::Radii::all(8)),
                                                                                     .clip = true,
                                                                                     .child = tk::SizedBox({.height = 8,
                                                                                                            .child = tk::LinearProgressIndicator({.value = double(goods) / double(shop.freeOver),
                                                                                                                                                  .color = look.accent(),
                                                                                                                                                  .trackColor = look.tile(),
                                                                                                                                                  .strokeWidth = 8,
                                                                                                                                                  .key = QStringLiteral("cart-free-bar")})})})}})}));

    std::vector<tk::WidgetPtr> bottom{tk::Row({.children = {tk::Expanded(tk::Text(l.stGoods(), {.style = text.titleMedium})),
                                                            tk::Text(fmtMoney(double(goods), QStringLiteral("IQD")), {.style = text.titleMedium, .key = QStringLiteral("cart-goods")})}})};
    // For whole amounts this is the same as goods being below the minimum. With a minimum of
    // 10000, goods of 9999 leave a difference of 1 and show the warning, while 10000 leaves 0 and
    // does not. The text names the minimum itself, not the missing amount.
    if (shop.minOrder - goods >= 1) {
        tk::TextStyle warn = text.bodySmall;
        warn.color = tk::Color(kShopWarn);
        bottom.push_back(tk::Text(l.stMin(fmtMoney(double(shop.minOrder), QStringLiteral("IQD"))), {.style = warn, .key = QStringLiteral("cart-min")}));
    }
    // Three conditions must hold: the minimum is reached, no line is blocked and the total is not
    // 0. The last one matters when the minimum is 0, because a total of 0 would then pass the
    // first test.
    const bool can = goods >= shop.minOrder && !blocked && goods != 0;
    const tk::ContextRef ref = ctx.ref();
    // The callback is left empty unless all conditions hold, so the button is still drawn but has
    // nothing to run.
    tk::VoidCallback press;
    if (can) press = [ref] { runWhileMounted(ref, [&] { return cart_page_detail::checkOut(ref); }); };
    bottom.push_back(tk::FilledButton({.onPressed = std::move(press), .child = tk::Text(l.stCheckout()), .key = QStringLiteral("cart-checkout")}));

    return tk::Scaffold(
        {.appBar = appBar,
         .body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                             .children = {tk::Expanded(tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 12},
                                                                     .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                              .mainAxisSize = tk::MainAxisSize::min,
                                                                                              .spacing = 4,
                                                                                              .children = std::move(list)})}})),
                                          tk::Divider({.height = 1}),
                                          tk::Padding({.padding = tk::EdgeInsets::all(16),
                                                       .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 8,
                                                                            .children = std::move(bottom)}),
                                                       .key = QStringLiteral("cart-bottom")})}})});
}

}  // namespace mer
