/*
 * Turns clock time into animated values. A Ticker fires once per frame interval while started and
 * not paused, and passes the elapsed time to AnimationController::onTick, which computes the
 * value, tells the listeners and ends the run through finish(). Tickers made by a TickerStateBase
 * sit in a registry shared with it, so a change of TickerMode mutes or wakes them together. Run
 * lengths and loop periods go through Motion::effective as a run starts, so later changes of the
 * global settings affect later runs only.
 */
#include "toolkit/animation/controller.h"

#include "toolkit/navigator.h"
#include "toolkit/scopes.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tk {

// ---------------------------------------------------------------- motion

namespace {
std::atomic<bool> gReduced{false};
std::atomic<double> gScale{1.0};
}  // namespace

bool Motion::reduced() { return gReduced.load(); }
void Motion::setReduced(bool on) { gReduced.store(on); }
double Motion::durationScale() { return gScale.load(); }
void Motion::setDurationScale(double scale) { gScale.store(std::max(0.0, scale)); }

rt::Micros Motion::effective(rt::Micros d, bool localReduced) {
    if (localReduced || reduced()) return rt::Micros{0};
    // Rounded to whole microseconds: 300 ms at a scale of 0.5 runs 150 ms. A scale of 0 gives
    // zero, which the controller handles just like reduced motion.
    return rt::Micros{std::llround(double(d.count()) * durationScale())};
}

// ---------------------------------------------------------------- ticker

Ticker::Ticker(rt::Clock& clock, std::function<void(rt::Micros)> onTick) : clock_(clock), onTick_(std::move(onTick)) {}

Ticker::Ticker(Binding& binding, std::function<void(rt::Micros)> onTick)
    : clock_(binding.clock()), onTick_(std::move(onTick)), binding_(&binding) {
    frameListener_ = binding.addFrameListener([this] {
        // A host draws frames as they are asked for: one more after a tick is
        // enough. Headless (the tester draws only when pumped) a running
        // ticker keeps asking, so that settling waits for the animation.
        const bool headless = !binding_->onFrameRequested;
        if (active_ && !paused() && (frameWanted_ || headless)) {
            frameWanted_ = false;
            binding_->scheduleFrame();
        }
    });
    // No frames for a window nobody sees: paused while hidden, on from where it was when shown.
    hidden_ = !binding.visible();
    visibilityListener_ = binding.visibilityNotifier().addListener([this] { setPaused(muted_, !binding_->visible()); });
}

Ticker::~Ticker() {
    if (binding_) {
        // Both listeners capture this, so they must go before the ticker does; the binding
        // therefore has to outlive the ticker.
        binding_->removeFrameListener(frameListener_);
        binding_->visibilityNotifier().removeListener(visibilityListener_);
    }
}

void Ticker::start() {
    active_ = true;
    start_ = clock_.now();
    pausedAt_ = rt::Micros{0};
    // Started while paused, the ticker is active but has no timer yet; setPaused creates it later
    // and counts from the zero in pausedAt_.
    if (paused()) return;
    wantFrame();
    timer_ = rt::Timer(clock_, frameInterval, [this] { tick(); }, true);
}

void Ticker::stop() {
    active_ = false;
    timer_.cancel();
}

void Ticker::setMuted(bool muted) { setPaused(muted, hidden_); }

// Muted and hidden make one pause between them, so only a change of the combination acts: hiding
// the window of a muted ticker leaves pausedAt_ alone. Resuming moves start_ so that the gap drops
// out. Started at 100 ms and paused at 250 ms, pausedAt_ is 150 ms; resumed at 1000 ms, start_
// becomes 850 ms and elapsed() goes on from 150 ms.
void Ticker::setPaused(bool muted, bool hidden) {
    const bool was = paused();
    muted_ = muted;
    hidden_ = hidden;
    const bool now = paused();
    if (!active_ || was == now) return;
    if (now) {
        pausedAt_ = clock_.now() - start_;
        timer_.cancel();
    } else {
        start_ = clock_.now() - pausedAt_;
        timer_ = rt::Timer(clock_, frameInterval, [this] { tick(); }, true);
        wantFrame();
    }
}

void Ticker::tick() {
    if (!active_ || paused()) return;
    ++ticks_;
    frameWanted_ = true;
    onTick_(clock_.now() - start_);
}

void Ticker::wantFrame() {
    frameWanted_ = true;
    if (binding_) binding_->scheduleFrame();
}

// ----------------------------------------------------------- ticker mode

bool TickerMode::of(BuildContext& context) {
    const auto* m = context.dependOn<TickerMode>();
    if (m && !m->enabled) return false;
    Route* route = ModalRoute::of(context);  // told when the page gets covered
    (void)route;
    for (Element* p = detail::elementOf(context).parent(); p; p = p->parent())
        if (const auto* o = dynamic_cast<const Offstage*>(&p->widget()); o && o->offstage) return false;
    return true;
}

