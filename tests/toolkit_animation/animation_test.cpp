// Animation on the fake clock: controllers, curves, reduced motion, tickers
// on covered pages, implicit animations and the animated theme change.
#include "toolkit/testing/tester.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

// Runs a controller made by the test once mounted.
class Animated : public tk::StatefulWidget {
public:
    // The state reads args once, in initState, so the arguments of a later widget put in the same
    // place would not reach a controller that is already made.
    explicit Animated(tk::AnimationArgs a, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    tk::AnimationArgs args;
};

// The state hands itself to the controller as the source of its ticks, which is why it derives
// from TickerState. Its members are public since the tests fetch the state from the tree and drive
// ctl directly.
class AnimatedState : public tk::TickerState<Animated> {
public:
    void initState() override {
        // Made here because widget() is needed for the arguments, and before the first build,
        // which dereferences ctl without a check.
        ctl = std::make_unique<tk::AnimationController>(*this, widget().args);
        // The value lives in the controller, so setState gets nothing to change; it only asks for
        // the rebuild that lets the text follow the value.
        ctl->addListener([this] { setState(); });
        ctl->addStatusListener([this](tk::AnimationStatus s) { statuses.push_back(s); });
    }
    // Three fixed decimals make the text comparable: the end value 1.0 reads "1.000".
    tk::WidgetPtr build(tk::BuildContext&) override { return tk::Text(QString::number(ctl->value(), 'f', 3)); }
    std::unique_ptr<tk::AnimationController> ctl;
    std::vector<tk::AnimationStatus> statuses;
};

std::unique_ptr<tk::StateBase> Animated::createState() const { return std::make_unique<AnimatedState>(); }

// The Motion settings are static and would leak from one test into the next. Restoring them in a
// destructor works as well when a test returns early from a failed ASSERT.
struct MotionReset {
    ~MotionReset() {
        tk::Motion::setReduced(false);
        tk::Motion::setDurationScale(1.0);
    }
};

}  // namespace

TEST(AnimationController, ReachesItsValuesOnTimeAlongTheCurve) {
    WidgetTester t;
    t.pumpWidget(Animated({.duration = rt::milliseconds(300)}));
    auto& s = t.state<AnimatedState>(find::byType<Animated>());
    s.ctl->forward();
    EXPECT_EQ(s.ctl->status(), tk::AnimationStatus::forward);
    // Half of 300 ms gives 0.5. The value moves by frames, and one frame of about 16.7 ms is 0.056
    // of this run, hence the tolerance of 0.06 below.
    t.pump(rt::milliseconds(150));
    EXPECT_NEAR(s.ctl->value(), 0.5, 0.06);  // a frame is 1/60 s
    t.pump(rt::milliseconds(150));
    // Exact, unlike the half-way value: once the duration is over, the run lands on its end and
    // not on the last frame's fraction.
    EXPECT_DOUBLE_EQ(s.ctl->value(), 1.0);
    EXPECT_EQ(s.ctl->status(), tk::AnimationStatus::completed);
    EXPECT_EQ(t.text(find::byType<tk::Text>()), QStringLiteral("1.000"));
    EXPECT_FALSE(s.ctl->isAnimating());

    // Reverse takes the reverse duration; the status ends dismissed.
    s.ctl->reverse();
    // The arguments give no reverse duration of their own, so the 300 ms hold backwards too: at
    // 299 ms the value is still above zero, and the last millisecond ends it.
    t.pump(rt::milliseconds(299));
    EXPECT_GT(s.ctl->value(), 0.0);
    t.pump(rt::milliseconds(1));
    EXPECT_DOUBLE_EQ(s.ctl->value(), 0.0);
    EXPECT_EQ(s.statuses.back(), tk::AnimationStatus::dismissed);

    // A curve shapes the run: ease-out cubic is well past half at half time.
    tk::AnimationController eased(s, {.duration = rt::milliseconds(1000), .curve = tk::curves::easeOutCubic()});
    // This second controller ticks on the same state as s.ctl. It is declared after the tester and
    // so is destroyed before the tree that holds the state.
    eased.forward();
    t.pump(rt::milliseconds(500));
    // A plain cubic ease-out, 1 - (1 - t)^3, gives 0.875 at t = 0.5; a linear run would be near
    // 0.5 and fail here.
    EXPECT_GT(eased.value(), 0.8);
    EXPECT_NEAR(tk::curves::easeInOutCubic().transform(0.5), 0.5, 0.02);
    // The interval curve rests at 0 up to its begin and then spreads the whole run over what is
    // left: 0.25 lies before 0.5 and gives 0, while 0.75 gives (0.75 - 0.5) / (1.0 - 0.5) = 0.5.
    EXPECT_DOUBLE_EQ(tk::intervalCurve(0.5, 1.0).transform(0.25), 0.0);
    EXPECT_NEAR(tk::intervalCurve(0.5, 1.0).transform(0.75), 0.5, 1e-9);
}

