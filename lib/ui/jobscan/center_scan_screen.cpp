/*
 * Opens a visit by its typed code, reads the car through an OBD page and sends that reading to the
 * visit. The screen has two phases, chosen by whether visit_ holds a value: first a code field
 * with an open button, then the car with a scan button and the visit's scans. claim() fills visit_
 * and, where the car has a variant, outlook_; scan() needs that visit and replaces it with the
 * service's reply. Both reach the service through guarded(), which works on the busy_ and error_
 * that build() draws from.
 */
#include "lib/ui/jobscan/center_scan_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/base/uuid.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/car_scans.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/core/links/app_links.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/jobscan/code_field.h"
#include "lib/ui/jobscan/visit_scan_card.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/busy_action.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/obd/obd_screen.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <functional>
#include <utility>

namespace mer {
namespace {
namespace jobscan_center {

class CenterScanState : public tk::State<CenterScanScreen> {
public:
    // A code given in the args goes into the field already grouped, so the length test in build()
    // can enable the open button before anything is typed.
    void initState() override {
        const auto& given = widget().args.code;
        code_ = std::make_shared<tk::TextEditingController>(given ? formatPairingCode(*given) : QString());
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);

        std::vector<tk::WidgetPtr> list;
        // The notice stands above the form and does not replace it: a code can still be entered
        // while center() is false.
        if (!app.carScansView().center()) list.push_back(SectionCard({.child = tk::Text(l.centerNotYet()), .key = QStringLiteral("center-not-yet")}));

        if (!visit_) {
            list.push_back(tk::Text(l.centerEnter()));
            list.push_back(tk::TextField({.controller = code_,
                                          .decoration = {.hintText = QStringLiteral("ABCD-EFGH")},
                                          .textDirection = tk::TextDirection::ltr,
                                          .autocorrect = false,
                                          .enableSuggestions = false,
                                          .maxLength = kCodeFieldLength,
                                          .inputFormatters = {pairingCodeFormatter()},
                                          .onChanged = [this](const QString&) { setState([] {}); },
                                          .key = QStringLiteral("center-code")}));
            // A complete code is nine characters with its hyphen: "ABCD-EFG" (8) leaves the button
            // without a callback, "ABCD-EFGH" (9) gives it one. This is worked out from the
            // controller at build time, which is why the field's onChanged calls an empty
            // setState; without it the button would not follow the typing.
            const bool ready = !busy_ && code_->text().size() == kCodeFieldLength;
            list.push_back(tk::FilledButton({.onPressed = ready ? tk::VoidCallback([this] { claim(); }) : tk::VoidCallback(),
                                             .child = tk::Text(l.centerOpen()),
                                             .key = QStringLiteral("center-open")}));
        } else {
            list.push_back(SectionCard({.child = tk::Text(autoIsolate(visit_->carName(L10nX::lang(ctx))), {.style = text.titleMedium}),
                                        .key = QStringLiteral("center-car")}));
            const bool scanned = !visit_->scans.empty();
            list.push_back(tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : tk::VoidCallback([this] { scan(); }),
                                             .child = tk::Text(scanned ? l.centerAgain() : l.centerScan()),
                                             .key = QStringLiteral("center-scan")}));
            if (scanned) list.push_back(tk::Text(l.centerSent(), {.key = QStringLiteral("center-sent")}));
            // Entries P0301 and P0420 show as "P0301, P0420". They are isolated as one
            // left-to-right run, so they keep their order inside a right-to-left sentence.
            if (!visit_->cleared.isEmpty())
                list.push_back(tk::Text(l.scanGone(ltrIsolate(visit_->cleared.join(QStringLiteral(", ")))), {.key = QStringLiteral("center-gone")}));
        }

        if (error_) list.push_back(tk::Text(problemText(l), {.style = text.bodyMedium.merge({.color = tk::Theme::of(ctx).colorScheme.error}),
                                                             .key = QStringLiteral("center-problem")}));

