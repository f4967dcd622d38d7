/*
 * Builds the owner's home as one list of rows and brings it in over several frames, so that the
 * first frame makes just the top of it. HomeTab::build first sends a guest or an owner without a
 * car elsewhere and waits for the car's log and figures; then it adds the rows in order and notes
 * in steps how many rows each frame may show. FillIn walks through those steps, and SplitGrid
 * halves the work of a tools grid in the same way. The cards open a sheet through showWhy, whose
 * builder holds copies taken when the card was built.
 */
#include "lib/ui/guides/guide_spot.h"
#include "lib/core/base/json_read.h"
#include "lib/ui/workshop/links/my_shops_screen.h"
#include "lib/ui/owner/home_tab.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/settings_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/controller/vehicle_feed.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/core/carlog/home_cards.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/catalog/themes.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/core/records/workshop_links.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/store/shop_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/assistant/assistant_cards.h"
#include "lib/ui/diagnosis/outlook_cards.h"
#include "lib/ui/drive/monitor_parts.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/owner_cards.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/looks/theme_suggestions.h"
#include "lib/ui/owner/hero_card.h"
#include "lib/ui/owner/home_panel.h"
#include "lib/ui/owner/forms/record_form_screen.h"
#include "lib/ui/owner/records_screen.h"
#include "lib/ui/owner/setup_card.h"
#include "lib/ui/owner/tank_screen.h"
#include "lib/ui/owner/tools_grid.h"
#include "lib/ui/pro/capabilities_screen.h"
#include "lib/ui/settings/settings_pages.h"
#include "lib/ui/store/shop_parts.h"
#include "lib/ui/shell/banners.h"
#include "lib/ui/shell/garage.h"
#include "lib/ui/shell/guest_home.h"
#include "lib/ui/shell/notifications_nudge.h"
#include "lib/ui/shell/shell_services.h"
#include "lib/ui/shifts/shift_parts.h"
#include "toolkit/controls/layout.h"
#include "runtime/clock.h"
#include "toolkit/image.h"

namespace mer {
namespace owner_home_tab {

using Rows = std::vector<tk::WidgetPtr>;

// ------------------------------------------------------------ why sheet

void showWhy(const tk::ContextRef& ref, QString title, QString text, std::function<Rows(tk::BuildContext&)> rows) {
    // Opens a bottom sheet with the title, the rows of the caller's builder and the explaining
    // text last. The rows come from a function and not as widgets, so they are made anew, for the
    // sheet's own context, whenever the sheet builds.
    runWhileMounted(ref, [&]() -> rt::Task<void> {
        // Everything is passed as a parameter, not captured: a coroutine copies its parameters
        // into its frame, while the captures of this temporary lambda would be gone once it is
        // first suspended.
        return [](tk::ContextRef r, QString title, QString text, std::function<Rows(tk::BuildContext&)> rows) -> rt::Task<void> {
            if (!r) co_return;
            auto builder = [title, text, rows](tk::BuildContext& c) -> tk::WidgetPtr {
                const auto& theme = tk::Theme::of(c);
                Rows list{tk::Text(title, {.style = theme.textTheme.titleLarge, .key = "why-title"})};
                for (tk::WidgetPtr& w : rows(c)) list.push_back(std::move(w));
                list.push_back(tk::SizedBox({.height = 8}));
                list.push_back(tk::Text(L10nX::l(c).whyTitle(), {.style = theme.textTheme.titleSmall}));
                list.push_back(tk::Text(text, {.key = "why-text"}));
                return tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 20, .top = 4, .right = 20, .bottom = 20},
                                                  .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                       .mainAxisSize = tk::MainAxisSize::min,
                                                                       .spacing = 8,
                                                                       .children = std::move(list)})});
            };
            auto sheet = tk::showModalBottomSheet<bool>(*r, builder, {.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("WhySheet")});
            // Waits until the sheet closes, so the task started here lasts as long as the sheet.
            // The result isn't used.
            co_await std::move(sheet);
        }(ref, std::move(title), std::move(text), std::move(rows));
    });
}

// ------------------------------------------------------------ event rows

struct EventLook {
    char32_t glyph;
    tk::Color color;
};

// Maps an urgency to its icon and colour. An empty or unknown urgency gets a grey question mark,
// so an alert without an explanation still has a look.
EventLook alertLook(const QString& urgency) {
    if (urgency == u"info") return {glyph::info, tk::Color(0xFF2B6CB0)};
    if (urgency == u"check_soon") return {glyph::build, tk::Color(0xFFB7791F)};
    if (urgency == u"urgent") return {glyph::warning, tk::Color(0xFFC2410C)};
    if (urgency == u"stop_safely") return {glyph::block, tk::Color(0xFFB42318)};
    return {glyph::help_outline, tk::Color(0xFF5F6272)};
}

