/*
 * Runs a step-by-step tour over the app: a see-through page dims the screen, cuts a hole around
 * the current target and places a card of text beside it. guideSteps lists the steps, and
 * TourState walks them with go(), which switches the tab, waits a frame, asks find() to locate and
 * scroll to the target, and only then shows the step. tourHole and tourCardPlace turn the found
 * rectangle into geometry during build. The walk is a coroutine, guarded by a busy flag so that
 * two walks never overlap. Steps whose target cannot be found are passed over.
 */
#include "lib/ui/guides/guide_tour.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/guides/guide_spot.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/paint/canvas.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"

#include <algorithm>
#include <coroutine>

namespace mer {

// The rows are in tour order, and each is kept or dropped by whether there is a car: 16 steps with
// one, 8 without. The first row suits both cases and has no spot, so the list is never empty and
// always starts with a step that can be shown.
std::vector<GuideStep> guideSteps(const AppLocalizations& l, bool car) {
    enum For { all, withCar, guest };
    struct Row {
        For who;
        const char* spot;
        int tab;
        QString title;
        QString text;
    };
    const std::vector<Row> rows{
        {all, nullptr, 0, l.gdHi(), l.gdHiText()},
        {withCar, "switcher", 0, l.gdSwitcher(), l.gdSwitcherText()},
        {all, "emergency", 0, l.gdEmergency(), l.gdEmergencyText()},
        {withCar, "hero", 0, l.gdHero(), l.gdHeroText()},
        {withCar, "panel", 0, l.gdPanel(), l.gdPanelText()},
        {withCar, "main", 0, l.gdMain(), l.gdMainText()},
        {withCar, "setup", 0, l.gdSetup(), l.gdSetupText()},
        {withCar, "tools-0", 0, l.toolsMoney(), l.gdMoneyText()},
        {withCar, "tools-1", 0, l.toolsCheck(), l.gdCheckText()},
        {withCar, "tools-2", 0, l.toolsRoad(), l.gdRoadText()},
        {withCar, "tools-3", 0, l.toolsMore(), l.gdMoreText()},
        {guest, "guest", 0, l.guestBrowse(), l.gdGuestText()},
        {all, "nav-log", 1, l.navLog(), l.gdLogText()},
        {all, "nav-centers", 2, l.navCenters(), l.gdCentersText()},
        {all, "nav-code", 3, l.navCode(), l.gdCodeText()},
        {all, "nav-settings", 4, l.navSettings(), l.gdSettingsText()},
        {all, "training", 4, l.trnTitle(), l.gdTrainingText()},
    };
    std::vector<GuideStep> steps;
    for (const Row& r : rows) {
        if ((r.who == withCar && !car) || (r.who == guest && car)) continue;
        // A null spot becomes an empty optional, which later means no hole, a brand mark on the
        // card and no search for a target.
        steps.push_back({.spot = r.spot ? std::optional<QString>(QString::fromLatin1(r.spot)) : std::nullopt,
                         .tab = r.tab,
                         .title = r.title,
                         .text = r.text});
    }
    return steps;
}

// Used by find() in two ways: only these ids are worth scrolling for, and any of them that is live
// leads to the list to scroll. A spot that is not inside the home list does not belong here.
const QStringList& homeTabSpots() {
    static const QStringList spots{QStringLiteral("hero"),    QStringLiteral("panel"),   QStringLiteral("main"),
                                   QStringLiteral("setup"),   QStringLiteral("tools-0"), QStringLiteral("tools-1"),
                                   QStringLiteral("tools-2"), QStringLiteral("tools-3"), QStringLiteral("guest")};
    return spots;
}

// Grows the target by 8 on each side, then keeps it 6 inside the left, right and bottom edges and
// below the top inset. A target from (0, 100) to (200, 150) on a 400 by 800 screen with inset 24
// becomes (6, 92) to (208, 158).
std::optional<QRectF> tourHole(const std::optional<QRectF>& target, double width, double height, double topInset) {
    if (!target) return std::nullopt;
    const QRectF grown = target->adjusted(-8, -8, 8, 8);
    const double left = std::max(grown.left(), 6.0);
    const double top = std::max(grown.top(), topInset);
    const double right = std::min(grown.right(), width - 6);
    const double bottom = std::min(grown.bottom(), height - 6);
    // For a target wholly off the screen the trimmed edges can cross; taking the larger one gives
    // a rectangle of zero size instead of a negative one.
    return QRectF(QPointF(left, top), QPointF(std::max(left, right), std::max(top, bottom)));
}

// Sets exactly one of top and bottom: the card goes below a hole in the upper half and above one
// in the lower half. With height 800, insets 24 and 0, a hole from 100 to 200 gives top = 214, and
// a hole from 600 to 700 gives bottom = 800 - 600 + 14 = 214.
TourCardPlace tourCardPlace(const std::optional<QRectF>& hole, double height, double topInset, double bottomInset) {
    if (!hole) return {.top = 0.32 * height, .bottom = std::nullopt};
    // Largest offset that still leaves 270 for the card; for height 800 this is 530.
    const double hi = height - 270;
    if (hole->center().y() <= 0.5 * height) {
        const double lo = topInset + 10;
        // std::clamp is undefined when its lower bound exceeds the upper, which happens on short
        // screens: height 290 gives hi = 20 against lo = 34. The card then goes to the top margin,
        // in both branches.
        if (hi < lo) return {.top = lo, .bottom = std::nullopt};
        return {.top = std::clamp(hole->bottom() + 14, lo, hi), .bottom = std::nullopt};
    }
    const double lo = bottomInset + 10;
    if (hi < lo) return {.top = topInset + 10, .bottom = std::nullopt};
    return {.top = std::nullopt, .bottom = std::clamp(height - hole->top() + 14, lo, hi)};
}

namespace guides_tour_detail {

// Awaits the end of the next frame the binding draws.
struct FrameEnd {
    tk::Binding* binding;
    bool await_ready() const noexcept { return false; }
    // Asks for a frame as well as registering the callback: if nothing on screen has changed, no
    // frame might come and the coroutine would stay suspended. The handle is captured by value and
    // resumed once.
    void await_suspend(std::coroutine_handle<> h) {
        binding->addPostFrameCallback([h] { h.resume(); });
        binding->scheduleFrame();
    }
    void await_resume() const noexcept {}
};

// The dim over the whole screen with a rounded hole and its ring.
class Spotlight : public tk::CustomPainter {
public:
    Spotlight(std::optional<QRectF> hole, tk::Color ring) : hole(hole), ring(ring) {}
    // Draws in three layers: the dim, a blurred wide ring, then the sharp thin ring on top of it.
    // Without a hole only the dim is drawn.
    void paint(tk::Canvas& canvas, tk::Size size) const override {
        tk::Path dim;
        dim.addRect(QRectF(0, 0, size.width, size.height));
        double radius = 0;
        QPainterPath rounded;
        if (hole) {
            // Half the shorter side, at most 26: a 40 by 30 hole gets radius 15, a 200 by 100 hole
            // gets 26.
            radius = std::clamp(std::min(hole->width(), hole->height()) / 2, 0.0, 26.0);
            rounded.addRoundedRect(*hole, radius, radius);
        }
        QPainterPath whole = dim.qt();
        whole.addPath(rounded);
        // Under the odd-even rule the area covered by both the screen rectangle and the rounded
        // one counts twice and stays unpainted, which makes the hole. An empty rounded path leaves
        // the whole screen dimmed.
        whole.setFillRule(Qt::OddEvenFill);
        canvas.drawPath(tk::Path(whole), tk::Paint::fill(tk::Color(0xBD000000)));  // black at 74%
        if (!hole) return;
        tk::Paint soft = tk::Paint::stroke(ring.withOpacity(0.35), 9);
        soft.blurSigma = 9;
        canvas.drawPath(tk::Path(rounded), soft);
        canvas.drawPath(tk::Path(rounded), tk::Paint::stroke(ring, 2.4));
    }
    bool shouldRepaint(const tk::CustomPainter& old) const override {
        // The cast holds because the tour gives its CustomPaint only Spotlight painters.
        const auto& o = static_cast<const Spotlight&>(old);
        return o.hole != hole || o.ring != ring;
    }
    std::optional<QRectF> hole;
    tk::Color ring;
};

// The scrollable list that encloses an element: its element and controller.
struct Enclosing {
    tk::Element* element = nullptr;
    std::shared_ptr<tk::ScrollController> controller;
};
// Starts at the parent and stops at the nearest viewport of either type. The controller in the
// result may still be null if the viewport was given none, so callers check it as well as the
// element.
Enclosing enclosingList(tk::Element* e) {
    for (tk::Element* p = e ? e->parent() : nullptr; p; p = p->parent()) {
        if (const auto* v = dynamic_cast<const tk::ScrollViewport*>(&p->widget())) return {p, v->args.controller};
        if (const auto* v = dynamic_cast<const tk::LazyListViewport*>(&p->widget())) return {p, v->args.controller};
    }
    return {};
}

// Shows step index_ with target_ and keeps both until go() has found the next step, so the old
// card stays in place during the search.
class TourState : public tk::State<GuideTour> {
public:
    void initState() override {
        // Read once and kept: build() and go() both index into the list made from car_, so it must
        // not change length in the middle of the tour.
        car_ = AppScope::read<GarageFacade>(context()).currentVehicle().has_value();
        // Waits for the first frame, because go() calls setState and looks up localized text, and
        // both need a state that is already built.
        addPostFrameCallback([this] { run(go(0, +1)); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const tk::MediaQueryData media = tk::MediaQuery::of(ctx);
        const std::vector<GuideStep> all = guideSteps(l, car_);
        const int count = int(all.size());
        const int index = std::clamp(index_, 0, std::max(0, count - 1));
        const GuideStep& step = all[index];
        const bool last = index == count - 1;
        const std::optional<QRectF> hole = tourHole(target_, media.width, media.height, media.padding.top);
        const TourCardPlace place = tourCardPlace(hole, media.height, media.padding.top, media.padding.bottom);
        const tk::Color faint = look.accent().withOpacity(0.25);

        std::vector<tk::WidgetPtr> card;
        if (!step.spot) card.push_back(tk::Center(tk::Padding({.padding = tk::Insets{.bottom = 10}, .child = BrandMark({.size = 44})})));
        card.push_back(tk::Text(step.title, {.style = theme.textTheme.titleLarge.merge({.fontWeight = 600}), .key = "guide-title"}));
        card.push_back(tk::Text(step.text, {.style = theme.textTheme.bodyLarge, .key = "guide-text"}));
        card.push_back(tk::Padding({.padding = tk::Insets{.top = 12, .bottom = 4},
                                    .child = tk::LinearProgressIndicator({.value = double(index + 1) / std::max(1, count),
                                                                          .color = look.vivid(),
                                                                          .trackColor = faint.withOpacity(0.5 * 0.25),
                                                                          .strokeWidth = 4,
                                                                          .key = "guide-progress"})}));
        std::vector<tk::WidgetPtr> buttons;
        // Skip makes no sense on the last step, where Next already ends the tour; the spacer keeps
        // the other buttons at the far end.
        if (!last)
            buttons.push_back(tk::Expanded(tk::Align({.alignment = tk::Alignment::centerStart(),
                                                      .child = tk::TextButton({.onPressed = [this] { end(); },
                                                                               .child = tk::Text(l.gdSkip(), {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis}),
                                                                               .key = "guide-skip"})})));
        else
            buttons.push_back(tk::Spacer());
        if (index > 0) {
            tk::IconData backIcon = merIcon(glyph::arrow_back);  // arrow_back
            backIcon.matchTextDirection = true;
            // Searches backwards, so a missing target is passed over towards the start. While busy
            // the callback is empty, which disables the button.
            buttons.push_back(tk::IconButton({.icon = tk::Icon(backIcon),
                                              .onPressed = busy_ ? tk::VoidCallback() : [this, index] { run(go(index - 1, -1)); },
                                              .tooltip = l.gdBack(),
                                              .key = "guide-back"}));
        }
        buttons.push_back(tk::ConstrainedBox({.maxWidth = 200,
                                              .child = tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { next(); },
                                                                         .child = tk::Text(last ? l.gdDone() : l.gdNext(),
                                                                                           {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis}),
                                                                         .key = "guide-next"})}));
        card.push_back(tk::Row({.spacing = 4, .children = std::move(buttons)}));

        const tk::Color fill = look.dark() ? tk::Color(mixColor(look.raised(), tk::Color(0xFF000000), 0.15)) : look.ground();
        tk::WidgetPtr cardBox = tk::ConstrainedBox(
            {.maxWidth = 460,
             .child = tk::Semantics({.label = step.title,
                                     .child = tk::ShapedBox({.shape = tk::ShapeBorder::rounded(26, tk::BorderSide{faint, 1}),
                                                             .color = fill,
                                                             .shadows = {tk::BoxShadow{.color = look.vivid().withOpacity(0.5), .blurSigma = 12, .dx = 0, .dy = 6}},
                                                             .padding = tk::Insets{.left = 20, .top = 18, .right = 20, .bottom = 12},
                                                             .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                  .mainAxisSize = tk::MainAxisSize::min,
                                                                                  .spacing = 8,
                                                                                  .children = std::move(card)}),
                                                             .key = "guide-card"})})});