        if (visit_) {
            std::optional<Variant> variant;
            // With no variant id, or an id the bundle does not hold, the cards below get an empty
            // variant.
            if (visit_->variantId)
                if (const Variant* v = app.catalog().bundle().variant(*visit_->variantId)) variant = *v;
            // Walked from the back, so the last scan in the visit's list becomes the top card.
            for (auto it = visit_->scans.rbegin(); it != visit_->scans.rend(); ++it)
                list.push_back(VisitScanCard({.scan = *it, .outlook = outlook_, .owner = false, .variant = variant, .key = QStringLiteral("scan-") + it->id}));
        }

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.centerTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(list)})}})});
    }

private:
    // Rethrows the stored exception to get its type back. error_ must not be null here; build()
    // checks that before the call. ApiException is caught first so that visit_invalid gets its own
    // wording, and whatever is not a std::exception ends at the general server text.
    QString problemText(const AppLocalizations& l) const {
        try {
            std::rethrow_exception(error_);
        } catch (const ApiException& e) {
            if (e.code() == u"visit_invalid") return l.centerInvalid();
            return errorText(l, e);
        } catch (const std::exception& e) {
            return errorText(l, e);
        } catch (...) {
        }
        return l.errServer();
    }

    // One server action at a time; ApiException and NetworkException are shown.
    rt::Task<void> guarded(std::function<rt::Task<void>()> action) { return busyAction(this, &busy_, &error_, std::move(action)); }

    void claim() {
        if (busy_ || !mounted()) return;
        DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(context());
        // The hyphen is for display: "ABCD-EFGH" is sent as "ABCDEFGH".
        const QString code = cleanPairingCode(code_->text());
        const rt::LiveToken alive = token();
        run(guarded([this, app, code, alive]() -> rt::Task<void> {
            co_await rt::ownedBy(alive);
            ScanVisit visit = co_await app->claimScanVisit(code);
            // Copied out before the move below, after which visit.variantId can no longer be
            // relied on.
            const std::optional<QString> variantId = visit.variantId;
            // Stored before the outlook is fetched, so a failure of that second call still leaves
            // the visit open on the screen.
            visit_ = std::move(visit);
            if (!variantId) co_return;
            try {
                std::optional<FaultOutlook> outlook = co_await app->variantOutlook(*variantId);
                outlook_ = std::move(outlook);
            } catch (const ApiException&) {
                // No outlook for this car: the scans show without one.
            }
        }));
    }

    void scan() {
        if (busy_ || !mounted()) return;
        run(runScan());
    }

    // Waits for the OBD page first and enters guarded() for the sending alone, so busy_ covers the
    // request and not the time spent on that page.
    rt::Task<void> runScan() {
        const rt::LiveToken alive = token();
        auto inspect = pushRoute(context().ref(), ObdPage<ObdMode::inspect>{});
        std::optional<obd::ObdScan> result = co_await std::move(inspect);
        // Leaving the OBD page without a result sends nothing and shows no error.
        if (!result || !visit_) co_return;
        DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(context());
        // The body gets its time and new id once, before sending starts. The lambda holds copies
        // of the body and of the visit's id, so it does not depend on visit_ while the request
        // runs.
        const rt::Json body = scanBody(*result, context().clock().now(), newUuid());
        const QString id = visit_->id;
        auto send = guarded([this, app, id, body, alive]() -> rt::Task<void> {
            co_await rt::ownedBy(alive);
            ScanVisit visit = co_await app->sendVisitScan(id, body);
            // The reply replaces the whole visit, so the scans and cleared codes drawn next are
            // the service's own. outlook_ stays as claim() left it.
            visit_ = std::move(visit);
        });
        co_await std::move(send);
    }

    std::shared_ptr<tk::TextEditingController> code_;
    // Empty until a claim succeeds; its presence moves the screen from the code field to the car.
    std::optional<ScanVisit> visit_;
    std::optional<FaultOutlook> outlook_;
    // Null while there is no problem to show.
    std::exception_ptr error_;
    bool busy_ = false;
};

}  // namespace jobscan_center
}  // namespace

std::unique_ptr<tk::StateBase> CenterScanScreen::createState() const { return std::make_unique<jobscan_center::CenterScanState>(); }

}  // namespace mer
