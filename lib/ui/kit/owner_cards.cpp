#include "lib/ui/kit/owner_cards.h"

#include "lib/controller/app_controller.h"
#include "lib/core/carlog/shared_figures.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "toolkit/animation/implicit.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"

namespace mer {
namespace {

constexpr char32_t kCardIconInfo = 0xE88E;     // info
constexpr char32_t kCardIconWarning = 0xE002;  // warning
constexpr char32_t kCardIconError = 0xE000;    // error
constexpr char32_t kCardIconRefresh = 0xE5D5;  // refresh

class LoaderState : public tk::State<OnlineLoader> {
public:
    void initState() override { reload(); }

    void reload() {
        setState([&] {
            loading_ = true;
            error_ = nullptr;
        });
        rt::Task<void> work = start();
        run(std::move(work), [this] { setState([&] { loading_ = false; }); },
            [this](std::exception_ptr e) {
                setState([&] {
                    error_ = std::move(e);
                    loading_ = false;
                });
            });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& scheme = tk::Theme::of(ctx).colorScheme;
        const auto& a = widget().args;
        if (a.hasContent) {
            std::vector<tk::WidgetPtr> column;
            if (loading_) column.push_back(tk::SizedBox({.height = 2, .child = tk::LinearProgressIndicator({.key = QStringLiteral("online-progress")})}));
            if (error_) {
                QString text = ownerErrorText(ctx, error_);
                if (a.cachedAt) text += QLatin1Char(' ') + l.viewCachedAt(fmtDateTime(ctx, a.cachedAt));
                const tk::Color ink = scheme.onSecondaryContainer;
                column.push_back(tk::AnimatedColor(
                    {.color = scheme.secondaryContainer,
                     .builder = [text, ink](tk::BuildContext&, tk::Color c) -> tk::WidgetPtr {
                         return tk::Container({.padding = tk::EdgeInsets::symmetric(16, 8),
                                               .color = c,
                                               .child = tk::Row({.spacing = 8,
                                                                 .children = {tk::Icon(merIcon(kCardIconError), {.size = 18, .color = ink}),
                                                                              tk::Expanded(tk::Text(text, {.style = {.color = ink}}))}})});
                     },
                     .key = QStringLiteral("online-error")}));
            }
            column.push_back(tk::Expanded(a.builder ? a.builder(ctx) : tk::WidgetPtr(tk::SizedBox::shrink())));
            return tk::RefreshIndicator({.onRefresh = [this]() -> rt::Task<void> { return refreshed(); },
                                         .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = column}),
                                         .key = QStringLiteral("online-refresh")});
        }
        if (loading_) return tk::Center(tk::CircularProgressIndicator({.key = QStringLiteral("online-spinner")}));
        const QString message = error_ ? ownerErrorText(ctx, error_) : l.onlineOnly();
        return tk::Center(tk::Padding(
            {.padding = tk::EdgeInsets::all(24),
             .child = tk::Column({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                  .spacing = 12,
                                  .children = {tk::Text(message, {.textAlign = tk::TextAlign::center, .key = QStringLiteral("online-message")}),
                                               tk::OutlinedButton({.onPressed = [this] { reload(); },
                                                                   .icon = tk::Icon(merIcon(kCardIconRefresh)),
                                                                   .child = tk::Text(l.retry()),
                                                                   .key = QStringLiteral("online-retry")})}})}));
    }

private:
    // The caller's load; one that throws at once fails like one that fails later.
    rt::Task<void> start() { return runLoad(widget().args.load); }
    static rt::Task<void> runLoad(std::function<rt::Task<void>()> load) {
        if (!load) co_return;
        auto work = load();
        co_await std::move(work);
    }

    // Pull to refresh: a new load; the indicator goes when it is started.
    rt::Task<void> refreshed() {
        reload();
        return runLoad({});
    }

    bool loading_ = true;
    std::exception_ptr error_;
};

}  // namespace

PriceVerdict priceVerdict(const PriceFigure& figure, std::optional<double> price) {
    if (!price) return PriceVerdict::none;
    switch (figure.judge(*price)) {
        case 2: return PriceVerdict::farAbove;
        case 1: return PriceVerdict::above;
        case -1: return PriceVerdict::below;
        default: return PriceVerdict::usual;
    }
}

QString priceHintText(const AppLocalizations& l, PriceVerdict verdict, const QString& range) {
    switch (verdict) {
        case PriceVerdict::farAbove: return l.priceFarAbove(range);
        case PriceVerdict::above: return l.priceAbove(range);
        case PriceVerdict::below: return l.priceBelow(range);
        case PriceVerdict::usual: return l.priceUsual(range);
        case PriceVerdict::none: break;
    }
    return l.priceRange(range);
}

tk::WidgetPtr PriceHint::build(tk::BuildContext& context) const {
    AppController& app = AppScope::of(context);
    const auto vehicle = app.currentVehicle();
    if (!vehicle) return tk::SizedBox::shrink();
    const std::optional<PriceFigure> figure = app.figures().prices(vehicle->id).of(args.category, args.currency);
    if (!figure) return tk::SizedBox::shrink();
    const QString range = ltrIsolate(fmtNumber(context, figure->low) + QStringLiteral(" \u2013 ") + fmtNumber(context, figure->high));
    const PriceVerdict verdict = priceVerdict(*figure, args.price);
    const auto& text = tk::Theme::of(context).textTheme;
    const tk::WidgetPtr icon = verdict == PriceVerdict::farAbove ? tk::Icon(merIcon(kCardIconWarning), {.size = 16, .color = tk::Color(0xFFB7791F)})
                                                                 : tk::Icon(merIcon(kCardIconInfo), {.size = 16});
    return tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 6},
                        .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                          .spacing = 6,
                                          .children = {icon, tk::Expanded(tk::Text(priceHintText(L10nX::l(context), verdict, range),
                                                                                   {.style = text.bodySmall, .key = QStringLiteral("price-hint")}))}})});
}

std::unique_ptr<tk::StateBase> OnlineLoader::createState() const { return std::make_unique<LoaderState>(); }

}  // namespace mer
