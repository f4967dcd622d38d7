/*
 * Runs a screen's asynchronous work and keeps its outcome in busy, error and staleSince, from
 * which body() and lazyBody() choose what to draw. The first load, retry and pull-to-refresh go
 * through runTried(), which admits one run at a time; runQuietly() skips that bookkeeping. Both
 * hand the work to seeing(), which updates the stale time once the work has succeeded. These
 * coroutines are static and take self with a token, so that they can check the screen is alive
 * before they use its state. The free functions build the waiting pages of the car log.
 */
#include "lib/ui/kit/loads.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/label_bridge.h"
#include "runtime/json.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <stdexcept>
#include <variant>

namespace mer {

tk::WidgetPtr loadingBlock(tk::Key key) {
    return tk::Padding({.padding = tk::EdgeInsets::all(40), .child = tk::Center(tk::CircularProgressIndicator()), .key = std::move(key)});
}

tk::WidgetPtr carLogLoading(LogFacade& app, const QString& vehicleId, std::initializer_list<CarLogPart> stores) {
    if (app.carLogLoaded(vehicleId, stores)) return nullptr;
    return loadingBlock(QStringLiteral("carlog-loading"));
}

tk::WidgetPtr carLogLoadingPage(LogFacade& app, const QString& vehicleId, std::initializer_list<CarLogPart> stores,
                                const QString& title) {
    tk::WidgetPtr loading = carLogLoading(app, vehicleId, stores);
    if (!loading) return nullptr;
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}), .body = std::move(loading)});
}

tk::WidgetPtr figuresLoadingPage(const QString& title) {
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}), .body = loadingBlock(QStringLiteral("carlog-loading"))});
}

namespace {
// Turns a task with an answer into the void task needed by its callers. The by-value parameter
// keeps the awaited task alive in this coroutine's frame; an exception still passes through.
rt::Task<void> discard(rt::Task<bool> run) { co_await std::move(run); }
}  // namespace

bool LoadsCore::recorded(const std::exception_ptr& e) {
    if (!e) return false;
    try {
        // An exception_ptr cannot be inspected directly, so it is thrown again and sorted by type.
        // bad_variant_access needs its own clause because it derives from std::exception, not
        // runtime_error; a std::logic_error falls to the last clause and gives false.
        std::rethrow_exception(e);
    } catch (const std::runtime_error&) {
        return true;  // every failure of the program's own kinds (rt::Error) among them
    } catch (const rt::Json::exception&) {
        return true;  // a field of an unexpected type
    } catch (const std::bad_variant_access&) {
        return true;
    } catch (...) {
        return false;
    }
}

void LoadsCore::startFirstLoad() {
    host_.addPostFrameCallback([this] { rt::spawn(discard(runTried(this, host_.token(), loadWork(), false))); });
}

LoadWork LoadsCore::loadWork() {
    return [this](RunContext run) { return load(std::move(run)); };
}

rt::Task<bool> LoadsCore::tried(LoadWork work, bool say) { return runTried(this, host_.token(), std::move(work), say); }

void LoadsCore::start(LoadWork work, bool say) { rt::spawn(discard(tried(std::move(work), say))); }

rt::Task<void> LoadsCore::quietly() { return runQuietly(this, host_.token()); }

rt::Task<void> LoadsCore::seeing(LoadsCore* self, rt::LiveToken token, LoadWork work) {
    co_await rt::ownedBy(token);
    RunContext run = RunContext::forLoad();
    run.watching(token);
    // Taken out before run is moved into the work, since run must not be read after that. The
    // marker is what the work leaves its stale time in.
    auto marker = run.deskStale;
    co_await work(std::move(run));  // a failure goes on at once; staleSince keeps its value
    const std::optional<rt::Instant> seen = marker->at();
    // A run without cached answers gives an empty time, which removes an older note. Comparing
    // first spares a rebuild when nothing changed.
    if (self->staleSince != seen) self->host_.setState([self, seen] { self->staleSince = seen; });
}

