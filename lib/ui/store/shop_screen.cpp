/*
 * Draws the store front: a search field, chips, a picked row, a grid of product cards and, when
 * the shop takes requests, a card for asking after a part. Each build turns the search text, the
 * chips and the current car into one filter, takes the matching and the picked products from it,
 * and gives the list plain indices from which it makes rows as they come into view. The app bar
 * and the header are kept between builds, so a change to anything they show, other than through
 * the search, must set `stale_` along with the rebuild. The catalogue is refreshed after the first
 * frame and again when the user pulls the list down.
 */
#include "lib/ui/store/shop_screen.h"

#include "lib/controller/facades/home_facade.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/store/shop_filter.h"
#include "lib/core/store/shop_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/store/shop_parts.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/layout.h"
#include "toolkit/controls/navigation.h"
#include "toolkit/controls/tiles.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <cmath>
#include <utility>

namespace mer {
namespace shop_front_detail {

// The width is an upper limit that decides the number of columns; height plus gap is the fixed
// extent of a grid row.
constexpr double kCardMaxWidth = 240, kCardHeight = 244, kGap = 10;

// The part request page, once the user has an account, with the search as its first text.
rt::Task<void> openAsk(tk::ContextRef ref, QString query) {
    // The order matters: the account step may take long, so `ref` is tested after it, to stop if
    // the screen has gone meanwhile. `query` is taken by value because it has to outlast that
    // wait.
    if (!co_await needAccount(ref) || !ref) co_return;
    auto go = pushRoute(ref, AskPartPage{.query = query});
    co_await std::move(go);
}

class ShopState : public tk::State<ShopScreen> {
public:
    void initState() override {
        // Put off until after the first frame, so the screen first shows what the repository
        // already holds and the refresh then updates it.
        addPostFrameCallback([this] {
            HomeFacade& app = AppScope::read<HomeFacade>(context());
            run(app.refreshShop());
            // Orders belong to an account, so they are not asked for without a user or for a
            // guest.
            if (app.user() && !app.user()->isGuest) run(app.refreshMyOrders());
        });
    }

    void didChangeDependencies() override {
        // Something the screen depends on has changed, and it is not known what, so both kept
        // parts are built again.
        stale_ = true;
        usageOpen(usage_, &AppScope::read<HomeFacade>(context()).usage(), QStringLiteral("owner.store"));
    }
    void didUpdateWidget(const ShopScreen&) override { stale_ = true; }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        HomeFacade& app = AppScope::of<HomeFacade>(ctx);
        const ShopRepo& repo = app.shop();
        const Shop& shop = repo.shop();
        const AppLocalizations& l = L10nX::l(ctx);
        const tk::ContextRef ref = ctx.ref();

        // The app bar and the header follow the store, the car, the chips, the
        // language and the look; a key typed in the search changes none of
        // them, so they are kept as they are while only the search changes.
        const bool stale = std::exchange(stale_, false);
        // The flag was read and cleared in one step and kept in `stale`, because two places in
        // this build need it: the app bar here and the header further down.
        if (stale || !appBar_) appBar_ = appBar(ctx, repo);
        if (!shop.open)
            return tk::Scaffold({.appBar = appBar_,
                                 .body = tk::Center(tk::Padding({.padding = tk::EdgeInsets::all(24),
                                                                 .child = tk::Text(l.stClosed(), {.textAlign = tk::TextAlign::center,
                                                                                                  .key = QStringLiteral("shop-closed")})}))});

        const std::optional<StoreCar> car = shopCar(app, ctx);
        // Digits typed in another script are turned into Latin ones before the text is split into
        // words, so a part number matches however it was entered. The car is left empty here and
        // set below only when there is one.
        ShopFilter filter{.category = category_, .mine = mine_, .car = {}, .words = shopSearchWords(toLatinDigits(search_->text()))};
        if (car) filter.car = car->fit();
        // Must be set before header() runs, which reads it to decide on the nothing-found text.
        matching_ = shopMatching(shop, filter);
        std::vector<const ShopProduct*> picked = shopPicked(shop, filter);
        // A single pick makes no row, and a long list is cut: 1 becomes none, 2 to 8 stay, 11
        // becomes 8. Trimming comes before the comparison below, so a change beyond the eighth
        // pick does not rebuild the header.
        if (picked.size() < 2) picked.clear();
        if (picked.size() > 8) picked.resize(8);

