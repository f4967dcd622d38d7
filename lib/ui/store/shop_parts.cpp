/*
 * Turns store records into small widgets and short texts, taking colours from MerLook and text
 * styles from the theme at each build. A photo goes from the card's first address to the picture
 * cache and, on a miss, to a load whose result counts only if that address is still the wanted
 * one. The builder functions keep no state: they draw what they are handed or what the shop
 * repository holds, and report taps through callbacks. Taps that open a page capture a ContextRef
 * and a plain id or order number, so they do not depend on the record they were built from.
 */
#include "lib/ui/store/shop_parts.h"

#include "lib/controller/facades/home_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/directory/directory_images.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/store/shop_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "toolkit/controls.h"
#include "toolkit/controls/navigation.h"
#include "toolkit/controls/layout.h"
#include "toolkit/fill_icon.h"
#include "toolkit/image.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QHash>
#include <algorithm>

namespace mer {
namespace shop_parts_detail {


// The placeholder's glyph: this share of the photo box's shorter side, within these sizes.
constexpr double kGlyphShare = 0.4, kGlyphMin = 18, kGlyphMax = 72;

// `top` at `alpha` laid over `ground`: an opaque tint.
tk::Color over(tk::Color top, double alpha, tk::Color ground) {
    // A rounded weighted mean of one channel: 200 over 100 at 0.22 gives 44 + 78 = 122. With
    // `alpha` between 0 and 1 the result stays within 0 … 255, which the shifts below rely on to
    // keep one channel out of the next.
    const auto mix = [alpha](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
    // The alpha byte is set to full and the alpha of both inputs is ignored, so the result hides
    // whatever lies beneath it.
    return tk::Color(0xFF000000u | (std::uint32_t(mix(top.red(), ground.red())) << 16) |
                     (std::uint32_t(mix(top.green(), ground.green())) << 8) | std::uint32_t(mix(top.blue(), ground.blue())));
}

// Holds the picture bytes of one photo. Every state without bytes (no address, loading, failed)
// draws the same placeholder, so build() needs no separate loading or error flag.
class ShopPhotoState : public tk::State<ShopPhoto> {
public:
    void initState() override { fetch(); }
    void didUpdateWidget(const ShopPhoto& old) override {
        // Only a new address starts a new fetch. A rebuild with the same address keeps the bytes
        // and leaves a running load alone; a changed icon or shape is picked up by build(), which
        // reads the arguments afresh.
        if (old.args.url != widget().args.url) fetch();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const MerLook look = MerLook::of(ctx);
        const ShopPhotoArgs& args = widget().args;
        // Any outline other than a plain rectangle counts as round here, and so needs a shaped box
        // around the placeholder or the picture.
        const bool round = args.shape.kind != tk::ShapeBorder::Kind::rectangle;
        // The glyph follows the box's own size as it is laid out: no second
        // build. Its tile is drawn in the outline, smooth at the corners: only
        // a picture has to be cut to them (a cut view weighs its outline
        // against all inside it on every paint).
        const tk::Color ground = args.onTile || round ? tk::Color(0) : look.tile();
        // The icon paints its own ground only for a plain rectangle that is not on a tile.
        // Otherwise the ground is transparent, because the tile comes from the shaped box below or
        // from the card underneath.
        tk::WidgetPtr fallback = std::make_shared<tk::FillIcon>(
            tk::FillIconArgs{.icon = args.icon, .background = ground, .color = look.muted(), .fraction = kGlyphShare, .minSize = kGlyphMin, .maxSize = kGlyphMax});
        // On a card this step is left out: the card has painted the tile already and only the
        // glyph is wanted.
        if (round && !args.onTile) fallback = tk::ShapedBox({.shape = args.shape, .color = look.tile(), .clip = false, .child = std::move(fallback)});
        if (!bytes_) return fallback;
        // The error builder keeps a copy of the placeholder pointer, so bytes that arrive but
        // cannot be shown as a picture end in the same view as a missing photo.
        tk::WidgetPtr picture = tk::Image::memory(*bytes_, {.fit = tk::BoxFit::cover, .errorBuilder = [fallback](tk::BuildContext&) { return fallback; }});
        // A rectangular picture is returned bare, which spares it the clip.
        return round ? tk::ShapedBox({.shape = args.shape, .clip = true, .child = std::move(picture)}) : picture;
    }

private:
    void fetch() {
        // Cleared before any of the early returns, so the picture of an earlier address cannot
        // stay on screen under a new address that is blank, still loading or failing.
        bytes_.reset();
        const auto& url = widget().args.url;
        if (!url || url->trimmed().isEmpty()) return;
        // The facade is optional here: outside an AppScope the photo simply stays a placeholder.
        HomeFacade* app = AppScope::maybeRead<HomeFacade>(context());
        if (!app) return;
        DirectoryImages& images = app->images();
        if (auto hit = images.cached(*url)) {
            // Stored without setState, since fetch() is called only from initState and
            // didUpdateWidget. Only the late result of a load below has to ask for a rebuild.
            bytes_ = std::move(hit);
            return;
        }
        // A copy of its own, because the widget and its arguments may be replaced while the load
        // is running.
        const QString wanted = *url;
        // Loads may finish after the address has changed. If the photo moves from A to B while A
        // is loading, A's bytes arrive with `wanted` = A, differ from the current address and are
        // dropped. An empty result or an exception changes nothing, so the placeholder stays and
        // no error reaches the user.
        run(images.load(wanted), std::function<void(std::optional<QByteArray>)>([this, wanted](std::optional<QByteArray> got) {
                if (got && widget().args.url == wanted) setState([&] { bytes_ = std::move(got); });
            }),
            [](std::exception_ptr) {});
    }

    // Empty means "draw the placeholder"; it always belongs to the current address, as fetch()
    // resets it first.
    std::optional<QByteArray> bytes_;
};

}  // namespace shop_parts_detail


// The table is built on the first call and only read after that. A new category key needs a row
// here; until it has one, it shows the same glyph as an empty key.
char32_t shopIcon(const QString& key) {
    static const QHash<QString, char32_t> glyphs{
        {QStringLiteral("obd"), glyph::cable},     {QStringLiteral("engine"), glyph::settings}, {QStringLiteral("battery"), glyph::battery_full},
        {QStringLiteral("tire"), glyph::trip_origin},    {QStringLiteral("oil"), glyph::water_drop},    {QStringLiteral("filter"), glyph::filter_list},
        {QStringLiteral("brake"), glyph::disc_full},   {QStringLiteral("light"), glyph::lightbulb},  {QStringLiteral("screen"), glyph::tv},
        {QStringLiteral("camera"), glyph::camera_alt},  {QStringLiteral("audio"), glyph::speaker},  {QStringLiteral("seat"), glyph::event_seat},
        {QStringLiteral("care"), glyph::local_car_wash},    {QStringLiteral("tool"), glyph::build},   {QStringLiteral("ac"), glyph::ac_unit},
        {QStringLiteral("charger"), glyph::battery_charging_full}, {QStringLiteral("gift"), glyph::card_giftcard},
    };
    return glyphs.value(key, glyph::inventory_2);
}

tk::IconData shopIconData(const QString& key) { return merIcon(shopIcon(key)); }

// Words the store's own error codes. The code is looked at only when the error really is an
// ApiException; every other type skips the whole block.
QString shopError(tk::BuildContext& context, const std::exception& error) {
    if (const auto* api = dynamic_cast<const ApiException*>(&error)) {
        const AppLocalizations& l = L10nX::l(context);
        const QString& code = api->code();
        if (code == u"store_closed") return l.errStoreClosed();
        if (code == u"store_changed") return l.stChanged();
        if (code == u"store_no_delivery") return l.stNoDelivery();
        if (code == u"store_min_order") {
            // The smallest order sum is read from the shop as the app holds it now, not from the
            // error. Without a facade in scope the message is still made, with 0 as the sum.
            HomeFacade* app = AppScope::maybeRead<HomeFacade>(context);
            return l.stMin(fmtMoney(double(app ? app->shop().shop().minOrder : 0), QStringLiteral("IQD")));
        }
        if (code == u"too_many_orders") return l.stTooMany();
        if (code == u"store_cannot_cancel") return l.stNoCancel();
    }
    // Reached by errors of other types and by API errors whose code is not listed above.
    return ownerErrorText(context, error);
}

// Rethrows the stored exception to regain its type, then hands anything derived from
// std::exception to the overload above. A null pointer must not be rethrown, so it is tested
// first; it falls through to the general text, as does a thrown object of any other type.
QString shopError(tk::BuildContext& context, std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return shopError(context, e);
    } catch (...) {
    }
    return ownerErrorText(context, error);
}

// A missing origin equals neither word, so it gets the same label as an unknown one.
QString shopOriginLabel(const AppLocalizations& l, const std::optional<QString>& origin) {
    if (origin == u"genuine") return l.stGenuine();
    if (origin == u"used") return l.stUsed();
    return l.stAftermarket();
}

// Gathers what the store needs to know of the car. The make is found in two steps, variant to
// model to make; if either is missing from the catalogue, `makeId` stays empty while the title is
// still filled in.
std::optional<StoreCar> shopCar(HomeFacade& app, tk::BuildContext& context) {
    const std::optional<Vehicle> vehicle = app.currentVehicle();
    if (!vehicle) return std::nullopt;
    const CatalogBundle& catalog = app.catalog().bundle();
    StoreCar car;
    if (const Variant* variant = app.currentVariant())
        if (const CarModel* model = catalog.model(variant->modelId)) car.makeId = model->makeId;
    car.title = vehicleTitleIn(app.localeCode(), L10nX::l(context), catalog, *vehicle);
    // The year comes from `unknownVariant` alone. A car without one leaves it empty, and fit()
    // passes that emptiness on to the filter.
    if (vehicle->unknownVariant) car.year = vehicle->unknownVariant->year;
    return car;
}

std::unique_ptr<tk::StateBase> ShopPhoto::createState() const { return std::make_unique<shop_parts_detail::ShopPhotoState>(); }

// Asks a FillIcon with the same three constants the placeholder uses, so both give one size. By
// that rule a 172 × 100 box gives 0.4 × 100 = 40, a 30 × 30 box is raised from 12 to 18, and a 300
// × 200 box is lowered from 80 to 72.
double shopPhotoGlyph(double width, double height) {
    return tk::FillIcon({.fraction = shop_parts_detail::kGlyphShare, .minSize = shop_parts_detail::kGlyphMin, .maxSize = shop_parts_detail::kGlyphMax})
        .glyphSize(width, height);
}

tk::WidgetPtr PriceLine(tk::BuildContext& context, const ShopProduct& product, bool big) {
    const auto& text = tk::Theme::of(context).textTheme;
    tk::TextStyle priceStyle = big ? text.headlineSmall : text.titleMedium;
    priceStyle.fontWeight = 700;
    const QString amount = fmtMoney(double(product.price), QStringLiteral("IQD"));
    // The price alone needs no line around it; like an item of the line, it
    // stays on one line of its own.
    if (!product.wasPrice) return tk::Text(amount, {.style = priceStyle, .softWrap = false});
    // With two prices a Wrap is used, so in a narrow card the earlier price can drop to a second
    // line instead of being squeezed.
    std::vector<tk::WidgetPtr> parts{tk::Text(amount, {.style = priceStyle})};
    {
        tk::TextStyle was = text.bodySmall;
        was.strikeOut = true;
        // The earlier price carries no currency, as the amount beside it has one already. It is
        // laid out left to right even where the interface runs right to left.
        parts.push_back(tk::Text(fmtPlain(double(*product.wasPrice)), {.style = was, .textDirection = tk::TextDirection::ltr}));
    }
    return tk::Wrap({.spacing = 8, .runSpacing = 4, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(parts)});
}

// Shows a quantity but does not keep it: a tap reports the wanted number, and the display changes
// only when the caller builds the stepper again with the new `qty`.
tk::WidgetPtr QtyStepper(tk::BuildContext& context, QtyStepperArgs a) {
    const auto& text = tk::Theme::of(context).textTheme;
    const MerLook look = MerLook::of(context);
    const auto ring = [&](tk::WidgetPtr button) {
        return tk::ShapedBox({.shape = tk::ShapeBorder::circle(tk::BorderSide{.color = look.hair(), .width = 1}), .child = std::move(button)});
    };
    // Copied out of `a` because the button callbacks outlive this call, while `a` ends with it.
    const auto changed = a.onChanged;
    const qint64 qty = a.qty;
    tk::VoidCallback more;
    // At the maximum `more` stays empty, so the plus button has no action. With `max` 3, a `qty`
    // of 2 offers 3 and a `qty` of 3 offers nothing.
    if (qty < a.max) more = [changed, qty] { changed(qty + 1); };
    // At a quantity of 1 the left button shows the delete glyph, since its tap reports 0; the
    // caller has to treat 0 as taking the item out. The number has a fixed width of 40, so the
    // buttons do not shift when it gains a digit.
    return tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                    .children = {ring(tk::IconButton({.icon = tk::Icon(merIcon(qty > 1 ? glyph::remove : glyph::delete_), {.size = 18}),
                                                      .onPressed = [changed, qty] { changed(qty - 1); },
                                                      .key = a.keyPrefix + QStringLiteral("-less")})),
                                 tk::SizedBox({.width = 40,
                                               .child = tk::Text(fmtNumberIn(QStringLiteral("en"), qint64(qty)), {.style = text.titleMedium,
                                                                                        .textAlign = tk::TextAlign::center,
                                                                                        .key = a.keyPrefix + QStringLiteral("-qty")})}),
                                 ring(tk::IconButton({.icon = tk::Icon(merIcon(glyph::add), {.size = 18}),
                                                      .onPressed = std::move(more),
                                                      .key = a.keyPrefix + QStringLiteral("-more")}))}});
}

