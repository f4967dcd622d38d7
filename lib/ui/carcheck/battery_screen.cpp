/*
 * Shows what is known about the battery of the current car and lets the user add a reading.
 * BatteryState asks the LogFacade for the car and its OwnerLogOps for the kept BatteryInfo, and
 * BatteryView draws that copy without fetching anything. OnlineLoader is given refresh(), which
 * updates the kept copy and has the page read it again. The add button opens BatteryReadingForm,
 * whose state validates the fields, sends one reading through the same OwnerLogOps and closes the
 * page once the call has succeeded.
 */
#include "lib/ui/carcheck/battery_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/owner/owner_figures.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/carhistory/page_padding.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/owner_cards.h"
#include "runtime/clock.h"
#include "toolkit/controls.h"
#include "toolkit/controls/forms.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scopes.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QRegularExpression>
#include <optional>

namespace mer {

// Decides for BatteryView whether there is a state of health to show: without a value it returns
// none, and the page prints a text instead of a number. The unit is added by the caller.
std::optional<QString> sohDisplay(const BatteryInfo& info) {
    if (!info.sohPercent) return std::nullopt;
    return fmtPlain(info.sohPercent->toDouble());
}

namespace battery_page {

OwnerLogOps* ownerOf(LogFacade& app) { return &app.ownerLog(); }

// Stretches the children to the full width and takes only the height they need, as the cards stand
// inside a scrolling list. Most cards keep the default spacing of 8; the charge list uses 4, the
// two lines of a charge 2 and the form 12.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, double spacing = 8) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = spacing,
                       .children = std::move(children)});
}

// A card heading: an icon, the title and, for simulated data, the badge.
tk::WidgetPtr heading(tk::BuildContext& ctx, char32_t icon, const QString& title, bool simulated) {
    std::vector<tk::WidgetPtr> row{tk::Icon(merIcon(icon), {.size = 22}),
                                   tk::Expanded({.child = tk::Text(title, {.style = tk::Theme::of(ctx).textTheme.titleMedium})})};
    if (simulated) row.push_back(SimBadge());
    return tk::Row({.spacing = 8, .children = std::move(row)});
}

// A row with a text at the start and one at the end.
tk::WidgetPtr sides(tk::WidgetPtr start, tk::WidgetPtr end) {
    return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start, .spacing = 12, .children = {tk::Expanded({.child = std::move(start)}), std::move(end)}});
}

QString percentText(const AppLocalizations& l, double percent) { return l.unitPercent(fmtPlain(percent)); }

}  // namespace battery_page

namespace bp = battery_page;

