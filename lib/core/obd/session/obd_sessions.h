#pragma once
// The program's one owner of the OBD adapter. It borrows the adapter from the
// drive monitor while a screen or a reading needs it, and runs every reading
// on a link of its own: the link is made, opened, read and closed here. A
// screen starts a reading and listens; when the screen goes, a reading that
// keeps what it reads runs to its end, one that only shows it stops.
//
//   reading_ = obd::readLive(app.sessions(), links, {...its news...},
//                            {.onFailed = ..., .onEnded = ...});
//   ...
//   reading_.reset();  // in dispose: nothing reaches the screen any more
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/link/obd_link.h"
#include "lib/core/obd/session/adapter_lender.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace mer::obd {

struct Lending;

// Keeps the adapter from the drive monitor while it lives: the monitor lets
// go of it when the first hold is taken and gets it back when the last one
// goes.
class AdapterHold {
public:
    AdapterHold() = default;
    AdapterHold(AdapterHold&& other) noexcept;
    AdapterHold& operator=(AdapterHold&& other) noexcept;
    AdapterHold(const AdapterHold&) = delete;
    AdapterHold& operator=(const AdapterHold&) = delete;
    ~AdapterHold();

    // Completes once the monitor has let go of the adapter.
    rt::SharedFuture<void> free() const;
    // Gives the hold up now.
    void release();

private:
    friend class ObdSessions;
    explicit AdapterHold(std::shared_ptr<Lending> lending);
    std::shared_ptr<Lending> lending_;
};

// What a reading does once nobody listens to it any more.
enum class Unheard {
    stops,        // its link is closed at once; it ends at its next step and closes the link again
    stopsClosed,  // as stops, but the link closed at once is not closed again
    finishes,     // it runs to its end and keeps what it read
};

// What every reading tells its listener, besides its own news.
struct ReadingEnds {
    // The adapter or the car failed the reading (opening, waking, reading).
    std::function<void(const ObdException&)> onFailed;
    // The reading is over and its link closed.
    std::function<void()> onEnded;
};

// One reading as its steps see it: its link (open while they run), the
// clock, and whether it is to stop.
class ReadingRun {
public:
    ReadingRun(const ReadingRun&) = delete;
    ReadingRun& operator=(const ReadingRun&) = delete;
    virtual ~ReadingRun() = default;

    StreamObdLink& link() const { return *link_; }
    rt::Clock& clock() const { return *clock_; }
    // True once nobody listens to a reading that stops unheard.
    bool stopped() const { return stopped_; }
    bool running() const { return running_; }

protected:
    ReadingRun(Unheard rule, ReadingEnds ends, rt::Clock& clock) : rule_(rule), ends_(std::move(ends)), clock_(&clock) {}
    bool heard() const { return heard_; }
    // The listener's own hooks go with it.
    virtual void forget() = 0;

private:
    friend class ObdSessions;
    friend class ReadingWatch;
    void unheard();
    void failed(const ObdException& e);
    void end();

    Unheard rule_;
    ReadingEnds ends_;
    rt::Clock* clock_;
    std::shared_ptr<StreamObdLink> link_;
    bool closed_ = false;  // closed for good
    bool heard_ = true;
    bool stopped_ = false;
    bool running_ = true;
};

// A reading whose listener hears it through `Ears`, a struct of hooks.
template <typename Ears>
class Reading final : public ReadingRun {
public:
    Reading(Unheard rule, Ears ears, ReadingEnds ends, rt::Clock& clock)
        : ReadingRun(rule, std::move(ends), clock), ears_(std::move(ears)) {}

    // Calls the listener's `hook` with `args`, while there is a listener.
    template <typename Hook, typename... Args>
    void tell(Hook Ears::*hook, Args&&... args) {
        if (!heard()) return;
        const Hook fn = ears_.*hook;  // the listener may go while it hears
        fn(std::forward<Args>(args)...);
    }
    // Calls the listener's `hook` with `args` and waits for the work it
    // gives back, while there is a listener.
    template <typename Hook, typename... Args>
    rt::Task<void> tellAndWait(Hook Ears::*hook, Args... args) {
        if (!heard()) co_return;
        const Hook fn = ears_.*hook;
        co_await fn(std::move(args)...);
    }
    // What the listener's `hook` answers; nothing when nobody listens.
    template <typename Hook>
    std::invoke_result_t<const Hook&> ask(Hook Ears::*hook) {
        if (!heard()) return {};
        const Hook fn = ears_.*hook;
        return fn();
    }

private:
    void forget() override { ears_ = Ears{}; }
    Ears ears_;
};

// The listener's end of a reading it started: while it lives, the reading's
// news reach the listener; once it goes they reach nobody, and a reading
// that stops unheard stops.
class ReadingWatch {
public:
    ReadingWatch() = default;
    ReadingWatch(ReadingWatch&& other) noexcept : run_(std::move(other.run_)) {}
    ReadingWatch& operator=(ReadingWatch&& other) noexcept;
    ReadingWatch(const ReadingWatch&) = delete;
    ReadingWatch& operator=(const ReadingWatch&) = delete;
    ~ReadingWatch() { reset(); }

    // Stops listening.
    void reset();
    bool running() const { return run_ && run_->running(); }

private:
    friend class ObdSessions;
    explicit ReadingWatch(std::shared_ptr<ReadingRun> run) : run_(std::move(run)) {}
    std::shared_ptr<ReadingRun> run_;
};

class ObdSessions {
public:
    // The steps of one reading, run on its open link.
    template <typename Ears>
    using Steps = std::function<rt::Task<void>(std::shared_ptr<Reading<Ears>> reading)>;

    // The lender and the clock outlive the sessions. A reading still running
    // when they go ends without handing the adapter back.
    ObdSessions(AdapterLender& lender, rt::Clock& clock);
    ~ObdSessions();
    ObdSessions(const ObdSessions&) = delete;
    ObdSessions& operator=(const ObdSessions&) = delete;

    rt::Clock& clock() const { return *clock_; }

    // Keeps the adapter from the drive monitor while the hold lives.
    AdapterHold hold();

    // Runs one reading: holds the adapter, waits until it is free and the
    // reading started before this one has closed its link (the adapter
    // speaks to one link at a time), makes a link with `links` and opens it,
    // runs `steps` on it, and closes it in every case. An ObdException ends
    // the reading as failed; any other failure is reported once the link is
    // closed.
    template <typename Ears>
    ReadingWatch start(ObdLinkFactory links, Unheard rule, Ears ears, ReadingEnds ends, Steps<Ears> steps) {
        auto reading = std::make_shared<Reading<Ears>>(rule, std::move(ears), std::move(ends), *clock_);
        ReadingWatch watch(reading);
        run(reading, std::move(links), [reading, steps = std::move(steps)] { return steps(reading); });
        return watch;
    }

private:
    void run(std::shared_ptr<ReadingRun> reading, ObdLinkFactory links, std::function<rt::Task<void>()> steps);
    static rt::Task<void> drive(AdapterHold hold, rt::SharedFuture<void> before, std::shared_ptr<ReadingRun> reading,
                                ObdLinkFactory links, std::function<rt::Task<void>()> steps);
    static rt::Task<void> report(rt::SharedFuture<void> driven);

    std::shared_ptr<Lending> lending_;
    rt::Clock* clock_;
};

}  // namespace mer::obd
