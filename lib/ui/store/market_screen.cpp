/*
 * Draws the market page from the figures the car log facade holds for the current car. A build
 * reads similar cars, prices and stations by the car's id, then lays out one card for each of the
 * three topics, with a short text in place of the rows where a topic has none. Nothing is fetched
 * during a build: pulling the page down runs the refresh, which asks the facade for new figures
 * and records only whether the network failed. That one flag decides if the offline notice stands
 * above the cards. The helpers outside the state turn counts into bar lengths and amounts into
 * text that keeps its order in a right-to-left language.
 */
#include "lib/ui/store/market_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/shared_figures.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <cmath>

namespace mer {
namespace market_page_detail {

// Puts the text between a left-to-right isolate mark and its closing mark, so a fault code or a
// number range keeps its own order inside a right-to-left line and does not disturb the words
// around it.
QString isolate(const QString& s) { return QChar(0x2066) + s + QChar(0x2069); }

// Stretch gives the children the full width, and the minimum main size keeps the column as tall as
// its content, which it needs inside a scrolling list where the height has no limit.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 6) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = spacing, .children = std::move(children)});
}

// One labelled row with the owners' count, an optional second line and a thin bar below. A key
// also names the bar itself with "-bar" added; an empty key leaves both without one, as the
// service rows do.
tk::WidgetPtr bar(tk::BuildContext& ctx, const QString& label, qint64 count, qint64 max, const QString& key = {}, const std::optional<QString>& sub = {}) {
    const AppLocalizations& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);
    // Worked out before the layout callback and captured by value there, because the callback runs
    // at layout time, when the locals of this call are gone.
    const double fill = marketBarFill(count, max);
    std::vector<tk::WidgetPtr> rows{tk::Row({.spacing = 8, .children = {tk::Expanded(tk::Text(label)), tk::Text(l.marketOwners(count), {.style = text.bodySmall})}})};
    if (sub) rows.push_back(tk::Text(*sub, {.style = text.bodySmall}));
    // The bar is hidden from screen readers, since the count in the text above already says the
    // same thing.
    rows.push_back(tk::Semantics({.excludeSemantics = true,
                                  .child = tk::LayoutBuilder([fill, look](tk::BuildContext&, const tk::BoxConstraints& box) -> tk::WidgetPtr {
                                      std::vector<tk::WidgetPtr> layers{tk::Container({.decoration = tk::BoxDecoration{.color = look.tile(), .borderRadius = tk::BorderRadius::circular(3)},
                                                                                       .height = 6})};
                                      // A zero fill draws nothing over the track.
                                      if (fill > 0)
                                          layers.push_back(tk::Positioned({.top = 0,
                                                                           .start = 0,
                                                                           .width = box.maxWidth * fill,
                                                                           .height = 6,
                                                                           .child = tk::Container({.decoration = tk::BoxDecoration{.color = look.accent(), .borderRadius = tk::BorderRadius::circular(3)}})}));
                                      // The expanding stack stretches the track to the full width.
                                      // The filled part is placed from the start edge, so it grows
                                      // from the side where reading begins: at a width of 300 and
                                      // a fill of 0.25 it is 75 wide.
                                      return tk::SizedBox({.height = 6, .child = tk::Stack({.fit = tk::StackFit::expand, .children = std::move(layers)})});
                                  }),
                                  .key = key.isEmpty() ? tk::Key() : tk::Key(key + QStringLiteral("-bar"))}));
    return tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 4), .child = column(std::move(rows), 3), .key = key.isEmpty() ? tk::Key() : tk::Key(key)});
}

