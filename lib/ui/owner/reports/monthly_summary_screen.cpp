/*
 * Shows the summary card of one month and shares that card as a PNG. The month is held as its
 * first day; the arrows move it and each build fetches its figures, then fills in the reminders.
 * Sharing makes a second card with the screen's theme and language and passes it to a coroutine,
 * which has it drawn by the installed picture function and gives the bytes to the platform's share
 * service. That function has to be set through setCardPicture before a share can succeed.
 */
#include "lib/ui/owner/reports/monthly_summary_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/figures/spend_report.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/owner/forms/owner_reach.h"
#include "lib/ui/owner/summary_card.h"
#include "toolkit/platform/services.h"

#include <cmath>

namespace mer {
namespace monthly_summary_impl {

// At a width of 420 this makes a picture 1260 pixels wide.
constexpr double kShareRatio = 3.0;
// Used for the card on screen and for the drawn one, so both lay out their text at the same width.
constexpr double kCardWidth = 420;

// One function for the whole program, created on first use so that it can be set at any point of
// start-up. It begins empty, which sendCard treats as having no picture.
CardPicture& cardPicture() {
    static CardPicture picture;
    return picture;
}

rt::LocalDate firstOf(rt::LocalDate d) { return {d.year, d.month, 1}; }

class SummaryState : public tk::State<MonthlySummaryScreen> {
public:
    void initState() override {
        const MonthlySummaryArgs& a = widget().args;
        const rt::LocalDate today = rt::localDate(context().clock().now());
        // A missing year or a month outside 1 to 12, such as 13, falls back to the current month.
        // A future month is accepted as given.
        shown_ = a.year > 0 && a.month >= 1 && a.month <= 12 ? rt::LocalDate{a.year, a.month, 1} : firstOf(today);
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        const rt::Instant now = app.clock().now();
        const rt::LocalDate current = firstOf(rt::localDate(now));
        const QString monthLabel = fmtMonthIn(lang, shown_.year, shown_.month);
        std::optional<MonthlySummary> summary;
        const std::optional<Vehicle> vehicle = app.currentVehicle();
        if (vehicle)
            if (tk::WidgetPtr loading = carLogLoadingPage(AppScope::of<LogFacade>(ctx), vehicle->id,
                                                          {CarLogPart::records, CarLogPart::expenses, CarLogPart::documents}, l.sumTitle()))
                return loading;
        if (OwnerLogOps* owner = ownerFeaturesOf(ctx); owner && vehicle) {
            // Worked out off the window's thread over a long log.
            const MonthlySummary* figures = owner->monthFigures(vehicle->id, shown_.year, shown_.month, now);
            // Null means the month is still being worked out; stepping to another month can bring
            // the loading page back.
            if (!figures) return figuresLoadingPage(l.sumTitle());
            // Copied because the figures are read-only here and the reminders are replaced just
            // below.
            summary = *figures;
            const std::optional<RemindersInfo> reminders = owner->reminders(vehicle->id);
            // Filled in on each build from the owner's present list, so the reminders do not
            // depend on when the figures were worked out. Without a list the month gets none.
            summary->reminders = monthReminders(shown_.year, shown_.month, now, reminders ? reminders->reminders : std::vector<Reminder>{});
        }
        std::vector<tk::WidgetPtr> col;
        // Going back has no limit, while an empty callback disables the forward arrow from the
        // current month on. Both dates are first days, so comparing them compares months.
        col.push_back(tk::Row({.children = {tk::IconButton({.icon = tk::Icon(merIcon(glyph::chevron_left)),
                                                            .onPressed = [this] { step(-1); },
                                                            .tooltip = l.sumPrev(),
                                                            .key = "sum-prev"}),
                                            tk::Expanded(tk::Text(monthLabel, {.style = tk::Theme::of(ctx).textTheme.titleMedium,
                                                                               .textAlign = tk::TextAlign::center,
                                                                               .key = "sum-month"})),
                                            tk::IconButton({.icon = tk::Icon(merIcon(glyph::chevron_right)),
                                                            .onPressed = shown_ < current ? tk::VoidCallback([this] { step(1); }) : tk::VoidCallback(),
                                                            .tooltip = l.sumNext(),
                                                            .key = "sum-next"})}}));
        // The summary is set only when there is a car, which is why the vehicle can be read
        // without a check inside this branch. No car, no owner features and a month without
        // activity all end in the empty text.
        if (summary && summary->hasActivity()) {
            const QString car = vehicleTitle(ctx, app.catalog().bundle(), *vehicle);
            // Shown at the width it is shared at.
            auto shareButton = tk::Align({.alignment = tk::Alignment::centerEnd(),
                                    .child = tk::FilledButton({.onPressed = sharing_ ? tk::VoidCallback() : [this, monthLabel, summary, car] {
                                                                   // The summary, title and month are captured by
                                                                   // value: the tap comes after build has returned, and
                                                                   // the picture must show the figures that were on
                                                                   // screen.
                                                                   share(*summary, car, monthLabel);
                                                               },
                                                               .icon = tk::Icon(merIcon(glyph::share)),
                                                               .child = tk::Text(l.sumShare()),
                                                               .key = "sum-share"})});
            col.push_back(tk::Center(tk::SizedBox({.width = kCardWidth,
                                                   .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                        .spacing = 12,
                                                                        .children = {SummaryCard({.summary = *summary, .title = car, .subtitle = monthLabel, .today = rt::localDate(now)}), shareButton}})})));
        } else {
            col.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(8, 32),
                                       .child = tk::Text(l.sumEmpty(), {.textAlign = tk::TextAlign::center, .key = "sum-empty"})}));
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.sumTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {tk::MaxWidthBox({.maxWidth = 560,
                                                                              .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                   .spacing = 12,
                                                                                                   .children = std::move(col)})})}})});
    }