tk::WidgetPtr StatusChip(tk::BuildContext& context, const OrderStatus& status, tk::Key key) {
    const MerLook look = MerLook::of(context);
    const auto& text = tk::Theme::of(context).textTheme;
    const tk::Color colour(status.color);
    tk::TextStyle style = text.labelMedium;
    style.color = look.ink();
    // The status colour appears in full only in the outline. The fill is 22 % of it mixed into the
    // page ground, and the label keeps the ink colour, so the text does not depend on which colour
    // the status brings.
    return tk::ShapedBox({.shape = tk::ShapeBorder::rounded(tk::Radii::all(20), tk::BorderSide{.color = colour, .width = 1}),
                          .color = shop_parts_detail::over(colour, 0.22, look.ground()),
                          .padding = tk::EdgeInsets::symmetric(10, 4),
                          .child = tk::Text(status.names.of(L10nX::lang(context)), {.style = style}),
                          .key = std::move(key)});
}

tk::WidgetPtr CartButton(tk::BuildContext& context, tk::VoidCallback onPressed) {
    const AppLocalizations& l = L10nX::l(context);
    const qint64 count = AppScope::of<HomeFacade>(context).shop().cartCount();
    // The badge is hidden at zero, but its label is set regardless.
    return tk::IconButton({.icon = tk::Badge({.label = QString::number(count), .isLabelVisible = count > 0, .child = tk::Icon(merIcon(glyph::shopping_cart))}),
                           .onPressed = std::move(onPressed),
                           .tooltip = l.stCart(),
                           .key = QStringLiteral("shop-cart")});
}

