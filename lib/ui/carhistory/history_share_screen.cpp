/*
 * Draws the switch that makes a car's history public, a tick for its service records, and a card
 * for each of the owner's accidents. The car is picked once at the start, then its settings are
 * loaded, and the rows are drawn from that one settings object. A change asks for consent if
 * sharing is being turned on, sends the new values, and replaces the settings with the service's
 * answer. The accident page opens from here and has the settings loaded again when it reports a
 * change.
 */
#include "lib/ui/carhistory/history_share_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/carlog/car_history.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/carhistory/car_history_api.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/papers/car_accident_screen.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <optional>
#include <vector>

namespace mer {

namespace history_share_detail {

// The text of a reason the service gives for refusing to share.
QString blockerText(const AppLocalizations& l, const QString& code) {
    if (code == u"guest") return l.ahBlockGuest();
    if (code == u"unverified") return l.ahBlockUnverified();
    // Any code other than the two above, even one this screen does not know, gets this text.
    return l.ahBlockNoVin();
}

// The rows show what the service last answered, not what the user last tapped: the switch and the
// tick are drawn from settings_, so a refused or failed change leaves them as they were.
class HistoryShareState : public Loads<CarHistoryShareScreen> {
public:
    void initState() override {
        GarageFacade& app = AppScope::read<GarageFacade>(context());
        const QString& id = widget().args.vehicleId;
        std::optional<Vehicle> car = id.isEmpty() ? app.currentVehicle() : std::nullopt;
        // A given id is looked up among the user's cars to learn whether the car is shared. If it
        // is not found, car stays empty.
        for (const Vehicle& v : app.vehicles())
            if (!id.isEmpty() && v.id == id) car = v;
        // An id that was not found is still used as it is, and the car then counts as not shared.
        // With no id and no current car, vehicleId_ ends up empty.
        vehicleId_ = car ? car->id : id;
        shared_ = car && car->shared;
        // load() reads vehicleId_ and shared_, so both must be set before the base class's own
        // start runs.
        Loads::initState();
    }

