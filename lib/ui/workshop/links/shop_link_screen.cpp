/*
 * Shows one linked workshop, with its contact details, its cars, what it may see and the way to
 * leave it. The state keeps no copy of the link: load refreshes the shared list, and each build
 * looks the link up there by the id in the widget's arguments. The controls therefore show what
 * that list holds, and their changes go out through the link calls rather than into local fields.
 * Controls that change the link get empty callbacks while busy is set.
 */
#include "lib/ui/workshop/links/shop_link_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/link_calls.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/workshop/links/link_bits.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace shop_link_impl {

// The empty choice of a car list.
const QString kNoCar;

class ShopLinkState : public Loads<ShopLinkScreen> {
public:
    rt::Task<void> load(RunContext) override {
        // Nothing is stored here; build picks the outcome up through app.myShops().
        co_await loadMyShopsOf(context());
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        ShopFacade& app = AppScope::of<ShopFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        // The link is a copy and the body callback captures it by value, so it does not depend on
        // the facade's list staying unchanged. Without a link the title falls back to gwTitle, and
        // has_value() is passed on because the callback dereferences it.
        const std::optional<ShopLink> link = linkIn(app);
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(link ? autoIsolate(link->shop.name) : l.gwTitle())}),
                             .body = body([this, &ctx, link] { return djPageColumn(ctx, rows(ctx, *link)); }, link.has_value()),
                             .key = "shop-link"});
    }

