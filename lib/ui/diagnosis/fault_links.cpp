/*
 * Offers two buttons that open another page for a fault: one for the diagrams of a model, one for
 * a question to a linked workshop. Each prepares its page arguments during the build and captures
 * them by value, so the tap needs only a context reference that still holds.
 */
#include "lib/ui/diagnosis/fault_links.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/workshop/shop_links.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/diagnosis/outlook_pages.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/workshop/links/link_bits.h"
#include "toolkit/controls.h"
#include "toolkit/widgets.h"

namespace mer {

tk::WidgetPtr CarDiagramsButton::build(tk::BuildContext& context) const {
    const auto& l = L10nX::l(context);
    const QString title = l.dgTitle();
    // The year is narrowed from 64 bits to the int the page takes; a missing year stays missing.
    const CarDiagramsPage page{.modelId = args.modelId, .year = args.year ? std::optional<int>(int(*args.year)) : std::nullopt};
    return tk::OutlinedButton({.onPressed = [ref = context.ref(), page] {
                                   if (ref) openRoute(*ref, page);
                               },
                               .icon = tk::Icon(merIcon(0xE873)),  // description
                               .child = tk::Text(title),
                               .key = "dg-open"});
}

tk::WidgetPtr AskShopButton::build(tk::BuildContext& context) const {
    ShopFacade& app = AppScope::of<ShopFacade>(context);
    // Shops that are absent and an empty list are treated alike: no button.
    if (!app.myShops() || app.myShops()->shops.empty()) return tk::SizedBox::shrink();
    const auto& l = L10nX::l(context);
    // The page receives the codes filtered by askableCodes(), while the key joins the codes as
    // given: P0420 and P0171 make "ask-shop-P0420P0171".
    return tk::OutlinedButton({.onPressed = [ref = context.ref(), codes = askableCodes(args.codes)] {
                                   if (ref) openRoute(*ref, AskShopPage{.codes = codes});
                               },
                               .icon = tk::Icon(merIcon(0xEA3C), {.size = 18}),  // construction
                               .child = tk::Text(l.gwAskThis()),
                               .style = codeActionStyle(context),
                               .key = QStringLiteral("ask-shop-") + args.codes.join(QString())});
}

}  // namespace mer