class MarketState : public tk::State<MarketScreen> {
public:
    // The slot belongs to the state, so each run of this hook hands over the same one and not a
    // fresh slot.
    void didChangeDependencies() override { usageOpen(usage_, &AppScope::read<LogFacade>(context()).usage(), QStringLiteral("owner.prices")); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const AppLocalizations& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const QString lang = L10nX::lang(ctx);
        // With no current car the three figures below stay as they were default-constructed, and
        // the page still draws all its cards.
        const std::optional<Vehicle> car = app.currentVehicle();
        SimilarCars similar;
        MarketPrices prices;
        std::vector<StationFigure> stations;
        if (car) {
            similar = app.sharedFigures().similar(car->id);
            prices = app.sharedFigures().prices(car->id);
            stations = app.sharedFigures().stations(car->id);
        }

        std::vector<tk::WidgetPtr> list;
        // The notice is added to the cards and does not replace them, so the figures already held
        // stay readable while offline.
        if (offline_) list.push_back(SectionCard({.child = tk::Text(l.shareCarNeedsOnline()), .key = QStringLiteral("market-offline")}));

        std::vector<tk::WidgetPtr> s{CardTitle({.icon = merIcon(glyph::trending_up), .title = l.marketSimilar()})};
        if (similar.isEmpty()) {
            s.push_back(tk::Text(l.marketSimilarNone(), {.key = QStringLiteral("market-similar-none")}));
        } else {
            // The mileage band needs both ends. If either is absent, the text says that the
            // figures cover the whole model.
            s.push_back(tk::Text(similar.fromKm && similar.toKm ? l.marketBand(fmtNumber(ctx, *similar.fromKm), fmtNumber(ctx, *similar.toKm)) : l.marketWholeModel(),
                                 {.style = text.bodySmall, .key = QStringLiteral("market-band")}));
            // The first fault sets the full length for the whole list: owners of 40, 25 and 10
            // give fills of 1, 0.625 and 0.25. The list must come with its largest count first for
            // the lengths to compare, and the empty test is needed because front() on an empty
            // vector is undefined.
            const qint64 faultMax = similar.faults.empty() ? 0 : similar.faults.front().owners;
            for (const SimilarFault& f : similar.faults)
                s.push_back(bar(ctx, isolate(f.code), f.owners, faultMax, QStringLiteral("market-fault-") + f.code, f.title));
            if (!similar.services.empty()) {
                tk::TextStyle semi = text.titleSmall;
                semi.fontWeight = 600;
                s.push_back(tk::Padding({.padding = tk::EdgeInsets{.top = 8}, .child = tk::Text(l.marketServices(), {.style = semi})}));
                // Services are measured against their own first entry, not the faults' one, so bar
                // lengths compare only within one list. The test around this block has already
                // ruled out an empty list.
                const qint64 serviceMax = similar.services.front().owners;
                for (const SimilarService& sv : similar.services) s.push_back(bar(ctx, categoryLabel(l, sv.category), sv.owners, serviceMax));
            }
        }
        list.push_back(SectionCard({.child = column(std::move(s)), .key = QStringLiteral("market-similar")}));

        std::vector<tk::WidgetPtr> p{CardTitle({.icon = merIcon(glyph::sell), .title = l.marketPrices()})};
        if (prices.isEmpty()) {
            p.push_back(tk::Text(l.marketPricesNone(), {.key = QStringLiteral("market-prices-none")}));
        } else {
            p.push_back(tk::Text(l.marketPricesHint(), {.style = text.bodySmall}));
            // Made before both loops because the fuel rows use the same style as the part and
            // service prices.
            tk::TextStyle large = text.titleMedium;
            large.fontWeight = 600;
            for (const PriceFigure& f : prices.items) {
                // Both numbers and the dash are isolated as one piece. Otherwise a right-to-left
                // line could show the high price before the low one.
                const QString range = isolate(fmtNumberIn(lang, f.low) + QStringLiteral(" – ") + fmtNumberIn(lang, f.high));
                // The key joins category and currency, so one category priced in two currencies
                // gives two distinct rows.
                p.push_back(tk::Row({.spacing = 12,
                                     .children = {tk::Expanded(column({tk::Text(categoryLabel(l, f.category)),
                                                                       tk::Text(f.sameModel ? l.marketFromModel(f.owners) : l.marketFromAll(f.owners), {.style = text.bodySmall})},
                                                                      2)),
                                                  tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::end,
                                                              .mainAxisSize = tk::MainAxisSize::min,
                                                              .children = {tk::Text(marketPrice(f.mid, f.currency), {.style = large}),
                                                                           tk::Text(range, {.style = text.bodySmall})}})},
                                     .key = QStringLiteral("market-price-") + f.category + u'-' + f.currency}));
            }
            // A price per litre that is infinite or not a number shows the no-value text instead
            // of a meaningless figure. These rows stand inside the branch for non-empty prices.
            for (const FuelPriceRow& f : prices.fuel)
                p.push_back(tk::Row({.spacing = 12,
                                     .children = {tk::Expanded(tk::Text(l.marketFuel())),
                                                  tk::Text(std::isfinite(f.perLitre) ? marketPrice(f.perLitre, f.currency) : noValueText(), {.style = large})},
                                     .key = QStringLiteral("market-fuel-") + f.currency}));
        }
        list.push_back(SectionCard({.child = column(std::move(p), 8), .key = QStringLiteral("market-prices")}));

        std::vector<tk::WidgetPtr> st{CardTitle({.icon = merIcon(glyph::local_gas_station), .title = l.stationsOthersTitle()})};
        if (stations.empty()) {
            st.push_back(tk::Text(l.stationsOthersNone(), {.key = QStringLiteral("market-stations-none")}));
        } else {
            // At most the first 15 stations are shown, in the order they were given. The type is
            // written out because the literal and size() differ in type, and std::min needs one
            // type for both.
            for (size_t i = 0; i < std::min<size_t>(15, stations.size()); ++i) {
                const StationFigure& f = stations[i];
                // The larger count picks the thumb. A tie, such as 3 good and 3 bad or none of
                // either, falls through to the plain station icon.
                const char32_t icon = f.good > f.bad ? glyph::thumb_up : f.bad > f.good ? glyph::thumb_down : glyph::local_gas_station;
                // Keyed by position, because two stations can carry the same name.
                st.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                      .spacing = 10,
                                      .children = {tk::Icon(merIcon(icon), {.size = 18}),
                                                   tk::Expanded(column({tk::Text(f.name),
                                                                        tk::Text(l.stationsOthersRow(QString::number(f.bad), QString::number(f.good), QString::number(f.owners)),
                                                                                 {.style = text.bodySmall})},
                                                                       2))},
                                      .key = QStringLiteral("market-station-") + QString::number(i)}));
            }
            st.push_back(tk::Text(l.stationsOthersNote(), {.style = text.bodySmall}));
        }
        list.push_back(SectionCard({.child = column(std::move(st), 8), .key = QStringLiteral("market-stations")}));
        list.push_back(tk::Text(l.marketNote(), {.style = text.bodySmall, .key = QStringLiteral("market-note")}));

        // The list stays scrollable even when its content is shorter than the screen; without that
        // a short page could not be pulled down to refresh.
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.marketTitle())}),
                             .body = tk::RefreshIndicator({.onRefresh = [this] { return refresh(); },
                                                           .child = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 24},
                                                                                  .alwaysScrollable = true,
                                                                                  .children = {column(std::move(list), 8)}})})});
    }

