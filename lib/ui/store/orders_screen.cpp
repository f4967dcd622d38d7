/*
 * Draws two pages from the shop data held by the home facade: the list of orders with the owner's
 * part requests, and a single order with its progress, history, bill and destination. Both ask the
 * facade to refresh the orders after the first frame if a user who is not a guest is signed in,
 * and the order page also does so from a timer. Builds read only what the repo holds, so an order
 * that is not there yet shows as waiting. Taps start coroutines that add a priced request to the
 * cart, drop a request or cancel an order. The free coroutines hold a context reference and test
 * it again after waiting, because the page can close in the meantime.
 */
#include "lib/ui/store/orders_screen.h"

#include "lib/controller/facades/home_facade.h"
#include "lib/core/store/order_track.h"
#include "lib/core/store/shop_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/store/shop_parts.h"
#include "runtime/clock.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>

namespace mer {
namespace orders_page_detail {

// Amounts are whole numbers of dinars. The conversion to double is exact up to 2^53.
QString money(qint64 v) { return fmtMoney(double(v), QStringLiteral("IQD")); }

// A status that is not listed here reads as new, the same as "new" itself, so an unknown value
// still gets a label.
QString requestWord(const AppLocalizations& l, const QString& status) {
    if (status == u"priced") return l.stReqPriced();
    if (status == u"none") return l.stReqNone();
    if (status == u"ordered") return l.stReqOrdered();
    if (status == u"cancelled") return l.stReqCancelled();
    return l.stReqNew();
}

// Callers that place their own gaps pass a spacing of 0, otherwise the two distances would add up.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 4) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = spacing, .children = std::move(children)});
}

// Adds the request to the cart and then opens the cart page. The request is taken by value, so the
// coroutine keeps its own copy while it waits. If adding throws, the exception leaves through the
// task and the cart is not opened.
rt::Task<void> addToCart(tk::ContextRef ref, PartRequest request) {
    if (!ref) co_return;
    auto add = AppScope::read<HomeFacade>(*ref).addRequestToCart(request);
    co_await std::move(add);
    // The page may have closed while the request was being added. The part is then in the cart,
    // but nothing is pushed over whatever the user is looking at now.
    if (!ref) co_return;
    auto go = pushRoute(ref, CartPage{});
    co_await std::move(go);
}

// Cancels a part request and reports a failure in a snack bar. A success shows no message here.
rt::Task<void> drop(tk::ContextRef ref, PartRequest request) {
    if (!ref) co_return;
    std::exception_ptr failed;
    try {
        auto cancel = AppScope::read<HomeFacade>(*ref).cancelPartRequest(request);
        co_await std::move(cancel);
    } catch (...) {
        failed = std::current_exception();
    }
    // The stored exception is turned into text only while the page still exists, because both the
    // message and the snack bar need its context. If the page has gone, the failure is dropped
    // quietly.
    if (failed && ref) showSnack(*ref, shopError(*ref, failed));
}

class OrdersState : public tk::State<OrdersScreen> {
public:
    void initState() override {
        // Waiting for the first frame lets the page show the orders already held before the
        // refresh starts.
        addPostFrameCallback([this] {
            HomeFacade& app = AppScope::read<HomeFacade>(context());
            // The user is tested for presence before being dereferenced. Neither a guest nor a
            // signed-out visitor starts this first refresh.
            if (app.user() && !app.user()->isGuest) run(app.refreshMyOrders());
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        HomeFacade& app = AppScope::of<HomeFacade>(ctx);
        const ShopRepo& repo = app.shop();
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const QString lang = L10nX::lang(ctx);
        const tk::ContextRef ref = ctx.ref();
        std::vector<tk::WidgetPtr> list;
        // The empty text needs both lists to be empty: a user with requests but no orders sees
        // just the requests.
        if (repo.orders().empty() && repo.asked().empty())
            list.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 40),
                                        .child = tk::Text(l.stNoOrders(), {.textAlign = tk::TextAlign::center, .key = QStringLiteral("orders-none")})}));
        for (const ShopOrder& o : repo.orders()) {
            QStringList names;
            // Counts pieces, not lines: one line of 2 and another of 1 give 3 units, while two
            // names are listed.
            qint64 units = 0;
            for (const OrderLine& line : o.items) {
                names << line.names.of(lang);
                units += line.qty;
            }
            // The tap handler gets its own copy of the number, since the order it comes from lives
            // in the repo's list and a refresh can replace that list before the tap.
            const QString number = o.number;
            list.push_back(SectionCard(
                {.child = column({tk::Row({.spacing = 8,
                                           .children = {tk::Expanded(tk::Text(l.stOrder(ltrIsolate(o.number)), {.style = text.titleMedium})),
                                                        StatusChip(ctx, o.status, QStringLiteral("order-status-") + o.number)}}),
                                  tk::Text(names.join(listSeparator(L10nX::lang(ctx))), {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis}),
                                  tk::Row({.spacing = 8,
                                           .children = {tk::Expanded(tk::Text(fmtDateTime(ctx, o.placedAt) + QStringLiteral(" · ") + l.stItems(units),
                                                                              {.style = text.bodySmall})),
                                                        tk::Text(money(o.total), {.style = text.titleSmall})}})}),
                 .onTap = [ref, number] { runWhileMounted(ref, [&] { return pushRoute(ref, OrderPage{.number = number}); }); },
                 .key = QStringLiteral("order-") + o.number}));
        }
        // The heading appears only when there is a request to stand under it.
        if (!repo.asked().empty()) list.push_back(CardTitle({.icon = merIcon(glyph::build), .title = l.stAskedList()}));
        // Whether the shop is open is passed along because it decides if a priced request can be
        // added to the cart.
        for (const PartRequest& r : repo.asked()) list.push_back(requestCard(ctx, r, repo.shop().open));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.stOrders())}),
                             .body = tk::RefreshIndicator({.onRefresh = [ref]() -> rt::Task<void> {
                                                               if (!ref) co_return;
                                                               auto refresh = AppScope::read<HomeFacade>(*ref).refreshMyOrders();
                                                               // Awaiting the refresh keeps the pull indicator
                                                               // turning until the work has ended.
                                                               co_await std::move(refresh);
                                                           },
                                                           .child = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 24},
                                                                                  .alwaysScrollable = true,
                                                                                  .children = {column(std::move(list), 6)}})})});
    }

