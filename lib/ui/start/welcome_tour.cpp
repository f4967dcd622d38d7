/*
 * Runs the swipeable welcome tour and the ways out of it. A page controller moves the pages; the
 * page view reports each change back, and the stored index then selects the active dot, hides the
 * skip button and swaps Next for the final choices. Next and Skip only drive the controller and do
 * not touch the index themselves. Registering, signing in and browsing as a guest all end by
 * completing onboarding through the account facade, the first two only after the account guard has
 * succeeded.
 */
#include "lib/ui/start/welcome_tour.h"

#include "lib/controller/facades/account_facade.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/start/start_screen.h"
#include "lib/ui/start/tour_art.h"
#include "toolkit/animation/implicit.h"
#include "toolkit/controls/layout.h"

#include <algorithm>

namespace mer {
namespace {

// Signs in or registers through the account guard; completes onboarding once
// an account is there. Backing out leaves the tour on its last page.
rt::Task<void> account(tk::ContextRef ref, bool registerMode) {
    // The reference is empty once the tour is gone, and then there is nothing to read the facade
    // from.
    if (!ref) co_return;
    // Looked up before the wait, because the tour's context may no longer exist when the guard
    // returns.
    AccountFacade* app = &AppScope::read<AccountFacade>(*ref);
    // A raw pointer cannot tell whether its facade is still alive. This weak handle is taken
    // alongside it and checked after the wait, without keeping anything alive itself.
    const std::weak_ptr<const void> appAlive = app->appLifetime();
    auto guard = needAccount(ref, {.registerMode = registerMode});
    const bool ok = co_await std::move(guard);
    // The guard can stay open for as long as the user likes, so both outcomes are checked before
    // the pointer is used again: the user backed out, or the application's objects are gone.
    if (!ok || appAlive.expired()) co_return;
    co_await app->completeOnboarding();
}

class TourState : public tk::State<WelcomeTour> {
public:
    void initState() override {
        // Made once here and not in build(), so that rebuilding, which happens on every page
        // change, keeps the same controller and its position.
        pages_ = std::make_shared<tk::PageController>(0);
        pages_->setPageCount(WelcomeTour::kPages);
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        const MerLook look = MerLook::of(ctx);
        // Decides between the two sets of buttons and whether Skip works. On the last page Skip is
        // transparent and also gets an empty callback, so an unseen button cannot be pressed.
        const bool last = index_ == WelcomeTour::kPages - 1;
        const bool still = startMotionOff(ctx);

        // The top row: training at the start, skip at the end (hidden on the
        // last page, keeping its place).
        auto top = tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::spaceBetween,
                            .children = {
                                tk::TextButton({.onPressed = [ref = ctx.ref()] { runWhileMounted(ref, [&] { return pushRoute(ref, TrainingPage{}); }); },
                                                .icon = tk::Icon(merIcon(glyph::school)),
                                                .child = tk::Text(l.trnBefore()),
                                                .key = "tour-training"}),
                                tk::Opacity({.opacity = last ? 0.0 : 1.0,
                                             .child = tk::TextButton({.onPressed = last ? tk::VoidCallback()
                                                                                        : [this] { pages_->jumpToPage(WelcomeTour::kPages - 1); },
                                                                      .child = tk::Text(l.tourSkip()),
                                                                      .key = "tour-skip"})}),
                            }});

        // Both arrays are indexed by the loop up to kPages and have to hold at least that many
        // entries. A further page needs a title, a body and its own branch in the choice of art,
        // which otherwise falls through to the garage picture.
        const QString titles[] = {l.tour1Title(), l.tour2Title(), l.tour3Title(), l.tour4Title()};
        const QString bodies[] = {l.tour1Body(), l.tour2Body(), l.tour3Body(), l.tour4Body()};
        std::vector<tk::WidgetPtr> pages;
        for (int i = 0; i < WelcomeTour::kPages; ++i) {
            tk::WidgetPtr art = i == 0 ? tourDialArt() : i == 1 ? tourFiguresArt() : i == 2 ? tourLinkedArt() : tourGarageArt();
            // Copied into locals because the layout builder below keeps them after this build has
            // returned.
            const QString title = titles[i], body = bodies[i];
            const tk::TextStyle titleStyle = text.displaySmall;
            const tk::TextStyle bodyStyle = text.bodyLarge.merge({.color = look.muted()});
            pages.push_back(tk::LayoutBuilder(
                [art, title, body, titleStyle, bodyStyle, i](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
                    // The picture takes 45 % of the page height within limits: a page of 500 gives
                    // 225, one of 200 is raised from 90 to 140, and one of 800 is cut from 360 to
                    // 280.
                    const double artHeight = std::clamp(0.45 * c.maxHeight, 140.0, 280.0);
                    // The minimum height equals the visible height, so short content is centred in
                    // the page, while a long text or a low window makes the content taller and it
                    // scrolls.
                    return tk::SingleChildScrollView(
                        {.child = tk::ConstrainedBox(
                             {.minHeight = c.maxHeight,
                              .child = tk::Column({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                                   .crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                   .children = {tk::Semantics({.excludeSemantics = true,
                                                                               .child = tk::SizedBox({.height = artHeight, .child = art})}),
                                                                tk::SizedBox({.height = 20}),
                                                                tk::Text(title, {.style = titleStyle, .key = QStringLiteral("tour-title-%1").arg(i)}),
                                                                tk::SizedBox({.height = 10}),
                                                                tk::Text(body, {.style = bodyStyle})}})})});
                },
                QStringLiteral("tour-page-%1").arg(i)));
        }

