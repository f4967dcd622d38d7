/*
 * Draws the guided battery test page and drives it as a small state machine. The button calls
 * start(), which clears the last results and hands obd::testBattery a set of callbacks; these
 * store what arrives and, at the turning points, move the stage, all inside setState. build()
 * holds no state of its own and draws the page afresh from the fields. The verdict is not stored
 * either: it is worked out from the three voltages once the stage is done. Since the callbacks
 * write straight into the state, the watch in reading_ has to end with the page.
 */
#include "lib/ui/obd/battery_test_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/obd_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/session/basic_reads.h"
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
#include <utility>
#include <vector>

namespace mer {
namespace battery_page {
namespace {

// The two colours tint the icon of a result row; a row that has not been judged yet takes a
// neutral theme colour instead.
constexpr tk::Color kBadColour{0xFFC2410C};
constexpr tk::Color kGoodColour{0xFF2E9E5B};

// A full test runs through these in order, from idle to done. A failure or a start that never came
// leads back to idle, so idle can also mean that a test ended early, with error_ or noStart_
// telling which.
enum class Stage { idle, resting, waitStart, charging, done };

// Gives the stage as it appears in the key of the instruction text, for example
// "batt-stage-waitStart". The switch has no default label, so a compiler that checks switches over
// enums can point out a stage that was added but not named here.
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

// One decimal is for display: 12.6 becomes "12.6 V". The verdict is judged from the stored value,
// not from this text. An empty value gives the general placeholder, so a row keeps its place
// before its voltage is known.
QString voltsText(std::optional<double> v) { return v ? rt::formatFixed(*v, 1) + QStringLiteral(" V") : noValueText(); }

// Holds the results of one test at a time. The voltages are optional because they arrive one after
// another, and the start dip may not be caught at all.
class BatteryState : public tk::State<BatteryTestScreen> {
public:
    // Leaving stops the test: its link is closed at once and nothing is kept.
    void dispose() override { reading_.reset(); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        // There is no verdict until the test is done and both the resting and the charging voltage
        // are present; a missing lowest value does not prevent it. Mind the order of the
        // arguments, lowest, charging, resting: the last two are plain doubles, so swapping them
        // would still compile and judge the wrong voltage.
        const std::optional<BatteryVerdict> verdict =
            stage_ == Stage::done && resting_ && charging_ ? std::optional(batteryVerdict(lowest_, *charging_, *resting_)) : std::nullopt;

        std::vector<tk::WidgetPtr> list;
        list.push_back(tk::Text(l.battTestIntro()));
        if (simulated_) list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));

        // The three results.
        const auto restRemark = [&]() -> QString {
            // The three remark lambdas dereference verdict without a check, so they may be called
            // only where it is set. The rows below ensure this by testing verdict before each
            // call.
            if (verdict->resting == u"good") return l.battRestGood();
            if (verdict->resting == u"fair") return l.battRestFair();
            return l.battRestWeak();
        };
        const auto crankRemark = [&]() -> QString {
            // This test has to come first, because the next line dereferences cranking, which is
            // empty when no dip was caught.
            if (!verdict->cranking) return l.battCrankMissed();
            return *verdict->cranking == u"good" ? l.battCrankGood() : l.battCrankWeak();
        };
        const auto chargeRemark = [&]() -> QString {
            if (verdict->charging == u"good") return l.battChargeGood();
            return verdict->charging == u"low" ? l.battChargeLow() : l.battChargeHigh();
        };
        const tk::Color divider = tk::Theme::of(ctx).colorScheme.outlineVariant;
        // The voltages are passed on as soon as they are stored, so the rows fill in while the
        // test is still running. Remarks and icon colours wait for the verdict; until then the
        // rows get empty optionals for both.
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
            // The last branch needs no test of its own: the enclosing condition lets in three
            // stages, and charging is the one left over.
            const QString instruction = stage_ == Stage::resting   ? l.battStepResting()
                                        : stage_ == Stage::waitStart ? l.battStepStart()
                                                                     : l.battStepCharging();
            std::vector<tk::WidgetPtr> row{
                tk::SizedBox({.width = 22, .height = 22, .child = tk::CircularProgressIndicator({.strokeWidth = 3, .size = 22})}),
                tk::Expanded({.child = tk::Text(instruction,
                                                {.style = stage_ == Stage::waitStart ? text.titleLarge : text.bodyMedium,
                                                 .key = QStringLiteral("batt-stage-") + stageName(stage_)})})};
            // The live voltage is left out until the first reading of this test, since start()
            // clears the value of the one before.
            if (current_)
                row.push_back(tk::Text(voltsText(current_), {.style = text.titleMedium.merge({.tabularFigures = true}),
                                                             .textDirection = tk::TextDirection::ltr,
                                                             .key = "batt-current"}));
            list.push_back(SectionCard({.child = tk::Row({.spacing = 12, .children = std::move(row)})}));
        }

