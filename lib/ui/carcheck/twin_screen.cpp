/*
 * Builds the page of the current car's condition by component: a drawn top view with tappable
 * areas, a detail card for the chosen component, a row for each component and cards for the
 * indicators. The state reads the car and its cached health on build, and the loader's refresh
 * ends in a rebuild that reads the cache again. The view itself holds no state: a tap on a drawn
 * area or a row goes through one callback to the state, which stores the component key and
 * rebuilds. A tap on evidence goes back to the state too, which picks the page to open from the
 * evidence type.
 */
#include "lib/ui/carcheck/twin_screen.h"

#include "lib/controller/facades/home_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/vehicle_feed.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/records/car_twin.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/carhistory/page_padding.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/owner_cards.h"
#include "lib/ui/kit/viewers.h"
#include "lib/ui/owner/records_screen.h"
#include "toolkit/animation/implicit.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/scaffold.h"
#include "toolkit/scopes.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QPainterPath>
#include <algorithm>
#include <vector>

namespace mer {

namespace twin_screen_detail {

// Upper bound of the drawing's width in layout units; the height follows at 7/4, so the largest
// box is 340 by 595.
constexpr double kDrawingMaxWidth = 340;

// Matches two exact status words. Any other word, an empty one included, gets the neutral grey, so
// a new status needs its own branch here and in known() to stand out.
tk::Color statusColour(const QString& status) {
    if (status == u"attention") return tk::Color(0xFFC2410C);
    if (status == u"recorded") return tk::Color(0xFF2B6CB0);
    return tk::Color(0xFF5F6272);
}

// True for the same two words that have a colour of their own in statusColour; hotspot() uses it
// to choose the stronger tint.
bool known(const QString& status) { return status == u"attention" || status == u"recorded"; }

// The generic top view of a car, in a box of width to height 4 to 7.
class TwinOutlinePainter : public tk::CustomPainter {
public:
    // Both colours come from the caller's theme, so the painter needs no context, and a theme
    // change reaches it as a new painter with other colours.
    TwinOutlinePainter(tk::Color line, tk::Color fill) : line_(line), fill_(fill) {}

    // All coordinates are fractions of the given size, so the picture scales with its box. Order
    // matters: the tires go first so that the filled body lies over whatever part of them it
    // meets, and the thinner lines come last, on top of the fill.
    void paint(tk::Canvas& c, tk::Size s) const override {
        const double W = s.width, H = s.height;
        // The tires use the same fractional rectangles as the component table, each narrowed by 2%
        // of the width on both sides: 6.8 units a side at a width of 340. Changing that table
        // therefore moves the painted tires as well.
        for (const TwinRect& r : twinRects(u"tires"))
            c.drawRRect(QRectF(QPointF((r.left + 0.02) * W, r.top * H), QPointF((r.right - 0.02) * W, r.bottom * H)), 0.03 * W,
                        tk::Paint::fill(line_.withOpacity(0.28)));

        // Body edges, then the corner radii: tx and ty for the two top corners, bx and by for the
        // tighter bottom ones. At 340 by 595 the sides lie at x 61.2 and 278.8, and the straight
        // top edge runs from 136 to 204.
        const double L = 0.18 * W, R = 0.82 * W, T = 0.03 * H, B = 0.97 * H;
        const double tx = 0.22 * W, ty = 0.09 * H, bx = 0.16 * W, by = 0.05 * H;
        // Traced clockwise from the end of the top left corner. Qt measures arc angles
        // counter-clockwise from three o'clock, so each sweep of -90 turns clockwise. Each line
        // has to stop exactly where the next arc starts, or arcTo adds a joining segment of its
        // own.
        QPainterPath body;
        body.moveTo(L + tx, T);
        body.lineTo(R - tx, T);
        body.arcTo(QRectF(R - 2 * tx, T, 2 * tx, 2 * ty), 90, -90);
        body.lineTo(R, B - by);
        body.arcTo(QRectF(R - 2 * bx, B - 2 * by, 2 * bx, 2 * by), 0, -90);
        body.lineTo(L + bx, B);
        body.arcTo(QRectF(L, B - 2 * by, 2 * bx, 2 * by), 270, -90);
        body.lineTo(L, T + ty);
        body.arcTo(QRectF(L, T, 2 * tx, 2 * ty), 180, -90);
        body.closeSubpath();
        const tk::Path outline(body);
        const tk::Paint stroke = tk::Paint::stroke(line_, 2);
        c.drawPath(outline, tk::Paint::fill(fill_));
        c.drawPath(outline, stroke);

        const tk::Paint glass = tk::Paint::stroke(line_.withOpacity(0.55), 1.5);
        // y is the height of both ends and b how far the control point lies above them, as
        // fractions of the height. A quadratic curve reaches half way to its control point: 0.335
        // with 0.035 has its middle at 0.3175, above its ends, while a negative b bends the line
        // downwards.
        const struct {
            double y, b;
        } kGlass[] = {{0.335, 0.035}, {0.575, -0.02}, {0.84, -0.03}};
        for (const auto& g : kGlass) {
            tk::Path line;
            line.moveTo(0.26 * W, g.y * H).quadraticTo(0.5 * W, (g.y - g.b) * H, 0.74 * W, g.y * H);
            c.drawPath(line, glass);
        }
        // Two mirrored strokes that start on the body's side edges, at 0.18 and 0.82 of the width,
        // and slope outwards and slightly down.
        c.drawLine(0.18 * W, 0.34 * H, 0.13 * W, 0.355 * H, stroke);
        c.drawLine(0.82 * W, 0.34 * H, 0.87 * W, 0.355 * H, stroke);
    }

