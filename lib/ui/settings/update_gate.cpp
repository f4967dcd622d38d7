/*
 * Draws the screen that replaces an outdated app and runs its retry. The versions, the store link
 * and the texts are read afresh on each build from the controller and the widget's arguments, and
 * the state itself holds a single busy flag. A retry raises the flag, starts a full sync and
 * lowers the flag when the sync ends. Nothing here closes the screen, so taking it away is left to
 * the code that placed it.
 */
#include "lib/ui/settings/update_gate.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/service/api_client.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QUrl>

namespace mer {

namespace {

class UpdateGateState : public tk::State<UpdateGate> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        // Three cases lead to the no-store line: no control record at all, a record without a
        // store link, and a link that is an empty string.
        const std::optional<AppControl> control = app.control();
        const std::optional<QString> store = control ? control->storeAndroid : std::nullopt;

        tk::WidgetPtr storeRow;
        if (store && !store->isEmpty()) {
            const QUrl uri(*store);
            // The tap comes after this build has returned, so the handler keeps a context
            // reference and tests it instead of holding ctx.
            storeRow = tk::FilledButton({.onPressed = [this, ref = ctx.ref(), uri] {
                                             if (ref) run(openLink(*ref, uri));
                                         },
                                         .child = tk::Text(l.updButton()),
                                         .key = "update-store"});
        } else {
            storeRow = tk::Text(l.updNoStore(), {.textAlign = tk::TextAlign::center, .key = "update-no-store"});
        }

        // During a sync the callback stays empty, so the retry button has nothing to call until
        // the flag falls and a rebuild fills it again.
        tk::VoidCallback retry;
        if (!busy_) retry = [this] { tryAgain(); };

        return tk::Scaffold(
            {.body = tk::Center(tk::SingleChildScrollView(
                 {.padding = tk::EdgeInsets::all(24),
                  .child = tk::Column(
                      {.crossAxisAlignment = tk::CrossAxisAlignment::center,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = 16,
                       .children = {BrandLogo({.size = 40}),
                                    tk::Text(l.updTitle(), {.style = theme.textTheme.headlineSmall,
                                                            .textAlign = tk::TextAlign::center,
                                                            .key = "update-gate"}),
                                    tk::Text(l.updBody(ltrIsolate(QString::fromLatin1(kAppVersion)), ltrIsolate(widget().args.minVersion)),
                                             {.textAlign = tk::TextAlign::center, .key = "update-body"}),
                                    tk::Text(l.updSafe(), {.style = theme.textTheme.bodySmall, .textAlign = tk::TextAlign::center}),
                                    storeRow,
                                    tk::TextButton({.onPressed = std::move(retry),
                                                    .child = tk::Text(l.updRetry()),
                                                    .key = "update-retry"})}})}))});
    }

private:
    void tryAgain() {
        // A button built before the flag rose still carries a working callback; without this test
        // a quick second tap would start a second sync.
        if (busy_) return;
        setState([this] { busy_ = true; });
        // The sync records its own failures; the gate only waits for its end.
        run(AppScope::read<GarageFacade>(context()).syncAll(), [this] { setState([this] { busy_ = false; }); });
    }

    // Change it inside setState only, or the retry button keeps the callback of the previous
    // build.
    bool busy_ = false;
};

}  // namespace

std::unique_ptr<tk::StateBase> UpdateGate::createState() const { return std::make_unique<UpdateGateState>(); }

}  // namespace mer
