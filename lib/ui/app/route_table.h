#pragma once
// Every page a user can be sent to, by its type: the tiles, the diagnosis
// hub, settings, notices, app links and the screens that open other pages
// all open a page value of `lib/ui/app/pages.h` through this table, which
// builds the page's screen. A push names its page and gets the page's own
// result; the navigator's stack lists each page by its screen's class name.
//
//   auto asked = pushRoute(ref, ObdPage<ObdMode::watch>{});
//   const std::optional<bool> stored = co_await std::move(asked);
//   openRoute(context, PlaceJobPage{.id = id});
#include "lib/core/links/app_links.h"  // RouteTarget
#include "lib/ui/app/pages.h"
#include "runtime/task.h"
#include "toolkit/framework.h"
#include "toolkit/navigator.h"

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace mer {

// One page of every type of the table, each with its default arguments, in
// the order of `AllPages`.
const std::vector<AnyPage>& routeTable();

// The screen a page opens.
tk::WidgetPtr routePage(const AnyPage& page);
// A page route for it, named after its screen's class and carrying the
// page's result type.
tk::RoutePtr routeFor(const AnyPage& page);

namespace route_table_detail {
template <typename R>
rt::Task<std::optional<R>> pushed(tk::ContextRef context, AnyPage page) {
    if (!context) co_return std::nullopt;
    std::optional<R> result = co_await tk::Navigator::push<R>(*context, routeFor(page));
    co_return result;
}
template <typename R>
rt::Task<std::optional<R>> replaced(tk::ContextRef context, AnyPage page) {
    if (!context) co_return std::nullopt;
    std::optional<R> result = co_await tk::Navigator::of(*context).pushReplacement<R>(routeFor(page));
    co_return result;
}
rt::Task<void> dropped(rt::Task<std::optional<NoPageResult>> shown);
template <RoutePageType P>
rt::Task<PageOutcome<P>> outcome(rt::Task<std::optional<typename P::Result>> shown) {
    if constexpr (std::is_void_v<PageOutcome<P>>)
        return dropped(std::move(shown));
    else
        return shown;
}
}  // namespace route_table_detail

// Pushes the page and completes when it closes, with the page's result when
// it gives one; with none at once when the context is gone.
template <RoutePageType P>
rt::Task<PageOutcome<P>> pushRoute(tk::ContextRef context, P page) {
    return route_table_detail::outcome<P>(
        route_table_detail::pushed<typename P::Result>(std::move(context), AnyPage(std::move(page))));
}
// Any page, its result (if any) not wanted.
rt::Task<void> pushRoute(tk::ContextRef context, AnyPage page);

// Puts the page in place of the top one (which closes without a result);
// completes as pushRoute does.
template <RoutePageType P>
rt::Task<PageOutcome<P>> replaceRoute(tk::ContextRef context, P page) {
    return route_table_detail::outcome<P>(
        route_table_detail::replaced<typename P::Result>(std::move(context), AnyPage(std::move(page))));
}

// Pushes any page without waiting; its result is not wanted.
void openRoute(tk::BuildContext& context, AnyPage page);

// The page of an app-link or notice target; none for a target the table
// cannot map (which is logged).
std::optional<AnyPage> pageOf(const RouteTarget& target);

}  // namespace mer
