#pragma once
// Frame tickers and animation controllers on the injected clock.
//
//   class S : public tk::TickerState<MyWidget> {
//       void initState() override {
//           ctl = std::make_shared<tk::AnimationController>(*this, tk::AnimationArgs{.duration = rt::milliseconds(300)});
//           ctl->addListener([this] { setState(); });
//           ctl->forward();
//       }
//       std::shared_ptr<tk::AnimationController> ctl;
//   };
#include "toolkit/animation/curves.h"
#include "toolkit/framework.h"

namespace tk {

// Process-wide motion settings: reduced motion makes every duration zero; the
// scale multiplies every duration (slow motion for checks, a user's setting).
struct Motion {
    static bool reduced();
    static void setReduced(bool on);
    static double durationScale();
    static void setDurationScale(double scale);
    // `d` as it is to run: zero under reduced motion (global or `localReduced`), else scaled.
    static rt::Micros effective(rt::Micros d, bool localReduced = false);
};

// Calls back once per frame (every 1/60 s of the clock) while started and not
// paused, with the time since start (paused time does not count). A ticker
// pauses while muted (its page is covered or hidden) and, when it belongs to
// a tree, while the tree's window is hidden.
class Ticker {
public:
    static constexpr rt::Micros frameInterval{16667};
    Ticker(rt::Clock& clock, std::function<void(rt::Micros elapsed)> onTick);
    // A ticker of a tree: it asks for a frame after each tick, and in a
    // headless tree after every frame while it runs, so that a test's
    // pumpAndSettle waits for the animation to end.
    Ticker(Binding& binding, std::function<void(rt::Micros elapsed)> onTick);
    virtual ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    void start();
    void stop();
    bool isActive() const { return active_; }
    bool isTicking() const { return active_ && !paused(); }
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    // The tree's window is hidden.
    bool hidden() const { return hidden_; }
    std::uint64_t ticks() const { return ticks_; }
    rt::Clock& clock() const { return clock_; }
    // Time since start, less the paused time.
    rt::Micros elapsed() const { return paused() ? pausedAt_ : clock_.now() - start_; }

private:
    bool paused() const { return muted_ || hidden_; }
    void setPaused(bool muted, bool hidden);
    void tick();
    void wantFrame();
    rt::Clock& clock_;
    std::function<void(rt::Micros)> onTick_;
    rt::Timer timer_;
    bool active_ = false;
    bool muted_ = false;
    bool hidden_ = false;
    rt::Instant start_;
    rt::Micros pausedAt_{0};
    std::uint64_t ticks_ = 0;
    Binding* binding_ = nullptr;
    ListenerId frameListener_ = 0;
    ListenerId visibilityListener_ = 0;
    bool frameWanted_ = false;
};

class TickerProvider {
public:
    virtual ~TickerProvider() = default;
    virtual std::unique_ptr<Ticker> createTicker(std::function<void(rt::Micros)> onTick) = 0;
    // The platform (or a scope) asks for no animation here.
    virtual bool reducedMotion() const { return false; }
};

// Turns the tickers below on or off (hidden tabs, covered parts).
class TickerMode : public InheritedWidget {
public:
    TickerMode(bool enabled, WidgetPtr child) : InheritedWidget({}, std::move(child)), enabled(enabled) {}
    bool updateShouldNotify(const InheritedWidget& old) const override {
        return static_cast<const TickerMode&>(old).enabled != enabled;
    }
    // False below a disabled TickerMode, on a page that is covered by an opaque
    // page, or in an offstage part. Subscribes to the changes of each.
    static bool of(BuildContext& context);
    bool enabled;
};

// A state that hands out tickers: they pause while its page is covered or
// hidden. Overriding didChangeDependencies must call this one.
class TickerStateBase : public StateBase, public TickerProvider {
public:
    std::unique_ptr<Ticker> createTicker(std::function<void(rt::Micros)> onTick) override;
    bool reducedMotion() const override { return reduced_; }
    void didChangeDependencies() override;
    ~TickerStateBase() override;

    struct Registry {
        std::vector<Ticker*> tickers;
        bool enabled = true;
    };

private:
    std::shared_ptr<Registry> reg_ = std::make_shared<Registry>();
    bool reduced_ = false;
};

template <typename W>
class TickerState : public TickerStateBase {
public:
    const W& widget() const { return static_cast<const W&>(*widgetPtr()); }
    virtual void didUpdateWidget(const W& oldWidget) { (void)oldWidget; }

protected:
    void didUpdateWidgetBase(const Widget& oldWidget) final { didUpdateWidget(static_cast<const W&>(oldWidget)); }
};

enum class AnimationStatus { dismissed, forward, reverse, completed };

struct AnimationArgs {
    rt::Micros duration{0};
    std::optional<rt::Micros> reverseDuration;
    double value = 0;
    double lowerBound = 0, upperBound = 1;
    Curve curve;  // applied to each run (forward, reverse, animateTo)
};

// A value that runs between its bounds over time; listeners hear every change.
class AnimationController : public ChangeNotifier {
public:
    AnimationController(TickerProvider& vsync, AnimationArgs args);
    ~AnimationController() override;

    double value() const { return value_; }
    // Jumps to `v` (clamped), stopping a run.
    void setValue(double v);
    AnimationStatus status() const { return status_; }
    bool isAnimating() const { return ticker_->isActive(); }
    bool isCompleted() const { return status_ == AnimationStatus::completed; }
    bool isDismissed() const { return status_ == AnimationStatus::dismissed; }
    rt::Micros duration() const { return args_.duration; }
    void setDuration(rt::Micros d) { args_.duration = d; }

    void forward(std::optional<double> from = std::nullopt);
    void reverse(std::optional<double> from = std::nullopt);
    // Runs to `target` over `d` (the time the remaining distance takes at the
    // controller's pace when none).
    void animateTo(double target, std::optional<rt::Micros> d = std::nullopt, std::optional<Curve> curve = std::nullopt);
    // Runs lower to upper again and again (back and forth with `reverse`),
    // `count` times or forever.
    void repeat(bool reverse = false, std::optional<int> count = std::nullopt, std::optional<rt::Micros> period = std::nullopt);
    void stop();
    // Back to the lower bound, stopped.
    void reset();

    ListenerId addStatusListener(std::function<void(AnimationStatus)> fn);
    void removeStatusListener(ListenerId id);
    Ticker& ticker() { return *ticker_; }

private:
    void run(double target, rt::Micros d, const Curve& curve);
    void onTick(rt::Micros elapsed);
    void setStatus(AnimationStatus s);
    void finish();

    TickerProvider& vsync_;
    AnimationArgs args_;
    std::unique_ptr<Ticker> ticker_;
    double value_ = 0;
    AnimationStatus status_ = AnimationStatus::dismissed;
    // The current run.
    double from_ = 0, to_ = 0;
    rt::Micros runFor_{0};
    Curve runCurve_;
    bool repeating_ = false, repeatReverse_ = false;
    std::optional<int> repeatsLeft_;
    rt::Micros period_{0};
    rt::Timer end_;  // lands a run exactly on its end time
    std::vector<std::pair<ListenerId, std::function<void(AnimationStatus)>>> statusListeners_;
    ListenerId nextStatus_ = 1;
};

}  // namespace tk