private:
    // A network failure turns the notice on and a success turns it off. An ApiException leaves the
    // flag alone, so a notice from an earlier pull stays until a refresh succeeds.
    rt::Task<void> refresh() {
        LogFacade& app = AppScope::read<LogFacade>(context());
        try {
            co_await app.refreshFigures();
        } catch (const NetworkException&) {
            setState([&] { offline_ = true; });
            co_return;
        } catch (const ApiException&) {
            co_return;
        }
        // Reached only when the call threw nothing, since both handlers return first.
        setState([&] { offline_ = false; });
    }

    // Starts false, so the notice appears only after a pull has failed, not on opening the page.
    bool offline_ = false;
    UsageSlot usage_;
};

}  // namespace market_page_detail

// The early return keeps a zero maximum out of the division. The casts keep the fraction: 30 of 40
// gives 0.75, where whole-number division would give 0. A count above the maximum, such as 50 of
// 40, is held at 1 so the bar cannot run past its track.
double marketBarFill(qint64 count, qint64 max) {
    if (max <= 0 || count <= 0) return 0;
    return std::min(1.0, double(count) / double(max));
}

// The currency joins the number before the isolation, so the pair moves as one unit in a
// right-to-left line. An empty currency adds no trailing space.
QString marketPrice(double amount, const QString& currency) {
    QString s = fmtPlain(amount);
    if (!currency.isEmpty()) s += u' ' + currency;
    return ltrIsolate(s);
}

std::unique_ptr<tk::StateBase> MarketScreen::createState() const { return std::make_unique<market_page_detail::MarketState>(); }

}  // namespace mer
