/*
 * Shows one kind of adapter scan on one screen: it reads the car, keeps the result, lists it,
 * shares it as text and, with a permit, clears the trouble codes. A press on start gathers its
 * inputs into a RunInput and launches the run coroutine, which opens a link, scans, stores,
 * updates the screen, sends to the job card and closes the link. Clearing follows the same pattern
 * after a confirming dialog, and it needs an earlier scan that holds codes. The coroutines report
 * back through setState on ProScanState, whose optional fields decide which cards build shows.
 * Because the screen can go while a run waits, they test the live token before they touch the
 * state.
 */
#include "lib/ui/pro/pro_scan_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/obd_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/job_scans.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/pro/clear_codes.h"
#include "lib/core/obd/pro/run_full_scan.h"
#include "lib/core/obd/protocol/pid_decode.h"
#include "lib/core/obd/records/pro_scan_book.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/obd/obd_failure_text.h"
#include "lib/ui/pro/full_scan_report.h"
#include "lib/ui/pro/full_scan_view.h"
#include "lib/ui/pro/pro_words.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <exception>
#include <set>
#include <stdexcept>
#include <vector>

namespace mer {

// The switch has no default and names each kind, so a compiler that warns about unhandled
// enumerators can point here when a kind is added.
QString proKindTitle(const AppLocalizations& l, ProKind kind) {
    switch (kind) {
    case ProKind::full: return l.oxFull();
    case ProKind::tests: return l.oxTests();
    case ProKind::computers: return l.oxComputers();
    }
    // Reached only by a value outside the enumerators; it is titled like a full scan.
    return l.oxFull();
}

QString proKindSubtitle(const AppLocalizations& l, ProKind kind) {
    switch (kind) {
    case ProKind::full: return l.oxFullSub();
    case ProKind::tests: return l.oxTestsSub();
    case ProKind::computers: return l.oxComputersSub();
    }
    return l.oxFullSub();
}

namespace pro_scan_impl {

using obd::ClearPermit;
using obd::ClearResult;
using obd::FullScan;
using obd::ProPart;
using obd::ProStep;

// Decides both what a run asks the car for and what the screen offers. For example, computers
// gives info and modules, so the search switch appears, while codes are not requested; tests gives
// neither modules nor codes, so the switch stays away.
std::set<ProPart> partsOf(ProKind kind) {
    switch (kind) {
    case ProKind::full: return {ProPart::codes, ProPart::readiness, ProPart::tests, ProPart::info, ProPart::modules};
    case ProKind::tests: return {ProPart::readiness, ProPart::tests};
    case ProKind::computers: return {ProPart::info, ProPart::modules};
    }
    // A value outside the enumerators asks for no part at all, unlike the titles, which fall back
    // to the full scan.
    return {};
}

// The controller as the clearing permit reads it.
class ControllerShop : public obd::ShopContext {
public:
    // Keeps a bare pointer, so the facade must outlive this object. permitFor builds it as a
    // temporary for a single call, which keeps that easy to satisfy.
    explicit ControllerShop(const ShopFacade& app) : app_(&app) {}
    bool atShop() const override { return app_->atShop(); }
    std::optional<obd::ShopPlace> place() const override {
        // Fetched once into a local, so the test and the two fields come from the same answer of
        // the facade.
        const auto p = app_->place();
        if (!p) return std::nullopt;
        return obd::ShopPlace{p->name, p->type};
    }

private:
    const ShopFacade* app_;
};

// Carries over the four fields the permit works with; no job stays no job.
std::optional<obd::ShopJob> shopJob(const std::optional<PlaceJob>& job) {
    if (!job) return std::nullopt;
    return obd::ShopJob{job->id, job->no, job->car, job->status};
}

// An empty result means that clearing is not allowed here. build uses it to decide whether the
// clear button exists, and startClear asks again at the press, because the place may have changed
// in between. The ControllerShop is gone when the return statement ends, so a permit must not
// refer back to it.
std::optional<ClearPermit> permitFor(const ShopFacade& app, const std::optional<PlaceJob>& job) {
    return ClearPermit::forJob(ControllerShop(app), shopJob(job));
}

// The scan is of the user's own current car: never while at the workshop;
// otherwise without a job and with a current vehicle.
bool ownCar(const ShopFacade& app, const std::optional<PlaceJob>& job) {
    if (app.shopMode() && app.place()) return false;
    return !job && app.currentVehicle().has_value();
}

// The make handed to the module search.
std::optional<QString> makeFor(ShopFacade& app, const std::optional<PlaceJob>& job,
                               const std::optional<QString>& given) {
    // A make passed in by the caller wins over everything else, even for a foreign car. Without
    // one, the make is looked up from the current variant through its model, and only when the
    // scan is of the own car: the current vehicle says nothing about a car in the workshop. Any
    // gap in that chain gives no make.
    if (given) return given;
    if (!ownCar(app, job)) return std::nullopt;
    const Variant* variant = app.currentVariant();
    if (!variant) return std::nullopt;
    const CarModel* model = app.catalog().bundle().model(variant->modelId);
    if (!model) return std::nullopt;
    return model->makeId;
}

QString statusWord(const AppLocalizations& l, obd::ObdCodeStatus status) {
    switch (status) {
    case obd::ObdCodeStatus::stored: return l.obdStatusStored();
    case obd::ObdCodeStatus::pending: return l.obdStatusPending();
    case obd::ObdCodeStatus::permanent: return l.obdStatusPermanent();
    }
    // A status outside the enumerators is worded as stored.
    return l.obdStatusStored();
}

// Takes its minimum height, since it is placed inside cards and a scroll view that size themselves
// by their content. The children are stretched to the full width.
tk::WidgetPtr scanColumn(std::vector<tk::WidgetPtr> children, double spacing = 6) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = spacing,
                       .children = std::move(children)});
}

