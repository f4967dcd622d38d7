/*
 * Builds the scrolling page that the home tab shows to a user without an account. Its figures are
 * constants, and it keeps no state of its own. The sample car's texts and the account buttons are
 * there from the first frame, while the figures, the tools and the locked cards wait in BuildLater
 * boxes whose reserved heights hold their place. Taps lead two ways: a tool tile pushes its own
 * page at once, whereas the locked cards and the two buttons all go to openVehiclePicker, which
 * asks for an account first. Tools that the shell control has switched off are dropped before the
 * grid is laid out.
 */
#include "lib/ui/guides/guide_spot.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/shell/guest_home.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/drive/monitor_parts.h"
#include "lib/ui/kit/car_art.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/shell/garage.h"
#include "lib/ui/shell/mer_icons.h"
#include "lib/ui/shell/shell_services.h"
#include "lib/ui/store/shop_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/animation/curves.h"
#include "toolkit/build_later.h"
#include "toolkit/controls/layout.h"
#include "toolkit/paint/canvas.h"

#include <algorithm>
#include <cmath>

namespace mer {
namespace {

// The value the sample's odometer stands at when the growth is complete.
constexpr qint64 kSampleOdometer = 64'300;
// About the height of the tools and the locked features, kept for them in
// the page's first frame.
constexpr double kBelowHeight = 900;
// The height of the sample's figures: gauges, tiles and a note.
constexpr double kPanelHeight = 330;

// The colour drawn cars are painted in on a look.
tk::Color carBodyOf(const MerLook& look) { return tk::lerpColor(look.muted(), look.accent(), 0.3); }

// Draws the car and the odometer from one growth value, so the car's fading in and the counting
// figure keep step and end together.
class SampleCar : public tk::StatelessWidget {
public:
    // The outer context stays unused: the builder works with the one Grow hands it and looks up
    // texts and colours through that.
    tk::WidgetPtr build(tk::BuildContext&) const override {
        return Grow({.animationKey = QStringLiteral("guest"),
                     .duration = rt::milliseconds(900),
                     .curve = tk::curves::easeOutCubic(),
                     .builder = [](tk::BuildContext& c, double p) -> tk::WidgetPtr {
                         const auto& l = L10nX::l(c);
                         const MerLook look = MerLook::of(c);
                         // The figure follows the eased progress: at p = 0.5 it shows 32,150, and
                         // at p = 1 exactly 64,300. Rounding gives fmtNumber a whole number at
                         // each step in between.
                         const auto odometer = qint64(std::llround(p * double(kSampleOdometer)));
                         // The fixed heights in this column, 10 + 10 + 220 + 10, use 250 of the
                         // 456 that GuestHome gives the widget. The heading, the chip, the
                         // odometer and the padding share the rest, so a taller drawing needs that
                         // number raised too. In the drawing's box of 300 by 220 the disc is
                         // centred (55 + 190 + 55 across, 15 + 190 + 15 down); the car has 5 free
                         // on either side and ends at 80 + 130 = 210, 10 above the bottom.
                         return tk::Column(
                             {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                              .mainAxisSize = tk::MainAxisSize::min,
                              .children = {
                                  tk::Text(l.guestHero(), {.style = {.fontSize = 30, .fontWeight = 700, .color = look.title()},
                                                           .textAlign = tk::TextAlign::center,
                                                           .maxLines = 2}),
                                  tk::SizedBox({.height = 10}),
                                  tk::Center(TagChip({.label = l.guestSample(), .icon = merIcon(glyph::visibility), .selected = false})),
                                  tk::SizedBox({.height = 10}),
                                  // The drawing and the pattern behind it come in the page's
                                  // third frame: in its first two the car has hardly begun to
                                  // show (the growth starts at nothing), the pattern's first
                                  // painting costs a frame more than the rest of the page, and
                                  // the second frame brings the figures, the tools and the
                                  // locked features.
                                  tk::SizedBox(
                                      {.height = 220,
                                       .child = tk::BuildLater({.frames = 2, .height = 220, .child = ThemePattern(
                                           {.color = look.accent().withOpacity(0.10),
                                            .child = tk::Opacity(
                                                {.opacity = p,
                                                 .child = tk::Center(tk::Directionality(
                                                     {.textDirection = tk::TextDirection::ltr,
                                                      .child = tk::SizedBox(
                                                          {.width = 300,
                                                           .height = 220,
                                                           .child = tk::Stack(
                                                               {.children = {tk::Positioned({.left = 55, .top = 15, .width = 190, .height = 190,
                                                                                             .child = GlowDisc({.size = 190})}),
                                                                             tk::Positioned({.left = 5, .top = 80, .width = 290, .height = 130,
                                                                                             .child = CarArt({.bodyStyle = QStringLiteral("sedan"),
                                                                                                              .color = carBodyOf(look).argb,
                                                                                                              .label = l.dashCarDrawing()})})}})})}))})})})}),
                                  tk::SizedBox({.height = 10}),
                                  // The unit is the one the gauges below use (the language's own),
                                  // in the page's own direction.
                                  tk::Text(fmtNumber(c, odometer) + u' ' + l.kmShort(),
                                           {.style = {.fontSize = 38, .fontWeight = 700, .color = look.title()},
                                            .textAlign = tk::TextAlign::center,
                                            .key = "guest-odometer"}),
                              }});
                     }});
    }
};

// The amounts are constants; the labels, the units and the formatting of the numbers come from the
// context's language.
class SamplePanel : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        // The fixed heights, 150 + 12 + 118 + 12, make 292 of the 330 in kPanelHeight, which
        // leaves 38 for the note and whatever Panel adds around its child. A change here belongs
        // in kPanelHeight as well, or the place kept in the first frame no longer fits. The cost
        // is isolated left to right so that the number and the currency keep their order on a
        // right-to-left page.
        return Panel(
            {.child = tk::Column(
                 {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                  .mainAxisSize = tk::MainAxisSize::min,
                  .children = {
                      tk::SizedBox({.height = 150, .child = tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::spaceAround,
                               .crossAxisAlignment = tk::CrossAxisAlignment::start,
                               .children = {Gauge({.fraction = 0.62, .value = fmtNumber(ctx, 410), .label = l.homeGaugeRange(),
                                                   .unit = l.kmShort(), .size = 112, .key = "guest-gauge-range"}),
                                            Gauge({.fraction = 0.24, .value = fmtNumber(ctx, 1200), .label = l.guestStatNext(),
                                                   .unit = l.kmShort(), .size = 112, .key = "guest-gauge-oil"})}})}),
                      tk::SizedBox({.height = 12}),
                      tk::SizedBox({.height = 118, .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 10,
                               .children = {tk::Expanded(InfoTile({.icon = merIcon(glyph::oil_barrel), .label = l.guestStatFuel(),
                                                                   .value = l.fuelValue(QStringLiteral("8.9")), .key = "guest-fuel"})),
                                            tk::Expanded(InfoTile({.icon = merIcon(glyph::receipt_long), .label = l.guestStatCost(),
                                                                   .value = ltrIsolate(QStringLiteral("95,000 IQD")), .key = "guest-cost"}))}})}),
                      tk::SizedBox({.height = 12}),
                      tk::Text(l.guestHeroNote(), {.style = theme.textTheme.bodySmall, .textAlign = tk::TextAlign::center}),
                  }})});
    }
};