        return tk::Stack({.fit = tk::StackFit::expand,
                          .children = {tk::Positioned::fill(tk::GestureDetector(
                                           {.onTap = [this] {
                                                // A tap anywhere on the dim counts as Next, and is
                                                // ignored while a walk is running.
                                                if (!busy_) next();
                                            },
                                            .child = tk::CustomPaint({.painter = std::make_shared<Spotlight>(hole, look.vivid()),
                                                                      .child = tk::SizedBox({.width = media.width, .height = media.height})}),
                                            .key = "guide-backdrop"})),
                                       // The card takes its own height at the top (or bottom) of the room left.
                                       tk::Positioned({.left = 16,
                                                       .top = place.top.value_or(0),
                                                       .right = 16,
                                                       .bottom = place.bottom.value_or(0),
                                                       .child = tk::Align({.alignment = place.top ? tk::Alignment::topCenter() : tk::Alignment::bottomCenter(),
                                                                           .child = cardBox}),
                                                       .key = "guide-card-place"})}});
    }

private:
    // Mixes each channel with share t of b and rounds to nearest; alpha is always opaque. A
    // channel of 100 mixed with black at 0.15 becomes 85.
    static std::uint32_t mixColor(tk::Color a, tk::Color b, double t) {
        auto ch = [&](int shift) {
            const double x = ((a.argb >> shift) & 0xFF) * (1 - t) + ((b.argb >> shift) & 0xFF) * t;
            return std::uint32_t(std::clamp(int(x + 0.5), 0, 255)) << shift;
        };
        return 0xFF000000u | ch(16) | ch(8) | ch(0);
    }