// One line for an event: icon, title, code, time and, for a simulated one, the badge. An alert
// also gets an arrow and a tap that opens its page; inSheet says that the row stands in a sheet,
// which is popped first.
tk::WidgetPtr eventRow(tk::BuildContext& ctx, HomeFacade& app, const CarEvent& e, bool inSheet) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    // An explanation is looked up for alerts and for types other than the three with fixed titles
    // below, since those need none.
    const std::optional<Explanation> why = e.isAlert() || (e.type != u"reading" && e.type != u"cleared" && e.type != u"link_status")
                                               ? app.explanationFor(e)
                                               : std::nullopt;
    // The title is the first that applies: the fixed name of the type, the explanation's title,
    // the raw text, and last the general word for an alert. Empty texts are passed over, so a row
    // isn't left without a title.
    QString title;
    if (e.type == u"reading") title = l.eventTypeReading();
    else if (e.type == u"cleared") title = l.eventTypeCleared();
    else if (e.type == u"link_status") title = l.eventTypeLink();
    else if (why && !why->title.isEmpty()) title = why->title;
    else if (e.rawText && !e.rawText->isEmpty()) title = *e.rawText;
    else title = l.eventTypeAlert();

    tk::WidgetPtr icon;
    if (e.isAlert()) {
        const EventLook look = alertLook(why ? why->urgency : QString());
        icon = tk::Icon(merIcon(look.glyph), {.size = 22, .color = look.color});
    } else {
        icon = tk::Icon(merIconFill(glyph::fiber_manual_record), {.size = 22, .color = theme.colorScheme.outline});
    }
    Rows under;
    if (e.code) under.push_back(CodeLabel(*e.code, {.style = theme.textTheme.bodySmall}));
    // The time of receipt stands in when the car gave no time of measurement.
    under.push_back(tk::Text(fmtDateTime(ctx, e.measuredAt ? e.measuredAt : e.receivedAt), {.style = theme.textTheme.bodySmall}));
    if (e.simulated) under.push_back(SimBadge());
    Rows row{icon, tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                            .mainAxisSize = tk::MainAxisSize::min,
                                            .spacing = 2,
                                            .children = {tk::Text(title, {.maxLines = 2, .overflow = tk::TextOverflow::ellipsis}),
                                                         tk::Wrap({.spacing = 8, .runSpacing = 4, .crossAxisAlignment = tk::CrossAxisAlignment::center,
                                                                   .children = std::move(under)})}}))};
    // Stays empty for an event that isn't an alert, so a tap on such a row does nothing.
    tk::VoidCallback onTap;
    if (e.isAlert()) {
        row.push_back(tk::Icon(merIcon(glyph::chevron_right), {.size = 20}));
        const auto ref = ctx.ref();
        // The id is copied, since the event belongs to a list that may be gone by the time of the
        // tap.
        onTap = [ref, inSheet, id = e.id] {
            if (!ref) return;
            if (inSheet) tk::Navigator::pop(*ref);
            runWhileMounted(ref, [&] { return pushRoute(ref, EventDetailPage{.eventId = id}); });
        };
    }
    return tk::GestureDetector({.onTap = std::move(onTap),
                                .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 6),
                                                      .child = tk::Row({.spacing = 12, .children = std::move(row)})}),
                                .key = tk::Key(QStringLiteral("event-") + e.id)});
}

// ------------------------------------------------------------ cards

Rows readingValues(tk::BuildContext& ctx, const CarEvent& r) {
    // Makes a row for each value the reading has and leaves out the others, so a reading with a
    // fuel level alone gives one row. The card and its sheet both use it and so show the same
    // values.
    const auto& l = L10nX::l(ctx);
    Rows rows;
    auto number = [&](const char* name) { return r.reading(QString::fromLatin1(name)); };
    if (auto v = number("odometerKm")) rows.push_back(LabeledValue({.label = l.readingOdometer(), .value = tk::Text(l.unitKm(fmtNumber(ctx, v->toDouble())))}));
    if (auto v = number("fuelPercent")) rows.push_back(LabeledValue({.label = l.readingFuel(), .value = tk::Text(l.unitPercent(fmtNumber(ctx, v->toDouble())))}));
    if (auto v = number("socPercent")) rows.push_back(LabeledValue({.label = l.readingSoc(), .value = tk::Text(l.unitPercent(fmtNumber(ctx, v->toDouble())))}));
    if (auto v = number("rangeKm")) rows.push_back(LabeledValue({.label = l.readingRange(), .value = tk::Text(l.unitKm(fmtNumber(ctx, v->toDouble())))}));
    // Three outcomes: parked, moving, or no row at all when the reading doesn't say. A missing
    // flag must not be taken for moving.
    if (const std::optional<bool> parked = r.readings ? jBool(jField(*r.readings, "parked")) : std::nullopt) {
        rows.push_back(LabeledValue({.label = l.readingState(), .value = tk::Text(*parked ? l.readingParked() : l.readingMoving())}));
    }
    return rows;
}

Rows readingTimeLines(tk::BuildContext& ctx, const CarEvent& r) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    return {tk::Text(l.measuredAt(fmtDateTime(ctx, r.measuredAt ? r.measuredAt : r.receivedAt)), {.style = theme.textTheme.bodySmall}),
            tk::Text(l.sourceLabel(originLabel(l, r.origin)), {.style = theme.textTheme.bodySmall})};
}

// Without a provider there is no link that could fail, so that state is shown as information, like
// a link that is ok, and not as a problem.
bool warnLink(LinkState s) { return s != LinkState::ok && s != LinkState::noProvider; }

// The text depends on the alerts as well as on the link, so both the card and its sheet pass
// hasAlerts along.
tk::WidgetPtr linkLine(tk::BuildContext& ctx, LinkState state, bool hasAlerts) {
    const auto& l = L10nX::l(ctx);
    return tk::Row({.spacing = 8,
                    .children = {tk::Icon(merIcon(warnLink(state) ? glyph::sync_problem : glyph::info), {.size = 18}),
                                 tk::Expanded(tk::Text(linkStateText(l, state, hasAlerts), {.key = "link-state-text"}))}});
}

