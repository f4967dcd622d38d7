/*
 * Runs readings one at a time on the adapter borrowed from the lender. Every run() chains a
 * drive() coroutine behind the future of the one before, so a link is opened after the earlier
 * drive() has ended. Lending, shared by the sessions and their holds, counts the holds, and
 * ReadingRun's flags carry a listener's departure into drive(), which checks them between its
 * waits.
 */
#include "lib/core/obd/session/obd_sessions.h"

#include <exception>
#include <stdexcept>

namespace mer::obd {

// The adapter as the drive monitor lends it, shared with every hold so that
// a reading may outlive the sessions.
struct Lending {
    AdapterLender* lender = nullptr;  // none once the sessions are gone
    int holds = 0;
    rt::SharedFuture<void> free;
    rt::SharedFuture<void> last;  // the run of the reading started last
};

namespace {

rt::Task<void> closeLink(std::shared_ptr<StreamObdLink> link) { co_await link->close(); }

}  // namespace

// ---- the hold ----

AdapterHold::AdapterHold(std::shared_ptr<Lending> lending) : lending_(std::move(lending)) {
    // The first hold asks the lender and starts the future; a second finds the count at 1 and
    // shares that future.
    if (lending_->holds++ == 0) lending_->free = rt::SharedFuture<void>::start(lending_->lender->hold());
}

AdapterHold::AdapterHold(AdapterHold&& other) noexcept : lending_(std::move(other.lending_)) {}

AdapterHold& AdapterHold::operator=(AdapterHold&& other) noexcept {
    if (this != &other) {
        release();
        lending_ = std::move(other.lending_);
    }
    return *this;
}

AdapterHold::~AdapterHold() { release(); }

rt::SharedFuture<void> AdapterHold::free() const { return lending_ ? lending_->free : rt::SharedFuture<void>(); }

void AdapterHold::release() {
    if (!lending_) return;
    // Emptied before the lender is called, so the destructor's release() after an explicit one
    // does not lower the count twice.
    const std::shared_ptr<Lending> lending = std::move(lending_);
    lending_.reset();
    if (--lending->holds > 0) return;
    lending->free = {};
    if (lending->lender) lending->lender->letGo();
}

// ---- a reading ----

void ReadingRun::unheard() {
    if (!heard_) return;
    heard_ = false;
    ends_ = {};
    forget();
    // A reading that finishes unheard keeps stopped_ false, so its steps go on without hooks.
    if (rule_ == Unheard::finishes || !running_) return;
    stopped_ = true;
    // A read under way ends at once.
    if (!link_) return;
    closed_ = rule_ == Unheard::stopsClosed;
    rt::spawn(closeLink(link_));
}

void ReadingRun::failed(const ObdException& e) {
    if (!heard_) return;
    // Copied because the hook may reset its watch, which clears ends_ while the hook still runs.
    const auto fn = ends_.onFailed;
    fn(e);
}

void ReadingRun::end() {
    // Cleared before the hook, so a watch reset inside onEnded starts no further close.
    running_ = false;
    if (!heard_) return;
    const auto fn = ends_.onEnded;
    fn();
}

ReadingWatch& ReadingWatch::operator=(ReadingWatch&& other) noexcept {
    if (this != &other) {
        reset();
        run_ = std::move(other.run_);
    }
    return *this;
}

void ReadingWatch::reset() {
    if (!run_) return;
    const std::shared_ptr<ReadingRun> run = std::move(run_);
    run_.reset();
    run->unheard();
}

// ---- the sessions ----

ObdSessions::ObdSessions(AdapterLender& lender, rt::Clock& clock) : lending_(std::make_shared<Lending>()), clock_(&clock) {
    lending_->lender = &lender;
}

ObdSessions::~ObdSessions() { lending_->lender = nullptr; }

AdapterHold ObdSessions::hold() { return AdapterHold(lending_); }

void ObdSessions::run(std::shared_ptr<ReadingRun> reading, ObdLinkFactory links, std::function<rt::Task<void>()> steps) {
    const rt::SharedFuture<void> before = lending_->last;
    // hold() is taken here, before the earlier reading gives up its own: the count goes from 1 to
    // 2 and back to 1, so the lender is not told to take the adapter back in between.
    const rt::SharedFuture<void> driven =
        rt::SharedFuture<void>::start(drive(hold(), before, std::move(reading), std::move(links), std::move(steps)));
    lending_->last = driven;
    rt::spawn(report(driven));
}

rt::Task<void> ObdSessions::report(rt::SharedFuture<void> driven) { co_await driven; }

rt::Task<void> ObdSessions::drive(AdapterHold hold, rt::SharedFuture<void> before, std::shared_ptr<ReadingRun> reading,
                                  ObdLinkFactory links, std::function<rt::Task<void>()> steps) {
    if (before.valid()) {
        try {
            co_await before;
        } catch (...) {
            // The earlier reading's own failure, reported with it.
        }
    }
    std::exception_ptr other;
    try {
        const rt::SharedFuture<void> free = hold.free();
        co_await free;
        // Tested again after open(), since the listener may go during either wait.
        if (!reading->stopped_) {
            std::unique_ptr<StreamObdLink> made = links ? links() : nullptr;
            if (!made) throw std::logic_error("a reading without a link to the adapter");
            reading->link_ = std::move(made);
            co_await reading->link_->open();
            if (!reading->stopped_) co_await steps();
        }
    } catch (const ObdException& e) {
        reading->failed(e);
    } catch (...) {
        other = std::current_exception();
    }
    // Stands outside the handlers, where co_await is not allowed; the kept failure is rethrown
    // after the release and the listener's onEnded.
    if (reading->link_ && !reading->closed_) co_await reading->link_->close();
    hold.release();
    reading->end();
    if (other) std::rethrow_exception(other);
}

}  // namespace mer::obd