    // Rebuilt at each call, so the texts follow the current language while the order and count
    // depend on car_ alone.
    std::vector<GuideStep> steps() { return guideSteps(L10nX::l(context()), car_); }

    void next() {
        const int count = int(steps().size());
        if (index_ >= count - 1) end();
        else run(go(index_ + 1, +1));
    }

    // The callback is optional; without it the tour stays on whatever tab is showing.
    void switchTo(int tab) {
        if (widget().args.switchTab) widget().args.switchTab(tab);
    }

    // Suspends until a frame has been drawn. It reads the binding from the context, so the state
    // must be mounted when it is called.
    rt::Task<void> frame() {
        FrameEnd end{&tk::detail::elementOf(context()).binding()};
        co_await end;
    }

    // Looks for a step to show, starting at i and moving by d, +1 or -1. If the spot of step 3
    // cannot be found going forward, step 4 is tried, and so on. Backwards the walk ends at step 0
    // at the latest, since that step needs no target.
    rt::Task<void> go(int i, int d) {
        if (busy_ || !mounted()) co_return;
        // Set before the first suspension, so a second tap during the search returns at the check
        // above.
        setState([&] { busy_ = true; });
        const std::vector<GuideStep> all = steps();
        const int count = int(all.size());
        bool found = false;
        while (i >= 0 && i < count) {
            switchTo(all[i].tab);
            // The spots of a newly chosen tab register only once its widgets exist, so the frame
            // must come between the switch and the search.
            co_await frame();
            std::optional<QRectF> rect;
            if (all[i].spot) {
                auto finding = find(*all[i].spot);
                rect = co_await std::move(finding);
            }
            if (!all[i].spot || rect) {
                found = true;
                // Index and target change in one update; apart, a rebuild could show the new text
                // beside the old hole.
                setState([&] {
                    index_ = i;
                    target_ = rect;
                });
                break;
            }
            i += d;
        }
        setState([&] { busy_ = false; });
        // Running past the last step means nothing is left to show, so the tour closes. Busy has
        // been cleared first, because end() may remove this page.
        if (!found && i >= count) end();
    }