// ------------------------------------------------------------ clear dialog

class ClearDialog : public tk::StatefulWidget {
public:
    explicit ClearDialog(ClearPermit permit) : tk::StatefulWidget(QStringLiteral("pro-clear-dialog")), permit(std::move(permit)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ClearPermit permit;
};

// Answers true or false through the navigator, and clear acts on true alone. The tick lives in
// this state, so each newly opened dialog starts without agreement.
class ClearDialogState : public tk::State<ClearDialog> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const ClearPermit& permit = widget().permit;
        // The button callbacks run long after build has returned, so they hold this handle and
        // test it at the press instead of keeping the context itself.
        const auto ref = ctx.ref();
        // The tick can be changed in two ways, by the box and by a tap on the whole row. The box
        // is not focusable, so the row is the one stop for keyboard focus.
        auto agree = tk::ListTile({.leading = tk::Checkbox({.value = agreed_,
                                                             .onChanged = [this](std::optional<bool> v) {
                                                                 // The box may report no value; that counts as not
                                                                 // agreed.
                                                                 setState([&] { agreed_ = v.value_or(false); });
                                                             },
                                                             .focusable = false}),
                                   .title = tk::Text(l.oxClearAgree()),
                                   .onTap = [this] { setState([&] { agreed_ = !agreed_; }); },
                                   .key = "pro-clear-agree"});
        return tk::AlertDialog(
            {.title = tk::Text(l.oxClearTitle()),
             .content = tk::SingleChildScrollView(
                 {.child = scanColumn({tk::Text(l.oxClearLose()), tk::Text(l.oxClearKeep()),
                                   tk::Text(l.oxClearSaved(ltrIsolate(permit.no()), autoIsolate(permit.place())),
                                            {.style = theme.textTheme.bodySmall}),
                                   agree},
                                  10)}),
             .actions = {tk::TextButton({.onPressed = [ref] {
                                             if (ref) tk::Navigator::pop(*ref, false);
                                         },
                                         .child = tk::Text(l.cancel()),
                                         .key = "pro-clear-no"}),
                         tk::FilledButton({.onPressed = agreed_ ? tk::VoidCallback([ref] {
                                               // Exists only once agreed_ is true; before that the
                                               // button gets an empty callback, so the dialog
                                               // cannot answer true without the tick.
                                               if (ref) tk::Navigator::pop(*ref, true);
                                           })
                                                                : tk::VoidCallback(),
                                           .child = tk::Text(l.oxClearDo()),
                                           .key = "pro-clear-yes"})}});
    }