// One tile of the grid. The page is held as an AnyPage so that pages of different types fit into
// one list.
struct Tool {
    // Serves both as the name the shell control is asked about and as the end of the tile's key,
    // as in "tool-lights", so renaming it affects both.
    const char* id;
    QString label;
    char32_t glyph;
    AnyPage page;
};

tk::WidgetPtr heading(tk::BuildContext& ctx, const QString& text) {
    return tk::Padding({.padding = tk::EdgeInsets{.left = 4, .top = 18, .right = 4, .bottom = 6},
                        .child = tk::Text(text, {.style = tk::Theme::of(ctx).textTheme.titleMedium})});
}

// Makes a tile for each tool that is switched on, then cuts the tiles into rows of equal cells.
// With all tools off it returns a column without rows, and the heading that GuestHome puts above
// it still shows.
tk::WidgetPtr toolsGrid(tk::BuildContext& ctx) {
    const auto& l = L10nX::l(ctx);
    const AppControl control = shellControl(ctx);
    // Made anew in each build because the labels are in the current language. The order here is
    // the order on screen.
    const std::vector<Tool> tools{
        {"symptoms", l.hubSymptoms(), glyph::search, SymptomPage{}},
        {"lights", l.hubLights(), glyph::light, LightsPage{}},
        {"faults", l.outAnyTitle(), glyph::report_problem, AnyCarFaultsPage{}},
        {"buyer", l.buyTitle(), glyph::local_offer, BuyerPage{}},
        {"contract", l.ctTitle(), glyph::receipt_long, ContractPage{}},
        {"emergency", l.emergencyButton(), glyph::car_crash, EmergencyPage{}},
        {"training", l.trnTitle(), glyph::school, TrainingPage{}},
        {"ideas", l.ideaTitle(), glyph::lightbulb, IdeasPage{}},
    };
    const auto ref = ctx.ref();
    std::vector<tk::WidgetPtr> tiles;
    for (const Tool& t : tools) {
        const QString id = QString::fromLatin1(t.id);
        // Skipped before the rows are cut, so the tiles that remain close up and leave no gap.
        if (control.isOff(id)) continue;
        const QString label = t.label;
        tiles.push_back(SectionCard({.child = tk::Row({.spacing = 10,
                                                       .children = {LeadingTile({.icon = merIcon(t.glyph), .size = 34}),
                                                                    tk::Expanded(tk::Text(label, {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis}))}}),
                                     .onTap = [ref, page = t.page] {
                                         // `page` is the handler's own copy, since the table it
                                         // came from is gone by the time of a tap.
                                         runWhileMounted(ref, [&] { return pushRoute(ref, page); });
                                     },
                                     .padding = tk::EdgeInsets::all(12),
                                     .key = "tool-" + id}));
    }
    // Rows of equal flexible cells: as many columns of at least 150 as the
    // window gives (one to four).
    const double width = tk::MediaQuery::of(ctx).width - 32;
    // n columns of 150 with gaps of 8 need 158n - 8, hence the 8 added before the division. A
    // window of 340 leaves 308, and 316 / 158 gives 2 columns of exactly 150; a window of 339
    // gives 1. From 656 on the result is 4. The lower bound of 1 also keeps the step of the loop
    // below from being zero.
    const int columns = std::clamp(int((width + 8) / 158), 1, 4);
    std::vector<tk::WidgetPtr> rows;
    // Goes forward a whole row at a time: seven tiles in three columns give rows that start at 0,
    // 3 and 6.
    for (std::size_t i = 0; i < tiles.size(); i += std::size_t(columns)) {
        std::vector<tk::WidgetPtr> cells;
        for (int k = 0; k < columns; ++k) {
            const std::size_t j = i + std::size_t(k);
            // Empty cells fill up a short last row, so its tiles keep the column width and do not
            // spread. With seven tiles in three columns that row holds one tile and two empty
            // cells.
            cells.push_back(tk::Expanded(j < tiles.size() ? tiles[j] : tk::WidgetPtr(tk::SizedBox::shrink())));
        }
        rows.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 8, .children = std::move(cells)}));
    }
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(rows)});
}

