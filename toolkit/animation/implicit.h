#pragma once
// Implicit animations: widgets that move smoothly to each new value they are
// given, a value animation restarted by a key change, an animated switcher
// between children and page transitions through a builder hook.
#include "toolkit/animation/controller.h"
#include "toolkit/navigator.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/theme.h"

namespace tk {

template <typename T>
struct AnimatedValueArgs {
    T value{};
    rt::Micros duration = rt::milliseconds(200);
    Curve curve = curves::linear();
    std::function<WidgetPtr(BuildContext&, const T&)> builder;
    VoidCallback onEnd;
    Key key;
};

// Shows builder(value); when given a new value it moves there from what it
// shows now over `duration` along `curve`.
template <typename T>
class AnimatedValue : public StatefulWidget {
public:
    explicit AnimatedValue(AnimatedValueArgs<T> a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    AnimatedValueArgs<T> args;
};

template <typename T>
class AnimatedValueState : public TickerState<AnimatedValue<T>> {
public:
    void initState() override {
        from_ = to_ = this->widget().args.value;
        ctl_ = std::make_unique<AnimationController>(*this, AnimationArgs{.duration = this->widget().args.duration, .value = 1});
        ctl_->addListener([this] { this->setState(); });
        ctl_->addStatusListener([this](AnimationStatus s) {
            if (s == AnimationStatus::completed && this->widget().args.onEnd) this->widget().args.onEnd();
        });
    }
    void didUpdateWidget(const AnimatedValue<T>& old) override {
        (void)old;
        const auto& a = this->widget().args;
        if (a.value == to_) return;
        from_ = current();
        to_ = a.value;
        ctl_->setDuration(a.duration);
        ctl_->forward(0);
    }
    T current() const { return lerpValue(from_, to_, this->widget().args.curve.transform(ctl_->value())); }
    WidgetPtr build(BuildContext& ctx) override { return this->widget().args.builder(ctx, current()); }
    AnimationController& controller() { return *ctl_; }

private:
    T from_{}, to_{};
    std::unique_ptr<AnimationController> ctl_;
};

template <typename T>
std::unique_ptr<StateBase> AnimatedValue<T>::createState() const {
    return std::make_unique<AnimatedValueState<T>>();
}

template <typename T>
struct TweenAnimationArgs {
    Tween<T> tween;
    rt::Micros duration = rt::milliseconds(300);
    Curve curve = curves::linear();
    std::function<WidgetPtr(BuildContext&, const T&)> builder;
    Key key;  // a new key starts the animation again from the tween's begin
};

// Runs from the tween's begin to its end once mounted; a new end is reached
// from where it stands. Give it a new key to run it again from the start.
template <typename T>
class TweenAnimationBuilder : public StatefulWidget {
public:
    explicit TweenAnimationBuilder(TweenAnimationArgs<T> a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    TweenAnimationArgs<T> args;
};

template <typename T>
class TweenAnimationState : public TickerState<TweenAnimationBuilder<T>> {
public:
    void initState() override {
        const auto& a = this->widget().args;
        from_ = a.tween.begin;
        to_ = a.tween.end;
        ctl_ = std::make_unique<AnimationController>(*this, AnimationArgs{.duration = a.duration});
        ctl_->addListener([this] { this->setState(); });
    }
    void didChangeDependencies() override {
        TickerStateBase::didChangeDependencies();
        if (!started_) {
            started_ = true;
            ctl_->forward();
        }
    }
    void didUpdateWidget(const TweenAnimationBuilder<T>& old) override {
        (void)old;
        const auto& a = this->widget().args;
        if (a.tween.end == to_) return;
        from_ = current();
        to_ = a.tween.end;
        ctl_->setDuration(a.duration);
        ctl_->forward(0);
    }
    T current() const { return lerpValue(from_, to_, this->widget().args.curve.transform(ctl_->value())); }
    WidgetPtr build(BuildContext& ctx) override { return this->widget().args.builder(ctx, current()); }

private:
    T from_{}, to_{};
    bool started_ = false;
    std::unique_ptr<AnimationController> ctl_;
};

template <typename T>
std::unique_ptr<StateBase> TweenAnimationBuilder<T>::createState() const {
    return std::make_unique<TweenAnimationState<T>>();
}

// A ShapedBox whose colour and outline move to new values.
struct AnimatedShapeValue {
    ShapeBorder shape;
    Color color;
    bool operator==(const AnimatedShapeValue&) const = default;
};
AnimatedShapeValue lerpValue(const AnimatedShapeValue& a, const AnimatedShapeValue& b, double t);

struct AnimatedShapedBoxArgs {
    ShapeBorder shape;
    Color color;
    rt::Micros duration = rt::milliseconds(200);
    Curve curve = curves::easeInOut();
    Insets padding;
    bool clip = true;
    WidgetPtr child;
    Key key;
};
WidgetPtr AnimatedShapedBox(AnimatedShapedBoxArgs a);

struct AnimatedOpacityArgs {
    double opacity = 1;
    rt::Micros duration = rt::milliseconds(200);
    Curve curve = curves::linear();
    WidgetPtr child;
    Key key;
};
WidgetPtr AnimatedOpacity(AnimatedOpacityArgs a);

struct AnimatedSizeArgs {
    std::optional<double> width, height;
    rt::Micros duration = rt::milliseconds(200);
    Curve curve = curves::easeInOut();
    WidgetPtr child;
    Key key;
};
WidgetPtr AnimatedSize(AnimatedSizeArgs a);

struct AnimatedColorArgs {
    Color color;
    rt::Micros duration = rt::milliseconds(200);
    Curve curve = curves::linear();
    std::function<WidgetPtr(BuildContext&, Color)> builder;
    Key key;
};
WidgetPtr AnimatedColor(AnimatedColorArgs a);

// ------------------------------------------------------------ switcher

using TransitionBuilder = std::function<WidgetPtr(BuildContext&, double animation, const WidgetPtr& child)>;
// Fades in (and the outgoing child out).
WidgetPtr fadeTransition(BuildContext& ctx, double animation, const WidgetPtr& child);

struct AnimatedSwitcherArgs {
    WidgetPtr child;  // a child of another type or key starts a switch
    rt::Micros duration = rt::milliseconds(250);
    Curve curve = curves::easeInOut();
    TransitionBuilder transitionBuilder;  // fade when none
    Key key;
};

// Switches between pages (tab bodies, steps) with a transition: the new child
// comes in while the old one goes out, both kept until the switch ends.
class AnimatedSwitcher : public StatefulWidget {
public:
    explicit AnimatedSwitcher(AnimatedSwitcherArgs a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    AnimatedSwitcherArgs args;
};

// ------------------------------------------------------ page transitions

// How pages come in and go out, for every route made by transitionRoute (a
// theme extension). A popped page runs the same builder backwards (animation
// from 1 to 0) over the page below before it leaves the screen.
struct PageTransitionsTheme {
    TransitionBuilder builder;  // fade when none
    rt::Micros duration = rt::milliseconds(300);
    Curve curve = curves::easeOutCubic();
    std::optional<rt::Micros> reverseDuration;  // the pop's; the push's when none
    bool operator==(const PageTransitionsTheme& o) const {
        return duration == o.duration && reverseDuration == o.reverseDuration && bool(builder) == bool(o.builder);
    }
    static PageTransitionsTheme of(BuildContext& context);
};

// Runs a transition over `child` once mounted (a route's page coming in), and
// backwards when its route is popped (the route leaves once it has run).
class PageTransition : public StatefulWidget {
public:
    PageTransition(WidgetPtr child, std::optional<PageTransitionsTheme> theme = std::nullopt, Key key = {})
        : StatefulWidget(std::move(key)), child(std::move(child)), theme(std::move(theme)) {}
    std::unique_ptr<StateBase> createState() const override;
    WidgetPtr child;
    std::optional<PageTransitionsTheme> theme;  // the context's when none
};

// A page route whose page comes in, and goes out when popped, through the
// theme's page transition.
RoutePtr transitionRoute(WidgetPtr page, QString name = {});

}  // namespace tk