private:
    bool agreed_ = false;
};

std::unique_ptr<tk::StateBase> ClearDialog::createState() const { return std::make_unique<pro_scan_impl::ClearDialogState>(); }

// ------------------------------------------------------------ clear outcome

class ClearOutcomeCard : public tk::StatelessWidget {
public:
    // The key is read from the parameter, not from the member. The base class is initialised
    // before the members, so result.outcome is still intact here and is moved away only
    // afterwards.
    explicit ClearOutcomeCard(ClearResult result)
        : tk::StatelessWidget(QStringLiteral("pro-cleared-") + result.outcome), result(std::move(result)) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        QString headline;
        // Three outcomes have their own headline, and anything else reads as no answer. A refusal
        // shows its code as two hex digits, or a question mark when the result carries none.
        if (result.outcome == u"cleared") headline = l.oxClearDone();
        else if (result.outcome == u"engine_running") headline = l.oxClearEngineOn();
        else if (result.outcome == u"refused")
            headline = l.oxClearRefused(ltrIsolate(result.nrc ? obd::hex2(*result.nrc) : QStringLiteral("?")));
        else headline = l.oxClearNoAnswer();
        std::vector<tk::WidgetPtr> rows{tk::Text(headline, {.style = theme.textTheme.titleMedium, .key = "pro-cleared-headline"})};
        // No list and an empty list differ: without a list nothing is said about the codes
        // afterwards, while an empty one states that none are left.
        if (result.codes) {
            const auto& codes = *result.codes;
            rows.push_back(tk::Text(codes.empty() ? l.oxClearAfterNone() : l.oxClearAfterSome(fmtNumber(ctx, qint64(codes.size()))),
                                    {.key = "pro-cleared-after"}));
            bool permanent = false;
            for (const obd::ObdCode& c : codes) {
                // Remembers whether at least one code is permanent, so that the help text below
                // the rows appears once, however many such codes there are.
                permanent = permanent || c.status == obd::ObdCodeStatus::permanent;
                rows.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                                        .spacing = 12,
                                        .children = {CodeLabel(c.code, {.style = theme.textTheme.titleMedium}),
                                                     tk::Expanded({.child = tk::Text(statusWord(l, c.status))})},
                                        .key = QStringLiteral("pro-cleared-code-") + c.code}));
            }
            if (permanent) rows.push_back(tk::Text(l.oxPermanentHelp(), {.style = theme.textTheme.bodySmall}));
        }
        return SectionCard({.child = scanColumn(std::move(rows))});
    }
    ClearResult result;
};

// ------------------------------------------------------------ the screen

class ProScanState : public tk::State<ProScanScreen> {
public:
    // Builds the list from top to bottom out of the present state; nothing is read from the car
    // here. A previous scan stays in view during a new run, since startRun does not reset scan_.
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        ShopFacade& app = AppScope::of<ShopFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& args = widget().args;
        // Worked out afresh at each build. The result view gets the opposite as otherCar, and
        // report passes the same distinction on when it looks up code titles.
        const bool own = ownCar(app, args.job);
        const std::set<ProPart> parts = partsOf(args.kind);