// One card about something an account brings. The card describes the feature and does not open it.
struct Feature {
    // Used only for the card's key, as in "guest-stats"; unlike a tool's id, it is not checked
    // against the shell control.
    const char* id;
    QString title;
    QString body;
    // A finished icon, not a character as in Tool, because one of the features takes its icon from
    // MerIcons and not from a glyph.
    tk::IconData glyph;
};

// The lock at the end carries a semantic label, so a screen reader also announces that the feature
// is locked.
tk::WidgetPtr lockedCard(tk::BuildContext& ctx, const Feature& f) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    // The handler keeps a ref and not ctx, because it runs after this build is over and the page
    // may be gone by then.
    const auto ref = ctx.ref();
    return SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                          .spacing = 12,
                                          .children = {LeadingTile({.icon = f.glyph, .size = 40}),
                                                       tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                .spacing = 4,
                                                                                .children = {tk::Text(f.title, {.style = theme.textTheme.titleMedium}),
                                                                                             tk::Text(f.body, {.style = theme.textTheme.bodyMedium})}})),
                                                       tk::Icon(merIcon(glyph::lock), {.size = 20, .color = look.muted(), .semanticLabel = l.guestLocked()})}}),
                        .onTap = [ref] {
                            // The feature plays no part in the tap: each card starts the same flow
                            // with the default options, so the account page opens on registration.
                            runWhileMounted(ref, [&] { return openVehiclePicker(ref); });
                        },
                        .key = "guest-" + QString::fromLatin1(f.id)});
}

}  // namespace