// Draws info and changes nothing: each card tests whether its data is present and otherwise prints
// a text in its place. A car to which the data does not apply gets one centred message and none of
// the cards.
tk::WidgetPtr BatteryView::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const auto& text = theme.textTheme;
    const QString lang = L10nX::lang(ctx);
    if (!info.applicable)
        return tk::ListView({.alwaysScrollable = true,
                             .children = {tk::Padding({.padding = tk::EdgeInsets::all(32),
                                                       .child = tk::Text(l.batNotApplicable(), {.textAlign = tk::TextAlign::center, .key = "battery-na"})})}});
    const tk::TextStyle big = text.headlineMedium.merge({.fontWeight = 700});
    const tk::TextStyle muted = text.bodySmall.merge({.color = theme.colorScheme.onSurfaceVariant});

    // State of charge.
    std::vector<tk::WidgetPtr> soc{bp::heading(ctx, glyph::battery_full, l.readingSoc(), info.socSimulated), tk::Text(l.batSocExplain(), {.style = muted})};
    // Tests that a value is present, not its size, so a measured 0 percent is shown as a reading.
    // The range, time and source belong to this value and are left out together with it.
    if (!info.socPercent) {
        soc.push_back(tk::Text(l.batSocNone(), {.key = "battery-soc-none"}));
    } else {
        soc.push_back(tk::Text(bp::percentText(l, info.socPercent->toDouble()), {.style = big, .key = "battery-soc-value"}));
        if (info.rangeKm) soc.push_back(LabeledValue({.label = l.readingRange(), .value = tk::Text(l.unitKm(fmtNumber(ctx, info.rangeKm->toDouble())))}));
        soc.push_back(tk::Text(l.measuredAt(fmtDateTime(ctx, info.socMeasuredAt)), {.style = muted}));
        soc.push_back(tk::Text(l.sourceLabel(originLabel(l, info.socOrigin.value_or(QString()))), {.style = muted}));
    }

    // State of health.
    std::vector<tk::WidgetPtr> soh{bp::heading(ctx, glyph::battery_charging_full, l.batSohTitle(), info.sohSimulated), tk::Text(l.batSohExplain(), {.style = muted})};
    if (const std::optional<QString> shown = sohDisplay(info)) {
        soh.push_back(tk::Text(l.unitPercent(*shown), {.style = big, .key = "battery-soh-value"}));
        if (info.sohMethod) soh.push_back(tk::Text(l.batSohMethod(*info.sohMethod)));
        soh.push_back(tk::Text(l.measuredAt(fmtDateTime(ctx, info.sohMeasuredAt)), {.style = muted}));
        if (info.sohOrigin) soh.push_back(tk::Text(l.sourceLabel(originLabel(l, *info.sohOrigin)), {.style = muted}));
    } else {
        soh.push_back(tk::Row({.spacing = 8,
                               .children = {tk::Icon(merIcon(glyph::info), {.size = 18}),
                                            tk::Expanded({.child = tk::Text(l.batSohNone(), {.key = "battery-soh-none"})})}}));
    }
    // Stands outside the test above, so earlier points are listed even when there is no present
    // value. A point without a date keeps its row with the placeholder text, and its method, if
    // known, is joined on with a dot.
    if (!info.sohTrend.empty()) {
        soh.push_back(tk::Divider(tk::DividerArgs{}));
        soh.push_back(tk::Text(l.batSohTrend(), {.style = text.titleSmall}));
        for (const SohPoint& p : info.sohTrend) {
            QString day = p.measuredAt ? fmtDateIn(lang, *p.measuredAt) : noValueText();
            if (p.method) day += QStringLiteral(" · ") + *p.method;
            soh.push_back(bp::sides(tk::Text(day), tk::Text(bp::percentText(l, p.percent.toDouble()), {.textDirection = tk::TextDirection::ltr})));
        }
    }

    // Consumption.
    std::vector<tk::WidgetPtr> consumption{tk::Text(l.batConsumptionTitle(), {.style = text.titleMedium})};
    if (!info.consumption) {
        consumption.push_back(tk::Text(consumptionReasonText(l, info.consumptionReason.value_or(QString())), {.key = "battery-consumption-reason"}));
    } else {
        consumption.push_back(tk::Text(ltrIsolate(fmtPlain(info.consumption->toDouble()) + u' ' + info.consumptionUnit.value_or(QString())),
                                       {.style = text.headlineSmall, .key = "battery-consumption-value"}));
        consumption.push_back(tk::Text(l.batConsumptionPeriod(fmtDate(ctx, info.consumptionFrom), fmtDate(ctx, info.consumptionTo)), {.style = muted}));
        // Distance and energy explain the figure only as a pair, so one without the other shows no
        // basis line.
        if (info.consumptionDistanceKm && info.consumptionEnergyKwh)
            consumption.push_back(tk::Text(l.batConsumptionBasis(l.unitKm(fmtNumber(ctx, info.consumptionDistanceKm->toDouble())),
                                                                 l.unitKwh(fmtPlain(info.consumptionEnergyKwh->toDouble()))),
                                           {.style = muted, .key = "battery-consumption-basis"}));
    }

    // Charges, else readings.
    std::vector<tk::WidgetPtr> charges{tk::Text(l.batChargesTitle(), {.style = text.titleMedium})};
    // Charges win over plain readings, and the two are not mixed: 1 charge and 3 readings give one
    // row, no charge and 3 readings give three. The reference binds to the chosen vector without
    // copying it, and info outlives it as a member.
    const std::vector<TractionReading>& list = info.charges.empty() ? info.readings : info.charges;
    if (list.empty()) charges.push_back(tk::Text(l.batChargesNone(), {.key = "battery-charges-none"}));
    for (const TractionReading& r : list) {
        QString under = originLabel(l, r.origin);
        if (r.odometerKm) under += QStringLiteral(" · ") + l.unitKm(fmtNumberIn(lang, *r.odometerKm));
        std::vector<tk::WidgetPtr> end;
        if (r.energyAddedKwh) end.push_back(tk::Text(l.unitKwh(fmtPlain(r.energyAddedKwh->toDouble())), {.textDirection = tk::TextDirection::ltr}));
        if (r.socPercent) end.push_back(tk::Text(QStringLiteral("SoC ") + bp::percentText(l, r.socPercent->toDouble()), {.textDirection = tk::TextDirection::ltr}));
        if (r.sohPercent) end.push_back(tk::Text(QStringLiteral("SoH ") + bp::percentText(l, r.sohPercent->toDouble()), {.textDirection = tk::TextDirection::ltr}));
        if (r.simulated) end.push_back(SimBadge());
        charges.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 4),
                                       .child = bp::sides(bp::column({tk::Text(fmtDateTime(ctx, r.measuredAt)), tk::Text(under, {.style = muted})}, 2),
                                                          tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::end,
                                                                      .mainAxisSize = tk::MainAxisSize::min,
                                                                      .spacing = 2,
                                                                      .children = std::move(end)}))}));
    }

    return tk::ListView({.padding = historyPagePadding(ctx),
                         .alwaysScrollable = true,
                         .children = {SectionCard({.child = bp::column(std::move(soc)), .key = "battery-soc"}),
                                      SectionCard({.child = bp::column(std::move(soh)), .key = "battery-soh"}),
                                      SectionCard({.child = bp::column(std::move(consumption)), .key = "battery-consumption"}),
                                      SectionCard({.child = bp::column(std::move(charges), 4), .key = "battery-charges"})}});
}

