/*
 * Edits the current car's profile in a bottom sheet. Opening copies the stored profile into kept_
 * and fills the text fields from it; saving reads the fields back over a copy of kept_ and hands
 * the result to the log facade as a "profile" entry. The tank size is the one field whose errors
 * keep the sheet open. The save is started before the sheet is popped, because it needs the
 * sheet's context.
 */
#include "lib/ui/owner/forms/profile_sheet.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/core/carlog/log_forms.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/owner/forms/owner_reach.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/screen_work.h"

namespace mer {
namespace profile_sheet_impl {

using Controller = std::shared_ptr<tk::TextEditingController>;

// An unset value becomes an empty field and not a 0, so unset and zero stay apart.
Controller textOf(const std::optional<Num>& n) {
    return std::make_shared<tk::TextEditingController>(n ? plainNumberText(n->toDouble()) : QString());
}


// Takes the id and the data by value: the coroutine owns them and does not depend on the sheet's
// fields, as the sheet closes while the save may still be running.
rt::Task<void> storeProfile(LogFacade* app, QString vehicleId, rt::Json data) {
    co_await app->saveEntry(std::move(vehicleId), QStringLiteral("profile"), std::move(data), std::nullopt);
}

// Holds the profile as it was on opening next to the controllers with the text being edited.
class ProfileSheetState : public tk::State<ProfileSheet> {
public:
    void initState() override {
        LogFacade& app = AppScope::read<LogFacade>(context());
        // Without a current car the id stays empty and the fields start blank; save() then stops
        // at its check of the id.
        if (const std::optional<Vehicle> v = app.currentVehicle()) {
            vehicleId_ = v->id;
            kept_ = app.carBook().profile(v->id);
        }
        tank_ = textOf(kept_.tankLiters);
        price_ = textOf(kept_.boughtPrice);
        boughtKm_ = std::make_shared<tk::TextEditingController>(kept_.boughtKm ? QString::number(*kept_.boughtKm) : QString());
        now_ = textOf(kept_.valueNow);
        // This default only preselects a chip. It reaches the profile when the owner saves.
        currency_ = kept_.currency.value_or(QStringLiteral("IQD"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        QStringList codes{QStringLiteral("IQD"), QStringLiteral("USD")};
        // A stored currency outside the two usual ones gets a chip of its own, so it stays visible
        // and selectable. A profile kept in EUR shows IQD, USD and EUR, with EUR selected.
        if (kept_.currency && !codes.contains(*kept_.currency)) codes << *kept_.currency;
        std::vector<tk::WidgetPtr> chips;
        for (const QString& c : codes)
            chips.push_back(tk::ChoiceChip({.label = ltrIsolate(c),
                                            .selected = c == currency_,
                                            .onSelected = [this, c](bool) { setState([&] { currency_ = c; }); },
                                            .key = "profile-currency-" + c}));
        std::vector<tk::WidgetPtr> col{
            tk::Text(l.tankProfile(), {.style = text.titleMedium}),
            NumberField({.controller = tank_, .label = l.profileTank(), .decimal = true, .errorText = tankError_, .key = "profile-tank"}),
            tk::Text(l.profileValueHint(), {.style = text.bodySmall}),
            NumberField({.controller = price_, .label = l.profileBought(), .money = true, .key = "profile-price"}),
            NumberField({.controller = boughtKm_, .label = l.profileBoughtKm(), .key = "profile-bought-km"}),
            NumberField({.controller = now_, .label = l.profileNow(), .key = "profile-now"}),
            tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}),
            tk::FilledButton({.onPressed = [this] { save(); }, .child = tk::Text(l.expSave()), .key = "profile-save"}),
        };
        return tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 16},
                                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                               .spacing = 12,
                                                               .children = std::move(col)})});
    }

private:
    void save() {
        const auto& l = L10nX::l(context());
        const QString tankText = tank_->text().trimmed();
        const std::optional<double> tank = numOf(tankText);
        // An empty field means no tank size and passes this check. Text such as "abc" that gives
        // no number stops the save here, so it cannot wipe the stored size as an empty field
        // would.
        if (!tankText.isEmpty() && !tank) {
            setState([&] { tankError_ = l.profileNumberBad(); });
            return;
        }
        // A readable number can still be outside what tankSizeOk accepts, and that gets a message
        // different from the one for unreadable text.
        if (!tankSizeOk(tank)) {
            setState([&] { tankError_ = l.profileTankBad(); });
            return;
        }
        if (vehicleId_.isEmpty()) return;
        // Starts from the stored profile, so that anything in it that this sheet does not edit
        // survives the save.
        CarProfile p = kept_;
        // Clearing the field clears the stored value. The same goes for the two amounts below.
        p.tankLiters = tank ? std::optional<Num>(numOfValue(*tank)) : std::nullopt;
        const std::optional<double> price = numOf(*price_), now = numOf(*now_);
        p.boughtPrice = price ? std::optional<Num>(numOfValue(*price)) : std::nullopt;
        p.valueNow = now ? std::optional<Num>(numOfValue(*now)) : std::nullopt;
        p.boughtKm = intOf(*boughtKm_);
        p.currency = currency_;
        LogFacade* app = &AppScope::read<LogFacade>(context());
        const tk::ContextRef ref = context().ref();
        // Has to come before the pop, while the sheet is still mounted and its context can be
        // used.
        runWhileMounted(ref, [&] { return storeProfile(app, vehicleId_, p.toData()); });
        tk::Navigator::pop(context());
    }

    QString vehicleId_;
    CarProfile kept_;
    Controller tank_, price_, boughtKm_, now_;
    QString currency_;
    std::optional<QString> tankError_;
};

}  // namespace profile_sheet_impl

std::unique_ptr<tk::StateBase> ProfileSheet::createState() const { return std::make_unique<profile_sheet_impl::ProfileSheetState>(); }

rt::Task<void> showProfileSheet(tk::ContextRef context) {
    if (!context) co_return;
    // Checked before opening, so that an empty form with nothing to save to is never shown.
    if (!AppScope::read<LogFacade>(*context).currentVehicle()) co_return;
    auto sheet = tk::showModalBottomSheet(
        *context, [](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<ProfileSheet>(); },
        {.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("ProfileSheet")});
    co_await std::move(sheet);
}

}  // namespace mer