private:
    // Gives nullopt both when no list is loaded and when the id is not in it, so callers cannot
    // tell the two apart.
    std::optional<ShopLink> linkIn(ShopFacade& app) const {
        if (!app.myShops()) return std::nullopt;
        for (const ShopLink& link : app.myShops()->shops)
            if (link.id == widget().args.id) return link;
        return std::nullopt;
    }

    std::vector<tk::WidgetPtr> rows(tk::BuildContext& ctx, const ShopLink& link) {
        ShopFacade& app = AppScope::of<ShopFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> out;

        QStringList where;
        // Loops over pointers to avoid copying the optionals, hence the double dereference to
        // reach the text. With just a city the line has no separator; with neither part, where
        // stays empty and the line is left out.
        for (const std::optional<QString>* part : {&link.shop.city, &link.shop.address})
            if (*part && !(*part)->isEmpty()) where << autoIsolate(**part);
        std::vector<tk::WidgetPtr> card;
        if (!where.isEmpty()) card.push_back(tk::Text(where.join(QStringLiteral(" · ")), {.style = text.bodyMedium, .key = "link-where"}));
        card.push_back(CallRow({.phone = link.shop.phone, .key = "link-call"}));
        // Captures the id, not the link, since link is a reference that may be gone by the time of
        // the press.
        card.push_back(tk::FilledButton({.onPressed = [this, id = link.id] { openRoute(context(), AskShopPage{.link = id}); },
                                         .child = tk::Text(l.gwAsk()),
                                         .key = "link-ask"}));
        out.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                        .mainAxisSize = tk::MainAxisSize::min,
                                                        .spacing = 10,
                                                        .children = std::move(card)})}));

        // The heading and hint are added with the cards, so a workshop holding no cars leaves no
        // empty section behind.
        if (!link.cars.empty()) {
            out.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 4, .top = 14, .bottom = 2},
                                       .child = tk::Text(l.gwCars(), {.style = text.titleMedium})}));
            out.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 4, .bottom = 4}, .child = tk::Text(l.gwCarsHint(), {.style = text.bodySmall})}));
            // The no-car entry comes first, so a car can be unmatched again and carCard has a
            // value to fall back on.
            std::vector<tk::DropdownItem<QString>> mine{{.value = kNoCar, .label = l.gwNoCar()}};
            // Shared vehicles are not offered. A car already matched to one therefore shows as no
            // car in carCard.
            for (const Vehicle& v : app.vehicles())
                if (!v.shared) mine.push_back({.value = v.id, .label = vehicleTitle(ctx, app.catalog().bundle(), v)});
            for (const ShopCar& car : link.cars) out.push_back(carCard(ctx, link.id, car, mine));
        }

        out.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 4, .top = 14, .bottom = 2},
                                   .child = tk::Text(l.gwAllow(), {.style = text.titleMedium})}));
        const qint64 id = link.id;
        // Each switch sends its own setting and nullopt for the other: turning records on calls
        // change(id, nullopt, true). Their values come from the link, so a flip shows once the
        // shared list has the new value.
        out.push_back(SectionCard(
            {.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                  .children = {tk::SwitchListTile({.value = link.faults,
                                                                   .onChanged = busy ? std::function<void(bool)>{} : [this, id](bool on) { change(id, on, std::nullopt); },
                                                                   .title = tk::Text(l.gwFaults()),
                                                                   .subtitle = tk::Text(l.gwFaultsHint()),
                                                                   .key = "link-faults"}),
                                               tk::SwitchListTile({.value = link.records,
                                                                   .onChanged = busy ? std::function<void(bool)>{} : [this, id](bool on) { change(id, std::nullopt, on); },
                                                                   .title = tk::Text(l.gwRecords()),
                                                                   .subtitle = tk::Text(l.gwRecordsHint()),
                                                                   .key = "link-records"})}}),
             .padding = tk::EdgeInsets::symmetric(0, 6)}));
        out.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 12),
                                   .child = tk::OutlinedButton({.onPressed = busy ? tk::VoidCallback{} : [this, id] { run(leave(id)); },
                                                                .child = tk::Text(l.gwLeave()),
                                                                .key = "link-end"})}));
        return out;
    }

    tk::WidgetPtr carCard(tk::BuildContext& ctx, qint64 linkId, const ShopCar& car, const std::vector<tk::DropdownItem<QString>>& mine) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        QStringList name{autoIsolate(car.name)};
        if (car.plate && !car.plate->isEmpty()) name << autoIsolate(*car.plate);
        // Starts at no car and changes only to an id found in mine, so the dropdown's value is one
        // of its items. A vehicleId that is not listed, such as a shared vehicle's, shows as no
        // car. The empty check skips the no-car entry itself.
        QString current = kNoCar;
        if (car.vehicleId)
            for (const auto& item : mine)
                if (!item.value.isEmpty() && item.value == *car.vehicleId) current = item.value;
        const qint64 carId = car.id;
        // The handler holds copies of both ids, because car is a reference that need not outlive
        // this build.
        tk::WidgetPtr choice = tk::DropdownField<QString>(
            {.items = mine,
             .value = current,
             .onChanged = busy ? std::function<void(const QString&)>{} : [this, linkId, carId](const QString& v) { match(linkId, carId, v); },
             .label = l.gwWhichCar(),
             .key = QStringLiteral("car-%1").arg(car.id)});
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = {tk::Text(name.join(QStringLiteral(" · ")), {.style = text.titleSmall}),
                                                              tk::Text(l.gwJobsN(fmtNumber(context(), qint64(car.jobs))), {.style = text.bodySmall}),
                                                              choice}}),
                            .key = QStringLiteral("shop-car-%1").arg(car.id)});
    }

    // The switches set one of the two options per call; nullopt stands for the setting that was
    // not touched.
    void change(qint64 id, std::optional<bool> faults, std::optional<bool> records) {
        start([this, id, faults, records](RunContext) { return changeShopOf(context(), id, faults, records); }, true);
    }

    // Takes the id by value and moves it into the coroutine, which may still run after the
    // dropdown's own reference has ended.
    void match(qint64 linkId, qint64 carId, QString vehicleId) { run(matching(linkId, carId, std::move(vehicleId))); }

    rt::Task<void> matching(qint64 linkId, qint64 carId, QString vehicleId) {
        // tried answers just whether the job succeeded, so the count comes back through this
        // shared number. Shared ownership keeps it alive for both the job and this coroutine.
        auto added = std::make_shared<qint64>(0);
        // The no-car choice is an empty id and is sent as nullopt, which stands for no vehicle.
        const std::optional<QString> chosen = vehicleId.isEmpty() ? std::nullopt : std::optional<QString>(vehicleId);
        auto job = tried([this, linkId, carId, chosen, added](RunContext) { return matchCar(linkId, carId, chosen, added); }, true);
        const bool done = co_await std::move(job);
        // A failed job or a count of 0 ends quietly; a count of 3 gives a message with 3 in it.
        if (!done || *added <= 0) co_return;
        showSnack(context(), L10nX::l(context()).gwAdded(fmtNumber(context(), qint64(*added))));
    }

    // A member coroutine with by-value parameters keeps them in its own frame, so it does not rely
    // on the calling lambda's captures after it suspends. The count is written once the call has
    // returned, and stays 0 if that call throws.
    rt::Task<void> matchCar(qint64 linkId, qint64 carId, std::optional<QString> vehicleId, std::shared_ptr<qint64> added) {
        *added = co_await matchShopCarOf(context(), linkId, carId, std::move(vehicleId));
    }

    // Asks first, and a no sends nothing. The page closes only after the workshop was left; on
    // failure it stays open with the link still shown.
    rt::Task<void> leave(qint64 id) {
        const auto& l = L10nX::l(context());
        const bool yes = co_await confirmDialog(context(), l.gwLeave(), l.gwLeaveSure());
        if (!yes) co_return;
        auto job = tried([this, id](RunContext) { return leaveShopOf(context(), id); }, true);
        const bool left = co_await std::move(job);
        if (!left) co_return;
        tk::Navigator::maybePop(context());
    }
};

}  // namespace shop_link_impl

std::unique_ptr<tk::StateBase> ShopLinkScreen::createState() const { return std::make_unique<shop_link_impl::ShopLinkState>(); }

}  // namespace mer