    rt::Task<void> load(RunContext) override {
        // Nothing is requested for a car shared with the user or when there is no car; settings_
        // then stays empty.
        if (shared_ || vehicleId_.isEmpty()) co_return;
        const CarHistoryApi api = carHistoryApi(context());
        HistoryShare got = co_await api.share(vehicleId_);
        setState([&] { settings_ = std::move(got); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        auto appBar = tk::AppBar({.title = tk::Text(l.ahShareTitle())});
        if (shared_)
            return tk::Scaffold({.appBar = appBar, .body = EmptyNote(merIcon(glyph::lock), l.ahOwnerOnly(), "ah-owner-only")});
        // rows() dereferences settings_ without a check, so it may be built only when this flag is
        // true.
        return tk::Scaffold({.appBar = appBar, .body = body([this] { return rows(); }, settings_.has_value())});
    }

private:
    std::vector<tk::WidgetPtr> rows() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const tk::TextStyle muted = theme.textTheme.bodySmall.merge({.color = theme.colorScheme.onSurfaceVariant});
        const HistoryShare& s = *settings_;

        std::vector<tk::WidgetPtr> card;
        const std::optional<rt::Instant> since = s.since ? rt::parseIso(QStringView(*s.since)) : std::nullopt;
        // The switch works when the user may share, or when sharing is already on. With may false
        // and on true it can still be turned off; with both false it has no callback. Passing no
        // records value keeps the records choice as it is.
        card.push_back(tk::SwitchListTile(
            {.value = s.on,
             .onChanged = !busy && (s.may || s.on) ? std::function<void(bool)>([this](bool on) { change(on, std::nullopt); }) : nullptr,
             .title = tk::Text(l.ahShareSwitch()),
             .subtitle = tk::Text(s.on ? l.ahShareOn(fmtDate(ctx, since)) : l.ahShareOff()),
             .key = "ah-switch"}));
        if (s.blocker)
            card.push_back(tk::Text(blockerText(l, *s.blocker), {.style = tk::TextStyle{.color = theme.colorScheme.error}, .key = "ah-blocker"}));
        card.push_back(tk::Text(l.ahShareWhat(), {.style = muted}));
        card.push_back(tk::Text(l.ahSharePhotosWarn(), {.style = muted}));
        // The records tick exists only while sharing is on, so it always sends on as true.
        // switchTo then sees no move from off to on and does not ask for consent again. A tick
        // without a value counts as unticked.
        if (s.on)
            card.push_back(tk::CheckboxListTile(
                {.value = s.withRecords,
                 .onChanged = busy ? nullptr : std::function<void(std::optional<bool>)>([this](std::optional<bool> v) { change(true, v.value_or(false)); }),
                 .title = tk::Text(l.ahShareRecords()),
                 .subtitle = tk::Text(l.ahShareRecordsSub()),
                 .key = "ah-records"}));

        std::vector<tk::WidgetPtr> list;
        list.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                         .mainAxisSize = tk::MainAxisSize::min,
                                                         .spacing = 8,
                                                         .children = std::move(card)}),
                                    .key = "ah-card"}));
        list.push_back(tk::Row({.spacing = 8,
                                .children = {tk::Expanded({.child = tk::Text(l.ahMyAccidents(), {.style = theme.textTheme.titleSmall})}),
                                             tk::TextButton({.onPressed = [this] { edit(std::nullopt); },
                                                             .icon = tk::Icon(merIcon(glyph::add), {.size = 18}),
                                                             .child = tk::Text(l.ahAddAccident()),
                                                             .key = "ah-add"})}}));
        // Accidents can be added and are listed while sharing is off as well; this note tells the
        // owner how they stand until then.
        if (!s.on) list.push_back(tk::Text(l.ahPrivateUntilOn(), {.style = muted, .key = "ah-private"}));
        if (s.accidents.empty()) list.push_back(EmptyNote(merIcon(glyph::directions_car), l.ahNoOwnAccidents(), "ah-none"));
        // The arrow at the end of each card points the way the text runs, so it is mirrored in
        // right-to-left languages.
        const bool rtl = tk::Directionality::of(ctx) == tk::TextDirection::rtl;
        for (const OwnAccident& accident : s.accidents) {
            // The tap handler runs later, when a reload may already have replaced settings_ and
            // the list this reference points into, so it keeps its own copy.
            const OwnAccident copy = accident;
            const QString line = accidentDamageLabel(l, accident.damage) + QStringLiteral(" · ") + l.ahPhotoCount(accident.photos);
            list.push_back(SectionCard(
                {.child = tk::Row({.spacing = 12,
                                   .children = {LeadingTile({.icon = merIcon(glyph::warning)}),
                                                tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                   .mainAxisSize = tk::MainAxisSize::min,
                                                                                   .spacing = 2,
                                                                                   .children = {tk::Text(l.ahAccidentOn(fmtDayIn(L10nX::lang(ctx), accident.happenedOn)),
                                                                                                         {.style = theme.textTheme.bodyLarge.merge({.fontWeight = 600})}),
                                                                                                tk::Text(line, {.style = muted})}})}),
                                                tk::Icon(merIcon(rtl ? glyph::chevron_left : glyph::chevron_right))}}),
                 .onTap = [this, copy] { edit(copy); },
                 .key = "ah-acc-" + accident.id}));
        }
        return {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                            .mainAxisSize = tk::MainAxisSize::min,
                            .spacing = 12,
                            .children = std::move(list)})};
    }

    void change(bool on, std::optional<bool> records) { run(switchTo(on, records)); }

    rt::Task<void> switchTo(bool on, std::optional<bool> records) {
        // Consent is asked only on the way from off to on. Turning sharing off, or changing the
        // records tick while it is on, goes straight to the service. Declining stores nothing.
        if (on && (!settings_ || !settings_->on)) {
            const auto& l = L10nX::l(context());
            const bool agreed = co_await confirmDialog(context(), l.ahShareAgree(), l.ahShareWhat() + QStringLiteral("\n\n") + l.ahSharePhotosWarn());
            if (!agreed) co_return;
        }
        // Without a new value the stored one is sent again: turning the switch off while
        // withRecords is true sends on = false, withRecords = true. If no settings are loaded,
        // false is sent.
        const bool withRecords = records.value_or(settings_ ? settings_->withRecords : false);
        // The lambda is no coroutine itself; it only calls store(), whose parameters are copied
        // into its own frame. The values therefore outlast the lambda while the request is
        // running.
        auto trying = tried([this, on, withRecords](RunContext) { return store(on, withRecords); }, true);
        co_await std::move(trying);
    }

    rt::Task<void> store(bool on, bool withRecords) {
        const CarHistoryApi api = carHistoryApi(context());
        HistoryShare got = co_await api.setShare(vehicleId_, on, withRecords);
        // The answer replaces the settings as a whole, so the date, the blocker and the accidents
        // on screen come from the same reply as the switch.
        setState([&] { settings_ = std::move(got); });
    }

    // The accident page (add with none); reloads when it changed anything.
    void edit(std::optional<OwnAccident> accident) { run(openAccident(std::move(accident))); }

    rt::Task<void> openAccident(std::optional<OwnAccident> accident) {
        auto shown = pushRoute(context().ref(), CarAccidentPage{.vehicleId = vehicleId_, .accident = std::move(accident)});
        const std::optional<bool> changed = co_await std::move(shown);
        // A page closed without a result counts as unchanged, so no request is made.
        if (!changed.value_or(false)) co_return;
        co_await quietly();
    }

    // Set once in initState and used for each request and for the accident page; empty means there
    // is no car.
    QString vehicleId_;
    bool shared_ = false;
    // Empty until the first answer arrives, and then replaced whole, not edited field by field.
    std::optional<HistoryShare> settings_;
};

}  // namespace history_share_detail

std::unique_ptr<tk::StateBase> CarHistoryShareScreen::createState() const {
    return std::make_unique<history_share_detail::HistoryShareState>();
}

}  // namespace mer