        std::vector<tk::WidgetPtr> list;
        // The job the check belongs to.
        if (args.job) list.push_back(jobCard(ctx));
        // What this kind reads, and that it is new.
        list.push_back(tk::Text(proKindSubtitle(l, args.kind), {.key = "pro-subtitle"}));
        list.push_back(ProUntriedNote());
        // The wider search for modules.
        if (parts.contains(ProPart::modules))
            list.push_back(tk::SwitchListTile({.value = search_,
                                               .onChanged = running_ ? std::function<void(bool)>()
                                                                     : [this](bool on) { setState([&] { search_ = on; }); },
                                               .title = tk::Text(l.oxSearchToggle()),
                                               .key = "pro-search"}));
        // The start button.
        const bool idle = !running_ && !clearing_;
        // One button serves three states: while reading it shows a spinner and has no action,
        // after a scan it offers another one, and before the first it offers to start. It is also
        // without action while codes are being cleared.
        list.push_back(tk::Align(
            {.alignment = tk::Alignment::centerStart(),
             .child = tk::FilledButton({.onPressed = idle ? tk::VoidCallback([this] { startRun(); }) : tk::VoidCallback(),
                                        .icon = running_ ? tk::WidgetPtr(tk::CircularProgressIndicator({.strokeWidth = 2, .size = 16}))
                                                         : tk::WidgetPtr(tk::Icon(merIcon(glyph::play_arrow), {.size = 18})),
                                        .child = tk::Text(running_ ? l.obdReading() : scan_ ? l.oxAgain() : l.oxStart()),
                                        .key = "pro-start"})}));
        // Progress.
        if (running_) list.push_back(tk::Text(stepText(l), {.style = theme.textTheme.bodySmall, .key = "pro-step"}));
        // The last failure and the last clearing.
        if (error_) list.push_back(SectionCard({.child = tk::Text(obdFailureText(l, *error_)), .key = "pro-error"}));
        if (clearResult_) list.push_back(ClearOutcomeCard(*clearResult_));
        // The result.
        if (scan_) {
            list.push_back(FullScanView({.scan = *scan_, .otherCar = !own}));
            list.push_back(tk::Wrap({.spacing = 8,
                                     .runSpacing = 8,
                                     .children = {tk::OutlinedButton({.onPressed = [this] { share(false); },
                                                                      .icon = tk::Icon(merIcon(glyph::share), {.size = 18}),
                                                                      .child = tk::Text(l.scanShare()),
                                                                      .key = "pro-share"}),
                                                  tk::OutlinedButton({.onPressed = [this] { share(true); },
                                                                      .icon = tk::Icon(merIcon(glyph::share), {.size = 18}),
                                                                      .child = tk::Text(l.oxRawShare()),
                                                                      .key = "pro-share-raw"})}}));
            // Two conditions must hold: the place and job grant a permit, and the scan on screen
            // has the codes part. startClear tests the same pair again before it acts.
            if (permitFor(app, args.job) && scan_->has(ProPart::codes)) {
                const auto error = theme.colorScheme.error;
                list.push_back(tk::Align(
                    {.alignment = tk::Alignment::centerStart(),
                     .child = tk::FilledButton(
                         {.onPressed = idle ? tk::VoidCallback([this] { startClear(); }) : tk::VoidCallback(),
                          .icon = clearing_ ? tk::WidgetPtr(tk::CircularProgressIndicator({.color = theme.colorScheme.onError,
                                                                                            .strokeWidth = 2,
                                                                                            .size = 16}))
                                            : tk::WidgetPtr(tk::Icon(merIcon(glyph::delete_), {.size = 18})),
                          .child = tk::Text(l.oxClearButton()),
                          .style = {.backgroundColor = error, .foregroundColor = theme.colorScheme.onError,
                                    .iconColor = theme.colorScheme.onError},
                          .key = "pro-clear"})}));
                list.push_back(tk::Text(l.oxClearScope(), {.style = theme.textTheme.bodySmall, .key = "pro-clear-scope"}));
            }
        }

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(proKindTitle(l, args.kind))}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12), .children = std::move(list)})});
    }

