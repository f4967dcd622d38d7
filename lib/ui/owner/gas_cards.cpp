/*
 * Draws two owner cards, one on what a gas kit has saved and one on charging costs, plus the
 * bottom sheet that edits the gas kit data. The gas card takes the current car's expenses and
 * profile, has gasSavings work out the result on each build, and shows either the figures or the
 * reason there are none. Its edit button opens the sheet, which copies the profile once, checks
 * the input with gasKitProfile, hands the new profile to saveEntry and closes. The charging card
 * gets a ready summary through its arguments and reads no store. Both cards share one frame and
 * one rounding rule for unit prices.
 */
#include "lib/ui/owner/gas_cards.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/core/carlog/figures/cost_per_km.h"
#include "lib/core/carlog/gas_kit.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/owner/forms/owner_reach.h"

#include <cmath>

namespace mer {
namespace owner_gas_cards {

using Rows = std::vector<tk::WidgetPtr>;

constexpr double kSheetWidth = 420;

tk::WidgetPtr card(Rows children, tk::Key key) {
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 6,
                                             .children = std::move(children)}),
                        .key = std::move(key)});
}

tk::WidgetPtr labelled(const QString& label, const QString& value) {
    return tk::Row({.spacing = 8, .children = {tk::Expanded(tk::Text(label)), tk::Text(value)}});
}

// The id and data are taken by value, so the coroutine holds its own copies instead of pointing
// into the sheet; app is a bare pointer and must outlive the task. The whole profile goes out as
// one entry.
rt::Task<void> storeProfile(LogFacade* app, QString vehicleId, rt::Json data) {
    co_await app->saveEntry(std::move(vehicleId), QStringLiteral("profile"), std::move(data), std::nullopt);
}

// The codes offered when the profile has no currency, as the other forms of
// the car log offer them.
const QStringList& offeredCurrencies() {
    static const QStringList codes{QStringLiteral("IQD"), QStringLiteral("USD")};
    return codes;
}

// Holds the input apart from the stored profile: kept_ and vehicleId_ are set once in initState,
// and the edits live in the controllers, day_ and currency_ until save() joins them. A change of
// current car while the sheet is open therefore doesn't redirect the save.
class GasSheetState : public tk::State<GasSheet> {
public:
    void initState() override {
        LogFacade& app = AppScope::read<LogFacade>(context());
        if (const std::optional<Vehicle> v = app.currentVehicle()) {
            vehicleId_ = v->id;
            kept_ = app.carBook().profile(v->id);
        }
        km_ = std::make_shared<tk::TextEditingController>(kept_.gasKm ? QString::number(*kept_.gasKm) : QString());
        cost_ = std::make_shared<tk::TextEditingController>(kept_.gasCost ? kept_.gasCost->toString() : QString());
        if (kept_.gasOn) day_ = rt::parseDay(*kept_.gasOn);
        // Decided once on opening: if it followed currency_, the chips would vanish on the first
        // tap and the choice couldn't be changed. An empty string counts as no currency.
        needsCurrency_ = !kept_.currency || kept_.currency->isEmpty();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        Rows col{tk::Text(l.gasEdit(), {.style = text.titleMedium}),
                 NumberField({.controller = km_, .label = l.gasKm(), .errorText = kmError_, .key = "gas-km"}),
                 NumberField({.controller = cost_, .label = l.gasCost(), .money = true, .errorText = costError_, .key = "gas-cost"})};
        if (needsCurrency_) {
            Rows chips;
            // The chip handler ignores its bool, so tapping the chosen chip keeps it chosen, and
            // picking a currency also removes the error about a missing one.
            for (const QString& c : offeredCurrencies())
                chips.push_back(tk::ChoiceChip({.label = ltrIsolate(c),
                                                .selected = currency_ == std::optional<QString>(c),
                                                .onSelected = [this, c](bool) { setState([&] { currency_ = c; currencyError_.reset(); }); },
                                                .key = "gas-currency-" + c}));
            col.push_back(tk::Text(l.gasCurrency(), {.style = text.bodySmall}));
            col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
            if (currencyError_)
                col.push_back(tk::Text(*currencyError_, {.style = text.bodySmall.merge({.color = tk::Theme::of(ctx).colorScheme.error}),
                                                         .key = "gas-currency-error"}));
        }
        col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                 .child = tk::OutlinedButton({.onPressed = [this] { run(pickDay()); },
                                                              .icon = tk::Icon(merIcon(glyph::date_range)),
                                                              .child = tk::Text(day_ ? fmtCalendarDay(L10nX::lang(ctx), *day_) : l.partFittedOn()),
                                                              .key = "gas-day"})}));
        col.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(),
                                 .child = tk::FilledButton({.onPressed = [this] { save(); }, .child = tk::Text(l.expSave()), .key = "gas-save"})}));
        // Wide enough that the field errors read as sentences.
        return tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 16},
                                          .child = tk::SizedBox({.width = kSheetWidth,
                                                                 .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                      .spacing = 12,
                                                                                      .children = std::move(col)})})});
    }