        // Typing rebuilds the header only when it alters something the header shows: the picked
        // row, or whether nothing matches at all.
        if (stale || !top_ || picked != topPicked_ || matching_.empty() != topNone_) {
            top_ = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                               .mainAxisSize = tk::MainAxisSize::min,
                               .spacing = 10,
                               .children = header(ctx, shop, car, picked)});
            // Moved only after header() has used `picked`; the remembered values describe exactly
            // the header now kept.
            topPicked_ = std::move(picked);
            topNone_ = matching_.empty();
        }
        // Rows are made later than this build, when the products may have moved in memory, so the
        // list gets positions and not pointers. A product's position is its distance from the
        // start of the product list, which holds because the matches point into that same list.
        std::vector<int> shown;
        shown.reserve(matching_.size());
        for (const ShopProduct* p : matching_) shown.push_back(int(p - shop.products.data()));
        const bool ask = shop.requests;
        tk::WidgetPtr body = tk::LayoutBuilder([top = top_, shown = std::move(shown), ask](tk::BuildContext&, const tk::BoxConstraints& box) -> tk::WidgetPtr {
            // 32 is the list's left and right padding of 16 each. The lower limit of 1 keeps the
            // column sum positive in a box with no room.
            const double width = std::max(1.0, box.maxWidth - 32);
            // Rounding up keeps a card from growing wider than 240. A box of 400 leaves 368, and
            // 378 / 250 = 1.5 gives 2 columns of 179 each; a width of exactly 240 gives 1 column.
            const int columns = std::max(1, int(std::ceil((width + kGap) / (kCardMaxWidth + kGap))));
            // Rounded up, so a partly filled last row counts: 5 products in 2 columns make 3 rows,
            // and none make 0.
            const int rows = int((shown.size() + size_t(columns) - 1) / size_t(columns));
            // The header is always there, even when nothing matches, as it holds the search field.
            // With 3 rows and the ask card there are 5 items: 0 the header, 1 to 3 the rows, 4 the
            // ask card.
            const int count = 1 + rows + (ask ? 1 : 0);
            return tk::ListView::builder(
                {.itemCount = count,
                 .itemBuilder = [top, shown, columns, rows](tk::BuildContext& b, int index) -> tk::WidgetPtr {
                     if (index == 0) return top;
                     // An index past the rows exists only when the ask card was counted in, so
                     // `ask` need not be tested again.
                     if (index > rows) return askCard(b);
                     // Read the catalogue as it is now: a refresh may have replaced it since the list was made.
                     const Shop& now = AppScope::of<HomeFacade>(b).shop().shop();
                     std::vector<tk::WidgetPtr> cells;
                     for (int col = 0; col < columns; ++col) {
                         const size_t i = size_t(index - 1) * size_t(columns) + size_t(col);
                         // The first test ends the last row and also guards the read of `shown[i]`
                         // in the second; the second covers a catalogue that has become shorter
                         // since the indices were taken.
                         const bool has = i < shown.size() && size_t(shown[i]) < now.products.size();
                         // Empty places are filled with an expanding blank, so a lone card in the
                         // last row keeps the width of one column.
                         cells.push_back(tk::Expanded(has ? ProductCard(b, now, now.products[size_t(shown[i])], QStringLiteral("g")) : tk::SizedBox({})));
                     }
                     // The gap lies above each row and is part of its extent: 10 + 244 = 254, the
                     // same sum as `itemExtent`. Change one and the other must follow.
                     return tk::Padding({.padding = tk::EdgeInsets{.top = kGap},
                                         .child = tk::SizedBox({.height = kCardHeight,
                                                                .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = kGap, .children = std::move(cells)})})});
                 },
                 .itemExtent = kCardHeight + kGap,
                 .measureRows = true,
                 .padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 24},
                 // Only the lines of cards in view: a key press makes no card
                 // below them, and a scroll makes each line as it comes in.
                 .cacheExtent = 0,
                 // The grid keeps its width as a search narrows it to fewer
                 // products than fill the view: the cards do not jump.
                 .keepBarRoom = true,
                 .itemKey = [rows](int index) {
                     // The header and the ask card have keys free of any index, so they keep their
                     // identity when a search changes the number of rows between them.
                     return tk::Key(index == 0 ? QStringLiteral("shop-top") : index <= rows ? QStringLiteral("shop-row-") + QString::number(index) : QStringLiteral("shop-ask-row"));
                 }});
        });
        return tk::Scaffold({.appBar = appBar_,
                             .body = tk::RefreshIndicator({.onRefresh = [ref]() -> rt::Task<void> {
                                                               // The screen may be gone by the time this runs, so
                                                               // the reference is tested before it is used.
                                                               if (!ref) co_return;
                                                               auto refresh = AppScope::read<HomeFacade>(*ref).refreshShop();
                                                               // Awaited, not merely started, so that the indicator
                                                               // stays until the refresh has ended.
                                                               co_await std::move(refresh);
                                                           },
                                                           .child = std::move(body)})});
    }

