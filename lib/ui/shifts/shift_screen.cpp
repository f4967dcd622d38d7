#include "lib/ui/shifts/shift_screen.h"

#include "lib/controller/facades/drive_facade.h"
#include "lib/core/drive/drive_monitor.h"
#include "lib/core/drive/monitor_config.h"
#include "lib/core/shifts/work_desk.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/shifts/shift_parts.h"
#include "lib/ui/shifts/shift_views.h"

#include <cmath>

namespace mer {
namespace shift_screen_detail {

using Rows = std::vector<tk::WidgetPtr>;
using Controller = std::shared_ptr<tk::TextEditingController>;

constexpr int kAppMax = 30;

MonitorConfig monitorConfig(DriveFacade& app) {
    return app.monitor().config();
}

QString numberText(const std::optional<Num>& n) { return n ? amountText(*n) : QString(); }

class ShiftScreenState : public tk::State<ShiftScreen> {
public:
    void initState() override {
        addPostFrameCallback([this] {
            WorkDesk* desk = workDeskOf(context());
            if (!desk) return;
            const auto& l = L10nX::l(context());
            run(desk->recover(l.shRunning(), l.shRunningText()));
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        DriveFacade& app = AppScope::of<DriveFacade>(ctx);
        const std::optional<Vehicle> car = app.currentVehicle();
        auto page = [&](tk::WidgetPtr body) {
            return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.shTitle())}), .body = std::move(body)});
        };
        WorkDesk* desk = workDeskOf(ctx);
        if (!car || !desk) return page(tk::SizedBox::shrink());

        const std::optional<Shift> running = desk->running(car->id);
        std::optional<std::pair<Shift, QString>> elsewhere;
        if (!running) {
            elsewhere = desk->anywhere();
            if (elsewhere && elsewhere->second == car->id) elsewhere.reset();
        }

        Rows top;
        top.push_back(tk::SegmentedButton<int>({.segments = {{.value = 0, .label = l.shNow()}, {.value = 1, .label = l.shReport()}, {.value = 2, .label = l.shHistory()}},
                                                .selected = {tab_},
                                                .onSelectionChanged = [this](const std::set<int>& s) {
                                                    if (!s.empty()) setState([&] { tab_ = *s.begin(); });
                                                },
                                                .showSelectedIcon = false,
                                                .keyPrefix = QStringLiteral("shift-tab"),
                                                .key = "shift-tabs"}));
        if (elsewhere) {
            QString title = elsewhere->second;
            for (const Vehicle& v : app.vehicles())
                if (v.id == elsewhere->second) title = vehicleTitleIn(L10nX::lang(ctx), l, app.catalog().bundle(), v);
            const tk::ContextRef ref = ctx.ref();
            top.push_back(SectionCard({.child = tk::Row({.spacing = 12,
                                                         .children = {LeadingTile({.icon = merIcon(shiftModeIcon(elsewhere->first.mode))}),
                                                                      tk::Expanded({.child = tk::Text(l.shAnother(title))})}}),
                                       .onTap = [ref, id = elsewhere->second] {
                                           if (ref) runWhileMounted(ref, [&] { return AppScope::read<DriveFacade>(*ref).selectVehicle(id); });
                                       },
                                       .key = "shift-another"}));
        }
        tk::WidgetPtr shown;
        if (tab_ == 1) shown = std::make_shared<ShiftReport>(car->id);
        else if (tab_ == 2) shown = std::make_shared<ShiftHistory>(car->id);
        else if (running) shown = std::make_shared<RunningShift>(car->id, *running);
        else shown = std::make_shared<ShiftStartForm>(car->id);

        // The page takes the whole width up to 760, whatever its tab holds.
        return page(tk::MaxWidthBox({.maxWidth = 760,
                                     .child = tk::SizedBox({.width = 760,
                                                            .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                          .children = {tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 4},
                                                                                    .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                         .mainAxisSize = tk::MainAxisSize::min,
                                                                                                         .spacing = 8,
                                                                                                         .children = std::move(top)})}),
                                                                       tk::Expanded(shown)}})})}));
    }

private:
    int tab_ = 0;
};