// Builds one card for either place on the store front. `slot` goes into the key so that a product
// shown in both places has two different keys: product 7 becomes "product-f-7" in the picked row
// and "product-g-7" in the grid.
tk::WidgetPtr ProductCard(tk::BuildContext& context, const Shop& shop, const ShopProduct& product, const QString& slot) {
    const AppLocalizations& l = L10nX::l(context);
    const MerLook look = MerLook::of(context);
    const auto& text = tk::Theme::of(context).textTheme;
    // The category's icon serves as the photo placeholder, so a product without photos still shows
    // what kind of part it is.
    const QString iconKey = shop.categoryIcon(product.categoryId);
    const auto tag = [&](const QString& label, tk::Color back, tk::Color fore) {
        tk::TextStyle s = text.labelSmall;
        s.color = fore;
        return tk::ShapedBox({.shape = tk::ShapeBorder::rounded(tk::Radii::all(12)),
                              .color = back,
                              .padding = tk::EdgeInsets::symmetric(8, 3),
                              .child = tk::Text(label, {.style = s})});
    };
    // Only the photo reaches the card's round corners: it is cut to them, and
    // its placeholder lies on the card's own tile.
    tk::WidgetPtr photo = std::make_shared<ShopPhoto>(ShopPhotoArgs{.url = product.photos.isEmpty() ? std::nullopt : std::optional<QString>(product.photos.first()),
                                                                    .icon = shopIconData(iconKey),
                                                                    .shape = tk::ShapeBorder::rounded(tk::Radii{.topStart = 22, .topEnd = 22}),
                                                                    .onTile = true});
    // Both labels may be present at once: the discount sits at the start corner and the sold-out
    // label at the end corner, so they mirror with the text direction and do not share a place.
    std::vector<tk::WidgetPtr> onPhoto;
    if (const auto off = product.percentOff())
        onPhoto.push_back(tk::Positioned({.top = 8, .start = 8, .child = tag(l.stSave(ltrIsolate(fmtNumberIn(QStringLiteral("en"), qint64(*off)))), look.vivid(), look.onVivid())}));
    if (product.available == 0)
        onPhoto.push_back(tk::Positioned({.top = 8, .end = 8, .child = tag(l.stOut(), look.raised(), look.ink())}));
    // Labels lie on the photo in a stack; a photo without labels stands alone.
    if (!onPhoto.empty()) {
        // The photo goes in at the front of the list, which puts it beneath the labels; appended
        // last, it would cover them.
        onPhoto.insert(onPhoto.begin(), tk::Positioned::fill(std::move(photo)));
        photo = tk::Stack({.fit = tk::StackFit::expand, .children = std::move(onPhoto)});
    }
    const QString lang = L10nX::lang(context);
    const tk::ContextRef ref = context.ref();
    // The tap keeps the number, not the product: the reference is only good for this call, while
    // the card may be tapped much later.
    const qint64 id = product.id;
    return tk::ShapedBox(
        {.shape = tk::ShapeBorder::rounded(tk::Radii::all(22)),
         .color = look.tile(),
         .clip = false,
         .child = tk::ShapedInk({.shape = tk::ShapeBorder::rounded(tk::Radii::all(22)),
                                 .onTap = [ref, id] { runWhileMounted(ref, [&] { return pushRoute(ref, ProductPage{.id = id}); }); },
                                 .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                      .children = {tk::Expanded(std::move(photo)),
                                                                   tk::Padding({.padding = tk::EdgeInsets::all(10),
                                                                                .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                     .mainAxisSize = tk::MainAxisSize::min,
                                                                                                     .spacing = 4,
                                                                                                     .children = {tk::Text(product.names.of(lang),
                                                                                                                           {.style = text.bodyMedium,
                                                                                                                            .maxLines = 2,
                                                                                                                            .overflow = tk::TextOverflow::ellipsis}),
                                                                                                                  PriceLine(context, product, false)}})})}}),
                                 // The key names the card: a card that shows another product at the same
                                 // place (the next key typed into the search) is updated where it stands.
                                 .key = tk::Key::name(QStringLiteral("product-") + slot + u'-' + QString::number(id))})});
}