    // The colours are the painter's only fields, so comparing them is enough; a new field that
    // affects the picture must be added here. The cast relies on the old painter being of this
    // same class.
    bool shouldRepaint(const tk::CustomPainter& old) const override {
        const auto& o = static_cast<const TwinOutlinePainter&>(old);
        return o.line_ != line_ || o.fill_ != fill_;
    }

private:
    tk::Color line_, fill_;
};

// One tappable area of a component; its colours move over 200 ms.
tk::WidgetPtr hotspot(tk::BuildContext& ctx, const TwinHotspot& spot, int index, bool selected, tk::Size box,
                      const std::function<void(const QString&)>& onSelect) {
    const auto& l = L10nX::l(ctx);
    const tk::Color onSurface = tk::Theme::of(ctx).colorScheme.onSurface;
    const ComponentState& c = spot.component;
    const tk::Color colour = statusColour(c.status);
    // A component without a known status keeps a faint tint of 0.1 instead of 0.3, so its area can
    // still be seen and tapped.
    const tk::Color fill = colour.withOpacity(known(c.status) ? 0.3 : 0.1);
    const tk::Color border = selected ? onSurface : colour;
    const double borderWidth = selected ? 3 : 1.5;
    // The rectangle is in fractions of the box. In a 340 by 595 box, one of 0.2 by 0.1 becomes 68
    // by 59.5.
    const double w = (spot.rect.right - spot.rect.left) * box.width;
    const double h = (spot.rect.bottom - spot.rect.top) * box.height;
    // The icon takes 20/28 of the shorter side, so a side of 59.5 gives 42.5. The lower bound of 1
    // keeps the size positive for a very thin area.
    const double iconSize = std::max(1.0, std::min(w, h) * 20.0 / 28.0);
    const tk::IconData icon = componentIcon(c.key);
    // The tap handler outlives this call and the caller's list of spots, so it captures its own
    // copy of the key instead of a reference into the component.
    const QString key = c.key;
    // Only the fill is the animated value. Border colour, border width and icon are captured as
    // they are, so a change of selection shows at once while the tint fades.
    auto painted = tk::AnimatedValue<tk::Color>(
        {.value = fill,
         .duration = rt::milliseconds(200),
         .builder = [border, borderWidth, icon, iconSize, onSurface](tk::BuildContext&, const tk::Color& tint) -> tk::WidgetPtr {
             return tk::Container({.decoration = tk::BoxDecoration{.color = tint,
                                                                   .border = tk::BorderSide{.color = border, .width = borderWidth},
                                                                   .borderRadius = tk::BorderRadius::circular(8)},
                                   .alignment = tk::Alignment::center(),
                                   .child = tk::Icon(icon, {.size = iconSize, .color = onSurface})});
         }});
    // The semantics node carries the component name and status as one label and hides what is
    // below it. The index is part of the widget key because a component may own several areas, and
    // the component key alone would then repeat among the siblings.
    return tk::Positioned(
        {.left = spot.rect.left * box.width,
         .top = spot.rect.top * box.height,
         .width = w,
         .height = h,
         .child = tk::Semantics({.label = componentLabel(l, c.key) + l.labelColon() + componentStatusLabel(l, c.status),
                                 .button = true,
                                 .selected = selected,
                                 .excludeSemantics = true,
                                 .child = tk::GestureDetector({.onTap = [onSelect, key] { if (onSelect) onSelect(key); },
                                                               .child = std::make_shared<tk::AnimatedValue<tk::Color>>(std::move(painted))})}),
         .key = tk::Key(QStringLiteral("twin-spot-%1-%2").arg(c.key).arg(index))});
}

tk::WidgetPtr drawing(tk::BuildContext& ctx, const TwinViewArgs& a) {
    const auto& l = L10nX::l(ctx);
    const auto& scheme = tk::Theme::of(ctx).colorScheme;
    // 32 units of the screen width are set aside before the drawing is sized.
    const double available = tk::MediaQuery::of(ctx).width - 32;
    // The width stays between 120 and 340: a screen of 320 gives 288 and a height of 504, one of
    // 800 gives 340, and one of 100 still gives 120.
    const double width = std::max(120.0, std::min(kDrawingMaxWidth, available));
    const tk::Size box{width, width * 7 / 4};
    std::vector<tk::WidgetPtr> layers;
    layers.push_back(tk::Positioned({.left = 0,
                                     .top = 0,
                                     .width = box.width,
                                     .height = box.height,
                                     .child = tk::CustomPaint({.painter = std::make_shared<TwinOutlinePainter>(scheme.onSurface, scheme.surfaceContainer),
                                                               .width = box.width,
                                                               .height = box.height,
                                                               .key = "twin-outline"})}));
    // The areas are added after the outline, so the stack puts them above it. Selection is
    // compared by component key, so all areas of the chosen component are marked together.
    const std::vector<TwinHotspot> spots = twinHotspots(a.health);
    for (int i = 0; i < int(spots.size()); ++i)
        layers.push_back(hotspot(ctx, spots[i], i, a.selected && *a.selected == spots[i].component.key, box, a.onSelect));
    // The car keeps its left and right sides in every language.
    return tk::Center(tk::Directionality({.textDirection = tk::TextDirection::ltr,
                                          .child = tk::Semantics({.label = l.twDrawingLabel(),
                                                                  .child = tk::SizedBox({.width = box.width,
                                                                                         .height = box.height,
                                                                                         .child = tk::Stack({.children = std::move(layers)})}),
                                                                  .key = "twin-drawing"})}));
}

// Only the two words tested here get their wording from this function; every other origin is
// handed to originLabel, with an absent one passed as an empty string.
QString sourceText(const AppLocalizations& l, const std::optional<QString>& origin) {
    const QString o = origin.value_or(QString());
    if (o == u"owner") return l.recByOwner();
    if (o == u"workshop") return l.recByWorkshop();
    return originLabel(l, o);
}

tk::WidgetPtr detail(tk::BuildContext& ctx, const ComponentState& c, const std::function<void(const Evidence&)>& onEvidence) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const tk::TextStyle small = theme.textTheme.bodySmall;
    std::vector<tk::WidgetPtr> col;
    col.push_back(tk::Row({.spacing = 10,
                           .children = {tk::Icon(componentIcon(c.key), {.color = statusColour(c.status)}),
                                        tk::Expanded({.child = tk::Text(componentLabel(l, c.key), {.style = theme.textTheme.titleMedium})}),
                                        StateChip({.text = componentStatusLabel(l, c.status), .colour = statusColour(c.status)})}}));
    // A component without evidence shows one line of text in place of the heading and the tiles,
    // so the card never has an empty list under a title.
    if (c.evidence.empty()) {
        col.push_back(tk::Text(l.twNoEvidence(), {.key = "twin-no-evidence"}));
    } else {
        col.push_back(tk::Text(l.twLastEvidence(), {.style = theme.textTheme.titleSmall}));
        int index = 0;
        for (const Evidence& e : c.evidence) {
            std::vector<tk::WidgetPtr> facts{tk::Text(fmtWhen(ctx, e.at), {.style = small})};
            if (e.ageDays) facts.push_back(tk::Text(l.twAgeDays(*e.ageDays), {.style = small}));
            facts.push_back(tk::Text(l.sourceLabel(sourceText(l, e.origin)), {.style = small}));
            if (e.simulated) facts.push_back(SimBadge());
            // The tap handler runs after this build has returned, so it holds the whole evidence
            // by value rather than a reference into the health data.
            const Evidence copy = e;
            // The tile key uses the position because evidence may come without an id.
            col.push_back(tk::ListTile({.title = tk::Text(e.title),
                                        .subtitle = tk::Wrap({.spacing = 8, .runSpacing = 4, .crossAxisAlignment = tk::CrossAxisAlignment::center,
                                                              .children = std::move(facts)}),
                                        .onTap = [onEvidence, copy] { if (onEvidence) onEvidence(copy); },
                                        .contentPadding = tk::EdgeInsets::all(0),
                                        .key = tk::Key(QStringLiteral("twin-evidence-%1").arg(index++))}));
        }
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 8,
                                             .children = std::move(col)}),
                        .key = tk::Key(QStringLiteral("twin-detail-") + c.key)});
}

