/*
 * Opens a scan visit with the service, shows its code while the visit waits, then names the center
 * and lists the scans as they come in. The screen follows visit_: empty or ended offers a start
 * button, waiting shows the QR code and the text code, and any other state shows who the visit is
 * with. Opening and closing run through guarded(), which reports their errors, while a timer polls
 * the visit apart from them and keeps its service and network errors quiet. A poll answer is
 * applied only if the same visit is still held when it arrives.
 */
#include "lib/ui/jobscan/scan_visit_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/account/need_account.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/jobscan/visit_scan_card.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/busy_action.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "runtime/clock.h"
#include "toolkit/controls.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <functional>
#include <utility>

namespace mer {
namespace {
namespace jobscan_visit {

// A change at the service shows here after up to this long plus the time of the request.
constexpr rt::Micros kPollEvery = rt::seconds(4);

// An ended visit stays in visit_ so that its scans remain listed, but it is no longer polled,
// loses its end button and brings back the start button.
bool ended(const ScanVisit& visit) { return visit.state == u"closed" || visit.state == u"expired"; }

class ScanVisitState : public tk::State<ScanVisitScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);

        std::vector<tk::WidgetPtr> list;
        if (!visit_ || ended(*visit_)) {
            // Tells a first start from a start after a finished visit, which has its own intro and
            // button text.
            const bool over = visit_.has_value();
            list.push_back(tk::Text(over ? l.visitOver() : l.visitSub(), {.key = QStringLiteral("visit-intro")}));
            // The empty callback leaves the button without an action while a server action runs.
            list.push_back(tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { open(); },
                                             .child = tk::Text(over ? l.visitNew() : l.visitStart()),
                                             .key = QStringLiteral("visit-open")}));
        } else if (visit_->state == u"waiting") {
            list.push_back(tk::Text(l.visitShow()));
            // The QR code is drawn without a quiet zone of its own, so the white padding supplies
            // the light margin that scanners need, whatever the theme's background is.
            list.push_back(tk::Center(tk::Container({.padding = tk::EdgeInsets::all(12),
                                                     .color = tk::Color(0xFFFFFFFF),
                                                     .child = tk::QrCode(url_.value_or(QString()).toUtf8(),
                                                                         {.size = 210, .quietZone = 0, .key = QStringLiteral("visit-qr")})})));
            list.push_back(tk::Center(tk::Text(ltrIsolate(code_.value_or(QString())),
                                               {.style = text.headlineMedium.merge({.fontWeight = 700, .letterSpacing = 3}),
                                                .key = QStringLiteral("visit-code")})));
            list.push_back(tk::Text(l.visitWaiting(), {.textAlign = tk::TextAlign::center, .key = QStringLiteral("visit-waiting")}));
        } else {
            list.push_back(SectionCard({.child = tk::Text(l.visitWith(autoIsolate(visit_->center.value_or(QString())))),
                                        .key = QStringLiteral("visit-with")}));
        }

        if (error_) list.push_back(tk::Text(errorText(l, error_), {.style = text.bodyMedium.merge({.color = tk::Theme::of(ctx).colorScheme.error}),
                                                                   .key = QStringLiteral("visit-problem")}));

        if (visit_) {
            const std::optional<Vehicle> car = app.currentVehicle();
            // Without a current car or an outlook for it the cards get none, and leave out their
            // likely faults.
            const std::optional<FaultOutlook> outlook = car ? app.outlookView().of(car->id) : std::nullopt;
            // Walked backwards so that the last scan of the list stands on top. The key by scan id
            // ties each card's state to its scan: a new scan shifts the others down, and they must
            // keep the explanations they have already asked for.
            for (auto it = visit_->scans.rbegin(); it != visit_->scans.rend(); ++it)
                list.push_back(VisitScanCard({.scan = *it, .outlook = outlook, .owner = true, .key = QStringLiteral("scan-") + it->id}));
            if (!ended(*visit_))
                list.push_back(tk::OutlinedButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { end(); },
                                                   .child = tk::Text(l.visitEnd()),
                                                   .key = QStringLiteral("visit-end")}));
        }

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.visitTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(list)})}})});
    }

    // Without this a later tick would still call into a state that is gone.
    void dispose() override { timer_.reset(); }