TEST(AnimationController, RepeatStopAndReset) {
    WidgetTester t;
    t.pumpWidget(Animated({.duration = rt::milliseconds(1000)}));
    auto& s = t.state<AnimatedState>(find::byType<Animated>());
    // With true the loop runs there and back: 1000 ms up, then 500 of the 1000 ms down, which is
    // 0.5. The value alone would be the same on the way up, so the status is checked as well.
    s.ctl->repeat(true);
    t.pump(rt::milliseconds(1500));  // half way back
    EXPECT_NEAR(s.ctl->value(), 0.5, 0.03);
    EXPECT_EQ(s.ctl->status(), tk::AnimationStatus::reverse);
    s.ctl->stop();
    // Read after stop() and compared after another 500 ms, in which a run still going would have
    // reached 0.
    const double held = s.ctl->value();
    t.pump(rt::milliseconds(500));
    EXPECT_DOUBLE_EQ(s.ctl->value(), held);
    s.ctl->reset();
    EXPECT_DOUBLE_EQ(s.ctl->value(), 0.0);
    EXPECT_TRUE(s.ctl->isDismissed());
    // A counted repeat ends by itself, so the frames stop.
    s.ctl->repeat(false, 2);
    // Settling needs an end to the frames, which a repeat without a count would not give.
    t.pumpAndSettle();
    EXPECT_FALSE(s.ctl->isAnimating());
    // Without the way back, each of the two runs goes from 0 to 1, so the loop rests at the upper
    // end and not at 0.
    EXPECT_DOUBLE_EQ(s.ctl->value(), 1.0);
}

TEST(Motion, ReducedMotionMakesEveryDurationZeroAndTheScaleStretchesThem) {
    // Declared before both testers, so it is destroyed after them and their trees never see the
    // settings change back.
    MotionReset reset;
    WidgetTester t;
    t.pumpWidget(Animated({.duration = rt::milliseconds(300)}));
    auto& s = t.state<AnimatedState>(find::byType<Animated>());
    tk::Motion::setReduced(true);
    s.ctl->forward();
    EXPECT_DOUBLE_EQ(s.ctl->value(), 1.0);  // at once, no frame needed
    EXPECT_TRUE(s.ctl->isCompleted());
    // A loop of zero length would have no end to jump to, so it is checked apart from forward().
    s.ctl->repeat();
    EXPECT_FALSE(s.ctl->isAnimating());  // a loop rests under reduced motion
    tk::Motion::setReduced(false);

    tk::Motion::setDurationScale(2.0);
    // The start is given, so the run does not depend on where the resting loop left the value. At
    // scale 2 the 300 ms become 600: the first pump reaches the middle, the second the end.
    s.ctl->reverse(1.0);
    t.pump(rt::milliseconds(300));
    EXPECT_NEAR(s.ctl->value(), 0.5, 0.06);
    t.pump(rt::milliseconds(300));
    EXPECT_DOUBLE_EQ(s.ctl->value(), 0.0);

    // The platform's wish (MediaQuery) counts too.
    tk::Motion::setDurationScale(1.0);
    // The static switch is off again by now; the wish comes from this tester's own media data
    // alone, and the value must still jump to its end without a frame.
    WidgetTester quiet({.media = {.width = 400, .height = 800, .disableAnimations = true}});
    quiet.pumpWidget(Animated({.duration = rt::milliseconds(300)}));
    auto& q = quiet.state<AnimatedState>(find::byType<Animated>());
    q.ctl->forward();
    EXPECT_DOUBLE_EQ(q.ctl->value(), 1.0);
}

