/*
 * Turns the ids of the tool catalogue into tiles that can be drawn and opened. The id is the key
 * throughout: it picks the label, the glyph and the page from three separate tables. toolGroups
 * collects facts about the current car and account, lets the catalogue choose and order the tools
 * by them, and joins every chosen id with its table entries. ToolsGrid draws whatever list it is
 * given, so a screen can also pass its own selection, such as recent tools or search hits. A
 * missing label or glyph has a fallback, but a missing page drops the tile.
 */
#include "lib/ui/owner/tools_grid.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/tool_catalogue.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/store/shop_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/shell/shell_services.h"
#include "toolkit/controls/layout.h"

#include <QStringView>
#include <utility>

namespace mer {
namespace owner_tools_grid {

// The table holds pointers to the text methods, not finished texts, so the one static table serves
// every language: the method is called on the `l` passed in. An id without an entry comes back as
// its own label, so the tile still shows something readable.
QString labelOf(const AppLocalizations& l, const QString& id) {
    using L = AppLocalizations;
    static const QHash<QString, QString (L::*)() const> labels{
        {"records", &L::toolRecords},     {"expenses", &L::toolExpenses},   {"tank", &L::tankTitle},
        {"finance", &L::toolFinance},     {"year", &L::yearTitle},          {"work", &L::workTitle},
        {"summary", &L::toolSummary},     {"shop", &L::stTitle},            {"parts", &L::partsTitle},
        {"market", &L::marketTitle},      {"import", &L::toolImport},       {"transfer", &L::trTitle},
        {"obd", &L::toolDiagnosis},       {"monitor", &L::monTitle},        {"buyer", &L::buyTitle},
        {"repair-ok", &L::okTitle},       {"wiring", &L::wirTitle},         {"circuits", &L::cirTitle},
        {"tyres", &L::tyresTitle},        {"tyrefit", &L::tfTitle},         {"vin", &L::vinTitle},
        {"odometer", &L::merTitle},       {"resets", &L::prTitle},          {"season", &L::seasonTool},
        {"reminders", &L::remTitle},      {"assistant", &L::toolAssistant}, {"battery", &L::liveVoltage},
        {"twin", &L::toolTwin},           {"checkpoint", &L::checkpointTitle}, {"fines", &L::finesTitle},
        {"documents", &L::toolDocuments}, {"drive", &L::driveTitle},        {"trips", &L::tripTitle},
        {"parking", &L::pkTitle},         {"dashcam", &L::dcTitle},         {"loan", &L::loanTitle},
        {"travel", &L::travelTitle},      {"accident", &L::accTitle},       {"passport", &L::toolPassport},
        {"sale", &L::saleTitle},          {"contract", &L::ctTitle},        {"training", &L::trnTitle},
        {"ideas", &L::ideaTitle},         {"myshop", &L::gwTitle},          {"workshops", &L::toolWorkshops},
        {"inbox", &L::toolInbox},         {"link", &L::toolLink},
    };
    const auto it = labels.constFind(id);
    // `*it` is the member pointer stored for the id and `l.*` calls it on this language's texts;
    // "tank", for example, ends in l.tankTitle().
    return it == labels.constEnd() ? id : (l.**it)();
}

// Collects what the catalogue's rules are decided on. The facts about the car come from three
// facades, and those that need a car are filled only when there is one; without it they keep the
// defaults of ToolFacts and hasVehicle is false.
ToolFacts factsOf(HomeFacade& app, DiagnosisFacade& diagnosis, LogFacade& log) {
    ToolFacts f;
    const std::optional<Vehicle> car = app.currentVehicle();
    f.hasVehicle = car.has_value();
    f.powertrain = app.currentPowertrain();
    f.shopOpen = app.shop().shop().open;
    f.vehicleData = diagnosis.guide().vehicleData;
    // The battery info is optional even with a car. Without it batteryApplicable keeps its default
    // instead of being taken for a no.
    if (car)
        if (const std::optional<BatteryInfo> battery = log.ownerLog().battery(car->id)) f.batteryApplicable = battery->applicable;
    if (car) {
        f.providerKey = car->provider.key;
        f.vehicleShared = car->shared;
        // One capability with the status "requires_link" is enough to set the flag, and nothing in
        // the loop clears it again. A car without a known variant leaves it as it was.
        if (const Variant* variant = app.currentVariant())
            for (const Capability& c : variant->capabilities)
                if (c.status == u"requires_link") f.variantNeedsLink = true;
    }
    return f;
}

}  // namespace owner_tools_grid

namespace owner_tools_grid {

// The glyph of a tool's tile.
char32_t toolGlyph(const QString& id) {
    // A plain array searched from the front: the list is short and is read once per tile. Several
    // tools share a glyph on purpose of the table, such as "tyres" and "tyrefit", so a glyph does
    // not identify a tool.
    static const std::pair<QStringView, char32_t> glyphs[] = {
        {u"records", glyph::receipt_long}, {u"expenses", glyph::payments}, {u"tank", glyph::local_gas_station}, {u"finance", glyph::bar_chart},
        {u"year", glyph::event}, {u"work", glyph::local_taxi}, {u"summary", glyph::calendar_month}, {u"shop", glyph::storefront},
        {u"parts", glyph::inventory_2}, {u"market", glyph::trending_up}, {u"import", glyph::upload_file}, {u"transfer", glyph::sync_alt},
        {u"obd", glyph::settings_suggest}, {u"monitor", glyph::speed}, {u"buyer", glyph::local_offer}, {u"repair-ok", glyph::handyman},
        {u"wiring", glyph::cable}, {u"circuits", glyph::schema}, {u"tyres", glyph::tire_repair}, {u"tyrefit", glyph::tire_repair},
        {u"vin", glyph::pin}, {u"odometer", glyph::speed}, {u"resets", glyph::restart_alt}, {u"season", glyph::wb_sunny},
        {u"reminders", glyph::notifications}, {u"assistant", glyph::memory}, {u"battery", glyph::battery_full}, {u"twin", glyph::settings_input_component},
        {u"checkpoint", glyph::local_police}, {u"fines", glyph::gavel}, {u"documents", glyph::description}, {u"drive", glyph::directions_car},
        {u"trips", glyph::route}, {u"parking", glyph::local_parking}, {u"dashcam", glyph::videocam}, {u"loan", glyph::key},
        {u"travel", glyph::luggage}, {u"accident", glyph::car_crash}, {u"passport", glyph::badge}, {u"sale", glyph::sell},
        {u"contract", glyph::description}, {u"training", glyph::school}, {u"ideas", glyph::lightbulb}, {u"myshop", glyph::store},
        {u"workshops", glyph::handyman}, {u"inbox", glyph::notifications}, {u"link", glyph::sensors},
    };
    for (const auto& [tool, g] : glyphs)
        if (tool == id) return g;
    // Reached for an id that has no row above; the tile then gets the general apps glyph and still
    // works.
    return glyph::apps;
}

}  // namespace owner_tools_grid

// The table that decides whether a tile can exist at all. toolGroups leaves out an id that has no
// entry here, so a new catalogue tool needs its page added in this table, along with its label and
// glyph in the two tables above.
std::optional<AnyPage> toolPage(const QString& id) {
    // Built once on the first call. The pages are default-constructed, so they carry no arguments
    // from the tile that opens them.
    static const QHash<QString, AnyPage> pages{
        {QStringLiteral("records"), ServiceRecordsPage{}},
        {QStringLiteral("expenses"), ExpensesPage{}},
        {QStringLiteral("tank"), TankPage{}},
        {QStringLiteral("finance"), FinancePage{}},
        {QStringLiteral("year"), YearPlanPage{}},
        {QStringLiteral("work"), ShiftPage{}},
        {QStringLiteral("summary"), MonthlySummaryPage{}},
        {QStringLiteral("shop"), ShopPage{}},
        {QStringLiteral("parts"), PartsPage{}},
        {QStringLiteral("market"), MarketPage{}},
        {QStringLiteral("import"), ImportPage{}},
        {QStringLiteral("transfer"), TransferPage{}},
        {QStringLiteral("obd"), DiagnosisHubPage{}},
        {QStringLiteral("monitor"), MonitorPage{}},
        {QStringLiteral("buyer"), BuyerPage{}},
        {QStringLiteral("repair-ok"), RepairOkPage{}},
        {QStringLiteral("wiring"), WiringPage{}},
        {QStringLiteral("circuits"), CircuitsPage{}},
        {QStringLiteral("tyres"), TyresPage{}},
        {QStringLiteral("tyrefit"), TyreFitPage{}},
        {QStringLiteral("vin"), VinPage{}},
        {QStringLiteral("odometer"), OdometerPage{}},
        {QStringLiteral("resets"), ProceduresPage{}},
        {QStringLiteral("season"), SeasonPage{}},
        {QStringLiteral("reminders"), RemindersPage{}},
        {QStringLiteral("assistant"), AssistantPage{}},
        {QStringLiteral("battery"), BatteryPage{}},
        {QStringLiteral("twin"), TwinPage{}},
        {QStringLiteral("checkpoint"), CheckpointPage{}},
        {QStringLiteral("fines"), FinesPage{}},
        {QStringLiteral("documents"), DocumentsPage{}},
        {QStringLiteral("drive"), DriveModePage{}},
        {QStringLiteral("trips"), TripsPage{}},
        {QStringLiteral("parking"), ParkingPage{}},
        {QStringLiteral("dashcam"), DashCamPage{}},
        {QStringLiteral("loan"), LoanPage{}},
        {QStringLiteral("travel"), TravelPage{}},
        {QStringLiteral("accident"), AccidentPage{}},
        {QStringLiteral("passport"), PassportPage{}},
        {QStringLiteral("sale"), SalePage{}},
        {QStringLiteral("contract"), ContractPage{}},
        {QStringLiteral("training"), TrainingPage{}},
        {QStringLiteral("ideas"), IdeasPage{}},
        {QStringLiteral("myshop"), MyShopsPage{}},
        {QStringLiteral("workshops"), WorkshopsPage{}},
        {QStringLiteral("inbox"), NotificationsPage{}},
        {QStringLiteral("link"), LinkPage{}},
    };
    const auto it = pages.constFind(id);
    if (it == pages.constEnd()) return std::nullopt;
    // Hands out a copy, so a caller may move from its page, as toolGroups does, without emptying
    // the shared table.
    return *it;
}

// Everything is computed anew on each call and nothing is cached, so a change of car, language or
// remote control shows with the caller's next build.
std::vector<ToolGroup> toolGroups(tk::BuildContext& context) {
    HomeFacade& app = AppScope::of<HomeFacade>(context);
    const auto& l = L10nX::l(context);
    const auto groups = toolGroupsFor(
        owner_tools_grid::factsOf(app, AppScope::of<DiagnosisFacade>(context), AppScope::of<LogFacade>(context)),
        shellControl(context));
    // Titles and catalogue groups are paired by position alone: titles[0] heads groups[0], and so
    // on. If the catalogue's groups change their order, this list has to change with them.
    const QString titles[kToolGroupCount] = {l.toolsMoney(), l.toolsCheck(), l.toolsRoad(), l.toolsMore()};
    std::vector<ToolGroup> out;
    for (int i = 0; i < kToolGroupCount; ++i) {
        ToolGroup g{.title = titles[i], .tools = {}};
        for (const ToolSpec* t : groups[std::size_t(i)]) {
            const QString id = QString::fromLatin1(t->id);
            std::optional<AnyPage> page = toolPage(id);
            // A ToolEntry must have a page, because a tap on its tile pushes that page without a
            // check. An id without one is therefore logged and skipped, and the rest of the group
            // goes on.
            if (!page) {
                qWarning("tools: the tile \"%s\" opens no page and is left out", t->id);
                continue;
            }
            // The page is moved because the local optional is not used again, while `id` is copied
            // since the glyph and label lookups in the same expression still read it.
            g.tools.push_back({.id = id, .icon = owner_tools_grid::toolGlyph(id), .label = owner_tools_grid::labelOf(l, id), .page = std::move(*page)});
        }
        // Pushed even when no tool is left in it, so the position in the result stays the
        // catalogue's group number. Callers that do not want a bare title have to test for an
        // empty group themselves.
        out.push_back(std::move(g));
    }
    return out;
}

// Works in two steps: the tools are filtered here, and the tiles are made inside the layout
// callback, where the width is known.
tk::WidgetPtr ToolsGrid::build(tk::BuildContext& context) const {
    const AppControl control = shellControl(context);
    std::vector<ToolEntry> tools;
    // The list comes from the caller and need not stem from toolGroups, so the remote switch is
    // checked here for every entry. The order of the remaining tools is kept.
    for (const ToolEntry& t : args.tools)
        if (!control.isOff(t.id)) tools.push_back(t);
    // The layout callback can run after this build has returned, so it gets copies of the list,
    // the handler and the prefix instead of a pointer to this widget.
    const auto onOpen = args.onOpen;
    const QString prefix = args.keyPrefix;
    // The column count follows the width given to the grid, not that of the screen. A grid inside
    // a narrow column on a wide display therefore still gets the narrow layout.
    return tk::LayoutBuilder([tools, onOpen, prefix](tk::BuildContext& ctx, const tk::BoxConstraints& box) -> tk::WidgetPtr {
        const MerLook look = MerLook::of(ctx);
        const auto& theme = tk::Theme::of(ctx);
        // The tap handler outlives this build call, so it keeps a ref, and runWhileMounted ties
        // the started work to it, instead of holding on to `ctx`.
        const auto ref = ctx.ref();
        std::vector<tk::WidgetPtr> tiles;
        for (const ToolEntry& t : tools) {
            tiles.push_back(TintCard(
                {.child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                      .spacing = 6,
                                      .children = {tk::Icon(merIcon(t.icon), {.size = 26, .color = look.accent()}),
                                                   tk::Text(t.label, {.style = theme.textTheme.bodySmall,
                                                                      .textAlign = tk::TextAlign::center,
                                                                      .maxLines = 2,
                                                                      .overflow = tk::TextOverflow::ellipsis})}}),
                 .onTap = [ref, onOpen, t] {
                     // onOpen may be empty, for a grid that records nothing. Its task is started
                     // first and the page is pushed right after, so opening a tool does not wait
                     // for the recent list to be written.
                     if (onOpen) runWhileMounted(ref, [&] { return onOpen(t.id); });
                     runWhileMounted(ref, [&] { return pushRoute(ref, t.page); });
                 },
                 .padding = tk::EdgeInsets::symmetric(6, 12),
                 .radius = 18,
                 .key = prefix + t.id}));
        }
        return tk::Grid({.columns = toolColumnsFor(box.maxWidth), .spacing = 10, .runSpacing = 10, .children = std::move(tiles)});
    });
}

}  // namespace mer