tk::WidgetPtr indicatorCard(tk::BuildContext& ctx, const Indicator& i) {
    const auto& l = L10nX::l(ctx);
    const QString lang = L10nX::lang(ctx);
    const tk::TextStyle small = tk::Theme::of(ctx).textTheme.bodySmall;
    // The code is wrapped as a left-to-right run so that its characters keep their order inside a
    // right-to-left sentence; a missing code shows as a dash.
    const QString isolated = ltrIsolate(i.code.value_or(QStringLiteral("—")));
    // Only the repeated_alert rule has a sentence, in which a missing count reads as 0. Any other
    // rule is shown by its raw name, so an unfamiliar one still gets a card.
    const QString line = i.rule == u"repeated_alert"
                             ? l.twRepeatedAlert(isolated, fmtNumberIn(lang, i.occurrences.value_or(0)), fmtDayIn(lang, i.from), fmtDayIn(lang, i.to))
                             : ltrIsolate(i.rule);
    std::vector<tk::WidgetPtr> col{tk::Text(line), tk::Text(l.twIndicatorNote(), {.style = small})};
    if (i.simulated) col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 6,
                                             .children = std::move(col)}),
                        .key = tk::Key(QStringLiteral("twin-indicator-") + i.code.value_or(QString()))});
}

}  // namespace twin_screen_detail