// Shows the last reading, or a note that there is none, and the state of the link in both cases.
// The sheet behind it repeats the values and adds the source and the last contact.
tk::WidgetPtr readingCard(tk::BuildContext& ctx, HomeFacade& app, const VehicleFeed& feed) {
    const auto& l = L10nX::l(ctx);
    const std::optional<CarEvent> last = feed.lastReading();
    const LinkState state = app.linkState();
    const bool hasAlerts = !feed.activeAlerts().empty();
    Rows body{CardTitle({.icon = merIcon(glyph::speed), .title = l.homeReadingTitle(), .trailing = last && last->simulated ? tk::WidgetPtr(SimBadge()) : nullptr})};
    if (!last) {
        body.push_back(tk::Text(l.homeNoReading()));
    } else {
        for (auto& w : readingValues(ctx, *last)) body.push_back(std::move(w));
        for (auto& w : readingTimeLines(ctx, *last)) body.push_back(std::move(w));
    }
    body.push_back(linkLine(ctx, state, hasAlerts));
    // Copied for the sheet: the tap comes later, when the feed reference passed to this function
    // may no longer hold.
    const ProviderState provider = feed.provider;
    const auto ref = ctx.ref();
    return TurnedCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 6, .children = std::move(body)}),
                       .onTap = [ref, last, provider, state, hasAlerts] {
                           if (!ref) return;
                           const auto& l = L10nX::l(*ref);
                           // The sheet shows the values the card had when it was built; a reading
                           // that arrives while it is open doesn't change them.
                           showWhy(ref, l.homeReadingTitle(), l.whyReading(), [last, provider, state, hasAlerts](tk::BuildContext& c) {
                               const auto& l = L10nX::l(c);
                               Rows rows;
                               if (last && last->simulated) rows.push_back(SimBadge());
                               if (last) {
                                   for (auto& w : readingValues(c, *last)) rows.push_back(std::move(w));
                                   for (auto& w : readingTimeLines(c, *last)) rows.push_back(std::move(w));
                               }
                               rows.push_back(tk::Text(l.sourceLabel(providerLabel(l, provider.key))));
                               if (provider.lastContactAt) rows.push_back(tk::Text(l.lastContact(fmtDateTime(c, provider.lastContactAt))));
                               rows.push_back(linkLine(c, state, hasAlerts));
                               return rows;
                           });
                       },
                       .key = "card-reading"});
}

// Lists the active alerts on the card and the recent events of any type in the sheet behind it.
tk::WidgetPtr alertsCard(tk::BuildContext& ctx, HomeFacade& app, const VehicleFeed& feed) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const std::vector<CarEvent> alerts = feed.activeAlerts();
    const qint64 count = qint64(alerts.size());
    Rows body{CardTitle({.icon = merIcon(glyph::notifications_active),
                         .title = l.homeAlertsTitle(),
                         .trailing = tk::Text(l.homeAlertsCount(count), {.style = theme.textTheme.bodySmall, .key = "alerts-count"})})};
    if (!alerts.empty()) {
        // The card holds at most six rows, while the count in its title covers all alerts: with
        // nine active the title says 9 and six are listed.
        for (std::size_t i = 0; i < alerts.size() && i < 6; ++i) body.push_back(eventRow(ctx, app, alerts[i], false));
    } else {
        // The text that goes with a working link is used just when the link is ok. In any other
        // state an empty list may mean that nothing came through, so the other text stands there.
        body.push_back(tk::Text(app.linkState() == LinkState::ok ? l.stateOkNoAlerts() : l.homeNoAlerts(), {.key = "alerts-none"}));
    }
    // Reversed before it is cut, so the twelve that stay are the last ones of the feed, with the
    // last of them on top. Cutting first would keep the oldest entries of the list instead.
    std::vector<CarEvent> recent(feed.events.rbegin(), feed.events.rend());
    if (recent.size() > 12) recent.resize(12);
    HomeFacade* a = &app;
    const auto ref = ctx.ref();
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 4, .children = std::move(body)}),
                        .onTap = [ref, a, recent, count] {
                            if (!ref) return;
                            const auto& l = L10nX::l(*ref);
                            showWhy(ref, l.homeAlertsTitle(), l.whyAlerts(), [a, recent, count](tk::BuildContext& c) {
                                const auto& l = L10nX::l(c);
                                Rows rows{tk::Text(l.homeAlertsCount(count))};
                                if (!recent.empty()) {
                                    rows.push_back(tk::Text(l.homeRecentEvents(), {.style = tk::Theme::of(c).textTheme.titleSmall}));
                                    // These rows stand in the sheet, so a tap on an alert has to
                                    // close it first.
                                    for (const CarEvent& e : recent) rows.push_back(eventRow(c, *a, e, true));
                                }
                                return rows;
                            });
                        },
                        .key = "card-alerts"});
}

