#pragma once
// The page frame (scaffold with app bar) and the snack messages.
#include "toolkit/controls.h"
#include "toolkit/route_changes.h"

#include <deque>
#include <memory>
#include <optional>

namespace tk {

struct AppBarArgs {
    WidgetPtr leading;
    bool automaticallyImplyLeading = true;  // a back button when the route can pop
    WidgetPtr title;
    std::vector<WidgetPtr> actions;
    std::optional<bool> centerTitle;
    std::optional<Color> backgroundColor, foregroundColor;
    double toolbarHeight = 56;
    Key key;
};

class AppBar : public StatelessWidget {
public:
    explicit AppBar(AppBarArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    AppBarArgs args;
};

struct ScaffoldArgs {
    WidgetPtr appBar;
    WidgetPtr body;
    WidgetPtr floatingActionButton;
    WidgetPtr bottomNavigationBar;
    std::optional<Color> backgroundColor;
    Key key;
};

class Scaffold : public StatelessWidget {
public:
    explicit Scaffold(ScaffoldArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    ScaffoldArgs args;
};

struct SnackBarAction {
    QString label;
    VoidCallback onPressed;
};

class Route;

struct SnackBarArgs {
    WidgetPtr content;
    // The page the message belongs to, when it belongs to one: it goes once
    // that page is gone from the navigator (even before its time is up).
    std::optional<std::weak_ptr<Route>> page;
    rt::Micros duration = rt::milliseconds(4000);
    std::optional<SnackBarAction> action;
    std::optional<Color> backgroundColor;
    Key key;
};

// A brief message at the bottom of the screen.
class SnackBar : public StatelessWidget {
public:
    explicit SnackBar(SnackBarArgs a) : StatelessWidget(a.key), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    SnackBarArgs args;
};

// Shows snack messages one at a time above every page: a message shown while
// another is up waits for it to go; each goes away after its duration on the clock.
class ScaffoldMessenger : public StatefulWidget {
public:
    struct Args {
        WidgetPtr child;
        Key key;
    };
    explicit ScaffoldMessenger(Args a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;

    static class ScaffoldMessengerState* maybeOf(BuildContext& context);
    static class ScaffoldMessengerState& of(BuildContext& context);
    Args args;
};

// It follows the pages below it through the RouteChanges it puts above them.
class ScaffoldMessengerState : public State<ScaffoldMessenger> {
public:
    void initState() override;
    WidgetPtr build(BuildContext& context) override;
    void dispose() override;

    // Queues the message; it shows at once when nothing else is shown.
    void showSnackBar(SnackBar snack);
    // Hides the message shown now (the next queued one, if any, follows).
    void hideCurrentSnackBar();
    void removeCurrentSnackBar() { hideCurrentSnackBar(); }
    // Hides the current message and drops the queued ones.
    void clearSnackBars();

    const SnackBar* current() const { return queue_.empty() ? nullptr : &queue_.front(); }
    std::size_t queued() const { return queue_.size(); }

    // The room kept under a message now: the tallest bottom bar (or bottom
    // sheet) whose route is on top, so a message sits above it, not over it.
    double bottomInset() const;

private:
    void followRoutes();
    // The navigator's pages changed: a shown message moves if its room did,
    // and one whose page is gone goes.
    void pagesChanged();
    void startTimer();
    RouteChanges routes_;
    ListenerId routesListener_ = 0;
    std::uint64_t seenPages_ = 0;
    std::deque<SnackBar> queue_;
    rt::Timer timer_;
    std::uint64_t shownSerial_ = 0;
    double builtInset_ = 0;
};

}  // namespace tk