private:
    // Builds the card from the request's state: the part and its status, then the price and the
    // answer if there are any, then the small print, and buttons while the request can still be
    // acted on.
    tk::WidgetPtr requestCard(tk::BuildContext& ctx, const PartRequest& r, bool open) {
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const QString id = QString::number(r.id);
        // The quantity is written only from 2 up, so one piece shows just the name and two show
        // the name followed by "×2". The digits are English in every language.
        std::vector<tk::WidgetPtr> rows{tk::Row({.spacing = 8,
                                                 .children = {tk::Expanded(tk::Text(r.qty >= 2 ? r.what + QStringLiteral(" ×") + fmtNumberIn(QStringLiteral("en"), qint64(r.qty)) : r.what,
                                                                                    {.style = text.titleMedium})),
                                                              TagChip({.label = requestWord(l, r.status), .key = QStringLiteral("asked-status-") + id})}})};
        // Origin and delivery days qualify a price, so without a price neither is shown even if it
        // is set.
        if (r.price) {
            QStringList parts{l.stReqEach(money(*r.price))};
            if (r.origin) parts << shopOriginLabel(l, r.origin);
            if (r.days) parts << l.stReqDays(ltrIsolate(fmtNumberIn(QStringLiteral("en"), qint64(*r.days))));
            rows.push_back(tk::Text(parts.join(QStringLiteral(" · ")), {.key = QStringLiteral("asked-price-") + id}));
        }
        if (r.answer) rows.push_back(tk::Text(*r.answer));
        // The time of asking is added without a condition, so this line is never empty. The car
        // goes before it and the order number after it when they are known.
        QStringList small;
        if (r.vehicleName) small << *r.vehicleName;
        small << fmtDateTime(ctx, r.askedAt);
        if (r.orderNumber) small << ltrIsolate(*r.orderNumber);
        rows.push_back(tk::Text(small.join(QStringLiteral(" · ")), {.style = text.bodySmall}));
        // Only new and priced requests get buttons. One that was ordered, cancelled or answered
        // with none is there to read.
        if (r.status == u"new" || r.status == u"priced") {
            const tk::ContextRef ref = ctx.ref();
            std::vector<tk::WidgetPtr> actions;
            // Adding needs all three: the priced status, an actual price and an open shop. A
            // priced request in a closed shop therefore keeps only the drop button. The handler
            // captures a copy of the request, because the repo's list may change before the tap.
            if (r.status == u"priced" && r.price && open)
                actions.push_back(tk::FilledButton::tonal({.onPressed = [ref, r] { runWhileMounted(ref, [&] { return addToCart(ref, r); }); },
                                                           .icon = tk::Icon(merIcon(glyph::shopping_cart), {.size = 18}),
                                                           .child = tk::Text(l.stReqAdd()),
                                                           .key = QStringLiteral("asked-add-") + id}));
            actions.push_back(tk::TextButton({.onPressed = [ref, r] { runWhileMounted(ref, [&] { return drop(ref, r); }); },
                                              .child = tk::Text(l.stReqDrop()),
                                              .key = QStringLiteral("asked-drop-") + id}));
            // There is at least one button here, since dropping is offered for both statuses that
            // reach this block.
            rows.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(actions)}));
        }
        return SectionCard({.child = column(std::move(rows)), .key = QStringLiteral("asked-") + id});
    }
};