        // Both this card and the next stay on the page after the test has fallen back to idle, and
        // go when start() clears their fields.
        if (error_) list.push_back(SectionCard({.child = tk::Text(obdFailureText(l, *error_)), .key = "batt-error"}));
        if (noStart_) list.push_back(SectionCard({.child = tk::Text(l.battNoStart()), .key = "batt-no-start"}));
        // A centre is offered on a weak rest, a weak start or charging that is low or high. With
        // resting 12.6, lowest 9.0 and charging 14.0 the weak start alone is enough.
        if (verdict && verdict->needsAttention()) {
            list.push_back(NearestForService({.services = {QStringLiteral("battery"), QStringLiteral("electrical")}, .key = "batt-centre"}));
        }
        // The button is absent, not just disabled, while a test runs.
        if (stage_ == Stage::idle || stage_ == Stage::done) {
            // After a missed start the stage is idle again, so noStart_ is needed to choose the
            // "again" label. After a failure neither condition holds and the label is the one of a
            // first test.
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
        // Builds the same layout for all three results; id goes into the keys, so "crank" yields
        // "batt-crank", "batt-crank-icon" and "batt-crank-remark".
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        // Three cases: empty means not judged and stays neutral, true is bad, false is good.
        // Testing bad alone would only tell whether there is a judgement, hence the second
        // dereference.
        const tk::Color colour = bad ? (*bad ? kBadColour : kGoodColour) : theme.colorScheme.onSurfaceVariant;
        // The value reads left to right and sits flush with the far side of the row.
        const tk::TextAlign farSide = tk::Directionality::maybeOf(ctx) == tk::TextDirection::rtl ? tk::TextAlign::left : tk::TextAlign::right;
        std::vector<tk::WidgetPtr> words{tk::Text(label, {.style = text.bodyLarge})};
        if (remark)
            words.push_back(tk::Text(*remark, {.style = text.bodySmall, .key = QStringLiteral("batt-") + id + QStringLiteral("-remark")}));
        // The fixed width of the value box, together with the tabular figures, keeps the three
        // voltages in one column however long the labels and remarks are.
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
        // A second call during a test is ignored; otherwise it would wipe the results and replace
        // the watch of the test under way.
        if (stage_ != Stage::idle && stage_ != Stage::done) return;
        // Everything the last test left behind is cleared before the new one begins, so old
        // voltages can't be mixed with new ones in a verdict. The stage is set before testBattery
        // is called, so that it can't overwrite a stage set by a callback.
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
        // Both facades are looked up now and captured as pointers, so keeping the result later
        // needs neither this state nor its context. Either may be null, which keepTest answers
        // with false.
        DiagnosisFacade* app = AppScope::maybeRead<DiagnosisFacade>(context());
        ShopFacade* shop = AppScope::maybeRead<ShopFacade>(context());
        // This lambda is not a coroutine itself. It calls a static one whose parameters are copied
        // into the coroutine frame, so the task does not depend on the lambda's captures staying
        // alive.
        obd::BatteryKeep keep = [app, shop](std::optional<double> lowest, double charging, double resting) {
            return keepTest(app, shop, lowest, charging, resting);
        };
        // The callbacks below move the stage at every way out, by onNoStart, onDone or onFailed,
        // which is why onEnded has nothing to do.
        reading_ = obd::testBattery(
            AppScope::read<ObdFacade>(context()).sessions(), widget().args.links, widget().args.startWindow, std::move(keep),
            {.onSimulated = [this](bool simulated) { setState([&] { simulated_ = simulated; }); },
             .onVolts = [this](double volts) { setState([&] { current_ = volts; }); },
             .onResting =
                 [this](double resting) {
                     setState([&] {
                         resting_ = resting;
                         stage_ = Stage::waitStart;
                     });
                 },
             .onNoStart =
                 [this] {
                     // The resting voltage is left in place and stays visible, but as the stage is
                     // idle and not done, it gets no remark.
                     setState([&] {
                         noStart_ = true;
                         stage_ = Stage::idle;
                     });
                 },
             .onCharging =
                 [this](std::optional<double> lowest) {
                     // An empty lowest value is accepted: it means that no dip was caught, and the
                     // crank row then says so once the verdict is there.
                     setState([&] {
                         stage_ = Stage::charging;
                         lowest_ = lowest;
                     });
                 },
             .onDone =
                 [this](std::optional<double> charging, bool kept) {
                     // The charging voltage may be empty here. The stage still becomes done and
                     // the button returns, but build() then forms no verdict.
                     setState([&] {
                         charging_ = charging;
                         kept_ = kept;
                         stage_ = Stage::done;
                     });
                 }},
            {.onFailed =
                 [this](const obd::ObdException& e) {
                     // Going back to idle brings the start button back; voltages read before the
                     // failure remain in their rows until the next start.
                     setState([&] {
                         error_ = e;
                         stage_ = Stage::idle;
                     });
                 },
             .onEnded = [] {}});
    }

    // A real test of the owner's own car is kept with its history, never at
    // the workshop.
    static rt::Task<bool> keepTest(DiagnosisFacade* app, ShopFacade* shop, std::optional<double> lowest, double charging,
                                   double resting) {
        // Without either facade, or at the workshop, nothing is stored and the result is false.
        // The null tests must stand before atShop() is asked.
        if (!app || !shop || shop->atShop()) co_return false;
        co_return co_await app->keepBatteryTest(lowest, charging, resting);
    }

    // Owns the running test. Its callbacks capture this, so it must not outlive the state;
    // dispose() resets it for that reason.
    obd::ReadingWatch reading_;
    Stage stage_ = Stage::idle;
    bool simulated_ = false;
    // Set from onDone and cleared by start(); it decides whether the note about the kept test is
    // shown.
    bool kept_ = false;
    std::optional<double> resting_;
    std::optional<double> lowest_;
    std::optional<double> charging_;
    // The latest live reading, apart from the three results: it is shown beside the instruction
    // and is not judged.
    std::optional<double> current_;
    std::optional<obd::ObdException> error_;
    bool noStart_ = false;
};

}  // namespace
}  // namespace battery_page

std::unique_ptr<tk::StateBase> BatteryTestScreen::createState() const { return std::make_unique<battery_page::BatteryState>(); }

}  // namespace mer
