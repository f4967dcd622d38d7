#pragma once
// Load, retry and stale data for the screens that show the service's data.
//
// A screen's state mixes in Loads and supplies load(run): it fetches through
// the calls that take the run's context (so the desk can mark answers served
// from its offline cache in this run's own marker), then stores what it got
// with setState (a member coroutine ends with its state, so nothing runs
// after an await once the screen is gone). Its build puts body() in the
// page:
//
//   class CasesState : public mer::Loads<CasesScreen> {
//       rt::Task<void> load(mer::RunContext run) override {
//           auto list = co_await calls_.cases(run);
//           setState([&] { cases_ = std::move(list); });
//       }
//       tk::WidgetPtr build(tk::BuildContext&) override {
//           return body([this] { return rows(); }, cases_.has_value());
//       }
//       void close() { start([this](mer::RunContext r) { return closeCase(r); }, true); }
//   };
//
// Work handed to tried() is a function that returns the task at once: a
// lambda that calls a member coroutine, never a lambda that is itself a
// coroutine (its captures would die while it waits).
#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/carlog_part.h"
#include "lib/core/service/run_context.h"
#include "lib/ui/kit/page_rows.h"
#include "runtime/instant.h"
#include "runtime/task.h"
#include "toolkit/framework.h"

#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace mer {

using LoadWork = std::function<rt::Task<void>(RunContext)>;

// The spinner a page shows in its body while what it shows is read.
tk::WidgetPtr loadingBlock(tk::Key key = {});

class LogFacade;
// The loading block (keyed "carlog-loading") while any of these car-log
// stores of the vehicle is still being read off the window's thread (the
// read started if need be; the controller's change brings the page back
// with its entries); none once all are in.
tk::WidgetPtr carLogLoading(LogFacade& app, const QString& vehicleId, std::initializer_list<CarLogPart> stores);
// The same as a whole page: the block under an app bar with `title`.
tk::WidgetPtr carLogLoadingPage(LogFacade& app, const QString& vehicleId, std::initializer_list<CarLogPart> stores,
                                const QString& title);
// The same page while the figures a page shows over those stores are worked
// out off the window's thread.
tk::WidgetPtr figuresLoadingPage(const QString& title);

// The part of Loads that does not depend on the screen type.
class LoadsCore {
public:
    explicit LoadsCore(tk::StateBase& host) : host_(host) {}
    virtual ~LoadsCore() = default;
    LoadsCore(const LoadsCore&) = delete;
    LoadsCore& operator=(const LoadsCore&) = delete;

    // The failure of the last run through tried(); none while one runs.
    std::exception_ptr error;
    // True while a run through tried() is in progress.
    bool busy = false;
    // The oldest time of a cached desk answer served during the last run that
    // ended without failure; none when that run was answered from the network.
    std::optional<rt::Instant> staleSince;

    // The screen's own load.
    virtual rt::Task<void> load(RunContext run) = 0;

    // Runs `work` under the busy guard. True when it succeeded; false when it
    // was not started (another run is busy, the screen is gone) or failed with
    // a failure that is recorded in `error` (and, with `say`, shown as a snack
    // message). A program fault (a logic error) clears `busy` and reaches the
    // caller.
    rt::Task<bool> tried(LoadWork work, bool say = false);
    rt::Task<bool> tried() { return tried(loadWork()); }
    // tried() started without waiting for its answer (button handlers).
    void start(LoadWork work, bool say = false);
    // Reloads without the busy flag, the error or any message; never fails.
    rt::Task<void> quietly();

    // The frame of the screen: a pull-to-refresh list showing the stale note,
    // the error card with a retry button, a spinner, or `children()`; with
    // room under its last row for the page's floating button when it has one.
    tk::WidgetPtr body(const std::function<std::vector<tk::WidgetPtr>()>& children, bool ready, bool floatingButton = false);
    // The same frame for pages that grow with the data: once ready, `rows`
    // made only as they come into view (each takes its own height), within
    // `maxWidth` in the middle of a wider window when given.
    tk::WidgetPtr lazyBody(PageRows rows, bool ready, double maxWidth = 0, bool floatingButton = false);

    // A failure that is recorded rather than passed on: the program's own
    // failures (service, network, desk, storage ...), other run-time failures
    // and values of an unexpected type.
    static bool recorded(const std::exception_ptr& e);

protected:
    // Runs the first load after the first frame (called by Loads::initState).
    void startFirstLoad();
    LoadWork loadWork();

private:
    static rt::Task<bool> runTried(LoadsCore* self, rt::LiveToken token, LoadWork work, bool say);
    static rt::Task<void> runQuietly(LoadsCore* self, rt::LiveToken token);
    // Runs `work` with a fresh marker and applies its time to staleSince.
    static rt::Task<void> seeing(LoadsCore* self, rt::LiveToken token, LoadWork work);
    bool alive(const rt::LiveToken& token) const { return token.alive() && host_.mounted(); }

    tk::StateBase& host_;
};

// Mixed into a screen's state: class S : public Loads<MyScreen> (or
// Loads<MyScreen, tk::TickerState<MyScreen>> for a state that animates).
template <typename W, typename Base = tk::State<W>>
class Loads : public Base, public LoadsCore {
public:
    Loads() : LoadsCore(static_cast<tk::StateBase&>(*this)) {}
    // A host with its own initialisation calls this first.
    void initState() override {
        Base::initState();
        startFirstLoad();
    }
};

// The note that the data came from the offline copy of `time` (key "desk-stale").
struct DeskStaleNoteArgs {
    rt::Instant time;
    tk::Key key;
};
class DeskStaleNote : public tk::StatelessWidget {
public:
    explicit DeskStaleNote(DeskStaleNoteArgs a) : tk::StatelessWidget(a.key), args(a) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    DeskStaleNoteArgs args;
};

}  // namespace mer