// ------------------------------------------------------------------ one order

class OrderState : public tk::State<OrderScreen> {
public:
    // The first refresh waits for the first frame, and a timer set to 45 seconds calls the same
    // function, so a status changed by the store can show up while the page is open.
    void initState() override {
        addPostFrameCallback([this] { now(); });
        HomeFacade& app = AppScope::read<HomeFacade>(context());
        // The timer runs on the app's clock, so it follows whatever time source the facade was
        // given.
        timer_ = rt::Timer(app.clock(), rt::seconds(45), [this] { now(); }, true);
    }
    // The timer's callback holds a plain pointer to this state, so it has to be cancelled before
    // the state is destroyed.
    void dispose() override { timer_.cancel(); }

    // Finds the order by its number, then builds the page from top to bottom: status panel,
    // events, bill, destination and buttons.
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        HomeFacade& app = AppScope::of<HomeFacade>(ctx);
        const ShopRepo& repo = app.shop();
        const Shop& shop = repo.shop();
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const MerLook look = MerLook::of(ctx);
        const QString lang = L10nX::lang(ctx);
        // The page carries only a number, so each build looks the order up again and picks up a
        // status that changed since the last one.
        const auto it = std::find_if(repo.orders().begin(), repo.orders().end(), [&](const ShopOrder& o) { return o.number == widget().number; });
        // The order may not be loaded yet, for example when the page opens before the list has
        // arrived. The waiting view has no pull to refresh, so it ends when a refresh brings the
        // order in and the page builds again.
        if (it == repo.orders().end())
            return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.stOrder(ltrIsolate(widget().number)))}),
                                 .body = tk::Center(tk::CircularProgressIndicator({.key = QStringLiteral("order-wait")}))});
        // Copied out of the repo, so what is built below, including the cancel handler, does not
        // depend on the list staying as it is.
        const ShopOrder o = *it;
        const tk::Color colour(o.status.color);

        // Places the order's current status among the shop's own list of statuses, which gives the
        // steps drawn below.
        const OrderTrack track = orderTrack(shop.statuses, o.status.id);

        const auto gap = [](double height) { return tk::SizedBox({.height = height}); };
        // Done and cancelled have icons of their own, and any other kind gets the parcel. The ring
        // takes the colour stored with the status, as do the steps reached below.
        std::vector<tk::WidgetPtr> panel{
            tk::Center(RingIcon({.icon = merIcon(o.status.kind == u"done" ? glyph::check_circle : o.status.kind == u"cancelled" ? glyph::cancel : glyph::inventory_2),
                                 .size = 72,
                                 .color = colour,
                                 .key = QStringLiteral("order-ring")})),
            gap(10),
            tk::Text(o.status.names.of(lang), {.style = text.headlineSmall, .textAlign = tk::TextAlign::center, .key = QStringLiteral("order-status")}),
            tk::Text(fmtDateTime(ctx, o.placedAt), {.style = text.bodySmall, .textAlign = tk::TextAlign::center})};
        // The current step is dereferenced only inside this test, so a status with no place in the
        // track draws no dots.
        if (track.shown()) {
            const int c = *track.current;
            std::vector<tk::WidgetPtr> dots;
            // Steps up to and including the current one take the status colour and later ones the
            // pale line colour. With four steps and the second current, dots 0 and 1 and the line
            // between them are coloured, and the remaining two lines and two dots are pale.
            for (int i = 0; i < int(track.steps.size()); ++i) {
                const tk::Color paint = i <= c ? colour : look.hair();
                // The connecting line goes before its dot and shares its colour. The first dot has
                // none, so n dots are joined by n - 1 lines, which stretch to share the free
                // width.
                if (i >= 1) dots.push_back(tk::Expanded(tk::Container({.color = paint, .height = 3})));
                // The current step is drawn larger, 18 against 12, so it can be told apart without
                // relying on colour.
                const double d = i == c ? 18 : 12;
                dots.push_back(tk::Container({.decoration = tk::BoxDecoration{.color = paint, .shape = tk::BoxShape::circle},
                                              .width = d,
                                              .height = d,
                                              .key = QStringLiteral("order-step-") + QString::number(i)}));
            }
            panel.push_back(gap(16));
            panel.push_back(tk::Row({.children = std::move(dots), .key = QStringLiteral("order-track")}));
            // At the last step there is no next status, and the line with the arrow is left out.
            if (const OrderStatus* next = track.next()) {
                panel.push_back(gap(8));
                panel.push_back(tk::Text(track.steps[size_t(c)].names.of(lang) + u' ' + orderStepArrow(textDirectionOf(lang)) + u' ' + next->names.of(lang),
                                         {.style = text.bodySmall, .textAlign = tk::TextAlign::center, .key = QStringLiteral("order-next")}));
            }
        }
        // The gaps between the blocks are the ones written here, nothing more.
        std::vector<tk::WidgetPtr> list{Panel({.child = column(std::move(panel), 0), .padding = tk::EdgeInsets::all(18), .key = QStringLiteral("order-panel")}),
                                        gap(12), CardTitle({.icon = merIcon(glyph::pin_drop), .title = l.stTrack()})};
        // Walks the events backwards so the last one stored comes first. With three events i runs
        // 2, 1, 0 while shown runs 0, 1, 2. The size is cast to int before the subtraction, so an
        // empty list starts at -1 and the loop is skipped; an unsigned size would wrap round to a
        // huge number.
        for (int i = int(o.events.size()) - 1, shown = 0; i >= 0; --i, ++shown) {
            const OrderEvent& e = o.events[size_t(i)];
            std::vector<tk::WidgetPtr> lines{tk::Text(e.names.of(lang), {.style = text.titleSmall})};
            if (e.note) lines.push_back(tk::Text(*e.note));
            lines.push_back(tk::Text(fmtDateTime(ctx, e.at), {.style = text.bodySmall}));
            // The top event keeps its full colour and the older ones fade to 0x73 of 0xFF, about
            // 45 percent, so the latest one stands out.
            const tk::Color dot = tk::Color(e.color).withAlpha(shown == 0 ? 0xFF : 0x73);
            list.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                    .spacing = 12,
                                    .children = {tk::Padding({.padding = tk::EdgeInsets{.top = 5},
                                                              .child = tk::Container({.decoration = tk::BoxDecoration{.color = dot, .shape = tk::BoxShape::circle},
                                                                                      .width = 12,
                                                                                      .height = 12})}),
                                                 tk::Expanded(column(std::move(lines), 2))},
                                    .key = QStringLiteral("order-event-") + QString::number(shown)}));
        }
        // The bill.
        const auto row = [&](tk::WidgetPtr start, const QString& end, const tk::TextStyle& style, const QString& key = {}) {
            // The label takes the free width and pushes the amount to the end. The key lands on
            // the amount text and not on the row, so looking it up gives the figure directly.
            return tk::Row({.spacing = 10, .children = {tk::Expanded(std::move(start)), tk::Text(end, {.style = style, .key = key})}});
        };
        std::vector<tk::WidgetPtr> bill;
        // The amount of a line is worked out here: 2 pieces at 15000 give 30000. A line that came
        // from a part request uses the repair glyph, and the others use the icon of their product.
        for (const OrderLine& line : o.items)
            bill.push_back(tk::Row({.spacing = 10,
                                    .children = {tk::SizedBox({.width = 46,
                                                               .height = 46,
                                                               .child = std::make_shared<ShopPhoto>(ShopPhotoArgs{.url = line.photo,
                                                                                                                  .icon = merIcon(line.requestId ? glyph::build : shopIcon(shop.productIcon(line.productId))),
                                                                                                                  .shape = tk::ShapeBorder::rounded(12)})}),
                                                 tk::Expanded(tk::Text(line.names.of(lang) + QStringLiteral("  ×") + fmtNumberIn(lang, qint64(line.qty)))),
                                                 tk::Text(money(line.qty * line.price))}}));
        bill.push_back(tk::Divider(tk::DividerArgs{}));
        // The sums below come from the order as stored and are not added up again from the lines,
        // so the bill shows the figures the order was recorded with.
        bill.push_back(row(tk::Text(l.stGoods()), money(o.itemsTotal), text.bodyMedium));
        // A delivery charge of exactly 0 is written as the word for free instead of a zero amount.
        bill.push_back(row(tk::Text(l.stDelivery()), o.delivery == 0 ? l.stFree() : money(o.delivery), text.bodyMedium, QStringLiteral("order-delivery")));
        // The discount is held as a positive number and the minus sign is added only to the text.
        // Without a discount the row is left out.
        if (o.discount > 0) bill.push_back(row(tk::Text(l.stDiscount()), QStringLiteral("− ") + money(o.discount), text.bodyMedium, QStringLiteral("order-discount")));
        tk::TextStyle strong = text.titleLarge;
        strong.fontWeight = 700;
        // The strong style goes on both the label and the figure. The discount is not subtracted
        // here, as the stored total is printed unchanged.
        bill.push_back(row(tk::Text(l.stTotal(), {.style = strong}), money(o.total), strong, QStringLiteral("order-total")));
        bill.push_back(tk::Row({.spacing = 8, .children = {tk::Icon(merIcon(glyph::attach_money), {.size = 18}), tk::Expanded(tk::Text(l.stCash(), {.style = text.bodySmall}))}}));
        list.push_back(gap(8));
        list.push_back(SectionCard({.child = column(std::move(bill), 6), .key = QStringLiteral("order-bill")}));
        // Where it goes.
        QStringList who;
        // Name and phone are each optional and joined only when present, so a missing one leaves
        // no stray separator. The phone number is isolated to keep its digits and sign in order.
        if (o.name) who << *o.name;
        if (o.phone) who << ltrIsolate(*o.phone);
        QStringList where;
        if (o.city) {
            // The order stores a city key, which is looked up among the shop's cities for a name
            // in the user's language. A key the shop does not list is shown as it stands, so the
            // address does not lose its city.
            QString cityName = *o.city;
            for (const ShopCity& city : shop.cities)
                if (city.key == *o.city) cityName = city.names.of(lang);
            where << cityName;
        }
        if (o.area) where << *o.area;
        if (o.address) where << *o.address;
        where.removeAll(QString());
        std::vector<tk::WidgetPtr> dest{tk::Text(l.stTo(), {.style = text.bodySmall}), tk::Text(who.join(QStringLiteral(" · ")), {.style = text.titleMedium}),
                                        tk::Text(where.join(listSeparator(lang)), {.key = QStringLiteral("order-address")})};
        if (o.vehicleName) dest.push_back(tk::Text(*o.vehicleName, {.style = text.bodySmall}));
        list.push_back(SectionCard({.child = column(std::move(dest)), .key = QStringLiteral("order-to")}));
        // Reaching the store, cancelling.
        const tk::ContextRef ref = ctx.ref();
        // Help, call and cancel have separate conditions, so the row can hold from none to three
        // buttons.
        std::vector<tk::WidgetPtr> buttons;
        if (shop.whatsapp) {
            // The chat link is built now with a text that names the order, and the handler keeps
            // its own copy, so the tap needs neither the shop nor the order.
            const QUrl chat = whatsappTextUri(*shop.whatsapp, l.stHelpText(o.number));
            buttons.push_back(tk::OutlinedButton({.onPressed = [ref, chat] { runWhileMounted(ref, [&] { return openLink(*ref, chat); }); },
                                                  .icon = tk::Icon(merIcon(glyph::chat), {.size = 18}),
                                                  .child = tk::Text(l.stHelp()),
                                                  .key = QStringLiteral("order-help")}));
        }
        if (shop.phone) {
            // Copied for the same reason as the chat link: the shop's data may have been replaced
            // by the time of the tap.
            const QString phone = *shop.phone;
            buttons.push_back(tk::OutlinedButton({.onPressed = [ref, phone] { runWhileMounted(ref, [&] { return openLink(*ref, phoneUri(phone)); }); },
                                                  .icon = tk::Icon(merIcon(glyph::phone), {.size = 18}),
                                                  .child = tk::Text(l.stCall()),
                                                  .key = QStringLiteral("order-call")}));
        }
        // The order's own flag decides whether it can be cancelled, and the status is not examined
        // here. The handler takes a copy of the order, so the one confirmed is the one that was on
        // screen.
        if (o.mayCancel)
            buttons.push_back(tk::TextButton({.onPressed = [this, o] { run(cancel(o)); },
                                              .icon = tk::Icon(merIcon(glyph::cancel), {.size = 18}),
                                              .child = tk::Text(l.stCancel()),
                                              .key = QStringLiteral("order-cancel")}));
        // With no button the gap is skipped too, so the page does not end in empty space.
        if (!buttons.empty()) {
            list.push_back(gap(6));
            list.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons), .key = QStringLiteral("order-buttons")}));
        }

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.stOrder(ltrIsolate(o.number)))}),
                             .body = tk::RefreshIndicator({.onRefresh = [ref]() -> rt::Task<void> {
                                                               if (!ref) co_return;
                                                               // Pulling reloads all of the user's orders, not just
                                                               // this one, and the next build finds this one again
                                                               // by its number.
                                                               auto refresh = AppScope::read<HomeFacade>(*ref).refreshMyOrders();
                                                               co_await std::move(refresh);
                                                           },
                                                           .child = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 24},
                                                                                  .alwaysScrollable = true,
                                                                                  .children = {column(std::move(list), 0)}})})});
    }