private:
    // Dereferences the job without a test, so it may be called only when args.job is set; build
    // checks that first.
    tk::WidgetPtr jobCard(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const PlaceJob& job = *widget().args.job;
        std::vector<tk::WidgetPtr> rows{tk::Text(l.oxJobFor(ltrIsolate(job.no)), {.style = theme.textTheme.titleMedium})};
        if (job.car) rows.push_back(tk::Text(autoIsolate(*job.car)));
        if (jobKept_) rows.push_back(tk::Text(l.oxJobKept(), {.key = "pro-job-kept"}));
        if (cardSent_ && *cardSent_) rows.push_back(tk::Text(l.oxCardSent(), {.key = "pro-card-sent"}));
        // The failure row comes with a button to send the same scan again. It has no action while
        // a send is under way or when there is no scan.
        if (cardSent_ && !*cardSent_) {
            rows.push_back(tk::Text(l.oxCardFailed(), {.key = "pro-card-failed"}));
            rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::TextButton({.onPressed = !sending_ && scan_ ? tk::VoidCallback([this] {
                                                                   // Tests scan_ once more because the press comes
                                                                   // later than the build that created the callback.
                                                                   // The scan is passed by value, so the send works on
                                                                   // its own copy.
                                                                   if (scan_) tk::StateBase::run(toCard(this, token(), *scan_));
                                                               })
                                                                                                : tk::VoidCallback(),
                                                               .child = tk::Text(l.oxCardSend()),
                                                               .key = "pro-card-send"})}));
        }
        return SectionCard({.child = scanColumn(std::move(rows)), .key = "pro-job"});
    }

    // A note from onStep takes precedence over the general wording of the step. Before the first
    // step is known the text is that of the adapter, which is also where startRun begins.
    QString stepText(const AppLocalizations& l) const {
        if (stepNote_) return *stepNote_;
        switch (step_.value_or(ProStep::adapter)) {
        case ProStep::adapter: return l.obdStepAdapter();
        case ProStep::vehicle: return l.obdStepVehicle();
        case ProStep::codes: return l.obdStepStored();
        case ProStep::freeze: return l.obdStepFreeze();
        case ProStep::readiness: return l.oxStepReadiness();
        case ProStep::tests: return l.oxStepTests();
        case ProStep::info: return l.oxStepInfo();
        case ProStep::modules: return l.oxStepModules();
        }
        return l.obdStepAdapter();
    }

    // Called by the scan through the guarded callback in run. The module name "search" stands for
    // the wider search and shows done as it comes. For a real module done is raised by one, to
    // name the one being asked: done 2 of 5 reads as 3 of 5.
    void onStep(ProStep step, const std::optional<QString>& module, int done, int of) {
        const auto& l = L10nX::l(context());
        std::optional<QString> note;
        if (module && *module == u"search") note = l.oxStepSearch(fmtNumber(context(), qint64(done)), fmtNumber(context(), qint64(of)));
        else if (module)
            note = l.merAsking(proModuleName(l, *module), fmtNumber(context(), qint64(done) + 1), fmtNumber(context(), qint64(of)));
        // The note is set even when it is empty, so that the text of the last module does not
        // linger into a step without one.
        setState([&] {
            step_ = step;
            stepNote_ = note;
        });
    }

    // The heading of the report.
    QString title(tk::BuildContext& ctx) const {
        // For a job the car and the number are joined, and an empty one is left out: car "Blue
        // van" and number "17" give "Blue van · 17", the number alone gives "17". The current
        // vehicle is not consulted then, since a job is about another car.
        const auto& args = widget().args;
        if (args.job) {
            QStringList parts;
            if (args.job->car && !args.job->car->isEmpty()) parts << *args.job->car;
            if (!args.job->no.isEmpty()) parts << ltrIsolate(args.job->no);
            return parts.join(QStringLiteral(" · "));
        }
        ShopFacade& app = AppScope::of<ShopFacade>(ctx);
        const auto car = app.currentVehicle();
        if (ownCar(app, args.job) && car) return vehicleTitle(ctx, app.catalog().bundle(), *car);
        // Without a job, this heads the report when the scan does not count as one of the own car,
        // for example at a workshop.
        return QStringLiteral("Mervane");
    }

    // Dereferences scan_, so the caller must make sure that a scan exists; share does.
    QString report(tk::BuildContext& ctx, bool raw) const {
        ShopFacade* app = &AppScope::of<ShopFacade>(ctx);
        const bool otherCar = !ownCar(*app, widget().args.job);
        return fullScanText(L10nX::l(ctx), L10nX::lang(ctx), *scan_, raw, title(ctx),
                            [app, otherCar](const QString& code) { return proCodeTitle(*app, code, otherCar); });
    }

    // Does nothing without a scan or when the platform offers no share service. The text is built
    // here, while the context is valid, so the coroutine needs nothing from the screen.
    void share(bool raw) {
        if (!mounted() || !scan_) return;
        auto service = tk::PlatformScope::of(context()).share;
        if (!service) return;
        tk::StateBase::run(shareText(service, report(context(), raw)));
    }

    // Static, with both parameters by value: the coroutine frame holds the service and the text
    // until sharing ends, even if the screen closes first.
    static rt::Task<void> shareText(std::shared_ptr<tk::ShareService> service, QString text) {
        co_await service->shareText(std::move(text));
    }

    // ---- the run ----

    struct RunInput {
        // The inputs of one run, collected in startRun while the context is valid, because the run
        // may continue after the screen has gone. The three facades are borrowed and must outlive
        // the run; the rest are copies, so a later change of the widget or the switch does not
        // affect a run in progress.
        ShopFacade* app;
        DiagnosisFacade* diagnosis;
        ObdFacade* obd;
        LinkFactory links;
        ProKind kind;
        std::optional<PlaceJob> job;
        std::optional<QString> make;
        bool search;
    };

    void startRun() {
        // A second press before the rebuild would still reach the old callback, so the flags are
        // tested here as well as in build.
        if (running_ || clearing_ || !mounted()) return;
        const auto& args = widget().args;
        RunInput in{&AppScope::read<ShopFacade>(context()), &AppScope::read<DiagnosisFacade>(context()),
                    &AppScope::read<ObdFacade>(context()), args.links, args.kind, args.job, args.make, search_};
        // Clears the last error and clearing outcome, but keeps the last scan and the job card's
        // notes until a new scan replaces them. After a failed run the earlier result is therefore
        // still there.
        setState([&] {
            running_ = true;
            step_ = ProStep::adapter;
            stepNote_.reset();
            error_.reset();
            clearResult_.reset();
        });
        tk::StateBase::run(run(this, token(), std::move(in)));
    }

    // Stores what it read even when the screen has gone meanwhile; only the
    // send to the job card needs the screen.
    static rt::Task<void> run(ProScanState* self, rt::LiveToken alive, RunInput in) {
        // The token must be tested first: once the screen has gone, self may point to a destroyed
        // state and must not be touched. Every co_await can outlast the screen, so the answer has
        // to be asked for anew after each one.
        const auto shown = [&] { return alive && self->mounted(); };
        std::unique_ptr<obd::StreamObdLink> link = in.links ? in.links() : nullptr;
        // Holds an unexpected exception until the link is closed and running_ is reset. C++ does
        // not allow co_await inside a catch block, so the closing has to happen after the
        // handlers.
        std::exception_ptr other;
        if (!link) {
            // Not thrown at once, so that this case also passes through the common end, which
            // resets running_.
            other = std::make_exception_ptr(std::logic_error("the pro scan has no adapter link"));
        } else {
            try {
                auto open = link->open();
                co_await std::move(open);
                const std::optional<QString> make = makeFor(*in.app, in.job, in.make);
                // Progress may arrive after the screen has closed; it is then dropped and the scan
                // goes on.
                obd::ProStepFn onStep = [self, alive](ProStep step, const std::optional<QString>& module, int done, int of) {
                    if (alive && self->mounted()) self->onStep(step, module, done, of);
                };
                auto scanning = obd::runFullScan(*link, in.app->clock().now(), make, std::move(onStep), partsOf(in.kind),
                                                 in.search, in.app->clock());
                FullScan scan = co_await std::move(scanning);

                // Kept with the own car, and with the job.
                const auto car = in.app->currentVehicle();
                // ownCar is false whenever there is a job, so a scan is kept either for the car or
                // for the job, never for both.
                if (ownCar(*in.app, in.job) && car) {
                    // The ordinary diagnosis history takes just the basic part, and only if this
                    // scan has one; the scan book below receives the whole scan.
                    if (scan.basicScan) {
                        co_await in.diagnosis->recordScan(*scan.basicScan, car->id);
                    }
                    obd::ProScanBook book = in.obd->proScans();
                    co_await book.addForCar(car->id, scan);
                }
                if (in.job) {
                    obd::ProScanBook book = in.obd->proScans();
                    co_await book.keepForJob(in.job->id, scan);
                }
                // Comes after the saves, so a save that throws leaves the previous result on
                // screen. Resetting cardSent_ removes the send note of the earlier scan before
                // this one is sent.
                if (shown()) {
                    self->setState([&] {
                        self->scan_ = scan;
                        self->jobKept_ = in.job.has_value();
                        self->cardSent_.reset();
                    });
                }
                if (in.job && shown()) {
                    // Awaited as part of the run, so running_ stays true while the card is being
                    // sent, and neither a new scan nor a clearing can start until that has ended.
                    co_await toCard(self, alive, scan);
                }
            } catch (const obd::ObdException& e) {
                // Adapter and car failures are an expected outcome and become a text on the
                // screen. Any other exception is kept and rethrown at the end.
                if (shown()) self->setState([&] { self->error_ = e; });
            } catch (...) {
                other = std::current_exception();
            }
        }
        // Reached after success and after a caught failure alike, including a failed open.
        if (link) {
            auto close = link->close();
            co_await std::move(close);
        }
        if (shown()) self->setState([&] { self->running_ = false; });
        // Last on purpose: thrown earlier, it would skip the closing of the link or leave the
        // start button without action.
        if (other) std::rethrow_exception(other);
    }

    // Sends the scan to the job card; only while the screen is shown.
    static rt::Task<void> toCard(ProScanState* self, rt::LiveToken alive, FullScan scan) {
        co_await rt::ownedBy(alive);
        if (!alive || !self->mounted()) co_return;
        const auto& job = self->widget().args.job;
        if (!job) co_return;
        // Copied before the wait, since job refers into the widget, which may be replaced while
        // the send is under way.
        const qint64 jobId = job->id;
        ShopFacade* app = &AppScope::read<ShopFacade>(self->context());
        const auto body = fullScanJobBody(L10nX::l(self->context()), L10nX::lang(self->context()), scan, jobId);
        // Without a body there is nothing to send; leaving before sending_ is set means that no
        // failure is reported.
        if (!body) co_return;
        self->setState([&] { self->sending_ = true; });
        bool sent = false;
        std::exception_ptr fault;
        try {
            JobScansApi api = app->jobScans();
            co_await api.addAdapterScan(jobId, *body);
            sent = true;
        } catch (const std::logic_error&) {
            // A logic_error is treated as a programming error and passed on, not shown as a failed
            // send. This handler must stand before the catch-all, which would otherwise take it.
            fault = std::current_exception();
        } catch (...) {
            sent = false;
        }
        // sending_ is reset in every case, so the retry button works again. cardSent_ changes only
        // when the send really succeeded or failed; after a logic_error it keeps its earlier
        // value.
        self->setState([&] {
            self->sending_ = false;
            if (!fault) self->cardSent_ = sent;
        });
        if (fault) std::rethrow_exception(fault);
    }

    // ---- clearing ----

    void startClear() {
        // Repeats the conditions under which build offers the button, because the state may have
        // changed since that build.
        if (running_ || clearing_ || !mounted() || !scan_ || !scan_->has(ProPart::codes)) return;
        ShopFacade* app = &AppScope::read<ShopFacade>(context());
        const auto permit = permitFor(*app, widget().args.job);
        if (!permit) return;
        // The permit and the scan are handed over as copies, so the clearing works with what was
        // valid at the press, whatever happens to scan_ later.
        tk::StateBase::run(clear(this, token(), &AppScope::read<ObdFacade>(context()), widget().args.links, *permit, *scan_));
    }

    // Asks first, then opens a link of its own, clears, and closes the link at the end in the same
    // order as run.
    static rt::Task<void> clear(ProScanState* self, rt::LiveToken alive, ObdFacade* app, LinkFactory links,
                                ClearPermit permit, FullScan scan) {
        const auto shown = [&] { return alive && self->mounted(); };
        auto asking = tk::showDialog<bool>(self->context(), [permit](tk::BuildContext&) { return tk::WidgetPtr(ClearDialog(permit)); });
        const std::optional<bool> agreed = co_await std::move(asking);
        // A dialog closed without an answer gives no value and counts as a no. Up to this point no
        // field has changed and no link has been opened, so leaving here has nothing to undo.
        if (!agreed.value_or(false) || !shown()) co_return;
        self->setState([&] {
            self->clearing_ = true;
            self->error_.reset();
        });
        std::unique_ptr<obd::StreamObdLink> link = links ? links() : nullptr;
        std::exception_ptr other;
        if (!link) {
            other = std::make_exception_ptr(std::logic_error("the clearing has no adapter link"));
        } else {
            try {
                auto open = link->open();
                co_await std::move(open);
                obd::ProScanBook book = app->proScans();
                ClearResult result = co_await obd::clearCodesForJob(*link, std::move(scan), book, permit, app->clock());
                if (shown()) {
                    self->setState([&] {
                        // The scan must be copied out before the next statement moves result away.
                        // When the result carries no scan, the one on screen stays.
                        if (result.scan) self->scan_ = *result.scan;
                        self->clearResult_ = std::move(result);
                    });
                }
            } catch (const obd::ObdException& e) {
                if (shown()) self->setState([&] { self->error_ = e; });
            } catch (...) {
                other = std::current_exception();
            }
        }
        if (link) {
            auto close = link->close();
            co_await std::move(close);
        }
        if (shown()) self->setState([&] { self->clearing_ = false; });
        // As in run, rethrown only after the link is closed and the clear button is usable again.
        if (other) std::rethrow_exception(other);
    }

    // While this or clearing_ is true, the start and clear buttons have no action.
    bool running_ = false;
    bool clearing_ = false;
    // Copied into RunInput at the start of a run; the switch is locked while running, so it keeps
    // showing what the run uses.
    bool search_ = false;
    bool jobKept_ = false;
    bool sending_ = false;
    // Three states: empty while no send has ended for this scan, true after a successful send,
    // false after a failed one, which brings up the retry button.
    std::optional<bool> cardSent_;
    std::optional<ProStep> step_;
    std::optional<QString> stepNote_;
    // The last good result, from a run or from a clearing that returned a new scan. Sharing,
    // clearing and resending all work from it.
    std::optional<FullScan> scan_;
    // Shared by run and clear; each resets it as it begins, so at most the latest failure is
    // shown.
    std::optional<obd::ObdException> error_;
    std::optional<ClearResult> clearResult_;
};

}  // namespace pro_scan_impl

std::unique_ptr<tk::StateBase> ProScanScreen::createState() const { return std::make_unique<pro_scan_impl::ProScanState>(); }

}  // namespace mer