tk::WidgetPtr maintenanceCard(tk::BuildContext& ctx, LogFacade& app, const Vehicle& car) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    std::optional<ServiceRecord> last;
    // Takes the last service from the same figures, asked with the same inputs, as the home panel;
    // the card and the panel's maintenance tile thus speak of the same record.
    last = app.ownerLog().homeFigures(car.id, app.ownerLog().odometerKm(car.id), app.carBook().profile(car.id).tankLiters, app.clock().now()).lastService;
    Rows body{CardTitle({.icon = merIcon(glyph::build), .title = l.homeMaintenanceTitle()})};
    const auto ref = ctx.ref();
    // With no record the card offers the form to add one; with a record it shows the title and one
    // line of details.
    if (!last) {
        body.push_back(tk::Text(l.homeNoMaintenance()));
        body.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::OutlinedButton({.onPressed = [ref] { runWhileMounted(ref, [&] { return openRecordForm(ref); }); },
                                                               .icon = tk::Icon(merIcon(glyph::add), {.size = 18}),
                                                               .child = tk::Text(l.homeAddMaintenance()),
                                                               .key = "home-add-maintenance"})}));
    } else {
        body.push_back(tk::Text(last->title, {.style = theme.textTheme.bodyLarge, .key = "home-last-service"}));
        // The day is always there; the odometer and the amount join it when the record has them,
        // so no empty part is left between the dots.
        QStringList parts{fmtDay(ctx, last->performedOn)};
        if (last->odometerKm) parts << l.unitKm(fmtNumber(ctx, *last->odometerKm));
        if (last->totalAmount) parts << fmtMoney(last->totalAmount->toDouble(), last->currency);
        body.push_back(tk::Text(parts.join(QStringLiteral(" · ")), {.style = theme.textTheme.bodySmall}));
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 6, .children = std::move(body)}),
                        .onTap = [ref, last] {
                            // The texts are looked up again at the tap through the reference. The
                            // one used by the build isn't captured, as it may be out of date by
                            // then.
                            if (!ref) return;
                            const auto& l = L10nX::l(*ref);
                            // The sheet has a button to the records in both cases, so the list can
                            // be reached from here before the first service is stored.
                            showWhy(ref, l.homeMaintenanceTitle(), l.whyMaintenance(), [last](tk::BuildContext& c) {
                                const auto& l = L10nX::l(c);
                                Rows rows;
                                if (!last) {
                                    rows.push_back(tk::Text(l.homeNoMaintenance()));
                                } else {
                                    rows.push_back(tk::Text(last->title));
                                    rows.push_back(tk::Text(fmtDay(c, last->performedOn)));
                                    if (last->odometerKm) rows.push_back(tk::Text(l.unitKm(fmtNumber(c, *last->odometerKm))));
                                    rows.push_back(tk::Text(last->byWorkshop() ? l.recByWorkshop() : l.recByOwner()));
                                }
                                const auto sheet = c.ref();
                                rows.push_back(tk::OutlinedButton({.onPressed = [sheet] {
                                                                       if (!sheet) return;
                                                                       // The navigator's context is fetched before the pop,
                                                                       // because the sheet's own context goes away with the
                                                                       // sheet. The records page is then opened from the
                                                                       // navigator, which stays.
                                                                       const tk::ContextRef under = tk::Navigator::of(*sheet).context().ref();
                                                                       tk::Navigator::pop(*sheet);
                                                                       runWhileMounted(under, [&] { return pushRoute(under, ServiceRecordsPage{}); });
                                                                   },
                                                                   .child = tk::Text(l.toolRecords()),
                                                                   .key = "why-records"}));
                                return rows;
                            });
                        },
                        .key = "card-maintenance"});
}

// ------------------------------------------------------------ strips and entries

tk::WidgetPtr toShopStrip(tk::BuildContext& ctx, ShopFacade& app) {
    // Null means that there is no strip. The tab's add() skips a null widget and noCarYet tests
    // for it, so any new caller must do the same.
    const std::optional<MyPlace> place = app.place();
    if (!place) return nullptr;
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    ShopFacade* a = &app;
    const auto ref = ctx.ref();
    // The tap just switches the app to shop mode; no page is pushed from here.
    return SectionCard({.child = tk::Row({.spacing = 12,
                                          .children = {LeadingTile({.icon = merIcon(glyph::build), .size = 36}),
                                                       tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                .mainAxisSize = tk::MainAxisSize::min,
                                                                                .children = {tk::Text(place->name, {.style = theme.textTheme.titleMedium}),
                                                                                             tk::Text(l.gwToShop(), {.style = theme.textTheme.bodySmall})}})),
                                                       tk::Icon(merIcon(glyph::chevron_right), {.size = 20})}}),
                        .onTap = [ref, a] { runWhileMounted(ref, [&] { return a->setShopMode(true); }); },
                        .key = "to-shop"});
}

// The search entry: it looks like a field and takes typing as one. A tap
// opens the tools page; a key typed into it opens the page on the entry's
// own text, so keys that still reach the entry while the page opens go on
// into the page's search, and nothing typed is lost on the way.
class ToolsSearchEntry : public tk::StatefulWidget {
public:
    ToolsSearchEntry() : tk::StatefulWidget(tk::Key(QStringLiteral("tools-search"))) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// Owns the text controller that the entry and the search page share while the page is open. open_
// is true from the first tap or key until that page has closed.
class ToolsSearchEntryState : public tk::State<ToolsSearchEntry> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const MerLook look = MerLook::of(ctx);
        return tk::Semantics(
            {.label = l.trnSearch(),
             .button = true,
             .child = tk::Container({.padding = tk::EdgeInsetsDirectional{.start = 18, .end = 18},
                                     .decoration = tk::BoxDecoration{.color = look.tile(),
                                                                     .border = tk::BorderSide{.color = look.accent().withOpacity(0.25), .width = 1},
                                                                     .borderRadius = tk::BorderRadius::circular(26)},
                                     .height = 52,
                                     .child = tk::Row({.spacing = 12,
                                                       .children = {tk::Icon(merIcon(glyph::search), {.size = 22, .color = look.accent()}),
                                                                    tk::Expanded(tk::TextField({.controller = typed_,
                                                                                                .decoration = {.hintText = l.trnSearch(), .border = false},
                                                                                                .textInputAction = tk::TextInputAction::search,
                                                                                                .style = {.color = look.ink()},
                                                                                                .onChanged = [this](const QString& t) {
                                                                                                    // Blank text opens nothing. That matters when the
                                                                                                    // field is cleared as well: should the clearing be
                                                                                                    // reported as a change, it can't open the page
                                                                                                    // again.
                                                                                                    if (!t.trimmed().isEmpty()) open();
                                                                                                },
                                                                                                .onTap = [this] { open(); },
                                                                                                .key = "tools-search-field"}))}})})});
    }

private:
    // Both a tap and a typed key lead here, and one visit can cause several calls. The flag is set
    // before the task starts, so the second call returns at once and one page is opened.
    void open() {
        if (open_) return;  // the page is opening or open: typing goes on there
        open_ = true;
        run(showPage());
    }
    rt::Task<void> showPage() {
        const tk::ContextRef ref = context().ref();
        // The page gets the text typed so far and also the controller itself, by which it can
        // follow what is typed into the entry from now on.
        auto shown = pushRoute(ref, ToolsSearchPage{.query = typed_->text(), .typing = typed_});
        co_await std::move(shown);
        // Once the page is gone, the entry is empty again for the next time.
        open_ = false;
        // Cleared after the wait, not before it: the page shares this controller, and clearing it
        // earlier would take the text from a search still in use.
        typed_->clear();
    }
    bool open_ = false;
    // Shared ownership, so the controller stays alive as long as the entry or the page still holds
    // it.
    std::shared_ptr<tk::TextEditingController> typed_ = std::make_shared<tk::TextEditingController>();
};