private:
    // Shared by the first frame and the timer. It checks that the state is still mounted before
    // using its context, then leaves the orders alone for guests and signed-out visitors.
    void now() {
        if (!mounted()) return;
        HomeFacade& app = AppScope::read<HomeFacade>(context());
        if (app.user() && !app.user()->isGuest) run(app.refreshMyOrders());
    }

    // Asks first, then cancels. The order is taken by value so that it outlives both the wait for
    // the answer and the wait for the call.
    rt::Task<void> cancel(ShopOrder order) {
        const AppLocalizations& l = L10nX::l(context());
        // Only a yes goes on; any other outcome of the dialog ends here with nothing sent.
        const bool yes = co_await confirmDialog(context(), l.stCancel(), l.stCancelAsk());
        if (!yes) co_return;
        std::exception_ptr failed;
        try {
            // A success changes nothing in this state. What the page shows afterwards comes from
            // the repo at the next build.
            co_await AppScope::read<HomeFacade>(context()).cancelOrder(order);
        } catch (...) {
            // Keeps the exception beyond the handler, so the message is made after the try block
            // has ended.
            failed = std::current_exception();
        }
        if (failed) showSnack(context(), shopError(context(), failed));
    }

    // Kept as a member so that it lives as long as the page and dispose can reach it.
    rt::Timer timer_;
};

}  // namespace orders_page_detail

// The arrow between two statuses has to point the way the line is read: left in a right-to-left
// language and right in the others. With it, "A → B" and its mirrored form both lead from the
// current status to the next.
QString orderStepArrow(tk::TextDirection direction) { return direction == tk::TextDirection::rtl ? QStringLiteral("←") : QStringLiteral("→"); }

std::unique_ptr<tk::StateBase> OrdersScreen::createState() const { return std::make_unique<orders_page_detail::OrdersState>(); }
std::unique_ptr<tk::StateBase> OrderScreen::createState() const { return std::make_unique<orders_page_detail::OrderState>(); }

}  // namespace mer