rt::Task<bool> LoadsCore::runTried(LoadsCore* self, rt::LiveToken token, LoadWork work, bool say) {
    if (!self->alive(token) || self->busy) co_return false;
    co_await rt::ownedBy(token);
    self->host_.setState([self] {
        self->busy = true;
        self->error = nullptr;
    });
    // Carried out of the handler so that each of the three endings below can clear busy first. A
    // run that left it set would block every later one.
    std::exception_ptr failure;
    try {
        co_await seeing(self, token, std::move(work));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        self->host_.setState([self] { self->busy = false; });
        co_return true;
    }
    if (!recorded(failure)) {
        self->host_.setState([self] { self->busy = false; });
        std::rethrow_exception(failure);
    }
    // Set before the setState that clears busy, so one rebuild sees both the failure and the end
    // of the run.
    self->error = failure;
    self->host_.setState([self] { self->busy = false; });
    // body() shows the error card only while the screen is not ready, so over loaded content this
    // message is what tells the user of the failure.
    if (say && self->error) showSnack(self->host_.context(), loadsErrorText(self->host_.context(), self->error));
    co_return false;
}

rt::Task<void> LoadsCore::runQuietly(LoadsCore* self, rt::LiveToken token) {
    // A quiet reload gives way to a running tried() but does not raise busy, so it never holds up
    // a button's run.
    if (!self->alive(token) || self->busy) co_return;
    try {
        co_await seeing(self, token, self->loadWork());
    } catch (...) {
        // A quiet reload reports nothing.
    }
}

// Not ready without an error gives the spinner, not ready with an error gives the retry card, and
// ready gives the children even if the last reload failed. `children` is called only when ready.
tk::WidgetPtr LoadsCore::body(const std::function<std::vector<tk::WidgetPtr>()>& children, bool ready, bool floatingButton) {
    auto& ctx = host_.context();
    std::vector<tk::WidgetPtr> list;
    if (staleSince && ready) list.push_back(DeskStaleNote({.time = *staleSince}));
    if (error && !ready) {
        const auto& l = L10nX::l(ctx);
        list.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                         .children = {tk::Text(loadsErrorText(ctx, error), {.key = "gw-problem"}),
                                                                      tk::TextButton({.onPressed = [this] {
                                                                                          start(loadWork());
                                                                                      },
                                                                                      .child = tk::Text(l.retry()),
                                                                                      .key = "gw-retry"})}}),
                                    .padding = tk::EdgeInsets::all(16)}));
    }
    if (!ready && !error)
        list.push_back(loadingBlock());
    if (ready)
        for (auto& c : children()) list.push_back(std::move(c));
    return tk::RefreshIndicator({.onRefresh = [this]() -> rt::Task<void> { return discard(tried()); },
                                 .child = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 4, .right = 16, .bottom = floatingButton ? kFloatingButtonRoom : 28},
                                                        .alwaysScrollable = true,
                                                        .children = std::move(list)}),
                                 .key = "loads-refresh"});
}

tk::WidgetPtr LoadsCore::lazyBody(PageRows rows, bool ready, double maxWidth, bool floatingButton) {
    // body() does not call its children function while ready is false, so an empty one will do.
    if (!ready) return body({}, false, floatingButton);
    PageRows page;
    if (staleSince) page.add(DeskStaleNote({.time = *staleSince}));
    page.add(std::move(rows));
    return tk::RefreshIndicator({.onRefresh = [this]() -> rt::Task<void> { return discard(tried()); },
                                 .child = lazyPage(host_.context(), std::move(page),
                                                   {.padding = tk::EdgeInsets{.left = 16, .top = 4, .right = 16, .bottom = floatingButton ? kFloatingButtonRoom : 28},
                                                    .maxWidth = maxWidth}),
                                 .key = "loads-refresh"});
}

tk::WidgetPtr DeskStaleNote::build(tk::BuildContext& context) const {
    const auto& theme = tk::Theme::of(context);
    tk::Color c = theme.colorScheme.onSurfaceVariant;
    // A zero argb would draw the note fully transparent, so the plain text colour stands in.
    if (c.argb == 0) c = theme.colorScheme.onSurface;
    const auto& l = L10nX::l(context);
    return tk::Padding({.padding = tk::EdgeInsets{.bottom = 8},
                        .child = tk::Row({.children = {tk::Icon(tk::IconData{glyph::location_disabled, QStringLiteral("MerIconsRegular")}, {.size = 16, .color = c}),
                                                       tk::SizedBox({.width = 6}),
                                                       tk::Expanded(tk::Text(l.deskOffStale(staleTimeText(context, args.time)),
                                                                             {.style = theme.textTheme.bodySmall.merge({.color = c})}))},
                                          .key = "desk-stale"})});
}

}  // namespace mer