private:
    // The day picker from 1 January twenty years back to today; cancelling
    // keeps the day chosen before.
    rt::Task<void> pickDay() {
        const tk::ContextRef ref = context().ref();
        const rt::LocalDate today = rt::localDate(ref->clock().now());
        // A kept day after today is pulled back to today, since the initial date would otherwise
        // lie past lastDate; a day three days ahead opens the picker on today.
        tk::DatePickerArgs options{.initialDate = pickerDate(std::min(day_.value_or(today), today)),
                                   .firstDate = QDate(today.year - 20, 1, 1),
                                   .lastDate = pickerDate(today)};
        const std::optional<QDate> picked = co_await tk::showDatePicker(*ref, std::move(options));
        if (!picked) co_return;
        setState([&] { day_ = pickedDay(*picked); });
    }

    void save() {
        const auto& l = L10nX::l(context());
        // The raw field text goes in, so it is gasKitProfile that judges it. currency_ is empty
        // when the profile already had a currency, as no chips were shown.
        const GasKitCheck check = gasKitProfile(kept_, {.kmText = km_->text(), .costText = cost_->text(), .fittedOn = day_, .currency = currency_});
        if (!check.ok()) {
            // All three messages are set anew on each failed save, so a field corrected since the
            // last try loses its message while the others keep theirs. For the reading, missing is
            // tested before bad.
            setState([&] {
                kmError_ = check.kmMissing ? std::optional<QString>(l.gasNeedKm()) : check.kmBad ? std::optional<QString>(l.gasBadKm()) : std::nullopt;
                costError_ = check.costBad ? std::optional<QString>(l.gasBadCost()) : std::nullopt;
                currencyError_ = check.currencyMissing ? std::optional<QString>(l.gasNeedCurrency()) : std::nullopt;
            });
            return;
        }
        if (vehicleId_.isEmpty()) return;
        LogFacade* app = &AppScope::read<LogFacade>(context());
        runWhileMounted(context().ref(), [&] { return storeProfile(app, vehicleId_, check.profile->toData()); });
        tk::Navigator::pop(context());
    }

    QString vehicleId_;
    CarProfile kept_;
    std::shared_ptr<tk::TextEditingController> km_, cost_;
    std::optional<rt::LocalDate> day_;
    bool needsCurrency_ = false;
    std::optional<QString> currency_;
    std::optional<QString> kmError_, costError_, currencyError_;
};

}  // namespace owner_gas_cards

// Amounts of 10 or more lose their decimals and smaller ones keep two, so that small unit prices
// don't round to nothing: 12.6 gives 13, 0.256 gives 0.26. The size test uses the absolute value,
// so -12.6 gives -13.
double shortAmount(double x) { return std::abs(x) >= 10 ? std::round(x) : std::round(x * 100) / 100; }

QString chargeSourceLabel(const AppLocalizations& l, const QString& source) {
    if (source == u"home") return l.chargeHome();
    if (source == u"generator") return l.chargeGenerator();
    if (source == u"station") return l.chargeStation();
    return l.catOther();
}