namespace battery_page {

// Keeps no battery data of its own: each build reads the kept copy for the current car's id, so
// after a change of car it shows that car's data. What the state adds is the loading and the way
// to the form.
class BatteryState : public tk::State<BatteryScreen> {
public:
    void didChangeDependencies() override {
        if (LogFacade* app = AppScope::maybeRead<LogFacade>(context())) usageOpen(usage_, &app->usage(), QStringLiteral("owner.battery"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto appBar = tk::AppBar({.title = tk::Text(l.liveVoltage())});
        const std::optional<Vehicle> car = app.currentVehicle();
        OwnerLogOps* owner = ownerOf(app);
        if (!car || !owner)
            return tk::Scaffold({.appBar = appBar, .body = tk::Center(tk::Text(l.homeNoVehicle(), {.key = "battery-no-car"}))});
        const QString id = car->id;
        // None as long as there is no kept copy for this car. hasContent, the builder and the add
        // button all follow from this one value.
        const std::optional<BatteryInfo> view = owner->battery(id);
        tk::WidgetPtr add;
        // Without a view it is not yet known whether the data applies to this car, so the button
        // waits and add stays null.
        if (view && view->applicable)
            add = tk::FilledButton({.onPressed = [this] { addReading(); },
                                    .icon = tk::Icon(merIcon(glyph::add), {.size = 18}),
                                    .child = tk::Text(l.batAddReading()),
                                    .key = "battery-add"});
        // These callbacks can run after build() has returned, so they capture the id and the view
        // by value; references to the locals would dangle.
        return tk::Scaffold(
            {.appBar = appBar,
             .body = OnlineLoader({.load = [this, owner, id]() -> rt::Task<void> { return refresh(owner, id); },
                                   .hasContent = view.has_value(),
                                   .cachedAt = owner->fetchedAt(QStringLiteral("battery"), id),
                                   .builder = [view](tk::BuildContext&) -> tk::WidgetPtr {
                                       return view ? tk::WidgetPtr(std::make_shared<BatteryView>(*view)) : tk::WidgetPtr(tk::SizedBox::shrink());
                                   },
                                   .key = "battery-loader"}),
             .floatingActionButton = add});
    }

private:
    // The view is kept by the owner features; the page shows the new copy
    // even when the answer came before it could listen for the change.
    rt::Task<void> refresh(OwnerLogOps* owner, QString id) {
        // A failed refresh throws out of this line, skips setState() and leaves through the task
        // given to the loader. The id is moved because it is not needed again.
        co_await owner->refreshBattery(std::move(id));
        setState();
    }

    void addReading() {
        auto page = std::make_shared<BatteryReadingForm>();
        run(open(context().ref(), std::move(page)));
    }

    // Static and given a ContextRef instead of using this, so it does not depend on the state
    // being alive. The ref is tested before it is dereferenced, and an empty one ends the task
    // without opening a page.
    static rt::Task<void> open(tk::ContextRef ref, tk::WidgetPtr page) {
        if (!ref) co_return;
        co_await tk::Navigator::push(*ref, tk::pageRoute(std::move(page)));
    }

    UsageSlot usage_;
};

// The typed value of a number field; none when empty or not a number.
std::optional<double> numberOf(const tk::TextEditingController& field) { return numOf(field); }

std::optional<qint64> wholeOf(const tk::TextEditingController& field) { return intOf(field); }

// Each figure on this form is optional by itself. The rules are that percentages lie in range,
// that a state of health names its method and that at least one of four figures is given. The
// first two are field validators; the third is tested in save() because it spans several fields.
class ReadingFormState : public tk::State<BatteryReadingForm> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString outOfRange = l.validationPercent();
        // Blank passes, since a field may be left out; otherwise 0 and 100 are accepted, while
        // 100.5, -1 and text that is no number are refused. The message is captured by value
        // because the form runs the validator after build() has ended.
        const auto percent = [outOfRange](const QString& value) -> std::optional<QString> {
            if (value.trimmed().isEmpty()) return std::nullopt;
            const std::optional<double> v = numOf(value);
            if (!v || *v < 0 || *v > 100) return outOfRange;
            return std::nullopt;
        };
        const auto numberField = [&](const std::shared_ptr<tk::TextEditingController>& c, const QString& label, const char* key,
                                     tk::Validator<QString> validator = {}) -> tk::WidgetPtr {
            return NumberField({.controller = c, .label = label, .decimal = true, .validator = std::move(validator), .key = QString::fromLatin1(key)});
        };
        std::vector<tk::WidgetPtr> fields{
            tk::Text(l.readingSoc(), {.style = theme.textTheme.titleMedium}),
            numberField(soc_, l.batFieldSoc(), "bat-soc", percent),
            numberField(range_, l.batFieldRange(), "bat-range"),
            numberField(energy_, l.batFieldEnergy(), "bat-energy"),
            numberField(odometer_, l.fieldOdometer(), "bat-mer"),
            tk::Text(l.batSohTitle(), {.style = theme.textTheme.titleMedium}),
            tk::Text(l.batSohExplain(), {.style = theme.textTheme.bodySmall}),
            numberField(soh_, l.batFieldSoh(), "bat-soh", percent),
            tk::TextFormField({.controller = method_,
                               .label = l.batFieldSohMethod(),
                               .validator = [this, required = l.batSohMethodRequired()](const QString& value) -> std::optional<QString> {
                                   // Reads the other field when the form validates, not when it is
                                   // built, so it sees the current text: 92 typed as state of
                                   // health with a blank method is refused. A method without a
                                   // state of health passes here.
                                   if (!soh_->text().trimmed().isEmpty() && value.trimmed().isEmpty()) return required;
                                   return std::nullopt;
                               },
                               .key = "bat-soh-method"})};
        if (error_) fields.push_back(tk::Text(*error_, {.style = tk::TextStyle{.color = theme.colorScheme.error}, .key = "bat-error"}));
        fields.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                    .child = tk::FilledButton({.onPressed = saving_ ? tk::VoidCallback() : tk::VoidCallback([this] { save(); }),
                                                               .child = tk::Text(l.save()),
                                                               .key = "bat-save"})}));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.batAddReading())}),
                             .body = tk::Form({.child = tk::ListView({.padding = historyPagePadding(ctx),
                                                                      .children = {bp::column(std::move(fields), 12)}}),
                                               .key = form_})});
    }

