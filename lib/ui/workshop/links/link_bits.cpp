/*
 * Works out how an owner's billed repairs are ordered, grouped and worded, and which fault codes a
 * question may carry. The functions keep no state between calls. repairAtShop() decides the order
 * in repairGroups(), and groupTitle() gives both the heading of a group and the value by which
 * repairs are put together. The tile turns one repair into a card that opens the job page of its
 * bill.
 */
#include "lib/ui/workshop/links/link_bits.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/bills/open_job_page.h"
#include "lib/ui/desk/job_tile.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QRegularExpression>
#include <algorithm>

namespace mer {
namespace link_bits_impl {

// The icon is copied before the flag is set, so other users of the glyph keep it unturned.
tk::IconData chevron() {
    tk::IconData icon = merIcon(glyph::chevron_right);
    icon.matchTextDirection = true;
    return icon;
}

// The title is also the group's key: the same car with and without a plate makes two groups, and
// all repairs with neither share the group "—". Car "Corolla" with plate "12345" gives "Corolla ·
// 12345".
QString groupTitle(const ShopRepair& r) {
    QStringList parts{autoIsolate(r.car && !r.car->isEmpty() ? *r.car : QStringLiteral("—"))};
    if (r.plate && !r.plate->isEmpty()) parts << autoIsolate(*r.plate);
    return parts.join(QStringLiteral(" · "));
}

}  // namespace link_bits_impl

// The match is exact, so an empty, unknown or differently cased status counts as no longer at the
// workshop.
bool repairAtShop(const QString& status) {
    return status == u"waiting" || status == u"inspecting" || status == u"approval" || status == u"working" || status == u"ready";
}

// Two passes keep the given order within each half. For A delivered, B working, A ready the order
// becomes B working, A ready, A delivered, so group B comes first and group A starts with its
// ready repair.
std::vector<RepairGroup> repairGroups(const std::vector<ShopRepair>& repairs) {
    std::vector<const ShopRepair*> ordered;
    for (const ShopRepair& r : repairs)
        if (repairAtShop(r.status)) ordered.push_back(&r);
    for (const ShopRepair& r : repairs)
        if (!repairAtShop(r.status)) ordered.push_back(&r);
    std::vector<RepairGroup> groups;
    // The pointers lead into the caller's vector and serve only during this call; the groups get
    // copies.
    for (const ShopRepair* r : ordered) {
        const QString title = link_bits_impl::groupTitle(*r);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const RepairGroup& g) { return g.title == title; });
        if (it == groups.end()) {
            groups.push_back({.title = title, .repairs = {}});
            // push_back may move the storage, which makes the iterator from the search invalid, so
            // it is taken anew.
            it = groups.end() - 1;
        }
        it->repairs.push_back(*r);
    }
    return groups;
}

QString repairTotal(const ShopRepair& repair) {
    if (!repair.total) return {};
    QString text = fmtPlain(repair.total->toDouble());
    if (!repair.currency.isEmpty()) text += u' ' + repair.currency;
    // Number and currency are isolated as one run, so they do not change places in right-to-left
    // text.
    return ltrIsolate(text);
}

QStringList askableCodes(const QStringList& codes) {
    // One letter of P, C, B or U, a digit from 0 to 3, then three upper-case hex digits: "P0420"
    // passes, "p0420" and "P0420-00" do not.
    static const QRegularExpression whole(QStringLiteral("^[PCBU][0-3][0-9A-F]{3}$"));
    QStringList kept;
    for (const QString& c : codes)
        if (whole.match(c).hasMatch()) kept << c;
    return kept;
}

QString askAboutCodes(const AppLocalizations& l, const QStringList& codes) {
    QStringList shown;
    for (const QString& c : codes) shown << ltrIsolate(c);
    return l.gwAskCodes(shown.join(QStringLiteral(", ")));
}

tk::IconData linkChevron() { return link_bits_impl::chevron(); }

bool signedInOwner(tk::BuildContext& context) {
    const std::optional<UserInfo>& user = AppScope::read<GarageFacade>(context).user();
    return user && !user->isGuest;
}

// The base is built before args, so the key and the bill are read before the arguments are moved
// away.
CarInShopTile::CarInShopTile(CarInShopTileArgs a)
    : tk::StatelessWidget(a.key.isNull() ? tk::Key(QStringLiteral("in-shop-") + a.repair.bill) : a.key), args(std::move(a)) {}

tk::WidgetPtr CarInShopTile::build(tk::BuildContext& context) const {
    const auto& l = L10nX::l(context);
    const auto& text = tk::Theme::of(context).textTheme;
    const ShopRepair& r = args.repair;
    const QString title = r.car && !r.car->isEmpty() ? l.gwCarAt(autoIsolate(*r.car), autoIsolate(r.shop)) : autoIsolate(r.shop);
    // An open question to the owner hides the status: a repair that is "working" with asked set
    // shows the request to agree, in a strong pill.
    const QString status = r.asked ? l.gwAgreeNow() : jobStatus(l, r.status);
    const bool strong = r.asked || r.status == u"ready";
    return SectionCard(
        {.child = tk::Row({.spacing = 12,
                           .children = {LeadingTile({.icon = merIcon(glyph::build)}),
                                        tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                                 .spacing = 6,
                                                                 .children = {tk::Text(title, {.style = text.titleSmall}),
                                                                              Pill({.text = status, .strong = strong, .key = QStringLiteral("in-shop-status")})}})),
                                        tk::Icon(link_bits_impl::chevron())}}),
         .onTap = [ref = context.ref(), bill = r.bill, url = r.url] {
             // Bill and link were copied into the closure and the context is held as a reference
             // that can be empty, so a tap after the tile is gone does nothing.
             if (ref) openJobPage(*ref, bill, false, url);
         }});
}

}  // namespace mer
