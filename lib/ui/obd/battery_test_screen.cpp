#include "lib/ui/obd/battery_test_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/protocol/elm327.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/nearest_for_service.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/obd/obd_failure_text.h"
#include "runtime/numbers.h"
#include "runtime/task.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace mer {
namespace battery_page {
namespace {

constexpr tk::Color kBadColour{0xFFC2410C};
constexpr tk::Color kGoodColour{0xFF2E9E5B};

enum class Stage { idle, resting, waitStart, charging, done };

QString stageName(Stage s) {
    switch (s) {
    case Stage::resting: return QStringLiteral("resting");
    case Stage::waitStart: return QStringLiteral("waitStart");
    case Stage::charging: return QStringLiteral("charging");
    case Stage::done: return QStringLiteral("done");
    case Stage::idle: break;
    }
    return QStringLiteral("idle");
}

QString voltsText(std::optional<double> v) { return v ? rt::formatFixed(*v, 1) + QStringLiteral(" V") : noValueText(); }

// What a running test shares with the page: the test outlives the page when
// the page is left, only to close its link.
struct TestRun {
    std::shared_ptr<obd::StreamObdLink> link;
    bool stopped = false;
};

class BatteryState : public tk::State<BatteryTestScreen> {
public:
    void dispose() override {
        run_->stopped = true;
        if (run_->link) run(closeObdLink(run_->link));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const std::optional<BatteryVerdict> verdict =
            stage_ == Stage::done && resting_ && charging_ ? std::optional(batteryVerdict(lowest_, *charging_, *resting_)) : std::nullopt;

        std::vector<tk::WidgetPtr> list;
        list.push_back(tk::Text(l.battTestIntro()));
        if (simulated_) list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));

        // The three results.
        const auto restRemark = [&]() -> QString {
            if (verdict->resting == u"good") return l.battRestGood();
            if (verdict->resting == u"fair") return l.battRestFair();
            return l.battRestWeak();
        };
        const auto crankRemark = [&]() -> QString {
            if (!verdict->cranking) return l.battCrankMissed();
            return *verdict->cranking == u"good" ? l.battCrankGood() : l.battCrankWeak();
        };
        const auto chargeRemark = [&]() -> QString {
            if (verdict->charging == u"good") return l.battChargeGood();
            return verdict->charging == u"low" ? l.battChargeLow() : l.battChargeHigh();
        };
        const tk::Color divider = tk::Theme::of(ctx).colorScheme.outlineVariant;
        list.push_back(SectionCard(
            {.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                  .children = {resultRow(ctx, QStringLiteral("resting"), glyph::battery_full, l.battResting(), resting_,
                                                         verdict ? std::optional(restRemark()) : std::nullopt,
                                                         verdict ? std::optional(verdict->resting == u"weak") : std::nullopt),
                                               tk::Divider({.color = divider}),
                                               resultRow(ctx, QStringLiteral("crank"), glyph::battery_charging_full, l.battCrank(), lowest_,
                                                         verdict ? std::optional(crankRemark()) : std::nullopt,
                                                         verdict ? std::optional(verdict->cranking == QStringLiteral("weak")) : std::nullopt),
                                               tk::Divider({.color = divider}),
                                               resultRow(ctx, QStringLiteral("charging"), glyph::bolt, l.battCharging(), charging_,
                                                         verdict ? std::optional(chargeRemark()) : std::nullopt,
                                                         verdict ? std::optional(verdict->charging != u"good") : std::nullopt)}}),
             .padding = tk::EdgeInsets::symmetric(12, 16)}));

        // The running stage.
        if (stage_ == Stage::resting || stage_ == Stage::waitStart || stage_ == Stage::charging) {
            const QString instruction = stage_ == Stage::resting   ? l.battStepResting()
                                        : stage_ == Stage::waitStart ? l.battStepStart()
                                                                     : l.battStepCharging();
            std::vector<tk::WidgetPtr> row{
                tk::SizedBox({.width = 22, .height = 22, .child = tk::CircularProgressIndicator({.strokeWidth = 3, .size = 22})}),
                tk::Expanded({.child = tk::Text(instruction,
                                                {.style = stage_ == Stage::waitStart ? text.titleLarge : text.bodyMedium,
                                                 .key = QStringLiteral("batt-stage-") + stageName(stage_)})})};
            if (current_)
                row.push_back(tk::Text(voltsText(current_), {.style = text.titleMedium.merge({.tabularFigures = true}),
                                                             .textDirection = tk::TextDirection::ltr,
                                                             .key = "batt-current"}));
            list.push_back(SectionCard({.child = tk::Row({.spacing = 12, .children = std::move(row)})}));
        }

        if (error_) list.push_back(SectionCard({.child = tk::Text(obdFailureText(l, *error_)), .key = "batt-error"}));
        if (noStart_) list.push_back(SectionCard({.child = tk::Text(l.battNoStart()), .key = "batt-no-start"}));
        if (verdict && verdict->needsAttention()) {
            list.push_back(NearestForService({.services = {QStringLiteral("battery"), QStringLiteral("electrical")}, .key = "batt-centre"}));
        }
        if (stage_ == Stage::idle || stage_ == Stage::done) {
            const bool again = stage_ == Stage::done || noStart_;
            list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::FilledButton({.onPressed = [this] { start(); },
                                                                 .icon = tk::Icon(merIcon(glyph::play_arrow), {.size = 18}),
                                                                 .child = tk::Text(again ? l.battAgain() : l.battBegin()),
                                                                 .key = "batt-start"})}));
        }
        if (kept_ && stage_ == Stage::done) list.push_back(tk::Text(l.battKept(), {.style = text.bodySmall, .key = "batt-kept"}));
        list.push_back(tk::Text(l.battNote(), {.style = text.bodySmall}));

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.hubBattery())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(list)})}})});
    }

