/*
 * Fetches a sign-in link from the service and draws it as a QR code that fades once its expiry has
 * passed. load() clears the old result and starts fetch(), which fills either handoff_ or
 * failure_; build() chooses between error, spinner and code from those two. A repeating timer on
 * the app's clock redraws the page, and build() compares the expiry with that same clock. The
 * timer is started with the state and must be cancelled with it.
 */
#include "lib/ui/carhistory/web_handoff_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/records/passport.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "runtime/clock.h"
#include "toolkit/controls.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <optional>

namespace mer {

namespace web_handoff_detail {

// The margin is added on both sides, so the white square measures 240 + 2 * 12 = 264. It takes the
// place of the code's own quiet zone, which is set to 0 below.
constexpr double kQrSize = 240;
constexpr double kQrMargin = 12;

class WebHandoffScreenState : public tk::State<WebHandoffScreen> {
public:
    void initState() override {
        // Set before anything else because the timer, build() and dispose() all use it.
        clock_ = &AppScope::read<GarageFacade>(context()).clock();
        load();
        // Only redraws, so a code fades at its expiry without a new request.
        timer_ = clock_->startTimer(
            rt::seconds(5), [this] { if (mounted()) setState(); }, true);
    }

    void dispose() override {
        // The timer repeats and its callback holds this state's pointer, so it would go on firing
        // after the state is gone if it were not cancelled here.
        if (timer_) clock_->cancelTimer(*timer_);
        timer_.reset();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        std::vector<tk::WidgetPtr> list{tk::Text(l.whIntro(), {.textAlign = tk::TextAlign::center})};
        // A failure is tested first, then a missing answer. Since load() clears both fields, the
        // page returns to the spinner whenever a new link is asked for.
        if (failure_) {
            list.push_back(tk::Text(*failure_, {.style = tk::TextStyle{.color = theme.colorScheme.error},
                                                .textAlign = tk::TextAlign::center,
                                                .key = "handoff-error"}));
        } else if (!handoff_) {
            list.push_back(tk::Center(tk::CircularProgressIndicator({.key = "handoff-loading"})));
        } else {
            // The moment of expiry itself already counts as expired: a link valid until 12:00:00
            // is faded by a build at 12:00:00. As redraws come every five seconds, the fade may
            // show up to about that much later. A link without an expiry is never treated as
            // expired.
            const bool expired = handoff_->expiresAt && !(*handoff_->expiresAt > clock_->now());
            list.push_back(tk::Center(tk::Opacity(
                {.opacity = expired ? 0.15 : 1.0,
                 .child = tk::SizedBox({.width = kQrSize + 2 * kQrMargin,
                                        .height = kQrSize + 2 * kQrMargin,
                                        .child = tk::Container({.padding = tk::EdgeInsets::all(kQrMargin),
                                                                .color = tk::Color(0xFFFFFFFF),
                                                                .child = tk::QrCode(handoff_->url.toUtf8(),
                                                                                    {.size = kQrSize, .quietZone = 0, .semanticLabel = l.whTitle()})})}),
                 .key = "handoff-qr"})));
            if (expired)
                list.push_back(tk::Text(l.whExpired(), {.textAlign = tk::TextAlign::center, .key = "handoff-expired"}));
            else
                list.push_back(tk::Text(l.whExpires(fmtDateTime(ctx, handoff_->expiresAt)),
                                        {.textAlign = tk::TextAlign::center, .key = "handoff-expires"}));
        }
        // Added outside the branches above, so a new link can be requested after an error or an
        // expiry and also while a valid code is showing.
        list.push_back(tk::Center(tk::OutlinedButton({.onPressed = [this] { load(); },
                                                      .icon = tk::Icon(merIcon(glyph::refresh), {.size = 18}),
                                                      .child = tk::Text(l.whNew()),
                                                      .key = "handoff-new"})));
        list.push_back(tk::Text(l.whNoSecrets(), {.style = theme.textTheme.bodySmall, .textAlign = tk::TextAlign::center}));
        return tk::Scaffold(
            {.appBar = tk::AppBar({.title = tk::Text(l.whTitle())}),
             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(24, 16),
                                   .children = {tk::Center(tk::ConstrainedBox(
                                       {.maxWidth = 560,
                                        .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                             .mainAxisSize = tk::MainAxisSize::min,
                                                             .spacing = 16,
                                                             .children = std::move(list)})}))}})});
    }

private:
    // Drops the old link before asking for the next one, so the previous code is off the page
    // while the request runs and cannot be scanned by mistake.
    void load() {
        setState([&] {
            handoff_.reset();
            failure_.reset();
        });
        run(fetch(&AppScope::read<LogFacade>(context()).ownerLog()));
    }

    // Sets exactly one of the two results. The error text is worked out before setState, so the
    // callback does nothing but store it.
    rt::Task<void> fetch(OwnerLogOps* owner) {
        try {
            WebHandoff answer = co_await owner->webHandoff();
            setState([&] { handoff_ = std::move(answer); });
        } catch (const std::exception& e) {
            const QString text = ownerErrorText(context(), e);
            setState([&] { failure_ = text; });
        }
    }

    // Borrowed from the garage facade, not owned.
    rt::Clock* clock_ = nullptr;
    std::optional<rt::Clock::TimerId> timer_;
    std::optional<WebHandoff> handoff_;
    // Holds finished text rather than the exception, so build() can show it as it is.
    std::optional<QString> failure_;
};

}  // namespace web_handoff_detail

std::unique_ptr<tk::StateBase> WebHandoffScreen::createState() const {
    return std::make_unique<web_handoff_detail::WebHandoffScreenState>();
}

}  // namespace mer
