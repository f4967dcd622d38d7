/*
 * Builds the page of one product and turns presses on it into cart changes or a move to the cart
 * page. The build method looks the product up by the widget's id, gathers the page top to bottom
 * in one list of widgets, then picks one of three cart actions from the stock and the quantity
 * already in the cart. Presses go through the home facade, and the page keeps no cart count of its
 * own: it reads the quantity again at each build. The only state held here is the photo pager and
 * its current page.
 */
#include "lib/ui/store/product_screen.h"

#include "lib/controller/facades/home_facade.h"
#include "lib/core/store/shop_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/store/shop_parts.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace product_page_detail {

// Holds what must outlast a rebuild of the page, the pager and its index. Product, car and cart
// data are fetched afresh in build and never stored.
class ProductState : public tk::State<ProductScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        HomeFacade& app = AppScope::of<HomeFacade>(ctx);
        const ShopRepo& repo = app.shop();
        const Shop& shop = repo.shop();
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const MerLook look = MerLook::of(ctx);
        const QString lang = L10nX::lang(ctx);
        // Copied by value because the cart callbacks below capture it and run after build has
        // returned.
        const qint64 id = widget().productId;
        // The lookup may find nothing, for instance for an id the loaded shop doesn't hold. The
        // page then shows a plain message, and everything below can rely on a product being there.
        const std::optional<ShopProduct> found = shop.product(id);
        if (!found)
            return tk::Scaffold({.appBar = tk::AppBar({}), .body = tk::Center(tk::Text(l.stNothing(), {.key = QStringLiteral("product-none")}))});
        // Refers into the local optional, so it is valid only during this build. No callback may
        // capture it.
        const ShopProduct& p = *found;
        // Stays null when no category has the product's id. Both later uses, the photo icon and
        // the title, have a fallback for that.
        const ShopCategory* category = nullptr;
        for (const ShopCategory& c : shop.categories)
            if (p.categoryId == c.id) {
                category = &c;
                break;
            }
        const std::optional<StoreCar> car = shopCar(app, ctx);
        const qint64 inCart = repo.qtyOf(id);
        // Three outcomes: empty means no verdict and no line on the page, true or false gives the
        // matching line. It stays empty for a product made for any car, without a current car, or
        // when the car has no make to compare.
        std::optional<bool> fits;
        if (!p.forAnyCar() && car && car->makeId) fits = p.fits(car->makeId, car->year);
        // The callbacks keep this ref instead of ctx, which is only a reference parameter of this
        // call.
        const tk::ContextRef ref = ctx.ref();

        std::vector<tk::WidgetPtr> col;
        // The photos.
        tk::WidgetPtr photo;
        // A pager is worth building only from two photos up. One photo, or none, takes the single
        // picture below, where a missing url is passed as nullopt and the icon follows the
        // category.
        if (p.photos.size() >= 2) {
            std::vector<tk::WidgetPtr> pages;
            for (const QString& url : p.photos) pages.push_back(std::make_shared<ShopPhoto>(ShopPhotoArgs{.url = url, .icon = shopIconData(QStringLiteral("box"))}));
            photo = tk::PageView({.controller = pages_,
                                  .children = std::move(pages),
                                  .onPageChanged = [this](int page) { setState([&] { page_ = page; }); },
                                  .key = QStringLiteral("product-photos")});
        } else {
            photo = std::make_shared<ShopPhoto>(ShopPhotoArgs{.url = p.photos.isEmpty() ? std::nullopt : std::optional<QString>(p.photos.first()),
                                                              .icon = shopIconData(category ? category->icon : QStringLiteral("box")),
                                                              .key = QStringLiteral("product-photo")});
        }
        // The size depends on the width offered by the parent, so it is worked out at layout. The
        // lambda copies the photo pointer rather than moving it out, which lets it run again when
        // the constraints change.
        col.push_back(tk::LayoutBuilder([photo = std::move(photo)](tk::BuildContext&, const tk::BoxConstraints& box) -> tk::WidgetPtr {
            // Width is capped at 420 and height follows from it: a 420 wide box is 400 high, a 210
            // wide one 200.
            const double w = std::min(box.maxWidth, 420.0);
            return tk::Center(tk::SizedBox({.width = w,
                                            .height = w / 1.05,
                                            .child = tk::ShapedBox({.shape = tk::ShapeBorder::rounded(tk::Radii::all(26)), .clip = true, .child = photo})}));
        }));
        // Same condition as the pager, so dots appear exactly when there are pages to turn. With
        // three photos and page_ at 1 the dots are 7, 18 and 7 wide.
        if (p.photos.size() >= 2) {
            std::vector<tk::WidgetPtr> dots;
            for (int i = 0; i < int(p.photos.size()); ++i)
                dots.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(3, 0),
                                            .child = tk::Container({.decoration = tk::BoxDecoration{.color = i == page_ ? look.accent() : look.hair(),
                                                                                                    .borderRadius = tk::BorderRadius::circular(5)},
                                                                    .width = i == page_ ? 18.0 : 7.0,
                                                                    .height = 7,
                                                                    .key = QStringLiteral("product-dot-") + QString::number(i)})}));
            col.push_back(tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::center, .children = std::move(dots)}));
        }
        col.push_back(tk::Text(p.names.of(lang), {.style = text.headlineSmall, .key = QStringLiteral("product-name")}));
        col.push_back(PriceLine(ctx, p, true));
        // The facts.
        std::vector<tk::WidgetPtr> facts;
        // Each fact is optional and adds a chip only when present, so the chips keep this fixed
        // order with no gaps.
        if (p.brand) facts.push_back(TagChip({.label = *p.brand, .icon = merIcon(glyph::local_offer)}));
        if (p.origin) facts.push_back(TagChip({.label = shopOriginLabel(l, p.origin)}));
        if (p.warrantyDays) facts.push_back(TagChip({.label = l.stWarranty(ltrIsolate(fmtNumber(ctx, qint64(*p.warrantyDays))))}));
        if (p.left) facts.push_back(TagChip({.label = l.stLeft(ltrIsolate(fmtNumber(ctx, qint64(*p.left))))}));
        if (p.forAnyCar()) facts.push_back(TagChip({.label = l.stFitsAny(), .key = QStringLiteral("product-any")}));
        // One known end is enough for a chip. The range is isolated because in a right-to-left
        // line the two years around the dash would otherwise be shown in swapped order.
        if (p.yearFrom || p.yearTo)
            facts.push_back(TagChip({.label = l.stYears(ltrIsolate(productYears(p.yearFrom, p.yearTo))), .key = QStringLiteral("product-years")}));
        if (!facts.empty()) col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(facts)}));
        // Tests that a verdict exists, not that it is positive; the verdict itself is read with
        // *fits below.
        if (fits) {
            const tk::Color colour(*fits ? kShopFits : kShopWarn);
            tk::TextStyle style = text.bodyMedium;
            style.color = colour;
            col.push_back(tk::Row({.spacing = 8,
                                   .children = {tk::Icon(merIcon(*fits ? glyph::check_circle : glyph::cancel), {.size = 20, .color = colour}),
                                                tk::Expanded(tk::Text(*fits ? l.stFitsMine() : l.stFitsNot(), {.style = style}))},
                                   .key = QStringLiteral("product-fits")}));
        }
        if (!p.fitNotes.isEmpty()) col.push_back(tk::Text(p.fitNotes.of(lang)));
        if (!p.descriptions.isEmpty()) {
            col.push_back(tk::Divider(tk::DividerArgs{}));
            col.push_back(tk::Text(p.descriptions.of(lang), {.style = text.bodyLarge}));
        }
        if (p.sku) col.push_back(tk::Text(ltrIsolate(*p.sku), {.style = text.bodySmall}));

        // The action.
        tk::WidgetPtr action;
        // Checked before the cart quantity, so a product with none available shows this button
        // even if the cart already holds some. It has no press handler and only states the fact.
        if (p.available == 0) {
            action = tk::OutlinedButton({.child = tk::Text(l.stOut()), .key = QStringLiteral("product-out")});
        } else if (inCart > 0) {
            action = tk::Row({.spacing = 12,
                              .children = {QtyStepper(ctx, {.qty = inCart,
                                                            .max = p.available,
                                                            .onChanged = [ref, id](qint64 q) {
                                                                // The facade is looked up at the time of the press
                                                                // through the ref, not captured from build.
                                                                runWhileMounted(ref, [&] { return AppScope::read<HomeFacade>(*ref).setCartQty(id, q); });
                                                            },
                                                            .keyPrefix = QStringLiteral("product")}),
                                           tk::Expanded(tk::FilledButton({.onPressed = [ref] { runWhileMounted(ref, [&] { return pushRoute(ref, CartPage{}); }); },
                                                                          .icon = tk::Icon(merIcon(glyph::shopping_cart), {.size = 20}),
                                                                          .child = tk::Text(l.stCart()),
                                                                          .key = QStringLiteral("product-cart")}))}});
        } else {
            // Reached only with nothing in the cart, so 1 is the starting quantity. Once a build
            // finds a quantity above zero, the stepper and the cart button take this button's
            // place.
            action = tk::FilledButton({.onPressed = [this, id] {
                                           run(AppScope::read<HomeFacade>(context()).setCartQty(id, 1));
                                           showSnack(context(), L10nX::l(context()).stAdded());
                                       },
                                       .icon = tk::Icon(merIcon(glyph::shopping_cart), {.size = 20}),
                                       .child = tk::Text(l.stAdd()),
                                       .key = QStringLiteral("product-add")});
        }

        // Only the list scrolls. The action sits below it in the outer column, so it stays in view
        // however long the description is.
        return tk::Scaffold(
            {.appBar = tk::AppBar({.title = tk::Text(category ? category->names.of(lang) : l.stTitle()),
                                   .actions = {CartButton(ctx, [ref] { runWhileMounted(ref, [&] { return pushRoute(ref, CartPage{}); }); })}}),
             .body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                 .children = {tk::Expanded(tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 16},
                                                                         .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                  .mainAxisSize = tk::MainAxisSize::min,
                                                                                                  .spacing = 12,
                                                                                                  .children = std::move(col)})}})),
                                              tk::Padding({.padding = tk::EdgeInsets::all(16), .child = std::move(action)})}})});
    }

private:
    // Created once with the state, so a rebuild doesn't throw the reader back to the first photo.
    std::shared_ptr<tk::PageController> pages_ = std::make_shared<tk::PageController>();
    // Zero-based index of the photo in view, written by the pager's callback and read only to draw
    // the dots.
    int page_ = 0;
};

}  // namespace product_page_detail

QString productYears(std::optional<qint64> from, std::optional<qint64> to) {
    // Both ends must be tested before either alone, or 2015 to 2020 would come out as "2015+".
    // Equal ends are not merged: 2015 and 2015 give "2015–2015".
    if (from && to) return QString::number(*from) + QChar(0x2013) + QString::number(*to);
    if (from) return QString::number(*from) + u'+';
    if (to) return QChar(0x2264) + QString::number(*to);
    return {};
}

std::unique_ptr<tk::StateBase> ProductScreen::createState() const { return std::make_unique<product_page_detail::ProductState>(); }

}  // namespace mer