class StartFormState : public tk::State<ShiftStartForm> {
public:
    void initState() override {
        DriveFacade& app = AppScope::read<DriveFacade>(context());
        if (WorkDesk* desk = workDeskOf(context())) {
            mode_ = desk->mode();
            track_ = desk->track();
            app_->setText(desk->app().value_or(QString()));
            target_->setText(numberText(desk->target()));
            rent_->setText(numberText(desk->rent()));
        }
        const MonitorConfig config = monitorConfig(app);
        watch_ = config.withShift && config.hasAdapter();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        DriveFacade& app = AppScope::of<DriveFacade>(ctx);
        WorkDesk* desk = workDeskOf(ctx);
        const QString vehicleId = widget().vehicleId;
        const tk::TextStyle small = theme.textTheme.bodySmall;
        Rows col;
        col.push_back(tk::Center(Orb({.icon = merIcon(shiftModeIcon(mode_)), .label = l.shGo(), .onTap = [this] { go(); }, .size = 148, .key = "shift-go"})));
        col.push_back(tk::Text(l.shGo(), {.style = theme.textTheme.titleLarge.merge({.fontWeight = 700}), .textAlign = tk::TextAlign::center}));
        col.push_back(tk::SegmentedButton<QString>({.segments = {{.value = QStringLiteral("taxi"), .label = l.shTaxi(), .icon = tk::Icon(merIcon(glyph::local_taxi), {.size = 18})},
                                                                 {.value = QStringLiteral("delivery"), .label = l.shDelivery(), .icon = tk::Icon(merIcon(glyph::delivery_dining), {.size = 18})},
                                                                 {.value = QStringLiteral("other"), .label = l.shOther()}},
                                                    .selected = {mode_},
                                                    .onSelectionChanged = [this](const std::set<QString>& s) {
                                                        if (!s.empty()) setState([&] { mode_ = *s.begin(); });
                                                    },
                                                    .showSelectedIcon = false,
                                                    .keyPrefix = QStringLiteral("shift-mode"),
                                                    .key = "shift-mode"}));
        col.push_back(tk::TextField({.controller = app_,
                                     .decoration = {.labelText = l.shAppField()},
                                     .inputFormatters = {tk::formatters::lengthLimit(kAppMax)},
                                     .key = "shift-app"}));
        const QStringList apps = desk ? usualApps(desk->shifts(vehicleId)) : QStringList{};
        if (!apps.isEmpty()) {
            Rows chips;
            for (const QString& name : apps)
                chips.push_back(tk::ChoiceChip({.label = name,
                                                .onSelected = [this, name](bool) { setState([&] { app_->setText(name); }); },
                                                .showCheckmark = false,
                                                .key = "shift-app-" + name}));
            col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
        }
        col.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                               .spacing = 12,
                               .children = {tk::Expanded({.child = NumberField({.controller = target_, .label = l.shTarget(), .money = true, .key = "shift-target"})}),
                                            tk::Expanded({.child = NumberField({.controller = rent_, .label = l.shRent(), .money = true, .key = "shift-rent"})})}}));
        col.push_back(tk::Text(l.shRent() + l.labelColon() + l.shRentHint(), {.style = small}));
        col.push_back(NumberField({.controller = km_, .label = l.shKmStart(), .key = "shift-km"}));
        col.push_back(tk::SwitchListTile({.value = track_,
                                          .onChanged = [this](bool v) { setState([&] { track_ = v; }); },
                                          .title = tk::Text(l.shTrack()),
                                          .subtitle = tk::Text(l.shTrackHint(), {.style = small}),
                                          .key = "shift-track"}));
        if (monitorConfig(app).hasAdapter())
            col.push_back(tk::SwitchListTile({.value = watch_,
                                              .onChanged = [this](bool v) { setState([&] { watch_ = v; }); },
                                              .title = tk::Text(l.shStartAlso()),
                                              .key = "shift-watch"}));
        col.push_back(tk::Text(l.shIntro(), {.style = theme.textTheme.bodyMedium}));
        const std::optional<Vehicle> car = app.currentVehicle();
        if (car && car->usageCountry == u"IQ") col.push_back(tk::Text(l.workTaxiNote(), {.style = small, .key = "work-taxi-note"}));
        return tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 24},
                                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 12, .children = std::move(col)})});
    }

private:
    void go() {
        if (busy_) return;
        WorkDesk* desk = workDeskOf(context());
        if (!desk) return;
        busy_ = true;
        const auto& l = L10nX::l(context());
        ShiftStart start{.app = app_->text().trimmed(),
                         .mode = mode_,
                         .startKm = intOf(*km_),
                         .title = l.shRunning(),
                         .text = l.shRunningText(),
                         .track = track_};
        start.rent = typedAmount(rent_->text());
        start.target = typedAmount(target_->text());
        run(starting(desk, std::move(start)));
    }

    rt::Task<void> starting(WorkDesk* desk, ShiftStart start) {
        const QString vehicleId = widget().vehicleId;
        DriveFacade* drive = &AppScope::read<DriveFacade>(context());
        const QString noTrack = L10nX::l(context()).shNoTrack();
        tk::ScaffoldMessengerState* messenger = tk::ScaffoldMessenger::maybeOf(context());
        rt::LiveToken messengerAlive = messenger ? messenger->token() : rt::LiveToken();
        // The form gives way to the running shift once the shift is saved:
        // the monitor is started from the app's frame.
        const tk::ContextRef appRef = messenger ? messenger->context().ref() : context().ref();
        const bool watch = watch_;
        bool measured = true;
        try {
            measured = co_await desk->start(vehicleId, std::move(start));
        } catch (...) {
            setState([&] { busy_ = false; });
            throw;
        }
        if (watch) runWhileMounted(appRef, [&] { return watchCar(drive, vehicleId); });
        if (!measured && messenger && messengerAlive) {
            messenger->hideCurrentSnackBar();
            messenger->showSnackBar(tk::SnackBar({.content = tk::Text(noTrack)}));
        }
        setState([&] { busy_ = false; });
    }

    static rt::Task<void> watchCar(DriveFacade* drive, QString vehicleId) {
        co_await drive->startMonitor(std::move(vehicleId));
    }

    QString mode_ = QStringLiteral("taxi");
    bool track_ = true;
    bool watch_ = false;
    bool busy_ = false;
    Controller app_ = std::make_shared<tk::TextEditingController>();
    Controller target_ = std::make_shared<tk::TextEditingController>();
    Controller rent_ = std::make_shared<tk::TextEditingController>();
    Controller km_ = std::make_shared<tk::TextEditingController>();
};

}  // namespace shift_screen_detail

std::unique_ptr<tk::StateBase> ShiftScreen::createState() const { return std::make_unique<shift_screen_detail::ShiftScreenState>(); }
std::unique_ptr<tk::StateBase> ShiftStartForm::createState() const { return std::make_unique<shift_screen_detail::StartFormState>(); }

}  // namespace mer