std::unique_ptr<tk::StateBase> ToolsSearchEntry::createState() const { return std::make_unique<ToolsSearchEntryState>(); }

// Handles both buttons of the prompt. Yes first turns the reminders on and then stores that the
// prompt was answered; no just stores the answer.
rt::Task<void> answerPrompt(tk::ContextRef ref, bool turnOn) {
    if (!ref) co_return;
    // Both facades are read before the first wait, since the context may be gone after it and
    // couldn't be asked then.
    HomeFacade* app = &AppScope::read<HomeFacade>(*ref);
    LogFacade* log = &AppScope::read<LogFacade>(*ref);
    if (turnOn) {
        const ShellServices& services = ShellScope::of(*ref);
        // The shell may bring its own way to turn reminders on. It goes first when it is set, and
        // the log's plain switch is the other way.
        if (services.turnOnPhoneReminders) {
            co_await services.turnOnPhoneReminders(ref);
        } else {
            // Asks the system, keeps the switch and plans the notices.
            co_await log->ownerLog().setPhoneReminders(true);
        }
        // If the tab went away while the system was asking, the answer isn't stored, and the
        // prompt can come up again.
        if (!ref) co_return;
    }
    // Stored for a no as well; notificationsPrompt tests this mark and leaves the card out from
    // then on.
    co_await app->answerReminderNudge();
    if (ref) app->touch();
}

// Gives the card only when it has a use: the shell can show phone notices, reminders are off,
// there is a current car and the question is still open. In any other case it gives null, which
// the tab's add() skips.
tk::WidgetPtr notificationsPrompt(tk::BuildContext& ctx, HomeFacade& app) {
    if (!ShellScope::of(ctx).phoneNotices) return nullptr;
    // Either sign is enough to count reminders as on: the current state or the stored wish.
    const bool on = app.phoneReminders() || app.remindersStoredOn();
    if (on || !app.currentVehicle() || app.reminderNudgeAnswered()) return nullptr;
    const auto& l = L10nX::l(ctx);
    const auto ref = ctx.ref();
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 8,
                                             .children = {CardTitle({.icon = merIcon(glyph::notifications), .title = l.pushPromptTitle()}),
                                                          tk::Text(l.pushPromptBody()),
                                                          tk::Wrap({.spacing = 8, .runSpacing = 8,
                                                                    .children = {tk::FilledButton({.onPressed = [ref] { runWhileMounted(ref, [&] { return answerPrompt(ref, true); }); },
                                                                                                   .child = tk::Text(l.pushPromptYes()),
                                                                                                   .key = "push-prompt-yes"}),
                                                                                 tk::TextButton({.onPressed = [ref] { runWhileMounted(ref, [&] { return answerPrompt(ref, false); }); },
                                                                                                 .child = tk::Text(l.pushPromptNo()),
                                                                                                 .key = "push-prompt-no"})}})}}),
                        .key = "push-prompt"});
}

// Makes six tiles in either case: four fixed ones, then the shop or the documents, then the
// expenses.
tk::WidgetPtr mainTiles(tk::BuildContext& ctx, HomeFacade& app) {
    const auto& l = L10nX::l(ctx);
    std::vector<ToolEntry> tiles{
        {.id = QStringLiteral("main-shift"), .icon = glyph::local_taxi, .label = l.workTitle(), .page = ShiftPage{}},
        {.id = QStringLiteral("main-parking"), .icon = glyph::local_parking, .label = l.pkTitle(), .page = ParkingPage{}},
        {.id = QStringLiteral("main-monitor"), .icon = glyph::speed, .label = l.monTitle(), .page = MonitorPage{}},
        {.id = QStringLiteral("main-diagnosis"), .icon = glyph::settings_suggest, .label = l.toolDiagnosis(), .page = DiagnosisHubPage{}},
    };
    // The two share one place, so the tiles around them don't move when the shop opens or closes.
    if (app.shop().shop().open)
        tiles.push_back({.id = QStringLiteral("main-shop"), .icon = glyph::storefront, .label = l.stTitle(), .page = ShopPage{}});
    else
        tiles.push_back({.id = QStringLiteral("main-documents"), .icon = glyph::description, .label = l.toolDocuments(), .page = DocumentsPage{}});
    tiles.push_back({.id = QStringLiteral("main-expenses"), .icon = glyph::receipt_long, .label = l.toolExpenses(), .page = ExpensesPage{}});
    // No onOpen here, so opening one of these tiles isn't remembered; the grids in toolsSection
    // pass rememberTool for that.
    return ToolsGrid({.tools = std::move(tiles), .onOpen = {}, .keyPrefix = QStringLiteral("tool-"), .key = "home-main"});
}

