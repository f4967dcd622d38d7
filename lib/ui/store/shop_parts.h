#pragma once
// The pieces every store screen shares: the category glyph, the words for a
// failed store call and for a part's origin, the current car as the store
// sees it, the product photo, the price line, the quantity stepper, the
// order status pill, the cart button with its count, the product card and
// the page step between store screens.
#include "lib/controller/facades/home_facade.h"
#include "lib/core/store/shop_filter.h"
#include "lib/core/store/shop_records.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace mer {

class AppLocalizations;
class HomeFacade;

// The glyph of a category icon key (exact, case matters); the parcel for any other.
char32_t shopIcon(const QString& key);
tk::IconData shopIconData(const QString& key);
// The user's words for a failed store call.
QString shopError(tk::BuildContext& context, std::exception_ptr error);
QString shopError(tk::BuildContext& context, const std::exception& error);
// "Genuine", "Used", else "Aftermarket".
QString shopOriginLabel(const AppLocalizations& l, const std::optional<QString>& origin);

// The current car as the store sees it; none without a current vehicle.
struct StoreCar {
    std::optional<QString> makeId;
    QString title;
    std::optional<qint64> year;
    ShopFitCar fit() const { return {makeId, year}; }
};
std::optional<StoreCar> shopCar(HomeFacade& app, tk::BuildContext& context);


// A product or order photo from the picture cache, covering its box; the
// category glyph on the tile colour while it loads, without an address and
// when it cannot be had.
struct ShopPhotoArgs {
    std::optional<QString> url;
    tk::IconData icon;
    // The outline the photo lies in: the picture is cut to it, the tile fills it.
    tk::ShapeBorder shape;
    // It lies on the tile colour already (a card's): the placeholder draws its glyph alone.
    bool onTile = false;
    tk::Key key;
};
class ShopPhoto : public tk::StatefulWidget {
public:
    explicit ShopPhoto(ShopPhotoArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ShopPhotoArgs args;
};
// The glyph size of the placeholder in a box: 0.4 of the shorter side, 18 … 72.
double shopPhotoGlyph(double width, double height);

// The price and, when there is one, the earlier price struck through.
tk::WidgetPtr PriceLine(tk::BuildContext& context, const ShopProduct& product, bool big);

struct QtyStepperArgs {
    qint64 qty = 0;
    qint64 max = 0;
    std::function<void(qint64)> onChanged;
    QString keyPrefix;
};
tk::WidgetPtr QtyStepper(tk::BuildContext& context, QtyStepperArgs a);

// The order status pill.
tk::WidgetPtr StatusChip(tk::BuildContext& context, const OrderStatus& status, tk::Key key = {});

// The cart icon with the cart's unit count; key "shop-cart".
tk::WidgetPtr CartButton(tk::BuildContext& context, tk::VoidCallback onPressed);

// A product on the store front; `slot` "f" in the picked row, "g" in the grid.
tk::WidgetPtr ProductCard(tk::BuildContext& context, const Shop& shop, const ShopProduct& product, const QString& slot);

// The store card of the home screens; nothing while the store is closed.
class ShopCard : public tk::StatelessWidget {
public:
    explicit ShopCard(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// Colours with a meaning on the store screens.
inline constexpr std::uint32_t kShopWarn = 0xFFC2410Cu;
inline constexpr std::uint32_t kShopFits = 0xFF2FA46Fu;

}  // namespace mer