tk::WidgetPtr GasCard::build(tk::BuildContext& ctx) const {
    using namespace owner_gas_cards;
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    if (!car) return tk::SizedBox::shrink();
    // While this returns a widget, it stands in for the card, so no verdict is worked out from
    // parts that haven't loaded yet.
    if (tk::WidgetPtr loading = carLogLoading(app, car->id, {CarLogPart::expenses, CarLogPart::book})) return loading;
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const std::vector<Expense>& expenses = app.ownerLog().expensesView().live(car->id);  // the store's own list, not a copy
    const GasResult result = gasSavings(expenses, app.carBook().profile(car->id));

    Rows c{CardTitle({.icon = merIcon(glyph::local_gas_station), .title = l.gasTitle()})};
    if (!result.savings) {
        // A missing reason counts as no_kit, and an unknown one also gets the no-kit text. The key
        // carries the reason itself, as in gas-no_before.
        const QString verdict = result.reason.value_or(QStringLiteral("no_kit"));
        const QString said = verdict == u"no_before" ? l.gasNoBefore() : verdict == u"no_after" ? l.gasNoAfter() : l.gasNoKit();
        c.push_back(tk::Text(said, {.key = tk::Key(QStringLiteral("gas-") + verdict)}));
    } else {
        const GasSavings& s = *result.savings;
        const QString distance = l.unitKm(fmtNumber(ctx, s.km));
        // The sign of saved goes into the wording here, so the amount below is shown without a
        // minus. Exactly zero counts as saved.
        c.push_back(tk::Text(s.saved >= 0 ? l.gasSaved(distance) : l.gasLost(distance), {.style = theme.textTheme.bodySmall}));
        // Whole units only: a saved of -1234.5 becomes 1235 and stands under the loss wording, in
        // another colour.
        const double whole = std::round(std::abs(s.saved));  // half away from zero
        tk::TextStyle big = theme.textTheme.headlineSmall.merge({.fontWeight = 600});
        if (s.saved < 0) big = big.merge({.color = tk::Color(0xFFC2410C)});
        c.push_back(tk::Text(fmtMoney(whole, s.currency), {.style = big, .key = "gas-saved"}));
        c.push_back(labelled(l.gasBefore(), l.gasPerKm(fmtMoney(shortAmount(s.beforePerKm), s.currency))));
        c.push_back(labelled(l.gasAfter(), l.gasPerKm(fmtMoney(shortAmount(s.afterPerKm), s.currency))));
        // No pay-back distance means no line at all; 0 means the kit has paid for itself, and
        // another value is shown as the distance left.
        if (s.payBackKm)
            c.push_back(tk::Text(*s.payBackKm == 0 ? l.gasPaidOff() : l.gasLeft(l.unitKm(fmtNumber(ctx, *s.payBackKm))), {.key = "gas-left"}));
        c.push_back(tk::Text(l.gasNote(), {.style = theme.textTheme.bodySmall}));
    }
    // A shared car gets no edit button. The handler keeps ref, not ctx, because it runs after this
    // build has returned.
    if (!car->shared) {
        const auto ref = ctx.ref();
        c.push_back(tk::Align({.alignment = tk::Alignment::centerEnd(),
                               .child = tk::TextButton({.onPressed = [ref] { runWhileMounted(ref, [&] { return showGasSheet(ref); }); },
                                                        .child = tk::Text(l.gasEdit()),
                                                        .key = "gas-edit"})}));
    }
    return card(std::move(c), "gas-card");
}

std::unique_ptr<tk::StateBase> GasSheet::createState() const { return std::make_unique<owner_gas_cards::GasSheetState>(); }

rt::Task<void> showGasSheet(tk::ContextRef context) {
    if (!context) co_return;
    if (!AppScope::read<LogFacade>(*context).currentVehicle()) co_return;
    auto sheet = tk::showModalBottomSheet(
        *context, [](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<GasSheet>(); },
        {.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("GasSheet")});
    co_await std::move(sheet);
}

tk::WidgetPtr ChargingCard::build(tk::BuildContext& ctx) const {
    using namespace owner_gas_cards;
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const std::optional<ChargingSummary>& summary = args.summary;
    Rows c{CardTitle({.icon = merIcon(glyph::ev_station), .title = l.chargeTitle()})};
    // No summary ends the card early with one line, so the code after this block can dereference
    // it.
    if (!summary) {
        c.push_back(tk::Text(l.chargeNone(), {.style = theme.textTheme.bodySmall, .key = "charge-none"}));
        return card(std::move(c), "charge-card");
    }
    for (const ChargeStat& s : summary->sources) {
        const QString price = fmtPlain(shortAmount(s.perKwh));
        // An empty currency leaves the bare number with no trailing blank: 0.256 per kWh gives
        // 0.26 USD with a currency and 0.26 without.
        const QString amount = ltrIsolate(summary->currency.isEmpty() ? price : price + u' ' + summary->currency);
        c.push_back(tk::Row({.spacing = 8,
                             .children = {tk::Expanded(tk::Text(chargeSourceLabel(l, s.source))), tk::Text(l.chargePerKwh(amount))},
                             .key = tk::Key(QStringLiteral("charge-") + s.source)}));
    }
    // Both figures go into one sentence, so if either is missing a note replaces the whole of it
    // under the same key. The energy figure is shown with exactly one decimal.
    if (!summary->kwhPer100 || !summary->costPer100)
        c.push_back(tk::Text(l.chargeNoKm(), {.style = theme.textTheme.bodySmall, .key = "charge-100"}));
    else
        c.push_back(tk::Text(l.chargePer100(fmtMoney(shortAmount(*summary->costPer100), summary->currency), fmtNumber(ctx, *summary->kwhPer100, {.maxDecimals = 1, .minDecimals = 1})),
                             {.key = "charge-100"}));
    return card(std::move(c), "charge-card");
}

}  // namespace mer