// A tools group's grid made over two frames: the first half of its tiles in
// the frame that brings the group in, the rest a frame's time later (one
// group's tiles cost about a frame on their own). Later builds show every
// tile.
struct SplitGridArgs {
    ToolsGridArgs grid;
    // Held by reference, so the clock must outlive the grid. The timer for the second half runs on
    // it.
    rt::Clock& clock;
};
class SplitGrid : public tk::StatefulWidget {
public:
    explicit SplitGrid(SplitGridArgs a) : tk::StatefulWidget(tk::Key()), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    SplitGridArgs args;
};
class SplitGridState : public tk::State<SplitGrid> {
public:
    void initState() override {
        // The timer is set after the first frame is drawn, not from initState directly, so the
        // wait is counted from a frame that has already shown the first half.
        addPostFrameCallback([this] {
            next_ = rt::Timer(widget().args.clock, kFrame, [this] { setState([this] { whole_ = true; }); });
        });
    }
    tk::WidgetPtr build(tk::BuildContext&) override {
        ToolsGridArgs a = widget().args.grid;
        // Rounded up, so seven tiles start with four and a single tile is there from the first
        // frame. The cut is made on a copy, and the widget's own list stays whole for the next
        // build.
        if (!whole_) a.tools.resize((a.tools.size() + 1) / 2);
        return std::make_shared<ToolsGrid>(std::move(a));
    }

private:
    static constexpr rt::Micros kFrame = rt::milliseconds(16);
    // Goes from false to true once and stays there, so a rebuild doesn't hide the second half
    // again.
    bool whole_ = false;
    rt::Timer next_;
};
std::unique_ptr<tk::StateBase> SplitGrid::createState() const { return std::make_unique<SplitGridState>(); }

// Gives one row per tools group, with its title and a grid. The tab needs them apart, since it
// brings the groups in one after another.
Rows toolsSection(tk::BuildContext& ctx, HomeFacade& app) {
    const auto& theme = tk::Theme::of(ctx);
    Rows out;
    const std::vector<ToolGroup> groups = toolGroups(ctx);
    HomeFacade* home = &app;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // An empty group is skipped, but the index still counts it. The names "tools-0", "tools-1"
        // and so on thus follow a group's place in toolGroups, not its place on the screen.
        if (groups[i].tools.empty()) continue;
        out.push_back(std::make_shared<GuideSpot>(QStringLiteral("tools-") + QString::number(i), tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                  .spacing = 8,
                                  .children = {tk::Padding({.padding = tk::EdgeInsets{.left = 4, .top = 12, .right = 4, .bottom = 0},
                                                            .child = tk::Text(groups[i].title, {.style = theme.textTheme.titleMedium})}),
                                               std::make_shared<SplitGrid>(SplitGridArgs{
                                                   .grid = {.tools = groups[i].tools,
                                                            .onOpen = [home](QString id) { return home->rememberTool(std::move(id)); },
                                                            .keyPrefix = QStringLiteral("tool-")},
                                                   .clock = app.clock()})},
                                  .key = tk::Key(QStringLiteral("tools-") + QString::number(i))})));
    }
    return out;
}

// The theme's background picture, read once per asset id: the list alone
// until (and unless) bytes come, else the picture under a veil.
struct BackgroundArgs {
    QString assetId;
    tk::WidgetPtr child;
    tk::Key key;
};
class Background : public tk::StatefulWidget {
public:
    explicit Background(BackgroundArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    BackgroundArgs args;
};
// Loads once, from initState. The parent puts the asset id in the widget's key, so another picture
// gets a new state and its own load.
class BackgroundState : public tk::State<Background> {
public:
    void initState() override { run(load()); }
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        // Covers loading, failure and empty bytes alike: the list is usable from the start and
        // doesn't wait for the picture.
        if (!bytes_ || bytes_->isEmpty()) return widget().args.child;
        const auto& theme = tk::Theme::of(ctx);
        // The order makes the layers: picture, veil, list. The veil has the theme's surface colour
        // at 82%, which leaves the picture faint enough for text to be read over it.
        return tk::Stack({.fit = tk::StackFit::expand,
                          .children = {tk::ExcludeSemantics(tk::Image::memory(*bytes_, {.fit = tk::BoxFit::cover})),
                                       tk::Container({.color = theme.colorScheme.surface.withOpacity(0.82)}),
                                       widget().args.child}});
    }

private:
    rt::Task<void> load() {
        GarageFacade* app = &AppScope::read<GarageFacade>(context());
        std::optional<QByteArray> got;
        try {
            got = co_await app->assetBytes(widget().args.assetId);
        } catch (const std::exception&) {
            got.reset();
        }
        // With no bytes there is nothing new to draw, so the rebuild is left out.
        if (!got) co_return;
        setState([&] { bytes_ = std::move(got); });
    }
    std::optional<QByteArray> bytes_;
};
std::unique_ptr<tk::StateBase> Background::createState() const { return std::make_unique<BackgroundState>(); }

// The tab's rows in a list, filled in over its first frames: the first
// shows the rows up to `steps[0]`, each frame after it (a frame's time later)
// the rows up to the next step, and from then on every row. The frame that
// fills a loaded tab in makes, lays out and shows the cards at its top, not
// every card and grid of the tab at once; later builds (a change of the log,
// a language switch) show all rows at once.
struct FillInArgs {
    Rows rows;
    // Counts of rows, not indexes, in rising order. Two equal counts in a row make a frame that
    // adds nothing, which the tab uses as a pause. Rows after the last count come when the steps
    // are used up.
    std::vector<std::size_t> steps;
    rt::Clock& clock;
    tk::Insets padding;
    tk::Key key;
};
class FillIn : public tk::StatefulWidget {
public:
    // The key in the args isn't given to this widget; build passes it on to the list view.
    explicit FillIn(FillInArgs a) : tk::StatefulWidget(tk::Key()), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    FillInArgs args;
};
class FillInState : public tk::State<FillIn> {
public:
    void initState() override { stepAfterFrame(); }
    tk::WidgetPtr build(tk::BuildContext&) override {
        const FillInArgs& a = widget().args;
        Rows shown = a.rows;
        // With 20 rows and steps of 8 and 12, three frames show 8, 12 and 20 rows. The second test
        // keeps resize from growing the list: a step beyond the rows shows them all and adds no
        // null widgets.
        if (step_ < a.steps.size() && a.steps[step_] < shown.size()) shown.resize(a.steps[step_]);
        return tk::ListView({.padding = a.padding, .children = std::move(shown), .key = a.key});
    }

private:
    // The next step a frame's time after the frame that draws this one.
    void stepAfterFrame() {
        // Ends the chain: after the last step nothing more is planned. step_ stays at the end, so
        // later builds don't start the filling again.
        if (step_ >= widget().args.steps.size()) return;
        addPostFrameCallback([this] {
            next_ = rt::Timer(widget().args.clock, kFrame, [this] {
                // The step goes up before the next one is planned, because stepAfterFrame tests
                // step_ to see whether any step is left.
                setState([this] { ++step_; });
                stepAfterFrame();
            });
        });
    }
    static constexpr rt::Micros kFrame = rt::milliseconds(16);
    // How many steps are done; from steps.size() on, every row is shown.
    std::size_t step_ = 0;
    rt::Timer next_;
};
std::unique_ptr<tk::StateBase> FillIn::createState() const { return std::make_unique<FillInState>(); }