tk::WidgetPtr TwinView::build(tk::BuildContext& ctx) const {
    using namespace twin_screen_detail;
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const VehicleHealth& h = args.health;
    std::vector<tk::WidgetPtr> list;
    list.push_back(tk::Text(l.twIntro()));
    // Both numbers must be present because both are dereferenced. The test is for presence, not
    // for value, so a count of 0 is still shown.
    if (h.coverageKnown && h.coverageTotal)
        list.push_back(tk::Text(l.twCoverage(fmtNumber(ctx, *h.coverageKnown), fmtNumber(ctx, *h.coverageTotal)),
                                {.style = theme.textTheme.bodySmall, .key = "twin-coverage"}));
    list.push_back(drawing(ctx, args));
    if (args.selected) {
        // The pointer refers to an element of args.health and is used only within this build. When
        // no component has the selected key it stays null, and the page is built without the
        // detail card; if two share the key, the later one wins.
        const ComponentState* chosen = nullptr;
        for (const ComponentState& c : h.components)
            if (c.key == *args.selected) chosen = &c;
        if (chosen) list.push_back(detail(ctx, *chosen, args.onEvidence));
    }
    list.push_back(tk::Text(l.twListTitle(), {.style = theme.textTheme.titleSmall}));
    for (const ComponentState& c : h.components) {
        const tk::Color colour = statusColour(c.status);
        const QString status = componentStatusLabel(l, c.status);
        // The subtitle shows the first piece of evidence in the order given, with its time, and
        // nothing is sorted here. Without evidence it repeats the status, so the row keeps its
        // second line.
        const QString subtitle = c.evidence.empty() ? status : c.evidence.front().title + QStringLiteral(" · ") + fmtWhen(ctx, c.evidence.front().at);
        const QString key = c.key;
        // The row takes the same selected key and callback as the drawn areas, so choosing in one
        // place marks both. The spoken label has just the name and status, as the content below is
        // excluded.
        list.push_back(tk::Semantics({.label = componentLabel(l, c.key) + l.labelColon() + status,
                                      .selected = args.selected && *args.selected == c.key,
                                      .excludeSemantics = true,
                                      .child = tk::ListTile({.leading = tk::Icon(componentIcon(c.key), {.color = colour}),
                                                             .title = tk::Text(componentLabel(l, c.key)),
                                                             .subtitle = tk::Text(subtitle),
                                                             .trailing = StateChip({.text = status, .colour = colour}),
                                                             .onTap = [select = args.onSelect, key] { if (select) select(key); },
                                                             .selected = args.selected && *args.selected == c.key,
                                                             .key = tk::Key(QStringLiteral("twin-row-") + c.key)})}));
    }
    if (!h.indicators.empty()) {
        list.push_back(tk::Text(l.twIndicators(), {.style = theme.textTheme.titleSmall}));
        for (const Indicator& i : h.indicators) list.push_back(indicatorCard(ctx, i));
    }
    return tk::ListView({.padding = historyPagePadding(ctx),
                         .alwaysScrollable = true,
                         .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                  .mainAxisSize = tk::MainAxisSize::min,
                                                  .spacing = 10,
                                                  .children = std::move(list)})}});
}