namespace {
class TrackedTicker : public Ticker {
public:
    TrackedTicker(Binding& b, std::function<void(rt::Micros)> fn, std::shared_ptr<TickerStateBase::Registry> reg)
        : Ticker(b, std::move(fn)), reg_(reg) {
        reg->tickers.push_back(this);
        // Takes on the current mode, since a ticker may be created after didChangeDependencies
        // last ran.
        setMuted(!reg->enabled);
    }
    ~TrackedTicker() override {
        // Held weakly because a ticker may outlive the state that made it; then there is no list
        // left to leave.
        if (auto r = reg_.lock()) std::erase(r->tickers, this);
    }

private:
    std::weak_ptr<TickerStateBase::Registry> reg_;
};
}  // namespace

std::unique_ptr<Ticker> TickerStateBase::createTicker(std::function<void(rt::Micros)> onTick) {
    return std::make_unique<TrackedTicker>(detail::elementOf(context()).binding(), std::move(onTick), reg_);
}

void TickerStateBase::didChangeDependencies() {
    BuildContext& ctx = context();
    reg_->enabled = TickerMode::of(ctx);
    reduced_ = MediaQuery::of(ctx).disableAnimations;
    for (Ticker* t : reg_->tickers) t->setMuted(!reg_->enabled);
}

TickerStateBase::~TickerStateBase() {
    for (Ticker* t : reg_->tickers) t->stop();
}

// ------------------------------------------------------------ controller

AnimationController::AnimationController(TickerProvider& vsync, AnimationArgs args)
    : vsync_(vsync), args_(std::move(args)) {
    value_ = std::clamp(args_.value, args_.lowerBound, args_.upperBound);
    status_ = value_ >= args_.upperBound && args_.upperBound > args_.lowerBound ? AnimationStatus::completed : AnimationStatus::dismissed;
    ticker_ = vsync_.createTicker([this](rt::Micros e) { onTick(e); });
}

AnimationController::~AnimationController() {
    ticker_->stop();
    end_.cancel();
    dispose();
}

void AnimationController::setValue(double v) {
    ticker_->stop();
    end_.cancel();
    repeating_ = false;
    v = std::clamp(v, args_.lowerBound, args_.upperBound);
    const bool changed = v != value_;
    value_ = v;
    // Value listeners run before status listeners, so the latter read the new value. Strictly
    // between the bounds the status is kept: setting 0.5 during a forward run leaves it at
    // forward, though nothing moves.
    if (changed) notifyListeners();
    setStatus(value_ >= args_.upperBound ? AnimationStatus::completed
              : value_ <= args_.lowerBound ? AnimationStatus::dismissed
                                           : status_);
}

void AnimationController::setStatus(AnimationStatus s) {
    if (s == status_) return;
    status_ = s;
    // Iterates a copy because a listener may add or remove listeners during the call; one removed
    // in this round is still called.
    auto copy = statusListeners_;
    for (auto& [id, fn] : copy) fn(s);
}

ListenerId AnimationController::addStatusListener(std::function<void(AnimationStatus)> fn) {
    statusListeners_.emplace_back(nextStatus_, std::move(fn));
    return nextStatus_++;
}

void AnimationController::removeStatusListener(ListenerId id) {
    std::erase_if(statusListeners_, [id](const auto& e) { return e.first == id; });
}

// The time shrinks with the distance left: from 0.25 in bounds 0 to 1, a duration of 300 ms runs
// 225 ms. The jump to `from` can report a status of its own, so forward(0) on a completed
// controller reports dismissed, then forward. At the upper bound already, it reports forward and
// completed within the call.
void AnimationController::forward(std::optional<double> from) {
    if (from) setValue(*from);
    repeating_ = false;
    setStatus(AnimationStatus::forward);
    const double span = args_.upperBound - args_.lowerBound;
    const double frac = span > 0 ? (args_.upperBound - value_) / span : 0;
    run(args_.upperBound, rt::Micros{std::llround(double(args_.duration.count()) * frac)}, args_.curve);
}

void AnimationController::reverse(std::optional<double> from) {
    if (from) setValue(*from);
    repeating_ = false;
    setStatus(AnimationStatus::reverse);
    const double span = args_.upperBound - args_.lowerBound;
    const double frac = span > 0 ? (value_ - args_.lowerBound) / span : 0;
    const rt::Micros d = args_.reverseDuration.value_or(args_.duration);
    run(args_.lowerBound, rt::Micros{std::llround(double(d.count()) * frac)}, args_.curve);
}