TEST(Ticker, StopsWhileItsPageIsCoveredAndGoesOnAfter) {
    WidgetTester t;
    t.pumpWidget(Animated({.duration = rt::milliseconds(1000)}));
    auto& s = t.state<AnimatedState>(find::byType<Animated>());
    s.ctl->forward();
    t.pump(rt::milliseconds(200));
    const double before = s.ctl->value();
    // The ticks are counted beside the value, since a ticker that kept running without moving the
    // value would still cost frames.
    const auto ticks = s.ctl->ticker().ticks();
    track(tk::Navigator::push(t.first(find::byType<Animated>()), tk::pageRoute(tk::Text("cover"))));
    // This frame builds the covering page, which mutes the ticker of the page below; the 500 ms
    // after it then pass while covered.
    t.pump();
    t.pump(rt::milliseconds(500));
    EXPECT_TRUE(s.ctl->ticker().muted());
    EXPECT_EQ(s.ctl->ticker().ticks(), ticks);
    // The covered time does not count: had it counted, the run would stand near 0.7 and not near
    // 0.2.
    EXPECT_DOUBLE_EQ(s.ctl->value(), before);
    // Going back takes the cover away, and the next frame lets the ticker run on from the held
    // value.
    t.back();
    t.pump();
    t.pump(rt::milliseconds(100));
    EXPECT_FALSE(s.ctl->ticker().muted());
    EXPECT_GT(s.ctl->value(), before);
    t.pumpAndSettle();
    EXPECT_DOUBLE_EQ(s.ctl->value(), 1.0);
}

TEST(ImplicitAnimation, MovesToANewValueAndRestartsOnANewKey) {
    // Holds two kinds side by side: the first moves when its value changes, the second runs its
    // fixed tween from 0 to 1 when it is mounted. A change of k gives the second a new identity,
    // while the first keeps its own.
    struct Host : tk::StatelessWidget {
        Host(double v, QString k) : v(v), k(std::move(k)) {}
        tk::WidgetPtr build(tk::BuildContext&) const override {
            return tk::Column({.children = {
                                   tk::AnimatedValue<double>({.value = v, .duration = rt::milliseconds(200),
                                                              .builder = [](tk::BuildContext&, const double& x) -> tk::WidgetPtr {
                                                                  return tk::Text(QString::number(x, 'f', 2), {.key = "value"});
                                                              }}),
                                   tk::TweenAnimationBuilder<double>({.tween = {0, 1}, .duration = rt::milliseconds(100),
                                                                      .builder = [](tk::BuildContext&, const double& x) -> tk::WidgetPtr {
                                                                          return tk::Text(QString::number(x, 'f', 2), {.key = "grow"});
                                                                      },
                                                                      .key = tk::Key(k)}),
                               }});
        }
        double v;
        QString k;
    };
    WidgetTester t;
    // The first value is shown as it is, with no run towards it, while the tween starts at 0 and
    // needs the settling to reach 1.
    t.pumpWidget(Host(0, "a"));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("value")), QStringLiteral("0.00"));
    EXPECT_EQ(t.text(find::byKey("grow")), QStringLiteral("1.00"));
    t.pumpWidget(Host(10, "a"));
    t.pump(rt::milliseconds(100));
    // Half of 200 ms on the way from 0 to 10 is 5. One frame is about 0.83 of a unit here, so 0.9
    // allows for one frame and no more.
    EXPECT_NEAR(t.text(find::byKey("value")).toDouble(), 5.0, 0.9);  // within a frame (1/60 s)
    EXPECT_EQ(t.text(find::byKey("grow")), QStringLiteral("1.00"));  // same key: stays done
    t.pumpWidget(Host(10, "b"));  // a new key starts the grow again
    // No time has passed since the pump, so the new builder stands at the begin of its tween. The
    // other value is still on its way to 10 and finishes in the settling below.
    EXPECT_EQ(t.text(find::byKey("grow")), QStringLiteral("0.00"));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("value")), QStringLiteral("10.00"));
    EXPECT_EQ(t.text(find::byKey("grow")), QStringLiteral("1.00"));
}

