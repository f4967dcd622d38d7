/*
 * Builds the page frame and runs the queue of snack messages drawn over it. The messenger state
 * owns a RouteChanges and puts it above its child; a page with a bottom bar reports the bar's
 * height there, and the state's listener rebuilds so that the message keeps clear of it. The front
 * of the queue is the message on screen, and the single timer and the serial belong to it. Every
 * change of the front therefore has to settle the queue first, then the timer, and then call
 * setState.
 */
#include "toolkit/scaffold.h"

#include "toolkit/navigator.h"
#include "toolkit/theme.h"
#include "toolkit/controls/input.h"

#include <algorithm>

#include <stdexcept>

namespace tk {

WidgetPtr AppBar::build(BuildContext& context) const {
    const ThemeData& theme = Theme::of(context);
    const ColorScheme& cs = theme.colorScheme;
    const Color bg = args.backgroundColor.value_or(cs.surface);
    const Color fg = args.foregroundColor.value_or(cs.onSurface);
    WidgetPtr leading = args.leading;
    if (!leading && args.automaticallyImplyLeading) {
        Route* r = ModalRoute::of(context);
        // A leading widget given by the caller wins; the first route has nothing under it to go
        // back to.
        if (r && !r->isFirst()) leading = BackButton();
    }
    std::vector<WidgetPtr> row;
    // Without a leading widget a 16 wide gap keeps the title off the edge.
    row.push_back(leading ? WidgetPtr(SizedBox({.width = 56, .child = Center(leading)})) : WidgetPtr(SizedBox({.width = 16})));
    if (args.title) {
        const bool center = args.centerTitle.value_or(false);
        // The title is centred in the room left over, not across the bar: in a bar 400 wide with a
        // leading widget and one action 48 wide, 400 - 56 - 48 - 4 = 292 is left, so the centre
        // falls at 56 + 146 = 202.
        row.push_back(Expanded(Align(
            {.alignment = center ? Alignment::center() : Alignment::centerStart(),
             .child = DefaultTextStyle({.style = theme.textTheme.titleLarge.merge(TextStyle{.color = fg}),
                                        .maxLines = 1,
                                        .overflow = TextOverflow::ellipsis,
                                        .child = args.title})})));
    } else {
        // Takes the title's room, so that the actions still end up at the far side.
        row.push_back(Spacer());
    }
    for (const auto& a : args.actions) row.push_back(a);
    row.push_back(SizedBox({.width = 4}));
    return DecoratedBox({.decoration = {.color = bg},
                         .child = SizedBox({.height = args.toolbarHeight,
                                            .child = IconTheme({.data = {.color = fg, .size = 24},
                                                                .child = Row({.children = std::move(row)})})})});
}

WidgetPtr Scaffold::build(BuildContext& context) const {
    const ThemeData& theme = Theme::of(context);
    // A fully transparent theme background counts as not set and gives way to the surface colour.
    // The page's own colour is taken as it is, even a transparent one.
    Color bg = theme.scaffoldBackground.alpha() ? theme.scaffoldBackground : theme.colorScheme.surface;
    if (args.backgroundColor) bg = *args.backgroundColor;
    std::vector<WidgetPtr> parts;
    if (args.appBar) parts.push_back(args.appBar);
    // The body's place is filled even when there is no body; otherwise the bottom bar would move
    // up under the app bar.
    parts.push_back(Expanded(args.body ? args.body : WidgetPtr(SizedBox({}))));
    if (args.bottomNavigationBar) {
        // The messenger keeps its messages above the bar while this page is on top.
        parts.push_back(SizeReporter({.onSize = [ref = context.ref()](double, double h) {
                                          // The report can come after the page has left the tree.
                                          if (!ref) return;
                                          // Without a messenger above there is nobody to tell, and
                                          // the page works the same.
                                          if (auto* routes = RouteChanges::maybeOf(*ref)) routes->setBottomBar(ref, h);
                                      },
                                      .child = args.bottomNavigationBar}));
    }
    WidgetPtr page = Column({.crossAxisAlignment = CrossAxisAlignment::stretch, .children = std::move(parts)});
    if (args.floatingActionButton)
        page = Stack({.fit = StackFit::expand,
                      .children = {page, Positioned({.bottom = 16, .end = 16, .child = args.floatingActionButton})}});
    return DecoratedBox({.decoration = {.color = bg}, .child = page});
}

WidgetPtr SnackBar::build(BuildContext& context) const {
    const ThemeData& theme = Theme::of(context);
    const ColorScheme& cs = theme.colorScheme;
    std::vector<WidgetPtr> row{Expanded(DefaultTextStyle(
        {.style = theme.textTheme.bodyMedium.merge(TextStyle{.color = cs.onInverseSurface}), .child = args.content}))};
    if (args.action) {
        // A copy, because hiding the message removes its SnackBar from the queue before the
        // callback runs.
        auto action = *args.action;
        row.push_back(TextButton({.onPressed =
                                      [ref = context.ref(), action] {
                                          // Hiding comes before the callback: hideCurrentSnackBar
                                          // drops whatever is at the front, so a callback that had
                                          // already cleared the queue and shown a new message
                                          // would lose that one instead.
                                          if (ref)
                                              if (auto* m = ScaffoldMessenger::maybeOf(*ref)) m->hideCurrentSnackBar();
                                          if (action.onPressed) action.onPressed();
                                      },
                                  .child = Text(action.label),
                                  .style = {.foregroundColor = cs.primaryContainer}}));
    }
    // Only the message's own box: the room around it (kept by the messenger)
    // takes no clicks.
    return DecoratedBox({.decoration = {.color = args.backgroundColor.value_or(cs.inverseSurface),
                                        .borderRadius = BorderRadius::circular(8)},
                         .child = Padding({.padding = EdgeInsetsDirectional{.start = 16, .top = 6, .end = 8, .bottom = 6},
                                           .child = ConstrainedBox({.minHeight = 36,
                                                                    .child = Row({.children = std::move(row)})})})});
}

std::unique_ptr<StateBase> ScaffoldMessenger::createState() const { return std::make_unique<ScaffoldMessengerState>(); }

ScaffoldMessengerState* ScaffoldMessenger::maybeOf(BuildContext& context) {
    // The context may be the messenger's own.
    if (auto* se = dynamic_cast<StatefulElement*>(&detail::elementOf(context)))
        if (auto* m = dynamic_cast<ScaffoldMessengerState*>(se->state())) return m;
    return context.findAncestorState<ScaffoldMessengerState>();
}

// Throws where maybeOf gives null, so call it only where a messenger is sure to be above.
ScaffoldMessengerState& ScaffoldMessenger::of(BuildContext& context) {
    auto* m = maybeOf(context);
    if (!m) throw std::logic_error("no ScaffoldMessenger above this context");
    return *m;
}

namespace scaffold_impl {
// Holds the shown snack under a key of its own, so each message is a new element.
class SnackHolder : public StatelessWidget {
public:
    // The serial goes up with each message shown, so two equal messages in a row get the keys
    // snack-1 and snack-2, while a rebuild for a new bar height keeps the key.
    SnackHolder(std::shared_ptr<const SnackBar> s, std::uint64_t serial)
        : StatelessWidget(Key(QStringLiteral("snack-%1").arg(serial))), snack(std::move(s)) {}
    WidgetPtr build(BuildContext&) const override { return snack; }
    std::shared_ptr<const SnackBar> snack;
};
}  // namespace scaffold_impl

void ScaffoldMessengerState::initState() {
    routesListener_ = routes_.addListener([this] { followRoutes(); });
}

WidgetPtr ScaffoldMessengerState::build(BuildContext&) {
    std::vector<WidgetPtr> layers{widget().args.child};
    // Remembered so that pagesChanged can tell whether the room has changed since this build. A
    // bar 80 high puts the message at 12 + 80 = 92.
    builtInset_ = bottomInset();
    if (!queue_.empty()) {
        // The tree gets its own copy of the front message, so removing it from the queue does not
        // pull it away from a widget still in use.
        layers.push_back(Positioned(
            {.left = 12,
             .right = 12,
             .bottom = 12 + builtInset_,
             .child = scaffold_impl::SnackHolder(std::make_shared<const SnackBar>(queue_.front()), shownSerial_)}));
    }
    return RouteChangesScope(&routes_, Stack({.fit = StackFit::expand, .children = std::move(layers)}));
}

// The listener and the timer's callback both hold this state's pointer, so both must go before it
// does.
void ScaffoldMessengerState::dispose() {
    routes_.removeListener(routesListener_);
    timer_.cancel();
}

void ScaffoldMessengerState::followRoutes() {
    if (routes_.pagesSerial() != seenPages_) {
        // Noted at once, so that the next bar report, which leaves the serial alone, is not taken
        // for a change of pages.
        seenPages_ = routes_.pagesSerial();
        pagesChanged();
    } else if (!queue_.empty() && mounted()) {
        // A bar's height changed: a shown message moves with it.
        setState();
    }
}

double ScaffoldMessengerState::bottomInset() const {
    double inset = 0;
    for (const auto& [page, height] : routes_.bars()) {
        if (!page) continue;
        const Route* r = ModalRoute::read(detail::elementOf(*page));
        // The tallest counts, not the sum: a bar of 80 and a sheet of 300, both on current routes,
        // give 300. The bar of a covered page stays in the list but counts again only when its
        // route is current. A bar outside any route always counts.
        if (!r || r->isCurrent()) inset = std::max(inset, height);
    }
    return inset;
}

void ScaffoldMessengerState::pagesChanged() {
    // A message with no page set is never gone this way.
    const auto pageGone = [](const SnackBar& s) { return s.args.page && s.args.page->expired(); };
    if (!queue_.empty()) {
        // Waiting messages are weeded out before the front, so that hiding the front cannot bring
        // up one whose page is gone too. With A and B gone and C alive, B is erased here, A is
        // hidden below and C shows next.
        for (auto it = queue_.begin() + 1; it != queue_.end();) it = pageGone(*it) ? queue_.erase(it) : it + 1;
        if (pageGone(queue_.front())) {
            hideCurrentSnackBar();
            // Hiding has already asked for a rebuild.
            return;
        }
    }
    if (!queue_.empty() && mounted() && bottomInset() != builtInset_) setState();
}

void ScaffoldMessengerState::showSnackBar(SnackBar snack) {
    queue_.push_back(std::move(snack));
    // A size of one means nothing was up before. Otherwise the message waits without a timer, so
    // waiting takes nothing off its duration.
    if (queue_.size() == 1) {
        ++shownSerial_;
        startTimer();
        setState();
    }
}

// Times the message at the front, so the queue must already be in its new order.
void ScaffoldMessengerState::startTimer() {
    if (queue_.empty() || !mounted()) return;
    timer_ = rt::Timer(context().clock(), queue_.front().args.duration, [this] { hideCurrentSnackBar(); });
}

void ScaffoldMessengerState::hideCurrentSnackBar() {
    if (queue_.empty()) return;
    queue_.pop_front();
    // The cancel must come before startTimer, or it would stop the next message's timer.
    timer_.cancel();
    if (!queue_.empty()) {
        ++shownSerial_;
        startTimer();
    }
    setState();
}

// The serial is left as it is; the next message shown raises it and so still gets a fresh key.
void ScaffoldMessengerState::clearSnackBars() {
    queue_.clear();
    timer_.cancel();
    setState();
}

}  // namespace tk
