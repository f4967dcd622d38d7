/*
 * Builds the car's card as one Grow animation whose single value t drives the picture's slide, the
 * glow behind it and the counting odometer. The picture comes from a chain of builders in which
 * each has the next as its fallback: the owner's photo, the side picture of the variant, the
 * model's image and at last a drawing with no further fallback. Photo runs one load from initState
 * and rebuilds when it ends, with bytes or without. HeroCard::build reads the car, its odometer
 * and its unit once, and the animation's builder then draws its frames from those values.
 */
#include "lib/ui/owner/hero_card.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/base/checked_math.h"
#include "lib/core/carlog/figures/car_odometer.h"
#include "lib/core/carlog/figures/spend_report.h"
#include "lib/core/carlog/units.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/car_art.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/owner/car_photo_sheet.h"
#include "lib/ui/vehicle/car_side_picture.h"
#include "toolkit/animation/curves.h"
#include "toolkit/image.h"

#include <algorithm>
#include <cmath>

namespace mer {
namespace owner_hero_card {

// Fast at first, slow at the end: t = 0.5 already gives 1 - 0.125 = 0.875. It doesn't clamp, so
// callers must pass t within 0 to 1.
double easeOutCubic(double t) { return 1 - std::pow(1 - t, 3); }
// Slow at both ends. The two branches meet at t = 0.5, where 4 * 0.125 and 1 - 1/2 both give 0.5,
// so the motion has no jump there.
double easeInOutCubic(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }

using Builder = std::function<tk::WidgetPtr(tk::BuildContext&)>;

struct PhotoArgs {
    // May end in three ways that all lead to the fallback: no value, empty bytes or a
    // std::exception.
    std::function<rt::Task<std::optional<QByteArray>>()> load;
    // True for the owner's photo, which fills the area and may be cropped; false for a model
    // image, which is shown whole.
    bool own = false;
    QString label;
    // Shown once the load has ended without a usable picture. It may itself be a widget that
    // loads, which is how the chain of pictures goes on.
    Builder fallback;
    Builder drawing;
    tk::Key key;  // a new key starts a new load
};

// Waits for a picture's bytes: the drawing while loading, the fallback when
// none came or they are not a picture, else the picture.
class Photo : public tk::StatefulWidget {
public:
    explicit Photo(PhotoArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    PhotoArgs args;
};

// Keeps the result of one load. The two fields change together in load(), and build() picks the
// drawing, the fallback or the picture from them.
class PhotoState : public tk::State<Photo> {
public:
    void initState() override { run(load()); }
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const PhotoArgs& a = widget().args;
        // Tested before the bytes: until the load ends bytes_ is empty too, and without this test
        // the fallback would appear, and perhaps start its own load, while the picture is still on
        // its way.
        if (!done_) return a.drawing(ctx);
        if (!bytes_ || bytes_->isEmpty()) return a.fallback(ctx);
        // Copied because the error builder may run after this build has returned, when the
        // reference to the widget's args may no longer hold.
        const Builder fallback = a.fallback;
        return tk::Image::memory(*bytes_, {.fit = a.own ? tk::BoxFit::cover : tk::BoxFit::contain,
                                           .errorBuilder = [fallback](tk::BuildContext& c) { return fallback(c); },
                                           .semanticLabel = a.label});
    }

private:
    rt::Task<void> load() {
        std::optional<QByteArray> got;
        try {
            got = co_await widget().args.load();
        } catch (const std::exception&) {
            // A failed load ends like one that found nothing, so the card goes on to the fallback
            // instead of staying on the drawing.
            got.reset();
        }
        // Both fields are set in one setState, so no build sees a finished load without its bytes.
        setState([&] {
            done_ = true;
            bytes_ = std::move(got);
        });
    }
    bool done_ = false;
    std::optional<QByteArray> bytes_;
};

std::unique_ptr<tk::StateBase> Photo::createState() const { return std::make_unique<PhotoState>(); }

}  // namespace owner_hero_card

// Prepares the picture builders from the last resort up to the first choice, since each captures
// the one it falls back to, then hands them to the animation. They capture the car by value
// because they run after this function has returned.
tk::WidgetPtr HeroCard::build(tk::BuildContext& ctx) const {
    using namespace owner_hero_card;
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    const Vehicle v = args.vehicle;
    const CatalogBundle& catalog = app.catalog().bundle();
    // A car without a variant, or with one the catalog doesn't hold, leaves both pointers null.
    // The image id and body style are then empty, and the chain can still end at the drawing.
    const Variant* variant = v.variantId ? catalog.variant(*v.variantId) : nullptr;
    const CarModel* model = variant ? catalog.model(variant->modelId) : nullptr;
    const std::optional<QString> imageAssetId = model ? model->imageAssetId : std::nullopt;
    const std::optional<QString> bodyStyle = model ? model->bodyStyle : std::nullopt;
    const QString modelLine = vehicleModelLine(ctx, catalog, v);
    const bool hasPhoto = v.photoSha.has_value();

    const std::optional<CarOdometer> shown = app.ownerLog().carOdometer(v.id);
    const bool miles = app.units().miles(v.id);
    const bool archived = app.isVariantArchived(v);

    const Builder drawing = [bodyStyle](tk::BuildContext& c) -> tk::WidgetPtr {
        return CarArt({.bodyStyle = bodyStyle, .color = carBody(MerLook::of(c)), .label = L10nX::l(c).dashCarDrawing()});
    };
    // The model's image, or the drawing at once when the model has no image id. The key joins car
    // and image id, so a change of either starts a new load.
    const Builder modelOrDrawing = [&app, imageAssetId, drawing, v, modelLine](tk::BuildContext& c) -> tk::WidgetPtr {
        if (!imageAssetId) return drawing(c);
        GarageFacade* a = &app;
        const QString id = *imageAssetId;
        return Photo({.load = [a, id] { return a->assetBytes(id); },
                      .own = false,
                      .label = L10nX::l(c).pickModelImage(modelLine),
                      .fallback = drawing,
                      .drawing = drawing,
                      .key = tk::Key(QStringLiteral("hero-model|") + v.id + u'|' + id)});
    };
    // The key takes an empty part for a car without a variant, so choosing a variant later changes
    // the key.
    const Builder sidePicture = [&app, v, modelLine, modelOrDrawing](tk::BuildContext&) -> tk::WidgetPtr {
        return CarSidePicture({.app = &app,
                               .variantId = v.variantId,
                               .name = modelLine,
                               .fallback = modelOrDrawing,
                               .key = tk::Key(QStringLiteral("hero-side|") + v.id + u'|' + v.variantId.value_or(QString()))});
    };
    // The first choice. While the owner's photo loads the drawing stands in, not the side picture;
    // the side picture's turn comes when the photo can't be shown. The photo's hash is in the key,
    // so a replaced photo is loaded anew.
    const Builder picture = [&app, v, sidePicture, drawing](tk::BuildContext& c) -> tk::WidgetPtr {
        if (!v.photoSha) return sidePicture(c);
        GarageFacade* a = &app;
        return Photo({.load = [a, v] { return a->vehiclePhoto(v); },
                      .own = true,
                      .label = L10nX::l(c).photoYours(),
                      .fallback = sidePicture,
                      .drawing = drawing,
                      .key = tk::Key(QStringLiteral("hero-own|") + v.id + u'|' + *v.photoSha)});
    };

    const double width = tk::MediaQuery::of(ctx).width;
    // The height follows the width up to a width of 400, where 0.58 * 400 reaches the cap of 232.
    // A width of 360 gives 208.8.
    const double areaHeight = std::min(0.58 * width, 232.0);
    // The home list's width inside its padding: the picture area spans it.
    const double cardWidth = std::max(0.0, width - 32);
    // The curve is linear because the builder bends t itself, in a different way for the slide,
    // the glow and the number.
    return Grow({.animationKey = QStringLiteral("hero-") + v.id,
                 .duration = rt::milliseconds(1300),
                 .curve = tk::curves::linear(),
                 .builder = [=, &l, &theme](tk::BuildContext& c, double t) -> tk::WidgetPtr {
                     // The slide waits for the first 5% and is over at t = 0.8, which is from 65
                     // to 1040 ms of the 1300. Halfway, at t = 0.425, the inner value is 0.5 and p
                     // is 0.875. The clamp keeps the cubic from running outside 0 to 1.
                     const double p = easeOutCubic(std::clamp((t - 0.05) / 0.75, 0.0, 1.0));
                     // The glow and the pattern are complete at t = 0.7, before the picture stands
                     // still.
                     const double g = easeInOutCubic(std::clamp(t / 0.7, 0.0, 1.0));
                     std::vector<tk::WidgetPtr> column{tk::Text(vehicleVariantLine(c, catalog, v),
                                                                {.style = theme.textTheme.bodySmall,
                                                                 .textAlign = tk::TextAlign::center,
                                                                 .maxLines = 2,
                                                                 .overflow = tk::TextOverflow::ellipsis,
                                                                 .key = "home-variant-line"})};
                     if (archived)
                         column.push_back(tk::Text(l.variantArchivedNote(), {.style = theme.textTheme.bodySmall,
                                                                             .textAlign = tk::TextAlign::center,
                                                                             .key = "home-variant-archived"}));
                     std::vector<tk::WidgetPtr> stack;
                     // Pushed first so that it lies behind the picture. The owner's photo fills
                     // the area, so it gets no disc and starts 8 px from the top instead of at 28%
                     // of the height.
                     if (!hasPhoto)
                         stack.push_back(tk::Center(tk::Opacity({.opacity = g, .child = GlowDisc({.size = 0.98 * areaHeight})})));
                     // Slides in from the left edge in either reading direction.
                     stack.push_back(tk::Positioned({.left = -(1 - p) * 0.7 * width,
                                                     .top = hasPhoto ? 8.0 : 0.28 * areaHeight,
                                                     .right = (1 - p) * 0.7 * width,
                                                     .bottom = 8,
                                                     .child = tk::Opacity({.opacity = p, .child = picture(c)})}));
                     // Pushed last, so the button lies over the picture. It stands at the end
                     // edge, which changes sides with the reading direction.
                     stack.push_back(tk::Positioned(
                         {.top = 0,
                          .end = 0,
                          .child = tk::Tooltip({.message = l.photoAction(),
                                                .child = tk::GestureDetector({.onTap = [ref = c.ref(), v] {
                                                                                  runWhileMounted(ref, [&] { return showCarPhotoSheet(ref, v); });
                                                                              },
                                                                              .child = RingIcon({.icon = merIcon(glyph::photo_camera), .size = 42}),
                                                                              .key = "hero-photo"})})}));
                     column.push_back(tk::SizedBox(
                         {.height = areaHeight,
                          .child = ThemePattern({.color = look.accent().withOpacity(look.dark() ? 0.1 : 0.12),
                                                 .reveal = g,
                                                 .child = tk::Center(tk::SizedBox({.width = cardWidth,
                                                                                    .height = areaHeight,
                                                                                    .child = tk::Stack({.fit = tk::StackFit::expand, .children = std::move(stack)})}))})}));
                     // An unknown odometer gets its own text; a 0 here would read as a real value.
                     if (!shown) {
                         column.push_back(tk::Text(l.dashOdometerUnknown(), {.style = theme.textTheme.bodyMedium,
                                                                              .textAlign = tk::TextAlign::center,
                                                                              .key = "hero-odometer-unknown"}));
                     } else {
                         const qint64 value = miles ? MerUnits::kmToMiles(shown->km) : shown->km;
                         // Counts up to the value: 120000 at t = 0.5 shows 105000. At the end the
                         // whole number itself is used, not a product of doubles, so the last
                         // frame is exact. If the product can't be made a whole number, the full
                         // value is shown.
                         const qint64 counted = t < 1 ? realToWhole(double(value) * easeOutCubic(t)).value_or(value) : value;
                         const QString number = fmtNumber(c, counted);
                         column.push_back(tk::Text(miles ? l.unitMi(number) : l.unitKm(number),
                                                   {.style = {.fontSize = 38, .fontWeight = 700, .color = look.title(), .height = 1.1},
                                                    .textAlign = tk::TextAlign::center,
                                                    .key = "hero-odometer"}));
                         QStringList parts;
                         // The large number is in miles here, so the kilometres it was converted
                         // from are given below it.
                         if (miles) parts << l.unitKm(fmtNumber(c, shown->km));
                         parts << l.readingOdometer() << countryLabel(l, v.usageCountry);
                         // Flexible lets a long country name end in an ellipsis, which leaves room
                         // for the badge beside it.
                         std::vector<tk::WidgetPtr> sub{tk::Flexible({.child = tk::Text(parts.join(QStringLiteral(" · ")),
                                                                                       {.style = theme.textTheme.bodySmall,
                                                                                        .textAlign = tk::TextAlign::center,
                                                                                        .maxLines = 1,
                                                                                        .overflow = tk::TextOverflow::ellipsis,
                                                                                        .softWrap = false,
                                                                                        .key = "hero-odometer-sub"})})};
                         if (shown->simulated) sub.push_back(SimBadge());
                         column.push_back(tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                                   .mainAxisSize = tk::MainAxisSize::max,
                                                   .spacing = 6,
                                                   .children = std::move(sub)}));
                     }
                     return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                        .mainAxisSize = tk::MainAxisSize::min,
                                        .spacing = 6,
                                        .children = std::move(column)});
                 },
                 .key = tk::Key(QStringLiteral("hero-") + v.id)});
}

}  // namespace mer