namespace {
// A theme extension of the test's own. The theme cannot know how to mix it, so it brings its lerp,
// and the test below sees whether the animated theme uses it.
struct Glow {
    tk::Color color;
    bool operator==(const Glow&) const = default;
    Glow lerp(const Glow& o, double t) const { return {tk::lerpColor(color, o.color, t)}; }
};

class ThemeProbe : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        const auto& th = tk::Theme::of(ctx);
        const Glow* g = th.extension<Glow>();
        // Both colours are written as eight hex digits padded with zeros, so the text can be split
        // at the space and read back in base 16. A theme without the extension gives 00000000 in
        // second place.
        return tk::Text(QStringLiteral("%1 %2").arg(th.colorScheme.primary.argb, 8, 16, QLatin1Char('0')).arg(g ? g->color.argb : 0, 8, 16, QLatin1Char('0')));
    }
};
}  // namespace

TEST(AnimatedTheme, PassesThroughTheColoursInBetween) {
    tk::ThemeData a = tk::ThemeData::light();
    a.colorScheme.primary = 0xFF000000;
    // Called for its effect on a. This has to come before the copy below, so that b starts out
    // with the extension and differs from a only in the two colours set on it.
    a.withExtension(Glow{0xFF0000FF});
    tk::ThemeData b = a;
    b.colorScheme.primary = 0xFFFFFFFF;
    b.withExtension(Glow{0xFFFF0000});
    // Both themes go through the same tree shape, so the second pump updates the AnimatedTheme
    // already there. A freshly mounted one would show its theme at once, as the first pump does.
    auto frame = [](const tk::ThemeData& d) { return tk::AnimatedTheme({.data = d, .duration = rt::milliseconds(400), .child = ThemeProbe{}}); };
    WidgetTester t;
    t.pumpBare(tk::Directionality({.child = frame(a)}));
    EXPECT_EQ(t.text(find::byType<tk::Text>()), QStringLiteral("ff000000 ff0000ff"));
    t.pumpBare(tk::Directionality({.child = frame(b)}));
    t.pump(rt::milliseconds(200));
    const QStringList mid = t.text(find::byType<tk::Text>()).split(u' ');
    const tk::Color p(mid[0].toUInt(nullptr, 16)), g(mid[1].toUInt(nullptr, 16));
    // Half way (within a frame of 1/60 s) the colours are half way too.
    EXPECT_NEAR(p.red(), 128, 14);
    // The glow's red rises from 0 to 255 while its blue falls from 255 to 0. A frame is about 11
    // steps of 255 in 400 ms, which the tolerance of 14 covers.
    EXPECT_NEAR(g.red(), 128, 14);
    EXPECT_NEAR(g.blue(), 128, 14);
    // Holds at any moment of the run, not only half way: what red gains, blue loses. The 2 allows
    // for rounding in both channels.
    EXPECT_NEAR(g.red() + g.blue(), 255, 2);
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byType<tk::Text>()), QStringLiteral("ffffffff ffff0000"));
}

TEST(AnimatedSwitcher, KeepsTheOldChildUntilTheSwitchEnds) {
    // Both children are a Text, so the key is what sets the new child apart from the old one, and
    // what the finds below look for.
    auto page = [](const QString& k) { return tk::AnimatedSwitcher({.child = tk::Text(k, {.key = tk::Key(k)}), .duration = rt::milliseconds(200)}); };
    WidgetTester t;
    t.pumpWidget(page("one"));
    t.pumpWidget(page("two"));
    t.pump(rt::milliseconds(100));
    EXPECT_TRUE(t.exists(find::byKey("one")));
    EXPECT_TRUE(t.exists(find::byKey("two")));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("one")));
    EXPECT_TRUE(t.exists(find::byKey("two")));
}