// Fills two lists. `list` holds the rows of the page itself; `below` gathers the tools and the
// locked cards, which become a single last row of `list` so that one BuildLater can put them all
// off together.
tk::WidgetPtr GuestHome::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    const auto ref = ctx.ref();
    std::vector<tk::WidgetPtr> list{
        // The walkie strip stands first; it shows nothing on this build.
        std::make_shared<WalkieStrip>(WalkieStrip::MakeRadio{}, tk::Key(QStringLiteral("guest-walkie"))),
        // A fixed height, so the list never squeezes the drawing.
        tk::SizedBox({.height = 456, .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 8), .child = SampleCar()}), .key = "guest-sample"}),
        tk::FilledButton({.onPressed = [ref] {
                              runWhileMounted(ref, [&] { return openVehiclePicker(ref); });
                          },
                          .icon = tk::Icon(merIcon(glyph::add_circle)),
                          .child = tk::Text(l.guestCta()),
                          .key = "guest-cta"}),
        tk::TextButton({.onPressed = [ref] {
                            // Meant for someone who has an account already, so the account page
                            // opens on sign-in. If that account holds cars, openVehiclePicker ends
                            // without showing the picker.
                            runWhileMounted(ref, [&] { return openVehiclePicker(ref, {.registerMode = false}); });
                        },
                        .child = tk::Text(l.accountHaveOne()),
                        .key = "guest-login"}),
        tk::SizedBox({.height = 8}),
        // The sample's figures, at the foot of the first screen, come in the
        // second frame too.
        tk::BuildLater({.height = kPanelHeight, .child = SamplePanel(), .key = "guest-panel"}),
    };
    // Below the first screen: the tools and the locked features come in the
    // frame after the page's first.
    std::vector<tk::WidgetPtr> below{
        heading(ctx, l.guestTry()),
        // The store's card: nothing while the store is closed.
        ShopCard(),
        guideSpot("guest", toolsGrid(ctx)),
        heading(ctx, l.guestWith()),
    };
    const std::vector<Feature> features{
        {"stats", l.guestF1(), l.guestF1Body(), merIcon(glyph::bar_chart)},
        {"service", l.guestF2(), l.guestF2Body(), MerIcons::generalService()},
        {"papers", l.guestF3(), l.guestF3Body(), merIcon(glyph::description)},
        {"screen", l.guestF4(), l.guestF4Body(), merIcon(glyph::qr_code)},
        {"family", l.guestF5(), l.guestF5Body(), merIcon(glyph::family_restroom)},
    };
    // The cards follow the heading that `below` ends with at this point, so another section has to
    // go in before that heading or after this loop.
    for (const Feature& f : features) below.push_back(lockedCard(ctx, f));
    // `below` is moved from here, so whatever belongs in it must be added earlier. The column has
    // one reserved height for all its parts, and a tool or feature more makes kBelowHeight a less
    // close estimate.
    list.push_back(tk::BuildLater({.height = kBelowHeight,
                                   .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                        .mainAxisSize = tk::MainAxisSize::min,
                                                        .children = std::move(below)}),
                                   .key = "guest-below"}));
    // toolsGrid counts on the 16 on either side when it takes 32 from the window's width, so the
    // two have to change together.
    return tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24}, .children = std::move(list)});
}

}  // namespace mer
