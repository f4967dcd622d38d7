/*
 * Builds the animated widgets on top of the controllers. The small wrappers hand a target value to
 * AnimatedValue with a builder that draws whatever value it is given. AnimatedSwitcherState keeps
 * one controller per child, so old children can run out while the new one runs in.
 * PageTransitionState uses a single controller for a page's way in and out, and tells the route
 * once the way out has ended.
 */
#include "toolkit/animation/implicit.h"

#include <deque>

namespace tk {

AnimatedShapeValue lerpValue(const AnimatedShapeValue& a, const AnimatedShapeValue& b, double t) {
    return {a.shape.lerp(b.shape, t), lerpColor(a.color, b.color, t)};
}

WidgetPtr AnimatedShapedBox(AnimatedShapedBoxArgs a) {
    return AnimatedValue<AnimatedShapeValue>(
        {.value = {a.shape, a.color},
         .duration = a.duration,
         .curve = a.curve,
         .builder = [padding = a.padding, clip = a.clip, child = a.child](BuildContext&, const AnimatedShapeValue& v) -> WidgetPtr {
             // Only shape and color come from the animated value; padding, clip and child are
             // captured as given, so a change of those shows without a transition.
             return ShapedBox({.shape = v.shape, .color = v.color, .clip = clip, .padding = padding, .child = child});
         },
         .key = a.key});
}

WidgetPtr AnimatedOpacity(AnimatedOpacityArgs a) {
    return AnimatedValue<double>({.value = a.opacity,
                                  .duration = a.duration,
                                  .curve = a.curve,
                                  .builder = [child = a.child](BuildContext&, const double& v) -> WidgetPtr {
                                      return Opacity({.opacity = v, .child = child});
                                  },
                                  .key = a.key});
}

namespace {
struct SizeValue {
    double w = 0, h = 0;
    bool operator==(const SizeValue&) const = default;
};
SizeValue lerpValue(const SizeValue& a, const SizeValue& b, double t) { return {a.w + (b.w - a.w) * t, a.h + (b.h - a.h) * t}; }
}  // namespace

WidgetPtr AnimatedSize(AnimatedSizeArgs a) {
    // Remembers which sides were given. An absent side enters the blend as 0 but reaches SizedBox
    // as none, so it stays unconstrained instead of collapsing.
    const bool hasW = bool(a.width), hasH = bool(a.height);
    return AnimatedValue<SizeValue>({.value = {a.width.value_or(0), a.height.value_or(0)},
                                     .duration = a.duration,
                                     .curve = a.curve,
                                     .builder = [hasW, hasH, child = a.child](BuildContext&, const SizeValue& v) -> WidgetPtr {
                                         return SizedBox({.width = hasW ? std::optional<double>(v.w) : std::nullopt,
                                                          .height = hasH ? std::optional<double>(v.h) : std::nullopt,
                                                          .child = child});
                                     },
                                     .key = a.key});
}

WidgetPtr AnimatedColor(AnimatedColorArgs a) {
    return AnimatedValue<Color>({.value = a.color,
                                 .duration = a.duration,
                                 .curve = a.curve,
                                 .builder = [b = a.builder](BuildContext& c, const Color& v) { return b(c, v); },
                                 .key = a.key});
}

WidgetPtr fadeTransition(BuildContext&, double animation, const WidgetPtr& child) {
    return Opacity({.opacity = animation, .child = child});
}

// ------------------------------------------------------------ switcher

namespace {

bool sameSlot(const WidgetPtr& a, const WidgetPtr& b) {
    // Two empty children count as the same, while going from empty to a child or back is a switch.
    if (!a || !b) return !a && !b;
    return Widget::canUpdate(*a, *b);
}

// Entries are kept oldest first with the current child last, so the incoming child is stacked
// above the leaving ones. An entry that leaves never returns: switching from A to B and quickly
// back to A adds a second entry for A, with a new serial, while the first still fades.
class AnimatedSwitcherState : public TickerState<AnimatedSwitcher> {
public:
    struct Entry {
        WidgetPtr child;
        std::unique_ptr<AnimationController> ctl;
        std::uint64_t serial;
        bool leaving = false;
    };
    void initState() override { add(widget().args.child, false); }
    void didUpdateWidget(const AnimatedSwitcher&) override {
        const WidgetPtr& next = widget().args.child;
        if (!entries_.empty() && sameSlot(entries_.back().child, next) && !entries_.back().leaving) {
            // Swaps the widget in place and leaves the controller alone, so a mere rebuild of the
            // same child starts no transition.
            entries_.back().child = next;
            return;
        }
        for (auto& e : entries_)
            if (!e.leaving) {
                e.leaving = true;
                e.ctl->reverse();
            }
        add(next, true);
    }
    WidgetPtr build(BuildContext& ctx) override {
        std::vector<WidgetPtr> layers;
        const auto& a = widget().args;
        for (auto& e : entries_) {
            // An empty child has an entry and a controller like the others but adds no layer, so
            // switching to nothing fades the old child out.
            if (!e.child) continue;
            // The controllers are created without a curve, so easing happens only here; giving
            // them one as well would ease twice.
            const double v = a.curve.transform(e.ctl->value());
            WidgetPtr w = a.transitionBuilder ? a.transitionBuilder(ctx, v, e.child) : fadeTransition(ctx, v, e.child);
            // Keyed by serial so each child keeps its state while it moves.
            layers.push_back(KeyedSubtree(std::move(w), QStringLiteral("switch-%1").arg(e.serial)));
        }
        return Stack({.alignment = Alignment::center(), .fit = StackFit::loose, .children = std::move(layers)});
    }

private:
    // A keyed pass-through so that siblings keep their elements.
    static WidgetPtr KeyedSubtree(WidgetPtr child, const QString& key) {
        return Builder([child](BuildContext&) { return child; }, Key(key));
    }
    void add(const WidgetPtr& child, bool animate) {
        // The first child starts at 1 and is fully visible at once; later ones start at 0 and fade
        // in.
        Entry e{child, std::make_unique<AnimationController>(*this, AnimationArgs{.duration = widget().args.duration, .value = animate ? 0.0 : 1.0}), serial_++};
        const std::uint64_t s = e.serial;
        e.ctl->addListener([this] { setState(); });
        e.ctl->addStatusListener([this, s](AnimationStatus st) {
            if (st != AnimationStatus::dismissed) return;
            // Removed after the frame: the controller is still calling us.
            addPostFrameCallback([this, s] {
                // Finds the entry by serial because positions shift as others are removed. Waiting
                // also keeps entries_ intact while didUpdateWidget loops over it, as reverse() can
                // report dismissed immediately.
                setState([&] { std::erase_if(entries_, [s](const Entry& x) { return x.serial == s && x.leaving; }); });
            });
            setState();
        });
        // Taken before the move; the controller itself stays where it is on the heap. The entry is
        // stored before forward(), which with a zero duration calls the listeners straight away.
        AnimationController* c = e.ctl.get();
        entries_.push_back(std::move(e));
        if (animate) c->forward();
    }
    std::deque<Entry> entries_;
    std::uint64_t serial_ = 1;
};

class PageTransitionState : public TickerState<PageTransition> {
public:
    void initState() override {
        // Created without a duration, since the theme is first read in didChangeDependencies,
        // which sets the duration before starting the run.
        ctl_ = std::make_unique<AnimationController>(*this, AnimationArgs{});
        ctl_->addListener([this] { setState(); });
        ctl_->addStatusListener([this](AnimationStatus st) {
            if (st != AnimationStatus::dismissed || !leaving_) return;
            // After the frame: the route's leaving rebuilds the navigator above us.
            std::weak_ptr<Route> route = leaving_;
            addPostFrameCallback([route] {
                if (auto r = route.lock()) r->exitDone();
            });
        });
    }
    void didChangeDependencies() override {
        TickerStateBase::didChangeDependencies();
        theme_ = widget().theme ? *widget().theme : PageTransitionsTheme::of(context());
        // Dependencies can change many times in a page's life, but the way in runs only once.
        if (!started_) {
            started_ = true;
            ctl_->setDuration(theme_.duration);
            ctl_->forward();
        }
        Route* route = ModalRoute::of(context());
        if (route && route->isLeaving() && !leaving_) {
            // Popped: the page goes out the way it came in.
            leaving_ = route->shared_from_this();
            const double v = ctl_->value();
            ctl_->setValue(v);  // stops a push still running
            ctl_->setDuration(theme_.reverseDuration.value_or(theme_.duration));
            ctl_->reverse();
        }
    }
    WidgetPtr build(BuildContext& ctx) override {
        const double v = theme_.curve.transform(ctl_->value());
        return theme_.builder ? theme_.builder(ctx, v, widget().child) : fadeTransition(ctx, v, widget().child);
    }

private:
    std::unique_ptr<AnimationController> ctl_;
    PageTransitionsTheme theme_;
    bool started_ = false;
    std::shared_ptr<Route> leaving_;  // the popped route, while it goes out
};

}  // namespace

std::unique_ptr<StateBase> AnimatedSwitcher::createState() const { return std::make_unique<AnimatedSwitcherState>(); }
std::unique_ptr<StateBase> PageTransition::createState() const { return std::make_unique<PageTransitionState>(); }

PageTransitionsTheme PageTransitionsTheme::of(BuildContext& context) {
    // A theme without this extension gives the default transitions, so callers needn't register
    // one.
    if (const auto* t = Theme::of(context).extension<PageTransitionsTheme>()) return *t;
    return {};
}

namespace {
class TransitionPageRoute : public PageRoute {
public:
    using PageRoute::PageRoute;
    // Declares that the page animates on its way out; PageTransitionState calls exitDone() when
    // that animation ends.
    bool animatesExit() const override { return true; }
};
}  // namespace

RoutePtr transitionRoute(WidgetPtr page, QString name) {
    // An unnamed route takes its page's type name; with no page either, the name stays empty.
    if (name.isEmpty() && page) name = page->typeName();
    return std::make_shared<TransitionPageRoute>([page](BuildContext&) -> WidgetPtr { return PageTransition(page); }, std::move(name));
}

}  // namespace tk