// The screen of an owner without a car: add one or join a shared one. The way to the shop is kept
// on top, since such a user may still have a place there.
tk::WidgetPtr noCarYet(tk::BuildContext& ctx, ShopFacade& app) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const auto ref = ctx.ref();
    Rows column;
    if (auto strip = toShopStrip(ctx, app)) column.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(16, 8), .child = strip}));
    // Takes the height left below the strip and centres its content, and scrolls when the window
    // is too low for it.
    column.push_back(tk::Expanded(tk::Center(tk::SingleChildScrollView(
        {.padding = tk::EdgeInsets::all(24),
         .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                              .spacing = 12,
                              .children = {BrandLogo({.size = 44}),
                                           tk::Text(l.setupNoCarTitle(), {.style = theme.textTheme.headlineSmall.merge({.fontWeight = 800}),
                                                                          .textAlign = tk::TextAlign::center}),
                                           tk::Text(l.setupNoCarBody(), {.textAlign = tk::TextAlign::center}),
                                           tk::FilledButton({.onPressed = [ref] { runWhileMounted(ref, [&] { return openVehiclePicker(ref); }); },
                                                             .icon = tk::Icon(merIcon(glyph::add)),
                                                             .child = tk::Text(l.addVehicle()),
                                                             .key = "home-add-vehicle"}),
                                           tk::TextButton({.onPressed = [ref] { runWhileMounted(ref, [&] { return joinCar(ref); }); },
                                                           .child = tk::Text(l.shareCarJoin()),
                                                           .key = "home-join"})}})}))));
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(column)});
}

}  // namespace owner_home_tab

// Leaves early for a guest, for an owner without a car and while data loads, so all code after
// that can count on a car and finished figures. The rest is the order of the rows, with steps
// noted between them.
tk::WidgetPtr HomeTab::build(tk::BuildContext& ctx) const {
    using namespace owner_home_tab;
    HomeFacade& app = AppScope::of<HomeFacade>(ctx);
    LogFacade& log = AppScope::of<LogFacade>(ctx);
    ShopFacade& workshop = AppScope::of<ShopFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    const auto& user = app.user();
    // A guest is sent away only without a car; a guest who has one gets the full tab. A missing
    // user counts as a guest.
    if (!car && (!user || user->isGuest)) return GuestHome();
    if (!car) return noCarYet(ctx, workshop);
    // The car's records, expenses, papers and book are read off the window's
    // thread the first time, and its figures worked out there: the tab shows
    // it is loading until they are in.
    if (tk::WidgetPtr loading = carLogLoading(log, car->id, {CarLogPart::records, CarLogPart::expenses, CarLogPart::documents, CarLogPart::book}))
        return loading;
    // The same four inputs that the panel, the spending card and the maintenance card give to
    // homeFigures. When one changes here it must change there, or the tab would wait for figures
    // other than those it shows.
    if (!log.ownerLog().homeFiguresReady(car->id, log.ownerLog().odometerKm(car->id), app.carBook().profile(car->id).tankLiters, app.clock().now()))
        return loadingBlock(QStringLiteral("carlog-loading"));

    // A reference, whose address goes to the panel. The cards below copy from it what their sheets
    // need.
    const VehicleFeed& feed = app.feed(car->id);
    const ThemeDef theme = AppScope::of<SettingsFacade>(ctx).activeTheme();
    const auto ref = ctx.ref();
    Rows list;
    // Skips null, so a strip with nothing to show needs no test of its own. It also keeps the
    // list's size equal to the rows really there, which the steps rely on.
    auto add = [&list](tk::WidgetPtr w) {
        if (w) list.push_back(std::move(w));
    };
    add(toShopStrip(ctx, workshop));
    // The walkie strip (nothing on this build).
    add(std::make_shared<WalkieStrip>(WalkieStrip::MakeRadio{}, tk::Key(QStringLiteral("home-walkie"))));
    add(std::make_shared<ShopNewsStrip>());
    // The car is copied into the card, so the card doesn't depend on the local variable after this
    // build.
    add(guideSpot("hero", HeroCard({.vehicle = *car})));
    add(ShiftStrip());
    // The drive watch while it runs (nothing while it is off).
    add(MonitorStrip());
    // The parked strip would stand here; the desktop has no parking source,
    // so it never shows.
    add(guideSpot("panel", HomePanel({.feed = &feed})));
    add(guideSpot("main", mainTiles(ctx, app)));
    add(tk::SizedBox({.height = 4}));
    add(std::make_shared<ToolsSearchEntry>());
    // What the window shows at first ends here; the cards come in the next three frames.
    std::vector<std::size_t> steps{list.size()};
    add(notificationsPrompt(ctx, app));
    add(guideSpot("setup", SetupCard()));
    // The store's card while an order of the owner's is open.
    if (!app.shop().openOrders().empty()) add(ShopCard());
    add(std::make_shared<SmartAssistantCard>());
    add(SpendCard());
    // A step is the size of the list at this point, so it covers what has been added so far. Rows
    // moved across such a line appear in another frame.
    steps.push_back(list.size());
    add(RangeCard());
    add(BannerStrip({.slot = QStringLiteral("home"), .padding = tk::EdgeInsets::symmetric(0, 6)}));
    add(OutlookHomeCard());
    steps.push_back(list.size());
    // The theme decides the order of these cards. An id other than the three named below gives the
    // next-reminder card.
    for (const QString& id : homeCardOrder(theme.cardOrder)) {
        if (id == u"reading") add(readingCard(ctx, app, feed));
        else if (id == u"alerts") add(alertsCard(ctx, app, feed));
        else if (id == u"maintenance") add(maintenanceCard(ctx, log, *car));
        else add(NextReminderCard());
    }
    add(ThemeSuggestionCard());
    add(tk::OutlinedButton({.onPressed = [ref] {
                                runWhileMounted(ref, [&] { return pushPage(ref, std::make_shared<CapabilitiesScreen>()); });
                            },
                            .icon = tk::Icon(merIcon(glyph::checklist), {.size = 18}),
                            .child = tk::Text(l.capsTitle()),
                            .key = "open-capabilities"}));
    // Then the tools' groups, one every two frames: a group's grid makes the
    // second half of its tiles in the frame after the one that brings it in.
    std::size_t group = 0;
    for (tk::WidgetPtr& w : toolsSection(ctx, app)) {
        // Noted before the group is added, so it ends just in front of it. With 20 rows and two
        // groups the steps are 20, 21 and 21: the first group comes after the 20, and the second
        // waits one frame more.
        steps.push_back(list.size());
        // The doubled step is the pause in which the group before it makes its second half. The
        // first group has none before it and needs no pause.
        if (group++ > 0) steps.push_back(list.size());
        add(std::move(w));
    }
    // No step is noted after the last group, so this button and the sync line come in together
    // with that group.
    if (app.simEnabled())
        add(tk::FilledButton({.onPressed = [ref] { runWhileMounted(ref, [&] { return showSimSheet(ref); }); },
                              .icon = tk::Icon(merIcon(glyph::science)),
                              .child = tk::Text(l.homeGenerateTestAlert()),
                              .key = "generate-test-alert"}));
    add(SyncStatus());

    HomeFacade* a = &app;
    tk::WidgetPtr body = tk::RefreshIndicator(
        {.onRefresh = [a] { return a->syncAll(); },
         .child = std::make_shared<FillIn>(FillInArgs{.rows = std::move(list),
                                                      .steps = std::move(steps),
                                                      .clock = app.clock(),
                                                      .padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24},
                                                      .key = "home-list"})});
    // The asset id in the key makes a new picture start a new load. A theme without a picture gets
    // the bare list.
    if (theme.backgroundAssetId)
        return Background({.assetId = *theme.backgroundAssetId, .child = body, .key = tk::Key(QStringLiteral("home-bg|") + *theme.backgroundAssetId)});
    return body;
}

