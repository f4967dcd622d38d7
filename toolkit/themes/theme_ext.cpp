/*
 * Changes the theme for a subtree, either at once or over time. ThemeOverride edits a copy of the
 * surrounding theme; the animated state blends from_ into to_ and hands shown_ to the Theme it
 * builds.
 */
#include "toolkit/themes/theme_ext.h"

namespace tk {

WidgetPtr ThemeOverride::build(BuildContext& context) const {
    ThemeData d = Theme::of(context);
    if (args.apply) args.apply(d);
    return Theme({.data = std::move(d), .child = args.child});
}

namespace {
class AnimatedThemeState : public TickerState<AnimatedTheme> {
public:
    void initState() override {
        from_ = to_ = shown_ = widget().args.data;
        // Value 1 is the finished end, so the first theme shows without motion.
        ctl_ = std::make_unique<AnimationController>(*this, AnimationArgs{.duration = widget().args.duration, .value = 1});
        ctl_->addListener([this] {
            setState([this] { shown_ = ThemeData::lerp(from_, to_, widget().args.curve.transform(ctl_->value())); });
        });
    }
    void didUpdateWidget(const AnimatedTheme&) override {
        if (widget().args.data == to_) return;
        // Starts from what is shown now, so a change in mid-run does not jump back. Both ends must
        // be set before forward(0), since the listener reads them.
        from_ = shown_;
        to_ = widget().args.data;
        ctl_->setDuration(widget().args.duration);
        ctl_->forward(0);
        if (!ctl_->isAnimating()) shown_ = to_;  // no motion: straight there
    }
    WidgetPtr build(BuildContext&) override { return Theme({.data = shown_, .child = widget().args.child}); }

private:
    ThemeData from_, to_, shown_;
    std::unique_ptr<AnimationController> ctl_;
};
}  // namespace

std::unique_ptr<StateBase> AnimatedTheme::createState() const { return std::make_unique<AnimatedThemeState>(); }

}  // namespace tk