private:
    // One server action at a time: sets busy, clears the error, keeps an
    // ApiException or NetworkException as the error; anything else escapes.
    rt::Task<void> guarded(std::function<rt::Task<void>()> action) { return busyAction(this, &busy_, &error_, std::move(action)); }

    void open() {
        if (busy_ || !mounted()) return;
        run(runOpen());
    }

    // The order matters: account first, then car, then sync, then the visit. Without an account or
    // a current car it ends quietly and the screen stays as it was.
    rt::Task<void> runOpen() {
        const rt::LiveToken alive = token();
        const bool account = co_await needAccount(context().ref());
        if (!account) co_return;
        DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(context());
        const std::optional<Vehicle> car = app->currentVehicle();
        if (!car) co_return;
        const QString vehicleId = car->id;
        const bool dirty = car->dirty;
        auto action = guarded([this, app, vehicleId, dirty, alive]() -> rt::Task<void> {
            co_await rt::ownedBy(alive);
            // The visit is opened by the vehicle's id alone, so a car marked dirty is synced
            // first. If the sync throws, no visit is opened.
            if (dirty) {
                co_await app->syncAll();
            }
            ScanVisit visit = co_await app->openScanVisit(vehicleId);
            // Copied out before the move below empties the local visit. The waiting view reads
            // these two and not visit_, so they stay the same when a poll replaces it.
            code_ = visit.code;
            url_ = visit.url;
            visit_ = std::move(visit);
        });
        // Service and network errors end up in error_ and return normally, so only other
        // exceptions reach the catch, which passes them on. Polling starts either way; if there is
        // still no visit, look() returns at once on each tick.
        try {
            co_await std::move(action);
        } catch (...) {
            startPolling();
            throw;
        }
        startPolling();
    }

    void startPolling() {
        // At most one timer runs. It survives a visit that ended by itself and serves the next
        // one, because each tick reads visit_ anew; end() drops it, and the next open makes
        // another.
        if (timer_) return;
        timer_.emplace(context().clock(), kPollEvery, [this] { run(look()); }, true);
    }

    rt::Task<void> look() {
        if (!visit_ || !mounted() || ended(*visit_)) co_return;
        DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(context());
        const QString id = visit_->id;
        // A poll that fails with a service or network error changes nothing on the screen, and the
        // next tick asks again.
        try {
            ScanVisit fetched = co_await app->scanVisit(id);
            // A visit ended or replaced meanwhile stays as it is now.
            if (!visit_ || visit_->id != id) co_return;
            // A different number of scans starts a full sync, for example 2 fetched against 1
            // held; equal numbers start none. It is not awaited, so the new scans show without
            // waiting for it. The comparison has to come before the move below.
            if (fetched.scans.size() != visit_->scans.size()) run(app->syncAll());
            setState([&] { visit_ = std::move(fetched); });
        } catch (const ApiException&) {
        } catch (const NetworkException&) {
        }
    }

    void end() {
        if (busy_ || !visit_ || !mounted()) return;
        DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(context());
        const QString id = visit_->id;
        const rt::LiveToken alive = token();
        run(guarded([this, app, id, alive]() -> rt::Task<void> {
            co_await rt::ownedBy(alive);
            // The visit is dropped only once this returns. If it throws, visit_ and the timer
            // stay, so the visit remains on screen and can be ended again.
            co_await app->closeScanVisit(id);
            // Also makes a poll still under way discard its answer, as look() checks visit_ after
            // its await.
            visit_.reset();
            timer_.reset();
        }));
    }

    std::optional<ScanVisit> visit_;
    // Set by a successful open and shown only while the visit waits; ending a visit does not clear
    // them, the next open overwrites them.
    std::optional<QString> code_;
    std::optional<QString> url_;
    std::exception_ptr error_;
    bool busy_ = false;
    std::optional<rt::Timer> timer_;
};

}  // namespace jobscan_visit
}  // namespace

std::unique_ptr<tk::StateBase> ScanVisitScreen::createState() const { return std::make_unique<jobscan_visit::ScanVisitState>(); }

}  // namespace mer