void AnimationController::animateTo(double target, std::optional<rt::Micros> d, std::optional<Curve> curve) {
    target = std::clamp(target, args_.lowerBound, args_.upperBound);
    repeating_ = false;
    const double span = args_.upperBound - args_.lowerBound;
    // Without `d` the pace of the full span is kept: 0.2 to 0.8 in bounds 0 to 1 takes 180 of 300
    // ms. A given `d` is used whole, however short the distance.
    const rt::Micros dur = d.value_or(rt::Micros{span > 0 ? std::llround(double(args_.duration.count()) * std::abs(target - value_) / span) : 0});
    setStatus(target >= value_ ? AnimationStatus::forward : AnimationStatus::reverse);
    run(target, dur, curve.value_or(args_.curve));
}

void AnimationController::repeat(bool reverse, std::optional<int> count, std::optional<rt::Micros> period) {
    repeating_ = true;
    repeatReverse_ = reverse;
    repeatsLeft_ = count;
    period_ = Motion::effective(period.value_or(args_.duration), vsync_.reducedMotion());
    // A zero period must not reach onTick, which divides by it.
    if (period_.count() <= 0) {
        // Nothing moves under reduced motion: the loop rests at its start.
        ticker_->stop();
        repeating_ = false;
        if (value_ != args_.lowerBound) {
            value_ = args_.lowerBound;
            notifyListeners();
        }
        return;
    }
    from_ = args_.lowerBound;
    to_ = args_.upperBound;
    setStatus(AnimationStatus::forward);
    ticker_->stop();
    ticker_->start();
}

void AnimationController::stop() {
    ticker_->stop();
    end_.cancel();
    repeating_ = false;
}

void AnimationController::reset() { setValue(args_.lowerBound); }

void AnimationController::run(double target, rt::Micros d, const Curve& curve) {
    ticker_->stop();
    end_.cancel();
    from_ = value_;
    to_ = target;
    runCurve_ = curve;
    runFor_ = Motion::effective(d, vsync_.reducedMotion());
    // With no time or no distance the run lands and finishes inside this call. Callers set the
    // status beforehand because finish() may read the direction from it.
    if (runFor_.count() <= 0 || from_ == to_) {
        const bool changed = value_ != target;
        value_ = target;
        if (changed) notifyListeners();
        finish();
        return;
    }
    ticker_->start();
    // Ticks alone would overshoot: a 300 ms run has its 17th tick at 283339 microseconds and its
    // 18th at 300006, while this timer fires at 300000. If the ticker is paused at that moment
    // nothing happens, and ordinary ticks finish the run after the pause.
    end_ = rt::Timer(ticker_->clock(), runFor_, [this] {
        if (ticker_->isTicking()) onTick(ticker_->elapsed());
    });
}

void AnimationController::finish() {
    ticker_->stop();
    end_.cancel();
    if (value_ >= args_.upperBound) setStatus(AnimationStatus::completed);
    else if (value_ <= args_.lowerBound) setStatus(AnimationStatus::dismissed);
    else setStatus(status_ == AnimationStatus::forward ? AnimationStatus::completed : AnimationStatus::dismissed);
}

void AnimationController::onTick(rt::Micros elapsed) {
    if (repeating_) {
        const double p = double(elapsed.count()) / double(period_.count());
        const auto cycles = std::int64_t(std::floor(p));
        if (repeatsLeft_ && cycles >= *repeatsLeft_) {
            repeating_ = false;
            ticker_->stop();
            // Each leg counts as one cycle: back and forth, a count of 3 ends at the upper bound
            // and 2 at the lower. One-way loops end at the upper bound.
            value_ = repeatReverse_ && (*repeatsLeft_ % 2 == 1) ? args_.upperBound : (repeatReverse_ ? args_.lowerBound : args_.upperBound);
            notifyListeners();
            finish();
            return;
        }
        // With a period of 200 ms, 250 ms gives p = 1.25. Back and forth, cycle 1 is a return leg,
        // so 0.25 becomes 0.75.
        double frac = p - double(cycles);
        const bool back = repeatReverse_ && (cycles % 2 == 1);
        if (back) frac = 1 - frac;
        setStatus(back ? AnimationStatus::reverse : AnimationStatus::forward);
        value_ = args_.lowerBound + (args_.upperBound - args_.lowerBound) * args_.curve.transform(frac);
        notifyListeners();
        return;
    }
    const double t = std::min(1.0, double(elapsed.count()) / double(runFor_.count()));
    value_ = from_ + (to_ - from_) * runCurve_.transform(t);
    // Sets the exact target, since the blend can miss it by a rounding error and finish() compares
    // with the bounds. Listeners hear this last value before the status changes.
    if (t >= 1) value_ = to_;
    notifyListeners();
    if (t >= 1) finish();
}

}  // namespace tk