// One card with two roles: with an open order it shows that order's number and status, otherwise
// it invites the user into the store.
tk::WidgetPtr ShopCard::build(tk::BuildContext& context) const {
    HomeFacade& app = AppScope::of<HomeFacade>(context);
    const ShopRepo& repo = app.shop();
    if (!repo.shop().open) return tk::SizedBox({});
    const AppLocalizations& l = L10nX::l(context);
    const auto& text = tk::Theme::of(context).textTheme;
    const std::vector<ShopOrder> open = repo.openOrders();
    // Only the front entry of the open orders is shown, copied into an optional that then decides
    // icon, title, subtitle and target.
    const std::optional<ShopOrder> first = open.empty() ? std::nullopt : std::optional<ShopOrder>(open.front());
    const tk::ContextRef ref = context.ref();
    // An empty number stands for "no open order" in the tap below, so the callback needs no copy
    // of the whole order.
    const QString number = first ? first->number : QString();
    return TintCard({.child = tk::Row({.spacing = 12,
                                       .children = {RingIcon({.icon = merIcon(first ? glyph::local_shipping : glyph::shopping_cart), .size = 40}),
                                                    tk::Expanded(tk::Column(
                                                        {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                         .mainAxisSize = tk::MainAxisSize::min,
                                                         .spacing = 2,
                                                         .children = {tk::Text(first ? l.stOrder(ltrIsolate(first->number)) : l.stTitle(), {.style = text.titleMedium}),
                                                                      tk::Text(first ? first->status.names.of(L10nX::lang(context)) : l.stHome(),
                                                                               {.style = text.bodySmall})}})),
                                                    tk::Icon(merIcon(glyph::chevron_right), {.size = 20})}}),
                     .onTap = [ref, number] {
                         // The choice made at build time is kept: a tap opens the order whose
                         // number the card shows, or the store front when there was none.
                         runWhileMounted(ref, [&] {
                             return number.isEmpty() ? pushRoute(ref, ShopPage{}) : pushRoute(ref, OrderPage{.number = number});
                         });
                     },
                     .key = QStringLiteral("home-shop")});
}

}  // namespace mer