TEST(PageTransition, ARouteComesInThroughTheThemesBuilder) {
    // The theme's builder keeps a reference to this list, so it is declared before the tester and
    // outlives the tree that calls the builder.
    std::vector<double> seen;
    tk::ThemeData theme = tk::ThemeData::light();
    theme.withExtension(tk::PageTransitionsTheme{.builder = [&seen](tk::BuildContext&, double v, const tk::WidgetPtr& child) -> tk::WidgetPtr {
                                                     seen.push_back(v);
                                                     return tk::Opacity({.opacity = v, .child = child});
                                                 },
                                                 .duration = rt::milliseconds(300)});
    WidgetTester t({.theme = theme});
    t.pumpWidget(tk::Text("home"));
    track(tk::Navigator::push(t.first(find::text("home")), tk::transitionRoute(tk::Text("next"))));
    t.pump();
    t.pump(rt::milliseconds(150));
    // A loose bound, as this theme names no curve and the value at half time depends on the
    // default.
    EXPECT_GT(t.widget<tk::Opacity>(find::ancestor(find::text("next"), find::byType<tk::Opacity>())).opacity, 0.3);
    t.pumpAndSettle();
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    EXPECT_EQ(t.routes(), (QStringList{"Text", "Text"}));
}

TEST(Ticker, PausesWhileTheWindowIsHiddenAndGoesOnWhenShown) {
    WidgetTester t;
    t.pumpWidget(Animated({.duration = rt::milliseconds(1000)}));
    auto& s = t.state<AnimatedState>(find::byType<Animated>());
    s.ctl->forward();
    t.pump(rt::milliseconds(200));
    const double before = s.ctl->value();
    const auto ticks = s.ctl->ticker().ticks();
    // Hiding takes effect on the ticker at once; the two checks below need no pump.
    t.binding().setVisible(false);
    EXPECT_TRUE(s.ctl->ticker().hidden());
    EXPECT_FALSE(s.ctl->ticker().isTicking());
    // No tick and no frame asked for while nobody sees the window, though the
    // run is still on (past its end time even).
    t.pump();
    EXPECT_FALSE(t.binding().frameScheduled());
    // With the 200 ms before, this is more than twice the duration; a run that counted hidden time
    // would be completed by now.
    t.pump(rt::milliseconds(2000));
    EXPECT_EQ(s.ctl->ticker().ticks(), ticks);
    EXPECT_DOUBLE_EQ(s.ctl->value(), before);
    EXPECT_TRUE(s.ctl->isAnimating());
    EXPECT_FALSE(t.binding().frameScheduled());
    // Shown: a frame is asked for and the run goes on from where it stopped.
    t.binding().setVisible(true);
    EXPECT_TRUE(t.binding().frameScheduled());
    t.pump(rt::milliseconds(400));
    // Only the 400 ms since the window came back are added: 0.2 + 0.4 is about 0.6.
    EXPECT_NEAR(s.ctl->value(), before + 0.4, 0.04);
    t.pumpAndSettle();
    EXPECT_DOUBLE_EQ(s.ctl->value(), 1.0);

    // Hidden and covered at once: it goes on only when both are over.
    s.ctl->reverse();
    t.pump(rt::milliseconds(100));
    t.binding().setVisible(false);
    // Muted by hand in place of a covering page. The window is shown again while the mute still
    // holds, so the value must stay until the mute is lifted as well.
    s.ctl->ticker().setMuted(true);
    t.binding().setVisible(true);
    const double held = s.ctl->value();
    t.pump(rt::milliseconds(300));
    EXPECT_DOUBLE_EQ(s.ctl->value(), held);
    s.ctl->ticker().setMuted(false);
    t.pumpAndSettle();
    EXPECT_DOUBLE_EQ(s.ctl->value(), 0.0);
}