private:
    // The result is kept by build(), so the badge and the cart count here are only as fresh as the
    // last time `stale_` was set.
    static tk::WidgetPtr appBar(tk::BuildContext& ctx, const ShopRepo& repo) {
        const AppLocalizations& l = L10nX::l(ctx);
        const tk::ContextRef ref = ctx.ref();
        // The badge adds up what waits for the user on the orders page: 2 open orders and 1 asked
        // part that can be bought show 3.
        qint64 badge = qint64(repo.openOrders().size());
        for (const PartRequest& r : repo.asked())
            if (r.buyable()) ++badge;
        return tk::AppBar(
            {.title = tk::Text(l.stTitle()),
             .actions = {tk::IconButton({.icon = tk::Badge({.label = QString::number(badge), .isLabelVisible = badge > 0, .child = tk::Icon(merIcon(glyph::receipt))}),
                                         .onPressed = [ref] { runWhileMounted(ref, [&] { return pushRoute(ref, OrdersPage{}); }); },
                                         .tooltip = l.stOrders(),
                                         .key = QStringLiteral("shop-orders")}),
                         CartButton(ctx, [ref] { runWhileMounted(ref, [&] { return pushRoute(ref, CartPage{}); }); })}});
    }

    // Lists the parts of the header from top to bottom, leaving out those with nothing to show.
    // The chips and texts are fixed at the time of this call, which is why build() decides when it
    // has to run again.
    std::vector<tk::WidgetPtr> header(tk::BuildContext& ctx, const Shop& shop, const std::optional<StoreCar>& car,
                                      const std::vector<const ShopProduct*>& picked) {
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const QString lang = L10nX::lang(ctx);
        std::vector<tk::WidgetPtr> out;
        if (!shop.notice.isEmpty())
            out.push_back(TintCard({.child = tk::Row({.spacing = 10,
                                                      .children = {tk::Icon(merIcon(glyph::info), {.size = 20}),
                                                                   tk::Expanded(tk::Text(shop.notice.of(lang)))}}),
                                    .key = QStringLiteral("shop-notice")}));
        // The text lives in the shared controller, so it survives a rebuild of the header. The
        // empty setState only asks for a build, which reads the controller; `stale_` is left alone
        // on purpose, so that a key press can reuse the kept header.
        out.push_back(tk::SearchField({.controller = search_,
                                       .hint = l.stSearch(),
                                       .onChanged = [this](const QString&) { setState([] {}); },
                                       .key = QStringLiteral("shop-search")}));
        std::vector<tk::WidgetPtr> chips;
        // The chip filters by the car's make, so it is offered only when the make is known; having
        // a car is not enough.
        if (car && car->makeId)
            chips.push_back(tk::FilterChip({.label = l.stMyCar(),
                                            .avatar = tk::Icon(merIcon(glyph::directions_car), {.size = 18}),
                                            .selected = mine_,
                                            .onSelected = [this](bool on) {
                                                setState([&] {
                                                    mine_ = on;
                                                    // Needed in each chip's callback: the selection is
                                                    // drawn in the kept header, and without the flag the
                                                    // grid would change while the chips still showed the
                                                    // old choice.
                                                    stale_ = true;
                                                });
                                            },
                                            .key = QStringLiteral("shop-mine")}));
        chips.push_back(tk::ChoiceChip({.label = l.stAll(),
                                        .selected = !category_,
                                        .onSelected = [this](bool) {
                                            setState([&] {
                                                category_.reset();
                                                stale_ = true;
                                            });
                                        },
                                        .key = QStringLiteral("cat-all")}));
        for (const ShopCategory& c : shop.categories) {
            // Copied, because the callback runs long after the loop and must not hold on to the
            // category record.
            const qint64 id = c.id;
            chips.push_back(tk::ChoiceChip({.label = c.names.of(lang),
                                            .avatar = tk::Icon(shopIconData(c.icon), {.size = 18}),
                                            .selected = category_ == id,
                                            .onSelected = [this, id](bool) {
                                                setState([&] {
                                                    // Tapping the selected category again clears it, the
                                                    // same as the chip for all: with 5 selected, a tap
                                                    // on 5 selects none and a tap on 7 selects 7.
                                                    if (category_ == id) category_.reset();
                                                    else category_ = id;
                                                    stale_ = true;
                                                });
                                            },
                                            .key = QStringLiteral("cat-") + QString::number(id)}));
        }
        out.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
        // A limit of 0 or less means there is no such offer, and the line is left out.
        if (shop.freeOver > 0)
            out.push_back(tk::Row({.spacing = 8,
                                   .children = {tk::Icon(merIcon(glyph::local_shipping), {.size = 18}),
                                                tk::Expanded(tk::Text(l.stFreeOver(fmtMoney(double(shop.freeOver), QStringLiteral("IQD"))),
                                                                      {.style = text.bodySmall}))}}));
        if (!picked.empty()) {
            out.push_back(tk::Text(l.stFeatured(), {.style = text.titleMedium}));
            std::vector<tk::WidgetPtr> cards;
            // `picked` arrives already trimmed by build(), so it is either empty or holds 2 to 8
            // products. These cards have a fixed size, unlike the grid's, which share the width of
            // their row.
            for (const ShopProduct* p : picked)
                cards.push_back(tk::SizedBox({.width = 172, .height = 232, .child = ProductCard(ctx, shop, *p, QStringLiteral("f"))}));
            out.push_back(tk::Wrap({.spacing = 10, .runSpacing = 10, .children = std::move(cards), .key = QStringLiteral("shop-picked")}));
        }
        // An empty shop and a search without a match get different texts, told apart by whether
        // the shop has any products at all.
        if (matching_.empty())
            out.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 24),
                                       .child = tk::Text(shop.products.empty() ? l.stSoon() : l.stNothing(),
                                                         {.textAlign = tk::TextAlign::center, .key = QStringLiteral("shop-none")})}));
        return out;
    }

    // Static, because the list calls it while making rows, without capturing the state; the tap
    // looks the state up for itself.
    static tk::WidgetPtr askCard(tk::BuildContext& ctx) {
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const tk::ContextRef ref = ctx.ref();
        return tk::Padding(
            {.padding = tk::EdgeInsets{.top = 14},
             .child = TintCard({.child = tk::Row({.spacing = 12,
                                                  .children = {RingIcon({.icon = merIcon(glyph::help_outline), .size = 40}),
                                                               tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                        .mainAxisSize = tk::MainAxisSize::min,
                                                                                        .spacing = 2,
                                                                                        .children = {tk::Text(l.stAsk(), {.style = text.titleMedium}),
                                                                                                     tk::Text(l.stAskSub(), {.style = text.bodySmall})}})),
                                                               tk::Icon(merIcon(glyph::chevron_right), {.size = 20})}}),
                                .onTap = [ref] {
                                    if (!ref) return;
                                    // The search text is read at the moment of the tap, so it is
                                    // the latest one typed. If no state is found above the card,
                                    // the request page opens with an empty text.
                                    const ShopState* self = (*ref).findAncestorState<ShopState>();
                                    const QString query = self ? self->search_->text().trimmed() : QString();
                                    runWhileMounted(ref, [&] { return openAsk(ref, query); });
                                },
                                .key = QStringLiteral("shop-ask")})});
    }

    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
    // Empty means all categories.
    std::optional<qint64> category_;
    bool mine_ = false;
    // Pointers into the shop's product list, good only while that list stays in place; each build
    // with an open shop fills them anew.
    std::vector<const ShopProduct*> matching_;
    // The app bar and the header as last built, and what of the search the
    // header showed (the picked row, the nothing-found text); `stale_` when
    // anything else they show may have changed since.
    bool stale_ = true;
    // Null until first built, which build() tests besides `stale_`. The header stays null as long
    // as the store is closed from the start.
    tk::WidgetPtr appBar_, top_;
    // Kept for comparison by address only and never followed, so they do no harm once the products
    // they pointed to have been replaced.
    std::vector<const ShopProduct*> topPicked_;
    bool topNone_ = false;
    UsageSlot usage_;
};

}  // namespace shop_front_detail

std::unique_ptr<tk::StateBase> ShopScreen::createState() const { return std::make_unique<shop_front_detail::ShopState>(); }

}  // namespace mer