    // Gives the target's rectangle after scrolling it into view, or none, which makes go() pass
    // over the step. Each wait for a frame may rebuild the list, so elements are looked up by id
    // again afterwards.
    rt::Task<std::optional<QRectF>> find(QString id) {
        tk::Element* spot = GuideSpot::of(id);
        // A list may not have built items far outside its view, so a missing home spot can still
        // exist further along. Any live home spot serves as the anchor to find that list.
        if (!spot && homeTabSpots().contains(id)) {
            tk::Element* anchor = nullptr;
            for (const QString& other : homeTabSpots())
                if ((anchor = GuideSpot::of(other))) break;
            const Enclosing list = enclosingList(anchor);
            if (!anchor || !list.controller) co_return std::nullopt;
            const std::shared_ptr<tk::ScrollController> controller = list.controller;
            // Scrolls down to the end first, then back up to the start. From offset 500 with
            // extent 1200 it visits 820, 1140 and 1200, then 880, 560, 240 and 0, and stops as
            // soon as the spot is live.
            for (const int dir : {+1, -1}) {
                // The limit of 30 moves ends the search even if the extent keeps growing as items
                // are built; the extent is read again on each move for the same reason.
                for (int move = 0; move < 30 && !GuideSpot::of(id); ++move) {
                    const double at = controller->offset();
                    if (dir > 0 && at >= controller->maxScrollExtent() - 1) break;
                    if (dir < 0 && at <= 1) break;
                    controller->jumpTo(std::clamp(at + 320.0 * dir, 0.0, controller->maxScrollExtent()));
                    co_await frame();
                }
                if (GuideSpot::of(id)) break;
            }
            spot = GuideSpot::of(id);
        }
        if (!spot) co_return std::nullopt;
        tk::Binding& binding = spot->binding();
        // The binding's rectOf is a function that may be unset; without it no position can be
        // measured.
        if (!binding.rectOf) co_return std::nullopt;
        const Enclosing list = enclosingList(spot);
        if (list.controller && list.element) {
            // Bring the target a quarter of the way down the visible area.
            const std::optional<QRectF> view = binding.rectOf(*list.element);
            const std::optional<QRectF> rect = binding.rectOf(*spot);
            if (view && rect) {
                // Worked in screen coordinates: offset 200, a view at top 100 with height 600 and
                // a target at top 700 with height 200 give 200 + 600 - 0.25 * 400 = 700. The
                // target then sits at 200, a quarter of the free 400 below the view's top. The
                // clamp keeps targets near either end of the list within its range.
                const double want = list.controller->offset() + (rect->top() - view->top()) - 0.25 * (view->height() - rect->height());
                list.controller->jumpTo(std::clamp(want, 0.0, list.controller->maxScrollExtent()));
                co_await frame();
            }
        }
        // The jump and the frame may have replaced the element, so the earlier pointer must not be
        // used again.
        spot = GuideSpot::of(id);
        if (!spot) co_return std::nullopt;
        const std::optional<QRectF> rect = spot->binding().rectOf ? spot->binding().rectOf(*spot) : std::nullopt;
        // A target without area would give a hole that points at nothing, so it counts as not
        // found.
        if (!rect || rect->width() <= 0 || rect->height() <= 0) co_return std::nullopt;
        co_return rect;
    }