// Lets the user pick a scenario, runs it and reports the outcome in a snack. The context is tested
// again after each wait, because the tab may have gone in the meantime.
rt::Task<void> showSimSheet(tk::ContextRef ref) {
    if (!ref) co_return;
    // Static, so the sheet's builder can use it without capturing it and still finds it after this
    // function has been suspended.
    static const char* const kScenarios[] = {"known_code", "unknown_code", "alert_no_dtc", "clear_last", "reading",
                                             "stale_reading", "device_offline", "link_restore", "auth_expired"};
    auto builder = [](tk::BuildContext& c) -> tk::WidgetPtr {
        const auto& l = L10nX::l(c);
        const auto& theme = tk::Theme::of(c);
        const auto sheet = c.ref();
        owner_home_tab::Rows rows{tk::Text(l.simChooseScenario(), {.style = theme.textTheme.titleMedium}),
                                  tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}),
                                  tk::Text(l.simNote(), {.style = theme.textTheme.bodySmall})};
        for (const char* s : kScenarios) {
            const QString id = QString::fromLatin1(s);
            rows.push_back(tk::ListTile({.leading = tk::Icon(merIcon(glyph::science)),
                                         .title = tk::Text(simScenarioLabel(l, id)),
                                         .onTap = [sheet, id] {
                                             // The id given to pop becomes the result of the sheet
                                             // that is awaited below. A sheet closed in another
                                             // way gives no result.
                                             if (sheet) tk::Navigator::pop(*sheet, id);
                                         },
                                         .key = tk::Key(QStringLiteral("sim-") + id)}));
        }
        return tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 20, .top = 4, .right = 20, .bottom = 20},
                                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                               .mainAxisSize = tk::MainAxisSize::min,
                                                               .spacing = 6,
                                                               .children = std::move(rows)})});
    };
    auto sheet = tk::showModalBottomSheet<QString>(*ref, builder, {.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("SimSheet")});
    const std::optional<QString> chosen = co_await std::move(sheet);
    // Nothing was chosen or the tab is gone; no simulation is started in either case.
    if (!chosen || !ref) co_return;
    HomeFacade* app = &AppScope::read<HomeFacade>(*ref);
    // Keeps the error beyond the handler, so success and failure go on through the same context
    // test and end in one snack.
    std::exception_ptr failed;
    try {
        co_await app->triggerSimulation(*chosen);
    } catch (...) {
        failed = std::current_exception();
    }
    // Tested once more because the simulation was awaited; without a context there is no place for
    // the snack.
    if (!ref) co_return;
    const auto& l = L10nX::l(*ref);
    showSnack(*ref, failed ? errorText(l, failed) : l.simSent());
}

}  // namespace mer