namespace twin_screen_detail {

// Keeps the selection and turns taps into navigation; the health data stays with the owner log and
// is fetched from it by car id on each build.
class TwinState : public tk::State<TwinScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto appBar = tk::AppBar({.title = tk::Text(l.toolTwin())});
        const std::optional<Vehicle> car = app.currentVehicle();
        OwnerLogOps* owner = &app.ownerLog();
        if (!car || !owner) return tk::Scaffold({.appBar = appBar, .body = tk::Center(tk::Text(l.homeNoVehicle(), {.key = "twin-no-car"}))});
        const QString id = car->id;
        // Empty until health for this car is available. The copy is captured by the builder below,
        // so a later refresh shows up only through a new build.
        const std::optional<VehicleHealth> view = owner->health(id);
        return tk::Scaffold(
            {.appBar = appBar,
             .body = OnlineLoader({.load = [this, owner, id]() -> rt::Task<void> { return refresh(owner, id); },
                                   .hasContent = view.has_value(),
                                   .cachedAt = owner->fetchedAt(QStringLiteral("health"), id),
                                   .builder = [this, view](tk::BuildContext&) -> tk::WidgetPtr {
                                       // The dereference below needs a value, so a builder call
                                       // without one yields an empty box.
                                       if (!view) return tk::SizedBox::shrink();
                                       return std::make_shared<TwinView>(TwinViewArgs{
                                           .health = *view,
                                           .selected = selected_,
                                           .onSelect = [this](const QString& key) { setState([&] { selected_ = key; }); },
                                           .onEvidence = [this](const Evidence& e) { open(e); },
                                       });
                                   },
                                   .key = "twin-loader"})});
    }

private:
    // The id is taken by value because the coroutine is suspended while the request runs, and a
    // reference to the caller's string could dangle by then.
    rt::Task<void> refresh(OwnerLogOps* owner, QString id) {
        co_await owner->refreshHealth(std::move(id));
        // Runs after the await so that the next build reads what the refresh stored; if the await
        // throws, this line is not reached.
        setState();
    }

    // The record, the alert or the attachment behind a piece of evidence;
    // anything else opens nothing.
    void open(const Evidence& e) {
        LogFacade& app = AppScope::read<LogFacade>(context());
        const std::optional<Vehicle> car = app.currentVehicle();
        // Without a car or an id there is nothing to look up, and the dereferences below rely on
        // both being present.
        if (!car || !e.id) return;
        OwnerLogOps* owner = &app.ownerLog();
        // A record opens only if the records part of this car's log is loaded and contains the id.
        // Otherwise control falls through, no later branch matches the type, and the tap does
        // nothing.
        if (e.type == u"record" && owner && app.carLogLoaded(car->id, {CarLogPart::records}) && owner->recordsView().byId(car->id, *e.id)) {
            run(push(tk::pageRoute(std::make_shared<RecordDetailScreen>(*e.id), QStringLiteral("RecordDetailScreen"))));
            return;
        }
        // Events and readings are both searched by id among the feed's events. One that is found
        // but is not an alert ends here without opening a page, and one that is not found opens
        // nothing either.
        if (e.type == u"event" || e.type == u"reading") {
            const VehicleFeed& feed = AppScope::read<HomeFacade>(context()).feed(car->id);
            const auto it = std::find_if(feed.events.begin(), feed.events.end(), [&](const CarEvent& ev) { return ev.id == *e.id; });
            if (it != feed.events.end()) {
                if (it->isAlert()) run(pushRoute(context().ref(), EventDetailPage{.eventId = *e.id}));
                return;
            }
        }
        if (e.type == u"attachment" && owner) {
            // The lambda asks the owner log for the attachment's address when it is called. It
            // captures the raw pointer, so the owner log must outlive the viewer's use of it.
            AttachmentLink link = [owner](QString v, QString a) { return owner->attachmentUrl(std::move(v), std::move(a)); };
            run(openAttachment(context(), car->id, *e.id, std::nullopt, std::move(link)));
        }
    }

    // Awaits the pushed route and drops its result, giving open() a plain void task to run.
    rt::Task<void> push(tk::RoutePtr route) {
        co_await tk::Navigator::push(context(), std::move(route));
    }

    // Key of the chosen component, empty until the first tap. A tap replaces it and nothing here
    // clears it. Being a key rather than a pointer, it stays usable when a refresh replaces the
    // components.
    std::optional<QString> selected_;
};

}  // namespace twin_screen_detail

std::unique_ptr<tk::StateBase> TwinScreen::createState() const { return std::make_unique<twin_screen_detail::TwinState>(); }

}  // namespace mer
