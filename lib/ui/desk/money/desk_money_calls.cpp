/*
 * Reaches the shop controller through the widget scope for each call and keeps nothing in between.
 */
#include "lib/ui/desk/money/desk_money_calls.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/records/workshop_links.h"
#include "lib/ui/app/app_scope.h"

namespace mer {

Office officeOf(tk::BuildContext& context) {
    ShopFacade& app = AppScope::of<ShopFacade>(context);
    return app.office();
}

Stock stockOf(tk::BuildContext& context) {
    ShopFacade& app = AppScope::of<ShopFacade>(context);
    return app.stock();
}

bool placeMay(tk::BuildContext& context, const QString& right, bool listen) {
    ShopFacade* app = listen ? &AppScope::of<ShopFacade>(context) : AppScope::maybeRead<ShopFacade>(context);
    // Only the read without listening can give null here; the listening branch takes the address
    // of a reference.
    if (!app) return false;
    const std::optional<MyPlace> place = app->place();
    return place && place->may.contains(right);
}

}  // namespace mer