    // Returns to the first tab, then closes the page if there is one to go back to. Closing lets
    // showGuideTour continue.
    void end() {
        switchTo(0);
        if (mounted() && tk::Navigator::canPop(context())) tk::Navigator::pop(context());
    }

    bool car_ = false;
    int index_ = 0;
    bool busy_ = false;
    // The target as measured on the screen, without margins; build() adds those through tourHole.
    // Empty for a step without a spot.
    std::optional<QRectF> target_;
};

// The tour's page: see-through, so the shell stays visible under the dim.
class TourRoute : public tk::BuilderRoute {
public:
    using tk::BuilderRoute::BuilderRoute;
    bool opaque() const override { return false; }
};

}  // namespace guides_tour_detail

std::unique_ptr<tk::StateBase> GuideTour::createState() const { return std::make_unique<guides_tour_detail::TourState>(); }

// Finishes only when the tour page has closed. The callback is copied into the page builder and
// also kept here for use after the page is gone; it may be empty.
rt::Task<void> showGuideTour(tk::ContextRef context, std::function<void(int)> switchTab) {
    if (!context) co_return;
    auto route = std::make_shared<guides_tour_detail::TourRoute>(
        [switchTab](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<GuideTour>(GuideTourArgs{.switchTab = switchTab}); },
        QStringLiteral("guide"));
    co_await tk::Navigator::push(*context, route);
    // However the page closed (the tour's end or the system's back action).
    if (switchTab) switchTab(0);
}

}  // namespace mer
