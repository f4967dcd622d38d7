/*
 * Builds a card that lists what is still to be set up for the current car. setupSteps judges each
 * step from the account, the settings and the car's stored entries; SetupCard::build counts the
 * open ones and asks lookOf for the glyph, text and tap action of those it lists. The step ids are
 * the link between the two, so they must match in both. The card shrinks to nothing without a car,
 * for a shared car, while the log is loading, when no step is open, or when a signed-in user has
 * hidden it.
 */
#include "lib/ui/owner/setup_card.h"

#include "lib/controller/facades/account_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/settings_facade.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/owner/ask_odometer.h"
#include "lib/ui/owner/car_photo_sheet.h"
#include "lib/ui/owner/expenses_screen.h"
#include "lib/ui/owner/forms/expense_sheet.h"

#include <algorithm>

namespace mer {
namespace owner_setup_card {

using Rows = std::vector<tk::WidgetPtr>;

// Limits the rows only; the ring and the count in the header still cover all steps.
constexpr int kShownSteps = 3;

// A guest has a user object too, so its presence alone does not mean signed in. Taking the
// GarageFacade lets setupSteps pass the account facade and build pass the home facade.
bool signedInUser(GarageFacade& app) { return app.user() && !app.user()->isGuest; }

// What one checklist row shows and what a tap on it does.
struct StepLook {
    char32_t glyph;
    QString text;
    tk::VoidCallback action;  // none: the step has no page to open here
};

// Turns an id from setupSteps into its row. The actions run on a later tap, so they capture the
// context ref and copies of the car's data, not ctx or the car reference. "theme" has no test of
// its own: it is the last return, so an id added to setupSteps alone would open the themes page.
StepLook lookOf(tk::BuildContext& ctx, GarageFacade& app, const Vehicle& car, const QString& id) {
    const auto& l = L10nX::l(ctx);
    const auto ref = ctx.ref();
    // Makes a tap handler for a fixed page. The route is moved into the closure and stays there,
    // so the same handler can push it on every tap.
    auto page = [ref](AnyPage to) {
        return [ref, to = std::move(to)] { runWhileMounted(ref, [&] { return pushRoute(ref, to); }); };
    };
    if (id == u"account")
        return {glyph::person, l.setupAccount(), [ref] {
                    runWhileMounted(ref, [&]() -> rt::Task<void> {
                        // The coroutine lambda captures nothing and takes the ref as a parameter.
                        // Parameters are copied into the coroutine's frame, while captures would
                        // belong to the temporary lambda and be gone when the coroutine resumes
                        // after its first suspension. The result of needAccount is dropped, since
                        // the step's state is read from the account in setupSteps.
                        return [](tk::ContextRef r) -> rt::Task<void> {
                            auto asked = needAccount(r);
                            co_await std::move(asked);
                        }(ref);
                    });
                }};
    if (id == u"odometer")
        return {glyph::speed, l.setupOdo(), [ref] {
                    runWhileMounted(ref, [&]() -> rt::Task<void> {
                        // Takes the ref as a parameter for the same lifetime reason as the account
                        // step.
                        return [](tk::ContextRef r) -> rt::Task<void> {
                            co_await askOdometer(r);
                        }(ref);
                    });
                }};
    if (id == u"photo")
        return {glyph::photo_camera, l.setupPhoto(), [ref, car] { runWhileMounted(ref, [&] { return showCarPhotoSheet(ref, car); }); }};
    if (id == u"first") {
        // Only a powertrain known to be "bev" opens the sheet on charging; an unknown one gets
        // fuel.
        const QString category = app.currentPowertrain() == std::optional<QString>(QStringLiteral("bev")) ? QStringLiteral("charging")
                                                                                                          : QStringLiteral("fuel");
        return {glyph::local_gas_station, l.setupFirst(), [ref, vehicleId = car.id, category] {
                    runWhileMounted(ref, [&] { return showExpenseSheet(ref, vehicleId, category); });
                }};
    }
    if (id == u"papers") return {glyph::folder_open, l.setupPapers(), page(DocumentsPage{})};
    if (id == u"screen") return {glyph::link, l.setupScreen(), page(DevicesPage{})};
    return {glyph::palette, l.setupTheme(), page(ThemesPage{})};
}

}  // namespace owner_setup_card

std::vector<SetupStep> setupSteps(AccountFacade& account, SettingsFacade& settings, OwnerLogOps* owner, const Vehicle& v) {
    using namespace owner_setup_card;
    bool first = false;
    bool papers = false;
    if (owner) {
        // The stores' kept lists, not copies: this runs on every change.
        const std::vector<Expense>& spent = owner->expensesView().live(v.id);
        // One entry that is not simulated completes the step. The service records are searched
        // only when the expenses gave none, so either kind is enough.
        first = std::any_of(spent.begin(), spent.end(), [](const Expense& e) { return !e.simulated; });
        if (!first) {
            const std::vector<ServiceRecord>& records = owner->recordsView().live(v.id);
            first = std::any_of(records.begin(), records.end(), [](const ServiceRecord& r) { return !r.simulated && !r.deletedAt; });
        }
        // Any live document counts here; unlike the "first" step, there is no test for simulated
        // ones.
        papers = !owner->documentsView().live(v.id).empty();
    }
    // The order matters to the card, which lists the first open steps in this sequence.
    return {
        {QStringLiteral("account"), signedInUser(account)},
        {QStringLiteral("odometer"), v.odometerKm.has_value()},
        {QStringLiteral("photo"), v.photoSha.has_value()},
        {QStringLiteral("first"), first},
        {QStringLiteral("papers"), papers},
        {QStringLiteral("screen"), account.carScreenSetUp()},
        {QStringLiteral("theme"), settings.themeId().has_value()},
    };
}

tk::WidgetPtr SetupCard::build(tk::BuildContext& ctx) const {
    using namespace owner_setup_card;
    HomeFacade& app = AppScope::of<HomeFacade>(ctx);
    LogFacade& log = AppScope::of<LogFacade>(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    if (!car || car->shared) return tk::SizedBox::shrink();
    // The steps are judged from the car's kept entries, read off the
    // window's thread the first time.
    if (!log.carLogLoaded(car->id, {CarLogPart::expenses, CarLogPart::records, CarLogPart::documents})) return tk::SizedBox::shrink();
    // setupSteps reads the three log parts checked above, so it has to come after that check;
    // entries that are not loaded yet could make finished steps look open.
    const std::vector<SetupStep> steps =
        setupSteps(AppScope::of<AccountFacade>(ctx), AppScope::of<SettingsFacade>(ctx), &log.ownerLog(), *car);
    const auto open = std::count_if(steps.begin(), steps.end(), [](const SetupStep& s) { return !s.done; });
    if (open == 0) return tk::SizedBox::shrink();
    const bool signedIn = signedInUser(app);
    // Hiding is honoured only for a signed-in user. A guest keeps seeing the card while a step is
    // open and, to match, gets no hide button below.
    if (signedIn && app.setupHidden(car->id)) return tk::SizedBox::shrink();

    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const qint64 total = qint64(steps.size());
    // With seven steps and three open, done is 4 and the ring is filled to 4/7, about 0.57. The
    // list from setupSteps is never empty, so the division below is sound.
    const qint64 done = total - open;
    Rows header{tk::SizedBox({.width = 48, .height = 48,
                              .child = tk::Stack({.alignment = tk::Alignment::center(),
                                                  .children = {tk::CircularProgressIndicator({.value = double(done) / double(total),
                                                                                              .trackColor = theme.colorScheme.outlineVariant,
                                                                                              .size = 48}),
                                                               tk::Text(fmtPlain(double(done)), {.style = theme.textTheme.labelLarge})}})}),
                tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                         .mainAxisSize = tk::MainAxisSize::min,
                                         .children = {tk::Text(l.setupTitle(), {.style = theme.textTheme.titleMedium}),
                                                      tk::Text(l.setupOf(fmtPlain(double(total)), fmtPlain(double(done))),
                                                               {.style = theme.textTheme.bodySmall, .key = "setup-count"})}}))};
    if (signedIn) {
        const auto ref = ctx.ref();
        // The handler keeps a plain pointer to the facade, which must outlive the tap, and its own
        // copy of the car's id.
        HomeFacade* a = &app;
        header.push_back(tk::TextButton({.onPressed = [ref, a, id = car->id] {
                                             runWhileMounted(ref, [&] { return a->hideSetup(id); });
                                         },
                                         .child = tk::Text(l.setupHide()),
                                         .key = "setup-hide"}));
    }
    Rows col{tk::Row({.spacing = 12, .children = std::move(header)})};
    int shown = 0;
    for (const SetupStep& s : steps) {
        if (s.done) continue;
        // The value before the increment is compared, so three rows pass and the fourth open step
        // ends the loop. Done steps are skipped earlier and take up no place.
        if (shown++ == kShownSteps) break;
        StepLook look = lookOf(ctx, app, *car, s.id);
        Rows row{tk::Icon(merIcon(look.glyph), {.size = 22, .color = theme.colorScheme.primary}), tk::Expanded(tk::Text(look.text))};
        // Tested before the action is moved into the detector below; after the move it could no
        // longer tell whether the step leads anywhere.
        if (look.action) row.push_back(tk::Icon(merIcon(glyph::chevron_right), {.size = 20}));
        col.push_back(tk::GestureDetector({.onTap = std::move(look.action),
                                           .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 8),
                                                                 .child = tk::Row({.spacing = 12, .children = std::move(row)})}),
                                           .key = tk::Key(QStringLiteral("setup-") + s.id)}));
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 4, .children = std::move(col)}),
                        .key = "setup-card"});
}

}  // namespace mer