private:
    // Starting from the first of a month, a step never meets a day the target month lacks: 1
    // January 2025 minus one month is 1 December 2024.
    void step(int months) { setState([&] { shown_ = rt::addMonths(shown_, months); }); }

    void share(const MonthlySummary& summary, const QString& car, const QString& monthLabel) {
        tk::BuildContext& ctx = context();
        // The card drawn alone, in the screen's theme and language.
        CardToDraw card{.card = SummaryCard({.summary = summary, .title = car, .subtitle = monthLabel, .today = rt::localDate(AppScope::read<GarageFacade>(ctx).clock().now())}), .theme = tk::Theme::of(ctx), .lang = L10nX::lang(ctx), .width = kCardWidth, .ratio = kShareRatio};
        // Disables the button on the next build, so a second share cannot be started from it until
        // sendCard clears the flag.
        setState([&] { sharing_ = true; });
        // The file name is fixed now, so moving to another month during the share does not change
        // it.
        run(sendCard(ctx.ref(), token(), std::move(card), summaryFileName(shown_.year, shown_.month)));
    }

    // The card and name are taken by value because the coroutine can outlive the call that started
    // it.
    rt::Task<void> sendCard(tk::ContextRef ref, rt::LiveToken alive, CardToDraw card, QString name) {
        co_await rt::ownedBy(alive);
        if (!ref) co_return;
        // Holding a shared pointer keeps the service alive through the wait, even if the page goes
        // away.
        std::shared_ptr<tk::ShareService> service = tk::PlatformScope::of(*ref).share;
        // Stays false when there is no picture function, no image or no service, so these cases
        // share one failure message.
        bool ok = false;
        // An exception from drawing or sharing must not skip the end of the coroutine, or the
        // button would stay disabled.
        try {
            const CardPicture& picture = cardPicture();
            std::optional<QByteArray> png = picture ? picture(card) : std::nullopt;
            if (png && !png->isEmpty() && service) {
                ok = co_await service->shareFile(name, *png, QStringLiteral("image/png"));
            }
        } catch (...) {
            ok = false;
        }
        // With the page closed during the share there is nobody to tell and no state to reset.
        if (!ref) co_return;
        if (!ok) showSnack(*ref, L10nX::l(*ref).sumShareFailed());
        setState([&] { sharing_ = false; });
    }

    // Must remain the first day of a month: the arrows' comparison and step rely on it.
    rt::LocalDate shown_;
    bool sharing_ = false;
};

}  // namespace monthly_summary_impl

void setCardPicture(CardPicture picture) { monthly_summary_impl::cardPicture() = std::move(picture); }

// The top alignment lets the card take its own height instead of filling the frame. The frame
// brings its own theme, locale and texts because the card is drawn outside the screen's tree. The
// ratio is not applied here; the renderer has to use it.
tk::WidgetPtr cardToDrawFrame(const CardToDraw& card) {
    return tk::App({.home = tk::Align({.alignment = tk::Alignment::topCenter(),
                                       .child = tk::SizedBox({.width = card.width, .child = card.card, .key = kCardToDrawKey})}),
                    .theme = card.theme,
                    .locale = tk::Locale{card.lang},
                    .localizationsDelegates = {appLocalizationsDelegate()}});
}

// The month is padded to two digits so that the files of a year sort in calendar order.
QString summaryFileName(int year, int month) {
    return QStringLiteral("mervane-%1-%2.png").arg(year).arg(month, 2, 10, QLatin1Char('0'));
}

std::unique_ptr<tk::StateBase> MonthlySummaryScreen::createState() const { return std::make_unique<monthly_summary_impl::SummaryState>(); }

}  // namespace mer