private:
    void save() {
        if (saving_) return;
        tk::FormState* form = form_.currentState();
        // Validation comes before the text is read into input, so a percentage that gets there
        // lies within 0 to 100.
        if (!form || !form->validate()) return;
        const auto& l = L10nX::l(context());
        BatteryReadingInput input;
        input.socPercent = numberOf(*soc_);
        input.rangeKm = numberOf(*range_);
        input.energyAddedKwh = numberOf(*energy_);
        input.sohPercent = numberOf(*soh_);
        input.odometerKm = wholeOf(*odometer_);
        if (const QString method = method_->text().trimmed(); !method.isEmpty()) input.sohMethod = method;
        const auto blank = [](const tk::TextEditingController& c) { return c.text().trimmed().isEmpty(); };
        // The odometer and the method only accompany a reading, so they do not count: an odometer
        // of 45000 alone gives the batNeedOne message and nothing is sent. A typed 0 is not blank
        // and does count.
        if (blank(*soc_) && blank(*range_) && blank(*energy_) && blank(*soh_)) {
            setState([&] { error_ = l.batNeedOne(); });
            return;
        }
        LogFacade& app = AppScope::read<LogFacade>(context());
        const std::optional<Vehicle> car = app.currentVehicle();
        OwnerLogOps* owner = ownerOf(app);
        if (!car || !owner) return;
        // Comes after the last early return, so none of them can leave the button switched off.
        // From here on it is send() that ends the saving state.
        setState([&] {
            saving_ = true;
            error_.reset();
        });
        // The time of the reading is the app clock at the moment of saving, not a field of the
        // form. Id, time and input are passed by value and stay in the coroutine's frame while the
        // call is under way.
        run(send(owner, car->id, app.clock().now(), input));
    }

    // After a failure saving_ is lowered and the typed text stays, so the user can try again.
    // After a success saving_ stays true while the page closes, so a second press cannot add the
    // same reading twice.
    rt::Task<void> send(OwnerLogOps* owner, QString id, rt::Instant at, BatteryReadingInput input) {
        try {
            co_await owner->addBatteryReading(id, at, input);
        } catch (const std::exception& e) {
            const QString text = ownerErrorText(context(), e);
            setState([&] {
                saving_ = false;
                error_ = text;
            });
            co_return;
        }
        tk::Navigator::pop(context());
    }

    // Attached to the Form in build(), which is how save() reaches the validators; it tests the
    // state for null before using it.
    tk::FormKey form_;
    std::shared_ptr<tk::TextEditingController> soc_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> range_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> energy_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> odometer_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> soh_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> method_ = std::make_shared<tk::TextEditingController>();
    // Serves both the missing figures and a failed send, and is cleared when a new send starts.
    std::optional<QString> error_;
    bool saving_ = false;
};

}  // namespace battery_page

std::unique_ptr<tk::StateBase> BatteryScreen::createState() const { return std::make_unique<battery_page::BatteryState>(); }
std::unique_ptr<tk::StateBase> BatteryReadingForm::createState() const { return std::make_unique<battery_page::ReadingFormState>(); }

}  // namespace mer