TEST(PageTransition, APoppedRouteGoesOutBackwardsOverThePageBelow) {
    MotionReset reset;
    std::vector<double> seen;
    tk::ThemeData theme = tk::ThemeData::light();
    // The linear curve given below makes the opacity equal to the share of time gone, so the
    // checks can use plain fractions. Push and pop have different durations to show which one is
    // in use.
    theme.withExtension(tk::PageTransitionsTheme{.builder = [&seen](tk::BuildContext&, double v, const tk::WidgetPtr& child) -> tk::WidgetPtr {
                                                     seen.push_back(v);
                                                     return tk::Opacity({.opacity = v, .child = child});
                                                 },
                                                 .duration = rt::milliseconds(300),
                                                 .curve = tk::curves::linear(),
                                                 .reverseDuration = rt::milliseconds(200)});
    WidgetTester t({.theme = theme});
    t.pumpWidget(tk::Text("home"));
    // The route is typed with withResult so that the string given to pop can reach this awaiter.
    auto next = track(tk::Navigator::push<QString>(t.first(find::text("home")), tk::transitionRoute(tk::Text("next"))->withResult<QString>()));
    t.pumpAndSettle();
    // Looks the widget up anew on each call, since every frame of the transition builds another
    // Opacity.
    auto opacityOfNext = [&] { return t.widget<tk::Opacity>(find::ancestor(find::text("next"), find::byType<tk::Opacity>())).opacity; };
    EXPECT_DOUBLE_EQ(opacityOfNext(), 1.0);

    tk::Navigator::pop(t.first(find::text("next")), QString("done"));
    t.pump();
    // The stack and the awaiter have the pop at once; the page is still shown,
    // over the page below, and cannot be reached any more.
    EXPECT_EQ(t.routes(), (QStringList{"Text"}));
    ASSERT_TRUE(next.done());
    EXPECT_EQ(next.value(), std::optional<QString>("done"));
    EXPECT_TRUE(t.exists(find::text("next")));
    EXPECT_TRUE(t.exists(find::text("home")));
    EXPECT_EQ(t.navigator().leavingRoutes().size(), 1u);
    t.pump(rt::milliseconds(100));
    EXPECT_NEAR(opacityOfNext(), 0.5, 0.1);  // half of the 200 ms pop
    // The leaving page is still drawn but takes no input, so the tester refuses the tap.
    EXPECT_THROW(t.tap(find::text("next")), TesterError);
    t.pump(rt::milliseconds(100));
    // The run has ended with the pump before; this further frame lets the finished route be taken
    // out of the tree.
    t.pump();
    EXPECT_FALSE(t.exists(find::text("next").includingOffstage()));
    EXPECT_TRUE(t.navigator().leavingRoutes().empty());
    EXPECT_DOUBLE_EQ(seen.back(), 0.0);

    // A pop while the push still runs turns it back from where it is; under
    // reduced motion a popped page goes at once.
    track(tk::Navigator::push(t.first(find::text("home")), tk::transitionRoute(tk::Text("again"))));
    t.pump();
    // Half of the 300 ms push, so the pop below starts from about 0.5 and not from 1.
    t.pump(rt::milliseconds(150));
    tk::Navigator::pop(t.first(find::text("again")));
    t.pump();
    auto opacityOfAgain = [&] { return t.widget<tk::Opacity>(find::ancestor(find::text("again"), find::byType<tk::Opacity>())).opacity; };
    const double atPop = opacityOfAgain();
    EXPECT_NEAR(atPop, 0.5, 0.1);
    t.pump(rt::milliseconds(50));
    // The way back runs at the speed of the 200 ms pop: 50 ms take away 50 / 200 = 0.25, from 0.5
    // to about 0.25.
    EXPECT_NEAR(opacityOfAgain(), atPop - 0.25, 0.1);
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::text("again").includingOffstage()));

    tk::Motion::setReduced(true);
    track(tk::Navigator::push(t.first(find::text("home")), tk::transitionRoute(tk::Text("quick"))));
    t.pump();
    tk::Navigator::pop(t.first(find::text("quick")));
    t.pump();
    // Neither pump moves the clock, so the page can be gone only because its transition takes no
    // time.
    t.pump();
    EXPECT_FALSE(t.exists(find::text("quick").includingOffstage()));
    EXPECT_EQ(t.routes(), (QStringList{"Text"}));
}