private:
    // One result row: icon, label, remark under it, the value on the far side.
    static tk::WidgetPtr resultRow(tk::BuildContext& ctx, const QString& id, char32_t icon, const QString& label,
                                   std::optional<double> value, std::optional<QString> remark, std::optional<bool> bad) {
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        const tk::Color colour = bad ? (*bad ? kBadColour : kGoodColour) : theme.colorScheme.onSurfaceVariant;
        // The value reads left to right and sits flush with the far side of the row.
        const tk::TextAlign farSide = tk::Directionality::maybeOf(ctx) == tk::TextDirection::rtl ? tk::TextAlign::left : tk::TextAlign::right;
        std::vector<tk::WidgetPtr> words{tk::Text(label, {.style = text.bodyLarge})};
        if (remark)
            words.push_back(tk::Text(*remark, {.style = text.bodySmall, .key = QStringLiteral("batt-") + id + QStringLiteral("-remark")}));
        return tk::Padding(
            {.padding = tk::EdgeInsets::symmetric(0, 6),
             .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                               .spacing = 12,
                               .children = {tk::Icon(merIcon(icon), {.size = 24, .color = colour, .key = QStringLiteral("batt-") + id + QStringLiteral("-icon")}),
                                            tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                               .mainAxisSize = tk::MainAxisSize::min,
                                                                               .spacing = 2,
                                                                               .children = std::move(words)})}),
                                            tk::SizedBox({.width = 72,
                                                          .child = tk::Text(voltsText(value), {.style = text.titleMedium.merge({.tabularFigures = true}),
                                                                                               .textAlign = farSide,
                                                                                               .textDirection = tk::TextDirection::ltr,
                                                                                               .key = QStringLiteral("batt-") + id})})}})});
    }

    // The start button: a new test with a new link.
    void start() {
        if (stage_ != Stage::idle && stage_ != Stage::done) return;
        setState([&] {
            stage_ = Stage::resting;
            error_.reset();
            current_.reset();
            resting_.reset();
            lowest_.reset();
            charging_.reset();
            noStart_ = false;
            kept_ = false;
        });
        run_ = std::make_shared<TestRun>();
        run(test(run_, token(), this, &context().clock(), widget().args.startWindow));
    }

    // `_average`: the mean of `count` readings that answered, none when none did.
    static rt::Task<std::optional<double>> average(obd::Elm327* elm, int count, std::shared_ptr<TestRun> run, rt::LiveToken alive,
                                                   BatteryState* self, rt::Clock* clock) {
        double sum = 0;
        int samples = 0;
        for (int i = 0; i < count && !run->stopped; ++i) {
            auto reading = elm->voltage();
            const std::optional<double> v = co_await std::move(reading);
            if (v) {
                sum += *v;
                ++samples;
            }
            if (alive && v) self->setState([&] { self->current_ = v; });
            auto pause = clock->delay(kBatteryAveragePause);
            co_await std::move(pause);
        }
        if (samples == 0) co_return std::nullopt;
        co_return sum / samples;
    }

    // One whole test: the steps, then the link closed in every case. An
    // adapter failure ends the test on the page; any other escapes.
    static rt::Task<void> test(std::shared_ptr<TestRun> run, rt::LiveToken alive, BatteryState* self, rt::Clock* clock,
                               rt::Micros window) {
        std::optional<obd::ObdException> failure;
        std::exception_ptr other;
        try {
            auto running = steps(run, alive, self, clock, window);
            co_await std::move(running);
        } catch (const obd::ObdException& e) {
            failure = e;
        } catch (...) {
            other = std::current_exception();
        }
        if (failure && alive && !run->stopped)
            self->setState([&] {
                self->error_ = failure;
                self->stage_ = Stage::idle;
            });
        if (run->link) {
            auto closing = run->link->close();
            co_await std::move(closing);
        }
        if (other) std::rethrow_exception(other);
    }

    // The steps of a test. Touches the page only while it is shown and not left.
    static rt::Task<void> steps(std::shared_ptr<TestRun> run, rt::LiveToken alive, BatteryState* self, rt::Clock* clock,
                                rt::Micros window) {
        const auto shown = [&alive, &run] { return alive && !run->stopped; };
        run->link = std::shared_ptr<obd::StreamObdLink>(self->widget().args.links());
        auto opening = run->link->open();
        co_await std::move(opening);
        obd::Elm327 elm(*run->link);
        auto waking = elm.start(false);
        const obd::ObdSession session = co_await std::move(waking);
        if (shown()) self->setState([&] { self->simulated_ = session.simulated; });
        const bool simulated = session.simulated;

        // Resting voltage.
        auto rest = average(&elm, 3, run, alive, self, clock);
        const std::optional<double> resting = co_await std::move(rest);
        if (!shown()) co_return;
        if (!resting) throw obd::ObdException(QStringLiteral("adapter_error"), QStringLiteral("ATRV"));
        self->setState([&] {
            self->resting_ = resting;
            self->stage_ = Stage::waitStart;
        });

        // Waiting for the engine start.
        const rt::Instant deadline = clock->now() + window;
        double lowest = *resting;
        bool started = false;
        while (!run->stopped && clock->now() < deadline) {
            auto reading = elm.voltage();
            const std::optional<double> v = co_await std::move(reading);
            if (!v) {
                auto pause = clock->delay(kBatteryRetryPause);
                co_await std::move(pause);
                continue;
            }
            if (*v < lowest) lowest = *v;
            if (alive) self->setState([&] { self->current_ = v; });
            if (*v >= *resting + 0.8 - kVoltEpsilon || *v >= 13.2 - kVoltEpsilon) {
                started = true;
                break;
            }
            auto pause = clock->delay(kBatteryStartPause);
            co_await std::move(pause);
        }
        if (!shown()) co_return;
        if (!started) {
            self->setState([&] {
                self->noStart_ = true;
                self->stage_ = Stage::idle;
            });
            co_return;
        }

        // Charging, with the dip only when the start pulled the voltage down by more than 0.3 V.
        const std::optional<double> dip = lowest < *resting - 0.3 - kVoltEpsilon ? std::optional(lowest) : std::nullopt;
        self->setState([&] {
            self->stage_ = Stage::charging;
            self->lowest_ = dip;
        });
        auto wait = clock->delay(kBatteryChargeWait);
        co_await std::move(wait);
        auto first = average(&elm, 4, run, alive, self, clock);
        std::optional<double> charging = co_await std::move(first);
        for (int i = 0; i < 5 && charging && *charging < 13.5 && shown(); ++i) {
            auto settle = clock->delay(kBatterySettlePause);
            co_await std::move(settle);
            auto next = average(&elm, 4, run, alive, self, clock);
            const std::optional<double> again = co_await std::move(next);
            if (!again) break;
            const double previous = *charging;
            charging = again;
            if (*again < previous + 0.05 - kVoltEpsilon) break;
        }
        if (!shown()) co_return;

        // Done; kept with the car's history only when it is real data of the owner's own car.
        DiagnosisFacade* app = AppScope::maybeRead<DiagnosisFacade>(self->context());
        ShopFacade* shop = AppScope::maybeRead<ShopFacade>(self->context());
        bool kept = false;
        if (charging && !simulated && app && shop && !shop->atShop()) {
            auto keeping = app->keepBatteryTest(dip, *charging, *resting);
            kept = co_await std::move(keeping);
        }
        if (!shown()) co_return;
        self->setState([&] {
            self->charging_ = charging;
            self->kept_ = kept;
            self->stage_ = Stage::done;
        });
    }

    std::shared_ptr<TestRun> run_ = std::make_shared<TestRun>();
    Stage stage_ = Stage::idle;
    bool simulated_ = false;
    bool kept_ = false;
    std::optional<double> resting_;
    std::optional<double> lowest_;
    std::optional<double> charging_;
    std::optional<double> current_;
    std::optional<obd::ObdException> error_;
    bool noStart_ = false;
};

}  // namespace
}  // namespace battery_page

std::unique_ptr<tk::StateBase> BatteryTestScreen::createState() const { return std::make_unique<battery_page::BatteryState>(); }

}  // namespace mer