        std::vector<tk::WidgetPtr> dots;
        // With reduced motion the duration is zero, and the dots change size and colour at once.
        const rt::Micros dotTime = still ? rt::Micros(0) : rt::milliseconds(220);
        for (int i = 0; i < WelcomeTour::kPages; ++i) {
            // The active dot is 24 wide and the others 8, so it reads as a pill. Outer and inner
            // box use the same width and duration, which keeps shape and layout together while
            // they change.
            const bool on = i == index_;
            dots.push_back(tk::Padding(
                {.padding = tk::EdgeInsets::symmetric(3, 0),
                 .child = tk::AnimatedSize({.width = on ? 24.0 : 8.0,
                                            .height = 8,
                                            .duration = dotTime,
                                            .child = tk::AnimatedShapedBox({.shape = tk::ShapeBorder::stadium(),
                                                                            .color = on ? theme.colorScheme.primary : theme.colorScheme.outline,
                                                                            .duration = dotTime,
                                                                            .child = tk::SizedBox({.width = on ? 24.0 : 8.0, .height = 8})}),
                                            .key = QStringLiteral("tour-dot-%1").arg(i)})}));
        }

        std::vector<tk::WidgetPtr> actions;
        if (!last) {
            // Only moves the controller. The index follows through onPageChanged, just as it does
            // after a swipe, so buttons and dots need no separate update here.
            actions.push_back(tk::FilledButton({.onPressed = [this] { pages_->nextPage(); },
                                                .child = tk::Text(l.tourNext()),
                                                .key = "tour-next"}));
        } else {
            // This button and the next one share account(); the flag chooses whether the guard
            // opens for registering or for signing in.
            actions.push_back(tk::FilledButton({.onPressed = [this, ref = ctx.ref()] { run(account(ref, true)); },
                                                .child = tk::Text(l.accountRegister()),
                                                .key = "tour-register"}));
            actions.push_back(tk::OutlinedButton({.onPressed = [this, ref = ctx.ref()] { run(account(ref, false)); },
                                                  .child = tk::Text(l.accountHaveOne()),
                                                  .key = "tour-login"}));
            // A guest needs no account, so this skips the guard and completes onboarding directly.
            actions.push_back(tk::TextButton({.onPressed = [this, ref = ctx.ref()] {
                                                  // The same test that account() makes first: without
                                                  // a mounted context there is no facade to read.
                                                  if (ref) run(AppScope::read<AccountFacade>(*ref).completeOnboarding());
                                              },
                                              .child = tk::Text(l.guestBrowse()),
                                              .key = "tour-guest"}));
        }

        return tk::Scaffold(
            {.body = tk::Padding(
                 {.padding = tk::EdgeInsets::symmetric(20, 16),
                  .child = tk::LayoutBuilder([column = tk::WidgetPtr(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                            .children = {top,
                                                         tk::Expanded(tk::PageView(
                                                             {.controller = pages_,
                                                              .children = std::move(pages),
                                                              .onPageChanged = [this](int i) { setState([&] { index_ = i; }); },
                                                              .duration = still ? rt::Micros(0) : rt::milliseconds(320),
                                                              .key = "tour-pages"})),
                                                         tk::SizedBox({.height = 12}),
                                                         tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                                                  .children = std::move(dots),
                                                                  .key = "tour-dots"}),
                                                         tk::SizedBox({.height = 16}),
                                                         tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                     .spacing = 8,
                                                                     .children = std::move(actions)})}}))](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
                      // Limits the tour to a readable width on large windows and centres it: with
                      // 960 available the column is 460 wide, with 350 it takes all 350. The full
                      // height is passed on because the expanded page view inside the column needs
                      // a bounded height to fill.
                      return tk::Center(tk::SizedBox({.width = std::min(460.0, c.maxWidth), .height = c.maxHeight, .child = column}));
                  })})});
    }

    int index() const { return index_; }

private:
    // Shared with the page view, which receives the same controller in each build.
    std::shared_ptr<tk::PageController> pages_;
    // Written only from onPageChanged, so it follows the page view whether the move came from a
    // swipe, Next or Skip. It starts at 0, matching the controller's first page.
    int index_ = 0;
};

}  // namespace

std::unique_ptr<tk::StateBase> WelcomeTour::createState() const { return std::make_unique<TourState>(); }

}  // namespace mer
